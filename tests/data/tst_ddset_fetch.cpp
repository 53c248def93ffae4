#include "ColumnTypes.h"
#include "DataFixture.h"
#include "DbProbe.h"
#include "RowStore.h"
#include "ScriptedUi.h"
#include "SqlLiterals.h"
#include "TDDSet.h"
#include "TDDSetModel.h"
#include "TFSDM.h"
#include "TestDatabases.h"

#include <QAbstractItemModelTester>
#include <QHeaderView>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTableView>
#include <QtTest>

// Datasets that read their rows on demand (the call list), and the compact
// rows they keep.
namespace {

constexpr int kCalls = 3000;

void addEngines()
{
    QTest::addColumn<int>("engine");
    QTest::newRow("sqlite") << int(SqlEngine::SQLite);
    QTest::newRow("postgresql") << int(SqlEngine::PostgreSQL);
}

// kCalls calls with ID 1..kCalls, MID = ID.
void fillCalls(TOrvanixDB* db)
{
    QString error;
    const bool ok =
        db->engine() == SqlEngine::SQLite
            ? db->execNative(
                  QStringLiteral("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c "
                                 "WHERE x < ") +
                      QString::number(kCalls) +
                      QStringLiteral(") INSERT INTO TAPILOG (ID, TARIH, ARAYANNO, MID) SELECT x, "
                                     "'2026-01-02 10:00:00', printf('%010d', x), x FROM c"),
                  &error)
            : db->execNative(
                  QStringLiteral("INSERT INTO tapilog (id, tarih, arayanno, mid) OVERRIDING SYSTEM "
                                 "VALUE SELECT x, '2026-01-02 10:00:00', lpad(x::text, 10, '0'), x "
                                 "FROM generate_series(1, %1) x; "
                                 "SELECT setval(pg_get_serial_sequence('tapilog', 'id'), %1)")
                      .arg(kCalls),
                  &error);
    QVERIFY2(ok, qPrintable(error));
}

// The call list as the phone window declares it.
void declareCallList(TDDSet& ds, const QString& order = QStringLiteral("ID DESC"))
{
    ds.setObjectName(QStringLiteral("TTAPILOG"));
    ds.setETableName(QStringLiteral("TAPILOG"));
    ds.setEOrder(order);
    ds.addPersistentField(QStringLiteral("ID"), QMetaType::Int);
    ds.addPersistentField(QStringLiteral("TARIH"), QMetaType::QDateTime);
    ds.addPersistentField(QStringLiteral("ARAYANNO"), QMetaType::QString, 20);
    ds.addPersistentField(QStringLiteral("MID"), QMetaType::Int);
    ds.addPersistentField(QStringLiteral("ARAMANOTU"), QMetaType::QString, 1000);
    ds.addPersistentField(QStringLiteral("ONAYLANDI"), QMetaType::Bool);
}

// Every ID of the dataset, reading what is left.
QList<int> allIds(TDDSet& ds)
{
    QList<int> ids;
    const int n = ds.recordCount();
    for (int r = 0; r < n; ++r)
        ids << ds.rowValue(r, ds.fieldByName(QStringLiteral("ID"))->index()).toInt();
    return ids;
}

int rowsReadBy(const QSignalSpy& spy)
{
    int n = 0;
    for (const QList<QVariant>& call : spy)
        n += call.at(0).toInt();
    return n;
}

#define START_FIXTURE()                                                                            \
    QFETCH(int, engine);                                                                           \
    DataFixture fx{SqlEngine(engine), false};                                                      \
    KJX_FIXTURE_OR_SKIP(fx);                                                                       \
    ScriptedUi ui;                                                                                 \
    TOrvanixDB* db = fx.startSharedModule()->DB;                                                   \
    fillCalls(db);                                                                                 \
    if (QTest::currentTestFailed())                                                                \
    return

} // namespace

