/*
 * Keeps failed login times per normalized user code and turns the number of recent failures into a
 * wait. Failures older than the window are dropped on the next recordFailure.
 */
#include "LoginThrottle.h"

#include <QElapsedTimer>

LoginThrottle& LoginThrottle::instance()
{
    static LoginThrottle throttle;
    return throttle;
}

qint64 LoginThrottle::now()
{
    // The clock starts on first use, so times count from the first call to now().
    static QElapsedTimer clock = [] {
        QElapsedTimer c;
        c.start();
        return c;
    }();
    return clock.elapsed();
}

QString LoginThrottle::key(const QString& code)
{
    // The server compares codes without regard to case: so does the count.
    return code.trimmed().toUpper();
}

void LoginThrottle::forgetOld(qint64 atMs)
{
    for (auto it = m_failures.begin(); it != m_failures.end();) {
        // A failure is removed once it is at least kWindowMs old, and a code with no failures left
        // is erased.
        it->removeIf([atMs](qint64 t) { return atMs - t >= kWindowMs; });
        it = it->isEmpty() ? m_failures.erase(it) : std::next(it);
    }
}

void LoginThrottle::recordFailure(const QString& code, qint64 atMs)
{
    // Old failures go first, so codes typed at random cannot pile up.
    forgetOld(atMs);
    m_failures[key(code)].append(atMs);
}

void LoginThrottle::clear(const QString& code)
{
    m_failures.remove(key(code));
}

qint64 LoginThrottle::delayMs(const QString& code, qint64 atMs) const
{
    const QList<qint64> failures = m_failures.value(key(code));
    qsizetype recent = 0;
    for (qint64 t : failures)
        if (atMs - t < kWindowMs)
            ++recent;
    if (recent < kFreeFailures)
        return 0;
    // For example, 5 recent failures wait 1000 ms, 6 wait 2000 ms, and 10 would wait 32000 ms but
    // are capped at 30000. Limiting the shift to 15 doublings keeps it bounded.
    const qsizetype doublings = qMin<qsizetype>(recent - kFreeFailures, 15);
    return qMin(kFirstDelayMs << doublings, kLongestDelayMs);
}
