#include "DataFixture.h"
#include "DbProbe.h"
#include "ScriptedUi.h"
#include "SettingsStore.h"
#include "SimLineProvider.h"
#include "SippRunner.h"
#include "SqlHelpers.h"
#include "TDDSet.h"
#include "TFMain.h"
#include "TFSDM.h"
#include "TelephoneLine.h"
#include "TestDatabases.h"
#include "TestHttpServer.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTableView>
#include <QtTest>

#include "DBControls.h"

namespace {

// The demo guest Ayşe Demir (MID 2) has TEL2 '05321112233   '.
const QString kGuestCaller = QStringLiteral("905321112233");

// A phone window on a fresh database with demo guests, its call-centre
// addresses on a local HTTP server, its line on the given providers.
struct Phone
{
    explicit Phone(SqlEngine engine) : fx(engine, true) {}
    DataFixture fx;
    ScriptedUi ui;
    TestHttpServer http;
    std::unique_ptr<TFMain> w;

    bool start(const LineConfig& line, int devicePosition = 1)
    {
        if (!fx.ok() || !http.start())
            return false;
        fx.startSharedModule();
        http.answer(QStringLiteral("action=status"), "TRUE agent online");
        http.answer(QStringLiteral("action=login"), "Giris tamam");
        http.answer(QStringLiteral("action=logoff"), "Cikis tamam");
        const QString base = http.baseUrl() + QStringLiteral("/yonetim/service/orvanix.php?");
        WriteSetting("Tapi", "Login URL", base + "action=login&agent=1[ICHAT]&exten=[ICHAT]");
        WriteSetting("Tapi", "Logoff URL", base + "action=logoff&agent=1[ICHAT]");
        WriteSetting("Tapi", "State URL", base + "action=status&agent=1[ICHAT]");
        WriteMachineSetting("Tapi", "Device Id", QString::number(devicePosition));
        w = std::make_unique<TFMain>();
        w->TAPI->configure(line);
        w->FormCreate(w->TAPI->deviceList());
        w->show();
        w->activateWindow();
        return QTest::qWaitFor([&] { return w->TTAPILOG->active(); }, 10000);
    }
    SimLineProvider* sim() const { return w->TAPI->simProvider(); }

    QString cell(const QString& sql) const { return SqlLookup(sql); }
    QStringList balloons() const
    {
        QStringList out;
        for (const auto& s : ui.shown)
            if (s.what == QLatin1String("balloon"))
                out << s.title + QStringLiteral(" | ") + s.text;
        return out;
    }
};

void addEngines()
{
    QTest::addColumn<int>("engine");
    QTest::newRow("sqlite") << int(SqlEngine::SQLite);
    QTest::newRow("postgresql") << int(SqlEngine::PostgreSQL);
}

// Ends the program's server sessions just before it sends chosen
// statements, so that exactly those meet a dead session.
class SessionKiller
{
public:
    SessionKiller(TOrvanixDB* db, const QRegularExpression& before, const QList<int>& atMatches)
        : m_db(db), m_previous(db->willExecute), m_database(db->database().databaseName())
    {
        db->willExecute = [this, before, atMatches](TOrvanixDB& c, const QString& sql) {
            if (m_previous)
                m_previous(c, sql);
            if (before.match(sql).hasMatch() && atMatches.contains(++m_matches) &&
                TestDatabases::terminatePgSessions(m_database) > 0)
                ++kills;
        };
    }
    ~SessionKiller() { m_db->willExecute = m_previous; }
    SessionKiller(const SessionKiller&) = delete;
    SessionKiller& operator=(const SessionKiller&) = delete;

    int kills = 0;

private:
    TOrvanixDB* m_db;
    TOrvanixDB::Hook m_previous;
    QString m_database;
    int m_matches = 0;
};

} // namespace

