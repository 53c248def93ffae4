// Calls are stored once each: tracked per call, kept in the journal while the
// database cannot take them, and replayed from it exactly once.

#include "CallJournal.h"
#include "DbProbe.h"
#include "KjxError.h"
#include "PhoneFixture.h"
#include "ProgramFolder.h"
#include "ScriptedUi.h"
#include "SettingsStore.h"
#include "SimLineProvider.h"
#include "TDDSet.h"
#include "TFMain.h"
#include "TFSDM.h"
#include "TField.h"
#include "TestDatabases.h"

#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>
#include <QtTest>
#include <unistd.h>

namespace {

// As a desktop does: a box runs its own event loop while it is open, and
// line events are handled inside it.
class ModalUi : public ScriptedUi
{
public:
    bool messageForm(const QString& text, bool withNo) override
    {
        const bool answer = ScriptedUi::messageForm(text, withNo);
        spin();
        return answer;
    }
    void exceptionBox(const QString& text) override
    {
        ScriptedUi::exceptionBox(text);
        spin();
    }

private:
    void spin()
    {
        if (m_depth >= 4)
            return;
        ++m_depth;
        for (int i = 0; i < 200; ++i)
            QCoreApplication::processEvents();
        --m_depth;
    }
    int m_depth = 0;
};

int rowsOf(const Phone& p, const QString& number)
{
    return p.cell(QStringLiteral("SELECT COUNT(*) FROM TAPILOG WHERE ARAYANNO='%1'").arg(number))
        .toInt();
}

// Line events are handled in order: once a last call is stored, everything
// before it is done.
bool settle(Phone& p, const QString& sentinel = QStringLiteral("5559999999"))
{
    p.sim()->offerCall(sentinel);
    p.sim()->hangup(sentinel);
    return QTest::qWaitFor([&] { return rowsOf(p, sentinel) > 0; }, 30000);
}

// Another session of the server holding TAPILOG, as a long report or a
// maintenance job on another workstation does.
class TableLock
{
public:
    explicit TableLock(const QString& database) : m_name(QUuid::createUuid().toString())
    {
        QSqlDatabase db = TestDatabases::addPgAdminDatabase(m_name, database);
        if (!db.open()) {
            m_error = db.lastError().text();
            return;
        }
        QSqlQuery q(db);
        if (!q.exec(QStringLiteral("BEGIN")) ||
            !q.exec(QStringLiteral("LOCK TABLE tapilog IN ACCESS EXCLUSIVE MODE")))
            m_error = q.lastError().text();
    }
    ~TableLock()
    {
        release();
        QSqlDatabase::removeDatabase(m_name);
    }
    void release()
    {
        QSqlDatabase db = QSqlDatabase::database(m_name, false);
        if (db.isOpen()) {
            QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
            db.close();
        }
    }
    QString error() const { return m_error; }

private:
    QString m_name;
    QString m_error;
};

// The journal's entries, by kind ("CALL", "DONE", ...).
int journalLines(const QString& kind)
{
    QFile f(CallJournal::defaultPath());
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    int n = 0;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(kind.toLatin1() + '\t'))
            ++n;
    return n;
}

} // namespace

class TstPhoneJournal : public QObject
{
    Q_OBJECT

private slots:
    void oneRowPerCall_data();
    void oneRowPerCall();
    void firstCallOfAnOutageIsKept_data();
    void firstCallOfAnOutageIsKept();
    void lockedCallTableDoesNotHoldThePhone();
    void noteOfAWaitingCallStaysOnTheCard();
    void replayAtStartStoresEachCallOnce_data();
    void replayAtStartStoresEachCallOnce();
    void lockWaitOnTheSettingsPage_data();
    void lockWaitOnTheSettingsPage();
    void replayedCallFindsItsGuest_data();
    void replayedCallFindsItsGuest();
    void journalSurvivesAnUnwritableEntry();
    void callsWithoutANumberLeaveATrace_data();
    void callsWithoutANumberLeaveATrace();
    void desktopFileThatComesBackIsUsedAgain_data();
    void desktopFileThatComesBackIsUsedAgain();
};

