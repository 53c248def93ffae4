/*
 * Qt Test cases covering three things: how settings and command-line parameters become connection
 * strings, how those strings are parsed into Qt driver parameters, and what startup reports for a
 * bad Database.Ini. Further cases cover how the data layer behaves when a PostgreSQL session is
 * killed mid-use, and which branch database DBEnt opens. Each _data function feeds the slot of the
 * same name through QFETCH columns. Tests that need a live database build a DataFixture and skip
 * when it is unavailable. ScriptedUi records what would be shown to the user, and FSDM is the
 * global shared module that startSharedModule brings up.
 */
#include "ConnectionString.h"
#include "DataFixture.h"
#include "DbProbe.h"
#include "IniFile.h"
#include "ProgramFolder.h"
#include "ScriptedUi.h"
#include "SqlHelpers.h"
#include "SqlLiterals.h"
#include "TDDSet.h"
#include "TFSDM.h"
#include "TestDatabases.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>
#include <vector>

class TstConnection : public QObject
{
    Q_OBJECT

private slots:
    void buildConnectionString_data();
    void buildConnectionString();
    void parseConnectionString_data();
    void parseConnectionString();
    void commandLine_data();
    void commandLine();
    void badConfigurationGivesClearMessage_data();
    void badConfigurationGivesClearMessage();
    void passwordNeverInErrorText();
    void postWaitsForTheServerToComeBack();
    void lostSessionEndsTheTransaction();
    void timeLimitUndoneByRollbackIsSetAgain();
    void branchConnectionFromSubeler_data();
    void branchConnectionFromSubeler();
};

void TstConnection::buildConnectionString_data()
{
    QTest::addColumn<bool>("server");
    QTest::addColumn<QString>("login");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("database");
    QTest::addColumn<QString>("serverName");
    QTest::addColumn<QString>("expected");

    // In C++ source "\\" is one backslash, so the server name holds a single one, kept as given.
    QTest::newRow("server with password")
        << true << "SA"
        << "gizli"
        << "OTEL"
        << "SRV\\ORVANIXSQL"
        << "Provider=SQLOLEDB;User ID=SA;Password=gizli;Persist Security Info=True;"
           "Initial Catalog=OTEL;Data Source=SRV\\ORVANIXSQL";
    // With an empty password the Password part is left out and Persist Security Info turns False.
    QTest::newRow("empty password has no Password part")
        << true << "SA"
        << ""
        << "OTEL"
        << "SRV"
        << "Provider=SQLOLEDB;User ID=SA;Persist Security Info=False;Initial Catalog=OTEL;"
           "Data Source=SRV";
    // For a desktop database the login and server name play no part: Data Source is the folder
    // from the third argument followed by the database name, backslash included.
    QTest::newRow("desktop database")
        << false << "SA"
        << "x"
        << "DB\\ORVANIX.MDB"
        << ""
        << "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=/opt/kjx/DB\\ORVANIX.MDB;"
           "Persist Security Info=False";
}

void TstConnection::buildConnectionString()
{
    QFETCH(bool, server);
    QFETCH(QString, login);
    QFETCH(QString, password);
    QFETCH(QString, database);
    QFETCH(QString, serverName);
    QFETCH(QString, expected);
    DatabaseSettings s;
    s.useSqlServer = server;
    s.loginName = login;
    s.password = password;
    s.serverName = serverName;
    QCOMPARE(BuildConnectionString(s, database, QStringLiteral("/opt/kjx/")), expected);
}

