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
// never picks up, CANCEL or BYE end the call.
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

    bool isOpen() const;

    struct Agent;

private:
    QStringList m_bindings;
    std::unique_ptr<Agent> m_agent;
};
