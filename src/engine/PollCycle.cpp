#include "engine/PollCycle.h"

#include "engine/FolderPairs.h"
#include "engine/FolderScanner.h"
#include "engine/ServerNames.h"
#include "engine/SnapshotIndex.h"
#include "engine/TransferFilters.h"
#include "engine/TransferJob.h"
#include "engine/UserInterface.h"
#include "log/ActivityLog.h"
#include "settings/ChoiceLists.h"
#include "settings/WatchSettings.h"
#include "transport/RemoteNames.h"
#include "util/EventPump.h"
#include "util/PathHelpers.h"
#include "util/SystemErrorText.h"
#include "util/TimeText.h"

#include <QDir>

#include <algorithm>
#include <chrono>

namespace ladewart {

namespace {

// Fewer deletions than this are never held, whatever their share.
constexpr qsizetype MassDeletionMinimum = 20;

// Notifications can miss what no notification is sent for (a file system that sends none for some
// changes); a whole scan at this distance at the latest catches it.
constexpr qint64 WholeScanIntervalMs = 10 * 60 * 1000;

qint64 SteadyMilliseconds()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// what: "Lokales Verzeichnis", "Lokale Datei".
QString UnreadableText(const QString& what, const QString& path, const QString& error)
{
    return what + QStringLiteral(" konnte nicht gelesen werden: ") + path + QStringLiteral(" (") + error +
           QLatin1Char(')');
}

QString ReadableAgainText(const QString& folder)
{
    return QStringLiteral("Lokales Verzeichnis ist wieder lesbar: ") + folder;
}

} // namespace

// One transfer a cycle means to carry out, and what stays owed for its file when it is not.
struct PollCycle::Step
{
    ChangeRecord change;
    PendingTransfer owed;
};

// What a cycle found to do, in the order it does it.
struct PollCycle::CyclePlan
{
    QList<Step> uploads;       // in the order of the current scan
    QList<Step> deletions;     // in the order of the previous scan, then those owed or held before
    QList<Step> laterUploads;  // need a vanished file or folder of the server out of their way
    qsizetype serverFiles = 0; // the files on the server as far as is known, for the mass check
    bool heldBefore = false;   // some of the deletions were held already and not confirmed
    QSet<QString> met;         // the files with a transfer owed that the walks came across
};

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
    const QString root = m_settings.watchedFolder();
    if (m_useNotifications)
        m_notifications.restart(root);
    m_watchLimitLogged = false;
    m_undecodable.clear();
    m_clashesLogged.clear();
    m_unreadableFiles.clear();
    m_declinedHold = -1;
    std::optional<TransferredState> state = loadState();
    // What failed or was held stays owed whether or not the changes made meanwhile are looked for:
    // the server still lacks it. Switched on, it is due at once.
    m_owed.restore(state ? state->pending : PendingTransfers());
    if (state) {
        QSet<QString> held(m_held.cbegin(), m_held.cend());
        for (const QString& path : std::as_const(state->heldDeletions)) {
            if (!held.contains(path))
                m_held.append(path);
            held.insert(path);
        }
    }
    m_owed.keepWithin(root, m_settings.noSubDir());
    m_held.removeIf(
        [&](const QString& path) { return !OwedTransfers::isWithin(path, root, m_settings.noSubDir()); });
    // The state of a scan with other settings would make files new or vanished that are neither.
    if (m_settings.resume() && state && state->excludeSubfolders == m_settings.noSubDir()) {
        // The first due tick scans the whole tree and compares it with what was transferred last time.
        m_previous = std::move(state->snapshot);
        m_hasBaseline = true;
        m_scanWhole = true;
        return true;
    }
    m_hasBaseline = ScanWhole(fresh);
    m_previous = fresh;
    m_scanWhole = !m_hasBaseline;
    if (m_hasBaseline && KeepsState())
        NoteStateWritten(m_state.saveWhole(StateNow()));
    return m_hasBaseline;
}

