/*
 * Table-driven checks of the pure text builders in SqlLiterals: string quoting, per-engine date
 * and time literals, float rendering, branch and code-list WHERE fragments, Turkish letter folding
 * and upper-casing, and the parsing and formatting of date-time text. No database is opened. Each
 * slot compares the builder's output with the exact expected string, so leading, trailing and
 * doubled blanks are part of what is checked.
 */
#include "SqlLiterals.h"

#include <QtTest>

class TestSqlLiterals : public QObject
{
    Q_OBJECT

private slots:
    void quoteSql_data();
    void quoteSql();
    void dateLiteral_data();
    void dateLiteral();
    void timeLiteral();
    void floatLiteral_data();
    void floatLiteral();
    void branchCondition_data();
    void branchCondition();
    void codeListCondition_data();
    void codeListCondition();
    void foldAndUpper();
    void dateTimeTexts_data();
    void dateTimeTexts();
};

void TestSqlLiterals::quoteSql_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    // Each single quote is doubled inside the outer quotes, so two quotes become four and the
    // result is six characters long.
    QTest::newRow("O'Brien") << "O'Brien"
                             << "'O''Brien'";
    QTest::newRow("empty") << ""
                           << "''";
    QTest::newRow("only quotes") << "''"
                                 << "''''''";
    // Non-ASCII letters pass through unchanged.
    QTest::newRow("turkish") << "Çağrı"
                             << "'Çağrı'";
}

void TestSqlLiterals::quoteSql()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(QuoteSql(text), expected);
}

void TestSqlLiterals::dateLiteral_data()
{
    QTest::addColumn<int>("engine");
    QTest::addColumn<QString>("expected");
    // For MSSQL the month comes first, then the day: 5 January 2024 gives '01.05.2024'. SQLite
    // adds a zero time, and PostgreSQL gives the bare ISO date.
    QTest::newRow("mssql") << int(SqlEngine::MSSQL) << "'01.05.2024'";
    QTest::newRow("sqlite") << int(SqlEngine::SQLite) << "'2024-01-05 00:00:00'";
    QTest::newRow("postgresql") << int(SqlEngine::PostgreSQL) << "'2024-01-05'";
}

void TestSqlLiterals::dateLiteral()
{
    QFETCH(int, engine);
    QFETCH(QString, expected);
    // The time of day never reaches the literal.
    const QDateTime dt(QDate(2024, 1, 5), QTime(23, 59, 58));
    // The QDateTime overload and the QDate overload must give the same text.
    QCOMPARE(SqlDateLiteral(SqlEngine(engine), dt), expected);
    QCOMPARE(SqlDateLiteral(SqlEngine(engine), dt.date()), expected);
}

void TestSqlLiterals::timeLiteral()
{
    // The MSSQL literal uses the format given; SQLite with an empty format still writes seconds.
    QCOMPARE(SqlTimeLiteral(SqlEngine::MSSQL, QStringLiteral("HH:mm"), QTime(14, 5, 9)),
             QStringLiteral("'14:05'"));
    QCOMPARE(SqlTimeLiteral(SqlEngine::SQLite, QString(), QTime(14, 5, 9)),
             QStringLiteral("'14:05:09'"));
}

void TestSqlLiterals::floatLiteral_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("expected");
    QTest::newRow("fraction") << 12.5 << "12.5";
    QTest::newRow("whole") << 3.0 << "3";
    QTest::newRow("negative") << -0.25 << "-0.25";
    // NaN and infinity have no SQL number form and become NULL; a whole number such as 3.0 is
    // written without a fraction.
    QTest::newRow("nan") << qQNaN() << "NULL";
    QTest::newRow("infinity") << qInf() << "NULL";
}

void TestSqlLiterals::floatLiteral()
{
    QFETCH(double, value);
    QFETCH(QString, expected);
    QCOMPARE(SqlFloatLiteral(value), expected);
}

