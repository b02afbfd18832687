/*
 * Passes each engine call on to the main window, with two side effects around the modal boxes.
 * Errors store a status time stamp and emit errorReported before their box blocks. Questions and
 * errors emit reportedWhileHidden when the window is hidden now or was hidden just before
 * showMainWindow raised it. m_wasHidden carries that earlier state from showMainWindow to the next
 * message, which consumes it.
 */
#include "app/EngineUserInterface.h"

#include "app/MainWindow.h"
#include "util/TimeText.h"

#include <utility>

namespace ladewart {

EngineUserInterface::EngineUserInterface(MainWindow& window, QObject* parent)
    : QObject(parent), m_window(window)
{
}

void EngineUserInterface::showMessage(MessageIcon icon, const QString& text)
{
    // Plain messages clear the hidden flag without reporting, so only errors and questions reach
    // the tray.
    if (icon == MessageIcon::Error)
        announceError(text);
    else
        m_wasHidden = false;
    m_window.showMessage(icon, text);
}

void EngineUserInterface::showError(const QString& text, const QString& technical)
{
    announceError(text);
    m_window.showError(text, technical);
}

bool EngineUserInterface::askYesNo(const QString& text, bool yesIsDefault)
{
    noticeHidden(MessageIcon::Question, text);
    return m_window.askYesNo(text, yesIsDefault);
}

bool EngineUserInterface::askWithDetails(MessageIcon icon, const QString& text, const QString& details)
{
    noticeHidden(icon, text);
    return m_window.askWithDetails(icon, text, details);
}

void EngineUserInterface::showMainWindow()
{
    // The engine brings the window up right before its message or question.
    m_wasHidden = windowHidden();
    m_window.showMainWindow();
}

void EngineUserInterface::setStatusBarText(const QString& text)
{
    // The stamp is used once: "x [14:05:10]" with a stored " [14:03:27]" becomes "x [14:03:27]";
    // text without a trailing bracketed part is shown as given, and the stamp is dropped.
    const QString errorStamp = std::exchange(m_errorStamp, QString());
    const qsizetype stamp = text.lastIndexOf(QStringLiteral(" ["));
    if (errorStamp.isEmpty() || stamp < 0 || !text.endsWith(QLatin1Char(']')))
        m_window.setStatusBarText(text);
    else
        m_window.setStatusBarText(text.left(stamp) + errorStamp);
}

void EngineUserInterface::setWatchControlsEnabled(bool enabled)
{
    m_window.setWatchControlsEnabled(enabled);
}

void EngineUserInterface::announceError(const QString& text)
{
    m_errorStamp = StatusTimeStamp();
    emit errorReported();
    noticeHidden(MessageIcon::Error, text);
}

bool EngineUserInterface::windowHidden() const
{
    return !m_window.isVisible() || m_window.isMinimized();
}

void EngineUserInterface::noticeHidden(MessageIcon icon, const QString& text)
{
    // The exchange clears the flag on every call, so a hidden state noted by showMainWindow counts
    // for one message only.
    if (std::exchange(m_wasHidden, false) || windowHidden())
        emit reportedWhileHidden(icon, text);
}

} // namespace ladewart
