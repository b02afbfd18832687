// The window as the watch engine's user interface. Everything goes on to the main window; besides,
// an error message of the engine (an FTP error that stops monitoring) is told before its box
// waits, so that tray and window icon show it at once, and the status text that follows the box
// carries the time of the error rather than the time the box was closed. A message or question
// that comes up while the window was hidden is told too, for a notification in the tray.
#pragma once

#include "engine/UserInterface.h"

#include <QObject>
#include <QString>

namespace ladewart {

class MainWindow;

class EngineUserInterface : public QObject, public UserInterface
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(EngineUserInterface)

public:
    explicit EngineUserInterface(MainWindow& window, QObject* parent = nullptr);

    void showMessage(MessageIcon icon, const QString& text) override;
    bool askYesNo(const QString& text, bool yesIsDefault) override;
    bool askWithDetails(MessageIcon icon, const QString& text, const QString& details) override;
    void showError(const QString& text, const QString& technical) override;
    void showMainWindow() override;
    void setStatusBarText(const QString& text) override;
    void setWatchControlsEnabled(bool enabled) override;

signals:
    // An error message is about to wait for its OK.
    void errorReported();
    // An error message or a question comes up while the window was hidden.
    void reportedWhileHidden(ladewart::MessageIcon icon, const QString& text);

private:
    bool windowHidden() const;
    // An error message is about to come up.
    void announceError(const QString& text);
    // Tells reportedWhileHidden when the window was hidden before the engine brought it up.
    void noticeHidden(MessageIcon icon, const QString& text);

    MainWindow& m_window;
    bool m_wasHidden = false;
    QString m_errorStamp; // " [14:03:27]" of an error whose status text has not come yet
};

} // namespace ladewart
