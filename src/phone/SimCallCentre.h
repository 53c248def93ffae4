#pragma once

#include <QSet>
#include <QString>

// The exchange's call-centre service played inside the program, for a
// fresh installation and demonstrations: with the call-centre server set
// to "sim" the login, logoff and status addresses are answered here, and
// the status of an agent says "TRUE" after its login and "FALSE" after its
// logoff (and before any login).
class SimCallCentre
{
public:
    // The server setting that selects this service.
    static QString serverName() { return QStringLiteral("sim"); }
    // True for an address on the simulated server ("sim", "sim/...", "sim?...").
    static bool handles(const QString& address);
    // The one service of this program.
    static SimCallCentre& instance();

    // The answer to a request on the simulated server.
    QString answer(const QString& address);

private:
    QSet<QString> m_online;
};
