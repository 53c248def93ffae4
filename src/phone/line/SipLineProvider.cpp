#include "SipLineProvider.h"

#include "CallerNumber.h"

#include <QAbstractEventDispatcher>
#include <QDeadlineTimer>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include <glib.h>
#include <sofia-sip/msg_addr.h>
#include <sofia-sip/nta_tag.h>
#include <sofia-sip/nua.h>
#include <sofia-sip/sip_extra.h>
#include <sofia-sip/sip_header.h>
#include <sofia-sip/sip_status.h>
#include <sofia-sip/su_glib.h>
#include <sofia-sip/su_log.h>
#include <sofia-sip/su_tag_io.h>

namespace {

// How long closing waits for the SIP stack to release its sockets; with the
// offered calls answered first this takes a few event-loop turns.
constexpr int ShutdownWaitMs = 3000;

void initSofiaOnce()
{
    static const bool done = [] {
        su_init();
        // The stack's own chatter (a line per event source made) only when asked for.
        if (qEnvironmentVariableIsEmpty("SOFIA_DEBUG"))
            su_log_set_level(nullptr, 0);
        // P-Asserted-Identity is an extension header; the parser knows it only
        // when the extended header set is the default one.
        sip_update_default_mclass(sip_extend_mclass(nullptr));
        return true;
    }();
    Q_UNUSED(done);
}

QString numberOf(const url_t* url)
{
    if (!url || !url->url_user)
        return {};
    // ";phone-context=..." and other user parameters are not part of the number.
    return dialableCallerNumber(
        QUrl::fromPercentEncoding(QByteArray(url->url_user).split(';').first()));
}

// The caller as the exchange asserts it.
QString assertedNumber(const sip_t* sip)
{
    for (const sip_p_asserted_identity_t* identity = sip ? sip_p_asserted_identity(sip) : nullptr;
         identity; identity = identity->paid_next) {
        const QString number = numberOf(identity->paid_url);
        if (!number.isEmpty())
            return number;
    }
    return {};
}

// The caller as the exchange asserts it, else as the caller claims it.
QString callerNumber(const sip_t* sip)
{
    if (!sip)
        return {};
    const QString asserted = assertedNumber(sip);
    if (!asserted.isEmpty())
        return asserted;
    return sip->sip_from ? numberOf(sip->sip_from->a_url) : QString();
}

// Who the caller says it is, as it came (for a trace when it is no number).
QString rawIdentity(const sip_t* sip)
{
    const url_t* url = sip && sip->sip_from ? sip->sip_from->a_url : nullptr;
    if (!url)
        return {};
    if (url->url_user)
        return QUrl::fromPercentEncoding(QByteArray(url->url_user));
    return QString::fromUtf8(url->url_host ? url->url_host : "");
}

bool qtRunsGlib()
{
    const QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    return dispatcher && dispatcher->inherits("QEventDispatcherGlib");
}

} // namespace

std::optional<SipBinding> SipBinding::parse(const QString& text)
{
    // Kept strict: the text becomes the address the SIP stack binds, and the
    // extension its contact user.
    static const QRegularExpression pattern(QStringLiteral(
        "^sip:([A-Za-z0-9._~+-]{1,64})@(\\*|\\[[0-9A-Fa-f:.]{2,45}\\]|[A-Za-z0-9.-]{1,253}):"
        "([0-9]{1,5})$"));
    const QStringList parts = text.trimmed().split(QLatin1Char(';'));
    const QRegularExpressionMatch match = pattern.match(parts.first());
    if (!match.hasMatch())
        return std::nullopt;
    const uint port = match.captured(3).toUInt();
    if (port == 0 || port > 65535)
        return std::nullopt;
    SipBinding binding{match.captured(1), match.captured(2), quint16(port), {}};
    for (const QString& parameter : parts.mid(1)) {
        QString value = parameter.section(QLatin1Char('='), 1);
        if (value.startsWith(QLatin1Char('[')) && value.endsWith(QLatin1Char(']')))
            value = value.mid(1, value.size() - 2);
        const QHostAddress peer(value);
        if (!parameter.startsWith(QLatin1String("peer=")) || peer.isNull())
            return std::nullopt;
        binding.peers.append(peer);
    }
    return binding;
}

QString SipBinding::listenUrl() const
{
    return QStringLiteral("sip:%1:%2").arg(host).arg(port);
}

QString SipBinding::deviceName() const
{
    return QStringLiteral("SIP %1@%2:%3").arg(extension, host).arg(port);
}

