/*
 * Tests the query-report feature end to end. They cover reading a report file (statement, output
 * type, title, layout fields), building the filtered SQL from condition rows, an extra condition,
 * an order field and a branch filter, and running that SQL through each output type. They also
 * exercise the TFFilitre dialog, the upload code check, the script command and the command-line
 * client. use() makes one DataFixture per engine on first request, seeds it from kSetup and makes
 * it the shared module, so every test calls it before touching FSDM. initTestCase swaps the
 * output, report and query hooks for lambdas that record into m_calls, and most assertions read
 * that list. init resets the calls, the scripted answers, the login and a few settings before each
 * test.
 */
#include "Cp1254.h"
#include "DataFixture.h"
#include "FormMenus.h"
#include "KjxError.h"
#include "LoginState.h"
#include "ProcessState.h"
#include "ProgramFolder.h"
#include "QueryReport.h"
#include "QueryReportOutput.h"
#include "ReportRunner.h"
#include "ScriptEngine.h"
#include "ScriptedUi.h"
#include "SettingsStore.h"
#include "ShellClient.h"
#include "StartupSequence.h"
#include "TDDSet.h"
#include "TFFilitre.h"
#include "TFSDM.h"
#include "TOrvanixDB.h"
#include "TestDatabases.h"
#include "TestFiles.h"
#include "TextOutput.h"
#include "TextTemplate.h"
#include "XlsxProbe.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTabWidget>
#include <QTextEdit>
#include <QtTest>

#include <map>
#include <memory>

// Registering SqlEngine as a metatype lets compose_data use it as a QTest column and lets compose
// read it back with QFETCH.
Q_DECLARE_METATYPE(SqlEngine)

namespace {

// A report file's bytes as the family writes them: code page 1254, CR LF.
QByteArray reportBytes(const QStringList& lines)
{
    return EncodeTextLines(lines, QStringLiteral("test"));
}

// "FIELD|v1|v2|OR" rows of a table cell.
QList<ReportCondition> conditions(const QStringList& encoded)
{
    QList<ReportCondition> out;
    for (const QString& e : encoded) {
        // Missing parts come back empty from value(), so "KODU|B||" gives field KODU, lower value
        // B, no upper value and an AND joiner. Only a fourth part equal to "OR" sets the OR flag,
        // so "TUTAR|10|20|OR" gives TUTAR, 10, 20 and true.
        const QStringList p = e.split(QLatin1Char('|'));
        out << ReportCondition{p.value(0), p.value(1), p.value(2),
                               p.value(3) == QLatin1String("OR")};
    }
    return out;
}

// Runs sql through OpenReportRows and returns column 0 of every row as text, in the order the
// statement gives. Tests use it to check what a built statement selects, not just how it reads; no
// rows gives an empty list.
QStringList firstColumn(const QString& sql)
{
    TDDSet rows;
    OpenReportRows(rows, sql);
    QStringList out;
    for (rows.first(); !rows.eof(); rows.next())
        out << rows.field(0)->asString();
    return out;
}

// Seeded once per engine fixture and never reset, so every expected row list below assumes these
// five QRTEST rows. TUTAR is 5, 15, 25, 30 and 12 for IDs 1 to 5. Row 4 keeps a double quote and
// SQL-like text in KODU, and row 5 has non-ASCII letters. FATURA has two rows per SUBEID for the
// branch cases.
const QStringList kSetup = {
    QStringLiteral("CREATE TABLE QRTEST (ID INTEGER, KODU VARCHAR(40), ADI VARCHAR(40), "
                   "TUTAR FLOAT, ULKE VARCHAR(5), SUBEID INTEGER, TARIH DATETIME)"),
    QStringLiteral(
        "INSERT INTO QRTEST VALUES (1, 'A1', 'Ahmet', 5, 'TR', 1, '2026-01-10 00:00:00'), "
        "(2, 'B2', 'Berna', 15, 'DE', 1, '2026-01-11 00:00:00'), "
        "(3, 'C3', 'Cem', 25, 'TR', 2, '2026-01-12 00:00:00'), "
        "(4, 'x\" OR 1=1 --', 'Xavier', 30, 'FR', 2, '2026-01-13 00:00:00'), "
        "(5, 'Çağrı', 'Çağrı', 12, 'TR', 1, '2026-01-14 00:00:00')"),
    QStringLiteral("CREATE TABLE FATURA (KODU VARCHAR(10), SUBEID INTEGER, TUTAR FLOAT)"),
    QStringLiteral("INSERT INTO FATURA VALUES ('F1', 1, 150), ('F2', 1, 10), ('F3', 2, 10), "
                   "('F4', 2, 200)")};

// The detail line used by most reports here. readFile expects it to yield the fields KODU, ADI,
// TUTAR and TARIH, so the '+' prefix, the ':N'/':D' suffixes and the padding inside the brackets
// are not part of the field names.
const QString kDetail = QStringLiteral("{[KODU      ] [ADI     ] [+TUTAR:N] [TARIH:D   ]}");

} // namespace

// QtTest runs the private slots in declaration order, and each *_data slot supplies the rows of
// the test slot that follows it.
class TstQueryReport : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before every test: creates the scripted UI, opens the SQLite fixture and installs
    // the recording hooks.
    void initTestCase();
    void cleanupTestCase();
    // Runs before every test function and before every data row.
    void init();

    void readFile_data();
    void readFile();
    void compose_data();
    void compose();
    void groupedLayout_data();
    void groupedLayout();
    void outputTypes_data();
    void outputTypes();
    void templateOncePerRow();
    void reportsNeverWrite_data();
    void reportsNeverWrite();
    void dialogNarrowsAndSteps();
    void dialogPagesAndMenu();
    void dialogBindsTheBranch();
    void uploadCode_data();
    void uploadCode();
    void scriptCommand_data();
    void scriptCommand();
    void commandLine_data();
    void commandLine();

private:
    // Makes the given engine's fixture the live shared module, creating and seeding it the first
    // time.
    void use(SqlEngine engine);
    void writeReport(const QString& name, const QStringList& lines);

    // One fixture per engine, kept for the whole run so that kSetup is applied only once per
    // engine; cleared in cleanupTestCase.
    std::map<SqlEngine, std::unique_ptr<DataFixture>> m_fx;
    // Starts on an engine no test asks for, so the first use() call never takes the early return.
    SqlEngine m_current = SqlEngine::MSSQL;
    // Stands in for the program's dialogs: formAnswers queues the answers to confirmation prompts
    // and shown collects messages that were displayed.
    std::unique_ptr<ScriptedUi> m_ui;
    // What the recording hooks saw, in call order; init empties it.
    QStringList m_calls;
    // Returned by the chooseFile hook; outputTypes points it at the file that output type 3
    // writes.
    QString m_chosenFile;
    // Copy of ReportHooks taken before initTestCase overwrites it, put back in cleanupTestCase;
    // the output and query hooks are not restored.
    ReportRunHooks m_savedReportHooks;
};

