// What the engine asks of a person or a screen. The window implements it with widgets and
// message boxes, the headless watcher with the console, tests with a recording fake.
#pragma once

#include <QString>

namespace ladewart {

enum class MessageIcon
{
    Information,
    Question,
    Error
};

// 1 accessing the server, 2 active, 3 stopped; -1 asks UpdateStatus to derive 2 or 3.
enum StatusMode : int
{
    DeriveStatus = -1,
    AccessingServer = 1,
    Active = 2,
    Stopped = 3,
};

class UserInterface
{
public:
    virtual ~UserInterface() = default;

    // A message box with the program's title, the icon and an OK button.
    virtual void showMessage(MessageIcon icon, const QString& text) = 0;

    // A question box with Yes and No; true for Yes.
    virtual bool askYesNo(const QString& text, bool yesIsDefault) = 0;

    // Brings the main window up (it may be hidden in the notification area).
    virtual void showMainWindow() = 0;

    // The single text of the status bar.
    virtual void setStatusBarText(const QString& text) = 0;

    // Window icon, tray picture and tray tip for a status mode (1, 2 or 3).
    virtual void showStatus(int mode, const QString& tip) = 0;

    // The monitoring and subfolder switches are disabled while the baseline scan runs.
    virtual void setWatchControlsEnabled(bool enabled) = 0;
};

} // namespace ladewart
