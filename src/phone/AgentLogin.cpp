// The operator's extension as an agent of the exchange's call-centre service.

#include "TFMain.h"

#include "Messages.h"
#include "SettingsStore.h"
#include "SimCallCentre.h"
#include "TelephoneLine.h"

#include <QEventLoop>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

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
    const QUrl u(url);
    if (!u.isValid() ||
        (u.scheme() != QLatin1String("http") && u.scheme() != QLatin1String("https")))
        throw KjxError(QStringLiteral("Geçersiz adres: ") + url);
    QNetworkAccessManager manager;
    QNetworkRequest request(u);
    request.setTransferTimeout(agentRequestTimeoutMs());
    QNetworkReply* reply = manager.get(request);
    // The window waits for the answer, as the exchange's service expects one
    // request at a time; the time-out keeps a dead server from freezing it.
    // Calls that arrive meanwhile are handled after the answer, in order.
    const TelephoneLine::EventHold holdLineEvents;
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    const QByteArray body = reply->readAll();
    const auto error = reply->error();
    const QString errorText = reply->errorString();
    reply->deleteLater();
    if (error != QNetworkReply::NoError)
        throw KjxError(errorText);
    return QString::fromUtf8(body);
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