struct SipLineProvider::Agent
{
    SipLineProvider* provider = nullptr;
    QList<QHostAddress> peers;
    su_root_t* root = nullptr;
    GSource* source = nullptr;
    nua_t* nua = nullptr;
    QTimer* poll = nullptr;
    bool shuttingDown = false;
    // Closed by the line; stopped unless the same device is opened again at once.
    bool closing = false;
    bool shutdownDone = false;
    QHash<nua_handle_t*, quint64> callByHandle;
    QHash<quint64, nua_handle_t*> handleByCall;
    quint64 nextCallId = 1;
    // When each call was offered, for giving up those that ring too long.
    QHash<nua_handle_t*, QDeadlineTimer> ringingUntil;
    int ringingLimitMs = SipLineProvider::DefaultRingingLimitMs;
    QTimer* expiry = nullptr;

    ~Agent();
    // No one hears of calls any more once the provider has let go of a stopping stack.
    LineProviderSink* sink() const { return provider ? provider->sink() : nullptr; }
    // Whether the request being handled comes from an exchange the binding allows.
    bool fromPeer() const;
    // Answers the open calls and stops the stack; false while it still winds down.
    bool shutDown();
    void onEvent(nua_event_t event, int status, nua_handle_t* nh, const sip_t* sip, tagi_t tags[]);
    void endCall(nua_handle_t* nh);
    // Handles the stack made for requests that reached us, until freed:
    // every one is ours to free, or its transaction and message stay.
    QSet<nua_handle_t*> heldHandles;
    void destroyHandle(nua_handle_t* nh)
    {
        heldHandles.remove(nh);
        nua_handle_destroy(nh);
    }
    // Answers and frees the calls that rang past the limit.
    void expireRingingCalls();
};

namespace {

void onNuaEvent(nua_event_t event, int status, char const*, nua_t*, nua_magic_t* magic,
                nua_handle_t* nh, nua_hmagic_t*, sip_t const* sip, tagi_t tags[])
{
    static_cast<SipLineProvider::Agent*>(magic)->onEvent(event, status, nh, sip, tags);
}

} // namespace

void SipLineProvider::Agent::onEvent(nua_event_t event, int status, nua_handle_t* nh,
                                     const sip_t* sip, tagi_t tags[])
{
    if (nh && nh != nua_default(nua))
        heldHandles.insert(nh);
    switch (event) {
    case nua_r_shutdown:
        if (status >= 200)
            shutdownDone = true;
        return;
    case nua_i_invite: {
        if (!nh)
            return;
        if (shuttingDown || status >= 300) {
            destroyHandle(nh);
            return;
        }
        if (closing) {
            nua_respond(nh, SIP_480_TEMPORARILY_UNAVAILABLE, TAG_END());
            destroyHandle(nh);
            return;
        }
        if (!fromPeer()) {
            nua_respond(nh, SIP_403_FORBIDDEN, TAG_END());
            destroyHandle(nh);
            return;
        }
        const quint64 id = nextCallId++;
        callByHandle.insert(nh, id);
        handleByCall.insert(id, nh);
        ringingUntil.insert(nh, QDeadlineTimer(ringingLimitMs));
        if (expiry && !expiry->isActive())
            expiry->start();
        if (LineProviderSink* sink = this->sink())
            sink->providerCallOffered(provider, id, callerNumber(sip), rawIdentity(sip));
        return;
    }
    case nua_i_update: {
        // The stack has answered it; a new asserted identity is the caller's news.
        const auto it = callByHandle.constFind(nh);
        const QString number = assertedNumber(sip);
        if (it != callByHandle.cend() && !number.isEmpty() && !closing) {
            if (LineProviderSink* sink = this->sink())
                sink->providerCallerChanged(provider, it.value(), number);
        }
        return;
    }
    case nua_i_cancel:
    case nua_i_bye:
        endCall(nh);
        return;
    case nua_i_state: {
        int state = nua_callstate_init;
        tl_gets(tags, NUTAG_CALLSTATE_REF(state), TAG_END());
        if (state == nua_callstate_terminated && nh) {
            endCall(nh);
            destroyHandle(nh);
        }
        return;
    }
    case nua_i_options:
    case nua_i_message:
    case nua_i_info:
    case nua_i_refer:
    case nua_i_subscribe:
    case nua_i_notify:
    case nua_i_publish:
    case nua_i_method:
        // The stack has answered these itself; a handle it made for them is ours to free.
        if (nh && !callByHandle.contains(nh))
            destroyHandle(nh);
        return;
    default:
        return;
    }
}

