#pragma once

#include "LineProvider.h"

#include <QHostAddress>
#include <QList>

#include <memory>
#include <optional>

// One configured SIP endpoint: "sip:EXT@ADDR:PORT", optionally followed by
// ";peer=IP" parameters naming the exchanges allowed to offer calls.
struct SipBinding
{
    QString extension;
    QString host; // an IPv6 address keeps its brackets
    quint16 port = 0;
    // Empty: calls are taken from any address.
    QList<QHostAddress> peers;

    static std::optional<SipBinding> parse(const QString& text);
    // Where the user agent listens, as the SIP stack wants it.
    QString listenUrl() const;
    QString deviceName() const;
};

// A SIP user agent per device on sofia-sip, served by the GLib main context that
// Qt's event loop runs on Linux. The workstation is a parallel-forked endpoint of
// its extension: an INVITE is an offered call, accepting answers 180 Ringing and
// never picks up, CANCEL or BYE end the call, an UPDATE asserting another
// identity changes its caller.
//
// Closing is completed when the event loop turns next: an opening of the same
// device before then keeps the agent, its address and its ringing calls (the
// window closes and reopens the line at every activation). An opening of
// another device, or the provider's end, stops the agent at once and answers
// its ringing calls 480.
class SipLineProvider : public LineProvider
{
    Q_OBJECT
public:
    explicit SipLineProvider(const QStringList& bindings, QObject* parent = nullptr);
    ~SipLineProvider() override;

    QStringList devices() const override;
    void open(const LineOpenRequest& request) override;
    void close() override;
    void accept(quint64 callId) override;
    bool hasCall(quint64 callId) const override;

    // An agent runs (also while a close waits to be completed).
    bool isOpen() const;
    // Handles of the SIP stack the agent holds (one per ringing call).
    int heldSipHandles() const;

    // An offered call that neither ends nor is answered is given up after
    // this long (SIP timer C, 3 minutes) and its state freed: an exchange
    // that lost the call must not leave it ringing here for ever. Takes
    // effect at the next opening.
    static constexpr int DefaultRingingLimitMs = 180000;
    void setRingingLimitMs(int ms) { m_ringingLimitMs = ms; }
    int ringingLimitMs() const { return m_ringingLimitMs; }

    // How long an answered request is kept to absorb its retransmissions
    // (SIP's 64*T1, 32 s by the standard). Every request that reaches the
    // port is kept so long with its whole message, junk included: under a
    // flood of requests with large headers memory grows by their volume in
    // that time. This line only ever answers (it sends no request), so a
    // retransmission after a few seconds is at worst answered once more.
    // Takes effect at the next opening.
    static constexpr int DefaultAnsweredRequestLingerMs = 4000;
    void setAnsweredRequestLingerMs(int ms) { m_answeredRequestLingerMs = ms; }

    struct Agent;

private:
    // Stops the agent now; `report` tells the line of the calls it ends.
    void stopAgent(bool report);
    void completeClose();

    QStringList m_bindings;
    std::unique_ptr<Agent> m_agent;
    int m_device = -1;
    bool m_closePending = false;
    int m_ringingLimitMs = DefaultRingingLimitMs;
    int m_answeredRequestLingerMs = DefaultAnsweredRequestLingerMs;
};
