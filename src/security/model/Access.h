#pragma once

#include <QString>
#include <QTime>

// Records the current user's last login ("A") or return to the login form
// ("P") in ERISIM: one row per user, updated in place. Server engines only,
// while "Sistem" / "Erisimleri izle" is "1".
void RecordAccess(const QString& status);
// The same for a given user code.
void RecordAccessOf(const QString& userCode, const QString& status);

// The value ERISIM.SAAT gets for a time of day on the main connection.
QString AccessTimeLiteral(const QTime& time);

// The log viewer's filter for the rows of one record of one table.
QString RecordHistoryFilter(const QString& tableName, const QString& recordKey);
