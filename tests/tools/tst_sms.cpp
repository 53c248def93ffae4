// The SMS form and the shell command against a stand-in gateway on
// 127.0.0.1 that records every request's method and body.

#include "DataFixture.h"
#include "HttpFetch.h"
#include "IniFile.h"
#include "KjxError.h"
#include "ModalAnswer.h"
#include "ProgramFolder.h"
#include "ScriptedUi.h"
#include "SettingsStore.h"
#include "SmallRoutines.h"
#include "SmsGateway.h"
#include "TFSDM.h"
#include "TFSendSMS.h"
#include "TestHttpServer.h"

#include <QComboBox>
#include <QDir>
#include <QInputDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QProgressDialog>
#include <QPushButton>
#include <QtTest>

#include <memory>

namespace {

// Account used for building and checking request documents; the expected bodies below join its
// first two fields with a hyphen into the UserName element and put the third in PassWord.
const SmsAccount kAccount{QStringLiteral("ORVANIX"), QStringLiteral("RY8149"),
                          QStringLiteral("gizli")};

// Builds the exact send document the tests expect, with message and number inserted verbatim;
// callers must pass text already escaped, as the bulk and command tests do through SmsXmlEscaped,
// while the escaping test writes the escaped form by hand.
QString sendBody(const QString& message, const QString& number)
{
    return QStringLiteral("<MainmsgBody><UserName>ORVANIX-RY8149</UserName>"
                          "<PassWord>gizli</PassWord><Action>0</Action><Mesgbody>") +
           message + QStringLiteral("</Mesgbody><Numbers>") + number +
           QStringLiteral("</Numbers><Originator></Originator><SDate></SDate></MainmsgBody>");
}

// Expected account query body for kAccount, which uses Action 4 under a MainReportRoot element,
// where send documents use Action 0 under MainmsgBody.
const QString kAccountBody =
    QStringLiteral("<MainReportRoot><UserName>ORVANIX-RY8149</UserName><PassWord>gizli</PassWord>"
                   "<Action>4</Action></MainReportRoot>");

// Tells account queries from sends by the root element alone, so a send whose body began with that
// tag would be counted as a query.
bool isAccountQuery(const TestHttpServer::Request& r)
{
    return r.body.startsWith("<MainReportRoot>");
}

// The entries of an action file, in the order written.
QStringList actionEntries(const QString& fileName)
{
    // Reads the file from the program's Actions folder; the values of the Liste section come back
    // in key order, and the bulk tests expect the message first, then one line per number.
    const IniFile ini(ProgramFolder::folder(QStringLiteral("Actions")) + fileName);
    QStringList out;
    for (const QString& key : ini.keys(QStringLiteral("Liste")))
        out << ini.value(QStringLiteral("Liste"), key);
    return out;
}

// Lists only plain files named SMS*.Txt, so an empty list means no bulk send has filed its
// results.
QStringList actionFiles()
{
    return QDir(ProgramFolder::folder(QStringLiteral("Actions")))
        .entryList({QStringLiteral("SMS*.Txt")}, QDir::Files);
}

} // namespace

// Each slot runs against a fresh SQLite data fixture, a local HTTP server set as the gateway and a
// scripted UI that records boxes and answers form prompts from a queue.
class TstSms : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void documentsEscapeEveryValue_data();
    void documentsEscapeEveryValue();
    void accountAnswerIsParsed_data();
    void accountAnswerIsParsed();
    void actionFileNameCountsDaysFrom1899();

    void accountQueryFromTheForm_data();
    void accountQueryFromTheForm();
    void singleSendChecks_data();
    void singleSendChecks();
    void bulkSendReachesEveryNumber_data();
    void bulkSendReachesEveryNumber();
    void refusedAccountStopsTheBulkOnce_data();
    void refusedAccountStopsTheBulkOnce();
    void failingGateway_data();
    void failingGateway();
    void bulkKeepsWhatWasSentWhenTheGatewayDies();
    void bulkCanBeCancelledWhileWaiting();
    void passwordIsAskedMaskedAndStoredProtected_data();
    void passwordIsAskedMaskedAndStoredProtected();
    void gatewayAddressSetting_data();
    void gatewayAddressSetting();

    void waitHoldsLayersAboveForTheRequest();

    void sendSmsCommand_data();
    void sendSmsCommand();

