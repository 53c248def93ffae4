/*
 * Tests the expansion of text report templates, .LST and .RPF files that are read from a temporary
 * template folder and filled from SQLite query rows. initTestCase sets the Turkish locale, creates
 * the REPTEST table with three rows and copies every fixture file into the folder. Each test then
 * points a TextReportContext at that folder and calls ExpandTextTemplate, MakeGridTemplate or the
 * Cp1254 encoders, checking either the produced lines or the KjxError text, which names the file
 * and line. The database, the table rows and the folder are shared by all slots, so later tests
 * rely on initTestCase having run and on REPTEST still holding exactly three rows.
 */
#include "Cp1254.h"
#include "DataFixture.h"
#include "KjxError.h"
#include "LoginState.h"
#include "ScriptedUi.h"
#include "SqlHelpers.h"
#include "TDDSet.h"
#include "TFSDM.h"
#include "TOrvanixDB.h"
#include "TestDatabases.h"
#include "TestFiles.h"
#include "TextTemplate.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QScopeGuard>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The trailing slash lets callers append a bare fixture file name directly.
QString fixtureDir()
{
    return qEnvironmentVariable("KJX_SOURCE_DIR") + QStringLiteral("/tests/reports/fixtures/");
}

} // namespace

// QtTest runs the private slots in declaration order, with initTestCase first. The fixture, the
// template folder and the scripted UI live for the whole run and are shared by every test.
class TstTextTemplate : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void templates_data();
    void templates();
    void pageHeaderLines();
    void printerCodeErrorNamesTheLine();
    void missingFile();
    void sqlLineWithoutStatement();
    void sqlLineOnlyReads_data();
    void sqlLineOnlyReads();
    void missingDetailField_data();
    void missingDetailField();
    void characterOutsideTheCodePage();
    void reportConditionsAboveTheColumns();
    void queryFilterJoinsTheWhereClause();
    void sqlLineOrdersTurkishText();
    void editedTemplateIsReadAgain();
    void codePageRoundTrip();
    void programDatePlaceholders();
    void gridTemplate();
    void linksInTheTemplateFolder_data();
    void linksInTheTemplateFolder();

private:
    // Opens the statement through OpenSqlDataSet and returns the set; the has-rows flag that it
    // fills is ignored.
    std::unique_ptr<TDDSet> rows(const QString& sql);
    // The trailing slash matches the prefix that the error texts carry, such as
    // "<folder>/codes.RPF:3", so expected messages can be built by concatenation.
    QString tsr() const { return m_tsr.path() + QLatin1Char('/'); }

    // Released in cleanupTestCase before m_ui is deleted.
    std::unique_ptr<DataFixture> m_fx;
    // Holds the copied fixtures plus the templates the tests write; QTemporaryDir removes it when
    // the test object is destroyed.
    QTemporaryDir m_tsr;
    // Created in initTestCase; printerCodeErrorNamesTheLine reads the warning texts collected
    // here.
    ScriptedUi* m_ui = nullptr;
};

void TstTextTemplate::initTestCase()
{
    // Must come before any expansion, because programDatePlaceholders builds its expected dates
    // from the default locale's short format.
    QLocale::setDefault(QLocale(QLocale::Turkish, QLocale::Turkey));
    m_ui = new ScriptedUi;
    m_fx = std::make_unique<DataFixture>(SqlEngine::SQLite);
    KJX_FIXTURE_OR_SKIP(*m_fx);
    QVERIFY(m_fx->startSharedModule());
    // Rows: 1 Ayşe (group A), 2 Çelik (group A), 3 Ömer (group B). Several tests pick rows by
    // these IDs and groups, and sqlLineOnlyReads checks that the count stays at 3.
    QVERIFY(FSDM->DB->execCommand(QStringLiteral(
        "CREATE TABLE REPTEST (ID INTEGER, AD VARCHAR(20), GRUP VARCHAR(5), ALT VARCHAR(5), "
        "TUTAR FLOAT, ADET INTEGER)")));
    QVERIFY(FSDM->DB->execCommand(QStringLiteral(
        "INSERT INTO REPTEST VALUES (1, 'Ayşe', 'A', 'x', 1234.5, 3), (2, 'Çelik', 'A', 'y', "
        "10.25, 1), (3, 'Ömer', 'B', 'y', 2500.75, 2)")));
    Login().userCode = QStringLiteral("ADM");
    // Templates are expanded from the copies, while the expected .out files are read straight from
    // the fixture folder. A failed copy fails the whole test case.
    const auto files = QDir(fixtureDir()).entryList(QDir::Files);
    for (const QString& f : files)
        QVERIFY(QFile::copy(fixtureDir() + f, tsr() + f));
}