void TstPhoneJournal::oneRowPerCall_data()
{
    // Each step: "+N" a call from N rings, "-N" N hangs up, "=N" the newest
    // ringing call's caller becomes N. Expected: rows per number.
    QTest::addColumn<int>("engine");
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("expected");
    for (const auto& [name, engine] :
         {std::pair{"sqlite", SqlEngine::SQLite}, std::pair{"postgresql", SqlEngine::PostgreSQL}}) {
        QTest::addRow("%s: two overlapping calls", name)
            << int(engine)
            << QStringList{"+5550000001", "+5550000002", "-5550000001", "-5550000002"}
            << QStringList{"5550000001=1", "5550000002=1"};
        QStringList burst, ends, rows;
        for (int i = 0; i < 100; ++i) {
            const QString n = QStringLiteral("55510%1").arg(i, 5, 10, QLatin1Char('0'));
            burst << QLatin1Char('+') + n;
            ends << QLatin1Char('-') + n;
            rows << n + QStringLiteral("=1");
        }
        QTest::addRow("%s: a hundred overlapping calls", name)
            << int(engine) << burst + ends << rows;
        QTest::addRow("%s: a second call while the first still rings", name)
            << int(engine) << QStringList{"+5550000003", "+5550000003", "-5550000003"}
            << QStringList{"5550000003=2"};
        QTest::addRow("%s: the caller changes while ringing", name)
            << int(engine) << QStringList{"+5550000004", "=5550000005", "-5550000005"}
            << QStringList{"5550000004=1", "5550000005=1"};
    }
}

void TstPhoneJournal::oneRowPerCall()
{
    QFETCH(int, engine);
    QFETCH(QStringList, steps);
    QFETCH(QStringList, expected);
    Phone p{SqlEngine(engine)};
    KJX_FIXTURE_OR_SKIP(p.fx);
    QVERIFY(p.start(LineConfig{}));
    for (const QString& step : steps) {
        const QString number = step.mid(1);
        if (step.startsWith(QLatin1Char('+')))
            QVERIFY(p.sim()->offerCall(number) > 0);
        else if (step.startsWith(QLatin1Char('-')))
            p.sim()->hangup(number);
        else
            QVERIFY(p.sim()->changeCaller(number) > 0);
        // Calls overlap as the line reports them: events of one step are
        // handled before the next step.
        QCoreApplication::processEvents();
    }
    QVERIFY(settle(p));
    QStringList rows;
    for (const QString& e : expected)
        rows << e.section(QLatin1Char('='), 0, 0) + QLatin1Char('=') +
                    QString::number(rowsOf(p, e.section(QLatin1Char('='), 0, 0)));
    QCOMPARE(rows, expected);
    // No row for any other number either (the settling call's is the one more).
    int all = 1;
    for (const QString& e : expected)
        all += e.section(QLatin1Char('='), 1).toInt();
    QCOMPARE(p.cell(QStringLiteral("SELECT COUNT(*) FROM TAPILOG")).toInt(), all);
    QCOMPARE(p.w->unsavedCallCount(), 0);
}

void TstPhoneJournal::firstCallOfAnOutageIsKept_data()
{
    QTest::addColumn<bool>("modalBoxes");
    QTest::newRow("boxes return at once") << false;
    QTest::newRow("boxes run their own loop") << true;
}

void TstPhoneJournal::firstCallOfAnOutageIsKept()
{
    QFETCH(bool, modalBoxes);
    Phone p{SqlEngine::PostgreSQL};
    KJX_FIXTURE_OR_SKIP(p.fx);
    QVERIFY(p.start(LineConfig{}));
    std::unique_ptr<ModalUi> modal;
    if (modalBoxes)
        modal = std::make_unique<ModalUi>();
    ScriptedUi& ui = modal ? *modal : p.ui;
    const QString database = FSDM->DB->database().databaseName();
    auto allowConnections = [&](bool allow) {
        const QString error = setPgSessionsAllowed(database, allow);
        QVERIFY2(error.isEmpty(), qPrintable(error));
    };
    allowConnections(false);
    const auto restore = qScopeGuard([&] { allowConnections(true); });
    ui.clear();
    // Three calls at once: the second and third are reported while the
    // first one's boxes are open.
    const QStringList during{QStringLiteral("5550000001"), QStringLiteral("5550000002"),
                             QStringLiteral("5550000003")};
    for (const QString& number : during) {
        p.sim()->offerCall(number);
        p.sim()->hangup(number);
    }
    QTRY_COMPARE(p.w->unsavedCallCount(), int(during.size()));
    QTRY_COMPARE(journalLines(QStringLiteral("CALL")), int(during.size()));
    // Each call told the operator it waits, and every box came after its
    // call's handler: the second call's handler never ran inside the first.
    QTRY_COMPARE(ui.texts("exception").size(), int(during.size()));
    QCOMPARE(p.balloons().size() + (modal ? int(modal->texts("balloon").size()) : 0),
             int(during.size()));

    allowConnections(true);
    QVERIFY(settle(p));
    QCOMPARE(column0(FSDM->DB, QStringLiteral("SELECT ARAYANNO FROM TAPILOG WHERE ARAYANNO "
                                              "LIKE '555000000%' ORDER BY ID")),
             during);
    QCOMPARE(p.w->unsavedCallCount(), 0);
    // The journal knows each of them stored.
    QCOMPARE(journalLines(QStringLiteral("DONE")), journalLines(QStringLiteral("CALL")));
}

