/*
 * Tests the TDDSet dataset on SQLite and PostgreSQL fixtures. It covers how the dataset composes
 * SELECT text from its properties, opens and moves through rows, numbers new keys, posts, deletes
 * and audits changes, and when it reads the database catalog. Most tests begin with START_FIXTURE,
 * which fetches the engine column, builds a DataFixture, starts the shared module and empties LOG.
 * They then drive a TDDSet and check stored rows with scalar or column0 and the audit with
 * readAudit, and many require ScriptedUi's shown list to stay empty. The same executable also runs
 * as a worker: main sends "--numbering-worker" runs to numberingWorker, which concurrentNumbering
 * starts in several copies at once.
 */
#include "DataFixture.h"
#include "DbProbe.h"
#include "KeyNumbering.h"
#include "SchemaUpkeep.h"
#include "ScriptedUi.h"
#include "TDDSet.h"
#include "TFSDM.h"
#include "TestDatabases.h"
#include "TodayWindow.h"
#include "WorkerCopies.h"

#include <QCoreApplication>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QtTest>

namespace {

// One LOG row as readAudit returns it. The string members follow the column order of readAudit's
// SELECT; tarih is converted separately because its stored type differs by engine.
struct AuditRow
{
    QString user, islem, table, kayitno, degisiklik, icerik;
    // Stays an invalid QDateTime when a text value does not parse as an ISO date.
    QDateTime tarih;
    QString saat;
};

// Reads every LOG row in LOGID order, so a list index follows the order the rows were written.
// Because START_FIXTURE empties LOG first, rows[0] is the first audit written by the test itself.
QList<AuditRow> readAudit(TOrvanixDB* db)
{
    QList<AuditRow> out;
    QSqlQuery q = db->newQuery();
    // USER and TABLE are SQL keywords, so those two column names are bracketed.
    db->exec(q, QStringLiteral("SELECT [USER],ISLEM,[TABLE],KAYITNO,DEGISIKLIK,ICERIK1,TARIH,SAAT "
                               "FROM LOG ORDER BY LOGID"));
    while (q.next()) {
        // The brace initializer fills the six strings and saat in declaration order. tarih gets an
        // empty QDateTime here and is set below from column 6.
        AuditRow r{q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                   q.value(3).toString(), q.value(4).toString(), q.value(5).toString(),
                   QDateTime(),           q.value(7).toString()};
        const QVariant t = q.value(6);
        // A value that arrives as text, as SQLite can return it, is parsed as ISO; any other type
        // goes through QVariant's own conversion.
        r.tarih = t.typeId() == QMetaType::QString
                      ? QDateTime::fromString(t.toString(), Qt::ISODate)
                      : t.toDateTime();
        out << r;
    }
    return out;
}

// Together with kTakes this sets the total concurrentNumbering expects: 4 workers times 200
// numbers each gives exactly 800 distinct numbers, 1 through 800.
constexpr int kWorkers = 4;
constexpr int kTakes = 200;

// One of several processes taking numbers for the same table at once.
int numberingWorker(int argc, char** argv)
{
    // main calls this only with at least four arguments: argv[2] is the fixture folder the parent
    // prepared and argv[3] is this copy's index.
    QCoreApplication app(argc, argv);
    const QString folder = QString::fromLocal8Bit(argv[2]);
    const int id = QString::fromLatin1(argv[3]).toInt();
    auto fx = DataFixture::attach(folder);
    ScriptedUi ui;
    QStringList numbers;
    try {
        // Every copy starts its own shared module on the same database, so the loop below races
        // the other copies for numbers of the same YARIS table.
        TFSDM* fsdm = fx->startSharedModule();
        for (int i = 0; i < kTakes; ++i)
            numbers << QString::number(
                NextNumber(*fsdm->DB, QStringLiteral("YARIS"), QStringLiteral("YARISID")));
    } catch (const KjxError& e) {
        // A KjxError ends the worker with code 2 before any number file is written, so the
        // parent's exit-code check fails for this copy.
        fprintf(stderr, "worker %d: %s\n", id, qPrintable(e.text()));
        return 2;
    }
    // Message-box texts the worker's ScriptedUi recorded are copied to stderr, so they show in the
    // parent's output next to the non-zero exit code below.
    for (const QString& t : ui.texts(QStringLiteral("box")))
        fprintf(stderr, "worker %d: %s\n", id, qPrintable(t));
    // One file per worker index, so the parent can read back each copy's list by the same index it
    // passed in.
    QFile out(folder + QStringLiteral("/numbers-%1.txt").arg(id));
    if (!out.open(QIODevice::WriteOnly))
        return 3;
    // Joined without a trailing newline, so the parent's split on '\n' yields exactly kTakes
    // entries; a trailing newline would add an empty 201st.
    out.write(numbers.join(QLatin1Char('\n')).toUtf8());
    // Exit codes are 0 for a clean run, 2 for a KjxError, 3 when the number file cannot be opened
    // and 4 when any message was shown. The parent accepts only 0.
    return ui.shown.isEmpty() ? 0 : 4;
}

// Gives a data-driven test one row per engine, named after it, with only the engine column. The
// inline _data slots below use it so their test runs once on SQLite and once on PostgreSQL.
void addEngines()
{
    QTest::addColumn<int>("engine");
    QTest::newRow("sqlite") << int(SqlEngine::SQLite);
    QTest::newRow("postgresql") << int(SqlEngine::PostgreSQL);
}

// Needs an "engine" data column and declares fx, ui, fsdm and db in the caller's scope, so a test
// can use it only once. The final QVERIFY returns from the test if LOG cannot be emptied, which
// keeps audit counts starting at zero.
#define START_FIXTURE(withDemo)                                                                    \
    QFETCH(int, engine);                                                                           \
    DataFixture fx{SqlEngine(engine), withDemo};                                                   \
    KJX_FIXTURE_OR_SKIP(fx);                                                                       \
    ScriptedUi ui;                                                                                 \
    TFSDM* fsdm = fx.startSharedModule();                                                          \
    TOrvanixDB* db = fsdm->DB;                                                                     \
    /* The start-up's own audit row (the program date) is not counted. */                          \
    QVERIFY(db->execCommand(QStringLiteral("DELETE FROM LOG")))

} // namespace

// Each test slot is paired with a _data slot that supplies its rows; QTest runs the test once per
// row.
class TstDDSet : public QObject
{
    Q_OBJECT

private slots:
    void composition_data();
    void composition();
    void tableNameFind_data();
    void tableNameFind();
    void openTypesAndNavigation_data() { addEngines(); }
    void openTypesAndNavigation();
    void commandTextLifecycle_data() { addEngines(); }
    void commandTextLifecycle();
    void openErrorPropagates_data() { addEngines(); }
    void openErrorPropagates();
    void keyNumbering_data();
    void keyNumbering();
    void identityInsertGivesStoredId_data() { addEngines(); }
    void identityInsertGivesStoredId();
    void editPostDeleteByKey_data() { addEngines(); }
    void editPostDeleteByKey();
    void auditRows_data() { addEngines(); }
    void auditRows();
    void userRowAuditHasNoPassword_data() { addEngines(); }
    void userRowAuditHasNoPassword();
    void disallowedKindsCancelSilently_data() { addEngines(); }
    void disallowedKindsCancelSilently();
    void emptyNumbersAndBranchDefault_data() { addEngines(); }
    void emptyNumbersAndBranchDefault();
    void editKeepsUntouchedNulls_data();
    void editKeepsUntouchedNulls();
    void guardRefusesWithItsText_data();
    void guardRefusesWithItsText();
    void keyColumnsWritableOnlyWhenNew_data() { addEngines(); }
    void keyColumnsWritableOnlyWhenNew();
    void tableWithoutKeyChangesOneRowOnly_data() { addEngines(); }
    void tableWithoutKeyChangesOneRowOnly();
    void vanishedRowIsReported_data() { addEngines(); }
    void vanishedRowIsReported();
    void unreadableDateKeepsStoredText();
    void knownShapeReadsNoCatalog_data() { addEngines(); }
    void knownShapeReadsNoCatalog();
    void addedColumnIsSeen_data();
    void addedColumnIsSeen();
    void joinReadsCatalogOnce_data() { addEngines(); }
    void joinReadsCatalogOnce();
    void keptDescriptionFollowsSchema_data();
    void keptDescriptionFollowsSchema();
    void fieldsKeptBetweenOpens_data() { addEngines(); }
    void fieldsKeptBetweenOpens();
    void refusedPostKeepsEditState_data() { addEngines(); }
    void refusedPostKeepsEditState();
    void masterDetailFollowsMaster_data() { addEngines(); }
    void masterDetailFollowsMaster();
    void persistentFields_data() { addEngines(); }
    void persistentFields();
    void concurrentNumbering_data() { addEngines(); }
    void concurrentNumbering();
};