class TstDDSetFetch : public QObject
{
    Q_OBJECT

private slots:
    void gridShowsFirstScreenReadingFewRows_data() { addEngines(); }
    void gridShowsFirstScreenReadingFewRows();
    void navigationReadsWhatItNeeds_data() { addEngines(); }
    void navigationReadsWhatItNeeds();
    void refreshKeepsRecordBeyondFirstBatch_data() { addEngines(); }
    void refreshKeepsRecordBeyondFirstBatch();
    void writesWhileRowsAreUnread_data() { addEngines(); }
    void writesWhileRowsAreUnread();
    void otherStatementsCommitWhileRowsAreUnread_data() { addEngines(); }
    void otherStatementsCommitWhileRowsAreUnread();
    void otherOrdersAreReadWhole_data() { addEngines(); }
    void otherOrdersAreReadWhole();
    void unreadableDateOfLaterBatchIsReportedOnce();
    void storedDateTextsReadAsTheGeneralRules_data();
    void storedDateTextsReadAsTheGeneralRules();
    void compactRowsKeepEveryValue();
};

void TstDDSetFetch::gridShowsFirstScreenReadingFewRows()
{
    START_FIXTURE();
    TDDSet ds;
    declareCallList(ds);
    QSignalSpy read(&ds, &TDDSet::rowsRead);
    ds.open();
    TDDSetModel model(&ds);
    QTableView view;
    view.setModel(&model);
    view.setSelectionModel(model.selectionModel());
    view.resize(600, 400);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QCoreApplication::processEvents();
    // The newest call is on top, and a screen's worth (with one batch to
    // spare) is all that was read.
    QCOMPARE(model.data(model.index(0, model.columnOf(QStringLiteral("ID")))).toInt(), kCalls);
    const int shown = view.rowAt(view.viewport()->height() - 1);
    QVERIFY(shown > 0);
    QVERIFY2(rowsReadBy(read) <= 200, qPrintable(QString::number(rowsReadBy(read))));
    QVERIFY(model.canFetchMore({}));

    // Scrolling to the end makes the grid fetch more, batch by batch (the
    // tester checks the rows are announced as they come).
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    const int before = ds.fetchedCount();
    view.scrollToBottom();
    QTRY_VERIFY(rowsReadBy(read) > before);
    QCOMPARE(model.rowCount(), ds.fetchedCount());
    QCOMPARE(model.data(model.index(before, model.columnOf(QStringLiteral("ID")))).toInt(),
             kCalls - before);

    // RecordCount reads the rest; the grid is told of every row.
    QCOMPARE(ds.recordCount(), kCalls);
    QCOMPARE(model.rowCount(), kCalls);
    QVERIFY(!model.canFetchMore({}));
    QCOMPARE(rowsReadBy(read), kCalls);
}

void TstDDSetFetch::navigationReadsWhatItNeeds()
{
    START_FIXTURE();
    TDDSet ds;
    declareCallList(ds);
    ds.open();
    const int first = ds.fetchedCount();
    QVERIFY(first < kCalls);
    TField* id = ds.fieldByName(QStringLiteral("ID"));

    // Next across the end of what was read.
    QVERIFY(ds.setRecNo(first));
    ds.next();
    QCOMPARE(ds.recNo(), first + 1);
    QCOMPARE(id->asInteger(), kCalls - first);
    QVERIFY(!ds.eof());

    // Locate reads on until it finds the row, not beyond the batch it is in.
    QVERIFY(ds.locate(QStringLiteral("ID"), kCalls - 1000));
    QCOMPARE(id->asInteger(), kCalls - 1000);
    QCOMPARE(ds.fieldByName(QStringLiteral("ARAYANNO"))->asString(),
             QStringLiteral("%1").arg(kCalls - 1000, 10, 10, QLatin1Char('0')));
    QVERIFY(ds.fetchedCount() < kCalls);
    QVERIFY(!ds.locate(QStringLiteral("ID"), kCalls + 1));
    QCOMPARE(ds.fetchedCount(), kCalls);
    QCOMPARE(id->asInteger(), kCalls - 1000);

    // Last on a fresh opening reads to the end.
    ds.close();
    ds.open();
    QVERIFY(ds.fetchedCount() < kCalls);
    ds.last();
    QVERIFY(ds.eof());
    QCOMPARE(id->asInteger(), 1);
    QCOMPARE(ds.recNo(), kCalls);
    ds.next();
    QVERIFY(ds.eof());
    QCOMPARE(id->asInteger(), 1);

    // Every row once, in order.
    QList<int> expected;
    for (int i = kCalls; i >= 1; --i)
        expected << i;
    QCOMPARE(allIds(ds), expected);
}

