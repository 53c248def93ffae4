/*
 * Qt Test cases for the text-report output path. They cover routing a template name and output
 * kind to a destination, and printing through recorder hooks. They also cover spreadsheet, XML and
 * code page 1254 exports, printer-name matching, page layout and the viewer's PDF printing, plus
 * the settings and output-kind dialogs and the shell client's command line. initTestCase builds a
 * SQLite table OUTTEST with three rows, writes templates into the Tsr folder, and replaces the
 * launcher and output hooks with lambdas that append one line per call to m_calls. init empties
 * those recordings before every test, so each test compares only the calls it caused.
 */
#include "Cp1254.h"
#include "DataFixture.h"
#include "KjxError.h"
#include "LinePrint.h"
#include "ModalAnswer.h"
#include "OutputDialogs.h"
#include "ProgramFolder.h"
#include "ScriptedUi.h"
#include "SettingsStore.h"
#include "ShellClient.h"
#include "SmallRoutines.h"
#include "SqlHelpers.h"
#include "StartupSequence.h"
#include "TDDSet.h"
#include "TFCikti.h"
#include "TFSDM.h"
#include "TOrvanixDB.h"
#include "TestCups.h"
#include "TestDatabases.h"
#include "TestFiles.h"
#include "TextOutput.h"
#include "XlsxProbe.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QXmlStreamReader>
#include <QtTest>

// Registering TextDestination as a metatype lets it be a QTest column type for addColumn and
// QFETCH in routes.
Q_DECLARE_METATYPE(TextDestination)

namespace {

// A list with the column header lines (title, captions, dash line) and
// `rows` numbered rows, as a text template expands it.
QStringList numberedReport(int rows)
{
    // Index 0 is the title, 1 is empty, 2 holds the captions and 3 the dash line;
    // pagesNeverOverflow relies on these positions. For rows = 3 the list has 4 + 3 + 2 = 9 lines.
    QStringList l{QStringLiteral(" Misafir Listesi"), QString(),
                  QStringLiteral(" No    Adı Soyadı"), QStringLiteral(" ----- ------------")};
    for (int i = 1; i <= rows; ++i)
        l << QStringLiteral(" %1 Satır %2").arg(i, 5).arg(i);
    l << QStringLiteral(" ===== ============") << QStringLiteral(" Toplam %1").arg(rows);
    return l;
}

// The printer dialog answered with a portrait PDF file.
void printToPdf(const QString& pdf)
{
    // The lambda captures the path by value, and returning true stands for an accepted printer
    // dialog; wideReportAsksForLandscape later swaps in one returning false.
    ViewerPrinterSetup() = [pdf](QPrinter& printer) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        printer.setPageOrientation(QPageLayout::Portrait);
        return true;
    };
}

// Exit code and standard error are ignored, so a program that fails to start yields an empty
// string. The caller's contains() check then fails and prints that text.
QString run(const QString& program, const QStringList& arguments)
{
    QProcess p;
    p.start(program, arguments);
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace

class TstTextOutput : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void routes_data();
    void routes();
    void destinations_data();
    void destinations();
    void formNameKeepsScreenKind();
    void listToSpreadsheetAndXml();
    void nothingFitsTellsTheOperator();
    void designOpensTheTemplate();
    void cancelledFileDialogWritesNothing();
    void matchPrinter_data();
    void matchPrinter();
    void printerNamesFromCups();
    void pagesNeverOverflow_data();
    void pagesNeverOverflow();
    void viewerPrintsToPdf();
    void wideReportAsksForLandscape();
    void pageEstimate_data();
    void pageEstimate();
    void settingsDialogRefreshesTheViewer();
    void outputKindDialog_data();
    void outputKindDialog();
    void commandLine_data();
    void commandLine();

private:
    // The trailing slash lets template names be appended directly, as in tsr() + "GECE.LST".
    QString tsr() const { return m_fx->programFolder() + QStringLiteral("/Tsr/"); }
    // Only templateFolder is set, so every PrintTextReport call here reads templates from the Tsr
    // folder written in initTestCase.
    TextReportContext context() const
    {
        TextReportContext c;
        c.templateFolder = tsr();
        return c;
    }

    // Owns the SQLite database and program folder for the whole case; reset in cleanupTestCase
    // before m_ui is deleted.
    std::unique_ptr<DataFixture> m_fx;
    // Records shown messages (shown, texts("warning"), texts("form")) and hands out queued answers
    // such as formAnswers.
    ScriptedUi* m_ui = nullptr;
    // One line per hook call in call order; tests compare the whole list, so an extra or reordered
    // call fails them.
    QStringList m_calls;
    // The lines last given to the viewer hook, kept so tests can check the expanded text.
    QStringList m_viewerLines;
    // Returned by the chooseFile hook; init leaves it empty, and the first half of
    // cancelledFileDialogWritesNothing expects nothing more recorded with it empty.
    QString m_chosenFile;
};

