/*
 * Tests the SQL running helpers on SQLite and PostgreSQL fixtures. It covers how a statement is
 * classed as a query and what each runner shows or files when a statement fails. It also covers
 * how script files are split into batches, reconnection after a lost PostgreSQL session,
 * slow-statement logging, keeping password values out of logs and messages, and the program date
 * and date routines. Most tests start a shared module from a DataFixture and read from a
 * ScriptedUi the texts shown under kinds such as error, status, form and box. Logging() switches
 * are global, so tests that turn logging on switch it off before returning.
 */
#include "DataFixture.h"
#include "IniFile.h"
#include "Logs.h"
#include "ProgramFolder.h"
#include "SchemaUpkeep.h"
#include "ScriptedUi.h"
#include "SettingsStore.h"
#include "SqlHelpers.h"
#include "TDDSet.h"
#include "TFSDM.h"
#include "TestDatabases.h"
#include "TodayWindow.h"

#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QtTest>

namespace {

void addEngines()
{
    QTest::addColumn<int>("engine");
    QTest::newRow("sqlite") << int(SqlEngine::SQLite);
    QTest::newRow("postgresql") << int(SqlEngine::PostgreSQL);
}

// Counts the rows of a whole table; -1 when the count query returned no row.
int countRows(const QString& table)
{
    QSqlQuery q = FSDM->DB->newQuery();
    FSDM->DB->exec(q, QStringLiteral("SELECT COUNT(*) FROM ") + table);
    return q.next() ? q.value(0).toInt() : -1;
}

// Joins the text of every regular file in a folder, skipping files that do not open; a missing
// folder gives an empty string.
QString readAllText(const QString& folder)
{
    QString all;
    const auto files = QDir(folder).entryInfoList(QDir::Files);
    for (const QFileInfo& fi : files) {
        QFile f(fi.absoluteFilePath());
        if (f.open(QIODevice::ReadOnly))
            all += QString::fromUtf8(f.readAll());
    }
    return all;
}

} // namespace

class TstSqlHelpers : public QObject
{
    Q_OBJECT

private slots:
    void classification_data();
    void classification();
    void runnersOnEngines_data();
    void runnersOnEngines();
    void runnerErrorRoutes();
    void messageFormErrorsAreFiled_data();
    void messageFormErrorsAreFiled();
    void scriptBatches_data();
    void scriptBatches();
    void shippedScriptsRunInTheEnginesClient_data();
    void shippedScriptsRunInTheEnginesClient();
    void lostConnectionReconnects();
    void slowStatementThreshold_data();
    void slowStatementThreshold();
    void realSlowStatementIsLogged();
    void passwordsStayOutOfLogs();
    void programDate();
    void dateRoutines();
};

void TstSqlHelpers::classification_data()
{
    // Only upper-case SELECT at the start, or after one or two blanks, counts as a query; a
    // parenthesis, lower case or an INSERT containing SELECT does not.
    QTest::addColumn<QString>("sql");
    QTest::addColumn<bool>("query");
    QTest::newRow("plain") << "SELECT * FROM MISAFIR" << true;
    QTest::newRow("one leading blank") << " SELECT * FROM MISAFIR" << true;
    QTest::newRow("two leading characters") << "  SELECT 1" << true;
    QTest::newRow("parenthesis after two blanks") << "  (SELECT 1)" << false;
    QTest::newRow("lower case") << "select * from MISAFIR" << false;
    QTest::newRow("insert with select") << "INSERT INTO X SELECT * FROM Y" << false;
}

void TstSqlHelpers::classification()
{
    QFETCH(QString, sql);
    QFETCH(bool, query);
    QCOMPARE(IsQueryStatement(sql), query);
}

void TstSqlHelpers::runnersOnEngines_data()
{
    addEngines();
}

