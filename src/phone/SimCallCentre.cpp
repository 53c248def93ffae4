/*
 * Answers the simulated call centre's requests inside the program. `handles` decides whether an
 * address belongs to the simulated server, and `answer` reads the request's `action` and `agent`
 * query items to keep a set of agents that are logged in. The single static instance keeps that
 * set for the whole run, so a login is still seen by later status requests.
 */
#include "SimCallCentre.h"

#include <QUrlQuery>

bool SimCallCentre::handles(const QString& address)
{
    const QString server = serverName();
    // The prefix must end the address or be followed by '/' or '?', so "simulator" starts with
    // "sim" but is refused because the next character is 'u'.
    if (!address.startsWith(server, Qt::CaseInsensitive))
        return false;
    return address.size() == server.size() || address.at(server.size()) == QLatin1Char('/') ||
           address.at(server.size()) == QLatin1Char('?');
}

SimCallCentre& SimCallCentre::instance()
{
    static SimCallCentre service;
    return service;
}

QString SimCallCentre::answer(const QString& address)
{
    // The query is everything after the first '?'. With no '?' the query is empty, the action is
    // empty, and the error answer comes back.
    const int at = address.indexOf(QLatin1Char('?'));
    const QUrlQuery query(at < 0 ? QString() : address.mid(at + 1));
    // Only the action is lower-cased, so "LOGIN" works but agent names stay case-sensitive. A
    // repeated login adds nothing new to the set.
    const QString action = query.queryItemValue(QStringLiteral("action")).toLower();
    const QString agent = query.queryItemValue(QStringLiteral("agent"));
    if (action == QLatin1String("login")) {
        m_online.insert(agent);
        return QStringLiteral("OK: agent %1 logged in (simulated call centre)").arg(agent);
    }
    if (action == QLatin1String("logoff")) {
        m_online.remove(agent);
        return QStringLiteral("OK: agent %1 logged off (simulated call centre)").arg(agent);
    }
    if (action == QLatin1String("status"))
        return m_online.contains(agent) ? QStringLiteral("TRUE agent %1 online").arg(agent)
                                        : QStringLiteral("FALSE agent %1 offline").arg(agent);
    return QStringLiteral("ERROR unknown request (simulated call centre)");
}