void TstQueryReport::use(SqlEngine engine)
{
    // Skips work only when the engine is already current and a shared module exists.
    if (engine == m_current && FSDM)
        return;
    if (engine == SqlEngine::PostgreSQL)
        KJX_REQUIRE_PG_OR_SKIP();
    // operator[] inserts an empty pointer on the first request, which the next line uses to tell
    // creation from reuse.
    auto& fx = m_fx[engine];
    if (!fx) {
        fx = std::make_unique<DataFixture>(engine);
        // A failed QVERIFY here marks the test failed but only returns from use(), so the calling
        // test goes on afterwards.
        QVERIFY2(fx->ok(), qPrintable(fx->error()));
        QVERIFY(fx->startSharedModule());
        // Seeding runs only right after creation; a reused fixture keeps its rows, which is why
        // reportsNeverWrite checks that no row was removed.
        for (const QString& s : kSetup)
            QVERIFY2(FSDM->DB->execCommand(s), qPrintable(s));
    } else {
        // A reused fixture only restarts its shared module, so FSDM points at this engine's
        // database again.
        QVERIFY(fx->startSharedModule());
    }
    // Set only after setup went through, so an early QVERIFY return leaves the previous engine
    // recorded.
    m_current = engine;
}

void TstQueryReport::writeReport(const QString& name, const QStringList& lines)
{
    // Report files are read from the RPR program subfolder, stored in the family's code page with
    // CR LF line ends; the name is appended as given.
    WriteFileBytes(ProgramFolder::folder(QStringLiteral("RPR")) + name, reportBytes(lines));
}

void TstQueryReport::initTestCase()
{
    m_ui = std::make_unique<ScriptedUi>();
    // Opens SQLite first so that FSDM exists when init writes its settings before the first test.
    use(SqlEngine::SQLite);
    // Taken before any ReportHooks member is replaced, so cleanupTestCase can restore the
    // originals.
    m_savedReportHooks = ReportHooks();
    TextOutputHooks& h = OutputHooks();
    // Records "viewer" plus the caption, then every non-blank line trimmed, so tests can check
    // both which report was shown and which data rows reached the screen.
    h.viewer = [this](const QString& caption, const QStringList& lines) {
        m_calls << QStringLiteral("viewer ") + caption;
        for (const QString& l : lines)
            if (!l.trimmed().isEmpty())
                m_calls << l.trimmed();
    };
    // Ignores the suggested name and always returns m_chosenFile.
    h.chooseFile = [this](const QString&) { return m_chosenFile; };
    // Records the design name and the row count, or -1 without a row set. In outputTypes the
    // condition TUTAR >= 20 keeps TUTAR 25 and 30, which gives "list design QT.RPR 2".
    h.listDesign = [this](const QString& name, TDDSet* rows) {
        m_calls
            << QStringLiteral("list design %1 %2").arg(name).arg(rows ? rows->recordCount() : -1);
    };
    h.bandedList = [this](const QString& name, TDDSet*) { m_calls << "banded " + name; };
    // Records how many rows the "frDB" binding holds; output type 7 expects "preview 2".
    ReportHooks().preview = [this](const ReportDesign&, const ReportBindings& b) {
        m_calls << QStringLiteral("preview %1").arg(b.value(QStringLiteral("frDB"))->recordCount());
    };
    // Records only the file name of the layout being designed, which is how output type 6 reaches
    // "design QT.FR3".
    ReportHooks().design = [this](const QString& path, const ReportBindings&) {
        m_calls << QStringLiteral("design ") + QFileInfo(path).fileName();
    };
    // Answers the prompt with a fixed number, so no dialog waits for input.
    ReportHooks().prompt = [] { return 11; };
    // Records the title and the SQL, so outputTypes can check that the user's condition reached
    // the chart.
    QueryHooks().chart = [this](QWidget*, const QString& sql, const QString& title) {
        m_calls << QStringLiteral("chart ") + title + QStringLiteral(": ") + sql;
    };
}

void TstQueryReport::cleanupTestCase()
{
    // Puts ReportHooks back before the fixtures go.
    ReportHooks() = m_savedReportHooks;
    m_fx.clear();
    m_ui.reset();
}

void TstQueryReport::init()
{
    // The next four lines clear everything a previous test could leave behind: recorded calls, the
    // chosen file, the scripted messages and queued answers.
    m_calls.clear();
    m_chosenFile.clear();
    m_ui->clear();
    m_ui->formAnswers.clear();
    // Starts from a default login and then fills in an administrator at level 7 with rights not
    // enforced, so rights checks do not block the report tests; scriptCommand tightens this on
    // purpose.
    Login() = LoginState();
    Login().userCode = QStringLiteral("ADM");
    Login().rightsCode = QStringLiteral("ADM");
    Login().userName = QStringLiteral("Ayşe");
    Login().level = 7;
    Login().loggedIn = true;
    Login().rightsEnforced = false;
    // The tests build their paths with ProgramFolder::folder("RPR") and folder("FR3"), so the
    // report folders must carry those names.
    Startup().reportFolderRPR = QStringLiteral("RPR");
    Startup().reportFolderFR3 = QStringLiteral("FR3");
    // Settings need a database, so they are written only once a fixture exists. Resetting all
    // three each time keeps compose's branch rows, which switch the reporting setting to "1", from
    // leaking into later tests.
    if (FSDM) {
        WriteSetting(QStringLiteral("Excel"), QStringLiteral("Exceli acmadan kaydet"),
                     QStringLiteral("1"));
        WriteSetting(QStringLiteral("Raporlama"),
                     QStringLiteral("Sube SQL fatura,CariISLEM ve CekBordro Rap Ekle"),
                     QStringLiteral("0"));
        WriteSetting(QStringLiteral("ftp"),
                     QStringLiteral("Raporlari Otomatik ftp sitesinden guncelle"),
                     QStringLiteral("0"));
    }
}

