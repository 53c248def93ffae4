/*
 * Tests the classic list-and-record screen TFStdAdo with Qt Test. The first tests call pure
 * helpers: filter-box conditions, SELECT text, chooser select lines and written column lists. The
 * later ones open whole forms on a freshly seeded SQLite or PostgreSQL database. Each database
 * test calls start() to build the fixture and fill KLASIK, KLASIKD and DOVIZ, then open() to
 * create a registered form class by name. init() and cleanup() give every test a fresh ScriptedUi,
 * reset the login state and both output hooks, and end the forms, fixture and main window.
 * ScriptedUi collects shown messages by kind and hands out queued answers, so tests read its texts
 * after each action.
 */
#include "ClassicFilter.h"
#include "DBControls.h"
#include "DataFixture.h"
#include "DbProbe.h"
#include "FormDesignFile.h"
#include "FormMenus.h"
#include "FormOpeners.h"
#include "FormReports.h"
#include "FormsOnDatabase.h"
#include "KjxError.h"
#include "LoginState.h"
#include "ModalAnswer.h"
#include "NumberInWords.h"
#include "Passwords.h"
#include "ProgramFolder.h"
#include "ScriptedUi.h"
#include "SqlLiterals.h"
#include "TDDSet.h"
#include "TFAlanSec.h"
#include "TFSDM.h"
#include "TFStdAdo.h"
#include "TFStdDev.h"
#include "TField.h"
#include "TestDatabases.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QtTest>

#include <memory>

// Lets SqlEngine travel as a QTest data column, as filterBoxesQueryRows_data does to run every row
// once on SQLite and once on PostgreSQL.
Q_DECLARE_METATYPE(SqlEngine)

namespace {

// A classic screen over a table with every kind of column: the codes, two
// guest names, a date with times, an amount, a count and a currency whose
// name is looked up; its detail holds debits and credits.
class TFKlasikTest : public TFStdAdo
{
    Q_OBJECT
public:
    // Lists KLASIK ordered by ID and adds DOVIZADI as a lookup that maps the row's DOVIZ through
    // DOVIZ.KODU to DOVIZ.ADI, captioned Döviz Adı. It also ties the KLASIKD detail to the master
    // source so the detail follows the current master row.
    TFKlasikTest()
    {
        // The tests find the open form and its design file under this name, not under the class
        // name TFKlasikTest.
        setObjectName(QStringLiteral("FKlasikTest"));
        setWindowTitle(QStringLiteral("Klasik Test"));
        tDBG->setETableName(QStringLiteral("KLASIK"));
        tDBG->setEOrder(QStringLiteral("ID"));
        tDBG->addLookupField(QStringLiteral("DOVIZADI"), QStringLiteral("DOVIZ"),
                             QStringLiteral("DOVIZ"), QStringLiteral("KODU"), QStringLiteral("ADI"),
                             QStringLiteral("Döviz Adı"));
        TDBD->setETableName(QStringLiteral("KLASIKD"));
        // :ID takes the current master row's ID, so with the seeded rows master 1 shows detail
        // rows 1 and 2 and master 2 shows row 3.
        TDBD->setEFilter(QStringLiteral("KLASIKID=:ID"));
        TDBD->setMasterSource(dsDBG);
    }
};

// The same table with only four columns: no record page.
class TFKisaTest : public TFStdAdo
{
    Q_OBJECT
public:
    TFKisaTest()
    {
        setObjectName(QStringLiteral("FKisaTest"));
        setWindowTitle(QStringLiteral("Kisa Test"));
        tDBG->setETableName(QStringLiteral("KLASIK"));
        // With only these four columns the form gets no record page (the TSR tab) and no record
        // labels, as recordPage checks.
        tDBG->setEColumns(QStringLiteral("ID,KODU,ADI,TUTAR"));
    }
};

// Gives a date literal in the syntax of the engine that the fixture's FSDM->DB is connected to.
QString engineDate(const QDate& d)
{
    return SqlDateLiteral(FSDM->DB->engine(), d);
}

} // namespace

// Each slot with a _data twin runs once per data row. Database tests start from a clean fixture
// because cleanup() ends it after every test.
class TstStdAdo : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void columnCondition_data();
    void columnCondition();
    void selectText_data();
    void selectText();
    void locateModes_data();
    void locateModes();
    void selectLine_data();
    void selectLine();
    void chooserMoves_data();
    void chooserMoves();
    void chosenColumnsWritten_data();
    void chosenColumnsWritten();

    void designFileWrittenAndReadBack();
    void badDesignFiles_data();
    void badDesignFiles();
    void filterBoxesQueryRows_data();
    void filterBoxesQueryRows();
    void unchangedBoxesDoNotReopen();
    void sortColumnToggles();
    void quickFind_data();
    void quickFind();
    void countersAndExtraFilter();
    void recordPage_data();
    void recordPage();
    void saveChecksMandatoryFields();
    void listOutputKeepsFieldVisibility();
    void detailBalance();
    void columnChooserFromThePopup();
    void classicScreenFromTheMenu();

private:
    // Builds the fixture for one engine and seeds the tables; false when the fixture cannot start,
    // so every caller wraps it in QVERIFY.
    bool start(SqlEngine engine);
    TFStdAdo* open(const QString& className);
    // Owned for one test only: set by start() through StartFormsOnDatabase and released in
    // cleanup() through EndFormsOnDatabase.
    std::unique_ptr<DataFixture> m_fx;
    // Recreated in init() so message texts and queued answers never carry over between tests.
    std::unique_ptr<ScriptedUi> m_ui;
    std::unique_ptr<QMainWindow> m_main;
};

void TstStdAdo::initTestCase()
{
    // Runs once before all tests: the standard forms and security dialogs must be registered
    // before any form or popup can open them by class name.
    RegisterStandardForms();
    RegisterSecurityDialogs();
    // Factories by class name let OpenForm and CreateFormOfClass build the test screens the same
    // way as the standard ones.
    RegisterFormClass(QStringLiteral("TFKlasikTest"), [] { return new TFKlasikTest; });
    RegisterFormClass(QStringLiteral("TFKisaTest"), [] { return new TFKisaTest; });
}

void TstStdAdo::init()
{
    m_ui = std::make_unique<ScriptedUi>();
    // A default LoginState, with rights not enforced, keeps permission checks from blocking forms
    // and popups in these tests.
    Login() = LoginState();
    Login().rightsEnforced = false;
    // Both output hooks are cleared in init() and again in cleanup(). A test that installs them,
    // as listOutputKeepsFieldVisibility does, therefore cannot leak them into the next test.
    TFStdAdo::outputHook = nullptr;
    ListOutputHooks() = ListOutput();
}

void TstStdAdo::cleanup()
{
    // Qt Test calls cleanup() even after a failed check, so the forms, fixture and main window of
    // a failed test are still ended here.
    EndFormsOnDatabase(m_fx, m_main);
    m_ui.reset();
    TFStdAdo::outputHook = nullptr;
    ListOutputHooks() = ListOutput();
}

