/*
 * Runs T-SQL through DialectTestDb on SQLite, and also on PostgreSQL when a test server is
 * configured, to check the shimmed functions' values. It also checks that a phone-number search is
 * answered from expression indexes, that the SQLite column-adding function refuses the type texts
 * tried, that identity look-ups leave a transaction usable, and that concurrent shim installs all
 * succeed. initTestCase opens one database per engine, and every slot shares it, so each slot uses
 * its own table names. cleanupTestCase destroys both databases, and the PostgreSQL one is dropped
 * from the server.
 */
#include "DialectTestDb.h"

#include <QtTest>

// The SQL Server functions the translated statements call, checked on the
// real engines: one table of T-SQL expressions and the value each must give.
class TestSqlShims : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void expression_data();
    void expression();
    void callerSearchUsesExpressionIndexes_data();
    void callerSearchUsesExpressionIndexes();
    void addColumnShimRefusesForeignText();
    void identityLookupKeepsTransaction();
    void shimsInstallOnceUnderConcurrentConnections();

private:
    std::unique_ptr<DialectTestDb> m_lite;
    std::unique_ptr<DialectTestDb> m_pg;
};

void TestSqlShims::initTestCase()
{
    // SQLite is always available; a failure here aborts the whole test case.
    m_lite = std::make_unique<DialectTestDb>(SqlEngine::SQLite);
    QVERIFY2(m_lite->ok(), qPrintable(m_lite->error()));
    // Without a configured host, m_pg stays null; the PostgreSQL slots call KJX_REQUIRE_PG_OR_SKIP
    // before they touch it.
    if (!TestDatabases::pgServer().host.isEmpty()) {
        m_pg = std::make_unique<DialectTestDb>(SqlEngine::PostgreSQL);
        QVERIFY2(m_pg->ok(), qPrintable(m_pg->error()));
    }
}

void TestSqlShims::cleanupTestCase()
{
    // Each destructor closes and removes its connection, and the PostgreSQL one also drops its
    // database.
    m_lite.reset();
    m_pg.reset();
}

