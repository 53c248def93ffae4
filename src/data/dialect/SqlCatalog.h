#pragma once

#include <QByteArray>
#include <QList>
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

// A result's columns as the engine itself names and types them, read from
// the driver's handle without building Qt's description of the result: what
// a description kept from an earlier opening is checked against, so that a
// column another workstation added or retyped is never read through the
// old description.
struct ResultShape
{
    bool known = false;
    QList<QByteArray> names;
    // PostgreSQL: the type's oid; SQLite: a hash of the declared type.
    QList<quint64> types;
};

// The shape of `q`'s current result; `known` false where the driver gives
// no handle to read it from.
ResultShape readResultShape(const QSqlQuery& q);
// True when `q`'s result has exactly the columns of `shape`.
bool hasResultShape(const QSqlQuery& q, const ResultShape& shape);
