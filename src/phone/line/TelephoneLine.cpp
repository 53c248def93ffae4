#include "TelephoneLine.h"

#include "SimLineProvider.h"
#include "SipLineProvider.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <utility>

namespace {

// Holds and lines of the whole program; everything runs on the UI thread.
int holdDepth = 0;

QList<TelephoneLine*>& allLines()
{
    static QList<TelephoneLine*> lines;
    return lines;
}

} // namespace

QStringList LineConfig::splitSipBindings(const QString& text)
{
    static const QRegularExpression separators(QStringLiteral("[\\s,]+"));
    return text.split(separators, Qt::SkipEmptyParts);
}

void LineProvider::checkOwnerMediaMode(const LineOpenRequest& request, quint32 supportedModes)
{
    if (request.owner && (request.mediaMode == 0 || (request.mediaMode & ~supportedModes) != 0))
        throw LineError(LINEERR_INVALMEDIAMODE);
}

TelephoneCall::TelephoneCall(TelephoneLine* line, LineProvider* provider, quint64 id,
                             const QString& callerNumber)
    : QObject(line), m_provider(provider), m_id(id), m_callerNumber(callerNumber)
{
}

TelephoneLine* TelephoneCall::line() const
{
    return static_cast<TelephoneLine*>(parent());
}

quint32 TelephoneCall::callFeatures() const
{
    const bool canAccept = m_live && m_state == LINECALLSTATE_OFFERING && line()->ownsCalls();
    return canAccept ? LINECALLFEATURE_ACCEPT : 0;
}

void TelephoneCall::accept()
{
    line()->acceptCall(this);
}

TelephoneLine::EventHold::EventHold()
{
    ++holdDepth;
}

TelephoneLine::EventHold::~EventHold()
{
    if (--holdDepth > 0)
        return;
    for (TelephoneLine* line : allLines())
        line->scheduleDelivery();
}

TelephoneLine::TelephoneLine(QObject* parent) : QObject(parent)
{
    allLines().append(this);
}

TelephoneLine::~TelephoneLine()
{
    allLines().removeOne(this);
    // Closing may turn the event loop once more; nothing is reported from a line
    // that is going away.
    blockSignals(true);
    if (m_open)
        m_open->close();
    // A provider's shut-down may turn the event loop and report to its sink;
    // it goes while the line is still whole, not among the children QObject
    // deletes after the line's own members are gone.
    const QList<LineProvider*> providers = std::exchange(m_providers, {});
    m_open = nullptr;
    qDeleteAll(providers);
    QCoreApplication::removePostedEvents(this, QEvent::MetaCall);
}

void TelephoneLine::configure(const LineConfig& config)
{
    setActive(false);
    // Calls kept by providers that are going away end here.
    const QList<TelephoneCall*> suspended = std::exchange(m_suspended, {});
    for (TelephoneCall* call : suspended)
        finishCall(call);
    qDeleteAll(m_providers);
    m_providers.clear();
    if (config.simEnabled)
        addProvider(new SimLineProvider);
    if (!config.sipBindings.isEmpty())
        addProvider(new SipLineProvider(config.sipBindings));
}

void TelephoneLine::addProvider(LineProvider* provider)
{
    provider->setParent(this);
    provider->setSink(this);
    m_providers.append(provider);
}

SimLineProvider* TelephoneLine::simProvider() const
{
    for (LineProvider* provider : m_providers) {
        if (auto* sim = qobject_cast<SimLineProvider*>(provider))
            return sim;
    }
    return nullptr;
}

QStringList TelephoneLine::deviceList() const
{
    QStringList names;
    for (const LineProvider* provider : m_providers)
        names += provider->devices();
    return names;
}

void TelephoneLine::setActive(bool on)
{
    if (on == m_active)
        return;
    if (!on) {
        LineProvider* provider = m_open;
        m_active = false;
        m_open = nullptr;
        provider->close();
        const QList<TelephoneCall*> open = m_calls.values();
        m_calls.clear();
        for (TelephoneCall* call : open) {
            if (provider->hasCall(call->m_id))
                m_suspended.append(call);
            else
                finishCall(call);
        }
        return;
    }

    int device = m_device;
    LineProvider* provider = nullptr;
    for (LineProvider* candidate : m_providers) {
        const int count = int(candidate->devices().size());
        if (device >= 0 && device < count) {
            provider = candidate;
            break;
        }
        device -= count;
    }
    if (!provider)
        return; // no device selected: the line simply stays closed

    if (m_autoSelectPrivileges) {
        try {
            openProvider(provider, device, true, true);
        } catch (const LineError& error) {
            if (error.code() != LINEERR_INVALMEDIAMODE)
                throw;
            openProvider(provider, device, true, false);
        }
    } else {
        openProvider(provider, device, m_privilegeMonitor, m_privilegeOwner);
    }
}

