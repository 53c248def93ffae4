/*
 * Creates, uses and removes PostgreSQL databases and roles on the test server named by environment
 * variables. Each operation opens its own QSqlDatabase connection under a UUID-based name and
 * removes it again before returning, so calls never share a connection or leave one registered.
 * withAdmin runs a query callback on the "postgres" maintenance database, where databases are
 * created and dropped and sessions are ended; pgExec runs statements on a chosen database.
 * LimitedRole and OwnSetupDatabase tie a role or a setup database name to an object's lifetime.
 */
#include "TestDatabases.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <QUuid>

namespace TestDatabases {

PgServer pgServer()
{
    PgServer s;
    s.host = qEnvironmentVariable("KJX_TEST_PGHOST");
    s.port = qEnvironmentVariableIntValue("KJX_TEST_PGPORT");
    // An unset or non-numeric KJX_TEST_PGPORT reads as 0, which falls back to the standard port.
    if (s.port == 0)
        s.port = 5432;
    s.user = qEnvironmentVariable("KJX_TEST_PGUSER", QStringLiteral("postgres"));
    s.password = qEnvironmentVariable("KJX_TEST_PGPASSWORD");
    return s;
}

bool pgRequired()
{
    return qEnvironmentVariable("KJX_REQUIRE_PG") == QLatin1String("1");
}

namespace {

template <typename F> bool withAdmin(F&& f, QString* error)
{
    const PgServer s = pgServer();
    const QString name = QStringLiteral("kjx_admin_") + QUuid::createUuid().toString(QUuid::Id128);
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
        db.setHostName(s.host);
        db.setPort(s.port);
        db.setUserName(s.user);
        db.setPassword(s.password);
        db.setDatabaseName(QStringLiteral("postgres"));
        if (!db.open()) {
            if (error)
                *error = db.lastError().text();
        } else {
            QSqlQuery q(db);
            ok = f(q);
            if (!ok && error)
                *error = q.lastError().text();
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(name);
    return ok;
}

} // namespace

QString createPgDatabase(const QString& prefix, QString* error)
{
    // The name goes into SQL unquoted and PostgreSQL folds such identifiers to lower case, so it
    // is lowered here to match what the server stores: prefix "KjxTest" gives "kjxtest_" followed
    // by the first 12 hex digits of a UUID.
    const QString name =
        (prefix + QStringLiteral("_") + QUuid::createUuid().toString(QUuid::Id128).left(12))
            .toLower();
    if (!withAdmin(
            [&](QSqlQuery& q) {
                // Cloning template0 is what lets CREATE DATABASE pick UTF8 whatever encoding
                // template1 has.
                return q.exec(
                    QStringLiteral("CREATE DATABASE %1 ENCODING 'UTF8' TEMPLATE template0")
                        .arg(name));
            },
            error))
        return {};
    return name;
}

QSqlDatabase addPgAdminDatabase(const QString& connectionName, const QString& database)
{
    const PgServer s = pgServer();
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), connectionName);
    db.setHostName(s.host);
    db.setPort(s.port);
    db.setUserName(s.user);
    db.setPassword(s.password);
    db.setDatabaseName(database);
    return db;
}