bool TstStdAdo::start(SqlEngine engine)
{
    if (!StartFormsOnDatabase(engine, m_fx, m_main))
        return false;
    // execOrFail is used for every statement so that seeding errors surface at once, not as wrong
    // row counts later.
    execOrFail(FSDM->DB, QStringLiteral(
                             "CREATE TABLE KLASIK (ID int NOT NULL PRIMARY KEY, KODU nvarchar(10), "
                             "ADI nvarchar(30), MADI1 nvarchar(30), MADI2 nvarchar(30), TARIH "
                             "datetime, TUTAR float, ADET int, DOVIZ nvarchar(5))"));
    execOrFail(FSDM->DB,
               QStringLiteral("CREATE TABLE KLASIKD (DID int NOT NULL PRIMARY KEY, KLASIKID int, "
                              "BORC float, ALACAK float)"));
    // DOVIZ is filled here but not created. The code XQ' has a quote inside the key, so lookup
    // conditions on it must double the quote.
    execOrFail(FSDM->DB, QStringLiteral("INSERT INTO DOVIZ (KODU,ADI) VALUES ('USD','Amerikan "
                                        "Doları'),('EUR','Avro'),('XQ''','O''Neil Parası')"));
    // The rows cover Turkish dotted and dotless I, quotes, a literal percent sign, NULL name and
    // currency, a NULL date, zero and negative numbers, and two rows on one day at different
    // times.
    const char* rows[] = {
        "(1,'A1','Işık','Ali','Veli','2026-03-05 14:30:00',12.5,3,'USD')",
        "(2,'A2','ılık','Ayşe','Ali','2026-03-05 00:00:00',7,10,'EUR')",
        "(3,'B1','O''Neil','O''Neil','Mary','2026-03-06 09:15:00',100.25,100,'XQ''')",
        "(4,'B2','100% pamuk','Can',NULL,'2026-04-01 00:00:00',0,0,NULL)",
        "(5,'C1','iğne','İpek','Su',NULL,-3.5,-1,'USD')",
    };
    for (const char* r : rows)
        execOrFail(FSDM->DB, QStringLiteral("INSERT INTO KLASIK (ID,KODU,ADI,MADI1,MADI2,TARIH,"
                                            "TUTAR,ADET,DOVIZ) VALUES ") +
                                 QString::fromUtf8(r));
    // Master 1 gets two detail rows, with debits 100 and 50.5 and credit 40; master 2 gets one;
    // the other masters get none.
    execOrFail(FSDM->DB, QStringLiteral("INSERT INTO KLASIKD (DID,KLASIKID,BORC,ALACAK) VALUES "
                                        "(1,1,100,40),(2,1,50.5,0),(3,2,10,20)"));
    return true;
}

TFStdAdo* TstStdAdo::open(const QString& className)
{
    QPointer<QWidget> form;
    // Opens in list mode. The QPointer becomes null if the form is deleted before it is read.
    OpenForm(className, &form, OpenList, false, QString());
    // Null when the name is unknown or the widget is not a TFStdAdo; each caller checks this with
    // QVERIFY.
    return qobject_cast<TFStdAdo*>(form.data());
}

// --- the conditions of the filter boxes ------------------------------------

void TstStdAdo::columnCondition_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("dayOnly");
    QTest::addColumn<bool>("lookup");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("sql");
    QTest::addColumn<int>("problem");
    // Kind values are passed as ints because the data column is an int; columnCondition casts them
    // back to ClassicFilterColumn::Kind.
    const int whole = ClassicFilterColumn::Whole, dec = ClassicFilterColumn::Decimal,
              date = ClassicFilterColumn::Date, text = ClassicFilterColumn::Text;
    const int none = int(ClassicFilterProblem::None);
    const int nan = int(ClassicFilterProblem::NotANumber);
    const int undated = int(ClassicFilterProblem::UnreadableDate);
    // Whole numbers take an optional leading operator, with or without a space after it, and are
    // written after the bracketed column name.
    QTest::newRow("whole =") << whole << false << false << "5"
                             << "[F] = 5" << none;
    QTest::newRow("whole >=") << whole << false << false << ">=100"
                              << "[F] >= 100" << none;
    QTest::newRow("whole <=") << whole << false << false << "<= 7"
                              << "[F] <= 7" << none;
    QTest::newRow("whole <>") << whole << false << false << "<>0"
                              << "[F] <> 0" << none;
    QTest::newRow("whole <") << whole << false << false << "<-3"
                             << "[F] < -3" << none;
    QTest::newRow("whole >") << whole << false << false << ">2"
                             << "[F] > 2" << none;
    QTest::newRow("whole explicit =") << whole << false << false << "=4"
                                      << "[F] = 4" << none;
    // Anything that is not a whole number gives an empty condition and NotANumber. This includes a
    // statement tail and a fraction, so nothing typed reaches the SQL.
    QTest::newRow("whole abc") << whole << false << false << "abc"
                               << "" << nan;
    QTest::newRow("whole statement") << whole << false << false << "1; DROP TABLE X"
                                     << "" << nan;
    QTest::newRow("whole fraction") << whole << false << false << "12.5"
                                    << "" << nan;
    QTest::newRow("decimal point") << dec << false << false << "12.5"
                                   << "[F] = 12.5" << none;
    // A decimal comma is written as a point, so >12,5 becomes > 12.5.
    QTest::newRow("decimal comma") << dec << false << false << ">12,5"
                                   << "[F] > 12.5" << none;
    QTest::newRow("decimal text") << dec << false << false << "x'"
                                  << "" << nan;
    // Plain text becomes a prefix LIKE, with a percent sign appended and any quote doubled.
    QTest::newRow("text prefix") << text << false << false << "abc"
                                 << "[F] LIKE 'abc%'" << none;
    QTest::newRow("text quote") << text << false << false << "O'Neil"
                                << "[F] LIKE 'O''Neil%'" << none;
    // A leading percent sign is kept, so the LIKE matches the text anywhere in the column.
    QTest::newRow("text percent") << text << false << false << "%pamuk"
                                  << "[F] LIKE '%pamuk%'" << none;
    // The whole input stays inside one literal because each quote is doubled, so the OR is only
    // matched as text.
    QTest::newRow("text injection") << text << false << false << "x' OR '1'='1"
                                    << "[F] LIKE 'x'' OR ''1''=''1%'" << none;
    // A leading operator on text gives an exact comparison with a quoted literal instead of a
    // LIKE.
    QTest::newRow("text operator") << text << false << false << "<>O'Neil"
                                   << "[F] <> 'O''Neil'" << none;
    QTest::newRow("text >=") << text << false << false << ">=B"
                             << "[F] >= 'B'" << none;
    // A typed day.month.year date is written as a quoted literal with the month first; a time
    // after it is kept as typed.
    QTest::newRow("date") << date << false << false << "05.03.2026"
                          << "[F] = '03.05.2026'" << none;
    QTest::newRow("date >=") << date << false << false << ">=05.03.2026"
                             << "[F] >= '03.05.2026'" << none;
    QTest::newRow("date with time") << date << false << false << "05.03.2026 14:30"
                                    << "[F] = '03.05.2026 14:30'" << none;
    // dayOnly wraps the column in a cast through CONVERT style 126 cut to ten characters, so the
    // time of day is dropped before comparing.
    QTest::newRow("date by day") << date << true << false << "05.03.2026"
                                 << "CAST(CONVERT(NVARCHAR(10),[F],126) AS DATETIME) = "
                                    "'03.05.2026'"
                                 << none;
    // A date that cannot be read, or one followed by a quote, gives an empty condition and
    // UnreadableDate.
    QTest::newRow("date unreadable") << date << false << false << "32.13.2026"
                                     << "" << undated;
    QTest::newRow("date quote") << date << false << false << "05.03.2026'"
                                << "" << undated;
    // A lookup column filters the key column with an IN subquery over the lookup table, matching
    // on the lookup's own field.
    QTest::newRow("lookup") << text << false << true << "Avro"
                            << "(DOVIZ IN (SELECT KODU FROM DOVIZ WHERE [F] LIKE 'Avro%'))" << none;
    QTest::newRow("lookup quote") << text << false << true << "O'N"
                                  << "(DOVIZ IN (SELECT KODU FROM DOVIZ WHERE [F] LIKE "
                                     "'O''N%'))"
                                  << none;
    // Only blanks give no condition and no problem.
    QTest::newRow("blank") << text << false << false << "  "
                           << "" << none;
}

