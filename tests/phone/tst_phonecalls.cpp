#include "AgentUrls.h"
#include "DataFixture.h"
#include "DbProbe.h"
#include "PhoneFixture.h"
#include "ScriptedUi.h"
#include "SettingsStore.h"
#include "SimLineProvider.h"
#include "SippRunner.h"
#include "SqlHelpers.h"
#include "SqlShims.h"
#include "TDDSet.h"
#include "TDDSetModel.h"
#include "TDataSource.h"
#include "TFMain.h"
#include "TFSDM.h"
#include "TelephoneLine.h"
#include "TestDatabases.h"
#include "TestHttpServer.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTableView>
#include <QtTest>

#include "DBControls.h"

#include <sqlite3.h>

namespace {

// Another program of the hotel writing the desktop file: a SQLite client
// that knows only SQLite's own functions.
class PlainSqliteClient
{
public:
    explicit PlainSqliteClient(const QString& file)
    {
        if (sqlite3_open_v2(file.toUtf8().constData(), &m_db, SQLITE_OPEN_READWRITE, nullptr) !=
            SQLITE_OK)
            m_openError = QString::fromUtf8(sqlite3_errmsg(m_db));
    }
    ~PlainSqliteClient() { sqlite3_close(m_db); }
    PlainSqliteClient(const PlainSqliteClient&) = delete;
    PlainSqliteClient& operator=(const PlainSqliteClient&) = delete;

    // Empty when the statement ran, else the engine's message.
    QString exec(const QString& sql)
    {
        if (!m_openError.isEmpty())
            return m_openError;
        char* error = nullptr;
        if (sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, &error) == SQLITE_OK)
            return QString();
        const QString text = error ? QString::fromUtf8(error) : QStringLiteral("failed");
        sqlite3_free(error);
        return text;
    }
    // The first column of every row; one "<error> ..." entry on a refusal.
    QStringList column0(const QString& sql)
    {
        QStringList out;
        const auto collect = [](void* list, int, char** values, char**) {
            static_cast<QStringList*>(list)->append(QString::fromUtf8(values[0]));
            return 0;
        };
        char* error = nullptr;
        if (sqlite3_exec(m_db, sql.toUtf8().constData(), collect, &out, &error) != SQLITE_OK) {
            out = {QStringLiteral("<error> ") + QString::fromUtf8(error ? error : "")};
            sqlite3_free(error);
        }
        return out;
    }

private:
    sqlite3* m_db = nullptr;
    QString m_openError;
};

// As a desktop does: each box, when it closes, hands the activation back to
// the phone window (up to a depth, so that a fault shows as a count rather
// than an endless recursion).
class ReactivatingUi : public ScriptedUi
{
public:
    int activations = 0;
    bool messageForm(const QString& text, bool withNo) override
    {
        const bool answer = ScriptedUi::messageForm(text, withNo);
        reactivate();
        return answer;
    }
    void exceptionBox(const QString& text) override
    {
        ScriptedUi::exceptionBox(text);
        reactivate();
    }

private:
    void reactivate()
    {
        if (!FMain || m_depth >= 4)
            return;
        ++m_depth;
        ++activations;
        QEvent activation(QEvent::ActivationChange);
        QApplication::sendEvent(FMain, &activation);
        --m_depth;
    }
    int m_depth = 0;
};

// The engine's plan for a statement as the connection runs it.
QString planOf(const QString& tsql, bool)
{
    return queryPlan(FSDM->DB, tsql);
}

