/*
 * Turns a standard form's report requests into outputs: a preview of the list grid, a spreadsheet
 * or CSV export of a grid, a text-template list, or a registered report chooser. Every grid-based
 * path starts from shownColumns, which reads the grid header in visual order and drops hidden
 * sections. The report chooser, the query designer and the list-output dialog come from a higher
 * layer only through the function-local hook structs of ReportToolHooks and ListOutputHooks,
 * filled at start-up; an empty hook makes its entry throw KjxError.
 */
#include "FormReports.h"

#include "GridExport.h"
#include "KjxError.h"
#include "Messages.h"
#include "ProgramFolder.h"
#include "ReportData.h"
#include "ReportListLayout.h"
#include "ReportPreview.h"
#include "TDDSet.h"
#include "TDDSetModel.h"
#include "TFStdDev.h"
#include "TField.h"
#include "TextTemplate.h"
#include "Translation.h"

#include <QHeaderView>
#include <QScopeGuard>
#include <QTableView>

namespace {

// A column of a grid as the operator sees it.
struct ShownColumn
{
    // The dataset field name from the header's FieldNameRole; it may name no field of the dataset,
    // so each caller looks it up and skips misses.
    QString field;
    QString caption;
    // The section size in pixels when the columns are read.
    int width = 0;
};

// The grid's shown columns in their shown order.
QList<ShownColumn> shownColumns(const QTableView* view)
{
    const QAbstractItemModel* model = view->model();
    const QHeaderView* header = view->horizontalHeader();
    QList<ShownColumn> out;
    if (!model)
        return out;
    // Walking visual positions and mapping each to its logical index keeps the operator's drag
    // order: if logical column 3 was dragged to the front, visual 0 yields column 3 first.
    for (int visual = 0; visual < header->count(); ++visual) {
        const int column = header->logicalIndex(visual);
        if (header->isSectionHidden(column))
            continue;
        out.append(
            {model->headerData(column, Qt::Horizontal, TDDSetModel::FieldNameRole).toString(),
             model->headerData(column, Qt::Horizontal).toString(), header->sectionSize(column)});
    }
    return out;
}

} // namespace

// Columns whose field the dataset does not know are dropped, so the result can be shorter than the
// shown grid; the caption is the header's text, not the field's display label.
QList<ExportColumn> ShownExportColumns(const QTableView* view, const TDDSet* data)
{
    QList<ExportColumn> out;
    for (const ShownColumn& c : shownColumns(view))
        if (const TField* f = data->findField(c.field))
            out.append({f->index(), c.caption});
    return out;
}

