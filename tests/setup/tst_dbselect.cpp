/*
 * Tests the database selection form TFDYSec and its startup path. When a server is configured
 * without a name, startup shows the form or fails, depending on whether ChooseDatabaseAtStart was
 * called. Selecting another desktop file switches the shared connection and confirms the user
 * against that file's password. The form refuses while another form is open and checks the server
 * page fields. The menu command needs level 7 and no other open form. init resets the startup
 * step, the login and the throttle before each case, and ScriptedUi with ModalAnswer answer the
 * modal dialogs.
 */
#include "CompanyDatabase.h"
#include "DataFixture.h"
#include "IniFile.h"
#include "KjxError.h"
#include "Login.h"
#include "LoginState.h"
#include "LoginThrottle.h"
#include "ModalAnswer.h"
#include "ProgramFolder.h"
#include "ScriptedUi.h"
#include "StartupSequence.h"
#include "TFDYSec.h"
#include "TFSDM.h"
#include "TestDatabases.h"

#include <QButtonGroup>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>
#include <QtTest>

namespace {

// Empty when the file cannot be read.
QByteArray iniBytes()
{
    QFile f(ProgramFolder::path() + QStringLiteral("Database.Ini"));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void setIni(const QString& section, const QString& key, const QString& value)
{
    IniFile(ProgramFolder::path() + QStringLiteral("Database.Ini")).setValue(section, key, value);
}

// The login state is reset first, so nothing from an earlier case is kept.
void logInAs(const QString& code, const QString& password, int level)
{
    LoginState& login = Login();
    login = LoginState();
    login.loggedIn = true;
    login.userCode = code;
    login.rightsCode = QStringLiteral("GENEL");
    login.password = password;
    login.level = level;
}

// A user row written straight into a desktop database file.
void addUser(const QString& file, const QString& code, const QVariant& password)
{
    const QString conn = QUuid::createUuid().toString();
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), conn);
        db.setDatabaseName(file);
        QVERIFY(db.open());
        QSqlQuery q(db);
        q.prepare(QStringLiteral("INSERT INTO [USER] (KODU,ADI,YETKISI,GRUBU,YGRUBU,SIFRESI) "
                                 "VALUES (?,'Supervisor',7,'GENEL',0,?)"));
        q.addBindValue(code);
        q.addBindValue(password);
        QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
    }
    QSqlDatabase::removeDatabase(conn);
}

// Needs an exact match of the item text. It returns false and leaves the selection unchanged when
// the name is not listed.
bool selectFile(TFDYSec& form, const QString& name)
{
    const QList<QListWidgetItem*> found = form.FileList->findItems(name, Qt::MatchExactly);
    if (found.isEmpty())
        return false;
    form.FileList->setCurrentItem(found.first());
    return true;
}

} // namespace

class TstDbSelect : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void startWithoutServerOpensTheSelection_data();
    void startWithoutServerOpensTheSelection();
    void selectSwitchesAndConfirmsTheUser_data();
    void selectSwitchesAndConfirmsTheUser();
    void refusedWhileAFormIsOpen();
    void serverPageRefusals_data();
    void serverPageRefusals();
    void menuOpensForAnAdministratorOnly_data();
    void menuOpensForAnAdministratorOnly();
};

// Runs before each data row.
void TstDbSelect::init()
{
    StartupSteps().chooseDatabase = {};
    Login() = LoginState();
    // Refusals of earlier cases never delay a later one's login.
    LoginThrottle::instance().clear(QStringLiteral("S"));
}

void TstDbSelect::startWithoutServerOpensTheSelection_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("a desktop file chosen") << "chosen";
    QTest::newRow("cancelled") << "cancelled";
    QTest::newRow("shell command: no selection") << "shell";
}

