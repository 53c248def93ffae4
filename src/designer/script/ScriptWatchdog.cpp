/*
 * Measures how long a script keeps the GUI thread busy and keeps the application responsive
 * meanwhile. start() resets the counters and watches the dispatcher's aboutToBlock signal. Between
 * start() and stop(), overLimit() checks the time budget and pumpIfDue() turns the event loop.
 * Time spent waiting or pumping is not charged against the limit. stop() then releases the
 * deletions that PumpGate held back while events were being pumped.
 */
#include "ScriptWatchdog.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEvent>
#include <QThread>

namespace kjx::script {

namespace {

// The event loop turns at least this often while a script runs.
constexpr qint64 kPumpEveryMs = 40;

} // namespace

// Stands between the events delivered while a script runs and the objects
// the script may still be using: a window's close from the window system is
// refused, and deletions wait until the run is over.
class PumpGate : public QObject
{
public:
    explicit PumpGate(Watchdog& dog) : m_dog(dog) { qApp->installEventFilter(this); }
    ~PumpGate() override { qApp->removeEventFilter(this); }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::DeferredDelete:
            // The deferred delete is consumed here, and stop() posts it again if the object still
            // exists.
            m_dog.m_heldDeletes << QPointer<QObject>(watched);
            return true;
        case QEvent::Close:
            // Without an input filter accepted() is false, so every window-system close is
            // refused.
            if (!event->spontaneous() || accepted(watched))
                return false;
            event->ignore();
            return true;
        // When there is no input filter, processEvents already excludes user input.
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::Wheel:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::ContextMenu:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
            // only when the pump lets input through at all
            return m_dog.m_inputFilter && event->spontaneous() && !accepted(watched);
        default:
            return false;
        }
    }

private:
    bool accepted(QObject* receiver) const
    {
        return m_dog.m_inputFilter && m_dog.m_inputFilter(receiver);
    }

    Watchdog& m_dog;
};

void Watchdog::setTimeLimit(qint64 ms, const QString& owner)
{
    m_limitMs = ms > 0 ? ms : 0;
    m_owner = owner;
}

void Watchdog::start(const QString& routine)
{
    m_routine = routine;
    m_busyMs = 0;
    m_lastLookMs = 0;
    m_lastPumpMs = 0;
    m_waited = false;
    m_clock.start();
    // Only a dispatcher on this thread is watched, so an event loop blocking marks the interval
    // since the last check as waiting.
    if (auto* dispatcher = QAbstractEventDispatcher::instance())
        if (dispatcher->thread() == QThread::currentThread())
            m_waitWatch = QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock,
                                           [this] { m_waited = true; });
}

void Watchdog::stop()
{
    QObject::disconnect(m_waitWatch);
    m_clock.invalidate();
    // The list is taken first, and the posted deletes run later on the normal event loop.
    const QList<QPointer<QObject>> held = std::exchange(m_heldDeletes, {});
    for (const QPointer<QObject>& o : held)
        if (o)
            o->deleteLater();
}

bool Watchdog::overLimit()
{
    if (!m_clock.isValid())
        return false;
    const qint64 now = m_clock.elapsed();
    // An interval during which the loop blocked is not counted. With limit 1000, busy 700, a wait,
    // and then 400 more busy ms, the busy total is 1100 and the limit is exceeded.
    if (!m_waited)
        m_busyMs += now - m_lastLookMs;
    m_waited = false;
    m_lastLookMs = now;
    return m_limitMs > 0 && m_busyMs > m_limitMs;
}

QString Watchdog::stopText() const
{
    QString where = m_owner;
    if (!m_routine.isEmpty())
        where += (where.isEmpty() ? QString() : QStringLiteral(".")) + m_routine;
    // 2500 ms shows as 2.5, and an owner Form1 with routine Run gives "Form1.Run: ..." before the
    // message.
    const QString limit = QString::number(double(m_limitMs) / 1000.0, 'g', 3);
    return (where.isEmpty() ? QString() : where + QStringLiteral(": ")) +
           QStringLiteral("the script ran longer than %1 s and was stopped").arg(limit);
}

void Watchdog::pumpIfDue()
{
    // Only the application's main thread pumps events.
    if (!m_clock.isValid() || !QCoreApplication::instance() ||
        QThread::currentThread() != QCoreApplication::instance()->thread())
        return;
    if (m_clock.elapsed() - m_lastPumpMs < kPumpEveryMs)
        return;
    {
        // The gate exists only while this processEvents call runs.
        PumpGate gate(*this);
        QCoreApplication::processEvents(m_inputFilter ? QEventLoop::AllEvents
                                                      : QEventLoop::ExcludeUserInputEvents);
    }
    // What the events did is not the script's time.
    m_lastPumpMs = m_lastLookMs = m_clock.elapsed();
    m_waited = false;
}

} // namespace kjx::script
