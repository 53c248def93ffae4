/*
 * Checks how the program names, creates, seeds and upgrades its separate setup database, and how
 * start-up steps use it. Each database test builds a DataFixture for PostgreSQL or SQLite, starts
 * the shared module, and then watches two things: the statements sent, through StatementRecorder,
 * and the boxes the program would show, through ScriptedUi. initTestCase points KJX_SETUP_DATABASE
 * at a name of this run. The PostgreSQL tests that make the database drop it before and after, so
 * each starts from none. Tests that register start-up steps put StartupSteps() back to a default
 * StartupHooks(), so later tests run without them.
 */
#include "Currency.h"
#include "DataFixture.h"
#include "DbProbe.h"
#include "IniFile.h"
#include "ScriptedUi.h"
#include "SettingsStore.h"
#include "SetupDatabase.h"
#include "SqlLiterals.h"
#include "StartupSequence.h"
#include "TFSDM.h"
#include "TestDatabases.h"

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

namespace {

// This run's own setup database, so that runs sharing the server never
// meet (every program started on the server creates ORVANIXSETUP).
const QString& setupName()
{
    // Built once, on the first call, from the process id and the last six digits of the
    // millisecond clock; the static keeps every later call in the run returning the same name.
    // Example: pid 4321 at a clock ending in 123456 gives ORVSETUP_S4321_123456.
    static const QString name = QStringLiteral("ORVSETUP_S%1_%2")
                                    .arg(QCoreApplication::applicationPid())
                                    .arg(QDateTime::currentMSecsSinceEpoch() % 1000000);
    return name;
}

bool dropSetupDatabase()
{
    // Runs on the postgres maintenance database, since a database cannot be dropped while
    // connected to it. IF EXISTS lets it succeed when there is none, and WITH (FORCE) ends
    // sessions still open on it, which would otherwise make the drop fail.
    return TestDatabases::pgExec(
        QStringLiteral("postgres"),
        {QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(setupName().toLower())});
}

} // namespace

class TstSetupDb : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void nameComesFromEnvironment_data();
    void nameComesFromEnvironment();
    void createdAndSeededOnce();
    void refusedCreationIsShown();
    void loginWithoutRightsOnTheMaintenanceDatabase();
    void desktopDatabaseHasNone();
    void startupCurrencySteps();
    void programStartCreatesIt();
};

void TstSetupDb::initTestCase()
{
    // Set before any test, so every SetupDatabaseName() call in the code under test sees this
    // run's name; nameComesFromEnvironment changes it only briefly.
    qputenv("KJX_SETUP_DATABASE", setupName().toLatin1());
}

void TstSetupDb::nameComesFromEnvironment_data()
{
    QTest::addColumn<QByteArray>("configured");
    QTest::addColumn<QString>("expected");
    // An unset variable, a value with statement characters and one starting with a digit all give
    // the default name; only a plain identifier is taken as it is.
    QTest::newRow("none") << QByteArray() << "ORVANIXSETUP";
    QTest::newRow("plain name") << QByteArray("ORV_SETUP2") << "ORV_SETUP2";
    QTest::newRow("statement in the name")
        << QByteArray("X]; DROP DATABASE OTEL; --") << "ORVANIXSETUP";
    QTest::newRow("leading digit") << QByteArray("1SETUP") << "ORVANIXSETUP";
}

void TstSetupDb::nameComesFromEnvironment()
{
    QFETCH(QByteArray, configured);
    QFETCH(QString, expected);
    if (configured.isEmpty())
        qunsetenv("KJX_SETUP_DATABASE");
    else
        qputenv("KJX_SETUP_DATABASE", configured);
    const QString name = SetupDatabaseName();
    // Put back before comparing: a failing QCOMPARE returns at once, and the changed variable
    // would then reach the tests that follow.
    qputenv("KJX_SETUP_DATABASE", setupName().toLatin1());
    QCOMPARE(name, expected);
}