void TestSqlShims::expression_data()
{
    QTest::addColumn<int>("engine");
    QTest::addColumn<QString>("tsql");
    QTest::addColumn<QVariant>("expected");
    // The type of expected chooses the comparison in expression(): null means SQL NULL, Int
    // compares numbers, QDate compares a range, and anything else compares text.
    struct Row
    {
        const char* name;
        QString tsql;
        QVariant expected;
    };
    const QVariant null = QVariant();
    // Notable cases: RTRIM removes spaces only, so a trailing tab survives and the last ten
    // characters start at "3". A character outside the basic multilingual plane counts as one
    // character for RIGHT. LEN ignores trailing blanks. CHARINDEX is 1-based, returns 0 when the
    // text is not found, and also returns 0 for an empty needle. DATEDIFF counts boundaries
    // crossed, not elapsed time, so one minute across midnight is one day, and Saturday to Sunday
    // is one week. Adding a month to 31 January gives 29 February.
    const Row rows[] = {
        {"RIGHT last ten", "RIGHT(RTRIM('00905321234567   '),10)", "5321234567"},
        {"RIGHT longer than text", "RIGHT('abc',10)", "abc"},
        {"RIGHT of Turkish letters", "RIGHT(N'çağrı',3)", "ğrı"},
        {"RIGHT of NULL", "RIGHT(NULL,3)", null},
        {"RIGHT of a trimmed NULL", "RIGHT(RTRIM(NULL),10)", null},
        {"RIGHT of a short trimmed text", "RIGHT(RTRIM('0 12  '),10)", "0 12"},
        {"RIGHT keeps inner and trailing blanks", "RIGHT('0532 111 22 33  ',10)", "11 22 33  "},
        {"RTRIM trims blanks only", "RIGHT(RTRIM('5321234567\t '),10)", "321234567\t"},
        {"RIGHT beyond the basic plane", "RIGHT(N'a\U0001F600b',2)", "\U0001F600b"},
        {"RIGHT zero", "RIGHT('abc',0)", ""},
        {"RIGHT with a computed length", "RIGHT(N'çağrı',1+1)", "rı"},
        {"LEFT", "LEFT(N'İstanbul',2)", "İs"},
        {"LEFT zero", "LEFT('abc',0)", ""},
        {"LEN ignores trailing blanks", "LEN(N'ağaç  ')", 4},
        {"LEN of empty", "LEN('')", 0},
        {"CHARINDEX found", "CHARINDEX(',B,', ',A,B,')", 3},
        {"CHARINDEX after Turkish letters", "CHARINDEX('x', N'çşx')", 3},
        {"CHARINDEX absent", "CHARINDEX('Z', 'ABC')", 0},
        {"CHARINDEX with start", "CHARINDEX('A', 'ABCA', 2)", 4},
        {"CHARINDEX empty needle", "CHARINDEX('', 'ABC')", 0},
        {"UPPER Turkish", "UPPER(N'müşteri ıi çğö')", "MÜŞTERİ Iİ ÇĞÖ"},
        {"UPPER ASCII", "UPPER('abc XYZ 1')", "ABC XYZ 1"},
        {"rights fold",
         "REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(REPLACE("
         "REPLACE(UPPER(N'Müşteri kartı'),'Ç','C'),'İ','I'),'Ş','S'),'Ğ','G'),'Ü','U'),'ç','c'),"
         "'ı','i'),'İ','I'),'ş','s'),'ğ','g'),'ü','u')",
         "MUSTERI KARTI"},
        {"ISNULL", "ISNULL(NULL, 'x')", "x"},
        {"concatenation", "'A' + ' ' + 'B'", "A B"},
        {"concatenation with NULL", "'A' + NULL", null},
        {"DATEDIFF days across midnight",
         "DATEDIFF(d, '2024-01-31 23:59:00', '2024-02-01 00:01:00')", 1},
        {"DATEDIFF days backwards", "DATEDIFF(day, '2024-03-01', '2024-02-28')", -2},
        {"DATEDIFF months", "DATEDIFF(mm, '2023-12-31', '2024-01-01')", 1},
        {"DATEDIFF years", "DATEDIFF(yy, '2023-12-31', '2024-01-01')", 1},
        {"DATEDIFF hours", "DATEDIFF(hh, '2024-01-01 10:59:59', '2024-01-01 11:00:00')", 1},
        {"DATEDIFF minutes", "DATEDIFF(mi, '2024-01-01 10:00:59', '2024-01-01 10:01:00')", 1},
        {"DATEDIFF quarters", "DATEDIFF(q, '2023-12-31', '2024-04-01')", 2},
        {"DATEDIFF weeks from Saturday to Sunday", "DATEDIFF(wk, '2024-01-06', '2024-01-07')", 1},
        {"DATEADD days over a month end",
         "CONVERT(NVARCHAR(19), DATEADD(d, 2, '2024-02-28 10:00:00'), 120)", "2024-03-01 10:00:00"},
        {"DATEADD months to a shorter month",
         "CONVERT(NVARCHAR(10), DATEADD(month, 1, '2024-01-31'), 126)", "2024-02-29"},
        {"DATEADD hours back", "CONVERT(NVARCHAR(19), DATEADD(hh, -3, '2024-01-01 01:30:00'), 120)",
         "2023-12-31 22:30:00"},
        {"YEAR MONTH DAY",
         "YEAR('2024-03-09 10:00:00') * 10000 + MONTH('2024-03-09') * 100 + DAY('2024-03-09')",
         20240309},
        {"DATEDIFF Access form", "DATEDIFF(\"d\", '2024-01-01', '2024-01-11')", 10},
        {"CONVERT time style 8",
         "CONVERT(NVARCHAR(10), CAST('2024-05-06 07:08:09' AS DATETIME), 8)", "07:08:09"},
        {"CONVERT 126 cut to the day",
         "CONVERT(NVARCHAR(10), CAST('2024-05-06 07:08:09' AS DATETIME), 126)", "2024-05-06"},
        {"CONVERT 104", "CONVERT(NVARCHAR(10), CAST('2024-05-06 07:08:09' AS DATETIME), 104)",
         "06.05.2024"},
        {"GETDATE is today", "CONVERT(NVARCHAR(10), GETDATE(), 126)", QDate::currentDate()},
    };
    // Every row is added once per engine, with the engine name as a prefix in the row name.
    for (const Row& r : rows) {
        QTest::addRow("sqlite: %s", r.name) << int(SqlEngine::SQLite) << r.tsql << r.expected;
        QTest::addRow("postgresql: %s", r.name)
            << int(SqlEngine::PostgreSQL) << r.tsql << r.expected;
    }
    // Text + text where neither side is certainly text to the translator:
    // PostgreSQL's + operator for text concatenates (SQLite has no such hook).
    QTest::addRow("postgresql: column + column")
        << int(SqlEngine::PostgreSQL) << "(SELECT N'Gül') + (SELECT ' Kaya')"
        << QVariant("Gül Kaya");
}