void TstTextOutput::initTestCase()
{
    m_ui = new ScriptedUi;
    m_fx = std::make_unique<DataFixture>(SqlEngine::SQLite);
    KJX_FIXTURE_OR_SKIP(*m_fx);
    QVERIFY(m_fx->startSharedModule());
    // The second row's AD holds Turkish letters and double quotes, so exports must keep the
    // letters and escape the quotes, e.g. doubled in the CSV check.
    QVERIFY(FSDM->DB->execCommand(
        QStringLiteral("CREATE TABLE OUTTEST (ID INTEGER, AD VARCHAR(20), TUTAR FLOAT)")));
    QVERIFY(FSDM->DB->execCommand(QStringLiteral(
        "INSERT INTO OUTTEST VALUES (1, 'Ayşe', 12.5), (2, 'Çağrı \"Ş\"', 7), (3, 'Ömer', 1)")));
    QDir().mkpath(tsr());
    // Title, captions and dash line, then a brace line that expands once per data row, so the
    // first data row lands at index 3. printRaw reads it there and takes the captions and dash
    // line as its two headers.
    const QByteArray lst = " Liste\r\n Ad         Tutar\r\n ---------- --------\r\n"
                           "{[AD      ] [$TUTAR ]}\r\nSon\r\n";
    // The same bytes under four names cover the .LST, .TXT and .RPF families that the route tables
    // pick by extension.
    for (const char* name : {"misafir.LST", "liste.TXT", "FATURA.RPF", "TCIN.RPF"})
        WriteFileBytes(tsr() + QString::fromLatin1(name), lst);
    // Records the program and arguments and reports success, so no outside program is started.
    DocumentLauncher() = [this](const QString& program, const QStringList& arguments) {
        m_calls << QStringLiteral("open ") + program + QLatin1Char(' ') + arguments.join(' ');
        return true;
    };
    // Every hook only records a line, so the tests' expected call lists are these strings.
    TextOutputHooks& h = OutputHooks();
    h.viewer = [this](const QString& caption, const QStringList& lines) {
        m_calls << QStringLiteral("viewer ") + caption;
        m_viewerLines = lines;
    };
    h.chooseFile = [this](const QString& folder) {
        m_calls << QStringLiteral("file dialog in ") + QDir(folder).dirName();
        return m_chosenFile;
    };
    // Logs the preselected name and always answers "kjxraw", so printRaw then receives that
    // printer.
    h.choosePrinter = [this](const QString& preselect) {
        m_calls << QStringLiteral("printer dialog ") + preselect;
        return QStringLiteral("kjxraw");
    };
    h.printRaw = [this](const QStringList& lines, const QString& h1, const QString& h2,
                        const QString& printer) {
        m_calls << QStringLiteral("raw %1 to %2 under %3/%4")
                       .arg(lines.value(3).trimmed().left(4), printer, h1.trimmed(), h2.trimmed());
        return true;
    };
    // The data set pointer is ignored; only the name reaches m_calls.
    h.listDesign = [this](const QString& name, TDDSet*) { m_calls << "list design " + name; };
    h.bandedList = [this](const QString& name, TDDSet*) { m_calls << "banded " + name; };
    h.openDesign = [this](const QString& path) {
        m_calls << QStringLiteral("design ") + QFileInfo(path).fileName();
        return true;
    };
}

void TstTextOutput::cleanupTestCase()
{
    m_fx.reset();
    delete m_ui;
}

void TstTextOutput::init()
{
    // Per-test recordings are cleared so one test's hook calls and dialogs never count in the
    // next.
    m_calls.clear();
    m_viewerLines.clear();
    m_chosenFile.clear();
    m_ui->shown.clear();
    // Written before every test so each spreadsheet export starts from the same setting value.
    WriteSetting(QStringLiteral("Excel"), QStringLiteral("Exceli acmadan kaydet"),
                 QStringLiteral("1"));
}

