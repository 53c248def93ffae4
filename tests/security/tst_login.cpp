/*
 * Exercises the login form TFLogin and what surrounds it with Qt Test. It covers table-driven
 * login outcomes on SQLite and PostgreSQL, the state and main-window labels a login fills in, OK
 * in the code field only moving on, temporary passwords, cancelling through EnsureLoggedIn, and
 * passwords kept out of messages and logs. It also checks that failed logins are recorded and
 * delayed, the delay arithmetic of LoginThrottle, first use on an empty USER table, and the
 * language a user gets. The logIn helper drives the form as a user would and turns a thrown
 * KjxError into the refusal text. Before each test the login state, the interface language
 * (Turkish) and the LoginThrottle singleton are reset, so failures from an earlier test add no
 * delay.
 */
#include "KjxError.h"
#include "Login.h"
#include "LoginThrottle.h"
#include "Logs.h"
#include "Messages.h"
#include "ModalAnswer.h"
#include "Passwords.h"
#include "ProgramFolder.h"
#include "ScriptedUi.h"
#include "SecurityFixture.h"
#include "SettingsStore.h"
#include "SetupDatabase.h"
#include "StartupSequence.h"
#include "TestDatabases.h"
#include "TickingLine.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QSysInfo>

namespace {

// The expected text depends on IsTurkishSystem, so the rows hold on either kind of system.
QString wrongCode()
{
    return IsTurkishSystem() ? QStringLiteral("Kullanıcı Kodu Hatalı !")
                             : QStringLiteral("Wrong User Code !");
}

QString wrongPassword()
{
    return IsTurkishSystem() ? QStringLiteral("Kullanıcı Şifresi Hatalı !")
                             : QStringLiteral("Wrong User Password !");
}

// Types the code and the password and presses OK from the password field;
// gives the refusal's text (empty when the login went through).
QString logIn(TFLogin& form, const QString& code, const QString& password)
{
    form.show();
    form.EUserKodu->setText(code);
    // setText does not fire the handler run when the code field is left, so it is called by hand,
    // before the password is typed.
    form.EUserKoduExit();
    form.ESifre->setText(password);
    // With focus in the password field OK logs in; from the code field it only moves on, as
    // okInCodeFieldOnlyAdvances shows.
    form.ESifre->setFocus();
    try {
        form.BtnOkClick();
    } catch (const KjxError& e) {
        return e.text();
    }
    return {};
}

} // namespace

class TstLogin : public QObject
{
    Q_OBJECT

private slots:
    // The program lends the login the creation of a missing setup database.
    void initTestCase() { RegisterSetupStartupSteps(); }
    void init()
    {
        resetLogin();
        SetInterfaceLanguage(QStringLiteral("tr"));
        LoginThrottle::instance() = LoginThrottle();
    }

    void loginCases_data();
    void loginCases();
    void loginFillsStateAndMainWindow_data();
    void loginFillsStateAndMainWindow();
    void okInCodeFieldOnlyAdvances();
    void temporaryPasswordMustBeChanged();
    void cancelFromThePhoneReturns();
    void passwordsStayOutOfMessages();
    void failedLoginsRecordedAndDelayed_data();
    void failedLoginsRecordedAndDelayed();
    void throttleDelays_data();
    void throttleDelays();
    void firstUseOnlyOnAnEmptyTable_data();
    void firstUseOnlyOnAnEmptyTable();
    void languageOfTheNewUser_data();
    void languageOfTheNewUser();

private:
    // The login opens the language list from the setup database on a server.
    TestDatabases::OwnSetupDatabase m_setup{QStringLiteral("ORVSETUP_L")};
};

