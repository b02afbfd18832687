// The transfers still owed (failed, or left when a cycle was cut short), with the pause each waits
// after a failure: 0, 1, 3, 7 ... cycles, up to a few minutes, so that a transient fault heals soon
// and a lasting one does not fill the log.
#pragma once

#include "engine/TransferredState.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>

namespace ladewart {

class OwedTransfers
{
public:
    const PendingTransfers& records() const { return m_records; }
    bool isEmpty() const { return m_records.isEmpty(); }
    std::optional<PendingTransfer> find(const QString& path) const;

    // Takes over what a state file kept, besides what is owed here already. Everything owed is due
    // at once; the failures go on counting.
    void restore(const PendingTransfers& kept);
    // Forgets what lies outside the watched folder, or below it when subfolders are left out.
    void keepWithin(const QString& root, bool excludeSubfolders);
    // True when path lies in what a scan of root with that setting covers.
    static bool isWithin(const QString& path, const QString& root, bool excludeSubfolders);

    // The running cycle's turn for path: true when its pause is over, else it waits one cycle less.
    [[nodiscard]] bool takeTurn(const QString& path);

    void remove(const QString& path);
    // owed failed once more; the next try waits by the failures so far and the cycle's interval.
    void noteFailure(const QString& path, PendingTransfer owed, int cycleSeconds);
    // owed was not carried out (its cycle was cut short): it is due at the next cycle.
    void noteUnfinished(const QString& path, const PendingTransfer& owed);

private:
    PendingTransfers m_records;
    QHash<QString, int> m_pauses; // cycles still to wait, by path
};

} // namespace ladewart