void TstTextTemplate::cleanupTestCase()
{
    m_fx.reset();
    delete m_ui;
}

std::unique_ptr<TDDSet> TstTextTemplate::rows(const QString& sql)
{
    bool hasRows = false;
    return OpenSqlDataSet(sql, &hasRows);
}

// Each row gives a fixture template, the SQL for the header data set and whether that same set
// also serves as the detail list. An empty SQL means no data set, so the template's own SQL line
// must supply the rows.
void TstTextTemplate::templates_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("headerSql");
    QTest::addColumn<bool>("withList");
    const QString all = QStringLiteral("SELECT * FROM REPTEST ORDER BY ID");
    QTest::newRow("every detail marker") << "markers.LST" << all << true;
    QTest::newRow("groups and sub-groups") << "groups.LST" << all << true;
    QTest::newRow("header placeholders and words") << "header.RPF"
                                                   << "SELECT * FROM REPTEST WHERE ID = 3" << false;
    QTest::newRow("printer codes and code page") << "codes.RPF" << all << false;
    QTest::newRow("fixed body length") << "body.RPF" << all << true;
    QTest::newRow("rows of the template's SQL, split lines") << "sql.LST" << QString() << false;
}

void TstTextTemplate::templates()
{
    QFETCH(QString, name);
    QFETCH(QString, headerSql);
    QFETCH(bool, withList);
    // An empty headerSql leaves header null, and header.get() then passes nullptr for both header
    // and list.
    const auto header = headerSql.isEmpty() ? nullptr : rows(headerSql);
    TextReportContext context;
    context.templateFolder = tsr();
    const TextReport report =
        ExpandTextTemplate(name, header.get(), withList ? header.get() : nullptr, context);
    // The expected output sits beside the fixture under the template name plus ".out", for example
    // markers.LST.out.
    const QByteArray expected = ReadFileBytes(fixtureDir() + name + QStringLiteral(".out"));
    // An empty expected file would let an empty report pass both comparisons below.
    QVERIFY(!expected.isEmpty());
    // Line by line first, for a readable difference.
    QCOMPARE(report.lines, DecodeTextLines(expected));
    // The byte comparison also checks the code-page encoding that EncodeTextLines applies for this
    // file name.
    QCOMPARE(EncodeTextLines(report.lines, name), expected);
}

void TstTextTemplate::pageHeaderLines()
{
    const auto data = rows(QStringLiteral("SELECT * FROM REPTEST ORDER BY ID"));
    TextReportContext context;
    context.templateFolder = tsr();
    const TextReport report =
        ExpandTextTemplate(QStringLiteral("markers.LST"), data.get(), data.get(), context);
    // The two page header lines are the template's column titles and rule, reported separately
    // from the body lines.
    QCOMPARE(report.header1, QStringLiteral(" Ad      Tutar"));
    QCOMPARE(report.header2, QStringLiteral(" ------- --------"));
    // LastPageHeader1/2 must match the headers of the expansion that just ran.
    QCOMPARE(LastPageHeader1(), report.header1);
    QCOMPARE(LastPageHeader2(), report.header2);
    // The list is back on its first row after the expansion.
    QCOMPARE(data->fieldByName(QStringLiteral("ID"))->asInteger(), 1);
}

