/*
 * Tests how company databases are created and selected. SQL scripts are split into batches at
 * lines holding only GO, and the SQL Server script is fitted to a company name. Unsafe names are
 * refused. Desktop (SQLite) company files are made and listed, a choice is written to
 * Database.Ini, and creation scripts are run with their failures counted. On a PostgreSQL server
 * it also checks creation, a login without the create right, and a session that ends mid-script.
 * Each test sets up its own DataFixture on SQLite and skips when that fails. Server cases skip
 * when no PostgreSQL server is available, and DroppedAtEnd removes the databases they make.
 */
#include "CompanyDatabase.h"
#include "DataFixture.h"
#include "DbProbe.h"
#include "IniFile.h"
#include "KjxError.h"
#include "ProgramFolder.h"
#include "ScriptedUi.h"
#include "SecretBox.h"
#include "SqlScript.h"
#include "TFSDM.h"
#include "TOrvanixDB.h"
#include "TestDatabases.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtTest>

namespace {

// Yields an empty array when the file cannot be opened, so a missing file compares equal to an
// empty one.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The folder path is joined without a separator, so it is taken to end with one, as every path
// built in these tests assumes.
QString iniPath()
{
    return ProgramFolder::path() + QStringLiteral("Database.Ini");
}

// A new IniFile is built for each lookup, so every read sees the file as the step under test left
// it.
QString iniValue(const QString& section, const QString& key)
{
    return IniFile(iniPath()).value(section, key);
}

// A name no other run on the shared server uses.
QString uniqueCompanyName(const char* prefix)
{
    // Joins the prefix, the process id and the epoch milliseconds modulo 100000000 (at most eight
    // digits), e.g. "KjxCo_4321_12345678".
    return QStringLiteral("%1_%2_%3")
        .arg(QLatin1String(prefix))
        .arg(QCoreApplication::applicationPid())
        .arg(QDateTime::currentMSecsSinceEpoch() % 100000000);
}

// The server name is "host,port". An empty login or password falls back to the test server's own.
// An empty database name gives settings for the server itself, as creation and listing use.
DatabaseSettings pgSettings(const QString& database, const QString& login = {},
                            const QString& password = {})
{
    const auto server = TestDatabases::pgServer();
    return CompanySettings(SqlEngine::PostgreSQL,
                           QStringLiteral("%1,%2").arg(server.host).arg(server.port),
                           login.isEmpty() ? server.user : login,
                           password.isEmpty() ? server.password : password, database);
}

// The tables a company database must have for the phone and the framework.
const QStringList kCompanyTables = {QStringLiteral("MISAFIR"), QStringLiteral("TAPILOG"),
                                    QStringLiteral("CONFIG"), QStringLiteral("USER"),
                                    QStringLiteral("TDMENU")};

// Runs a COUNT query on each table, so a missing table fails with its name and the engine's error
// text. The same check runs on both SQLite and PostgreSQL connections in this file.
void verifyCompanyTables(TOrvanixDB* db)
{
    for (const QString& table : kCompanyTables) {
        QSqlQuery q = db->newQuery();
        QVERIFY2(
            db->exec(q, QStringLiteral("SELECT COUNT(*) FROM [") + table + QStringLiteral("]")),
            qPrintable(table + QStringLiteral(": ") + db->errorText(q.lastError())));
    }
    // The database selection is on the menu of the new company.
    QCOMPARE(column0(db, QStringLiteral("SELECT KOMUT FROM TDMENU WHERE CAPTION = "
                                        "'Veritabanı İşlemleri'")),
             QStringList(QStringLiteral("DatabaseOperations")));
}

// Drops the database when the guard leaves scope, so a QVERIFY that returns early still cleans up.
// An empty name drops nothing. The name is lowercased because the server lists these databases in
// lower case, as postgresCreateAndSelect checks.
struct DroppedAtEnd
{
    QString name;
    ~DroppedAtEnd()
    {
        if (!name.isEmpty())
            TestDatabases::dropPgDatabase(name.toLower());
    }
};

} // namespace