std::optional<TransferredState> PollCycle::loadState()
{
    if (m_state.file().isEmpty())
        return std::nullopt;
    LoadedState loaded = m_state.load();
    reportStateProblem(loaded.problem);
    // The state of another folder names files that are not watched now.
    if (!loaded.state || loaded.state->root != m_settings.watchedFolder())
        return std::nullopt;
    return std::move(loaded.state);
}

void PollCycle::reportStateProblem(StateProblem problem)
{
    // A dry run writes no new one; and once until a new one has been written.
    if (problem == StateProblem::None || !KeepsState() || m_stateProblemLogged)
        return;
    m_stateProblemLogged = true;
    const QString what = problem == StateProblem::Missing ? QStringLiteral(" fehlt")
                         : problem == StateProblem::OtherVersion
                             ? QStringLiteral(" stammt von einer anderen Programmversion")
                             : QStringLiteral(" nicht lesbar");
    m_log.WriteLog(QStringLiteral("Übertragungsstand ") + m_state.file() + what +
                   QStringLiteral(", neuer Stand wird angelegt"));
}

bool PollCycle::KeepsState() const
{
    return !m_state.file().isEmpty() && !m_dryRun;
}

TransferredState PollCycle::StateNow() const
{
    return {m_settings.watchedFolder(), m_settings.noSubDir(), m_previous, m_held, m_owed.records()};
}

