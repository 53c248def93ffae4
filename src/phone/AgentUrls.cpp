/*
 * Builds the default login, log-off and status addresses of the call-centre service from the
 * configured server; each keeps the [ICHAT] placeholder for the extension.
 */
#include "AgentUrls.h"

#include "SettingsStore.h"

QString DefaultCallCentreServer()
{
    QString s = ReadDatabaseIni(QStringLiteral("Santral"), QStringLiteral("Sunucu"),
                                QStringLiteral("http://santral"));
    while (s.endsWith(QLatin1Char('/')))
        s.chop(1);
    return s;
}

QString DefaultLoginUrl()
{
    return DefaultCallCentreServer() +
           QStringLiteral("/yonetim/service/orvanix.php?action=login&agent=1[ICHAT]&exten=[ICHAT]");
}

QString DefaultLogoffUrl()
{
    return DefaultCallCentreServer() +
           QStringLiteral("/yonetim/service/orvanix.php?action=logoff&agent=1[ICHAT]");
}

QString DefaultStateUrl()
{
    return DefaultCallCentreServer() +
           QStringLiteral("/yonetim/service/orvanix.php?action=status&agent=1[ICHAT]");
}
