#pragma once

#include <QObject>
#include <QTimer>

#include <functional>

// Stands for the telephone line while something long runs (a script, a
// login that waits): a timer whose events must keep arriving meanwhile.
// `onTick` looks at the program from inside such an event.
class TickingLine
{
public:
    explicit TickingLine(std::function<void()> onTick = {}) : m_onTick(std::move(onTick))
    {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            ++m_events;
            if (m_onTick)
                m_onTick();
        });
        m_timer.start();
    }
    // Events delivered so far; stops the line.
    int stop()
    {
        m_timer.stop();
        return m_events;
    }

private:
    std::function<void()> m_onTick;
    QTimer m_timer;
    int m_events = 0;
};
