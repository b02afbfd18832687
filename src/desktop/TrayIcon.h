// The program's icon in the notification area: its picture and tip show the monitoring state, a
// click shows or hides the main window, the right button opens its menu, and its notifications
// tell what happened while the window was hidden. At logon the notification area may come up after the
// program, so a failed add is retried every 5 seconds for a minute before the icon counts as missing.
#pragma once

#include "engine/UserInterface.h"

#include <QIcon>
#include <QMenu>
#include <QObject>
#include <QSystemTrayIcon>
#include <QTimer>

#include <functional>

namespace ladewart {

class TrayIcon : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TrayIcon)

public:
    using AvailabilityProbe = std::function<bool()>;

    static constexpr int TipLimit = 63;
    static constexpr int RetryIntervalMs = 5000;
    static constexpr int RetryAttempts = 12;
    static constexpr int NotificationMs = 15000;

    // An empty probe asks the platform whether a notification area exists.
    explicit TrayIcon(AvailabilityProbe available = {}, QObject* parent = nullptr);

    // The first 63 characters of tip.
    static QString CutTip(const QString& tip);
    // "caption state" within 63 characters: the state is what the tip is for, so a long caption
    // gives way to it ("FTP-Ladewart - [Kunde mit einem sehr lan… - aktiv").
    static QString StatusTip(const QString& caption, const QString& state);

    void AddTrayIcon(const QIcon& icon, const QString& tip);
    void ModifyTrayIcon(const QIcon& icon, const QString& tip);
    void DeleteTrayIcon();

    struct Notification
    {
        QString title;
        QString text;
        MessageIcon icon = MessageIcon::Information;
    };

    // A notification from the icon; a click on it tells notificationClicked. Nothing without a
    // notification area.
    void notify(const QString& title, const QString& text, MessageIcon icon);
    // The last notification shown; an empty title before the first.
    Notification lastNotification() const { return m_lastNotification; }

    // The menu of the right mouse button; the caller keeps it.
    void setMenu(QMenu* menu) { m_icon.setContextMenu(menu); }
    QMenu* menu() const { return m_icon.contextMenu(); }

    // True while the icon really stands in a notification area.
    bool isInNotificationArea() const;
    bool isRetrying() const { return m_retry.isActive(); }
    QString tip() const { return m_icon.toolTip(); }
    QIcon icon() const { return m_icon.icon(); }

    // A mouse event over the icon: a press of the left button and a double click toggle the window,
    // so the press and double click of one double click leave it as it was. The right button
    // opens the menu instead, where there is one.
    void onActivated(QSystemTrayIcon::ActivationReason reason);

    // One more attempt to add the icon; the retry timer runs it.
    void retryAdd();

signals:
    void toggleRequested();
    // The last attempt to add the icon failed: the window is the user's only way back now.
    void notificationAreaMissing();
    void notificationClicked();

private:
    bool tryShow();

    QSystemTrayIcon m_icon;
    QTimer m_retry;
    AvailabilityProbe m_available;
    int m_attemptsLeft = 0;
    Notification m_lastNotification;
};

} // namespace ladewart
