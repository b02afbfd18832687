// Local entries whose names cannot be sent (no valid UTF-8, or a control character in them) are left
// out of every scan; this says so in the log, once for each, and again only after one has gone from
// its folder and come back.
#pragma once

#include "engine/FolderScanner.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

namespace ladewart {

class ActivityLog;

class UndecodableNames
{
    Q_DISABLE_COPY_MOVE(UndecodableNames)

public:
    UndecodableNames() = default;

    // found: what a scan left out; listed: every folder whose content that scan saw afresh (listed
    // again, or gone). Folders it did not list keep what was known of them.
    void report(const QList<UndecodableName>& found, const QSet<QString>& listed, ActivityLog& log);

    // Forgets every name logged, so each is logged again when it is found.
    void clear() { m_known.clear(); }

private:
    QHash<QString, QSet<QByteArray>> m_known; // names logged, by folder
};

} // namespace ladewart
