/*
 * Drives a TelephoneLine with one SIP binding on a loopback port against the sipp tool, and checks
 * through a LineEventLog which events each incoming call raises and how the line treats callers,
 * peers, transports, bursts, lost calls and junk traffic. Each test function gets a fresh line and
 * log from init, and an init handler accepts every offered call that offers the accept feature.
 * openLine must run before runSipp, because it picks the port and stores it in m_port, which
 * runSipp then targets. m_ringingLimitMs is applied only inside openLine, so a test sets it first.
 * The binding tests instead parse SipBinding text directly and open a bare SipLineProvider.
 */
#include "LineEventLog.h"
#include "SipLineProvider.h"
#include "SippRunner.h"
#include "TelephoneLine.h"

#include <QSet>
#include <QUdpSocket>
#include <QtTest>

#include <malloc.h>
class TestSipLine : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void offeredCallRingsAndIsCancelled_data();
    void offeredCallRingsAndIsCancelled();
    void onlyAllowedPeersOfferCalls_data();
    void onlyAllowedPeersOfferCalls();
    void modalHandlerKeepsLineServed();
    void updateTellsAnotherCaller_data();
    void updateTellsAnotherCaller();
    void reopeningTheSameDeviceKeepsRingingCalls_data();
    void reopeningTheSameDeviceKeepsRingingCalls();
    void callOverTcp();
    void burstLosesNoCall();
    void malformedRequestsMakeNoCall();
    void ringingCallsExpire();
    void garbageKeepsNoState_data();
    void garbageKeepsNoState();
    void monitorOnlyLineDoesNotRing();
    void bindings_data();
    void bindings();
    void busyPortIsAnOpenError();

private:
    // Builds a binding on a newly probed loopback port with the given extra parameters. It selects
    // device 0 with the monitor privilege, sets the owner privilege as asked and activates the
    // line. It retries with a new port up to five times while the line stays inactive.
    void openLine(bool owner = true, const QString& parameters = {});
    // Runs sipp against the line with these injection rows and waits for it,
    // turning the event loop meanwhile. Returns sipp's exit code.
    int runSipp(const QString& scenarioName, const QStringList& rows, int calls, int rate = 10,
                const QStringList& extraArguments = {});

    // Recreated by init for every test function and destroyed by cleanup.
    std::unique_ptr<TelephoneLine> m_line;
    std::unique_ptr<LineEventLog> m_log;
    // Port of the current binding, written by openLine and read by runSipp; it stays 0 until a
    // line has been opened.
    quint16 m_port = 0;
    // The SIP line's limit for ringing calls at the next opening; 0 keeps
    // the default.
    int m_ringingLimitMs = 0;
};

void TestSipLine::initTestCase()
{
    // Without sipp, every test function is skipped instead of failing.
    if (!SippRunner::available())
        QSKIP("sipp (package sip-tester) is not installed");
    // An empty or unset variable fails the case here, before any test function runs.
    QVERIFY(!qEnvironmentVariable("KJX_SOURCE_DIR").isEmpty());
}

void TestSipLine::init()
{
    m_line = std::make_unique<TelephoneLine>();
    // The log is attached before any traffic, so it records a call from its first event.
    m_log = std::make_unique<LineEventLog>(m_line.get());
    // The phone window accepts every offered call it may accept.
    connect(m_line.get(), &TelephoneLine::callState, this, [](TelephoneCall* call, int state) {
        // accept() is tried only when the call lists the accept feature, so monitor-only calls are
        // left alone. A LineError from it is swallowed, so a refused accept does not escape the
        // slot.
        if (state == LINECALLSTATE_OFFERING && (call->callFeatures() & LINECALLFEATURE_ACCEPT)) {
            try {
                call->accept();
            } catch (const LineError&) {
            }
        }
    });
}

void TestSipLine::cleanup()
{
    // The log was built on the line and goes first, the reverse of their creation order.
    m_log.reset();
    m_line.reset();
}

