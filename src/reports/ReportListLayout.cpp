/*
 * Builds a ReportDesign in code for a dataset that has no design of its own. It makes one page
 * holding four bands in order: a title band, a page header with one caption per field, a
 * MasterData band bound to data source "frDB" with one memo per field, and a page footer with the
 * page number. The printable width is split evenly between the fields, with 2-pixel gaps between
 * them. Fields whose type is numeric are right-aligned, both in the caption and in the cell.
 */
#include "ReportListLayout.h"

namespace {

// Only these integer and floating-point metatypes count as numbers; strings, dates and every other
// type give false and are left-aligned.
bool isNumberType(QMetaType::Type t)
{
    switch (t) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

} // namespace

ReportDesign SimpleListDesign(const QString& designName, const QString& title,
                              const ReportDataSet& rows)
{
    ReportDesign d;
    d.name = designName;
    ReportPage page;
    // qMax keeps the width division below from dividing by zero when the dataset has no fields;
    // the loop then adds no captions or cells.
    const int columns = qMax(1, int(rows.fields.size()));
    // Below about 80 pixels a column no longer shows a date or an amount.
    if (columns * 80 > page.printableWidthPx())
        page.orientation = ReportOrientation::Landscape;
    const double gap = 2;
    // This runs after any switch to landscape, so printableWidthPx() here already returns the
    // turned page's width. For example, 3 fields on a 700-pixel printable width give (700 − 4) / 3
    // = 232 pixels each, and the third column starts at 2 × 234 = 468.
    const double width = (page.printableWidthPx() - gap * (columns - 1)) / columns;

    ReportBand titleBand;
    titleBand.kind = ReportBandKind::ReportTitle;
    titleBand.name = QStringLiteral("ReportTitle1");
    titleBand.height = 34;
    ReportObject titleMemo;
    titleMemo.name = QStringLiteral("Memo1");
    titleMemo.style = QStringLiteral("Title");
    titleMemo.text = title;
    titleMemo.width = page.printableWidthPx();
    titleMemo.height = 26;
    titleMemo.hAlign = ReportHAlign::Center;
    titleMemo.font.size = 14;
    titleMemo.font.bold = true;
    titleBand.objects.append(titleMemo);

    ReportBand header;
    header.kind = ReportBandKind::PageHeader;
    header.name = QStringLiteral("PageHeader1");
    header.height = 20;
    ReportBand data;
    data.kind = ReportBandKind::MasterData;
    data.name = QStringLiteral("MasterData1");
    data.dataSource = QStringLiteral("frDB");
    data.height = 17;
    for (int i = 0; i < rows.fields.size(); ++i) {
        const QString& field = rows.fields[i];
        // A field with no entry in rows.types counts as not numeric.
        const bool number = i < rows.types.size() && isNumberType(rows.types[i]);
        const double left = i * (width + gap);
        ReportObject caption;
        caption.name = QStringLiteral("Header%1").arg(i + 1);
        caption.text = field;
        caption.left = left;
        caption.top = 1;
        caption.width = width;
        caption.height = 17;
        caption.wordWrap = false;
        caption.fill = QColor(0x80, 0, 0);
        caption.font.color = Qt::white;
        caption.font.size = 8;
        caption.font.bold = true;
        caption.hAlign = number ? ReportHAlign::Right : ReportHAlign::Left;
        header.objects.append(caption);

        ReportObject cell;
        cell.name = QStringLiteral("Data%1").arg(i + 1);
        // A field name with a quote cannot be written inside "..."; such
        // names are doubled as the expression syntax reads them.
        cell.text = QStringLiteral("[frDB.\"%1\"]")
                        .arg(QString(field).replace('"', QStringLiteral("\"\"")));
        cell.left = left;
        cell.top = 1;
        cell.width = width;
        cell.height = 15;
        cell.wordWrap = false;
        cell.font.size = 8;
        cell.hAlign = number ? ReportHAlign::Right : ReportHAlign::Left;
        // The condition is non-zero on every second line, and those rows get the light grey fill.
        cell.highlight.condition = QStringLiteral("<Line#> mod 2");
        cell.highlight.fillColor = QColor(0xee, 0xee, 0xee);
        data.objects.append(cell);
    }

    ReportBand footer;
    footer.kind = ReportBandKind::PageFooter;
    footer.name = QStringLiteral("PageFooter1");
    footer.height = 20;
    ReportObject pageNo;
    pageNo.name = QStringLiteral("PageNo");
    pageNo.text = QStringLiteral("[Page#] / [TotalPages#]");
    pageNo.width = page.printableWidthPx();
    pageNo.top = 2;
    pageNo.height = 16;
    pageNo.hAlign = ReportHAlign::Right;
    pageNo.font.size = 8;
    footer.objects.append(pageNo);

    // Bands are stored in this order: title, page header, data, page footer.
    page.bands = {titleBand, header, data, footer};
    d.pages.append(page);
    return d;
}