// Each row maps name, kind, folio and module to the expected destination, stored kind and expand
// flag.
void TstTextOutput::routes_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("folio");
    QTest::addColumn<int>("module");
    QTest::addColumn<TextDestination>("destination");
    QTest::addColumn<int>("kindAfter");
    QTest::addColumn<bool>("expand");
    using D = TextDestination;
    // One struct per case keeps each row on one line; tag becomes the QTest row name.
    struct Row
    {
        const char* tag;
        const char* name;
        int kind, folio, module;
        D destination;
        int kindAfter;
        bool expand;
    };
    // The rows expect the extension to choose the family regardless of case ("m.lst", "tcin.rpf").
    // .LST kind 4 opens the design unexpanded, while .TXT kind 4 goes nowhere. .RPR kinds 1 and 2
    // stay unexpanded, and .RPF kinds 2, 3 and 4 fall back to the viewer with kind 0. Module 8
    // sends a form to the printer with kind 9, and a nonzero folio setting picks the destination
    // and leaves kind 0.
    const Row rows[] = {
        {"list kind 0: viewer", "M.LST", 0, 0, 0, D::Viewer, 0, true},
        {"list kind 1: banded preview", "M.LST", 1, 0, 0, D::ListDesign, 1, true},
        {"list kind 2: spreadsheet", "M.LST", 2, 0, 0, D::Spreadsheet, 2, true},
        {"list kind 3: file", "M.LST", 3, 0, 0, D::File, 3, true},
        {"list kind 4: design", "M.LST", 4, 0, 0, D::Design, 4, false},
        {"list kind 5: banded list", "m.lst", 5, 0, 0, D::BandedList, 5, true},
        {"list kind 9: nothing", "M.LST", 9, 0, 0, D::None, 9, true},
        {"other kind 0: viewer", "M.TXT", 0, 0, 0, D::Viewer, 0, true},
        {"other kind 1: banded preview", "M.TXT", 1, 0, 0, D::ListDesign, 1, true},
        {"other kind 2: spreadsheet", "M.TXT", 2, 0, 0, D::Spreadsheet, 2, true},
        {"other kind 3: file", "M.TXT", 3, 0, 0, D::File, 3, true},
        {"other kind 4: nothing", "M.TXT", 4, 0, 0, D::None, 4, true},
        {"other kind 5: XML", "M.TXT", 5, 0, 0, D::Xml, 5, true},
        {"other kind 9: printer", "M.TXT", 9, 0, 0, D::Printer, 9, true},
        {"query report kind 2: spreadsheet unexpanded", "Q.RPR", 2, 0, 0, D::Spreadsheet, 2, false},
        {"query report kind 1: preview unexpanded", "Q.RPR", 1, 0, 0, D::ListDesign, 1, false},
        {"query report kind 0: viewer", "Q.RPR", 0, 0, 0, D::Viewer, 0, true},
        {"form with kind 2: viewer, kind 0", "F.RPF", 2, 0, 0, D::Viewer, 0, true},
        {"form with kind 4: viewer, kind 0", "F.RPF", 4, 0, 0, D::Viewer, 0, true},
        {"form with kind 9: printer", "F.RPF", 9, 0, 0, D::Printer, 9, true},
        {"order module: form to the printer", "F.RPF", 0, 0, 8, D::Printer, 9, true},
        {"folio setting 0: viewer", "TCIN.RPF", 3, 0, 0, D::Viewer, 0, true},
        {"folio setting 1: printer", "FFATURA.RPF", 0, 1, 0, D::Printer, 0, true},
        {"folio setting 2: viewer", "OZFAT.RPF", 0, 2, 0, D::Viewer, 0, true},
        {"folio setting 3: spreadsheet", "TCIN.RPF", 0, 3, 0, D::Spreadsheet, 0, true},
        {"folio setting 4: file", "tcin.rpf", 0, 4, 0, D::File, 0, true},
        {"folio setting 7: nothing", "TCIN.RPF", 0, 7, 0, D::None, 0, true},
    };
    for (const Row& r : rows)
        QTest::newRow(r.tag) << QString::fromLatin1(r.name) << r.kind << r.folio << r.module
                             << r.destination << r.kindAfter << r.expand;
}

void TstTextOutput::routes()
{
    QFETCH(QString, name);
    QFETCH(int, kind);
    QFETCH(int, folio);
    QFETCH(int, module);
    QFETCH(TextDestination, destination);
    QFETCH(int, kindAfter);
    QFETCH(bool, expand);
    // Only the three route fields are compared.
    const TextRoute r = RouteTextReport(name, kind, folio, module);
    QCOMPARE(r.destination, destination);
    QCOMPARE(r.kind, kindAfter);
    QCOMPARE(r.expand, expand);
}

void TstTextOutput::destinations_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("printer");
    QTest::addColumn<QStringList>("calls");
    // The banded-list row expects bandedList to receive the upper-case base name with .FR3, not
    // the template name. The printer row expects the dialog preselected with "Lazer" before the
    // raw print.
    QTest::newRow("viewer") << "misafir.LST" << 0 << QString()
                            << QStringList{QStringLiteral("viewer misafir.LST")};
    QTest::newRow("banded preview") << "misafir.LST" << 1 << QString()
                                    << QStringList{QStringLiteral("list design misafir.LST")};
    QTest::newRow("banded list of the same name")
        << "misafir.LST" << 5 << QString() << QStringList{QStringLiteral("banded MISAFIR.FR3")};
    QTest::newRow("printer, name preselected")
        << "liste.TXT" << 9 << "Lazer"
        << QStringList{QStringLiteral("printer dialog Lazer"),
                       QStringLiteral("raw Ayşe to kjxraw under Ad         Tutar/---------- "
                                      "--------")};
}

