#pragma once

#include <QString>
#include <QStringList>

class TOrvanixDB;

// Why the open database on `db` cannot serve the program, or empty when it
// can: a desktop file that fails SQLite's quick check (damaged, cut short,
// not a database at all), or a table of `neededTables` that is missing. The
// text names the database and says what to do.
QString DatabaseUnusable(TOrvanixDB& db, const QStringList& neededTables);

// Why the desktop database file cannot be written (the file or its folder is
// not writable), or empty when it can. SQLite needs to write beside the file
// too (its journal).
QString DesktopFileNotWritable(const QString& file);