void TstSqlHelpers::runnersOnEngines()
{
    QFETCH(int, engine);
    // The checks below expect this fixture to hold a guest with MID 2 named Ayşe.
    DataFixture fx(SqlEngine(engine), true);
    KJX_FIXTURE_OR_SKIP(fx);
    ScriptedUi ui;
    fx.startSharedModule();

    // A leading blank still counts as a query, so one matching row is open afterwards.
    RunSqlQ(QStringLiteral(" SELECT MID,AD FROM MISAFIR WHERE MID=2"));
    QVERIFY(FSDM->q->active());
    QCOMPARE(FSDM->q->recordCount(), 1);
    QCOMPARE(FSDM->q->fieldByName(QStringLiteral("AD"))->asString(), QStringLiteral("Ayşe"));

    // Lower-case "select" runs as a command and leaves no rows behind.
    RunSqlQ(QStringLiteral("select MID from MISAFIR"));
    QVERIFY(!FSDM->q->active());

    // The doubled quote in the literal is stored as one, and SqlLookup reads it back.
    RunSqlQ(QStringLiteral("UPDATE MISAFIR SET NOTLAR='O''Brien' WHERE MID=2"));
    QCOMPARE(SqlLookup(QStringLiteral("SELECT NOTLAR FROM MISAFIR WHERE MID=2")),
             QStringLiteral("O'Brien"));
    // A lookup that finds no row gives an empty string, not an error.
    QCOMPARE(SqlLookup(QStringLiteral("SELECT NOTLAR FROM MISAFIR WHERE MID=-1")), QString());
    QVERIFY(SqlHasRowsQRapor4(QStringLiteral("SELECT * FROM MISAFIR WHERE MID=2")));
    // The literal holds a colon and must be taken as plain text: no row matches and nothing is
    // reported.
    QVERIFY(!SqlHasRows(QStringLiteral("SELECT * FROM MISAFIR WHERE AD='12:30'")));
    bool rows = false;
    auto ds = OpenSqlDataSet(QStringLiteral("SELECT * FROM MISAFIR"), &rows);
    QVERIFY(ds);
    QVERIFY(rows);
    QVERIFY(ui.shown.isEmpty());
    // Every wait cursor shown during the runs must have been taken down again, and at least one
    // must have been shown.
    QCOMPARE(ui.waitCursorDepth, 0);
    QVERIFY(ui.waitCursorMaxDepth >= 1);
}

void TstSqlHelpers::runnerErrorRoutes()
{
    DataFixture fx(SqlEngine::SQLite);
    KJX_FIXTURE_OR_SKIP(fx);
    ScriptedUi ui;
    fx.startSharedModule();
    // Filing is off, so the messages can be counted without an error log being written.
    WriteSetting("Error Handling", "Error Mesajlarini Kaydet", "0");

    RunSqlQ(QStringLiteral("SELECT * FROM YOKTABLO"));
    // A failing SELECT through RunSqlQ shows two error texts, the first starting with the
    // query-failed heading; a failing command shows one that ends with the statement.
    QCOMPARE(ui.texts("error").size(), 2);
    QVERIFY(ui.texts("error")[0].startsWith(QLatin1String("Query Calismadi : ")));
    ui.clear();
    RunSqlQ(QStringLiteral("DELETE FROM YOKTABLO"));
    QCOMPARE(ui.texts("error").size(), 1);
    QVERIFY(ui.texts("error")[0].endsWith(QLatin1String(" DELETE FROM YOKTABLO")));
    ui.clear();
    RunSqlQuiet(QStringLiteral("SELECT * FROM YOKTABLO"));
    RunSqlQuiet(QStringLiteral("DELETE FROM YOKTABLO"));
    // The quiet runner shows no error for either failing statement; the two runs together leave a
    // single status text.
    QCOMPARE(ui.texts("status").size(), 1);
    QVERIFY(ui.texts("error").isEmpty());
    ui.clear();
    RunSqlQ2(QStringLiteral("SELECT * FROM YOKTABLO"));
    QCOMPARE(ui.texts("form").size(), 1);
    QVERIFY(ui.texts("form")[0].startsWith(QLatin1String("Query Calismadi : ")));
    QVERIFY(!FSDM->q2->active());
    // RunSqlQ3 throws a DataError to its caller instead of showing anything.
    QVERIFY_THROWS_EXCEPTION(DataError, RunSqlQ3(QStringLiteral("DELETE FROM YOKTABLO")));

    // Both switches off: nothing visible at all.
    ui.clear();
    // With showing switched off as well as filing, a failing query leaves no message and no error
    // log file.
    WriteSetting("Error Handling", "Error Mesajlarini Goster", "0");
    RunSqlQ(QStringLiteral("SELECT * FROM YOKTABLO"));
    QVERIFY(ui.shown.isEmpty());
    QVERIFY(!QFile::exists(fx.programFolder() + QStringLiteral("Errors/ErrorLog.Txt")));
}

void TstSqlHelpers::messageFormErrorsAreFiled_data()
{
    QTest::addColumn<QString>("fileSwitch");
    QTest::addColumn<bool>("filed");
    QTest::newRow("filing on") << "1" << true;
    QTest::newRow("filing off") << "0" << false;
}