void TstStdAdo::columnCondition()
{
    QFETCH(int, kind);
    QFETCH(bool, dayOnly);
    QFETCH(bool, lookup);
    QFETCH(QString, typed);
    QFETCH(QString, sql);
    QFETCH(int, problem);
    ClassicFilterColumn c;
    c.name = QStringLiteral("F");
    c.kind = ClassicFilterColumn::Kind(kind);
    c.dayOnly = dayOnly;
    // The key, table and key-field values are set only for lookup rows; all other kinds leave them
    // empty.
    if (lookup) {
        c.keyFields = QStringLiteral("DOVIZ");
        c.lookupTable = QStringLiteral("DOVIZ");
        c.lookupKeyFields = QStringLiteral("KODU");
    }
    ClassicFilterProblem found = ClassicFilterProblem::None;
    // MSSQL is fixed because the expected texts use bracketed names and CONVERT; found is reset
    // beforehand so a stale value cannot pass.
    QCOMPARE(ClassicColumnCondition(c, typed, SqlEngine::MSSQL, &found), sql);
    QCOMPARE(int(found), problem);
}

void TstStdAdo::selectText_data()
{
    QTest::addColumn<bool>("distinct");
    QTest::addColumn<QString>("top");
    QTest::addColumn<QString>("columns");
    QTest::addColumn<QString>("where");
    QTest::addColumn<QString>("sort");
    QTest::addColumn<QString>("order");
    QTest::addColumn<QString>("sql");
    // top gives TOP n, empty columns give *, and a sort field takes the place of order in ORDER
    // BY. The space after ORDER BY's field is part of the text.
    QTest::newRow("plain") << false << "1000"
                           << ""
                           << ""
                           << ""
                           << "ID"
                           << "SELECT TOP 1000 * FROM [T] ORDER BY ID ";
    QTest::newRow("filtered sorted") << true << ""
                                     << "ID,ADI"
                                     << "[ADI] LIKE 'a%'"
                                     << "ADI"
                                     << "ID"
                                     << "SELECT DISTINCT ID,ADI FROM [T] WHERE [ADI] LIKE "
                                        "'a%' ORDER BY ADI ";
    // With neither sort nor order no ORDER BY is added, and the text then ends without a trailing
    // space.
    QTest::newRow("no order") << false << ""
                              << ""
                              << ""
                              << ""
                              << ""
                              << "SELECT * FROM [T]";
}

void TstStdAdo::selectText()
{
    QFETCH(bool, distinct);
    QFETCH(QString, top);
    QFETCH(QString, columns);
    QFETCH(QString, where);
    QFETCH(QString, sort);
    QFETCH(QString, order);
    QFETCH(QString, sql);
    ClassicSelect s;
    s.distinct = distinct;
    s.top = top;
    s.columns = columns;
    s.table = QStringLiteral("T");
    s.where = where;
    s.sortField = sort;
    s.order = order;
    QCOMPARE(s.text(), sql);
}

// --- locate, as quick find uses it -----------------------------------------

void TstStdAdo::locateModes_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("options");
    QTest::addColumn<int>("id");
    const int exact = 0, anyCase = TDDSet::loCaseInsensitive, partial = TDDSet::loPartialKey,
              both = TDDSet::loCaseInsensitive | TDDSet::loPartialKey;
    // Rows in ADI: 1 Işık, 2 ılık, 3 O'Neil, 4 100% pamuk, 5 iğne; id 0 means locate must report
    // no match.
    QTest::newRow("exact") << "Işık" << exact << 1;
    QTest::newRow("exact misses case") << "IŞIK" << exact << 0;
    // Case-insensitive matching follows Turkish rules: IŞIK folds to ışık and so equals Işık.
    QTest::newRow("any case dotless") << "IŞIK" << anyCase << 1;
    // Without loPartialKey the whole value must match, so a prefix fails even when case is
    // ignored.
    QTest::newRow("any case is whole") << "IŞ" << anyCase << 0;
    QTest::newRow("partial keeps case") << "ıl" << partial << 2;
    QTest::newRow("partial misses case") << "IL" << partial << 0;
    // IL folds to ıl, the start of ılık in row 2.
    QTest::newRow("both dotless I") << "IL" << both << 2;
    // İĞ folds to iğ, the start of iğne in row 5.
    QTest::newRow("both dotted i") << "İĞ" << both << 5;
    QTest::newRow("both i is not ı") << "ig" << both << 0;
    // The quote is matched as a plain character, so o'n finds O'Neil.
    QTest::newRow("both quote") << "o'n" << both << 3;
    // The percent sign is matched literally, not as a wildcard.
    QTest::newRow("both percent literal") << "100%" << both << 4;
    QTest::newRow("none") << "zz" << both << 0;
}

void TstStdAdo::locateModes()
{
    QFETCH(QString, value);
    QFETCH(int, options);
    QFETCH(int, id);
    QVERIFY(start(SqlEngine::SQLite));
    TDDSet ds;
    ds.setETableName(QStringLiteral("KLASIK"));
    ds.setEOrder(QStringLiteral("ID"));
    ds.open();
    // The cursor starts on the last row. Finding row 1 from there shows the search is not limited
    // to rows after the cursor.
    ds.last();
    const bool found = ds.locate(QStringLiteral("ADI"), value, TDDSet::TLocateOptions(options));
    QCOMPARE(found, id != 0);
    if (found)
        QCOMPARE(ds.fieldByName(QStringLiteral("ID"))->asInteger(), id);
}

// --- the choosers --------------------------------------------------------------

void TstStdAdo::selectLine_data()
{
    QTest::addColumn<QStringList>("fields");
    QTest::addColumn<bool>("all");
    QTest::addColumn<QString>("order");
    QTest::addColumn<QString>("line");
    // The fields are joined by commas and followed by two spaces before FROM. WHERE 1=1 appears in
    // every accepted line; ORDER BY appears only when an order is given.
    QTest::newRow("two, ordered") << QStringList{"ADI", "KODU"} << false << "KODU"
                                  << "SELECT ADI,KODU  FROM DOVIZ WHERE 1=1  ORDER BY KODU";
    QTest::newRow("one") << QStringList{"ADI"} << false << ""
                         << "SELECT ADI  FROM DOVIZ WHERE 1=1 ";
    QTest::newRow("all") << QStringList{} << true << "ADI"
                         << "SELECT * FROM DOVIZ WHERE 1=1  ORDER BY ADI";
    // No fields and not all is refused: SelectLine throws KjxError instead of returning a line.
    QTest::newRow("none refused") << QStringList{} << false << ""
                                  << "";
}

void TstStdAdo::selectLine()
{
    QFETCH(QStringList, fields);
    QFETCH(bool, all);
    QFETCH(QString, order);
    QFETCH(QString, line);
    if (line.isEmpty()) {
        QVERIFY_THROWS_EXCEPTION(KjxError, TFAlanSec::SelectLine(fields, all, "DOVIZ", order));
        return;
    }
    QCOMPARE(TFAlanSec::SelectLine(fields, all, QStringLiteral("DOVIZ"), order), line);
}

