#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class TOrvanixDB;

// True for a line that ends a batch: "GO" alone on it (any letter case,
// blanks around it allowed).
bool IsBatchSeparator(const QString& line);

// The batches of a script: lines are collected until a separator line ends a
// batch. Lines after the last separator form no batch and are not run.
QStringList SqlBatches(const QString& scriptText);
// The same batches with the lines they came from (counted from 1): the
// batch's first line and its separator line.
struct SqlBatch
{
    QString text;
    int firstLine = 0;
    int separatorLine = 0;
};
QList<SqlBatch> SqlBatchesWithLines(const QString& scriptText);

// The statements of a script in either form its engine's own client runs:
// "GO"-separated batches as SqlBatches() reads them (SQL Server's sqlcmd),
// or, in a script without any "GO" line, statements ended by a ";" at the
// end of a line (psql, sqlite3), each given without its ";". As psql does,
// a last statement without ";" is run as well.
QStringList ScriptStatements(const QString& scriptText);

// Creates a desktop database file from the bundled schema (and demo data
// when `withDemo`). The file is built under a temporary name and moved into
// place only when complete. False with `error` on failure; nothing is left
// behind then. Without `replaceExisting` a file already under the name
// (even one made while this one was being built) is never replaced.
bool CreateDesktopDatabase(const QString& filePath, bool withDemo, QString* error,
                           bool replaceExisting = true);