private:
    // Points the settings at the local server, sets the time-out to 2 and stores the password; an
    // empty password makes the form ask for one.
    void configure(const QString& password = QStringLiteral("gizli"));
    // Answers account queries with `account` and sends with `send` (the
    // call number of the send, from 1, and the request).
    void serve(const QByteArray& account,
               std::function<TestHttpServer::Reply(int, const TestHttpServer::Request&)> send);
    // Requests that are not account queries, in the order the server received them; retried
    // requests appear more than once.
    QList<TestHttpServer::Request> sends() const;
    // Numbers parsed out of the send bodies, duplicates removed, in first-seen order.
    QStringList sentNumbers() const;

    // Records the boxes shown (shown) and supplies answers to confirmation forms (formAnswers).
    std::unique_ptr<ScriptedUi> m_ui;
    std::unique_ptr<DataFixture> m_fixture;
    std::unique_ptr<TestHttpServer> m_gateway;
    // Last argument of each call to the replaced editor launcher, which is the path of the file
    // the form asked to open.
    QStringList m_opened;
    // Launcher in place before init replaced it, put back in cleanup so the next test gets the
    // real one.
    ProgramLauncher m_savedLauncher;
};

void TstSms::init()
{
    m_ui = std::make_unique<ScriptedUi>();
    m_fixture = std::make_unique<DataFixture>(SqlEngine::SQLite);
    // A fixture that failed to build stops the test here with its error text.
    QVERIFY2(m_fixture->ok(), qPrintable(m_fixture->error()));
    QVERIFY(m_fixture->startSharedModule());
    m_gateway = std::make_unique<TestHttpServer>();
    QVERIFY(m_gateway->start());
    configure();
    m_opened.clear();
    // Saved before the lambda below overwrites the launcher; the lambda records the path and
    // reports success without opening anything.
    m_savedLauncher = EditorLauncher();
    EditorLauncher() = [this](const QString&, const QStringList& arguments) {
        m_opened << arguments.value(arguments.size() - 1);
        return true;
    };
}

void TstSms::cleanup()
{
    // Restores the launcher and clears any wait hold set by waitHoldsLayersAboveForTheRequest
    // before the objects are destroyed.
    EditorLauncher() = m_savedLauncher;
    SetHttpWaitHold({});
    m_gateway.reset();
    m_fixture.reset();
    m_ui.reset();
}

void TstSms::configure(const QString& password)
{
    // The gateway address setting takes the server's base URL; gatewayAddressSetting shows a fixed
    // path is appended to it.
    WriteSetting(QStringLiteral("SMS"), QStringLiteral("SMS Sunucu Adresi"), m_gateway->baseUrl());
    // failingGateway lowers this to 1 and delays its answer 4000 ms to reach the time-out, and
    // bulkCanBeCancelledWhileWaiting raises it to 60 so the cancel, not the time-out, ends the
    // wait.
    WriteSetting(QStringLiteral("SMS"), QStringLiteral("SMS Zaman Asimi"), QStringLiteral("2"));
    QVERIFY(StoreSmsPassword(password));
}

void TstSms::serve(const QByteArray& account,
                   std::function<TestHttpServer::Reply(int, const TestHttpServer::Request&)> send)
{
    // The counter lives in a shared_ptr because the lambda is not mutable and std::function may
    // copy it; every copy then increments the same count, so the first send gets 1, the second 2.
    auto count = std::make_shared<int>(0);
    // Account queries always get the fixed answer and never advance the count, so the send
    // numbering starts at 1 however many queries come first.
    m_gateway->setResponder([account, send, count](const TestHttpServer::Request& r) {
        if (isAccountQuery(r))
            return TestHttpServer::Reply{200, account};
        return send(++*count, r);
    });
}

// The numbers the gateway was asked to send to, each once: a connection
// dropped before any answer may be tried again by the HTTP client.
QStringList TstSms::sentNumbers() const
{
    // Sends that a dropped connection made the client repeat show up once each, which lets
    // bulkKeepsWhatWasSentWhenTheGatewayDies compare against a plain prefix of the numbers.
    QStringList out;
    for (const auto& r : sends()) {
        const QByteArray body = r.body;
        // 9 is the length of "<Numbers>", so from points at the first digit; for a body holding
        // <Numbers>0532</Numbers> the slice has length 4.
        const qsizetype from = body.indexOf("<Numbers>") + 9;
        const QString n = QString::fromUtf8(body.mid(from, body.indexOf("</Numbers>") - from));
        if (!out.contains(n))
            out << n;
    }
    return out;
}

QList<TestHttpServer::Request> TstSms::sends() const
{
    QList<TestHttpServer::Request> out;
    for (const auto& r : m_gateway->received())
        if (!isAccountQuery(r))
            out << r;
    return out;
}