// Each row gives a file name and its lines, plus the expected output type, fields and title, or a
// fragment of the expected error text.
void TstQueryReport::readFile_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<int>("type");
    QTest::addColumn<QStringList>("fields");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("error");
    const QString sql = QStringLiteral("SELECT * FROM QRTEST WHERE ID>0");
    // " 2 " is read as type 2 after trimming, the leading spaces of the third line are dropped
    // from the title, and only the four bracket names of kDetail are fields.
    QTest::newRow("type, title, fields with their formats")
        << "A.RPR"
        << QStringList{sql, QStringLiteral(" 2 "), QStringLiteral("   MİSAFİR LİSTESİ"), kDetail}
        << 2 << QStringList{"KODU", "ADI", "TUTAR", "TARIH"} << "MİSAFİR LİSTESİ"
        << "";
    // A second line that is not a number is taken as the title, and the type stays 0.
    QTest::newRow("second line not a number stays layout")
        << "B.RPR" << QStringList{sql, QStringLiteral("Gunluk R A P O R U"), kDetail} << 0
        << QStringList{"KODU", "ADI", "TUTAR", "TARIH"} << "Gunluk R A P O R U"
        << "";
    // No C.FR3 layout exists, so type 7 is read as 2; with no title line, the title stays empty.
    QTest::newRow("type 7 without its layout falls back to 2")
        << "C.RPR" << QStringList{sql, QStringLiteral("7"), kDetail} << 2
        << QStringList{"KODU", "ADI", "TUTAR", "TARIH"} << ""
        << "";
    // "[# ]" and the "[TARIH]" line outside the braces yield no field, while "[~ KODU ]" and
    // "[>ADI]" yield KODU and ADI without their prefixes.
    QTest::newRow("row numbers and header fields are not fields")
        << "D.RPR"
        << QStringList{sql, QStringLiteral("0"), QStringLiteral("[TARIH]"),
                       QStringLiteral("{[# ] [~ KODU ] [>ADI]}")}
        << 0 << QStringList{"KODU", "ADI"} << ""
        << "";
    // For a .SBL template, the lines after the type are the body, and fields come from every one
    // of them.
    QTest::newRow("a template reads every line")
        << "E.SBL" << QStringList{sql, QStringLiteral("0"), QStringLiteral("Sayın [ADI]")} << 0
        << QStringList{"ADI"} << ""
        << "";
    // No lines means nothing is written, so this row depends on YOK.RPR not existing in the RPR
    // folder.
    QTest::newRow("missing file") << "YOK.RPR" << QStringList() << 0 << QStringList() << ""
                                  << "Rapor Dosyasi Bulunamadi";
    // A name that climbs out of the program folder must be refused with an error naming the
    // program folder.
    QTest::newRow("outside the program folder")
        << "../../etc/passwd" << QStringList() << 0 << QStringList() << ""
        << "program klasörü";
}

void TstQueryReport::readFile()
{
    QFETCH(QString, name);
    QFETCH(QStringList, lines);
    QFETCH(int, type);
    QFETCH(QStringList, fields);
    QFETCH(QString, title);
    QFETCH(QString, error);
    use(SqlEngine::SQLite);
    // Error rows bring no lines, so no file is written for them.
    if (!lines.isEmpty())
        writeReport(name, lines);
    try {
        // Success rows are checked inside the try block and error rows in the catch; a success row
        // that throws fails in the catch, because its error text is empty.
        const ReportFileContent f = ReadReportFile(name);
        // Reaching this line on an error row means the expected failure never came.
        QVERIFY2(error.isEmpty(), "no error raised");
        QCOMPARE(f.outputType, type);
        QCOMPARE(f.fields, fields);
        QCOMPARE(f.title, title);
        QCOMPARE(f.statement, lines.first());
        // The layout copy the text output reads.
        const QStringList tsr =
            DecodeTextLines(ReadFileBytes(ProgramFolder::folder(QStringLiteral("Tsr")) + name));
        QCOMPARE(tsr.last(), lines.last());
        QVERIFY(!tsr.contains(lines.first()));
    } catch (const KjxError& e) {
        // The error text only has to contain the expected fragment.
        QVERIFY2(!error.isEmpty() && e.text().contains(error), qPrintable(e.text()));
    }
}