void TestSipLine::openLine(bool owner, const QString& parameters)
{
    // Another program may take the probed port before the stack binds it: try again.
    for (int attempt = 0; attempt < 5 && !m_line->active(); ++attempt) {
        m_port = SippRunner::freePort();
        QVERIFY(m_port != 0);
        const QString binding = QStringLiteral("sip:4060@127.0.0.1:%1").arg(m_port) + parameters;
        // With false, no simulated provider is configured, so the SIP binding is device 0 and
        // provider 0.
        m_line->configure(LineConfig{false, {binding}});
        // The limit has to be set after configure creates the provider and before setActive opens
        // it.
        if (m_ringingLimitMs > 0)
            qobject_cast<SipLineProvider*>(m_line->providers().value(0))
                ->setRingingLimitMs(m_ringingLimitMs);
        m_line->selectDevice(0);
        m_line->setPrivilegeMonitor(true);
        m_line->setPrivilegeOwner(owner);
        try {
            // The error is only logged so that the loop can try another port; the final QVERIFY
            // decides the outcome.
            m_line->setActive(true);
        } catch (const LineError& error) {
            qWarning("opening the SIP line failed: %s", qPrintable(error.text()));
        }
    }
    QVERIFY(m_line->active());
}

int TestSipLine::runSipp(const QString& scenarioName, const QStringList& rows, int calls, int rate,
                         const QStringList& extraArguments)
{
    return SippRunner::run(m_port, scenarioName, rows, calls, rate, extraArguments);
}

void TestSipLine::offeredCallRingsAndIsCancelled_data()
{
    // Each row gives the sipp scenario, the From URI and one extra header (together they form one
    // injection row), and the caller number the log must show. The number is empty where none can
    // be derived.
    QTest::addColumn<QString>("scenarioName");
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("header");
    QTest::addColumn<QString>("number");
    const QString cancel = QStringLiteral("invite_cancel.xml");
    const QString subject = QStringLiteral("Subject: call");
    const QString caller = QStringLiteral("sip:905321234567@127.0.0.1");
    const QString number = QStringLiteral("905321234567");
    QTest::newRow("12-digit caller") << cancel << caller << subject << number;
    QTest::newRow("caller hangs up with BYE")
        << QStringLiteral("invite_bye.xml") << caller << subject << number;
    // The number in the asserted identity is reported, not the From user 4001.
    QTest::newRow("asserted identity wins")
        << cancel << QStringLiteral("sip:4001@127.0.0.1")
        << QStringLiteral("P-Asserted-Identity: \"Guest\" <sip:905321234567@10.0.0.1>") << number;
    // A tel URI in the asserted identity keeps its leading plus.
    QTest::newRow("asserted tel URI") << cancel << QStringLiteral("sip:4001@127.0.0.1")
                                      << QStringLiteral("P-Asserted-Identity: <tel:+905321234567>")
                                      << QStringLiteral("+905321234567");
    QTest::newRow("tel caller") << cancel << QStringLiteral("tel:+905321234567") << subject
                                << QStringLiteral("+905321234567");
    // The escaped %2B comes out as a leading plus.
    QTest::newRow("escaped user") << cancel << QStringLiteral("sip:%2B905321234567@127.0.0.1")
                                  << subject << QStringLiteral("+905321234567");
    QTest::newRow("empty user part")
        << cancel << QStringLiteral("sip:127.0.0.1") << subject << QString();
    // The caller as a person could dial it, or no number at all.
    QTest::newRow("format character inside")
        << cancel << QStringLiteral("sip:90532%E2%80%8F1234567@127.0.0.1") << subject << number;
    // Escaped NUL, CR, LF and DEL bytes are dropped and the digits kept.
    QTest::newRow("escaped control characters")
        << cancel << QStringLiteral("sip:%00%0D%0A%7F905321234567@127.0.0.1") << subject << number;
    // Dashes, parentheses and dots are removed: "tel:+90-532-(123)-45.67" becomes "+905321234567".
    QTest::newRow("visual separators") << cancel << QStringLiteral("tel:+90-532-(123)-45.67")
                                       << subject << QStringLiteral("+905321234567");
    // Two hundred digits are too many to dial, so no number is reported.
    QTest::newRow("200 digits") << cancel
                                << QStringLiteral("sip:%1@127.0.0.1").arg(QString(200, u'5'))
                                << subject << QString();
    // A plus and twenty digits is still reported whole.
    QTest::newRow("longest dialable")
        << cancel << QStringLiteral("sip:+%1@127.0.0.1").arg(QString(20, u'5')) << subject
        << QStringLiteral("+") + QString(20, u'5');
    QTest::newRow("nothing left") << cancel << QStringLiteral("sip:%E2%80%8E%01@127.0.0.1")
                                  << subject << QString();
    QTest::newRow("a name") << cancel << QStringLiteral("sip:anonymous@anonymous.invalid")
                            << subject << QString();
    // Forty nines in the asserted identity are rejected, and the From number is used instead.
    QTest::newRow("junk asserted, caller claimed")
        << cancel << caller
        << QStringLiteral("P-Asserted-Identity: <sip:%1@10.0.0.1>").arg(QString(40, u'9'))
        << number;
    // A 30000-character header does not stop the call or the number extraction.
    QTest::newRow("huge header") << cancel << caller
                                 << QStringLiteral("X-Padding: ") + QString(30000, QLatin1Char('x'))
                                 << number;
}