// The plan of the specified caller search for the number 5321112233.
QString callerSearchPlan(bool pg)
{
    QString search = QStringLiteral("SELECT MID,AD,SOYAD FROM MISAFIR WHERE ");
    for (int n = 1; n <= 4; ++n)
        search += QStringLiteral("%1RIGHT(RTRIM(TEL%2),10)='5321112233'")
                      .arg(n > 1 ? QStringLiteral(" OR ") : QString())
                      .arg(n);
    return planOf(search, pg);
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
    void approvalTestUsesIndex_data();
    void approvalTestUsesIndex();
    void desktopFileStaysWritableForOtherClients_data();
    void desktopFileStaysWritableForOtherClients();
    void savingNeedsAChoice();
    void failedSaveKeepsTheNote();
    void callListColumns();
    void simulatedCallCentre();
    void desktopFileRemovedOrReplaced_data();
    void desktopFileRemovedOrReplaced();
    void firstActivationRunsOnce_data();
    void firstActivationRunsOnce();
    void openingACallFromTheList();
    void agentLoginAndStatus();
    void deviceSelection_data();
    void deviceSelection();
    void ownerRefusedFallsBackToMonitor();
    void lineErrorIsNotRepeatedOnActivation();
    void callsSurviveALostServerSession_data();
    void callsSurviveALostServerSession();
    void callsOfALongOutageAreKept_data();
    void callsOfALongOutageAreKept();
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
    quint16 port = 0;
    // Position 2: the SIP device after the simulated one.
    QVERIFY(p.startOnFreeSipPort(port, simAndSip, 2));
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
    // A demo table is small: keep the planner from preferring a scan.
    if (pg)
        QVERIFY(FSDM->DB->execNative(QStringLiteral("SET enable_seqscan = off")));
    const QString plan = callerSearchPlan(pg);
    for (int n = 1; n <= 4; ++n)
        QVERIFY2(
            plan.contains(QStringLiteral("ix_misafir_tel%1_son10").arg(n), Qt::CaseInsensitive),
            qPrintable(plan));
    // Made once: the marker keeps later starts from trying again.
    QCOMPARE(ReadSetting("Guncelleme", "MISAFIR Arayan Indeksleri Olusturuldu", "0"),
             QStringLiteral("1"));
}

void TstPhoneCalls::approvalTestUsesIndex_data()
{
    addEngines();
}

// The approval test of a call from a known guest reads the matching calls
// of that guest through an index on what it compares, not the whole history.
void TstPhoneCalls::approvalTestUsesIndex()
{
    QFETCH(int, engine);
    Phone p{SqlEngine(engine)};
    KJX_FIXTURE_OR_SKIP(p.fx);
    // A database that has the earlier two-column index gets the new one in
    // its place.
    QVERIFY(p.start(LineConfig{}, 1, [] {
        execOrFail(FSDM->DB, QStringLiteral("CREATE INDEX IX_TAPILOG_MID_ARAYANNO_SON10 ON "
                                            "TAPILOG (MID, RIGHT(RTRIM(ISNULL(ARAYANNO,'')),10))"));
    }));
    const bool pg = SqlEngine(engine) == SqlEngine::PostgreSQL;
    QCOMPARE(p.cell(pg ? QStringLiteral("SELECT COUNT(*) FROM pg_indexes WHERE "
                                        "indexname='ix_tapilog_mid_arayanno_son10'")
                       : QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE "
                                        "name='IX_TAPILOG_MID_ARAYANNO_SON10'")),
             QStringLiteral("0"));
    if (pg)
        QVERIFY(FSDM->DB->execNative(QStringLiteral("SET enable_seqscan = off")));
    // The statement exactly as the caller-ID routine composes it.
    const QString plan =
        planOf(QStringLiteral("SELECT * FROM TAPILOG WHERE ISNULL(ONAYLANDI,0)=1 "
                              "AND MID=2 AND  RIGHT(RTRIM(ISNULL(ARAYANNO,'')),10)='5321112233'"),
               pg);
    // All three compared values lead into the index.
    const QString lookup = pg ? QStringLiteral("Index Cond: ((mid = 2) AND (\"right\"(")
                              : QStringLiteral("USING INDEX IX_TAPILOG_MID_ARAYANNO_ONAY (MID=? "
                                               "AND <expr>=? AND <expr>=?)");
    QVERIFY2(plan.contains(QStringLiteral("ix_tapilog_mid_arayanno_onay"), Qt::CaseInsensitive) &&
                 plan.contains(lookup) &&
                 (!pg || plan.contains(QStringLiteral("COALESCE((onaylandi)"))),
             qPrintable(plan));
    QCOMPARE(ReadSetting("Guncelleme", "TAPILOG Onay Indeksi Yenilendi", "0"), QStringLiteral("1"));
    // The confirmed earlier call is still found through it.
    p.sim()->offerCall(kGuestCaller);
    QTRY_VERIFY(p.w->CurrentCallLogID > 0);
    p.w->setRgOnaylaIndex(1);
    p.w->mAramaNotu->setPlainText(QStringLiteral("onaylandı"));
    p.w->Button2->click();
    p.sim()->hangup();
    p.ui.clear();
    p.sim()->offerCall(kGuestCaller);
    QTRY_COMPARE(p.balloons().value(0), QStringLiteral("Çağrı Geldi(ONAYLI) | Ayşe Demir Arıyor"));
}

