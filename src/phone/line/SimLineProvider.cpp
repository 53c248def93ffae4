/*
 * Simulates a line provider for tests and demonstrations. Opening claims one device from the
 * configured list. Injected calls get ids that grow from 1 and are reported to the sink, and
 * hangup and changeCaller act on the stored calls. Closing drops every call without telling the
 * sink they ended.
 */
#include "SimLineProvider.h"

#include "CallerNumber.h"

#include <algorithm>

SimLineProvider::SimLineProvider(QObject* parent)
    : LineProvider(parent), m_devices{defaultDeviceName()}
{
}

QString SimLineProvider::defaultDeviceName()
{
    return QStringLiteral("KJX Simulated Line");
}

void SimLineProvider::open(const LineOpenRequest& request)
{
    // The checks run in this order: bad device id, then already open, then the configured open
    // error, then the owner media mode.
    if (request.device < 0 || request.device >= m_devices.size())
        throw LineError(LINEERR_BADDEVICEID);
    if (m_openDevice >= 0)
        throw LineError(LINEERR_ALLOCATED);
    if (m_openError != 0)
        throw LineError(m_openError);
    checkOwnerMediaMode(request, m_refuseOwner ? 0 : LINEMEDIAMODE_INTERACTIVEVOICE);
    m_openDevice = request.device;
    m_request = request;
    emit lineOpened(request.device, request.monitor, request.owner);
}

void SimLineProvider::close()
{
    if (m_openDevice < 0)
        return;
    // The device is saved before resetting so that isOpen() is already false when lineClosed
    // listeners run.
    const int device = m_openDevice;
    m_openDevice = -1;
    m_calls.clear();
    emit lineClosed(device);
}

void SimLineProvider::accept(quint64 callId)
{
    auto it = m_calls.find(callId);
    if (it == m_calls.end())
        throw LineError(LINEERR_INVALCALLHANDLE);
    it->accepted = true;
    emit callAccepted(callId);
}

quint64 SimLineProvider::offerCall(const QString& callerNumber)
{
    // 0 can mean "no device open" because m_nextCallId starts at 1.
    if (m_openDevice < 0)
        return 0;
    const quint64 id = m_nextCallId++;
    m_calls.insert(id, SimCall{callerNumber});
    if (sink())
        sink()->providerCallOffered(this, id, callerNumber);
    return id;
}

quint64 SimLineProvider::offerCallFrom(const QString& identity)
{
    if (m_openDevice < 0)
        return 0;
    const quint64 id = m_nextCallId++;
    const QString number = dialableCallerNumber(identity);
    m_calls.insert(id, SimCall{number});
    // The sink gets both the dialable number and the raw identity.
    if (sink())
        sink()->providerCallOffered(this, id, number, identity);
    return id;
}

int SimLineProvider::hangup(const QString& callerNumber)
{
    // Matching ids are collected first so that the hash is not changed while it is being iterated.
    QList<quint64> ended;
    for (auto it = m_calls.cbegin(); it != m_calls.cend(); ++it) {
        if (callerNumber.isEmpty() || it->callerNumber == callerNumber)
            ended.append(it.key());
    }
    for (quint64 id : ended) {
        m_calls.remove(id);
        if (sink())
            sink()->providerCallEnded(this, id);
    }
    return int(ended.size());
}

quint64 SimLineProvider::changeCaller(const QString& callerNumber)
{
    if (m_calls.isEmpty())
        return 0;
    // The largest id is the newest call, since ids only grow: with calls 2 and 5 left, call 5
    // changes.
    const quint64 id = *std::max_element(m_calls.keyBegin(), m_calls.keyEnd());
    m_calls[id].callerNumber = callerNumber;
    if (sink())
        sink()->providerCallerChanged(this, id, callerNumber);
    return id;
}
