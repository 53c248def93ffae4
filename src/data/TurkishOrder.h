#pragma once

#include <QString>

class TOrvanixDB;

// An ORDER BY list of the framework (eOrder) as the program sends it to
// `db`: on SQLite and PostgreSQL each plain term that names a text column
// of `table` (a bare name, no brackets) is ordered by the Turkish collation; expressions, positions
// and other columns stay as written. The text columns come from the
// connection's table catalog.
QString TurkishOrderClause(TOrvanixDB* db, const QString& table, const QString& order);
