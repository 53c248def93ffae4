#pragma once

#include <QString>

class TDDSet;
class TOrvanixDB;

// Brings an existing hotel database up to the structure the program needs:
// missing tables, views and columns are created once per database. Each
// operation is recorded as done in the settings store whatever its outcome
// and is never tried again. Everything here works only on the server
// engines; on the desktop database it does nothing (SyncTableWithFields
// and SyncDataSetColumns excepted, which add columns on both).
//
// Statements run loudly (RunSqlQ, errors reported) when the per-computer
// option "Database Islemleri" / "Teknik Hata Mesajlarini Uyar" is "1",
// otherwise quietly (RunSqlQuiet, errors in the status bar).

// Creates `table` when missing (`definitions`: the text after the CREATE's
// opening parenthesis, up to and including the closing one and any storage
// clause), then adds a primary key and a unique index on `keyColumn`.
void EnsureTable(const QString& table, const QString& keyColumn, const QString& definitions);
// Adds `column` of SQL Server type `type` to `table` when missing.
void EnsureColumn(const QString& table, const QString& column, const QString& type);
// (Re)creates a view once per `version`; `dropFirst` drops the old view,
// `loud` reports errors whatever the loudness option says.
void EnsureView(const QString& version, const QString& view, const QString& select, bool dropFirst,
                bool loud);

// Adds to the dataset's table (eTableName) every column its persistent
// fields need, creating the table first when it does not exist (server
// engines), and reopens the dataset. An ALTER the database refuses raises
// DataError to the caller.
void SyncTableWithFields(TDDSet* dataSet);
// The dataset's own form of the same column step, on its own connection
// (used by the standard forms): raises DataError when an ALTER fails.
void SyncDataSetColumns(TDDSet* dataSet);

// The start-up upkeep of the access log (ERISIM), the hotel card (OTEL) and
// the user table's identity column.
void EnsureAccessTables();
// The start-up upkeep of FORMLAR, FORMDETAY, TDMENU and TDCONNSTR.
void EnsureFormTables();

// The next number of `tableName` from SAYACLAR on `connection` (default
// FSDM->DB), taken atomically against every other workstation. A table
// without a counter row gets 1 and leaves 2. When the database refuses,
// the error is reported and today's day number (days since 30 December
// 1899) is given instead.
int NextCounter(const QString& tableName, TOrvanixDB* connection = nullptr);
// The shared data module's form, on the connection of FSDM->q.
int NextCounterQ(const QString& tableName);

// The upkeep markers in the settings store.
QString TableMarkerKey(const QString& table);
QString ColumnMarkerKey(const QString& table, const QString& column);
QString ViewMarkerKey(const QString& view, const QString& version);