void TstSms::documentsEscapeEveryValue_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("expected");
    // Each row gives the expected body already escaped; sendBody itself inserts the text
    // unchanged.
    QTest::newRow("plain") << "Merhaba"
                           << "05321234567" << sendBody("Merhaba", "05321234567");
    QTest::newRow("less-than and ampersand") << "A < B & C"
                                             << "0532" << sendBody("A &lt; B &amp; C", "0532");
    // Markup that would close the message and open a new Numbers element is escaped, so the
    // document still names only 0532.
    QTest::newRow("added recipients")
        << "x</Mesgbody><Numbers>05551112233</Numbers><Mesgbody>y"
        << "0532"
        << sendBody("x&lt;/Mesgbody&gt;&lt;Numbers&gt;05551112233&lt;/Numbers&gt;&lt;"
                    "Mesgbody&gt;y",
                    "0532");
    // Double and single quotes in the number become &quot; and &apos;.
    QTest::newRow("quotes in the number") << "m"
                                          << "0532\"'" << sendBody("m", "0532&quot;&apos;");
    // Non-ASCII letters pass through unchanged; only markup characters are replaced.
    QTest::newRow("turkish letters") << "Günaydın, şoför Çağrı"
                                     << "0532" << sendBody("Günaydın, şoför Çağrı", "0532");
}

void TstSms::documentsEscapeEveryValue()
{
    QFETCH(QString, message);
    QFETCH(QString, number);
    QFETCH(QString, expected);
    QCOMPARE(SmsSendXml(kAccount, message, number), expected);
    // The account fields are escaped as well, both in the hyphen-joined UserName and in a password
    // that tries to close its own element.
    const SmsAccount odd{QStringLiteral("a<b"), QStringLiteral("c&d"),
                         QStringLiteral("</PassWord>")};
    QCOMPARE(SmsAccountQueryXml(odd),
             QStringLiteral("<MainReportRoot><UserName>a&lt;b-c&amp;d</UserName><PassWord>&lt;/"
                            "PassWord&gt;</PassWord><Action>4</Action></MainReportRoot>"));
}

void TstSms::accountAnswerIsParsed_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("credit");
    QTest::addColumn<QStringList>("originators");
    // First line is the credit, each later line ending in a line feed is a sender name.
    QTest::newRow("credit and two senders") << "1500\nOTEL\nRESEPSIYON\n"
                                            << "1500" << QStringList{"OTEL", "RESEPSIYON"};
    QTest::newRow("credit alone") << "1500"
                                  << "1500" << QStringList{};
    // A last line without a line feed is not taken as a sender, so YARIM is left out and only OTEL
    // remains.
    QTest::newRow("last sender without line feed") << "20\nOTEL\nYARIM"
                                                   << "20" << QStringList{"OTEL"};
    // An empty answer yields an empty credit and no senders rather than an error.
    QTest::newRow("empty") << ""
                           << "" << QStringList{};
}

void TstSms::accountAnswerIsParsed()
{
    QFETCH(QString, answer);
    QFETCH(QString, credit);
    QFETCH(QStringList, originators);
    const SmsAccountInfo info = ParseSmsAccountAnswer(answer);
    QCOMPARE(info.credit, credit);
    QCOMPARE(info.originators, originators);
}

void TstSms::actionFileNameCountsDaysFrom1899()
{
    QCOMPARE(SmsActionFileName(QDateTime(QDate(2024, 1, 1), QTime(12, 0))),
             QStringLiteral("SMS45292500.Txt"));
    QCOMPARE(SmsActionFileName(QDateTime(QDate(1899, 12, 31), QTime(6, 0))),
             QStringLiteral("SMS1250.Txt"));
}

void TstSms::accountQueryFromTheForm_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QString>("credit");
    QTest::addColumn<QStringList>("originators");
    QTest::addColumn<QString>("box");
    QTest::newRow("credit and senders") << QByteArray("1500\nOTEL\nRESEPSIYON\n") << "1500"
                                        << QStringList{"OTEL", "RESEPSIYON"} << QString();
    // A two-digit answer such as 01 is read as an error code: a box with its text is shown, and
    // credit and sender list stay empty.
    QTest::newRow("wrong password")
        << QByteArray("01") << "" << QStringList{} << "Hatalı Kullanıcı Adı/Parola";
    // A trailing CR LF after the code does not stop it from being recognised.
    QTest::newRow("code with a line end")
        << QByteArray("13\r\n") << "" << QStringList{} << "Rapor istenen User yok";
}

