/*
 * Tests TelephoneLine over the simulated provider. They cover the merged device list, opening
 * rules and their error codes, the order and timing of call events, caller-number news, event
 * holds, accept failures, and closing or switching devices. SimLine wraps a line with only the
 * simulation configured and exposes its SimLineProvider. Its open() follows the window's steps:
 * select the device, fix the privileges, then activate. Tests drive calls through the simulator
 * (offerCall, changeCaller, hangup) and read the results from a LineEventLog, waiting with QTRY,
 * since events reach handlers only from the event loop.
 */
#include "LineEventLog.h"
#include "SimLineProvider.h"
#include "TelephoneLine.h"

#include <QPointer>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>
#include <optional>

namespace {

// A line with one simulated provider of the given devices and nothing else.
struct SimLine
{
    // With no argument, the simulator has the single device "Sim A".
    explicit SimLine(const QStringList& devices = {QStringLiteral("Sim A")})
    {
        // true configures the simulated provider and no SIP bindings, so simProvider() is
        // non-null.
        line.configure(LineConfig{true, {}});
        sim = line.simProvider();
        sim->setDevices(devices);
    }

    // The window's way of opening: automatic choice off, exactly the privileges asked.
    void open(int device, bool owner = true)
    {
        line.selectDevice(device);
        // Automatic choice is off, so a refused owner privilege is thrown as an error rather than
        // retried as monitor.
        line.setAutoSelectPrivileges(false);
        line.setPrivilegeMonitor(true);
        line.setPrivilegeOwner(owner);
        line.setActive(true);
    }

    TelephoneLine line;
    SimLineProvider* sim = nullptr;
};

} // namespace

class TestTelephoneLine : public QObject
{
    Q_OBJECT
private slots:
    void deviceListMergesProviders();
    void noDeviceOpensNothing_data();
    void noDeviceOpensNothing();
    void ownerRefusalFallsBackToMonitor();
    void autoSelectFallsBackToMonitor();
    void otherOpenErrorsCarryTheirCode_data();
    void otherOpenErrorsCarryTheirCode();
    void offeredCallRaisesEventsInOrder();
    void eventsWaitForTheEventLoop();
    void callerNewsOnlyWhenTheCallerChanges_data();
    void callerNewsOnlyWhenTheCallerChanges();
    void heldEventsFollowInOrder();
    void acceptFailures();
    void closingEndsCallsAndSwitchingClosesFirst();
};

void TestTelephoneLine::deviceListMergesProviders()
{
    TelephoneLine line;
    // Bindings are split at newlines and commas and trimmed. The three pieces here become one
    // device each, after the simulator's default device.
    line.configure(LineConfig{
        true, LineConfig::splitSipBindings(
                  " sip:4060@127.0.0.1:5070;peer=10.0.0.1\nnot-a-binding, sip:4061@[::1]:5071")});
    const QStringList devices = line.deviceList();
    // The invalid piece keeps its place in the list, marked as an invalid binding.
    QCOMPARE(devices, QStringList({SimLineProvider::defaultDeviceName(),
                                   QStringLiteral("SIP 4060@127.0.0.1:5070"),
                                   QStringLiteral("SIP not-a-binding (invalid binding)"),
                                   QStringLiteral("SIP 4061@[::1]:5071")}));

    // Without the simulation and without bindings, nothing is listed and no simulated provider
    // exists.
    line.configure(LineConfig{false, {}});
    QVERIFY(line.deviceList().isEmpty());
    QVERIFY(!line.simProvider());
}

void TestTelephoneLine::noDeviceOpensNothing_data()
{
    QTest::addColumn<QStringList>("devices");
    QTest::addColumn<int>("device");
    // -1 means no device is selected.
    QTest::newRow("none selected") << QStringList{QStringLiteral("Sim A")} << -1;
    // Index 1 lies beyond a one-device list.
    QTest::newRow("beyond the list") << QStringList{QStringLiteral("Sim A")} << 1;
    QTest::newRow("invalid selection") << QStringList{QStringLiteral("Sim A")} << -2;
    // An index of 0 is still out of range when the list is empty.
    QTest::newRow("no devices at all") << QStringList{} << 0;
}