void TstSetupDb::createdAndSeededOnce()
{
    DataFixture fx{SqlEngine::PostgreSQL};
    KJX_FIXTURE_OR_SKIP(fx);
    ScriptedUi ui;
    // Dropped first so EnsureSetupDatabase has to create it rather than find one from an earlier
    // run.
    QVERIFY(dropSetupDatabase());
    QDir().mkpath(fx.programFolder() + QStringLiteral("LANG"));
    // A seeding script in the program's LANG folder, with GO between statements; the TRANSLATION
    // check below shows that the seeding runs it.
    QFile script(fx.programFolder() + QStringLiteral("LANG/LANGSENT.sql"));
    QVERIFY(script.open(QIODevice::WriteOnly));
    script.write("INSERT INTO LANGSENT (LANGSENTID,FORMNAME,COMPNAME,LANGSENT) VALUES "
                 "(7,'FMAIN','Button1','KAYDET')\nGO\n"
                 "INSERT INTO LANGSENTD (LANGSENTID,LANGCODE,TRANSLATION,CTYPE) VALUES "
                 "(7,'EN','Save',0)\nGO\n");
    script.close();
    TFSDM* fsdm = fx.startSharedModule();
    ui.clear();
    {
        // The CREATE goes over the main connection, as this recorder sees it, in bracket-quoted
        // form with the collation named.
        StatementRecorder onDb(fsdm->DB);
        EnsureSetupDatabase();
        QVERIFY(onDb.statements.contains(QStringLiteral("CREATE DATABASE [") + setupName() +
                                         QStringLiteral("] COLLATE Turkish_CI_AS")));
    }
    QCOMPARE(ui.shown.size(), 0);
    QVERIFY(SetupDatabaseExists());
    TOrvanixDB* setup = fsdm->DBSetup;
    QCOMPARE(column0(setup, QStringLiteral("SELECT LANGCODE FROM LANGCODE")),
             QStringList({"TR", "EN", "DE", "NL", "FR", "RU", "IT", "AR"}));
    QCOMPARE(column0(setup, QStringLiteral("SELECT LANGNAME FROM LANGCODE WHERE LANGCODE='TR'")),
             QStringList(QStringLiteral("TURKCE")));
    QCOMPARE(column0(setup, QStringLiteral("SELECT constraint_name FROM "
                                           "information_schema.table_constraints WHERE "
                                           "table_schema = current_schema() AND constraint_type IN "
                                           "('PRIMARY KEY','UNIQUE') ORDER BY "
                                           "constraint_name")),
             QStringList({"ix_langsent", "ix_langsentd", "pk_langcode", "pk_langsent",
                          "pk_langsentd", "pk_sayaclar"}));
    QCOMPARE(column0(setup, QStringLiteral("SELECT TRANSLATION FROM LANGSENTD WHERE LANGSENTID=7")),
             QStringList(QStringLiteral("Save")));
    QCOMPARE(
        column0(setup, QStringLiteral("SELECT SIRANO FROM SAYACLAR WHERE TABLENAME='LANGSENT'")),
        QStringList(QStringLiteral("17")));
    // LANGSENTD numbers its rows itself.
    QVERIFY(setup->execCommand(
        QStringLiteral("INSERT INTO LANGSENTD (LANGSENTID,LANGCODE,TRANSLATION,CTYPE) VALUES "
                       "(7,'DE','Speichern',0)")));

    // Free messages are looked up by their text.
    QCOMPARE(column0(setup, QStringLiteral("SELECT indexname FROM pg_indexes WHERE "
                                           "indexname='ix_langsent_text'")),
             QStringList(QStringLiteral("ix_langsent_text")));

    // Present now: a second start changes nothing on either connection.
    {
        // On the main connection only DDL must be absent, so queries that look for the database
        // are allowed; on the setup connection nothing may be sent at all.
        StatementRecorder onDb(fsdm->DB);
        StatementRecorder onSetup(fsdm->DBSetup);
        EnsureSetupDatabase();
        QCOMPARE(onDb.ddl(), QStringList());
        QCOMPARE(onSetup.statements, QStringList());
    }
    // A setup database made before the text index gets it at the next start.
    execOrFail(setup, QStringLiteral("DROP INDEX IX_LANGSENT_TEXT"));
    // Resetting this setting to 0 makes the next EnsureSetupDatabase run the index step again even
    // though the database exists; left as it was, the dropped index would stay missing.
    WriteSetting(QStringLiteral("Guncelleme ORVANIXSETUP"), QStringLiteral("IX_LANGSENT_TEXT"),
                 QStringLiteral("0"));
    EnsureSetupDatabase();
    QCOMPARE(column0(setup, QStringLiteral("SELECT indexname FROM pg_indexes WHERE "
                                           "indexname='ix_langsent_text'")),
             QStringList(QStringLiteral("ix_langsent_text")));
    QCOMPARE(ui.shown.size(), 0);
    fx.stopSharedModule();
    QVERIFY(dropSetupDatabase());
}

