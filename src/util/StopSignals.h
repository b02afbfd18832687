// Turns SIGINT and SIGTERM (Ctrl+C and friends on Windows) into a signal handled in the event loop,
// so that a stop never interrupts a transfer half-way and the programs end through their own shut-down.
#pragma once

#include <QObject>

class QSocketNotifier;

namespace ladewart {

class StopSignals : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(StopSignals)

public:
    // One instance per process: it owns the process's handlers for these signals.
    explicit StopSignals(QObject* parent = nullptr);
    ~StopSignals() override;

signals:
    void stopRequested();

private:
    QSocketNotifier* m_notifier = nullptr;
};

} // namespace ladewart
