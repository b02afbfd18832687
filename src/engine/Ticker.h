// The one-second clock of monitoring. Tests drive ticks by hand instead of waiting.
#pragma once

#include <QObject>
#include <QTimer>

#include <functional>

namespace ladewart {

class Ticker
{
public:
    virtual ~Ticker() = default;
    virtual void start() = 0;
    virtual void stop() = 0;
    virtual bool isActive() const = 0;

    // Called once per second while started.
    std::function<void()> onTick;
};

class QtTicker final : public Ticker
{
public:
    QtTicker()
    {
        m_timer.setInterval(1000);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            if (onTick)
                onTick();
        });
    }
    void start() override { m_timer.start(); }
    void stop() override { m_timer.stop(); }
    bool isActive() const override { return m_timer.isActive(); }

private:
    QTimer m_timer;
};

} // namespace ladewart
