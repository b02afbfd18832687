// Carries out one change the poll cycle found: maps the local path to the server, asks before a
// deletion when wanted, runs one FTP operation and reports it in the status bar, the log and by cues.
#pragma once

#include "ftp/FtpOperations.h"

#include <QString>
#include <QtGlobal>

namespace ladewart {

class ActivityLog;
class SoundCues;
class StatusDisplay;
class UserInterface;
class WatchSettings;

enum class TransferKind : int
{
    Upload = 0,
    Delete = 1
};

// Where a local file goes on the server.
struct RemoteTarget
{
    QString remoteFolder; // handed to the FTP operation; empty means the login folder
    QString remoteName;
    QString displayUrl; // only shown and logged
};

class TransferJob
{
    Q_DISABLE_COPY_MOVE(TransferJob)

public:
    TransferJob(const WatchSettings& settings, UserInterface& ui, SoundCues& sounds, ActivityLog& log,
                StatusDisplay& status);

    // 0 when the operation succeeded or there was nothing to do (path outside the local folder, file
    // gone before its upload, deletion declined); otherwise the failed operation's result.
    int HandleChangedFile(const QString& localPath, TransferKind kind, bool binary);

    // By the file-name case choice: unchanged, upper case or lower case.
    QString ApplyNameCase(const QString& text) const;

    // Remote folder, name and URL of a path below the local folder, from the live settings.
    RemoteTarget MapToRemote(const QString& localPath) const;

    // The line that announces a transfer in the status bar and the log.
    QString StartLine(const QString& localPath, TransferKind kind, bool binary,
                      const RemoteTarget& target) const;

    void setFtpTimeouts(const FtpTimeouts& timeouts) { m_timeouts = timeouts; }

private:
    bool ConfirmDeletion(const QString& displayUrl);
    void ReportFailure(const QString& errorText);

    const WatchSettings& m_settings;
    UserInterface& m_ui;
    SoundCues& m_sounds;
    ActivityLog& m_log;
    StatusDisplay& m_status;
    FtpTimeouts m_timeouts;
};

} // namespace ladewart
