// Reads and writes single values of an INI file the way the Windows profile-string functions do,
// leaving every other byte of the file as it was.
#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>

#include <utility>

namespace ladewart {

class IniFile
{
    Q_DISABLE_COPY_MOVE(IniFile)

public:
    IniFile() = default;

    // The value of key in section (names compared without regard to case, blanks around the value
    // and one pair of enclosing quotes removed), or defaultValue when the file (path empty
    // included), section or key is missing.
    QString ReadIniValue(const QString& section, const QString& key, const QString& defaultValue,
                         const QString& path);

    // Replaces the value of each key in place, or adds the key at the end of its section, creating
    // the section and the file when missing. Later pairs win over earlier
    // ones of the same key. The file is replaced once, as a whole or not at all, so a record of
    // several keys is never stored half old, half new; a new file is readable by its owner only.
    // False when nothing was written.
    bool WriteIniValues(const QString& section, const QList<std::pair<QString, QString>>& values,
                        const QString& path);
};

} // namespace ladewart
