#include "FormReports.h"

#include "KjxError.h"
#include "ReportData.h"
#include "ReportListLayout.h"
#include "ReportPreview.h"
#include "TDDSet.h"
#include "TDDSetModel.h"
#include "TFStdDev.h"

#include <QHeaderView>
#include <QTableView>

namespace {

// The list grid as the operator sees it: its shown columns in their shown
// order, each under its header caption.
void previewShownGrid(TFStdDev* form)
{
    const ReportDataSet all = SnapshotDataSet(QStringLiteral("frDB"), form->master());
    const QTableView* view = form->listView();
    const QAbstractItemModel* model = view->model();
    const QHeaderView* header = view->horizontalHeader();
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
    const double room = landscape.printableWidthPx();
    double used = 0;
    int leftOut = 0;
    for (int visual = 0; visual < header->count(); ++visual) {
        const int column = header->logicalIndex(visual);
        if (header->isSectionHidden(column))
            continue;
        const QString field =
            model->headerData(column, Qt::Horizontal, TDDSetModel::FieldNameRole).toString();
        const int at = int(all.fields.indexOf(field));
        if (at < 0)
            continue;
        const double width = qMax(40, header->sectionSize(column));
        if (used + width > room && !taken.isEmpty()) {
            ++leftOut;
            continue;
        }
        used += width + 2;
        widths << width;
        taken << at;
        shown.fields << field;
        shown.types << all.types.value(at, QMetaType::QString);
        captions << model->headerData(column, Qt::Horizontal).toString();
    }
    shown.rows.reserve(all.rows.size());
    for (const auto& row : all.rows) {
        QVector<QVariant> values;
        values.reserve(taken.size());
        for (int at : std::as_const(taken))
            values << row.value(at);
        shown.rows.append(std::move(values));
    }
    ReportDesign design = SimpleListDesign(QStringLiteral("Liste"), form->windowTitle(), shown);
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
    ReportPage& page = design.pages.first();
    if (used > page.printableWidthPx())
        page.orientation = ReportOrientation::Landscape;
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
    if (kind == FormReportKind::ListPreview) {
        previewShownGrid(form);
        return;
    }
    throw KjxError(QStringLiteral("Yazdırma: rapor seçimi bu sürümde kullanılamıyor"));
}
