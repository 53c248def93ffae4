/*
 * Drives the report engine end to end with QtTest. Designs are loaded from fixture files or built
 * in code, then prepared against small in-memory data sets. Results are checked three ways:
 * through the engine's own page model, through PDFs read back by the poppler command-line tools,
 * and through rendered page images. The helpers in the anonymous namespace build the data sets
 * (five guests, or N numbered rows, both named frDB) and wrap them in ReportData; memoText
 * evaluates one memo text against the first guest row. Every test builds its own data and writes
 * files only into a QTemporaryDir, and the two tests that read PDFs skip when pdftotext is not on
 * the PATH.
 */
#include "KjxError.h"
#include "ReportExpression.h"
#include "ReportLayout.h"
#include "ReportListLayout.h"
#include "ReportModel.h"
#include "ReportRender.h"
#include "TestFiles.h"

#include <QBuffer>
#include <QDateTime>
#include <QImage>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>
#include <atomic>

namespace {

// Fixture designs live under the source tree named by KJX_SOURCE_DIR. If that variable is unset,
// the path is rooted at /tests/reports/designs/ instead.
QString designPath(const QString& name)
{
    return qEnvironmentVariable("KJX_SOURCE_DIR") + QStringLiteral("/tests/reports/designs/") +
           name;
}

// Five guests in three rooms, ordered by room.
ReportDataSet guests()
{
    // Field names, types and row values line up by index, so each row holds ADI, ODANO, TUTAR and
    // TARIH in that order.
    ReportDataSet s;
    s.name = QStringLiteral("frDB");
    s.fields = {QStringLiteral("ADI"), QStringLiteral("ODANO"), QStringLiteral("TUTAR"),
                QStringLiteral("TARIH")};
    s.types = {QMetaType::QString, QMetaType::Int, QMetaType::Double, QMetaType::QDateTime};
    // Every row uses this timestamp except the second, which is one day later, and the last, whose
    // null QVariant checks that an empty date prints nothing.
    const QDateTime t(QDate(2026, 1, 5), QTime(14, 30));
    // Room numbers run 101, 101, 102, 103, 103. That gives the per-room sums 10.5 + 20 = 30.50,
    // 7.25 and 100 + 0.75 = 100.75, and the grand total 138.50 that the grouped expectations use.
    s.rows = {
        {QStringLiteral("Ayşe Yılmaz"), 101, 10.5, t},
        {QStringLiteral("Ali Veli"), 101, 20.0, t.addDays(1)},
        {QStringLiteral("Can Demir"), 102, 7.25, t},
        {QStringLiteral("Deniz Ak"), 103, 100.0, t},
        {QStringLiteral("Ece Su"), 103, 0.75, QVariant()},
    };
    return s;
}

// Synthetic rows for paging and volume tests: row i has ADI "Satır i", TUTAR i and ODANO 100 + i /
// 10 with integer division. So rows 1 to 9 share room 100, rows 10 to 19 room 101, and so on. For
// 100000 rows TUTAR sums to 100000 × 100001 / 2 = 5000050000.
ReportDataSet numbered(int count)
{
    ReportDataSet s;
    s.name = QStringLiteral("frDB");
    s.fields = {QStringLiteral("ADI"), QStringLiteral("ODANO"), QStringLiteral("TUTAR")};
    s.types = {QMetaType::QString, QMetaType::Int, QMetaType::Double};
    // Reserving up front avoids repeated regrowth when largeDatasetAndCancel asks for 100000 rows.
    s.rows.reserve(count);
    for (int i = 1; i <= count; ++i)
        s.rows.append({QStringLiteral("Satır %1").arg(i), 100 + i / 10, double(i)});
    return s;
}

// Wraps one data set in a ReportData, so designs reach it under the set's own name.
ReportData dataOf(const ReportDataSet& set)
{
    ReportData d;
    d.add(set);
    return d;
}

// Only pdftotext is looked up; the same tests also run pdfinfo, which ships in the same
// poppler-utils package.
bool havePdfTools()
{
    return !QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty();
}

// The text of a PDF (or of one page of it) as poppler reads it.
QString pdfText(const QString& pdf, int page = 0)
{
    QProcess p;
    // -layout keeps texts that share a printed line on one output line, in left-to-right order,
    // which the ordered search in designs() depends on.
    QStringList args = {QStringLiteral("-layout")};
    // A positive page number limits the output to that page by passing it as both the first (-f)
    // and last (-l) page.
    if (page > 0)
        args << QStringLiteral("-f") << QString::number(page) << QStringLiteral("-l")
             << QString::number(page);
    // The trailing "-" sends the text to standard output, which is read once the process ends or
    // after the 30-second wait runs out.
    p.start(QStringLiteral("pdftotext"), args << pdf << QStringLiteral("-"));
    p.waitForFinished(30000);
    // Ligatures ("fi") come out as one character; read them as letters.
    return QString::fromUtf8(p.readAllStandardOutput()).normalized(QString::NormalizationForm_KC);
}

// Returns pdfinfo's plain report, with the page count and page size lines that designs() matches;
// it returns empty text if the tool produces no output.
QString pdfInfo(const QString& pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdfinfo"), {pdf});
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Worked out: 10 × 96 = 960 as an integer, divided by 25.4 gives about 37.795. Every position
// below is checked as this offset plus band and object offsets.
constexpr double kMargin = 10 * 96 / 25.4; // 10 mm in page pixels

// The memo of a one-band design on the guests' first row, for the
// expression and format table.
QString memoText(const QString& text, const ReportDisplayFormat& format = {})
{
    // Builds the design in code: one page, one ReportTitle band holding Memo1, and the variables
    // KDV and FIRMA that the variable row reads. A title prints once, so field references resolve
    // against the first guest row (room 101, TUTAR 10.5). Errors thrown while preparing pass
    // through to expressions(), which turns them into "<error>".
    ReportDesign d;
    d.name = QStringLiteral("expr.FR3");
    ReportPage page;
    ReportBand band;
    band.kind = ReportBandKind::ReportTitle;
    band.name = QStringLiteral("ReportTitle1");
    ReportObject memo;
    memo.name = QStringLiteral("Memo1");
    memo.text = text;
    memo.displayFormat = format;
    band.objects.append(memo);
    page.bands.append(band);
    d.pages.append(page);
    d.setVariable(QStringLiteral("KDV"), QStringLiteral("18"));
    d.setVariable(QStringLiteral("FIRMA"), QStringLiteral("Otel Deniz"));
    const PreparedReport r = PrepareReport(d, dataOf(guests()));
    // pages.value(0) yields an empty page when nothing was prepared, so find returns null and the
    // result is "<missing>" rather than a null dereference. Otherwise find runs a second time to
    // read the text.
    return r.pages.value(0).find(QStringLiteral("Memo1"))
               ? r.pages[0].find(QStringLiteral("Memo1"))->text
               : QStringLiteral("<missing>");
}

} // namespace

// Each private slot is a QtTest test function. A slot named X_data supplies rows, and X runs once
// per row, reading each column with QFETCH by the name given to addColumn.
class TstReportEngine : public QObject
{
    Q_OBJECT

private slots:
    void designFileRoundTrip();
    void designs_data();
    void designs();
    void positions();
    void expressions_data();
    void expressions();
    void badInput_data();
    void badInput();
    void emptyDatasetGivesTitleOnly();
    void masterDetail();
    void largeDatasetAndCancel();
    void simpleListDesign();
    void pagesAsTheyAreMade();
    void orientationSwitchesWithinOneFile();
    void pictures();
    void groupFooterWithoutHeader();
    void multiColumnBand_data();
    void multiColumnBand();
};

// Two checks. First, each fixture survives SerializeDesign followed by ParseDesign unchanged under
// operator==. Second, a design edited in code survives SaveDesign and LoadDesign through a real
// file.
void TstReportEngine::designFileRoundTrip()
{
    for (const QString& name : {QStringLiteral("title.FR3"), QStringLiteral("grouped.FR3"),
                                QStringLiteral("pagebreak.FR3"), QStringLiteral("landscape.FR3")}) {
        const ReportDesign d = LoadDesign(designPath(name));
        // LoadDesign names the design after its file name, which the copy below has to undo before
        // comparing.
        QCOMPARE(d.name, name);
        const ReportDesign again = ParseDesign(SerializeDesign(d), name);
        QVERIFY2(again == d, qPrintable(name));
    }
    // What the designer sets survives a save: pictures, lines, variables.
    ReportDesign d = LoadDesign(designPath(QStringLiteral("grouped.FR3")));
    // The SQL text carries quotes and a '<', so the saved XML must escape it and hand it back
    // verbatim.
    d.setVariable(QStringLiteral("SQLD"), QStringLiteral("SELECT * FROM X WHERE A='1' AND B<2"));
    ReportObject pic;
    pic.kind = ReportObjectKind::Picture;
    pic.name = QStringLiteral("LOGO");
    // The byte count is given explicitly, so raw binary picture data must pass through save and
    // load unchanged.
    pic.pictureData = QByteArray("\x89PNG\r\n\x1a\n", 8);
    ReportObject line;
    line.kind = ReportObjectKind::Line;
    line.name = QStringLiteral("Line1");
    line.lineColor = QColor(10, 20, 30);
    // findBand and findObject return pointers into d, so appending and assigning through them
    // edits the design itself.
    d.findBand(QStringLiteral("ReportTitle1"))->objects << pic << line;
    // A newline, an ampersand and angle brackets in memo text must be escaped on save and restored
    // exactly on load.
    d.findObject(QStringLiteral("Memo1"))->text = QStringLiteral("İki\nsatır & <işaret>");
    QTemporaryDir dir;
    // The sub folder does not exist yet; the test relies on SaveDesign creating it.
    const QString path = dir.filePath(QStringLiteral("sub/Kopya.FR3"));
    SaveDesign(d, path);
    ReportDesign loaded = LoadDesign(path);
    // The copy loads under the name Kopya.FR3, so the name is set back before the whole design is
    // compared.
    loaded.name = d.name;
    QVERIFY(loaded == d);
    QCOMPARE(loaded.variable(QStringLiteral("SQLD")),
             QStringLiteral("SELECT * FROM X WHERE A='1' AND B<2"));
}

// Each fixture design rendered to PDF and page images: the PDF's text in
// reading order, the page count and the page size.
void TstReportEngine::designs_data()
{
    // Each texts entry must be found after the end of the previous match in the pdftotext output,
    // so the list checks reading order as well as presence.
    QTest::addColumn<QString>("design");
    QTest::addColumn<int>("rows"); // 0: the five guests, else numbered rows
    QTest::addColumn<int>("pages");
    QTest::addColumn<QStringList>("texts"); // in this order in the PDF
    QTest::addColumn<QString>("pageSize");  // as pdfinfo reports it

    // Only an ordered subsequence is checked, so rows left out of the list (such as the third and
    // fourth guests here) may print between the listed ones.
    QTest::newRow("title and formats")
        << "title.FR3" << 0 << 1 << QStringList{"Misafir Listesi",  "Ayşe Yılmaz", "10.50",
                                                "05.01.2026 14:30", "Ali Veli",    "20.00",
                                                "06.01.2026 14:30", "Ece Su",      "0.75"}
        << "595 x 842 pts";
    // Sums per room: 10.50 + 20.00 = 30.50, then 7.25, then 100.00 + 0.75 = 100.75. The grand
    // total is 138.50 and the count is 5 people.
    QTest::newRow("groups with sums and grand total") << "grouped.FR3" << 0 << 1
                                                      << QStringList{"Oda Raporu",
                                                                     "Adı",
                                                                     "Tutar",
                                                                     "Oda 101",
                                                                     "Ayşe Yılmaz",
                                                                     "10.50",
                                                                     "Ali Veli",
                                                                     "Oda toplamı 30.50",
                                                                     "Oda 102",
                                                                     "Can Demir",
                                                                     "Oda toplamı 7.25",
                                                                     "Oda 103",
                                                                     "Deniz Ak",
                                                                     "Ece Su",
                                                                     "Oda toplamı 100.75",
                                                                     "Genel toplam 138.50",
                                                                     "5 kişi"}
                                                      << "595 x 842 pts";
    // 25 numbered rows fill three pages. The page footer shows a total of 3, which is known only
    // once every page is made.
    QTest::newRow("page breaks repeat the page header")
        << "pagebreak.FR3" << 25 << 3
        << QStringList{"Sayfa başlığı", "Satır 1", "Satır 2", "Sayfa 1 / 3"} << "595 x 842 pts";
    // Landscape A4 is reported as 842 x 595 points, width first.
    QTest::newRow("landscape") << "landscape.FR3" << 0 << 1
                               << QStringList{"Yatay Rapor", "Sağ kenar", "Ayşe Yılmaz"}
                               << "842 x 595 pts";
}

// Prepares the chosen design on the chosen data and checks the page count in the model. It then
// writes a PDF and checks the text order, page count and page size, and finally renders images,
// checking each one's orientation and that something is drawn on it.
void TstReportEngine::designs()
{
    QFETCH(QString, design);
    QFETCH(int, rows);
    QFETCH(int, pages);
    QFETCH(QStringList, texts);
    QFETCH(QString, pageSize);
    if (!havePdfTools())
        QSKIP("pdftotext (poppler-utils) is not installed");
    const ReportDesign d = LoadDesign(designPath(design));
    // A rows value of 0 selects the five guests; any other value builds that many numbered rows.
    const PreparedReport report = PrepareReport(d, dataOf(rows ? numbered(rows) : guests()));
    QCOMPARE(report.pages.size(), pages);
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("out.pdf"));
    WriteReportPdf(report, pdf);
    const QString text = pdfText(pdf);
    // at moves past each match, so a text that repeats cannot be matched twice by two entries. For
    // example, if the first guest's 11-character name is found at 40, the search for "10.50"
    // starts at 51.
    qsizetype at = 0;
    for (const QString& t : texts) {
        const qsizetype found = text.indexOf(t, at);
        QVERIFY2(found >= 0, qPrintable(QStringLiteral("\"%1\" not found after position %2 in:\n%3")
                                            .arg(t)
                                            .arg(at)
                                            .arg(text)));
        at = found + t.size();
    }
    const QString info = pdfInfo(pdf);
    // The pattern needs whitespace, the count and a newline after "Pages:", so an expected 3
    // cannot match a count of 30.
    QVERIFY2(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+%1\\n").arg(pages))),
             qPrintable(info));
    QVERIFY2(info.contains(pageSize), qPrintable(info));

