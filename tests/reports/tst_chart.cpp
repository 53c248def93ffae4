/*
 * Tests the query chart window TFGrafik and the SQL helpers behind it, on SQLite and, when a
 * server is available, PostgreSQL. The pure string tests cover cutting a trailing ORDER BY and
 * wrapping a query into a grouped summary, by name or by column position. The data tests choose a
 * query with SetQueryChartRows, open the form, pick the X and Y fields and the detail or summary
 * tab, and read back what the chart really draws through chartPoints and chartKind. Other tests
 * print to PDF from the form, headlessly and through the kjxphone command line, and count pages
 * with pdfinfo. useEngine keeps one DataFixture per engine for the whole run and fills its tables
 * once.
 */
#include "ChartData.h"
#include "DataFixture.h"
#include "KjxError.h"
#include "QueryChart.h"
#include "ScriptedUi.h"
#include "SqlClauses.h"
#include "SqlHelpers.h"
#include "SqlLiterals.h"
#include "TDDSet.h"
#include "TFGrafik.h"
#include "TFSDM.h"
#include "TestDatabases.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QComboBox>
#include <QLabel>
#include <QPieSeries>
#include <QPieSlice>
#include <QProcess>
#include <QTabBar>
#include <QTemporaryDir>
#include <QtTest>
#include <cmath>
#include <map>
#include <memory>

// Lets SqlEngine be a QTest data column and be read with QFETCH.
Q_DECLARE_METATYPE(SqlEngine)

namespace {

// One row of the chart's own reading: label and value of a bar or slice.
using Points = QList<QPair<QString, double>>;

// Formats points as "label=value" joined by " | "; QString::number writes 20.0 as "20", so whole
// values compare as plain integers.
QString pointsText(const Points& points)
{
    QStringList out;
    for (const auto& p : points)
        out << p.first + QLatin1Char('=') + QString::number(p.second);
    return out.join(QStringLiteral(" | "));
}

// What the window's chart really holds: the categories and values of the
// bar series, or the slices of the pie (labels without their percentage).
Points chartPoints(const TFGrafik& form)
{
    // Bars are paired by index with the categories of Series1's horizontal axis, and a missing
    // category gives an empty label; pie labels are cut at their first " %".
    Points out;
    const QList<QAbstractSeries*> shown = form.GChart->series();
    if (shown.contains(form.Series1)) {
        QStringList labels;
        for (QAbstractAxis* axis : form.GChart->axes(Qt::Horizontal, form.Series1))
            if (auto* categories = qobject_cast<QBarCategoryAxis*>(axis))
                labels = categories->categories();
        for (int i = 0; i < form.Series1Bars->count(); ++i)
            out.append({labels.value(i), form.Series1Bars->at(i)});
    }
    if (shown.contains(form.Series2))
        for (const QPieSlice* slice : form.Series2->slices())
            out.append({slice->label().section(QStringLiteral(" %"), 0, 0), slice->value()});
    return out;
}

// Series1 is checked first, so a chart holding both series reads as "bar"; "none" means neither is
// on the chart.
QString chartKind(const TFGrafik& form)
{
    const QList<QAbstractSeries*> shown = form.GChart->series();
    if (shown.contains(form.Series1))
        return QStringLiteral("bar");
    if (shown.contains(form.Series2))
        return QStringLiteral("pie");
    return QStringLiteral("none");
}

// The page count pdfinfo reads in the file, -1 when it cannot read one.
int pdfPageCount(const QString& file)
{
    QProcess info;
    info.start(QStringLiteral("pdfinfo"), {file});
    // Waits up to a minute; a timeout, a missing pdfinfo or a non-zero exit all count as
    // unreadable.
    if (!info.waitForFinished(60000) || info.exitCode() != 0)
        return -1;
    // Reads the number from pdfinfo's "Pages:" line; output without that line also gives -1.
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)\\n"))
                                          .match(QString::fromUtf8(info.readAllStandardOutput()));
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

// Rows 4, 5 and 6 each lack one value, and rows 2 and 4 share a date, so the chart tests see a
// duplicate label, a missing date and a missing amount.
const char* kFixtureRows[] = {
    // ID, date (empty: NULL), country (empty: NULL), amount (empty: NULL)
    "1|2026-03-05|Türkiye|10",
    "2|2026-01-15|Almanya|20",
    "3|2026-02-10|Türkiye|5",
    "4|2026-01-15||7",
    "5||Rusya|1",
    "6|2026-02-10|Fransa|",
};

} // namespace

