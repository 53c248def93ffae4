// Turkish text is ordered and matched as the hotel's SQL Server does it,
// on the desktop database and on PostgreSQL, through the program's own
// statements only.

#include "DataFixture.h"
#include "DbProbe.h"
#include "ScriptedUi.h"
#include "SqlLiterals.h"
#include "TDDSet.h"
#include "TFSDM.h"
#include "TField.h"
#include "TestDatabases.h"
#include "TurkishOrder.h"
#include "TurkishText.h"

#include <QtTest>

#include <tuple>

#include <sqlite3.h>

namespace {

// Surnames in Turkish alphabetical order (case aside).
const QStringList kOrdered = {
    QStringLiteral("Aydın"),  QStringLiteral("Çelik"), QStringLiteral("Doğan"),
    QStringLiteral("Güneş"),  QStringLiteral("Işık"),  QStringLiteral("İbrahim"),
    QStringLiteral("ince"),   QStringLiteral("Kılıç"), QStringLiteral("Koç"),
    QStringLiteral("Öztürk"), QStringLiteral("Sarı"),  QStringLiteral("Şahin"),
    QStringLiteral("şen"),    QStringLiteral("Uçar"),  QStringLiteral("Ünal"),
    QStringLiteral("Yılmaz"), QStringLiteral("Zengin")};

// Takes the list by value, so the caller's list is left as it was and a reversed copy is returned.
// It serves both to insert the surnames backwards and as the expected result of descending orders.
QStringList reversed(QStringList l)
{
    std::reverse(l.begin(), l.end());
    return l;
}

// Adds one data row per engine. The engine is carried as an int, and each test function turns it
// back into SqlEngine.
void addEngines()
{
    QTest::addColumn<int>("engine");
    QTest::newRow("sqlite") << int(SqlEngine::SQLite);
    QTest::newRow("postgresql") << int(SqlEngine::PostgreSQL);
}

// A fresh database whose MISAFIR holds the surnames, inserted out of order.
struct Guests
{
    explicit Guests(SqlEngine engine) : fx(engine) {}
    DataFixture fx;
    ScriptedUi ui;
    // Returns false if the fixture is unusable or the shared module does not start; otherwise
    // every surname is inserted through FSDM's connection. Inserting in reverse means an engine
    // that simply returned rows in insertion order would fail each ascending check rather than
    // pass by chance.
    bool start()
    {
        if (!fx.ok() || !fx.startSharedModule())
            return false;
        // Pre-incremented, so the rows get MID 101 for Zengin up to 117 for Aydın. Every test
        // filters with MID>100 to look at these rows.
        int mid = 100;
        for (const QString& name : reversed(kOrdered))
            execOrFail(FSDM->DB, QStringLiteral("INSERT INTO MISAFIR (MID,AD,SOYAD) VALUES "
                                                "(%1,'x',%2)")
                                     .arg(++mid)
                                     .arg(QuoteSql(name)));
        return true;
    }
    // Opens a list on MISAFIR with only MID and SOYAD, so TDDSet composes the statement from the
    // order and filter. Returns the surnames in the order the rows arrive.
    QStringList surnames(const QString& order, const QString& filter = QString())
    {
        TDDSet list;
        list.setETableName(QStringLiteral("MISAFIR"));
        list.setEColumns(QStringLiteral("MID,SOYAD"));
        list.setEOrder(order);
        list.setEFilter(filter);
        list.open();
        QStringList out;
        for (list.first(); !list.eof(); list.next())
            out << list.fieldByName(QStringLiteral("SOYAD"))->asString();
        return out;
    }
};

} // namespace

class TstTurkishText : public QObject
{
    Q_OBJECT

private slots:
    void listsOrderTheTurkishWay_data();
    void listsOrderTheTurkishWay();
    void reportStatementsOrderTheTurkishWay_data();
    void reportStatementsOrderTheTurkishWay();
    void typedTextMatchesWhateverTheCase_data();
    void typedTextMatchesWhateverTheCase();
    void inMemorySortIsTurkish();
    void schemaStaysPlainForOtherClients();
    void compareTurkish_data();
    void compareTurkish();
};