    // One image per page, of the page's size, with ink on it.
    const QStringList images =
        WriteReportImages(report, dir.filePath(QStringLiteral("page-%1.png")), 48);
    // WriteReportImages must return one file name per page written.
    QCOMPARE(images.size(), pages);
    for (const QString& file : images) {
        QImage image(file);
        QVERIFY(!image.isNull());
        // Orientation comes from the design's first page and is applied to every image, which
        // holds for these single-orientation fixtures.
        const bool landscape = d.pages[0].orientation == ReportOrientation::Landscape;
        QCOMPARE(image.width() > image.height(), landscape);
        bool ink = false;
        // Scans every second row and stops at the first non-white pixel, which is enough to tell a
        // blank page from a drawn one.
        for (int y = 0; y < image.height() && !ink; y += 2)
            for (int x = 0; x < image.width() && !ink; ++x)
                ink = image.pixel(x, y) != qRgb(255, 255, 255);
        QVERIFY2(ink, qPrintable(file));
    }
}

// Where the objects land, from the engine's own page model.
void TstReportEngine::positions()
{
    {
        // title.FR3 places the title memo 4 px below the top margin, 718 × 26. Five detail rows
        // follow, 300 wide and 18 high, starting 40 px down; the third (i = 2) sits at kMargin +
        // 76.
        const PreparedReport r =
            PrepareReport(LoadDesign(designPath(QStringLiteral("title.FR3"))), dataOf(guests()));
        const PreparedPage& p = r.pages[0];
        QCOMPARE(p.find(QStringLiteral("Memo1"))->rect, QRectF(kMargin, kMargin + 4, 718, 26));
        const auto rows = p.findAll(QStringLiteral("Memo4"));
        QCOMPARE(rows.size(), 5);
        for (int i = 0; i < rows.size(); ++i) {
            QCOMPARE(rows[i]->rect, QRectF(kMargin, kMargin + 40 + 18 * i, 300, 18));
            // Every second line is shaded by the <Line#> mod 2 highlight.
            QCOMPARE(r.styles[rows[i]->style].fill.isValid(), i % 2 == 0);
        }
        // A null date shows nothing.
        QCOMPARE(p.findAll(QStringLiteral("Memo6")).last()->text, QString());
    }
    {
        // pagebreak.FR3 with 25 rows: each of the three pages has the page header Kosullar at the
        // top margin, its first row 30 px below that, and the footer memo Memo36 2 px into a 24 px
        // page footer.
        const PreparedReport r = PrepareReport(
            LoadDesign(designPath(QStringLiteral("pagebreak.FR3"))), dataOf(numbered(25)));
        QCOMPARE(r.pages.size(), 3);
        // A4 height: 297 × 96 = 28512, divided by 25.4 gives about 1122.52 px.
        const double pageHeight = 297 * 96 / 25.4;
        int total = 0;
        for (int i = 0; i < r.pages.size(); ++i) {
            const PreparedPage& p = r.pages[i];
            QCOMPARE(p.find(QStringLiteral("Kosullar"))->rect.top(), kMargin);
            const auto rows = p.findAll(QStringLiteral("Memo4"));
            QCOMPARE(rows.first()->rect.top(), kMargin + 30);
            // No row runs into the page footer.
            const double footerTop = pageHeight - kMargin - 24;
            QVERIFY(rows.last()->rect.top() + 100 <= footerTop + 0.01);
            QCOMPARE(p.find(QStringLiteral("Memo36"))->rect.top(), footerTop + 2);
            QCOMPARE(p.find(QStringLiteral("Memo36"))->text,
                     QStringLiteral("Sayfa %1 / 3").arg(i + 1));
            // Each page continues where the last one stopped: its first row is total + 1, and the
            // counts add up to 25, so no row is lost or repeated across a break.
            QCOMPARE(rows.first()->text, QStringLiteral("Satır %1").arg(total + 1));
            total += int(rows.size());
        }
        QCOMPARE(total, 25);
    }
    {
        const PreparedReport r = PrepareReport(
            LoadDesign(designPath(QStringLiteral("landscape.FR3"))), dataOf(guests()));
        QCOMPARE(r.pages[0].orientation, ReportOrientation::Landscape);
        // The width is A4's long side, 297 mm ≈ 1122.52 px, compared after rounding. SagKenar sits
        // 900 px past the margin, beyond the portrait printable width of about 793.7 − 75.6 ≈ 718
        // px.
        QCOMPARE(qRound(r.pages[0].width), qRound(297 * 96 / 25.4));
        QCOMPARE(r.pages[0].find(QStringLiteral("SagKenar"))->rect.left(), kMargin + 900);
    }
    {
        // Group bands in order: header, rows, footer with the group's sum.
        const PreparedReport r =
            PrepareReport(LoadDesign(designPath(QStringLiteral("grouped.FR3"))), dataOf(guests()));
        // Only the group header, row and footer memos are collected. Each must sit strictly lower
        // than the one before, so the model's object list runs top to bottom.
        QStringList order;
        double lastTop = -1;
        for (const PreparedObject& o : r.pages[0].objects)
            if (o.name == QLatin1String("GMemo") || o.name == QLatin1String("Memo4") ||
                o.name == QLatin1String("Memo2")) {
                QVERIFY(o.rect.top() > lastTop);
                lastTop = o.rect.top();
                order << o.text;
            }
        QCOMPARE(order, (QStringList{"Oda 101", "Ayşe Yılmaz", "Ali Veli", "Oda toplamı 30.50",
                                     "Oda 102", "Can Demir", "Oda toplamı 7.25", "Oda 103",
                                     "Deniz Ak", "Ece Su", "Oda toplamı 100.75"}));
    }
}