void TstPhoneCalls::desktopFileStaysWritableForOtherClients_data()
{
    QTest::addColumn<bool>("indexesOnOurFunction");
    QTest::newRow("new file") << false;
    QTest::newRow("caller indexes built on our RIGHT function") << true;
}

// The desktop database is a file other programs of the hotel may write with
// any SQLite client: after the program has used it (and brought an older
// file up to date), such a client inserts a guest, and the phone finds that
// guest through the indexes.
void TstPhoneCalls::desktopFileStaysWritableForOtherClients()
{
    QFETCH(bool, indexesOnOurFunction);
    Phone p{SqlEngine::SQLite};
    KJX_FIXTURE_OR_SKIP(p.fx);
    const QString file = p.fx.programFolder() + QStringLiteral("DB/ORVANIX.db");
    const QString insert = QStringLiteral("INSERT INTO MISAFIR (MID,AD,SOYAD,TEL3) VALUES "
                                          "(90,'Deniz','Arslan','02125550099  ')");
    if (indexesOnOurFunction) {
        // What an earlier program left behind, its marker set.
        p.fx.startSharedModule();
        for (int n = 1; n <= 4; ++n)
            QVERIFY(FSDM->DB->execNative(QStringLiteral("CREATE INDEX IX_MISAFIR_TEL%1_SON10 ON "
                                                        "MISAFIR (kjx_right(RTRIM(TEL%1),10))")
                                             .arg(n)));
        WriteSetting("Guncelleme", "MISAFIR Arayan Indeksleri Olusturuldu", "1");
        PlainSqliteClient other(file);
        QVERIFY(other.exec(insert).contains(QLatin1String("kjx_right")));
    }
    QVERIFY(p.start(LineConfig{}));
    QVERIFY2(callerSearchPlan(false).contains(QLatin1String("MULTI-INDEX OR")),
             qPrintable(callerSearchPlan(false)));
    {
        PlainSqliteClient other(file);
        // No schema object calls a function the client lacks.
        const QStringList known =
            other.column0(QStringLiteral("SELECT name FROM pragma_function_list"));
        QVERIFY(known.contains(QLatin1String("substr")));
        const QStringList schema =
            other.column0(QStringLiteral("SELECT sql FROM sqlite_master WHERE sql IS NOT NULL"));
        for (const QString& name : sqliteShimNames()) {
            if (known.contains(name, Qt::CaseInsensitive))
                continue;
            const QRegularExpression call(QStringLiteral("\\b") + name + QStringLiteral("\\s*\\("),
                                          QRegularExpression::CaseInsensitiveOption);
            for (const QString& sql : schema)
                QVERIFY2(!call.match(sql).hasMatch(), qPrintable(sql));
        }
        QCOMPARE(other.exec(QStringLiteral("REINDEX")), QString());
        QCOMPARE(other.exec(insert), QString());
    }
    p.sim()->offerCall(QStringLiteral("902125550099"));
    QTRY_COMPARE(p.balloons().value(0), QStringLiteral("Çağrı Geldi | Deniz Arslan Arıyor"));
    QCOMPARE(ReadSetting("Guncelleme", "MISAFIR Arayan Indeksleri Yenilendi", "0"),
             QStringLiteral("1"));
}