void TstPhoneJournal::lockedCallTableDoesNotHoldThePhone()
{
    Phone p{SqlEngine::PostgreSQL};
    KJX_FIXTURE_OR_SKIP(p.fx);
    QVERIFY(
        p.start(LineConfig{}, 1, [] { WriteSetting("Tapi", "Kilit Bekleme Suresi (sn)", "0.3"); }));
    QCOMPARE(p.w->PhoneLockTimeoutMs, 300);
    const QString database = FSDM->DB->database().databaseName();
    auto lock = std::make_unique<TableLock>(database);
    QVERIFY2(lock->error().isEmpty(), qPrintable(lock->error()));
    p.ui.clear();
    // Without a lock time-out the statement would wait for the lock (and
    // the test for its time-out) far beyond the wait below.
    p.sim()->offerCall(kGuestCaller);
    p.sim()->hangup();
    QTRY_COMPARE_WITH_TIMEOUT(p.w->unsavedCallCount(), 1, 20000);
    QTRY_VERIFY(!p.ui.texts("exception").isEmpty());
    // The caller was named all the same.
    QVERIFY2(p.balloons().contains(QStringLiteral("Çağrı Geldi | Ayşe Demir Arıyor")),
             qPrintable(p.balloons().join('\n')));

    lock->release();
    QVERIFY(settle(p));
    QCOMPARE(rowsOf(p, kGuestCaller.right(10)), 1);
    QCOMPARE(p.cell(QStringLiteral("SELECT MISAFIRADI FROM TAPILOG WHERE ARAYANNO='%1'")
                        .arg(kGuestCaller.right(10))),
             QStringLiteral("Ayşe Demir"));
    QCOMPARE(p.w->unsavedCallCount(), 0);
    // The session's own default comes back for the other forms.
    QCOMPARE(scalar(FSDM->DB, QStringLiteral("SHOW lock_timeout")).toString(), QStringLiteral("0"));
}

// A note typed for a call that waits in the journal has no row to go to:
// it must not land on the row of the call before.
void TstPhoneJournal::noteOfAWaitingCallStaysOnTheCard()
{
    Phone p{SqlEngine::PostgreSQL};
    KJX_FIXTURE_OR_SKIP(p.fx);
    QVERIFY(
        p.start(LineConfig{}, 1, [] { WriteSetting("Tapi", "Kilit Bekleme Suresi (sn)", "0.3"); }));
    p.sim()->offerCall(kGuestCaller);
    p.sim()->hangup();
    QTRY_COMPARE(rowsOf(p, kGuestCaller.right(10)), 1);
    QVERIFY(p.w->CurrentCallLogID > 0);
    const QString database = FSDM->DB->database().databaseName();
    auto lock = std::make_unique<TableLock>(database);
    QVERIFY2(lock->error().isEmpty(), qPrintable(lock->error()));
    p.sim()->offerCall(kGuestCaller);
    p.sim()->hangup();
    QTRY_COMPARE_WITH_TIMEOUT(p.w->unsavedCallCount(), 1, 20000);
    QCOMPARE(p.w->CurrentCallLogID, 0);
    lock->release();

    p.w->mAramaNotu->setPlainText(QStringLiteral("ikinci aramanin notu"));
    p.w->setRgOnaylaIndex(1);
    QVERIFY_THROWS_EXCEPTION(KjxError, p.w->Button2Click());
    QCOMPARE(p.w->mAramaNotu->toPlainText(), QStringLiteral("ikinci aramanin notu"));
    QCOMPARE(p.cell(QStringLiteral("SELECT COUNT(*) FROM TAPILOG WHERE ARAMANOTU IS NOT NULL")),
             QStringLiteral("0"));
    QVERIFY(settle(p));
}

