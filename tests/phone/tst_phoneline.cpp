// The phone window and its line under a desk's use: calls during call-centre
// requests, window activations while a call rings, one row per call, callers
// whose identity is not a number.

#include "PhoneFixture.h"
#include "SippRunner.h"
#include "TFSDM.h"

#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTimer>

namespace {

// Caller numbers of the TAPILOG rows after `id`, oldest first.
QStringList numbersAfter(int id)
{
    QSqlQuery q = FSDM->DB->newQuery();
    QStringList numbers;
    if (FSDM->DB->exec(
            q, QStringLiteral("SELECT ARAYANNO FROM TAPILOG WHERE ID>%1 ORDER BY ID").arg(id)))
        while (q.next())
            numbers << q.value(0).toString();
    return numbers;
}

int lastCallId(const Phone& p)
{
    return p.cell(QStringLiteral("SELECT MAX(ID) FROM TAPILOG")).toInt();
}

// Counts the activations a window receives.
class ActivationCounter : public QObject
{
public:
    explicit ActivationCounter(QWidget* window) : m_window(window)
    {
        window->installEventFilter(this);
    }
    int count = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_window && event->type() == QEvent::ActivationChange &&
            m_window->isActiveWindow())
            ++count;
        return false;
    }

private:
    QWidget* m_window;
};

} // namespace

class TstPhoneLine : public QObject
{
    Q_OBJECT

private slots:
    void callsDuringARequestFollowIt_data();
    void callsDuringARequestFollowIt();
    void eachCallIsStoredOnce_data();
    void eachCallIsStoredOnce();
    void ringingCallOutlivesReactivation_data();
    void ringingCallOutlivesReactivation();
    void callerIdentityMustBeDialable_data();
    void callerIdentityMustBeDialable();
};

void TstPhoneLine::callsDuringARequestFollowIt_data()
{
    QTest::addColumn<int>("answerDelayMs");
    QTest::addColumn<bool>("answered");
    // The request time-out is one second.
    QTest::newRow("slow answer") << 600 << true;
    QTest::newRow("no answer in time") << 4000 << false;
}

void TstPhoneLine::callsDuringARequestFollowIt()
{
    QFETCH(int, answerDelayMs);
    QFETCH(bool, answered);
    Phone p{SqlEngine::SQLite};
    KJX_FIXTURE_OR_SKIP(p.fx);
    WriteDatabaseIni(QStringLiteral("Santral"), QStringLiteral("Zaman Asimi (sn)"),
                     QStringLiteral("1"));
    QVERIFY(p.start(LineConfig{}));
    QCOMPARE(p.w->LDurum->text(), QStringLiteral("ONLINE"));
    const int before = lastCallId(p);
    const int currentCall = p.w->CurrentCallLogID;
    p.http.answer(QStringLiteral("action=status"), "FALSE");
    p.http.setAnswerDelay(answerDelayMs);
    p.ui.clear();

    // Two calls arrive while the window waits for the call-centre service.
    bool offered = false;
    QTimer::singleShot(100, p.w.get(), [&] {
        p.sim()->offerCall(kGuestCaller);
        p.sim()->hangup();
        p.sim()->offerCall(QStringLiteral("5550001122"));
        offered = true;
    });
    p.w->btnDurumKontrol->click();
    QVERIFY(offered);
    // Nothing of them ran inside the request; it ended as it would have alone.
    QCOMPARE(p.w->CurrentCallLogID, currentCall);
    QVERIFY(p.balloons().isEmpty());
    QCOMPARE(p.w->LDurum->text(), answered ? QStringLiteral("OFFLINE") : QStringLiteral("ONLINE"));
    QCOMPARE(p.ui.texts("exception").size(), answered ? 0 : 1);

    // Then they are handled, in the order they came.
    QTRY_COMPARE(numbersAfter(before),
                 QStringList({QStringLiteral("5321112233"), QStringLiteral("5550001122")}));
    QCOMPARE(p.balloons(), QStringList({QStringLiteral("Çağrı Geldi | Ayşe Demir Arıyor"),
                                        QStringLiteral("Çağrı Geldi | 5550001122 Arıyor")}));
}

