#pragma once

#include <QString>
#include <QStringList>

class QSqlDatabase;
struct sqlite3;

// SQL Server functions the translated statements still call. On SQLite they
// are C functions registered on the connection (RIGHT and LEFT under the
// names the translator gives them, since SQLite parses RIGHT( and LEFT( as
// join keywords). A schema object of a desktop file must not call one: the
// file would then refuse every SQLite client that lacks them ("unknown
// function"), so indexes are built on built-in functions only. On PostgreSQL
// they are SQL functions created once per database.
bool installSqliteShims(sqlite3* db, QString* error);
// The names installSqliteShims registers (some replace a built-in function
// of the same name).
QStringList sqliteShimNames();
bool installPostgresShims(QSqlDatabase& db, QString* error);

// Bumped whenever the PostgreSQL shim definitions change, so databases made
// by an older program get the new ones.
inline constexpr int kPostgresShimVersion = 4;
