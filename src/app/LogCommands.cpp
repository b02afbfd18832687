/*
 * Shows or deletes the log file. Each command first checks that the file exists and otherwise
 * gives the same information message.
 */
#include "app/LogCommands.h"

#include "engine/UserInterface.h"
#include "util/PathHelpers.h"

#include <QFile>

#include <utility>

namespace ladewart {

LogCommands::LogCommands(QString logFileName, UserInterface& ui,
                         std::function<void(const QString&)> openDocument)
    : m_logFileName(std::move(logFileName)), m_ui(ui), m_openDocument(std::move(openDocument))
{
}

void LogCommands::ShowLogFile()
{
    if (!FileExists(m_logFileName)) {
        MsgBoxNoProtFile();
        return;
    }
    m_openDocument(m_logFileName);
}

void LogCommands::DeleteLogFile()
{
    if (!FileExists(m_logFileName)) {
        MsgBoxNoProtFile();
        return;
    }
    // No is the default answer; declining leaves the file untouched.
    if (!m_ui.askYesNo(QStringLiteral("Soll die Protokolldatei wirklich gelöscht werden?"), false))
        return;
    QFile file(m_logFileName);
    // Owner read and write are granted before remove, so that a read-only file can be deleted too;
    // if either step fails, the error message names the file.
    const bool deleted = file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser |
                                             QFile::WriteUser | QFile::ReadGroup | QFile::ReadOther) &&
                         file.remove();
    if (!deleted)
        m_ui.showMessage(MessageIcon::Error, QStringLiteral("Die Datei »") + m_logFileName +
                                                 QStringLiteral("« konnte nicht gelöscht werden."));
}

void LogCommands::MsgBoxNoProtFile()
{
    m_ui.showMessage(MessageIcon::Information,
                     QStringLiteral("Zur Zeit liegen noch keine Protokolldaten vor."));
}

} // namespace ladewart