void TstReportEngine::expressions_data()
{
    // kind and format together make the memo's ReportDisplayFormat. kind is stored as an int so it
    // can serve as a test column.
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("expected");
    const int none = int(ReportDisplayKind::None), numeric = int(ReportDisplayKind::Numeric),
              dateTime = int(ReportDisplayKind::DateTime);
    // Bracketed expressions are replaced within the surrounding text. Angle brackets around a
    // reference, and the case of the field name, make no difference.
    QTest::newRow("field") << "Ad: [frDB.\"ADI\"]" << none << ""
                           << "Ad: Ayşe Yılmaz";
    QTest::newRow("field in angle brackets") << "[<frDB.\"ADI\">]" << none << ""
                                             << "Ayşe Yılmaz";
    QTest::newRow("field name case") << "[frDB.\"adi\"]" << none << ""
                                     << "Ayşe Yılmaz";
    // 10.5 × 2 + 1 = 22, printed without a fractional part.
    QTest::newRow("arithmetic") << "[frDB.\"TUTAR\" * 2 + 1]" << none << ""
                                << "22";
    // div and mod truncate toward zero: 7 div 2 = 3, and -7 mod 2 = -1 keeps the dividend's sign.
    QTest::newRow("div and mod") << "[7 div 2] [7 mod 2] [-7 mod 2]" << none << ""
                                 << "3 1 -1";
    // A report title is not a data row, so Line# reads 0 there, with or without angle brackets.
    QTest::newRow("line number") << "[<Line#> mod 2] [Line#]" << none << ""
                                 << "0 0";
    // KDV is stored as the text "18" but adds to 2 as a number, giving 20; FIRMA comes back as
    // text.
    QTest::newRow("variables") << "[<KDV> + 2] [FIRMA]" << none << ""
                               << "20 Otel Deniz";
    // A doubled quote inside a quoted string stands for one quote, and + between texts joins them.
    QTest::newRow("text concatenation") << "['a' + 'b''c']" << none << ""
                                        << "ab'c";
    QTest::newRow("iif and comparison")
        << "[IIF(<frDB.\"ODANO\"> = 101, 'evet', 'hayır')]" << none << ""
        << "evet";
    QTest::newRow("and/or") << "[IIF((1 < 2) and not (3 <= 2), 'x', 'y')]" << none << ""
                            << "x";
    // Copy takes a 1-based start and a length, so Copy('abcdef', 2, 3) is 'bcd'. Length counts
    // characters, so 'dört' gives 4 even though ö takes two bytes in UTF-8.
    QTest::newRow("functions")
        << "[UpperCase('abc')][Copy('abcdef', 2, 3)][Length('dört')][Trim('  x ')]" << none << ""
        << "ABCbcd4x";
    QTest::newRow("FormatFloat") << "[FormatFloat('#,##0.00', 1234.5)]" << none << ""
                                 << "1,234.50";
    // Inside FormatDateTime, mm between yyyy and dd is the month, giving 2026-01-05 from the first
    // guest's TARIH.
    QTest::newRow("FormatDateTime")
        << "[FormatDateTime('yyyy-mm-dd', <frDB.\"TARIH\">)]" << none << ""
        << "2026-01-05";
    // Numeric display formats take printf-style patterns. 10.5 under %2.2f gives 10.50, 10.7 under
    // %2.0f rounds to 11, %8.1f pads 10.5 to eight characters with four spaces, and %d shows 10.
    QTest::newRow("%2.2f") << "[frDB.\"TUTAR\"]" << numeric << "%2.2f"
                           << "10.50";
    QTest::newRow("%2.0f") << "[frDB.\"TUTAR\" + 0.2]" << numeric << "%2.0f"
                           << "11";
    QTest::newRow("%8.1f pads") << "[frDB.\"TUTAR\"]" << numeric << "%8.1f"
                                << "    10.5";
    QTest::newRow("%d") << "[frDB.\"TUTAR\"]" << numeric << "%d"
                        << "10";
    // With # patterns, 1234567.891 groups into 1,234,567.89, while zero under ###,### prints
    // nothing at all because every digit position is optional.
    QTest::newRow("###,###.##") << "[1234567.891]" << numeric << "###,###.##"
                                << "1,234,567.89";
    QTest::newRow("###,### on zero") << "[0]" << numeric << "###,###"
                                     << "";
    // In a DateTime display format, mm after dd means month, while upper-case HH:MM gives hours
    // and minutes: 14:30.
    QTest::newRow("date") << "[frDB.\"TARIH\"]" << dateTime << "dd.mm.yyyy"
                          << "05.01.2026";
    QTest::newRow("HH:MM is hours and minutes") << "[frDB.\"TARIH\"]" << dateTime << "HH:MM"
                                                << "14:30";
    // A long sum within the bound still adds up.
    QTest::newRow("long chain of terms")
        << "[" + QStringList(150, QStringLiteral("1")).join(QLatin1Char('+')) + "]" << none << ""
        << "150";
    // An opening bracket with no close makes preparation throw, which expressions() records as
    // <error>. An empty pair [] prints nothing.
    QTest::newRow("unclosed bracket") << "no [brackets here" << none << ""
                                      << "<error>";
    QTest::newRow("empty brackets") << "a[]b" << none << ""
                                    << "ab";
}