void TestSipLine::offeredCallRingsAndIsCancelled()
{
    QFETCH(QString, scenarioName);
    QFETCH(QString, from);
    QFETCH(QString, header);
    QFETCH(QString, number);
    openLine();

    // sipp's exit code 0 means it saw 180 Ringing and its CANCEL or BYE was answered.
    QCOMPARE(runSipp(scenarioName, {from + QLatin1Char(';') + header}, 1), 0);
    // Deallocation is the last event a call raises, so waiting for it waits for the whole call.
    QTRY_VERIFY(m_log->entries.endsWith(QStringLiteral("deallocate")));

    // Six entries: four states, each carrying the number, followed by end and deallocate.
    QStringList expected{QStringLiteral("state 2 ") + number};
    expected << QStringLiteral("state 4 ") + number << QStringLiteral("state 16384 ") + number
             << QStringLiteral("state 1 ") + number << QStringLiteral("end")
             << QStringLiteral("deallocate");
    QCOMPARE(m_log->entries, expected);
    // This is polled rather than checked once, so the call may leave the list after its last
    // logged event.
    QTRY_VERIFY(m_line->calls().isEmpty());
}

void TestSipLine::onlyAllowedPeersOfferCalls_data()
{
    QTest::addColumn<QString>("parameters");
    QTest::addColumn<bool>("allowed");
    QTest::newRow("from the exchange") << QStringLiteral(";peer=10.0.0.5;peer=127.0.0.1") << true;
    QTest::newRow("from elsewhere") << QStringLiteral(";peer=127.0.0.2") << false;
}

void TestSipLine::onlyAllowedPeersOfferCalls()
{
    QFETCH(QString, parameters);
    QFETCH(bool, allowed);
    openLine(true, parameters);
    const QString row = QStringLiteral("sip:905321234567@127.0.0.1;Subject: peer");
    if (allowed) {
        QCOMPARE(runSipp(QStringLiteral("invite_cancel.xml"), {row}, 1), 0);
        QTRY_VERIFY(m_log->entries.endsWith(QStringLiteral("deallocate")));
    } else {
        // This scenario passes only when the INVITE is refused with 403.
        QCOMPARE(runSipp(QStringLiteral("invite_forbidden.xml"), {row}, 1), 0);
        // sipp has had its 403: whatever the refused INVITE raised is posted.
        deliverPostedEvents();
        // A refused INVITE must raise no event at all on the line.
        QCOMPARE(m_log->entries, QStringList());
    }
}

