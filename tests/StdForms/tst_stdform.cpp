/*
 * Exercises the standard list and record form, TFStdDev, and the helpers behind its filter row,
 * group tabs and deleted-record restore, against SQLite and against PostgreSQL when a server is
 * available. Most tests first call start() to build the database and seed ten MISAFIR rows and
 * three TAPILOG rows. They then open a form by its registered name and drive its filter editors,
 * header, actions and tabs the way a user would. Checks cover the generated SQL, the rows fetched,
 * the messages recorded by the ScriptedUi and the table contents. Pure helpers such as
 * ParseTypedCriterion, GridFilterToSql and GroupTabClause are also checked directly on fixed
 * strings, with no form open.
 */
#include "Access.h"
#include "DataFixture.h"
#include "DbProbe.h"
#include "FormOpeners.h"
#include "FormsOnDatabase.h"
#include "GridFilter.h"
#include "KjxError.h"
#include "LoginState.h"
#include "Passwords.h"
#include "ScriptedUi.h"
#include "SqlLiterals.h"
#include "TDDSet.h"
#include "TFLog.h"
#include "TFSDM.h"
#include "TFStdDev.h"
#include "TestDatabases.h"

#include <QAction>
#include <QHeaderView>
#include <QLineEdit>
#include <QMainWindow>
#include <QSqlQuery>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QtTest>

#include <memory>

// Lets SqlEngine be used as a QTest data column type and read back with QFETCH.
Q_DECLARE_METATYPE(SqlEngine)

namespace {

// Runs one statement on the shared database. On failure it logs the statement with the driver's
// error and returns false, so callers can wrap it in QVERIFY or stop seeding early.
bool exec(const QString& sql)
{
    QString error;
    if (!FSDM->DB->execCommand(sql, &error)) {
        qWarning("%s: %s", qPrintable(sql), qPrintable(error));
        return false;
    }
    return true;
}

// Returns the first column of the first row as text, or a null QString when the query yields no
// rows. Counts and single fields are therefore compared as strings, for example "10".
QString scalarText(const QString& sql)
{
    const QStringList v = column0(FSDM->DB, sql);
    return v.isEmpty() ? QString() : v.first();
}

// SOYAD of every row the form's master holds, sorted, joined by "|".
QString listedSurnames(TFStdDev* form)
{
    TDDSet* ds = form->master();
    // fetchedCount only covers rows already pulled from the cursor, so the whole result is fetched
    // before counting.
    ds->fetchAll();
    QStringList out;
    const int col = ds->fieldByName(QStringLiteral("SOYAD"))->index();
    for (int r = 0; r < ds->fetchedCount(); ++r) {
        const QVariant v = ds->rowValue(r, col);
        // The tenth seeded guest has no SOYAD, so it is shown as "<null>" and can be named in
        // expected row lists.
        out << (v.isNull() ? QStringLiteral("<null>") : v.toString());
    }
    // Sorting makes the result independent of the form's current order. typedFilterRows sorts its
    // expected list the same way before comparing.
    out.sort();
    return out.join(QLatin1Char('|'));
}

// The guest list with a lookup column: the number each guest called from
// (TAPILOG.ARAYANNO by MID), as a descendant form declares one.
class TFMisafirArama : public TFStdDev
{
    Q_OBJECT
public:
    // Builds the form in code rather than from FORMLAR. ARAYAN is added on top of the three listed
    // columns, keyed by MID on both tables. typedFilterRows opens this class through the name
    // registered in initTestCase when a case types into Filter_ARAYAN.
    TFMisafirArama()
    {
        setWindowTitle(QStringLiteral("Misafir Aramaları"));
        master()->setETableName(QStringLiteral("MISAFIR"));
        master()->setEColumns(QStringLiteral("MID,AD,SOYAD"));
        master()->addLookupField(QStringLiteral("ARAYAN"), QStringLiteral("MID"),
                                 QStringLiteral("TAPILOG"), QStringLiteral("MID"),
                                 QStringLiteral("ARAYANNO"), QStringLiteral("Arayan No"));
    }
};

} // namespace

// Each private slot is a Qt Test function, and each *_data slot supplies its rows. The three owned
// members are rebuilt per test by start(), init() and cleanup().
class TstStdForm : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void filterToSql_data();
    void filterToSql();
    void filterRefusesInvalidValues_data();
    void filterRefusesInvalidValues();
    void typedFilterRows_data();
    void typedFilterRows();
    void typedInvalidValueRefused_data();
    void typedInvalidValueRefused();
    void groupTabSqlOnlyReads_data();
    void groupTabSqlOnlyReads();
    void maxRowsBelowOneListsAll_data();
    void maxRowsBelowOneListsAll();
    void sortingAndDateBar();
    void groupTabsAndCaptionTokens_data();
    void groupTabsAndCaptionTokens();
    void rightsEnableActions_data();
    void rightsEnableActions();
    void addEditCancelDelete_data();
    void addEditCancelDelete();
    void deletedGuestPutBackFromLog_data();
    void deletedGuestPutBackFromLog();
    void newFormRegisteredMaximised();
    void identityAndEmptyDateLeftOut();

private:
    // Returns false, rather than failing, so each test can wrap it in QVERIFY and stop at the
    // first failed seed statement.
    bool start(SqlEngine engine);
    TFStdDev* openGuests();
    // Filled by StartFormsOnDatabase and released by EndFormsOnDatabase together with m_main.
    std::unique_ptr<DataFixture> m_fx;
    std::unique_ptr<ScriptedUi> m_ui;
    std::unique_ptr<QMainWindow> m_main;
};

// Runs once for the whole run. Registering TFMisafirArama is what lets OpenForm build that class
// from its name string.
void TstStdForm::initTestCase()
{
    RegisterStandardForms();
    RegisterSecurityDialogs();
    RegisterFormClass(QStringLiteral("TFMisafirArama"), [] { return new TFMisafirArama; });
}

// A fresh ScriptedUi per test function keeps recorded texts and queued answers from leaking
// between tests. Rights checking is switched off, so only rightsEnableActions exercises it.
void TstStdForm::init()
{
    m_ui = std::make_unique<ScriptedUi>();
    Login() = LoginState();
    Login().rightsEnforced = false;
}

