// The program's icon in the notification area: its picture and tip show the monitoring state, a
// click shows or hides the main window. At logon the notification area may come up after the
// program, so a failed add is retried every 5 seconds for a minute before the icon counts as missing.
#pragma once

#include <QIcon>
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

    // An empty probe asks the platform whether a notification area exists.
    explicit TrayIcon(AvailabilityProbe available = {}, QObject* parent = nullptr);

    // The first 63 characters of tip.
    static QString CutTip(const QString& tip);

    void AddTrayIcon(const QIcon& icon, const QString& tip);
    void ModifyTrayIcon(const QIcon& icon, const QString& tip);
    void DeleteTrayIcon();

    // True while the icon really stands in a notification area.
    bool isInNotificationArea() const;
    bool isRetrying() const { return m_retry.isActive(); }
    QString tip() const { return m_icon.toolTip(); }
    QIcon icon() const { return m_icon.icon(); }

    // A mouse event over the icon: a press of either button and a double click toggle the window,
    // so the press and double click of one double click leave it as it was.
    void onActivated(QSystemTrayIcon::ActivationReason reason);

    // One more attempt to add the icon; the retry timer runs it.
    void retryAdd();

signals:
    void toggleRequested();
    // The last attempt to add the icon failed: the window is the user's only way back now.
    void notificationAreaMissing();

private:
    bool tryShow();

    QSystemTrayIcon m_icon;
    QTimer m_retry;
    AvailabilityProbe m_available;
    int m_attemptsLeft = 0;
};

} // namespace ladewart
