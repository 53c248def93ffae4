/*
 * Runs the kjxphone program with --create-database as a child process, on a temporary program
 * folder given by KJX_HOME. It checks the exit codes: 0 for made, 1 for refused or failed, 2 for
 * an unknown engine. Every failure must write a reason to stderr. A desktop run must leave a file
 * with the company tables while the ini still names the demo, and no run may leave a ".creating"
 * file. The PostgreSQL row builds a unique name, checks a table, runs again to see the name
 * refused, and drops the database.
 */
#include "TestDatabases.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QUuid>
#include <QtTest>

// `kjxphone --create-database` from a shell, on a program folder of its own.
class TstCreateDbCommand : public QObject
{
    Q_OBJECT

private slots:
    void creates_data();
    void creates();
};

namespace {

struct Result
{
    int code = -1;
    QString out, err;
};

// DISPLAY is removed and the server password is passed in the environment. It waits up to 120000
// ms (two minutes). A timeout returns code -1 with empty output, and a crash also gives -1.
Result run(const QString& home, const QStringList& arguments)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("KJX_HOME"), home);
    env.remove(QStringLiteral("DISPLAY"));
    env.insert(QStringLiteral("KJX_SERVER_PASSWORD"), TestDatabases::pgServer().password);
    p.setProcessEnvironment(env);
    p.start(qEnvironmentVariable("KJX_BINARY_DIR") + QStringLiteral("/kjxphone"), arguments);
    Result r;
    if (!p.waitForFinished(120000))
        return r;
    r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

// A UUID connection name keeps each call apart. The handle lives in an inner scope so it is gone
// before removeDatabase. Table names are uppercased, and a file that will not open yields an empty
// list.
QStringList sqliteTables(const QString& file)
{
    QStringList tables;
    const QString conn = QUuid::createUuid().toString();
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), conn);
        db.setDatabaseName(file);
        if (db.open()) {
            QSqlQuery q(QStringLiteral("SELECT name FROM sqlite_master WHERE type='table'"), db);
            while (q.next())
                tables << q.value(0).toString().toUpper();
        }
    }
    QSqlDatabase::removeDatabase(conn);
    return tables;
}

} // namespace

void TstCreateDbCommand::creates_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("made");
    // In the made column, a path names the file that must exist, an empty string means nothing is
    // made, and "pg" means a server database.
    QTest::newRow("desktop") << QStringList{"--create-database", "Otel2"} << 0 << "DB/Otel2.db";
    QTest::newRow("desktop, the demo's name in another case")
        << QStringList{"--create-database", "orvanix", "--engine", "sqlite"} << 1 << "";
    QTest::newRow("a path for a name") << QStringList{"--create-database", "../x"} << 1 << "";
    QTest::newRow("a statement for a name")
        << QStringList{"--create-database", "x]; DROP DATABASE y", "--engine", "postgresql",
                       "--server",          "127.0.0.1,1",         "--login",  "postgres"}
        << 1 << "";
    QTest::newRow("unknown engine")
        << QStringList{"--create-database", "Otel2", "--engine", "mysql"} << 2 << "";
    QTest::newRow("unreachable server")
        << QStringList{"--create-database", "Otel2",       "--engine", "postgresql",
                       "--server",          "127.0.0.1,1", "--login",  "postgres"}
        << 1 << "";
    QTest::newRow("postgresql") << QStringList{"--engine", "postgresql"} << 0 << "pg";
}

void TstCreateDbCommand::creates()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, code);
    QFETCH(QString, made);
    QTemporaryDir home;
    QVERIFY(home.isValid());
    QString pgName;
    if (made == QLatin1String("pg")) {
        KJX_REQUIRE_PG_OR_SKIP();
        const auto server = TestDatabases::pgServer();
        pgName = QStringLiteral("kjxcmd_%1_%2")
                     .arg(QCoreApplication::applicationPid())
                     .arg(QDateTime::currentMSecsSinceEpoch() % 100000000);
        // The name is put first, so arguments.mid(2) below strips it and the rerun can add it
        // again.
        arguments =
            QStringList{"--create-database", pgName} + arguments +
            QStringList{"--server", QStringLiteral("%1,%2").arg(server.host).arg(server.port),
                        "--login", server.user};
    }
    const Result r = run(home.path(), arguments);
    QVERIFY2(r.code == code, qPrintable(QStringLiteral("%1: %2 %3").arg(r.code).arg(r.out, r.err)));
    if (code != 0)
        QVERIFY2(!r.err.trimmed().isEmpty(), "a failure says why");
    if (made.startsWith(QLatin1String("DB/"))) {
        const QString file = home.path() + QLatin1Char('/') + made;
        QVERIFY(QFileInfo::exists(file));
        const QStringList tables = sqliteTables(file);
        for (const char* t : {"MISAFIR", "TAPILOG", "CONFIG", "USER"})
            QVERIFY2(tables.contains(QLatin1String(t)), t);
        // Made, not chosen: the program still works on the demo database.
        QFile ini(home.path() + QStringLiteral("/Database.Ini"));
        QVERIFY(ini.open(QIODevice::ReadOnly));
        QVERIFY(ini.readAll().contains("DB\\ORVANIX.db"));
    }
    if (!pgName.isEmpty()) {
        QSqlDatabase db = TestDatabases::addPgAdminDatabase(QStringLiteral("made"), pgName);
        QVERIFY(db.open());
        {
            QSqlQuery q(db);
            QVERIFY(q.exec(QStringLiteral("SELECT COUNT(*) FROM misafir")));
        }
        db.close();
        // The last handle is released so removeDatabase finds the connection unused.
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("made"));
        // Made again: the name is taken.
        const int again =
            run(home.path(), QStringList{"--create-database", pgName} + arguments.mid(2)).code;
        // Dropped before the comparison, so a failed QCOMPARE does not leave the database behind.
        TestDatabases::dropPgDatabase(pgName);
        QCOMPARE(again, 1);
    }
    // Nothing was left half-built.
    QCOMPARE(QDir(home.path() + QStringLiteral("/DB")).entryList({QStringLiteral("*.creating")}),
             QStringList());
}

QTEST_MAIN(TstCreateDbCommand)
#include "tst_createdbcommand.moc"