void TstPhoneCalls::savingNeedsAChoice()
{
    Phone p{SqlEngine::SQLite};
    KJX_FIXTURE_OR_SKIP(p.fx);
    QVERIFY(p.start(LineConfig{}));
    // Before any call there is no row for the note: the desk is told so and
    // the note stays on the card.
    p.w->mAramaNotu->setPlainText(QStringLiteral("not"));
    p.w->Button2->click();
    QCOMPARE(p.ui.texts("exception"),
             QStringList{QStringLiteral("Arama henüz kaydedilmedi; not kaydedilemedi.")});
    QCOMPARE(p.w->mAramaNotu->toPlainText(), QStringLiteral("not"));
    p.ui.clear();
    QCOMPARE(p.cell("SELECT COUNT(*) FROM TAPILOG WHERE ARAMANOTU IS NOT NULL"),
             QStringLiteral("0"));
    // With a guest on the card the choice is needed.
    p.sim()->offerCall(kGuestCaller);
    QTRY_VERIFY(p.w->cardHasGuest());
    p.w->mAramaNotu->setPlainText(QStringLiteral("not"));
    p.w->Button2->click();
    QCOMPARE(p.ui.texts("exception"), QStringList{"Onaylanma Durumu Seçilmedi"});
    QCOMPARE(p.w->mAramaNotu->toPlainText(), QStringLiteral("not"));
}

void TstPhoneCalls::failedSaveKeepsTheNote()
{
    Phone p{SqlEngine::SQLite};
    KJX_FIXTURE_OR_SKIP(p.fx);
    QVERIFY(p.start(LineConfig{}));
    p.sim()->offerCall(kGuestCaller);
    QTRY_VERIFY(p.w->CurrentCallLogID > 0);
    const QString row = QStringLiteral(" FROM TAPILOG WHERE ID=%1").arg(p.w->CurrentCallLogID);
    // The database refuses the note's UPDATE.
    RunSqlQ("CREATE TRIGGER TAPILOG_KILIT BEFORE UPDATE ON TAPILOG "
            "BEGIN SELECT RAISE(ABORT, 'kayit kilitli'); END");
    p.ui.clear();
    p.w->mAramaNotu->setPlainText(QStringLiteral("geri arayacak"));
    p.w->setRgOnaylaIndex(1);
    p.w->Button2->click();
    QCOMPARE(p.ui.texts("error").size(), 1);
    QVERIFY2(p.ui.texts("error")[0].contains(QLatin1String("kayit kilitli")),
             qPrintable(p.ui.texts("error")[0]));
    QCOMPARE(p.w->mAramaNotu->toPlainText(), QStringLiteral("geri arayacak"));
    QCOMPARE(p.w->rgOnaylaIndex(), 1);
    QCOMPARE(p.cell("SELECT ARAMANOTU" + row), QString());

    // Once the database takes it again, the same press stores the note and
    // only then clears the card.
    RunSqlQ("DROP TRIGGER TAPILOG_KILIT");
    p.w->Button2->click();
    QCOMPARE(p.cell("SELECT ARAMANOTU" + row), QStringLiteral("geri arayacak"));
    QCOMPARE(p.cell("SELECT COUNT(*)" + row + " AND ONAYLANDI=1"), QStringLiteral("1"));
    QVERIFY(p.w->mAramaNotu->toPlainText().isEmpty());
    QCOMPARE(p.w->rgOnaylaIndex(), -1);
}