void TstTextOutput::destinations()
{
    QFETCH(QString, name);
    QFETCH(int, kind);
    QFETCH(QString, printer);
    QFETCH(QStringList, calls);
    bool hasRows = false;
    // hasRows is filled in but not checked; the three OUTTEST rows are ordered by ID so row
    // positions in the output are fixed.
    auto list = OpenSqlDataSet(QStringLiteral("SELECT * FROM OUTTEST ORDER BY ID"), &hasRows);
    // PrintTextReport reads the kind from Startup(), and every row here expects a return value of
    // 1.
    Startup().listOutputType = kind;
    QCOMPARE(PrintTextReport(name, nullptr, list.get(), printer, context()), 1);
    QCOMPARE(m_calls, calls);
}

void TstTextOutput::formNameKeepsScreenKind()
{
    bool hasRows = false;
    auto list = OpenSqlDataSet(QStringLiteral("SELECT * FROM OUTTEST ORDER BY ID"), &hasRows);
    // A form given kind 2 is routed to the viewer, and the test checks that the kind written back
    // to Startup() becomes 0, as the routes table predicts.
    Startup().listOutputType = 2;
    QCOMPARE(PrintTextReport(QStringLiteral("FATURA.RPF"), nullptr, list.get(), {}, context()), 1);
    QCOMPARE(m_calls, QStringList{QStringLiteral("viewer FATURA.RPF")});
    QCOMPARE(Startup().listOutputType, 0);
    // The viewer lines contain the second row's name, showing the form template was expanded with
    // the data.
    QVERIFY(m_viewerLines.join('\n').contains(QStringLiteral("Çağrı \"Ş\"")));
}

void TstTextOutput::listToSpreadsheetAndXml()
{
    bool hasRows = false;
    auto list = OpenSqlDataSet(QStringLiteral("SELECT * FROM OUTTEST ORDER BY ID"), &hasRows);
    // Paths are concatenated with no separator, so the folder returned here ends in a slash.
    const QString exportDir = ProgramFolder::folder(QStringLiteral("EXPORT"));
    Startup().listOutputType = 2;
    QCOMPARE(PrintTextReport(QStringLiteral("misafir.LST"), nullptr, list.get(), {}, context()), 1);
    // The workbook is named by appending .xlsx to the full template name; A3 holds that name and
    // B6 the second row's AD.
    const XlsxProbe x = XlsxProbe::read(exportDir + QStringLiteral("misafir.LST.xlsx"));
    QVERIFY2(x.ok, qPrintable(x.error));
    QCOMPARE(x.cell("A3").value, QStringLiteral("misafir.LST"));
    QCOMPARE(x.cell("B6").value, QStringLiteral("Çağrı \"Ş\""));

    Startup().listOutputType = 5;
    QCOMPARE(PrintTextReport(QStringLiteral("liste.TXT"), nullptr, list.get(), {}, context()), 1);
    // Unlike the workbook, the XML file takes the base name with .xml in place of .TXT.
    QFile xml(exportDir + QStringLiteral("liste.xml"));
    QVERIFY(xml.open(QIODevice::ReadOnly));
    QXmlStreamReader r(&xml);
    QStringList names;
    // Collects the text of every F element whose n attribute is AD; readElementText moves the
    // reader to that element's end.
    while (!r.atEnd())
        if (r.readNext() == QXmlStreamReader::StartElement && r.name() == QLatin1String("F") &&
            r.attributes().value(QLatin1String("n")) == QLatin1String("AD"))
            names << r.readElementText();
    // atEnd() also turns true on a parse error, so the error is checked after the loop.
    QVERIFY2(!r.hasError(), qPrintable(r.errorString()));
    QCOMPARE(names, (QStringList{QStringLiteral("Ayşe"), QStringLiteral("Çağrı \"Ş\""),
                                 QStringLiteral("Ömer")}));
}

void TstTextOutput::nothingFitsTellsTheOperator()
{
    bool hasRows = false;
    auto list = OpenSqlDataSet(QStringLiteral("SELECT * FROM OUTTEST ORDER BY ID"), &hasRows);
    // Per the routes table, .LST with kind 9 goes nowhere: no hook is called, one warning is
    // shown, and the call still returns 1.
    Startup().listOutputType = 9;
    QCOMPARE(PrintTextReport(QStringLiteral("misafir.LST"), nullptr, list.get(), {}, context()), 1);
    QVERIFY(m_calls.isEmpty());
    QCOMPARE(m_ui->texts(QStringLiteral("warning")).size(), 1);
}

void TstTextOutput::designOpensTheTemplate()
{
    Startup().listOutputType = 4;
    // The design route needs no data set and returns 0; the hook receives only the file name.
    QCOMPARE(PrintTextReport(QStringLiteral("misafir.LST"), nullptr, nullptr, {}, context()), 0);
    QCOMPARE(m_calls, QStringList{QStringLiteral("design misafir.LST")});
    // A name that leaves the template folder opens nothing.
    m_calls.clear();
    // The relative path is rejected with KjxError before any hook runs.
    QVERIFY_THROWS_EXCEPTION(KjxError, PrintTextReport(QStringLiteral("../../etc/passwd.LST"),
                                                       nullptr, nullptr, {}, context()));
    QVERIFY(m_calls.isEmpty());
}