void TstSms::accountQueryFromTheForm()
{
    QFETCH(QByteArray, answer);
    QFETCH(QString, credit);
    QFETCH(QStringList, originators);
    QFETCH(QString, box);
    serve(answer, [](int, const TestHttpServer::Request&) { return TestHttpServer::Reply{}; });
    TFSendSMS form;
    form.txtUser->setText(kAccount.user);
    form.txtCompany->setText(kAccount.company);
    form.txtPw->setText(kAccount.password);
    // The query goes out as a GET to the gateway path with the query document as body, as the
    // checks below require.
    form.btnGetCreditOriginator->click();
    QCOMPARE(m_gateway->received().size(), 1);
    QCOMPARE(m_gateway->received().first().method, QByteArray("GET"));
    QCOMPARE(m_gateway->received().first().target, QStringLiteral("/com.mobilus"));
    QCOMPARE(QString::fromUtf8(m_gateway->received().first().body), kAccountBody);
    QCOMPARE(form.txtCredit->text(), credit);
    QStringList items;
    for (int i = 0; i < form.cmbOriginator->count(); ++i)
        items << form.cmbOriginator->itemText(i);
    QCOMPARE(items, originators);
    // value(0) gives an empty string for an empty list, matching a combo box with no items.
    QCOMPARE(form.cmbOriginator->currentText(), originators.value(0));
    if (box.isEmpty())
        QVERIFY(m_ui->shown.isEmpty());
    else
        QCOMPARE(m_ui->shown.last().text, box);
}

void TstSms::singleSendChecks_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QByteArray>("account");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("box");
    QTest::addColumn<int>("sent");
    // Each refusing row expects no send request and the box text named in the row; only the last
    // row reaches the gateway.
    QTest::newRow("no user") << "" << QByteArray("10\nOTEL\n") << "m"
                             << "0532"
                             << "Lütfen kullanıcı bilgilerinizi tam olarak giriniz" << 0;
    // An account answer with a credit but no sender name makes the form refuse to send and ask for
    // the query button first.
    QTest::newRow("credit line alone")
        << "ORVANIX" << QByteArray("10") << "m"
        << "0532"
        << "Lütfen \"Bilgileri İste\" butonuna basarak\nKredi ve Originator bilgilerinizi "
           "ayarlayınız"
        << 0;
    QTest::newRow("empty message") << "ORVANIX" << QByteArray("10\nOTEL\n") << ""
                                   << "0532"
                                   << "Lütfen mesajınızı giriniz" << 0;
    // The number is a single space, and the row expects the same box as for no number at all.
    QTest::newRow("empty number") << "ORVANIX" << QByteArray("10\nOTEL\n") << "m"
                                  << " "
                                  << "Lütfen telefon numarasını giriniz" << 0;
    QTest::newRow("sent") << "ORVANIX" << QByteArray("10\nOTEL\n") << "m"
                          << "0532" << QString() << 1;
}

void TstSms::singleSendChecks()
{
    QFETCH(QString, user);
    QFETCH(QByteArray, account);
    QFETCH(QString, message);
    QFETCH(QString, number);
    QFETCH(QString, box);
    QFETCH(int, sent);
    serve(account, [](int, const TestHttpServer::Request&) {
        return TestHttpServer::Reply{200, "MSGID-1"};
    });
    TFSendSMS form;
    form.txtUser->setText(kAccount.user);
    form.txtCompany->setText(kAccount.company);
    form.txtPw->setText(kAccount.password);
    // The account query runs with full credentials, so its senders are loaded before the row's own
    // user value is set below.
    form.btnGetCreditOriginator->click();
    form.txtUser->setText(user);
    form.memMsg->setPlainText(message);
    form.txtGSMNu->setText(number);
    // Drops boxes from the account query so only boxes from the send are checked.
    m_ui->shown.clear();
    form.btnSend->click();
    // One send means exactly one non-query request, whose body must match the typed message and
    // number.
    QCOMPARE(sends().size(), sent);
    if (sent)
        QCOMPARE(QString::fromUtf8(sends().first().body), sendBody(message, number));
    if (box.isEmpty())
        QVERIFY(m_ui->shown.isEmpty());
    else
        QCOMPARE(m_ui->shown.value(0).text, box);
    // Nothing is filed before a bulk send named a file.
    QVERIFY(actionFiles().isEmpty());
}