void TstStdForm::cleanup()
{
    // Qt runs this after every test function, even one that failed, so forms and the database are
    // closed before the next test builds its own.
    EndFormsOnDatabase(m_fx, m_main);
    m_ui.reset();
}

bool TstStdForm::start(SqlEngine engine)
{
    if (!StartFormsOnDatabase(engine, m_fx, m_main))
        return false;
    // Each surname targets one pattern case: a quote, a percent sign, a digit prefix shared with
    // "100%", an underscore next to a look-alike, brackets, a dotted and an undotted capital S,
    // and lowercase non-ASCII letters.
    const char* surnames[] = {"O'Brien", "100%",  "1000",  "a_b",   "axb",
                              "[x]",     "Şahin", "Sahin", "ığüşöç"};
    // MIDs follow array order, so O'Brien is 1, Şahin is 7 and Sahin is 8. The typedFilterRows
    // lookup cases rely on these numbers.
    int mid = 1;
    for (const char* s : surnames)
        if (!exec(QStringLiteral("INSERT INTO MISAFIR (MID,AD,SOYAD) VALUES (%1,%2,%3)")
                      .arg(QString::number(mid++), QuoteSql(QStringLiteral("Ali")),
                           QuoteSql(QString::fromUtf8(s)))))
            return false;
    // The numbers O'Brien, Şahin and Sahin called from.
    const char* calls[][2] = {{"1", "05321112233"}, {"7", "05329998877"}, {"8", "0212'5550000"}};
    // The third number holds a quote, which the "lookup quote" case filters on.
    for (const auto& c : calls)
        if (!exec(QStringLiteral("INSERT INTO TAPILOG (MID,ARAYANNO) VALUES (%1,%2)")
                      .arg(QString::fromLatin1(c[0]), QuoteSql(QString::fromLatin1(c[1])))))
            return false;
    // After the loop mid is 10, so this adds the tenth guest with AD 'Veli' and no SOYAD.
    return exec(QStringLiteral("INSERT INTO MISAFIR (MID,AD) VALUES (%1,'Veli')")
                    .arg(QString::number(mid)));
}

// Opens FMisafir in list mode. It returns null when the form did not open or is not a TFStdDev,
// which callers catch with QVERIFY.
TFStdDev* TstStdForm::openGuests()
{
    OpenFormByName(QStringLiteral("FMisafir"), OpenList, false);
    return qobject_cast<TFStdDev*>(FindOpenForm(QStringLiteral("FMisafir")));
}

void TstStdForm::filterToSql_data()
{
    // Each row gives a column, how its value is typed, what the user types and the exact fragment
    // expected, including its leading space.
    QTest::addColumn<QString>("field");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("sql");
    const int text = int(FilterValueKind::Text), num = int(FilterValueKind::Number),
              flt = int(FilterValueKind::Float), boo = int(FilterValueKind::Boolean),
              date = int(FilterValueKind::Date);
    // Plain text becomes a prefix match with % appended, unless the text already holds a %
    // wildcard, as in "own wildcard".
    QTest::newRow("prefix") << "SOYAD" << text << "ABC"
                            << " (SOYAD LIKE 'ABC%')";
    QTest::newRow("own wildcard") << "SOYAD" << text << "%BC%"
                                  << " (SOYAD LIKE '%BC%')";
    QTest::newRow("quote") << "SOYAD" << text << "O'Brien"
                           << " (SOYAD LIKE 'O''Brien%')";
    QTest::newRow("statement in text") << "SOYAD" << text << "x'); DROP TABLE MISAFIR; --"
                                       << " (SOYAD LIKE 'x''); DROP TABLE MISAFIR; --%')";
    // A lone "=" tests for NULL and a lone "<>" for NOT NULL. An operator followed by a value
    // compares exactly with no wildcard.
    QTest::newRow("null test") << "SOYAD" << text << "="
                               << " (SOYAD IS NULL)";
    QTest::newRow("not null") << "SOYAD" << text << "<>"
                              << " (SOYAD IS NOT NULL)";
    QTest::newRow("exact") << "SOYAD" << text << "<> Ali"
                           << " (SOYAD <> 'Ali')";
    // Whole numbers go out as quoted literals, while fractions go out bare. "12,5" reads the comma
    // as the decimal separator and "1e3" is written out as 1000.
    QTest::newRow("whole number") << "MID" << num << ">= 5"
                                  << " (MID >= '5')";
    QTest::newRow("number range") << "MID" << num << "2..4"
                                  << " (MID BETWEEN '2' AND '4')";
    QTest::newRow("fraction comma") << "GELIR" << flt << "12,5"
                                    << " (GELIR = 12.5)";
    QTest::newRow("whole number prefix") << "MID" << num << "12%"
                                         << " (MID LIKE '12%')";
    QTest::newRow("fraction exponent") << "GELIR" << flt << ">= 1e3"
                                       << " (GELIR >= 1000)";
    // Boolean text matches case-insensitively here: "True" maps to '-1' and "false" to '0'.
    QTest::newRow("boolean true") << "KARALISTE" << boo << "True"
                                  << " (KARALISTE = '-1')";
    QTest::newRow("boolean false") << "KARALISTE" << boo << "false"
                                   << " (KARALISTE = '0')";
    // Dates are typed day.month.year and written as year-month-day plus a midnight time. "a..b"
    // becomes BETWEEN for both dates and numbers.
    QTest::newRow("date") << "TARIH" << date << "> 01.02.2026"
                          << " (TARIH> '2026-02-01 00:00:00')";
    QTest::newRow("date range")
        << "TARIH" << date << "01.02.2026..03.02.2026"
        << " (TARIH BETWEEN '2026-02-01 00:00:00' AND '2026-02-03 00:00:00')";
    // Blank input must produce no SQL at all.
    QTest::newRow("blank") << "SOYAD" << text << "  "
                           << "";
}