void TstTextTemplate::printerCodeErrorNamesTheLine()
{
    // Clears warnings left over from earlier expansions so the count of one is exact.
    m_ui->clear();
    TextReportContext context;
    context.templateFolder = tsr();
    ExpandTextTemplate(QStringLiteral("codes.RPF"), nullptr, nullptr, context);
    const QStringList warnings = m_ui->texts(QStringLiteral("warning"));
    QCOMPARE(warnings.size(), 1);
    QVERIFY(warnings.first().startsWith(
        QStringLiteral("Yazıcı Komutları Hatalı; Formatı <027015> Şeklinde Olmalı")));
    QVERIFY2(warnings.first().endsWith(tsr() + QStringLiteral("codes.RPF:3")),
             qPrintable(warnings.first()));
}

void TstTextTemplate::missingFile()
{
    TextReportContext context;
    context.templateFolder = tsr();
    try {
        ExpandTextTemplate(QStringLiteral("YOK.LST"), nullptr, nullptr, context);
        QFAIL("no error");
    } catch (const KjxError& e) {
        // The message puts the looked-up path, folder plus name, in front of the fixed text.
        QCOMPARE(e.text(), tsr() + QStringLiteral("YOK.LST Form Dosyasi Bulunamadi"));
    }
    // A name cannot reach a file outside the template folder.
    WriteFileBytes(m_tsr.path() + QStringLiteral("/../outside.LST"), "x\r\n");
    QVERIFY_THROWS_EXCEPTION(
        KjxError, ExpandTextTemplate(QStringLiteral("../outside.LST"), nullptr, nullptr, context));
    QFile::remove(m_tsr.path() + QStringLiteral("/../outside.LST"));
}

void TstTextTemplate::sqlLineWithoutStatement()
{
    WriteFileBytes(tsr() + QStringLiteral("nosql.LST"), "Baslik\r\n>>>>>>>>>>>>>>>\r\n");
    TextReportContext context;
    context.templateFolder = tsr();
    try {
        ExpandTextTemplate(QStringLiteral("nosql.LST"), nullptr, nullptr, context);
        QFAIL("no error");
    } catch (const KjxError& e) {
        QVERIFY2(e.text().startsWith(tsr() + QStringLiteral("nosql.LST:2: ")),
                 qPrintable(e.text()));
    }
}

// A template is a shared file anyone may edit: its SQL line reads, or the
// report stops with the reason.
void TstTextTemplate::sqlLineOnlyReads_data()
{
    // A lower-case SELECT must run. A DELETE, a second statement after a semicolon, and a DELETE
    // behind a WITH clause must all be refused.
    QTest::addColumn<QByteArray>("sql");
    QTest::addColumn<bool>("reads");
    QTest::newRow("lower-case select") << QByteArray("select AD from REPTEST where ID = 2") << true;
    QTest::newRow("delete") << QByteArray("DELETE FROM REPTEST") << false;
    QTest::newRow("second statement")
        << QByteArray("SELECT AD FROM REPTEST; DELETE FROM REPTEST") << false;
    QTest::newRow("write behind a common table expression")
        << QByteArray("WITH X AS (SELECT 1 AS A) DELETE FROM REPTEST") << false;
}

void TstTextTemplate::sqlLineOnlyReads()
{
    QFETCH(QByteArray, sql);
    QFETCH(bool, reads);
    // Layout: marker line, SQL line, header " H", then a detail line in braces. The expected "
    // Çelik  " is 8 characters, the same length as "{[AD  ]}".
    WriteFileBytes(tsr() + QStringLiteral("okur.LST"),
                   ">>>>>>>>>>>>>>>\r\n" + sql + "\r\n H\r\n{[AD  ]}\r\n");
    TextReportContext context;
    context.templateFolder = tsr();
    try {
        const TextReport r =
            ExpandTextTemplate(QStringLiteral("okur.LST"), nullptr, nullptr, context);
        QVERIFY(reads);
        QCOMPARE(r.lines.mid(0, 2),
                 (QStringList{QStringLiteral(" H"), QStringLiteral(" Çelik  ")}));
    } catch (const KjxError& e) {
        QVERIFY2(!reads, qPrintable(e.text()));
        QVERIFY2(e.text().contains(QStringLiteral("Sadece okuyan tek bir SELECT sorgusu")),
                 qPrintable(e.text()));
    }
    // Whether the statement was run or refused, REPTEST must still hold its three rows, so no
    // refused write reached the table.
    QSqlQuery q = FSDM->DB->newQuery();
    QVERIFY(FSDM->DB->exec(q, QStringLiteral("SELECT COUNT(*) FROM REPTEST")));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toInt(), 3);
    // The shared query serves the other runners as before.
    QVERIFY(!FSDM->q->onlyReads());
}

