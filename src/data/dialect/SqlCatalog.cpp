#include "SqlCatalog.h"

#include "SqlTranslator.h"

#include <QList>
#include <QPair>
#include <QSqlDriver>
#include <QSqlIndex>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QSqlResult>
#include <QVariant>
#include <algorithm>
#include <libpq-fe.h>
#include <sqlite3.h>

namespace {

QStringList inKeyOrder(QList<QPair<int, QString>> pk)
{
    // Pairs sort by key position first, so {(2,"B"),(1,"A")} gives ["A","B"], the key's declared
    // order.
    std::sort(pk.begin(), pk.end());
    QStringList out;
    for (const auto& p : pk)
        out << p.second;
    return out;
}

} // namespace

sqlite3* sqliteHandle(const QSqlDatabase& db)
{
    // The type-name check keeps a QPSQL or QODBC handle from being read as a sqlite3 pointer.
    const QVariant h = db.driver() ? db.driver()->handle() : QVariant();
    if (h.isValid() && qstrcmp(h.typeName(), "sqlite3*") == 0)
        return *static_cast<sqlite3* const*>(h.data());
    return nullptr;
}

TableInfo readSqliteTableInfo(const QSqlDatabase& db, const QString& table)
{
    TableInfo info;
    // Without a native handle, the empty info with known false is returned.
    sqlite3* h = sqliteHandle(db);
    QSqlQuery q(db);
    // PRAGMA does not take parameters; the name is quoted as an identifier
    // so it can only ever name a table.
    QString ident = table;
    // Doubling the quote keeps a name such as a"b inside one identifier: it becomes "a""b".
    ident.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    if (!h || !q.exec(QStringLiteral("PRAGMA table_info(\"%1\")").arg(ident)))
        return info;
    QList<QPair<int, QString>> pk;
    const QByteArray tableUtf8 = table.toUtf8();
    while (q.next()) {
        const QString col = q.value(1).toString().toUpper();
        info.known = true;
        info.columns << col;
        if (q.value(3).toInt())
            info.notNullColumns << col;
        // SQLite's own rule for a column of text affinity.
        const QString type = q.value(2).toString().toUpper();
        // VARCHAR(30) and NVARCHAR contain CHAR and count as text; INTEGER or DATETIME do not.
        if (type.contains(QLatin1String("CHAR")) || type.contains(QLatin1String("TEXT")) ||
            type.contains(QLatin1String("CLOB")))
            info.textColumns << col;
        if (q.value(5).toInt() > 0)
            pk << qMakePair(q.value(5).toInt(), col);
        int autoinc = 0;
        // The original column name is passed, not the upper-cased one. autoinc is set only for a
        // column declared AUTOINCREMENT, so a plain INTEGER PRIMARY KEY is not listed.
        if (sqlite3_table_column_metadata(h, nullptr, tableUtf8.constData(),
                                          q.value(1).toString().toUtf8().constData(), nullptr,
                                          nullptr, nullptr, nullptr, &autoinc) == SQLITE_OK &&
            autoinc)
            info.identityColumns << col;
    }
    info.keyColumns = inKeyOrder(pk);
    return info;
}

TableInfo readPostgresTableInfo(const QSqlDatabase& db, const QString& table)
{
    TableInfo info;
    QSqlQuery q(db);
    // Returns one row per live column in attnum order: its name; whether it is an identity or
    // defaults to nextval() (serial); whether it is NOT NULL without a default; its 1-based
    // primary-key position (0 outside the key); and whether its type is text, varchar or char.
    q.prepare(QStringLiteral(
        "SELECT a.attname, (a.attidentity <> '' OR coalesce(pg_get_expr(d.adbin, "
        "d.adrelid), '') LIKE 'nextval(%') AS ident, a.attnotnull AND d.adbin IS NULL, "
        // indkey is an int2vector, subscripted from 0: the position comes
        // from the ordinality of its elements.
        "coalesce((SELECT k.ord FROM pg_index i CROSS JOIN LATERAL unnest(i.indkey::int2[]) "
        "WITH ORDINALITY AS k(attnum, ord) WHERE i.indrelid = c.oid AND i.indisprimary AND "
        "k.attnum = a.attnum), 0) AS pkpos, "
        "a.atttypid IN ('text'::regtype, 'varchar'::regtype, 'bpchar'::regtype) AS istext "
        "FROM pg_class c JOIN pg_attribute a ON a.attrelid = c.oid AND a.attnum > 0 AND "
        "NOT a.attisdropped LEFT JOIN pg_attrdef d ON d.adrelid = c.oid AND d.adnum = "
        "a.attnum WHERE c.oid = to_regclass(quote_ident(?)) ORDER BY a.attnum"));
    // to_regclass(quote_ident(?)) looks the name up exactly as engineTableName spells it. An
    // unknown name gives NULL and no rows, rather than an error.
    q.addBindValue(engineTableName(table, SqlEngine::PostgreSQL));
    if (!q.exec())
        return info;
    QList<QPair<int, QString>> pk;
    while (q.next()) {
        const QString col = q.value(0).toString().toUpper();
        info.known = true;
        info.columns << col;
        // The else keeps identity columns out of notNullColumns. They have no pg_attrdef default
        // and would otherwise pass the NOT NULL test, although the database fills them itself.
        if (q.value(1).toBool())
            info.identityColumns << col;
        else if (q.value(2).toBool())
            info.notNullColumns << col;
        if (q.value(3).toInt() > 0)
            pk << qMakePair(q.value(3).toInt(), col);
        if (q.value(4).toBool())
            info.textColumns << col;
    }
    info.keyColumns = inKeyOrder(pk);
    return info;
}