void TestSqlShims::expression()
{
    QFETCH(int, engine);
    QFETCH(QString, tsql);
    QFETCH(QVariant, expected);
    if (SqlEngine(engine) == SqlEngine::PostgreSQL) {
        KJX_REQUIRE_PG_OR_SKIP();
    }
    // On PostgreSQL rows the skip check above runs first, so a null m_pg is not dereferenced.
    DialectTestDb& d = SqlEngine(engine) == SqlEngine::SQLite ? *m_lite : *m_pg;
    QSqlQuery q(d.db());
    QString error;
    // The expression is prefixed with SELECT and translated before it runs.
    QVERIFY2(d.exec(q, QStringLiteral("SELECT ") + tsql, &error), qPrintable(error));
    QVERIFY(q.next());
    const QVariant v = q.value(0);
    // An expected NULL demands a real NULL, not empty text.
    if (expected.isNull()) {
        QVERIFY2(v.isNull(), qPrintable(v.toString()));
    } else if (expected.typeId() == QMetaType::Int) {
        // Compares through toInt, so it does not matter which number type or numeric text the
        // engine returns.
        QCOMPARE(v.toInt(), expected.toInt());
    } else if (expected.typeId() == QMetaType::QDate) {
        // "today", which may have moved on since the row was made
        const QDate got = QDate::fromString(v.toString(), Qt::ISODate);
        // The lower bound is the date when the rows were built and the upper bound is now, so a
        // run that crosses midnight still passes.
        QVERIFY2(got >= expected.toDate() && got <= QDate::currentDate(), qPrintable(v.toString()));
    } else {
        // Every other expectation is compared as text.
        QCOMPARE(v.toString(), expected.toString());
    }
}

void TestSqlShims::callerSearchUsesExpressionIndexes_data()
{
    QTest::addColumn<int>("engine");
    QTest::newRow("sqlite") << int(SqlEngine::SQLite);
    QTest::newRow("postgresql") << int(SqlEngine::PostgreSQL);
}

