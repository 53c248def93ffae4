#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>

// The Mobilus SMS gateway: XML documents sent over HTTP, answered with a
// two-digit status code or with data. No widgets here; the form and the
// shell command build on it.

struct SmsAccount
{
    QString user;
    QString company;
    QString password;
    bool complete() const { return !user.isEmpty() && !company.isEmpty() && !password.isEmpty(); }
};

// Every value goes into the documents escaped, so that no typed text can
// break a document or add elements (recipients) to it.
QString SmsXmlEscaped(const QString& value);
QString SmsAccountQueryXml(const SmsAccount& account);
QString SmsSendXml(const SmsAccount& account, const QString& message, const QString& number);

// The message of a gateway status code; empty when `answer` is not one.
QString SmsCodeMessage(const QString& answer);

struct SmsAccountInfo
{
    QString credit;
    QStringList originators;
};
// The credit (first line) and the sender names (each later line that ends
// with a line feed).
SmsAccountInfo ParseSmsAccountAnswer(const QString& answer);

// One exchange with the gateway. A request that fails throws KjxError with
// its step's message.
struct SmsGatewayReply
{
    QString code;    // the status code the gateway answered, or empty
    QString message; // the code's message
    QString result;  // any other answer
    bool refused() const { return !code.isEmpty(); }
};
struct SmsWait
{
    // Input is taken while waiting (a modal progress box owns it) and the
    // request is given up once this says so.
    bool acceptUserInput = false;
    std::function<bool()> cancelled;
};
SmsGatewayReply SendGatewayRequest(const QString& xml, const SmsWait& wait = {});
// The text of a step failure that ended because the user cancelled.
QString SmsCancelledText();

// "SMS"/"SMS Sunucu Adresi" (scheme, host and port) with "/com.mobilus".
QUrl SmsGatewayAddress();
// "SMS"/"SMS Zaman Asimi" in seconds, as milliseconds.
int SmsGatewayTimeoutMs();

// The account of the settings; the password kept protected in CONFIG
// (a clear one an administrator typed is protected on first use).
SmsAccount SmsAccountFromSettings();
bool StoreSmsPassword(const QString& plain, QString* error = nullptr);

// "SMS" + the date-time value (days since 30 December 1899) times 1000 + ".Txt".
QString SmsActionFileName(const QDateTime& when);

// One recipient's line in the action file.
QString SmsActionEntry(const QString& number, const SmsGatewayReply& reply);