void TstTextOutput::cancelledFileDialogWritesNothing()
{
    bool hasRows = false;
    auto list = OpenSqlDataSet(QStringLiteral("SELECT * FROM OUTTEST ORDER BY ID"), &hasRows);
    // Kind 3 asks for a file in the Text folder; with m_chosenFile empty nothing else is recorded.
    Startup().listOutputType = 3;
    QCOMPARE(PrintTextReport(QStringLiteral("misafir.LST"), nullptr, list.get(), {}, context()), 1);
    QCOMPARE(m_calls, QStringList{QStringLiteral("file dialog in Text")});

    // Chosen: the lines in code page 1254, the Turkish letters kept.
    m_calls.clear();
    // With a path chosen the lines are written there; the byte check below reads the file back
    // raw.
    m_chosenFile = ProgramFolder::folder(QStringLiteral("Text")) + QStringLiteral("liste.txt");
    QCOMPARE(PrintTextReport(QStringLiteral("misafir.LST"), nullptr, list.get(), {}, context()), 1);
    const QByteArray bytes = ReadFileBytes(m_chosenFile);
    QVERIFY(bytes.contains(QByteArray("\xc7"
                                      "a\xf0r\xfd")));
    QCOMPARE(DecodeTextLines(bytes).value(4).left(11), QStringLiteral(" Çağrı \"Ş\" "));
}

// The rows expect an exact name to beat containing ones, and otherwise the last entry containing
// the name ("Ofis" matches 1 and 2, giving 2). Matching is case-sensitive, and an empty name or
// empty list gives -1.
void TstTextOutput::matchPrinter_data()
{
    QTest::addColumn<QStringList>("printers");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("index");
    const QStringList p{QStringLiteral("Lazer"), QStringLiteral("Ofis Lazer 1"),
                        QStringLiteral("Ofis Lazer 2"), QStringLiteral("Epson")};
    QTest::newRow("exact name wins over containing ones") << p << "Lazer" << 0;
    QTest::newRow("last containing") << p << "Ofis" << 2;
    QTest::newRow("containing, one") << p << "Eps" << 3;
    QTest::newRow("none") << p << "Canon" << -1;
    QTest::newRow("letter case counts") << p << "epson" << -1;
    QTest::newRow("no name") << p << "" << -1;
    QTest::newRow("no printers") << QStringList() << "Lazer" << -1;
}

void TstTextOutput::matchPrinter()
{
    QFETCH(QStringList, printers);
    QFETCH(QString, name);
    QFETCH(int, index);
    QCOMPARE(MatchPrinter(printers, name), index);
}

void TstTextOutput::printerNamesFromCups()
{
    TestCups cups;
    QString error;
    // Without a test CUPS server the case is skipped, not failed.
    if (!cups.start(&error))
        QSKIP(qPrintable(QStringLiteral("no test CUPS: ") + error));
    QVERIFY2(cups.addQueue(QStringLiteral("Ofis_Lazer_1"), &error), qPrintable(error));
    QVERIFY2(cups.addQueue(QStringLiteral("Ofis_Lazer_2"), &error), qPrintable(error));
    const QStringList printers = InstalledPrinters();
    QVERIFY2(printers.contains(QStringLiteral("Ofis_Lazer_2")), qPrintable(printers.join(',')));
    // Matching on installed queues follows MatchPrinter: "Lazer" is contained in both queues and
    // the last one wins.
    QCOMPARE(ChooseTextPrinter(QStringLiteral("Lazer")), QStringLiteral("Ofis_Lazer_2"));
    // A name given exactly comes back unchanged.
    QCOMPARE(ChooseTextPrinter(QStringLiteral("kjxraw")), QStringLiteral("kjxraw"));
    // No match: the dialog, with nothing selected; cancel ends the output.
    ModalAnswer<TFDosCikti> answer([](TFDosCikti* d, QStringList& failures) {
        ModalAnswer<TFDosCikti>::expect(failures, d->CBPrinter->currentIndex() == -1,
                                        QStringLiteral("a printer was preselected"));
        ModalAnswer<TFDosCikti>::expect(failures, d->CBPrinter->count() >= 3,
                                        QStringLiteral("printers missing"));
        d->BtnVazgec->click();
    });
    QCOMPARE(ChooseTextPrinter(QStringLiteral("Canon")), QString());
    QVERIFY2(answer.ok(), qPrintable(answer.failures()));
}