class TstCompanyDb : public QObject
{
    Q_OBJECT

private slots:
    void batchesEndAtGoAlone_data();
    void batchesEndAtGoAlone();
    void sqlServerScriptGetsTheName();
    void namesRefused_data();
    void namesRefused();
    void desktopCreateAndSelect();
    void desktopNameTakenInAnyCase_data();
    void desktopNameTakenInAnyCase();
    void nothingWrittenWhenConnectionFails_data();
    void nothingWrittenWhenConnectionFails();
    void failingBatchesAreCounted();
    void postgresCreateAndSelect();
    void postgresLoginWithoutCreateRight();
    void lostSessionStopsTheScript();
};

void TstCompanyDb::batchesEndAtGoAlone_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<QStringList>("batches");
    QTest::addColumn<QList<int>>("firstLines");
    QTest::newRow("a column beginning with GO stays in its batch")
        << "CREATE TABLE T (\nGOREVI int)\nGO\n"
        << QStringList{"CREATE TABLE T (\nGOREVI int)\n"} << QList<int>{1};
    QTest::newRow("separator in any case, blanks around it")
        << "SELECT 1\n  go  \r\nSELECT 2\r\nGo\n"
        << QStringList{"SELECT 1\n", "SELECT 2\n"} << QList<int>{1, 3};
    QTest::newRow("no final separator: the last batch is not run")
        << "SELECT 1\nGO\nSELECT 2\n"
        << QStringList{"SELECT 1\n"} << QList<int>{1};
    QTest::newRow("GO with more on the line is no separator")
        << "SELECT 1\nGO 2\nGO\n"
        << QStringList{"SELECT 1\nGO 2\n"} << QList<int>{1};
    QTest::newRow("empty batches are skipped") << "GO\n\nGO\nSELECT 3\nGO\n"
                                               << QStringList{"SELECT 3\n"} << QList<int>{4};
}

// The plain split and the split with line numbers must agree on the same script.
void TstCompanyDb::batchesEndAtGoAlone()
{
    QFETCH(QString, script);
    QFETCH(QStringList, batches);
    QFETCH(QList<int>, firstLines);
    QCOMPARE(SqlBatches(script), batches);
    const QList<SqlBatch> withLines = SqlBatchesWithLines(script);
    QList<int> lines;
    for (const SqlBatch& b : withLines)
        lines << b.firstLine;
    QCOMPARE(lines, firstLines);
}

// The schema script carries the token OTELADI, which must be replaced by the company name in every
// batch.
void TstCompanyDb::sqlServerScriptGetsTheName()
{
    const QString script =
        QString::fromUtf8(readAll(TestDatabases::schemaScriptPath(QStringLiteral("mssql"))));
    QVERIFY(script.contains(QLatin1String("OTELADI")));
    const QList<SqlBatch> batches =
        CompanyScriptBatches(script, QStringLiteral("OTEL2"), QStringLiteral("C:\\Otel\\DBSQL"));
    QVERIFY(batches.size() > 10);
    // The first batch (after the script's heading comment) makes the database.
    QVERIFY2(batches[0].text.endsWith(QStringLiteral(
                 "\nIF NOT EXISTS (SELECT name FROM master.dbo.sysdatabases WHERE "
                 "name = N'OTEL2')\nCREATE DATABASE [OTEL2] COLLATE Turkish_CI_AS\n")),
             qPrintable(batches[0].text));
    // Everything after the switch runs in the new database, never in master.
    QCOMPARE(batches[1].text, QStringLiteral("USE [OTEL2]\n"));
    for (const SqlBatch& b : batches)
        QVERIFY2(!b.text.contains(QLatin1String("OTELADI")), qPrintable(b.text));
    // System databases are left out by name, and the statement text is compared exactly.
    QCOMPARE(ServerDatabasesStatement(),
             QStringLiteral("SELECT TOP 1000 name FROM sysdatabases WHERE name NOT IN "
                            "('MASTER','MODEL','MSDB','TEMPDB','PUBS','TEMPDB')"));
}