void TstPhoneJournal::replayAtStartStoresEachCallOnce_data()
{
    addEngines();
}

void TstPhoneJournal::replayAtStartStoresEachCallOnce()
{
    QFETCH(int, engine);
    Phone p{SqlEngine(engine)};
    KJX_FIXTURE_OR_SKIP(p.fx);
    const QDateTime stored = QDateTime(QDate(2026, 3, 4), QTime(10, 11, 12, 345));
    const QDateTime lost = stored.addSecs(5);
    const QDateTime lostGuest = stored.addSecs(9);
    QVERIFY(p.start(LineConfig{}, 1, [&] {
        // What an earlier run left: its first call reached the database
        // before the program was killed, the other two did not; the last
        // one's caller was known.
        execOrFail(FSDM->DB, QStringLiteral("INSERT INTO TAPILOG (TARIH,ARAYANNO,ICHAT) VALUES "
                                            "('2026-03-04 10:11:12.345','5550000001','4060')"));
        QFile f(CallJournal::defaultPath());
        QVERIFY(f.open(QIODevice::WriteOnly));
        const QString format = QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz");
        f.write(QStringLiteral("CALL\t1\t%1\t5550000001\t4060\n"
                               "CALL\t2\t%2\t5550000002\t4060\n"
                               "CALL\t3\t%3\t5321112233\t4060\n"
                               "GUEST\t3\t2\tAy%C5%9Fe%20Demir\n"
                               "CALL\t4\t%3\t55500")
                    .arg(stored.toString(format), lost.toString(format), lostGuest.toString(format))
                    .toUtf8());
    }));
    QTRY_COMPARE(p.w->unsavedCallCount(), 0);
    QCOMPARE(rowsOf(p, QStringLiteral("5550000001")), 1);
    QCOMPARE(rowsOf(p, QStringLiteral("5550000002")), 1);
    QCOMPARE(rowsOf(p, QStringLiteral("5321112233")), 1);
    QCOMPARE(p.cell(QStringLiteral("SELECT MISAFIRADI FROM TAPILOG WHERE ARAYANNO='5321112233'")),
             QStringLiteral("Ayşe Demir"));
    QCOMPARE(p.cell(QStringLiteral("SELECT COUNT(*) FROM TAPILOG")), QStringLiteral("3"));
    QCOMPARE(column0(FSDM->DB, QStringLiteral("SELECT ARAYANNO FROM TAPILOG ORDER BY ID")),
             (QStringList{"5550000001", "5550000002", "5321112233"}));
    QVERIFY(p.ui.texts("exception").isEmpty());

    // A second start finds nothing to do.
    p.w.reset();
    QVERIFY(p.start(LineConfig{}));
    QCOMPARE(p.cell(QStringLiteral("SELECT COUNT(*) FROM TAPILOG")), QStringLiteral("3"));
}

void TstPhoneJournal::lockWaitOnTheSettingsPage_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<double>("shown");
    QTest::newRow("not set") << QString() << 2.0;
    QTest::newRow("a fraction") << QStringLiteral("0.5") << 0.5;
    QTest::newRow("not a number") << QStringLiteral("iki") << 2.0;
    QTest::newRow("too long") << QStringLiteral("9999") << 2.0;
    QTest::newRow("zero") << QStringLiteral("0") << 2.0;
}