// With one expression index per phone column, the unchanged caller search
// is answered from the indexes (on SQLite both become the built-in substr).
void TestSqlShims::callerSearchUsesExpressionIndexes()
{
    QFETCH(int, engine);
    const bool pg = SqlEngine(engine) == SqlEngine::PostgreSQL;
    if (pg) {
        KJX_REQUIRE_PG_OR_SKIP();
    }
    DialectTestDb& d = pg ? *m_pg : *m_lite;
    QSqlQuery q(d.db());
    QString error;
    // IDENTITY and nvarchar go through translation like any framework DDL.
    QVERIFY2(d.exec(q,
                    QStringLiteral("CREATE TABLE MISAFIR (MID int IDENTITY(1,1), AD "
                                   "nvarchar(30), TEL1 nvarchar(20), TEL2 nvarchar(20))"),
                    &error),
             qPrintable(error));
    // Each index expression is the same text the search uses, which is what lets the planner match
    // the search to the index.
    for (const char* col : {"TEL1", "TEL2"})
        QVERIFY2(d.exec(q,
                        QStringLiteral("CREATE INDEX IX_%1 ON MISAFIR (RIGHT(RTRIM(%1),10))")
                            .arg(QLatin1String(col)),
                        &error),
                 qPrintable(error));
    // A few rows only: the planner must not be allowed to prefer a scan.
    if (pg)
        QVERIFY(q.exec(QStringLiteral("SET enable_seqscan = off")));
    // The two sides of the OR each need their own index.
    const QString search = QStringLiteral("SELECT MID FROM MISAFIR WHERE "
                                          "RIGHT(RTRIM(TEL1),10)='5321234567' OR "
                                          "RIGHT(RTRIM(TEL2),10)='5321234567'");
    QVERIFY2(
        d.exec(q,
               (pg ? QStringLiteral("EXPLAIN ") : QStringLiteral("EXPLAIN QUERY PLAN ")) + search,
               &error),
        qPrintable(error));
    QString plan;
    while (q.next())
        plan += q.value(pg ? 0 : 3).toString() + QLatin1Char('\n');
    for (const char* index : {"IX_TEL1", "IX_TEL2"}) {
        // On PostgreSQL the index names are looked for in lower case.
        const QString name = pg ? QString::fromLatin1(index).toLower() : QLatin1String(index);
        QVERIFY2(plan.contains(pg ? QStringLiteral("Index Scan on ") + name
                                  : QStringLiteral("USING INDEX ") + name),
                 qPrintable(plan));
    }
    // Restores the planner setting on the shared connection for later slots; a failed check above
    // returns before this line and leaves it off.
    if (pg)
        QVERIFY(q.exec(QStringLiteral("RESET enable_seqscan")));
}

void TestSqlShims::addColumnShimRefusesForeignText()
{
    // SQLite only; the statements go to q.exec untranslated and call the installed kjx_add_column
    // directly.
    DialectTestDb& d = *m_lite;
    QSqlQuery q(d.db());
    QVERIFY(q.exec(QStringLiteral("CREATE TABLE T (A INTEGER)")));
    // Type text followed by another statement is refused, and so is a type with a DEFAULT clause.
    QVERIFY(!q.exec(QStringLiteral("SELECT kjx_add_column('T', 'B', 'INTEGER; DROP TABLE T')")));
    QVERIFY(!q.exec(QStringLiteral("SELECT kjx_add_column('T', 'B', 'TEXT DEFAULT ''x''')")));
    // A column name is an identifier, whatever it contains.
    QVERIFY(
        q.exec(QStringLiteral("SELECT kjx_add_column('T', 'B\"; DROP TABLE T; --', 'INTEGER')")));
    // A count of 2 means T still exists and holds A plus the one column with the odd name.
    QVERIFY(q.exec(QStringLiteral("SELECT COUNT(*) FROM pragma_table_info('T')")) && q.next());
    QCOMPARE(q.value(0).toInt(), 2);
    // Views and triggers may not call it: only statements sent directly.
    QVERIFY(!q.exec(QStringLiteral("CREATE VIEW V AS SELECT kjx_add_column('T','C','INTEGER')")) ||
            !q.exec(QStringLiteral("SELECT * FROM V")));
}