void TstTurkishText::listsOrderTheTurkishWay_data()
{
    addEngines();
}

void TstTurkishText::listsOrderTheTurkishWay()
{
    QFETCH(int, engine);
    Guests g{SqlEngine(engine)};
    KJX_FIXTURE_OR_SKIP(g.fx);
    QVERIFY(g.start());
    // Ascending on SOYAD must give exactly kOrdered, with pairs such as ı/i and ş/s in their
    // Turkish places.
    QCOMPARE(g.surnames(QStringLiteral("SOYAD"), QStringLiteral("MID>100")), kOrdered);
    // The bracketed name with DESC must give the exact reverse. In the third check MID DESC
    // decides alone: Aydın has MID 117 and Zengin 101, so descending numbers already give kOrdered
    // and SOYAD never breaks a tie.
    QCOMPARE(g.surnames(QStringLiteral("[SOYAD] DESC"), QStringLiteral("MID>100")),
             reversed(kOrdered));
    // A number column orders as numbers (no collation meets it).
    QCOMPARE(g.surnames(QStringLiteral("MID DESC, SOYAD"), QStringLiteral("MID>100")), kOrdered);
}

// Every statement is paired with both engines, giving rows named like "sqlite, plain". The
// descending flag tells whether the expected list is reversed.
void TstTurkishText::reportStatementsOrderTheTurkishWay_data()
{
    QTest::addColumn<int>("engine");
    QTest::addColumn<QString>("sql");
    QTest::addColumn<bool>("descending");
    // Each case leaves the final order equal to SOYAD. Every inserted AD is 'x', so ordering first
    // by N.AD and the literal comparison on AD change nothing. The union splits the rows at MID
    // 105 and still returns all 17. Each surname is distinct, so grouping and DISTINCT keep every
    // row.
    const QList<std::tuple<const char*, QString, bool>> statements = {
        {"plain", QStringLiteral("SELECT MID,SOYAD FROM MISAFIR WHERE MID>100 ORDER BY SOYAD"),
         false},
        {"alias, brackets, descending",
         QStringLiteral("SELECT M.MID,M.SOYAD FROM [MISAFIR] M WHERE M.MID>100 "
                        "ORDER BY M.[SOYAD] DESC"),
         true},
        {"grouped",
         QStringLiteral("SELECT SOYAD, COUNT(*) AS ADET FROM MISAFIR WHERE MID>100 "
                        "GROUP BY SOYAD ORDER BY SOYAD"),
         false},
        {"joined, two text columns",
         QStringLiteral("SELECT M.MID,M.SOYAD FROM MISAFIR M JOIN MISAFIR N ON N.MID=M.MID "
                        "WHERE M.MID>100 ORDER BY N.AD, M.SOYAD"),
         false},
        {"distinct",
         QStringLiteral("SELECT DISTINCT M.SOYAD FROM MISAFIR M WHERE M.MID>100 "
                        "ORDER BY M.SOYAD"),
         false},
        {"union",
         QStringLiteral("SELECT MID,SOYAD FROM MISAFIR WHERE MID>100 AND MID<105 UNION "
                        "SELECT MID,SOYAD FROM MISAFIR WHERE MID>=105 ORDER BY SOYAD"),
         false},
        {"a number first",
         QStringLiteral("SELECT MID,SOYAD FROM MISAFIR WHERE MID>100 ORDER BY MID DESC, SOYAD"),
         false},
        {"ORDER BY in a literal and a subquery",
         QStringLiteral("SELECT MID,SOYAD FROM MISAFIR WHERE MID>100 AND AD<>'ORDER BY MID' AND "
                        "MID IN (SELECT MID FROM MISAFIR ORDER BY MID) ORDER BY SOYAD"),
         false},
    };
    for (const int engine : {int(SqlEngine::SQLite), int(SqlEngine::PostgreSQL)})
        for (const auto& [name, sql, descending] : statements)
            QTest::addRow("%s, %s", engine == int(SqlEngine::SQLite) ? "sqlite" : "postgresql",
                          name)
                << engine << sql << descending;
}

