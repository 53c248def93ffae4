// The users' messages: the shared message dataset, the message form and
// the unread count of the login.

#include "DataFixture.h"
#include "KjxError.h"
#include "Login.h"
#include "LoginState.h"
#include "MessageSet.h"
#include "ScriptedUi.h"
#include "SecurityFixture.h"
#include "SettingsStore.h"
#include "SetupDatabase.h"
#include "TDDSet.h"
#include "TFMesaj.h"
#include "TFSDM.h"
#include "TField.h"
#include "TestDatabases.h"

#include <QComboBox>
#include <QDateTime>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTableView>
#include <QtTest>

namespace {

void addEngineRows(const char* name, const std::function<void(QTestData&)>& rest)
{
    for (SqlEngine e : testEngines()) {
        QTestData& row = QTest::newRow(
            qPrintable(QStringLiteral("%1 %2").arg(engineName(e), QString::fromLatin1(name))));
        row << int(e);
        rest(row);
    }
}

const QStringList kUsers{
    "INSERT INTO [USER] (KODU,ADI,YETKISI) VALUES ('AYLA','Ayla Kaya',3)",
    "INSERT INTO [USER] (KODU,ADI,YETKISI) VALUES ('MEHMET','Mehmet Uzun',3)",
    "INSERT INTO [USER] (KODU,ADI,YETKISI) VALUES ('ALI','Ali Can',3)",
};

void logInAs(const QString& code)
{
    Login() = LoginState();
    Login().loggedIn = !code.isEmpty();
    Login().userCode = code;
    Login().rightsEnforced = false;
}

} // namespace

class TstMessages : public QObject
{
    Q_OBJECT

private slots:
    // The login lends the creation of a missing setup database.
    void initTestCase() { RegisterSetupStartupSteps(); }
    void cleanup() { Login() = LoginState(); }
    void newMessageIsStamped_data();
    void newMessageIsStamped();
    void formWritesAndReads_data();
    void formWritesAndReads();
    void loginCountsUnreadMessages_data();
    void loginCountsUnreadMessages();

private:
    // The login opens the language list from the setup database on a server.
    TestDatabases::OwnSetupDatabase m_setup{QStringLiteral("ORVSETUP_M")};
};

void TstMessages::newMessageIsStamped_data()
{
    QTest::addColumn<int>("engine");
    QTest::addColumn<QString>("sender");
    QTest::addColumn<QString>("receiver");
    QTest::addColumn<QString>("refusal");
    addEngineRows("stamped", [](QTestData& r) {
        r << "ALI"
          << "AYLA" << QString();
    });
    addEngineRows("no login", [](QTestData& r) {
        r << ""
          << "AYLA"
          << "Mesaj göndermek için kullanıcı girişi yapılmalıdır.";
    });
    // A cut code would name another user (MEHMET as MEHME).
    addEngineRows("sender code wider than the column", [](QTestData& r) {
        r << "MEHMET"
          << "AYLA"
          << "\"MEHMET\" kullanıcı kodu mesaj sistemi için çok uzun (en çok 5 karakter); "
             "mesaj kaydedilmedi.";
    });
    addEngineRows("receiver code wider than the column", [](QTestData& r) {
        r << "ALI"
          << "MEHMET"
          << "\"MEHMET\" kullanıcı kodu mesaj sistemi için çok uzun (en çok 5 karakter); "
             "mesaj kaydedilmedi.";
    });
}

void TstMessages::newMessageIsStamped()
{
    QFETCH(int, engine);
    QFETCH(QString, sender);
    QFETCH(QString, receiver);
    QFETCH(QString, refusal);
    DataFixture fx{SqlEngine(engine)};
    KJX_FIXTURE_OR_SKIP(fx);
    ScriptedUi ui;
    QVERIFY(fx.startSharedModule());
    QVERIFY(execAll(kUsers));
    logInAs(sender);
    TDDSet* t = FSDM->tMesaj;
    QCOMPARE(t->eTableName(), QStringLiteral("MESAJ"));
    t->open();
    const QDateTime before = QDateTime::currentDateTime().addSecs(-2);
    t->append();
    QCOMPARE(t->fieldByName("GONDEREN")->asString(), sender);
    t->fieldByName("ALAN")->setValue(receiver);
    t->fieldByName("MESAJ")->setValue(QStringLiteral("Kahvaltı 07:00 <hazır> & sıcak"));
    QString error;
    try {
        t->post();
    } catch (const KjxError& e) {
        error = e.text();
        t->cancel();
    }
    QCOMPARE(error, refusal);
    QCOMPARE(scalar("SELECT COUNT(*) FROM MESAJ").toInt(), refusal.isEmpty() ? 1 : 0);
    if (!refusal.isEmpty())
        return;
    QSqlQuery q = FSDM->DB->newQuery();
    QVERIFY(FSDM->DB->exec(q, "SELECT GONDEREN, ALAN, MESAJ, OKUNDU, TARIH FROM MESAJ"));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), sender);
    QCOMPARE(q.value(1).toString(), receiver);
    QCOMPARE(q.value(2).toString(), QStringLiteral("Kahvaltı 07:00 <hazır> & sıcak"));
    QCOMPARE(q.value(3).toInt(), 0);
    QVERIFY(q.value(4).toDateTime() >= before);
    // The receiver's name beside the row.
    t->close();
    t->open();
    QCOMPARE(t->fieldByName("ALICIADI")->asString(), QStringLiteral("Ayla Kaya"));
}

