/*
 * Checks the spelling of numbers and amounts, rate lookup, home currency seeding, column totals
 * and the currency data module. The spelling tests are pure and data-driven. The database tests
 * take their rows from addEngines, so each runs once on SQLite and once on PostgreSQL, on a fresh
 * DataFixture with the shared module started. A WriteSetting call steers the rate type that
 * GetRate falls back to. columnTotals sets Turkish as the default locale and puts C back at its
 * end.
 */
#include "Currency.h"
#include "DataFixture.h"
#include "DbProbe.h"
#include "NumberInWords.h"
#include "ScriptedUi.h"
#include "SettingsStore.h"
#include "SqlHelpers.h"
#include "SqlLiterals.h"
#include "TDDSet.h"
#include "TFSDM.h"
#include "TestDatabases.h"

#include <QLocale>
#include <QtTest>

class TstWords : public QObject
{
    Q_OBJECT

private slots:
    void numberInWords_data();
    void numberInWords();
    void amountInWords_data();
    void amountInWords();
    void getRate_data();
    void getRate();
    void homeCurrencySeededOnce_data();
    void homeCurrencySeededOnce();
    void columnTotals_data();
    void columnTotals();
    void currencyListFillsItself();
};

namespace {

// Shared data function of the engine tests; the engine is kept as an int column and turned back
// with SqlEngine(engine).
void addEngines()
{
    QTest::addColumn<int>("engine");
    QTest::newRow("sqlite") << int(SqlEngine::SQLite);
    QTest::newRow("postgresql") << int(SqlEngine::PostgreSQL);
}

} // namespace

void TstWords::numberInWords_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("words");
    // Zero, negative numbers and anything that rounds to zero give an empty string; rounding is to
    // the nearest whole, so 0.4 gives nothing and 1.5 reads as two.
    QTest::newRow("zero") << 0.0 << QString();
    QTest::newRow("negative") << -5.0 << QString();
    QTest::newRow("rounds down to nothing") << 0.4 << QString();
    QTest::newRow("1") << 1.0 << QStringLiteral("Bir");
    QTest::newRow("rounds up") << 1.5 << QStringLiteral("İki");
    QTest::newRow("101") << 101.0 << QStringLiteral("YüzBir");
    QTest::newRow("999") << 999.0 << QStringLiteral("DokuzYüzDoksanDokuz");
    // Words are joined without spaces, and a thousand on its own has no word for one before it
    // (1000, 1100), while 2000 and the millions do.
    QTest::newRow("1000") << 1000.0 << QStringLiteral("Bin");
    QTest::newRow("1100") << 1100.0 << QStringLiteral("BinYüz");
    QTest::newRow("2000") << 2000.0 << QStringLiteral("İkiBin");
    QTest::newRow("101000") << 101000.0 << QStringLiteral("YüzBirBin");
    QTest::newRow("1001001") << 1001001.0 << QStringLiteral("BirMilyonBinBir");
    QTest::newRow("milyar") << 2000000000.0 << QStringLiteral("İkiMilyar");
    QTest::newRow("trilyon") << 987654321012345.0
                             << QStringLiteral("DokuzYüzSeksenYediTrilyonAltıYüzElliDörtMilyarÜçYü"
                                               "zYirmiBirMilyonOnİkiBinÜçYüzKırkBeş");
    // Only the last fifteen digits are read.
    QTest::newRow("beyond trillions") << 1000000000000001.0 << QStringLiteral("Bir");
}

void TstWords::numberInWords()
{
    QFETCH(double, value);
    QFETCH(QString, words);
    QCOMPARE(NumberInWords(value), words);
}

void TstWords::amountInWords_data()
{
    QTest::addColumn<double>("amount");
    QTest::addColumn<QString>("words");
    // The lira part in words, then TL-, then the kuruş part in words, then KR; an empty part
    // leaves only its suffix, so 0.5 starts with TL- and zero is TL-KR.
    QTest::newRow("half") << 0.5 << QStringLiteral("TL-ElliKR");
    // 12.999 rounds to 13.00, so the kuruş carries into the lira and the kuruş words are empty;
    // 3.456 rounds to 46 kuruş.
    QTest::newRow("kuruş carry") << 12.999 << QStringLiteral("OnÜçTL-KR");
    QTest::newRow("whole") << 1250.0 << QStringLiteral("BinİkiYüzElliTL-KR");
    QTest::newRow("both") << 2001.05 << QStringLiteral("İkiBinBirTL-BeşKR");
    QTest::newRow("rounded kuruş") << 3.456 << QStringLiteral("ÜçTL-KırkAltıKR");
    QTest::newRow("zero") << 0.0 << QStringLiteral("TL-KR");
}

void TstWords::amountInWords()
{
    QFETCH(double, amount);
    QFETCH(QString, words);
    QCOMPARE(AmountInWords(amount), words);
}

