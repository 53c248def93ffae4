#pragma once

#include "SqlCatalog.h"
#include "SqlEngine.h"

#include <QString>
#include <memory>

class QSqlDatabase;
class QSqlQuery;

// Turns the framework's SQL Server text into what an engine runs. Every
// statement passes through translate() just before execution, so it must be
// cheap (a statement seen before is looked up, not translated again) and
// must never change the meaning of text inside string literals; a statement
// it does not understand passes unchanged.
class SqlDialect
{
public:
    virtual ~SqlDialect() = default;

    static std::unique_ptr<SqlDialect> create(SqlEngine engine);

    virtual SqlEngine engine() const = 0;
    virtual QString translate(const QString& tsql) const = 0;
    // Function shims (RIGHT, LEFT, LEN, CHARINDEX, DATEDIFF, DATEADD, YEAR,
    // MONTH, DAY, Turkish-aware UPPER, ...) installed on a freshly opened
    // connection. SQLite: functions registered on the handle, the pure ones
    // deterministic (usable in expression indexes). PostgreSQL: functions
    // created once per database (the first connection needs the right to
    // create them; later ones only read pg_proc). False with `error` set on
    // failure.
    virtual bool installShims(QSqlDatabase& db, QString* error) const = 0;
    // The identity value the last INSERT on `db` produced for `table`, or -1.
    // Never raises an error inside the caller's transaction.
    virtual qint64 lastIdentity(QSqlDatabase& db, const QString& table) const = 0;
    // The table's columns, key, identity and NOT NULL columns as the
    // engine's catalog has them (`table` as the framework writes it,
    // without brackets).
    virtual TableInfo tableInfo(const QSqlDatabase& db, const QString& table) const = 0;
    // The type a result column was declared with, where the engine keeps
    // the declaration (SQLite); empty elsewhere, where the driver's own
    // type of the column serves.
    virtual QString declaredType(const QSqlQuery&, int) const { return {}; }
    // Appended to an INSERT so that the statement itself hands back the
    // identity value of `column` as its only row, or empty where the engine
    // has no such clause. A value that comes with the statement cannot be
    // lost to a session that ends between the INSERT and a later lookup.
    virtual QString identityReturning(const QString& column) const
    {
        Q_UNUSED(column);
        return {};
    }
};