void TstPhoneCalls::callListColumns()
{
    Phone p{SqlEngine::SQLite};
    KJX_FIXTURE_OR_SKIP(p.fx);
    QVERIFY(p.start(LineConfig{}));
    p.sim()->offerCall(kGuestCaller);
    QTRY_VERIFY(p.w->CurrentCallLogID > 0);
    p.w->PC->setCurrentWidget(p.w->tbGelenArama);

    // What the operator sees, left to right: field, caption, shown.
    QHeaderView* header = p.w->DBG->horizontalHeader();
    QAbstractItemModel* model = p.w->DBG->model();
    QStringList columns;
    for (int visual = 0; visual < header->count(); ++visual) {
        const int logical = header->logicalIndex(visual);
        const QString field =
            model->headerData(logical, Qt::Horizontal, TDDSetModel::FieldNameRole).toString();
        const bool hidden = header->isSectionHidden(logical);
        if (hidden && field != QLatin1String("MID"))
            continue;
        columns << field + QLatin1Char('/') +
                       model->headerData(logical, Qt::Horizontal).toString() +
                       (hidden ? QStringLiteral(" (hidden)") : QString());
    }
    QCOMPARE(columns,
             (QStringList{"TARIH/Tarih", "ICHAT/Dahili", "ARAYANNO/Arayan No", "MID/MID (hidden)",
                          "MISAFIRADI/Misafir Adı", "ARAMANOTU/Arama Notu"}));
    // The grid shows the call list's data link, and the call in its row.
    auto* gridModel = qobject_cast<TDDSetModel*>(model);
    QVERIFY(gridModel);
    QCOMPARE(gridModel->dataSet(), p.w->DSTAPILOG->dataSet());
    const int number = gridModel->columnOf(QStringLiteral("ARAYANNO"));
    QCOMPARE(model->index(0, number).data().toString(), QStringLiteral("5321112233"));
    QCOMPARE(model->index(0, gridModel->columnOf(QStringLiteral("MISAFIRADI"))).data().toString(),
             QStringLiteral("Ayşe Demir"));
}

void TstPhoneCalls::simulatedCallCentre()
{
    Phone p{SqlEngine::SQLite};
    KJX_FIXTURE_OR_SKIP(p.fx);
    // The call-centre server of a fresh installation, and the addresses
    // made from it.
    QVERIFY(p.start(LineConfig{}, 1, [] {
        WriteDatabaseIni("Santral", "Sunucu", "sim");
        WriteSetting("Tapi", "Login URL", DefaultLoginUrl());
        WriteSetting("Tapi", "Logoff URL", DefaultLogoffUrl());
        WriteSetting("Tapi", "State URL", DefaultStateUrl());
    }));
    // The first activation's status check is answered: offline, no box.
    QTRY_COMPARE(p.w->LDurum->text(), QStringLiteral("OFFLINE"));
    QVERIFY(p.ui.texts("exception").isEmpty());

    p.w->btnLogin->click();
    QCOMPARE(p.ui.texts("form").size(), 1);
    QVERIFY2(p.ui.texts("form")[0].contains(QLatin1String("14060")),
             qPrintable(p.ui.texts("form")[0]));
    QCOMPARE(p.w->LDurum->text(), QStringLiteral("ONLINE"));
    p.w->btnLogOff->click();
    QCOMPARE(p.w->LDurum->text(), QStringLiteral("OFFLINE"));
    QVERIFY(p.ui.texts("exception").isEmpty());
    QVERIFY(p.http.requests().isEmpty());

    // A real server address is asked over HTTP as before.
    p.w->edtState->setText(p.http.baseUrl() + "/yonetim/service/orvanix.php?action=status");
    p.w->btnDurumKontrol->click();
    QCOMPARE(p.w->LDurum->text(), QStringLiteral("ONLINE"));
    QCOMPARE(p.http.requests().size(), 1);
}

void TstPhoneCalls::desktopFileRemovedOrReplaced_data()
{
    QTest::addColumn<bool>("replaced");
    QTest::newRow("removed") << false;
    QTest::newRow("replaced") << true;
}

void TstPhoneCalls::desktopFileRemovedOrReplaced()
{
    QFETCH(bool, replaced);
    Phone p{SqlEngine::SQLite};
    KJX_FIXTURE_OR_SKIP(p.fx);
    QVERIFY(p.start(LineConfig{}));
    p.sim()->offerCall(kGuestCaller);
    QTRY_VERIFY(p.w->CurrentCallLogID > 0);
    p.sim()->hangup();
    const int stored = p.w->CurrentCallLogID;

    const QString file = FSDM->DB->database().databaseName();
    QVERIFY(QFile::copy(file, file + ".kopya"));
    QVERIFY(QFile::rename(file, file + ".eski"));
    if (replaced)
        QVERIFY(QFile::rename(file + ".kopya", file));
    p.ui.clear();
    p.sim()->offerCall(QStringLiteral("5550001122"));
    // The call is reported as not stored, naming the file.
    auto reported = [&] {
        for (const auto& shown : p.ui.shown)
            if (shown.text.contains(QLatin1String("removed or replaced")) &&
                shown.text.contains(file))
                return true;
        return false;
    };
    QTRY_VERIFY2(reported(), qPrintable(p.ui.beyondStatusBar().join('\n')));
    // The card leaves the stored call's row: this call's note has no row yet.
    QVERIFY(stored > 0);
    QCOMPARE(p.w->CurrentCallLogID, 0);
    // A removed file is not made again under its name.
    QCOMPARE(QFileInfo::exists(file), replaced);
}