void TstSetupDb::refusedCreationIsShown()
{
    DataFixture fx{SqlEngine::PostgreSQL};
    KJX_FIXTURE_OR_SKIP(fx);
    ScriptedUi ui;
    QVERIFY(dropSetupDatabase());
    // The main database's name from the fixture's Database.Ini, which the limited role below is
    // set up on.
    const QString database =
        IniFile(fx.programFolder() + QStringLiteral("Database.Ini"))
            .value(QStringLiteral("SQL Server Params"), QStringLiteral("Database Name"));
    fx.startSharedModule();
    fx.stopSharedModule();
    const TestDatabases::LimitedRole role(database, QStringLiteral("NOCREATEDB"));
    QVERIFY2(role.ok(), qPrintable(role.error()));
    // From here the shared module connects as a role with NOCREATEDB, so the server refuses the
    // CREATE DATABASE.
    fx.loginAs(role.name());
    fx.startSharedModule();
    ui.clear();
    EnsureSetupDatabase();
    const QStringList forms = ui.texts(QStringLiteral("form"));
    QCOMPARE(forms.size(), 1);
    // The one box names this run's setup database and carries the server's own error text, checked
    // below for its permission denied part.
    QVERIFY2(forms.first().startsWith(QStringLiteral("Can not create ") + setupName() +
                                      QStringLiteral(" Database. ")),
             qPrintable(forms.first()));
    QVERIFY(forms.first().contains(QStringLiteral("permission denied")));
    QVERIFY(ui.texts(QStringLiteral("exception")).isEmpty());
    // Told once: no further box of a database that is not there.
    QVERIFY2(ui.texts(QStringLiteral("error")).isEmpty(),
             qPrintable(ui.texts(QStringLiteral("error")).join('\n')));
    QVERIFY(!SetupDatabaseExists());
    fx.stopSharedModule();
}

void TstSetupDb::loginWithoutRightsOnTheMaintenanceDatabase()
{
    DataFixture fx{SqlEngine::PostgreSQL};
    KJX_FIXTURE_OR_SKIP(fx);
    ScriptedUi ui;
    const QString database =
        IniFile(fx.programFolder() + QStringLiteral("Database.Ini"))
            .value(QStringLiteral("SQL Server Params"), QStringLiteral("Database Name"));
    fx.startSharedModule();
    // Made first under the full login, so the limited role only has to find it.
    EnsureSetupDatabase();
    QVERIFY(SetupDatabaseExists());
    fx.stopSharedModule();
    // A login that can create nothing in the maintenance database (as any
    // login but its owner since PostgreSQL 15; here it finds no schema to
    // create in, whatever an earlier program left there).
    const TestDatabases::LimitedRole role(
        database, QStringLiteral("NOCREATEDB"),
        {QStringLiteral("ALTER ROLE %1 IN DATABASE postgres SET search_path = ''")});
    QVERIFY2(role.ok(), qPrintable(role.error()));
    fx.loginAs(role.name());
    fx.startSharedModule();
    ui.clear();
    // Checked before EnsureSetupDatabase to show that finding the database works under this role
    // too.
    QVERIFY(SetupDatabaseExists());
    EnsureSetupDatabase();
    // Nothing beyond the status bar may be shown: with the database already there, no step that
    // needs rights on the maintenance database may report a failure.
    QVERIFY2(ui.beyondStatusBar().isEmpty(), qPrintable(ui.beyondStatusBar().join('\n')));
    fx.stopSharedModule();
    QVERIFY(dropSetupDatabase());
}