// Statements of reports (a design's detail query, a template's SQL line,
// the command line's report) order their text columns as lists do.
void TstTurkishText::reportStatementsOrderTheTurkishWay()
{
    QFETCH(int, engine);
    QFETCH(QString, sql);
    QFETCH(bool, descending);
    Guests g{SqlEngine(engine)};
    KJX_FIXTURE_OR_SKIP(g.fx);
    QVERIFY(g.start());
    TDDSet rows;
    rows.setOnlyReads(true);
    // The report text goes through TurkishOrderedStatement for this connection before it runs.
    // Every row expects Turkish order back, whatever aliases, brackets, unions or inner ORDER BY
    // texts the statement holds.
    rows.setCommandText(TurkishOrderedStatement(FSDM->DB, sql));
    rows.open();
    QStringList surnames;
    for (rows.first(); !rows.eof(); rows.next())
        surnames << rows.fieldByName(QStringLiteral("SOYAD"))->asString();
    QCOMPARE(surnames, descending ? reversed(kOrdered) : kOrdered);
}

// Patterns are UTF-8 C strings. Each expected list follows kOrdered's order, since the query
// orders by SOYAD.
void TstTurkishText::typedTextMatchesWhateverTheCase_data()
{
    QTest::addColumn<int>("engine");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QStringList>("found");
    const struct
    {
        const char* pattern;
        QStringList found;
    } cases[] = {
        {"şah%", {QStringLiteral("Şahin")}},
        {"ŞAH%", {QStringLiteral("Şahin")}},
        {"Ş%", {QStringLiteral("Şahin"), QStringLiteral("şen")}},
        // i and İ are one letter, ı and I another.
        {"İ%", {QStringLiteral("İbrahim"), QStringLiteral("ince")}},
        {"i%", {QStringLiteral("İbrahim"), QStringLiteral("ince")}},
        {"ı%", {QStringLiteral("Işık")}},
        {"IŞIK", {QStringLiteral("Işık")}},
        {"%LMAZ", {QStringLiteral("Yılmaz")}},
        {"%ILMAZ", {QStringLiteral("Yılmaz")}},
        {"%İLMAZ", {}},
        {"%ü%", {QStringLiteral("Güneş"), QStringLiteral("Öztürk"), QStringLiteral("Ünal")}},
        {"k_ç", {QStringLiteral("Koç")}},
    };
    for (int engine : {int(SqlEngine::SQLite), int(SqlEngine::PostgreSQL)})
        for (const auto& c : cases)
            QTest::addRow("%s %s", engine == int(SqlEngine::SQLite) ? "sqlite" : "postgresql",
                          c.pattern)
                << engine << QString::fromUtf8(c.pattern) << c.found;
}

// The list's typed filter composes LIKE; the engines answer it as SQL
// Server's Turkish case-insensitive collation does.
void TstTurkishText::typedTextMatchesWhateverTheCase()
{
    QFETCH(int, engine);
    QFETCH(QString, pattern);
    QFETCH(QStringList, found);
    Guests g{SqlEngine(engine)};
    KJX_FIXTURE_OR_SKIP(g.fx);
    QVERIFY(g.start());
    // The pattern reaches SQL through QuoteSql inside the list's filter, so the engine's LIKE does
    // the matching.
    QCOMPARE(g.surnames(QStringLiteral("SOYAD"),
                        QStringLiteral("MID>100 AND SOYAD LIKE ") + QuoteSql(pattern)),
             found);
}

// Opens MISAFIR with no order, then sorts the loaded rows in memory by the SOYAD field's index.
// The result must still be kOrdered, so the dataset's own sort follows the Turkish order too.
void TstTurkishText::inMemorySortIsTurkish()
{
    Guests g{SqlEngine::SQLite};
    KJX_FIXTURE_OR_SKIP(g.fx);
    QVERIFY(g.start());
    TDDSet list;
    list.setETableName(QStringLiteral("MISAFIR"));
    list.setEFilter(QStringLiteral("MID>100"));
    list.open();
    list.sortBy(list.fieldByName(QStringLiteral("SOYAD"))->index(), Qt::AscendingOrder);
    QStringList out;
    for (list.first(); !list.eof(); list.next())
        out << list.fieldByName(QStringLiteral("SOYAD"))->asString();
    QCOMPARE(out, kOrdered);
}

