#pragma once

#include <QHash>
#include <QList>
#include <QString>

// Failed logins by user code. Once a code has failed five times within a
// minute, every further answer for it waits, twice as long each time (1 s,
// 2 s, 4 s, ... at most 30 s), so guessing passwords at the login is slow.
// Times are milliseconds of a monotonic clock (now()); tests pass their own.
class LoginThrottle
{
public:
    static constexpr int kFreeFailures = 5;
    static constexpr qint64 kWindowMs = 60 * 1000;
    static constexpr qint64 kFirstDelayMs = 1000;
    static constexpr qint64 kLongestDelayMs = 30 * 1000;

    // The program's one throttle.
    static LoginThrottle& instance();
    static qint64 now();

    void recordFailure(const QString& code, qint64 atMs);
    // A successful login forgets the code's failures.
    void clear(const QString& code);
    // How long an attempt for `code` at `atMs` waits before it is answered.
    qint64 delayMs(const QString& code, qint64 atMs) const;

private:
    static QString key(const QString& code);
    void forgetOld(qint64 atMs);

    QHash<QString, QList<qint64>> m_failures;
};