void TstSms::bulkSendReachesEveryNumber_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QString>("result");
    QTest::addColumn<QString>("summary");
    QTest::newRow("one accepted") << 1 << QByteArray("ID1") << "Gönderildi (ID1)" << QString();
    QTest::newRow("twelve accepted") << 12 << QByteArray("ID1") << "Gönderildi (ID1)" << QString();
    // When the gateway answers 02 for every number, each file line records the refusal text and a
    // single summary box counts sent and refused numbers.
    QTest::newRow("no credit on every number")
        << 5 << QByteArray("02") << "Gönderilmedi: 02 Yetersiz kredi"
        << "0 numaraya gönderildi, 5 numara reddedildi:";
}

void TstSms::bulkSendReachesEveryNumber()
{
    QFETCH(int, count);
    QFETCH(QByteArray, answer);
    QFETCH(QString, result);
    QFETCH(QString, summary);
    serve("900\nOTEL\n", [answer](int, const TestHttpServer::Request&) {
        return TestHttpServer::Reply{200, answer};
    });
    QStringList numbers;
    QStringList expectedBodies;
    const QString message = QStringLiteral("Sayın misafirimiz, <VIP> & hoş geldiniz");
    for (int i = 0; i < count; ++i) {
        // Pads the index to seven digits, so i = 3 gives 05320000003.
        numbers << QStringLiteral("0532%1").arg(i, 7, 10, QLatin1Char('0'));
        // The form escapes the message, so the expected body is built from SmsXmlEscaped(message);
        // the file entries further down keep the unescaped message.
        expectedBodies << sendBody(SmsXmlEscaped(message), numbers.last());
    }
    // A contact without a mobile number is skipped.
    QStringList given = numbers;
    // Inserts an empty number in the middle; with one number, 1 / 2 = 0 puts it first. It must
    // produce neither a request nor a file line.
    given.insert(given.size() / 2, QString());
    TFSendSMS form(given);
    form.memMsg->setPlainText(message);
    // Answers the form's confirmation with yes so the bulk send goes ahead.
    m_ui->formAnswers.enqueue(true);
    form.BitBtn1->click();

    // One account query before the sends plus one request per real number; the empty entry adds
    // nothing.
    QCOMPARE(m_gateway->received().size(), count + 1);
    QCOMPARE(QString::fromUtf8(m_gateway->received().first().body), kAccountBody);
    QStringList bodies;
    for (const auto& r : sends()) {
        QCOMPARE(r.method, QByteArray("GET"));
        bodies << QString::fromUtf8(r.body);
    }
    QCOMPARE(bodies, expectedBodies);

    // Exactly one action file exists and its name is the one the form reports.
    QCOMPARE(actionFiles(), QStringList{form.actionFileName()});
    QStringList expectedEntries{message};
    for (const QString& n : numbers)
        expectedEntries << n + QLatin1Char(' ') + result;
    QCOMPARE(actionEntries(form.actionFileName()), expectedEntries);
    // The finished file is opened once through the launcher, by a path ending in Actions/ and the
    // file name.
    QCOMPARE(m_opened.size(), 1);
    QVERIFY(m_opened.first().endsWith(QStringLiteral("Actions/") + form.actionFileName()));
    QCOMPARE(form.result(), int(QDialog::Accepted));
    QStringList boxes;
    // The confirmation form is recorded in shown too; it is left out so only message boxes are
    // counted.
    for (const auto& s : m_ui->shown)
        if (s.what != QLatin1String("form") || s.title != QLatin1String("confirm"))
            boxes << s.text;
    if (summary.isEmpty())
        QVERIFY2(boxes.isEmpty(), qPrintable(boxes.join('|')));
    else {
        // One box for the whole send, not one per number.
        QCOMPARE(boxes.size(), 1);
        QVERIFY2(boxes.first().startsWith(summary), qPrintable(boxes.first()));
    }
}

void TstSms::refusedAccountStopsTheBulkOnce_data()
{
    QTest::addColumn<QByteArray>("account");
    QTest::addColumn<bool>("dropped");
    QTest::addColumn<QString>("box");
    QTest::newRow("wrong password")
        << QByteArray("01") << false << "Hatalı Kullanıcı Adı/Parola\nMesaj gönderilmedi.";
    // A dropped account query gives error 393 instead of a gateway code.
    QTest::newRow("gateway gone") << QByteArray() << true << "Sunucudan bilgi alınamıyor. (393)";
    // A credit with no sender names stops the bulk the same way as in singleSendChecks.
    QTest::newRow("no sender names")
        << QByteArray("100") << false << "Lütfen \"Bilgileri İste\" butonuna basarak";
}

