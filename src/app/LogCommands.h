// The tool bar's two log commands: show the activity log in the system's viewer, delete it after
// asking. Both only say so when there is no log yet.
#pragma once

#include <QString>

#include <functional>

namespace ladewart {

class UserInterface;

class LogCommands
{
public:
    // openDocument hands a file to the desktop's default program for it.
    LogCommands(QString logFileName, UserInterface& ui, std::function<void(const QString&)> openDocument);

    void ShowLogFile();
    // A read-only log is deleted too: its permissions are reset first.
    void DeleteLogFile();
    void MsgBoxNoProtFile();

private:
    QString m_logFileName;
    UserInterface& m_ui;
    std::function<void(const QString&)> m_openDocument;
};

} // namespace ladewart