void TstDbSelect::startWithoutServerOpensTheSelection()
{
    QFETCH(QString, how);
    DataFixture fx{SqlEngine::SQLite};
    KJX_FIXTURE_OR_SKIP(fx);
    ScriptedUi ui;
    // A server asked for, none named.
    setIni(QStringLiteral("Database"), QStringLiteral("SQL Server 2000"), QStringLiteral("1"));
    // Without this call (the shell case), startup must fail rather than show the form.
    if (how != QLatin1String("shell"))
        ChooseDatabaseAtStart();
    ui.formAnswers.enqueue(true);
    // Runs when the form is shown. It checks the configured type and the focused edit, then either
    // cancels, or switches to the desktop page and picks the demo file.
    ModalAnswer<TFDYSec> answer([&](TFDYSec* form, QStringList& failures) {
        ModalAnswer<TFDYSec>::expect(failures, form->databaseType() == TFDYSec::SqlServer,
                                     QStringLiteral("the configured type is shown"));
        ModalAnswer<TFDYSec>::expect(failures, form->focusWidget() == form->ESQLServerName,
                                     QStringLiteral("the empty server edit has the focus"));
        if (how == QLatin1String("cancelled")) {
            form->btnCancel->click();
            return;
        }
        form->RGDBTypeButtons->button(TFDYSec::Desktop)->click();
        ModalAnswer<TFDYSec>::expect(failures, selectFile(*form, QStringLiteral("ORVANIX.db")),
                                     QStringLiteral("the demo file is listed"));
        form->btnSelect->click();
    });
    // Choosing the demo file opens it and writes 0 for the server switch. Cancelling throws
    // StartupCancelled. In the shell case the form is never shown.
    if (how == QLatin1String("chosen")) {
        TFSDM* fsdm = fx.startSharedModule();
        QVERIFY2(answer.ok(), qPrintable(answer.failures()));
        QVERIFY(fsdm->DB->database().databaseName().endsWith(QLatin1String("/DB/ORVANIX.db")));
        QCOMPARE(IniFile(ProgramFolder::path() + QStringLiteral("Database.Ini"))
                     .value(QStringLiteral("Database"), QStringLiteral("SQL Server 2000")),
                 QStringLiteral("0"));
    } else if (how == QLatin1String("cancelled")) {
        QVERIFY_THROWS_EXCEPTION(StartupCancelled, fx.startSharedModule());
        QVERIFY2(answer.ok(), qPrintable(answer.failures()));
    } else {
        try {
            fx.startSharedModule();
            QFAIL("started without a database");
        } catch (const StartupError& e) {
            QVERIFY2(e.text().contains(QLatin1String("No database is configured")),
                     qPrintable(e.text()));
        }
        QVERIFY(!answer.answered());
    }
}

// The logged-in user has "sifre1". The same password in the new file keeps them in. A different or
// NULL password shows the login dialog, which is cancelled, leaving them logged out.
void TstDbSelect::selectSwitchesAndConfirmsTheUser_data()
{
    QTest::addColumn<QVariant>("passwordThere");
    QTest::addColumn<bool>("loginShown");
    QTest::newRow("same password") << QVariant(QStringLiteral("sifre1")) << false;
    QTest::newRow("another password there") << QVariant(QStringLiteral("baska")) << true;
    // An empty stored password does not let in a user who has one.
    QTest::newRow("no password there") << QVariant(QString()) << true;
}

void TstDbSelect::selectSwitchesAndConfirmsTheUser()
{
    QFETCH(QVariant, passwordThere);
    QFETCH(bool, loginShown);
    DataFixture fx{SqlEngine::SQLite};
    KJX_FIXTURE_OR_SKIP(fx);
    ScriptedUi ui;
    TFSDM* fsdm = fx.startSharedModule();
    const QString file = CreateDesktopCompany(QStringLiteral("Otel2"));
    addUser(ProgramFolder::path() + QStringLiteral("DB/") + file, QStringLiteral("S"),
            passwordThere.toString().isEmpty() ? QVariant() : passwordThere);
    logInAs(QStringLiteral("S"), QStringLiteral("sifre1"), 7);

    TFDYSec form;
    form.show();
    QCOMPARE(form.databaseType(), int(TFDYSec::Desktop));
    QVERIFY(selectFile(form, file));
    ui.formAnswers.enqueue(true);
    ModalAnswer<TFLogin> login([](TFLogin* l, QStringList&) { l->btnCancel->click(); }, 3000);
    // Switches the shared connection in every row. Only the login outcome depends on the stored
    // password, and rights are enforced in every row.
    form.BtnSelectClick();
    QVERIFY(fsdm->DB->database().databaseName().endsWith(QLatin1String("/DB/Otel2.db")));
    QCOMPARE(form.result(), int(QDialog::Accepted));
    QCOMPARE(login.answered(), loginShown);
    QCOMPARE(Login().loggedIn, !loginShown);
    QVERIFY(Login().rightsEnforced);
}

void TstDbSelect::refusedWhileAFormIsOpen()
{
    DataFixture fx{SqlEngine::SQLite};
    KJX_FIXTURE_OR_SKIP(fx);
    ScriptedUi ui;
    TFSDM* fsdm = fx.startSharedModule();
    RegisterSetupForms();
    const QString file = CreateDesktopCompany(QStringLiteral("Otel2"));
    // An open dialog with a title stands for another form, and the refusal must name it.
    QDialog guests;
    guests.setWindowTitle(QStringLiteral("Misafir Listesi"));
    guests.show();
    const QByteArray before = iniBytes();
    TFDYSec form;
    form.show();
    QVERIFY(selectFile(form, file));
    ui.formAnswers.enqueue(true);
    try {
        form.BtnSelectClick();
        QFAIL("switched while a form was open");
    } catch (const KjxError& e) {
        QVERIFY2(e.text().contains(QLatin1String("Misafir Listesi")), qPrintable(e.text()));
    }
    // The refusal leaves the ini bytes and the open demo database as they were.
    QCOMPARE(iniBytes(), before);
    QVERIFY(fsdm->DB->database().databaseName().endsWith(QLatin1String("/DB/ORVANIX.db")));
    guests.hide();
}