void TstStdAdo::chooserMoves_data()
{
    // Steps: "s:N" selects source row N, "d:N" destination row N, then the
    // button names.
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("buttons");
    // The source starts as A,B,C,D and the chosen list as X; with both lists filled, all four move
    // buttons are enabled.
    QTest::newRow("start") << QStringList{} << "A,B,C,D"
                           << "X"
                           << "> >> < <<";
    // s:1 selects B and s+3 adds D; > then moves both to the end of the chosen list in source
    // order.
    QTest::newRow("include two in order") << QStringList{"s:1", "s+3", ">"} << "A,C"
                                          << "X,B,D"
                                          << "> >> < <<";
    // > with nothing selected leaves both lists as they were.
    QTest::newRow("include nothing selected") << QStringList{">"} << "A,B,C,D"
                                              << "X"
                                              << "> >> < <<";
    // After >> the source is empty, so only < and << stay enabled.
    QTest::newRow("include all") << QStringList{">>"} << ""
                                 << "X,A,B,C,D"
                                 << "< <<";
    QTest::newRow("exclude all") << QStringList{"<<"} << "A,B,C,D,X"
                                 << ""
                                 << "> >>";
    // d:0 selects X. Excluding it empties the chosen list, and X goes after the existing source
    // items.
    QTest::newRow("exclude one") << QStringList{"d:0", "<"} << "A,B,C,D,X"
                                 << ""
                                 << "> >>";
    // After >> the chosen list is X,A,B,C,D; ^ on row 2 (B) swaps it with A above it.
    QTest::newRow("up") << QStringList{">>", "d:2", "^"} << ""
                        << "X,B,A,C,D"
                        << "< <<";
    // ^ on the first row and v on the last row leave the order unchanged.
    QTest::newRow("up at first") << QStringList{">>", "d:0", "^"} << ""
                                 << "X,A,B,C,D"
                                 << "< <<";
    // v on row 1 (A) swaps it with B, which gives the same order as the up row.
    QTest::newRow("down") << QStringList{">>", "d:1", "v"} << ""
                          << "X,B,A,C,D"
                          << "< <<";
    QTest::newRow("down at last") << QStringList{">>", "d:4", "v"} << ""
                                  << "X,A,B,C,D"
                                  << "< <<";
    // With no current row v does nothing.
    QTest::newRow("down without selection") << QStringList{">>", "v"} << ""
                                            << "X,A,B,C,D"
                                            << "< <<";
}

void TstStdAdo::chooserMoves()
{
    QFETCH(QStringList, steps);
    QFETCH(QString, source);
    QFETCH(QString, chosen);
    QFETCH(QString, buttons);
    TFAlanSec f;
    // The first list fills the source and the second the chosen list.
    f.setItems({"A", "B", "C", "D"}, {"X"});
    // Cleared so only the steps decide what is selected; row -1 leaves no current row for ^ and v.
    f.SrcList->clearSelection();
    f.DstList->clearSelection();
    f.DstList->setCurrentRow(-1);
    const QHash<QString, QPushButton*> byCaption{{">", f.IncludeBtn}, {">>", f.IncAllBtn},
                                                 {"<", f.ExcludeBtn}, {"<<", f.ExAllBtn},
                                                 {"^", f.UpBtn},      {"v", f.DownBtn}};
    for (const QString& step : steps) {
        // s:N and d:N replace the selection and set the current row; s+N only adds row N to the
        // source selection.
        if (step.startsWith("s:") || step.startsWith("d:")) {
            QListWidget* l = step[0] == 's' ? f.SrcList : f.DstList;
            l->clearSelection();
            l->setCurrentRow(step.mid(2).toInt());
            l->item(step.mid(2).toInt())->setSelected(true);
        } else if (step.startsWith("s+")) {
            f.SrcList->item(step.mid(2).toInt())->setSelected(true);
        } else {
            // A disabled button does nothing, as for the operator.
            QTest::mouseClick(byCaption.value(step), Qt::LeftButton);
        }
    }
    QCOMPARE(f.sourceItems().join(','), source);
    QCOMPARE(f.chosenItems().join(','), chosen);
    QStringList enabled;
    // Only the four moving buttons are reported; ^ and v are left out of the expected text.
    for (QPushButton* b : {f.IncludeBtn, f.IncAllBtn, f.ExcludeBtn, f.ExAllBtn})
        if (b->isEnabled())
            enabled << b->text();
    QCOMPARE(enabled.join(' '), buttons);
}

void TstStdAdo::chosenColumnsWritten_data()
{
    QTest::addColumn<QStringList>("chosen");
    QTest::addColumn<int>("gridWidth");
    QTest::addColumn<QString>("written");
    // Widths are spread over the grid: 200 + 194 = 394 = 439 − 45. An existing entry keeps its
    // caption, so ADI stays Adı Soyadı.
    QTest::newRow("two") << QStringList{"ADI", "KODU"} << 439 << "ADI=Adı Soyadı,200|KODU=Kod,194";
    QTest::newRow("new field takes its label")
        << QStringList{"KODU", "TUTAR"} << 239 << "KODU=Kod,100|TUTAR=TUTAR,94";
    // With eight columns in 100 pixels every column gets 30, never a negative width.
    QTest::newRow("many never negative")
        << QStringList{"ID", "KODU", "ADI", "MADI1", "MADI2", "TARIH", "TUTAR", "ADET"} << 100
        << "ID=ID,30|KODU=Kod,30|ADI=Adı Soyadı,30|MADI1=MADI1,30|MADI2=MADI2,30|"
           "TARIH=TARIH,30|TUTAR=TUTAR,30|ADET=ADET,30";
    // An empty choice writes nothing, so the prefilled entries and widths stay as they were.
    QTest::newRow("none refused") << QStringList{} << 500 << "ADI=Adı Soyadı,120|KODU=Kod,60";
}

void TstStdAdo::chosenColumnsWritten()
{
    QFETCH(QStringList, chosen);
    QFETCH(int, gridWidth);
    QFETCH(QString, written);
    QVERIFY(start(SqlEngine::SQLite));
    TFormDesignFile file(QStringLiteral("FSecimTest"));
    // Prefilled entries show which captions carry over and what an untouched file looks like.
    file.setValue(DesignSections::Alanlar, QStringLiteral("ADI"), QStringLiteral("Adı Soyadı,120"));
    file.setValue(DesignSections::Alanlar, QStringLiteral("KODU"), QStringLiteral("Kod,60"));
    TDDSet ds;
    ds.setETableName(QStringLiteral("KLASIK"));
    ds.open();
    // Returns true only when something was chosen.
    QCOMPARE(TFStdAdo::WriteChosenColumns(file, chosen, &ds, gridWidth), !chosen.isEmpty());
    QStringList out;
    for (const DesignColumn& c : file.columns(DesignSections::Alanlar))
        out << c.field + '=' + TFormDesignFile::EntryText(c.caption, c.width);
    QCOMPARE(out.join('|'), written);
}

// --- the form on a database ----------------------------------------------------