void TstConnection::parseConnectionString_data()
{
    QTest::addColumn<QString>("ado");
    QTest::addColumn<int>("serverEngine");
    QTest::addColumn<QString>("driver");
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("database");
    QTest::addColumn<QString>("user");

    // A desktop string gives QSQLITE whatever engine is passed, with backslashes turned into
    // slashes; port -1 means no port.
    QTest::newRow("desktop file with backslashes")
        << "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=/opt/kjx/DB\\ORVANIX.db;Persist "
           "Security Info=False"
        << int(SqlEngine::MSSQL) << "QSQLITE"
        << "" << -1 << "/opt/kjx/DB/ORVANIX.db"
        << "";
    // A comma and a colon both split host from port, and the PostgreSQL database name comes out
    // lower-case (OTEL and Otel both give otel).
    QTest::newRow("postgresql host,port")
        << "Provider=SQLOLEDB;User ID=kjx;Password=p;Persist Security Info=True;Initial "
           "Catalog=OTEL;Data Source=db.local,5433"
        << int(SqlEngine::PostgreSQL) << "QPSQL"
        << "db.local" << 5433 << "otel"
        << "kjx";
    QTest::newRow("postgresql host:port")
        << "Provider=SQLOLEDB;User ID=kjx;Persist Security Info=False;Initial Catalog=Otel;Data "
           "Source=127.0.0.1:55432"
        << int(SqlEngine::PostgreSQL) << "QPSQL"
        << "127.0.0.1" << 55432 << "otel"
        << "kjx";
    // For SQL Server the instance stays in the host, and the database column carries a whole
    // FreeTDS ODBC string, which QODBC accepts as its database name. PWD is empty because the
    // string has no password.
    QTest::newRow("sql server keeps the instance in the host")
        << "Provider=SQLOLEDB;User ID=SA;Persist Security Info=False;Initial Catalog=OTEL;Data "
           "Source=SRV\\ORVANIXSQL"
        << int(SqlEngine::MSSQL) << "QODBC"
        << "SRV\\ORVANIXSQL" << -1
        << "DRIVER={FreeTDS};SERVER={SRV\\ORVANIXSQL};DATABASE={OTEL};UID={SA};PWD={};TDS_"
           "Version=7.4;ClientCharset=UTF-8;"
        << "SA";
}

void TstConnection::parseConnectionString()
{
    QFETCH(QString, ado);
    QFETCH(int, serverEngine);
    QFETCH(QString, driver);
    QFETCH(QString, host);
    QFETCH(int, port);
    QFETCH(QString, database);
    QFETCH(QString, user);
    // The engine argument says which server engine a server-style string maps to; desktop strings
    // ignore it.
    const QtConnectionParams p = ParseConnectionString(ado, SqlEngine(serverEngine));
    QVERIFY2(p.valid, qPrintable(p.error));
    QCOMPARE(p.driver, driver);
    QCOMPARE(p.host, host);
    QCOMPARE(p.port, port);
    QCOMPARE(p.databaseName, database);
    QCOMPARE(p.userName, user);
}

void TstConnection::commandLine_data()
{
    QTest::addColumn<QStringList>("params");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QString>("message");

    // %1 is filled at the end of commandLine() with the fixture's program folder. A bare file name
    // resolves into the DB sub-folder with a backslash, while a name with a folder is kept as
    // given.
    QTest::newRow("desktop file found in DB sub-folder")
        << QStringList{"ORVANIX.db"}
        << "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=%1DB\\ORVANIX.db;Persist Security "
           "Info=False"
        << "";
    QTest::newRow("desktop file path as given")
        << QStringList{"DB/ORVANIX.db"}
        << "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=%1DB/ORVANIX.db;Persist Security "
           "Info=False"
        << "";
    // A missing desktop file must show exactly this one text in a form and leave no database file
    // set.
    QTest::newRow("mdb that does not exist")
        << QStringList{"YOK.MDB"} << ""
        << "Database db\\orvanix.mdb seklinde Exe den sonra yazılmalıdır.";
    // Four parameters are taken in order as database, server, login and password.
    QTest::newRow("server parameters")
        << QStringList{"OTEL", "SRV", "sa", "pw"}
        << "Provider=SQLOLEDB;User ID=sa;Password=pw;Persist Security Info=True;Initial "
           "Catalog=OTEL;Data Source=SRV"
        << "";
}

void TstConnection::commandLine()
{
    QFETCH(QStringList, params);
    QFETCH(QString, expected);
    QFETCH(QString, message);
    DataFixture fx(SqlEngine::SQLite);
    KJX_FIXTURE_OR_SKIP(fx);
    ScriptedUi ui;
    TFSDM* fsdm = fx.startSharedModule();
    // The command line is static state: it is set just before LoadDatabaseSettings reads it and
    // cleared right after, so later tests do not inherit it.
    TFSDM::setCommandLine(params);
    fsdm->LoadDatabaseSettings();
    const DatabaseSettings s = fsdm->databaseSettings();
    TFSDM::setCommandLine({});
    if (!message.isEmpty()) {
        QCOMPARE(ui.texts("form"), QStringList{message});
        QVERIFY(s.databaseFile.isEmpty());
        return;
    }
    QVERIFY(ui.shown.isEmpty());
    // Settings taken from the command line also turn on programDateFollowsNightAudit.
    QVERIFY(s.programDateFollowsNightAudit);
    TOrvanixDB probe(QStringLiteral("probe"));
    // Server settings pass the database name and desktop settings the file, matching what
    // BuildConnectionString expects in each case.
    fsdm->BuildConnectionString(&probe, s.useSqlServer ? s.databaseName : s.databaseFile);
    QCOMPARE(probe.connectionString(), expected.arg(fx.programFolder()));
}