void TestTelephoneLine::noDeviceOpensNothing()
{
    QFETCH(QStringList, devices);
    QFETCH(int, device);
    SimLine s(devices);
    s.open(device);
    // Neither the line nor the simulated device may be open afterwards.
    QVERIFY(!s.line.active());
    QVERIFY(!s.sim->isOpen());
}

void TestTelephoneLine::ownerRefusalFallsBackToMonitor()
{
    SimLine s;
    s.sim->setRefuseOwner(true);
    try {
        s.open(0, true);
        QFAIL("opening with the owner privilege should fail");
    } catch (const LineError& error) {
        QCOMPARE(error.code(), LINEERR_INVALMEDIAMODE);
        // The numeric value of the code is pinned as well as its name.
        QCOMPARE(error.code(), 0x8000002Fu);
        QVERIFY(!error.text().isEmpty());
    }
    QVERIFY(!s.line.active());

    // Retrying with only the monitor privilege succeeds.
    s.open(0, false);
    QVERIFY(s.line.active());
    QVERIFY(!s.line.ownsCalls());
    QVERIFY(s.sim->openRequest().monitor);
    QVERIFY(!s.sim->openRequest().owner);

    // A monitored call is reported but cannot be accepted.
    LineEventLog log(&s.line);
    s.sim->offerCall(QStringLiteral("5321234567"));
    // No handler accepts the call here, so the offer stays the only entry.
    QTRY_COMPARE(log.entries.size(), 1);
    TelephoneCall* call = s.line.calls().value(0);
    QVERIFY(call);
    // Without ownership the call lists no feature at all.
    QCOMPARE(call->callFeatures(), 0u);
    try {
        call->accept();
        QFAIL("accepting without ownership should fail");
    } catch (const LineError& error) {
        QCOMPARE(error.code(), LINEERR_NOTOWNER);
    }
}

void TestTelephoneLine::autoSelectFallsBackToMonitor()
{
    SimLine s;
    s.sim->setRefuseOwner(true);
    s.line.selectDevice(0);
    // With automatic choice on, the line falls back to monitor by itself and throws nothing.
    s.line.setAutoSelectPrivileges(true);
    s.line.setActive(true);
    QVERIFY(s.line.active());
    QVERIFY(!s.line.ownsCalls());
}

void TestTelephoneLine::otherOpenErrorsCarryTheirCode_data()
{
    QTest::addColumn<quint32>("providerError");
    QTest::addColumn<quint32>("mediaMode");
    QTest::addColumn<quint32>("expected");
    // An error from the provider is passed through unchanged.
    QTest::newRow("driver failure")
        << LINEERR_RESOURCEUNAVAIL << LINEMEDIAMODE_INTERACTIVEVOICE << LINEERR_RESOURCEUNAVAIL;
    // An owner opening with media mode 0 is refused with an invalid media mode.
    QTest::newRow("owner without a media mode") << 0u << 0u << LINEERR_INVALMEDIAMODE;
    QTest::newRow("media mode the device lacks") << 0u << 0x10u << LINEERR_INVALMEDIAMODE;
}

void TestTelephoneLine::otherOpenErrorsCarryTheirCode()
{
    QFETCH(quint32, providerError);
    QFETCH(quint32, mediaMode);
    QFETCH(quint32, expected);
    SimLine s;
    s.sim->setOpenError(providerError);
    // Set before open, so it takes part in the owner opening.
    s.line.setMediaMode(mediaMode);
    try {
        s.open(0, true);
        QFAIL("opening should fail");
    } catch (const LineError& error) {
        QCOMPARE(error.code(), expected);
        // what() carries the same text as text(), read as UTF-8.
        QCOMPARE(QString::fromUtf8(error.what()), error.text());
    }
    QVERIFY(!s.line.active());
    QVERIFY(!s.sim->isOpen());
}