void TestSipLine::modalHandlerKeepsLineServed()
{
    // The window may show a modal box from a line event; the line must go on
    // answering the exchange and reporting events meanwhile.
    openLine();
    // Both flags are captured by reference and live for the whole test function.
    bool endedInsideBox = false;
    bool boxShown = false;
    connect(m_line.get(), &TelephoneLine::callState, this, [&](TelephoneCall*, int state) {
        // Only the first accepted state opens the box, so nested handlers do not stack.
        if (state != LINECALLSTATE_ACCEPTED || boxShown)
            return;
        boxShown = true;
        // A nested event loop stands in for the modal box. It ends on deallocation or after ten
        // seconds.
        QEventLoop box;
        connect(m_line.get(), &TelephoneLine::callDeallocate, &box, &QEventLoop::quit);
        QTimer::singleShot(10000, &box, &QEventLoop::quit);
        box.exec();
        // True only if the whole call, through deallocation, was logged while the box was running.
        endedInsideBox = m_log->entries.endsWith(QStringLiteral("deallocate"));
    });
    QCOMPARE(runSipp(QStringLiteral("invite_cancel.xml"),
                     {QStringLiteral("sip:905321234567@127.0.0.1;Subject: modal")}, 1),
             0);
    QTRY_VERIFY(boxShown);
    QVERIFY(endedInsideBox);
}

void TestSipLine::updateTellsAnotherCaller_data()
{
    // news lists the entries expected between the offer and the final four.
    QTest::addColumn<QString>("update");
    QTest::addColumn<QStringList>("news");
    QTest::newRow("another caller asserted")
        << QStringLiteral("P-Asserted-Identity: <sip:05559876543@10.0.0.1>")
        << QStringList{QStringLiteral("info 32768 05559876543"),
                       QStringLiteral("callerId 05559876543")};
    // The same number as From, written as a tel URI, counts as no change.
    QTest::newRow("the same caller asserted")
        << QStringLiteral("P-Asserted-Identity: <tel:905321234567>") << QStringList();
    QTest::newRow("no identity") << QStringLiteral("Subject: update") << QStringList();
    // An asserted identity that reduces to nothing brings no news.
    QTest::newRow("junk identity")
        << QStringLiteral("P-Asserted-Identity: <sip:%E2%80%8F@10.0.0.1>") << QStringList();
}

void TestSipLine::updateTellsAnotherCaller()
{
    QFETCH(QString, update);
    QFETCH(QStringList, news);
    openLine();
    QCOMPARE(runSipp(QStringLiteral("invite_update_cancel.xml"),
                     {QStringLiteral("sip:905321234567@127.0.0.1;Subject: update;") + update}, 1),
             0);
    QTRY_VERIFY(m_log->entries.endsWith(QStringLiteral("deallocate")));
    const QStringList offer{QStringLiteral("state 2 905321234567"),
                            QStringLiteral("state 4 905321234567")};
    // The first two entries are the offer and the init handler's accept.
    QCOMPARE(m_log->entries.mid(0, 2), offer);
    // The entries are two offer entries, then news, then a tail of four (two states, end,
    // deallocate). With two news entries the size is 8, and mid(2, 2) takes exactly them.
    QCOMPARE(m_log->entries.mid(2, m_log->entries.size() - 6), news);
}

void TestSipLine::reopeningTheSameDeviceKeepsRingingCalls_data()
{
    // "same" reopens with the owner privilege, "monitor" reopens without it, and an empty value
    // leaves the line closed.
    QTest::addColumn<QString>("reopen");
    QTest::addColumn<QString>("scenarioName");
    // The exchange notices nothing; a 480 would fail the scenario.
    QTest::newRow("same device and privileges")
        << QStringLiteral("same") << QStringLiteral("invite_ring_cancel.xml");
    QTest::newRow("same device, owner privilege dropped")
        << QStringLiteral("monitor") << QStringLiteral("invite_ring_cancel.xml");
    // Left closed: the ringing call is answered 480 and ends on the line.
    QTest::newRow("not reopened") << QString() << QStringLiteral("invite_unavailable.xml");
}