void TstStdForm::filterToSql()
{
    QFETCH(QString, field);
    QFETCH(int, kind);
    QFETCH(QString, typed);
    QFETCH(QString, sql);
    FilterList list;
    FilterCriterion c;
    // When the parse refuses the text, the list stays empty, so GridFilterToSql is then expected
    // to return the empty string.
    if (ParseTypedCriterion(field, FilterValueKind(kind), typed, &c))
        list.items.append({c, nullptr});
    QCOMPARE(GridFilterToSql(list, SqlEngine::SQLite), sql);
}

// A value that is no date or number of its column is refused, naming the
// column: compared as text (or "nan" sent as NULL) it gave wrong rows.
void TstStdForm::filterRefusesInvalidValues_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("error");
    const int num = int(FilterValueKind::Number), flt = int(FilterValueKind::Float),
              date = int(FilterValueKind::Date), time = int(FilterValueKind::Time);
    // The error text is the column name followed by a fixed suffix. Times such as SAAT get the
    // same suffix as dates.
    const QString badDate = QStringLiteral(" : Tarihi Lütfen Tam Giriniz !");
    const QString badNumber = QStringLiteral(" : Sayıyı Lütfen Doğru Giriniz !");
    // February 31 does not exist, so this checks that the day is validated against its month and
    // not just its range.
    QTest::newRow("day past the month's end") << "TARIH" << date << "> 31.02.1970"
                                              << "TARIH" + badDate;
    QTest::newRow("no date") << "TARIH" << date << "dün"
                             << "TARIH" + badDate;
    QTest::newRow("range end no date") << "TARIH" << date << "01.02.2026..32.01.2026"
                                       << "TARIH" + badDate;
    QTest::newRow("no time") << "SAAT" << time << "25:99"
                             << "SAAT" + badDate;
    QTest::newRow("fraction nan") << "GELIR" << flt << "nan"
                                  << "GELIR" + badNumber;
    QTest::newRow("fraction inf") << "GELIR" << flt << "> inf"
                                  << "GELIR" + badNumber;
    QTest::newRow("fraction minus inf") << "GELIR" << flt << "<-inf"
                                        << "GELIR" + badNumber;
    QTest::newRow("fraction not a number") << "GELIR" << flt << "1 OR 1=1"
                                           << "GELIR" + badNumber;
    QTest::newRow("whole not a number") << "MID" << num << "abc"
                                        << "MID" + badNumber;
    QTest::newRow("whole range end not a number") << "MID" << num << "1..x"
                                                  << "MID" + badNumber;
    QTest::newRow("whole fraction") << "MID" << num << "= 1.5"
                                    << "MID" + badNumber;
}

void TstStdForm::filterRefusesInvalidValues()
{
    QFETCH(QString, field);
    QFETCH(int, kind);
    QFETCH(QString, typed);
    QFETCH(QString, error);
    FilterList list;
    FilterCriterion c;
    // These values must pass the parse step. The refusal is expected later, as a KjxError thrown
    // while the SQL is built.
    QVERIFY(ParseTypedCriterion(field, FilterValueKind(kind), typed, &c));
    list.items.append({c, nullptr});
    try {
        const QString sql = GridFilterToSql(list, SqlEngine::SQLite);
        // If SQL comes back instead, the test fails and shows the accepted statement.
        QFAIL(qPrintable(QStringLiteral("accepted as ") + sql));
    } catch (const KjxError& e) {
        QCOMPARE(e.text(), error);
    }
}

void TstStdForm::typedFilterRows_data()
{
    QTest::addColumn<SqlEngine>("engine");
    QTest::addColumn<QString>("ad");
    QTest::addColumn<QString>("soyad");
    QTest::addColumn<int>("join");
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("rows");
    QTest::addColumn<QString>("arayan");
    // One typed filter case, expanded below into one row per engine.
    struct Case
    {
        const char* name;
        const char* ad;
        const char* soyad;
        FilterList::Join join;
        const char* sql;
        const char* rows;
        // Typed into the lookup column of the caller's number (the guest
        // list with that column is opened for these rows).
        const char* arayan = nullptr;
    };
    const Case cases[] = {
        {"quote", "", "O'Brien", FilterList::And, " (SOYAD LIKE 'O''Brien%')", "O'Brien"},
        {"percent", "", "100%", FilterList::And, " (SOYAD LIKE '100%')", "100%|1000"},
        {"underscore is one letter", "", "a_b", FilterList::And, " (SOYAD LIKE 'a_b%')", "a_b|axb"},
        {"brackets", "", "[x]", FilterList::And, " (SOYAD LIKE '[x]%')", "[x]"},
        {"Turkish letters", "", "Şah", FilterList::And, " (SOYAD LIKE 'Şah%')", "Şahin"},
        {"lower Turkish letters", "", "ığü", FilterList::And, " (SOYAD LIKE 'ığü%')", "ığüşöç"},
        {"statement", "", "'; DELETE FROM MISAFIR; --", FilterList::And,
         " (SOYAD LIKE '''; DELETE FROM MISAFIR; --%')", ""},
        {"null", "", "=", FilterList::And, " (SOYAD IS NULL)", "<null>"},
        {"two columns", "Ve", "=", FilterList::And, " (AD LIKE 'Ve%') AND  (SOYAD IS NULL)",
         "<null>"},
        {"or", "Ve", "Şah", FilterList::Or, " (AD LIKE 'Ve%') OR  (SOYAD LIKE 'Şah%')",
         "<null>|Şahin"},
        {"not and", "Ali", "1", FilterList::NotAnd,
         "NOT ( (AD LIKE 'Ali%') AND  (SOYAD LIKE '1%'))",
         "<null>|O'Brien|[x]|a_b|axb|ığüşöç|Sahin|Şahin"},
        {"lookup prefix", "", "", FilterList::And,
         "(MID IN (SELECT MID FROM TAPILOG WHERE  (ARAYANNO LIKE '0532%') )) ", "O'Brien|Şahin",
         "0532"},
        {"lookup quote", "", "", FilterList::And,
         "(MID IN (SELECT MID FROM TAPILOG WHERE  (ARAYANNO LIKE '0212''5%') )) ", "Sahin",
         "0212'5"},
        {"lookup wildcard", "", "", FilterList::And,
         "(MID IN (SELECT MID FROM TAPILOG WHERE  (ARAYANNO LIKE '%887%') )) ", "Şahin", "%887%"},
        {"lookup statement", "", "", FilterList::And,
         "(MID IN (SELECT MID FROM TAPILOG WHERE  (ARAYANNO LIKE '''); DELETE FROM TAPILOG; "
         "--%') )) ",
         "", "'); DELETE FROM TAPILOG; --"},
        {"lookup exact", "", "", FilterList::And,
         "(MID IN (SELECT MID FROM TAPILOG WHERE  (ARAYANNO <> '05321112233') )) ", "Sahin|Şahin",
         "<> 05321112233"},
        {"lookup null tests the key", "", "", FilterList::And, " (MID IS NULL)", "", "="},
        {"lookup and surname", "", "Şah", FilterList::And,
         " (SOYAD LIKE 'Şah%') AND (MID IN (SELECT MID FROM TAPILOG WHERE  (ARAYANNO LIKE "
         "'0532%') )) ",
         "Şahin", "0532"},
    };
    // Every case runs on both engines, and each row name starts with the engine so failures are
    // easy to tell apart.
    for (SqlEngine e : {SqlEngine::SQLite, SqlEngine::PostgreSQL})
        for (const Case& c : cases)
            QTest::addRow("%s %s", e == SqlEngine::SQLite ? "sqlite" : "postgresql", c.name)
                << e << QString::fromUtf8(c.ad) << QString::fromUtf8(c.soyad) << int(c.join)
                << QString::fromUtf8(c.sql) << QString::fromUtf8(c.rows)
                << (c.arayan ? QString::fromUtf8(c.arayan) : QString());
}