void TstDbSelect::serverPageRefusals_data()
{
    QTest::addColumn<QString>("server");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("action");
    QTest::addColumn<QStringList>("texts");
    // An empty expected text means any non-empty message is accepted, as for the unreachable
    // server.
    QTest::newRow("show without a server")
        << ""
        << "sa"
        << "show"
        << QStringList{"Please Enter Server Name or IP Address",
                       "Lütfen SQL Server Adını veya IP Adresini Giriniz"};
    // A user of only blanks counts as missing.
    QTest::newRow("show without a user")
        << "127.0.0.1,1"
        << " "
        << "show"
        << QStringList{"Please Enter SQL User Name and Password",
                       "Lütfen SQL Server Kullanıcı Kodunu ve Şifresini Giriniz."};
    QTest::newRow("select without a server")
        << ""
        << "sa"
        << "select" << QStringList{"Önce Server Adını Yazınız"};
    QTest::newRow("select without a user") << "127.0.0.1,1"
                                           << ""
                                           << "select" << QStringList{"Önce User Adını Yazınız"};
    QTest::newRow("select without the list")
        << "127.0.0.1,1"
        << "sa"
        << "select" << QStringList{"Önce Databaseleri Seçiniz"};
    QTest::newRow("unreachable server") << "127.0.0.1,1"
                                        << "sa"
                                        << "show" << QStringList{""};
    QTest::newRow("create on an unreachable server") << "127.0.0.1,1"
                                                     << "sa"
                                                     << "create" << QStringList{""};
}

void TstDbSelect::serverPageRefusals()
{
    QFETCH(QString, server);
    QFETCH(QString, user);
    QFETCH(QString, action);
    QFETCH(QStringList, texts);
    DataFixture fx{SqlEngine::SQLite};
    KJX_FIXTURE_OR_SKIP(fx);
    ScriptedUi ui;
    TFDYSec form;
    form.setAtStart(true);
    form.show();
    // (Showing reads the connection settings, which writes their defaults.)
    const QByteArray before = iniBytes();
    form.RGDBTypeButtons->button(TFDYSec::PostgreSQL)->click();
    form.ESQLServerName->setText(server);
    form.ESQLServerUser->setText(user);
    form.EDBName->setText(QStringLiteral("Otel3"));
    try {
        if (action == QLatin1String("show"))
            form.BtnShowDBsClick();
        else if (action == QLatin1String("select"))
            form.BtnSelectClick();
        else
            form.BtnCreateClick();
        QFAIL("no refusal");
    } catch (const KjxError& e) {
        bool matched = false;
        // Passes when the message equals any listed text, or is non-empty for an empty entry.
        for (const QString& t : texts)
            matched = matched || (t.isEmpty() ? !e.text().isEmpty() : e.text() == t);
        QVERIFY2(matched, qPrintable(e.text()));
    }
    // After a refusal the database list stays empty, the ini is unchanged and the form stays open.
    QCOMPARE(form.DBList->count(), 0);
    QCOMPARE(iniBytes(), before);
    QVERIFY(form.isVisible());
}

void TstDbSelect::menuOpensForAnAdministratorOnly_data()
{
    QTest::addColumn<int>("level");
    QTest::addColumn<bool>("formOpen");
    QTest::addColumn<bool>("opens");
    // Level 5 is refused with "Yetki Seviyeni Yetersiz !". Level 7 is refused while "Gelen
    // Aramalar" is open, with its title in the message. Otherwise the form opens and is cancelled.
    QTest::newRow("level 5") << 5 << false << false;
    QTest::newRow("level 7 with a form open") << 7 << true << false;
    QTest::newRow("level 7") << 7 << false << true;
}

void TstDbSelect::menuOpensForAnAdministratorOnly()
{
    QFETCH(int, level);
    QFETCH(bool, formOpen);
    QFETCH(bool, opens);
    DataFixture fx{SqlEngine::SQLite};
    KJX_FIXTURE_OR_SKIP(fx);
    ScriptedUi ui;
    fx.startSharedModule();
    logInAs(QStringLiteral("S"), QString(), level);
    QDialog other;
    other.setWindowTitle(QStringLiteral("Gelen Aramalar"));
    if (formOpen)
        other.show();
    ModalAnswer<TFDYSec> answer([](TFDYSec* f, QStringList&) { f->btnCancel->click(); }, 3000);
    bool refused = false;
    try {
        OpenDatabaseOperations();
    } catch (const KjxError& e) {
        refused = true;
        QVERIFY2(e.text() == QLatin1String("Yetki Seviyeni Yetersiz !") ||
                     e.text().contains(QLatin1String("Gelen Aramalar")),
                 qPrintable(e.text()));
    }
    // The form was shown exactly when no refusal was thrown.
    QCOMPARE(refused, !opens);
    QCOMPARE(answer.answered(), opens);
}

QTEST_MAIN(TstDbSelect)
#include "tst_dbselect.moc"