void TstSqlHelpers::messageFormErrorsAreFiled()
{
    QFETCH(QString, fileSwitch);
    QFETCH(bool, filed);
    DataFixture fx(SqlEngine::SQLite);
    KJX_FIXTURE_OR_SKIP(fx);
    ScriptedUi ui;
    fx.startSharedModule();
    // The same switch runnerErrorRoutes turns off: "1" files each form error in
    // Errors/ErrorLog.Txt, "0" creates no file at all.
    WriteSetting("Error Handling", "Error Mesajlarini Kaydet", fileSwitch);
    // The guest search of a call shows its error in the message form.
    RunSqlQ2(QStringLiteral("SELECT * FROM YOKTABLO"));
    QCOMPARE(ui.texts("form").size(), 1);
    QFile log(fx.programFolder() + QStringLiteral("Errors/ErrorLog.Txt"));
    QCOMPARE(log.exists(), filed);
    if (!filed)
        return;
    QVERIFY(log.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(log.readAll());
    // The heading appears exactly once, so the error is filed once for the one form message.
    QCOMPARE(text.count(QStringLiteral("Query Calismadi : ")), 1);
    QVERIFY2(text.contains(QStringLiteral("YOKTABLO")), qPrintable(text));
}

void TstSqlHelpers::scriptBatches_data()
{
    // Both scripts mix CRLF and LF, put a failing insert second and split one statement over two
    // lines. lastRun is the expected count of C rows, showing whether the unterminated last
    // statement ran.
    QTest::addColumn<QByteArray>("script");
    QTest::addColumn<QString>("lastRun");
    // The last batch, with no "GO" after it, is not run.
    QTest::newRow("GO batches")
        << QByteArray("INSERT INTO SAYACLAR (TABLENAME,SIRANO) VALUES ('A',1)\r\nGO\r\n"
                      "INSERT INTO YOKTABLO VALUES (1)\nGO\n"
                      "INSERT INTO SAYACLAR (TABLENAME,SIRANO)\nVALUES ('B',1)\nGO\n"
                      "INSERT INTO SAYACLAR (TABLENAME,SIRANO) VALUES ('C',1)\n")
        << "0";
    // As psql runs it: a last statement without ";" still runs.
    QTest::newRow("statements ended by ;")
        << QByteArray(
               "-- made by hand\r\nINSERT INTO SAYACLAR (TABLENAME,SIRANO) VALUES ('A',1);\r\n"
               "INSERT INTO YOKTABLO VALUES (1);\n\n"
               "INSERT INTO SAYACLAR (TABLENAME,SIRANO)\nVALUES ('B',1) ;\n"
               "INSERT INTO SAYACLAR (TABLENAME,SIRANO) VALUES ('C',1)\n")
        << "1";
}

void TstSqlHelpers::scriptBatches()
{
    QFETCH(QByteArray, script);
    QFETCH(QString, lastRun);
    DataFixture fx(SqlEngine::SQLite);
    KJX_FIXTURE_OR_SKIP(fx);
    ScriptedUi ui;
    fx.startSharedModule();
    const QString path = fx.programFolder() + QStringLiteral("betik.sql");
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(script);
    f.close();
    RunSqlScript(path);
    // The failing batch is shown and the next one still runs.
    QCOMPARE(ui.texts("box").size(), 1);
    // A and B land in both splitting styles, and the failing batch between them shows one box.
    QCOMPARE(SqlLookup("SELECT COUNT(*) FROM SAYACLAR WHERE TABLENAME IN ('A','B')"),
             QStringLiteral("2"));
    QCOMPARE(SqlLookup("SELECT COUNT(*) FROM SAYACLAR WHERE TABLENAME='C'"), lastRun);
}

void TstSqlHelpers::shippedScriptsRunInTheEnginesClient_data()
{
    addEngines();
}

void TstSqlHelpers::shippedScriptsRunInTheEnginesClient()
{
    QFETCH(int, engine);
    // psql -f or sqlite3 on the shipped scripts, as they are...
    DataFixture fx(SqlEngine(engine), true, DataFixture::Loader::EngineClient);
    KJX_FIXTURE_OR_SKIP(fx);
    ScriptedUi ui;
    // ...makes a database the program starts on and works in.
    fx.startSharedModule();
    // On failure, the first unexpected message text is printed in the test log.
    QVERIFY2(ui.shown.isEmpty(), qPrintable(ui.shown.value(0).text));
    // The lookup uses RIGHT and RTRIM, which must work on both engines.
    QCOMPARE(SqlLookup("SELECT COUNT(*) FROM MISAFIR WHERE RIGHT(RTRIM(TEL2),10)='5321112233'"),
             QStringLiteral("1"));
    QCOMPARE(NextCounter(QStringLiteral("MISAFIR")), 11);
    QVERIFY(ui.shown.isEmpty());
}

void TstSqlHelpers::lostConnectionReconnects()
{
    // PostgreSQL only: the test needs a server session it can end from outside.
    DataFixture fx(SqlEngine::PostgreSQL);
    KJX_FIXTURE_OR_SKIP(fx);
    ScriptedUi ui;
    fx.startSharedModule();
    RunSqlQ(QStringLiteral("SELECT pg_backend_pid() AS PID"));
    const int pid = FSDM->q->field(0)->asInteger();
    QVERIFY(pid > 0);
    // Ends the server sessions on this database; at least one must have ended for the test to mean
    // anything.
    QVERIFY(TestDatabases::terminatePgSessions(FSDM->DB->database().databaseName()) > 0);
    // The statement that meets the dead session runs again on a new one.
    RunSqlQ(QStringLiteral("SELECT pg_backend_pid() AS PID"));
    QVERIFY(FSDM->q->active());
    // A different backend PID shows the statement ran again on a new session, and no message was
    // shown for the lost one.
    QVERIFY(FSDM->q->field(0)->asInteger() != pid);
    QVERIFY2(ui.shown.isEmpty(), qPrintable(ui.shown.value(0).text));
}

void TstSqlHelpers::slowStatementThreshold_data()
{
    // elapsedMs is how long each statement appears to take. With a threshold of 3 the cut is
    // strict: exactly 3000 ms is not logged, 3001 ms is.
    QTest::addColumn<int>("elapsedMs");
    QTest::addColumn<bool>("logged");
    QTest::newRow("below") << 2500 << false;
    QTest::newRow("exactly the threshold") << 3000 << false;
    QTest::newRow("above") << 3001 << true;
}

void TstSqlHelpers::slowStatementThreshold()
{
    QFETCH(int, elapsedMs);
    QFETCH(bool, logged);
    DataFixture fx(SqlEngine::SQLite);
    KJX_FIXTURE_OR_SKIP(fx);
    fx.startSharedModule();
    Logging().longSqlLogging = true;
    Logging().longSqlThreshold = 3;
    // Every reading of the clock lies `elapsedMs` after the one before, so
    // every statement appears to take that long.
    int calls = 0;
    const QDateTime t0 = QDateTime::currentDateTime();
    // calls is captured by reference and bumped on each reading. For 3001 the readings are t0,
    // t0+3001 ms, t0+6002 ms, so any two readings differ by at least 3001 ms.
    Logging().now = [&] { return t0.addMSecs(qint64(elapsedMs) * calls++); };
    RunSqlQ(QStringLiteral("UPDATE MISAFIR SET NOTLAR='x' WHERE MID=0"));
    // The real clock is restored before the captured locals go out of scope.
    Logging().now = [] { return QDateTime::currentDateTime(); };
    Logging().longSqlLogging = false;
    QCOMPARE(SqlLookup("SELECT COUNT(*) FROM LOG WHERE ISLEM='SQLTEST' AND ICERIK1 LIKE 'UPDATE "
                       "MISAFIR%'"),
             QString::number(logged ? 1 : 0));
    if (logged) {
        // The logged text has the statement's single quotes turned into double quotes, and the
        // row's TABLE column holds UZUNZAMAN.
        QCOMPARE(SqlLookup("SELECT ICERIK1 FROM LOG WHERE ICERIK1 LIKE 'UPDATE MISAFIR%'"),
                 QStringLiteral("UPDATE MISAFIR SET NOTLAR=\"x\" WHERE MID=0"));
        QCOMPARE(SqlLookup("SELECT [TABLE] FROM LOG WHERE ICERIK1 LIKE 'UPDATE MISAFIR%'"),
                 QStringLiteral("UZUNZAMAN"));
    }
}

void TstSqlHelpers::realSlowStatementIsLogged()
{
    DataFixture fx(SqlEngine::PostgreSQL);
    KJX_FIXTURE_OR_SKIP(fx);
    fx.startSharedModule();
    Logging().longSqlLogging = true;
    // A one-second threshold: pg_sleep(1.3) is above it, SELECT 1 below.
    Logging().longSqlThreshold = 1;
    RunSqlQ(QStringLiteral("SELECT pg_sleep(1.3)"));
    RunSqlQ(QStringLiteral("SELECT 1"));
    Logging().longSqlLogging = false;
    QCOMPARE(SqlLookup("SELECT COUNT(*) FROM LOG WHERE ISLEM='SQLTEST' AND ICERIK1 LIKE "
                       "'%pg_sleep%'"),
             QStringLiteral("1"));
}

void TstSqlHelpers::passwordsStayOutOfLogs()
{
    DataFixture fx(SqlEngine::SQLite);
    KJX_FIXTURE_OR_SKIP(fx);
    ScriptedUi ui;
    fx.startSharedModule();
    // Every logging route is on with a zero threshold; the second statement names a missing table,
    // so the error routes run too.
    Logging().sqlTraceToFile = true;
    Logging().longSqlLogging = true;
    Logging().longSqlThreshold = 0;
    Logging().liveTraceLevel = 7;
    RunSqlQ(QStringLiteral("UPDATE [USER] SET SIFRESI='Gizli-123' WHERE KODU='ADM'"));
    RunSqlQ(QStringLiteral("UPDATE [USERYOK] SET SIFRESI='Gizli-123' WHERE KODU='ADM'"));
    // All switches go back to the LogSwitches defaults before the checks.
    Logging() = LogSwitches{};
    const QString files = readAllText(fx.programFolder() + QStringLiteral("Actions")) +
                          readAllText(fx.programFolder() + QStringLiteral("Errors"));
    // The column name must appear, which shows the statements were logged. The value after it must
    // not appear in the Actions or Errors files, in LOG or in any shown message.
    QVERIFY(files.contains(QStringLiteral("SIFRESI")));
    QVERIFY(!files.contains(QStringLiteral("Gizli-123")));
    QCOMPARE(SqlLookup("SELECT COUNT(*) FROM LOG WHERE ICERIK1 LIKE '%Gizli%'"),
             QStringLiteral("0"));
    for (const auto& s : ui.shown)
        QVERIFY2(!s.text.contains(QStringLiteral("Gizli-123")), qPrintable(s.text));
}

void TstSqlHelpers::programDate()
{
    DataFixture fx(SqlEngine::SQLite);
    KJX_FIXTURE_OR_SKIP(fx);
    TFSDM* fsdm = fx.startSharedModule();
    // The start-up computes the program date, which creates the row.
    QCOMPARE(countRows("PTARIH"), 1);
    QVERIFY(fsdm->DB->execCommand(QStringLiteral("DELETE FROM PTARIH")));
    QVERIFY(fsdm->DB->execCommand(QStringLiteral("DELETE FROM LOG")));
    fsdm->DB->setEUserCode(QStringLiteral("ADM"));
    // With both tables emptied, today is taken before ProgramDate runs. The computed date must
    // fall inside it, and the call must recreate one PTARIH row and log SETPROGDATE against that
    // table.
    const TodayWindow today;
    QVERIFY(today.contains(ProgramDate()));
    QCOMPARE(countRows("PTARIH"), 1);
    QCOMPARE(SqlLookup("SELECT ISLEM FROM LOG WHERE [TABLE]='PTARIH'"),
             QStringLiteral("SETPROGDATE"));
    // Once the row exists, ProgramDate returns the stored date rather than computing a new one.
    QVERIFY(fsdm->DB->execCommand(QStringLiteral("UPDATE PTARIH SET TARIH='2026-03-01 00:00:00'")));
    QCOMPARE(ProgramDate(), QDate(2026, 3, 1));
}

void TstSqlHelpers::dateRoutines()
{
    // February's last day follows the leap year: 29 in the first case, 28 in the second.
    QCOMPARE(LastDayOfMonth(QDate(2024, 2, 10)), QDate(2024, 2, 29));
    QCOMPARE(LastDayOfMonth(QDate(2026, 2, 10)), QDate(2026, 2, 28));
    QCOMPARE(FirstDayOfMonth(QDate(2026, 12, 14)), QDate(2026, 12, 1));
    QCOMPARE(FirstDayOfYear(QDate(2026, 12, 14)), QDate(2026, 1, 1));
    QCOMPARE(LastDayOfYear(QDate(2026, 2, 14)), QDate(2026, 12, 31));
    // Day-first text with dots or slashes parses, and a trailing time is ignored; year-first text
    // gives an invalid date.
    QCOMPARE(ParseDateText(QStringLiteral("14.12.2026")), QDate(2026, 12, 14));
    QCOMPARE(ParseDateText(QStringLiteral("14/12/2026 10:00")), QDate(2026, 12, 14));
    QVERIFY(!ParseDateText(QStringLiteral("2026-12-14")).isValid());
}

// Makes a QCoreApplication, with no GUI, and runs the tests.
QTEST_GUILESS_MAIN(TstSqlHelpers)
#include "tst_sqlhelpers.moc"
