/*
 * Supplies one SqlDialect per engine, chosen by create(). The MSSQL dialect passes statements
 * through unchanged and reads catalogs through ODBC. The SQLite and PostgreSQL dialects translate
 * through the calling thread's SqlTranslationCache, install their own function shims and read
 * their own catalogs. Each dialect fetches the last generated key in its engine's way, and only
 * PostgreSQL returns a RETURNING clause for an INSERT.
 */
#include "SqlDialect.h"

#include "SqlShims.h"
#include "SqlTranslationCache.h"
#include "SqlTranslator.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace {

qint64 firstValue(QSqlQuery& q)
{
    // No row, a NULL and a non-integer value all give -1, the single failure value callers test.
    if (!q.next() || q.value(0).isNull())
        return -1;
    bool ok = false;
    const qint64 v = q.value(0).toLongLong(&ok);
    return ok ? v : -1;
}

class MssqlDialect final : public SqlDialect
{
public:
    SqlEngine engine() const override { return SqlEngine::MSSQL; }
    QString translate(const QString& tsql) const override { return tsql; }
    bool installShims(QSqlDatabase&, QString*) const override { return true; }
    qint64 lastIdentity(QSqlDatabase& db, const QString&) const override
    {
        // Every exec is a batch of its own, so SCOPE_IDENTITY() of the
        // INSERT's batch is out of scope here; @@IDENTITY is the session's.
        QSqlQuery q(db);
        // SCOPE_IDENTITY() is numeric; the CAST to bigint lets toLongLong read it.
        if (!q.exec(QStringLiteral("SELECT CAST(ISNULL(SCOPE_IDENTITY(), @@IDENTITY) AS bigint)")))
            return -1;
        return firstValue(q);
    }
    TableInfo tableInfo(const QSqlDatabase& db, const QString& table) const override
    {
        return readOdbcTableInfo(db, table);
    }
};

class SqliteDialect final : public SqlDialect
{
public:
    SqlEngine engine() const override { return SqlEngine::SQLite; }
    QString translate(const QString& tsql) const override
    {
        return SqlTranslationCache::forThisThread().translate(tsql, SqlEngine::SQLite);
    }
    bool installShims(QSqlDatabase& db, QString* error) const override
    {
        return installSqliteShims(sqliteHandle(db), error);
    }
    qint64 lastIdentity(QSqlDatabase& db, const QString&) const override
    {
        QSqlQuery q(db);
        if (!q.exec(QStringLiteral("SELECT last_insert_rowid()")))
            return -1;
        const qint64 v = firstValue(q);
        // last_insert_rowid() is 0 before this connection inserted anything. That, and any other
        // non-positive value, becomes -1.
        return v > 0 ? v : -1;
    }
    TableInfo tableInfo(const QSqlDatabase& db, const QString& table) const override
    {
        return readSqliteTableInfo(db, table);
    }
    QString declaredType(const QSqlQuery& q, int column) const override
    {
        return sqliteDeclaredType(q, column);
    }
};

class PostgresDialect final : public SqlDialect
{
public:
    SqlEngine engine() const override { return SqlEngine::PostgreSQL; }
    QString translate(const QString& tsql) const override
    {
        return SqlTranslationCache::forThisThread().translate(tsql, SqlEngine::PostgreSQL);
    }
    bool installShims(QSqlDatabase& db, QString* error) const override
    {
        return installPostgresShims(db, error);
    }
    qint64 lastIdentity(QSqlDatabase& db, const QString& table) const override
    {
        QSqlQuery q(db);
        if (table.trimmed().isEmpty()) {
            // With no table named, lastval() gives the last value this session drew from any
            // sequence.
            if (!q.exec(QStringLiteral("SELECT lastval()")))
                return -1;
            return firstValue(q);
        }
        // The table's own identity sequence, so an INSERT that also drew
        // from another sequence (a trigger) still gives the table's value.
        q.prepare(QStringLiteral("SELECT kjx_last_identity(?)"));
        // The name is spelled as engineTableName gives it, matching the quote_ident lookup inside
        // kjx_last_identity. A NULL from that function becomes -1 through firstValue.
        q.addBindValue(engineTableName(table, SqlEngine::PostgreSQL));
        if (!q.exec())
            return -1;
        return firstValue(q);
    }
    TableInfo tableInfo(const QSqlDatabase& db, const QString& table) const override
    {
        return readPostgresTableInfo(db, table);
    }
    QString identityReturning(const QString& column) const override
    {
        // Column "ID" gives " RETURNING ID", so the INSERT itself returns one row holding the new
        // value.
        return QStringLiteral(" RETURNING ") + column;
    }
};

} // namespace

std::unique_ptr<SqlDialect> SqlDialect::create(SqlEngine engine)
{
    // MSSQL, and any value outside the enum, falls through to the ODBC dialect.
    switch (engine) {
    case SqlEngine::SQLite:
        return std::make_unique<SqliteDialect>();
    case SqlEngine::PostgreSQL:
        return std::make_unique<PostgresDialect>();
    case SqlEngine::MSSQL:
        break;
    }
    return std::make_unique<MssqlDialect>();
}