// The expected texts show the composition rules the rows check. Without DISTINCT or TOP, SELECT is
// followed by two spaces. Each filter gets its own parentheses and is joined by " AND ", and the
// whole group sits in one more pair. ORDER BY ends with a trailing space.
void TstDDSet::composition_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("filterUser");
    QTest::addColumn<QString>("filterSube");
    QTest::addColumn<int>("options");
    QTest::addColumn<QString>("order");
    QTest::addColumn<QString>("top");
    QTest::addColumn<QString>("columns");
    QTest::addColumn<bool>("distinct");
    QTest::addColumn<QString>("expected");

    const QString n31 = QStringLiteral("(SELECT * FROM MISAFIR) AS XYZW");
    // Guards the literal's length, because the next two rows check the boundary: a 31-character
    // name is used as written, while a 30-character one is put in brackets.
    QCOMPARE(n31.length(), 31);
    const QString n30 = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ1234");
    QTest::newRow("order only") << "TAPILOG"
                                << ""
                                << ""
                                << "" << 0 << "ID DESC"
                                << ""
                                << "" << false << "SELECT  * FROM [TAPILOG] ORDER BY ID DESC ";
    QTest::newRow("one filter") << "MISAFIR"
                                << "MID=12"
                                << ""
                                << "" << 0 << ""
                                << ""
                                << "" << false << "SELECT  * FROM [MISAFIR] WHERE ( (MID=12) )";
    QTest::newRow("31 characters unbracketed")
        << n31 << ""
        << ""
        << "" << 0 << ""
        << ""
        << "" << false << "SELECT  * FROM (SELECT * FROM MISAFIR) AS XYZW";
    QTest::newRow("30 characters bracketed") << n30 << ""
                                             << ""
                                             << "" << 0 << ""
                                             << ""
                                             << "" << false << "SELECT  * FROM [" + n30 + "]";
    // Filters made only of spaces are expected to add no WHERE clause.
    QTest::newRow("blank filter") << "MISAFIR"
                                  << "   "
                                  << ""
                                  << " " << 0 << ""
                                  << ""
                                  << "" << false << "SELECT  * FROM [MISAFIR]";
    // foNotUseFilter drops eFilter alone; the user filter still appears.
    QTest::newRow("foNotUseFilter keeps user filter")
        << "MISAFIR"
        << "MID=12"
        << "KODU='A'"
        << "" << int(TDDSet::foNotUseFilter) << ""
        << ""
        << "" << false << "SELECT  * FROM [MISAFIR] WHERE ( (KODU='A') )";
    // All three filters present: eFilter, then the user filter, then the branch filter, in that
    // order inside one WHERE group.
    QTest::newRow("all filters")
        << "USER"
        << "A=1"
        << "B=2"
        << "C=3" << 0 << "KODU"
        << ""
        << "" << false
        << "SELECT  * FROM [USER] WHERE ( (A=1)  AND  (B=2)  AND  (C=3) ) ORDER BY KODU ";
    QTest::newRow("all switched off")
        << "USER"
        << "A=1"
        << "B=2"
        << "C=3"
        << int(TDDSet::foNotUseFilter | TDDSet::foNotUseUserFilter | TDDSet::foNotUseSubeFilter)
        << ""
        << ""
        << "" << false << "SELECT  * FROM [USER]";
    // DISTINCT and TOP n come before the column list. foNotUseUserFilter here only affects an
    // empty user filter, so the branch filter is the single condition.
    QTest::newRow("distinct top columns")
        << "MISAFIR"
        << ""
        << ""
        << "SUBEID=1" << int(TDDSet::foNotUseUserFilter) << "AD"
        << "10"
        << "AD,SOYAD" << true
        << "SELECT DISTINCT TOP 10 AD,SOYAD FROM [MISAFIR] WHERE ( (SUBEID=1) ) ORDER BY AD ";
}

// Sets every property from the row and compares composeSql with the expected text. It then checks
// that the same properties are reachable through Qt's property system.
void TstDDSet::composition()
{
    QFETCH(QString, table);
    QFETCH(QString, filter);
    QFETCH(QString, filterUser);
    QFETCH(QString, filterSube);
    QFETCH(int, options);
    QFETCH(QString, order);
    QFETCH(QString, top);
    QFETCH(QString, columns);
    QFETCH(bool, distinct);
    QFETCH(QString, expected);
    TDDSet ds;
    ds.setETableName(table);
    ds.setEFilter(filter);
    ds.setEFilterUser(filterUser);
    ds.setEFilterSube(filterSube);
    ds.setEFilterOptions(TDDSet::TEFilterOptions(options));
    ds.setEOrder(order);
    ds.setETop(top);
    ds.setEColumns(columns);
    ds.setEDistinct(distinct);
    QCOMPARE(ds.composeSql(), expected);
    // Reachable by name, as the designer and scripts set them.
    QCOMPARE(ds.property("eTableName").toString(), table);
    // QObject::setProperty returns true only for a declared Q_PROPERTY, so this also proves
    // eFilter is declared rather than added as a dynamic property.
    QVERIFY(ds.setProperty("eFilter", QStringLiteral("X=1")));
    QCOMPARE(ds.eFilter(), QStringLiteral("X=1"));
}

// eTableName wins over the command text. Otherwise the name after FROM is taken, whether written
// "from" or "FROM" and whether or not text follows it. A command with no FROM gives an empty name.
void TstDDSet::tableNameFind_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("expected");
    QTest::newRow("table name wins") << "MISAFIR"
                                     << "SELECT * FROM X"
                                     << "MISAFIR";
    QTest::newRow("from command") << ""
                                  << "select * from TAPILOG where ID=1"
                                  << "TAPILOG";
    QTest::newRow("name at the end") << ""
                                     << "SELECT * FROM LOG"
                                     << "LOG";
    QTest::newRow("no FROM") << ""
                             << "UPDATE X SET A=1"
                             << "";
}

void TstDDSet::tableNameFind()
{
    QFETCH(QString, table);
    QFETCH(QString, command);
    QFETCH(QString, expected);
    TDDSet ds;
    ds.setETableName(table);
    ds.setCommandText(command);
    QCOMPARE(ds.TableNameFind(), expected);
}

void TstDDSet::openTypesAndNavigation()
{
    START_FIXTURE(true);
    // Gives MID 2 a value in each column kind, so the second row can check date, boolean, integer,
    // float and memo conversions.
    execOrFail(db,
               "UPDATE MISAFIR SET DOGUMTARIHI='1980-05-17 00:00:00', KARALISTE=1, GELISSAYISI=3, "
               "SONFIYAT=12.5, NOTLAR2='uzun not' WHERE MID=2");
    TDDSet ds;
    ds.setETableName("MISAFIR");
    ds.setEOrder("MID");
    // The dataset has no connection until it opens; open takes the shared module's database.
    QCOMPARE(ds.connection(), nullptr);
    ds.open();
    QCOMPARE(ds.connection(), db);
    QCOMPARE(ds.state(), TDDSet::State::Browse);
    // The demo fixture is expected to hold ten MISAFIR rows, and a freshly opened dataset sits on
    // the first of them.
    QCOMPARE(ds.recordCount(), 10);
    QVERIFY(ds.bof());
    QVERIFY(!ds.eof());

    // Field types come from the table's columns: integer, string with its declared size,
    // date-time, double, memo and required key.
    TField* mid = ds.fieldByName("MID");
    QCOMPARE(mid->type(), QMetaType::Int);
    QCOMPARE(ds.field(0), mid);
    QCOMPARE(ds.fieldByName("AD")->type(), QMetaType::QString);
    QCOMPARE(ds.fieldByName("AD")->size(), 30);
    QCOMPARE(ds.fieldByName("DOGUMTARIHI")->type(), QMetaType::QDateTime);
    QCOMPARE(ds.fieldByName("GELISSAYISI")->type(), QMetaType::Int);
    QCOMPARE(ds.fieldByName("SONFIYAT")->type(), QMetaType::Double);
    QVERIFY(ds.fieldByName("NOTLAR2")->isMemo());
    QVERIFY(!ds.fieldByName("AD")->isMemo());
    // The desktop database keeps BIT; PostgreSQL stores it as smallint.
    QVERIFY(ds.fieldByName("KARALISTE")->isBoolean() || ds.fieldByName("KARALISTE")->isInteger());
    QVERIFY(ds.fieldByName("MID")->required());
    QVERIFY(!ds.findField("YOK"));
    // findField returns null for an unknown name, while fieldByName throws KjxError.
    QVERIFY_THROWS_EXCEPTION(KjxError, ds.fieldByName("YOK"));
    QCOMPARE(ds.keyFields(), QStringList{"MID"});

    // Ordered by MID, the first row is MID 1; next() moves to MID 2, which holds the values
    // written above.
    QCOMPARE(mid->asInteger(), 1);
    ds.next();
    QCOMPARE(ds.recNo(), 2);
    QCOMPARE(ds.fieldByName("DOGUMTARIHI")->asDateTime(), QDateTime(QDate(1980, 5, 17), QTime()));
    // asString of a date-time gives day.month.year with dots, not the ISO form it was stored in.
    QCOMPARE(ds.fieldByName("DOGUMTARIHI")->asString(), QStringLiteral("17.05.1980"));
    QVERIFY(ds.fieldByName("KARALISTE")->asBoolean());
    QCOMPARE(ds.fieldByName("GELISSAYISI")->value(), QVariant(3));
    QCOMPARE(ds.fieldByName("SONFIYAT")->asFloat(), 12.5);
    QCOMPARE(ds.fieldByName("SONFIYAT")->asString(), QStringLiteral("12.5"));
    QCOMPARE(ds.fieldByName("AD")->asString(), QStringLiteral("Ayşe"));
    QVERIFY(ds.fieldByName("TEL4")->isNull());

    int seen = 0;
    // next() on the last row sets eof without moving, so after ten steps recNo is still 10.
    for (ds.first(); !ds.eof(); ds.next())
        ++seen;
    QCOMPARE(seen, 10);
    QCOMPARE(ds.recNo(), 10);
    ds.prior();
    QCOMPARE(ds.recNo(), 9);
    ds.last();
    QVERIFY(ds.eof());
    QVERIFY(ds.setRecNo(3));
    QCOMPARE(mid->asInteger(), 3);
    // setRecNo accepts only 1 to recordCount; 11 is past the ten rows and returns false.
    QVERIFY(!ds.setRecNo(11));
    // locate moves to the first row whose AD matches, which is MID 2.
    QVERIFY(ds.locate("AD", "Ayşe"));
    QCOMPARE(mid->asInteger(), 2);

    // A filter change and a refresh read again.
    ds.setEFilter("MID > 8");
    // RefreshDataSet reads again with the changed filter: MID 9 and 10 remain.
    RefreshDataSet(&ds);
    QCOMPARE(ds.recordCount(), 2);
    ds.close();
    QCOMPARE(ds.state(), TDDSet::State::Inactive);
    // Closing drops fields that the open created; persistentFields shows that declared fields stay
    // instead.
    QCOMPARE(ds.fieldCount(), 0);
    QVERIFY(ui.shown.isEmpty());
}

