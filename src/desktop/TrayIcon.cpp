/*
 * Wraps QSystemTrayIcon with a retry timer. AddTrayIcon sets picture and tip, then tryShow asks
 * the availability probe. On failure the timer calls retryAdd every RetryIntervalMs until the icon
 * shows or RetryAttempts run out, which emits notificationAreaMissing. Mouse activations become
 * toggleRequested, and notifications go out only while the icon is visible.
 */
#include "desktop/TrayIcon.h"

#include <utility>

namespace ladewart {

TrayIcon::TrayIcon(AvailabilityProbe available, QObject* parent)
    : QObject(parent), m_available(available ? std::move(available) : &QSystemTrayIcon::isSystemTrayAvailable)
{
    m_retry.setInterval(RetryIntervalMs);
    connect(&m_retry, &QTimer::timeout, this, &TrayIcon::retryAdd);
    connect(&m_icon, &QSystemTrayIcon::activated, this, &TrayIcon::onActivated);
    connect(&m_icon, &QSystemTrayIcon::messageClicked, this, &TrayIcon::notificationClicked);
}

QString TrayIcon::CutTip(const QString& tip)
{
    return tip.left(TipLimit);
}

QString TrayIcon::StatusTip(const QString& caption, const QString& state)
{
    // The 1 is the separating space. A 7-character state leaves room 55, so a longer caption
    // becomes 54 characters plus "…". CutTip still trims when the state alone is too long.
    const qsizetype room = TipLimit - 1 - state.size();
    const QString shown = caption.size() <= room ? caption : caption.left(room - 1) + QStringLiteral("…");
    return CutTip(shown + QLatin1Char(' ') + state);
}

void TrayIcon::AddTrayIcon(const QIcon& icon, const QString& tip)
{
    m_icon.setIcon(icon);
    m_icon.setToolTip(CutTip(tip));
    // Resets the count, so an add after DeleteTrayIcon gets the full 12 attempts.
    m_attemptsLeft = RetryAttempts;
    if (!tryShow())
        m_retry.start();
}

void TrayIcon::ModifyTrayIcon(const QIcon& icon, const QString& tip)
{
    m_icon.setIcon(icon);
    m_icon.setToolTip(CutTip(tip));
}

void TrayIcon::DeleteTrayIcon()
{
    m_retry.stop();
    // Zero attempts make a timeout that is already queued stop the timer without trying again.
    m_attemptsLeft = 0;
    m_icon.hide();
}

namespace {

QSystemTrayIcon::MessageIcon NotificationIcon(MessageIcon icon)
{
    switch (icon) {
    case MessageIcon::Error:
        return QSystemTrayIcon::Critical;
    case MessageIcon::Warning:
        return QSystemTrayIcon::Warning;
    case MessageIcon::Information:
    case MessageIcon::Question:
        break;
    }
    return QSystemTrayIcon::Information;
}

} // namespace

void TrayIcon::notify(const QString& title, const QString& text, MessageIcon icon)
{
    if (!isInNotificationArea())
        return;
    // m_lastNotification changes only for notifications that were actually shown.
    m_icon.showMessage(title, text, NotificationIcon(icon), NotificationMs);
    m_lastNotification = {title, text, icon};
}

bool TrayIcon::isInNotificationArea() const
{
    return m_icon.isVisible();
}

void TrayIcon::onActivated(QSystemTrayIcon::ActivationReason reason)
{
    switch (reason) {
    case QSystemTrayIcon::Context:
        // With a menu, Qt opens it on the right button. Without one, the right button toggles like
        // the left.
        if (!menu())
            emit toggleRequested();
        break;
    case QSystemTrayIcon::Trigger:
    case QSystemTrayIcon::DoubleClick:
        emit toggleRequested();
        break;
    case QSystemTrayIcon::MiddleClick:
    case QSystemTrayIcon::Unknown:
        break;
    }
}

void TrayIcon::retryAdd()
{
    // Guards against a tick that arrives after the attempts are spent.
    if (m_attemptsLeft <= 0) {
        m_retry.stop();
        return;
    }
    --m_attemptsLeft;
    if (tryShow()) {
        m_retry.stop();
    } else if (m_attemptsLeft == 0) {
        m_retry.stop();
        emit notificationAreaMissing();
    }
}

bool TrayIcon::tryShow()
{
    if (!m_available())
        return false;
    m_icon.show();
    // Zeroing the count makes any later tick stop the timer.
    m_attemptsLeft = 0;
    return true;
}

} // namespace ladewart
