#pragma once

#include "GridExport.h"
#include "TextTemplate.h"

#include <QList>
#include <QString>
#include <functional>

class QTableView;
class TDDSet;
class TFStdDev;

// What a standard form asks of the report runner.
enum class FormReportKind
{
    // "Yazdır": the report chooser on the form's datasets.
    Print,
    // "Listele": a printed list of the shown grid under the form's caption.
    ListPreview,
    // "Orvanix Excele Aktarym": the shown grid of the current page to a
    // spreadsheet under the form's caption.
    Spreadsheet,
    // The detail "Excel": the detail grid under the caption bar's text.
    DetailSpreadsheet,
    // "Liste Çıktısı": the list output kind chosen, then the shown grid
    // printed through its text template (Tsr/<first 8 letters of the form
    // name>.Lst, made from the grid when missing) to that kind's destination.
    TextList
};

// The one place the standard forms hand their printing to the report
// engine. "Yazdır" opens the form's report catalog (a "not available"
// KjxError when none is registered).
void RunFormReport(TFStdDev* form, FormReportKind kind);

// The report tools the forms open (the report layer registers them at
// start-up; the forms sit below it).
struct ReportTools
{
    // The catalog of the form's banded designs, run modally.
    std::function<void(TFStdDev* form)> chooseReport;
    // The query report designer, modally, with `sql` added to its text.
    std::function<void(const QString& sql)> designQuery;
};
ReportTools& ReportToolHooks();
// ReportToolHooks().designQuery, or a "not available" KjxError.
void OpenQueryReportDesigner(const QString& sql);

// The grid's shown columns in their shown order, each under its header
// caption, as list files take them: a field without a shown column (a
// password kept in the row) is never written.
QList<ExportColumn> ShownExportColumns(const QTableView* view, const TDDSet* data);

// The list output of the forms (the output layer registers it at start-up;
// the forms sit below it): the output-kind dialog, and a text template's
// expansion sent to the kind's destination. Unset, both raise a "not
// available" KjxError.
struct ListOutput
{
    // False when the operator closed the dialog.
    std::function<bool()> chooseKind;
    // 1 when output was made, 0 when the template was opened for design.
    std::function<int(const QString& templateName, TDDSet* header, TDDSet* list,
                      const QString& printer)>
        sendText;
};
ListOutput& ListOutputHooks();
// The entry the forms call: ListOutputHooks().sendText, or the "not
// available" error.
int SendTextList(const QString& templateName, TDDSet* header, TDDSet* list,
                 const QString& printer = {});
bool ChooseListKind();
// A list printed the way "&Listele" prints it: the output kind asked
// first, the text template Tsr/<first 8 characters of the form>.Lst made
// from the columns when missing, the operator's confirmation, then only the
// columns' fields shown while the list goes to the kind's destination; each
// field's own visibility comes back on every path.
void PrintListAsText(TDDSet* master, QList<GridTemplateColumn> columns, const QString& formName,
                     const QString& title);
