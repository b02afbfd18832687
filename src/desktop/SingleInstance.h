// The desktop program's side of the one-program-per-file rule: it holds the definition file's
// lock, and a second start on the same file asks it to bring its window forward.
#pragma once

#include "util/InstanceLock.h"

#include <QLocalServer>
#include <QObject>

namespace ladewart {

class SingleInstance : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SingleInstance)

public:
    explicit SingleInstance(const QString& definitionFile, QObject* parent = nullptr);

    // True when this program is now the one for the file; it then listens for later starts.
    [[nodiscard]] bool claim();

    // Asks the program that holds the file to show its window. False when none answers: the
    // headless watcher holds the file.
    [[nodiscard]] bool askHolderToShow() const;

signals:
    void showRequested();

private:
    InstanceLock m_lock;
    QLocalServer m_server;
};

} // namespace ladewart