void TstTextOutput::pagesNeverOverflow_data()
{
    QTest::addColumn<int>("pageLines");
    QTest::addColumn<bool>("landscape");
    QTest::newRow("75 portrait") << 75 << false;
    QTest::newRow("40 portrait") << 40 << false;
    QTest::newRow("75 landscape") << 75 << true;
    // A 4-line page checks that layout still produces full pages at the smallest size.
    QTest::newRow("tiny page") << 4 << false;
}

void TstTextOutput::pagesNeverOverflow()
{
    QFETCH(int, pageLines);
    QFETCH(bool, landscape);
    LinePrintSettings s;
    s.pageLines = pageLines;
    s.landscape = landscape;
    // Every page must have exactly L lines, the number PageLinesFor derives from the settings.
    const int L = PageLinesFor(s);
    const QStringList lines = numberedReport(300);
    const QList<PrintedPage> pages = LayOutPrintedPages(lines, s);
    int printed = 0;
    for (int p = 0; p < pages.size(); ++p) {
        const PrintedPage& page = pages[p];
        QCOMPARE(page.size(), L);
        QCOMPARE(page.last().text, QStringLiteral(" Sayfa : %1").arg(p + 1));
        QVERIFY(page.last().bold);
        // Pages after the first repeat the captions and dash line at positions 3 and 4;
        // subtracting 2 keeps those repeats from counting twice.
        if (p > 0) {
            QCOMPARE(page[3].text, lines[2]);
            QCOMPARE(page[4].text, lines[3]);
            printed -= 2;
        }
        // Counts report lines, which start with a space, skipping page-number lines and lines
        // starting with " ___".
        for (const PrintedLine& l : page)
            if (l.text.startsWith(QLatin1String(" ")) &&
                !l.text.startsWith(QLatin1String(" Sayfa")) &&
                !l.text.startsWith(QLatin1String(" ___")))
                ++printed;
    }
    // For 300 rows the list has 306 lines; the empty line does not start with a space, so 305 are
    // expected.
    QCOMPARE(printed, lines.size() - 1); // the empty second line
    // Title bold, rows regular, totals bold again.
    QVERIFY(pages.first()[0].bold);
    QVERIFY(!pages.first()[4].bold);
    const PrintedPage& last = pages.last();
    const auto total = std::find_if(last.cbegin(), last.cend(), [](const PrintedLine& l) {
        return l.text.startsWith(QLatin1String(" Toplam"));
    });
    // The totals line must be on the last page and bold.
    QVERIFY(total != last.cend() && total->bold);
}

void TstTextOutput::viewerPrintsToPdf()
{
    // pdftotext and pdfinfo are run below; the case is skipped when pdftotext is not found.
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        QSKIP("pdftotext missing (package poppler-utils)");
    const QString pdf = m_fx->programFolder() + QStringLiteral("/viewer.pdf");
    printToPdf(pdf);
    TFCikti viewer;
    const QStringList lines = numberedReport(300);
    viewer.setLines(lines);
    viewer.ESS->setText(QStringLiteral("50"));
    // ESS's 50 matches s.pageLines below, so the expected page count comes from the same layout
    // function.
    viewer.EFB->setText(QStringLiteral("yok")); // not a number: 9
    QVERIFY(viewer.printOnOfficePrinter());
    LinePrintSettings s;
    s.pageLines = 50;
    const int expectedPages = int(LayOutPrintedPages(lines, s).size());
    const QString info = run(QStringLiteral("pdfinfo"), {pdf});
    QVERIFY2(
        info.contains(QRegularExpression(QStringLiteral("Pages:\\s+%1\\n").arg(expectedPages))),
        qPrintable(info));
    const QStringList pages =
        run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")})
            .split(QLatin1Char('\f'), Qt::SkipEmptyParts);
    QCOMPARE(pages.size(), expectedPages);
    for (int p = 0; p < pages.size(); ++p) {
        QVERIFY2(pages[p].contains(QRegularExpression(QStringLiteral("No\\s+Adı Soyadı"))),
                 qPrintable(pages[p]));
        QVERIFY(pages[p].contains(QRegularExpression(QStringLiteral("-----\\s+------------"))));
        QVERIFY2(pages[p].contains(QStringLiteral("Sayfa : %1").arg(p + 1)), qPrintable(pages[p]));
        // Each page must hold at most 50 non-empty text lines, the page length set in ESS.
        const int textLines = int(pages[p].split(QLatin1Char('\n'), Qt::SkipEmptyParts).size());
        QVERIFY2(textLines <= 50, qPrintable(QString::number(textLines)));
    }
    QVERIFY(pages.last().contains(QStringLiteral("Toplam 300")));
}