void TstDDSetFetch::refreshKeepsRecordBeyondFirstBatch()
{
    START_FIXTURE();
    TDDSet ds;
    declareCallList(ds);
    ds.open();
    QVERIFY(ds.locate(QStringLiteral("ID"), 700));
    // A new call arrives meanwhile; the refreshed list shows it on top and
    // stays on the record it was on.
    execOrFail(db, QStringLiteral("INSERT INTO TAPILOG (ARAYANNO) VALUES ('5551234567')"));
    ds.requery();
    QCOMPARE(ds.fieldByName(QStringLiteral("ID"))->asInteger(), 700);
    QCOMPARE(ds.recNo(), kCalls + 1 - 700 + 1);
    QCOMPARE(ds.rowValue(0, 0).toInt(), kCalls + 1);
    RefreshDataSet(&ds);
    QCOMPARE(ds.fieldByName(QStringLiteral("ID"))->asInteger(), kCalls + 1);
    QCOMPARE(ds.recordCount(), kCalls + 1);
}

void TstDDSetFetch::writesWhileRowsAreUnread()
{
    START_FIXTURE();
    // Ascending, a new call's ID lies among the rows not read yet: it must
    // come once, not again with the next batch.
    TDDSet ds;
    declareCallList(ds, QStringLiteral("ID"));
    ds.open();
    QVERIFY(ds.canFetchMore());
    TField* id = ds.fieldByName(QStringLiteral("ID"));

    QVERIFY(ds.setRecNo(2));
    QVERIFY(ds.edit());
    ds.fieldByName(QStringLiteral("ARAMANOTU"))->setValue(QStringLiteral("Geri aranacak"));
    QVERIFY(ds.post());
    QCOMPARE(scalar(db, QStringLiteral("SELECT ARAMANOTU FROM TAPILOG WHERE ID = 2")).toString(),
             QStringLiteral("Geri aranacak"));

    QVERIFY(ds.append());
    ds.fieldByName(QStringLiteral("ARAYANNO"))->setValue(QStringLiteral("5321112233"));
    QVERIFY(ds.post());
    const int newId = id->asInteger();
    QCOMPARE(newId, kCalls + 1);
    QVERIFY(ds.canFetchMore());

    QVERIFY(ds.setRecNo(1));
    QVERIFY(ds.deleteRecord());
    QCOMPARE(id->asInteger(), 2);
    QCOMPARE(ds.fieldByName(QStringLiteral("ARAMANOTU"))->asString(),
             QStringLiteral("Geri aranacak"));

    // A refused post changes nothing, read or unread.
    QVERIFY(ds.edit());
    ds.fieldByName(QStringLiteral("ID"))->setValue(3);
    QVERIFY_THROWS_EXCEPTION(DataError, ds.post());
    ds.cancel();
    QCOMPARE(id->asInteger(), 2);

    const QList<int> ids = allIds(ds);
    QCOMPARE(ids.size(), kCalls);
    QCOMPARE(QSet<int>(ids.begin(), ids.end()).size(), kCalls);
    QCOMPARE(ids.count(newId), 1);
    QVERIFY(!ids.contains(1));
    QCOMPARE(scalar(db, QStringLiteral("SELECT COUNT(*) FROM TAPILOG")).toInt(), kCalls);
}

void TstDDSetFetch::otherStatementsCommitWhileRowsAreUnread()
{
    START_FIXTURE();
    TDDSet ds;
    declareCallList(ds);
    ds.open();
    QVERIFY(ds.canFetchMore());
    // What the phone window does while the list shows: notes saved by
    // statements of their own on the same connection.
    execOrFail(db, QStringLiteral("UPDATE TAPILOG SET ARAMANOTU = 'Not' WHERE ID = 1"));
    // Another client sees it at once: nothing of the list's reading holds
    // the write back.
    {
        QSqlDatabase other;
        if (fx.engine() == SqlEngine::SQLite) {
            other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("other"));
            other.setDatabaseName(db->database().databaseName());
        } else {
            other = QSqlDatabase::cloneDatabase(db->database(), QStringLiteral("other"));
        }
        QVERIFY(other.open());
        QSqlQuery q(other);
        QVERIFY(q.exec(QStringLiteral("SELECT aramanotu FROM tapilog WHERE id = 1")));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), QStringLiteral("Not"));
        // And it can write too.
        QVERIFY2(q.exec(QStringLiteral("UPDATE tapilog SET aramanotu = 'Öteki' WHERE id = 2")),
                 qPrintable(q.lastError().text()));
    }
    QSqlDatabase::removeDatabase(QStringLiteral("other"));
    // The rest of the list is still read whole, with both changes.
    ds.last();
    QCOMPARE(ds.fieldByName(QStringLiteral("ARAMANOTU"))->asString(), QStringLiteral("Not"));
    ds.prior();
    QCOMPARE(ds.fieldByName(QStringLiteral("ARAMANOTU"))->asString(), QStringLiteral("Öteki"));
    QCOMPARE(ds.recordCount(), kCalls);
}