void TstDDSet::commandTextLifecycle()
{
    START_FIXTURE(true);
    TDDSet ds;
    // An explicit text is used unchanged, parameters bound by name.
    ds.setCommandText("SELECT MID, AD FROM MISAFIR WHERE MID <= :SON ORDER BY MID");
    // The parameter is bound by name, so three rows (MID 1 to 3) come back, with only the two
    // selected columns as fields.
    ds.setParamValue("SON", 3);
    ds.open();
    QCOMPARE(ds.recordCount(), 3);
    QCOMPARE(ds.fieldCount(), 2);
    ds.close();
    // Close clears an explicit command text unless eNotClrCT is set, as the next block shows.
    QVERIFY(ds.commandText().isEmpty());

    ds.setENotClrCT(true);
    // Parameter checking is still on, yet the colon inside the quoted literal is not taken as a
    // parameter, so the query runs without any bound value.
    ds.setCommandText("SELECT COUNT(*) AS N FROM MISAFIR WHERE AD <> 'x:y'");
    ds.open();
    QCOMPARE(ds.field(0)->asInteger(), 10);
    ds.close();
    QVERIFY(!ds.commandText().isEmpty());

    // Without parameter checking a ":" is plain text.
    ds.setENotClrCT(false);
    // With checking off, ':X' is passed through as written, and all ten rows differ from it.
    ds.setParamCheck(false);
    ds.setCommandText("SELECT COUNT(*) FROM MISAFIR WHERE AD <> ':X'");
    ds.open();
    QCOMPARE(ds.field(0)->asInteger(), 10);
    ds.close();

    // A command through the dataset, parameters bound.
    ds.setParamCheck(true);
    ds.setCommandText("UPDATE MISAFIR SET AD = :AD WHERE MID = :MID");
    // A bound value containing a quote needs no escaping in the statement text.
    ds.setParamValue("AD", "O'Neil");
    ds.setParamValue("MID", 5);
    ds.execute();
    QCOMPARE(scalar(db, "SELECT AD FROM MISAFIR WHERE MID = 5").toString(),
             QStringLiteral("O'Neil"));
    ds.setCommandText("UPDATE YOKTABLO SET A = 1");
    // A statement on a missing table raises DataError from execute. clearParams then drops AD and
    // MID so that later statements do not carry them.
    QVERIFY_THROWS_EXCEPTION(DataError, ds.execute());
    ds.clearParams();

    if (fx.engine() == SqlEngine::PostgreSQL) {
        // A statement over its time limit is cancelled by the server, and
        // the limit does not stay on the connection.
        ds.setCommandTimeout(1);
        // pg_sleep runs for five seconds against a one-second limit, so the server cancels it and
        // open raises DataError.
        ds.setCommandText("SELECT pg_sleep(5)");
        QVERIFY_THROWS_EXCEPTION(DataError, ds.open());
        ds.setCommandTimeout(0);
        // Afterwards the connection keeps its own timeout of 90, and the server setting is not
        // left at the one-second value.
        QCOMPARE(db->commandTimeout(), 90);
        QVERIFY(scalar(db, "SHOW statement_timeout").toString() != QStringLiteral("1s"));
    }

    // An empty text composes again from the properties.
    ds.setCommandText(QString());
    ds.setETableName("MISAFIR");
    ds.setEFilter("MID = 4");
    ds.open();
    // After an empty text, open stores the composed statement as the command text; the filter MID
    // = 4 gives one row.
    QCOMPARE(ds.commandText(), ds.composeSql());
    QCOMPARE(ds.recordCount(), 1);
}

void TstDDSet::openErrorPropagates()
{
    START_FIXTURE(false);
    TDDSet ds;
    ds.setETableName("YOKTABLO");
    bool thrown = false;
    try {
        // A missing table makes open throw DataError; the catch checks that it carries a message
        // and is not reported as a lost connection.
        ds.open();
    } catch (const DataError& e) {
        thrown = true;
        QVERIFY(!e.text().isEmpty());
        QVERIFY(!e.connectionLost());
    }
    QVERIFY(thrown);
    // The failed open leaves the dataset inactive and its own connectionLost flag unset.
    QVERIFY(!ds.active());
    QVERIFY(!ds.connectionLost());
}

void TstDDSet::keyNumbering_data()
{
    QTest::addColumn<int>("engine");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("numbered");
    // Three key names per engine. Only the KODUID row expects the dataset to give a number; the
    // other two keys are expected to stay empty.
    for (int e : {int(SqlEngine::SQLite), int(SqlEngine::PostgreSQL)}) {
        const char* en = e == int(SqlEngine::SQLite) ? "sqlite" : "postgresql";
        QTest::addRow("%s KODUID", en) << e << "TKODU"
                                       << "KODUID" << true;
        QTest::addRow("%s IDNO", en) << e << "TIDNO"
                                     << "IDNO" << false;
        QTest::addRow("%s ODAIDX", en) << e << "TODA"
                                       << "ODAIDX" << false;
    }
}

void TstDDSet::keyNumbering()
{
    // These fetches can come before START_FIXTURE because its own QFETCH reads a different column.
    QFETCH(QString, table);
    QFETCH(QString, key);
    QFETCH(bool, numbered);
    START_FIXTURE(true);
    // A freshly created table has no SAYACLAR row, so numbering has to start from the table's own
    // maximum.
    execOrFail(db, QStringLiteral("CREATE TABLE %1 (%2 INT, AD NVARCHAR(20))").arg(table, key));
    execOrFail(db, QStringLiteral("INSERT INTO %1 (%2, AD) VALUES (5, 'a')").arg(table, key));
    execOrFail(db, QStringLiteral("INSERT INTO %1 (%2, AD) VALUES (7, 'b')").arg(table, key));
    TDDSet ds;
    ds.setETableName(table);
    ds.open();
    QVERIFY(ds.insert());
    QCOMPARE(ds.state(), TDDSet::State::Insert);
    const QString counter =
        QStringLiteral("SELECT SIRANO FROM SAYACLAR WHERE [TABLENAME] = '%1'").arg(table);
    if (numbered) {
        // No counter row: MAX + 1, and the counter is left at MAX + 2.
        QCOMPARE(ds.field(0)->asInteger(), 8);
        QCOMPARE(scalar(db, counter).toInt(), 9);
        ds.fieldByName("AD")->setValue("c");
        QVERIFY(ds.post());
        QCOMPARE(
            scalar(db, QStringLiteral("SELECT AD FROM %1 WHERE %2 = 8").arg(table, key)).toString(),
            QStringLiteral("c"));
        // The next one comes from the counter.
        QVERIFY(ds.append());
        // The second number comes from the counter (9), which moves on to 10.
        QCOMPARE(ds.field(0)->asInteger(), 9);
        QCOMPARE(scalar(db, counter).toInt(), 10);
    } else {
        // An unnumbered key stays empty, and no counter row is created for its table.
        QVERIFY(ds.field(0)->isNull());
        QVERIFY(scalar(db, counter).isNull());
    }
    // Drops the pending new record so nothing more is written.
    ds.cancel();

    // MISAFIR has a counter row (demo data): its SIRANO is the number.
    TDDSet guests;
    guests.setETableName("MISAFIR");
    guests.open();
    QVERIFY(guests.append());
    // The number given is 11, and the counter afterwards reads 12, one ahead, as in the numbered
    // case above.
    QCOMPARE(guests.fieldByName("MID")->asInteger(), 11);
    QCOMPARE(scalar(db, "SELECT SIRANO FROM SAYACLAR WHERE [TABLENAME] = 'MISAFIR'").toInt(), 12);
    QVERIFY(ui.shown.isEmpty());
}

