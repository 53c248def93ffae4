#include "DataFixture.h"
#include "Logs.h"
#include "ReadOnlyQuery.h"
#include "ScriptedUi.h"
#include "SqlHelpers.h"
#include "TDDSet.h"
#include "TFSDM.h"
#include "TOrvanixDB.h"
#include "TestDatabases.h"

#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QtTest>

Q_DECLARE_METATYPE(SqlEngine)

namespace {

int countRows(const QString& table)
{
    QSqlQuery q = FSDM->DB->newQuery();
    FSDM->DB->exec(q, QStringLiteral("SELECT COUNT(*) FROM ") + table);
    return q.next() ? q.value(0).toInt() : -1;
}

} // namespace

// Statements that are only meant to read: the text check and the engine's
// own read-only mode around a dataset that reads only.
class TstReadOnlyQuery : public QObject
{
    Q_OBJECT

private slots:
    void textCheck_data();
    void textCheck();
    void engineRefusesWrites_data();
    void engineRefusesWrites();
    void connectionWritesAgainAfterwards_data();
    void connectionWritesAgainAfterwards();
    void slowReadShowsNoLogError_data();
    void slowReadShowsNoLogError();
};

void TstReadOnlyQuery::textCheck_data()
{
    QTest::addColumn<SqlEngine>("engine");
    QTest::addColumn<QString>("sql");
    QTest::addColumn<bool>("refused");
    const SqlEngine lite = SqlEngine::SQLite, pg = SqlEngine::PostgreSQL, ms = SqlEngine::MSSQL;
    struct Case
    {
        const char* tag;
        const char* sql;
        bool refusedLite, refusedPg, refusedMs;
    };
    const Case cases[] = {
        {"select", "SELECT AD FROM MISAFIR", false, false, false},
        {"lower case", "select ad from misafir", false, false, false},
        {"mixed case after a comment", "-- list\n  SeLeCt 1", false, false, false},
        {"trailing semicolon", "SELECT 1 ; -- done", false, false, false},
        {"semicolon in a string", "SELECT ';DELETE FROM MISAFIR' AS A", false, false, false},
        {"keyword in a bracketed name", "SELECT [UPDATE] FROM T", false, false, false},
        {"delete", "DELETE FROM MISAFIR", true, true, true},
        {"lower-case delete", "delete from MISAFIR", true, true, true},
        {"vacuum into", "VACUUM INTO 'copy.db'", true, true, true},
        {"second statement", "SELECT 1; DELETE FROM MISAFIR", true, true, true},
        {"second statement after a comment", "SELECT 1; /* x */ DROP TABLE MISAFIR", true, true,
         true},
        {"commit riding along", "SELECT 1; COMMIT; DELETE FROM TAPILOG", true, true, true},
        {"empty", "   ", true, true, true},
        {"only a comment", "/* SELECT */", true, true, true},
        {"unterminated string", "SELECT 'abc", true, true, true},
        {"parenthesised", "(SELECT 1)", true, true, true},
        // Quotes PostgreSQL reads differently from the other engines.
        {"escape string hiding a commit", "SELECT E'\\'' ; COMMIT; DELETE FROM MISAFIR; -- '",
         false, true, false},
        {"dollar quote hiding a commit", "SELECT $$'$$ ; COMMIT; DELETE FROM MISAFIR; -- '", false,
         true, false},
        // SQLite's [names] end at the first "]".
        {"array subscript hiding a commit", "SELECT ARRAY[[1]] ; COMMIT; DELETE FROM T; -- ]", true,
         true, false},
        // T-SQL runs two statements without a ";" between them.
        {"second statement without semicolon", "SELECT 1 DELETE FROM MISAFIR", false, false, true},
        {"select into", "SELECT * INTO KOPYA FROM MISAFIR", false, false, true},
        {"pass-through", "SELECT * FROM OPENQUERY(UZAK, 'DELETE FROM X')", false, false, true},
        {"exec", "SELECT 1 EXEC('DELETE FROM MISAFIR')", false, false, true},
        // Where the engine refuses writes itself, a WITH may begin a query.
        {"common table expression", "WITH X AS (SELECT 1 AS A) SELECT A FROM X", false, false,
         true},
        // SQL Server nests block comments: read shorter, the quote inside
        // would hide the DELETE after it.
        {"nested comment", "SELECT 1 /* /* */ ' */ DELETE FROM MISAFIR --'", false, false, true},
    };
    for (const Case& c : cases) {
        QTest::addRow("sqlite %s", c.tag) << lite << QString::fromUtf8(c.sql) << c.refusedLite;
        QTest::addRow("postgresql %s", c.tag) << pg << QString::fromUtf8(c.sql) << c.refusedPg;
        QTest::addRow("mssql %s", c.tag) << ms << QString::fromUtf8(c.sql) << c.refusedMs;
    }
}