void TstTextTemplate::missingDetailField_data()
{
    QTest::addColumn<bool>("goOn");
    QTest::newRow("operator goes on") << true;
    QTest::newRow("operator stops") << false;
}

// The detail line "{[AD  ][YOKALAN]}" names a column that REPTEST lacks; the askContinue callback
// decides whether the expansion goes on or throws.
void TstTextTemplate::missingDetailField()
{
    QFETCH(bool, goOn);
    WriteFileBytes(tsr() + QStringLiteral("nofield.LST"), " A\r\n B\r\n{[AD  ][YOKALAN]}\r\n");
    const auto data = rows(QStringLiteral("SELECT * FROM REPTEST ORDER BY ID"));
    QStringList asked;
    TextReportContext context;
    context.templateFolder = tsr();
    context.askContinue = [&](const QString& q) {
        asked << q;
        return goOn;
    };
    try {
        const TextReport r =
            ExpandTextTemplate(QStringLiteral("nofield.LST"), data.get(), data.get(), context);
        QVERIFY(goOn);
        QCOMPARE(r.lines.at(2), QStringLiteral(" Ayşe") + QString(12, QLatin1Char(' ')));
    } catch (const KjxError& e) {
        QVERIFY(!goOn);
        QVERIFY2(e.text().contains(QStringLiteral("nofield.LST:3: YOKALAN")), qPrintable(e.text()));
    }
    // The question is asked once, not once for each of the three rows, even when the operator goes
    // on.
    QCOMPARE(asked, QStringList{QStringLiteral("YOKALAN isimli alan hatali ; Devam Edilsin mi ?")});
}

// Expansion accepts a letter that Cp1254 cannot hold; only EncodeTextLines fails, naming the
// output line (2, after "Ad") and the code point of Ж.
void TstTextTemplate::characterOutsideTheCodePage()
{
    QVERIFY(FSDM->DB->execCommand(QStringLiteral("CREATE TABLE REPRU (AD VARCHAR(20))")));
    QVERIFY(FSDM->DB->execCommand(QStringLiteral("INSERT INTO REPRU VALUES ('Жора')")));
    const auto data = rows(QStringLiteral("SELECT AD FROM REPRU"));
    WriteFileBytes(tsr() + QStringLiteral("ru.RPF"), "Ad\r\n[AD  ]\r\n");
    TextReportContext context;
    context.templateFolder = tsr();
    const TextReport r = ExpandTextTemplate(QStringLiteral("ru.RPF"), data.get(), nullptr, context);
    try {
        EncodeTextLines(r.lines, QStringLiteral("out.txt"));
        QFAIL("no error");
    } catch (const KjxError& e) {
        QVERIFY2(e.text().startsWith(QStringLiteral("out.txt:2: ")), qPrintable(e.text()));
        QVERIFY(e.text().contains(QStringLiteral("U+0416")));
    }
}

