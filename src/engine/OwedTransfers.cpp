/*
 * Keeps the owed records and their pauses in two hashes keyed by path. takeTurn counts a pause
 * down by one cycle and drops it at zero, and a restore drops all pauses.
 */
#include "engine/OwedTransfers.h"

#include <QDir>

namespace ladewart {

namespace {

// A failed transfer is tried again at most this far apart.
constexpr int longestPauseSeconds = 300;

} // namespace

std::optional<PendingTransfer> OwedTransfers::find(const QString& path) const
{
    const auto it = m_records.constFind(path);
    if (it == m_records.cend())
        return std::nullopt;
    return *it;
}

void OwedTransfers::restore(const PendingTransfers& kept)
{
    for (auto it = kept.cbegin(); it != kept.cend(); ++it) {
        // Records already held here win over the kept ones.
        if (!m_records.contains(it.key()))
            m_records.insert(it.key(), it.value());
    }
    m_pauses.clear();
}

bool OwedTransfers::isWithin(const QString& path, const QString& root, bool excludeSubfolders)
{
    // Strictly below root. With root /w/, /w/a is within and /w/ itself is not; /w/s/a is within
    // only when subfolders are included.
    return path.startsWith(root) && path.size() > root.size() &&
           (!excludeSubfolders || !QStringView(path).mid(root.size()).contains(QDir::separator()));
}

void OwedTransfers::keepWithin(const QString& root, bool excludeSubfolders)
{
    for (auto it = m_records.begin(); it != m_records.end();) {
        if (isWithin(it.key(), root, excludeSubfolders)) {
            ++it;
            continue;
        }
        m_pauses.remove(it.key());
        it = m_records.erase(it);
    }
}

bool OwedTransfers::takeTurn(const QString& path)
{
    const auto pause = m_pauses.find(path);
    if (pause == m_pauses.end())
        return true;
    if (--*pause == 0)
        m_pauses.erase(pause);
    return false;
}

void OwedTransfers::remove(const QString& path)
{
    if (m_records.remove(path) > 0)
        m_pauses.remove(path);
}

void OwedTransfers::noteFailure(const QString& path, PendingTransfer owed, int cycleSeconds)
{
    // Longest pause in cycles: a 30 second cycle gives 300/30 - 1 = 9, and a cycle of 300 seconds
    // or more gives 0.
    const int longest = qMax(0, longestPauseSeconds / qMax(1, cycleSeconds) - 1);
    // The pause is 2^failures - 1, counted before this failure: 0, 1, 3, 7. A fifth failure gives
    // 15, which a 30 second cycle caps at 9.
    const int pause = qMin(longest, (1 << qMin(owed.failures, 16)) - 1);
    ++owed.failures;
    m_records.insert(path, owed);
    // A pause of 0 makes the path due at the next cycle, so any earlier pause is dropped.
    if (pause > 0)
        m_pauses.insert(path, pause);
    else
        m_pauses.remove(path);
}

void OwedTransfers::noteUnfinished(const QString& path, const PendingTransfer& owed)
{
    m_records.insert(path, owed);
    m_pauses.remove(path);
}

} // namespace ladewart