void TstStdAdo::designFileWrittenAndReadBack()
{
    QVERIFY(start(SqlEngine::SQLite));
    const QString path = TFormDesignFile::PathFor(QStringLiteral("FKlasikTest"));
    // The design file name keeps the first eight characters of the form name, FKlasikT, under the
    // Tnm folder.
    QVERIFY(path.endsWith(QStringLiteral("/Tnm/FKlasikT.tnm")));
    // No design file exists before the first open; opening the form writes it.
    QVERIFY(!QFile::exists(path));
    TFStdAdo* form = open(QStringLiteral("TFKlasikTest"));
    QVERIFY(form);
    QVERIFY(QFile::exists(path));
    TFormDesignFile file(QStringLiteral("FKlasikTest"));
    // One entry per grid column, in the grid's order, and every key the
    // form read written back with its default.
    const QStringList fields{"ID",    "KODU",  "ADI",  "MADI1", "MADI2",
                             "TARIH", "TUTAR", "ADET", "DOVIZ", "DOVIZADI"};
    QCOMPARE(file.keys(DesignSections::Alanlar), fields);
    QCOMPARE(form->listedFields(), fields);
    QCOMPARE(file.peek(DesignSections::Alanlar, "DOVIZADI").section(',', 0, 0),
             QStringLiteral("Döviz Adı"));
    // The Genel defaults: the date filter is off, and the table's date field is written as TARIH.
    QCOMPARE(file.peek(DesignSections::Genel, "Tarih Filitresi Aktif"), QStringLiteral("0"));
    QCOMPARE(file.peek(DesignSections::Genel, "Tablodaki Tarih Alaninin Adi"),
             QStringLiteral("TARIH"));
    QCOMPARE(file.peek(DesignSections::Baslik, "Liste Başlığı"), QStringLiteral("Klasik Test"));
    QCOMPARE(file.peek(DesignSections::Max, "Açılırken Max Kayıt"), QStringLiteral("1000"));
    // Only ID is written as mandatory.
    QCOMPARE(file.keys(DesignSections::ZorunluAlanlar), QStringList{"ID"});
    form->close();
    // QTRY is used because the form unregisters only after the close has been processed by the
    // event loop.
    QTRY_VERIFY(!FindOpenForm(QStringLiteral("FKlasikTest")));

    // Changed by hand: fewer columns, another order, a caption and a width.
    QVERIFY(file.setColumns(DesignSections::Alanlar,
                            {{"ADI", "Ünvan, Adı", 150}, {"KODU", "Kod", 70}}));
    file.setValue(DesignSections::Baslik, "Liste Başlığı", "Klasik Liste");
    form = open(QStringLiteral("TFKlasikTest"));
    QVERIFY(form);
    QCOMPARE(form->listedFields(), (QStringList{"ADI", "KODU"}));
    QCOMPARE(form->columnCaption("ADI"), QStringLiteral("Ünvan, Adı"));
    QCOMPARE(form->columnWidth("ADI"), 150);
    QCOMPARE(form->columnWidth("KODU"), 70);
    QCOMPARE(form->findChild<QLabel*>("LCaption")->text(), QStringLiteral("Klasik Liste"));
    // The quick-find caption is &Bul, two spaces and the caption of the first listed column.
    QCOMPARE(form->findCaption(), QStringLiteral("&Bul  Ünvan, Adı"));
    // Filter boxes are made only for listed columns.
    QVERIFY(form->filterBox("ADI") && form->filterBox("KODU") && !form->filterBox("TUTAR"));
    // "Form Tasarımını Kaydet" writes the columns as shown.
    form->listView()->setColumnWidth(form->master()->fieldByName("KODU")->index(), 90);
    form->popupItem(QStringLiteral("Form Tasarımını Kaydet"))->trigger();
    QCOMPARE(TFormDesignFile(QStringLiteral("FKlasikTest")).peek(DesignSections::Alanlar, "KODU"),
             QStringLiteral("Kod,90"));
}

void TstStdAdo::badDesignFiles_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("listed");
    QTest::addColumn<bool>("keptAside");
    // Binary content and plain words are not an ini file. Such a file is renamed to .bak and every
    // table column is listed.
    QTest::newRow("corrupt") << QByteArray("\x01\x00garbage\x00\xff", 11)
                             << "ID,KODU,ADI,MADI1,MADI2,TARIH,TUTAR,ADET,DOVIZ,DOVIZADI" << true;
    QTest::newRow("not ini") << QByteArray("just some words\nand more\n")
                             << "ID,KODU,ADI,MADI1,MADI2,TARIH,TUTAR,ADET,DOVIZ,DOVIZADI" << true;
    // An unreadable width falls back to kDefaultWidth; ADI without a width is still listed.
    QTest::newRow("width abc") << QByteArray("[Alanlar]\nKODU=Kod,abc\nADI=Adı\n") << "KODU,ADI"
                               << false;
    // Entries naming fields the table lacks are dropped, and the rest is used without moving the
    // file aside.
    QTest::newRow("fields the table lacks")
        << QByteArray("[Alanlar]\nYOKALAN=Yok,40\nKODU=Kod,50\nBASKA=Başka,60\n") << "KODU"
        << false;
    // When no entry names an existing field, every column is listed and the file is not kept
    // aside.
    QTest::newRow("only another table's fields")
        << QByteArray("[Alanlar]\nYOKALAN=Yok,40\n")
        << "ID,KODU,ADI,MADI1,MADI2,TARIH,TUTAR,ADET,DOVIZ,DOVIZADI" << false;
}

