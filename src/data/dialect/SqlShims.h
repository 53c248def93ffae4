#pragma once

#include <QString>

class QSqlDatabase;
struct sqlite3;

// SQL Server functions the translated statements still call. On SQLite they
// are C functions registered on the connection (RIGHT and LEFT under the
// names the translator gives them, since SQLite parses RIGHT( and LEFT( as
// join keywords); the pure ones are registered deterministic so expression
// indexes may use them, e.g. on kjx_right(rtrim(TEL1),10) for the caller
// search. On PostgreSQL they are SQL functions created once per database.
bool installSqliteShims(sqlite3* db, QString* error);
bool installPostgresShims(QSqlDatabase& db, QString* error);

// Bumped whenever the PostgreSQL shim definitions change, so databases made
// by an older program get the new ones.
inline constexpr int kPostgresShimVersion = 3;
