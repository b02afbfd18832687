/*
 * Stateless string helpers: picking fields, filling placeholders, decoding the program's message
 * escapes, and escaping control characters and bad UTF-8 for logs and consoles. FormatMessageText
 * feeds FillPlaceholders into decodeMessageEscapes. Escapes are therefore decoded only after the
 * arguments are in, and escapes inside the arguments are decoded too. The other helpers stand
 * alone and share no state.
 */
#include "util/TextHelpers.h"

#include <algorithm>

#include <array>

namespace ladewart {

int ClampOrDefault(int value, int low, int high, int fallback)
{
    // With low above high no value can pass, so ClampOrDefault(5, 10, 1, 7) gives 7.
    return (low <= value && value <= high) ? value : fallback;
}

QString NthField(const QString& text, int n, const QString& separator, CompareMode mode)
{
    if (text.isEmpty() || n < 1)
        return {};
    // A blank stands in for an empty separator; without it, indexOf would match at every position.
    const QString sep = separator.isEmpty() ? QStringLiteral(" ") : separator;
    const Qt::CaseSensitivity cs =
        mode == CompareMode::CaseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive;
    qsizetype start = 0;
    // Example: NthField("a;b;;c", 3, ";") moves start from 0 to 2 to 4, then finds ";" at 4 and
    // returns "". An n of 4 gives "c", and 5 runs out of separators in this loop and returns
    // empty.
    for (int field = 1; field < n; ++field) {
        const qsizetype at = text.indexOf(sep, start, cs);
        if (at < 0)
            return {};
        // Steps past the whole separator, so a separator of several characters is never matched
        // across its own middle.
        start = at + sep.size();
    }
    const qsizetype end = text.indexOf(sep, start, cs);
    return end < 0 ? text.mid(start) : text.mid(start, end - start);
}

QString ChooseText(const QString& ifTrue, bool flag, const QString& ifFalse)
{
    return flag ? ifTrue : ifFalse;
}

QString FillPlaceholders(const QString& templ, const QString& a1, const QString& a2, const QString& a3,
                         const QString& a4, const QString& a5, const QString& a6, const QString& a7,
                         const QString& a8, const QString& a9, const QString& a10)
{
    // %10 goes first so that it is never read as %1 followed by "0".
    QString result = templ;
    result.replace(QStringLiteral("%10"), a10);
    const std::array<const QString*, 9> values{&a1, &a2, &a3, &a4, &a5, &a6, &a7, &a8, &a9};
    // The replacements run in order over the growing result, so a value for %1 that contains "%2"
    // is itself filled with a2.
    for (size_t i = 0; i < values.size(); ++i)
        result.replace(QLatin1Char('%') + QString::number(i + 1), *values[i]);
    return result;
}

QString FormatMessageText(const QString& templ, const QString& a1, const QString& a2, const QString& a3,
                          const QString& a4, const QString& a5, const QString& a6, const QString& a7,
                          const QString& a8, const QString& a9, const QString& a10)
{
    return decodeMessageEscapes(FillPlaceholders(templ, a1, a2, a3, a4, a5, a6, a7, a8, a9, a10));
}

QString decodeMessageEscapes(const QString& text)
{
    QString result;
    result.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c != QLatin1Char('\\')) {
            result.append(c);
            continue;
        }
        // The backslash has been consumed, so i now points at the escaped character.
        if (++i >= text.size())
            break; // a lone backslash at the end is dropped
        const QChar next = text.at(i);
        // Lower-casing makes \N and \n the same escape, and likewise \T, \L and \H.
        switch (next.toLower().unicode()) {
        case 't':
            result.append(QChar(9));
            break;
        case 'n':
            // \n gives CR (13) and \l gives LF (10); WithLineFeeds later turns a lone CR into LF
            // for consoles and labels.
            result.append(QChar(13));
            break;
        case 'l':
            result.append(QChar(10));
            break;
        case 'h':
            result.append(QChar(34));
            break;
        // Any other character, a backslash included, stands for itself: a doubled backslash gives
        // one, and "\q" gives "q".
        default:
            result.append(next);
        }
    }
    return result;
}

QString HexPadded(qint32 value, int width)
{
    // The value is cast to unsigned so that negatives show their bit pattern. HexPadded(255, 4)
    // gives "00FF"; HexPadded(-1, 4) gives "FFFFFFFF", which is longer than width and kept whole.
    const QString digits = QString::number(quint32(value), 16).toUpper();
    return width > digits.size() ? digits.rightJustified(width, QLatin1Char('0')) : digits;
}

QString CutAtNul(const QString& text)
{
    const qsizetype at = text.indexOf(QChar(0));
    return at < 0 ? text : text.left(at);
}

QString WithLineFeeds(QString text)
{
    // CR LF is replaced first, so it becomes one LF; the second step then catches only lone CRs.
    return text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"))
        .replace(QLatin1Char('\r'), QLatin1Char('\n'));
}

QString EscapeControlCharacters(const QString& text)
{
    const auto isControl = [](QChar c) {
        const char16_t u = c.unicode();
        return u < 0x20 || (u >= 0x7F && u <= 0x9F) || u == 0x2028 || u == 0x2029;
    };
    // Fast path: text without control characters is returned unchanged, with no new string built.
    if (std::none_of(text.cbegin(), text.cend(), isControl))
        return text;
    QString escaped;
    escaped.reserve(text.size() + 8);
    for (const QChar c : text) {
        if (!isControl(c)) {
            escaped += c;
            continue;
        }
        switch (c.unicode()) {
        case u'\n':
            escaped += QStringLiteral("\\n");
            break;
        case u'\r':
            escaped += QStringLiteral("\\r");
            break;
        case u'\t':
            escaped += QStringLiteral("\\t");
            break;
        default:
            escaped += c.unicode() > 0xFF ? QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'))
                                          : QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
        }
    }
    return escaped;
}

QString EscapeInvalidUtf8(QByteArrayView bytes)
{
    QString text;
    qsizetype at = 0;
    while (at < bytes.size()) {
        // 0xC0 and 0xC1 could start only overlong two-byte forms, and bytes from 0xF5 up would
        // exceed U+10FFFF, so both ranges get length 0.
        const auto lead = static_cast<unsigned char>(bytes[at]);
        // The length a sequence starting with this byte has; 0 for a byte no sequence starts with.
        const qsizetype length = lead < 0x80   ? 1
                                 : lead < 0xC2 ? 0
                                 : lead < 0xE0 ? 2
                                 : lead < 0xF0 ? 3
                                 : lead < 0xF5 ? 4
                                               : 0;
        // qMin cuts the slice at the end of the input, so a sequence cut short is shorter than
        // length and fails the check below.
        const QByteArrayView sequence = bytes.sliced(at, qMin(length, bytes.size() - at));
        const QString decoded = QString::fromUtf8(sequence);
        // Qt decodes overlong forms, surrogates and cut sequences to a replacement character.
        if (length > 0 && sequence.size() == length && decoded.toUtf8() == sequence) {
            text += decoded;
            at += length;
        } else {
            // Only the lead byte is escaped, and scanning resumes at the next byte. The bytes E2
            // 82 at the very end therefore become \xe2 and then \x82, since 0x82 starts no
            // sequence.
            text += QStringLiteral("\\x%1").arg(lead, 2, 16, QLatin1Char('0'));
            ++at;
        }
    }
    return text;
}

} // namespace ladewart