void TestTelephoneLine::offeredCallRaisesEventsInOrder()
{
    SimLine s;
    s.open(0);
    LineEventLog log(&s.line);
    QPointer<TelephoneCall> seen;
    // The window accepts an offered call from inside the call-state handler.
    connect(&s.line, &TelephoneLine::callState, this, [&](TelephoneCall* call, int state) {
        if (state == LINECALLSTATE_OFFERING && (call->callFeatures() & LINECALLFEATURE_ACCEPT)) {
            seen = call;
            call->accept();
        }
    });
    QSignalSpy accepted(s.sim, &SimLineProvider::callAccepted);

    const quint64 id = s.sim->offerCall(QStringLiteral("905321234567"));
    // Two entries: the offer and the state that follows the accept.
    QTRY_COMPARE(log.entries.size(), 2);
    QCOMPARE(accepted.count(), 1);
    QVERIFY(s.sim->isAccepted(id));
    QVERIFY(seen);
    QCOMPARE(seen->callState(), LINECALLSTATE_ACCEPTED);
    // An accepted call lists no feature, so it cannot be accepted twice.
    QCOMPARE(seen->callFeatures(), 0u);

    QCOMPARE(s.sim->hangup(QStringLiteral("905321234567")), 1);
    QTRY_COMPARE(log.entries.size(), 6);
    // The offer tells the caller; no caller news follows for a call whose caller
    // stays the same.
    QCOMPARE(log.entries, QStringList({
                              QStringLiteral("state 2 905321234567"),
                              QStringLiteral("state 4 905321234567"),
                              QStringLiteral("state 16384 905321234567"),
                              QStringLiteral("state 1 905321234567"),
                              QStringLiteral("end"),
                              QStringLiteral("deallocate"),
                          }));
    // The call object goes away after deallocation, which clears the QPointer.
    QTRY_VERIFY(seen.isNull());
    QVERIFY(s.line.calls().isEmpty());
}

void TestTelephoneLine::eventsWaitForTheEventLoop()
{
    // Handlers may open modal boxes; they must never run inside the provider.
    SimLine s;
    s.open(0);
    LineEventLog log(&s.line);
    s.sim->offerCall(QStringLiteral("5321234567"));
    // Offer and hangup follow each other without the event loop turning in between.
    s.sim->hangup();
    // Nothing is delivered while the provider calls are still running.
    QVERIFY(log.entries.isEmpty());
    // Five entries, one fewer than in a call the handler accepted.
    QTRY_COMPARE(log.entries.size(), 5);
    QCOMPARE(log.entries.first(), QStringLiteral("state 2 5321234567"));
    QCOMPARE(log.entries.last(), QStringLiteral("deallocate"));
}

void TestTelephoneLine::callerNewsOnlyWhenTheCallerChanges_data()
{
    QTest::addColumn<QString>("offered");
    QTest::addColumn<QStringList>("later");
    QTest::addColumn<QStringList>("expected");
    const QString a = QStringLiteral("5321234567");
    const QString b = QStringLiteral("5559876543");
    // expected holds the entries before the final four of the call.
    QTest::newRow("known at the offer") << a << QStringList() << QStringList{"state 2 " + a};
    QTest::newRow("unknown at the offer")
        << QString() << QStringList() << QStringList{QStringLiteral("state 2 ")};
    QTest::newRow("known after the offer")
        << QString() << QStringList{a}
        << QStringList{QStringLiteral("state 2 "), "info 32768 " + a, "callerId " + a};
    // b twice gives one piece of news, and going back to a gives news again.
    QTest::newRow("changed, then told again")
        << a << QStringList{b, b, a}
        << QStringList{"state 2 " + a, "info 32768 " + b, "callerId " + b, "info 32768 " + a,
                       "callerId " + a};
    QTest::newRow("the same again") << a << QStringList{a} << QStringList{"state 2 " + a};
    // Clearing the number is not reported as news.
    QTest::newRow("withdrawn") << a << QStringList{QString()} << QStringList{"state 2 " + a};
}

void TestTelephoneLine::callerNewsOnlyWhenTheCallerChanges()
{
    QFETCH(QString, offered);
    QFETCH(QStringList, later);
    QFETCH(QStringList, expected);
    SimLine s;
    s.open(0);
    LineEventLog log(&s.line);
    s.sim->offerCall(offered);
    for (const QString& number : later)
        QVERIFY(s.sim->changeCaller(number) != 0);
    s.sim->hangup();
    QTRY_VERIFY(log.entries.endsWith(QStringLiteral("deallocate")));
    // Drops the last four entries (two states, end, deallocate): mid(0, size - 4).
    QCOMPARE(log.entries.mid(0, log.entries.size() - 4), expected);
}