void TstLogin::loginCases_data()
{
    addEngineColumn();
    QTest::addColumn<QStringList>("setup");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("refusal");
    QTest::addColumn<int>("level");
    QTest::addColumn<QString>("rightsCode");
    // G is marked a group by YGRUBU 1 and carries level 4, which members with GRUBU 'G' take.
    const QStringList groups = {
        "INSERT INTO [USER] (KODU,ADI,YETKISI,YGRUBU) VALUES ('G','Grup',4,1)",
    };
    struct Case
    {
        const char* name;
        QStringList setup;
        QString code, password, refusal;
        int level;
        QString rights;
    };
    // An empty table with S creates GENEL and S and gives level 7 with rights GENEL. A group's own
    // code and an unknown code are both a wrong code, and passwords keep case. A NULL password
    // matches an empty one. A missing group still gives its name as rights code, but level 0. A
    // user without a group keeps its own YETKISI and code. SKODU is taken as stored, without
    // commas added.
    const QList<Case> cases = {
        {"first use creates GENEL and S", {}, "S", "", "", 7, "GENEL"},
        {"group code", groups, "G", "", wrongCode(), 0, ""},
        {"unknown code", groups, "X", "", wrongCode(), 0, ""},
        {"empty code", groups, "", "", "Kullanıcı Kodunu Giriniz", 0, ""},
        {"password differs in case",
         groups + QStringList{"INSERT INTO [USER] (KODU,SIFRESI,GRUBU) VALUES ('A','Gizli','G')"},
         "A", "gizli", wrongPassword(), 0, ""},
        {"NULL password is empty",
         groups + QStringList{"INSERT INTO [USER] (KODU,GRUBU) VALUES ('A','G')"}, "A", "", "", 4,
         "G"},
        {"group row missing",
         groups + QStringList{"INSERT INTO [USER] (KODU,SIFRESI,GRUBU) VALUES ('B','1','YOK')"},
         "B", "1", "", 0, "YOK"},
        {"own rights without group",
         groups + QStringList{"INSERT INTO [USER] (KODU,YETKISI) VALUES ('C',5)"}, "C", "", "", 5,
         "C"},
        {"quotes and Turkish letters",
         groups + QStringList{"INSERT INTO [USER] (KODU,SIFRESI,GRUBU) VALUES ('Ö''Ş','ğ''İ','G')"},
         "Ö'Ş", "ğ'İ", "", 4, "G"},
        {"branches without framing commas",
         groups + QStringList{"INSERT INTO [USER] (KODU,SKODU,GRUBU) VALUES ('D','A,B','G')"}, "D",
         "", "", 4, "G"},
    };
    for (SqlEngine e : testEngines())
        for (const Case& c : cases)
            QTest::addRow("%s: %s", engineName(e), c.name)
                << int(e) << c.setup << c.code << c.password << c.refusal << c.level << c.rights;
}

void TstLogin::loginCases()
{
    QFETCH(int, engine);
    QFETCH(QStringList, setup);
    QFETCH(QString, code);
    QFETCH(QString, password);
    QFETCH(QString, refusal);
    QFETCH(int, level);
    QFETCH(QString, rightsCode);
    DataFixture fx{SqlEngine(engine)};
    KJX_FIXTURE_OR_SKIP(fx);
    ScriptedUi ui;
    fx.startSharedModule();
    QVERIFY(execAll(setup));
    TFLogin form;
    QCOMPARE(logIn(form, code, password), refusal);
    // On refusal the form stays open, nobody is logged in, and the rows expect level 0 and an
    // empty rights code.
    QCOMPARE(Login().loggedIn, refusal.isEmpty());
    QCOMPARE(form.isVisible(), !refusal.isEmpty());
    QCOMPARE(Login().level, level);
    QCOMPARE(Login().rightsCode, rightsCode);
    if (refusal.isEmpty()) {
        QCOMPARE(Login().userCode, code);
        QCOMPARE(Login().password, password);
    } else {
        QVERIFY(Login().userCode.isEmpty());
    }
    // First use leaves two rows, S and the group GENEL with YGRUBU 1; S is named Supervisor and a
    // message announces the new code.
    if (setup.isEmpty()) {
        QCOMPARE(scalar("SELECT COUNT(*) FROM [USER]").toInt(), 2);
        QCOMPARE(scalar("SELECT YGRUBU FROM [USER] WHERE KODU='GENEL'").toInt(), 1);
        QCOMPARE(Login().userName, QStringLiteral("Supervisor"));
        QCOMPARE(ui.texts("form").value(0),
                 IsTurkishSystem() ? QStringLiteral("İlk Kullanıcı Kodu S Olarak Eklenmiştir !")
                                   : QStringLiteral("As the first User Code \"S\" Added!"));
    }
    if (code == QLatin1String("D"))
        QCOMPARE(Login().allowedBranches, QStringLiteral("A,B"));
    QVERIFY2(ui.texts("error").isEmpty(), qPrintable(ui.texts("error").join('\n')));
}

