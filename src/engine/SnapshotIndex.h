// Finds a path among a range of the paths of one scan in constant time. Two scans of a folder list its
// files in the same order as long as nothing changed, so the position the caller expects is tried
// first (shifted by what the previous lookups found); a hash of the range is built only when a guess
// fails.
#pragma once

#include <QHash>
#include <QStringList>

namespace ladewart {

class SnapshotIndex
{
public:
    // Paths are unique within one scan, so at most one position can match.
    explicit SnapshotIndex(const QStringList& paths) : SnapshotIndex(paths, 0, paths.size()) {}
    // Only the positions from begin up to end are searched.
    SnapshotIndex(const QStringList& paths, qsizetype begin, qsizetype end)
        : m_paths(paths), m_begin(begin), m_end(end)
    {
    }

    // The position of path, or -1. expected: where the path would stand if nothing had changed.
    qsizetype find(const QString& path, qsizetype expected);

private:
    QStringList m_paths; // shared with the snapshot, not copied
    qsizetype m_begin;
    qsizetype m_end;
    QHash<QString, qsizetype> m_positions;
    bool m_hashed = false;
    qsizetype m_shift = 0;
};

} // namespace ladewart