void TstReadOnlyQuery::textCheck()
{
    QFETCH(SqlEngine, engine);
    QFETCH(QString, sql);
    QFETCH(bool, refused);
    QCOMPARE(!IsSingleQuery(sql, engine), refused);
}

void TstReadOnlyQuery::engineRefusesWrites_data()
{
    QTest::addColumn<SqlEngine>("engine");
    QTest::addColumn<QString>("sql");
    QTest::addColumn<bool>("readsRows");
    for (SqlEngine e : {SqlEngine::SQLite, SqlEngine::PostgreSQL}) {
        const char* name = e == SqlEngine::SQLite ? "sqlite" : "postgresql";
        QTest::addRow("%s read", name) << e << "select MID, AD from MISAFIR" << true;
        QTest::addRow("%s delete", name) << e << "DELETE FROM MISAFIR" << false;
        QTest::addRow("%s write behind a common table expression", name)
            << e << "WITH X AS (SELECT 1 AS A) DELETE FROM MISAFIR" << false;
        QTest::addRow("%s second statement", name) << e << "SELECT 1; DELETE FROM MISAFIR" << false;
    }
    // A data-modifying CTE passes the text check on PostgreSQL; the
    // read-only transaction refuses it.
    QTest::newRow("postgresql delete inside the query")
        << SqlEngine::PostgreSQL
        << "WITH D AS (DELETE FROM MISAFIR RETURNING MID) SELECT MID FROM D" << false;
    // Quotes only PostgreSQL reads so: the COMMIT and DELETE behind them
    // would run after the read-only transaction.
    QTest::newRow("postgresql escape string hiding a commit")
        << SqlEngine::PostgreSQL << "SELECT E'\\'' ; COMMIT; DELETE FROM MISAFIR; -- '" << false;
    QTest::newRow("postgresql dollar quote hiding a commit")
        << SqlEngine::PostgreSQL << "SELECT $$'$$ ; COMMIT; DELETE FROM MISAFIR; -- '" << false;
}

void TstReadOnlyQuery::engineRefusesWrites()
{
    QFETCH(SqlEngine, engine);
    QFETCH(QString, sql);
    QFETCH(bool, readsRows);
    DataFixture fx(engine, true);
    KJX_FIXTURE_OR_SKIP(fx);
    ScriptedUi ui;
    fx.startSharedModule();
    const int guests = countRows(QStringLiteral("MISAFIR"));
    QVERIFY(guests > 0);

    TDDSet ds;
    ds.setParamCheck(false);
    ds.setOnlyReads(true);
    ds.setCommandText(sql);
    if (readsRows) {
        ds.open();
        QCOMPARE(ds.recordCount(), guests);
    } else {
        try {
            ds.open();
            QFAIL("the statement ran");
        } catch (const DataError& e) {
            QVERIFY2(e.text().startsWith(ReadOnlyRefusalText()), qPrintable(e.text()));
        }
        QVERIFY(!ds.active());
    }
    QCOMPARE(countRows(QStringLiteral("MISAFIR")), guests);

    // The same through the runner of the forms: reported, no dataset.
    bool hasRows = true;
    const auto opened = OpenReadOnlyDataSet(sql, &hasRows);
    QCOMPARE(bool(opened), readsRows);
    QCOMPARE(hasRows, readsRows);
    QCOMPARE(ui.texts(QStringLiteral("error")).isEmpty(), readsRows);
    QCOMPARE(countRows(QStringLiteral("MISAFIR")), guests);
}