void TstPhoneLine::eachCallIsStoredOnce_data()
{
    QTest::addColumn<bool>("sip");
    QTest::addColumn<QString>("laterCaller");
    QTest::addColumn<QStringList>("stored");
    const QStringList once{QStringLiteral("5321112233")};
    // The call-state event stores the first identity; the identity told
    // later is a new number for the call and stored once, by the first of
    // the events that report it (the call's number is kept per call, so the
    // caller-ID event and the call's end find it handled).
    const QStringList changed{QStringLiteral("5321112233"), QStringLiteral("5550001122")};
    QTest::newRow("simulated call") << false << QString() << once;
    QTest::newRow("simulated caller ID after the offer")
        << false << QStringLiteral("5550001122") << changed;
    QTest::newRow("simulated caller ID repeated") << false << kGuestCaller << once;
    QTest::newRow("SIP call") << true << QString() << once;
    QTest::newRow("SIP UPDATE asserting another caller")
        << true << QStringLiteral("5550001122") << changed;
    QTest::newRow("SIP UPDATE asserting the same caller") << true << kGuestCaller << once;
}

void TstPhoneLine::eachCallIsStoredOnce()
{
    QFETCH(bool, sip);
    QFETCH(QString, laterCaller);
    QFETCH(QStringList, stored);
    Phone p{SqlEngine::SQLite};
    KJX_FIXTURE_OR_SKIP(p.fx);
    if (sip && !SippRunner::available())
        QSKIP("sipp (package sip-tester) is not installed");
    quint16 port = 0;
    QVERIFY(p.startOnFreeSipPort(port, simAndSip, sip ? 2 : 1));
    const int before = lastCallId(p);
    p.ui.clear();
    QSignalSpy deallocated(p.w->TAPI, &TelephoneLine::callDeallocate);

    if (sip) {
        const QString row = QStringLiteral("sip:%1@127.0.0.1;Subject: once").arg(kGuestCaller);
        if (laterCaller.isEmpty())
            QCOMPARE(SippRunner::run(port, QStringLiteral("invite_cancel.xml"), {row}), 0);
        else
            QCOMPARE(
                SippRunner::run(
                    port, QStringLiteral("invite_update_cancel.xml"),
                    {row +
                     QStringLiteral(";P-Asserted-Identity: <sip:%1@127.0.0.1>").arg(laterCaller)}),
                0);
    } else {
        p.sim()->offerCall(kGuestCaller);
        if (!laterCaller.isEmpty())
            QVERIFY(p.sim()->changeCaller(laterCaller) != 0);
        p.sim()->hangup();
    }
    // Events come in order: once the call is released, all of it was handled.
    QTRY_COMPARE(deallocated.count(), 1);
    QCOMPARE(numbersAfter(before), stored);
    QCOMPARE(p.balloons().size(), stored.size());
    QVERIFY(p.ui.texts("exception").isEmpty());
}

void TstPhoneLine::ringingCallOutlivesReactivation_data()
{
    QTest::addColumn<QString>("whileRinging");
    QTest::addColumn<QString>("scenario");
    // Same device, same settings: the exchange sees nothing of it and cancels
    // the call later as usual (a 480 would fail the scenario).
    QTest::newRow("window activated again")
        << QStringLiteral("reactivate") << QStringLiteral("invite_ring_cancel.xml");
    // Anything else lets go of the call: 480, so the exchange rings elsewhere.
    QTest::newRow("other device chosen")
        << QStringLiteral("other device") << QStringLiteral("invite_unavailable.xml");
    QTest::newRow("program ends") << QStringLiteral("end")
                                  << QStringLiteral("invite_unavailable.xml");
}