void TstLogin::loginFillsStateAndMainWindow_data()
{
    addEngineColumn();
    for (SqlEngine e : testEngines())
        QTest::addRow("%s", engineName(e)) << int(e);
}

void TstLogin::loginFillsStateAndMainWindow()
{
    QFETCH(int, engine);
    DataFixture fx{SqlEngine(engine)};
    KJX_FIXTURE_OR_SKIP(fx);
    ScriptedUi ui;
    fx.startSharedModule();
    // The code ../x tests the user folder, SKODU keeps its framing commas, and the unread message
    // for ../x is what the hint counts. GETDATE() is written for both engines.
    QVERIFY(execAll({"INSERT INTO [USER] (KODU,ADI,YETKISI,YGRUBU) VALUES ('G','Grup',3,1)",
                     "INSERT INTO [USER] (KODU,ADI,GRUBU,DIL,GOREVI,SKODU) VALUES "
                     "('../x','Ayla','G','EN','Resepsiyon',',A,')",
                     "INSERT INTO MESAJ (TARIH,GONDEREN,ALAN,MESAJ,OKUNDU) VALUES "
                     "(GETDATE(),'S','../x','Merhaba',0)"}));
    // Turns on the message check the hint below comes from.
    WriteSetting("Mesaj", "Login Yaptığında Mesajları Kontrol Et", "1");
    QMainWindow main;
    main.setObjectName("FMain");
    main.setWindowTitle("KJX Phone");
    // The login is expected to fill these labels, found by their object names, and to retitle the
    // parent window.
    auto* who = new QLabel(&main);
    who->setObjectName("LBLGirisKullanici");
    auto* when = new QLabel(&main);
    when->setObjectName("LBLLoginSaati");
    main.show();

    TFLogin form(&main);
    QCOMPARE(logIn(form, "../x", ""), QString());
    // The title becomes the old title, " - ", the user's name and the code in brackets.
    QCOMPARE(main.windowTitle(), QStringLiteral("KJX Phone - Ayla [../x]"));
    QCOMPARE(who->text(), QStringLiteral("Kullanıcı : ../x"));
    QVERIFY(when->text().startsWith(QStringLiteral("Login Saati : ")));
    QCOMPARE(Login().jobTitle, QStringLiteral("Resepsiyon"));
    QCOMPARE(Login().allowedBranches, QStringLiteral(",A,"));
    // The branch filter stays "1=1" here even though branches ,A, are stored.
    QCOMPARE(Login().branchFilter, QStringLiteral("1=1"));
    // The user's code cannot lead its folder out of Users.
    QCOMPARE(Login().userFolder, ProgramFolder::path() + QStringLiteral("Users/.._x/"));
    QVERIFY(QDir(Login().userFolder).exists());
    // The connection's user is the code followed by the host in brackets: the startup host name if
    // one is set, otherwise the machine's.
    const QString host =
        Startup().hostName.isEmpty() ? QSysInfo::machineHostName() : Startup().hostName;
    QCOMPARE(FSDM->DB->eUserCode(), QStringLiteral("../x (") + host + QLatin1Char(')'));
    QCOMPARE(ui.shown.last().what, QStringLiteral("hint"));
    QCOMPARE(ui.shown.last().title, QStringLiteral("Mesaj Sistemi"));
    QCOMPARE(ui.shown.last().text, QStringLiteral("1 Adet Okunmamış Mesajınız Var"));

    // ERISIM rows are expected only on server engines: STATU 'A' on login and 'P' when the next
    // login form logs the user out.
    const bool server = SqlEngine(engine) != SqlEngine::SQLite;
    QCOMPARE(scalar("SELECT COUNT(*) FROM ERISIM WHERE STATU='A'").toInt(), server ? 1 : 0);
    // Showing the login again logs the user out and records it.
    TFLogin again(&main);
    again.show();
    // The last code is offered again.
    QCOMPARE(again.EUserKodu->text(), QStringLiteral("../x"));
    QVERIFY(!Login().loggedIn);
    QCOMPARE(Login().level, 0);
    QCOMPARE(scalar("SELECT COUNT(*) FROM ERISIM WHERE STATU='P'").toInt(), server ? 1 : 0);
    // The login leaves this update flag at "1".
    QCOMPARE(ReadSetting("Guncelleme", "User Tablosu 4Guncellendi", "0"), QStringLiteral("1"));
    QVERIFY2(ui.texts("error").isEmpty(), qPrintable(ui.texts("error").join('\n')));
}

