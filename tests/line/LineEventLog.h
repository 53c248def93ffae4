#pragma once

#include "TelephoneLine.h"

#include <QObject>
#include <QStringList>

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