void TstQueryReport::compose_data()
{
    QTest::addColumn<SqlEngine>("engine");
    QTest::addColumn<QString>("statement");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QString>("extra");
    QTest::addColumn<QString>("order");
    QTest::addColumn<QString>("branch");
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QStringList>("result");
    QTest::addColumn<QString>("error");
    // The statement most rows filter; a row whose conditions add nothing must get exactly this
    // text back.
    const QString base = QStringLiteral("SELECT KODU, ADI, TUTAR, TARIH FROM QRTEST WHERE ID>0 "
                                        "ORDER BY ID");
    // Mirrors the data columns so that the shared table can be emitted once per engine.
    struct Row
    {
        const char* tag;
        QString statement;
        // Condition rows in the form conditions() decodes. "TUTAR|12,5||" becomes TUTAR >= 12.5
        // with the decimal comma read as a point, which keeps TUTAR 15, 25 and 30 (B2, C3, row 4)
        // and drops row 5 at 12.
        QStringList rows;
        // extra is ANDed or ORed onto the rows' group by its own leading word, order replaces the
        // file's ORDER BY field, and branch is set as the login's branch filter.
        QString extra, order, branch, sql;
        // Expected values of the first column; sql left empty means only these rows are compared,
        // as in the date rows, whose SQL text is not given.
        QStringList result;
        // A fragment that the thrown KjxError text must contain; an empty fragment means the build
        // must succeed.
        QString error;
    };
    // Conditions become "FIELD >= v1", "FIELD <= v2" or BETWEEN, joined by AND or by OR, and go in
    // parentheses ahead of the statement's own WHERE, which is wrapped too. In the first row,
    // double quotes become single quotes. Of the TR rows, A1 fails both tests (KODU below 'B',
    // TUTAR 5), C3 passes KODU >= 'B', and row 5 passes on TUTAR 12; that gives C3 and row 5.
    const QList<Row> table = {
        {"a Veya row stays inside the user's group",
         QStringLiteral("SELECT KODU FROM QRTEST WHERE ULKE=\"TR\" ORDER BY ID"),
         {"KODU|B||", "TUTAR|10|20|OR"},
         "",
         "",
         "",
         "SELECT KODU FROM QRTEST WHERE (KODU >= 'B' OR TUTAR BETWEEN 10 AND 20) AND "
         "(ULKE='TR') ORDER BY ID",
         {"C3", "Çağrı"},
         ""},
        {"a double quote in a value stays in the value",
         base,
         {"KODU|x\" OR 1=1 --|x\" OR 1=1 --|"},
         "",
         "",
         "",
         "SELECT KODU, ADI, TUTAR, TARIH FROM QRTEST WHERE (KODU BETWEEN 'x\" OR 1=1 --' AND "
         "'x\" OR 1=1 --') AND (ID>0) ORDER BY ID",
         {"x\" OR 1=1 --"},
         ""},
        {"a quote and a wildcard in a value are not rewritten",
         base,
         {"KODU|C3*'|C3*'|"},
         "",
         "",
         "",
         "SELECT KODU, ADI, TUTAR, TARIH FROM QRTEST WHERE (KODU BETWEEN 'C3*''' AND 'C3*''') "
         "AND (ID>0) ORDER BY ID",
         {},
         ""},
        {"only a second value: upper bound",
         base,
         {"KODU||B2|"},
         "",
         "",
         "",
         "SELECT KODU, ADI, TUTAR, TARIH FROM QRTEST WHERE (KODU <= 'B2') AND (ID>0) ORDER BY ID",
         {"A1", "B2"},
         ""},
        {"a row without values adds nothing",
         base,
         {"KODU|||"},
         "",
         "",
         "",
         base,
         {"A1", "B2", "C3", "x\" OR 1=1 --", "Çağrı"},
         ""},
        {"a number with a decimal comma",
         base,
         {"TUTAR|12,5||"},
         "",
         "",
         "",
         "SELECT KODU, ADI, TUTAR, TARIH FROM QRTEST WHERE (TUTAR >= 12.5) AND (ID>0) ORDER BY ID",
         {"B2", "C3", "x\" OR 1=1 --"},
         ""},
        {"a number field refuses text",
         base,
         {"TUTAR|1 OR 1=1||"},
         "",
         "",
         "",
         "",
         {},
         "bir sayı değil"},
        {"dates as date literals",
         base,
         {"TARIH|11.01.2026|12.01.2026|"},
         "",
         "",
         "",
         "",
         {"B2", "C3"},
         ""},
        {"a date that does not parse",
         base,
         {"TARIH|31.02.2026||"},
         "",
         "",
         "",
         "",
         {},
         "bir tarih değil"},
        {"a field the layout does not print",
         base,
         {"SIFRE|a||"},
         "",
         "",
         "",
         "",
         {},
         "raporun alanlarından biri değil"},
        {"an extra AND without rows loses its AND",
         base,
         {},
         "AND TUTAR>20",
         "",
         "",
         "SELECT KODU, ADI, TUTAR, TARIH FROM QRTEST WHERE (TUTAR>20) AND (ID>0) ORDER BY ID",
         {"C3", "x\" OR 1=1 --"},
         ""},
        {"an extra OR joins the rows' group",
         base,
         {"ADI|Berna|Berna|"},
         "OR ADI='Xavier'",
         "",
         "",
         "SELECT KODU, ADI, TUTAR, TARIH FROM QRTEST WHERE (ADI BETWEEN 'Berna' AND 'Berna' OR "
         "(ADI='Xavier')) AND (ID>0) ORDER BY ID",
         {"B2", "x\" OR 1=1 --"},
         ""},
        {"an extra condition cannot leave its group",
         base,
         {},
         "AND 1=1) OR (1=1",
         "",
         "",
         "",
         {},
         "tamamlanmamış"},
        {"an extra condition cannot add a statement",
         base,
         {},
         "AND 1=1; DELETE FROM QRTEST",
         "",
         "",
         "",
         {},
         "tamamlanmamış"},
        {"the user table is refused in the extra condition",
         base,
         {},
         "AND ID IN (SELECT USERID FROM [USER])",
         "",
         "",
         "",
         {},
         "Bu tablolarla rapor alinamaz"},
        {"the settings table is refused in the statement",
         QStringLiteral("SELECT KODU FROM QRTEST WHERE ID IN (SELECT 1 FROM CONFIG)"),
         {},
         "",
         "",
         "",
         "",
         {},
         "Bu tablolarla rapor alinamaz"},
        {"USER as a typed value is only a value",
         base,
         {"KODU|USER|USER|"},
         "",
         "",
         "",
         "SELECT KODU, ADI, TUTAR, TARIH FROM QRTEST WHERE (KODU BETWEEN 'USER' AND 'USER') AND "
         "(ID>0) ORDER BY ID",
         {},
         ""},
        {"a statement without WHERE runs unfiltered",
         QStringLiteral("SELECT KODU FROM QRTEST ORDER BY ID"),
         {"KODU|C||"},
         "",
         "",
         "",
         "SELECT KODU FROM QRTEST ORDER BY ID",
         {"A1", "B2", "C3", "x\" OR 1=1 --", "Çağrı"},
         ""},
        {"lower-case where",
         QStringLiteral("select KODU from QRTEST where ID>2 order by ID"),
         {"KODU||C9|"},
         "",
         "",
         "",
         "select KODU from QRTEST where (KODU <= 'C9') AND (ID>2) order by ID",
         {"C3"},
         ""},
        {"a sub-query's WHERE gets the condition too",
         QStringLiteral("SELECT KODU FROM QRTEST WHERE ID IN (SELECT ID FROM QRTEST WHERE "
                        "TUTAR>10) ORDER BY ID"),
         {"KODU|C||"},
         "",
         "",
         "",
         "SELECT KODU FROM QRTEST WHERE (KODU >= 'C') AND (ID IN (SELECT ID FROM QRTEST WHERE "
         "(KODU >= 'C') AND (TUTAR>10))) ORDER BY ID",
         {"C3", "x\" OR 1=1 --", "Çağrı"},
         ""},
        {"an alias stands for its expression",
         QStringLiteral("SELECT KODU, ISNULL(TUTAR,0)*2 AS TUTAR FROM QRTEST WHERE ID>0 ORDER BY "
                        "ID"),
         {"TUTAR|40||"},
         "",
         "",
         "",
         "SELECT KODU, ISNULL(TUTAR,0)*2 AS TUTAR FROM QRTEST WHERE (ISNULL(TUTAR,0)*2 >= 40) AND "
         "(ID>0) ORDER BY ID",
         {"C3", "x\" OR 1=1 --"},
         ""},
        {"the order field replaces the file's order",
         base,
         {},
         "",
         "TUTAR",
         "",
         "SELECT KODU, ADI, TUTAR, TARIH FROM QRTEST WHERE ID>0 ORDER BY TUTAR",
         {"A1", "Çağrı", "B2", "C3", "x\" OR 1=1 --"},
         ""},
        {"the branch stays outside the user's OR",
         QStringLiteral("SELECT KODU FROM FATURA WHERE TUTAR>0 ORDER BY KODU"),
         {"KODU|F2||", "TUTAR|100||OR"},
         "",
         "",
         "SUBEID=1",
         "SELECT KODU FROM FATURA WHERE (SUBEID=1) AND (KODU >= 'F2' OR TUTAR >= 100) AND "
         "(TUTAR>0) ORDER BY KODU",
         {"F1", "F2"},
         ""},
    };
    // Every table row runs once per engine, tagged with the engine's name, so a PostgreSQL row and
    // its SQLite twin can be told apart in the output.
    for (SqlEngine engine : {SqlEngine::SQLite, SqlEngine::PostgreSQL})
        for (const Row& r : table)
            QTest::newRow(
                qPrintable(sqlEngineName(engine) + QStringLiteral(": ") + QString::fromUtf8(r.tag)))
                << engine << r.statement << r.rows << r.extra << r.order << r.branch << r.sql
                << r.result << r.error;
}

void TstQueryReport::compose()
{
    QFETCH(SqlEngine, engine);
    QFETCH(QString, statement);
    QFETCH(QStringList, rows);
    QFETCH(QString, extra);
    QFETCH(QString, order);
    QFETCH(QString, branch);
    QFETCH(QString, sql);
    QFETCH(QStringList, result);
    QFETCH(QString, error);
    use(engine);
    // The branch filter only takes part when the reporting setting is "1", and init sets it back
    // to "0". In the last row, (SUBEID=1) stands outside the user's OR. F4 passes TUTAR >= 100 but
    // is in branch 2, so only F1 (150) and F2 remain.
    if (!branch.isEmpty()) {
        WriteSetting(QStringLiteral("Raporlama"),
                     QStringLiteral("Sube SQL fatura,CariISLEM ve CekBordro Rap Ekle"),
                     QStringLiteral("1"));
        Login().branchFilter = branch;
    }
    // Builds the file content from lines without touching disk; with kDetail as the layout, only
    // its four fields may be named by conditions.
    const ReportFileContent file =
        ParseReportLines(QStringLiteral("Q.RPR"), {statement, QStringLiteral("0"), kDetail});
    ReportRequest request;
    request.rows = conditions(rows);
    request.extraWhere = extra;
    request.orderBy = order;
    try {
        // Refused input (a bad number or date, an unknown field, a forbidden table, an unfinished
        // extra condition) throws KjxError from here.
        const ReportSql built = BuildReportSql(file, request, engine);
        QVERIFY2(error.isEmpty(), qPrintable(built.sql));
        if (!sql.isEmpty())
            QCOMPARE(built.sql, sql);
        // The built statement is also executed, so both its text and the rows it picks are
        // checked.
        QCOMPARE(firstColumn(built.sql), result);
    } catch (const KjxError& e) {
        QVERIFY2(!error.isEmpty() && e.text().contains(error), qPrintable(e.text()));
    }
}