void TstLogin::okInCodeFieldOnlyAdvances()
{
    DataFixture fx{SqlEngine::SQLite};
    KJX_FIXTURE_OR_SKIP(fx);
    ScriptedUi ui;
    fx.startSharedModule();
    TFLogin form;
    form.show();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    form.EUserKodu->setText("S");
    form.EUserKodu->setFocus();
    // Focus is in the code field, so OK moves focus to the password and logs nobody in.
    form.BtnOkClick();
    QVERIFY(!Login().loggedIn);
    QCOMPARE(form.focusWidget(), form.ESifre);
    // Nothing was created yet: the first-use step comes after.
    QCOMPARE(scalar("SELECT COUNT(*) FROM [USER]").toInt(), 0);
    // Enter in the password field presses OK.
    QTest::keyClick(form.ESifre, Qt::Key_Return);
    // With an empty table, S then logs in by first use.
    QTRY_VERIFY(Login().loggedIn);
}

void TstLogin::temporaryPasswordMustBeChanged()
{
    DataFixture fx{SqlEngine::SQLite};
    KJX_FIXTURE_OR_SKIP(fx);
    ScriptedUi ui;
    fx.startSharedModule();
    // The test expects this login to open the password-change dialog with T filled in. Cancelling
    // it still ends the login without a refusal, and a message says the temporary password must be
    // changed.
    QVERIFY(execAll({"INSERT INTO [USER] (KODU,SIFRESI,YETKISI) VALUES ('T','518',2)"}));
    using Answer = ModalAnswer<TFSifreD>;
    Answer answer([](TFSifreD* d, QStringList& failed) {
        Answer::expect(failed, d->EUser->text() == QStringLiteral("T"), "code shown");
        d->BtnVazgec->click();
    });
    TFLogin form;
    QCOMPARE(logIn(form, "T", "518"), QString());
    QVERIFY2(answer.ok(), qPrintable(answer.failures()));
    QVERIFY(ui.texts("form").contains(
        QStringLiteral("Geçiçi olarak verilmiş şifreyi değiştirmek zorundasınız.")));
}

