// Turns SIGTERM (the system ending the program or the session) into a Qt signal on the UI thread,
// so the program can run its ordinary shut-down instead of dying mid-write.
#pragma once

#include <QObject>

class QSocketNotifier;

namespace ladewart {

class TerminationSignal : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TerminationSignal)

public:
    // One instance per program: it owns the process's SIGTERM handler while it lives.
    explicit TerminationSignal(QObject* parent = nullptr);
    ~TerminationSignal() override;

signals:
    void terminationRequested();

private:
    QSocketNotifier* m_notifier = nullptr;
};

} // namespace ladewart