void TstWords::getRate_data()
{
    addEngines();
}

void TstWords::getRate()
{
    QFETCH(int, engine);
    DataFixture fx{SqlEngine(engine)};
    KJX_FIXTURE_OR_SKIP(fx);
    ScriptedUi ui;
    TFSDM* fsdm = fx.startSharedModule();
    const QDate day(2026, 3, 14);
    const QString lit = SqlDateLiteral(fsdm->DB->engine(), day);
    execOrFail(fsdm->DB,
               QStringLiteral("INSERT INTO DOVIZISL (TARIH,KODU,KUR1,KUR2,KUR3,KUR4) VALUES (") +
                   lit + QStringLiteral(",'USD',31.5,32.25,33.75,0)"));
    WriteSetting(QStringLiteral("Sistem"), QStringLiteral("Standart Kur Tipi"),
                 QStringLiteral("KUR2"));

    QCOMPARE(GetRate(QStringLiteral("USD"), QStringLiteral("KUR1"), day), 31.5);
    QCOMPARE(GetRate(QStringLiteral("USD"), QStringLiteral("kur1"), day), 31.5);
    // An empty rate type reads KUR3, 33.75, not the KUR2 standard setting.
    QCOMPARE(GetRate(QStringLiteral("USD"), QString(), day), 33.75);
    // A rate type that is not a rate column takes the standard type.
    QCOMPARE(GetRate(QStringLiteral("USD"), QStringLiteral("USD"), day), 32.25);
    // Text that begins with a column name but goes on is not taken as one: it also gives KUR2's
    // 32.25 rather than KUR1's 31.5.
    QCOMPARE(GetRate(QStringLiteral("USD"), QStringLiteral("KUR1 FROM DOVIZ --"), day), 32.25);
    // A stored 0, no rate that day, no code: 1.
    QCOMPARE(GetRate(QStringLiteral("USD"), QStringLiteral("KUR4"), day), 1.0);
    // The day after the only row has no rate and reads 1, so the lookup matches the exact date.
    QCOMPARE(GetRate(QStringLiteral("USD"), QStringLiteral("KUR1"), day.addDays(1)), 1.0);
    QCOMPARE(GetRate(QStringLiteral("GBP"), QStringLiteral("KUR1"), day), 1.0);
    QCOMPARE(GetRate(QString(), QStringLiteral("KUR1"), day), 1.0);
    // A code with quotes in it matches no row and reads 1, the same as an unknown code.
    QCOMPARE(GetRate(QStringLiteral("X' OR '1'='1"), QStringLiteral("KUR1"), day), 1.0);
    // The database refusing gives 0.
    execOrFail(fsdm->DB, QStringLiteral("DROP TABLE DOVIZISL"));
    // 0 here, against 1 for missing data, tells a failed query apart from an absent rate.
    QCOMPARE(GetRate(QStringLiteral("USD"), QStringLiteral("KUR1"), day), 0.0);
}

void TstWords::homeCurrencySeededOnce_data()
{
    addEngines();
}

void TstWords::homeCurrencySeededOnce()
{
    QFETCH(int, engine);
    DataFixture fx{SqlEngine(engine)};
    KJX_FIXTURE_OR_SKIP(fx);
    ScriptedUi ui;
    TFSDM* fsdm = fx.startSharedModule();
    execOrFail(fsdm->DB, QStringLiteral("DELETE FROM DOVIZ"));
    // The repeated TL adds no second row, while O'K, a different code, is added beside it; each
    // new row gets the same name, and the quote is stored as typed.
    EnsureHomeCurrency(QStringLiteral("TL"));
    EnsureHomeCurrency(QStringLiteral("TL"));
    EnsureHomeCurrency(QStringLiteral("O'K"));
    QSqlQuery q = fsdm->DB->newQuery();
    QVERIFY(fsdm->DB->exec(q, QStringLiteral("SELECT KODU,ADI FROM DOVIZ ORDER BY KODU")));
    QStringList rows;
    while (q.next())
        rows << q.value(0).toString() + QLatin1Char('/') + q.value(1).toString();
    QCOMPARE(rows,
             QStringList({QStringLiteral("O'K/TURK LIRASI"), QStringLiteral("TL/TURK LIRASI")}));
    // Without the table the start goes on.
    execOrFail(fsdm->DB, QStringLiteral("DROP TABLE DOVIZ"));
    EnsureHomeCurrency(QStringLiteral("TL"));
    QVERIFY(ui.texts(QStringLiteral("exception")).isEmpty());
}

void TstWords::columnTotals_data()
{
    addEngines();
}