class TstChart : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();

    void orderByCut_data();
    void orderByCut();
    void summarySql_data();
    void summarySql();
    void summarySqlByPlace();
    void series_data();
    void series();
    void refusedSummaryKeepsDetail_data();
    void refusedSummaryKeepsDetail();
    void printsOnePage_data();
    void printsOnePage();
    void headlessPrintRefuses();
    void rowsOutliveSharedQueries();
    void commandLine_data();
    void commandLine();

private:
    // Adds the same case once for SQLite and once for PostgreSQL; fill must append the remaining
    // columns in declared order after the engine.
    void addEngineRows(const char* name, const std::function<void(QTestData&)>& fill);
    // Builds FSDM on the engine's fixture (with the chart tables).
    bool useEngine(SqlEngine engine);
    std::unique_ptr<TFGrafik> openChart(const QString& sql);

    // One fixture per engine lives for the whole run, so its tables are created once and reused by
    // later tests.
    std::map<SqlEngine, std::unique_ptr<DataFixture>> m_fx;
    // MSSQL is never requested by the tests, so the first useEngine call never takes the early
    // return.
    SqlEngine m_current = SqlEngine::MSSQL;
    std::unique_ptr<ScriptedUi> m_ui;
    QTemporaryDir m_out;
};

void TstChart::initTestCase()
{
    RegisterChartForms();
    m_ui = std::make_unique<ScriptedUi>();
}

void TstChart::cleanupTestCase()
{
    // Each fixture's shared module is stopped before the fixtures are destroyed.
    for (auto& [engine, fx] : m_fx)
        fx->stopSharedModule();
    m_fx.clear();
    m_ui.reset();
}

void TstChart::cleanup()
{
    // The forms whose datasets dsGrafik pointed at are destroyed when each test returns, so the
    // data source is set back to none.
    if (FSDM)
        FSDM->dsGrafik->setDataSet(nullptr);
    // Clears the recorded messages so each test's checks see only what it caused itself.
    m_ui->shown.clear();
}

bool TstChart::useEngine(SqlEngine engine)
{
    // Staying on the same engine with FSDM built needs no restart.
    if (m_current == engine && FSDM)
        return true;
    // Only one engine's shared module runs at a time; all are stopped before the wanted one
    // starts.
    for (auto& [e, fx] : m_fx)
        fx->stopSharedModule();
    auto& fx = m_fx[engine];
    const bool fresh = !fx;
    if (fresh)
        fx = std::make_unique<DataFixture>(engine);
    // A fixture that could not be set up, for example with no server, makes the caller's QVERIFY
    // fail.
    if (!fx->ok())
        return false;
    fx->startSharedModule();
    m_current = engine;
    // A fixture reused from an earlier test already holds its tables.
    if (!fresh)
        return true;
    RunSqlQ2(QStringLiteral("CREATE TABLE GRAFIKDENEME (ID INT, TARIH DATETIME, ULKE NVARCHAR(30), "
                            "TUTAR INT)"));
    for (const char* row : kFixtureRows) {
        const QStringList v = QString::fromUtf8(row).split(QLatin1Char('|'));
        // An empty date becomes SQL NULL; others are written with the engine's own date literal
        // syntax, since SQLite and PostgreSQL spell dates differently.
        const QString date = v[1].isEmpty()
                                 ? QStringLiteral("NULL")
                                 : SqlDateLiteral(engine, QDate::fromString(v[1], Qt::ISODate));
        // Empty country or amount is written as NULL; countries are quoted, amounts go in as
        // numbers.
        RunSqlQ2(
            QStringLiteral("INSERT INTO GRAFIKDENEME (ID,TARIH,ULKE,TUTAR) VALUES (%1,%2,%3,%4)")
                .arg(v[0], date, v[2].isEmpty() ? QStringLiteral("NULL") : QuoteSql(v[2]),
                     v[3].isEmpty() ? QStringLiteral("NULL") : v[3]));
    }
    // Many small slices beside one large.
    RunSqlQ2(QStringLiteral("CREATE TABLE GRAFIKPAY (AD NVARCHAR(10), PAY FLOAT)"));
    // One large share (1000), one medium (50) and three tiny ones (1, 2, 3) for the slice-grouping
    // case.
    RunSqlQ2(QStringLiteral("INSERT INTO GRAFIKPAY (AD,PAY) VALUES ('A',1000),('B',1),('C',2),"
                            "('D',50),('E',3)"));
    return true;
}

