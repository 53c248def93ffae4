#pragma once

// Internal: keeps a long script from freezing the program. The interpreter
// asks it every few hundred statements; it turns the event loop now and
// then (timers, sockets and the telephone line go on) and says when a run
// has spent longer than its limit.

#include <QElapsedTimer>
#include <QList>
#include <QMetaObject>
#include <QPointer>
#include <QString>

#include <functional>

class QObject;

namespace kjx::script {

class Watchdog
{
public:
    // Statements between two looks at the clock.
    static constexpr int kCheckEvery = 512;

    // `ms` 0: no limit. `owner` names the runs in the stop message (the
    // form, the menu command).
    void setTimeLimit(qint64 ms, const QString& owner);
    qint64 timeLimit() const { return m_limitMs; }

    // The outermost run begins (`routine` empty for the main block) / ends.
    void start(const QString& routine);
    void stop();

    // Counts the time since the last look. True when the run is past its
    // limit; the text for the stop is stopText().
    bool overLimit();
    QString stopText() const;
    // Turns the event loop when it has not turned for a while. Input from
    // the keyboard and the mouse waits, and windows are neither closed by
    // the window system nor deleted while the script still runs.
    void pumpIfDue();
    // Input the pumps deliver at once (see ScriptEngine::setInputFilter).
    void setInputFilter(std::function<bool(QObject*)> accepts)
    {
        m_inputFilter = std::move(accepts);
    }

private:
    qint64 m_limitMs = 0;
    QString m_owner;
    QString m_routine;
    QElapsedTimer m_clock;
    qint64 m_busyMs = 0;
    qint64 m_lastLookMs = 0;
    qint64 m_lastPumpMs = 0;
    // A nested event loop (a dialog the script opened, a debugger pause)
    // waited since the last look: that time was the user's, not the script's.
    bool m_waited = false;
    QMetaObject::Connection m_waitWatch;
    QList<QPointer<QObject>> m_heldDeletes;
    std::function<bool(QObject*)> m_inputFilter;
    friend class PumpGate;
};

} // namespace kjx::script