// Each row breaks one naming rule: statement or quote characters, path separators, empty or blank,
// an inner blank, a leading digit, a dot, a semicolon, or 64 characters.
void TstCompanyDb::namesRefused_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("statement") << "x]; DROP DATABASE OTEL; --";
    QTest::newRow("quote") << "x') DROP DATABASE y --";
    QTest::newRow("path") << "../x";
    QTest::newRow("absolute path") << "/tmp/x";
    QTest::newRow("empty") << "";
    QTest::newRow("blanks") << "   ";
    QTest::newRow("inner blank") << "Otel 2";
    QTest::newRow("leading digit") << "2Otel";
    QTest::newRow("extension") << "otel.db";
    QTest::newRow("connection option") << "x;Data Source=evil";
    QTest::newRow("too long") << QString(64, QLatin1Char('A'));
}

// Both the checker and desktop creation must throw, and the DB folder listing must stay the same.
// "../x" plus ".db", taken from DB/, would land at the program folder's x.db, so that file must
// not appear either.
void TstCompanyDb::namesRefused()
{
    QFETCH(QString, name);
    DataFixture fx{SqlEngine::SQLite};
    KJX_FIXTURE_OR_SKIP(fx);
    const QStringList before = QDir(fx.programFolder() + QStringLiteral("DB")).entryList();
    QVERIFY_THROWS_EXCEPTION(KjxError, CheckedCompanyName(name));
    QVERIFY_THROWS_EXCEPTION(KjxError, CreateDesktopCompany(name));
    QCOMPARE(QDir(fx.programFolder() + QStringLiteral("DB")).entryList(), before);
    QVERIFY(!QFileInfo::exists(QDir::cleanPath(fx.programFolder() + QStringLiteral("x.db"))));
    // Selecting such a server database is refused before anything is sent.
    const QByteArray ini = readAll(iniPath());
    // The whole ini file is compared byte for byte, so any partial write counts as a failure.
    QVERIFY_THROWS_EXCEPTION(KjxError, SelectCompanyDatabase(pgSettings(name)));
    QCOMPARE(readAll(iniPath()), ini);
}

void TstCompanyDb::desktopCreateAndSelect()
{
    DataFixture fx{SqlEngine::SQLite};
    KJX_FIXTURE_OR_SKIP(fx);
    ScriptedUi ui;
    // Folders, files and test file names are made in DB/ before the company exists, so the listing
    // below must filter them out.
    const QString db = fx.programFolder() + QStringLiteral("DB/");
    // What the list must not offer: the script folders, a file still being
    // built, another kind of file.
    QVERIFY(QDir().mkpath(db + QStringLiteral("sqlite")));
    QVERIFY(QDir().mkpath(db + QStringLiteral("Folder.db")));
    QFile half(db + QStringLiteral("Otel3.db.1234.creating"));
    QVERIFY(half.open(QIODevice::WriteOnly));
    half.close();
    QFile notes(db + QStringLiteral("notes.txt"));
    QVERIFY(notes.open(QIODevice::WriteOnly));
    notes.close();

    // The typed name is trimmed and ".db" is added: " Otel2 " gives "Otel2.db".
    QCOMPARE(CreateDesktopCompany(QStringLiteral(" Otel2 ")), QStringLiteral("Otel2.db"));
    // Only regular files ending in .db are listed: the "Folder.db" directory, the ".creating" file
    // and notes.txt are not.
    QCOMPARE(DesktopCompanyFiles(), QStringList({"ORVANIX.db", "Otel2.db"}));
    // Nothing was left aside.
    QCOMPARE(QDir(db).entryList({QStringLiteral("Otel2*")}, QDir::Files),
             QStringList(QStringLiteral("Otel2.db")));

    // Choosing a desktop file writes 0 for the server switch and stores the path relative to the
    // program folder, with a backslash.
    SelectCompanyDatabase(CompanySettings(SqlEngine::SQLite, {}, {}, {}, "Otel2.db"));
    QCOMPARE(iniValue(QStringLiteral("Database"), QStringLiteral("SQL Server 2000")),
             QStringLiteral("0"));
    QCOMPARE(iniValue(QStringLiteral("XXX"), QStringLiteral("Veri Tabanı Dosyası")),
             QStringLiteral("DB\\Otel2.db"));

    // The program starts on it.
    TFSDM* fsdm = fx.startSharedModule();
    QVERIFY(fsdm->DB->database().databaseName().endsWith(QLatin1String("/DB/Otel2.db")));
    verifyCompanyTables(fsdm->DB);
}