void TstTextTemplate::reportConditionsAboveTheColumns()
{
    const auto data = rows(QStringLiteral("SELECT * FROM REPTEST WHERE ID = 1"));
    WriteFileBytes(tsr() + QStringLiteral("cond.LST"), " T\r\n H1\r\n H2\r\n{[AD  ]}\r\n");
    TextReportContext context;
    context.templateFolder = tsr();
    context.reportConditions = QStringLiteral("  Tarih : 01.01.2026 - 31.01.2026  ");
    const TextReport r =
        ExpandTextTemplate(QStringLiteral("cond.LST"), data.get(), data.get(), context);
    // Cut to the detail line's length less one (8 - 1).
    QCOMPARE(r.lines.mid(0, 6), (QStringList{QStringLiteral(" T"), QStringLiteral(" Tarih "),
                                             QString(), QStringLiteral(" H1"),
                                             QStringLiteral(" H2"), QStringLiteral(" Ayşe   ")}));
    // The conditions line and the blank line after it are body lines only; the first page header
    // stays the column title " H1".
    QCOMPARE(r.header1, QStringLiteral(" H1"));
}

// The template's WHERE ID > 1 keeps IDs 2 and 3, and the filter GRUP = 'A' drops 3, so only Çelik
// is printed. The rule of '=' signs follows as the third line.
void TstTextTemplate::queryFilterJoinsTheWhereClause()
{
    WriteFileBytes(
        tsr() + QStringLiteral("filter.LST"),
        ">>>>>>>>>>>>>>>\r\nSELECT AD FROM REPTEST WHERE ID > 1 ORDER BY ID\r\n H\r\n{[AD  ]}\r\n");
    TextReportContext context;
    context.templateFolder = tsr();
    context.queryFilter = QStringLiteral("GRUP = 'A'");
    const TextReport r =
        ExpandTextTemplate(QStringLiteral("filter.LST"), nullptr, nullptr, context);
    QCOMPARE(r.lines.mid(0, 3), (QStringList{QStringLiteral(" H"), QStringLiteral(" Çelik  "),
                                             QStringLiteral(" =======")}));
}

// A template's own ORDER BY puts Turkish text in the alphabet's order, as a
// list does.
void TstTextTemplate::sqlLineOrdersTurkishText()
{
    const QStringList words = {QStringLiteral("Çelik"), QStringLiteral("Işık"),
                               QStringLiteral("İbrahim"), QStringLiteral("Şahin"),
                               QStringLiteral("Zeki")};
    QVERIFY(FSDM->DB->execCommand(QStringLiteral("CREATE TABLE TRSIRA (AD VARCHAR(20))")));
    for (const QString& w : words)
        QVERIFY(FSDM->DB->execCommand(QStringLiteral("INSERT INTO TRSIRA VALUES ('%1')").arg(w)));
    WriteFileBytes(tsr() + QStringLiteral("sira.LST"),
                   ">>>>>>>>>>>>>>>\r\nSELECT AD FROM TRSIRA ORDER BY AD DESC\r\n H\r\n"
                   "{[AD        ]}\r\n");
    TextReportContext context;
    context.templateFolder = tsr();
    const TextReport r = ExpandTextTemplate(QStringLiteral("sira.LST"), nullptr, nullptr, context);
    QStringList shown;
    // Only lines that trim to one of the names are kept, which drops the " H" header and any rule
    // lines.
    for (const QString& line : r.lines)
        if (words.contains(line.trimmed()))
            shown << line.trimmed();
    QStringList descending = words;
    std::reverse(descending.begin(), descending.end());
    QCOMPARE(shown, descending);
}

void TstTextTemplate::editedTemplateIsReadAgain()
{
    const QString path = tsr() + QStringLiteral("edit.RPF");
    WriteFileBytes(path, "eins\r\n");
    TextReportContext context;
    context.templateFolder = tsr();
    QCOMPARE(ExpandTextTemplate(QStringLiteral("edit.RPF"), nullptr, nullptr, context).lines,
             QStringList{QStringLiteral("eins")});
    // Same size, a later time: read again.
    WriteFileBytes(path, "zwei\r\n");
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadWrite));
    QVERIFY(
        f.setFileTime(QDateTime::currentDateTime().addSecs(5), QFileDevice::FileModificationTime));
    f.close();
    QCOMPARE(ExpandTextTemplate(QStringLiteral("edit.RPF"), nullptr, nullptr, context).lines,
             QStringList{QStringLiteral("zwei")});
    QFile::remove(path);
    // Once the file is gone the expansion throws instead of returning the earlier lines.
    QVERIFY_THROWS_EXCEPTION(
        KjxError, ExpandTextTemplate(QStringLiteral("edit.RPF"), nullptr, nullptr, context));
}