void TstDDSet::identityInsertGivesStoredId()
{
    START_FIXTURE(false);
    // A counter row for TAPILOG must not be used: the identity decides.
    execOrFail(db, "INSERT INTO SAYACLAR ([TABLENAME],SIRANO) VALUES('TAPILOG',500)");
    // Seeds one row, so the checks below rely only on the two appended ids being consecutive and
    // the newest, not on where the identity starts.
    execOrFail(db, "INSERT INTO TAPILOG (ARAYANNO) VALUES ('000')");
    TDDSet ds;
    ds.setETableName("TAPILOG");
    // A filter that matches nothing opens an empty dataset used only for appending.
    ds.setEFilter("1=0");
    // Forms declare the identity as a plain integer field.
    ds.addPersistentField("ID", QMetaType::Int);
    ds.addPersistentField("TARIH", QMetaType::QDateTime);
    ds.addPersistentField("ARAYANNO", QMetaType::QString, 50);
    ds.addPersistentField("ONAYLANDI", QMetaType::Bool);
    ds.open();
    // The identity is recognized from the database even though the field was declared a plain Int.
    QVERIFY(ds.fieldByName("ID")->isAutoIncrement());
    const QDateTime when(QDate(2026, 3, 4), QTime(9, 8, 7));
    QList<int> ids;
    for (const char* number : {"05321112233", "02124445566"}) {
        QVERIFY(ds.append());
        // ID is empty until post; the database assigns it and post reads it back into the field.
        QVERIFY(ds.fieldByName("ID")->isNull());
        ds.fieldByName("TARIH")->setValue(when);
        ds.fieldByName("ARAYANNO")->setValue(QString::fromLatin1(number));
        QVERIFY(ds.post());
        const int id = ds.fieldByName("ID")->asInteger();
        QCOMPARE(scalar(db, QStringLiteral("SELECT ARAYANNO FROM TAPILOG WHERE ID = %1").arg(id))
                     .toString(),
                 QString::fromLatin1(number));
        ids << id;
    }
    // The identities are consecutive, the second is the table's maximum, and the SAYACLAR value of
    // 500 was neither used nor advanced.
    QCOMPARE(ids[1], ids[0] + 1);
    QCOMPARE(scalar(db, "SELECT MAX(ID) FROM TAPILOG").toInt(), ids[1]);
    QCOMPARE(scalar(db, "SELECT SIRANO FROM SAYACLAR WHERE [TABLENAME] = 'TAPILOG'").toInt(), 500);
    // The stored date compares with a date literal and reads back the same.
    QCOMPARE(scalar(db, "SELECT COUNT(*) FROM TAPILOG WHERE TARIH >= '2026-03-04 00:00:00' AND "
                        "TARIH < '2026-03-05 00:00:00'")
                 .toInt(),
             2);
    // SQLite keeps the date-time as text in "yyyy-MM-dd HH:mm:ss" form, which is what lets the
    // range literal above compare as text.
    if (fx.engine() == SqlEngine::SQLite)
        QCOMPARE(scalar(db, QStringLiteral("SELECT TARIH FROM TAPILOG WHERE ID = %1").arg(ids[0]))
                     .toString(),
                 QStringLiteral("2026-03-04 09:08:07"));
    // The empty-number rule filled the boolean.
    QCOMPARE(scalar(db, QStringLiteral("SELECT ONAYLANDI FROM TAPILOG WHERE ID = %1").arg(ids[0]))
                 .toInt(),
             0);
    ds.close();
    // Reopening by the stored ID reads from the database, not from the values just posted.
    ds.setEFilter(QStringLiteral("ID = %1").arg(ids[0]));
    ds.open();
    QCOMPARE(ds.fieldByName("TARIH")->asDateTime(), when);
    // The column type follows the persistent Bool declaration whatever the engine stores.
    QCOMPARE(ds.fieldByName("ONAYLANDI")->type(), QMetaType::Bool);
}

void TstDDSet::editPostDeleteByKey()
{
    START_FIXTURE(true);
    TDDSet ds;
    ds.setETableName("MISAFIR");
    ds.setEOrder("MID");
    ds.open();
    QVERIFY(ds.setRecNo(3));
    // Created after positioning, so only the edit, cancel and post transitions below are counted.
    QSignalSpy stateSpy(&ds, &TDDSet::stateChanged);
    // Writing a field while browsing throws KjxError; edit() must come first.
    QVERIFY_THROWS_EXCEPTION(KjxError, ds.fieldByName("AD")->setValue("x"));
    QVERIFY(ds.edit());
    QCOMPARE(ds.state(), TDDSet::State::Edit);
    ds.fieldByName("AD")->setValue("Değişti");
    ds.fieldByName("DOGUMTARIHI")->setValue(QDateTime(QDate(1999, 1, 2), QTime(3, 4, 5)));
    // Row 3 reads Mehmet; oldValue keeps the value as read while the edit is pending.
    QCOMPARE(ds.fieldByName("AD")->oldValue().toString(), QStringLiteral("Mehmet"));
    ds.cancel();
    // Cancel restores the field to its old value, and nothing is written.
    QCOMPARE(ds.fieldByName("AD")->asString(), QStringLiteral("Mehmet"));
    QVERIFY(ds.edit());
    ds.fieldByName("AD")->setValue("Değişti");
    // Moving posts the edit.
    ds.next();
    QCOMPARE(ds.state(), TDDSet::State::Browse);
    QCOMPARE(scalar(db, "SELECT AD FROM MISAFIR WHERE MID = 3").toString(),
             QStringLiteral("Değişti"));
    // No row keeps the old name, so the post changed the existing row rather than adding one.
    QCOMPARE(scalar(db, "SELECT COUNT(*) FROM MISAFIR WHERE AD = 'Mehmet'").toInt(), 0);
    // At least four state changes: edit, cancel, edit and the post made by next().
    QVERIFY(stateSpy.count() >= 4);

    // Changing the key itself updates the row found by the old key.
    QVERIFY(ds.setRecNo(4));
    QVERIFY(ds.edit());
    // Changing the key during an edit: the update finds the row by the old MID 4 and writes 104.
    ds.fieldByName("MID")->setValue(104);
    QVERIFY(ds.post());
    QCOMPARE(scalar(db, "SELECT COUNT(*) FROM MISAFIR WHERE MID = 104").toInt(), 1);
    QCOMPARE(scalar(db, "SELECT COUNT(*) FROM MISAFIR WHERE MID = 4").toInt(), 0);

    // Deletes the current row, now keyed 104, from both the dataset and the table: 10 becomes 9.
    QVERIFY(ds.deleteRecord());
    QCOMPARE(ds.recordCount(), 9);
    QCOMPARE(scalar(db, "SELECT COUNT(*) FROM MISAFIR").toInt(), 9);
    QCOMPARE(scalar(db, "SELECT COUNT(*) FROM MISAFIR WHERE MID = 104").toInt(), 0);
    // Nothing was audited: no user is logged in.
    QCOMPARE(scalar(db, "SELECT COUNT(*) FROM LOG").toInt(), 0);
    QVERIFY(ui.shown.isEmpty());
}

void TstDDSet::auditRows()
{
    START_FIXTURE(false);
    // SIFRESI, NTEXT and IMAGE columns let the expected texts below show which columns each audit
    // lists.
    execOrFail(db, "CREATE TABLE TAUD (TAUDID INT NOT NULL PRIMARY KEY, AD NVARCHAR(20), SIFRESI "
                   "NVARCHAR(15), TUTAR FLOAT, NOTU NTEXT, RESIM IMAGE)");
    execOrFail(db,
               "INSERT INTO TAUD (TAUDID, AD, SIFRESI, TUTAR, NOTU) VALUES (1, 'Ahmet', 'gizli', "
               "10.5, 'satır bir')");
    // The user code is longer than the stored USER value: it is cut to its first 15 characters,
    // "KULLANICI (BILG".
    db->setEUserCode("KULLANICI (BILGISAYAR-UZUN-AD)");
    TDDSet ds;
    ds.setETableName("TAUD");
    ds.open();

    // An edit that changes nothing writes no row.
    QVERIFY(ds.edit());
    // Setting the value a field already has counts as no change, so the post writes no audit row.
    ds.fieldByName("AD")->setValue("Ahmet");
    QVERIFY(ds.post());
    QCOMPARE(readAudit(db).size(), 0);

    const TodayWindow today;
    QVERIFY(ds.edit());
    ds.fieldByName("AD")->setValue("Meh'met");
    ds.fieldByName("TUTAR")->setValue(11);
    QVERIFY(ds.post());
    auto rows = readAudit(db);
    QCOMPARE(rows.size(), 1);
    const AuditRow& r = rows[0];
    QCOMPARE(r.islem, QStringLiteral("YENILE"));
    QCOMPARE(r.user, QStringLiteral("KULLANICI (BILG"));
    QCOMPARE(r.table, QStringLiteral("TAUD"));
    QCOMPARE(r.kayitno, QStringLiteral("1"));
    // DEGISIKLIK is "BP : " followed by NAME:old->new / for each changed field. The quote in the
    // new value appears as a space.
    QCOMPARE(r.degisiklik, QStringLiteral("BP : AD:Ahmet->Meh met / TUTAR:10.5->11 / "));
    // ICERIK has one line per listed field: the name padded to 12 characters, ": ", the value and,
    // for a changed field, a tab, "--> " and the new value, each line ending in \r. SIFRESI and
    // RESIM are not listed in this edit.
    QCOMPARE(r.icerik, QStringLiteral("TAUDID      : 1\r"
                                      "AD          : Ahmet\t--> Meh met\r"
                                      "TUTAR       : 10.5\t--> 11\r"
                                      "NOTU        : satır bir\r"));
    QVERIFY(today.contains(r.tarih.date()));
    QVERIFY2(QRegularExpression("^\\d\\d:\\d\\d:\\d\\d$").match(r.saat).hasMatch(),
             qPrintable(r.saat));

    // A long change text is cut to 100 characters.
    QVERIFY(ds.edit());
    // 150 characters make the change text exceed the limit, so it is cut to exactly 100
    // characters.
    ds.fieldByName("NOTU")->setValue(QString(150, QLatin1Char('x')));
    QVERIFY(ds.post());
    rows = readAudit(db);
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows[1].degisiklik.length(), 100);
    QVERIFY2(rows[1].degisiklik.startsWith(QStringLiteral("BP : NOTU:satır bir->xxx")),
             qPrintable(rows[1].degisiklik));

    // A new record: "EKLE" and one line per field.
    QVERIFY(ds.append());
    ds.fieldByName("TAUDID")->setValue(2);
    ds.fieldByName("AD")->setValue("Ali");
    QVERIFY(ds.post());
    rows = readAudit(db);
    QCOMPARE(rows.size(), 3);
    QCOMPARE(rows[2].islem, QStringLiteral("EKLE"));
    QCOMPARE(rows[2].degisiklik, QStringLiteral("BP : "));
    QCOMPARE(rows[2].kayitno, QStringLiteral("2"));
    QCOMPARE(rows[2].icerik, QStringLiteral("TAUDID      : 2\r"
                                            "AD          : Ali\r"
                                            "TUTAR       : 0\r"
                                            "NOTU        : \r"));

    // A delete: "SIL", "BD" and the current values.
    QVERIFY(ds.deleteRecord());
    rows = readAudit(db);
    QCOMPARE(rows.size(), 4);
    QCOMPARE(rows[3].islem, QStringLiteral("SIL"));
    QCOMPARE(rows[3].degisiklik, QStringLiteral("BD"));
    QCOMPARE(rows[3].kayitno, QStringLiteral("2"));
    QCOMPARE(rows[3].icerik, QStringLiteral("TAUDID      : 2\r"
                                            "AD          : Ali\r"
                                            "TUTAR       : 0\r"
                                            "NOTU        : \r"
                                            "RESIM       : \r"));

    // No user, no audit.
    db->setEUserCode(QString());
    QVERIFY(ds.edit());
    ds.fieldByName("AD")->setValue("Veli");
    QVERIFY(ds.post());
    // The count stays 4 after this post.
    QCOMPARE(readAudit(db).size(), 4);
    QVERIFY(ui.shown.isEmpty());
}

