// The operator's extension as an agent of the exchange's call-centre service.

#include "TFMain.h"

#include "HttpFetch.h"
#include "Messages.h"
#include "SettingsStore.h"
#include "SimCallCentre.h"
#include "TelephoneLine.h"

#include <QLabel>
#include <QLineEdit>

int TFMain::agentRequestTimeoutMs()
{
    bool ok = false;
    const int s = ReadDatabaseIni(QStringLiteral("Santral"), QStringLiteral("Zaman Asimi (sn)"),
                                  QStringLiteral("5"))
                      .toInt(&ok);
    return (ok && s > 0 ? s : 5) * 1000;
}

QString TFMain::FetchUrlText(const QString& url)
{
    if (SimCallCentre::handles(url))
        return SimCallCentre::instance().answer(url);
    HttpRequest request;
    request.url = QUrl(url);
    request.timeoutMs = agentRequestTimeoutMs();
    // The window waits for the answer, as the exchange's service expects one
    // request at a time; the time-out keeps a dead server from freezing it.
    // Calls that arrive meanwhile are handled after the answer, in order.
    const HttpAnswer answer = HttpFetch(request);
    if (!answer.ok())
        throw KjxError(answer.errorText);
    return QString::fromUtf8(answer.body);
}

QString TFMain::agentUrl(const QLineEdit* urlEdit) const
{
    QString address = urlEdit->text();
    address.replace(QStringLiteral("[ICHAT]"), edtDahili->text());
    return address;
}

void TFMain::login(QLineEdit* urlEdit)
{
    if (!TAPI->active())
        return;
    ShowInfoMessage(FetchUrlText(agentUrl(urlEdit)));
    btnDurumKontrolClick();
}

void TFMain::btnLoginClick()
{
    login(edtLogin);
}

void TFMain::btnLogOffClick()
{
    login(edtLogoff);
}

void TFMain::btnDurumKontrolClick()
{
    if (!TAPI->active())
        throw KjxError(QStringLiteral("Santrale Bağlı Değil!"));
    const QString answer = FetchUrlText(agentUrl(edtState));
    const bool online = answer.left(4) == QLatin1String("TRUE");
    LDurum->setText(online ? QStringLiteral("ONLINE") : QStringLiteral("OFFLINE"));
    LDurum->setStyleSheet(QStringLiteral("QLabel { background-color: maroon; color: %1; "
                                         "font-weight: bold; }")
                              .arg(online ? QStringLiteral("white") : QStringLiteral("red")));
}