void TstLogin::cancelFromThePhoneReturns()
{
    DataFixture fx{SqlEngine::SQLite};
    KJX_FIXTURE_OR_SKIP(fx);
    ScriptedUi ui;
    fx.startSharedModule();
    QMainWindow main;
    main.setObjectName("FMain");
    main.show();
    using Answer = ModalAnswer<TFLogin>;
    // Cancel and closing the window both make EnsureLoggedIn return false without a question about
    // ending the program.
    Answer cancel([](TFLogin* f, QStringList&) { f->btnCancel->click(); });
    QVERIFY(!EnsureLoggedIn(&main));
    QVERIFY(cancel.ok());
    // No "the program ends" question, and the phone window is still there.
    QVERIFY(ui.texts("form").isEmpty());
    QVERIFY(main.isVisible());

    Answer closed([](TFLogin* f, QStringList&) { f->close(); });
    QVERIFY(!EnsureLoggedIn(&main));
    QVERIFY(closed.ok());

    // S on an empty table logs in by first use, so EnsureLoggedIn returns true.
    Answer ok([](TFLogin* f, QStringList&) {
        f->EUserKodu->setText("S");
        f->ESifre->setFocus();
        f->BtnOk->click();
    });
    QVERIFY(EnsureLoggedIn(&main));
    QVERIFY(ok.answered());
    // Once logged in, no login is shown again.
    QVERIFY(EnsureLoggedIn(&main));
}

void TstLogin::passwordsStayOutOfMessages()
{
    DataFixture fx{SqlEngine::SQLite};
    KJX_FIXTURE_OR_SKIP(fx);
    ScriptedUi ui;
    fx.startSharedModule();
    QVERIFY(execAll({"INSERT INTO [USER] (KODU,SIFRESI,YETKISI) VALUES ('A','Gizli7',2)"}));
    TFLogin form;
    // "Gizli" is the start of the stored password and must appear in no message and not in the
    // error log file. The quoted code with -- is refused as a wrong code like any other.
    QCOMPARE(logIn(form, "A", "Gizli"), wrongPassword());
    QCOMPARE(logIn(form, "A'--", "x"), wrongCode());
    for (const auto& s : ui.shown)
        QVERIFY2(!s.text.contains(QLatin1String("Gizli")), qPrintable(s.text));
    // The file may be absent, and then only the messages are checked.
    QFile errors(ProgramFolder::path() + QStringLiteral("Errors/ErrorLog.Txt"));
    if (errors.open(QIODevice::ReadOnly))
        QVERIFY(!errors.readAll().contains("Gizli"));
}

void TstLogin::failedLoginsRecordedAndDelayed_data()
{
    addEngineColumn();
    for (SqlEngine e : testEngines())
        QTest::addRow("%s", engineName(e)) << int(e);
}