std::unique_ptr<TFGrafik> TstChart::openChart(const QString& sql)
{
    // A refused query leaves the text as a warning and returns null, which the caller's
    // QVERIFY(form) then reports.
    try {
        SetQueryChartRows(sql);
    } catch (const KjxError& e) {
        qWarning("%s", qPrintable(e.text()));
        return nullptr;
    }
    auto form = std::make_unique<TFGrafik>();
    form->show();
    return form;
}

void TstChart::addEngineRows(const char* name, const std::function<void(QTestData&)>& fill)
{
    for (const SqlEngine engine : {SqlEngine::SQLite, SqlEngine::PostgreSQL}) {
        // Rows are tagged "sqlite <name>" and "pg <name>", and the engine is always the first
        // column.
        QTestData& row = QTest::addRow("%s %s", engine == SqlEngine::SQLite ? "sqlite" : "pg", name)
                         << engine;
        fill(row);
    }
}

void TstChart::orderByCut_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("inner");
    QTest::newRow("trailing") << "SELECT A FROM T ORDER BY A"
                              << "SELECT A FROM T";
    QTest::newRow("lower case") << "select a from t order by a desc"
                                << "select a from t";
    QTest::newRow("across lines") << "SELECT A\nFROM T\nORDER\n  BY A, B"
                                  << "SELECT A\nFROM T";
    QTest::newRow("closing semicolon") << "SELECT A FROM T ORDER BY A ;"
                                       << "SELECT A FROM T";
    // An ORDER BY inside brackets belongs to the sub-query and is kept; only one at the top level
    // and at the end is cut.
    QTest::newRow("sub-query keeps its own")
        << "SELECT A FROM T WHERE B IN (SELECT TOP 3 B FROM U ORDER BY B)"
        << "SELECT A FROM T WHERE B IN (SELECT TOP 3 B FROM U ORDER BY B)";
    QTest::newRow("sub-query and trailing")
        << "SELECT A FROM (SELECT TOP 3 A FROM U ORDER BY A) X ORDER BY A"
        << "SELECT A FROM (SELECT TOP 3 A FROM U ORDER BY A) X";
    // Text inside quotes, including doubled quotes, and inside square brackets is not read as SQL.
    QTest::newRow("literal") << "SELECT A FROM T WHERE N='x ORDER BY y'"
                             << "SELECT A FROM T WHERE N='x ORDER BY y'";
    QTest::newRow("literal and trailing") << "SELECT A FROM T WHERE N='it''s ORDER BY' ORDER BY A"
                                          << "SELECT A FROM T WHERE N='it''s ORDER BY'";
    QTest::newRow("bracketed name") << "SELECT [ORDER BY] FROM T"
                                    << "SELECT [ORDER BY] FROM T";
    QTest::newRow("window") << "SELECT A, ROW_NUMBER() OVER (ORDER BY A) N FROM T"
                            << "SELECT A, ROW_NUMBER() OVER (ORDER BY A) N FROM T";
    // When TOP or LIMIT selects rows the ordering decides which rows come back, so it is kept.
    QTest::newRow("top chooses rows") << "SELECT TOP 10 A FROM T ORDER BY A"
                                      << "SELECT TOP 10 A FROM T ORDER BY A";
    QTest::newRow("limit chooses rows") << "SELECT A FROM T ORDER BY A LIMIT 5"
                                        << "SELECT A FROM T ORDER BY A LIMIT 5";
    QTest::newRow("none") << "SELECT A FROM T"
                          << "SELECT A FROM T";
    QTest::newRow("word inside a name") << "SELECT BORDER_BY FROM T"
                                        << "SELECT BORDER_BY FROM T";
}