void TstPhoneLine::ringingCallOutlivesReactivation()
{
    QFETCH(QString, whileRinging);
    QFETCH(QString, scenario);
    Phone p{SqlEngine::SQLite};
    KJX_FIXTURE_OR_SKIP(p.fx);
    if (!SippRunner::available())
        QSKIP("sipp (package sip-tester) is not installed");
    quint16 port = 0;
    QVERIFY(p.startOnFreeSipPort(port, simAndSip, 2));
    QTRY_VERIFY(p.w->isActiveWindow());
    const int before = lastCallId(p);
    ActivationCounter activations(p.w.get());
    QWidget elsewhere;
    elsewhere.resize(200, 100);

    // Once the call rings, the operator switches to another program and back,
    // picks another device, or ends the program.
    QObject acting;
    connect(p.w->TAPI, &TelephoneLine::callState, &acting, [&](TelephoneCall*, int state) {
        if (state != LINECALLSTATE_ACCEPTED)
            return;
        QTimer::singleShot(0, &acting, [&] {
            if (whileRinging == QLatin1String("reactivate")) {
                elsewhere.show();
                elsewhere.activateWindow();
                QTimer::singleShot(300, &acting, [&] { p.w->activateWindow(); });
            } else if (whileRinging == QLatin1String("other device")) {
                p.w->cbbDevice->setCurrentIndex(1);
                p.w->cbbDeviceChange();
            } else {
                p.w.reset();
            }
        });
    });
    QCOMPARE(SippRunner::run(port, scenario,
                             {QStringLiteral("sip:%1@127.0.0.1;Subject: ring").arg(kGuestCaller)}),
             0);
    if (!p.w)
        return;
    if (whileRinging == QLatin1String("reactivate"))
        QCOMPARE(activations.count, 1);
    QTRY_VERIFY(p.w->TAPI->calls().isEmpty());
    QCOMPARE(numbersAfter(before), QStringList{QStringLiteral("5321112233")});
    QVERIFY(p.ui.texts("exception").isEmpty());
}

void TstPhoneLine::callerIdentityMustBeDialable_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QStringList>("stored");
    const QStringList guest{QStringLiteral("5321112233")};
    // Longer than any number an exchange dials: its last ten digits are chance.
    QTest::newRow("200-digit user part")
        << QStringLiteral("sip:%1%2@127.0.0.1").arg(QString(188, QLatin1Char('4')), kGuestCaller)
        << QStringList();
    QTest::newRow("format character inside the number")
        << QStringLiteral("sip:90532%E2%80%8F1112233@127.0.0.1") << guest;
    QTest::newRow("escaped control characters in front")
        << QStringLiteral("sip:%01%1B%7F905321112233@127.0.0.1") << guest;
    QTest::newRow("nothing but invisible characters")
        << QStringLiteral("sip:%E2%80%8E%E2%80%8F@127.0.0.1") << QStringList();
    QTest::newRow("a name, not a number")
        << QStringLiteral("sip:anonymous@anonymous.invalid") << QStringList();
}

void TstPhoneLine::callerIdentityMustBeDialable()
{
    QFETCH(QString, from);
    QFETCH(QStringList, stored);
    Phone p{SqlEngine::SQLite};
    KJX_FIXTURE_OR_SKIP(p.fx);
    if (!SippRunner::available())
        QSKIP("sipp (package sip-tester) is not installed");
    quint16 port = 0;
    QVERIFY(p.startOnFreeSipPort(port, simAndSip, 2));
    const int before = lastCallId(p);
    p.ui.clear();
    QSignalSpy deallocated(p.w->TAPI, &TelephoneLine::callDeallocate);
    QCOMPARE(SippRunner::run(port, QStringLiteral("invite_cancel.xml"),
                             {from + QStringLiteral(";Subject: junk")}),
             0);
    QTRY_COMPARE(deallocated.count(), 1);
    QCOMPARE(numbersAfter(before), stored);
    QCOMPARE(p.balloons().size(), stored.size());
}

QTEST_MAIN(TstPhoneLine)
#include "tst_phoneline.moc"