// An empty existing name means only the demo file ORVANIX.db is there, and the typed name clashes
// with it.
void TstCompanyDb::desktopNameTakenInAnyCase_data()
{
    QTest::addColumn<QString>("existing");
    QTest::addColumn<QString>("typed");
    QTest::newRow("same") << "Otel2"
                          << "Otel2";
    QTest::newRow("lower") << "Otel2"
                           << "otel2";
    QTest::newRow("upper") << "Otel2"
                           << "OTEL2";
    QTest::newRow("the demo") << ""
                              << "orvanix";
}

// The clashing creation must throw without touching the existing file's bytes or adding a file.
// That leaves one file (the demo) or two (the demo and the company).
void TstCompanyDb::desktopNameTakenInAnyCase()
{
    QFETCH(QString, existing);
    QFETCH(QString, typed);
    DataFixture fx{SqlEngine::SQLite};
    KJX_FIXTURE_OR_SKIP(fx);
    if (!existing.isEmpty())
        CreateDesktopCompany(existing);
    const QString file = fx.programFolder() + QStringLiteral("DB/") +
                         (existing.isEmpty() ? QStringLiteral("ORVANIX") : existing) +
                         QStringLiteral(".db");
    const QByteArray before = readAll(file);
    QVERIFY_THROWS_EXCEPTION(KjxError, CreateDesktopCompany(typed));
    QCOMPARE(readAll(file), before);
    QCOMPARE(DesktopCompanyFiles().size(), existing.isEmpty() ? 1 : 2);
}

void TstCompanyDb::nothingWrittenWhenConnectionFails_data()
{
    QTest::addColumn<int>("engine");
    QTest::addColumn<QString>("server");
    QTest::addColumn<QString>("database");
    // The engine is stored as int in the data table and turned back into a SqlEngine value in the
    // test.
    QTest::newRow("desktop file missing") << int(SqlEngine::SQLite) << ""
                                          << "Yok.db";
    QTest::newRow("desktop file is a folder") << int(SqlEngine::SQLite) << ""
                                              << "sqlite";
    // Nothing listens on port 1: the connection is refused at once.
    QTest::newRow("unreachable server") << int(SqlEngine::PostgreSQL) << "127.0.0.1,1"
                                        << "Otel";
    QTest::newRow("no such database") << int(SqlEngine::PostgreSQL) << ""
                                      << "YokBoyleBirOtel";
}

// No row may change Database.Ini, create the missing file, or leave a Database.Key file.
void TstCompanyDb::nothingWrittenWhenConnectionFails()
{
    QFETCH(int, engine);
    QFETCH(QString, server);
    QFETCH(QString, database);
    DataFixture fx{SqlEngine::SQLite};
    KJX_FIXTURE_OR_SKIP(fx);
    // Only the row that needs the real server skips without one. Port 1 is refused locally and
    // needs no server.
    if (engine == int(SqlEngine::PostgreSQL) && server.isEmpty())
        KJX_REQUIRE_PG_OR_SKIP();
    // Makes DB/sqlite a folder, so the "sqlite" row names a directory rather than a file.
    QVERIFY(QDir().mkpath(fx.programFolder() + QStringLiteral("DB/sqlite")));
    const QByteArray before = readAll(iniPath());
    QVERIFY(!before.isEmpty());
    DatabaseSettings choice;
    if (engine == int(SqlEngine::SQLite)) {
        choice = CompanySettings(SqlEngine::SQLite, {}, {}, {}, database);
    } else {
        // A password is given, so a failed selection is the case that must not write Database.Key.
        choice = pgSettings(database, {}, QStringLiteral("geheim"));
        if (!server.isEmpty())
            choice.serverName = server;
    }
    QVERIFY_THROWS_EXCEPTION(KjxError, SelectCompanyDatabase(choice));
    QCOMPARE(readAll(iniPath()), before);
    QVERIFY(!QFileInfo::exists(fx.programFolder() + QStringLiteral("DB/Yok.db")));
    QVERIFY(!QFileInfo::exists(fx.programFolder() + QStringLiteral("Database.Key")));
}

