#pragma once

#include <QDateTime>
#include <QString>
#include <functional>

class TOrvanixDB;

// The framework's records of what happens: the error log and error boxes,
// free-form action files, slow-statement and audit rows in LOG, and the
// live statement trace for support staff.

// Shows and/or files an error, as the two "Error Handling" settings say.
void ReportError(const QString& text);
// Files an error when "Error Mesajlarini Kaydet" says so.
void FileError(const QString& text);
// An error shown in the message form (where the routine says so instead of
// an error box); filed as ReportError files it.
void ShowErrorInMessageForm(const QString& text);
// One entry in Errors/ErrorLog.Txt; when the file cannot be written it is
// renamed aside so that the next entry starts a new one.
void WriteErrorLog(const QString& text);
// One entry in Actions/<fileName> ("/" in the name become "."), under a key
// no other entry of the file holds. Failures are silent.
void WriteActionLog(const QString& fileName, const QString& text);
// Status bar text (panel 0 is blank for a non-Turkish interface).
void ShowStatusText(const QString& text, int panel = 0);
// One audit row in LOG on the main connection.
void WriteAuditEntry(const QString& table, const QString& recordNo, const QString& operation,
                     const QString& change);

// The local date and time, with the zone's offset looked up once a minute
// rather than at every call; LocalTimeAt for a given instant.
QDateTime LocalClockNow();
QDateTime LocalTimeAt(qint64 msecsSinceEpoch);

// The date and time texts the logs use.
QString ShortDateText(const QDate& date);
QString TimeText(const QTime& time);

// A statement as it may appear in a log or trace: string literals of
// statements that handle passwords are masked.
QString RedactStatement(const QString& statement);

// Process-wide switches of the logs (read at start).
struct LogSwitches
{
    bool longSqlLogging = false;
    int longSqlThreshold = 3;
    bool sqlTraceToFile = false;
    // The logged-in user's level; above 5 every statement is traced live.
    int liveTraceLevel = 0;
    // The clock the slow-statement timing and the action entries read (tests
    // replace it).
    std::function<QDateTime()> now = [] { return LocalClockNow(); };
};
LogSwitches& Logging();

// Installs the statement hooks on a connection; `timed` adds the
// slow-statement log (DB and DBSetup), otherwise only the live trace (DBEnt).
void InstallStatementHooks(TOrvanixDB* connection, bool timed);