void TestSipLine::reopeningTheSameDeviceKeepsRingingCalls()
{
    QFETCH(QString, reopen);
    QFETCH(QString, scenarioName);
    openLine();
    // Used as the context object: when it is destroyed at the end of the test, the connection and
    // any pending single-shot timer go too. Those lambdas capture locals by reference.
    QObject reopening;
    connect(m_line.get(), &TelephoneLine::callState, &reopening, [&](TelephoneCall*, int state) {
        if (state != LINECALLSTATE_ACCEPTED)
            return;
        // What every window activation does, once the call rings.
        QTimer::singleShot(0, &reopening, [&] {
            m_line->setActive(false);
            // The owner privilege is kept only for "same"; "monitor" and the closed case drop it.
            m_line->setPrivilegeOwner(reopen == QLatin1String("same"));
            if (!reopen.isEmpty())
                m_line->setActive(true);
        });
    });
    QCOMPARE(
        runSipp(scenarioName, {QStringLiteral("sip:905321234567@127.0.0.1;Subject: reopen")}, 1),
        0);
    QTRY_VERIFY(m_log->entries.endsWith(QStringLiteral("deallocate")));
    // Every row expects the same six entries, including the closed one, where the 480 ends the
    // call on the line.
    QCOMPARE(m_log->entries, QStringList({QStringLiteral("state 2 905321234567"),
                                          QStringLiteral("state 4 905321234567"),
                                          QStringLiteral("state 16384 905321234567"),
                                          QStringLiteral("state 1 905321234567"),
                                          QStringLiteral("end"), QStringLiteral("deallocate")}));
    QCOMPARE(m_line->active(), !reopen.isEmpty());
    QVERIFY(m_line->calls().isEmpty());
}

void TestSipLine::callOverTcp()
{
    // Exchanges that fork over TCP reach the same listener.
    openLine();
    // With sipp's "-t t1", the call travels over a single TCP connection to the same port.
    QCOMPARE(runSipp(QStringLiteral("invite_cancel.xml"),
                     {QStringLiteral("sip:905321234567@127.0.0.1;Subject: tcp")}, 1, 10,
                     {QStringLiteral("-t"), QStringLiteral("t1")}),
             0);
    QTRY_VERIFY(m_log->entries.endsWith(QStringLiteral("deallocate")));
    // Nothing came of the malformed requests: the first event is the call's.
    QCOMPARE(m_log->entries.first(), QStringLiteral("state 2 905321234567"));
}

void TestSipLine::burstLosesNoCall()
{
    openLine();
    QStringList rows;
    QSet<QString> numbers;
    for (int i = 0; i < 50; ++i) {
        // Zero-padded to two digits: i = 7 gives "905321234507", so there are fifty distinct
        // numbers.
        const QString number = QStringLiteral("9053212345%1").arg(i, 2, 10, QLatin1Char('0'));
        numbers.insert(number);
        rows << QStringLiteral("sip:%1@127.0.0.1;Subject: burst").arg(number);
    }
    // The spies are created before sipp runs, so no signal of the burst is missed.
    QSignalSpy ends(m_line.get(), &TelephoneLine::callEnd);
    QSignalSpy deallocations(m_line.get(), &TelephoneLine::callDeallocate);
    QSet<QString> offered;
    // Collects the caller of every offered call. Only the set of numbers is compared; the spy
    // counts catch lost or doubled calls.
    connect(m_line.get(), &TelephoneLine::callState, this, [&](TelephoneCall* call, int state) {
        if (state == LINECALLSTATE_OFFERING)
            offered.insert(call->callerNumber());
    });

    // Fifty calls at rate 50, one row each.
    QCOMPARE(runSipp(QStringLiteral("invite_cancel.xml"), rows, 50, 50), 0);
    // Deallocations are awaited first; the end count is then checked once against the same total.
    QTRY_COMPARE(deallocations.count(), 50);
    QCOMPARE(ends.count(), 50);
    QCOMPARE(offered, numbers);
    QTRY_VERIFY(m_line->calls().isEmpty());
}