void TstSms::refusedAccountStopsTheBulkOnce()
{
    QFETCH(QByteArray, account);
    QFETCH(bool, dropped);
    QFETCH(QString, box);
    // Every request, query or send, gets the row's answer, so any send reaching the gateway would
    // show up in sends().
    m_gateway->setResponder([account, dropped](const TestHttpServer::Request&) {
        TestHttpServer::Reply r{200, account};
        r.drop = dropped;
        return r;
    });
    TFSendSMS form({QStringLiteral("05321"), QStringLiteral("05322"), QStringLiteral("05323")});
    form.memMsg->setPlainText(QStringLiteral("m"));
    m_ui->formAnswers.enqueue(true);
    form.BitBtn1->click();
    // The account query alone (a dropped one may be tried again).
    QVERIFY(sends().isEmpty());
    QVERIFY(!m_gateway->received().isEmpty());
    // Three numbers still give only one box after the confirmation: the refusal stops the whole
    // bulk instead of repeating per number.
    QCOMPARE(m_ui->shown.size(), 2); // the confirmation, then one box
    QVERIFY2(m_ui->shown.last().text.startsWith(box), qPrintable(m_ui->shown.last().text));
    QVERIFY(actionFiles().isEmpty());
    QVERIFY(m_opened.isEmpty());
}

void TstSms::failingGateway_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("drop");
    QTest::addColumn<int>("delayMs");
    QTest::addColumn<bool>("stopped");
    QTest::addColumn<QString>("error");
    // A 500 status, a dropped connection and an answer after the time-out all give error 287; a
    // server that is not listening gives 285 instead.
    QTest::newRow("500") << 500 << false << 0 << true << "Dönüş bilgisi alınamadı. (287)";
    QTest::newRow("dropped") << 200 << true << 0 << true << "Dönüş bilgisi alınamadı. (287)";
    QTest::newRow("slower than the time-out")
        << 200 << false << 4000 << true << "Dönüş bilgisi alınamadı. (287)";
    QTest::newRow("stopped server")
        << 200 << false << 0 << false << "Sorgu bilgisi gönderilemedi. (285)";
}

void TstSms::failingGateway()
{
    QFETCH(int, status);
    QFETCH(bool, drop);
    QFETCH(int, delayMs);
    QFETCH(bool, stopped);
    QFETCH(QString, error);
    // Time-out 1 against a 4000 ms delay puts the slow row past the limit.
    WriteSetting(QStringLiteral("SMS"), QStringLiteral("SMS Zaman Asimi"), QStringLiteral("1"));
    m_gateway->setResponder([=](const TestHttpServer::Request&) {
        TestHttpServer::Reply r{status, "ID"};
        r.drop = drop;
        r.delayMs = delayMs;
        return r;
    });
    // The stopped column is false only for the row whose server is shut down before the request.
    if (!stopped)
        m_gateway->stop();
    try {
        // The call must throw KjxError; returning normally fails the test.
        SendGatewayRequest(SmsSendXml(kAccount, QStringLiteral("m"), QStringLiteral("0532")));
        QFAIL("the request did not fail");
    } catch (const KjxError& e) {
        QVERIFY2(e.text().startsWith(error), qPrintable(e.text()));
    }
}

void TstSms::bulkKeepsWhatWasSentWhenTheGatewayDies()
{
    // The first two sends get ID1 and ID2; from the third on the connection drops, which the
    // client may retry.
    serve("900\nOTEL\n", [](int n, const TestHttpServer::Request&) {
        TestHttpServer::Reply r{200, "ID" + QByteArray::number(n)};
        // The gateway dies at the third number.
        r.drop = n >= 3;
        return r;
    });
    const QStringList numbers{"05321", "05322", "05323", "05324", "05325"};
    TFSendSMS form(numbers);
    form.memMsg->setPlainText(QStringLiteral("m"));
    m_ui->formAnswers.enqueue(true);
    form.BitBtn1->click();
    // Numbers four and five are never tried: the first failure stops the bulk.
    QCOMPARE(sentNumbers(), numbers.mid(0, 3));
    const QStringList entries = actionEntries(form.actionFileName());
    // The message line, two accepted numbers and the failed third; nothing is written for the
    // untried numbers.
    QCOMPARE(entries.size(), 4);
    QCOMPARE(entries.value(1), QStringLiteral("05321 Gönderildi (ID1)"));
    QCOMPARE(entries.value(2), QStringLiteral("05322 Gönderildi (ID2)"));
    QVERIFY2(entries.value(3).startsWith(
                 QStringLiteral("05323 Gönderilmedi: Dönüş bilgisi alınamadı. (287)")),
             qPrintable(entries.value(3)));
    // The run ends with an error box.
    QCOMPARE(m_ui->shown.last().what, QStringLiteral("error"));
}