// Runs one row's text through memoText. A KjxError becomes the literal <error>, so failing rows
// are compared like any other.
void TstReportEngine::expressions()
{
    QFETCH(QString, text);
    QFETCH(int, kind);
    QFETCH(QString, format);
    QFETCH(QString, expected);
    QString got;
    try {
        got = memoText(text, {ReportDisplayKind(kind), format});
    } catch (const KjxError&) {
        got = QStringLiteral("<error>");
    }
    QCOMPARE(got, expected);
}

// Faulty designs and data: a clear error naming the design and the
// object, never a crash or a hang.
void TstReportEngine::badInput_data()
{
    // Each row holds the bytes of bad.FR3 and the start of the expected message. badInput compares
    // with startsWith, so a message may carry more text after that start.
    QTest::addColumn<QByteArray>("xml");
    QTest::addColumn<QString>("error");
    // page wraps band XML in a minimal design with one page. memo puts a text into Memo1 of a
    // ReportTitle band, so expression errors name Memo1.
    auto page = [](const char* band) {
        return QByteArray("<KjxReport><Page name=\"Page1\">") + band + "</Page></KjxReport>";
    };
    auto memo = [&](const char* text) {
        return page(
            (QByteArray(
                 "<Band kind=\"ReportTitle\" name=\"ReportTitle1\"><Memo name=\"Memo1\"><Text>") +
             text + "</Text></Memo></Band>")
                .constData());
    };
    // Malformed XML and well-formed XML that is not a design give different messages; an empty
    // file counts as not a design.
    QTest::newRow("not well-formed") << QByteArray("<KjxReport><Page name=\"Page1\">")
                                     << "Report design bad.FR3: is not well-formed XML";
    QTest::newRow("not a design") << QByteArray("<html/>")
                                  << "Report design bad.FR3: is not a report design";
    QTest::newRow("empty file") << QByteArray() << "Report design bad.FR3: is not a report design";
    QTest::newRow("unknown object")
        << page("<Band kind=\"MasterData\" name=\"MasterData1\"><Gizmo name=\"G1\"/></Band>")
        << "Report design bad.FR3, object MasterData1: unknown element <Gizmo>";
    QTest::newRow("unknown band kind")
        << page("<Band kind=\"Sidebar\" name=\"Band1\"/>")
        << "Report design bad.FR3, object Band1: unknown band kind \"Sidebar\"";
    QTest::newRow("bad number")
        << page("<Band kind=\"ReportTitle\" name=\"T1\"><Memo name=\"Memo1\" "
                "width=\"wide\"/></Band>")
        << "Report design bad.FR3, object Memo1: width=\"wide\" is not a number";
    // A column count of zero and a negative column width are both refused, and the message names
    // the band.
    QTest::newRow("no columns")
        << page("<Band kind=\"MasterData\" name=\"MasterData1\" columns=\"0\"/>")
        << "Report design bad.FR3, object MasterData1: columns=\"0\" is not usable";
    QTest::newRow("negative column width")
        << page("<Band kind=\"MasterData\" name=\"MasterData1\" columns=\"2\" "
                "columnWidth=\"-5\"/>")
        << "Report design bad.FR3, object MasterData1: the column width or gap is not usable";
    QTest::newRow("name used twice")
        << page(
               "<Band kind=\"ReportTitle\" name=\"T1\"><Memo name=\"M\"/><Memo name=\"M\"/></Band>")
        << "Report design bad.FR3, object M: the name is used twice";
    QTest::newRow("unknown data source on a band")
        << page("<Band kind=\"MasterData\" name=\"MasterData1\" dataSource=\"frDB9\"/>")
        << "Report design bad.FR3, object MasterData1: unknown data source frDB9";
    // References are resolved against the data when preparing, so a missing field or data source
    // is reported against the memo that uses it.
    QTest::newRow("missing field")
        << memo("[frDB.\"YOK\"]")
        << "Report design bad.FR3, object Memo1: data source frDB has no field YOK";
    QTest::newRow("missing data source")
        << memo("[frDB7.\"ADI\"]")
        << "Report design bad.FR3, object Memo1: unknown data source frDB7";
    // (1 - 1) makes the divisor zero only at run time; mod by a literal zero gives the same
    // message.
    QTest::newRow("division by zero") << memo("[frDB.\"TUTAR\" / (1 - 1)]")
                                      << "Report design bad.FR3, object Memo1: division by zero";
    QTest::newRow("mod by zero") << memo("[5 mod 0]")
                                 << "Report design bad.FR3, object Memo1: division by zero";
    QTest::newRow("broken expression")
        << memo("[frDB.\"ADI\" +]") << "Report design bad.FR3, object Memo1: incomplete expression";
    // Input nested 100000 levels deep must end in this error rather than run out of stack.
    // Parentheses, unary minus signs, nested calls and repeated not all count toward the nesting
    // limit.
    QTest::newRow("nested too deeply")
        << memo(("[" + QByteArray(100000, '(') + "1" + QByteArray(100000, ')') + "]").constData())
        << "Report design bad.FR3, object Memo1: the expression is nested too deeply";
    QTest::newRow("signs nested too deeply")
        << memo(("[" + QByteArray(100000, '-') + "1]").constData())
        << "Report design bad.FR3, object Memo1: the expression is nested too deeply";
    // Long chains grow the tree the evaluator walks without any parenthesis.
    const auto chain = [&](const QByteArray& term, const QByteArray& op) {
        // Joins 50000 copies of term with op; for example, chain("1", "+") gives 1+1+…+1 with
        // 49999 plus signs.
        QByteArray text = term;
        for (int k = 1; k < 50000; ++k)
            text += op + term;
        return memo(("[" + text + "]").constData());
    };
    QTest::newRow("chain of + terms too long")
        << chain("1", "+")
        << "Report design bad.FR3, object Memo1: the expression is nested too deeply";
    QTest::newRow("chain of * terms too long")
        << chain("2", " * ")
        << "Report design bad.FR3, object Memo1: the expression is nested too deeply";
    QTest::newRow("chain of field terms too long")
        << chain("frDB.\"ADI\"", " + ")
        << "Report design bad.FR3, object Memo1: the expression is nested too deeply";
    QTest::newRow("chain of or terms too long")
        << chain("true", " or ")
        << "Report design bad.FR3, object Memo1: the expression is nested too deeply";
    QTest::newRow("calls nested too deeply")
        << memo(("[" + QByteArray("ABS(").repeated(100000) + "1" + QByteArray(100000, ')') + "]")
                    .constData())
        << "Report design bad.FR3, object Memo1: the expression is nested too deeply";
    QTest::newRow("not nested too deeply")
        << memo(("[" + QByteArray("not ").repeated(100000) + "true]").constData())
        << "Report design bad.FR3, object Memo1: the expression is nested too deeply";
    // 2000000000 comes back in the message as 2e+09, so the value is reported after it has been
    // read as a number.
    QTest::newRow("row count out of range")
        << page("<Band kind=\"MasterData\" name=\"MasterData1\" rowCount=\"2000000000\"/>")
        << "Report design bad.FR3, object MasterData1: rowCount=\"2e+09\" is not usable";
    QTest::newRow("unknown function")
        << memo("[Explode(1)]") << "Report design bad.FR3, object Memo1: unknown function EXPLODE";
    // &lt; and &gt; are XML escapes, so after parsing the memo text is [<Kasa>].
    QTest::newRow("unknown variable")
        << memo("[&lt;Kasa&gt;]") << "Report design bad.FR3, object Memo1: unknown variable Kasa";
    // SUM over MasterData1 of the text field ADI fails on the first guest's name. SUM over Footer1
    // is refused because only data bands have rows to add up.
    QTest::newRow("sum of text")
        << page("<Band kind=\"MasterData\" name=\"MasterData1\" dataSource=\"frDB\"/>"
                "<Band kind=\"Footer\" name=\"Footer1\"><Memo name=\"Memo3\"><Text>"
                "[SUM(&lt;frDB.\"ADI\"&gt;,MasterData1)]</Text></Memo></Band>")
        << "Report design bad.FR3, object Memo3: \"Ayşe Yılmaz\" is not a number";
    QTest::newRow("sum over a band that is not a data band")
        << page("<Band kind=\"MasterData\" name=\"MasterData1\" dataSource=\"frDB\"/>"
                "<Band kind=\"Footer\" name=\"Footer1\"><Memo name=\"Memo3\"><Text>"
                "[SUM(&lt;frDB.\"TUTAR\"&gt;,Footer1)]</Text></Memo></Band>")
        << "Report design bad.FR3, object Memo3: Footer1 is not a data band";
    // A group header needs a condition, and a footer needs a master data band to close.
    QTest::newRow("group header without condition")
        << page("<Band kind=\"GroupHeader\" name=\"GroupHeader1\"/>"
                "<Band kind=\"MasterData\" name=\"MasterData1\" dataSource=\"frDB\"/>")
        << "Report design bad.FR3, object GroupHeader1: the group header has no condition";
    QTest::newRow("footer without data band")
        << page("<Band kind=\"Footer\" name=\"Footer1\"/>")
        << "Report design bad.FR3, object Footer1: there is no master data band";
    // LOGO/LOGO.JPG is the text file that badInput writes into the picture folder. The embedded
    // Data element holds bytes that do not form an image.
    QTest::newRow("picture that is not an image")
        << page("<Band kind=\"ReportTitle\" name=\"T1\"><Picture name=\"Pic1\" "
                "file=\"LOGO/LOGO.JPG\"/></Band>")
        << "Report design bad.FR3, object Pic1: the picture file";
    QTest::newRow("embedded picture that is not an image")
        << page("<Band kind=\"ReportTitle\" name=\"T1\"><Picture "
                "name=\"Pic2\"><Data>bm90IGFuIGltYWdl</Data>"
                "</Picture></Band>")
        << "Report design bad.FR3, object Pic2: the picture data is not an image";
}

