#pragma once

#include "SqlEngine.h"

#include <QString>
#include <QStringList>

class TOrvanixDB;

// An ORDER BY list of the framework (eOrder) as the program sends it to
// `db`: on SQLite and PostgreSQL each plain term that names a text column
// of `table` (a bare name, no brackets) is ordered by the Turkish collation; expressions, positions
// and other columns stay as written. The text columns come from the
// connection's table catalog.
QString TurkishOrderClause(TOrvanixDB* db, const QString& table, const QString& order);
// The same with the text columns named by the caller (upper case), for an
// ORDER BY over a derived table or a statement's result. A term may be
// qualified ("L.SOYAD") or bracketed.
QString TurkishOrderClause(SqlEngine engine, const QStringList& textColumns, const QString& order);

// A read-only statement the program runs for a report with its last
// ORDER BY (outside brackets, quotes and parentheses) ordered as above; the
// text columns are those of the tables named after FROM and JOIN. Other
// statements come back unchanged.
QString TurkishOrderedStatement(TOrvanixDB* db, const QString& sql);