void TstChart::orderByCut()
{
    QFETCH(QString, sql);
    QFETCH(QString, inner);
    QCOMPARE(WithoutTrailingOrderBy(sql), inner);
}

void TstChart::summarySql_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("x");
    QTest::addColumn<QString>("y");
    QTest::addColumn<QString>("summary");
    // The trailing ORDER BY is dropped from the wrapped query; names are set in square brackets
    // and the Y column keeps its name through AS.
    QTest::newRow("plain") << "SELECT ULKE,TUTAR FROM T order by ULKE"
                           << "ULKE"
                           << "TUTAR"
                           << "SELECT [ULKE],SUM([TUTAR]) AS [TUTAR] FROM (SELECT ULKE,TUTAR FROM "
                              "T) AS TBL1 GROUP BY [ULKE]";
    QTest::newRow("blanks") << "SELECT * FROM T"
                            << "Ülke Adı"
                            << "Toplam Tutar"
                            << "SELECT [Ülke Adı],SUM([Toplam Tutar]) AS [Toplam Tutar] FROM "
                               "(SELECT * FROM T) AS TBL1 GROUP BY [Ülke Adı]";
    // A closing bracket inside a name is doubled, so A]B becomes [A]]B].
    QTest::newRow("closing bracket in a name")
        << "SELECT * FROM T"
        << "A]B"
        << "C"
        << "SELECT [A]]B],SUM([C]) AS [C] FROM (SELECT * FROM T) AS TBL1 GROUP BY [A]]B]";
}

void TstChart::summarySqlByPlace()
{
    // Columns are renamed C1..C3 by position, so the chosen names only have to match the field
    // list: "ÜLKE ADI" is second, giving [C2], and "TUTAR" third, giving [C3].
    QCOMPARE(ChartSummarySqlByPlace("SELECT ID, ULKE AS [Ülke Adı], TUTAR FROM T ORDER BY 2",
                                    {"ID", "ÜLKE ADI", "TUTAR"}, "ÜLKE ADI", "TUTAR"),
             QStringLiteral("SELECT [C2] AS [ÜLKE ADI],SUM([C3]) AS [TUTAR] FROM (SELECT ID, ULKE "
                            "AS [Ülke Adı], TUTAR FROM T) AS TBL1 ([C1],[C2],[C3]) GROUP BY [C2]"));
    // A Y field that is not in the field list throws KjxError.
    QVERIFY_THROWS_EXCEPTION(KjxError, ChartSummarySqlByPlace("SELECT A FROM T", {"A"}, "A", "B"));
}

void TstChart::summarySql()
{
    QFETCH(QString, sql);
    QFETCH(QString, x);
    QFETCH(QString, y);
    QFETCH(QString, summary);
    QCOMPARE(ChartSummarySql(sql, x, y), summary);
}