void TestSqlLiterals::branchCondition_data()
{
    QTest::addColumn<QString>("codes");
    QTest::addColumn<QString>("expected");
    // The framing commas are dropped and each code is quoted separately; the surrounding blanks
    // are part of the expected fragment.
    QTest::newRow("framed list")
        << ",A,B,"
        << " (SUBEID IN (SELECT SUBEID FROM SUBELER WHERE SUBEKODU IN ('A','B') )) ";
    QTest::newRow("bare code") << "A"
                               << " (SUBEID IN (SELECT SUBEID FROM SUBELER WHERE SUBEKODU IN "
                                  "('A') )) ";
    // Both an empty list and a list of commas alone give the always-true " 1=1 ".
    QTest::newRow("empty") << ""
                           << " 1=1 ";
    QTest::newRow("only a comma") << ","
                                  << " 1=1 ";
    QTest::newRow("quote in a code stays inside the literal")
        << ",A'B,"
        << " (SUBEID IN (SELECT SUBEID FROM SUBELER WHERE SUBEKODU IN ('A''B') )) ";
}

void TestSqlLiterals::branchCondition()
{
    QFETCH(QString, codes);
    QFETCH(QString, expected);
    QCOMPARE(SqlBranchCondition(codes), expected);
}

void TestSqlLiterals::codeListCondition_data()
{
    QTest::addColumn<QString>("codes");
    QTest::addColumn<QString>("expected");
    // Each code is wrapped in commas inside the LIKE pattern, so it matches a whole item of a
    // comma-framed column value, and the trailing ISNULL test also lets rows with an empty or NULL
    // column through. A list with no codes gives an empty string, not " 1=1 " as the branch
    // condition does.
    QTest::newRow("two codes") << ",A,B,"
                               << "(SKODU LIKE '%,A,%') OR (SKODU LIKE '%,B,%') OR  "
                                  "ISNULL(SKODU,'')=''";
    QTest::newRow("one code") << "A"
                              << "(SKODU LIKE '%,A,%') OR  ISNULL(SKODU,'')=''";
    QTest::newRow("none") << ",,"
                          << "";
    QTest::newRow("quote") << "O'K"
                           << "(SKODU LIKE '%,O''K,%') OR  ISNULL(SKODU,'')=''";
}

void TestSqlLiterals::codeListCondition()
{
    QFETCH(QString, codes);
    QFETCH(QString, expected);
    QCOMPARE(SqlCodeListCondition(codes, QStringLiteral("SKODU")), expected);
}

void TestSqlLiterals::foldAndUpper()
{
    // Each Turkish letter folds to its ASCII counterpart of the same case: dotless ı becomes i and
    // dotted İ becomes I.
    QCOMPARE(FoldTurkishLetters(QStringLiteral("çÇşŞıİğĞüÜöÖ x")),
             QStringLiteral("cCsSiIgGuUoO x"));
    // Turkish casing maps i to İ and ı to I, unlike the default upper-casing.
    QCOMPARE(TurkishUpper(QStringLiteral("müşteri ıslak çığ öğün")),
             QStringLiteral("MÜŞTERİ ISLAK ÇIĞ ÖĞÜN"));
}

void TestSqlLiterals::dateTimeTexts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDateTime>("expected");
    const QDate d(2024, 2, 29);
    // The parser accepts the canonical form, a date alone, ISO with 'T' and milliseconds, and a
    // time without seconds.
    QTest::newRow("canonical") << "2024-02-29 13:45:10" << QDateTime(d, QTime(13, 45, 10));
    QTest::newRow("date only") << "2024-02-29" << QDateTime(d, QTime(0, 0));
    QTest::newRow("iso with ms") << "2024-02-29T13:45:10.250"
                                 << QDateTime(d, QTime(13, 45, 10, 250));
    QTest::newRow("minutes") << "2024-02-29 13:45" << QDateTime(d, QTime(13, 45));
    // A time alone is anchored to 1900-01-01.
    QTest::newRow("time only") << "13:45:10" << QDateTime(QDate(1900, 1, 1), QTime(13, 45, 10));
    // An impossible day gives an invalid QDateTime rather than rolling over into March.
    QTest::newRow("no date") << "2024-02-30" << QDateTime();
    QTest::newRow("garbage") << "yesterday" << QDateTime();
}

void TestSqlLiterals::dateTimeTexts()
{
    QFETCH(QString, text);
    QFETCH(QDateTime, expected);
    QCOMPARE(parseSqlDateTimeText(text), expected);
    // Only 19-character canonical text is round-tripped, because that is the single form the
    // formatter writes; for example "iso with ms" is 23 characters and is not round-tripped.
    if (expected.isValid() && text.size() == 19)
        QCOMPARE(sqliteDateTimeText(expected), text);
}

QTEST_GUILESS_MAIN(TestSqlLiterals)
#include "tst_sql_literals.moc"