void TstWords::columnTotals()
{
    QFETCH(int, engine);
    DataFixture fx{SqlEngine(engine)};
    KJX_FIXTURE_OR_SKIP(fx);
    ScriptedUi ui;
    TFSDM* fsdm = fx.startSharedModule();
    QLocale::setDefault(QLocale(QLocale::Turkish, QLocale::Turkey));
    // Taken after the default changes, so it is the Turkish symbol the summary is expected to use.
    const QString sym = QLocale().currencySymbol();

    TDDSet ds;
    ds.setConnection(fsdm->DB);
    ds.setETableName(QStringLiteral("DOVIZISL"));
    ds.setEColumns(QStringLiteral("KODU,KUR1,KUR2"));
    ds.setEOrder(QStringLiteral("KODU"));
    // Empty and closed: all zero, and the dataset stays closed.
    QCOMPARE(DebitCreditSummary(&ds, QStringLiteral("KUR1"), QStringLiteral("KUR2")),
             QStringLiteral("Borç :%1  Alacak :%1  Bakiye :%1")
                 .arg(QLocale().toCurrencyString(0.0, sym, 2)));
    QVERIFY(!ds.active());

    for (const char* row : {"'A',1000.5,0", "'B',NULL,250.25", "'C',20,1000"})
        execOrFail(fsdm->DB, QStringLiteral("INSERT INTO DOVIZISL (KODU,KUR1,KUR2) VALUES (") +
                                 QString::fromLatin1(row) + QLatin1Char(')'));
    // Row B's NULL counts as nothing: 1000.5 + 20 = 1020.5. A closed dataset is left closed after
    // summing.
    QCOMPARE(SumColumn(&ds, QStringLiteral("KUR1")), 1020.5);
    QVERIFY(!ds.active());
    ds.open();
    ds.setRecNo(2);
    // With a second column the result is the first total less the second: 1020.5 - (0 + 250.25 +
    // 1000) = -229.75.
    QCOMPARE(SumColumn(&ds, QStringLiteral("KUR1"), QStringLiteral("KUR2")), 1020.5 - 1250.25);
    const QString text = DebitCreditSummary(&ds, QStringLiteral("KUR1"), QStringLiteral("KUR2"));
    // Turkish formatting: dot for thousands, comma for decimals, and the negative balance in
    // parentheses.
    QCOMPARE(text, QStringLiteral("Borç :₺1.020,50  Alacak :₺1.250,25  Bakiye :(₺229,75)"));
    QVERIFY(ds.active());
    // An open dataset keeps both its state and its current record across the totals.
    QCOMPARE(ds.recNo(), 2);
    QLocale::setDefault(QLocale::c());
}

void TstWords::currencyListFillsItself()
{
    DataFixture fx{SqlEngine::SQLite};
    KJX_FIXTURE_OR_SKIP(fx);
    ScriptedUi ui;
    TFSDM* fsdm = fx.startSharedModule();
    QVERIFY(fsdm->DB->execCommand(QStringLiteral("DELETE FROM DOVIZ")));
    TCurrencyData data;
    // Opening an empty DOVIZ fills it with four codes, checked below in any order.
    data.DOVIZ->open();
    QStringList codes;
    for (int r = 0; r < data.DOVIZ->recordCount(); ++r)
        codes << data.DOVIZ->rowValue(r, 0).toString();
    QCOMPARE(codes.size(), 4);
    for (const char* c : {"TL", "USD", "EURO", "GBP"})
        QVERIFY(codes.contains(QString::fromLatin1(c)));

    // The rates follow the list; a new rate takes the working date.
    QVERIFY(data.DOVIZ->locate(QStringLiteral("KODU"), QStringLiteral("USD")));
    data.DOVIZISL->open();
    QVERIFY(data.DOVIZISL->isEmpty());
    // DOVIZISL follows the current DOVIZ row: after locating USD, a new rate row takes USD as its
    // code and ProgramDate() as its date.
    data.DOVIZISL->append();
    QCOMPARE(data.DOVIZISL->fieldByName(QStringLiteral("TARIH"))->asDateTime().date(),
             ProgramDate());
    QCOMPARE(data.DOVIZISL->fieldByName(QStringLiteral("KODU"))->asString(), QStringLiteral("USD"));
    data.DOVIZISL->fieldByName(QStringLiteral("KUR1"))->setValue(30.0);
    QVERIFY(data.DOVIZISL->post());
    QCOMPARE(GetRate(QStringLiteral("USD"), QStringLiteral("KUR1"), ProgramDate()), 30.0);

    // A filtered list stays as it is.
    QVERIFY(fsdm->DB->execCommand(QStringLiteral("DELETE FROM DOVIZ")));
    TCurrencyData filtered;
    filtered.DOVIZ->setEFilter(QStringLiteral("KODU='TL'"));
    // With a filter set, an empty list is left empty instead of being filled.
    filtered.DOVIZ->open();
    QVERIFY(filtered.DOVIZ->isEmpty());
}

QTEST_GUILESS_MAIN(TstWords)
#include "tst_words.moc"
