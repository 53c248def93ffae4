/*
 * Checks that switching the working company database under a running phone window moves everything
 * onto the new database: the call list, the guest card, the menus and where new calls are stored.
 * SecondCompany and makeSecondCompany build a second company on the same engine, as a SQLite file
 * or a PostgreSQL database that is dropped when the test ends. Each test starts the phone, logs a
 * call or registers a watcher, then calls SelectCompanyDatabase followed by SwitchWorkingDatabase.
 * The first test then reopens the first database on its own connection to see what stayed there,
 * and the second checks that an open form stops the switch.
 */
#include "CompanyDatabase.h"
#include "DatabaseSwitch.h"
#include "DbProbe.h"
#include "PhoneFixture.h"
#include "TFSDM.h"

#include <QDialog>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QUuid>
#include <QtTest>

namespace {

// The second company of a test, on the engine of its first one.
struct SecondCompany
{
    DatabaseSettings settings;
    QString pgName;
    // Drops the server database when the test leaves scope, so a PostgreSQL company is removed
    // even when a check fails; a SQLite company leaves pgName empty and nothing is dropped.
    ~SecondCompany()
    {
        if (!pgName.isEmpty())
            TestDatabases::dropPgDatabase(pgName.toLower());
    }
};

void makeSecondCompany(SqlEngine engine, SecondCompany& company)
{
    if (engine == SqlEngine::SQLite) {
        const QString file = CreateDesktopCompany(QStringLiteral("Otel2"));
        company.settings = CompanySettings(SqlEngine::SQLite, {}, {}, {}, file);
        return;
    }
    const auto server = TestDatabases::pgServer();
    // The name joins the process id with the last eight digits of the epoch milliseconds, so
    // separate runs get separate databases; it is lower-cased only when dropped.
    company.pgName = QStringLiteral("KjxSw_%1_%2")
                         .arg(QCoreApplication::applicationPid())
                         .arg(QDateTime::currentMSecsSinceEpoch() % 100000000);
    // The server field carries host and port together as "host,port".
    company.settings = CompanySettings(SqlEngine::PostgreSQL,
                                       QStringLiteral("%1,%2").arg(server.host).arg(server.port),
                                       server.user, server.password, company.pgName);
    const CompanyCreation made = CreateServerCompany(company.settings, company.pgName);
    // A failed QVERIFY2 returns only from this helper, which is why the caller checks
    // QTest::currentTestFailed right after calling it.
    QVERIFY2(made.exists && made.failedBatches == 0, qPrintable(made.firstError));
}

// Returns the captions under the top-level menu whose caption, with & mnemonics removed, equals
// top; empty when no such menu exists.
QStringList menuItems(QMenuBar* bar, const QString& top)
{
    QStringList items;
    for (QAction* a : bar->actions())
        if (a->text().remove(QLatin1Char('&')) == top && a->menu())
            for (QAction* item : a->menu()->actions())
                items << item->text().remove(QLatin1Char('&'));
    return items;
}

} // namespace

class TstPhoneSwitch : public QObject
{
    Q_OBJECT

private slots:
    void switchReopensThePhone_data() { addEngines(); }
    void switchReopensThePhone();
    void refusedWhileAFormIsOpen();
};