void TstDDSet::userRowAuditHasNoPassword()
{
    START_FIXTURE(false);
    execOrFail(db, "INSERT INTO [USER] (KODU, ADI, SIFRESI) VALUES ('AYSE', 'Ayşe', 'parola1')");
    // A logged-in user code makes the post write an audit row.
    db->setEUserCode("ADMIN (PC1)");
    TDDSet ds;
    ds.setETableName("USER");
    ds.setEFilter("KODU = 'AYSE'");
    ds.open();
    QCOMPARE(ds.recordCount(), 1);
    QVERIFY(ds.edit());
    ds.fieldByName("ADI")->setValue("Ayşe Kaya");
    ds.fieldByName("SIFRESI")->setValue("parola2");
    QVERIFY(ds.post());
    const auto rows = readAudit(db);
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows[0].table, QStringLiteral("USER"));
    QVERIFY2(rows[0].icerik.contains(QStringLiteral("ADI         : Ayşe\t--> Ayşe Kaya\r")),
             qPrintable(rows[0].icerik));
    // For the USER table the password column is absent from the content, and neither its old nor
    // its new value appears in either text.
    QVERIFY(!rows[0].icerik.contains(QLatin1String("SIFRESI")));
    QVERIFY2(!rows[0].degisiklik.contains(QLatin1String("parola")), qPrintable(rows[0].degisiklik));
    QVERIFY(!rows[0].icerik.contains(QLatin1String("parola")));
    // The audit hides the password, but the column itself is still written.
    QCOMPARE(scalar(db, "SELECT SIFRESI FROM [USER] WHERE KODU = 'AYSE'").toString(),
             QStringLiteral("parola2"));
}

void TstDDSet::disallowedKindsCancelSilently()
{
    START_FIXTURE(true);
    TDDSet ds;
    ds.setETableName("MISAFIR");
    // Only inserts allowed, so edit and delete return false, the state stays Browse and no message
    // is shown.
    ds.setEAllowedUpdateKinds(TDDSet::ukInsert);
    ds.open();
    QVERIFY(!ds.edit());
    QCOMPARE(ds.state(), TDDSet::State::Browse);
    QVERIFY(!ds.deleteRecord());
    QCOMPARE(ds.recordCount(), 10);
    // Now modify and delete are allowed, so insert and append are the refused kinds.
    ds.setEAllowedUpdateKinds(TDDSet::ukModify | TDDSet::ukDelete);
    QVERIFY(!ds.insert());
    QVERIFY(!ds.append());
    QCOMPARE(ds.state(), TDDSet::State::Browse);
    QCOMPARE(ds.recordCount(), 10);
    // A hook's Abort() cancels the same way.
    ds.beforeEdit = [](TDDSet&) { TDDSet::Abort(); };
    QVERIFY(!ds.edit());
    QCOMPARE(ds.state(), TDDSet::State::Browse);
    QVERIFY(ui.shown.isEmpty());
    QCOMPARE(scalar(db, "SELECT COUNT(*) FROM MISAFIR").toInt(), 10);
}

// Shows that defaults are applied before the user's beforePost hook, that a branch id is forced
// and that numbers left empty become zero unless switched off.
void TstDDSet::emptyNumbersAndBranchDefault()
{
    START_FIXTURE(false);
    // The connection's branch id is the text "3"; with eSubeZorunlu set, SUBEID is tied to it.
    db->setESUBEID("3");
    TDDSet ds;
    ds.setETableName("USER");
    ds.setESubeZorunlu(true);
    QStringList calls;
    // Runs at append time, before any post hook, and fills the key the later queries look up.
    ds.onNewRecord = [&](TDDSet& d) {
        calls << "new";
        d.fieldByName("KODU")->setValue("YENI");
    };
    ds.beforePost = [&](TDDSet& d) {
        calls << "post";
        // The user's handler sees the defaults already applied.
        QCOMPARE(d.fieldByName("YETKISI")->value(), QVariant(0));
        QCOMPARE(d.fieldByName("SUBEID")->asInteger(), 3);
    };
    ds.afterPost = [&](TDDSet&) { calls << "after"; };
    ds.open();
    QVERIFY(ds.append());
    QCOMPARE(ds.fieldByName("SUBEID")->asInteger(), 3);
    // Even though the user sets SUBEID to 0, the stored value below is expected to be 3.
    ds.fieldByName("SUBEID")->setValue(0);
    QVERIFY(ds.post());
    // Hook order: onNewRecord at append, then beforePost, then afterPost.
    QCOMPARE(calls, (QStringList{"new", "post", "after"}));
    QCOMPARE(scalar(db, "SELECT SUBEID FROM [USER] WHERE KODU = 'YENI'").toInt(), 3);
    QCOMPARE(scalar(db, "SELECT YETKISI FROM [USER] WHERE KODU = 'YENI'").toInt(), 0);
    QCOMPARE(scalar(db, "SELECT YGRUBU FROM [USER] WHERE KODU = 'YENI'").toInt(), 0);
    // Names with "ID" keep their empty value.
    QVERIFY(scalar(db, "SELECT DEPOID FROM [USER] WHERE KODU = 'YENI'").isNull());
    // The identity USERID came back from the database.
    QCOMPARE(ds.fieldByName("USERID")->asInteger(),
             scalar(db, "SELECT USERID FROM [USER] WHERE KODU = 'YENI'").toInt());

    // eNotSetNumFZero switches off the zero fill, so YETKISI stays NULL for the second record.
    ds.setENotSetNumFZero(true);
    ds.onNewRecord = [](TDDSet& d) { d.fieldByName("KODU")->setValue("IKINCI"); };
    // Cleared because its checks expect the zero default that is now switched off.
    ds.beforePost = nullptr;
    QVERIFY(ds.append());
    QVERIFY(ds.post());
    QVERIFY(scalar(db, "SELECT YETKISI FROM [USER] WHERE KODU = 'IKINCI'").isNull());
}

void TstDDSet::editKeepsUntouchedNulls_data()
{
    QTest::addColumn<int>("engine");
    // The field the user changes, its new value, and the NULL numbers and
    // flags of the same guest that must stay NULL.
    QTest::addColumn<QString>("changed");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QStringList>("untouched");
    const QStringList numbers{"SONFIYAT", "KARALISTE", "GELISSAYISI"};
    for (const auto& [name, engine] :
         {std::pair{"sqlite", SqlEngine::SQLite}, std::pair{"postgresql", SqlEngine::PostgreSQL}}) {
        QTest::addRow("%s: a text field", name)
            << int(engine) << "SOYAD" << QVariant("Yeni") << "Yeni" << numbers;
        // Here SONFIYAT is the changed field, so only the other two must stay NULL.
        QTest::addRow("%s: one number", name) << int(engine) << "SONFIYAT" << QVariant(12.5)
                                              << "12.5" << QStringList{"KARALISTE", "GELISSAYISI"};
        // What the user empties still becomes zero, as a number left empty.
        QTest::addRow("%s: an emptied number", name)
            << int(engine) << "IPTALSAYISI" << QVariant() << "0" << numbers;
    }
}

void TstDDSet::editKeepsUntouchedNulls()
{
    START_FIXTURE(false);
    QFETCH(QString, changed);
    QFETCH(QVariant, value);
    QFETCH(QString, stored);
    QFETCH(QStringList, untouched);
    // Only four columns are given, so the number and flag columns of this row start as NULL.
    execOrFail(db, "INSERT INTO MISAFIR (MID,AD,SOYAD,IPTALSAYISI) VALUES (1,'Ali','Kaya',3)");
    // With a user code set, the post writes the single audit row checked below.
    db->setEUserCode("ADMIN");
    TDDSet ds;
    ds.setETableName("MISAFIR");
    ds.open();
    QVERIFY(ds.edit());
    ds.fieldByName(changed)->setValue(value);
    QVERIFY(ds.post());
    // Compared as text, so 12.5 must read back as "12.5" and an emptied number as "0".
    QCOMPARE(
        scalar(db, QStringLiteral("SELECT %1 FROM MISAFIR WHERE MID=1").arg(changed)).toString(),
        stored);
    for (const QString& column : untouched)
        QVERIFY2(
            scalar(db, QStringLiteral("SELECT %1 FROM MISAFIR WHERE MID=1").arg(column)).isNull(),
            qPrintable(column));
    // The audit names only what changed.
    const QList<AuditRow> audit = readAudit(db);
    QCOMPARE(audit.size(), 1);
    for (const QString& column : untouched)
        QVERIFY2(!audit.first().degisiklik.contains(column + QLatin1Char(':')),
                 qPrintable(audit.first().degisiklik));
}

void TstDDSet::guardRefusesWithItsText_data()
{
    QTest::addColumn<int>("engine");
    QTest::addColumn<int>("refused");
    for (const auto& [name, engine] :
         {std::pair{"sqlite", SqlEngine::SQLite}, std::pair{"postgresql", SqlEngine::PostgreSQL}}) {
        QTest::addRow("%s: modify", name) << int(engine) << int(TDDSet::ukModify);
        QTest::addRow("%s: insert", name) << int(engine) << int(TDDSet::ukInsert);
        QTest::addRow("%s: delete", name) << int(engine) << int(TDDSet::ukDelete);
    }
}

