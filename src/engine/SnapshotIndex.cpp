#include "engine/SnapshotIndex.h"

namespace ladewart {

qsizetype SnapshotIndex::find(const QString& path, qsizetype expected)
{
    const qsizetype guess = expected + m_shift;
    if (guess >= 0 && guess < m_paths.size() && m_paths.at(guess) == path)
        return guess;
    if (!m_hashed) {
        m_positions.reserve(m_paths.size());
        for (qsizetype i = 0; i < m_paths.size(); ++i)
            m_positions.insert(m_paths.at(i), i);
        m_hashed = true;
    }
    const qsizetype found = m_positions.value(path, -1);
    // Files added or removed before this one shift the rest by the same amount.
    if (found >= 0)
        m_shift = found - expected;
    return found;
}

} // namespace ladewart