void TstLogin::failedLoginsRecordedAndDelayed()
{
    QFETCH(int, engine);
    DataFixture fx{SqlEngine(engine)};
    KJX_FIXTURE_OR_SKIP(fx);
    ScriptedUi ui;
    fx.startSharedModule();
    QVERIFY(execAll({"INSERT INTO [USER] (KODU,SIFRESI,YETKISI) VALUES ('K','Dogru1',2)"}));
    TFLogin form;
    // The first kFreeFailures wrong passwords are refused at once. The failure under the unknown
    // code Yok is counted for that code, not for K.
    for (int k = 0; k < LoginThrottle::kFreeFailures; ++k)
        QCOMPARE(logIn(form, "K", QStringLiteral("Yanlis%1").arg(k)), wrongPassword());
    QCOMPARE(logIn(form, "Yok", "Yanlis"), wrongCode());
    // The next answer for K waits; the program (its line, its timers) goes
    // on meanwhile and only the login takes no input.
    bool waitedWithoutInput = false;
    // TickingLine keeps calling back while the delayed answer waits, so the test can see whether
    // the OK button and password field were disabled meanwhile; stop() gives the number of calls.
    TickingLine line([&] {
        waitedWithoutInput =
            waitedWithoutInput || (!form.BtnOk->isEnabled() && !form.ESifre->isEnabled());
    });
    QCOMPARE(logIn(form, "K", "Yanlis9"), wrongPassword());
    const int lineEvents = line.stop();
    QVERIFY(waitedWithoutInput);
    QVERIFY(lineEvents > 0);
    // After the wait, input is enabled again and the refusal comes as usual.
    QVERIFY(form.BtnOk->isEnabled() && form.ESifre->isEnabled());
    QVERIFY(form.isVisible());
    QVERIFY(!Login().loggedIn);
    // Every refusal is in LOG, with the code typed and never a password.
    const QString failures = QStringLiteral(
        "SELECT COUNT(*) FROM LOG WHERE ISLEM='GIRIS HATASI' AND [TABLE]='USER' AND ");
    // Every failure for K is logged with the code in KAYITNO: kFreeFailures plus the delayed one.
    QCOMPARE(scalar(failures + "KAYITNO='K' AND DEGISIKLIK='Kullanıcı Şifresi Hatalı'").toInt(),
             LoginThrottle::kFreeFailures + 1);
    QCOMPARE(scalar(failures + "KAYITNO='Yok' AND DEGISIKLIK='Kullanıcı Kodu Hatalı'").toInt(), 1);
    // None of the wrong passwords, all starting with Yanlis, is in any of the searched columns.
    QCOMPARE(scalar("SELECT COUNT(*) FROM LOG WHERE DEGISIKLIK LIKE '%Yanlis%' OR KAYITNO LIKE "
                    "'%Yanlis%' OR ICERIK1 LIKE '%Yanlis%'")
                 .toInt(),
             0);
}

void TstLogin::throttleDelays_data()
{
    QTest::addColumn<QList<qint64>>("failures");
    QTest::addColumn<QString>("asked");
    QTest::addColumn<qint64>("at");
    QTest::addColumn<bool>("succeeded");
    QTest::addColumn<qint64>("delay");
    // Times are milliseconds of failures by Ali. Four failures add no delay. Five within the last
    // minute give 1000, six give 2000 and seven give 4000, so each extra failure doubles the
    // delay, up to 30000 for twenty. At 70000 only the four failures from 20000 on are within a
    // minute, so there is no delay, and at 60040 fewer than five remain. ALI shares Ali's count,
    // another code has its own, and clear forgets Ali.
    const QList<qint64> five = {0, 10, 20, 30, 40};
    QList<qint64> twenty;
    for (int k = 0; k < 20; ++k)
        twenty << k * 100;
    QTest::newRow("four failures")
        << QList<qint64>{0, 10, 20, 30} << "Ali" << qint64(50) << false << qint64(0);
    QTest::newRow("five within a minute") << five << "Ali" << qint64(50) << false << qint64(1000);
    QTest::newRow("six") << (five + QList<qint64>{45}) << "Ali" << qint64(50) << false
                         << qint64(2000);
    QTest::newRow("seven") << (five + QList<qint64>{45, 48}) << "Ali" << qint64(50) << false
                           << qint64(4000);
    QTest::newRow("grows up to a bound")
        << twenty << "Ali" << qint64(2000) << false << qint64(30000);
    QTest::newRow("spread over more than a minute") << QList<qint64>{0, 20000, 40000, 60000, 61000}
                                                    << "Ali" << qint64(70000) << false << qint64(0);
    QTest::newRow("a minute later") << five << "Ali" << qint64(60040) << false << qint64(0);
    QTest::newRow("case of the code") << five << "ALI" << qint64(50) << false << qint64(1000);
    QTest::newRow("another code") << five << "Veli" << qint64(50) << false << qint64(0);
    QTest::newRow("a success forgets") << five << "Ali" << qint64(50) << true << qint64(0);
}