void TstTextTemplate::codePageRoundTrip()
{
    // All 256 byte values must decode and then encode back to the same bytes, so EncodeCp1254 has
    // to report success for every character that DecodeCp1254 produces.
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all.append(char(b));
    QByteArray back;
    QVERIFY(EncodeCp1254(DecodeCp1254(all), &back));
    QCOMPARE(back, all);
    QCOMPARE(DecodeCp1254("\xd0\xdd\xde\xf0\xfd\xfe\x80"), QStringLiteral("ĞİŞğış€"));
}

void TstTextTemplate::programDatePlaceholders()
{
    // "[BUGUN     ]" is 12 columns wide, and the date fills it left-justified. "+2" adds two days,
    // and BUGUN inside the SQL line becomes a date literal, so "BUGUN = BUGUN" holds and row 1 is
    // selected.
    WriteFileBytes(tsr() + QStringLiteral("date.RPF"),
                   "[BUGUN     ]|[BUGUN+2   ]|\r\n>>>>>>>>>>>>>>>\r\n"
                   "SELECT AD FROM REPTEST WHERE BUGUN = BUGUN AND ID = 1\r\n H\r\n{[AD  ]}\r\n");
    TextReportContext context;
    context.templateFolder = tsr();
    const QLocale l;
    const TextReport r = ExpandTextTemplate(QStringLiteral("date.RPF"), nullptr, nullptr, context);
    QCOMPARE(r.lines.at(0),
             l.toString(ProgramDate(), QLocale::ShortFormat).leftJustified(12) + QLatin1Char('|') +
                 l.toString(ProgramDate().addDays(2), QLocale::ShortFormat).leftJustified(12) +
                 QLatin1Char('|'));
    // The program date went into the statement as a literal.
    QCOMPARE(r.lines.at(2), QStringLiteral(" Ayşe   "));

    WriteFileBytes(tsr() + QStringLiteral("date2.RPF"), "x\r\n[BUGUN+X   ]\r\n");
    try {
        ExpandTextTemplate(QStringLiteral("date2.RPF"), nullptr, nullptr, context);
        QFAIL("no error");
    } catch (const KjxError& e) {
        QVERIFY2(e.text().startsWith(tsr() + QStringLiteral("date2.RPF:2: ")),
                 qPrintable(e.text()));
    }
}

void TstTextTemplate::gridTemplate()
{
    const auto data = rows(QStringLiteral("SELECT * FROM REPTEST"));
    // TARIH is not a REPTEST column, yet it still gets a column in the generated template.
    const QList<GridTemplateColumn> columns = {
        {QStringLiteral("AD"), QStringLiteral("Adı ve Soyadı"), 80},
        {QStringLiteral("TUTAR"), QStringLiteral("Tutar"), 40},
        {QStringLiteral("TARIH"), QStringLiteral("Tarih"), 8}};
    QString error;
    QVERIFY2(MakeGridTemplate(columns, data.get(), QStringLiteral("GRID.LST"),
                              QStringLiteral("Liste"), tsr(), &error),
             qPrintable(error));
    const QStringList lines = DecodeTextLines(ReadFileBytes(tsr() + QStringLiteral("GRID.LST")));
    QCOMPARE(lines.size(), 9);
    QCOMPARE(lines.at(1), QStringLiteral(" Orvanix Bilisim") + QString(71, QLatin1Char(' ')) +
                              QStringLiteral("Tarih : [BUGUN   ]"));
    QCOMPARE(lines.at(2).size(), 105);
    QCOMPARE(lines.at(4), QStringLiteral(" Liste"));
    // A number is right-aligned (">" for a Turkish user), no narrower than
    // its name and two brackets; a date column at least 10 wide.
    QCOMPARE(lines.at(6), QStringLiteral(" Adı ve Soy Tutar    Tarih     "));
    QCOMPARE(lines.at(7), QStringLiteral(" ---------- -------- ----------"));
    QCOMPARE(lines.at(8), QStringLiteral("{[AD      ] [>TUTAR] [TARIH   ]}"));
    // An existing template is the operator's: left alone.
    QVERIFY(MakeGridTemplate({}, nullptr, QStringLiteral("GRID.LST"), QStringLiteral("X"), tsr()));
    QCOMPARE(DecodeTextLines(ReadFileBytes(tsr() + QStringLiteral("GRID.LST"))), lines);
}

