#include "watch/ConsoleUserInterface.h"

#include "util/TimeText.h"

#include <QDateTime>

#include <cstdio>

namespace ladewart {

namespace {

// Message texts break lines the Windows way (CR LF, or a lone CR from an escape).
void PrintLine(std::FILE* stream, QString text)
{
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    std::fputs((text + QLatin1Char('\n')).toLocal8Bit().constData(), stream);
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
    showNote(text);
}

void ConsoleUserInterface::showNote(const QString& text)
{
    PrintLine(stdout, DateTimeText(QDateTime::currentDateTime()) + QLatin1Char(' ') + text);
}

} // namespace ladewart