void TstDDSet::guardRefusesWithItsText()
{
    START_FIXTURE(true);
    QFETCH(int, refused);
    const auto kind = TDDSet::UpdateKind(refused);
    TDDSet ds;
    ds.setETableName("MISAFIR");
    QList<int> asked;
    // The guard refuses a kind by returning a non-empty text and permits it with an empty one.
    // Each kind it is asked about is recorded.
    ds.setUpdateGuard([&](TDDSet::UpdateKind k) {
        asked << int(k);
        return k == kind ? QStringLiteral("Yetkiniz yok") : QString();
    });
    ds.open();
    const int rows = ds.recordCount();
    for (const auto k : {TDDSet::ukModify, TDDSet::ukInsert, TDDSet::ukDelete})
        QCOMPARE(ds.permits(k), k != kind);
    auto attempt = [&](TDDSet::UpdateKind k) {
        if (k == TDDSet::ukModify)
            return ds.edit();
        if (k == TDDSet::ukInsert)
            return ds.append();
        return ds.deleteRecord();
    };
    // The refused kind raises the guard's text and changes nothing.
    try {
        // The refused kind must throw; reaching QFAIL means the change went through.
        attempt(kind);
        QFAIL("the guard let the change through");
    } catch (const KjxError& e) {
        QCOMPARE(e.text(), QStringLiteral("Yetkiniz yok"));
    }
    // After the refusal the dataset is still browsing and the table has its original row count.
    QCOMPARE(ds.state(), TDDSet::State::Browse);
    QCOMPARE(scalar(db, "SELECT COUNT(*) FROM MISAFIR").toInt(), rows);
    // The others go on as before.
    for (const auto k : {TDDSet::ukModify, TDDSet::ukInsert, TDDSet::ukDelete}) {
        if (k == kind)
            continue;
        // Each permitted kind returns true, and cancel drops any pending edit or new record before
        // the next attempt.
        QVERIFY(attempt(k));
        ds.cancel();
    }
    // A kind switched off for the dataset stays a silent cancel, before
    // the guard is asked.
    asked.clear();
    // With no kinds allowed, the attempt returns false before the guard is called, so asked stays
    // empty.
    ds.setEAllowedUpdateKinds({});
    QVERIFY(!attempt(kind));
    QVERIFY(asked.isEmpty());
    QVERIFY(ui.shown.isEmpty());
}

void TstDDSet::keyColumnsWritableOnlyWhenNew()
{
    START_FIXTURE(true);
    // MID is numbered by the dataset, FORMADI is typed by the user.
    TDDSet guests;
    guests.setETableName("MISAFIR");
    guests.open();
    TField* mid = guests.fieldByName("MID");
    TField* surname = guests.fieldByName("SOYAD");
    // MID is read-only whether browsing, editing or appending, since the dataset numbers it.
    QVERIFY(!guests.fieldWritable(mid));
    QVERIFY(guests.edit());
    QVERIFY(!guests.fieldWritable(mid));
    QVERIFY(guests.fieldWritable(surname));
    guests.cancel();
    QVERIFY(guests.append());
    QVERIFY(!guests.fieldWritable(mid));
    guests.cancel();

    execOrFail(db, "INSERT INTO FORMLAR (FORMADI,CAPTION) VALUES ('FDeneme','Deneme')");
    TDDSet forms;
    forms.setETableName("FORMLAR");
    forms.open();
    TField* name = forms.fieldByName("FORMADI");
    QVERIFY(forms.edit());
    // FORMADI is read-only while editing an existing row but writable on a new one; other columns
    // such as CLASSNAME stay writable when editing.
    QVERIFY(!forms.fieldWritable(name));
    QVERIFY(forms.fieldWritable(forms.fieldByName("CLASSNAME")));
    forms.cancel();
    QVERIFY(forms.append());
    QVERIFY(forms.fieldWritable(name));
    forms.cancel();
}

void TstDDSet::tableWithoutKeyChangesOneRowOnly()
{
    START_FIXTURE(false);
    // No primary key, so the dataset has to find the row it wrote by the values it read.
    execOrFail(db, "CREATE TABLE TANAHTARSIZ (KODU NVARCHAR(10), ADI NVARCHAR(20), "
                   "ACIKLAMA NVARCHAR(20), TUTAR FLOAT, TARIH DATETIME)");
    // The first row's date is stored as a bare date text on SQLite.
    for (const char* row :
         {"('A', 'bir', 'x', 1, '2024-01-05')", "('A', 'iki', NULL, 2, '2024-01-05 10:30:00')",
          "('B', 'ikiz', 'y', 3, NULL)", "('B', 'ikiz', 'y', 3, NULL)"})
        execOrFail(db, QStringLiteral("INSERT INTO TANAHTARSIZ (KODU, ADI, ACIKLAMA, TUTAR, "
                                      "TARIH) VALUES ") +
                           QString::fromLatin1(row));
    TDDSet ds;
    ds.setETableName("TANAHTARSIZ");
    // Opened order is A/bir, A/iki, B/ikiz, B/ikiz; rows 3 and 4 are identical.
    ds.setEOrder("KODU, ADI");
    ds.open();

    // The first field is shared by two rows: only the edited one changes.
    QVERIFY(ds.setRecNo(1));
    QVERIFY(ds.edit());
    ds.fieldByName("ADI")->setValue("yeni");
    QVERIFY(ds.post());
    // Row 1 shared KODU 'A' with row 2, yet only its ADI changed, to "yeni".
    QCOMPARE(column0(db, "SELECT ADI FROM TANAHTARSIZ WHERE KODU = 'A' ORDER BY ADI"),
             QStringList({"iki", "yeni"}));

    // A NULL of the row read is found with IS NULL.
    QVERIFY(ds.setRecNo(2));
    QCOMPARE(ds.fieldByName("ADI")->asString(), QStringLiteral("iki"));
    QVERIFY(ds.edit());
    ds.fieldByName("TUTAR")->setValue(20);
    QVERIFY(ds.post());
    QCOMPARE(scalar(db, "SELECT TUTAR FROM TANAHTARSIZ WHERE ADI = 'iki'").toInt(), 20);
    QCOMPARE(scalar(db, "SELECT TUTAR FROM TANAHTARSIZ WHERE ADI = 'yeni'").toInt(), 1);

    // Two identical rows cannot be told apart: the post is refused, nothing
    // is written, and the dataset keeps what the user typed.
    QVERIFY(ds.setRecNo(3));
    QVERIFY(ds.edit());
    ds.fieldByName("ACIKLAMA")->setValue("tek");
    // The two B rows match the same values, so the post raises DataError. The state stays Edit,
    // the typed value stays, and the table is unchanged.
    QVERIFY_THROWS_EXCEPTION(DataError, ds.post());
    QCOMPARE(ds.state(), TDDSet::State::Edit);
    QCOMPARE(ds.fieldByName("ACIKLAMA")->asString(), QStringLiteral("tek"));
    QCOMPARE(column0(db, "SELECT ACIKLAMA FROM TANAHTARSIZ WHERE KODU = 'B'"),
             QStringList({"y", "y"}));
    ds.cancel();

    // Neither is a delete of one of them carried out on both.
    QVERIFY_THROWS_EXCEPTION(DataError, ds.deleteRecord());
    QCOMPARE(ds.recordCount(), 4);
    QCOMPARE(scalar(db, "SELECT COUNT(*) FROM TANAHTARSIZ WHERE KODU = 'B'").toInt(), 2);

    // A row that can be told apart is deleted alone.
    QVERIFY(ds.setRecNo(1));
    QVERIFY(ds.deleteRecord());
    QCOMPARE(column0(db, "SELECT ADI FROM TANAHTARSIZ ORDER BY KODU, ADI"),
             QStringList({"iki", "ikiz", "ikiz"}));
}

void TstDDSet::vanishedRowIsReported()
{
    START_FIXTURE(true);
    TDDSet ds;
    ds.setETableName("MISAFIR");
    ds.setEOrder("MID");
    ds.open();
    QVERIFY(ds.setRecNo(2));
    const int mid = ds.fieldByName("MID")->asInteger();
    // Another workstation removes the row meanwhile.
    execOrFail(db, QStringLiteral("DELETE FROM MISAFIR WHERE MID = %1").arg(mid));
    QVERIFY(ds.edit());
    ds.fieldByName("AD")->setValue("x");
    // The post finds no row to update, raises DataError and stays in Edit.
    QVERIFY_THROWS_EXCEPTION(DataError, ds.post());
    QCOMPARE(ds.state(), TDDSet::State::Edit);
    ds.cancel();
    QVERIFY_THROWS_EXCEPTION(DataError, ds.deleteRecord());
    // After the failed delete the current row still holds the vanished key.
    QCOMPARE(ds.fieldByName("MID")->asInteger(), mid);
}