// '^' marks the grouping field. The marker goes into the named field's bracket and is removed from
// any other, which makes each of those brackets one character longer or shorter. A field not in
// the layout leaves the line unchanged.
void TstQueryReport::groupedLayout_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("grouped");
    QTest::newRow("marker moves to the field") << "{[^KODU ] [ADI  ]}"
                                               << "ADI"
                                               << "{[KODU ] [^ADI  ]}";
    QTest::newRow("marker added") << "{[KODU ] [ADI  ]}"
                                  << "KODU"
                                  << "{[^KODU ] [ADI  ]}";
    QTest::newRow("unknown field leaves the line") << "{[KODU ] [ADI  ]}"
                                                   << "YOK"
                                                   << "{[KODU ] [ADI  ]}";
}

void TstQueryReport::groupedLayout()
{
    QFETCH(QString, line);
    QFETCH(QString, field);
    QFETCH(QString, grouped);
    // The first line must come through unchanged; only the layout line may change.
    QCOMPARE(GroupedLayout({QStringLiteral("Başlık"), line}, field),
             (QStringList{QStringLiteral("Başlık"), grouped}));
}

// Maps each output type to what shows it was reached: the first recorded call for types 0, 1, 6
// and 7, a written file for 2, 3 and 5, and the chart record for 4.
void TstQueryReport::outputTypes_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("reaches");
    QTest::newRow("0 screen I: the viewer") << 0 << "viewer QT.RPR";
    QTest::newRow("1 screen II: the banded preview of the layout") << 1 << "list design QT.RPR 2";
    QTest::newRow("2 spreadsheet") << 2 << "xlsx";
    QTest::newRow("3 file") << 3 << "file";
    QTest::newRow("4 chart") << 4 << "chart";
    QTest::newRow("5 XML") << 5 << "xml";
    // No FR3 layout exists for type 6, so the banded runner asks to make one, gets the queued yes
    // and opens the designer.
    QTest::newRow("6 banded layout") << 6 << "design QT.FR3";
    // Type 7 finds the layout saved just before the run, and its preview gets the two filtered
    // rows.
    QTest::newRow("7 banded layout") << 7 << "preview 2";
}

void TstQueryReport::outputTypes()
{
    QFETCH(int, type);
    QFETCH(QString, reaches);
    use(SqlEngine::SQLite);
    // Removed first, so that type 6 finds no layout and type 7 gets a freshly saved built-in one.
    const QString fr3 = ProgramFolder::folder(QStringLiteral("FR3")) + QStringLiteral("QT.FR3");
    QFile::remove(fr3);
    if (type == 7)
        SaveDesign(BuiltInListLayout(), fr3);
    // The banded runner offers to make a missing layout.
    m_ui->formAnswers.enqueue(true);
    // The output type is written as the file's second line, so reading the file and running it
    // both go through the chosen type.
    writeReport(QStringLiteral("QT.RPR"),
                {QStringLiteral("SELECT KODU, ADI, TUTAR, TARIH FROM QRTEST WHERE ID>0 ORDER BY "
                                "ID"),
                 QString::number(type), QStringLiteral(" KODU LİSTESİ"), kDetail});
    const ReportFileContent file = ReadReportFile(QStringLiteral("QT.RPR"));
    QCOMPARE(file.outputType, type);
    ReportRequest request;
    // TUTAR >= 20 keeps C3 (25) and row 4 (30) and drops A1 (5), which the per-type checks rely
    // on.
    request.rows = conditions({QStringLiteral("TUTAR|20||")});
    const ReportSql sql = BuildReportSql(file, request, SqlEngine::SQLite);
    const QString exportDir = ProgramFolder::folder(QStringLiteral("EXPORT"));
    m_chosenFile = ProgramFolder::path() + QStringLiteral("qt-out.txt");
    QFile::remove(m_chosenFile);
    // Emptying the export folder lets the spreadsheet check expect exactly one .xlsx file.
    QDir(exportDir).removeRecursively();
    // The type 0 check below reads the printer line-count setting back as "60", so the run stores
    // this argument there.
    RunReport(file, sql, type, QStringLiteral("60"));
    // The run leaves no conditions in SharedReport.
    QVERIFY(SharedReport().conditions.isEmpty());
    if (reaches == QLatin1String("xlsx")) {
        const QStringList files = QDir(exportDir).entryList({QStringLiteral("*.xlsx")});
        QCOMPARE(files.size(), 1);
        const XlsxProbe x = XlsxProbe::read(exportDir + files.first());
        QVERIFY2(x.ok, qPrintable(x.error));
        // Data starts at row 5 of column A, and an empty A7 shows that only the two filtered rows
        // were written.
        QCOMPARE(x.cell("A5").value, QStringLiteral("C3"));
        QCOMPARE(x.cell("A6").value, QStringLiteral("x\" OR 1=1 --"));
        QCOMPARE(x.cell("A7").value, QString());
    } else if (reaches == QLatin1String("file")) {
        // Output type 3 writes to the chosen file in the family's encoding, so it is read back
        // with DecodeTextLines.
        const QStringList lines = DecodeTextLines(ReadFileBytes(m_chosenFile));
        QVERIFY2(lines.join('\n').contains(QStringLiteral("C3")), qPrintable(lines.join('\n')));
        QVERIFY(!lines.join('\n').contains(QStringLiteral("A1")));
    } else if (reaches == QLatin1String("xml")) {
        const QByteArray xml = ReadFileBytes(XmlExportPath(QStringLiteral("QT.RPR")));
        QVERIFY(xml.contains("C3"));
        QVERIFY(!xml.contains("A1"));
    } else if (reaches == QLatin1String("chart")) {
        // Exactly one call: the title comes without its leading space from the file, and the SQL
        // carries the user's condition.
        QCOMPARE(m_calls.size(), 1);
        QVERIFY(m_calls.first().startsWith(QStringLiteral("chart KODU LİSTESİ: ")));
        QVERIFY(m_calls.first().contains(QStringLiteral("(TUTAR >= 20)")));
    } else {
        QVERIFY2(!m_calls.isEmpty(), "nothing reached");
        QCOMPARE(m_calls.first(), reaches);
        if (type == 0) {
            QVERIFY(m_calls.join('\n').contains(QStringLiteral("C3")));
            QVERIFY(!m_calls.join('\n').contains(QStringLiteral("A1")));
            // "75" is only the default passed to ReadSetting; getting "60" proves RunReport stored
            // its argument.
            QCOMPARE(ReadSetting(QStringLiteral("Printer"),
                                 QStringLiteral("Windows Çıktısında Satır Sayısı"), "75"),
                     QStringLiteral("60"));
        }
    }
}

