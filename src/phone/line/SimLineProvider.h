#pragma once

#include "LineProvider.h"

#include <QHash>

// Simulated line devices for demonstrations and tests: calls are injected by
// offerCall() (reached from "kjxphone --call NUMBER" through SimCallServer).
// Tests configure the devices and make the provider behave like a driver that
// refuses the owner privilege or fails to open.
class SimLineProvider : public LineProvider
{
    Q_OBJECT
public:
    explicit SimLineProvider(QObject* parent = nullptr);

    static QString defaultDeviceName();

    void setDevices(const QStringList& names) { m_devices = names; }
    // Like a TAPI driver that cannot own calls of the requested media mode.
    void setRefuseOwner(bool on) { m_refuseOwner = on; }
    // Makes the next openings fail with this code; 0 lets them succeed again.
    void setOpenError(quint32 code) { m_openError = code; }

    QStringList devices() const override { return m_devices; }
    void open(const LineOpenRequest& request) override;
    void close() override;
    void accept(quint64 callId) override;
    bool hasCall(quint64 callId) const override { return m_calls.contains(callId); }

    bool isOpen() const { return m_openDevice >= 0; }
    int openDevice() const { return m_openDevice; }
    LineOpenRequest openRequest() const { return m_request; }

    // A call from this number on the open device; returns its id, or 0 when no
    // device is open.
    quint64 offerCall(const QString& callerNumber);
    // A call whose caller gave this identity: its number is what a person
    // could dial of it (empty for "anonymous" and other junk), as on the SIP
    // line.
    quint64 offerCallFrom(const QString& identity);
    // Ends the calls from this number, or every call for an empty number; returns
    // how many ended.
    int hangup(const QString& callerNumber = {});
    // The exchange tells a new identity for the newest call still ringing, as when
    // the caller's number arrives after the offer; returns that call's id, or 0
    // when there is none.
    quint64 changeCaller(const QString& callerNumber);
    bool isAccepted(quint64 callId) const { return m_calls.value(callId).accepted; }

signals:
    void lineOpened(int device, bool monitor, bool owner);
    void lineClosed(int device);
    void callAccepted(quint64 callId);

private:
    struct SimCall
    {
        QString callerNumber;
        bool accepted = false;
    };

    QStringList m_devices;
    bool m_refuseOwner = false;
    quint32 m_openError = 0;
    int m_openDevice = -1;
    LineOpenRequest m_request;
    QHash<quint64, SimCall> m_calls;
    quint64 m_nextCallId = 1;
};