void TstSms::bulkCanBeCancelledWhileWaiting()
{
    WriteSetting(QStringLiteral("SMS"), QStringLiteral("SMS Zaman Asimi"), QStringLiteral("60"));
    serve("900\nOTEL\n", [](int n, const TestHttpServer::Request&) {
        // The first send answers at once; the second is held for 60000 ms, longer than any wait in
        // the test.
        TestHttpServer::Reply r{200, "ID" + QByteArray::number(n)};
        // The second number's answer never comes in time.
        r.delayMs = n == 2 ? 60000 : 0;
        return r;
    });
    QTimer canceller;
    canceller.setInterval(10);
    QObject::connect(&canceller, &QTimer::timeout, [this] {
        // Waits until the second send has reached the gateway, so the cancel lands while that
        // request is pending.
        if (sends().size() < 2)
            return;
        // Input reaches the progress box while the request waits.
        if (auto* box = qobject_cast<QProgressDialog*>(QApplication::activeModalWidget())) {
            if (auto* cancel = box->findChild<QPushButton*>())
                cancel->click();
        }
    });
    canceller.start();
    TFSendSMS form({"05321", "05322", "05323"});
    form.memMsg->setPlainText(QStringLiteral("m"));
    m_ui->formAnswers.enqueue(true);
    form.BitBtn1->click();
    canceller.stop();
    // The third number is never sent after the cancel.
    QCOMPARE(sentNumbers(), (QStringList{"05321", "05322"}));
    const QStringList entries = actionEntries(form.actionFileName());
    QCOMPARE(entries.value(1), QStringLiteral("05321 Gönderildi (ID1)"));
    // The interrupted second number is filed as not sent, with whatever reason follows the prefix.
    QVERIFY2(entries.value(2).startsWith(QStringLiteral("05322 Gönderilmedi: ")),
             qPrintable(entries.value(2)));
    // The file ends with the cancel line, after the numbers handled so far.
    QCOMPARE(entries.last(), SmsCancelledText());
}

void TstSms::passwordIsAskedMaskedAndStoredProtected_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("requests");
    QTest::newRow("cancelled") << QString() << 0;
    // Typing the password gives two requests, the account query and the one send; cancelling gives
    // none.
    QTest::newRow("typed") << "gizli" << 2;
}

void TstSms::passwordIsAskedMaskedAndStoredProtected()
{
    QFETCH(QString, typed);
    QFETCH(int, requests);
    // An empty stored password makes the bulk send ask for it in an input dialog.
    configure(QString());
    serve("900\nOTEL\n", [](int, const TestHttpServer::Request&) {
        return TestHttpServer::Reply{200, "ID"};
    });
    TFSendSMS form({QStringLiteral("05321")});
    form.memMsg->setPlainText(QStringLiteral("m"));
    m_ui->formAnswers.enqueue(true);
    // Answers the input dialog when it opens, noting a failure if its echo mode is not Password,
    // and then cancels or types the row's text.
    ModalAnswer<QInputDialog> answer([typed](QInputDialog* box, QStringList& failures) {
        ModalAnswer<QInputDialog>::expect(failures, box->textEchoMode() == QLineEdit::Password,
                                          QStringLiteral("the password box is not masked"));
        if (typed.isEmpty()) {
            box->reject();
            return;
        }
        box->setTextValue(typed);
        box->accept();
    });
    form.BitBtn1->click();
    QVERIFY2(answer.ok(), qPrintable(answer.failures()));
    QCOMPARE(m_gateway->received().size(), requests);
    // A file is written only when the send went ahead.
    QCOMPARE(actionFiles().size(), requests ? 1 : 0);

    // A clear password an administrator typed into the settings is
    // protected on its first use.
    WriteSetting(QStringLiteral("SMS"), QStringLiteral("SMS Şifre"), QStringLiteral("acik"));
    // Reading the clear setting gives the plain password back and rewrites the stored value.
    QCOMPARE(SmsAccountFromSettings().password, QStringLiteral("acik"));
    const QString stored =
        ReadSetting(QStringLiteral("SMS"), QStringLiteral("SMS Şifre"), QString());
    // The stored value now starts with ENC and no longer holds the clear text.
    QVERIFY2(stored.startsWith(QStringLiteral("ENC")), qPrintable(stored));
    QVERIFY(!stored.contains(QStringLiteral("acik")));
}