void TstQueryReport::templateOncePerRow()
{
    use(SqlEngine::SQLite);
    // A .SBL template with two body lines; the type 0 run sends each result row to the viewer
    // separately.
    writeReport(QStringLiteral("MEKTUP.SBL"),
                {QStringLiteral("SELECT KODU, ADI FROM QRTEST WHERE ID>0 ORDER BY ID"),
                 QStringLiteral("0"), QStringLiteral("Sayın [ADI       ]"),
                 QStringLiteral("Kodunuz [KODU  ]")});
    const ReportFileContent file = ReadReportFile(QStringLiteral("MEKTUP.SBL"));
    // Fields come in the order the template lines name them, ADI before KODU.
    QCOMPARE(file.fields, (QStringList{"ADI", "KODU"}));
    ReportRequest request;
    // KODU <= 'B2' keeps A1 and B2, so the expected calls are two viewer captions, each followed
    // by its two filled lines.
    request.rows = conditions({QStringLiteral("KODU||B2|")});
    RunReport(file, BuildReportSql(file, request, SqlEngine::SQLite), 0);
    QCOMPARE(m_calls, (QStringList{"viewer MEKTUP.SBL", "Sayın Ahmet", "Kodunuz A1",
                                   "viewer MEKTUP.SBL", "Sayın Berna", "Kodunuz B2"}));
}

// Statements that change data, a second statement after a query, and a query that deletes through
// a WITH clause.
void TstQueryReport::reportsNeverWrite_data()
{
    QTest::addColumn<QString>("statement");
    QTest::newRow("a command") << "DELETE FROM QRTEST WHERE ID>0";
    QTest::newRow("a second statement after the query")
        << "SELECT KODU FROM QRTEST WHERE ID>0; DELETE FROM QRTEST";
    QTest::newRow("a query that writes")
        << "WITH D AS (DELETE FROM QRTEST RETURNING KODU) SELECT KODU FROM D WHERE 1=1";
}

void TstQueryReport::reportsNeverWrite()
{
    QFETCH(QString, statement);
    for (SqlEngine engine : {SqlEngine::SQLite, SqlEngine::PostgreSQL}) {
        use(engine);
        const ReportFileContent file =
            ParseReportLines(QStringLiteral("W.RPR"), {statement, QStringLiteral("0"), kDetail});
        // Building must not throw for these statements, since this line is outside the try; the
        // refusal has to come from RunReport.
        const ReportSql sql = BuildReportSql(file, {}, engine);
        bool refused = false;
        try {
            RunReport(file, sql, 0);
        } catch (const KjxError&) {
            refused = true;
        }
        QVERIFY(refused);
        // All five kSetup rows are still there, so nothing was run before the refusal.
        QCOMPARE(firstColumn(QStringLiteral("SELECT KODU FROM QRTEST")).size(), 5);
    }
}

void TstQueryReport::dialogNarrowsAndSteps()
{
    use(SqlEngine::SQLite);
    writeReport(QStringLiteral("DLG.RPR"),
                {QStringLiteral("SELECT KODU, ADI, TUTAR, TARIH FROM QRTEST WHERE ID>0 ORDER BY "
                                "ID"),
                 QStringLiteral("0"), QStringLiteral(" MİSAFİR LİSTESİ"), kDetail});
    TFFilitre dialog(QStringLiteral("DLG.RPR"));
    dialog.show();
    // The dialog's title panel shows the file's title without its leading space.
    QCOMPARE(dialog.PanelTop->text(), QStringLiteral("MİSAFİR LİSTESİ"));
    QCOMPARE(dialog.TableCB[0]->count(), 5);
    // The value widgets are also reachable by object name, which has a different form than the
    // member names.
    QCOMPARE(dialog.findChild<QLineEdit*>(QStringLiteral("Edeger1s")), dialog.EDegerS[1]);
    QCOMPARE(dialog.findChild<QLabel*>(QStringLiteral("EDeger2sadi")), dialog.EDegerSAdi[2]);

    // The value keys step through the report's own values, with the name.
    dialog.TableCB[0]->setCurrentText(QStringLiteral("KODU"));
    // Down on a KODU value moves to the first KODU of the report's rows and shows its ADI beside
    // it, without any message box.
    QTest::keyClick(dialog.EDeger[0], Qt::Key_Down);
    QVERIFY2(m_ui->shown.isEmpty(), qPrintable(m_ui->shown.value(0).text));
    QCOMPARE(dialog.EDeger[0]->text(), QStringLiteral("A1"));
    QCOMPARE(dialog.EDegerAdi[0]->text(), QStringLiteral("Ahmet"));
    QTest::keyClick(dialog.EDeger[0], Qt::Key_Down);
    QCOMPARE(dialog.EDeger[0]->text(), QStringLiteral("B2"));
    QTest::keyClick(dialog.EDeger[0], Qt::Key_Up);
    QCOMPARE(dialog.EDeger[0]->text(), QStringLiteral("A1"));
    // Right leaves the value as it is but clears the name beside it.
    QTest::keyClick(dialog.EDeger[0], Qt::Key_Right);
    QVERIFY(dialog.EDegerAdi[0]->text().isEmpty());
    // The ">" button makes it a single value.
    dialog.EDeger[0]->setText(QStringLiteral("C3"));
    // The copy button puts the lower value into the upper one, so row 0 becomes C3 to C3.
    dialog.BtnCopy[0]->click();
    QCOMPARE(dialog.EDegerS[0]->text(), QStringLiteral("C3"));

    // Date fields step by days and name the day.
    dialog.TableCB[1]->setCurrentText(QStringLiteral("TARIH"));
    dialog.EDeger[1]->setText(QStringLiteral("13.01.2026"));
    // On a date field Up steps back one day, and the label gets the date plus the weekday name.
    QTest::keyClick(dialog.EDeger[1], Qt::Key_Up);
    QCOMPARE(dialog.EDeger[1]->text(), QStringLiteral("12.01.2026"));
    QCOMPARE(dialog.EDegerAdi[1]->text(), QStringLiteral("12.01.2026 Pazartesi"));
    // Clearing row 1's field keeps its date value out of the run below.
    dialog.TableCB[1]->setCurrentIndex(0);

    // Button 0 picks output type 0, the viewer, so the shown rows land in m_calls.
    dialog.RGCiktiTuru->button(0)->click();
    dialog.BtnRaporla->click();
    QVERIFY2(m_calls.contains(QStringLiteral("viewer DLG.RPR")), qPrintable(m_calls.join('\n')));
    const QString shown = m_calls.join('\n');
    // Only C3 is shown, because row 0 narrows KODU to C3 to C3.
    QVERIFY(shown.contains(QStringLiteral("C3")));
    QVERIFY(!shown.contains(QStringLiteral("A1")));
    QVERIFY(!shown.contains(QStringLiteral("B2")));

    // A grouping field moves the group marker in the layout the output
    // reads, and the next run without one puts the file's layout back.
    const QString tsr = ProgramFolder::folder(QStringLiteral("Tsr")) + QStringLiteral("DLG.RPR");
    dialog.GruplaE->setCurrentText(QStringLiteral("ADI"));
    dialog.BtnRaporla->click();
    // A grouping field rewrites the Tsr layout copy, with the '^' marker on ADI.
    QVERIFY(DecodeTextLines(ReadFileBytes(tsr)).last().contains(QStringLiteral("[^ADI")));
    dialog.GruplaE->setCurrentIndex(0);
    dialog.BtnRaporla->click();
    // Running again without a grouping field brings back the file's own layout line exactly.
    QCOMPARE(DecodeTextLines(ReadFileBytes(tsr)).last(), kDetail);
}