// The collation lives on the program's connection only: a plain SQLite
// client still reads and writes the file, and ordering there stays its own.
void TstTurkishText::schemaStaysPlainForOtherClients()
{
    Guests g{SqlEngine::SQLite};
    KJX_FIXTURE_OR_SKIP(g.fx);
    QVERIFY(g.start());
    // Çelik in second place shows the program's connection orders the Turkish way before the
    // stored schema is inspected.
    QCOMPARE(g.surnames(QStringLiteral("SOYAD"), QStringLiteral("MID>100")).value(1),
             QStringLiteral("Çelik"));
    // Every stored CREATE text is checked, and none may name the Turkish collation.
    const QStringList schema =
        column0(FSDM->DB, QStringLiteral("SELECT sql FROM sqlite_master WHERE sql IS NOT NULL"));
    for (const QString& sql : schema)
        QVERIFY2(!sql.contains(QLatin1String(kTurkishCollation), Qt::CaseInsensitive),
                 qPrintable(sql));
    // A second, plain connection opened through the SQLite library, with no collation registered.
    // SQLite rejects statements that use a collation it does not know. An insert plus an ORDER BY
    // on SOYAD succeeding therefore shows the file needs nothing from the program.
    sqlite3* other = nullptr;
    const QByteArray file = (g.fx.programFolder() + QStringLiteral("DB/ORVANIX.db")).toUtf8();
    QCOMPARE(sqlite3_open_v2(file.constData(), &other, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    char* error = nullptr;
    // No callback is given, so the selected rows are discarded and only the result code and error
    // text count.
    const int rc = sqlite3_exec(other,
                                "INSERT INTO MISAFIR (MID,AD,SOYAD) VALUES (500,'y','Ek'); "
                                "SELECT SOYAD FROM MISAFIR ORDER BY SOYAD",
                                nullptr, nullptr, &error);
    // The message is copied before sqlite3_free releases it. The handle is closed before QVERIFY2,
    // which returns from the function when it fails.
    const QString text = error ? QString::fromUtf8(error) : QString();
    sqlite3_free(error);
    sqlite3_close(other);
    QVERIFY2(rc == SQLITE_OK, qPrintable(text));
}

void TstTurkishText::compareTurkish_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<int>("sign");
    QTest::newRow("c before ç") << "cx"
                                << "ça" << -1;
    QTest::newRow("ç before d") << "çz"
                                << "da" << -1;
    QTest::newRow("ı before i") << "ız"
                                << "ia" << -1;
    QTest::newRow("I is ı") << "Iz"
                            << "ia" << -1;
    QTest::newRow("İ is i") << "İa"
                            << "ia" << 1;
    QTest::newRow("case counts last") << "şah"
                                      << "Şah" << -1;
    QTest::newRow("o before ö before p") << "öa"
                                         << "pa" << -1;
    QTest::newRow("u before ü") << "uz"
                                << "üa" << -1;
    QTest::newRow("prefix first") << "Koç"
                                  << "Koçak" << -1;
    QTest::newRow("digits before letters") << "9"
                                           << "a" << -1;
    QTest::newRow("equal") << "Şahin"
                           << "Şahin" << 0;
}

void TstTurkishText::compareTurkish()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(int, sign);
    const int c = CompareTurkish(a, b);
    // Reduces any result to -1, 0 or 1, so only the sign is compared; for example -7 gives 0 - 1 =
    // -1.
    QCOMPARE((c > 0) - (c < 0), sign);
    // Swapping the arguments must flip the sign, and equal strings must give 0 both ways.
    QCOMPARE((CompareTurkish(b, a) > 0) - (CompareTurkish(b, a) < 0), -sign);
}

QTEST_MAIN(TstTurkishText)
#include "tst_turkishtext.moc"
