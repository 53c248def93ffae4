/*
 * Builds the gateway's XML request documents, sends them over HTTP and turns the answers into
 * replies, credit data and action-file lines. Every request goes through SendGatewayRequest. It
 * reads its address and timeout from the SMS settings section and maps each transport failure to a
 * KjxError. An answer that is a known two-digit code becomes a refusal; anything else is kept as
 * the result. The account comes from the same settings section, and the password is read and
 * written through the protected-setting store.
 */
#include "SmsGateway.h"

#include "HttpFetch.h"
#include "KjxError.h"
#include "ProtectedSetting.h"
#include "SettingsStore.h"

#include <QHash>
#include <cmath>

namespace {

// All gateway settings live under this one section. The password key is shared by
// SmsAccountFromSettings and StoreSmsPassword, so both reach the same entry.
const QString kSection = QStringLiteral("SMS");
const QString kPasswordKey = QStringLiteral("SMS Şifre");
const QString kDefaultHost = QStringLiteral("http://gateway.mobilus.net");

// User and company go into one UserName element joined by a hyphen, each escaped on its own before
// joining. The password gets its own element.
QString accountElements(const SmsAccount& account)
{
    return QStringLiteral("<UserName>") + SmsXmlEscaped(account.user) + QLatin1Char('-') +
           SmsXmlEscaped(account.company) + QStringLiteral("</UserName><PassWord>") +
           SmsXmlEscaped(account.password) + QStringLiteral("</PassWord>");
}

} // namespace

QString SmsXmlEscaped(const QString& value)
{
    // Replaces the five characters that have XML meaning with their entities and copies every
    // other character as it is; for example a<b&c becomes a&lt;b&amp;c. Reserving the input size
    // avoids regrowth when nothing needs escaping.
    QString out;
    out.reserve(value.size());
    for (const QChar c : value) {
        switch (c.unicode()) {
        case '<':
            out += QStringLiteral("&lt;");
            break;
        case '>':
            out += QStringLiteral("&gt;");
            break;
        case '&':
            out += QStringLiteral("&amp;");
            break;
        case '"':
            out += QStringLiteral("&quot;");
            break;
        case '\'':
            out += QStringLiteral("&apos;");
            break;
        default:
            out += c;
        }
    }
    return out;
}

QString SmsAccountQueryXml(const SmsAccount& account)
{
    // Action 4 marks the account query; the send document below uses Action 0.
    return QStringLiteral("<MainReportRoot>") + accountElements(account) +
           QStringLiteral("<Action>4</Action></MainReportRoot>");
}

QString SmsSendXml(const SmsAccount& account, const QString& message, const QString& number)
{
    // Each document carries one number. Message and number are escaped, and Originator and SDate
    // are sent empty.
    return QStringLiteral("<MainmsgBody>") + accountElements(account) +
           QStringLiteral("<Action>0</Action><Mesgbody>") + SmsXmlEscaped(message) +
           QStringLiteral("</Mesgbody><Numbers>") + SmsXmlEscaped(number) +
           QStringLiteral("</Numbers><Originator></Originator><SDate></SDate></MainmsgBody>");
}

QString SmsCodeMessage(const QString& answer)
{
    // Lookup is by exact key, so callers must trim first. A code outside 01 to 16, such as 00,
    // gives an empty string, and SendGatewayRequest then treats the answer as data.
    static const QHash<QString, QString> messages{
        {QStringLiteral("01"), QStringLiteral("Hatalı Kullanıcı Adı/Parola")},
        {QStringLiteral("02"), QStringLiteral("Yetersiz kredi")},
        {QStringLiteral("03"), QStringLiteral("Tanımsız Action değeri")},
        {QStringLiteral("04"), QStringLiteral("Gelen XML Yok")},
        {QStringLiteral("05"), QStringLiteral("XML Düğümü eksik ve ya hatalı")},
        {QStringLiteral("06"), QStringLiteral("Tanımsız Originator")},
        {QStringLiteral("07"), QStringLiteral("MsgId yok")},
        {QStringLiteral("08"), QStringLiteral("Verilen tarihlerde gönderilmiş rapor yok")},
        {QStringLiteral("09"), QStringLiteral("Tarih alanları boş hatalı")},
        {QStringLiteral("10"), QStringLiteral("SMS gönderilemedi")},
        {QStringLiteral("11"), QStringLiteral("Tanımlanamayan hata!!!")},
        {QStringLiteral("12"),
         QStringLiteral("Admin yetkisiyle ulaşılan bir alana Adminden başkası ulaşmaya çalıştı")},
        {QStringLiteral("13"), QStringLiteral("Rapor istenen User yok")},
        {QStringLiteral("14"), QStringLiteral("Eksik bilgi girişi.Yeni User oluşturulamadı")},
        {QStringLiteral("15"), QStringLiteral("Eklenmeye çalışılan User mevcut")},
        {QStringLiteral("16"), QStringLiteral("User başarıyla eklendi")},
    };
    return messages.value(answer);
}

SmsAccountInfo ParseSmsAccountAnswer(const QString& answer)
{
    SmsAccountInfo info;
    // The first line is the credit, or the whole answer when it has no line feed. Each later line
    // counts only when a line feed ends it: for 12, line feed, A, line feed, B the credit is 12
    // and the only originator is A, since B has no closing line feed.
    qsizetype lineEnd = answer.indexOf(QLatin1Char('\n'));
    info.credit = answer.left(lineEnd < 0 ? answer.size() : lineEnd);
    while (lineEnd >= 0) {
        const qsizetype from = lineEnd + 1;
        lineEnd = answer.indexOf(QLatin1Char('\n'), from);
        if (lineEnd >= 0)
            info.originators << answer.mid(from, lineEnd - from);
    }
    return info;
}