void TstTextOutput::wideReportAsksForLandscape()
{
    const QString pdf = m_fx->programFolder() + QStringLiteral("/wide.pdf");
    printToPdf(pdf);
    TFCikti viewer;
    QStringList lines = numberedReport(5);
    // A 120-character first line makes the report wide enough to trigger the orientation question.
    lines[0] = QString(120, QLatin1Char('X'));
    viewer.setLines(lines);
    // One queued true answers the one form question; the asked text must start with the width,
    // "120 : ".
    m_ui->formAnswers.enqueue(true);
    QVERIFY(viewer.printOnOfficePrinter());
    const QStringList asked = m_ui->texts(QStringLiteral("form"));
    QCOMPARE(asked.size(), 1);
    QVERIFY2(asked[0].startsWith(QStringLiteral("120 : ")), qPrintable(asked[0]));
    const QString info = run(QStringLiteral("pdfinfo"), {pdf});
    const QRegularExpressionMatch size =
        QRegularExpression(QStringLiteral("Page size:\\s+([\\d.]+) x ([\\d.]+)")).match(info);
    QVERIFY2(size.hasMatch(), qPrintable(info));
    // Page size is "width x height", so a larger first number means the PDF came out landscape.
    QVERIFY(size.captured(1).toDouble() > size.captured(2).toDouble());

    // Cancel in the printer dialog prints nothing.
    ViewerPrinterSetup() = [](QPrinter&) { return false; };
    // A setup that returns false makes printOnOfficePrinter return false.
    QVERIFY(!viewer.printOnOfficePrinter());
}

void TstTextOutput::pageEstimate_data()
{
    QTest::addColumn<int>("lines");
    QTest::addColumn<QString>("pageLength");
    QTest::addColumn<QString>("text");
    // 300 lines at 55 per page give an estimate of 5. Lengths 2 and 0 both give 7 for 7 lines, and
    // an empty expected text marks the non-numeric row that must throw.
    QTest::newRow("55 lines a page") << 300 << "55"
                                     << "Satir Sayisi:300  Yaklaşık Sayfa Sayısı:5";
    QTest::newRow("two lines a page") << 7 << "2"
                                      << "Satir Sayisi:7  Yaklaşık Sayfa Sayısı:7";
    QTest::newRow("no lines a page") << 7 << "0"
                                     << "Satir Sayisi:7  Yaklaşık Sayfa Sayısı:7";
    QTest::newRow("not a number") << 7 << "elli"
                                  << "";
}

void TstTextOutput::pageEstimate()
{
    QFETCH(int, lines);
    QFETCH(QString, pageLength);
    QFETCH(QString, text);
    if (text.isEmpty()) {
        QVERIFY_THROWS_EXCEPTION(KjxError, PageEstimateText(lines, pageLength));
        return;
    }
    QCOMPARE(PageEstimateText(lines, pageLength), text);
}

void TstTextOutput::settingsDialogRefreshesTheViewer()
{
    // The viewer exists before setup.save, so the checks show that saving refreshes a viewer that
    // is already open.
    TFCikti viewer;
    TFPrnSetup setup;
    setup.WinSatS->setCurrentText(QStringLiteral("60"));
    setup.WinFontSize->setCurrentText(QStringLiteral("11"));
    setup.EkranFontSize->setCurrentText(QStringLiteral("14"));
    // The checked button's id 2 becomes Startup().listOutputType.
    setup.RGStdCikti->button(2)->setChecked(true);
    setup.save();
    QCOMPARE(viewer.ESS->text(), QStringLiteral("60"));
    QCOMPARE(viewer.EFB->text(), QStringLiteral("11"));
    QCOMPARE(viewer.M->font().pointSize(), 14);
    QCOMPARE(Startup().listOutputType, 2);
    // The line count is also stored as a machine setting, read back here with an empty default.
    QCOMPARE(ReadMachineSetting(QStringLiteral("Printer"),
                                QStringLiteral("Windows Çıktısında Satır Sayısı"), QString()),
             QStringLiteral("60"));
}

void TstTextOutput::outputKindDialog_data()
{
    QTest::addColumn<int>("choice");
    QTest::addColumn<bool>("confirm");
    QTest::addColumn<int>("kindAfter");
    // Raporla stores the chosen kind and returns true; Kapat returns false and leaves the kind at
    // 0.
    QTest::newRow("Raporla stores the kind") << 2 << true << 2;
    QTest::newRow("Kapat keeps the kind") << 2 << false << 0;
    QTest::newRow("design") << 4 << true << 4;
}

void TstTextOutput::outputKindDialog()
{
    QFETCH(int, choice);
    QFETCH(bool, confirm);
    QFETCH(int, kindAfter);
    Startup().listOutputType = 0;
    // The handler runs when the TFLCTuru dialog shows, checks the choice and clicks the button.
    ModalAnswer<TFLCTuru> answer([choice, confirm](TFLCTuru* d, QStringList&) {
        d->RGCikti->button(choice)->setChecked(true);
        (confirm ? d->BtnRaporla : d->BtnKapat)->click();
    });
    QCOMPARE(ChooseListOutputKind(), confirm);
    QVERIFY2(answer.ok(), qPrintable(answer.failures()));
    QCOMPARE(Startup().listOutputType, kindAfter);
}