void TstMessages::formWritesAndReads_data()
{
    QTest::addColumn<int>("engine");
    addEngineRows("form", [](QTestData&) {});
}

void TstMessages::formWritesAndReads()
{
    QFETCH(int, engine);
    DataFixture fx{SqlEngine(engine)};
    KJX_FIXTURE_OR_SKIP(fx);
    ScriptedUi ui;
    QVERIFY(fx.startSharedModule());
    QVERIFY(execAll(kUsers));
    QVERIFY(execAll({"INSERT INTO MESAJ (TARIH,GONDEREN,ALAN,MESAJ,OKUNDU) VALUES "
                     "(GETDATE(),'AYLA','ALI','Oda 12 temiz',0)",
                     "INSERT INTO MESAJ (TARIH,GONDEREN,ALAN,MESAJ,OKUNDU) VALUES "
                     "(GETDATE(),'AYLA','MEHME','Başkasına',0)"}));

    logInAs("ALI");
    {
        TFMesaj form;
        form.show();
        // Only Ali's own messages; showing the received one marks it read.
        QCOMPARE(form.grdMesaj->model()->rowCount(), 1);
        form.grdMesaj->selectRow(0);
        QCOMPARE(form.memOku->toPlainText(), QStringLiteral("Oda 12 temiz"));
        QCOMPARE(scalar("SELECT OKUNDU FROM MESAJ WHERE ALAN='ALI'").toInt(), 1);

        // An empty message and no receiver are refused with a box.
        form.btnGonder->click();
        QCOMPARE(ui.shown.last().text, QStringLiteral("Lütfen mesajınızı giriniz"));
        form.memYaz->setPlainText(QStringLiteral("Tamam"));
        form.btnGonder->click();
        QCOMPARE(ui.shown.last().text, QStringLiteral("Mesajın gideceği kullanıcıyı seçiniz."));
        // A receiver whose code does not fit is refused, nothing is cut.
        form.cmbAlan->setCurrentIndex(form.cmbAlan->findData(QStringLiteral("MEHMET")));
        form.btnGonder->click();
        QVERIFY(ui.shown.last().text.startsWith(QStringLiteral("\"MEHMET\" kullanıcı kodu")));
        QCOMPARE(scalar("SELECT COUNT(*) FROM MESAJ").toInt(), 2);

        form.cmbAlan->setCurrentIndex(form.cmbAlan->findData(QStringLiteral("AYLA")));
        form.btnGonder->click();
        QCOMPARE(scalar("SELECT COUNT(*) FROM MESAJ WHERE GONDEREN='ALI' AND ALAN='AYLA' AND "
                        "OKUNDU=0")
                     .toInt(),
                 1);
        QVERIFY(form.memYaz->toPlainText().isEmpty());
        QCOMPARE(form.grdMesaj->model()->rowCount(), 2);
    }
    // Ayla's unread message stays unread while Ali looks at what he sent.
    QCOMPARE(scalar("SELECT OKUNDU FROM MESAJ WHERE ALAN='AYLA'").toInt(), 0);
}

void TstMessages::loginCountsUnreadMessages_data()
{
    QTest::addColumn<int>("engine");
    QTest::addColumn<int>("unread");
    QTest::addColumn<int>("read");
    addEngineRows("none", [](QTestData& r) { r << 0 << 2; });
    addEngineRows("three", [](QTestData& r) { r << 3 << 1; });
}

void TstMessages::loginCountsUnreadMessages()
{
    QFETCH(int, engine);
    QFETCH(int, unread);
    QFETCH(int, read);
    DataFixture fx{SqlEngine(engine)};
    KJX_FIXTURE_OR_SKIP(fx);
    ScriptedUi ui;
    QVERIFY(fx.startSharedModule());
    QVERIFY(execAll(kUsers));
    // Written through the shared dataset by the other users.
    for (int i = 0; i < unread + read; ++i) {
        logInAs(i % 2 ? QStringLiteral("AYLA") : QStringLiteral("ALI"));
        TDDSet* t = FSDM->tMesaj;
        t->close();
        t->open();
        t->append();
        t->fieldByName("ALAN")->setValue(i < read ? QStringLiteral("ALI") : QStringLiteral("AYLA"));
        t->fieldByName("MESAJ")->setValue(QString::number(i));
        t->post();
    }
    QVERIFY(execAll({"UPDATE MESAJ SET OKUNDU=1 WHERE ALAN='ALI'",
                     "UPDATE MESAJ SET ALAN='AYLA' WHERE ALAN='ALI'"}));
    Login() = LoginState();
    WriteSetting("Mesaj", "Login Yaptığında Mesajları Kontrol Et", "1");
    TFLogin form;
    form.show();
    form.EUserKodu->setText(QStringLiteral("AYLA"));
    form.EUserKoduExit();
    form.ESifre->setText(QString());
    form.ESifre->setFocus();
    form.BtnOkClick();
    QVERIFY(Login().loggedIn);
    bool seen = false;
    for (const auto& s : ui.shown)
        if (s.what == QLatin1String("hint") && s.title == QLatin1String("Mesaj Sistemi")) {
            QCOMPARE(s.text,
                     QString::number(unread) + QStringLiteral(" Adet Okunmamış Mesajınız Var"));
            seen = true;
        }
    QVERIFY(seen);
}

QTEST_MAIN(TstMessages)
#include "tst_messages.moc"