void TstCompanyDb::failingBatchesAreCounted()
{
    DataFixture fx{SqlEngine::SQLite};
    KJX_FIXTURE_OR_SKIP(fx);
    ScriptedUi ui;
    TFSDM* fsdm = fx.startSharedModule();
    ui.clear();
    const QString script = QStringLiteral("CREATE TABLE A1 (X int)\nGO\n"
                                          "INSERT INTO YOKTABLO VALUES (1)\nGO\n"
                                          "CREATE TABLE A2 (X int)\nGO\n");
    QList<SqlBatch> batches = SqlBatchesWithLines(script);
    // A failing batch further down the script goes only to the status bar.
    batches.append({QStringLiteral("INSERT INTO YOKTABLO2 VALUES (1)"), 25, 26});
    // The run goes on past a failed batch: all four are counted, two fail, and A2 is still created
    // and stays empty. firstError holds the first failure's text.
    const ScriptRun run = RunCreationScript(*fsdm->DB, batches);
    QCOMPARE(run.batches, 4);
    QCOMPARE(run.failed, 2);
    QVERIFY(!run.sessionLost);
    QVERIFY2(run.firstError.contains(QLatin1String("YOKTABLO")), qPrintable(run.firstError));
    QCOMPARE(column0(fsdm->DB, QStringLiteral("SELECT COUNT(*) FROM A2")), QStringList("0"));
    // The first failure is shown in a box ("Error. Command : <text>\r Message : ..."), and each
    // failure also goes to the status bar, giving one box and two status lines.
    int boxes = 0, statuses = 0;
    for (const auto& s : ui.shown) {
        if (s.what == QLatin1String("box")) {
            ++boxes;
            QVERIFY(s.text.startsWith(QLatin1String("Error. Command : INSERT INTO YOKTABLO ")));
            QVERIFY(s.text.contains(QLatin1String("\r Message : ")));
        }
        if (s.what == QLatin1String("status") && s.text.startsWith(QLatin1String("Error.")))
            ++statuses;
    }
    QCOMPARE(boxes, 1);
    QCOMPARE(statuses, 2);
}

void TstCompanyDb::postgresCreateAndSelect()
{
    KJX_REQUIRE_PG_OR_SKIP();
    DataFixture fx{SqlEngine::SQLite};
    KJX_FIXTURE_OR_SKIP(fx);
    ScriptedUi ui;
    // The guard is made before creation, so the database is dropped even when a later check fails.
    DroppedAtEnd dropped{uniqueCompanyName("KjxCo")};
    const QString name = dropped.name;

    // Created through server-level settings with no database. The result reports whether the
    // database exists, whether it was there before, and how many batches ran and failed.
    const CompanyCreation made = CreateServerCompany(pgSettings(QString()), name);
    QVERIFY2(made.exists, qPrintable(made.firstError));
    QVERIFY(!made.existedBefore);
    QCOMPARE(made.failedBatches, 0);
    QVERIFY(made.batches > 10);

    // The listing gives names in lower case and leaves out the server's maintenance databases.
    const QStringList listed = ListServerDatabases(pgSettings(QString()));
    QVERIFY2(listed.contains(name.toLower()), qPrintable(listed.join(',')));
    for (const char* maintenance : {"postgres", "template0", "template1"})
        QVERIFY(!listed.contains(QLatin1String(maintenance)));
    // In another letter case it is the same database: nothing is run again.
    const CompanyCreation again = CreateServerCompany(pgSettings(QString()), name.toUpper());
    QVERIFY(again.existedBefore);
    QCOMPARE(again.batches, 0);

    // Selected with a password (the test server trusts the login, so any
    // password opens): stored protected, with the login and the engine.
    SelectCompanyDatabase(pgSettings(name, {}, QStringLiteral("Gizli-Sifre-42")));
    QCOMPARE(iniValue(QStringLiteral("Database"), QStringLiteral("SQL Server 2000")),
             QStringLiteral("1"));
    QCOMPARE(iniValue(QStringLiteral("SQL Server Params"), QStringLiteral("Engine")),
             QStringLiteral("postgresql"));
    QCOMPARE(iniValue(QStringLiteral("SQL Server Params"), QStringLiteral("Database Name")), name);
    QCOMPARE(iniValue(QStringLiteral("SQL Server Params"), QStringLiteral("Login Name")),
             TestDatabases::pgServer().user);
    const QString stored =
        iniValue(QStringLiteral("SQL Server Params"), QStringLiteral("Numeric Pswd Encrypted"));
    QVERIFY(SecretBox::isProtected(stored));
    QVERIFY(!readAll(iniPath()).contains("Gizli-Sifre-42"));
    QString plain;
    QVERIFY(
        SecretBox(fx.programFolder() + QStringLiteral("Database.Key")).unprotect(stored, &plain));
    QCOMPARE(plain, QStringLiteral("Gizli-Sifre-42"));

    // The program starts on the new company.
    TestDatabases::OwnSetupDatabase setup;
    TFSDM* fsdm = fx.startSharedModule();
    // The connection uses the lowercased name, as the server stores it.
    QCOMPARE(fsdm->DB->database().databaseName(), name.toLower());
    verifyCompanyTables(fsdm->DB);
    // Stopped here so its connection is closed before the guard drops the database, because
    // PostgreSQL refuses to drop a database with open sessions.
    fx.stopSharedModule();
}