bool SipLineProvider::Agent::fromPeer() const
{
    if (peers.isEmpty())
        return true;
    msg_t* request = nua_current_request(nua);
    const su_addrinfo_t* source = request ? msg_addrinfo(request) : nullptr;
    if (!source || !source->ai_addr)
        return false;
    const QHostAddress address(source->ai_addr);
    return std::any_of(peers.cbegin(), peers.cend(), [&](const QHostAddress& peer) {
        return peer.isEqual(address, QHostAddress::TolerantConversion);
    });
}

void SipLineProvider::Agent::endCall(nua_handle_t* nh)
{
    const auto it = callByHandle.constFind(nh);
    if (it == callByHandle.cend())
        return;
    const quint64 id = it.value();
    callByHandle.erase(it);
    handleByCall.remove(id);
    ringingUntil.remove(nh);
    if (LineProviderSink* sink = this->sink())
        sink->providerCallEnded(provider, id);
}

void SipLineProvider::Agent::expireRingingCalls()
{
    QList<nua_handle_t*> expired;
    for (auto it = ringingUntil.cbegin(); it != ringingUntil.cend(); ++it)
        if (it.value().hasExpired())
            expired.append(it.key());
    for (nua_handle_t* nh : expired) {
        // As a proxy's timer C does: the caller hears 408 and the handle goes.
        nua_respond(nh, SIP_408_REQUEST_TIMEOUT, TAG_END());
        endCall(nh);
        destroyHandle(nh);
    }
    if (ringingUntil.isEmpty() && expiry)
        expiry->stop();
}

bool SipLineProvider::Agent::shutDown()
{
    delete poll;
    poll = nullptr;
    delete expiry;
    expiry = nullptr;
    if (!nua || shuttingDown)
        return shutdownDone;
    // Answering the offered calls first leaves the stack nothing to wait for.
    const QHash<nua_handle_t*, quint64> calls = std::exchange(callByHandle, {});
    handleByCall.clear();
    ringingUntil.clear();
    for (auto it = calls.cbegin(); it != calls.cend(); ++it) {
        nua_respond(it.key(), SIP_480_TEMPORARILY_UNAVAILABLE, TAG_END());
        destroyHandle(it.key());
        if (LineProviderSink* sink = this->sink())
            sink->providerCallEnded(provider, it.value());
    }
    shuttingDown = true;
    nua_shutdown(nua);
    const QDeadlineTimer deadline(ShutdownWaitMs);
    while (!shutdownDone && !deadline.hasExpired())
        su_root_step(root, 20);
    return shutdownDone;
}

SipLineProvider::Agent::~Agent()
{
    delete expiry;
    // A stack still shutting down (only when the program ends meanwhile) is left alone.
    if (nua && !shutdownDone)
        return;
    if (nua)
        nua_destroy(nua);
    if (root) {
        su_root_destroy(root);
        g_source_destroy(source);
        g_source_unref(source);
    }
}

SipLineProvider::SipLineProvider(const QStringList& bindings, QObject* parent)
    : LineProvider(parent), m_bindings(bindings)
{
}

SipLineProvider::~SipLineProvider()
{
    stopAgent(false);
}

QStringList SipLineProvider::devices() const
{
    QStringList names;
    for (const QString& text : m_bindings) {
        const std::optional<SipBinding> binding = SipBinding::parse(text);
        names.append(binding ? binding->deviceName()
                             : QStringLiteral("SIP %1 (invalid binding)").arg(text.left(80)));
    }
    return names;
}

bool SipLineProvider::isOpen() const
{
    return m_agent != nullptr;
}

int SipLineProvider::heldSipHandles() const
{
    return m_agent ? int(m_agent->heldHandles.size()) : 0;
}

bool SipLineProvider::hasCall(quint64 callId) const
{
    return m_agent && m_agent->handleByCall.contains(callId);
}