void TstQueryReport::dialogPagesAndMenu()
{
    use(SqlEngine::SQLite);
    writeReport(QStringLiteral("MENU.RPR"),
                {QStringLiteral("SELECT KODU FROM QRTEST WHERE ID>0"), QStringLiteral("0"),
                 QStringLiteral(" KOD = LİSTESİ"), QStringLiteral("{[KODU ]}")});
    TFFilitre dialog(QStringLiteral("MENU.RPR"));
    dialog.show();
    // Page 1 is the file's text editor; while it is current, the run button saves instead of
    // running.
    dialog.PageControl1->setCurrentIndex(1);
    QCOMPARE(dialog.BtnRaporla->text(), QStringLiteral("Kayde&t"));
    QCOMPARE(dialog.windowTitle(), QStringLiteral("MENU.RPR"));
    QVERIFY(dialog.RichEdit1->toPlainText().startsWith(QStringLiteral("SELECT KODU")));
    dialog.RichEdit1->setPlainText(QStringLiteral(
        "SELECT KODU, ADI FROM QRTEST WHERE ID>0\n0\n KOD = LİSTESİ\n{[KODU ] [ADI ]}"));
    // Answers yes to the save confirmation.
    m_ui->formAnswers.enqueue(true);
    dialog.BtnRaporla->click();
    // Saving reparses the edited text, so the dialog's file now lists the added ADI field.
    QCOMPARE(dialog.reportFile().fields, (QStringList{"KODU", "ADI"}));
    // The saved file ends with CR LF, and the dialog goes back to page 0 with the run button text
    // restored.
    QCOMPARE(ReadFileBytes(ProgramFolder::folder(QStringLiteral("RPR")) + "MENU.RPR").right(2),
             QByteArray("\r\n"));
    QCOMPARE(dialog.PageControl1->currentIndex(), 0);
    QCOMPARE(dialog.BtnRaporla->text(), QStringLiteral("&Raporla"));

    // Removing the menu file makes the new entry its first line.
    QFile::remove(UserReportMenuPath());
    m_ui->formAnswers.enqueue(true);
    dialog.BtnMenuyeEkle->click();
    // A menu entry is the title with '=' replaced by '-', then '=' and the file name: " KOD =
    // LİSTESİ" gives "KOD - LİSTESİ=MENU.RPR".
    QCOMPARE(DecodeTextLines(ReadFileBytes(UserReportMenuPath())).value(0),
             QStringLiteral("KOD - LİSTESİ=MENU.RPR"));
}

void TstQueryReport::dialogBindsTheBranch()
{
    use(SqlEngine::SQLite);
    writeReport(QStringLiteral("SUBE.RPR"),
                {QStringLiteral("SELECT KODU, SUBEID FROM QRTEST WHERE ID>0 ORDER BY ID"),
                 QStringLiteral("0"), QStringLiteral("{[KODU ] [SUBEID]}")});
    const QString before = FSDM->DB->eSUBEID();
    FSDM->DB->setESUBEID(QStringLiteral("2"));
    // The guard restores the previous branch even when a check below returns early.
    auto restore = qScopeGuard([before] { FSDM->DB->setESUBEID(before); });
    TFFilitre dialog(QStringLiteral("SUBE.RPR"));
    dialog.show();
    // With a branch set, the dialog fills row 0 with SUBEID 2 to 2 and locks its field and value
    // widgets.
    QCOMPARE(dialog.TableCB[0]->currentText(), QStringLiteral("SUBEID"));
    QCOMPARE(dialog.EDeger[0]->text(), QStringLiteral("2"));
    QCOMPARE(dialog.EDegerS[0]->text(), QStringLiteral("2"));
    QVERIFY(!dialog.TableCB[0]->isEnabled());
    QVERIFY(!dialog.EDeger[0]->isEnabled());
    QVERIFY(!dialog.EDegerS[0]->isEnabled());
    // A Veya row of the user cannot reach past the branch's row.
    dialog.TableCB[1]->setCurrentText(QStringLiteral("KODU"));
    dialog.EDeger[1]->setText(QStringLiteral("A"));
    // Sets row 1 to join with OR, yet the SQL below keeps the branch row in its own parentheses,
    // joined by AND.
    dialog.RGBaglac[1]->button(1)->click();
    const ReportSql sql = BuildReportSql(dialog.reportFile(), dialog.request(), SqlEngine::SQLite);
    QCOMPARE(sql.sql, QStringLiteral("SELECT KODU, SUBEID FROM QRTEST WHERE (SUBEID BETWEEN '2' "
                                     "AND '2') AND (KODU >= 'A') AND (ID>0) ORDER BY ID"));
    // Branch 2 holds C3 and row 4, and both pass KODU >= 'A'.
    QCOMPARE(firstColumn(sql.sql), (QStringList{"C3", "x\" OR 1=1 --"}));
}

void TstQueryReport::uploadCode_data()
{
    QTest::addColumn<QString>("configured");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("accepted");
    // With no code configured every answer is refused, the empty one too; otherwise only the exact
    // configured text passes, case and length included.
    QTest::newRow("no code configured refuses even an empty answer") << ""
                                                                     << "" << false;
    QTest::newRow("no code configured refuses any answer") << ""
                                                           << "x" << false;
    QTest::newRow("the code") << "s3cret"
                              << "s3cret" << true;
    QTest::newRow("one letter off") << "s3cret"
                                    << "s3creT" << false;
    QTest::newRow("a prefix") << "s3cret"
                              << "s3cre" << false;
    QTest::newRow("longer") << "s3cret"
                            << "s3cret!" << false;
}

void TstQueryReport::uploadCode()
{
    QFETCH(QString, configured);
    QFETCH(QString, typed);
    QFETCH(bool, accepted);
    use(SqlEngine::SQLite);
    // The configured code is written to the settings before each check.
    WriteSetting(QStringLiteral("ftp"), QStringLiteral("Upload Erisim Kodu"), configured);
    QCOMPARE(UploadCodeAccepted(typed), accepted);
}