void TstDDSet::unreadableDateKeepsStoredText()
{
    // Only the desktop file can hold such a text; the servers refuse it.
    DataFixture fx{SqlEngine::SQLite, true};
    KJX_FIXTURE_OR_SKIP(fx);
    ScriptedUi ui;
    TOrvanixDB* db = fx.startSharedModule()->DB;
    // MID 1 and 2 get a day that does not exist in that year; MID 3 gets a leap day that does
    // exist.
    execOrFail(db, "UPDATE MISAFIR SET DOGUMTARIHI = '2025-02-29' WHERE MID IN (1, 2)");
    execOrFail(db, "UPDATE MISAFIR SET DOGUMTARIHI = '2024-02-29' WHERE MID = 3");
    const QString errorLog = fx.programFolder() + QStringLiteral("/Errors/ErrorLog.Txt");
    // Counts occurrences of a text in the program's error log; a missing log counts as 0.
    auto logMentions = [&](const QString& text) {
        QFile f(errorLog);
        if (!f.open(QIODevice::ReadOnly))
            return 0;
        return int(QString::fromUtf8(f.readAll()).count(text));
    };
    TDDSet ds;
    ds.setETableName("MISAFIR");
    ds.setEOrder("MID");
    ds.open();
    QVERIFY(ds.setRecNo(1));
    TField* date = ds.fieldByName("DOGUMTARIHI");
    QVERIFY(!date->isNull());
    // The unreadable value is not NULL; it is kept and shown as the stored text.
    QCOMPARE(date->asString(), QStringLiteral("2025-02-29"));
    QVERIFY(ds.setRecNo(3));
    // The valid leap day parses normally.
    QCOMPARE(date->asDateTime().date(), QDate(2024, 2, 29));
    // Reported once, also when the dataset reads the table again.
    QCOMPARE(logMentions("2025-02-29"), 1);
    RefreshDataSet(&ds);
    QCOMPARE(logMentions("2025-02-29"), 1);

    // A post of another field leaves the stored text alone ...
    QVERIFY(ds.setRecNo(1));
    QVERIFY(ds.edit());
    ds.fieldByName("AD")->setValue("Değişti");
    // Posting another column must not rewrite the stored date text.
    QVERIFY(ds.post());
    QCOMPARE(scalar(db, "SELECT DOGUMTARIHI FROM MISAFIR WHERE MID = 1").toString(),
             QStringLiteral("2025-02-29"));
    QCOMPARE(scalar(db, "SELECT AD FROM MISAFIR WHERE MID = 1").toString(),
             QStringLiteral("Değişti"));
    // ... and a date the user types replaces it.
    QVERIFY(ds.edit());
    ds.fieldByName("DOGUMTARIHI")->setValue(QDateTime(QDate(2025, 2, 28), QTime(0, 0)));
    QVERIFY(ds.post());
    // Only the first ten characters are compared, since the stored value may carry a time part.
    QCOMPARE(scalar(db, "SELECT DOGUMTARIHI FROM MISAFIR WHERE MID = 1").toString().left(10),
             QStringLiteral("2025-02-28"));
    // MID 2 was never edited and keeps its text.
    QCOMPARE(scalar(db, "SELECT DOGUMTARIHI FROM MISAFIR WHERE MID = 2").toString(),
             QStringLiteral("2025-02-29"));
}

void TstDDSet::knownShapeReadsNoCatalog()
{
    START_FIXTURE(true);
    // Statistics are fresh, so the server's own upkeep does not re-read the
    // table's structure while the probe watches.
    if (db->isServer())
        QVERIFY(db->execNative(QStringLiteral("ANALYZE")));
    // A first open and close, outside the probe, lets the dataset keep the table's description.
    TDDSet card;
    card.setETableName("MISAFIR");
    card.setEFilter("MID=2");
    card.open();
    card.close();
    {
        // Counts catalog reads while it exists; the block limits it to the second open, edit and
        // post.
        CatalogProbe probe(db);
        QVERIFY(probe.ok());
        // The guest card of the next call: open, edit, post.
        card.setEFilter("MID=3");
        card.open();
        QVERIFY(card.edit());
        card.fieldByName("AD")->setValue("Yeni");
        QVERIFY(card.post());
        card.close();
        QCOMPARE(probe.reads(), 0);
    }
    QCOMPARE(scalar(db, "SELECT AD FROM MISAFIR WHERE MID = 3").toString(), QStringLiteral("Yeni"));

    // A reconnect forgets what was read: the next open asks the catalog.
    db->close();
    QVERIFY(db->open());
    CatalogProbe probe(db);
    QVERIFY(probe.ok());
    card.open();
    QVERIFY(probe.reads() > 0);
}

void TstDDSet::addedColumnIsSeen_data()
{
    QTest::addColumn<int>("engine");
    QTest::addColumn<bool>("elsewhere");
    QTest::newRow("sqlite") << int(SqlEngine::SQLite) << false;
    QTest::newRow("postgresql") << int(SqlEngine::PostgreSQL) << false;
    // Workstations share a database server; this one's session stays open
    // and runs no statement that would tell it of the change. (Qt's SQLite
    // driver cannot read a table whose columns another connection changed
    // after this one loaded the schema.)
    QTest::newRow("postgresql, added by another workstation") << int(SqlEngine::PostgreSQL) << true;
}

void TstDDSet::addedColumnIsSeen()
{
    QFETCH(bool, elsewhere);
    START_FIXTURE(false);
    execOrFail(db, "CREATE TABLE TEKALAN (TEKALANID INT NOT NULL PRIMARY KEY, AD NVARCHAR(10))");
    execOrFail(db, "INSERT INTO TEKALAN (TEKALANID, AD) VALUES (1, 'a')");
    TDDSet ds;
    ds.setETableName("TEKALAN");
    ds.open();
    QVERIFY(ds.edit());
    ds.fieldByName("AD")->setValue("b");
    QVERIFY(ds.post());
    ds.close();
    // Three ways to add the column: through another connection, through EnsureColumn on a server,
    // or through SyncTableWithFields on SQLite.
    if (elsewhere) {
        {
            QSqlDatabase other =
                QSqlDatabase::cloneDatabase(db->database(), QStringLiteral("other"));
            QVERIFY2(other.open(), qPrintable(other.lastError().text()));
            QSqlQuery q(other);
            QVERIFY2(q.exec(QStringLiteral("ALTER TABLE TEKALAN ADD YENI VARCHAR(10)")),
                     qPrintable(q.lastError().text()));
        }
        QSqlDatabase::removeDatabase(QStringLiteral("other"));
    } else if (db->isServer()) {
        EnsureColumn(QStringLiteral("TEKALAN"), QStringLiteral("YENI"),
                     QStringLiteral("NVARCHAR(10)"));
    } else {
        // The desktop database's upkeep is the column step of the forms.
        ds.addPersistentField(QStringLiteral("TEKALANID"), QMetaType::Int);
        ds.addPersistentField(QStringLiteral("AD"), QMetaType::QString, 10);
        ds.addPersistentField(QStringLiteral("YENI"), QMetaType::QString, 10);
        SyncTableWithFields(&ds);
        ds.close();
    }
    // Whichever way the column came, the next open must see it and write its value.
    ds.open();
    QVERIFY(ds.findField("YENI"));
    QVERIFY(ds.edit());
    ds.fieldByName("YENI")->setValue("c");
    QVERIFY(ds.post());
    QCOMPARE(scalar(db, "SELECT YENI FROM TEKALAN WHERE TEKALANID = 1").toString(),
             QStringLiteral("c"));
}

void TstDDSet::joinReadsCatalogOnce()
{
    START_FIXTURE(true);
    if (db->isServer())
        QVERIFY(db->execNative(QStringLiteral("ANALYZE")));
    // Joins to MID 2, so the join returns exactly one row.
    execOrFail(db, "INSERT INTO TAPILOG (MID, ARAYANNO) VALUES (2, '5321112233')");
    // A result that is not one plain table: a join and a computed column,
    // as the translation and menu queries read.
    const QString join = QStringLiteral(
        "SELECT T.ID, T.ARAYANNO, M.AD, CASE WHEN M.MID > 0 THEN 1 ELSE 0 END AS MISAFIRDIR "
        "FROM TAPILOG T INNER JOIN MISAFIR M ON M.MID = T.MID");
    TDDSet ds;
    ds.setCommandText(join);
    ds.setENotClrCT(true);
    // This first open reads the catalog for the join's description; the probe starts only
    // afterwards.
    ds.open();
    QCOMPARE(ds.recordCount(), 1);
    ds.close();
    CatalogProbe probe(db);
    QVERIFY(probe.ok());
    // Three reopens of the same statement are expected to cause no catalog reads.
    for (int i = 0; i < 3; ++i) {
        ds.open();
        QCOMPARE(ds.fieldByName("AD")->asString(), QStringLiteral("Ayşe"));
        ds.close();
    }
    QCOMPARE(probe.reads(), 0);
    // Another dataset with the same statement takes the same description.
    TDDSet other;
    other.setCommandText(join);
    other.open();
    QCOMPARE(other.fieldByName("MISAFIRDIR")->asInteger(), 1);
    QCOMPARE(probe.reads(), 0);
}

void TstDDSet::keptDescriptionFollowsSchema_data()
{
    QTest::addColumn<int>("engine");
    QTest::addColumn<QString>("change");
    for (const auto engine : {SqlEngine::SQLite, SqlEngine::PostgreSQL}) {
        const char* name = engine == SqlEngine::SQLite ? "sqlite" : "postgresql";
        QTest::addRow("%s, column added on this connection", name) << int(engine) << "here";
        QTest::addRow("%s, column added elsewhere, then reconnected", name)
            << int(engine) << "reconnect";
    }
}