QString SmsCancelledText()
{
    return QStringLiteral("SMS gönderimi iptal edildi.");
}

SmsGatewayReply SendGatewayRequest(const QString& xml, const SmsWait& wait)
{
    // The fetch's failure kinds are mapped below onto three step texts numbered 283, 285 and 287.
    // A cancellation instead gets the shared SmsCancelledText, so callers can recognise it by
    // comparing texts.
    HttpRequest request;
    request.url = SmsGatewayAddress();
    // The gateway reads the document from the body of a GET.
    request.method = "GET";
    request.body = xml.toUtf8();
    request.contentType = "text/xml; charset=utf-8";
    request.timeoutMs = SmsGatewayTimeoutMs();
    request.acceptUserInput = wait.acceptUserInput;
    request.cancelled = wait.cancelled;
    const HttpAnswer answer = HttpFetch(request);
    switch (answer.failure) {
    case HttpAnswer::None:
        break;
    case HttpAnswer::BadAddress:
        throw KjxError(QStringLiteral("HTTP isteği yapılamadı. (283)\n") + answer.errorText);
    case HttpAnswer::Cancelled:
        throw KjxError(SmsCancelledText());
    case HttpAnswer::Unreachable:
        throw KjxError(QStringLiteral("Sorgu bilgisi gönderilemedi. (285)\n") + answer.errorText);
    case HttpAnswer::Transport:
    case HttpAnswer::TimedOut:
    case HttpAnswer::Status:
        throw KjxError(QStringLiteral("Dönüş bilgisi alınamadı. (287)\n") + answer.errorText);
    }
    SmsGatewayReply reply;
    // The body is decoded as UTF-8 and trimmed only for the code test: an answer of space 02 line
    // feed becomes a refusal with code 02. Any other text is stored untrimmed in result, so its
    // line feeds survive for ParseSmsAccountAnswer.
    const QString text = QString::fromUtf8(answer.body);
    const QString message = SmsCodeMessage(text.trimmed());
    if (!message.isEmpty()) {
        reply.code = text.trimmed();
        reply.message = message;
    } else {
        reply.result = text;
    }
    return reply;
}

QUrl SmsGatewayAddress()
{
    QString base =
        ReadSetting(kSection, QStringLiteral("SMS Sunucu Adresi"), kDefaultHost).trimmed();
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    QUrl url(base + QStringLiteral("/com.mobilus"), QUrl::StrictMode);
    // Scheme, host and port only: anything else in the setting makes no address.
    const QUrl given(base, QUrl::StrictMode);
    if (!given.path().isEmpty() || given.hasQuery() || given.hasFragment() ||
        !given.userInfo().isEmpty())
        return QUrl();
    return url;
}

int SmsGatewayTimeoutMs()
{
    // A missing, non-numeric, zero or negative setting falls back to 15 seconds; a setting of 30
    // gives 30000 ms.
    bool ok = false;
    const int seconds =
        ReadSetting(kSection, QStringLiteral("SMS Zaman Asimi"), QStringLiteral("15")).toInt(&ok);
    return (ok && seconds > 0 ? seconds : 15) * 1000;
}

SmsAccount SmsAccountFromSettings()
{
    // User and company have built-in defaults when unset. The password has no default here, so
    // complete() stays false until one is stored.
    SmsAccount a;
    a.user = ReadSetting(kSection, QStringLiteral("SMS Kullanıcı Kodu"), QStringLiteral("ORVANIX"));
    a.company = ReadSetting(kSection, QStringLiteral("SMS Şirket"), QStringLiteral("RY8149"));
    a.password = ReadProtectedSetting(kSection, kPasswordKey);
    return a;
}

bool StoreSmsPassword(const QString& plain, QString* error)
{
    // Passes WriteProtectedSetting's result straight back; error is filled by that call when
    // given.
    return WriteProtectedSetting(kSection, kPasswordKey, plain, error);
}

QString SmsActionFileName(const QDateTime& when)
{
    // Counts days from 30 December 1899 in the caller's time spec and adds the time of day as a
    // fraction. For example, 1 January 1900 at 12:00 gives 2.5 days; times 1000 is 2500, so the
    // name is SMS2500.Txt. Truncation keeps thousandths of a day, so times less than about 86
    // seconds apart can give the same name.
    const QDateTime epoch(QDate(1899, 12, 30), QTime(0, 0), when.timeSpec());
    const double days = double(epoch.date().daysTo(when.date())) +
                        double(when.time().msecsSinceStartOfDay()) / 86400000.0;
    return QStringLiteral("SMS") + QString::number(qint64(std::trunc(days * 1000.0))) +
           QStringLiteral(".Txt");
}

QString SmsActionEntry(const QString& number, const SmsGatewayReply& reply)
{
    // A refusal line names the code and its message. A sent line adds the trimmed gateway answer
    // in parentheses only when there is one, for example 555 Gönderildi (ok).
    if (reply.refused())
        return number + QStringLiteral(" Gönderilmedi: ") + reply.code + QLatin1Char(' ') +
               reply.message;
    const QString answer = reply.result.trimmed();
    return number + QStringLiteral(" Gönderildi") +
           (answer.isEmpty() ? QString() : QStringLiteral(" (") + answer + QLatin1Char(')'));
}
