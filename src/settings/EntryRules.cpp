/*
 * Each tidy function is a pure string transform built on TrimBlanks, with slash conversion handed
 * to ConvertSlashes and withTrailingSeparator; relativeLocalDirText only builds a message.
 */
#include "settings/EntryRules.h"

#include "util/PathHelpers.h"

namespace ladewart {

QString TrimBlanks(const QString& text)
{
    // Two indices close in from both ends; an all-blank text makes them meet, and the result is an
    // empty string.
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && text[first] == QLatin1Char(' '))
        ++first;
    while (last > first && text[last - 1] == QLatin1Char(' '))
        --last;
    return text.mid(first, last - first);
}

QString TidyServerName(const QString& text)
{
    QString result = TrimBlanks(text);
    result.remove(QStringLiteral("ftp:"), Qt::CaseSensitive);
    result.remove(QLatin1Char('/'));
    result.remove(QLatin1Char('\\'));
    return result;
}

QString TidyRemoteDir(const QString& text)
{
    QString result = TrimBlanks(ConvertSlashes(text, int(SlashDirection::ToRemote)));
    if (result.endsWith(QLatin1Char('/')))
        result.chop(1);
    return result;
}

QString TidyLocalDir(const QString& text)
{
    return TrimBlanks(withTrailingSeparator(ConvertSlashes(text, int(SlashDirection::ToLocal))));
}

QString TidyTextTypes(const QString& text)
{
    QString result = TrimBlanks(text);
    // This repeats because one pass only halves a run: four blanks become two, then one.
    while (result.contains(QStringLiteral("  ")))
        result.replace(QStringLiteral("  "), QStringLiteral(" "));
    return result;
}

QString relativeLocalDirText(const QString& folder)
{
    return QStringLiteral("Das lokale Verzeichnis \"") + folder +
           QStringLiteral("\" ist kein vollständiger Pfad: Es hinge davon ab, aus welchem Ordner das "
                          "Programm gestartet wird. Bitte das Verzeichnis mit vollständigem Pfad angeben.");
}

} // namespace ladewart