namespace {

void exportGrid(const QTableView* view, TDDSet* data, const QString& title)
{
    // Checked before the columns so an empty list gets the no-record message first.
    if (!data->active() || data->isEmpty())
        throw KjxError(TranslateText(QStringLiteral("Gönderilecek Kayıt Yok ! ")));
    // No shown column must not mean every field: a field the grid never
    // shows (a password) stays out of the file.
    const QList<ExportColumn> columns = ShownExportColumns(view, data);
    // ExportDataSetToExcel would turn an empty column list into every visible field, so emptiness
    // is refused here.
    if (columns.isEmpty())
        throw KjxError(QStringLiteral("Gönderilecek kolon yok"));
    ExportDataSetToExcel(data, title, columns);
}

// The shown grid through its text template to the list output kind's
// destination.
void printGridAsText(TFStdDev* form)
{
    // Columns without a matching master field are passed too; PrintListAsText removes them.
    QList<GridTemplateColumn> columns;
    for (const ShownColumn& c : shownColumns(form->listView()))
        columns.append({c.field, c.caption, c.width});
    PrintListAsText(form->master(), columns, form->objectName(), form->windowTitle());
}

// The list grid as the operator sees it: its shown columns in their shown
// order, each under its header caption.
void previewShownGrid(TFStdDev* form)
{
    // The whole master is copied under the name "frDB", then projected onto the shown columns
    // below.
    const ReportDataSet all = SnapshotDataSet(QStringLiteral("frDB"), form->master());
    ReportDataSet shown;
    shown.name = all.name;
    QStringList captions;
    QList<int> taken;
    QList<double> widths;
    // Columns keep their grid widths on a landscape page; those beyond its
    // edge are left out and the title says how many, rather than squeezing
    // every column of a wide table into unreadable slivers.
    ReportPage landscape;
    landscape.orientation = ReportOrientation::Landscape;
    // The budget is always the landscape width, even when the design's page later stays portrait.
    const double room = landscape.printableWidthPx();
    double used = 0;
    int leftOut = 0;
    for (const ShownColumn& c : shownColumns(form->listView())) {
        const int at = int(all.fields.indexOf(c.field));
        if (at < 0)
            continue;
        // A column shrunk below 40 px still gets 40.
        const double width = qMax(40, c.width);
        // The first column is always taken; after it a column that would overflow is skipped, yet
        // a later narrower one can still fit. With room 1000 and widths 600, 500, 300: 600 is
        // taken (used 602), 500 would reach 1102 and is skipped, 300 reaches 902 and is taken.
        if (used + width > room && !taken.isEmpty()) {
            ++leftOut;
            continue;
        }
        used += width + 2;
        widths << width;
        taken << at;
        shown.fields << c.field;
        // A field without a recorded type is treated as text.
        shown.types << all.types.value(at, QMetaType::QString);
        captions << c.caption;
    }
    shown.rows.reserve(all.rows.size());
    // Each row is rebuilt in taken order so its values line up with shown.fields.
    for (const auto& row : all.rows) {
        QVector<QVariant> values;
        values.reserve(taken.size());
        for (int at : std::as_const(taken))
            values << row.value(at);
        shown.rows.append(std::move(values));
    }
    // Objects are looked up by the names Header<n> and Data<n> (1-based), Memo1 and PageNo; a name
    // the design lacks is skipped.
    ReportDesign design = SimpleListDesign(QStringLiteral("Liste"), form->windowTitle(), shown);
    // Positions advance by width plus the same 2 px gap the fit test counted.
    double left = 0;
    for (int i = 0; i < captions.size(); ++i) {
        for (const QString& name : {QStringLiteral("Header%1"), QStringLiteral("Data%1")})
            if (ReportObject* o = design.findObject(name.arg(i + 1))) {
                o->left = left;
                o->width = widths[i];
            }
        if (ReportObject* caption = design.findObject(QStringLiteral("Header%1").arg(i + 1)))
            caption->text = captions[i];
        left += widths[i] + 2;
    }
    if (ReportObject* title = design.findObject(QStringLiteral("Memo1"))) {
        title->font.family = QStringLiteral("Arial");
        if (leftOut > 0)
            title->text += QStringLiteral(" (%1 sütun sayfaya sığmadı)").arg(leftOut);
    }
    // Only the first page's orientation is switched, and only when the taken columns overflow its
    // printable width.
    ReportPage& page = design.pages.first();
    if (used > page.printableWidthPx())
        page.orientation = ReportOrientation::Landscape;
    // Stretched after the orientation is chosen so the title and page number span the final width.
    for (const QString& name : {QStringLiteral("Memo1"), QStringLiteral("PageNo")})
        if (ReportObject* o = design.findObject(name))
            o->width = page.printableWidthPx();
    ReportData data;
    data.add(shown);
    ShowReportPreview(design, data, {}, form, false);
}

} // namespace