// Each row gets a fresh temporary folder. It holds LOGO/LOGO.JPG with plain text, serves as the
// picture folder, and receives the design as bad.FR3, so messages name that file. Loading and
// preparing on the guests must throw a KjxError whose text starts with the expected message.
// Finishing without an error records <no error>, which fails the startsWith check.
void TstReportEngine::badInput()
{
    QFETCH(QByteArray, xml);
    QFETCH(QString, error);
    QTemporaryDir dir;
    QDir().mkpath(dir.filePath(QStringLiteral("LOGO")));
    WriteFileBytes(dir.filePath(QStringLiteral("LOGO/LOGO.JPG")), "this is text, not a JPEG");
    WriteFileBytes(dir.filePath(QStringLiteral("bad.FR3")), xml);
    QString got;
    try {
        PrepareOptions options;
        options.pictureFolder = dir.path();
        // Loading and preparing share one try block, because some rows fail while loading (XML,
        // band kinds, numbers) and others while preparing (fields, arithmetic, pictures).
        const ReportDesign d = LoadDesign(dir.filePath(QStringLiteral("bad.FR3")));
        PrepareReport(d, dataOf(guests()), options);
        got = QStringLiteral("<no error>");
    } catch (const KjxError& e) {
        got = e.text();
    }
    QVERIFY2(got.startsWith(error), qPrintable(got));
}