class TstPhoneCalls : public QObject
{
    Q_OBJECT

private slots:
    void sipCallIdentifiesGuestAndNotesAreKept_data();
    void sipCallIdentifiesGuestAndNotesAreKept();
    void callerSearchUsesIndexes_data();
    void callerSearchUsesIndexes();
    void savingNeedsAChoice();
    void openingACallFromTheList();
    void agentLoginAndStatus();
    void deviceSelection_data();
    void deviceSelection();
    void ownerRefusedFallsBackToMonitor();
    void lineErrorIsNotRepeatedOnActivation();
    void callsSurviveALostServerSession_data();
    void callsSurviveALostServerSession();
};

void TstPhoneCalls::sipCallIdentifiesGuestAndNotesAreKept_data()
{
    addEngines();
}

void TstPhoneCalls::sipCallIdentifiesGuestAndNotesAreKept()
{
    QFETCH(int, engine);
    Phone p{SqlEngine(engine)};
    KJX_FIXTURE_OR_SKIP(p.fx);
    if (!SippRunner::available())
        QSKIP("sipp (package sip-tester) is not installed");
    const quint16 port = SippRunner::freePort();
    LineConfig line;
    line.simEnabled = true;
    line.sipBindings = {QStringLiteral("sip:4060@127.0.0.1:%1").arg(port)};
    // Position 2: the SIP device after the simulated one.
    QVERIFY(p.start(line, 2));
    QVERIFY(p.w->TAPI->active());
    QCOMPARE(p.w->LDurum->text(), QStringLiteral("ONLINE"));

    // The exchange offers a call from a 12-digit number; the workstation lets
    // it ring (sipp expects 180) until the exchange cancels it.
    QCOMPARE(SippRunner::run(port, QStringLiteral("invite_cancel.xml"),
                             {QStringLiteral("sip:%1@127.0.0.1;Subject: test").arg(kGuestCaller)}),
             0);
    QTRY_VERIFY(p.w->CurrentCallLogID > 0);
    const QString row = QStringLiteral(" FROM TAPILOG WHERE ID=%1").arg(p.w->CurrentCallLogID);
    QCOMPARE(p.cell("SELECT ARAYANNO" + row), QStringLiteral("5321112233"));
    QCOMPARE(p.cell("SELECT MID" + row), QStringLiteral("2"));
    QCOMPARE(p.cell("SELECT MISAFIRADI" + row), QStringLiteral("Ayşe Demir"));
    QCOMPARE(p.cell("SELECT ICHAT" + row), QStringLiteral("4060"));
    QCOMPARE(p.w->cardEditor("AD")->text(), QStringLiteral("Ayşe"));
    QCOMPARE(p.w->edtArayanNo->text(), QStringLiteral("5321112233"));
    QCOMPARE(p.balloons().value(0), QStringLiteral("Çağrı Geldi | Ayşe Demir Arıyor"));

    // The operator corrects the guest, writes a note and confirms the number.
    TDBEdit* city = p.w->cardEditor("SEHIR");
    city->selectAll();
    QTest::keyClicks(city, QStringLiteral("Izmir"));
    QTest::keyClick(city, Qt::Key_Return);
    QCOMPARE(p.w->TMISAFIR->state(), TDDSet::State::Edit);
    p.w->mAramaNotu->setPlainText(QStringLiteral("Oda'yı sordu; yarın gelecek"));
    p.w->setRgOnaylaIndex(1);
    p.w->Button2->click();
    QCOMPARE(p.cell("SELECT ARAMANOTU" + row), QStringLiteral("Oda'yı sordu; yarın gelecek"));
    QCOMPARE(p.cell("SELECT COUNT(*)" + row + " AND ONAYLANDI=1"), QStringLiteral("1"));
    QVERIFY(p.w->mAramaNotu->toPlainText().isEmpty());
    QCOMPARE(p.w->rgOnaylaIndex(), -1);
    QCOMPARE(p.cell("SELECT SEHIR FROM MISAFIR WHERE MID=2"), QStringLiteral("Izmir"));

    // The next call from that number carries the confirmation mark.
    p.ui.clear();
    p.w->TAPI->simProvider();
    QVERIFY(SippRunner::run(
                port, QStringLiteral("invite_cancel.xml"),
                {QStringLiteral("sip:%1@127.0.0.1;Subject: again").arg(kGuestCaller)}) == 0);
    QTRY_COMPARE(p.balloons().value(0), QStringLiteral("Çağrı Geldi(ONAYLI) | Ayşe Demir Arıyor"));

    // A number that matches no guest: the bare number, an empty card.
    p.ui.clear();
    QCOMPARE(SippRunner::run(port, QStringLiteral("invite_cancel.xml"),
                             {QStringLiteral("sip:02125550000@127.0.0.1;Subject: x")}),
             0);
    QTRY_COMPARE(p.balloons().value(0), QStringLiteral("Çağrı Geldi | 2125550000 Arıyor"));
    QVERIFY(!p.w->TMISAFIR->active());
    QCOMPARE(
        p.cell(QStringLiteral("SELECT MID FROM TAPILOG WHERE ID=%1").arg(p.w->CurrentCallLogID)),
        QString());
    QVERIFY(p.ui.texts("exception").isEmpty());
}

