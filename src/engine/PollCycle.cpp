#include "engine/PollCycle.h"

#include "engine/FolderPairs.h"
#include "engine/FolderScanner.h"
#include "engine/SnapshotIndex.h"
#include "engine/TransferFilters.h"
#include "engine/TransferJob.h"
#include "engine/UserInterface.h"
#include "ftp/FtpConnection.h"
#include "log/ActivityLog.h"
#include "settings/ChoiceLists.h"
#include "settings/WatchSettings.h"
#include "util/EventPump.h"
#include "util/PathHelpers.h"
#include "util/TimeText.h"

#include <chrono>

namespace ladewart {

namespace {

// Fewer deletions than this are never held, whatever their share.
constexpr qsizetype MassDeletionMinimum = 20;

// Notifications can miss what no notification is sent for (a file system that sends none for some
// changes); a whole scan at this distance at the latest catches it.
constexpr qint64 WholeScanIntervalMs = 10 * 60 * 1000;

// A failed upload is tried again at most this far apart.
constexpr int longestRetryPauseSeconds = 300;

qint64 SteadyMilliseconds()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

QString UnreadableText(const QString& folder, const QString& error)
{
    return QStringLiteral("Lokales Verzeichnis konnte nicht gelesen werden: ") + folder +
           QStringLiteral(" (") + error + QLatin1Char(')');
}

QString ReadableAgainText(const QString& folder)
{
    return QStringLiteral("Lokales Verzeichnis ist wieder lesbar: ") + folder;
}

} // namespace

PollCycle::PollCycle(WatchSettings& settings, TransferJob& job, UserInterface& ui, ActivityLog& log,
                     EventPump& pump)
    : m_settings(settings), m_job(job), m_ui(ui), m_log(log), m_pump(pump), m_clock(SteadyMilliseconds)
{
}

void PollCycle::PollFileSystem()
{
    ++m_holding;
    m_pollBusy = true;
    m_abandon = false;
    RunCycle();
    // Idle monitoring holds no connection.
    m_job.EndCycle();
    m_pollBusy = false;
    m_abandon = false;
    ReleaseRequests();
}

void PollCycle::runWhenIdle(std::function<void()> fn)
{
    if (m_holding > 0)
        m_whenIdle.append(std::move(fn));
    else
        fn();
}

void PollCycle::holdRequestsDuring(const std::function<void()>& work)
{
    ++m_holding;
    work();
    ReleaseRequests();
}

void PollCycle::ReleaseRequests()
{
    // What handlers asked for while events ran would have pulled the snapshots from under the
    // running work; it runs once the outermost work is over.
    if (--m_holding > 0)
        return;
    while (!m_whenIdle.isEmpty())
        m_whenIdle.takeFirst()();
}

void PollCycle::AbandonCycle()
{
    if (!m_pollBusy)
        return;
    m_abandon = true;
    m_job.Cancel();
}

bool PollCycle::Prime()
{
    FolderSnapshot fresh;
    // A failed scan must never serve as a baseline: against an empty one every file would be new,
    // and against an old one taken with other settings files would count as vanished.
    m_previous.clear();
    if (m_useNotifications)
        m_notifications.restart(m_settings.watchedFolder());
    m_watchLimitLogged = false;
    m_undecodable.clear();
    m_held.clear();
    m_declinedHold = -1;
    m_retries.clear();
    if (m_settings.resume() && ResumeFromState())
        return true;
    m_hasBaseline = ScanWhole(fresh);
    m_previous = fresh;
    m_scanWhole = !m_hasBaseline;
    if (m_hasBaseline && KeepsState())
        NoteStateWritten(m_state.saveWhole(StateNow()));
    return m_hasBaseline;
}

bool PollCycle::ResumeFromState()
{
    if (m_state.file().isEmpty())
        return false;
    std::optional<TransferredState> state = m_state.load();
    // The state of another folder, or of a scan with other settings, would make files new or vanished
    // that are neither.
    if (!state || state->root != m_settings.watchedFolder() ||
        state->excludeSubfolders != m_settings.noSubDir())
        return false;
    // The first due tick scans the whole tree and compares it with what was transferred last time.
    m_previous = std::move(state->snapshot);
    m_held = state->heldDeletions;
    m_hasBaseline = true;
    m_scanWhole = true;
    return true;
}

bool PollCycle::KeepsState() const
{
    return !m_state.file().isEmpty() && !m_dryRun;
}

TransferredState PollCycle::StateNow() const
{
    return {m_settings.watchedFolder(), m_settings.noSubDir(), m_previous, m_held};
}

void PollCycle::NoteStateWritten(bool written)
{
    if (written) {
        m_stateFailureLogged = false;
        return;
    }
    if (!m_stateFailureLogged)
        m_log.WriteLog(QStringLiteral("Übertragungsstand konnte nicht gespeichert werden: ") +
                       m_state.file());
    m_stateFailureLogged = true;
}

void PollCycle::CompactState()
{
    if (KeepsState())
        NoteStateWritten(m_state.compact());
}

void PollCycle::RunCycle()
{
    if (!m_hasBaseline) {
        Prime();
        return;
    }
    const bool kept = Scan(m_current) && UploadPhase() && DeletePhase();
    m_scanWhole = !kept;
    if (!kept)
        return;
    m_previous = m_current;
    // Only what changed is written, and only in the folders the cycle compared: an idle tick writes nothing.
    if (KeepsState())
        NoteStateWritten(m_state.save(StateNow(), m_compared));
}

bool PollCycle::Scan(FolderSnapshot& snapshot)
{
    const QString root = m_settings.watchedFolder();
    if (m_useNotifications && m_notifications.root() != root)
        m_notifications.restart(root);
    const ChangeNotifications::Changes changes = m_notifications.take();
    const bool whole = !changes.complete || m_scanWhole || !m_useNotifications || !m_lastWholeScan ||
                       m_clock() - *m_lastWholeScan >= WholeScanIntervalMs;
    return whole ? ScanWhole(snapshot) : ScanChanged(snapshot, changes.folders);
}

bool PollCycle::ScanWhole(FolderSnapshot& snapshot)
{
    m_notifications.beginWholeScan();
    const ScanResult result =
        ScanDirExtSpecial(snapshot, m_settings.watchedFolder(), m_settings.noSubDir(), m_pump,
                          [this](const QString& folder) { WatchAndCount(folder); });
    ReportWatchLimit();
    if (!ScanSucceeded(result))
        return false;
    m_lastWholeScan = m_clock();
    // A folder that could not be read completely keeps what the previous scan knew of it, so its
    // files are neither uploaded nor deleted while it is unreadable.
    QStringList unreadable;
    for (const FolderFailure& failure : result.unreadable) {
        unreadable.append(failure.path);
        const FolderSnapshot kept = m_previous.subtree(failure.path);
        if (!kept.Folders.isEmpty())
            snapshot.replaceSubtree(failure.path, kept);
    }
    m_compared = AllFoldersBut(m_previous, snapshot, unreadable);
    ReportUnreadable(result, snapshot);
    return true;
}

bool PollCycle::ScanChanged(FolderSnapshot& snapshot, const QStringList& changed)
{
    // Folders that could not be read are tried again at every tick; no notification says when
    // they can be read again.
    QStringList dirty = changed;
    for (auto it = m_unreadable.cbegin(); it != m_unreadable.cend(); ++it)
        dirty.append(it.key());
    snapshot = m_previous;
    QStringList touched;
    ScanResult result;
    if (!dirty.isEmpty())
        result = RescanFolders(snapshot, m_settings.watchedFolder(), dirty, m_settings.noSubDir(), m_pump,
                               touched, [this](const QString& folder) { WatchAndCount(folder); });
    ReportWatchLimit();
    if (!ScanSucceeded(result))
        return false;
    m_compared = QSet<QString>(touched.cbegin(), touched.cend());
    ReportUnreadable(result, snapshot);
    return true;
}

void PollCycle::WatchAndCount(const QString& folder)
{
    ++m_foldersListed;
    m_notifications.watchFolder(folder);
}

void PollCycle::ReportWatchLimit()
{
    if (!m_notifications.limitReached() || m_watchLimitLogged)
        return;
    m_watchLimitLogged = true;
    m_log.WriteLog(
        QStringLiteral("Änderungsmeldungen unvollständig: die Höchstzahl überwachter Verzeichnisse "
                       "ist erreicht (Systemeinstellung fs.inotify.max_user_watches); das lokale "
                       "Verzeichnis wird bei jedem Durchlauf ganz gelesen."));
}

bool PollCycle::ScanSucceeded(const ScanResult& result)
{
    const QString timeStamp = StatusTimeStamp();
    if (!result.ok) {
        const QString folder = result.failedPath.isEmpty() ? m_settings.watchedFolder() : result.failedPath;
        const QString text = UnreadableText(folder, result.error);
        m_ui.setStatusBarText(text + timeStamp);
        // Once per outage, not once per cycle.
        if (!m_scanFailureLogged)
            m_log.WriteLog(text);
        m_scanFailureLogged = true;
        return false;
    }
    if (m_scanFailureLogged) {
        const QString text = ReadableAgainText(m_settings.watchedFolder());
        m_ui.setStatusBarText(text + timeStamp);
        m_log.WriteLog(text);
        m_scanFailureLogged = false;
    }
    return true;
}

void PollCycle::ReportUnreadable(const ScanResult& result, const FolderSnapshot& scanned)
{
    m_undecodable.report(result.undecodable, m_compared, m_log);
    QSet<QString> failing;
    for (const FolderFailure& failure : result.unreadable) {
        failing.insert(failure.path);
        // Once until the folder can be read again.
        if (m_unreadable.contains(failure.path))
            continue;
        m_unreadable.insert(failure.path, failure.error);
        const QString text = UnreadableText(failure.path, failure.error);
        m_ui.setStatusBarText(text + StatusTimeStamp());
        m_log.WriteLog(text);
    }
    for (auto it = m_unreadable.begin(); it != m_unreadable.end();) {
        if (failing.contains(it.key())) {
            ++it;
            continue;
        }
        // A folder that went away together with its parent is not readable again; it is just gone.
        if (m_compared.contains(it.key()) && scanned.folderIndex(it.key()) >= 0) {
            const QString text = ReadableAgainText(it.key());
            m_ui.setStatusBarText(text + StatusTimeStamp());
            m_log.WriteLog(text);
        }
        it = m_unreadable.erase(it);
    }
}

bool PollCycle::UploadPhase()
{
    m_uploadedTargets.clear();
    // Folders with a retry due are looked at even when nothing in them changed.
    QSet<QString> compared = m_compared;
    for (auto retry = m_retries.begin(); retry != m_retries.end(); ++retry) {
        retry->seen = false;
        QString folder;
        QString name;
        SplitPath(retry.key(), folder, name);
        compared.insert(folder);
    }
    for (const FolderPair& pair : PairFolders(m_previous, m_current, compared, PairOrder::Current)) {
        SnapshotIndex previous(m_previous.FilePaths, pair.previousBegin, pair.previousEnd);
        for (qsizetype i = pair.currentBegin; i < pair.currentEnd; ++i) {
            m_pump.PumpEvents(0);
            if (m_abandon)
                return false;
            const qsizetype expected = i - pair.currentBegin + pair.previousBegin;
            const qsizetype partner = previous.find(m_current.FilePaths.at(i), expected);
            const bool unchanged =
                partner >= 0 && m_previous.FileTimes.at(partner) == m_current.FileTimes.at(i);
            if (unchanged && !RetryDue(m_current.FilePaths.at(i)))
                continue;
            if (!unchanged) // a new version starts with a clean record
                m_retries.remove(m_current.FilePaths.at(i));
            if (!Transfer(m_current.FilePaths.at(i), TransferKind::Upload))
                return false;
        }
    }
    ForgetVanishedRetries();
    return true;
}

bool PollCycle::RetryDue(const QString& path)
{
    const auto retry = m_retries.find(path);
    if (retry == m_retries.end())
        return false;
    retry->seen = true;
    if (retry->cyclesToWait == 0)
        return true;
    --retry->cyclesToWait;
    return false;
}

void PollCycle::NoteUpload(const QString& path, JobOutcome outcome)
{
    if (outcome != JobOutcome::Failed) {
        m_retries.remove(path);
        return;
    }
    // Pauses of 0, 1, 3, 7 ... cycles, up to a few minutes: a transient fault heals soon, a lasting
    // one does not fill the log.
    const int interval = IntervalSecondsAt(m_settings.interval());
    const int longest = qMax(0, longestRetryPauseSeconds / qMax(1, interval) - 1);
    Retry& retry = m_retries[path];
    retry.seen = true;
    retry.cyclesToWait = qMin(longest, (1 << qMin(retry.failures, 16)) - 1);
    ++retry.failures;
}

void PollCycle::ForgetVanishedRetries()
{
    // The upload phase walks every retry's folder, so it met each file that is still there.
    for (auto retry = m_retries.begin(); retry != m_retries.end();)
        retry = retry->seen ? std::next(retry) : m_retries.erase(retry);
}

bool PollCycle::DeletePhase()
{
    // Walked as a copy (shared, not duplicated): the baseline must not change under the loop.
    const FolderSnapshot previous = m_previous;
    QStringList vanished;
    for (const FolderPair& pair : PairFolders(previous, m_current, m_compared, PairOrder::Previous)) {
        SnapshotIndex current(m_current.FilePaths, pair.currentBegin, pair.currentEnd);
        for (qsizetype j = pair.previousBegin; j < pair.previousEnd; ++j) {
            m_pump.processEvents();
            m_pump.PumpEvents(0);
            if (m_abandon)
                return false;
            const QString& path = previous.FilePaths.at(j);
            if (current.find(path, j - pair.previousBegin + pair.currentBegin) < 0 && IsDeletable(path))
                vanished.append(path);
        }
    }
    // Deletions held at an earlier cycle come up again while their files are still missing.
    qsizetype total = previous.size();
    const QSet<QString> found(vanished.cbegin(), vanished.cend());
    for (const QString& path : std::as_const(m_held)) {
        if (found.contains(path) || m_current.contains(path) || !IsDeletable(path))
            continue;
        vanished.append(path);
        ++total;
    }
    if (HoldDeletions(vanished.size(), total)) {
        m_held = vanished;
        return true;
    }
    m_held.clear();
    for (const QString& path : std::as_const(vanished)) {
        if (!Transfer(path, TransferKind::Delete))
            return false;
    }
    return true;
}

bool PollCycle::IsDeletable(const QString& path) const
{
    return IsKnownFileType(m_settings, path) && IsNotIgnored(m_settings, path);
}

bool PollCycle::HoldDeletions(qsizetype count, qsizetype total)
{
    // More than half of what there was, and not a handful; or the whole watched folder empty, which
    // is what an unmounted share or a mount race looks like.
    const bool mass = count >= MassDeletionMinimum && count * 2 > total;
    const bool emptied = count > 0 && m_current.size() == 0;
    if ((!mass && !emptied) || m_allowMassDeletion) {
        m_declinedHold = -1;
        return false;
    }
    const QString summary =
        QStringLiteral("Es würden %1 von %2 Dateien auf dem Server gelöscht.").arg(count).arg(total);
    // Asked once: a hold already declined stays held until it grows or shrinks.
    if (count != m_declinedHold) {
        m_ui.showMainWindow();
        if (m_ui.askYesNo(summary + QStringLiteral(" Wirklich löschen?"), false)) {
            m_declinedHold = -1;
            return false;
        }
        m_declinedHold = count;
        m_log.WriteLog(QStringLiteral("[Löschen zurückgehalten: ") + summary + QLatin1Char(']'));
    }
    m_ui.setStatusBarText(QStringLiteral("Löschen zurückgehalten: ") + summary + StatusTimeStamp());
    return true;
}

bool PollCycle::Transfer(const QString& path, TransferKind kind)
{
    const std::optional<TransferMode> mode = IsKnownFileType(m_settings, path);
    if (!mode || !IsNotIgnored(m_settings, path))
        return true;
    const ChangeRecord change = m_job.DescribeChange(path, kind, *mode);
    // A watched folder that a server serves back holds our temporary names for a moment.
    if (FtpConnection::isTemporaryName(change.target.remoteName))
        return true;
    // With a name-case choice a renamed file can map to the very name just uploaded (A.htm and
    // a.htm both become a.htm); deleting that would remove the file the folder still holds.
    const QString remotePath = change.target.remoteFolder + QLatin1Char('/') + change.target.remoteName;
    if (kind == TransferKind::Upload)
        m_uploadedTargets.insert(remotePath);
    else if (m_uploadedTargets.contains(remotePath))
        return true;
    if (m_dryRun) {
        const QString line = QStringLiteral("Probelauf, nicht ausgeführt: ") + m_job.StartLine(change);
        m_ui.setStatusBarText(line);
        m_log.WriteLog(line);
        return true;
    }
    const JobOutcome outcome = m_job.HandleChangedFile(change);
    if (kind == TransferKind::Upload)
        NoteUpload(path, outcome);
    // As a window repaints after a transfer: a click or a stop request gets in before the next file.
    m_pump.processEvents();
    if (outcome == JobOutcome::Cancelled)
        return false;
    if (outcome == JobOutcome::Done || m_settings.ignoreErrors())
        return true;
    // The stop clears the switch and the clock; the rest of this cycle is dropped and its scan not kept.
    if (onErrorStop)
        onErrorStop();
    return false;
}

} // namespace ladewart
