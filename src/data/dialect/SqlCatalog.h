#pragma once

#include <QString>
#include <QStringList>

class QSqlDatabase;
class QSqlQuery;
struct sqlite3;

// What posting to a table needs from the engine's catalog. Column names are
// upper-case.
struct TableInfo
{
    // The catalog answered; false for a name that is no table here.
    bool known = false;
    QStringList columns;
    // The primary key's columns in key order; empty when there is none.
    QStringList keyColumns;
    // Columns the database numbers itself (identity / auto-increment).
    QStringList identityColumns;
    // Columns that refuse NULL and have no default to fall back on.
    QStringList notNullColumns;
    // Columns of character type (ordered by the Turkish collation where the
    // engine needs one).
    QStringList textColumns;
};

// The handle of an open SQLite connection, null for other drivers.
sqlite3* sqliteHandle(const QSqlDatabase& db);

TableInfo readSqliteTableInfo(const QSqlDatabase& db, const QString& table);
TableInfo readPostgresTableInfo(const QSqlDatabase& db, const QString& table);
// Through the ODBC driver's catalog functions: columns and primary key
// (identity and NOT NULL columns are not reported there).
TableInfo readOdbcTableInfo(const QSqlDatabase& db, const QString& table);

// The type SQLite keeps as declared for a result column of a table; empty
// for expressions.
QString sqliteDeclaredType(const QSqlQuery& q, int column);