void TstStdForm::typedFilterRows()
{
    QFETCH(SqlEngine, engine);
    QFETCH(QString, ad);
    QFETCH(QString, soyad);
    QFETCH(int, join);
    QFETCH(QString, sql);
    QFETCH(QString, rows);
    QFETCH(QString, arayan);
    // Skips the row when no PostgreSQL server is configured, instead of failing it.
    if (engine == SqlEngine::PostgreSQL)
        KJX_REQUIRE_PG_OR_SKIP();
    QVERIFY(start(engine));
    TFStdDev* form = nullptr;
    if (arayan.isEmpty()) {
        form = openGuests();
    } else {
        QPointer<QWidget> ref;
        OpenForm(QStringLiteral("TFMisafirArama"), &ref, OpenList, false, QString());
        form = qobject_cast<TFStdDev*>(ref.data());
    }
    QVERIFY(form);
    // Unfiltered, the list is capped at 1000 rows. A filter clears the cap (checked below) and
    // clearing the filter restores it.
    QCOMPARE(form->master()->eTop(), QStringLiteral("1000"));
    if (!arayan.isEmpty()) {
        // The lookup column shows the other table's value.
        QVERIFY(form->master()->locate(QStringLiteral("MID"), 7));
        QCOMPARE(form->master()->fieldByName(QStringLiteral("ARAYAN"))->asString(),
                 QStringLiteral("05329998877"));
        QLineEdit* lookupEdit = form->findChild<QLineEdit*>(QStringLiteral("Filter_ARAYAN"));
        QVERIFY(lookupEdit);
        lookupEdit->setText(arayan);
    }
    // Typed into the filter row's editors, applied by Enter.
    form->setFilterJoin(FilterList::Join(join));
    QLineEdit* adEdit = form->findChild<QLineEdit*>(QStringLiteral("Filter_AD"));
    QLineEdit* soyadEdit = form->findChild<QLineEdit*>(QStringLiteral("Filter_SOYAD"));
    QVERIFY(adEdit && soyadEdit);
    adEdit->setText(ad);
    soyadEdit->setText(soyad);
    // Enter in one editor applies the whole filter row, including AD and any ARAYAN text already
    // set.
    QTest::keyClick(soyadEdit, Qt::Key_Return);
    QCOMPARE(form->gridFilterSql(), sql);
    QVERIFY(m_ui->texts(QStringLiteral("error")).isEmpty());
    QCOMPARE(form->master()->eTop(), QString());
    // An empty expectation must become an empty list, because splitting an empty string would give
    // one empty item.
    QStringList expected = rows.isEmpty() ? QStringList() : rows.split(QLatin1Char('|'));
    expected.sort();
    QCOMPARE(listedSurnames(form), expected.join(QLatin1Char('|')));
    // Clearing the filter brings the top count back.
    const QRegularExpression filterEdits(QStringLiteral("^Filter_"));
    // Clears every filter editor by object name, including Filter_ARAYAN, so that no criterion is
    // left behind.
    for (QLineEdit* e : form->findChildren<QLineEdit*>(filterEdits))
        e->clear();
    QTest::keyClick(soyadEdit, Qt::Key_Return);
    QCOMPARE(form->gridFilterSql(), QString());
    QCOMPARE(form->master()->eTop(), QStringLiteral("1000"));
    // The counts show that no typed statement ran: still 10 guests and 3 calls.
    QCOMPARE(scalarText(QStringLiteral("SELECT COUNT(*) FROM MISAFIR")), QStringLiteral("10"));
    QCOMPARE(scalarText(QStringLiteral("SELECT COUNT(*) FROM TAPILOG")), QStringLiteral("3"));
}

// Typed into the call list's filter row: the form says which column is
// wrong and keeps the rows it showed.
void TstStdForm::typedInvalidValueRefused_data()
{
    QTest::addColumn<SqlEngine>("engine");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("error");
    // The call list's TARIH and MID columns each get one refused value per engine.
    for (SqlEngine e : {SqlEngine::SQLite, SqlEngine::PostgreSQL}) {
        const char* name = e == SqlEngine::SQLite ? "sqlite" : "postgresql";
        QTest::addRow("%s date", name) << e << "TARIH"
                                       << "> 31.02.1970"
                                       << "TARIH : Tarihi Lütfen Tam Giriniz !";
        QTest::addRow("%s number", name) << e << "MID"
                                         << "nan"
                                         << "MID : Sayıyı Lütfen Doğru Giriniz !";
    }
}