void TstPhoneCalls::callerSearchUsesIndexes_data()
{
    addEngines();
}

void TstPhoneCalls::callerSearchUsesIndexes()
{
    QFETCH(int, engine);
    Phone p{SqlEngine(engine)};
    KJX_FIXTURE_OR_SKIP(p.fx);
    QVERIFY(p.start(LineConfig{}));
    const bool pg = SqlEngine(engine) == SqlEngine::PostgreSQL;
    QSqlQuery q = FSDM->DB->newQuery();
    // A demo table is small: keep the planner from preferring a scan.
    if (pg)
        QVERIFY(FSDM->DB->execNative(QStringLiteral("SET enable_seqscan = off")));
    QString search = QStringLiteral("SELECT MID,AD,SOYAD FROM MISAFIR WHERE ");
    for (int n = 1; n <= 4; ++n)
        search += QStringLiteral("%1RIGHT(RTRIM(TEL%2),10)='5321112233'")
                      .arg(n > 1 ? QStringLiteral(" OR ") : QString())
                      .arg(n);
    QVERIFY(FSDM->DB->exec(q, (pg ? QStringLiteral("EXPLAIN ")
                                  : QStringLiteral("EXPLAIN QUERY "
                                                   "PLAN ")) +
                                  search));
    QString plan;
    while (q.next())
        plan += q.value(pg ? 0 : 3).toString() + QLatin1Char('\n');
    for (int n = 1; n <= 4; ++n)
        QVERIFY2(
            plan.contains(QStringLiteral("ix_misafir_tel%1_son10").arg(n), Qt::CaseInsensitive),
            qPrintable(plan));
    // Made once: the marker keeps later starts from trying again.
    QCOMPARE(ReadSetting("Guncelleme", "MISAFIR Arayan Indeksleri Olusturuldu", "0"),
             QStringLiteral("1"));
}

void TstPhoneCalls::savingNeedsAChoice()
{
    Phone p{SqlEngine::SQLite};
    KJX_FIXTURE_OR_SKIP(p.fx);
    QVERIFY(p.start(LineConfig{}));
    p.w->mAramaNotu->setPlainText(QStringLiteral("not"));
    p.w->Button2->click();
    QCOMPARE(p.ui.texts("exception"), QStringList{"Onaylanma Durumu Seçilmedi"});
    QCOMPARE(p.w->mAramaNotu->toPlainText(), QStringLiteral("not"));
    // Before any call, the note goes to no row and the memo is cleared.
    p.w->setRgOnaylaIndex(0);
    p.w->Button2->click();
    QVERIFY(p.w->mAramaNotu->toPlainText().isEmpty());
    QCOMPARE(p.cell("SELECT COUNT(*) FROM TAPILOG WHERE ARAMANOTU IS NOT NULL"),
             QStringLiteral("0"));
}

