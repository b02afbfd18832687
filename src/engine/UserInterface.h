// What the engine asks of a person or a screen. The window implements it with widgets and
// message boxes, the headless watcher with the console, tests with a recording fake.
#pragma once

#include <QString>

namespace ladewart {

enum class MessageIcon
{
    Information,
    Question,
    Warning, // something changed that a person must look at before going on
    Error
};

class UserInterface
{
public:
    virtual ~UserInterface() = default;

    // A message box with the program's title, the icon and an OK button.
    virtual void showMessage(MessageIcon icon, const QString& text) = 0;

    // A question box with Yes and No; true for Yes.
    virtual bool askYesNo(const QString& text, bool yesIsDefault) = 0;

    // A question box with Yes and No, No the default, whose text is followed, smaller, by details
    // for the expert; true for Yes.
    virtual bool askWithDetails(MessageIcon icon, const QString& text, const QString& details) = 0;

    // The message of an error that stops monitoring: what happened and what the user can do, and
    // below it, smaller, the technical text as the log has it.
    virtual void showError(const QString& text, const QString& technical) = 0;

    // Brings the main window up (it may be hidden in the notification area).
    virtual void showMainWindow() = 0;

    // The single text of the status bar.
    virtual void setStatusBarText(const QString& text) = 0;

    // The monitoring and subfolder switches are disabled while the baseline scan runs.
    virtual void setWatchControlsEnabled(bool enabled) = 0;
};

} // namespace ladewart