void SipLineProvider::open(const LineOpenRequest& request)
{
    if (m_agent && m_closePending) {
        if (request.device == m_device) {
            // Reopened at once: the close never happened for the exchange. The
            // agent is the same whatever the privileges; the line applies them.
            checkOwnerMediaMode(request, LINEMEDIAMODE_INTERACTIVEVOICE | LINEMEDIAMODE_UNKNOWN);
            m_closePending = false;
            m_agent->closing = false;
            return;
        }
        stopAgent(true);
    }
    if (request.device < 0 || request.device >= m_bindings.size())
        throw LineError(LINEERR_BADDEVICEID);
    if (m_agent)
        throw LineError(LINEERR_ALLOCATED);
    const std::optional<SipBinding> binding = SipBinding::parse(m_bindings.at(request.device));
    if (!binding)
        throw LineError(LINEERR_INVALADDRESS,
                        QStringLiteral("\"%1\" is not sip:EXTENSION@ADDRESS:PORT")
                            .arg(m_bindings.at(request.device).left(80)));
    checkOwnerMediaMode(request, LINEMEDIAMODE_INTERACTIVEVOICE | LINEMEDIAMODE_UNKNOWN);

    initSofiaOnce();
    auto agent = std::make_unique<Agent>();
    agent->provider = this;
    agent->peers = binding->peers;
    agent->ringingLimitMs = std::max(m_ringingLimitMs, 1);
    agent->expiry = new QTimer;
    // Checked a few times per limit, at most every few seconds.
    agent->expiry->setInterval(std::clamp(agent->ringingLimitMs / 4, 10, 5000));
    {
        Agent* raw = agent.get();
        QObject::connect(agent->expiry, &QTimer::timeout, [raw] { raw->expireRingingCalls(); });
    }
    agent->root = su_glib_root_create(nullptr);
    if (!agent->root)
        throw LineError(LINEERR_RESOURCEUNAVAIL, QStringLiteral("cannot start the SIP stack"));
    agent->source = g_source_ref(su_glib_root_gsource(agent->root));
    g_source_attach(agent->source, nullptr);

    const QByteArray url = binding->listenUrl().toUtf8();
    const QByteArray user = binding->extension.toUtf8();
    errno = 0;
    agent->nua = nua_create(
        agent->root, onNuaEvent, reinterpret_cast<nua_magic_t*>(agent.get()),
        NUTAG_URL(url.constData()), NUTAG_M_USERNAME(user.constData()), NUTAG_AUTOALERT(0),
        NUTAG_AUTOANSWER(0), NUTAG_MEDIA_ENABLE(0), SIPTAG_USER_AGENT_STR("KJX Phone"),
        NTATAG_SIP_T1X64(unsigned(std::max(m_answeredRequestLingerMs, 1))), TAG_END());
    if (!agent->nua) {
        const int error = errno;
        throw LineError(
            LINEERR_RESOURCEUNAVAIL,
            QStringLiteral("cannot listen on %1 (%2)")
                .arg(binding->listenUrl(), QString::fromLocal8Bit(std::strerror(error))));
    }
    if (!qtRunsGlib()) {
        // Qt was built or started without the GLib dispatcher: serve the stack ourselves.
        agent->poll = new QTimer;
        su_root_t* root = agent->root;
        QObject::connect(agent->poll, &QTimer::timeout, [root] { su_root_step(root, 0); });
        agent->poll->start(20);
    }
    m_agent = std::move(agent);
    m_device = request.device;
}

void SipLineProvider::close()
{
    if (!m_agent || m_closePending)
        return;
    // Stopping the stack answers the ringing calls and waits for it; both are
    // wasted when the line is opened again on the same device right away.
    m_closePending = true;
    m_agent->closing = true;
    QMetaObject::invokeMethod(this, &SipLineProvider::completeClose, Qt::QueuedConnection);
}

void SipLineProvider::completeClose()
{
    if (m_closePending)
        stopAgent(true);
}

void SipLineProvider::stopAgent(bool report)
{
    m_closePending = false;
    if (!m_agent)
        return;
    if (!report)
        m_agent->provider = nullptr;
    if (m_agent->shutDown()) {
        m_agent.reset();
        return;
    }
    // The stack reports its end within its own time limit; until then it keeps
    // running without us.
    qWarning("SIP line: the SIP stack is still shutting down; its address stays taken meanwhile");
    Agent* agent = m_agent.release();
    agent->provider = nullptr;
    auto* reaper = new QTimer;
    QObject::connect(reaper, &QTimer::timeout, [agent, reaper] {
        if (agent->shutdownDone) {
            delete agent;
            reaper->deleteLater();
        }
    });
    reaper->start(250);
}

void SipLineProvider::accept(quint64 callId)
{
    nua_handle_t* nh = m_agent ? m_agent->handleByCall.value(callId) : nullptr;
    if (!nh)
        throw LineError(LINEERR_INVALCALLHANDLE);
    nua_respond(nh, SIP_180_RINGING, TAG_END());
}