void TstPhoneCalls::openingACallFromTheList()
{
    Phone p{SqlEngine::SQLite};
    KJX_FIXTURE_OR_SKIP(p.fx);
    QVERIFY(p.start(LineConfig{}));
    p.sim()->offerCall(kGuestCaller);
    QTRY_VERIFY(p.w->TMISAFIR->active());
    p.sim()->hangup();
    p.sim()->offerCall(QStringLiteral("5550001122"));
    QTRY_VERIFY(!p.w->TMISAFIR->active());
    const int unknownCall = p.w->CurrentCallLogID;
    p.w->mAramaNotu->setPlainText(QStringLiteral("bilinmeyen"));
    p.w->setRgOnaylaIndex(0);
    p.w->Button2->click();

    // The list shows the new rows when its page is shown.
    p.w->PC->setCurrentWidget(p.w->tbGelenArama);
    QVERIFY(p.w->TTAPILOG->recordCount() >= 2);
    // Newest first: the unknown number's row is on top; opening a guest's
    // row fills the card, opening the other empties it again.
    const int guestRow = p.w->TTAPILOG->recordCount() - 1;
    p.w->DBGCellDblClick(p.w->DBG->model()->index(guestRow, 0));
    QVERIFY(p.w->TMISAFIR->active());
    QCOMPARE(p.w->cardEditor("SOYAD")->text(), QStringLiteral("Demir"));
    QCOMPARE(p.w->PC->currentWidget(), p.w->tbMisafir);
    p.w->DBGCellDblClick(p.w->DBG->model()->index(0, 0));
    QVERIFY(!p.w->TMISAFIR->active());
    QCOMPARE(p.w->edtArayanNo->text(), QStringLiteral("5550001122"));
    QCOMPARE(p.w->mAramaNotu->toPlainText(), QStringLiteral("bilinmeyen"));
    QCOMPARE(p.w->CurrentCallLogID, unknownCall);
}

void TstPhoneCalls::agentLoginAndStatus()
{
    Phone p{SqlEngine::SQLite};
    KJX_FIXTURE_OR_SKIP(p.fx);
    QVERIFY(p.start(LineConfig{}));
    QCOMPARE(p.w->LDurum->text(), QStringLiteral("ONLINE"));
    p.http.clearRequests();

    p.w->btnLogin->click();
    QCOMPARE(p.ui.texts("form"), QStringList{"Giris tamam"});
    QCOMPARE(p.http.requests().value(0),
             QStringLiteral("/yonetim/service/orvanix.php?action=login&agent=14060&exten=4060"));
    QVERIFY(p.http.requests().value(1).contains(QLatin1String("action=status&agent=14060")));

    // Only "TRUE" at the start means online.
    p.http.answer(QStringLiteral("action=status"), "true");
    p.w->btnDurumKontrol->click();
    QCOMPARE(p.w->LDurum->text(), QStringLiteral("OFFLINE"));
    QVERIFY(p.w->LDurum->styleSheet().contains(QLatin1String("color: red")));

    // A dead server: the error box, the label as it was.
    p.http.stop();
    p.ui.clear();
    p.w->btnLogOff->click();
    QCOMPARE(p.ui.texts("exception").size(), 1);
    QVERIFY(p.ui.texts("form").isEmpty());
    QCOMPARE(p.w->LDurum->text(), QStringLiteral("OFFLINE"));

    // Without an open line nothing is sent, and the status check says so.
    p.w->cbbDevice->setCurrentIndex(0);
    p.w->cbbDeviceChange();
    QVERIFY(!p.w->TAPI->active());
    p.ui.clear();
    p.w->btnLogin->click();
    QVERIFY(p.ui.shown.isEmpty());
    p.w->btnDurumKontrol->click();
    QCOMPARE(p.ui.texts("exception"), QStringList{"Santrale Bağlı Değil!"});
}

void TstPhoneCalls::deviceSelection_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<int>("position");
    QTest::newRow("number") << "2" << 2;
    QTest::newRow("not a number") << "abc" << 0;
    QTest::newRow("beyond the list") << "7" << -1;
}