void TstLogin::throttleDelays()
{
    QFETCH(QList<qint64>, failures);
    QFETCH(QString, asked);
    QFETCH(qint64, at);
    QFETCH(bool, succeeded);
    QFETCH(qint64, delay);
    // A fresh throttle, not the singleton, fed explicit times, so nothing actually waits.
    LoginThrottle t;
    for (qint64 when : failures)
        t.recordFailure(QStringLiteral("Ali"), when);
    if (succeeded)
        t.clear(QStringLiteral("Ali"));
    QCOMPARE(t.delayMs(asked, at), delay);
}

void TstLogin::firstUseOnlyOnAnEmptyTable_data()
{
    QTest::addColumn<QStringList>("setup");
    QTest::addColumn<bool>("firstUse");
    QTest::newRow("empty table") << QStringList() << true;
    // A row that cannot be read makes the check itself fail.
    QTest::newRow("check fails")
        << QStringList{"INSERT INTO [USER] (KODU,SIFRESI,YETKISI) VALUES ('A','Gizli',7)",
                       "ALTER TABLE [USER] ADD COLUMN BOZUK AS "
                       "(CASE WHEN KODU='A' THEN json_extract('bozuk','$') END)"}
        << false;
}

void TstLogin::firstUseOnlyOnAnEmptyTable()
{
    QFETCH(QStringList, setup);
    QFETCH(bool, firstUse);
    DataFixture fx{SqlEngine::SQLite};
    KJX_FIXTURE_OR_SKIP(fx);
    ScriptedUi ui;
    fx.startSharedModule();
    QVERIFY(execAll(setup));
    TFLogin form;
    // In the failing row the USER table is not empty and must not be taken as empty. The login is
    // refused with the check's error text, which names JSON, and no S is created.
    const QString refusal = logIn(form, "S", "");
    QCOMPARE(refusal.isEmpty(), firstUse);
    QCOMPARE(Login().loggedIn, firstUse);
    QCOMPARE(scalar("SELECT COUNT(*) FROM [USER] WHERE KODU='S'").toInt(), firstUse ? 1 : 0);
    if (!firstUse)
        QVERIFY2(refusal.contains(QLatin1String("JSON"), Qt::CaseInsensitive), qPrintable(refusal));
}

void TstLogin::languageOfTheNewUser_data()
{
    addEngineColumn();
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("language");
    for (SqlEngine e : testEngines()) {
        // stored is spliced into the SQL as is, hence the NULL and quoted forms.
        QTest::addRow("%s: none stored", engineName(e)) << int(e) << "NULL"
                                                        << "tr";
        QTest::addRow("%s: TR stored", engineName(e)) << int(e) << "'TR'"
                                                      << "tr";
        QTest::addRow("%s: DE stored", engineName(e)) << int(e) << "'DE'"
                                                      << "DE";
    }
}

void TstLogin::languageOfTheNewUser()
{
    QFETCH(int, engine);
    QFETCH(QString, stored);
    QFETCH(QString, language);
    DataFixture fx{SqlEngine(engine)};
    KJX_FIXTURE_OR_SKIP(fx);
    ScriptedUi ui;
    fx.startSharedModule();
    QVERIFY(execAll({"INSERT INTO [USER] (KODU,YETKISI,DIL) VALUES ('A',2,'EN')",
                     "INSERT INTO [USER] (KODU,YETKISI,DIL) VALUES ('B',2," + stored + ")"}));
    // A logs in first with EN, so B's login must set the language itself. With nothing or TR
    // stored the result is tr, not A's EN, and DE stays as stored.
    TFLogin first;
    QCOMPARE(logIn(first, "A", ""), QString());
    QCOMPARE(Login().languageCode, QStringLiteral("EN"));
    TFLogin next;
    QCOMPARE(logIn(next, "B", ""), QString());
    QCOMPARE(Login().languageCode, language);
    // Any language other than tr counts as non-Turkish.
    QCOMPARE(Login().nonTurkish, language != QLatin1String("tr"));
}

QTEST_MAIN(TstLogin)
#include "tst_login.moc"