void TstPhoneCalls::firstActivationRunsOnce_data()
{
    QTest::addColumn<bool>("serverUp");
    QTest::newRow("login answered") << true;
    QTest::newRow("login fails") << false;
}

void TstPhoneCalls::firstActivationRunsOnce()
{
    QFETCH(bool, serverUp);
    Phone p{SqlEngine::SQLite};
    KJX_FIXTURE_OR_SKIP(p.fx);
    ReactivatingUi ui;
    QVERIFY(p.start(LineConfig{}, 1, [&] {
        WriteSetting("Tapi", "Acilista Otomatik Login", "1");
        if (!serverUp)
            p.http.stop();
    }));
    if (serverUp) {
        QTRY_COMPARE(p.w->LDurum->text(), QStringLiteral("ONLINE"));
        QCOMPARE(p.http.requests().filter(QStringLiteral("action=login")).size(), 1);
        QCOMPARE(ui.texts("form"), QStringList{"Giris tamam"});
    } else {
        // One box for the failed login; the call list is open all the same.
        QCOMPARE(ui.texts("exception").size(), 1);
        QVERIFY(p.w->TTAPILOG->active());
    }
    QVERIFY(ui.activations > 0);
    QVERIFY(p.w->TAPI->active());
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

void TstPhoneCalls::callsOfALongOutageAreKept_data()
{
    QTest::addColumn<bool>("byTimer");
    QTest::newRow("stored before the next call") << false;
    QTest::newRow("stored by the retry while no call comes") << true;
}

void TstPhoneCalls::callsOfALongOutageAreKept()
{
    QFETCH(bool, byTimer);
    Phone p{SqlEngine::PostgreSQL};
    KJX_FIXTURE_OR_SKIP(p.fx);
    QVERIFY(p.start(LineConfig{}));
    if (byTimer)
        p.w->UnsavedCallRetryMs = 100;
    const QString database = FSDM->DB->database().databaseName();
    auto allowConnections = [&](bool allow) {
        const QString error = setPgSessionsAllowed(database, allow);
        QVERIFY2(error.isEmpty(), qPrintable(error));
    };
    // The server stays away for several calls: its sessions end and no new
    // one is let in.
    allowConnections(false);
    const auto restore = qScopeGuard([&] { allowConnections(true); });
    QVERIFY(TestDatabases::terminatePgSessions(database) >= 0);
    p.ui.clear();
    const QStringList during{QStringLiteral("5550000001"), QStringLiteral("5550000002"),
                             QStringLiteral("5550000003")};
    for (const QString& number : during) {
        p.sim()->offerCall(number);
        p.sim()->hangup();
    }
    QTRY_COMPARE(p.w->unsavedCallCount(), int(during.size()));
    // The operator was told the call could not be stored.
    QVERIFY(!p.ui.texts("exception").isEmpty());

    allowConnections(true);
    QStringList expected = during;
    if (byTimer) {
        QTRY_COMPARE(p.w->unsavedCallCount(), 0);
    } else {
        expected << QStringLiteral("5550000004");
        p.sim()->offerCall(expected.last());
        QTRY_VERIFY(p.w->CurrentCallLogID > 0 && p.w->unsavedCallCount() == 0);
    }
    // Every call of the outage is stored once, in the order the calls came.
    QCOMPARE(column0(FSDM->DB, QStringLiteral("SELECT ARAYANNO FROM TAPILOG WHERE ARAYANNO "
                                              "LIKE '555000000%' ORDER BY ID")),
             expected);
}

QTEST_MAIN(TstPhoneCalls)
#include "tst_phonecalls.moc"
