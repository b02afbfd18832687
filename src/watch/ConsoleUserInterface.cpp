/*
 * Implements the UserInterface calls by writing lines to the standard streams. Messages, errors
 * and refused questions go to stderr, while status texts and notes go to stdout behind a date and
 * time. Every line passes through PrintLine, which normalises line breaks and flushes at once.
 */
#include "watch/ConsoleUserInterface.h"

#include "util/TextHelpers.h"
#include "util/TimeText.h"

#include <QDateTime>

#include <cstdio>

namespace ladewart {

namespace {

void PrintLine(std::FILE* stream, const QString& text)
{
    // WithLineFeeds turns CR LF and lone CR into LF before the closing LF is added; the text is
    // then converted to the locale's 8-bit encoding.
    std::fputs((WithLineFeeds(text) + QLatin1Char('\n')).toLocal8Bit().constData(), stream);
    // Flushing makes each line appear at once, even when the stream goes to a pipe or a file.
    std::fflush(stream);
}

} // namespace

void ConsoleUserInterface::showMessage(MessageIcon icon, const QString& text)
{
    PrintLine(stderr, (icon == MessageIcon::Error ? QStringLiteral("FEHLER: ") : QString()) + text);
}

bool ConsoleUserInterface::askYesNo(const QString& text, bool)
{
    // The yesIsDefault argument is ignored: without a terminal dialogue every question is answered
    // No.
    PrintLine(stderr, QStringLiteral("Ohne Rückfragemöglichkeit als Nein beantwortet: ") + text);
    return false;
}

bool ConsoleUserInterface::askWithDetails(MessageIcon, const QString& text, const QString& details)
{
    return askYesNo(details.isEmpty() ? text : text + QLatin1Char('\n') + details, false);
}

void ConsoleUserInterface::showError(const QString& text, const QString& technical)
{
    showMessage(MessageIcon::Error, text + QLatin1Char('\n') + technical);
}

void ConsoleUserInterface::setStatusBarText(const QString& text)
{
    // Escaping keeps one status text on one line of stdout, whatever file names it holds.
    showNote(EscapeControlCharacters(text));
}

void ConsoleUserInterface::showNote(const QString& text)
{
    PrintLine(stdout, DateTimeText(QDateTime::currentDateTime()) + QLatin1Char(' ') + text);
}

} // namespace ladewart