void TstStdForm::typedInvalidValueRefused()
{
    QFETCH(SqlEngine, engine);
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QFETCH(QString, error);
    if (engine == SqlEngine::PostgreSQL)
        KJX_REQUIRE_PG_OR_SKIP();
    QVERIFY(start(engine));
    OpenFormByName(QStringLiteral("FTapiLog"), OpenList, false);
    auto* calls = qobject_cast<TFStdDev*>(FindOpenForm(QStringLiteral("FTapiLog")));
    QVERIFY(calls);
    // All three seeded calls are listed before typing. After the refusal the count must still be
    // 3, with no filter SQL stored and exactly one error shown.
    calls->master()->fetchAll();
    QCOMPARE(calls->master()->fetchedCount(), 3);
    QLineEdit* edit = calls->findChild<QLineEdit*>(QStringLiteral("Filter_") + field);
    QVERIFY(edit);
    edit->setText(typed);
    QTest::keyClick(edit, Qt::Key_Return);
    QCOMPARE(m_ui->texts(QStringLiteral("error")), QStringList{error});
    QCOMPARE(calls->gridFilterSql(), QString());
    calls->master()->fetchAll();
    QCOMPARE(calls->master()->fetchedCount(), 3);
}

// The group tabs' SQL is stored in the registry, which any editor of it may
// change: it reads, or the form says why and opens without those tabs.
void TstStdForm::groupTabSqlOnlyReads_data()
{
    QTest::addColumn<SqlEngine>("engine");
    QTest::addColumn<QString>("tabSql");
    QTest::addColumn<QStringList>("tabs");
    for (SqlEngine e : {SqlEngine::SQLite, SqlEngine::PostgreSQL}) {
        const char* name = e == SqlEngine::SQLite ? "sqlite" : "postgresql";
        // A lowercase SELECT is accepted. The tabs are "&0 HEPSI" followed by one tab per distinct
        // number in query order; '0212…' comes first because '1' sorts before '5'.
        QTest::addRow("%s lower-case select", name)
            << e << "select distinct ARAYANNO from TAPILOG order by ARAYANNO"
            << QStringList{"&0 HEPSI", "&1 0212'5550000", "&2 05321112233", "&3 05329998877"};
        QTest::addRow("%s delete", name) << e << "DELETE FROM TAPILOG" << QStringList();
        // The write sits behind a WITH prefix, so checking only the first keyword would not refuse
        // it.
        QTest::addRow("%s write behind a common table expression", name)
            << e << "WITH X AS (SELECT 1 AS A) DELETE FROM TAPILOG" << QStringList();
    }
}

void TstStdForm::groupTabSqlOnlyReads()
{
    QFETCH(SqlEngine, engine);
    QFETCH(QString, tabSql);
    QFETCH(QStringList, tabs);
    if (engine == SqlEngine::PostgreSQL)
        KJX_REQUIRE_PG_OR_SKIP();
    QVERIFY(start(engine));
    // The tab column and query are stored in the form's FORMLAR row before the form opens.
    QVERIFY(exec(QStringLiteral("UPDATE FORMLAR SET TABALAN='ARAYANNO', TABSQL=%1 WHERE "
                                "FORMADI='FTapiLog'")
                     .arg(QuoteSql(tabSql))));
    OpenFormByName(QStringLiteral("FTapiLog"), OpenList, false);
    auto* calls = qobject_cast<TFStdDev*>(FindOpenForm(QStringLiteral("FTapiLog")));
    QVERIFY(calls);
    // The TAPILOG count staying at 3 shows that the refused statement never ran.
    QCOMPARE(scalarText(QStringLiteral("SELECT COUNT(*) FROM TAPILOG")), QStringLiteral("3"));
    auto* bar = calls->findChild<QTabBar*>(QStringLiteral("TabG"));
    QVERIFY(bar);
    QStringList shownTabs;
    for (int i = 0; i < bar->count(); ++i)
        shownTabs << bar->tabText(i);
    QCOMPARE(shownTabs, tabs);
    // The explanatory message must appear exactly when no tabs were built.
    bool told = false;
    for (const ScriptedUi::Shown& s : m_ui->shown)
        told |= s.text.contains(QStringLiteral("Sadece okuyan tek bir SELECT sorgusu"));
    QCOMPARE(told, tabs.isEmpty());
}

// MAXKAYIT below 1 means no limit (TOP 0 listed nothing); the value goes
// into the statement only as a number.
void TstStdForm::maxRowsBelowOneListsAll_data()
{
    QTest::addColumn<QString>("maxRows");
    QTest::addColumn<QString>("top");
    QTest::addColumn<int>("listed");
    // A positive MAXKAYIT becomes the cap and limits the fetch to 2 rows. Zero, negative and NULL
    // give no cap, so all 10 guests are listed.
    QTest::newRow("two") << "2"
                         << "2" << 2;
    QTest::newRow("zero") << "0"
                          << "" << 10;
    QTest::newRow("negative") << "-5"
                              << "" << 10;
    QTest::newRow("none") << "NULL"
                          << "" << 10;
}

void TstStdForm::maxRowsBelowOneListsAll()
{
    QFETCH(QString, maxRows);
    QFETCH(QString, top);
    QFETCH(int, listed);
    QVERIFY(start(SqlEngine::SQLite));
    // The value is spliced in unquoted, so the "NULL" row stores an SQL NULL.
    QVERIFY(exec(
        QStringLiteral("UPDATE FORMLAR SET MAXKAYIT=%1 WHERE FORMADI='FMisafir'").arg(maxRows)));
    TFStdDev* form = openGuests();
    QVERIFY(form);
    QCOMPARE(form->master()->eTop(), top);
    form->master()->fetchAll();
    QCOMPARE(form->master()->fetchedCount(), listed);
    QVERIFY(m_ui->texts(QStringLiteral("error")).isEmpty());
}