void TstReadOnlyQuery::connectionWritesAgainAfterwards_data()
{
    QTest::addColumn<SqlEngine>("engine");
    QTest::addColumn<QString>("sql");
    for (SqlEngine e : {SqlEngine::SQLite, SqlEngine::PostgreSQL}) {
        const char* name = e == SqlEngine::SQLite ? "sqlite" : "postgresql";
        QTest::addRow("%s after a read", name) << e << "SELECT MID FROM MISAFIR";
        QTest::addRow("%s after a refused write", name)
            << e << "WITH X AS (SELECT 1 AS A) DELETE FROM MISAFIR";
        QTest::addRow("%s after a failing read", name) << e << "SELECT NOSUCHCOLUMN FROM MISAFIR";
    }
}

void TstReadOnlyQuery::connectionWritesAgainAfterwards()
{
    QFETCH(SqlEngine, engine);
    QFETCH(QString, sql);
    DataFixture fx(engine, true);
    KJX_FIXTURE_OR_SKIP(fx);
    ScriptedUi ui;
    fx.startSharedModule();
    OpenReadOnlyDataSet(sql);
    QVERIFY(!FSDM->DB->inReadOnly());
    QVERIFY(!FSDM->DB->inTransaction());
    // The program's own writes go on as before, and stay.
    QString error;
    QVERIFY2(FSDM->DB->execCommand(QStringLiteral("DELETE FROM MISAFIR WHERE MID=1"), &error),
             qPrintable(error));
    FSDM->DB->close();
    QVERIFY(FSDM->DB->open());
    QSqlQuery q = FSDM->DB->newQuery();
    QVERIFY(FSDM->DB->exec(q, QStringLiteral("SELECT COUNT(*) FROM MISAFIR WHERE MID=1")));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toInt(), 0);
    // A write transaction of the program's own is not cut short by a read.
    QVERIFY(FSDM->DB->beginWrite(&error));
    QVERIFY(!FSDM->DB->beginReadOnly(&error));
    FSDM->DB->rollback();
}

// With the slow-statement log on, a slow read in read-only mode cannot be
// logged (the engine refuses the row); it must not end in an error box.
void TstReadOnlyQuery::slowReadShowsNoLogError_data()
{
    QTest::addColumn<SqlEngine>("engine");
    QTest::newRow("sqlite") << SqlEngine::SQLite;
    QTest::newRow("postgresql") << SqlEngine::PostgreSQL;
}

void TstReadOnlyQuery::slowReadShowsNoLogError()
{
    QFETCH(SqlEngine, engine);
    DataFixture fx(engine, true);
    KJX_FIXTURE_OR_SKIP(fx);
    ScriptedUi ui;
    fx.startSharedModule();
    Logging().longSqlLogging = true;
    Logging().longSqlThreshold = 3;
    // Every reading of the clock lies ten seconds after the one before.
    int calls = 0;
    const QDateTime t0 = QDateTime::currentDateTime();
    Logging().now = [&] { return t0.addSecs(10 * qint64(calls++)); };
    bool hasRows = false;
    const auto rows = OpenReadOnlyDataSet(QStringLiteral("SELECT MID FROM MISAFIR"), &hasRows);
    Logging().now = [] { return QDateTime::currentDateTime(); };
    Logging().longSqlLogging = false;
    QVERIFY(rows && hasRows);
    QCOMPARE(ui.texts(QStringLiteral("box")), QStringList());
    QVERIFY(!FSDM->DB->inReadOnly());
}

QTEST_MAIN(TstReadOnlyQuery)
#include "tst_readonlyquery.moc"
