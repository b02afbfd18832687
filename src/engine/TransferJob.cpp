/*
 * Turns a ChangeRecord into an upload or a deletion on the server, over one RemoteSession that the
 * object owns and that all jobs of a poll cycle share until EndCycle closes it. MapToRemote and
 * DescribeChange work out the remote folder, name and display URL from the live settings.
 * HandleChangedFile ignores paths outside the watched folder, announces the job, skips vanished
 * uploads, confirms deletions, and runs the transfer. After a refused server key that the user
 * trusts, it retries once, then reports success, cancel or failure. Every return after
 * showServerAccess passes through a status refresh, either directly or in ConfirmDeletion.
 */
#include "engine/TransferJob.h"

#include "engine/SoundCues.h"
#include "engine/StatusDisplay.h"
#include "engine/TrustTexts.h"
#include "engine/UserInterface.h"
#include "log/ActivityLog.h"
#include "settings/WatchSettings.h"
#include "util/EventPump.h"
#include "util/PathHelpers.h"
#include "util/TextHelpers.h"
#include "util/TimeText.h"

namespace ladewart {

namespace {

// Line break inside the deletion question; in log lines it is replaced by a blank, so each entry
// stays on one line.
const QString CrLf = QStringLiteral("\r\n");

} // namespace

TransferJob::TransferJob(WatchSettings& settings, UserInterface& ui, SoundCues& sounds, ActivityLog& log,
                         StatusDisplay& status, EventPump& pump)
    : m_settings(settings), m_ui(ui), m_sounds(sounds), m_log(log), m_status(status),
      m_session(newRemoteSession())
{
    // The window stays alive and a stop gets through while the server is slow or mute.
    m_session->setEventPump([&pump] { pump.processEvents(); });
}

QString TransferJob::ApplyNameCase(const QString& text) const
{
    // 1 gives upper case, 2 gives lower case, and any other stored value leaves the text as it is.
    switch (m_settings.ulCase()) {
    case 1:
        return text.toUpper();
    case 2:
        return text.toLower();
    default:
        return text;
    }
}

RemoteTarget TransferJob::MapToRemote(const QString& localPath) const
{
    const QString localDir = m_settings.watchedFolder();
    const QString remoteDir = ConvertSlashes(m_settings.remoteDir(), int(SlashDirection::ToRemote));
    QString folder;
    QString name;
    SplitPath(localPath, folder, name);

    RemoteTarget target;
    target.remoteName = ApplyNameCase(name);
    // The configured folder is the server's spelling: a case choice there would miss it on every
    // server that tells letter cases apart.
    const QString relative =
        ApplyNameCase(ConvertSlashes(folder.mid(localDir.size()), int(SlashDirection::ToRemote)));
    // An empty remote folder is the login folder, so the subfolders lie below it too.
    const bool joined = !remoteDir.isEmpty() && remoteDir != QLatin1String("/") && !relative.isEmpty();
    // The slash goes in only between two non-empty parts, and not after a bare "/": with "/www"
    // and "sub" this gives "/www/sub", with "/" and "sub" it gives "/sub", and with an empty
    // remote folder it gives "sub".
    target.remoteFolder = remoteDir + (joined ? QStringLiteral("/") : QString()) + relative;
    // Built from the settings alone, without the CA file or timeouts, because the URL is only
    // shown and logged.
    target.displayUrl = EndpointFor(m_settings).displayUrl(target.remoteFolder, target.remoteName);
    return target;
}

ChangeRecord TransferJob::DescribeChange(const QString& localPath, TransferKind kind, TransferMode mode) const
{
    // The braces follow ChangeRecord's field order: localPath, kind, mode, target.
    return {localPath, kind, mode, MapToRemote(localPath)};
}

QString TransferJob::StartLine(const ChangeRecord& change) const
{
    const QString& url = change.target.displayUrl;
    const QString action =
        change.kind == TransferKind::Upload
            ? QStringLiteral("Starte Upload von ") + change.localPath + QStringLiteral(" nach ") + url
            : QStringLiteral("Lösche Datei ") + url;
    // The result reads, for example, "Lösche Datei <url> (Mode: Binär/Passiv)".
    return action + QStringLiteral(" (Mode: ") +
           ChooseText(QStringLiteral("Binär"), change.mode == TransferMode::Binary, QStringLiteral("Ascii")) +
           QLatin1Char('/') +
           ChooseText(QStringLiteral("Passiv"), m_settings.passive(), QStringLiteral("Aktiv")) +
           QLatin1Char(')');
}

RemoteEndpoint EndpointFor(const WatchSettings& settings)
{
    RemoteEndpoint endpoint;
    endpoint.server = settings.serverName();
    endpoint.user = settings.userName();
    endpoint.password = settings.password();
    endpoint.active = !settings.passive();
    endpoint.tls = TlsMode(ClampOrDefault(settings.tlsMode(), 0, 2, 1));
    endpoint.pinnedKey = settings.tlsPin();
    return endpoint;
}

RemoteEndpoint TransferJob::Endpoint() const
{
    // Adds the CA file and timeouts given through the setters, which EndpointFor leaves at their
    // defaults.
    RemoteEndpoint endpoint = EndpointFor(m_settings);
    endpoint.caFile = m_caFile;
    endpoint.timeouts = m_timeouts;
    return endpoint;
}

TransportResult TransferJob::Run(const ChangeRecord& change)
{
    // Read live at each job: a setting changed during the cycle takes effect at the next file.
    m_session->setEndpoint(Endpoint());
    const RemoteTarget& target = change.target;
    // A deletion needs only folder and name; mode and upload options play no part.
    if (change.kind == TransferKind::Delete)
        return m_session->remove({target.remoteFolder, target.remoteName});
    UploadRequest request;
    request.localPath = change.localPath;
    request.remoteFolder = target.remoteFolder;
    request.remoteName = target.remoteName;
    request.binary = change.mode == TransferMode::Binary;
    request.viaTemporaryName = m_settings.tempUpload();
    request.createFolders = m_settings.makeFolders();
    // The configured folder as spelled in the settings, with no name-case change, unlike
    // remoteFolder.
    request.configuredFolder = ConvertSlashes(m_settings.remoteDir(), int(SlashDirection::ToRemote));
    return m_session->upload(request);
}

JobOutcome TransferJob::HandleChangedFile(const ChangeRecord& change)
{
    const QString localDir = m_settings.watchedFolder();
    // A case-insensitive prefix test against the live watched folder; a path outside it returns
    // Done without touching the status, the log or the server.
    if (change.localPath.left(localDir.size()).compare(localDir, Qt::CaseInsensitive) != 0)
        return JobOutcome::Done;

    // From here on, every path ends in m_status.refresh(), which replaces this server-access
    // status.
    m_status.showServerAccess();
    const QString& url = change.target.displayUrl;
    const QString startLine = StartLine(change);
    m_ui.setStatusBarText(startLine);
    m_log.WriteLog(startLine);

    const bool upload = change.kind == TransferKind::Upload;
    // Only uploads are checked, because the file of a deletion is expected to be gone.
    if (upload && localFileState(change.localPath).presence == FilePresence::Missing) {
        // A file gone since the scan was not sent, so it must not be reported as sent.
        m_ui.setStatusBarText(QStringLiteral("Upload von ") + url +
                              QStringLiteral(" übersprungen: Datei nicht mehr vorhanden") +
                              StatusTimeStamp());
        m_log.WriteLog(QStringLiteral("[ÜBERSPRUNGEN: Datei nicht mehr vorhanden]"));
        m_status.refresh();
        return JobOutcome::Done;
    }
    // When the user says no, ConfirmDeletion has already logged the refusal and refreshed the
    // status.
    if (!upload && m_settings.confirmDelete() && !ConfirmDeletion(url))
        return JobOutcome::Done;

    m_sounds.PlaySoundCue(QStringLiteral("hit"));
    // A file that cannot be read is not gone: the FTP layer refuses it before the server is asked.
    TransportResult result = Run(change);
    // Declined, the refusal was logged before its question, and the question was its one box.
    bool declined = false;
    // Trust is offered only when the refusal carries the server's key and errors are not ignored.
    // The refusal is logged first, then the job runs once more. If the retry fails again, declined
    // stays false, so ReportFailure logs that failure and shows it.
    if (result.error == TransportError::CertificateRefused && !result.serverKey.isEmpty() &&
        !m_settings.ignoreErrors()) {
        LogFailure(result.errorText());
        if (TrustServerKey(result))
            result = Run(change);
        else
            declined = true;
    }
    // This cue plays whatever the outcome, before the result is reported.
    m_sounds.PlaySoundCue(upload ? QStringLiteral("upl") : QStringLiteral("del"));

    JobOutcome outcome = JobOutcome::Done;
    // Tested before the general failure branch, so a cancellation never goes through the error
    // policy.
    if (result.error == TransportError::Cancelled) {
        ReportCancel(change, result);
        outcome = JobOutcome::Cancelled;
    } else if (!result) {
        ReportFailure(result, declined);
        outcome = JobOutcome::Failed;
    } else {
        m_ui.setStatusBarText(ChooseText(QStringLiteral("Upload"), upload, QStringLiteral("Löschen")) +
                              QStringLiteral(" von ") + url + QStringLiteral(" OK") + StatusTimeStamp());
        // A note from the session is shown as, for example, "[OK: <note>]".
        m_log.WriteLog(result.note.isEmpty() ? QStringLiteral("[OK]")
                                             : QStringLiteral("[OK: ") + result.note + QLatin1Char(']'));
    }
    m_status.refresh();
    return outcome;
}

void TransferJob::EndCycle()
{
    m_session->close();
}

void TransferJob::Cancel()
{
    m_session->cancel();
}

bool TransferJob::ConfirmDeletion(const QString& displayUrl)
{
    if (m_ui.askYesNo(QStringLiteral("Soll die Datei ") + displayUrl + CrLf +
                          QStringLiteral("wirklich gelöscht werden?"),
                      false))
        return true;
    // Reported like the other outcomes in status bar and log. The status is refreshed here because
    // HandleChangedFile returns right after this.
    const QString declined =
        QStringLiteral("Abbruch durch Anwender: ") + displayUrl + QStringLiteral(" wurde nicht gelöscht.");
    m_ui.setStatusBarText(declined);
    m_log.WriteLog(QLatin1Char('[') + declined + QLatin1Char(']'));
    m_status.refresh();
    return false;
}

// Asked only where a person watches (errors not ignored), after the refusal has been logged.
bool TransferJob::TrustServerKey(const TransportResult& refused)
{
    // The main window comes up before the question is asked.
    m_ui.showMainWindow();
    const TrustQuestion question = trustQuestion(m_settings.serverName(), m_settings.tlsPin(), refused);
    // A warning icon when the key differs from the pinned one, otherwise a question.
    if (!m_ui.askWithDetails(question.keyChanged ? MessageIcon::Warning : MessageIcon::Question,
                             question.text, question.details))
        return false;
    // Run reads the endpoint afresh, so the retry in HandleChangedFile already uses this pinned
    // key.
    m_settings.setTlsPin(refused.serverKey);
    m_log.WriteLog(QStringLiteral("[Schlüssel des Servers ") + m_settings.serverName() +
                   QStringLiteral(" wird vertraut: ") + refused.serverKey + QLatin1Char(']'));
    return true;
}

void TransferJob::ReportCancel(const ChangeRecord& change, const TransportResult& result)
{
    m_ui.setStatusBarText(
        ChooseText(QStringLiteral("Upload"), change.kind == TransferKind::Upload, QStringLiteral("Löschen")) +
        QStringLiteral(" von ") + change.target.displayUrl + QStringLiteral(" abgebrochen") +
        StatusTimeStamp());
    // Carriage-return/line-feed pairs in the error text become blanks, so the log entry stays on
    // one line.
    m_log.WriteLog(QStringLiteral("[ABGEBROCHEN: ") +
                   QString(result.errorText()).replace(CrLf, QStringLiteral(" ")) + QLatin1Char(']'));
}

void TransferJob::LogFailure(const QString& errorText)
{
    // Plays for every logged failure, including a certificate refusal logged before its trust
    // question.
    m_sounds.PlaySoundCue(QStringLiteral("err"));
    m_log.WriteLog(QStringLiteral("[FEHLER: ") + QString(errorText).replace(CrLf, QStringLiteral(" ")) +
                   QLatin1Char(']'));
}

// The log line is written when the error happens; a message box may wait for hours.
void TransferJob::ReportFailure(const TransportResult& result, bool declined)
{
    const QString errorText = result.errorText();
    // When the user declined, HandleChangedFile already logged the refusal before asking, so it is
    // not written twice.
    if (!declined)
        LogFailure(errorText);
    // With errors ignored there is only a status bar note: no stop line in the log and no message
    // box.
    if (m_settings.ignoreErrors()) {
        m_ui.setStatusBarText(QStringLiteral("FTP-FEHLER -> siehe Protokoll") + StatusTimeStamp());
        return;
    }
    const QString stopped = QStringLiteral("ABBRUCH WEGEN FTP-FEHLER - LADEWART DEAKTIVIERT");
    m_log.WriteLog(stopped);
    // When the user declined, the trust question served as this error's box, so no second box
    // appears.
    if (!declined) {
        m_ui.showMainWindow();
        m_ui.showError(result.leadSentence(), errorText);
    }
    m_ui.setStatusBarText(stopped + StatusTimeStamp());
}

} // namespace ladewart
