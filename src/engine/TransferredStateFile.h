// Keeps the transferred state of one definition file on disk: a base file with a whole state, and a
// journal beside it that holds, a line per record, what changed since. A cycle that changed one file
// appends that file's folder, not the whole tree; the journal is folded into a new base when it has
// grown and when monitoring stops.
#pragma once

#include "engine/TransferredState.h"

#include <QByteArray>
#include <QSet>
#include <QString>
#include <QtGlobal>

#include <optional>

namespace ladewart {

// Why a state file gave no state.
enum class StateProblem
{
    None,
    Missing,      // not there, though one was written before (this run wrote it, or its journal is left)
    Damaged,      // not readable as a state file
    OtherVersion, // written by another version of the program
};

struct LoadedState
{
    std::optional<TransferredState> state;
    StateProblem problem = StateProblem::None;
};

class TransferredStateFile
{
    Q_DISABLE_COPY_MOVE(TransferredStateFile)

public:
    TransferredStateFile() = default;

    // The base file with its journal replayed. A journal line cut short or damaged (a crash while it
    // was written) ends the replay: what came before it counts. A journal written for an earlier base
    // is not replayed. Nothing when the base is missing, unreadable or damaged. A base of the
    // earlier version, without pending transfers, is read as well.
    static std::optional<TransferredState> read(const QString& file);
    // The journal beside a base file.
    static QString journalFileFor(const QString& file);

    // Another base file; the next save writes the whole state there.
    void setFile(const QString& file);
    const QString& file() const { return m_file; }

    // read() of the file, and why it gave nothing: a missing file counts only when one was expected.
    // The next save writes the whole state: nothing is appended behind a line that may have been
    // cut short.
    LoadedState load();

    // Replaces the base as a whole or not at all, then starts a journal that names it. False when
    // either could not be written.
    [[nodiscard]] bool saveWhole(const TransferredState& state);

    // Writes what differs from the state saved last, as one batch appended to the journal: the files
    // of each folder in changedFolders (and of each new folder) where they differ, the order of the
    // folders where it differs, the held deletions where they differ, the pending transfers that
    // came, changed or went. changedFolders must name every
    // folder whose files may differ. Nothing is written when nothing differs; the whole state when
    // nothing was saved in this run yet, the watched folder or the subfolder setting differ, or the
    // journal would outgrow its share of the base.
    [[nodiscard]] bool save(const TransferredState& state, const QSet<QString>& changedFolders);

    // Folds the journal into a new base (when monitoring stops). True when there was nothing to fold.
    [[nodiscard]] bool compact();

    // Bytes in the journal, its first line included; 0 when this run has not started one.
    qint64 journalBytes() const { return m_saved ? m_journalBytes : 0; }

private:
    [[nodiscard]] bool append(const QByteArray& lines);

    QString m_file;
    std::optional<TransferredState> m_saved; // what base and journal hold together; nothing: unknown
    qint64 m_baseBytes = 0;
    qint64 m_journalBytes = 0;
    qint64 m_startBytes = 0; // the journal's first line
    bool m_written = false;  // this run has written a base for m_file
};

} // namespace ladewart
