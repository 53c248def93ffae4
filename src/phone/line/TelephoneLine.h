#pragma once

#include "LineProvider.h"
#include "LineTypes.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QQueue>
#include <QStringList>
#include <functional>

class SimLineProvider;
class TelephoneLine;

// Which providers the line offers. The program fills it from its settings.
struct LineConfig
{
    bool simEnabled = true;
    // "sip:EXT@ADDR:PORT" with optional ";peer=IP" exchanges, one device each.
    QStringList sipBindings;

    // Bindings as stored in one settings text, separated by blanks, commas or line
    // breaks (a semicolon belongs to the binding: "sip:4060@10.0.0.20:5060;peer=10.0.0.1").
    static QStringList splitSipBindings(const QString& text);
};

// One call on the open line. Owned by the line; deleted after callDeallocate.
class TelephoneCall : public QObject
{
    Q_OBJECT
public:
    TelephoneLine* line() const;
    QString callerNumber() const { return m_callerNumber; }
    // The caller's identity as the line received it when it gave no usable
    // number (a name, a run of junk); may hold any character.
    QString callerIdentity() const { return m_callerIdentity; }
    // TAPI call-status feature bits; LINECALLFEATURE_ACCEPT while it can be accepted.
    quint32 callFeatures() const;
    int callState() const { return m_state; }

    // Lets the offered call ring without picking it up. Throws LineError.
    void accept();

private:
    friend class TelephoneLine;
    TelephoneCall(TelephoneLine* line, LineProvider* provider, quint64 id,
                  const QString& callerNumber);

    LineProvider* m_provider;
    quint64 m_id;
    QString m_callerNumber;
    QString m_callerIdentity;
    int m_state = LINECALLSTATE_OFFERING;
    bool m_live = true;
};

// The telephone line the phone window watches: a device list merged from the
// providers, the TAPI-style privileges and opening, and the call events, which
// are always delivered from the UI thread's event loop (never from inside a
// provider's I/O handler, so a handler may show a modal box), one after another
// in the order they happened.
//
// An offered call raises the call-state event; the call-info (caller ID) and
// caller-ID events follow only when the caller's identity becomes known or
// changes later, so that each piece of news is reported once.
class TelephoneLine : public QObject, private LineProviderSink
{
    Q_OBJECT
public:
    explicit TelephoneLine(QObject* parent = nullptr);
    ~TelephoneLine() override;

    // While one exists, no line of the program reports events: they wait, in
    // order, and follow once the last hold has ended. For a synchronous request
    // that turns the event loop, so that call handlers do not run in its middle.
    // The providers go on serving their devices meanwhile.
    class EventHold
    {
    public:
        EventHold();
        ~EventHold();
        EventHold(const EventHold&) = delete;
        EventHold& operator=(const EventHold&) = delete;
    };

    // Closes the line and replaces the providers. The device selection is kept as
    // an index into the new list.
    void configure(const LineConfig& config);
    // Takes ownership; its devices follow those already listed.
    void addProvider(LineProvider* provider);
    QList<LineProvider*> providers() const { return m_providers; }
    SimLineProvider* simProvider() const;

    QStringList deviceList() const;
    // -1 (or any index outside the list) selects no device; used by the next opening.
    void selectDevice(int index) { m_device = index; }
    int selectedDevice() const { return m_device; }

    void setAutoSelectPrivileges(bool on) { m_autoSelectPrivileges = on; }
    bool autoSelectPrivileges() const { return m_autoSelectPrivileges; }
    void setPrivilegeMonitor(bool on) { m_privilegeMonitor = on; }
    bool privilegeMonitor() const { return m_privilegeMonitor; }
    void setPrivilegeOwner(bool on) { m_privilegeOwner = on; }
    bool privilegeOwner() const { return m_privilegeOwner; }
    // The owner privilege the open line was granted.
    bool ownsCalls() const { return m_active && m_grantedOwner; }

    bool active() const { return m_active; }
    // true opens the selected device (nothing happens with no device selected, and
    // an open line stays as it is), false closes it and ends its calls. Throws
    // LineError when opening fails; the line then stays closed.
    //
    // Closing and at once reopening the same device with the same privileges (the
    // window does so at every activation) keeps the calls a provider could keep:
    // they go on without an event, as if the line had stayed open.
    void setActive(bool on);

    // The owner privilege is granted only for a media mode the device handles.
    quint32 mediaMode() const { return m_mediaMode; }
    void setMediaMode(quint32 mode) { m_mediaMode = mode; }
    // Kept as the window sets them: every operation here completes without waiting
    // for a reply, and the line never frees or drops a call by itself; calls end
    // only when the far end or a close ends them.
    int requestReplyTimeout() const { return m_requestReplyTimeout; }
    void setRequestReplyTimeout(int ms) { m_requestReplyTimeout = ms; }
    bool autoFreeIdleCalls() const { return m_autoFreeIdleCalls; }
    void setAutoFreeIdleCalls(bool on) { m_autoFreeIdleCalls = on; }
    bool autoDropDisconnectedCalls() const { return m_autoDropDisconnectedCalls; }
    void setAutoDropDisconnectedCalls(bool on) { m_autoDropDisconnectedCalls = on; }

    QList<TelephoneCall*> calls() const { return m_calls.values(); }

    // Reports at once every event still waiting (holds notwithstanding), as
    // the program does before it stops, so that no call it heard of goes
    // unhandled.
    void deliverPendingEvents();

signals:
    void callState(TelephoneCall* call, int state);
    void callInfo(TelephoneCall* call, quint32 infoState);
    void callerId(TelephoneCall* call);
    void callEnd(TelephoneCall* call);
    void callDeallocate(TelephoneCall* call);

private:
    friend class TelephoneCall;

    void providerCallOffered(LineProvider* provider, quint64 callId, const QString& callerNumber,
                             const QString& identity) override;
    void providerCallEnded(LineProvider* provider, quint64 callId) override;
    void providerCallerChanged(LineProvider* provider, quint64 callId,
                               const QString& callerNumber) override;

    void acceptCall(TelephoneCall* call);
    void openProvider(LineProvider* provider, int device, bool monitor, bool owner);
    void resumeCalls(LineProvider* provider);
    void finishCall(TelephoneCall* call);
    void post(TelephoneCall* call, std::function<void(TelephoneCall*)> event);
    void scheduleDelivery();
    void deliverNext();

    QList<LineProvider*> m_providers;
    LineProvider* m_open = nullptr;
    QHash<quint64, TelephoneCall*> m_calls;
    // Calls a closed provider keeps for a reopening of the same device; they end
    // when it reports so or when another opening cannot take them back.
    QList<TelephoneCall*> m_suspended;

    struct PendingEvent
    {
        QPointer<TelephoneCall> call;
        std::function<void(TelephoneCall*)> event;
    };
    QQueue<PendingEvent> m_pending;
    bool m_deliveryScheduled = false;

    int m_device = -1;
    bool m_autoSelectPrivileges = false;
    bool m_privilegeMonitor = false;
    bool m_privilegeOwner = false;
    bool m_active = false;
    bool m_grantedMonitor = false;
    bool m_grantedOwner = false;
    quint32 m_mediaMode = LINEMEDIAMODE_INTERACTIVEVOICE;
    int m_requestReplyTimeout = 10000;
    bool m_autoFreeIdleCalls = false;
    bool m_autoDropDisconnectedCalls = false;
};