void TstSms::gatewayAddressSetting_data()
{
    QTest::addColumn<QString>("setting");
    QTest::addColumn<QString>("address");
    QTest::newRow("host and port") << "http://127.0.0.1:8080"
                                   << "http://127.0.0.1:8080/com.mobilus";
    // A trailing slash is not doubled before the fixed path.
    QTest::newRow("trailing slash") << "https://sms.example/"
                                    << "https://sms.example/com.mobilus";
    // An address carrying a path or query yields an empty URL instead of a gateway address.
    QTest::newRow("a path is no host") << "http://h/x?y=1"
                                       << "";
}

void TstSms::gatewayAddressSetting()
{
    QFETCH(QString, setting);
    QFETCH(QString, address);
    WriteSetting(QStringLiteral("SMS"), QStringLiteral("SMS Sunucu Adresi"), setting);
    QCOMPARE(SmsGatewayAddress().toString(), address);
}

void TstSms::waitHoldsLayersAboveForTheRequest()
{
    int holding = 0;
    int holdingWhenServed = -1;
    // The hook counts holds; each returned pointer owns a null pointer whose deleter decrements
    // the count, so holding is 1 while a hold lives and 0 once it is released.
    SetHttpWaitHold([&holding]() -> std::shared_ptr<void> {
        ++holding;
        return std::shared_ptr<void>(nullptr, [&holding](void*) { --holding; });
    });
    m_gateway->setResponder([&](const TestHttpServer::Request&) {
        // Records how many holds were alive when the server answered the request.
        holdingWhenServed = holding;
        return TestHttpServer::Reply{200, "ok"};
    });
    HttpRequest request;
    request.url = QUrl(m_gateway->baseUrl() + QStringLiteral("/x"));
    const HttpAnswer answer = HttpFetch(request);
    QVERIFY(answer.ok());
    QCOMPARE(answer.body, QByteArray("ok"));
    // One hold while the request was pending, and none left once HttpFetch returned.
    QCOMPARE(holdingWhenServed, 1);
    QCOMPARE(holding, 0);
}

void TstSms::sendSmsCommand_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("output");
    QTest::newRow("accepted") << QStringList{"--send-sms", "05321234567", "Uyandırma 07:00"} << 200
                              << QByteArray("MSG-77\n") << 0 << "MSG-77";
    QTest::newRow("no credit") << QStringList{"--send-sms", "05321234567", "m"} << 200
                               << QByteArray("02") << 1 << "02 Yetersiz kredi";
    QTest::newRow("server error") << QStringList{"--send-sms", "05321234567", "m"} << 500
                                  << QByteArray("x") << 1 << "Dönüş bilgisi alınamadı. (287)";
    // An empty 200 answer counts as a failure with exit code 1.
    QTest::newRow("empty answer") << QStringList{"--send-sms", "05321234567", "m"} << 200
                                  << QByteArray() << 1 << "empty answer";
    // Without the message text the command prints a usage error, exits with 2 and sends nothing.
    QTest::newRow("no text") << QStringList{"--send-sms", "05321234567"} << 200 << QByteArray("ID")
                             << 2 << "--send-sms needs";
}

void TstSms::sendSmsCommand()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QByteArray, answer);
    QFETCH(int, exitCode);
    QFETCH(QString, output);
    m_gateway->setResponder([=](const TestHttpServer::Request&) {
        return TestHttpServer::Reply{status, answer};
    });
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Points the program at the fixture's folder so it reads the settings init wrote, including
    // the local gateway address.
    env.insert(QStringLiteral("KJX_HOME"), m_fixture->programFolder());
    // Without DISPLAY and QT_QPA_PLATFORM the command must run without any graphical platform.
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    p.setProcessEnvironment(env);
    p.start(qEnvironmentVariable("KJX_BINARY_DIR") + QStringLiteral("/kjxphone"), arguments);
    // The stand-in answers from this event loop while the program runs.
    QTRY_VERIFY_WITH_TIMEOUT(p.state() == QProcess::NotRunning, 60000);
    // Output is checked on stdout and stderr together, so the text may come from either.
    const QString printed = QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    QVERIFY2(printed.contains(output), qPrintable(printed));
    QCOMPARE(p.exitCode(), exitCode);
    // Every row but the usage error sends exactly one request, built from the number in argument 1
    // and the escaped message in argument 2.
    if (exitCode != 2) {
        QCOMPARE(m_gateway->received().size(), 1);
        QCOMPARE(QString::fromUtf8(m_gateway->received().first().body),
                 sendBody(SmsXmlEscaped(arguments.value(2)), arguments.value(1)));
    }
}

QTEST_MAIN(TstSms)
#include "tst_sms.moc"