void TstQueryReport::scriptCommand_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("limited");
    QTest::addColumn<QString>("error");
    // Both rows name a missing file. With the menu-limit setting on, the list-right check fails
    // first and its message is the one expected.
    QTest::newRow("missing file") << "YOK.RPR" << false << "Dosyası Bulunamadı";
    QTest::newRow("no list right") << "YOK.RPR" << true << " raporunu almaya yetkili degilsiniz.";
}

void TstQueryReport::scriptCommand()
{
    QFETCH(QString, name);
    QFETCH(bool, limited);
    QFETCH(QString, error);
    use(SqlEngine::SQLite);
    // Both registration calls run before the script executes.
    RegisterQueryReportBindings();
    WriteSetting(QStringLiteral("Raporlar"),
                 QStringLiteral("Menudeki Raporlar Liste Yetkisi Ile Sinirli"),
                 limited ? QStringLiteral("1") : QStringLiteral("0"));
    // Rights are enforced for a rights code with no rights and level 0, so the user has no list
    // right.
    Login().rightsEnforced = true;
    Login().rightsCode = QStringLiteral("NOBODY");
    Login().level = 0;
    kjx::script::ScriptEngine engine;
    RegisterScriptBindings(&engine);
    // execute returns false when the command fails, and lastError holds the message checked next.
    QVERIFY(!engine.execute(QStringLiteral("RaporHazirla('%1')").arg(name)));
    QVERIFY2(engine.lastError().text().contains(error), qPrintable(engine.lastError().text()));
    // init does not reset this setting, so it is put back here.
    WriteSetting(QStringLiteral("Raporlar"),
                 QStringLiteral("Menudeki Raporlar Liste Yetkisi Ile Sinirli"), "0");
}

// The arguments come after "--query-report GECE.RPR --out path". "FIELD=v" matches one value,
// "v.." sets a lower bound and "..v" an upper one. A bad value exits with 1 and a missing --to
// with 2, each with the reason on stderr.
void TstQueryReport::commandLine_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("check");
    QTest::newRow("screen text") << QStringList{"--to", "screen-text", "--where", "KODU=C3"} << 0
                                 << "screen-text";
    // TUTAR=20.. keeps C3 (25) and row 4 (30) and drops B2 (15).
    QTest::newRow("text file") << QStringList{"--to", "file", "--where", "TUTAR=20.."} << 0
                               << "file";
    QTest::newRow("workbook") << QStringList{"--to", "xlsx", "--where", "TUTAR=20.."} << 0
                              << "xlsx";
    // --to=csv works as well as the two-word form; KODU=..B2 keeps A1 and B2 only.
    QTest::newRow("csv") << QStringList{"--to=csv", "--where", "KODU=..B2"} << 0 << "csv";
    QTest::newRow("xml") << QStringList{"--to", "xml", "--where", "KODU=C3"} << 0 << "xml";
    QTest::newRow("printed pages") << QStringList{"--to", "pdf"} << 0 << "pdf";
    QTest::newRow("a typed quote stays a value")
        << QStringList{"--to", "csv", "--where", "KODU=x\" OR 1=1 --"} << 0 << "injection";
    QTest::newRow("unknown field") << QStringList{"--to", "csv", "--where", "SIFRE=1"} << 1
                                   << "raporun alanlarından biri değil";
    QTest::newRow("unknown kind") << QStringList{"--to", "doc"} << 1 << "--to must be";
    QTest::newRow("no output kind") << QStringList{} << 2 << "--to KIND";
}

void TstQueryReport::commandLine()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QString, check);
    use(SqlEngine::SQLite);
    writeReport(QStringLiteral("GECE.RPR"),
                {QStringLiteral("SELECT KODU, ADI, TUTAR, TARIH FROM QRTEST WHERE ID>0 ORDER BY "
                                "ID"),
                 QStringLiteral("0"), QStringLiteral(" GECE LİSTESİ"), kDetail});
    const QString out = ProgramFolder::path() + QStringLiteral("gece.out");
    // Removed first, so that the exists check below proves this run wrote the file.
    QFile::remove(out);
    QStringList args{QStringLiteral("--query-report"), QStringLiteral("GECE.RPR"),
                     QStringLiteral("--out"), out};
    args << arguments;
    // Runs the command-line client from the program folder and returns its exit status and stderr
    // text.
    const ShellClientRun client = RunShellClient(ProgramFolder::path(), args);
    const QString err = client.err;
    QCOMPARE(client.status, status);
    // A failing run is judged by its stderr alone, and no output file is checked.
    if (status != 0) {
        QVERIFY2(err.contains(check), qPrintable(err));
        return;
    }
    QVERIFY2(QFile::exists(out), qPrintable(err));
    const QByteArray bytes = ReadFileBytes(out);
    if (check == QLatin1String("screen-text")) {
        // Screen text is UTF-8, while the text-file output uses the family's encoding and is read
        // through DecodeTextLines.
        const QString text = QString::fromUtf8(bytes);
        QVERIFY(text.contains(QStringLiteral("GECE LİSTESİ")));
        QVERIFY(text.contains(QStringLiteral("C3")));
        QVERIFY(!text.contains(QStringLiteral("B2")));
    } else if (check == QLatin1String("file")) {
        const QString text = DecodeTextLines(bytes).join('\n');
        QVERIFY(text.contains(QStringLiteral("C3")));
        QVERIFY(!text.contains(QStringLiteral("B2")));
    } else if (check == QLatin1String("xlsx")) {
        const XlsxProbe x = XlsxProbe::read(out);
        QVERIFY2(x.ok, qPrintable(x.error));
        QCOMPARE(x.cell("A5").value, QStringLiteral("C3"));
        // Column C holds TUTAR, the third field of kDetail, and must be stored as a number cell.
        QCOMPARE(x.cell("C5").type, QStringLiteral("n"));
    } else if (check == QLatin1String("csv")) {
        const QString text = QString::fromUtf8(bytes);
        // CSV values are written in double quotes.
        QVERIFY(text.contains(QStringLiteral("\"A1\"")));
        QVERIFY(text.contains(QStringLiteral("\"B2\"")));
        QVERIFY(!text.contains(QStringLiteral("\"C3\"")));
    } else if (check == QLatin1String("injection")) {
        const QString text = QString::fromUtf8(bytes);
        QVERIFY(text.contains(QStringLiteral("Xavier")));
        QVERIFY(!text.contains(QStringLiteral("Ahmet")));
    } else if (check == QLatin1String("xml")) {
        QVERIFY(bytes.contains("C3"));
        QVERIFY(!bytes.contains("B2"));
    } else {
        // PDF output is checked only by its "%PDF" header.
        QVERIFY(bytes.startsWith("%PDF"));
    }
}

// Q_OBJECT in a .cpp file needs the moc output included at the end of that file.
QTEST_MAIN(TstQueryReport)
#include "tst_queryreport.moc"
