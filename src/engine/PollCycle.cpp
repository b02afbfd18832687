#include "engine/PollCycle.h"

#include "engine/FolderScanner.h"
#include "engine/SnapshotIndex.h"
#include "engine/TransferFilters.h"
#include "engine/TransferJob.h"
#include "engine/UserInterface.h"
#include "log/ActivityLog.h"
#include "settings/WatchSettings.h"
#include "util/EventPump.h"
#include "util/TimeText.h"

namespace ladewart {

PollCycle::PollCycle(WatchSettings& settings, TransferJob& job, UserInterface& ui, ActivityLog& log,
                     EventPump& pump)
    : m_settings(settings), m_job(job), m_ui(ui), m_log(log), m_pump(pump)
{
}

void PollCycle::PollFileSystem()
{
    ++m_holding;
    m_pollBusy = true;
    m_abandon = false;
    RunCycle();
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
    if (m_pollBusy)
        m_abandon = true;
}

bool PollCycle::Prime()
{
    FolderSnapshot fresh;
    m_hasBaseline =
        ScanSucceeded(ScanDirExtSpecial(fresh, m_settings.localDir(), m_settings.noSubDir(), m_pump));
    // A failed scan must never serve as a baseline: against an empty one every file would be new,
    // and against an old one taken with other settings files would count as vanished.
    m_previous = fresh;
    return m_hasBaseline;
}

void PollCycle::RunCycle()
{
    if (!m_hasBaseline) {
        Prime();
        return;
    }
    if (!ScanSucceeded(ScanDirExtSpecial(m_current, m_settings.localDir(), m_settings.noSubDir(), m_pump)))
        return;
    if (UploadPhase() && DeletePhase())
        m_previous = m_current;
}

bool PollCycle::ScanSucceeded(const ScanResult& result)
{
    const QString timeStamp = StatusTimeStamp();
    if (!result.ok) {
        const QString folder = result.failedPath.isEmpty() ? m_settings.localDir() : result.failedPath;
        const QString text = QStringLiteral("Lokales Verzeichnis konnte nicht gelesen werden: ") + folder +
                             QStringLiteral(" (") + result.error + QLatin1Char(')');
        m_ui.setStatusBarText(text + timeStamp);
        // Once per outage, not once per cycle.
        if (!m_scanFailureLogged)
            m_log.WriteLog(text);
        m_scanFailureLogged = true;
        return false;
    }
    if (m_scanFailureLogged) {
        const QString text =
            QStringLiteral("Lokales Verzeichnis ist wieder lesbar: ") + m_settings.localDir();
        m_ui.setStatusBarText(text + timeStamp);
        m_log.WriteLog(text);
        m_scanFailureLogged = false;
    }
    return true;
}

bool PollCycle::UploadPhase()
{
    m_uploadedTargets.clear();
    SnapshotIndex previous(m_previous.FilePaths);
    for (qsizetype i = 0; i < m_current.size(); ++i) {
        m_pump.PumpEvents(0);
        if (m_abandon)
            return false;
        const qsizetype partner = previous.find(m_current.FilePaths.at(i), i);
        if (partner >= 0 && m_previous.FileTimes.at(partner) == m_current.FileTimes.at(i))
            continue;
        if (!Transfer(m_current.FilePaths.at(i), TransferKind::Upload))
            return false;
    }
    return true;
}

bool PollCycle::DeletePhase()
{
    SnapshotIndex current(m_current.FilePaths);
    // Walked as a copy (shared, not duplicated): the baseline must not change under the loop.
    const QStringList previousPaths = m_previous.FilePaths;
    for (qsizetype j = 0; j < previousPaths.size(); ++j) {
        m_pump.processEvents();
        m_pump.PumpEvents(0);
        if (m_abandon)
            return false;
        if (current.find(previousPaths.at(j), j) >= 0)
            continue;
        if (!Transfer(previousPaths.at(j), TransferKind::Delete))
            return false;
    }
    return true;
}

bool PollCycle::Transfer(const QString& path, TransferKind kind)
{
    bool binary = false;
    if (!IsKnownFileType(m_settings, path, binary) || !IsNotIgnored(m_settings, path))
        return true;
    // With a name-case choice a renamed file can map to the very name just uploaded (A.htm and
    // a.htm both become a.htm); deleting that would remove the file the folder still holds.
    const RemoteTarget target = m_job.MapToRemote(path);
    const QString remotePath = target.remoteFolder + QLatin1Char('/') + target.remoteName;
    if (kind == TransferKind::Upload)
        m_uploadedTargets.insert(remotePath);
    else if (m_uploadedTargets.contains(remotePath))
        return true;
    const int result = m_job.HandleChangedFile(path, kind, binary);
    // As a window repaints after a transfer: a click or a stop request gets in before the next file.
    m_pump.processEvents();
    if (result == 0 || m_settings.ignoreErrors())
        return true;
    // The stop clears the switch and the clock; the rest of this cycle is dropped and its scan not kept.
    if (onErrorStop)
        onErrorStop();
    return false;
}

} // namespace ladewart