void TstChart::series_data()
{
    QTest::addColumn<SqlEngine>("engine");
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("x");
    QTest::addColumn<QString>("y");
    QTest::addColumn<bool>("summary");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("points");
    QTest::addColumn<QString>("message");

    const QString rows = QStringLiteral("SELECT ID, TARIH, ULKE, TUTAR FROM GRAFIKDENEME");
    const QString ordered = rows + QStringLiteral(" order by ID");
    // Row 5 has no date and is left out with a message. Rows 2 and 4 share 15 January, so the
    // second one is labelled "(2)"; row 6's missing amount shows as a 0 bar.
    addEngineRows("detail by date", [&](QTestData& r) {
        r << ordered << "TARIH"
          << "TUTAR" << false << "bar"
          << "15 Oca=20 | 15 Oca (2)=7 | 10 Şub=5 | 10 Şub (2)=0 | 05 Mar=10"
          << "Tarihi boş 1 satır grafikte yok.";
    });
    // Summing by date adds rows 2 and 4 on 15 January: 20 + 7 = 27.
    addEngineRows("summary by date", [&](QTestData& r) {
        r << ordered << "TARIH"
          << "TUTAR" << true << "bar"
          << "15 Oca=27 | 10 Şub=5 | 05 Mar=10"
          << "Tarihi boş 1 satır grafikte yok.";
    });
    // For a pie, row 6's missing amount leaves it out; row 4's missing country shows as "(boş)",
    // and Türkiye appears twice in detail.
    addEngineRows("detail by country", [&](QTestData& r) {
        r << ordered << "ULKE"
          << "TUTAR" << false << "pie"
          << "Rusya=1 | Türkiye=5 | (boş)=7 | Türkiye=10 | Almanya=20"
          << "Değeri boş, sıfır ya da eksi olan 1 satır grafikte yok.";
    });
    // Summed, Türkiye's rows 1 and 3 become one slice of 10 + 5 = 15.
    addEngineRows("summary by country", [&](QTestData& r) {
        r << ordered << "ULKE"
          << "TUTAR" << true << "pie"
          << "Rusya=1 | (boş)=7 | Türkiye=15 | Almanya=20"
          << "Değeri boş, sıfır ya da eksi olan 1 satır grafikte yok.";
    });
    addEngineRows("names with blanks", [&](QTestData& r) {
        r << "SELECT ULKE AS [Ülke Adı], TUTAR AS [Toplam Tutar] FROM GRAFIKDENEME WHERE ID<4 "
             "ORDER BY [Ülke Adı]"
          << "Ülke Adı"
          << "Toplam Tutar" << true << "pie"
          << "Türkiye=15 | Almanya=20"
          << "";
    });
    addEngineRows("sub-query ordered inside", [&](QTestData& r) {
        r << "SELECT ULKE, TUTAR FROM GRAFIKDENEME WHERE ID IN (SELECT ID FROM GRAFIKDENEME "
             "WHERE ULKE='Türkiye' ORDER BY ID LIMIT 1) ORDER BY ULKE"
          << "ULKE"
          << "TUTAR" << true << "pie"
          << "Türkiye=10"
          << "";
    });
    // B, C and E (1 + 2 + 3) are merged into one "Other" slice of 6, while D and A keep their own
    // slices.
    addEngineRows("small slices go together", [&](QTestData& r) {
        r << "SELECT AD, PAY FROM GRAFIKPAY"
          << "AD"
          << "PAY" << false << "pie"
          << "D=50 | A=1000 | Other=6"
          << "";
    });
    // Only row 6 matches and its amount is NULL, so nothing is drawn and the message counts that
    // one row.
    addEngineRows("zero and NULL total", [&](QTestData& r) {
        r << rows + " WHERE TUTAR IS NULL"
          << "ULKE"
          << "TUTAR" << false << "none"
          << ""
          << "Değeri boş, sıfır ya da eksi olan 1 satır grafikte yok.";
    });
    addEngineRows("summary of NULL total", [&](QTestData& r) {
        r << rows + " WHERE TUTAR IS NULL"
          << "ULKE"
          << "TUTAR" << true << "none"
          << ""
          << "Değeri boş, sıfır ya da eksi olan 1 satır grafikte yok.";
    });
    addEngineRows("single row", [&](QTestData& r) {
        r << rows + " WHERE ID=2"
          << "TARIH"
          << "TUTAR" << false << "bar"
          << "15 Oca=20"
          << "";
    });
    // An empty result draws nothing and shows its own message.
    addEngineRows("no rows", [&](QTestData& r) {
        r << rows + " WHERE ID=99"
          << "ULKE"
          << "TUTAR" << false << "none"
          << ""
          << "Grafikte gösterilecek değer yok.";
    });
    // With no numeric column the Y chooser stays empty, which is why the expected Y name is empty
    // here.
    addEngineRows("no numeric field", [&](QTestData& r) {
        r << "SELECT ULKE, TARIH FROM GRAFIKDENEME"
          << "ULKE"
          << "" << false << "none"
          << ""
          << "Sonuçta sayısal alan yok: grafik çizilemez.";
    });
}