// The lock wait is on the "Ayarlar" page: what is stored is shown (an
// unusable value as the default of 2 s), only a number can be typed, and
// "Kaydet" stores it and puts it to work without a restart.
void TstPhoneJournal::lockWaitOnTheSettingsPage()
{
    QFETCH(QString, stored);
    QFETCH(double, shown);
    Phone p{SqlEngine::SQLite};
    KJX_FIXTURE_OR_SKIP(p.fx);
    QVERIFY(p.start(LineConfig{}, 1, [&] {
        if (!stored.isNull())
            WriteSetting("Tapi", "Kilit Bekleme Suresi (sn)", stored);
    }));
    QDoubleSpinBox* box = p.w->edtKilitBekleme;
    QVERIFY(box);
    QCOMPARE(box->value(), shown);
    QCOMPARE(p.w->PhoneLockTimeoutMs, int(shown * 1000));

    box->setFocus();
    box->selectAll();
    QTest::keyClicks(box, QStringLiteral("abc"));
    QCOMPARE(box->value(), shown);
    box->selectAll();
    QTest::keyClicks(box, QStringLiteral("4"));
    QTest::keyClick(box, Qt::Key_Enter);
    QCOMPARE(box->value(), 4.0);
    p.w->Button1->click();
    QCOMPARE(ReadSetting("Tapi", "Kilit Bekleme Suresi (sn)", "2"), QStringLiteral("4"));
    QCOMPARE(p.w->PhoneLockTimeoutMs, 4000);
    // The next activation reads it back as saved.
    p.w->FormActivate();
    QCOMPARE(box->value(), 4.0);
    QCOMPARE(p.w->PhoneLockTimeoutMs, 4000);
}

void TstPhoneJournal::replayedCallFindsItsGuest_data()
{
    QTest::addColumn<int>("engine");
    // The call waits from a database outage of this run, else from an
    // earlier run that was ended while its search could not run.
    QTest::addColumn<bool>("outage");
    QTest::newRow("sqlite, left by an earlier run") << int(SqlEngine::SQLite) << false;
    QTest::newRow("postgresql, left by an earlier run") << int(SqlEngine::PostgreSQL) << false;
    QTest::newRow("postgresql, outage") << int(SqlEngine::PostgreSQL) << true;
}

// A call stored from the journal carries its guest even when the guest
// search failed when it came, and keeps the time it came at.
void TstPhoneJournal::replayedCallFindsItsGuest()
{
    QFETCH(int, engine);
    QFETCH(bool, outage);
    Phone p{SqlEngine(engine)};
    KJX_FIXTURE_OR_SKIP(p.fx);
    const QString number = kGuestCaller.right(10);
    QDateTime when = QDateTime(QDate(2026, 3, 4), QTime(10, 11, 12, 345));
    QVERIFY(p.start(LineConfig{}, 1, [&] {
        if (outage)
            return;
        QFile f(CallJournal::defaultPath());
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QStringLiteral("CALL\t1\t%1\t%2\t4060\n")
                    .arg(when.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")), number)
                    .toUtf8());
    }));
    if (outage) {
        const QString database = FSDM->DB->database().databaseName();
        QString error = setPgSessionsAllowed(database, false);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        auto restore = qScopeGuard([&] { setPgSessionsAllowed(database, true); });
        p.sim()->offerCall(kGuestCaller);
        p.sim()->hangup(kGuestCaller);
        QTRY_COMPARE(p.w->unsavedCallCount(), 1);
        // The search failed: nobody was named for the call.
        QCOMPARE(journalLines(QStringLiteral("GUEST")), 0);
        when = CallJournal(CallJournal::defaultPath()).pending().value(0).when;
        QVERIFY(when.isValid());
        restore.dismiss();
        error = setPgSessionsAllowed(database, true);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QVERIFY(settle(p));
    }
    QTRY_COMPARE(p.w->unsavedCallCount(), 0);
    QCOMPARE(rowsOf(p, number), 1);
    QCOMPARE(p.cell(QStringLiteral("SELECT MID FROM TAPILOG WHERE ARAYANNO='%1'").arg(number)),
             QStringLiteral("2"));
    QCOMPARE(
        p.cell(QStringLiteral("SELECT MISAFIRADI FROM TAPILOG WHERE ARAYANNO='%1'").arg(number)),
        QStringLiteral("Ayşe Demir"));
    TDDSet stored;
    stored.addPersistentField(QStringLiteral("TARIH"), QMetaType::QDateTime);
    stored.setCommandText(
        QStringLiteral("SELECT TARIH FROM TAPILOG WHERE ARAYANNO='%1'").arg(number));
    stored.open();
    const QDateTime at = stored.fieldByName(QStringLiteral("TARIH"))->asDateTime();
    // An engine that keeps whole seconds gives the second back.
    QVERIFY2(at == when ||
                 (at.time().msec() == 0 && at.toSecsSinceEpoch() == when.toSecsSinceEpoch()),
             qPrintable(at.toString(Qt::ISODateWithMs) + " / " + when.toString(Qt::ISODateWithMs)));
}