void TstCompanyDb::postgresLoginWithoutCreateRight()
{
    KJX_REQUIRE_PG_OR_SKIP();
    DataFixture fx{SqlEngine::SQLite};
    KJX_FIXTURE_OR_SKIP(fx);
    QString error;
    // Returns the name actually made, or an empty string with the reason in error.
    const QString own = TestDatabases::createPgDatabase(QStringLiteral("kjxrole"), &error);
    QVERIFY2(!own.isEmpty(), qPrintable(error));
    DroppedAtEnd droppedOwn{own};
    // A role limited by NOCREATEDB, tied to the database just made.
    TestDatabases::LimitedRole role(own, QStringLiteral("NOCREATEDB"));
    QVERIFY2(role.ok(), qPrintable(role.error()));
    const QString name = uniqueCompanyName("KjxNo");
    try {
        // Creation with that login must throw. The message names the role and gives the reason in
        // English or in Turkish.
        CreateServerCompany(pgSettings(QString(), role.name()), name);
        QFAIL("a login without the right created a database");
    } catch (const KjxError& e) {
        QVERIFY2(e.text().contains(role.name()) &&
                     (e.text().contains(QLatin1String("may not create databases")) ||
                      e.text().contains(QLatin1String("yaratma yetkisi"))),
                 qPrintable(e.text()));
    }
    // Checked with the full test login, so a database made by the limited role would be seen.
    QVERIFY(!ServerDatabaseExists(pgSettings(QString()), name));
}

void TstCompanyDb::lostSessionStopsTheScript()
{
    KJX_REQUIRE_PG_OR_SKIP();
    QString error;
    const QString database = TestDatabases::createPgDatabase(QStringLiteral("kjxlost"), &error);
    QVERIFY2(!database.isEmpty(), qPrintable(error));
    DroppedAtEnd dropped{database};
    ScriptedUi ui;
    TOrvanixDB db(QStringLiteral("DBLost"));
    db.setServerEngine(SqlEngine::PostgreSQL);
    // Connects straight to the new database, without the shared module.
    db.setConnectionString(BuildConnectionString(pgSettings(database), database, QString()));
    QVERIFY2(db.open(&error), qPrintable(error));
    const QList<SqlBatch> batches = {
        {QStringLiteral("CREATE TABLE ERKEN (X int)"), 1, 2},
        // The server ends the session, as a restart or an administrator would.
        {QStringLiteral("SELECT pg_terminate_backend(pg_backend_pid())"), 3, 4},
        {QStringLiteral("CREATE TABLE GEC (X int)"), 5, 6}};
    // The run stops once the session is gone: two batches are counted, the third is never sent,
    // and the connection is left closed.
    const ScriptRun run = RunCreationScript(db, batches);
    QVERIFY(run.sessionLost);
    QCOMPARE(run.batches, 2);
    // Nothing ran on a new session.
    QVERIFY(!db.isOpen());
    // Reopened to check the outcome: only the first table exists, and pg_tables lists its name in
    // lower case.
    QVERIFY(db.open(&error));
    QCOMPARE(column0(&db, QStringLiteral("SELECT COUNT(*) FROM pg_tables WHERE tablename "
                                         "IN ('erken','gec')")),
             QStringList("1"));
    db.close();
}

QTEST_MAIN(TstCompanyDb)
#include "tst_companydb.moc"