void TstPhoneSwitch::switchReopensThePhone()
{
    QFETCH(int, engine);
    TestDatabases::OwnSetupDatabase setup;
    Phone p{SqlEngine(engine)};
    KJX_FIXTURE_OR_SKIP(p.fx);
    QVERIFY(p.start(LineConfig{}));
    const QString firstDatabase = FSDM->DB->database().databaseName();

    // A call on the first company's database: its row is on the card.
    p.sim()->offerCall(kGuestCaller);
    // QTRY_VERIFY keeps the event loop running until the simulated call has been logged and set on
    // the card.
    QTRY_VERIFY(p.w->CurrentCallLogID > 0);
    const int firstCall = p.w->CurrentCallLogID;
    p.sim()->hangup();
    QTRY_COMPARE(p.w->TTAPILOG->recordCount(), 1);

    SecondCompany second;
    makeSecondCompany(SqlEngine(engine), second);
    if (QTest::currentTestFailed())
        return;
    // The company is chosen first and only then switched to; every FSDM->DB check below reads the
    // second database.
    SelectCompanyDatabase(second.settings);
    SwitchWorkingDatabase();

    QVERIFY(FSDM->DB->database().databaseName() != firstDatabase);
    // The call list reads the new database, where no call was made.
    QVERIFY(p.w->TTAPILOG->active());
    QCOMPARE(p.w->TTAPILOG->recordCount(), 0);
    QCOMPARE(scalar(FSDM->DB, QStringLiteral("SELECT COUNT(*) FROM TAPILOG")).toInt(), 0);
    // The card let the first company's call go.
    QCOMPARE(p.w->CurrentCallLogID, 0);
    QVERIFY(!p.w->TMISAFIR->active() || p.w->TMISAFIR->isEmpty());
    // A note saved now reaches no row of either database: it stays on the
    // card with the reason.
    p.w->mAramaNotu->setPlainText(QStringLiteral("ikinci otel notu"));
    // Button2Click saves the note; with no current call row it throws KjxError and leaves the text
    // in the editor.
    QVERIFY_THROWS_EXCEPTION(KjxError, p.w->Button2Click());
    QCOMPARE(p.w->mAramaNotu->toPlainText(), QStringLiteral("ikinci otel notu"));
    QCOMPARE(scalar(FSDM->DB, QStringLiteral("SELECT COUNT(*) FROM TAPILOG")).toInt(), 0);
    // The menus are the new database's.
    QVERIFY(menuItems(p.w->menuBar(), QStringLiteral("Sistem"))
                .contains(QStringLiteral("Veritabanı İşlemleri")));

    // The next call is stored in the new database.
    p.sim()->offerCall(kGuestCaller);
    QTRY_VERIFY(p.w->CurrentCallLogID > 0);
    p.sim()->hangup();
    QCOMPARE(scalar(FSDM->DB, QStringLiteral("SELECT COUNT(*) FROM TAPILOG")).toInt(), 1);

    // Back on the first database: its call is there once, without the note.
    p.w.reset();
    p.fx.stopSharedModule();
    if (SqlEngine(engine) == SqlEngine::SQLite) {
        // A fresh UUID as connection name keeps this connection apart from any registered by the
        // program.
        const QString conn = QUuid::createUuid().toString();
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), conn);
            db.setDatabaseName(firstDatabase);
            QVERIFY(db.open());
            QSqlQuery q(db);
            QVERIFY(q.exec(QStringLiteral("SELECT ID, COALESCE(ARAMANOTU,'') FROM TAPILOG")));
            QVERIFY(q.next());
            QCOMPARE(q.value(0).toInt(), firstCall);
            QCOMPARE(q.value(1).toString(), QString());
            QVERIFY(!q.next());
        }
        // The query and handle went out of scope in the block above, so the connection is no
        // longer in use when it is removed.
        QSqlDatabase::removeDatabase(conn);
    } else {
        QSqlDatabase db =
            TestDatabases::addPgAdminDatabase(QStringLiteral("firstdb"), firstDatabase);
        QVERIFY(db.open());
        {
            QSqlQuery q(db);
            QVERIFY(q.exec(QStringLiteral("SELECT id, COALESCE(aramanotu,'') FROM tapilog")));
            QVERIFY(q.next());
            QCOMPARE(q.value(0).toInt(), firstCall);
            QCOMPARE(q.value(1).toString(), QString());
            QVERIFY(!q.next());
        }
        db.close();
        // The handle is dropped before removeDatabase, so the named connection is no longer
        // referenced when it is removed.
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("firstdb"));
    }
}

void TstPhoneSwitch::refusedWhileAFormIsOpen()
{
    Phone p(SqlEngine::SQLite);
    KJX_FIXTURE_OR_SKIP(p.fx);
    QVERIFY(p.start(LineConfig{}));
    SecondCompany second;
    makeSecondCompany(SqlEngine::SQLite, second);
    const QString before = FSDM->DB->database().databaseName();
    // A watcher standing for a data form that is open.
    QObject owner;
    // The callback returns a reason; while this watcher is registered, SwitchWorkingDatabase
    // throws KjxError carrying that text instead of switching.
    DatabaseSwitch::watch(&owner, [] { return QStringLiteral("Misafir Listesi açık"); }, {});
    SelectCompanyDatabase(second.settings);
    try {
        SwitchWorkingDatabase();
        QFAIL("switched while a form was open");
    } catch (const KjxError& e) {
        QCOMPARE(e.text(), QStringLiteral("Misafir Listesi açık"));
    }
    // After the refusal the old database is still the working one and the call list stays open on
    // it.
    QCOMPARE(FSDM->DB->database().databaseName(), before);
    QVERIFY(p.w->TTAPILOG->active());
}

QTEST_MAIN(TstPhoneSwitch)
#include "tst_phoneswitch.moc"