void TstChart::series()
{
    QFETCH(SqlEngine, engine);
    QFETCH(QString, sql);
    QFETCH(QString, x);
    QFETCH(QString, y);
    QFETCH(bool, summary);
    QFETCH(QString, kind);
    QFETCH(QString, points);
    QFETCH(QString, message);
    if (engine == SqlEngine::PostgreSQL)
        KJX_REQUIRE_PG_OR_SKIP();
    QVERIFY(useEngine(engine));
    auto form = openChart(sql);
    QVERIFY(form);
    // The choosers offer the result's fields by kind; names may come back
    // folded by the engine.
    const auto pick = [](QComboBox* box, const QString& name) {
        // Names are compared upper-cased in Turkish, because an engine may return them in another
        // case; the Turkish locale maps dotted and dotless i properly.
        static const QLocale turkish(QLocale::Turkish, QLocale::Turkey);
        int i = -1;
        for (int k = 0; k < box->count() && i < 0; ++k)
            if (turkish.toUpper(box->itemText(k)) == turkish.toUpper(name))
                i = k;
        if (i >= 0)
            box->setCurrentIndex(i);
        // An empty name counts as found, so "no Y field expected" passes here and is checked
        // separately.
        return i >= 0 || name.isEmpty();
    };
    const auto items = [](QComboBox* box) {
        QStringList out;
        for (int i = 0; i < box->count(); ++i)
            out << box->itemText(i);
        return out.join(QLatin1Char(','));
    };
    QVERIFY2(pick(form->cbXFields, x),
             qPrintable(x + QStringLiteral(" not in ") + items(form->cbXFields)));
    QVERIFY2(pick(form->cbYFields, y), qPrintable(y));
    if (y.isEmpty())
        QCOMPARE(form->cbYFields->count(), 0);
    // Tab 1 is the summary and tab 0 the detail; the chart's data source must follow the tab.
    form->tcDetayOzet->setCurrentIndex(summary ? 1 : 0);
    QCOMPARE(form->tcDetayOzet->currentIndex(), summary ? 1 : 0);
    QCOMPARE(FSDM->dsGrafik->dataSet(), summary ? form->qOzet : form->detailDataSet());

    QCOMPARE(chartKind(*form), kind);
    const Points shown = chartPoints(*form);
    QCOMPARE(pointsText(shown), points);
    // No value or pie percentage may come out as NaN or infinite, which also covers a zero total.
    for (const auto& p : shown)
        QVERIFY2(std::isfinite(p.second), qPrintable(p.first));
    if (kind == QLatin1String("pie"))
        for (const QPieSlice* slice : form->Series2->slices())
            QVERIFY2(std::isfinite(slice->percentage()), qPrintable(slice->label()));
    QCOMPARE(form->lblMesaj->text(), message);
    // The message label is shown exactly when there is a message.
    QCOMPARE(form->lblMesaj->isVisibleTo(form.get()), !message.isEmpty());
    // No dialog may be raised during a successful draw; the first one's text is printed if any
    // was.
    QVERIFY2(m_ui->shown.isEmpty(), qPrintable(m_ui->shown.value(0).text));
}

void TstChart::refusedSummaryKeepsDetail_data()
{
    QTest::addColumn<SqlEngine>("engine");
    addEngineRows("table gone", [](QTestData&) {});
}