void TstDDSetFetch::otherOrdersAreReadWhole()
{
    START_FIXTURE();
    // Ordered by a column that is not the key, or with a command text of
    // its own: read whole at open, as always.
    TDDSet byNumber;
    declareCallList(byNumber, QStringLiteral("ARAYANNO DESC"));
    byNumber.open();
    QCOMPARE(byNumber.fetchedCount(), kCalls);
    QVERIFY(!byNumber.canFetchMore());
    QCOMPARE(byNumber.fieldByName(QStringLiteral("ID"))->asInteger(), kCalls);

    TDDSet own;
    own.setCommandText(QStringLiteral("SELECT ID, MID FROM TAPILOG ORDER BY ID DESC"));
    own.open();
    QCOMPARE(own.fetchedCount(), kCalls);
    QVERIFY(!own.canFetchMore());
}

void TstDDSetFetch::storedDateTextsReadAsTheGeneralRules_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("quick");
    QTest::newRow("date") << "2026-01-02" << true;
    QTest::newRow("minutes") << "2026-01-02 14:30" << true;
    QTest::newRow("seconds") << "2026-01-02 14:30:05" << true;
    QTest::newRow("T") << "2026-01-02T14:30:05" << true;
    QTest::newRow("tenths") << "2026-01-02 14:30:05.1" << true;
    QTest::newRow("hundredths") << "2026-01-02 14:30:05.12" << true;
    QTest::newRow("ms") << "2024-02-29 23:59:59.999" << true;
    QTest::newRow("micro") << "2026-01-02 14:30:05.123456" << false;
    QTest::newRow("zone") << "2026-01-02 14:30:05+03" << false;
    QTest::newRow("no day") << "2026-02-30 10:00:00" << false;
    QTest::newRow("hour 24") << "2026-01-02 24:00:00" << false;
    QTest::newRow("blank") << " 2026-01-02" << false;
    QTest::newRow("time") << "14:30:00" << false;
    QTest::newRow("word") << "yarın" << false;
}

void TstDDSetFetch::unreadableDateOfLaterBatchIsReportedOnce()
{
    // Only the desktop file can hold such a text; the servers refuse it.
    DataFixture fx{SqlEngine::SQLite, false};
    KJX_FIXTURE_OR_SKIP(fx);
    ScriptedUi ui;
    TOrvanixDB* db = fx.startSharedModule()->DB;
    fillCalls(db);
    if (QTest::currentTestFailed())
        return;
    QString error;
    // The oldest calls come last, in a batch read after the first.
    QVERIFY2(db->execNative(QStringLiteral("UPDATE TAPILOG SET TARIH = '2025-02-29 10:00:00' "
                                           "WHERE ID IN (1, 2)"),
                            &error),
             qPrintable(error));
    const QString errorLog = fx.programFolder() + QStringLiteral("/Errors/ErrorLog.Txt");
    auto logMentions = [&] {
        QFile f(errorLog);
        if (!f.open(QIODevice::ReadOnly))
            return 0;
        return int(QString::fromUtf8(f.readAll()).count(QStringLiteral("2025-02-29")));
    };
    TDDSet ds;
    declareCallList(ds);
    ds.open();
    QVERIFY(ds.fetchedCount() < kCalls);
    QCOMPARE(logMentions(), 0);
    ds.fetchAll();
    QCOMPARE(logMentions(), 1);
    QVERIFY(ds.setRecNo(kCalls));
    QCOMPARE(ds.fieldByName(QStringLiteral("ID"))->asInteger(), 1);
    QCOMPARE(ds.fieldByName(QStringLiteral("TARIH"))->asString(),
             QStringLiteral("2025-02-29 10:00:00"));

    // Posting another field leaves the stored text as it is.
    QVERIFY(ds.edit());
    ds.fieldByName(QStringLiteral("ARAMANOTU"))->setValue(QStringLiteral("not"));
    QVERIFY(ds.post());
    QCOMPARE(scalar(db, "SELECT TARIH FROM TAPILOG WHERE ID = 1").toString(),
             QStringLiteral("2025-02-29 10:00:00"));
    RefreshDataSet(&ds);
    ds.fetchAll();
    QCOMPARE(logMentions(), 1);
}

