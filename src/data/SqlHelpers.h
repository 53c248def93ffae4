#pragma once

#include <QDate>
#include <QString>
#include <memory>

class TDDSet;
class TOrvanixDB;

// Hand-built SQL through the shared data module's shared queries. A routine
// closes its query before use and leaves it open after a SELECT, so the
// caller reads the rows from that query afterwards.

// A statement is a query when "SELECT" (case-sensitive) first occurs at
// character position 1, 2 or 3; everything else runs as a command.
bool IsQueryStatement(const QString& sql);

// True when the statement ran (its errors are reported).
bool RunSqlQ(const QString& sql);
void RunSqlQL(const QString& sql);
void RunSqlQuiet(const QString& sql);
// Command errors are raised (DataError) to the caller.
void RunSqlQ2(const QString& sql);
void RunSqlQ3(const QString& sql);

// True when the SELECT returns a row; the query stays open for the caller.
bool SqlHasRows(const QString& sql);            // on qRapor
bool SqlHasRowsQRapor2(const QString& sql);     // on qRapor2
bool SqlHasRowsQRapor4(const QString& sql);     // on qRapor4
bool SqlHasRowsQRaporTarih(const QString& sql); // on qRaporTarih
bool SqlHasRowsQuiet(const QString& sql);       // on qRapor, errors to the status bar

// A new dataset owned by the caller, opened on `sql`; `hasRows` tells
// whether it has rows. Null on an error (reported).
std::unique_ptr<TDDSet> OpenSqlDataSet(const QString& sql, bool* hasRows,
                                       TOrvanixDB* connection = nullptr);
// The same for a statement that may only read (see ReadOnlyQuery.h): the
// dataset checks it and reads under the engine's read-only mode, then and
// at every later opening.
std::unique_ptr<TDDSet> OpenReadOnlyDataSet(const QString& sql, bool* hasRows = nullptr,
                                            TOrvanixDB* connection = nullptr);
// The first column of the first row as text, or empty.
QString SqlLookup(const QString& sql);
// Runs the "GO"-separated batches of a script file (or, in a script without
// "GO" lines, its ";"-ended statements).
void RunSqlScript(const QString& fileName, TOrvanixDB* connection = nullptr,
                  bool showErrors = true);

// The "Raporlar" / "Zaman Asimi Suresi" time-out in seconds.
int QueryTimeoutSetting();

// Date routines.
QDate FirstDayOfMonth(const QDate& d);
QDate FirstDayOfYear(const QDate& d);
QDate LastDayOfYear(const QDate& d);
QDate LastDayOfMonth(const QDate& d);
// "dd?mm?yyyy" by fixed positions; invalid when the text does not hold one.
QDate ParseDateText(const QString& text);

// The hotel's working date.
QDate ProgramDate();
// The date literal of the program date on the main connection's engine.
QString ProgramDateLiteral();