void TstConnection::badConfigurationGivesClearMessage_data()
{
    QTest::addColumn<QString>("iniText");
    QTest::addColumn<QString>("mustMention");

    QTest::newRow("desktop file missing")
        << "[Database]\nSQL Server 2000=0\n[XXX]\nVeri Tabanı Dosyası=DB\\YOK.db\n"
        << "Veri Tabanı Dosyası";
    QTest::newRow("server without database")
        << "[Database]\nSQL Server 2000=1\n[SQL Server Params]\nServer Name=srv\n"
        << "Database Name";
    QTest::newRow("unreadable protected password")
        << "[Database]\nSQL Server 2000=1\n[SQL Server Params]\nServer Name=srv\nDatabase "
           "Name=x\nNumeric Pswd Encrypted=ENC1:AAAA\n"
        << "password";
    // Even a file that yields no usable keys must produce a message naming the missing setting.
    QTest::newRow("garbage file") << "\x01\x02 this is not an ini file\n[[[\n=\n"
                                  << "Database Name";
}

void TstConnection::badConfigurationGivesClearMessage()
{
    QFETCH(QString, iniText);
    QFETCH(QString, mustMention);
    QTemporaryDir dir;
    // TFSDM reads Database.Ini from the program folder, so pointing that folder at the temporary
    // one makes it read this text.
    ProgramFolder::setPath(dir.path());
    QFile f(dir.path() + QStringLiteral("/Database.Ini"));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(iniText.toUtf8());
    f.close();
    try {
        // The constructor must throw StartupError; reaching QFAIL means it started.
        TFSDM fsdm;
        QFAIL("the shared data module must not start");
    } catch (const StartupError& e) {
        QVERIFY2(e.text().contains(mustMention), qPrintable(e.text()));
        // Every message must name Database.Ini, except in the password row, where naming it is not
        // required.
        QVERIFY2(e.text().contains(QStringLiteral("Database.Ini")) ||
                     mustMention == QLatin1String("password"),
                 qPrintable(e.text()));
    }
    // A failed construction must leave the global FSDM unset.
    QVERIFY(FSDM == nullptr);
}

void TstConnection::passwordNeverInErrorText()
{
    QTemporaryDir dir;
    ProgramFolder::setPath(dir.path());
    IniFile ini(dir.path() + QStringLiteral("/Database.Ini"));
    const QString sp = QStringLiteral("SQL Server Params");
    ini.setValue(QStringLiteral("Database"), QStringLiteral("SQL Server 2000"),
                 QStringLiteral("1"));
    ini.setValue(sp, QStringLiteral("Engine"), QStringLiteral("postgresql"));
    // Nothing listens on port 1.
    ini.setValue(sp, QStringLiteral("Server Name"), QStringLiteral("127.0.0.1,1"));
    ini.setValue(sp, QStringLiteral("Database Name"), QStringLiteral("otel"));
    ini.setValue(sp, QStringLiteral("Login Name"), QStringLiteral("kjx"));
    // Connecting must fail, and the StartupError text must not contain this stored password value.
    ini.setValue(sp, QStringLiteral("Numeric Pswd Encrypted"), QStringLiteral("Zx9secret"));
    try {
        TFSDM fsdm;
        QFAIL("no server should answer");
    } catch (const StartupError& e) {
        QVERIFY(!e.text().isEmpty());
        QVERIFY2(!e.text().contains(QStringLiteral("Zx9secret")), qPrintable(e.text()));
    }
}

namespace {

void setServerName(const DataFixture& fx, const QString& server)
{
    // The concatenation shows that programFolder() already ends with a separator here.
    IniFile(fx.programFolder() + QStringLiteral("Database.Ini"))
        .setValue(QStringLiteral("SQL Server Params"), QStringLiteral("Server Name"), server);
}

} // namespace