TableInfo readOdbcTableInfo(const QSqlDatabase& db, const QString& table)
{
    TableInfo info;
    // An empty record marks the table unknown. Identity, NOT NULL and text columns stay empty on
    // this path.
    const QSqlRecord columns = db.record(table);
    info.known = !columns.isEmpty();
    for (int i = 0; i < columns.count(); ++i)
        info.columns << columns.fieldName(i).toUpper();
    const QSqlIndex pk = db.primaryIndex(table);
    for (int i = 0; i < pk.count(); ++i)
        info.keyColumns << pk.fieldName(i).toUpper();
    return info;
}

QString sqliteDeclaredType(const QSqlQuery& q, int column)
{
    // Only the QSQLITE driver exposes a sqlite3_stmt. sqlite3_column_decltype gives NULL for an
    // expression column, which becomes an empty string.
    const QVariant h = q.result() ? q.result()->handle() : QVariant();
    if (!h.isValid() || qstrcmp(h.typeName(), "sqlite3_stmt*") != 0)
        return {};
    sqlite3_stmt* stmt = *static_cast<sqlite3_stmt* const*>(h.data());
    const char* decl = stmt ? sqlite3_column_decltype(stmt, column) : nullptr;
    return decl ? QString::fromUtf8(decl) : QString();
}

namespace {

// Which engine handle a result has: a prepared SQLite statement, a
// PostgreSQL result, or neither (ODBC, or no result yet).
sqlite3_stmt* sqliteStatement(const QSqlQuery& q)
{
    const QVariant h = q.result() ? q.result()->handle() : QVariant();
    if (!h.isValid() || qstrcmp(h.typeName(), "sqlite3_stmt*") != 0)
        return nullptr;
    return *static_cast<sqlite3_stmt* const*>(h.data());
}

PGresult* postgresResult(const QSqlQuery& q)
{
    const QVariant h = q.result() ? q.result()->handle() : QVariant();
    // Qt's driver names the type by libpq's struct.
    if (!h.isValid() ||
        (qstrcmp(h.typeName(), "pg_result*") != 0 && qstrcmp(h.typeName(), "PGresult*") != 0))
        return nullptr;
    return *static_cast<PGresult* const*>(h.data());
}

quint64 declaredTypeHash(sqlite3_stmt* stmt, int column)
{
    const char* decl = sqlite3_column_decltype(stmt, column);
    // A hash lets SQLite's type text share the quint64 list with PostgreSQL oids. A column with no
    // declared type hashes to 0.
    return decl ? qHash(QByteArrayView(decl)) : 0;
}

} // namespace

ResultShape readResultShape(const QSqlQuery& q)
{
    ResultShape shape;
    // When the driver gives neither handle (ODBC, or no result yet), neither branch runs and known
    // stays false.
    if (sqlite3_stmt* stmt = sqliteStatement(q)) {
        const int n = sqlite3_column_count(stmt);
        shape.names.reserve(n);
        shape.types.reserve(n);
        for (int i = 0; i < n; ++i) {
            shape.names << QByteArray(sqlite3_column_name(stmt, i));
            shape.types << declaredTypeHash(stmt, i);
        }
        shape.known = true;
    } else if (PGresult* res = postgresResult(q)) {
        const int n = PQnfields(res);
        shape.names.reserve(n);
        shape.types.reserve(n);
        for (int i = 0; i < n; ++i) {
            shape.names << QByteArray(PQfname(res, i));
            // PQftype gives the column type's oid.
            shape.types << quint64(PQftype(res, i));
        }
        shape.known = true;
    }
    return shape;
}

bool hasResultShape(const QSqlQuery& q, const ResultShape& shape)
{
    // An unknown shape never matches, so an unreadable result is never treated as unchanged.
    if (!shape.known)
        return false;
    const qsizetype n = shape.names.size();
    if (sqlite3_stmt* stmt = sqliteStatement(q)) {
        // The count is checked first, then each column's name and type in order. A renamed, moved,
        // added or retyped column fails.
        if (sqlite3_column_count(stmt) != n)
            return false;
        for (int i = 0; i < n; ++i)
            if (shape.names[i] != sqlite3_column_name(stmt, i) ||
                shape.types[i] != declaredTypeHash(stmt, i))
                return false;
        return true;
    }
    if (PGresult* res = postgresResult(q)) {
        if (PQnfields(res) != n)
            return false;
        for (int i = 0; i < n; ++i)
            if (shape.names[i] != PQfname(res, i) || shape.types[i] != quint64(PQftype(res, i)))
                return false;
        return true;
    }
    // A result with no readable handle counts as different.
    return false;
}