void TestTelephoneLine::heldEventsFollowInOrder()
{
    // A request that turns the event loop holds the events of every line.
    SimLine first;
    SimLine second({QStringLiteral("Sim B")});
    first.open(0);
    second.open(0);
    LineEventLog log1(&first.line);
    LineEventLog log2(&second.line);
    bool turned = false;
    {
        // Kept in an optional so that the outer hold can be released in the middle of the scope.
        std::optional<TelephoneLine::EventHold> outer(std::in_place);
        {
            // Everything raised while the inner hold exists is held, on both lines.
            const TelephoneLine::EventHold inner;
            first.sim->offerCall(QStringLiteral("5321234567"));
            second.sim->offerCall(QStringLiteral("5559876543"));
            first.sim->hangup();
            first.sim->offerCall(QStringLiteral("5551112233"));
        }
        // Turning the event loop while the outer hold remains delivers nothing.
        QTimer::singleShot(0, this, [&] { turned = true; });
        QTRY_VERIFY(turned);
        QVERIFY(log1.entries.isEmpty());
        QVERIFY(log2.entries.isEmpty());
        outer.reset();
        // Delivered from the event loop, after the hold.
        QVERIFY(log1.entries.isEmpty());
    }
    // The first line's events come in the order they were raised: the whole first call, then the
    // second offer.
    QTRY_COMPARE(log1.entries.size(), 6);
    QCOMPARE(log1.entries, QStringList({
                               QStringLiteral("state 2 5321234567"),
                               QStringLiteral("state 16384 5321234567"),
                               QStringLiteral("state 1 5321234567"),
                               QStringLiteral("end"),
                               QStringLiteral("deallocate"),
                               QStringLiteral("state 2 5551112233"),
                           }));
    // The second line gets its single offer too.
    QTRY_COMPARE(log2.entries, QStringList{QStringLiteral("state 2 5559876543")});
}

void TestTelephoneLine::acceptFailures()
{
    SimLine s;
    s.open(0);
    s.sim->offerCall(QStringLiteral("5321234567"));
    // The call appears in the list at once, before any event is delivered.
    QCOMPARE(s.line.calls().size(), 1);
    QPointer<TelephoneCall> call = s.line.calls().first();
    // The first accept succeeds.
    call->accept();
    // Returns the thrown code, or 0 when accept() does not throw.
    auto codeOf = [&] {
        try {
            call->accept();
        } catch (const LineError& error) {
            return error.code();
        }
        return 0u;
    };
    // A call that is already accepted cannot be accepted again.
    QCOMPARE(codeOf(), LINEERR_INVALCALLSTATE);
    s.sim->hangup();
    // After hangup the object is still reachable, and its handle is reported as invalid.
    QCOMPARE(codeOf(), LINEERR_INVALCALLHANDLE);
}

void TestTelephoneLine::closingEndsCallsAndSwitchingClosesFirst()
{
    QStringList order; // outlives the line, which closes its device when it goes
    SimLine s({QStringLiteral("Sim A"), QStringLiteral("Sim B")});
    // Records each open and close of a simulated device, in order.
    connect(s.sim, &SimLineProvider::lineOpened, this,
            [&](int device) { order << QStringLiteral("open %1").arg(device); });
    connect(s.sim, &SimLineProvider::lineClosed, this,
            [&](int device) { order << QStringLiteral("close %1").arg(device); });
    s.open(0);
    LineEventLog log(&s.line);
    s.sim->offerCall(QStringLiteral("5321234567"));

    // The settings page's device change: close, select, open.
    s.line.setActive(false);
    s.open(1);
    // The old device is closed before the new one opens.
    QCOMPARE(order, QStringList({QStringLiteral("open 0"), QStringLiteral("close 0"),
                                 QStringLiteral("open 1")}));
    QCOMPARE(s.sim->openDevice(), 1);
    // Five entries for the ended call, the last two being end and deallocate.
    QTRY_COMPARE(log.entries.size(), 5);
    QCOMPARE(log.entries.mid(3),
             QStringList({QStringLiteral("end"), QStringLiteral("deallocate")}));
    QVERIFY(s.line.calls().isEmpty());
}

QTEST_GUILESS_MAIN(TestTelephoneLine)
#include "tst_telephoneline.moc"
