// Preparing a grouped banded report and writing it to PDF, against the
// same rows printed as an HTML table through QTextDocument to PDF.
//
//   bench_reportpdf [rows]              both ways, each in its own process
//   bench_reportpdf --measure banded|html ROWS   one way (for a profiler)

#include "ReportLayout.h"
#include "ReportModel.h"
#include "ReportRender.h"

#include <QAbstractTextDocumentLayout>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPdfWriter>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextDocument>
#include <cstdio>
#include <sys/resource.h>

namespace {

// Peak resident size of this whole process so far, in kilobytes on Linux. It never goes down, so a
// later reading minus an earlier one shows only growth past the earlier peak.
long peakKb()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

// Rows of a night list: a new room every 20 rows, a name, an amount and a
// date.
ReportDataSet rowsOf(int count)
{
    // Row i goes to room 100 + i/20 and has an amount of 10 + (i mod 97) × 1.25, which repeats
    // every 97 rows. Its time is i minutes after the start time. For example, i=45 gives room 102,
    // amount 66.25 and 45 minutes.
    ReportDataSet s;
    // The band's data source and every field expression in groupedDesign refer to this name.
    s.name = QStringLiteral("frDB");
    s.fields = {QStringLiteral("ODANO"), QStringLiteral("ADI"), QStringLiteral("TUTAR"),
                QStringLiteral("TARIH")};
    // The types follow the order of the fields, and each row's values must follow the same order.
    s.types = {QMetaType::Int, QMetaType::QString, QMetaType::Double, QMetaType::QDateTime};
    const QDateTime t(QDate(2026, 1, 1), QTime(12, 0));
    s.rows.reserve(count);
    for (int i = 0; i < count; ++i)
        s.rows.append({100 + i / 20, QStringLiteral("Misafir Adı %1").arg(i),
                       10.0 + (i % 97) * 1.25, t.addSecs(i * 60)});
    return s;
}

// Every object sits at top 1 and is 15 high, in 8 pt without wrapping, so it fits inside the 17
// and 18 high bands below. The right flag picks right alignment and nothing else.
ReportObject memo(const QString& name, const QString& text, double left, double width,
                  bool right = false)
{
    ReportObject o;
    o.name = name;
    o.text = text;
    o.left = left;
    o.top = 1;
    o.width = width;
    o.height = 15;
    o.wordWrap = false;
    o.font.size = 8;
    o.hAlign = right ? ReportHAlign::Right : ReportHAlign::Left;
    return o;
}

ReportDesign groupedDesign()
{
    // One page with seven bands, appended at the end in the order the report prints them. The
    // group header's condition on ODANO starts a new group every 20 rows.
    ReportDesign d;
    d.name = QStringLiteral("Bench.FR3");
    ReportPage page;
    ReportBand title =
        MakeReportBand(ReportBandKind::ReportTitle, QStringLiteral("ReportTitle1"), 30);
    title.objects << memo(QStringLiteral("Memo1"), QStringLiteral("Gece Listesi"), 0, 718);
    ReportBand header =
        MakeReportBand(ReportBandKind::PageHeader, QStringLiteral("PageHeader1"), 18);
    header.objects << memo(QStringLiteral("H1"), QStringLiteral("Oda"), 0, 80)
                   << memo(QStringLiteral("H2"), QStringLiteral("Adı"), 83, 300)
                   << memo(QStringLiteral("H3"), QStringLiteral("Tutar"), 386, 120, true)
                   << memo(QStringLiteral("H4"), QStringLiteral("Tarih"), 509, 200);
    // The comma operator applies both the dark red fill and the white text to each header object.
    for (ReportObject& o : header.objects)
        o.fill = QColor(0x80, 0, 0), o.font.color = Qt::white;
    ReportBand group =
        MakeReportBand(ReportBandKind::GroupHeader, QStringLiteral("GroupHeader1"), 18);
    group.condition = QStringLiteral("frDB.\"ODANO\"");
    group.objects << memo(QStringLiteral("GMemo"), QStringLiteral("Oda [frDB.\"ODANO\"]"), 0, 300);
    ReportBand data = MakeReportBand(ReportBandKind::MasterData, QStringLiteral("MasterData1"), 17);
    data.dataSource = QStringLiteral("frDB");
    data.objects << memo(QStringLiteral("D1"), QStringLiteral("[frDB.\"ODANO\"]"), 0, 80)
                 << memo(QStringLiteral("D2"), QStringLiteral("[frDB.\"ADI\"]"), 83, 300)
                 << memo(QStringLiteral("D3"), QStringLiteral("[frDB.\"TUTAR\"]"), 386, 120, true)
                 << memo(QStringLiteral("D4"), QStringLiteral("[frDB.\"TARIH\"]"), 509, 200);
    // Indexes 2 and 3 are TUTAR and TARIH, in the order the objects were streamed in above.
    data.objects[2].displayFormat = {ReportDisplayKind::Numeric, QStringLiteral("%2.2f")};
    data.objects[3].displayFormat = {ReportDisplayKind::DateTime,
                                     QStringLiteral("dd.mm.yyyy hh:nn")};
    for (ReportObject& o : data.objects) {
        // Every object in the data band gets the same alternating-line gray fill. htmlOf shades
        // every other row the same way.
        o.highlight.condition = QStringLiteral("<Line#> mod 2");
        o.highlight.fillColor = QColor(0xee, 0xee, 0xee);
    }
    ReportBand groupFooter =
        MakeReportBand(ReportBandKind::GroupFooter, QStringLiteral("GroupFooter1"), 18);
    // The group footer and the report footer use the same sum over MasterData1 with a two-decimal
    // format.
    groupFooter.objects << memo(QStringLiteral("GSum"),
                                QStringLiteral("[SUM(<frDB.\"TUTAR\">,MasterData1)]"), 386, 120,
                                true);
    groupFooter.objects[0].displayFormat = {ReportDisplayKind::Numeric, QStringLiteral("%2.2f")};
    ReportBand footer = MakeReportBand(ReportBandKind::Footer, QStringLiteral("Footer1"), 18);
    footer.objects << memo(QStringLiteral("Sum"),
                           QStringLiteral("[SUM(<frDB.\"TUTAR\">,MasterData1)]"), 386, 120, true);
    footer.objects[0].displayFormat = {ReportDisplayKind::Numeric, QStringLiteral("%2.2f")};
    ReportBand pageFooter =
        MakeReportBand(ReportBandKind::PageFooter, QStringLiteral("PageFooter1"), 18);
    // Needs the total page count, which is known only once every page has been prepared.
    pageFooter.objects << memo(QStringLiteral("PageNo"), QStringLiteral("[Page#] / [TotalPages#]"),
                               0, 718, true);
    page.bands << title << header << group << data << groupFooter << footer << pageFooter;
    d.pages << page;
    return d;
}

// The HTML counterpart has the same title, header colours, columns, 8 pt size, two-decimal amounts
// and date layout. It has no group headers, group or grand totals, or page numbers. The date
// pattern uses Qt's letters (MM, HH, mm) where the banded design uses its own.
QString htmlOf(const ReportDataSet& s)
{
    QString html = QStringLiteral(
        "<h2>Gece Listesi</h2><table border=\"0\" cellspacing=\"0\" cellpadding=\"1\" "
        "style=\"font-size:8pt\"><thead><tr style=\"background:#800000;color:white\">"
        "<th>Oda</th><th>Adı</th><th>Tutar</th><th>Tarih</th></tr></thead>");
    for (int i = 0; i < s.rows.size(); ++i) {
        const auto& r = s.rows[i];
        // Row i=0 gets the gray background and row i=1 gets none, alternating from there.
        html += QStringLiteral(
                    "<tr%1><td>%2</td><td>%3</td><td align=\"right\">%4</td><td>%5</td></tr>")
                    .arg(i % 2 ? QString() : QStringLiteral(" style=\"background:#eeeeee\""),
                         r[0].toString(), r[1].toString().toHtmlEscaped(),
                         QString::number(r[2].toDouble(), 'f', 2),
                         r[3].toDateTime().toString(QStringLiteral("dd.MM.yyyy HH:mm")));
    }
    return html + QStringLiteral("</table>");
}

// Runs one way in this process and prints "ms pages kB bytes" on one line for the parent to parse.
// The rows are built before the timer starts. Building the design or the HTML string happens
// inside the timed span.
int measure(const QString& way, int rows)
{
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("out.pdf"));
    const ReportDataSet data = rowsOf(rows);
    // Read after the rows exist, so the figure printed later is only what preparing and writing
    // add beyond that peak.
    const long before = peakKb();
    QElapsedTimer t;
    t.start();
    int pages = 0;
    if (way == QLatin1String("banded")) {
        ReportData d;
        d.add(data);
        const PreparedReport r = PrepareReport(groupedDesign(), d);
        // Pages are counted from the prepared report, before it is written.
        pages = int(r.pages.size());
        WriteReportPdf(r, pdf);
    } else {
        QTextDocument doc;
        doc.setHtml(htmlOf(data));
        QPdfWriter writer(pdf);
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setPageMargins(QMarginsF(10, 10, 10, 10), QPageLayout::Millimeter);
        writer.setResolution(300);
        // Laid out for the writer's pages, as printing does.
        doc.documentLayout()->setPaintDevice(&writer);
        doc.setPageSize(writer.pageLayout().paintRectPixels(writer.resolution()).size());
        pages = doc.pageCount();
        doc.print(&writer);
    }
    const qint64 ms = t.elapsed();
    // The difference of two peak readings, and the PDF's size on disk.
    printf("%lld %d %ld %lld\n", ms, pages, peakKb() - before, QFileInfo(pdf).size());
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    // Uses the offscreen platform unless the caller chose one, so no display is needed. The child
    // processes inherit this environment.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    // Child mode, called by the loop below with the same argument order.
    if (args.size() >= 4 && args[1] == QLatin1String("--measure"))
        return measure(args[2], args[3].toInt());
    const int rows = args.size() >= 2 ? args[1].toInt() : 10000;
    // Holds the fastest run of one way. ms of -1 means no run has been recorded yet.
    struct Best
    {
        qint64 ms = -1;
        int pages = 0;
        long kb = 0;
        qint64 bytes = 0;
    } best[2];
    const QString ways[2] = {QStringLiteral("banded"), QStringLiteral("html")};
    // Three rounds, alternating the two ways, each in a fresh process. This way every peak-memory
    // figure starts from a new process and one way's peak cannot hide the other's.
    for (int round = 0; round < 3; ++round)
        for (int w = 0; w < 2; ++w) {
            QProcess p;
            p.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--measure"), ways[w], QString::number(rows)});
            p.waitForFinished(-1);
            // Splits on spaces; the last field still carries the newline, which is why it is
            // trimmed.
            const QStringList f = QString::fromLatin1(p.readAllStandardOutput()).split(' ');
            // A child that printed fewer than four fields, for example because it crashed, ends
            // the whole run with 1.
            if (f.size() < 4)
                return 1;
            const qint64 ms = f[0].toLongLong();
            // All four figures come from the single fastest run of each way, not the best of each
            // figure on its own.
            if (best[w].ms < 0 || ms < best[w].ms)
                best[w] = {ms, f[1].toInt(), f[2].toLong(), f[3].trimmed().toLongLong()};
        }
    printf("%d rows, best of 3\n", rows);
    for (int w = 0; w < 2; ++w)
        printf("%-7s %6lld ms  %5d pages  %7.1f pages/s  +%.1f MB peak  %lld bytes\n",
               qPrintable(ways[w]), best[w].ms, best[w].pages,
               best[w].ms > 0 ? best[w].pages * 1000.0 / best[w].ms : 0.0, best[w].kb / 1024.0,
               best[w].bytes);
    // A ratio above 1 means the banded report took longer than the HTML route.
    printf("ratio banded / html: time x%.2f\n",
           best[1].ms > 0 ? double(best[0].ms) / double(best[1].ms) : 0.0);
    return 0;
}