void TstReportEngine::emptyDatasetGivesTitleOnly()
{
    // A copy of the guests that keeps fields and types but clears the rows, so the design's field
    // references still resolve.
    ReportDataSet none = guests();
    none.rows.clear();
    const PreparedReport r =
        PrepareReport(LoadDesign(designPath(QStringLiteral("grouped.FR3"))), dataOf(none));
    QCOMPARE(r.pages.size(), 1);
    QStringList names;
    for (const PreparedObject& o : r.pages[0].objects)
        names << o.name;
    // No header, group or footer band without rows.
    QCOMPARE(names, QStringList{QStringLiteral("Memo1")});
    // A design file that does not exist names itself.
    try {
        LoadDesign(designPath(QStringLiteral("Yok.FR3")));
        // QFAIL is reached only if LoadDesign returns instead of throwing.
        QFAIL("no error");
    } catch (const KjxError& e) {
        QVERIFY2(e.text().startsWith(QStringLiteral("Report design Yok.FR3 does not exist")),
                 qPrintable(e.text()));
    }
}

// A detail band prints the rows of its master's current row only, as the
// list runner's detail query qFRD (bound to frDB2, named either way) does.
void TstReportEngine::masterDetail()
{
    // The rooms become the master under the name frDB, and the guests become the detail frDB2.
    ReportDataSet rooms;
    rooms.name = QStringLiteral("frDB");
    rooms.fields = {QStringLiteral("ODANO")};
    rooms.rows = {{101}, {102}, {103}};
    ReportDataSet detail = guests();
    detail.name = QStringLiteral("frDB2");
    // Rows out of room order: the link keeps each room's rows together.
    std::swap(detail.rows[0], detail.rows[4]);
    // The key field is given as ODANO for one set and odano for the other, so the link matches
    // field names regardless of case. After the swap, room 101's guests are the detail's second
    // and fifth rows, and they print in that order.
    LinkDetail(detail, rooms, {QStringLiteral("ODANO")}, {QStringLiteral("odano")});
    ReportData data;
    data.add(rooms);
    data.add(detail);
    // Line# restarts at 1 under each master row. The footer sums TUTAR over every detail row
    // printed: 10.5 + 20 + 7.25 + 100 + 0.75 = 138.5, shown without a display format.
    const QByteArray xml =
        "<KjxReport><Page>"
        "<Band kind=\"MasterData\" name=\"MasterData1\" dataSource=\"frDB\" height=\"20\">"
        "<Memo name=\"Oda\"><Text>Oda [frDB.\"ODANO\"]</Text></Memo></Band>"
        "<Band kind=\"DetailData\" name=\"DetailData1\" dataSource=\"frDB2\" height=\"16\">"
        "<Memo name=\"Kisi\"><Text>[Line#]. [qFRD.\"ADI\"]</Text></Memo></Band>"
        "<Band kind=\"Footer\" name=\"Footer1\" height=\"16\">"
        "<Memo "
        "name=\"Toplam\"><Text>[SUM(&lt;frDB2.\"TUTAR\"&gt;,DetailData1)]</Text></Memo></Band>"
        "</Page></KjxReport>";
    // ParseDesign reads the XML directly, with md.FR3 as the name used in messages.
    const PreparedReport r = PrepareReport(ParseDesign(xml, QStringLiteral("md.FR3")), data);
    QStringList texts;
    for (const PreparedObject& o : r.pages[0].objects)
        texts << o.text;
    QCOMPARE(texts, (QStringList{"Oda 101", "1. Ali Veli", "2. Ayşe Yılmaz", "Oda 102",
                                 "1. Can Demir", "Oda 103", "1. Ece Su", "2. Deniz Ak", "138.5"}));
}

// 100,000 rows prepare in one go, and a cancel from the progress stops
// preparing early with the pages made so far.
void TstReportEngine::largeDatasetAndCancel()
{
    // The first run checks that progress never goes backwards and that the last total reported
    // equals the row count.
    const ReportDesign d = LoadDesign(designPath(QStringLiteral("grouped.FR3")));
    const ReportData data = dataOf(numbered(100000));
    qint64 lastDone = 0, total = 0;
    PrepareOptions options;
    // The third progress argument is not used by these checks.
    options.progress = [&](qint64 done, qint64 all, int) {
        QVERIFY(done >= lastDone);
        lastDone = done;
        total = all;
    };
    const PreparedReport full = PrepareReport(d, data, options);
    QVERIFY(!full.cancelled);
    QCOMPARE(total, 100000);
    QVERIFY(full.pages.size() > 1000);
    // The last page carries the grand total 1 + 2 + … + 100000 = 5000050000 with two decimals.
    QVERIFY(full.pages.last()
                .find(QStringLiteral("Memo3"))
                ->text.startsWith(QStringLiteral("Genel toplam 5000050000.00")));

    // The engine reads the flag through a pointer. Progress sets it once 2000 rows are done, and
    // the partial report must be marked cancelled, keep the pages made so far, and hold fewer than
    // a tenth of the full run's pages.
    std::atomic_bool cancel = false;
    PrepareOptions cancelling;
    cancelling.cancel = &cancel;
    cancelling.progress = [&](qint64 done, qint64, int) {
        if (done >= 2000)
            cancel = true;
    };
    const PreparedReport part = PrepareReport(d, data, cancelling);
    QVERIFY(part.cancelled);
    QVERIFY(!part.pages.isEmpty());
    QVERIFY(part.pages.size() < full.pages.size() / 10);
}