void TstChart::refusedSummaryKeepsDetail()
{
    QFETCH(SqlEngine, engine);
    if (engine == SqlEngine::PostgreSQL)
        KJX_REQUIRE_PG_OR_SKIP();
    QVERIFY(useEngine(engine));
    RunSqlQ2(QStringLiteral("CREATE TABLE GRAFIKGECICI (ULKE NVARCHAR(10), SAYI INT)"));
    RunSqlQ2(QStringLiteral("INSERT INTO GRAFIKGECICI (ULKE,SAYI) VALUES ('A',3),('B',4)"));
    auto form = openChart(QStringLiteral("SELECT ULKE, SAYI FROM GRAFIKGECICI"));
    QVERIFY(form);
    const QString detail = pointsText(chartPoints(*form));
    QCOMPARE(detail, QStringLiteral("A=3 | B=4"));
    // The database refuses the summary once the rows' table is gone.
    RunSqlQ2(QStringLiteral("DROP TABLE GRAFIKGECICI"));
    form->tcDetayOzet->setCurrentIndex(1);
    QCOMPARE(form->tcDetayOzet->currentIndex(), 0);
    QCOMPARE(FSDM->dsGrafik->dataSet(), form->detailDataSet());
    QCOMPARE(pointsText(chartPoints(*form)), detail);
    QVERIFY(!m_ui->shown.isEmpty());
    QVERIFY2(m_ui->shown.last().text.contains(QStringLiteral("GRAFIKGECICI"), Qt::CaseInsensitive),
             qPrintable(m_ui->shown.last().text));
}

void TstChart::printsOnePage_data()
{
    QTest::addColumn<SqlEngine>("engine");
    QTest::addColumn<QString>("sql");
    addEngineRows(
        "pie", [](QTestData& r) { r << QStringLiteral("SELECT ULKE, TUTAR FROM GRAFIKDENEME"); });
    addEngineRows(
        "bar", [](QTestData& r) { r << QStringLiteral("SELECT TARIH, TUTAR FROM GRAFIKDENEME"); });
}

void TstChart::printsOnePage()
{
    QFETCH(SqlEngine, engine);
    QFETCH(QString, sql);
    if (engine == SqlEngine::PostgreSQL)
        KJX_REQUIRE_PG_OR_SKIP();
    QVERIFY(useEngine(engine));
    // File names carry the data tag, such as "sqlite pie-shown.pdf", so rows don't overwrite each
    // other.
    const QString shown =
        m_out.filePath(QStringLiteral("%1-shown.pdf").arg(QTest::currentDataTag()));
    const QString unshown =
        m_out.filePath(QStringLiteral("%1-unshown.pdf").arg(QTest::currentDataTag()));
    {
        // The shown form is destroyed before the headless print runs on the same query.
        auto form = openChart(sql);
        QVERIFY(form);
        QVERIFY(form->PrintChartToPdf(shown));
    }
    PrintQueryChartToPdf(sql, QStringLiteral("Deneme"), unshown);
    for (const QString& file : {shown, unshown})
        QCOMPARE(pdfPageCount(file), 1);
}

void TstChart::headlessPrintRefuses()
{
    QVERIFY(useEngine(SqlEngine::SQLite));
    // Nothing to draw, or a statement that would write: an error, no file.
    const QString none = m_out.filePath(QStringLiteral("none.pdf"));
    // A query with no numeric field has nothing to draw, and a DELETE is a write; both throw
    // before any file is made.
    QVERIFY_THROWS_EXCEPTION(
        KjxError,
        PrintQueryChartToPdf(QStringLiteral("SELECT ULKE FROM GRAFIKDENEME"), QString(), none));
    QVERIFY_THROWS_EXCEPTION(
        KjxError,
        PrintQueryChartToPdf(QStringLiteral("DELETE FROM GRAFIKDENEME"), QString(), none));
    QVERIFY(!QFile::exists(none));
    // The table still has rows, so the DELETE was never run.
    QVERIFY(SqlHasRows(QStringLiteral("SELECT * FROM GRAFIKDENEME")));
}