void TstStdAdo::badDesignFiles()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, listed);
    QFETCH(bool, keptAside);
    QVERIFY(start(SqlEngine::SQLite));
    const QString path = TFormDesignFile::PathFor(QStringLiteral("FKlasikTest"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(content);
    f.close();
    TFStdAdo* form = open(QStringLiteral("TFKlasikTest"));
    QVERIFY(form);
    // The master must be open whatever the design file held.
    QVERIFY(form->master()->active());
    QCOMPARE(form->listedFields().join(','), listed);
    QCOMPARE(QFile::exists(path + ".bak"), keptAside);
    // The .bak copy is byte for byte the bad content, and a fresh file listing every column takes
    // its place.
    if (keptAside) {
        QFile aside(path + ".bak");
        QVERIFY(aside.open(QIODevice::ReadOnly));
        QCOMPARE(aside.readAll(), content);
        QCOMPARE(
            TFormDesignFile(QStringLiteral("FKlasikTest")).keys(DesignSections::Alanlar).join(','),
            listed);
    }
    // Only the width-abc row contains abc, so only its KODU width is checked against the default.
    for (const QString& field : listed.split(','))
        if (content.contains("abc") && field == QLatin1String("KODU"))
            QCOMPARE(form->columnWidth(field), TFormDesignFile::kDefaultWidth);
}

void TstStdAdo::filterBoxesQueryRows_data()
{
    QTest::addColumn<SqlEngine>("engine");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("ids");
    QTest::addColumn<QString>("where");
    const struct
    {
        const char* name;
        const char* field;
        const char* typed;
        const char* ids;
        const char* where;
    } rows[] = {
        {"text prefix", "KODU", "A", "1,2", "[KODU] LIKE 'A%'"},
        {"text quote", "ADI", "O'N", "3", "[ADI] LIKE 'O''N%'"},
        {"text percent", "ADI", "%pamuk", "4", "[ADI] LIKE '%pamuk%'"},
        {"text operator", "KODU", ">=B2", "4,5", "[KODU] >= 'B2'"},
        {"whole >=", "ADET", ">=10", "2,3", "[ADET] >= 10"},
        {"whole <>", "ADET", "<>0", "1,2,3,5", "[ADET] <> 0"},
        {"whole abc", "ADET", "abc", "1,2,3,4,5", ""},
        {"decimal point", "TUTAR", "12.5", "1", "[TUTAR] = 12.5"},
        {"decimal <", "TUTAR", "<0", "5", "[TUTAR] < 0"},
        {"lookup", "DOVIZADI", "Avr", "2",
         "(DOVIZ IN (SELECT KODU FROM DOVIZ WHERE [ADI] LIKE "
         "'Avr%'))"},
        {"lookup quote", "DOVIZADI", "O'Neil", "3",
         "(DOVIZ IN (SELECT KODU FROM DOVIZ WHERE "
         "[ADI] LIKE 'O''Neil%'))"},
        {"name both", "MADI1", "Ali", "1,2", "((MADI1 LIKE '%Ali%') OR (MADI2 LIKE '%Ali%'))"},
        {"name quote", "MADI1", "O'Neil", "3",
         "((MADI1 LIKE '%O''Neil%') OR (MADI2 LIKE '%O''Neil%'))"},
        {"date unreadable", "TARIH", "5.3.26x", "1,2,3,4,5", ""},
        {"date after", "TARIH", ">=06.03.2026", "3,4", "[TARIH] >= "},
    };
    // Every row is run on both engines, and each row name is prefixed with the engine.
    for (SqlEngine engine : {SqlEngine::SQLite, SqlEngine::PostgreSQL})
        for (const auto& r : rows)
            QTest::newRow(qPrintable(
                QString::fromLatin1(engine == SqlEngine::SQLite ? "sqlite " : "pg ") + r.name))
                << engine << r.field << QString::fromUtf8(r.typed) << r.ids
                << QString::fromUtf8(r.where);
}

void TstStdAdo::filterBoxesQueryRows()
{
    QFETCH(SqlEngine, engine);
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QFETCH(QString, ids);
    QFETCH(QString, where);
    // PostgreSQL rows are skipped when no server is available, so SQLite rows still run.
    if (engine == SqlEngine::PostgreSQL)
        KJX_REQUIRE_PG_OR_SKIP();
    QVERIFY(start(engine));
    TFStdAdo* form = open(QStringLiteral("TFKlasikTest"));
    QVERIFY(form);
    form->setFilterText(field, typed);
    // Return in a filter box applies the filters at once.
    QTest::keyClick(form->filterBox(field), Qt::Key_Return);
    // Only the start of the WHERE is compared; an empty expected where compares nothing.
    QCOMPARE(form->whereText().left(where.size()), where);
    // No row may raise an exception, including the refused input.
    QVERIFY(m_ui->texts("exception").isEmpty());
    QStringList got;
    TDDSet* ds = form->master();
    for (ds->first(); !ds->eof(); ds->next())
        got << ds->fieldByName("ID")->asString();
    QCOMPARE(got.join(','), ids);
    // A condition lists every row it selects; no condition, the first n.
    QCOMPARE(form->statementText().contains(QStringLiteral("TOP ")), where.isEmpty());
    // Only the unreadable date row types 5.3...; it must show exactly this one warning.
    if (typed.startsWith(QLatin1String("5.3")))
        QCOMPARE(m_ui->texts("warning").join('|'),
                 QStringLiteral("TARIH : Tarihi Lütfen Tam Giriniz !"));
}

void TstStdAdo::unchangedBoxesDoNotReopen()
{
    QVERIFY(start(SqlEngine::SQLite));
    TFStdAdo* form = open(QStringLiteral("TFKlasikTest"));
    QVERIFY(form);
    int opens = 0;
    // Counts reopenings of the master from here on; the form's first open has already happened.
    form->master()->afterOpen = [&opens](TDDSet&) { ++opens; };
    form->setFilterText("KODU", "A");
    form->click("btnFilitrele");
    QCOMPARE(opens, 1);
    // The same filter again, by button or by Return, must not reopen the master.
    form->click("btnFilitrele");
    QTest::keyClick(form->filterBox("KODU"), Qt::Key_Return);
    QCOMPARE(opens, 1);
    // Clearing the box is a change, so the master reopens and lists all five rows again.
    form->setFilterText("KODU", "");
    form->click("btnFilitrele");
    QCOMPARE(opens, 2);
    QCOMPARE(form->master()->recordCount(), 5);
}

void TstStdAdo::sortColumnToggles()
{
    QVERIFY(start(SqlEngine::SQLite));
    TFStdAdo* form = open(QStringLiteral("TFKlasikTest"));
    QVERIFY(form);
    // The first toggle sorts by TUTAR ascending, so row 5 with −3.5 comes first.
    form->toggleSortColumn("TUTAR");
    QVERIFY(form->statementText().endsWith(" ORDER BY TUTAR "));
    form->master()->first();
    QCOMPARE(form->master()->fieldByName("ID")->asInteger(), 5);
    // A lookup column is not sorted by.
    form->toggleSortColumn("DOVIZADI");
    QCOMPARE(form->sortField(), QStringLiteral("TUTAR"));
    // A second toggle on the same column clears the sort, and ORDER BY falls back to ID, the
    // master's order.
    form->toggleSortColumn("TUTAR");
    QVERIFY(form->sortField().isEmpty());
    QVERIFY(form->statementText().endsWith(" ORDER BY ID "));
}

void TstStdAdo::quickFind_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("error");
    // Quick find searches the first listed column as a prefix, ignoring Turkish case.
    QTest::newRow("prefix any case") << "ADI"
                                     << "IŞ" << 1 << "";
    QTest::newRow("dotless") << "ADI"
                             << "IL" << 2 << "";
    QTest::newRow("quote") << "ADI"
                           << "o'ne" << 3 << "";
    // On a miss the cursor stays on row 5, where the test put it.
    QTest::newRow("missing") << "ADI"
                             << "zz" << 0 << "";
    QTest::newRow("date whole") << "TARIH"
                                << "06.03.2026" << 3 << "";
    // A day and month without a year finds row 4; a short date finds row 3 like the full date.
    QTest::newRow("date day and month") << "TARIH"
                                        << "01.04" << 4 << "";
    QTest::newRow("date short") << "TARIH"
                                << "06.03" << 3 << "";
    // An incomplete date, or a day that the month lacks, raises this text as an exception and
    // leaves the cursor on row 5.
    QTest::newRow("date incomplete") << "TARIH"
                                     << "06.0" << 0 << "Tarihi Lütfen Tam Giriniz !";
    QTest::newRow("date wrong") << "TARIH"
                                << "31.02.2026" << 0 << "Tarihi Lütfen Tam Giriniz !";
}

void TstStdAdo::quickFind()
{
    QFETCH(QString, first);
    QFETCH(QString, text);
    QFETCH(int, id);
    QFETCH(QString, error);
    QVERIFY(start(SqlEngine::SQLite));
    TFormDesignFile file(QStringLiteral("FKlasikTest"));
    // The design file makes first the first listed column, which quick find then searches.
    file.setColumns(DesignSections::Alanlar,
                    {{first, first == "ADI" ? "Adı" : "Tarih", 80}, {"ID", "No", 40}});
    TFStdAdo* form = open(QStringLiteral("TFKlasikTest"));
    QVERIFY(form);
    QCOMPARE(form->findField(), first);
    // Starting from the last row shows where a found record moves the cursor and that a miss
    // leaves it in place.
    form->master()->last();
    auto* box = form->findChild<QLineEdit*>("EAra");
    box->setText(text);
    QTest::keyClick(box, Qt::Key_Return);
    QCOMPARE(m_ui->texts("exception").join('|'), error);
    if (id)
        QCOMPARE(form->master()->fieldByName("ID")->asInteger(), id);
    else
        QCOMPARE(form->master()->fieldByName("ID")->asInteger(), 5);
    // Typing searches at once in a short list; Home and End move.
    if (id && first == "ADI") {
        box->clear();
        form->master()->last();
        for (const QChar c : text) {
            // Key events that carry only text, with no key code, drive the search as each
            // character is typed.
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QApplication::sendEvent(box, &press);
        }
        QCOMPARE(form->master()->fieldByName("ID")->asInteger(), id);
        // Home and End in the box move the master to its first and last record.
        QTest::keyClick(box, Qt::Key_Home);
        QCOMPARE(form->master()->recNo(), 1);
        QTest::keyClick(box, Qt::Key_End);
        QCOMPARE(form->master()->recNo(), 5);
    }
}