void TestSipLine::malformedRequestsMakeNoCall()
{
    openLine();
    // A 40000-character header line, far beyond a normal datagram's contents.
    const QString huge = QStringLiteral("X-Padding: ") + QString(40000, QLatin1Char('y'));
    // sipp's exit code 0 means every request went out; the answers it cannot match
    // to its own call are discarded.
    QCOMPARE(runSipp(QStringLiteral("malformed.xml"), {huge + QLatin1Char(';')}, 1), 0);

    // The line still takes calls afterwards.
    QCOMPARE(runSipp(QStringLiteral("invite_cancel.xml"),
                     {QStringLiteral("sip:905321234567@127.0.0.1;Subject: after")}, 1),
             0);
    QTRY_VERIFY(m_log->entries.endsWith(QStringLiteral("deallocate")));
    QCOMPARE(m_log->entries.first(), QStringLiteral("state 2 905321234567"));
}

void TestSipLine::ringingCallsExpire()
{
    // Calls the exchange never cancels (it lost them): each is given up
    // and freed, and the callers hear 408 (sipp fails the scenario without
    // it).
    m_ringingLimitMs = 300;
    openLine();
    QStringList rows;
    // Twenty callers, 905321234500 through 905321234519.
    for (int i = 0; i < 20; ++i)
        rows << QStringLiteral("sip:9053212345%1@127.0.0.1;Subject: lost")
                    .arg(i, 2, 10, QLatin1Char('0'));
    QSignalSpy ends(m_line.get(), &TelephoneLine::callEnd);
    QSignalSpy deallocations(m_line.get(), &TelephoneLine::callDeallocate);
    QCOMPARE(runSipp(QStringLiteral("invite_ring_timeout.xml"), rows, 20, 20), 0);
    // Every lost call must be ended and deallocated without any CANCEL from sipp.
    QTRY_COMPARE(deallocations.count(), 20);
    QCOMPARE(ends.count(), 20);
    QTRY_VERIFY(m_line->calls().isEmpty());
    // The line goes on taking calls.
    QCOMPARE(runSipp(QStringLiteral("invite_cancel.xml"),
                     {QStringLiteral("sip:905321234567@127.0.0.1;Subject: after")}, 1),
             0);
}

void TestSipLine::garbageKeepsNoState_data()
{
    // Each row is one raw UDP datagram. Its @ID@ marks are replaced per send.
    QTest::addColumn<QByteArray>("datagram");
    // Over 5000 bytes of padding are added to every datagram, request or not.
    const QByteArray pad = "X-Padding: " + QByteArray(5000, 'y') + "\r\n";
    // Builds a request with a Via branch and Call-ID that both carry @ID@, so every send is a new
    // transaction. The CSeq gets only the first word of the method.
    auto request = [&](const QByteArray& method, const QByteArray& headers) {
        return method +
               " sip:4060@127.0.0.1 SIP/2.0\r\n"
               "Via: SIP/2.0/UDP 127.0.0.1:5999;branch=z9hG4bK-@ID@\r\n"
               "Call-ID: junk-@ID@\r\nCSeq: 1 " +
               method.split(' ').first() + "\r\nMax-Forwards: 70\r\n" + headers + pad +
               "Content-Length: 0\r\n\r\n";
    };
    const QByteArray from =
        "From: <sip:905321234567@127.0.0.1>;tag=@ID@\r\nTo: <sip:4060@127.0.0.1>\r\n";
    // Control bytes and text with no SIP start line.
    QTest::newRow("no SIP at all") << QByteArray("\x01\x02 junk @ID@ \r\n" + pad + "\r\n");
    // An INVITE that has no From header.
    QTest::newRow("INVITE without From") << request("INVITE", "To: <sip:4060@127.0.0.1>\r\n");
    QTest::newRow("INVITE with broken From")
        << request("INVITE", "From: <<<sip:@@>>>;;;tag=\r\nTo: <sip:4060@127.0.0.1>\r\n");
    QTest::newRow("OPTIONS") << request("OPTIONS", from);
    QTest::newRow("BYE of no call") << request("BYE", from);
    QTest::newRow("CANCEL of no call") << request("CANCEL", from);
    QTest::newRow("ACK of no call") << request("ACK", from);
    QTest::newRow("MESSAGE") << request("MESSAGE", from);
    QTest::newRow("SUBSCRIBE") << request("SUBSCRIBE", from + "Event: presence\r\n");
    QTest::newRow("REGISTER") << request("REGISTER", from);
    QTest::newRow("PRACK of no call") << request("PRACK", from);
    QTest::newRow("unknown method") << request("FOO", from);
    // A 200 answer to an INVITE the line never sent.
    QTest::newRow("stray answer") << QByteArray("SIP/2.0 200 OK\r\nVia: SIP/2.0/UDP 127.0.0.1:"
                                                "5999;branch=z9hG4bK-@ID@\r\n" +
                                                from + "Call-ID: junk-@ID@\r\nCSeq: 1 INVITE\r\n" +
                                                pad + "Content-Length: 0\r\n\r\n");
}