// A login or a lookup between choosing the rows and opening the window runs
// on the shared queries; the chart still draws its own rows.
void TstChart::rowsOutliveSharedQueries()
{
    QVERIFY(useEngine(SqlEngine::SQLite));
    // The rows are chosen first, and then other queries run on the shared queries before the
    // window opens.
    SetQueryChartRows(QStringLiteral("SELECT ULKE, TUTAR FROM GRAFIKDENEME WHERE ID<3"));
    QVERIFY(SqlHasRows(QStringLiteral("SELECT AD FROM GRAFIKPAY")));
    QVERIFY(SqlHasRowsQRapor2(QStringLiteral("SELECT AD FROM GRAFIKPAY")));
    TFGrafik form;
    form.show();
    QCOMPARE(form.cbXFields->currentText(), QStringLiteral("ULKE"));
    // The form still draws rows 1 and 2 from the chosen query, not the GRAFIKPAY rows read
    // afterwards.
    QCOMPARE(pointsText(chartPoints(form)), QStringLiteral("Türkiye=10 | Almanya=20"));
}

void TstChart::commandLine_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("error");
    // Placeholder replaced by each row's own PDF path in commandLine.
    const QString out = QStringLiteral("@OUT@");
    QTest::newRow("guests by amount")
        << QStringList{"--chart", "SELECT ULKE, TUTAR FROM GRAFIKDENEME",
                       "--title", "Ülkelere göre",
                       "--out",   out}
        << 0 << "";
    QTest::newRow("by date") << QStringList{"--chart", "SELECT TARIH, TUTAR FROM GRAFIKDENEME",
                                            "--out", out}
                             << 0 << "";
    // Exit code 1 covers queries that cannot be charted; the DELETE row's empty text matches any
    // error output.
    QTest::newRow("no number field")
        << QStringList{"--chart", "SELECT ULKE FROM GRAFIKDENEME", "--out", out} << 1
        << "Sonuçta sayısal alan yok";
    QTest::newRow("a write") << QStringList{"--chart", "DELETE FROM GRAFIKDENEME", "--out", out}
                             << 1 << "";
    // Without --out the program exits with 2 and names the missing option.
    QTest::newRow("no file") << QStringList{"--chart", "SELECT ULKE, TUTAR FROM GRAFIKDENEME"} << 2
                             << "--out";
}

// kjxphone --chart from a shell without a display.
void TstChart::commandLine()
{
    QFETCH(QStringList, args);
    QFETCH(int, exitCode);
    QFETCH(QString, error);
    QVERIFY(useEngine(SqlEngine::SQLite));
    const QString pdf = m_out.filePath(QStringLiteral("cli-%1.pdf").arg(QTest::currentDataTag()));
    // Each row gets its own output file, named after its data tag.
    args.replaceInStrings(QStringLiteral("@OUT@"), pdf);
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The program reads the SQLite fixture's program folder, so it sees the tables that useEngine
    // created.
    env.insert(QStringLiteral("KJX_HOME"), m_fx[SqlEngine::SQLite]->programFolder());
    // With every display variable removed, the binary must print with no window system at all.
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    p.setProcessEnvironment(env);
    p.start(qEnvironmentVariable("KJX_BINARY_DIR") + QStringLiteral("/kjxphone"), args);
    QVERIFY(p.waitForFinished(120000));
    const QString err = QString::fromUtf8(p.readAllStandardError());
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    QVERIFY2(p.exitCode() == exitCode, qPrintable(err));
    // An empty expected text is contained in any output, so those rows check only the exit code.
    QVERIFY2(err.contains(error), qPrintable(err));
    if (exitCode != 0) {
        // A failed run must leave no PDF behind.
        QVERIFY(!QFile::exists(pdf));
        return;
    }
    QCOMPARE(pdfPageCount(pdf), 1);
    // The rows are still there: the chart only read them.
    QVERIFY(SqlHasRows(QStringLiteral("SELECT * FROM GRAFIKDENEME WHERE ID=1")));
}

QTEST_MAIN(TstChart)
#include "tst_chart.moc"
