#pragma once

#include "SqlEngine.h"

#include <QDate>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

class TDDSet;

// Prepared reports kept as plain files in the report folder ("RPR"): one
// SQL line, an output type and a text layout whose bracketed fields are
// the fields a user may put conditions on. The dialog TFFilitre and the
// command line compose the statement through BuildReportSql and run it
// through RunReport.

// Output types of a report file and of the dialog's radio group.
enum ReportOutputType
{
    ReportToScreen1 = 0,
    ReportToScreen2 = 1,
    ReportToExcel = 2,
    ReportToFile = 3,
    ReportToChart = 4,
    ReportToXml = 5,
    ReportToBanded = 6,
    ReportToBanded3 = 7
};

struct ReportFileContent
{
    QString name;      // as given (the file name the dialog shows)
    QString path;      // where it was read
    QString statement; // line 1, as written
    int outputType = ReportToScreen1;
    QStringList layout; // the text layout (lines 3 on)
    QString title;
    QStringList fields;
    QSet<QString> numberFields; // laid out with ":N"
    QSet<QString> dateFields;   // laid out with ":D"
    bool isTemplate = false;    // ".SBL": one output per row
    QStringList rawLines;       // the file as read

    // The file's base name (for Tsr/, EXPORT/, FR3/).
    QString fileName() const;
};

// Where NAME is read: the report folder's file, the server engines'
// override in "RprSS/" when there is one, or a path below the program
// folder when the name holds a separator. Raises KjxError for a name that
// leads out of the program folder.
QString ReportFilePath(const QString& name, bool serverEngine);

// The parts of a report file's lines (no files touched).
ReportFileContent ParseReportLines(const QString& name, const QStringList& lines);

// Reads NAME (code page 1254, CR LF), keeps the copies in "Rprs/" and
// "Tsr/", and falls back from type 7 to type 2 when the banded layout is
// missing. Raises path + " Rapor Dosyasi Bulunamadi" when unreadable.
ReportFileContent ReadReportFile(const QString& name);

// Writes the layout lines under "Tsr/" + `fileName`, where the text output
// reads them (errors ignored).
void SaveLayoutCopy(const QString& fileName, const QStringList& layout);

// One condition row of the dialog.
struct ReportCondition
{
    QString field;
    QString value1;
    QString value2;
    bool orConnector = false; // "Veya"
    // A row the program set and the user cannot change (the connection's
    // branch): it limits the rows whatever the user's rows say.
    bool fixed = false;
};

struct ReportRequest
{
    QList<ReportCondition> rows;
    QString extraWhere;
    QString orderBy;
    QString groupBy;
};

struct ReportSql
{
    QString sql;
    // " Koşullar : FIELD: v1 .. v2, ..." (empty without a used row).
    QString conditionsText;
};

// The file's statement with the program's replacements made (BUGUN, the
// Access DATEDIFF form, `"` and `*'`), ready for conditions.
QString PrepareReportStatement(const QString& statement, SqlEngine engine);

// The statement with the request's conditions: every typed value quoted,
// numbers and dates checked, each WHERE followed by
// "(branch) AND (fixed rows) AND (rows) AND (extra) AND (own condition)".
// Raises KjxError for refused tables, missing rights, unknown fields and
// bad values.
ReportSql BuildReportSql(const ReportFileContent& file, const ReportRequest& request,
                         SqlEngine engine);

// The statement with a trailing top-level ORDER BY removed.
QString StatementWithoutOrder(const QString& sql);

// The layout lines with the group marker "^" moved onto `groupField` in
// the last detail line (unchanged when the field is not there).
QStringList GroupedLayout(const QStringList& layout, const QString& groupField);

// Reads the rows of a composed statement through the read-only runner,
// with the report time-out. Raises KjxError / DataError.
void OpenReportRows(TDDSet& rows, const QString& sql);

// The neighbouring value of a value key: the first value of `field` below
// (up) or above (down) `current` in the report's statement, and the name
// that goes with it; false when there is none.
struct ValueStep
{
    QString value;
    QString name;
};
bool StepReportValue(const ReportFileContent& file, const QString& field, const QString& current,
                     bool up, ValueStep* step);
// The statement a value key steps through (cut before its ORDER BY).
QString ValueStepSql(const ReportFileContent& file, const QString& field, const QString& current,
                     bool up, SqlEngine engine);

// The Turkish day name of a date (Pazar ... Cumartesi).
QString TurkishDayName(const QDate& date);