void TstDDSetFetch::storedDateTextsReadAsTheGeneralRules()
{
    QFETCH(QString, text);
    QFETCH(bool, quick);
    qint64 day = 0;
    int ms = 0;
    QCOMPARE(RowStore::parseDateTimeText(text, &day, &ms), quick);
    if (quick) {
        const QDateTime general = parseSqlDateTimeText(text);
        QCOMPARE(QDate::fromJulianDay(day), general.date());
        QCOMPARE(QTime::fromMSecsSinceStartOfDay(ms), general.time());
    }
    // Stored, the text reads the same either way; one that is no date
    // stays the text it is.
    RowStore store;
    store.reset({RowStore::Kind::DateTime});
    store.appendRead([](int) { return false; }, [&text](int) { return QVariant(text); });
    store.commitStaged();
    const QVariant general = readValue(QVariant(text), ReadKind::DateTime);
    QCOMPARE(store.value(0, 0), general);
    QCOMPARE(store.isNull(0, 0), general.isNull());
}

void TstDDSetFetch::compactRowsKeepEveryValue()
{
    using K = RowStore::Kind;
    RowStore store;
    store.reset({K::Int, K::LongLong, K::Double, K::Bool, K::DateTime, K::Text, K::Bytes, K::Other,
                 K::None, K::Text});
    const QString longText(70000, QChar(u'ş'));
    const QDateTime when(QDate(2026, 3, 4), QTime(9, 8, 7, 654));
    const RowStore::Values full{QVariant(-7),
                                QVariant(qlonglong(1) << 40),
                                QVariant(2.5),
                                QVariant(true),
                                QVariant(when),
                                QVariant(longText),
                                QVariant(QByteArray("\0\1\2", 3)),
                                QVariant(QDate(2026, 1, 2)),
                                QVariant(QStringLiteral("not kept")),
                                QVariant(QLatin1String(""))};
    RowStore::Values empty(full.size());
    store.append(full);
    store.append(empty);
    store.insert(1, full);
    store.replace(1, empty);
    QCOMPARE(store.size(), 3);
    for (int c = 0; c < full.size(); ++c) {
        const QVariant want = c == 8 ? QVariant() : full[c];
        QCOMPARE(store.value(0, c), want);
        QCOMPARE(store.values(0)[c], want);
        QVERIFY(store.value(1, c).isNull());
        QVERIFY(store.isNull(2, c));
    }
    // An empty text is a value, not a NULL.
    QVERIFY(!store.isNull(0, 9));
    QCOMPARE(store.value(0, 9).toString(), QString());
    store.reorder({2, 0, 1});
    QCOMPARE(store.value(1, 5).toString(), longText);
    // Read values convert to the column's kind as the reading rules say.
    store.appendRead([](int c) { return c != 0 && (c < 3 || c > 5); },
                     [](int c) {
                         switch (c) {
                         case 0:
                             return QVariant(QStringLiteral("42"));
                         case 3:
                             return QVariant(QStringLiteral("true"));
                         case 4:
                             return QVariant(QStringLiteral("2026-03-04 09:08:07.654"));
                         case 5:
                             return QVariant(12);
                         default:
                             return QVariant();
                         }
                     });
    store.commitStaged();
    QCOMPARE(store.value(3, 0), QVariant(42));
    QCOMPARE(store.value(3, 3), QVariant(true));
    QCOMPARE(store.value(3, 4), QVariant(when));
    QCOMPARE(store.value(3, 5), QVariant(QStringLiteral("12")));
}

QTEST_MAIN(TstDDSetFetch)
#include "tst_ddset_fetch.moc"
