#pragma once

#include <QString>
#include <QStringList>

class TOrvanixDB;

// The batches of a script: lines are collected until a line beginning with
// "GO" (at its first character) ends a batch. Lines after the last "GO" line
// form no batch and are not run.
QStringList SqlBatches(const QString& scriptText);

// The statements of a script in either form its engine's own client runs:
// "GO"-separated batches as SqlBatches() reads them (SQL Server's sqlcmd),
// or, in a script without any "GO" line, statements ended by a ";" at the
// end of a line (psql, sqlite3), each given without its ";". As psql does,
// a last statement without ";" is run as well.
QStringList ScriptStatements(const QString& scriptText);

// Creates a desktop database file from the bundled schema (and demo data
// when `withDemo`). The file is built under a temporary name and moved into
// place only when complete. False with `error` on failure; nothing is left
// behind then.
bool CreateDesktopDatabase(const QString& filePath, bool withDemo, QString* error);