void TstDDSet::keptDescriptionFollowsSchema()
{
    QFETCH(QString, change);
    START_FIXTURE(false);
    execOrFail(db, "CREATE TABLE TEKALAN (TEKALANID INT NOT NULL PRIMARY KEY, AD NVARCHAR(10))");
    execOrFail(db, "INSERT INTO TEKALAN (TEKALANID, AD) VALUES (1, 'a')");
    execOrFail(db, "INSERT INTO TEKALAN (TEKALANID, AD) VALUES (2, 'b')");
    // The written table's row with a computed column: the description and
    // the table it writes to are kept for the statement.
    const QString sql =
        QStringLiteral("SELECT K.*, 'x' AS ETIKET FROM TEKALAN K WHERE K.TEKALANID = :ID");
    TDDSet ds;
    ds.setCommandText(sql);
    ds.setENotClrCT(true);
    // Binds ID, opens, edits one field, posts and closes. eNotClrCT keeps the text for the next
    // call.
    const auto writeRow = [&](int id, const char* field, const char* value) {
        ds.setParamValue(QStringLiteral("ID"), id);
        ds.open();
        QVERIFY(ds.edit());
        ds.fieldByName(QString::fromLatin1(field))->setValue(QString::fromLatin1(value));
        QVERIFY(ds.post());
        ds.close();
    };
    writeRow(1, "AD", "c");
    // Opened again from the kept description, it still writes by the key.
    writeRow(2, "AD", "d");
    QCOMPARE(column0(db, "SELECT AD FROM TEKALAN ORDER BY TEKALANID"),
             (QStringList{QStringLiteral("c"), QStringLiteral("d")}));

    if (change == QLatin1String("here")) {
        execOrFail(db, "ALTER TABLE TEKALAN ADD YENI NVARCHAR(10)");
    } else {
        // In the reconnect case this connection is closed while another one alters the table, then
        // reopened.
        db->close();
        {
            QSqlDatabase other =
                QSqlDatabase::cloneDatabase(db->database(), QStringLiteral("other"));
            QVERIFY2(other.open(), qPrintable(other.lastError().text()));
            QSqlQuery q(other);
            QVERIFY2(q.exec(QStringLiteral("ALTER TABLE TEKALAN ADD YENI VARCHAR(10)")),
                     qPrintable(q.lastError().text()));
        }
        QSqlDatabase::removeDatabase(QStringLiteral("other"));
        QVERIFY(db->open());
    }
    // The next open sees the column, and its value is written.
    writeRow(2, "YENI", "e");
    QCOMPARE(scalar(db, "SELECT YENI FROM TEKALAN WHERE TEKALANID = 2").toString(),
             QStringLiteral("e"));
    QCOMPARE(scalar(db, "SELECT AD FROM TEKALAN WHERE TEKALANID = 2").toString(),
             QStringLiteral("d"));
}

void TstDDSet::fieldsKeptBetweenOpens()
{
    START_FIXTURE(true);
    TDDSet card;
    card.setETableName("MISAFIR");
    card.setEFilter("MID=2");
    card.open();
    TField* ad = card.fieldByName("AD");
    // Form-style settings on the field; the reopen below expects them gone.
    ad->setDisplayLabel(QStringLiteral("Adı"));
    ad->setReadOnly(true);
    const int fields = card.fieldCount();
    card.close();
    // Closed, the dataset shows no fields, although the field objects are kept.
    QCOMPARE(card.fieldCount(), 0);
    QVERIFY(!card.findField("AD"));

    // The next guest: the same columns, the same fields, as fresh as new
    // ones (what a form set on them went with the closing).
    card.setEFilter("MID=3");
    card.open();
    QCOMPARE(card.fieldCount(), fields);
    // Same columns give back the same TField object, with its label reset to the column name and
    // read-only cleared.
    QCOMPARE(card.fieldByName("AD"), ad);
    QCOMPARE(ad->displayLabel(), QStringLiteral("AD"));
    QVERIFY(!ad->readOnly());
    QCOMPARE(ad->asString(), scalar(db, "SELECT AD FROM MISAFIR WHERE MID = 3").toString());
    QVERIFY(card.edit());
    ad->setValue(QStringLiteral("Yeni"));
    QVERIFY(card.post());
    QCOMPARE(scalar(db, "SELECT AD FROM MISAFIR WHERE MID = 3").toString(), QStringLiteral("Yeni"));
    card.close();

    // Other columns: other fields.
    card.setEColumns(QStringLiteral("MID,AD"));
    card.open();
    QCOMPARE(card.fieldCount(), 2);
    QCOMPARE(card.fieldByName("AD")->asString(), QStringLiteral("Yeni"));
}

void TstDDSet::refusedPostKeepsEditState()
{
    START_FIXTURE(false);
    // An existing KODU 'VAR' that the second post below repeats.
    execOrFail(db, "INSERT INTO [USER] (KODU) VALUES ('VAR')");
    db->setEUserCode("ADMIN");
    TDDSet ds;
    ds.setETableName("USER");
    ds.open();
    QVERIFY(ds.append());
    // Required (NOT NULL) field left empty.
    QVERIFY_THROWS_EXCEPTION(KjxError, ds.post());
    QCOMPARE(ds.state(), TDDSet::State::Insert);
    // A KODU that an existing row already has is expected to be refused with DataError.
    ds.fieldByName("KODU")->setValue("VAR");
    bool refused = false;
    try {
        ds.post();
    } catch (const DataError& e) {
        refused = true;
        QVERIFY(!e.text().isEmpty());
    }
    QVERIFY(refused);
    // The refused post keeps the new record in Insert, so the user can correct it.
    QCOMPARE(ds.state(), TDDSet::State::Insert);
    // The refused statement left no audit row.
    QCOMPARE(readAudit(db).size(), 0);
    // A distinct KODU posts; one audit row is written and the dataset now holds VAR and YOK.
    ds.fieldByName("KODU")->setValue("YOK");
    QVERIFY(ds.post());
    QCOMPARE(readAudit(db).size(), 1);
    QCOMPARE(ds.recordCount(), 2);
}

void TstDDSet::masterDetailFollowsMaster()
{
    START_FIXTURE(true);
    // TAPILOG rows: two for MID 1 ('a', 'b') and one for MID 2 ('c').
    for (const char* row : {"(1,'a')", "(1,'b')", "(2,'c')"})
        execOrFail(db, QStringLiteral("INSERT INTO TAPILOG (MID, ARAYANNO) VALUES ") +
                           QString::fromLatin1(row));
    TDDSet master;
    master.setETableName("MISAFIR");
    master.setEOrder("MID");
    TDataSource source(&master);
    TDDSet detail;
    detail.setETableName("TAPILOG");
    // :MID is taken from the master's current row through the source.
    detail.setEFilter("MID = :MID");
    detail.setEOrder("ID");
    detail.setMasterSource(&source);
    master.open();
    detail.open();
    // On MID 1 there are two rows, ordered by ID, so 'a' comes first.
    QCOMPARE(detail.recordCount(), 2);
    QCOMPARE(detail.fieldByName("ARAYANNO")->asString(), QStringLiteral("a"));
    master.next();
    QCOMPARE(detail.recordCount(), 1);
    QCOMPARE(detail.fieldByName("ARAYANNO")->asString(), QStringLiteral("c"));
    // MID 3 has no TAPILOG rows, so the detail is empty.
    master.next();
    QCOMPARE(detail.recordCount(), 0);
    master.first();
    QCOMPARE(detail.recordCount(), 2);
    // A switched-off source leaves the detail where it is.
    source.setEnabled(false);
    master.next();
    QCOMPARE(detail.recordCount(), 2);
}

void TstDDSet::persistentFields()
{
    START_FIXTURE(false);
    TDDSet ds;
    ds.setETableName("TAPILOG");
    TField* id = ds.addPersistentField("ID", QMetaType::Int);
    // A declared field with no matching column makes open throw DataError and leaves the dataset
    // inactive.
    ds.addPersistentField("YOKALAN", QMetaType::QString, 10);
    QVERIFY_THROWS_EXCEPTION(DataError, ds.open());
    QVERIFY(!ds.active());
    TDDSet ok;
    ok.setETableName("TAPILOG");
    ok.addPersistentField("ARAYANNO", QMetaType::QString, 50);
    ok.open();
    // With persistent fields, only the declared columns become fields, and they stay after close.
    QCOMPARE(ok.fieldCount(), 1);
    ok.close();
    QCOMPARE(ok.fieldCount(), 1);
    // A persistent field belongs to the dataset that declared it, even though that dataset never
    // opened.
    QCOMPARE(id->dataSet(), &ds);
}

void TstDDSet::concurrentNumbering()
{
    QFETCH(int, engine);
    // No demo data, so YARIS starts empty and numbering starts at 1.
    DataFixture fx{SqlEngine(engine)};
    KJX_FIXTURE_OR_SKIP(fx);
    {
        // Creates the table, then stops the module so each worker starts its own.
        TFSDM* fsdm = fx.startSharedModule();
        execOrFail(fsdm->DB, "CREATE TABLE YARIS (YARISID INT)");
        fx.stopSharedModule();
    }
    // Each copy gets the worker flag, the fixture folder and its index, which matches what main
    // checks before calling numberingWorker.
    const auto workers = RunWorkerCopies(
        kWorkers,
        [&](int i) {
            return QStringList{QStringLiteral("--numbering-worker"), fx.programFolder(),
                               QString::number(i)};
        },
        120000);
    for (const WorkerCopy& w : workers) {
        // Every copy must finish and exit with 0.
        QVERIFY(w.finished);
        QCOMPARE(w.exitCode, 0);
    }
    QSet<qint64> all;
    for (int i = 0; i < kWorkers; ++i) {
        QFile f(fx.programFolder() + QStringLiteral("/numbers-%1.txt").arg(i));
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QStringList numbers = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
        QCOMPARE(numbers.size(), kTakes);
        qint64 previous = 0;
        // Within one worker the numbers strictly increase, and none repeats across workers.
        for (const QString& n : numbers) {
            const qint64 v = n.toLongLong();
            QVERIFY2(!all.contains(v), qPrintable(QStringLiteral("number %1 given twice").arg(v)));
            QVERIFY(v > previous);
            previous = v;
            all.insert(v);
        }
    }
    // The empty table starts at 1, and no number was skipped.
    QCOMPARE(all.size(), kWorkers * kTakes);
    // With 800 distinct numbers, a minimum of 1 and a maximum of 800 leave no room for a gap.
    QCOMPARE(*std::min_element(all.begin(), all.end()), 1);
    QCOMPARE(*std::max_element(all.begin(), all.end()), qint64(kWorkers * kTakes));
}

int main(int argc, char** argv)
{
    // Worker mode is checked first, so QTest never sees the worker's arguments.
    if (argc >= 4 && qstrcmp(argv[1], "--numbering-worker") == 0)
        return numberingWorker(argc, argv);
    QCoreApplication app(argc, argv);
    TstDDSet t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_ddset.moc"