void TstPhoneJournal::journalSurvivesAnUnwritableEntry()
{
    Phone p{SqlEngine::SQLite};
    KJX_FIXTURE_OR_SKIP(p.fx);
    QVERIFY(p.start(LineConfig{}));
    // The journal cannot be written (a folder in the file's place): the call
    // is still stored while the database takes it.
    const QString path = CallJournal::defaultPath();
    QFile::remove(path);
    QVERIFY(QDir().mkpath(path));
    const auto cleanup = qScopeGuard([&] { QDir(path).removeRecursively(); });
    p.ui.clear();
    p.sim()->offerCall(QStringLiteral("5550000007"));
    p.sim()->hangup();
    QVERIFY(settle(p));
    QCOMPARE(rowsOf(p, QStringLiteral("5550000007")), 1);
    QVERIFY2(p.ui.texts("exception").isEmpty(), qPrintable(p.ui.texts("exception").join('\n')));
}

void TstPhoneJournal::callsWithoutANumberLeaveATrace_data()
{
    QTest::addColumn<QString>("identity");
    QTest::addColumn<QString>("trace");
    QTest::newRow("a name") << "anonymous"
                            << "anonymous";
    QTest::newRow("control characters")
        << QStringLiteral("x\ny\x1b[2J\\") << QStringLiteral("x\\u000ay\\u001b[2J\\u005c");
    QTest::newRow("a direction mark") << QStringLiteral("abc\u202Edef") << "abc\\u202edef";
    QTest::newRow("nothing") << ""
                             << "";
}

void TstPhoneJournal::callsWithoutANumberLeaveATrace()
{
    QFETCH(QString, identity);
    QFETCH(QString, trace);
    Phone p{SqlEngine::SQLite};
    KJX_FIXTURE_OR_SKIP(p.fx);
    QVERIFY(p.start(LineConfig{}));
    const QString file =
        ProgramFolder::folder(QStringLiteral("Actions")) + QStringLiteral("CallCenter.txt");
    QFile::remove(file);
    QVERIFY(p.sim()->offerCallFrom(identity) > 0);
    p.sim()->hangup();
    QVERIFY(settle(p));
    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
    // One entry for the call without a number, then two for the settling
    // call (as for every call of a number no guest has).
    QStringList values;
    for (QString line : lines) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (line.contains(QLatin1Char('=')))
            values << line.section(QLatin1Char('='), 1);
    }
    QCOMPARE(values.size(), 3);
    QVERIFY2(values.contains(trace), qPrintable(values.join('\n')));
    QCOMPARE(p.cell(QStringLiteral("SELECT COUNT(*) FROM TAPILOG")), QStringLiteral("1"));
}

void TstPhoneJournal::desktopFileThatComesBackIsUsedAgain_data()
{
    QTest::addColumn<bool>("readOnly");
    QTest::newRow("moved away and put back") << false;
    QTest::newRow("read-only, then writable again") << true;
}

void TstPhoneJournal::desktopFileThatComesBackIsUsedAgain()
{
    QFETCH(bool, readOnly);
    if (readOnly && geteuid() == 0)
        QSKIP("file modes do not bind the superuser");
    Phone p{SqlEngine::SQLite};
    KJX_FIXTURE_OR_SKIP(p.fx);
    QVERIFY(p.start(LineConfig{}));
    const QString file = FSDM->DB->database().databaseName();
    const QString aside = file + QStringLiteral(".kenara");
    if (readOnly)
        QVERIFY(QFile::setPermissions(file, QFile::ReadOwner | QFile::ReadGroup));
    else
        QVERIFY(QFile::rename(file, aside));
    p.ui.clear();
    p.sim()->offerCall(QStringLiteral("5550000011"));
    p.sim()->hangup();
    QTRY_COMPARE(p.w->unsavedCallCount(), 1);
    QVERIFY(!p.ui.texts("exception").isEmpty());

    if (readOnly)
        QVERIFY(
            QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
    else
        QVERIFY(QFile::rename(aside, file));
    // The same file is there again: the waiting call and the next are
    // stored in it.
    QVERIFY(settle(p));
    QCOMPARE(rowsOf(p, QStringLiteral("5550000011")), 1);
    QCOMPARE(p.w->unsavedCallCount(), 0);
}

QTEST_MAIN(TstPhoneJournal)
#include "tst_phonejournal.moc"
