#include "watch/ConsoleUserInterface.h"

#include "util/TextHelpers.h"
#include "util/TimeText.h"

#include <QDateTime>

#include <cstdio>

namespace ladewart {

namespace {

void PrintLine(std::FILE* stream, const QString& text)
{
    std::fputs((WithLineFeeds(text) + QLatin1Char('\n')).toLocal8Bit().constData(), stream);
    std::fflush(stream);
}

} // namespace

void ConsoleUserInterface::showMessage(MessageIcon icon, const QString& text)
{
    PrintLine(stderr, (icon == MessageIcon::Error ? QStringLiteral("FEHLER: ") : QString()) + text);
}

bool ConsoleUserInterface::askYesNo(const QString& text, bool)
{
    PrintLine(stderr, QStringLiteral("Ohne Rückfragemöglichkeit als Nein beantwortet: ") + text);
    return false;
}

void ConsoleUserInterface::setStatusBarText(const QString& text)
{
    showNote(EscapeControlCharacters(text));
}

void ConsoleUserInterface::showNote(const QString& text)
{
    PrintLine(stdout, DateTimeText(QDateTime::currentDateTime()) + QLatin1Char(' ') + text);
}

} // namespace ladewart
