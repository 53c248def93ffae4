// The machine translation service: an HTTP GET of the text to translate,
// answered with a JSON-like text that holds "translatedText".

#include "Translation.h"
#include "TranslationStore.h"

#include "HttpFetch.h"
#include "SettingsStore.h"

#include <QUrl>

namespace {

const QString kSection = QStringLiteral("Sistem");

// The service's own spelling of the Turkish letters, then every other
// character outside the plain URL letters percent-encoded as UTF-8, so that
// no text can add to or cut the request's query.
QByteArray encodeText(const QString& text)
{
    static const QHash<QChar, QByteArray> turkish{
        {QChar(0x0131), "%C4%B1"}, {QChar(0x0130), "i"},      {QLatin1Char(' '), "%20"},
        {QChar(0x015F), "%C5%9F"}, {QChar(0x015E), "%C5%9F"}, {QChar(0x00E7), "%C3%A7"},
        {QChar(0x00C7), "%C3%A7"}, {QChar(0x00FC), "%C3%9C"}, {QChar(0x00DC), "%C3%9C"},
        {QChar(0x00F6), "%C3%B6"}, {QChar(0x00D6), "%C3%B6"}, {QChar(0x011F), "%C4%9F"},
        {QChar(0x011E), "%C4%9F"}, {QLatin1Char('&'), "%26"}};
    QByteArray out;
    for (const QChar c : text) {
        const auto it = turkish.constFind(c);
        out += it != turkish.constEnd() ? it.value() : QUrl::toPercentEncoding(QString(c));
    }
    return out;
}

int timeoutMs()
{
    bool ok = false;
    const int seconds = ReadSetting(kSection, QStringLiteral("Google Translation Time-out (sn)"),
                                    QStringLiteral("5"))
                            .toInt(&ok);
    return (ok && seconds > 0 ? seconds : 5) * 1000;
}

// The reply's body, or empty when the request failed or timed out. The
// window keeps painting meanwhile but takes no input, and gives up after
// the time-out.
QByteArray fetch(const QUrl& url)
{
    HttpRequest request;
    request.url = url;
    request.accept = "text/html, */*";
    request.timeoutMs = timeoutMs();
    const HttpAnswer answer = HttpFetch(request);
    return answer.ok() ? answer.body : QByteArray();
}

// The translation in a service answer: what follows "translatedText":" up
// to the next quote that closes the object; empty when there is none.
QString translationFromReply(const QByteArray& reply)
{
    QByteArray text = reply;
    text.replace("\\u0026", "&");
    text.replace("&amp;", "&");
    text.replace("&quot;", "\"");
    text.replace("&#34;", "\"");
    text.replace("&lt;", "<");
    text.replace("&gt;", ">");
    text.replace("&#39;", "'");
    const QByteArray marker = "\"translatedText\":\"";
    const qsizetype start = text.indexOf(marker);
    if (start < 0)
        return {};
    const qsizetype from = start + marker.size();
    const qsizetype end = text.indexOf("\"},", from);
    if (end < 0)
        return {};
    return QString::fromUtf8(text.mid(from, end - from));
}

} // namespace

QString RequestMachineTranslation(const QString& text, const QString& fromCode,
                                  const QString& toCode)
{
    if (text.isEmpty())
        return {};
    const QUrl base(ReadSetting(kSection, QStringLiteral("Google Translation Address"),
                                QStringLiteral("https://ajax.googleapis.com")));
    if (!base.isValid() ||
        (base.scheme() != QLatin1String("http") && base.scheme() != QLatin1String("https")))
        return {};
    QByteArray address = base.toEncoded(QUrl::StripTrailingSlash);
    address += "/ajax/services/language/translate?v=1.0&q=" + encodeText(text) +
               "&langpair=" + QUrl::toPercentEncoding(fromCode.toLower()) + "%7C" +
               QUrl::toPercentEncoding(toCode.toLower());
    return translationFromReply(fetch(QUrl::fromEncoded(address, QUrl::StrictMode)));
}

bool MachineTranslationOn()
{
    return ReadSetting(kSection, QStringLiteral("Use Google Translation"), QStringLiteral("0")) ==
           QLatin1String("1");
}

QString TranslateByMachine(const QString& text, const QString& targetCode)
{
    if (!MachineTranslationOn())
        return {};
    QString source = text;
    source.remove(QLatin1Char('&'));
    source.remove(QLatin1Char('%'));
    return RequestMachineTranslation(source, QStringLiteral("tr"), targetCode);
}
