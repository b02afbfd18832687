// One poll cycle: scan the watched folder, upload what is new or changed, delete on the server
// what vanished, and keep the scan as the baseline of the next cycle. What failed, or was left
// when a cycle was cut short, stays owed until it is done.
#pragma once

#include "engine/ChangeNotifications.h"
#include "engine/FolderSnapshot.h"
#include "engine/OwedTransfers.h"
#include "engine/TransferredStateFile.h"
#include "engine/UndecodableNames.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <functional>
#include <optional>

namespace ladewart {

class ActivityLog;
class EventPump;
class TransferJob;
class UserInterface;
class WatchSettings;
struct ScanResult;
enum class TransferKind : int;

// Milliseconds on a clock that never goes back; tests move it by hand.
using MonotonicClock = std::function<qint64()>;

class PollCycle
{
    Q_DISABLE_COPY_MOVE(PollCycle)

public:
    PollCycle(WatchSettings& settings, TransferJob& job, UserInterface& ui, ActivityLog& log,
              EventPump& pump);

    // One cycle. Without a baseline (its priming scan failed) it only tries to take one.
    void PollFileSystem();

    // Scans the watched folder into PreviousSnapshot with the cycle's own scan settings, so that only
    // later changes count (with "Resume", the state file's snapshot instead). What was owed or held
    // when monitoring stopped or the program ended stays owed, "Resume" or not, and is due at the
    // first cycle. False when the scan failed; there is then no baseline until one succeeds.
    bool Prime();

    bool HasBaseline() const { return m_hasBaseline; }
    const FolderSnapshot& PreviousSnapshot() const { return m_previous; }
    bool PollBusy() const { return m_pollBusy; }

    // Runs fn at once, or right after the running cycle (or held work) has returned, in the order
    // asked for.
    void runWhenIdle(std::function<void()> fn);

    // Runs work like a cycle for runWhenIdle: what handlers ask for while it lets events run waits
    // until it has returned. For the activation, whose baseline scan lets events run as well.
    void holdRequestsDuring(const std::function<void()>& work);

    // Ends the running cycle soon, cancelling the job in hand, without taking its scan as the baseline.
    void AbandonCycle();

    // Stops monitoring after an FTP error that is not ignored; the activation sets it.
    std::function<void()> onErrorStop;

    // Deletions held back as a mass deletion; they stay held until a person confirms them (or their
    // files come back) and come up again at every cycle.
    const QStringList& HeldDeletions() const { return m_held; }
    // Mass deletions go ahead without a question (the watcher's --allow-mass-delete).
    void setAllowMassDeletion(bool allow) { m_allowMassDeletion = allow; }

    // How many folder listings the scans have made so far; a due tick with nothing changed makes none.
    qint64 FoldersListed() const { return m_foldersListed; }

    // The file that keeps the transferred snapshot between runs; empty keeps none.
    void setStateFile(const QString& file) { m_state.setFile(file); }
    // Folds what the cycles appended to the state file's journal into the file (when monitoring stops).
    void CompactState();
    // Shows and logs what would be transferred, transfers nothing and keeps no state (--dry-run).
    void setDryRun(bool dryRun) { m_dryRun = dryRun; }

    // Off: every cycle scans the whole tree, as where no notifications exist (for measurements).
    void setUseChangeNotifications(bool use) { m_useNotifications = use; }

    // The clock that says when the next whole scan is due.
    void setClock(MonotonicClock clock) { m_clock = std::move(clock); }

private:
    struct Step;
    struct CyclePlan;

    void RunCycle();
    bool Scan(FolderSnapshot& snapshot);
    bool ScanWhole(FolderSnapshot& snapshot);
    bool ScanChanged(FolderSnapshot& snapshot, const QStringList& changed);
    std::optional<TransferredState> loadState();
    void reportStateProblem(StateProblem problem);
    bool KeepsState() const;
    TransferredState StateNow() const;
    void NoteStateWritten(bool written);
    void WatchAndCount(const QString& folder);
    void ReportWatchLimit();
    bool ScanSucceeded(const ScanResult& result);
    void ReportUnreadable(const ScanResult& result, const FolderSnapshot& scanned);
    bool underUnreadable(const QString& path) const;
    bool planUploads(CyclePlan& plan);
    bool planDeletions(CyclePlan& plan);
    void planVanished(CyclePlan& plan, const QString& path, qint64 time);
    // Adds the step when the file is one to transfer; otherwise forgets what was owed for it.
    bool addStep(QList<Step>& steps, const QString& path, TransferKind kind, const PendingTransfer& owed);
    void passOverNameClashes(CyclePlan& plan);
    void orderAroundVanished(CyclePlan& plan);
    bool carryOut(const CyclePlan& plan);
    // Carries out steps while going; once not, what is left stays owed. Whether still going.
    bool transferEach(const QList<Step>& steps, bool going);
    bool HoldDeletions(const CyclePlan& plan);
    bool Transfer(const Step& step);
    // True when the upload's file is there but cannot be read: said, and kept owed.
    bool keptUnreadable(const Step& step);
    void ReleaseRequests();

    WatchSettings& m_settings;
    TransferJob& m_job;
    UserInterface& m_ui;
    ActivityLog& m_log;
    EventPump& m_pump;

    FolderSnapshot m_previous;
    FolderSnapshot m_current;
    bool m_hasBaseline = false;
    bool m_pollBusy = false;
    bool m_abandon = false;
    bool m_scanFailureLogged = false;
    bool m_allowMassDeletion = false;
    bool m_useNotifications = true;
    bool m_scanWhole = true; // the last cycle did not keep its scan, so its changes are still open
    bool m_watchLimitLogged = false;
    qint64 m_foldersListed = 0;
    TransferredStateFile m_state;
    bool m_dryRun = false;
    bool m_stateFailureLogged = false;
    bool m_stateProblemLogged = false;
    ChangeNotifications m_notifications;
    UndecodableNames m_undecodable;
    MonotonicClock m_clock;
    std::optional<qint64> m_lastWholeScan; // on m_clock
    QSet<QString> m_compared;              // the folders the running cycle compares
    QHash<QString, QString> m_unreadable;  // folders below the watched one that could not be read
    QStringList m_held;                    // deletions held back until confirmed
    qsizetype m_declinedHold = -1;         // the number of held deletions a person declined
    int m_holding = 0;                     // cycles and held work running, nested
    QList<std::function<void()>> m_whenIdle;
    OwedTransfers m_owed;
    QSet<QString> m_clashesLogged;   // local files passed over for another's server name, logged once
    QSet<QString> m_unreadableFiles; // files there but not to be read, logged once while they stay owed
};

} // namespace ladewart