// Asking for the identity of a table that has none, or whose sequence this
// session has not drawn from, gives -1 and leaves an open transaction usable.
void TestSqlShims::identityLookupKeepsTransaction()
{
    KJX_REQUIRE_PG_OR_SKIP();
    DialectTestDb& d = *m_pg;
    QSqlDatabase db = d.db();
    QSqlQuery q(db);
    QString error;
    QVERIFY2(d.exec(q, QStringLiteral("CREATE TABLE IDT (ID int IDENTITY(1,1) NOT NULL, A int)"),
                    &error),
             qPrintable(error));
    QVERIFY2(d.exec(q, QStringLiteral("CREATE TABLE NOIDT (A int)"), &error), qPrintable(error));
    // On PostgreSQL a failed statement aborts the open transaction, so the INSERT and the commit
    // succeeding afterwards show that the look-ups raised no error.
    QVERIFY(db.transaction());
    // Before any insert the sequence has not been drawn from in this session, so the result is -1.
    QCOMPARE(d.dialect().lastIdentity(db, QStringLiteral("IDT")), qint64(-1));
    // A bracketed, schema-qualified name is accepted as the table name.
    QCOMPARE(d.dialect().lastIdentity(db, QStringLiteral("[dbo].[NOIDT]")), qint64(-1));
    QCOMPARE(d.dialect().lastIdentity(db, QStringLiteral("NO_SUCH_TABLE")), qint64(-1));
    QVERIFY2(d.exec(q, QStringLiteral("INSERT INTO IDT (A) VALUES (1)"), &error),
             qPrintable(error));
    // The first row of an IDENTITY(1,1) column gets 1.
    QCOMPARE(d.dialect().lastIdentity(db, QStringLiteral("IDT")), qint64(1));
    QVERIFY(db.commit());
}

// Several programs opening a new PostgreSQL database at once: every one of
// them ends with working shims, none fails on the others' definitions.
void TestSqlShims::shimsInstallOnceUnderConcurrentConnections()
{
    KJX_REQUIRE_PG_OR_SKIP();
    QString error;
    // A database of its own, so it starts with no shims installed.
    const QString name = TestDatabases::createPgDatabase(QStringLiteral("kjx_shims"), &error);
    QVERIFY2(!name.isEmpty(), qPrintable(error));
    const auto s = TestDatabases::pgServer();
    // Each thread opens its own connection, waits until all are open, then
    // installs: their first statements interleave on the server.
    constexpr int n = 6;
    // open counts the threads that have reached the barrier; failures counts failed opens,
    // installs and checks.
    QAtomicInt open = 0, failures = 0;
    QList<QThread*> threads;
    for (int i = 0; i < n; ++i) {
        const QString c = QStringLiteral("shims_%1_%2").arg(name).arg(i);
        // Strings are captured by value; the atomics are captured by reference and outlive the
        // threads because every thread is waited for below.
        threads << QThread::create([c, s, name, &open, &failures] {
            {
                // Each thread uses its own uniquely named connection, created and used only inside
                // that thread.
                QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), c);
                db.setHostName(s.host);
                db.setPort(s.port);
                db.setUserName(s.user);
                db.setPassword(s.password);
                db.setDatabaseName(name);
                QString err;
                if (!db.open()) {
                    err = db.lastError().text();
                    // A failed open is counted, but the thread still joins the barrier so that the
                    // others do not wait forever.
                    failures.ref();
                }
                open.ref();
                // Busy-wait barrier: installs begin only after all n connections are open.
                while (open.loadAcquire() < n)
                    QThread::yieldCurrentThread();
                // After installing, a call to len shows that the shims actually work on this
                // connection.
                if (db.isOpen() &&
                    (!SqlDialect::create(SqlEngine::PostgreSQL)->installShims(db, &err) ||
                     !QSqlQuery(db).exec(QStringLiteral("SELECT len('ab  ')")))) {
                    failures.ref();
                }
                if (!err.isEmpty())
                    qWarning("%s", qPrintable(err));
                // The inner scope ends every QSqlDatabase handle before removeDatabase is called
                // for that connection.
                db.close();
            }
            QSqlDatabase::removeDatabase(c);
        });
    }
    for (QThread* t : threads)
        t->start();
    for (QThread* t : threads) {
        t->wait();
        delete t;
    }
    // A failure here returns before the drop, so the database stays on the server.
    QCOMPARE(failures.loadRelaxed(), 0);
    TestDatabases::dropPgDatabase(name);
}

QTEST_GUILESS_MAIN(TestSqlShims)
#include "tst_sql_shims.moc"
