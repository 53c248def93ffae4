#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// Real databases for tests: a fresh SQLite file, or a fresh database on the
// PostgreSQL server that .ci/run starts (KJX_TEST_PGHOST, KJX_TEST_PGPORT,
// KJX_TEST_PGUSER). Without that server, PostgreSQL cases are skipped unless
// KJX_REQUIRE_PG=1, when they fail instead.
namespace TestDatabases {

struct PgServer
{
    QString host;
    int port = 5432;
    QString user;
    QString password;
};

// The CI server, or an empty host when none is configured.
PgServer pgServer();
bool pgRequired();

// Creates a new empty database with a unique name on the server and returns
// its name; empty with `error` set when that fails.
QString createPgDatabase(const QString& prefix, QString* error);
// A connection (not yet open) as the administrator to `database` of the
// server, under `connectionName`; the caller removes it.
QSqlDatabase addPgAdminDatabase(const QString& connectionName, const QString& database);
// Runs statements one after another on a database of the server as the
// administrator; stops at the first failure (`error` then says which).
bool pgExec(const QString& database, const QStringList& statements, QString* error = nullptr);
// Drops it again (best effort).
void dropPgDatabase(const QString& name);
// Ends every session on `database` from outside, as a restarted server or an
// administrator's pg_terminate_backend does, and waits until they are gone.
// Gives how many sessions were ended, or -1 when that failed.
int terminatePgSessions(const QString& database);

// A login role of the test server, without a password, that may read and
// write every table and sequence of `database`. `roleOptions` go to CREATE
// ROLE (e.g. "NOCREATEDB"); `extraStatements` run afterwards, %1 standing
// for the role's name. Dropped with everything it owns on destruction.
class LimitedRole
{
public:
    LimitedRole(const QString& database, const QString& roleOptions,
                const QStringList& extraStatements = {});
    ~LimitedRole();
    LimitedRole(const LimitedRole&) = delete;
    LimitedRole& operator=(const LimitedRole&) = delete;

    bool ok() const { return m_ok; }
    QString error() const { return m_error; }
    QString name() const { return m_name; }

private:
    QString m_database, m_name, m_error;
    bool m_ok = false;
};

// Every program started on a server creates the setup database with the
// translations; a test names one of its own for its lifetime
// ($KJX_SETUP_DATABASE), so that runs sharing the server never meet, and
// drops it at the end.
class OwnSetupDatabase
{
public:
    explicit OwnSetupDatabase(const QString& prefix = QStringLiteral("ORVSETUP_T"));
    ~OwnSetupDatabase();
    OwnSetupDatabase(const OwnSetupDatabase&) = delete;
    OwnSetupDatabase& operator=(const OwnSetupDatabase&) = delete;

    QString name() const { return m_name; }

private:
    QString m_name;
    QByteArray m_before;
};

// The schema script for an engine ("sqlite", "postgresql", "mssql") from the
// source tree's resources.
QString schemaScriptPath(const QString& engine);

} // namespace TestDatabases

// In a data-driven test: skip (or fail under KJX_REQUIRE_PG) when the
// PostgreSQL server is not there.
#define KJX_REQUIRE_PG_OR_SKIP()                                                                   \
    do {                                                                                           \
        if (TestDatabases::pgServer().host.isEmpty()) {                                            \
            if (TestDatabases::pgRequired())                                                       \
                QFAIL("PostgreSQL test server not configured (KJX_TEST_PGHOST)");                  \
            QSKIP("no PostgreSQL test server (set KJX_TEST_PGHOST)");                              \
        }                                                                                          \
    } while (0)