void TstStdAdo::countersAndExtraFilter()
{
    QVERIFY(start(SqlEngine::SQLite));
    // The file asks for at most 3 records when the form opens.
    TFormDesignFile(QStringLiteral("FKlasikTest"))
        .setValue(DesignSections::Max, "Açılırken Max Kayıt", "3");
    TFStdAdo* form = open(QStringLiteral("TFKlasikTest"));
    QVERIFY(form);
    // When the open is limited, the counter tells the user to filter with % to see everything.
    QCOMPARE(form->counterText(),
             QStringLiteral("İlk 3 Kayıt ... Hepsi İçin % İle Filitreleyiniz... "));
    // % matches every ADI, so the counter shows the full total of 5.
    form->setFilterText("ADI", "%");
    form->click("btnFilitrele");
    QCOMPARE(form->counterText(), QStringLiteral("Toplam : 5 Kayıt"));

    // The extra filter: asked, shown, applied.
    m_ui->inputAnswers.enqueue(QStringLiteral("ADET > 5 OR ADET < 0"));
    QTest::mouseClick(form->findChild<QToolButton*>("SBEkFilitre"), Qt::LeftButton);
    // The prompt's title and its empty default, joined by |.
    QCOMPARE(m_ui->texts("input"), QStringList{"Ek Filitre|"});
    QCOMPARE(form->extraFilter(), QStringLiteral("ADET > 5 OR ADET < 0"));
    QCOMPARE(form->findChild<QLabel*>("EkFilitre")->text(), form->extraFilter());
    QVERIFY(form->whereText().endsWith("AND (ADET > 5 OR ADET < 0)"));
    // ADET values 3, 10, 100, 0 and −1: only 10, 100 and −1 pass, giving 3 rows.
    QCOMPARE(form->counterText(), QStringLiteral("Toplam : 3 Kayıt"));
    // It only reads: a second statement in it is refused, nothing is run.
    try {
        form->setExtraFilter(QStringLiteral("1=1; DELETE FROM KLASIK"));
    } catch (const KjxError&) {
    }
    // The count is still 5 whether the call threw or not, so no DELETE ran.
    QCOMPARE(column0(FSDM->DB, "SELECT COUNT(*) FROM KLASIK"), QStringList{"5"});
    // An empty extra filter hides its label and gives back all five rows.
    form->setExtraFilter(QString());
    QVERIFY(!form->findChild<QLabel*>("EkFilitre")->isVisible());
    QCOMPARE(form->counterText(), QStringLiteral("Toplam : 5 Kayıt"));
}

void TstStdAdo::recordPage_data()
{
    QTest::addColumn<QString>("className");
    QTest::addColumn<bool>("hasRecordPage");
    QTest::addColumn<QStringList>("labels");
    QTest::newRow("four fields") << "TFKisaTest" << false << QStringList{};
    // Record labels are L plus the field name; ID is missing because the hook tags it 99.
    QTest::newRow("generated") << "TFKlasikTest" << true
                               << QStringList{"LKODU",  "LADI",  "LMADI1", "LMADI2",   "LTARIH",
                                              "LTUTAR", "LADET", "LDOVIZ", "LDOVIZADI"};
}

void TstStdAdo::recordPage()
{
    QFETCH(QString, className);
    QFETCH(bool, hasRecordPage);
    QFETCH(QStringList, labels);
    QVERIFY(start(SqlEngine::SQLite));
    // ID is left off the record page by its tag.
    TDDSet::Hook skipId = [](TDDSet& ds) {
        if (TField* id = ds.findField("ID"))
            id->setProperty("Tag", 99);
    };
    QPointer<QWidget> made;
    // A wrapping class name lets the hook be attached to the master of either test class before
    // the form opens and fills its pages.
    RegisterFormClass("TFTagged", [className, skipId] {
        QWidget* w = CreateFormOfClass(className);
        qobject_cast<TFStdAdo*>(w)->master()->afterOpen = skipId;
        return w;
    });
    TFStdAdo* form = open(QStringLiteral("TFTagged"));
    QVERIFY(form);
    QCOMPARE(form->pages()->indexOf(form->findChild<QWidget*>("TSR")) >= 0, hasRecordPage);
    QStringList got;
    // LOrnek is left out of the comparison.
    for (QLabel* l : form->recordPanel()->findChildren<QLabel*>())
        if (l->objectName() != QLatin1String("LOrnek"))
            got << l->objectName();
    QCOMPARE(got, labels);
    if (!hasRecordPage)
        return;
    auto* label = form->findChild<QLabel*>("LADI");
    // Labels show the field name followed by a space until a caption is given.
    QCOMPARE(label->text(), QStringLiteral("ADI "));
    // None of the columns produces a check box; the lookup produces a combo box named E plus its
    // field.
    QVERIFY(form->findChild<TDBCheckBox*>() == nullptr);
    QVERIFY(form->findChild<QComboBox*>("EDOVIZADI"));
    // The first line is centred on the page for the fields shown.
    QCOMPARE(form->findChild<QLabel*>("LKODU")->y(), qMax(15, qRound((400 - 12.5 * 9) / 2)));
    // A click on a label asks for its new caption.
    m_ui->inputAnswers.enqueue(QStringLiteral("Adı Soyadı"));
    // The queued answer becomes the caption, again followed by a space; the prompt is titled Label
    // Adı.
    QTest::mouseClick(label, Qt::LeftButton);
    QCOMPARE(label->text(), QStringLiteral("Adı Soyadı "));
    QCOMPARE(m_ui->shown.last().title, QStringLiteral("Label Adı"));
}

void TstStdAdo::saveChecksMandatoryFields()
{
    QVERIFY(start(SqlEngine::SQLite));
    // KODU is made mandatory with Kodu as the name used in the message.
    TFormDesignFile(QStringLiteral("FKlasikTest"))
        .setValue(DesignSections::ZorunluAlanlar, "KODU", "Kodu");
    TFStdAdo* form = open(QStringLiteral("TFKlasikTest"));
    QVERIFY(form);
    form->click("NewRec");
    // ID is set so that only the missing KODU can stop the save.
    form->master()->fieldByName("ID")->setValue(9);
    form->click("BtnKaydet");
    // The refused save raises MandatoryText for Kodu and leaves the record in Insert.
    QCOMPARE(m_ui->texts("exception"), QStringList{TFStdAdo::MandatoryText("Kodu")});
    QCOMPARE(form->master()->state(), TDDSet::State::Insert);
    form->master()->fieldByName("KODU")->setValue("Z9");
    form->click("BtnKaydet");
    // The second save writes the row and returns to the first page.
    QCOMPARE(column0(FSDM->DB, "SELECT KODU FROM KLASIK WHERE ID=9"), QStringList{"Z9"});
    QCOMPARE(form->pages()->currentIndex(), 0);
}