void TstConnection::postWaitsForTheServerToComeBack()
{
    DataFixture fx(SqlEngine::PostgreSQL);
    KJX_FIXTURE_OR_SKIP(fx);
    ScriptedUi ui;
    fx.startSharedModule();
    // The working server name is kept so it can be restored before the second post.
    const QString server =
        IniFile(fx.programFolder() + QStringLiteral("Database.Ini"))
            .value(QStringLiteral("SQL Server Params"), QStringLiteral("Server Name"));
    TDDSet calls;
    calls.setETableName(QStringLiteral("TAPILOG"));
    calls.open();
    calls.insert();
    calls.fieldByName(QStringLiteral("ARAYANNO"))->setValue(QStringLiteral("5321112233"));

    // The server goes away: the session ends and its address stops
    // answering. A shared query meets the dead session first.
    setServerName(fx, QStringLiteral("127.0.0.1,1"));
    // A count above zero proves that at least one live session was ended.
    QVERIFY(TestDatabases::terminatePgSessions(FSDM->DB->database().databaseName()) > 0);
    RunSqlQ2(QStringLiteral("SELECT MID FROM MISAFIR"));
    // Running into the dead session must leave q2 inactive.
    QVERIFY(!FSDM->q2->active());
    // The post cannot be sent and says why; the row stays to be posted.
    try {
        calls.post();
        QFAIL("the post cannot reach the server");
    } catch (const DataError& e) {
        // "onnect" matches both "Connect" and "connect", so either the address or a connection
        // failure satisfies the check.
        QVERIFY2(e.text().contains(QLatin1String("127.0.0.1")) ||
                     e.text().contains(QLatin1String("onnect")),
                 qPrintable(e.text()));
    }
    // A failed post must leave the dataset in Insert, so that the same row can be posted again.
    QCOMPARE(calls.state(), TDDSet::State::Insert);

    // Back again: the same post stores the row, once.
    setServerName(fx, server);
    QVERIFY(calls.post());
    QVERIFY(calls.fieldByName(QStringLiteral("ID"))->asInteger() > 0);
    // A count of 1 proves that the failed attempt stored nothing and the retry stored the row
    // once.
    QCOMPARE(scalar(FSDM->DB, "SELECT COUNT(*) FROM TAPILOG").toString(), QStringLiteral("1"));
}

void TstConnection::lostSessionEndsTheTransaction()
{
    DataFixture fx(SqlEngine::PostgreSQL);
    KJX_FIXTURE_OR_SKIP(fx);
    ScriptedUi ui;
    fx.startSharedModule();
    TOrvanixDB* db = FSDM->DB;
    QString error;
    QVERIFY2(db->beginWrite(&error), qPrintable(error));
    execOrFail(db, "INSERT INTO SAYACLAR (TABLENAME,SIRANO) VALUES ('T1',1)");
    QVERIFY(TestDatabases::terminatePgSessions(db->database().databaseName()) > 0);
    // The rest of the transaction must not run alone on a new session.
    QVERIFY(!db->execCommand("INSERT INTO SAYACLAR (TABLENAME,SIRANO) VALUES ('T2',1)", &error));
    QVERIFY(!error.isEmpty());
    // Commit fails as well; rollback() clears the transaction state so the connection can be used
    // again.
    QVERIFY(!db->commit(&error));
    db->rollback();
    // Ended, the connection serves the next statement on a new session.
    QCOMPARE(scalar(db, "SELECT COUNT(*) FROM SAYACLAR WHERE TABLENAME IN ('T1','T2')").toString(),
             QStringLiteral("0"));
}

void TstConnection::timeLimitUndoneByRollbackIsSetAgain()
{
    DataFixture fx(SqlEngine::PostgreSQL);
    KJX_FIXTURE_OR_SKIP(fx);
    ScriptedUi ui;
    fx.startSharedModule();
    TOrvanixDB* db = FSDM->DB;
    QString error;
    QVERIFY2(db->beginWrite(&error), qPrintable(error));
    // The new limit goes to the server inside the transaction, and the
    // server undoes it with the transaction.
    db->setCommandTimeout(7);
    execOrFail(db, "UPDATE SAYACLAR SET SIRANO = SIRANO");
    // The rollback undoes the SET sent inside the transaction, so the connection must set the
    // limit again for the server to report 7s afterwards.
    db->rollback();
    QCOMPARE(scalar(db, "SHOW statement_timeout").toString(), QStringLiteral("7s"));
}