void TelephoneLine::openProvider(LineProvider* provider, int device, bool monitor, bool owner)
{
    LineOpenRequest request;
    request.device = device;
    request.monitor = monitor;
    request.owner = owner;
    request.mediaMode = m_mediaMode;
    provider->open(request);
    m_open = provider;
    m_active = true;
    m_grantedMonitor = monitor;
    m_grantedOwner = owner;
    resumeCalls(provider);
}

void TelephoneLine::resumeCalls(LineProvider* provider)
{
    for (auto it = m_suspended.begin(); it != m_suspended.end();) {
        TelephoneCall* call = *it;
        if (call->m_provider != provider) {
            ++it; // its provider reports its end once it lets go of it
            continue;
        }
        it = m_suspended.erase(it);
        if (provider->hasCall(call->m_id))
            m_calls.insert(call->m_id, call);
        else
            finishCall(call);
    }
}

void TelephoneLine::providerCallOffered(LineProvider* provider, quint64 callId,
                                        const QString& callerNumber, const QString& identity)
{
    // Without monitor or owner privilege TAPI reports no incoming calls.
    if (provider != m_open || !(m_grantedMonitor || m_grantedOwner) || m_calls.contains(callId))
        return;
    auto* call = new TelephoneCall(this, provider, callId, callerNumber);
    if (callerNumber.isEmpty())
        call->m_callerIdentity = identity;
    m_calls.insert(callId, call);
    // The offer carries the caller as far as it is known: the call-state event
    // reports both; caller news comes only when it changes later.
    post(call, [this](TelephoneCall* c) { emit callState(c, LINECALLSTATE_OFFERING); });
}

void TelephoneLine::providerCallEnded(LineProvider* provider, quint64 callId)
{
    if (provider == m_open) {
        if (TelephoneCall* call = m_calls.take(callId))
            finishCall(call);
        return;
    }
    for (TelephoneCall* call : m_suspended) {
        if (call->m_provider == provider && call->m_id == callId) {
            m_suspended.removeOne(call);
            finishCall(call);
            return;
        }
    }
}

void TelephoneLine::providerCallerChanged(LineProvider* provider, quint64 callId,
                                          const QString& callerNumber)
{
    TelephoneCall* call = provider == m_open ? m_calls.value(callId) : nullptr;
    if (!call || callerNumber.isEmpty())
        return;
    // Takes effect in event order: handlers of earlier events still see the
    // number they were raised for.
    post(call, [this, callerNumber](TelephoneCall* c) {
        if (c->m_callerNumber == callerNumber)
            return;
        c->m_callerNumber = callerNumber;
        emit callInfo(c, LINECALLINFOSTATE_CALLERID);
        emit callerId(c);
    });
}

void TelephoneLine::finishCall(TelephoneCall* call)
{
    call->m_live = false;
    call->m_state = LINECALLSTATE_IDLE;
    post(call, [this](TelephoneCall* c) { emit callState(c, LINECALLSTATE_DISCONNECTED); });
    post(call, [this](TelephoneCall* c) { emit callState(c, LINECALLSTATE_IDLE); });
    post(call, [this](TelephoneCall* c) { emit callEnd(c); });
    post(call, [this](TelephoneCall* c) {
        emit callDeallocate(c);
        c->deleteLater();
    });
}

void TelephoneLine::acceptCall(TelephoneCall* call)
{
    if (!call->m_live || !m_open)
        throw LineError(LINEERR_INVALCALLHANDLE);
    if (!m_grantedOwner)
        throw LineError(LINEERR_NOTOWNER);
    if (call->m_state != LINECALLSTATE_OFFERING)
        throw LineError(LINEERR_INVALCALLSTATE);
    m_open->accept(call->m_id);
    call->m_state = LINECALLSTATE_ACCEPTED;
    post(call, [this](TelephoneCall* c) { emit callState(c, LINECALLSTATE_ACCEPTED); });
}

void TelephoneLine::post(TelephoneCall* call, std::function<void(TelephoneCall*)> event)
{
    // Delivered from the event loop, so events keep their order and a handler
    // never runs inside the provider code that noticed the change.
    m_pending.enqueue({call, std::move(event)});
    scheduleDelivery();
}

void TelephoneLine::scheduleDelivery()
{
    if (m_deliveryScheduled || m_pending.isEmpty() || holdDepth > 0)
        return;
    m_deliveryScheduled = true;
    QMetaObject::invokeMethod(this, &TelephoneLine::deliverNext, Qt::QueuedConnection);
}

void TelephoneLine::deliverNext()
{
    m_deliveryScheduled = false;
    if (holdDepth > 0 || m_pending.isEmpty())
        return;
    const PendingEvent next = m_pending.dequeue();
    // The next event is on its way before this one's handler runs, so a modal
    // box opened by the handler does not stop the line.
    scheduleDelivery();
    if (next.call)
        next.event(next.call);
}

void TelephoneLine::deliverPendingEvents()
{
    while (!m_pending.isEmpty()) {
        const PendingEvent next = m_pending.dequeue();
        if (next.call)
            next.event(next.call);
    }
}