void TstPhoneCalls::deviceSelection()
{
    QFETCH(QString, stored);
    QFETCH(int, position);
    Phone p{SqlEngine::SQLite};
    KJX_FIXTURE_OR_SKIP(p.fx);
    QVERIFY(p.start(LineConfig{}));
    SimLineProvider* sim = p.sim();
    sim->setDevices({QStringLiteral("Hat 1"), QStringLiteral("Hat 2")});
    p.w->FormCreate(p.w->TAPI->deviceList());
    QCOMPARE(p.w->cbbDevice->count(), 3);
    WriteMachineSetting("Tapi", "Device Id", stored);
    p.w->FormActivate();
    QCOMPARE(p.w->cbbDevice->currentIndex(), position);
    QCOMPARE(p.w->TAPI->active(), position > 0);

    // Choosing another device closes the first line before opening the second.
    QList<QString> order;
    // Disconnects the recorders before `order` goes away.
    QObject recorder;
    connect(sim, &SimLineProvider::lineClosed, &recorder,
            [&](int d) { order << QStringLiteral("close %1").arg(d); });
    connect(sim, &SimLineProvider::lineOpened, &recorder,
            [&](int d, bool, bool) { order << QStringLiteral("open %1").arg(d); });
    p.w->cbbDevice->setCurrentIndex(1);
    p.w->cbbDeviceChange();
    p.w->cbbDevice->setCurrentIndex(2);
    p.w->cbbDeviceChange();
    QCOMPARE(order.last(), QStringLiteral("open 1"));
    QCOMPARE(order.value(order.size() - 2), QStringLiteral("close 0"));
    // "Kaydet" stores the page.
    p.w->edtDahili->setText(QStringLiteral("4071"));
    p.w->cbOtoLogOff->setChecked(true);
    p.w->Button1->click();
    QCOMPARE(ReadMachineSetting("Tapi", "Device Id", "0"), QStringLiteral("2"));
    QCOMPARE(ReadMachineSetting("Tapi", "Ichat No", "4060"), QStringLiteral("4071"));
    QCOMPARE(ReadSetting("Tapi", "Kapanista Otomatik LogOff", "0"), QStringLiteral("1"));
    QCOMPARE(ReadSetting("Tapi", "Acilista Otomatik Login", "1"), QStringLiteral("0"));
}

void TstPhoneCalls::ownerRefusedFallsBackToMonitor()
{
    Phone p{SqlEngine::SQLite};
    KJX_FIXTURE_OR_SKIP(p.fx);
    QVERIFY(p.start(LineConfig{}));
    p.sim()->setRefuseOwner(true);
    p.ui.clear();
    p.w->cbbDeviceChange();
    QCOMPARE(p.ui.texts("warning"), QStringList{"This device is not 100% TAPI compliant"});
    QVERIFY(p.ui.texts("error").isEmpty());
    QVERIFY(p.w->TAPI->active());
    QVERIFY(!p.w->TAPI->ownsCalls());
}

void TstPhoneCalls::lineErrorIsNotRepeatedOnActivation()
{
    Phone p{SqlEngine::SQLite};
    KJX_FIXTURE_OR_SKIP(p.fx);
    QVERIFY(p.start(LineConfig{}));
    p.sim()->setOpenError(LINEERR_RESOURCEUNAVAIL);
    p.ui.clear();
    // Each activation reopens the line; the box for an unchanged selection
    // and error is shown once, so closing it does not start a loop.
    for (int i = 0; i < 3; ++i)
        p.w->FormActivate();
    QCOMPARE(p.ui.texts("error").size(), 1);
    QVERIFY(p.ui.texts("error")[0].startsWith(QLatin1String("Error opening line device: ")));
    // The operator choosing the device again sees it again.
    p.w->cbbDevice->activated(1);
    QCOMPARE(p.ui.texts("error").size(), 2);
    // Once the device opens, a later failure is new again.
    p.sim()->setOpenError(0);
    p.w->FormActivate();
    p.sim()->setOpenError(LINEERR_RESOURCEUNAVAIL);
    p.w->FormActivate();
    QCOMPARE(p.ui.texts("error").size(), 3);
}