void TstConnection::branchConnectionFromSubeler_data()
{
    QTest::addColumn<int>("engine");
    QTest::addColumn<QStringList>("openForms");
    QTest::addColumn<int>("target"); // 0 hotel, 1 staff, 2 accounting database
    // Each engine gets three rows: no form open picks the hotel database, FPersonelEnt the staff
    // one, and FPersonelEnt with FMuhFisAktarim the accounting one.
    for (int engine : {int(SqlEngine::SQLite), int(SqlEngine::PostgreSQL)}) {
        const char* e = engine == int(SqlEngine::SQLite) ? "sqlite" : "postgresql";
        QTest::addRow("%s hotel", e) << engine << QStringList() << 0;
        QTest::addRow("%s staff form", e) << engine << QStringList{"FPersonelEnt"} << 1;
        QTest::addRow("%s accounting transfer", e)
            << engine << QStringList{"FPersonelEnt", "FMuhFisAktarim"} << 2;
    }
}

void TstConnection::branchConnectionFromSubeler()
{
    QFETCH(int, engine);
    QFETCH(QStringList, openForms);
    QFETCH(int, target);
    DataFixture fx{SqlEngine(engine)};
    KJX_FIXTURE_OR_SKIP(fx);
    ScriptedUi ui;
    ui.openForms = openForms;
    fx.startSharedModule();

    // Three databases a branch may name: its hotel, staff and accounting ones.
    QStringList names, connections;
    // The fixtures are held until the test ends so that their databases still exist when DBEnt
    // opens one of them.
    std::vector<std::unique_ptr<DataFixture>> branches;
    for (int i = 0; i < 3; ++i) {
        branches.push_back(std::make_unique<DataFixture>(SqlEngine(engine)));
        // A branch fixture that fails fails the test instead of skipping it.
        QVERIFY2(branches.back()->ok(), qPrintable(branches.back()->error()));
        const QString ini = branches.back()->programFolder() + QStringLiteral("Database.Ini");
        if (SqlEngine(engine) == SqlEngine::SQLite) {
            // cleanPath makes the stored name match the database name compared near the end of the
            // test.
            names << QDir::cleanPath(branches.back()->programFolder() +
                                     QStringLiteral("DB/ORVANIX.db"));
            connections << QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") +
                               names.last() + QStringLiteral(";Persist Security Info=False");
        } else {
            const auto s = TestDatabases::pgServer();
            names << IniFile(ini).value(QStringLiteral("SQL Server Params"),
                                        QStringLiteral("Database Name"));
            // The server string uses the pgServer host and port joined by a comma, with no
            // password part.
            connections << QStringLiteral("Provider=SQLOLEDB.1;User ID=%1;Persist Security "
                                          "Info=False;Initial Catalog=%2;Data Source=%3,%4")
                               .arg(s.user, names.last(), s.host)
                               .arg(s.port);
        }
    }
    // Each fixture set the program folder to its own: back to the program's.
    ProgramFolder::setPath(fx.programFolder());
    // Branch 7 gets its three connection strings in the order hotel, staff, accounting; QuoteSql
    // turns each one into an SQL literal.
    execOrFail(
        FSDM->DB,
        QStringLiteral("INSERT INTO SUBELER (SUBEID,SUBEKODU,SUBEADI,HOTELCONNSTR,"
                       "PERSONELCONNSTR,QMBCONNSTR) VALUES (7,'S7','Sube 7',%1,%2,%3)")
            .arg(QuoteSql(connections[0]), QuoteSql(connections[1]), QuoteSql(connections[2])));

    // Without a branch the connection does not open.
    QVERIFY_THROWS_EXCEPTION(KjxError, FSDM->DBEnt->open());
    FSDM->DB->setESUBEID(QStringLiteral("7"));
    QString error;
    QVERIFY2(FSDM->DBEnt->open(&error), qPrintable(error));
    // names[target] checks that the open forms chose the right one of the three databases.
    QCOMPARE(FSDM->DBEnt->database().databaseName(), names[target]);
    // Zero proves DBEnt is on the branch database, whose SUBELER is empty, and not on the main one
    // where branch 7 was inserted.
    QCOMPARE(scalar(FSDM->DBEnt, "SELECT COUNT(*) FROM SUBELER").toString(), QStringLiteral("0"));
}

QTEST_GUILESS_MAIN(TstConnection)
#include "tst_connection.moc"