void TstReportEngine::simpleListDesign()
{
    // SimpleListDesign builds a list from the set's fields: header memos Header1…, data memos
    // Data1… (one per field, so four for the guests) and a PageNo memo.
    const ReportDesign d =
        SimpleListDesign(QStringLiteral("Liste.FR3"), QStringLiteral("Liste"), guests());
    QCOMPARE(d.pages[0].orientation, ReportOrientation::Portrait);
    const PreparedReport r = PrepareReport(d, dataOf(guests()));
    const PreparedPage& p = r.pages[0];
    QCOMPARE(p.find(QStringLiteral("Header1"))->text, QStringLiteral("ADI"));
    QCOMPARE(p.findAll(QStringLiteral("Data1")).size(), 5);
    QCOMPARE(p.find(QStringLiteral("PageNo"))->text, QStringLiteral("1 / 1"));
    // Columns side by side inside the printable width.
    const PreparedObject* last = p.find(QStringLiteral("Data4"));
    // The last column's right edge must stay inside the page width minus the right margin, with
    // 0.01 allowed for rounding.
    QVERIFY(last->rect.right() <= p.width - kMargin + 0.01);
    QVERIFY(p.find(QStringLiteral("Data2"))->rect.left() >
            p.find(QStringLiteral("Data1"))->rect.right());

    // Twelve text fields and no rows, with an empty title: where four fields stayed portrait,
    // twelve must turn the design landscape.
    ReportDataSet wide;
    wide.name = QStringLiteral("frDB");
    for (int i = 0; i < 12; ++i) {
        wide.fields << QStringLiteral("F%1").arg(i);
        wide.types << QMetaType::QString;
    }
    QCOMPARE(SimpleListDesign(QStringLiteral("W.FR3"), QString(), wide).pages[0].orientation,
             ReportOrientation::Landscape);
}

// Pages handed out while preparing goes on show "..." for the page count,
// which only the finished report knows.
void TstReportEngine::pagesAsTheyAreMade()
{
    QStringList early;
    PrepareOptions options;
    // pageReady runs once per page as that page is finished, before the page total is known. So
    // its footer reads "...", while the same page in the finished report carries the real count.
    options.pageReady = [&](const PreparedPage& page, const PreparedReport&) {
        early << page.find(QStringLiteral("Memo36"))->text;
    };
    const PreparedReport r = PrepareReport(LoadDesign(designPath(QStringLiteral("pagebreak.FR3"))),
                                           dataOf(numbered(25)), options);
    QCOMPARE(early, (QStringList{"Sayfa 1 / ...", "Sayfa 2 / ...", "Sayfa 3 / ..."}));
    QCOMPARE(r.pages[1].find(QStringLiteral("Memo36"))->text, QStringLiteral("Sayfa 2 / 3"));
}

// A design whose second page is landscape: one PDF, the first page
// portrait, the second landscape, each with its own text.
void TstReportEngine::orientationSwitchesWithinOneFile()
{
    if (!havePdfTools())
        QSKIP("pdftotext (poppler-utils) is not installed");
    // switch.FR3 gives two pages. On the second, Memo4 sits 900 px past the margin, which only the
    // landscape width can hold.
    const PreparedReport r =
        PrepareReport(LoadDesign(designPath(QStringLiteral("switch.FR3"))), dataOf(guests()));
    QCOMPARE(r.pages.size(), 2);
    QCOMPARE(r.pages[1].find(QStringLiteral("Memo4"))->rect.left(), kMargin + 900);
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("switch.pdf"));
    WriteReportPdf(r, pdf);
    QProcess p;
    // With -f and -l, pdfinfo prints a size line for each page, so the orientation of each page is
    // checked separately.
    p.start(QStringLiteral("pdfinfo"), {QStringLiteral("-f"), QStringLiteral("1"),
                                        QStringLiteral("-l"), QStringLiteral("2"), pdf});
    QVERIFY(p.waitForFinished(30000));
    const QString info = QString::fromUtf8(p.readAllStandardOutput());
    QVERIFY2(info.contains(QRegularExpression(QStringLiteral("Page +1 size: +595 x 842"))),
             qPrintable(info));
    QVERIFY2(info.contains(QRegularExpression(QStringLiteral("Page +2 size: +842 x 595"))),
             qPrintable(info));
    // Each page's text is read on its own, tying each label to its page.
    QVERIFY(pdfText(pdf, 1).contains(QStringLiteral("Dikey sayfa")));
    const QString second = pdfText(pdf, 2);
    QVERIFY2(second.contains(QStringLiteral("Yatay sayfa")) &&
                 second.contains(QStringLiteral("Ece Su")),
             qPrintable(second));
}

// Pictures from a file and from embedded data, stretched or keeping their
// proportions, land in their rectangles on the page image.
void TstReportEngine::pictures()
{
    // A single 10 × 10 red image becomes in-memory PNG bytes for the embedded pictures and a JPEG
    // file under LOGO for the file-based one.
    QImage red(10, 10, QImage::Format_RGB32);
    red.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    red.save(&buffer, "PNG");
    QTemporaryDir dir;
    QDir().mkpath(dir.filePath(QStringLiteral("LOGO")));
    QVERIFY(red.save(dir.filePath(QStringLiteral("LOGO/LOGO.JPG")), "JPG"));

    ReportDesign d;
    d.name = QStringLiteral("pic.FR3");
    ReportPage page;
    ReportBand band;
    band.kind = ReportBandKind::ReportTitle;
    band.name = QStringLiteral("ReportTitle1");
    band.height = 200;
    ReportObject stretched;
    stretched.kind = ReportObjectKind::Picture;
    stretched.name = QStringLiteral("Stretched");
    stretched.pictureData = png;
    stretched.keepAspectRatio = false;
    stretched.width = 100;
    stretched.height = 50;
    // The copies inherit the 100 × 50 box. kept sits 100 px lower and keeps its proportions; logo
    // moves 200 px right and reads a file instead of data; missing points to a file that does not
    // exist.
    ReportObject kept = stretched;
    kept.name = QStringLiteral("Kept");
    kept.keepAspectRatio = true;
    kept.top = 100;
    ReportObject logo = kept;
    logo.name = QStringLiteral("PictureLogo");
    logo.pictureData.clear();
    // The path uses a backslash, so the engine must resolve that separator under the picture
    // folder.
    logo.pictureFile = QStringLiteral("LOGO\\LOGO.JPG");
    logo.left = 200;
    ReportObject missing = logo;
    missing.name = QStringLiteral("Picture1");
    missing.pictureFile = QStringLiteral("LOGO/YOK.JPG");
    band.objects << stretched << kept << logo << missing;
    page.bands << band;
    d.pages << page;
    PrepareOptions options;
    options.pictureFolder = dir.path();
    // The design first goes through SerializeDesign and ParseDesign, so embedded bytes and picture
    // settings must survive the file format. No data sets are passed because the title band reads
    // no fields.
    const PreparedReport r = PrepareReport(ParseDesign(SerializeDesign(d), d.name), {}, options);
    // A picture file that is not there is left out, as a logo not installed.
    QVERIFY(!r.pages[0].find(QStringLiteral("Picture1")));
    const QImage image = RenderReportPage(r, 0);
    // The test relies on rendered pixels matching page pixels, so the printable area starts at
    // kMargin rounded to 38.
    const int x = qRound(kMargin), y = qRound(kMargin);
    // A pixel counts as red when its red channel is above 200 and its green below 60, which leaves
    // room for JPEG and scaling changes.
    auto isRed = [&](int px, int py) {
        return qRed(image.pixel(px, py)) > 200 && qGreen(image.pixel(px, py)) < 60;
    };
    QVERIFY(isRed(x + 90, y + 25));   // stretched over the whole width
    QVERIFY(isRed(x + 25, y + 125));  // kept square: 50 x 50
    QVERIFY(!isRed(x + 90, y + 125)); // and nothing beside it
    QVERIFY(isRed(x + 225, y + 125)); // the logo file
    QVERIFY(!isRed(x + 290, y + 125));
}