void TstStdAdo::listOutputKeepsFieldVisibility()
{
    QVERIFY(start(SqlEngine::SQLite));
    // Only KODU and ADI are listed, so the output should carry only those fields as visible.
    TFormDesignFile(QStringLiteral("FKlasikTest"))
        .setColumns(DesignSections::Alanlar, {{"KODU", "Kod", 50}, {"ADI", "Adı", 90}});
    TFStdAdo* form = open(QStringLiteral("TFKlasikTest"));
    QVERIFY(form);
    // Without the output destinations the button says so.
    form->click("Report");
    // Without output hooks the button raises exactly one exception, saying it is not available in
    // this build.
    QCOMPARE(m_ui->texts("exception").size(), 1);
    QVERIFY(m_ui->texts("exception").first().contains("bu sürümde kullanılamıyor"));
    // TUTAR is hidden by hand so that the restore can be checked against a mix of states.
    form->master()->fieldByName("TUTAR")->setVisible(false);
    QStringList seen;
    QString sentTemplate;
    // chooseKind answers yes. sendText records the template and the visible fields, then fails the
    // way a missing printer would.
    ListOutputHooks().chooseKind = [] { return true; };
    ListOutputHooks().sendText = [&](const QString& name, TDDSet*, TDDSet* ds, const QString&) {
        sentTemplate = name;
        for (TField* f : ds->fields())
            if (f->visible())
                seen << f->name();
        throw KjxError("yazıcı yok");
        return 1;
    };
    // Answers the form dialog that the report button shows.
    m_ui->formAnswers.enqueue(true);
    form->click("Report");
    QCOMPARE(seen, (QStringList{"KODU", "ADI"}));
    // The template is named after the first eight characters of the form name and is stored under
    // Tsr in the program folder.
    QCOMPARE(sentTemplate, QStringLiteral("FKlasikT.Lst"));
    QVERIFY(QFile::exists(ProgramFolder::path() + QStringLiteral("Tsr/FKlasikT.Lst")));
    QCOMPARE(m_ui->texts("exception").last(), QStringLiteral("yazıcı yok"));
    // Every field has its own visibility back, also after the error.
    for (TField* f : form->master()->fields())
        QCOMPARE(f->visible(), f->name() != QLatin1String("TUTAR"));
}

void TstStdAdo::detailBalance()
{
    QVERIFY(start(SqlEngine::SQLite));
    TFStdAdo* form = open(QStringLiteral("TFKlasikTest"));
    QVERIFY(form);
    // Master row 1 has detail rows with debits 100 and 50.5 and credit 40.
    form->master()->first();
    // The detail button switches to the TSD page and opens the detail for the current master.
    form->click("BtnDetay");
    QCOMPARE(form->pages()->currentWidget()->objectName(), QStringLiteral("TSD"));
    QCOMPARE(form->detail()->recordCount(), 2);
    QCOMPARE(form->balanceText(), DebitCreditSummary(form->detail(), "BORC", "ALACAK"));
    QVERIFY(form->balanceText().startsWith(QStringLiteral("Borç :")));
    // 100 + 50.5 − 40 = 110.5.
    QCOMPARE(SumColumn(form->detail(), "BORC", "ALACAK"), 110.5);
    // Opening the detail writes its columns to the design file's DetayAlanlar section.
    QVERIFY(TFormDesignFile(QStringLiteral("FKlasikTest"))
                .keys(DesignSections::DetayAlanlar)
                .contains("BORC"));
    // BitBtn1 leaves the detail page and closes the detail.
    form->click("BitBtn1");
    QVERIFY(!form->detail()->active());
}

void TstStdAdo::columnChooserFromThePopup()
{
    QVERIFY(start(SqlEngine::SQLite));
    TFormDesignFile(QStringLiteral("FKlasikTest"))
        .setColumns(DesignSections::Alanlar, {{"KODU", "Kod", 50}, {"ADI", "Adı", 90}});
    TFStdAdo* form = open(QStringLiteral("TFKlasikTest"));
    QVERIFY(form);
    // Answers the password dialog, if one is shown, by pressing its post button.
    ModalAnswer<TFSifreGir> password([](TFSifreGir* d, QStringList&) { d->BtnPost->click(); });
    // Runs inside the chooser's modal loop, so checks are collected in failures and verified after
    // trigger returns.
    ModalAnswer<TFKolonD> chooser([](TFKolonD* d, QStringList& failures) {
        ModalAnswer<TFKolonD>::expect(failures, d->chosenItems() == QStringList{"KODU", "ADI"},
                                      "chosen: " + d->chosenItems().join(','));
        // Excluding row 0 removes KODU; TUTAR is then included from wherever it sits in the source
        // list.
        d->DstList->setCurrentRow(0);
        d->DstList->item(0)->setSelected(true);
        d->ExcludeBtn->click();
        const int tutar = d->sourceItems().indexOf("TUTAR");
        d->SrcList->clearSelection();
        d->SrcList->item(tutar)->setSelected(true);
        d->IncludeBtn->click();
        d->OkBtn->click();
    });
    form->popupItem(QStringLiteral("Formda Gözükecek Alanları Seç"))->trigger();
    // chooser.ok() is false when any expect inside the dialog failed; failures() gives the texts.
    QVERIFY2(chooser.ok(), qPrintable(chooser.failures()));
    QCOMPARE(form->listedFields(), (QStringList{"ADI", "TUTAR"}));
    // The choice is shown in the grid, written to the design file, and the filter boxes follow it.
    QCOMPARE(TFormDesignFile(QStringLiteral("FKlasikTest")).keys(DesignSections::Alanlar),
             (QStringList{"ADI", "TUTAR"}));
    QVERIFY(form->filterBox("TUTAR") && !form->filterBox("KODU"));
}

void TstStdAdo::classicScreenFromTheMenu()
{
    QVERIFY(start(SqlEngine::SQLite));
    // The DOVIZISL row's USD code is what the DOVIZADI lookup should resolve.
    execOrFail(FSDM->DB, "INSERT INTO DOVIZISL (TARIH,KODU,KUR1,KUR2,KUR3,KUR4) VALUES "
                         "('2026-12-14 00:00:00','USD',34.1,34.2,34.0,34.3)");
    // The default menu's row opens it as the menu does.
    QCOMPARE(column0(FSDM->DB, "SELECT CLASSNAME FROM FORMLAR WHERE FORMADI='FDovizKurlari'"),
             QStringList{"TFDovizKurlari"});
    QCOMPARE(column0(FSDM->DB, "SELECT KOMUT FROM TDMENU WHERE CAPTION='Döviz Kurları'"),
             QStringList{"FCSR('FDovizKurlari',0)"});
    // FCSR is the call the menu's KOMUT text names; it opens the form without returning it, so it
    // is found by name.
    FCSR(QStringLiteral("FDovizKurlari"), 0);
    auto* form = qobject_cast<TFStdAdo*>(FindOpenForm(QStringLiteral("FDovizKurlari")));
    QVERIFY(form);
    QCOMPARE(form->listedFields(),
             (QStringList{"KODU", "DOVIZADI", "TARIH", "KUR1", "KUR2", "KUR3", "KUR4"}));
    QCOMPARE(form->master()->recordCount(), 1);
    // The lookup joins USD to its DOVIZ name.
    QCOMPARE(form->master()->fieldByName("DOVIZADI")->asString(),
             QStringLiteral("Amerikan Doları"));
    QVERIFY(form->pages()->indexOf(form->findChild<QWidget*>("TSR")) >= 0);
    // The record page exists but has no label for DOVIZISLID.
    QVERIFY(!form->findChild<QLabel*>("LDOVIZISLID"));
}

// Builds a QApplication, because the forms are widgets, and runs every private slot in order.
QTEST_MAIN(TstStdAdo)
#include "tst_stdado.moc"
