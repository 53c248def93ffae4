#pragma once

#include <QString>
#include <functional>

class TOrvanixDB;

// Takes the next number for `table` from the counter table SAYACLAR as one
// atomic step against every other taker (other processes and
// workstations): SQLite holds the write lock (BEGIN IMMEDIATE) across the
// read and the increment; PostgreSQL and SQL Server increment in a single
// statement that returns the number taken. A table without a counter row
// gets `firstNumber()` and the counter is left at that number + 1.
// Returns -1 with `error` set when the database refused.
qint64 TakeCounterNumber(TOrvanixDB& db, const QString& table,
                         const std::function<qint64()>& firstNumber, QString* error);

// The dataset's numbering: MAX(keyField) + 1 (1 for an empty table) as the
// first number. On failure shows "Sıradaki Fis No Okunamıyor; Sayaclar
// Dosyasına Bakım Yaptırınız.(" + error + ")" and gives 0.
qint64 NextNumber(TOrvanixDB& db, const QString& table, const QString& keyField);