// A group footer with no group header above closes the whole run once.
void TstReportEngine::groupFooterWithoutHeader()
{
    ReportDesign d = LoadDesign(designPath(QStringLiteral("grouped.FR3")));
    // Removing GroupHeader1 leaves the group footer without a header. removeBand reports whether a
    // band of that name was found.
    QVERIFY(d.removeBand(QStringLiteral("GroupHeader1")));
    const PreparedReport r = PrepareReport(d, dataOf(guests()));
    // One footer for all rows: 10.50 + 20.00 + 7.25 + 100.00 + 0.75 = 138.50, placed below the
    // last data row.
    const auto sums = r.pages[0].findAll(QStringLiteral("Memo2"));
    QCOMPARE(sums.size(), 1);
    QCOMPARE(sums[0]->text, QStringLiteral("Oda toplamı 138.50"));
    QVERIFY(sums[0]->rect.top() > r.pages[0].findAll(QStringLiteral("Memo4")).last()->rect.top());
}

void TstReportEngine::multiColumnBand_data()
{
    QTest::addColumn<int>("columns");
    QTest::addColumn<double>("columnWidth");
    QTest::addColumn<double>("columnGap");
    QTest::addColumn<int>("rows");
    // The left edges of the first row of columns, past the page margin.
    QTest::addColumn<QList<double>>("lefts");
    // How many rows of columns the data make.
    QTest::addColumn<int>("lines");
    // A4 inside 10 mm margins.
    const double page = ReportPage().printableWidthPx();
    // A width of 0 splits the printable width evenly, taking off (columns − 1) gaps first: with
    // three columns and gap 8, each column is (page − 16) / 3 wide and starts one width plus one
    // gap after the last. A set width is used as given, so 250 + 20 puts the second column at 270.
    // lines is rows divided by columns, rounded up: 5 over 3 gives 2, 5 over 2 gives 3, and 6 over
    // 3 gives 2.
    QTest::newRow("one column") << 1 << 0.0 << 0.0 << 5 << QList<double>{0} << 5;
    QTest::newRow("three across, even split")
        << 3 << 0.0 << 0.0 << 5 << QList<double>{0, page / 3, 2 * page / 3} << 2;
    QTest::newRow("two across, width and gap")
        << 2 << 250.0 << 20.0 << 5 << QList<double>{0, 270} << 3;
    QTest::newRow("three across, gap in the split")
        << 3 << 0.0 << 8.0 << 6 << QList<double>{0, (page - 16) / 3 + 8, 2 * ((page - 16) / 3 + 8)}
        << 2;
}

// Labels: rows side by side across the page, the next row of columns below
// the first, and a band after them below the whole row of columns.
void TstReportEngine::multiColumnBand()
{
    QFETCH(int, columns);
    QFETCH(double, columnWidth);
    QFETCH(double, columnGap);
    QFETCH(int, rows);
    QFETCH(QList<double>, lefts);
    QFETCH(int, lines);
    ReportDesign d;
    d.name = QStringLiteral("labels.FR3");
    ReportPage page;
    // The band height of 40 is the vertical step between rows of columns checked below.
    ReportBand band = MakeReportBand(ReportBandKind::MasterData, QStringLiteral("MasterData1"), 40);
    band.dataSource = QStringLiteral("frDB");
    band.columns = columns;
    band.columnWidth = columnWidth;
    band.columnGap = columnGap;
    ReportObject memo;
    memo.name = QStringLiteral("Ad");
    memo.left = 4;
    memo.width = 200;
    memo.text = QStringLiteral("[frDB.\"ADI\"]");
    band.objects.append(memo);
    ReportBand footer = MakeReportBand(ReportBandKind::Footer, QStringLiteral("Footer1"), 20);
    ReportObject count;
    count.name = QStringLiteral("Adet");
    // COUNT(MasterData1) counts the rows the band printed, so the footer must show rows.
    count.text = QStringLiteral("[COUNT(MasterData1)]");
    footer.objects.append(count);
    page.bands = {band, footer};
    d.pages.append(page);
    // The columns survive the design file.
    QCOMPARE(ParseDesign(SerializeDesign(d), d.name), d);

    const PreparedReport r = PrepareReport(d, dataOf(numbered(rows)));
    QCOMPARE(r.pages.size(), 1);
    const QList<const PreparedObject*> placed = r.pages[0].findAll(QStringLiteral("Ad"));
    QCOMPARE(placed.size(), rows);
    QSet<double> tops;
    for (int i = 0; i < rows; ++i) {
        const PreparedObject* o = placed[i];
        QCOMPARE(o->text, QStringLiteral("Satır %1").arg(i + 1));
        // Row i goes to column i % columns, in row of columns i / columns. With three columns, i =
        // 4 lands in column 1, 40 px down, at kMargin + lefts[1] + 4, where 4 is the memo's own
        // left offset.
        QCOMPARE(o->rect.left(), kMargin + lefts[i % columns] + 4);
        QCOMPARE(o->rect.top(), kMargin + (i / columns) * 40.0);
        tops << o->rect.top();
    }
    // The number of distinct tops is the number of rows of columns, which must equal lines.
    QCOMPARE(int(tops.size()), lines);
    const PreparedObject* total = r.pages[0].find(QStringLiteral("Adet"));
    QVERIFY(total);
    QCOMPARE(total->text, QString::number(rows));
    // The footer starts right under the last row of columns and at the left margin, not beside the
    // last column used.
    QCOMPARE(total->rect.top(), kMargin + lines * 40.0);
    QCOMPARE(total->rect.left(), kMargin);
}

// QTEST_MAIN supplies main, creating the application and running the slots in order. The moc
// include compiles the meta-object code for a Q_OBJECT class declared in this .cpp file.
QTEST_MAIN(TstReportEngine)
#include "tst_reportengine.moc"