void TstStdForm::sortingAndDateBar()
{
    QVERIFY(start(SqlEngine::SQLite));
    TFStdDev* form = openGuests();
    QVERIFY(form);
    QTableView* grid = form->listView();
    auto* model = grid->model();
    int col = -1;
    // Finds the SOYAD column by the field name in the header data at Qt::UserRole + 2, rather than
    // by its position.
    for (int c = 0; c < model->columnCount(); ++c)
        if (model->headerData(c, Qt::Horizontal, Qt::UserRole + 2).toString() ==
            QLatin1String("SOYAD"))
            col = c;
    QVERIFY(col >= 0);
    // Clicks on the header section.
    QHeaderView* h = grid->horizontalHeader();
    // The click lands at the middle of the section. The first click sorts ascending and the second
    // switches to DESC.
    const QPoint at(h->sectionViewportPosition(col) + h->sectionSize(col) / 2, h->height() / 2);
    QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, at);
    QCOMPARE(form->master()->eOrder(), QStringLiteral("SOYAD"));
    QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, at);
    QCOMPARE(form->master()->eOrder(), QStringLiteral("SOYAD DESC"));
    // Under SQLite's byte comparison of UTF-8 text, Ş encodes above ı and every ASCII letter, so
    // Şahin is first when descending. The null SOYAD sorts last in DESC.
    form->master()->first();
    QCOMPARE(form->master()->fieldByName(QStringLiteral("SOYAD"))->asString(),
             QStringLiteral("Şahin"));

    // The call list's date bar on TARIH.
    const QDate day = QDate::currentDate().addDays(-10);
    for (int i = 0; i < 3; ++i)
        QVERIFY(exec(
            QStringLiteral("INSERT INTO TAPILOG (TARIH,ARAYANNO) VALUES (%1,'%2')")
                .arg(SqlDateLiteral(SqlEngine::SQLite, QDateTime(day.addDays(i), QTime(13, 30))),
                     QString::number(i))));
    OpenFormByName(QStringLiteral("FTapiLog"), OpenList, false);
    auto* calls = qobject_cast<TFStdDev*>(FindOpenForm(QStringLiteral("FTapiLog")));
    QVERIFY(calls);
    QVERIFY(calls->findChild<QWidget*>(QStringLiteral("PStdT"))->isVisible());
    // The range runs from day+1 to day+2. Since the first added call lies before the start, a
    // count of 2 needs the end day's 13:30 call included.
    calls->setDateRange(day.addDays(1), day.addDays(2));
    calls->trigger(QStringLiteral("AFilitre"));
    QVERIFY(calls->dateClause().startsWith(QStringLiteral("(TARIH BETWEEN ")));
    calls->master()->fetchAll();
    QCOMPARE(calls->master()->fetchedCount(), 2);
}

void TstStdForm::groupTabsAndCaptionTokens_data()
{
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("clause");
    // The text before a single colon becomes a quoted value, while a double colon writes it as a
    // bare number.
    QTest::newRow("quoted") << "&2 B: Bravo"
                            << "KOD"
                            << "KOD='B'";
    QTest::newRow("number") << "&3 5:: Five"
                            << "KOD"
                            << "KOD=5";
    // "&0 HEPSI" gives no clause, so that tab lists everything.
    QTest::newRow("all") << "&0 HEPSI"
                         << "KOD"
                         << "";
    // A caption with no blank is used whole as a quoted value.
    QTest::newRow("no blank") << "Bravo"
                              << "KOD"
                              << "KOD='Bravo'";
    // Text before "::" that is no number is still quoted, so it cannot become part of the
    // condition.
    QTest::newRow("unquoted text is quoted") << "&4 1 OR 1=1:: x"
                                             << "KOD"
                                             << "KOD='1 OR 1=1'";
    // A day.month.year caption is written as a date with midnight time.
    QTest::newRow("date") << "&1 05.02.2026"
                          << "TARIH"
                          << "TARIH='2026-02-05 00:00:00'";
}

void TstStdForm::groupTabsAndCaptionTokens()
{
    QFETCH(QString, caption);
    QFETCH(QString, field);
    QFETCH(QString, clause);
    // The tab clause is checked on its own first, without a database.
    QCOMPARE(TFStdDev::GroupTabClause(caption, field, SqlEngine::SQLite), clause);

    TDDSet ds;
    ds.setCommandText(QStringLiteral("SELECT 7 AS KODU, 'Ali' AS ADI"));
    // The dataset is opened only after start() has set up the database.
    QVERIFY(start(SqlEngine::SQLite));
    ds.open();
    // Each :NAME token is replaced by that field's value on the current row. An unknown name
    // becomes an empty string, which leaves the double space in the second case.
    QCOMPARE(TFStdDev::ReplaceCaptionTokens(QStringLiteral("Detay :KODU / :ADI"), &ds),
             QStringLiteral("Detay 7 / Ali"));
    QCOMPARE(TFStdDev::ReplaceCaptionTokens(QStringLiteral("Detay :YOK / :ADI"), &ds),
             QStringLiteral("Detay  / Ali"));
}

void TstStdForm::rightsEnableActions_data()
{
    QTest::addColumn<SqlEngine>("engine");
    QTest::addColumn<QString>("userd");
    QTest::addColumn<int>("level");
    QTest::addColumn<QString>("enabled");
    for (SqlEngine e : {SqlEngine::SQLite, SqlEngine::PostgreSQL}) {
        const char* n = e == SqlEngine::SQLite ? "sqlite" : "postgresql";
        // With no USERD row, level alone decides: 2 allows add, select and copy; 3 adds edit; 4
        // adds delete.
        QTest::addRow("%s level 2", n) << e << "" << 2 << "AEkle,ASec,ACogalt";
        QTest::addRow("%s level 3", n) << e << "" << 3 << "AEkle,AYenile,ASec,ACogalt";
        QTest::addRow("%s level 4", n) << e << "" << 4 << "AEkle,AYenile,ASil,ASec,ACogalt";
        // A USERD row overrides the level. Its values follow the INSERT column order LISTE, EKLE,
        // YENILE, SIL, SEC, COGALT, YAZDIR, RAPOR, DETAY; here only SIL is granted, even at level
        // 7.
        QTest::addRow("%s USERD delete only at level 7", n)
            << e << "1,0,0,1,0,0,0,0,0" << 7 << "ASil";
        // -1 also counts as granted, so add and edit are enabled at level 1, below the thresholds
        // above.
        QTest::addRow("%s USERD -1 add and edit at level 1", n)
            << e << "1,-1,-1,0,0,0,0,0,0" << 1 << "AEkle,AYenile";
    }
}

