// Carries out one change the poll cycle found: asks before a deletion when wanted, runs the
// operation over the cycle's remote session and reports it in the status bar, the log and by cues.
#pragma once

#include "engine/TransferMode.h"
#include "transport/RemoteSession.h"

#include <QString>
#include <QtGlobal>

#include <memory>

namespace ladewart {

class ActivityLog;
class EventPump;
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
    QString remoteFolder; // handed to the remote session; empty means the login folder
    QString remoteName;
    QString displayUrl; // only shown and logged
};

// One file to transfer, worked out once by the poll cycle and handed to the job.
struct ChangeRecord
{
    QString localPath;
    TransferKind kind = TransferKind::Upload;
    TransferMode mode = TransferMode::Ascii;
    RemoteTarget target;
};

// Server, login, mode and encryption of the live settings, with default timeouts.
RemoteEndpoint EndpointFor(const WatchSettings& settings);

enum class JobOutcome
{
    Done,     // transferred, or nothing to do (outside the local folder, gone, declined)
    Failed,   // reported by the error policy
    Cancelled // the program is ending
};

class TransferJob
{
    Q_DISABLE_COPY_MOVE(TransferJob)

public:
    TransferJob(WatchSettings& settings, UserInterface& ui, SoundCues& sounds, ActivityLog& log,
                StatusDisplay& status, EventPump& pump);

    // The record of a change, with its remote target from the live settings.
    ChangeRecord DescribeChange(const QString& localPath, TransferKind kind, TransferMode mode) const;

    [[nodiscard]] JobOutcome HandleChangedFile(const ChangeRecord& change);

    // Closes the connection the jobs of a cycle share.
    void EndCycle();

    // Ends a running transfer or wait for the server soon; later jobs of the cycle end at once.
    void Cancel();

    // By the file-name case choice: unchanged, upper case or lower case.
    QString ApplyNameCase(const QString& text) const;

    // Remote folder, name and URL of a path below the local folder, from the live settings. The
    // case choice applies below the configured remote folder only.
    RemoteTarget MapToRemote(const QString& localPath) const;

    // The line that announces a transfer in the status bar and the log.
    QString StartLine(const ChangeRecord& change) const;

    void setTimeouts(const RemoteTimeouts& timeouts) { m_timeouts = timeouts; }
    // Certificate authorities to trust besides the system's (for tests with a private CA).
    void setCaFile(const QString& caFile) { m_caFile = caFile; }

private:
    RemoteEndpoint Endpoint() const;
    TransportResult Run(const ChangeRecord& change);
    bool ConfirmDeletion(const QString& displayUrl);
    bool TrustServerKey(const TransportResult& refused);
    void ReportCancel(const ChangeRecord& change, const TransportResult& result);
    void LogFailure(const QString& errorText);
    // declined: the user said no to trusting the server; its question was the refusal's box.
    void ReportFailure(const TransportResult& result, bool declined);

    WatchSettings& m_settings;
    UserInterface& m_ui;
    SoundCues& m_sounds;
    ActivityLog& m_log;
    StatusDisplay& m_status;
    RemoteTimeouts m_timeouts;
    QString m_caFile;
    std::unique_ptr<RemoteSession> m_session;
};

} // namespace ladewart