// Datagrams that are no call (junk, requests of no call, stray answers),
// each with a large header, leave nothing behind in the line: no call, no
// handle of the SIP stack, and no message kept longer than a few seconds.
void TestSipLine::garbageKeepsNoState()
{
    QFETCH(QByteArray, datagram);
    openLine();
    // With no simulated provider configured, provider 0 is the SIP one.
    auto* provider = qobject_cast<SipLineProvider*>(m_line->providers().value(0));
    QVERIFY(provider);
    // Baseline of the bytes in use on the heap (glibc's uordblks), taken after opening and before
    // any datagram.
    const size_t heapBefore = mallinfo2().uordblks;
    QUdpSocket socket;
    // Port 0 lets the system choose a free local port.
    QVERIFY(socket.bind(QHostAddress::LocalHost, 0));
    for (int i = 0; i < 500; ++i) {
        QByteArray d = datagram;
        // i = 3 turns "junk-@ID@" into "junk-3", giving five hundred different Call-IDs and
        // branches.
        d.replace("@ID@", QByteArray::number(i));
        // The whole datagram must go out in one write.
        QCOMPARE(socket.writeDatagram(d, QHostAddress::LocalHost, m_port), qint64(d.size()));
        // Read as they come, so that none is lost in a full socket buffer.
        for (int turn = 0; turn < 3; ++turn)
            QCoreApplication::processEvents();
    }
    // A real call after them: once it is over, they have all been read.
    QCOMPARE(runSipp(QStringLiteral("invite_cancel.xml"),
                     {QStringLiteral("sip:905321234567@127.0.0.1;Subject: after")}, 1),
             0);
    QTRY_VERIFY(m_log->entries.endsWith(QStringLiteral("deallocate")));
    QTRY_VERIFY(m_line->calls().isEmpty());
    // The real call after the junk must be offered exactly once.
    QCOMPARE(m_log->entries.count(QStringLiteral("state 2 905321234567")), 1);
    // The SIP stack must hold no handle once every datagram has been handled.
    QCOMPARE(provider->heldSipHandles(), 0);
    // What the stack kept of the requests it answered (each with its
    // whole message, to absorb retransmissions) goes within seconds: the
    // heap is back to where it was, short of the datagrams' 2.5 MB.
    QTRY_VERIFY_WITH_TIMEOUT(mallinfo2().uordblks < heapBefore + 1024 * 1024, 20000);
}

void TestSipLine::monitorOnlyLineDoesNotRing()
{
    // Opened without the owner privilege, so the init handler sees no accept feature.
    openLine(false);
    QVERIFY(!m_line->ownsCalls());
    // Nobody lets the call ring, so sipp waits in vain for 180 and fails.
    const int code = runSipp(QStringLiteral("invite_cancel.xml"),
                             {QStringLiteral("sip:905321234567@127.0.0.1;Subject: monitor")}, 1, 10,
                             {QStringLiteral("-recv_timeout"), QStringLiteral("1000")});
    QVERIFY(code != 0);
    // The monitor still sees the offer as its first entry.
    QCOMPARE(m_log->entries.value(0), QStringLiteral("state 2 905321234567"));
    // Nothing accepts the call, so it never reaches the next state.
    QVERIFY(!m_log->entries.contains(QStringLiteral("state 4 905321234567")));
}