void PollCycle::NoteStateWritten(bool written)
{
    if (written) {
        m_stateFailureLogged = false;
        m_stateProblemLogged = false;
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
    if (!Scan(m_current)) {
        m_scanWhole = true;
        return;
    }
    CyclePlan plan;
    bool kept = planUploads(plan) && planDeletions(plan);
    if (kept) {
        passOverNameClashes(plan);
        orderAroundVanished(plan);
        kept = carryOut(plan);
    } else {
        // Cut short while it looked: what it found stays owed all the same.
        for (const QList<Step>* steps : {&plan.uploads, &plan.deletions})
            transferEach(*steps, false);
    }
    m_scanWhole = !kept;
    if (kept)
        m_previous = m_current;
    // Gone, or sent: the next time it cannot be read is said again.
    m_unreadableFiles.removeIf([this](const QString& path) {
        const std::optional<PendingTransfer> owed = m_owed.find(path);
        return !owed || owed->what != Owed::Upload;
    });
    // Only what changed is written, and only in the folders the cycle compared: an idle tick writes
    // nothing. A cycle cut short keeps its baseline and writes what it left owed.
    if (KeepsState())
        NoteStateWritten(m_state.save(StateNow(), kept ? m_compared : QSet<QString>()));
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
        scanFolderTree(snapshot, m_settings.watchedFolder(), m_settings.noSubDir(), m_pump,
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
        const QString text = UnreadableText(QStringLiteral("Lokales Verzeichnis"), folder, result.error);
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
        const QString text =
            UnreadableText(QStringLiteral("Lokales Verzeichnis"), failure.path, failure.error);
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

bool PollCycle::underUnreadable(const QString& path) const
{
    for (auto it = m_unreadable.cbegin(); it != m_unreadable.cend(); ++it) {
        if (path.startsWith(it.key()))
            return true;
    }
    return false;
}

bool PollCycle::planUploads(CyclePlan& plan)
{
    // Folders with a transfer owed are looked at even when nothing in them changed; those that
    // cannot be read keep what they owe until they can.
    QSet<QString> compared = m_compared;
    for (auto it = m_owed.records().cbegin(); it != m_owed.records().cend(); ++it) {
        if (!underUnreadable(it.key()))
            compared.insert(it.key().left(it.key().lastIndexOf(QDir::separator()) + 1));
    }
    plan.serverFiles = m_previous.size();
    for (const FolderPair& pair : PairFolders(m_previous, m_current, compared, PairOrder::Current)) {
        SnapshotIndex previous(m_previous.FilePaths, pair.previousBegin, pair.previousEnd);
        for (qsizetype i = pair.currentBegin; i < pair.currentEnd; ++i) {
            m_pump.PumpEvents(0);
            if (m_abandon)
                return false;
            const QString& path = m_current.FilePaths.at(i);
            const qint64 time = m_current.FileTimes.at(i);
            const qsizetype partner = previous.find(path, i - pair.currentBegin + pair.previousBegin);
            const bool unchanged = partner >= 0 && m_previous.FileTimes.at(partner) == time;
            const std::optional<PendingTransfer> owed = m_owed.isEmpty() ? std::nullopt : m_owed.find(path);
            if (!owed) {
                // A file of the baseline was transferred before (or was there when monitoring began).
                if (!unchanged)
                    addStep(plan.uploads, path, TransferKind::Upload, {Owed::Upload, 0, partner >= 0});
                continue;
            }
            plan.met.insert(path);
            if (owed->what == Owed::Deletion) {
                // Back before its deletion got through: the server still holds the version it had.
                m_owed.remove(path);
                if (owed->serverTime != time)
                    addStep(plan.uploads, path, TransferKind::Upload, {Owed::Upload, 0, true});
                continue;
            }
            if (!owed->onServer && partner >= 0)
                --plan.serverFiles;
            if (!unchanged) // a new version starts with a clean record
                addStep(plan.uploads, path, TransferKind::Upload, {Owed::Upload, 0, owed->onServer});
            else if (m_owed.takeTurn(path))
                addStep(plan.uploads, path, TransferKind::Upload, *owed);
        }
    }
    return true;
}

bool PollCycle::planDeletions(CyclePlan& plan)
{
    // Walked as a copy (shared, not duplicated): the baseline must not change under the loop.
    const FolderSnapshot previous = m_previous;
    for (const FolderPair& pair : PairFolders(previous, m_current, m_compared, PairOrder::Previous)) {
        SnapshotIndex current(m_current.FilePaths, pair.currentBegin, pair.currentEnd);
        for (qsizetype j = pair.previousBegin; j < pair.previousEnd; ++j) {
            m_pump.PumpEvents(0);
            if (m_abandon)
                return false;
            const QString& path = previous.FilePaths.at(j);
            if (current.find(path, j - pair.previousBegin + pair.currentBegin) < 0)
                planVanished(plan, path, previous.FileTimes.at(j));
        }
    }
    const qsizetype found = plan.deletions.size();
    // Owed for files that vanished at an earlier cycle, in a fixed order.
    QStringList earlier;
    for (auto it = m_owed.records().cbegin(); it != m_owed.records().cend(); ++it) {
        if (!plan.met.contains(it.key()) && !underUnreadable(it.key()))
            earlier.append(it.key());
    }
    earlier.sort();
    for (const QString& path : std::as_const(earlier))
        planVanished(plan, path, UnknownTime);
    // Deletions held at an earlier cycle come up again while their files are still missing.
    QSet<QString> planned;
    for (const Step& step : std::as_const(plan.deletions))
        planned.insert(step.change.localPath);
    for (const QString& path : std::as_const(m_held)) {
        if (planned.contains(path) ||
            (!m_current.contains(path) &&
             addStep(plan.deletions, path, TransferKind::Delete, {Owed::Deletion, 0, true})))
            plan.heldBefore = true;
    }
    // What vanished before this cycle's baseline was taken is on the server still.
    plan.serverFiles += plan.deletions.size() - found;
    return true;
}

void PollCycle::planVanished(CyclePlan& plan, const QString& path, qint64 time)
{
    const std::optional<PendingTransfer> owed = m_owed.isEmpty() ? std::nullopt : m_owed.find(path);
    if (!owed) {
        addStep(plan.deletions, path, TransferKind::Delete, {Owed::Deletion, 0, true, time});
        return;
    }
    plan.met.insert(path);
    if (owed->what == Owed::Deletion) {
        if (m_owed.takeTurn(path))
            addStep(plan.deletions, path, TransferKind::Delete, *owed);
        return;
    }
    // An upload owed for a file that is gone: the server's earlier version goes as well. One that
    // never got through left nothing under the file's name (a safe upload removes its temporary
    // file), so there is nothing to delete.
    if (owed->onServer)
        addStep(plan.deletions, path, TransferKind::Delete, {Owed::Deletion, 0, true});
    else
        m_owed.remove(path);
}

bool PollCycle::addStep(QList<Step>& steps, const QString& path, TransferKind kind,
                        const PendingTransfer& owed)
{
    const std::optional<TransferMode> mode = IsKnownFileType(m_settings, path);
    // A name with a control character never reached the server: the scan leaves such names out now,
    // but the state file of an earlier version may hold one.
    const bool sendable = isSendable(QStringView(path).mid(m_settings.watchedFolder().size()));
    if (mode && sendable && !isIgnored(m_settings, path)) {
        ChangeRecord change = m_job.DescribeChange(path, kind, *mode);
        // A watched folder that a server serves back holds our temporary names for a moment.
        if (!isTemporaryName(change.target.remoteName)) {
            steps.append({std::move(change), owed});
            return true;
        }
    }
    // Not to be transferred (any more): nothing is owed for it.
    m_owed.remove(path);
    return false;
}

void PollCycle::passOverNameClashes(CyclePlan& plan)
{
    QStringList paths;
    for (const Step& step : std::as_const(plan.deletions))
        paths.append(step.change.localPath);
    const QString root = m_settings.watchedFolder();
    const bool foldsCase = m_settings.ulCase() != 0;
    if ((plan.uploads.isEmpty() && plan.deletions.isEmpty()) ||
        (!ServerNames::mayMeet(m_current.FilePaths, root, foldsCase) &&
         !ServerNames::mayMeet(paths, root, foldsCase)))
        return;
    const auto serverPath = [this](const QString& path) {
        return ServerNames::pathOf(m_job.MapToRemote(path));
    };
    ServerNames now(m_current, serverPath);
    ServerNames before(m_previous, serverPath);
    QList<Step> uploads;
    QSet<QString> uploading;
    for (const Step& step : std::as_const(plan.uploads)) {
        const QString& path = step.change.localPath;
        const QString holder = now.holder(ServerNames::pathOf(step.change.target));
        if (holder.isEmpty() || holder == path) {
            uploads.append(step);
            uploading.insert(path);
            continue;
        }
        m_owed.remove(path);
        if (!m_clashesLogged.contains(path)) {
            m_clashesLogged.insert(path);
            m_log.WriteLog(QStringLiteral("Übersprungen (gleicher Name auf dem Server wie ") + holder +
                           QStringLiteral("): ") + path);
        }
    }
    QList<Step> deletions;
    for (const Step& step : std::as_const(plan.deletions)) {
        const QString name = ServerNames::pathOf(step.change.target);
        const QString holder = now.holder(name);
        if (holder.isEmpty()) {
            deletions.append(step);
            continue;
        }
        // Another local file still holds the name: its copy must stay. Unless it held the name
        // already, the server's copy is the vanished file's, so the holder goes up in its place.
        m_owed.remove(step.change.localPath);
        if (!uploading.contains(holder) && before.holder(name) != holder) {
            uploading.insert(holder);
            addStep(uploads, holder, TransferKind::Upload, {Owed::Upload, 0, true});
        }
    }
    plan.uploads = uploads;
    plan.deletions = deletions;
}

void PollCycle::orderAroundVanished(CyclePlan& plan)
{
    if (plan.uploads.isEmpty() || plan.deletions.isEmpty())
        return;
    // A file replaced by a folder of its name, or a folder by a file: the server takes the new one
    // only once the old one is out of the way.
    QSet<QString> files;
    QSet<QString> folders;
    for (const Step& step : std::as_const(plan.deletions)) {
        const QString path = ServerNames::pathOf(step.change.target);
        files.insert(path);
        for (const QString& folder : ServerNames::foldersAbove(path))
            folders.insert(folder);
    }
    QList<Step> first;
    for (const Step& step : std::as_const(plan.uploads)) {
        const QString path = ServerNames::pathOf(step.change.target);
        const QStringList above = ServerNames::foldersAbove(path);
        const bool inTheWay = folders.contains(path) ||
                              std::any_of(above.cbegin(), above.cend(),
                                          [&](const QString& folder) { return files.contains(folder); });
        (inTheWay ? plan.laterUploads : first).append(step);
    }
    plan.uploads = first;
}

bool PollCycle::carryOut(const CyclePlan& plan)
{
    const bool going = transferEach(plan.uploads, true);
    if (going && HoldDeletions(plan)) {
        m_held.clear();
        for (const Step& step : plan.deletions) {
            m_held.append(step.change.localPath);
            m_owed.remove(step.change.localPath);
        }
        // What waits for a held deletion to clear its way waits with it.
        transferEach(plan.laterUploads, false);
        return true;
    }
    if (going)
        m_held.clear();
    return transferEach(plan.laterUploads, transferEach(plan.deletions, going));
}

bool PollCycle::transferEach(const QList<Step>& steps, bool going)
{
    for (const Step& step : steps) {
        if (going)
            going = Transfer(step);
        else
            m_owed.noteUnfinished(step.change.localPath, step.owed);
    }
    return going;
}

bool PollCycle::HoldDeletions(const CyclePlan& plan)
{
    const qsizetype count = plan.deletions.size();
    const qsizetype total = plan.serverFiles;
    // More than half of what there was, and not a handful; or the whole watched folder empty, which
    // is what an unmounted share or a mount race looks like. A held set stays held until a person
    // confirms it: files added meanwhile make it a smaller share, but no less a mass deletion.
    const bool mass = count >= MassDeletionMinimum && count * 2 > total;
    const bool emptied = count > 0 && m_current.size() == 0;
    if ((!mass && !emptied && !plan.heldBefore) || m_allowMassDeletion) {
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

bool PollCycle::Transfer(const Step& step)
{
    const ChangeRecord& change = step.change;
    if (m_dryRun) {
        const QString line = QStringLiteral("Probelauf, nicht ausgeführt: ") + m_job.StartLine(change);
        m_ui.setStatusBarText(line);
        m_log.WriteLog(line);
        m_owed.remove(change.localPath);
        return true;
    }
    if (change.kind == TransferKind::Upload && keptUnreadable(step))
        return true;
    const JobOutcome outcome = m_job.HandleChangedFile(change);
    if (outcome == JobOutcome::Done)
        m_owed.remove(change.localPath);
    else if (outcome == JobOutcome::Failed)
        m_owed.noteFailure(change.localPath, step.owed, IntervalSecondsAt(m_settings.interval()));
    else
        m_owed.noteUnfinished(change.localPath, step.owed);
    // As a window repaints after a transfer: a click or a stop request gets in before the next file.
    m_pump.processEvents();
    if (outcome == JobOutcome::Cancelled)
        return false;
    if (outcome == JobOutcome::Done || m_settings.ignoreErrors())
        return true;
    // The stop clears the switch and the clock; the rest of this cycle stays owed and its scan is
    // not kept.
    if (onErrorStop)
        onErrorStop();
    return false;
}

// A file that is there but cannot be read (its path too long) is neither gone nor an FTP error that
// would stop monitoring: it stays owed, with the pauses of a failure, and is logged once until it
// was readable or gone in between.
bool PollCycle::keptUnreadable(const Step& step)
{
    const QString& path = step.change.localPath;
    const LocalFileState local = localFileState(path);
    if (local.presence != FilePresence::Unreadable) {
        m_unreadableFiles.remove(path);
        return false;
    }
    const QString text = UnreadableText(QStringLiteral("Lokale Datei"), path, SystemErrorText(local.error));
    m_ui.setStatusBarText(text + StatusTimeStamp());
    if (!m_unreadableFiles.contains(path)) {
        m_unreadableFiles.insert(path);
        m_log.WriteLog(text);
    }
    m_owed.noteFailure(path, step.owed, IntervalSecondsAt(m_settings.interval()));
    return true;
}

} // namespace ladewart
