// One definition file, one running program: a lock file per definition file in the user's runtime
// folder, taken by the desktop program and the headless watcher alike.
#pragma once

#include <QLockFile>
#include <QString>

namespace ladewart {

class InstanceLock
{
    Q_DISABLE_COPY_MOVE(InstanceLock)

public:
    explicit InstanceLock(const QString& definitionFile);

    // Takes the lock for as long as this object lives; a lock left by a process that has died is
    // taken over. False while another running program holds it.
    [[nodiscard]] bool tryLock();

    // Where the program that holds the lock can be reached (a local socket's path).
    QString meetingPoint() const { return m_base + QStringLiteral(".socket"); }

private:
    QString m_base;
    QLockFile m_file;
};

} // namespace ladewart