void TstStdForm::rightsEnableActions()
{
    QFETCH(SqlEngine, engine);
    QFETCH(QString, userd);
    QFETCH(int, level);
    QFETCH(QString, enabled);
    if (engine == SqlEngine::PostgreSQL)
        KJX_REQUIRE_PG_OR_SKIP();
    QVERIFY(start(engine));
    if (!userd.isEmpty())
        QVERIFY(exec(QStringLiteral("INSERT INTO USERD (KODU,FORM,LISTE,EKLE,YENILE,SIL,SEC,"
                                    "COGALT,YAZDIR,RAPOR,DETAY) VALUES ('G','Misafir Listesi',") +
                     userd + QLatin1Char(')')));
    // Rights are switched on and set after start() and before the form opens, since the actions
    // are checked on the freshly opened form.
    Login().rightsEnforced = true;
    Login().rightsCode = QStringLiteral("G");
    Login().level = level;
    TFStdDev* form = openGuests();
    QVERIFY(form);
    QStringList on;
    // The fixed action order makes the joined string comparable to the expected text.
    for (const char* a : {"AEkle", "AYenile", "ASil", "ASec", "ACogalt"})
        if (form->action(QString::fromLatin1(a))->isEnabled())
            on << QString::fromLatin1(a);
    QCOMPARE(on.join(QLatin1Char(',')), enabled);
}

void TstStdForm::addEditCancelDelete_data()
{
    QTest::addColumn<SqlEngine>("engine");
    QTest::newRow("sqlite") << SqlEngine::SQLite;
    QTest::newRow("postgresql") << SqlEngine::PostgreSQL;
}

void TstStdForm::addEditCancelDelete()
{
    QFETCH(SqlEngine, engine);
    if (engine == SqlEngine::PostgreSQL)
        KJX_REQUIRE_PG_OR_SKIP();
    QVERIFY(start(engine));
    TFStdDev* form = openGuests();
    QVERIFY(form);
    QTabWidget* pc = form->pages();
    // TSG is the list page and TSR the record page. The checks below follow which page is current
    // after each action.
    QWidget* list = pc->findChild<QWidget*>(QStringLiteral("TSG"));
    QWidget* record = pc->findChild<QWidget*>(QStringLiteral("TSR"));
    QVERIFY(list && record);

    // Add: the record page's editors, then save back to the list.
    form->trigger(QStringLiteral("AEkle"));
    QCOMPARE(pc->currentWidget(), record);
    QCOMPARE(form->master()->state(), TDDSet::State::Insert);
    auto* adEdit = form->findChild<QLineEdit*>(QStringLiteral("EAD"));
    auto* soyadEdit = form->findChild<QLineEdit*>(QStringLiteral("ESOYAD"));
    QVERIFY(adEdit && soyadEdit);
    QTest::keyClicks(adEdit, QStringLiteral("Zeynep"));
    QTest::keyClicks(soyadEdit, QStringLiteral("Çelik"));
    form->trigger(QStringLiteral("AKaydet"));
    QCOMPARE(pc->currentWidget(), list);
    QCOMPARE(scalarText(QStringLiteral("SELECT SOYAD FROM MISAFIR WHERE AD='Zeynep'")),
             QStringLiteral("Çelik"));

    // Edit then cancel: asked, nothing stored.
    QVERIFY(form->master()->locate(QStringLiteral("AD"), QStringLiteral("Zeynep")));
    form->trigger(QStringLiteral("AYenile"));
    QCOMPARE(pc->currentWidget(), record);
    soyadEdit->selectAll();
    QTest::keyClicks(soyadEdit, QStringLiteral("Kaya"));
    // The queued true answers the cancel confirmation. Without it the edit would not be abandoned.
    m_ui->formAnswers.enqueue(true);
    form->trigger(QStringLiteral("AVazgec"));
    QCOMPARE(form->master()->state(), TDDSet::State::Browse);
    QCOMPARE(pc->currentWidget(), list);
    QCOMPARE(scalarText(QStringLiteral("SELECT SOYAD FROM MISAFIR WHERE AD='Zeynep'")),
             QStringLiteral("Çelik"));

    // Edit and save.
    form->trigger(QStringLiteral("AYenile"));
    soyadEdit->selectAll();
    QTest::keyClicks(soyadEdit, QStringLiteral("Kaya"));
    form->trigger(QStringLiteral("AKaydet"));
    QCOMPARE(scalarText(QStringLiteral("SELECT SOYAD FROM MISAFIR WHERE AD='Zeynep'")),
             QStringLiteral("Kaya"));

    // Copy: a new row with the values but not the key.
    form->trigger(QStringLiteral("ACogalt"));
    QCOMPARE(form->master()->state(), TDDSet::State::Insert);
    QCOMPARE(form->master()->fieldByName(QStringLiteral("SOYAD"))->asString(),
             QStringLiteral("Kaya"));
    form->trigger(QStringLiteral("AKaydet"));
    QCOMPARE(scalarText(QStringLiteral("SELECT COUNT(*) FROM MISAFIR WHERE AD='Zeynep'")),
             QStringLiteral("2"));

    // Delete, answered no, then yes.
    QVERIFY(form->master()->locate(QStringLiteral("AD"), QStringLiteral("Zeynep")));
    // The answer queue is empty here, so the delete confirmation is declined and both rows stay.
    // The queued true on the next delete removes one row.
    form->trigger(QStringLiteral("ASil"));
    QCOMPARE(scalarText(QStringLiteral("SELECT COUNT(*) FROM MISAFIR WHERE AD='Zeynep'")),
             QStringLiteral("2"));
    m_ui->formAnswers.enqueue(true);
    form->trigger(QStringLiteral("ASil"));
    QCOMPARE(scalarText(QStringLiteral("SELECT COUNT(*) FROM MISAFIR WHERE AD='Zeynep'")),
             QStringLiteral("1"));
    QVERIFY(m_ui->texts(QStringLiteral("error")).isEmpty());
}

