#include "engine/SnapshotIndex.h"

namespace ladewart {

qsizetype SnapshotIndex::find(const QString& path, qsizetype expected)
{
    const qsizetype guess = expected + m_shift;
    if (guess >= m_begin && guess < m_end && m_paths.at(guess) == path)
        return guess;
    if (!m_hashed) {
        m_positions.reserve(m_end - m_begin);
        for (qsizetype i = m_begin; i < m_end; ++i)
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