bool pgExec(const QString& database, const QStringList& statements, QString* error)
{
    const QString name = QStringLiteral("kjx_exec_") + QUuid::createUuid().toString(QUuid::Id128);
    bool ok = true;
    {
        QSqlDatabase db = addPgAdminDatabase(name, database);
        // A failed open leaves ok false, so the loop below stops before its first statement;
        // finish then releases the last result before the connection closes.
        ok = db.open();
        if (!ok && error)
            *error = db.lastError().text();
        QSqlQuery q(db);
        for (const QString& statement : statements) {
            if (!ok)
                break;
            ok = q.exec(statement);
            if (!ok && error)
                *error = q.lastError().text() + QLatin1Char(' ') + statement;
        }
        q.finish();
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return ok;
}

LimitedRole::LimitedRole(const QString& database, const QString& roleOptions,
                         const QStringList& extraStatements)
    : m_database(database),
      m_name(QStringLiteral("kjx_role_") + QUuid::createUuid().toString(QUuid::Id128).left(12))
{
    QStringList statements{
        QStringLiteral("CREATE ROLE %1 LOGIN %2").arg(m_name, roleOptions),
        QStringLiteral("GRANT SELECT, INSERT, UPDATE, DELETE ON ALL TABLES IN SCHEMA public TO %1")
            .arg(m_name),
        QStringLiteral("GRANT USAGE, SELECT, UPDATE ON ALL SEQUENCES IN SCHEMA public TO %1")
            .arg(m_name)};
    // Each extra statement gets the role's name for its %1, so "GRANT CREATE ON SCHEMA public TO
    // %1" grants that right to this role.
    for (const QString& extra : extraStatements)
        statements << extra.arg(m_name);
    // Failures are kept in m_error rather than reported; ok() tells the test whether every
    // statement ran.
    m_ok = pgExec(database, statements, &m_error);
}

LimitedRole::~LimitedRole()
{
    // DROP OWNED BY removes the role's grants and objects in this database first, since DROP ROLE
    // fails while they remain; errors here are ignored.
    pgExec(m_database, {QStringLiteral("DROP OWNED BY %1").arg(m_name),
                        QStringLiteral("DROP ROLE %1").arg(m_name)});
}

void dropPgDatabase(const QString& name)
{
    withAdmin(
        [&](QSqlQuery& q) {
            // IF EXISTS makes a missing database no failure, and FORCE ends sessions still
            // connected to it.
            return q.exec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(name));
        },
        nullptr);
}

// The PID plus the last six digits of the millisecond clock: prefix ORVSETUP_T, PID 4321 and a
// clock ending in 654321 give "ORVSETUP_T4321_654321".
OwnSetupDatabase::OwnSetupDatabase(const QString& prefix)
    : m_name(QStringLiteral("%1%2_%3")
                 .arg(prefix)
                 .arg(QCoreApplication::applicationPid())
                 .arg(QDateTime::currentMSecsSinceEpoch() % 1000000)),
      m_before(qgetenv("KJX_SETUP_DATABASE"))
{
    qputenv("KJX_SETUP_DATABASE", m_name.toLatin1());
}

OwnSetupDatabase::~OwnSetupDatabase()
{
    // Dropping needs a configured server; the name is lowered as createPgDatabase lowers the names
    // it creates.
    if (!pgServer().host.isEmpty())
        dropPgDatabase(m_name.toLower());
    // A variable that was empty or unset before is unset again rather than set to an empty value.
    if (m_before.isEmpty())
        qunsetenv("KJX_SETUP_DATABASE");
    else
        qputenv("KJX_SETUP_DATABASE", m_before);
}

int terminatePgSessions(const QString& database)
{
    int ended = -1;
    withAdmin(
        [&](QSqlQuery& q) {
            // pg_terminate_backend returns true for each backend it signalled, so counting those
            // rows gives the sessions ended, not counting this admin connection itself.
            q.prepare(QStringLiteral("SELECT count(*) FILTER (WHERE pg_terminate_backend(pid)) "
                                     "FROM pg_stat_activity WHERE datname = ? AND pid <> "
                                     "pg_backend_pid()"));
            q.addBindValue(database);
            if (!q.exec() || !q.next())
                return false;
            const int signalled = q.value(0).toInt();
            // pg_terminate_backend only signals: wait until the sessions are gone.
            for (int i = 0; i < 500; ++i) {
                q.prepare(QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE datname "
                                         "= ? AND pid <> pg_backend_pid()"));
                q.addBindValue(database);
                if (!q.exec() || !q.next())
                    return false;
                if (q.value(0).toInt() == 0) {
                    ended = signalled;
                    return true;
                }
                QThread::msleep(10);
            }
            return false;
        },
        nullptr);
    return ended;
}

QString schemaScriptPath(const QString& engine)
{
    // Engine "postgresql" gives $KJX_SOURCE_DIR/resources/install/DB/postgresql/dbscript.sql.
    return qEnvironmentVariable("KJX_SOURCE_DIR") + QStringLiteral("/resources/install/DB/") +
           engine + QStringLiteral("/dbscript.sql");
}

} // namespace TestDatabases