void TestSipLine::bindings_data()
{
    // listenUrl is what a valid binding listens on: the same address and port, without the
    // extension or peers.
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QString>("listenUrl");
    QTest::newRow("IPv4") << QStringLiteral("sip:4060@192.168.1.20:5060") << true
                          << QStringLiteral("sip:192.168.1.20:5060");
    QTest::newRow("IPv6") << QStringLiteral("sip:4060@[::1]:5062") << true
                          << QStringLiteral("sip:[::1]:5062");
    // "*" stands for every local address and is kept as written.
    QTest::newRow("all addresses")
        << QStringLiteral("sip:4060@*:5060") << true << QStringLiteral("sip:*:5060");
    QTest::newRow("no port") << QStringLiteral("sip:4060@192.168.1.20") << false << QString();
    QTest::newRow("port zero") << QStringLiteral("sip:4060@127.0.0.1:0") << false << QString();
    QTest::newRow("port too big") << QStringLiteral("sip:4060@127.0.0.1:70000") << false
                                  << QString();
    QTest::newRow("no extension") << QStringLiteral("sip:127.0.0.1:5060") << false << QString();
    // URI parameters other than peer make the binding invalid.
    QTest::newRow("parameters smuggled")
        << QStringLiteral("sip:4060@127.0.0.1:5060;transport=tcp;maddr=10.0.0.1") << false
        << QString();
    // Peer addresses, IPv6 in brackets included, are accepted and left out of the listen URL.
    QTest::newRow("allowed exchanges")
        << QStringLiteral("sip:4060@192.168.1.20:5060;peer=192.168.1.1;peer=[fe80::1]") << true
        << QStringLiteral("sip:192.168.1.20:5060");
    // A peer must be an address; a host name is refused.
    QTest::newRow("exchange by name")
        << QStringLiteral("sip:4060@192.168.1.20:5060;peer=pbx.example") << false << QString();
    QTest::newRow("empty exchange")
        << QStringLiteral("sip:4060@192.168.1.20:5060;peer=") << false << QString();
    QTest::newRow("other scheme") << QStringLiteral("http://4060@127.0.0.1:5060") << false
                                  << QString();
}

void TestSipLine::bindings()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QFETCH(QString, listenUrl);
    const std::optional<SipBinding> binding = SipBinding::parse(text);
    QCOMPARE(binding.has_value(), valid);
    if (binding)
        QCOMPARE(binding->listenUrl(), listenUrl);

    if (!valid) {
        // An invalid binding is still listed, and opening it says why.
        SipLineProvider provider({text});
        QCOMPARE(provider.devices().size(), 1);
        try {
            provider.open(LineOpenRequest{0, true, true, LINEMEDIAMODE_INTERACTIVEVOICE});
            QFAIL("opening an invalid binding should fail");
        } catch (const LineError& error) {
            // Opening an unparsable binding reports an invalid address.
            QCOMPARE(error.code(), LINEERR_INVALADDRESS);
        }
    }
}

void TestSipLine::busyPortIsAnOpenError()
{
    openLine();
    // A second line on the same address cannot listen there.
    TelephoneLine second;
    // Another extension on the port the first line already listens on.
    second.configure(LineConfig{false, {QStringLiteral("sip:4061@127.0.0.1:%1").arg(m_port)}});
    second.selectDevice(0);
    second.setPrivilegeMonitor(true);
    try {
        second.setActive(true);
        QFAIL("the port is taken");
    } catch (const LineError& error) {
        // The clash on the port is reported as a resource error, and the second line stays
        // inactive.
        QCOMPARE(error.code(), LINEERR_RESOURCEUNAVAIL);
    }
    QVERIFY(!second.active());

    // Closing gives the address back at once, as every window activation reopens the line.
    m_line->setActive(false);
    m_line->setActive(true);
    QVERIFY(m_line->active());
}

QTEST_GUILESS_MAIN(TestSipLine)
#include "tst_sipline.moc"