void RunFormReport(TFStdDev* form, FormReportKind kind)
{
    switch (kind) {
    case FormReportKind::ListPreview:
        previewShownGrid(form);
        return;
    case FormReportKind::Spreadsheet:
        // The spreadsheet follows the page on show: the detail grid under the caption bar's text,
        // otherwise the list grid under the window title.
        if (form->detailShown())
            exportGrid(form->detailView(), form->detail(), form->captionBarText());
        else
            exportGrid(form->listView(), form->master(), form->windowTitle());
        return;
    case FormReportKind::DetailSpreadsheet:
        exportGrid(form->detailView(), form->detail(), form->captionBarText());
        return;
    case FormReportKind::TextList:
        printGridAsText(form);
        return;
    case FormReportKind::Print:
        // The only kind with no built-in output: without a registered chooser it leaves the switch
        // and reaches the throw below, as does any value outside the enum.
        if (ReportToolHooks().chooseReport) {
            ReportToolHooks().chooseReport(form);
            return;
        }
        break;
    }
    throw KjxError(QStringLiteral("Yazdırma: rapor seçimi bu sürümde kullanılamıyor"));
}

ReportTools& ReportToolHooks()
{
    // Created on first call and shared by every caller, so hooks registered at start-up are seen
    // by all forms.
    static ReportTools hooks;
    return hooks;
}

void OpenQueryReportDesigner(const QString& sql)
{
    if (!ReportToolHooks().designQuery)
        throw KjxError(QStringLiteral("Rapor tasarımı bu sürümde kullanılamıyor"));
    ReportToolHooks().designQuery(sql);
}

ListOutput& ListOutputHooks()
{
    static ListOutput hooks;
    return hooks;
}

namespace {
[[noreturn]] void outputNotAvailable()
{
    throw KjxError(QStringLiteral("Liste çıktısı bu sürümde kullanılamıyor"));
}
} // namespace

int SendTextList(const QString& templateName, TDDSet* header, TDDSet* list, const QString& printer)
{
    if (!ListOutputHooks().sendText)
        outputNotAvailable();
    return ListOutputHooks().sendText(templateName, header, list, printer);
}

void PrintListAsText(TDDSet* master, QList<GridTemplateColumn> columns, const QString& formName,
                     const QString& title)
{
    // A cancelled kind dialog ends quietly, before the record check.
    if (!ChooseListKind())
        return;
    if (!master->active() || master->isEmpty())
        throw KjxError(TranslateText(QStringLiteral("Yazdırılacak Kayıt Yok ! ")));
    // columns is a copy, so dropping the fields master lacks leaves the caller's list unchanged.
    columns.erase(std::remove_if(columns.begin(), columns.end(),
                                 [master](const GridTemplateColumn& c) {
                                     return !master->findField(c.fieldName);
                                 }),
                  columns.end());
    // Only the first 8 characters of the form name are used: "FStokListesi" gives "FStokLis.Lst".
    const QString name = formName.left(8) + QStringLiteral(".Lst");
    QString error;
    if (!MakeGridTemplate(columns, master, name, title, {}, &error))
        throw KjxError(error);
    if (!AskConfirm(title + QLatin1Char(' ') +
                    TranslateText(QStringLiteral("Yazdırılacaktır. Emin misiniz ? "))))
        return;
    // Each field's visibility is saved, then set to whether any column names it, compared
    // case-insensitively, so only the template's fields are visible while the list is sent.
    QHash<TField*, bool> visible;
    for (TField* f : master->fields()) {
        visible.insert(f, f->visible());
        f->setVisible(
            std::any_of(columns.cbegin(), columns.cend(), [f](const GridTemplateColumn& c) {
                return c.fieldName.compare(f->name(), Qt::CaseInsensitive) == 0;
            }));
    }
    // Runs on return and when SendTextList throws, putting every saved visibility back.
    const auto restore = qScopeGuard([&visible] {
        for (auto it = visible.cbegin(); it != visible.cend(); ++it)
            it.key()->setVisible(it.value());
    });
    // No header dataset and the default printer.
    SendTextList(name, nullptr, master);
}

bool ChooseListKind()
{
    if (!ListOutputHooks().chooseKind)
        outputNotAvailable();
    return ListOutputHooks().chooseKind();
}