// A link standing in the template folder reads or writes nothing outside
// it; one that stays inside works as the file it points to.
void TstTextTemplate::linksInTheTemplateFolder_data()
{
    QTest::addColumn<QString>("link");
    // The test replaces "@" with the path of a temporary folder outside the template folder.
    QTest::addColumn<QString>("pointsTo"); // "@" stands for the outside folder
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("write");
    QTest::addColumn<bool>("allowed");
    QTest::newRow("folder link, file read through it") << "etc"
                                                       << "@"
                                                       << "etc/hostname" << false << false;
    QTest::newRow("file link to an outside file") << "dis.LST"
                                                  << "@/hostname"
                                                  << "dis.LST" << false << false;
    QTest::newRow("grid template saved through a dangling link") << "yeni.LST"
                                                                 << "@/yeni.LST"
                                                                 << "yeni.LST" << true << false;
    QTest::newRow("link to a template beside it") << "takma.LST"
                                                  << "BASIT.LST"
                                                  << "takma.LST" << false << true;
}

// Each row places a symbolic link in the template folder and checks that reads and writes through
// it stay inside that folder.
void TstTextTemplate::linksInTheTemplateFolder()
{
    QFETCH(QString, link);
    QFETCH(QString, pointsTo);
    QFETCH(QString, name);
    QFETCH(bool, write);
    QFETCH(bool, allowed);
    QTemporaryDir outside;
    WriteFileBytes(outside.filePath(QStringLiteral("hostname")), "gizli-makine\r\n");
    WriteFileBytes(tsr() + QStringLiteral("BASIT.LST"), "Basit Liste\r\n");
    QString target = pointsTo;
    target.replace(QLatin1Char('@'), outside.path());
    QVERIFY(QFile::link(target, tsr() + link));
    // The guard removes the link on every exit, including the early returns and failed checks. It
    // is destroyed before `outside`, so the link goes before its target folder does.
    auto unlink = qScopeGuard([&] { QFile::remove(tsr() + link); });
    TextReportContext context;
    context.templateFolder = tsr();
    if (write) {
        QString error;
        QVERIFY(!MakeGridTemplate({{QStringLiteral("AD"), QStringLiteral("Ad"), 80}}, nullptr, name,
                                  QStringLiteral("Liste"), tsr(), &error));
        QVERIFY2(error.contains(QStringLiteral("leaves the folder")), qPrintable(error));
        // The refused write must not create the file the dangling link points at.
        QVERIFY(!QFileInfo::exists(target));
        return;
    }
    if (!allowed) {
        // Both the full expansion and the plain line reader must refuse the name.
        QVERIFY_THROWS_EXCEPTION(KjxError, ExpandTextTemplate(name, nullptr, nullptr, context));
        QVERIFY_THROWS_EXCEPTION(KjxError, ReadTextTemplateLines(name, tsr()));
        return;
    }
    // A link that stays inside the folder reads as the file it points to.
    QCOMPARE(ExpandTextTemplate(name, nullptr, nullptr, context).lines,
             QStringList{QStringLiteral("Basit Liste")});
}

// QTEST_MAIN supplies main() and runs every slot. The .moc include is needed because the Q_OBJECT
// class is defined in this .cpp file.
QTEST_MAIN(TstTextTemplate)
#include "tst_texttemplate.moc"