void TstPhoneCalls::callsSurviveALostServerSession_data()
{
    // The statement of a call that meets the dead session.
    QTest::addColumn<QString>("before");
    QTest::newRow("guest search") << R"(FROM MISAFIR WHERE RIGHT\(RTRIM\(TEL1\))";
    QTest::newRow("approval test") << R"(ISNULL\(ONAYLANDI,0\)=1)";
    QTest::newRow("call row") << R"(^INSERT INTO \[TAPILOG\])";
    QTest::newRow("guest card") << R"(FROM \[MISAFIR\] WHERE.*MID=)";
}

void TstPhoneCalls::callsSurviveALostServerSession()
{
    QFETCH(QString, before);
    Phone p{SqlEngine::PostgreSQL};
    KJX_FIXTURE_OR_SKIP(p.fx);
    QVERIFY(p.start(LineConfig{}));
    // A guest for every caller, so that each call runs every statement.
    constexpr int kBurst = 50;
    auto number = [](int i) { return QStringLiteral("55500%1").arg(i, 5, 10, QLatin1Char('0')); };
    for (int i = 0; i <= kBurst + 1; ++i)
        execOrFail(FSDM->DB, QStringLiteral("INSERT INTO MISAFIR (MID,AD,SOYAD,TEL1) VALUES "
                                            "(%1,'Misafir','%2','%3')")
                                 .arg(1000 + i)
                                 .arg(i)
                                 .arg(number(i)));
    auto rowsOf = [&](int i) {
        return p
            .cell(QStringLiteral("SELECT COUNT(*) FROM TAPILOG WHERE ARAYANNO='%1'").arg(number(i)))
            .toInt();
    };
    // How many rows a call gives while the server stays: every later call
    // must give exactly as many.
    p.sim()->offerCall(number(0));
    p.sim()->hangup();
    QTRY_VERIFY(p.w->CurrentCallLogID > 0 && p.w->LastCallerNumber.isEmpty());
    const int perCall = rowsOf(0);
    QVERIFY(perCall > 0);

    SessionKiller killer(FSDM->DB, QRegularExpression(before), {3, 20, 45});
    p.ui.clear();
    for (int i = 1; i <= kBurst; ++i) {
        p.sim()->offerCall(number(i));
        p.sim()->hangup();
    }
    // Line events are handled in order: once the call after the burst is
    // stored, the burst is done.
    p.sim()->offerCall(number(kBurst + 1));
    QTRY_COMPARE_WITH_TIMEOUT(rowsOf(kBurst + 1), perCall, 60000);
    QCOMPARE(killer.kills, 3);

    QVERIFY2(p.ui.texts("exception").isEmpty(), qPrintable(p.ui.texts("exception").join('\n')));
    QVERIFY2(p.ui.texts("form").isEmpty(), qPrintable(p.ui.texts("form").join('\n')));
    QCOMPARE(column0(FSDM->DB, QStringLiteral("SELECT ARAYANNO FROM TAPILOG GROUP BY ARAYANNO "
                                              "HAVING COUNT(*) <> %1")
                                   .arg(perCall)),
             QStringList());
    QCOMPARE(p.cell("SELECT COUNT(DISTINCT ARAYANNO) FROM TAPILOG"), QString::number(kBurst + 2));
    // Every call named its guest, and the card and the note follow the last.
    for (int i = 1; i <= kBurst + 1; ++i)
        QVERIFY2(p.balloons().contains(QStringLiteral("Çağrı Geldi | Misafir %1 Arıyor").arg(i)),
                 qPrintable(QString::number(i)));
    QCOMPARE(p.w->cardEditor("SOYAD")->text(), QString::number(kBurst + 1));
    QCOMPARE(p.cell(QStringLiteral("SELECT MAX(ID) FROM TAPILOG WHERE ARAYANNO='%1'")
                        .arg(number(kBurst + 1))),
             QString::number(p.w->CurrentCallLogID));
}

QTEST_MAIN(TstPhoneCalls)
#include "tst_phonecalls.moc"