void TstTextOutput::commandLine_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("check");
    // Status 0 rows name the output to verify; nonzero rows give a text expected in standard
    // error. Both "--to x" and "--to=x" are accepted, and "XML" in capitals too.
    QTest::newRow("text file") << QStringList{"--to", "file"} << 0 << "file";
    QTest::newRow("workbook") << QStringList{"--to", "xlsx"} << 0 << "xlsx";
    QTest::newRow("csv") << QStringList{"--to=csv"} << 0 << "csv";
    QTest::newRow("xml") << QStringList{"--to", "XML"} << 0 << "xml";
    QTest::newRow("printed pages") << QStringList{"--to", "pdf"} << 0 << "pdf";
    QTest::newRow("unknown kind") << QStringList{"--to", "doc"} << 1 << "--to must be";
    QTest::newRow("no rows to export")
        << QStringList{"--to", "xlsx", "--text-report", "BOS.LST"} << 1 << "no rows to export";
    QTest::newRow("no output file") << QStringList{"--to", "pdf", "--out", ""} << 2 << "--out";
}

void TstTextOutput::commandLine()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QString, check);
    // GECE.LST carries its own query after the ">>>>" line, so the shell client expands it without
    // a data set; BOS.LST has only a title and so no rows.
    WriteFileBytes(tsr() + QStringLiteral("GECE.LST"),
                   " Gece Listesi\r\n>>>>>>>>>>>>>>>\r\nSELECT AD, TUTAR FROM OUTTEST ORDER BY "
                   "ID\r\n Ad         Tutar\r\n ---------- --------\r\n{[AD      ] [TUTAR  ]}\r\n");
    WriteFileBytes(tsr() + QStringLiteral("BOS.LST"), " Yalnız başlık\r\n");
    const QString out = m_fx->programFolder() + QStringLiteral("/gece.out");
    // Removing the output first makes the exists check prove this run wrote it.
    QFile::remove(out);
    QStringList args{QStringLiteral("--text-report"), QStringLiteral("GECE.LST"),
                     QStringLiteral("--out"), out};
    // Row arguments come after the defaults, so the rows expect a later --text-report or --out to
    // override GECE.LST or the default path.
    args << arguments;
    const ShellClientRun client = RunShellClient(m_fx->programFolder(), args);
    const QString err = client.err;
    QCOMPARE(client.status, status);
    if (status != 0) {
        QVERIFY2(err.contains(check), qPrintable(err));
        return;
    }
    QVERIFY2(QFile::exists(out), qPrintable(err));
    if (check == QLatin1String("file")) {
        const QStringList lines = DecodeTextLines(ReadFileBytes(out));
        QCOMPARE(lines.value(0), QStringLiteral(" Gece Listesi"));
        QVERIFY(lines.value(4).startsWith(QStringLiteral(" Çağrı \"Ş\"")));
    } else if (check == QLatin1String("xlsx")) {
        const XlsxProbe x = XlsxProbe::read(out);
        QVERIFY2(x.ok, qPrintable(x.error));
        QCOMPARE(x.cell("A3").value, QStringLiteral("GECE.LST"));
        QCOMPARE(x.cell("A6").value, QStringLiteral("Çağrı \"Ş\""));
        // B5 has cell type "n", so TUTAR is written as a number, not text.
        QCOMPARE(x.cell("B5").type, QStringLiteral("n"));
    } else if (check == QLatin1String("csv")) {
        const QByteArray bytes = ReadFileBytes(out);
        // The CSV starts with a UTF-8 byte order mark, quotes every field, separates with
        // semicolons, doubles embedded quotes and ends lines with CRLF.
        QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
        QCOMPARE(QString::fromUtf8(bytes.mid(3)),
                 QStringLiteral("\"AD\";\"TUTAR\"\r\n\"Ayşe\";\"12.5\"\r\n"
                                "\"Çağrı \"\"Ş\"\"\";\"7\"\r\n\"Ömer\";\"1\"\r\n"));
    } else if (check == QLatin1String("xml")) {
        QVERIFY(
            QString::fromUtf8(ReadFileBytes(out)).contains(QStringLiteral("<F n=\"AD\">Ömer</F>")));
    } else {
        // Any other status-0 row is the PDF, read back as text to find the page footer and a
        // Turkish name.
        const QString text = run(QStringLiteral("pdftotext"), {out, QStringLiteral("-")});
        QVERIFY2(text.contains(QStringLiteral("Sayfa : 1")), qPrintable(text));
        QVERIFY(text.contains(QStringLiteral("Ömer")));
    }
}

// QTEST_MAIN supplies main(); the moc include is needed because the Q_OBJECT class is declared in
// this .cpp.
QTEST_MAIN(TstTextOutput)
#include "tst_textoutput.moc"
