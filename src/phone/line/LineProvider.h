#pragma once

#include "LineTypes.h"

#include <QObject>
#include <QStringList>

class LineProvider;

// What an opening asks of a provider; the device is the provider's own index.
struct LineOpenRequest
{
    int device = -1;
    bool monitor = false;
    bool owner = false;
    quint32 mediaMode = LINEMEDIAMODE_INTERACTIVEVOICE;
};

// Receives the calls a provider sees on its open device. Called on the UI thread,
// possibly from inside the provider's own I/O handling, so implementations must
// not call back into the provider synchronously.
class LineProviderSink
{
public:
    // `identity` is the caller's identity as it came, for a trace of calls
    // whose number is not usable (empty `callerNumber`).
    virtual void providerCallOffered(LineProvider* provider, quint64 callId,
                                     const QString& callerNumber,
                                     const QString& identity = QString()) = 0;
    virtual void providerCallEnded(LineProvider* provider, quint64 callId) = 0;
    // The caller of an offered call became known or changed (the exchange asserted
    // another identity while the call rings).
    virtual void providerCallerChanged(LineProvider* provider, quint64 callId,
                                       const QString& callerNumber) = 0;

protected:
    ~LineProviderSink() = default;
};

// One source of line devices (the simulated line, the SIP user agent, ...).
// At most one device of a provider is open at a time.
class LineProvider : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    virtual QStringList devices() const = 0;
    // Throws LineError; on failure nothing stays open.
    virtual void open(const LineOpenRequest& request) = 0;
    // Stops taking calls. A provider may keep its calls and its device until the
    // event loop turns again, so that opening the same device with the same request
    // at once resumes them (hasCall() tells which it kept); calls it drops once
    // close() has returned are reported through the sink as ended.
    virtual void close() = 0;
    // Whether the provider still holds this call (after close(): kept for a reopening).
    virtual bool hasCall(quint64 callId) const = 0;
    // Lets an offered call ring (TAPI lineAccept). Throws LineError.
    virtual void accept(quint64 callId) = 0;

    void setSink(LineProviderSink* sink) { m_sink = sink; }

protected:
    LineProviderSink* sink() const { return m_sink; }

    // TAPI grants the owner privilege only for a media mode the device handles.
    static void checkOwnerMediaMode(const LineOpenRequest& request, quint32 supportedModes);

private:
    LineProviderSink* m_sink = nullptr;
};
