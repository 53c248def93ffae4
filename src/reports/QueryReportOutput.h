#pragma once

#include "QueryReport.h"

#include <QString>
#include <QStringList>
#include <functional>

class QWidget;

// Running a composed report statement and sending its rows where the
// output type says: the text viewer (0), the banded preview of the layout
// (1), the spreadsheet (2), a text file (3), the chart (4), XML (5) or the
// banded layout of the same name (6, 7).

struct QueryReportHooks
{
    // The chart of a statement's rows; replaceable (tests).
    std::function<void(QWidget* parent, const QString& sql, const QString& title)> chart;
};
QueryReportHooks& QueryHooks();

// Runs `sql` (read-only) and hands the rows to the output. `linesPerPage`
// is the dialog's lines-per-page edit (empty: the setting stays).
void RunReport(const ReportFileContent& file, const ReportSql& sql, int outputType,
               const QString& linesPerPage = QString(), QWidget* parent = nullptr);

// The list right, the reporting password and the file's presence, then the
// dialog TFFilitre on the file, modal.
void RunReportDialog(const QString& name);

// A report file run from a menu script: the file refreshed from the FTP
// site when its version differs, then the dialog. RaporHazirla runs the
// second with version "1.0".
void RunQueryReport(const QString& name);
void RefreshQueryReport(const QString& name, const QString& requiredVersion);

// One --where of the command line ("FIELD=VALUE" for the value itself,
// "FIELD=A..B" for a range, "FIELD=A.." or "FIELD=..B" for an open bound)
// as the dialog's condition row. Raises KjxError for a text without "=".
ReportCondition ParseWhereArgument(const QString& argument);

// A report file from a shell: the conditions applied and the rows written
// to `path` as "screen-text" (the viewer's lines, UTF-8), "file" (the
// lines in code page 1254), "pdf" (printed pages), "xlsx", "csv" or "xml".
void SendQueryReportTo(const QString& name, const QStringList& wheres, const QString& destination,
                       const QString& path);

// Makes RaporHazirla available to scripts.
void RegisterQueryReportBindings();

// Whether `typed` is the installation's upload code; an installation
// without one refuses every upload.
bool UploadCodeAccepted(const QString& typed);