void TstSetupDb::desktopDatabaseHasNone()
{
    DataFixture fx{SqlEngine::SQLite};
    KJX_FIXTURE_OR_SKIP(fx);
    ScriptedUi ui;
    TFSDM* fsdm = fx.startSharedModule();
    StatementRecorder onDb(fsdm->DB);
    // With SQLite there is no setup database: not one statement goes to the main connection and no
    // box is shown.
    EnsureSetupDatabase();
    QCOMPARE(onDb.statements, QStringList());
    QVERIFY(ui.shown.isEmpty());
}

void TstSetupDb::startupCurrencySteps()
{
    DataFixture fx{SqlEngine::SQLite};
    KJX_FIXTURE_OR_SKIP(fx);
    ScriptedUi ui;
    TFSDM* fsdm = fx.startSharedModule();
    // Adds the setup steps to StartupSteps(), which RunStartupSequence runs; they are taken off
    // again at the end.
    RegisterSetupStartupSteps();
    QVERIFY(fsdm->DB->execCommand(QStringLiteral("DELETE FROM DOVIZ")));
    // Today's rate and tomorrow's, so the start-up finds one across midnight.
    for (const QDate day : {QDate::currentDate(), QDate::currentDate().addDays(1)})
        QVERIFY(fsdm->DB->execCommand(
            QStringLiteral("INSERT INTO DOVIZISL (TARIH,KODU,KUR1,KUR2,KUR3,KUR4) VALUES (") +
            SqlDateLiteral(SqlEngine::SQLite, day) + QStringLiteral(",'EURO',1,2,35.5,4)")));
    // The home code is written in lower case; the check below expects TRY, so the start-up
    // upper-cases it.
    WriteSetting(QStringLiteral("TL"), QStringLiteral("TL Kodu"), QStringLiteral("try"));
    WriteSetting(QStringLiteral("TL"), QStringLiteral("Ana Para Birimi"), QStringLiteral("EURO"));
    WriteSetting(QStringLiteral("TL"), QStringLiteral("TL Std Kusurat"), QStringLiteral("3"));
    Startup() = StartupValues();
    RunStartupSequence(*fsdm);
    QVERIFY(ui.texts(QStringLiteral("exception")).isEmpty());
    QCOMPARE(Startup().homeCurrencyCode, QStringLiteral("TRY"));
    QCOMPARE(Startup().mainCurrencyCode, QStringLiteral("EURO"));
    // 35.5 is the KUR3 column of the rows inserted above; GetRate in tst_words also reads KUR3
    // when it is given no rate type.
    QCOMPARE(Startup().mainCurrencyRate, 35.5);
    QCOMPARE(Startup().moneyDecimals, 3);
    QCOMPARE(column0(fsdm->DB, QStringLiteral("SELECT KODU || '/' || ADI FROM DOVIZ")),
             QStringList(QStringLiteral("TRY/TURK LIRASI")));
    StartupSteps() = StartupHooks();
}

void TstSetupDb::programStartCreatesIt()
{
    DataFixture fx{SqlEngine::PostgreSQL};
    KJX_FIXTURE_OR_SKIP(fx);
    ScriptedUi ui;
    QVERIFY(dropSetupDatabase());
    // Registered before the start, so starting the shared module itself runs the setup step and
    // creates the database.
    RegisterSetupStartupSteps();
    fx.startSharedModule();
    // Put back right after the start, before any check that could end the test, so later tests
    // start without these steps.
    StartupSteps() = StartupHooks();
    QCOMPARE(ui.shown.size(), 0);
    QVERIFY(SetupDatabaseExists());
    fx.stopSharedModule();
    QVERIFY(dropSetupDatabase());
}

QTEST_GUILESS_MAIN(TstSetupDb)
#include "tst_setupdb.moc"