void TstStdForm::deletedGuestPutBackFromLog_data()
{
    // Runs the same two engine rows as addEditCancelDelete.
    addEditCancelDelete_data();
}

void TstStdForm::deletedGuestPutBackFromLog()
{
    QFETCH(SqlEngine, engine);
    if (engine == SqlEngine::PostgreSQL)
        KJX_REQUIRE_PG_OR_SKIP();
    QVERIFY(start(engine));
    FSDM->DB->setEUserCode(QStringLiteral("S (test)"));
    // Non-text columns are filled so that the restore must bring back a fraction, a date and a
    // flag, not just text.
    QVERIFY(exec(QStringLiteral("UPDATE MISAFIR SET GELIR=12.5, DOGUMTARIHI=%1, KARALISTE=1 "
                                "WHERE SOYAD='Şahin'")
                     .arg(SqlDateLiteral(engine, QDate(1980, 5, 17)))));
    TFStdDev* form = openGuests();
    QVERIFY(form);
    QVERIFY(form->master()->locate(QStringLiteral("SOYAD"), QStringLiteral("Şahin")));
    // MID is read from the located row, so the check does not rely on the seeding order.
    const QString mid = form->master()->fieldByName(QStringLiteral("MID"))->asString();
    m_ui->formAnswers.enqueue(true);
    form->trigger(QStringLiteral("ASil"));
    QCOMPARE(scalarText(QStringLiteral("SELECT COUNT(*) FROM MISAFIR WHERE MID=") + mid),
             QStringLiteral("0"));

    // The log viewer on that record's history; only the deleted row's log
    // row puts it back.
    QPointer<QWidget> ref;
    // The log viewer opens filtered to this record's history in MISAFIR.
    OpenForm(QStringLiteral("TFLog"), &ref, OpenList, false,
             RecordHistoryFilter(QStringLiteral("MISAFIR"), mid));
    auto* log = qobject_cast<TFLog*>(ref.data());
    QVERIFY(log);
    // The log viewer does not offer the add action.
    QVERIFY(!log->action(QStringLiteral("AEkle"))->isVisible());
    // AGeriAl acts on the current log row, so the row for the SIL operation is located first.
    QVERIFY(log->master()->locate(QStringLiteral("ISLEM"), QStringLiteral("SIL")));
    log->trigger(QStringLiteral("AGeriAl"));
    // On failure the message shows every recorded form and error text.
    QVERIFY2(m_ui->texts(QStringLiteral("form"))
                 .contains(QStringLiteral("Silinen kayıt tabloya tekrar eklendi.")),
             qPrintable(m_ui->texts(QStringLiteral("form")).join('\n') +
                        m_ui->texts(QStringLiteral("error")).join('\n')));
    QCOMPARE(scalarText(QStringLiteral("SELECT SOYAD FROM MISAFIR WHERE MID=") + mid),
             QStringLiteral("Şahin"));
    // GELIR is compared as a number, because drivers may format 12.5 differently as text.
    QCOMPARE(scalarText(QStringLiteral("SELECT GELIR FROM MISAFIR WHERE MID=") + mid).toDouble(),
             12.5);
    // Only the date part is checked, because the stored text may carry a time part.
    QVERIFY(scalarText(QStringLiteral("SELECT DOGUMTARIHI FROM MISAFIR WHERE MID=") + mid)
                .startsWith(QStringLiteral("1980-05-17")));
}

// Shows a form whose name has no FORMLAR row yet. Showing it adds the row with its table and
// window state, which a second form of the same name then reads back.
void TstStdForm::newFormRegisteredMaximised()
{
    QVERIFY(start(SqlEngine::SQLite));
    {
        TFStdDev form;
        form.setObjectName(QStringLiteral("FYeniForm"));
        form.setWindowTitle(QStringLiteral("Yeni Form"));
        form.master()->setETableName(QStringLiteral("MISAFIR"));
        form.setWindowState(Qt::WindowMaximized);
        form.show();
        QCOMPARE(scalarText(QStringLiteral("SELECT WSTATE FROM FORMLAR WHERE FORMADI='FYeniForm'")),
                 QStringLiteral("2"));
        QCOMPARE(
            scalarText(QStringLiteral("SELECT ETABLENAME FROM FORMLAR WHERE FORMADI='FYeniForm'")),
            QStringLiteral("MISAFIR"));
    }
    TFStdDev again;
    again.setObjectName(QStringLiteral("FYeniForm"));
    again.setWindowTitle(QStringLiteral("Yeni Form"));
    again.master()->setETableName(QStringLiteral("MISAFIR"));
    again.show();
    // The second form never asks for maximised itself, so the flag can only come from the stored
    // WSTATE.
    QVERIFY(again.windowState() & Qt::WindowMaximized);
}

void TstStdForm::identityAndEmptyDateLeftOut()
{
    QVERIFY(start(SqlEngine::SQLite));
    TDDSet table;
    // An empty result still provides the table's fields, which DeletedRecordInsert compares
    // against the names in the text.
    table.setCommandText(QStringLiteral("SELECT TOP 0 * FROM TAPILOG"));
    table.open();
    // Each "NAME : value" line ends with \r. ID is left out and so are YOKALAN and the empty
    // ICHAT. TARIH keeps only '13:45:00', and the quote in ARAYANNO is doubled.
    const QString content = QStringLiteral("ID          : 5\r"
                                           "TARIH       : 30.12.1899 13:45:00\r"
                                           "ARAYANNO    : 0'532\r"
                                           "YOKALAN     : x\r"
                                           "ICHAT       : \r");
    QCOMPARE(
        DeletedRecordInsert(QStringLiteral("TAPILOG"), table, content),
        QStringLiteral(" INSERT INTO TAPILOG([TARIH],[ARAYANNO]) VALUES ('13:45:00','0''532') "));
}

// Creates the application object Qt Test needs for widgets, then runs every slot and data row of
// TstStdForm.
QTEST_MAIN(TstStdForm)
#include "tst_stdform.moc"
