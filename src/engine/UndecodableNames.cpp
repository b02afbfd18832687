/*
 * Logs each skipped name once per folder. Names already logged are kept by folder in m_known, and
 * a folder's names are forgotten once that folder is listed again without them.
 */
#include "engine/UndecodableNames.h"

#include "log/ActivityLog.h"
#include "util/TextHelpers.h"

#include <QDir>

namespace ladewart {

void UndecodableNames::report(const QList<UndecodableName>& found, const QSet<QString>& listed,
                              ActivityLog& log)
{
    QHash<QString, QSet<QByteArray>> present;
    for (const UndecodableName& entry : found) {
        present[entry.folder].insert(entry.name);
        if (m_known.value(entry.folder).contains(entry.name))
            continue;
        const QString reason =
            entry.fault == NameFault::ControlCharacter
                ? QStringLiteral("Übersprungen (Name enthält ein Steuerzeichen, etwa einen "
                                 "Zeilenumbruch, und kann nicht gesendet werden): ")
                : QStringLiteral("Übersprungen (Name ist kein gültiges UTF-8): ");
        log.WriteLog(reason + entry.folder + EscapeInvalidUtf8(entry.name) +
                     (entry.isFolder ? QString(QDir::separator()) : QString()));
    }
    // A name gone from a folder listed again counts as new when it comes back.
    for (auto it = m_known.begin(); it != m_known.end();) {
        if (listed.contains(it.key()) && !present.contains(it.key()))
            it = m_known.erase(it);
        else
            ++it;
    }
    // Replaces the known set of every folder found in this scan, which drops names gone from that
    // folder.
    m_known.insert(present);
}

} // namespace ladewart
