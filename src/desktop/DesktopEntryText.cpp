/*
 * Converts text to and from the escaped string values of desktop entry files and builds an Exec
 * value. Each argument is double-quoted with its reserved characters backslashed, the quoted
 * arguments are joined by single blanks, and the joined line is escaped once more as a string
 * value.
 */
#include "desktop/DesktopEntryText.h"

namespace ladewart {

namespace {

// Inside double quotes these four keep their literal meaning only behind a backslash.
bool NeedsBackslashInQuotes(QChar c)
{
    return c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\');
}

QString QuotedExecArgument(const QString& argument)
{
    QString quoted = QStringLiteral("\"");
    for (const QChar c : argument) {
        if (NeedsBackslashInQuotes(c))
            quoted += QLatin1Char('\\');
        // A single "%" would start a field code; "%%" is the literal percent sign.
        if (c == QLatin1Char('%'))
            quoted += QLatin1Char('%');
        quoted += c;
    }
    return quoted + QLatin1Char('"');
}

} // namespace

QString EscapeDesktopValue(const QString& text)
{
    QString value;
    value.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\\'))
            value += QStringLiteral("\\\\");
        else if (c == QLatin1Char('\n'))
            value += QStringLiteral("\\n");
        else if (c == QLatin1Char('\t'))
            value += QStringLiteral("\\t");
        else if (c == QLatin1Char('\r'))
            value += QStringLiteral("\\r");
        else if (c == QLatin1Char(' ') && i == 0)
            value += QStringLiteral("\\s");
        else
            value += c;
    }
    return value;
}

QString UnescapeDesktopValue(const QString& value)
{
    QString text;
    text.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        // A backslash that ends the value has nothing to escape and is kept as it is.
        if (c != QLatin1Char('\\') || i + 1 == value.size()) {
            text += c;
            continue;
        }
        const QChar next = value.at(++i);
        switch (next.unicode()) {
        case '\\':
            text += QLatin1Char('\\');
            break;
        case 'n':
            text += QLatin1Char('\n');
            break;
        case 't':
            text += QLatin1Char('\t');
            break;
        case 'r':
            text += QLatin1Char('\r');
            break;
        case 's':
            text += QLatin1Char(' ');
            break;
        // An unknown escape such as \x keeps both the backslash and the letter.
        default:
            text += c;
            text += next;
        }
    }
    return text;
}

QString DesktopExecValue(const QStringList& arguments)
{
    QStringList quoted;
    quoted.reserve(arguments.size());
    for (const QString& argument : arguments)
        quoted += QuotedExecArgument(argument);
    // The second escaping doubles the quoting's backslashes: the argument a$b becomes "a\$b", and
    // then "a\\$b" in the file.
    return EscapeDesktopValue(quoted.join(QLatin1Char(' ')));
}

} // namespace ladewart
