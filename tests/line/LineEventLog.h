#pragma once

#include "TelephoneLine.h"

#include <QCoreApplication>
#include <QObject>
#include <QStringList>

// Delivers everything already posted to the UI thread, and what that posts
// in turn (the line hands out its events one per posted call), so that a
// test can say "no event came" without waiting on the clock.
inline void deliverPostedEvents()
{
    for (int turn = 0; turn < 100; ++turn)
        QCoreApplication::sendPostedEvents();
}

// Records the line's events as text, in the order the UI thread receives them.
class LineEventLog : public QObject
{
public:
    explicit LineEventLog(TelephoneLine* line)
    {
        connect(line, &TelephoneLine::callState, this, [this](TelephoneCall* call, int state) {
            add(QStringLiteral("state %1 %2").arg(state).arg(call->callerNumber()));
        });
        connect(line, &TelephoneLine::callInfo, this, [this](TelephoneCall* call, quint32 info) {
            add(QStringLiteral("info %1 %2").arg(info).arg(call->callerNumber()));
        });
        connect(line, &TelephoneLine::callerId, this, [this](TelephoneCall* call) {
            add(QStringLiteral("callerId %1").arg(call->callerNumber()));
        });
        connect(line, &TelephoneLine::callEnd, this,
                [this](TelephoneCall*) { add(QStringLiteral("end")); });
        connect(line, &TelephoneLine::callDeallocate, this,
                [this](TelephoneCall*) { add(QStringLiteral("deallocate")); });
    }

    QStringList entries;

private:
    void add(const QString& entry) { entries.append(entry); }
};
