/*
 * Checks the local-socket channel through which a second program makes the simulated line ring,
 * change caller or hang up. SimCallServer listens under a name and acts on a TelephoneLine.
 * SimCallClient::send blocks, so it runs on its own thread while this thread's event loop serves
 * the server. LineEventLog records what the line then signals, and the tests compare those
 * entries. Further tests cover refusals, taken names, absent servers, idle and excess connections,
 * recovery after running out of files, name derivation and command-line parsing.
 */
#include "LineEventLog.h"
#include "SimCallChannel.h"
#include "SimLineProvider.h"
#include "TelephoneLine.h"

#include <QDir>
#include <QLocalSocket>
#include <QScopeGuard>
#include <QThread>
#include <QUuid>
#include <QtTest>
#include <memory>
#include <sys/resource.h>
#include <vector>

// Lets std::optional<SimCallRequest> be a QTest column in arguments_data.
Q_DECLARE_METATYPE(std::optional<SimCallRequest>)

namespace {

// The client's result: whether it succeeded, and the text it got back.
struct Answer
{
    bool ok = false;
    QString text;
};

// The client blocks, as it does in a second program; here it runs on a thread so
// that the server's event loop keeps turning.
Answer sendFromThread(const QString& name, const SimCallRequest& request)
{
    Answer answer;
    std::unique_ptr<QThread> thread(
        QThread::create([&] { answer.ok = SimCallClient::send(name, request, &answer.text); }));
    thread->start();
    // Waiting with qWait instead of blocking lets this thread's event loop run, since the server
    // answering the client lives here.
    while (!thread->isFinished())
        QTest::qWait(5);
    thread->wait();
    return answer;
}

// The open flag is passed to setActive last, so refusals can test a line that is otherwise set up
// but not active.
void openSimLine(TelephoneLine& line, bool open)
{
    line.configure(LineConfig{true, {}});
    line.selectDevice(0);
    line.setPrivilegeMonitor(true);
    line.setActive(open);
}

QString uniqueName()
{
    // A fresh UUID per test keeps socket names from colliding between tests or concurrent runs.
    return QStringLiteral("kjxphone-test-%1").arg(QUuid::createUuid().toString(QUuid::Id128));
}

} // namespace

class TestSimCallChannel : public QObject
{
    Q_OBJECT
private slots:
    void roundTrip();
    void refusals_data();
    void refusals();
    void secondServerDoesNotSteal();
    void notRunning();
    void idleClientsAreDropped_data();
    void idleClientsAreDropped();
    void listenerSurvivesRunningOutOfFiles();
    void serverNameSeparatesFolders();
    void arguments_data();
    void arguments();
};

void TestSimCallChannel::roundTrip()
{
    TelephoneLine line;
    openSimLine(line, true);
    SimCallServer server(&line);
    const QString name = uniqueName();
    QVERIFY2(server.listen(name), qPrintable(server.errorString()));
    LineEventLog log(&line);

    Answer answer = sendFromThread(name, {SimCallRequest::Call, QStringLiteral("905321234567")});
    QVERIFY2(answer.ok, qPrintable(answer.text));
    // QTRY_COMPARE polls because the line hands its events to the UI thread later.
    QTRY_COMPARE(log.entries, QStringList{QStringLiteral("state 2 905321234567")});

    // The caller's identity changes while the call rings.
    answer = sendFromThread(name, {SimCallRequest::CallerId, QStringLiteral("+905559876543")});
    QVERIFY2(answer.ok, qPrintable(answer.text));
    // One earlier entry plus the info and callerId entries for the new number makes three.
    QTRY_COMPARE(log.entries.size(), 3);
    QCOMPARE(log.entries.mid(1), QStringList({QStringLiteral("info 32768 +905559876543"),
                                              QStringLiteral("callerId +905559876543")}));

    answer = sendFromThread(name, {SimCallRequest::Hangup, QString()});
    QVERIFY2(answer.ok, qPrintable(answer.text));
    // Hanging up adds four more entries, seven in all, with deallocate as the last.
    QTRY_COMPARE(log.entries.size(), 7);
    QCOMPARE(log.entries.last(), QStringLiteral("deallocate"));

    // No call rings any more whose caller could change.
    answer = sendFromThread(name, {SimCallRequest::CallerId, QStringLiteral("5321234567")});
    // Once the call is gone, a caller change has nothing to act on and is refused.
    QVERIFY(!answer.ok);
}

void TestSimCallChannel::refusals_data()
{
    QTest::addColumn<bool>("lineOpen");
    QTest::addColumn<QString>("number");
    QTest::newRow("line closed") << false << QStringLiteral("5321234567");
    QTest::newRow("letters") << true << QStringLiteral("53212x4567");
    QTest::newRow("empty") << true << QString();
    // An embedded newline that could carry a second command must be refused as a whole.
    QTest::newRow("second request smuggled") << true << QStringLiteral("5321234567\nCALL 1");
    QTest::newRow("overlong") << true << QString(300, QLatin1Char('5'));
    // 21 digits are refused as well as 300, so the longest number accepted is at most 20 digits.
    QTest::newRow("longer than a dialled number") << true << QString(21, QLatin1Char('5'));
}

void TestSimCallChannel::refusals()
{
    QFETCH(bool, lineOpen);
    QFETCH(QString, number);
    TelephoneLine line;
    openSimLine(line, lineOpen);
    SimCallServer server(&line);
    const QString name = uniqueName();
    QVERIFY(server.listen(name));
    LineEventLog log(&line);

    const Answer answer = sendFromThread(name, {SimCallRequest::Call, number});
    QVERIFY(!answer.ok);
    QVERIFY2(answer.text.startsWith(QLatin1String("ERR")), qPrintable(answer.text));
    // Flushing the posted events first is what makes the empty log mean that no event came.
    deliverPostedEvents();
    QVERIFY(log.entries.isEmpty());
}

void TestSimCallChannel::secondServerDoesNotSteal()
{
    TelephoneLine line;
    SimCallServer first(&line);
    SimCallServer second(&line);
    const QString name = uniqueName();
    QVERIFY(first.listen(name));
    // The name stays with the first server; the second fails and leaves error text behind.
    QVERIFY(!second.listen(name));
    QVERIFY(!second.errorString().isEmpty());
}

void TestSimCallChannel::notRunning()
{
    QString answer;
    // With no server listening, send fails yet still fills in the answer text.
    QVERIFY(!SimCallClient::send(uniqueName(), {SimCallRequest::Call, QStringLiteral("1")}, &answer,
                                 500));
    QVERIFY(!answer.isEmpty());
}

void TestSimCallChannel::serverNameSeparatesFolders()
{
    const QString a = SimCallServer::serverName(QStringLiteral("/opt/kjx/a"));
    QCOMPARE(SimCallServer::serverName(QStringLiteral("/opt/kjx/a")), a);
    QVERIFY(SimCallServer::serverName(QStringLiteral("/opt/kjx/b")) != a);
    // The name contains the user's id, so different users get different names for the same folder.
    QVERIFY(a.contains(QString::number(getuid())));
}

void TestSimCallChannel::arguments_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<std::optional<SimCallRequest>>("expected");
    const QString program = QStringLiteral("kjxphone");
    // Arguments without a recognised option give no request.
    QTest::newRow("none") << QStringList{program, QStringLiteral("HOTEL")}
                          << std::optional<SimCallRequest>();
    QTest::newRow("call") << QStringList{program, QStringLiteral("--call"),
                                         QStringLiteral("905321234567")}
                          << std::optional<SimCallRequest>(
                                 {SimCallRequest::Call, QStringLiteral("905321234567")});
    QTest::newRow("call=") << QStringList{program, QStringLiteral("--call=5321234567")}
                           << std::optional<SimCallRequest>(
                                  {SimCallRequest::Call, QStringLiteral("5321234567")});
    QTest::newRow("caller-id") << QStringList{program, QStringLiteral("--caller-id"),
                                              QStringLiteral("5321234567")}
                               << std::optional<SimCallRequest>(
                                      {SimCallRequest::CallerId, QStringLiteral("5321234567")});
    // --hangup works with or without a number; without one the number is left empty.
    QTest::newRow("hangup all") << QStringList{program, QStringLiteral("--hangup")}
                                << std::optional<SimCallRequest>({SimCallRequest::Hangup, {}});
    QTest::newRow("hangup one") << QStringList{program, QStringLiteral("--hangup"),
                                               QStringLiteral("5321234567")}
                                << std::optional<SimCallRequest>(
                                       {SimCallRequest::Hangup, QStringLiteral("5321234567")});
}

void TestSimCallChannel::arguments()
{
    QFETCH(QStringList, arguments);
    QFETCH(std::optional<SimCallRequest>, expected);
    const std::optional<SimCallRequest> request = SimCallClient::fromArguments(arguments);
    QCOMPARE(request.has_value(), expected.has_value());
    if (request) {
        // The kinds are compared as ints.
        QCOMPARE(int(request->kind), int(expected->kind));
        QCOMPARE(request->number, expected->number);
    }
}

void TestSimCallChannel::idleClientsAreDropped_data()
{
    QTest::addColumn<int>("clients");
    QTest::newRow("a few") << 5;
    // 200 idle clients is well over the cap of 16 set below.
    QTest::newRow("more than the cap") << 200;
}

void TestSimCallChannel::idleClientsAreDropped()
{
    QFETCH(int, clients);
    TelephoneLine line;
    openSimLine(line, true);
    SimCallServer server(&line);
    server.setIdleTimeoutMs(300);
    server.setConnectionCap(16);
    const QString name = uniqueName();
    QVERIFY2(server.listen(name), qPrintable(server.errorString()));
    // Clients that connect and never say anything.
    std::vector<std::unique_ptr<QLocalSocket>> idle;
    for (int i = 0; i < clients; ++i) {
        idle.push_back(std::make_unique<QLocalSocket>());
        idle.back()->connectToServer(name);
        QVERIFY(idle.back()->waitForConnected(2000));
        // Letting events run gives the server a chance to accept each connection before the count
        // is checked.
        QCoreApplication::processEvents();
        QVERIFY(server.connectionCount() <= 16);
    }
    // A request still gets through while they hang on.
    const Answer answer =
        sendFromThread(name, {SimCallRequest::Call, QStringLiteral("905321234567")});
    QVERIFY2(answer.ok, qPrintable(answer.text));
    // And each of them is let go.
    QTRY_COMPARE(server.connectionCount(), 0);
    for (const auto& socket : idle)
        QTRY_COMPARE(socket->state(), QLocalSocket::UnconnectedState);
}

void TestSimCallChannel::listenerSurvivesRunningOutOfFiles()
{
    TelephoneLine line;
    openSimLine(line, true);
    SimCallServer server(&line);
    // The cap is set far above 64 so that running out of files, not the cap, is what stops
    // accepting.
    server.setConnectionCap(100000);
    server.setWatchIntervalMs(50);
    const QString name = uniqueName();
    QVERIFY2(server.listen(name), qPrintable(server.errorString()));

    // The program runs out of files while clients connect: accepting fails.
    rlimit before{};
    QVERIFY(getrlimit(RLIMIT_NOFILE, &before) == 0);
    // The guard puts the original limit back even if a check below fails.
    const auto restore = qScopeGuard([&] { setrlimit(RLIMIT_NOFILE, &before); });
    rlimit low = before;
    // Lowers the soft limit to the descriptors now open plus 16, so the 64 clients run the process
    // out of files.
    low.rlim_cur = rlim_t(QDir(QStringLiteral("/proc/self/fd")).count() + 16);
    QVERIFY(setrlimit(RLIMIT_NOFILE, &low) == 0);
    std::vector<std::unique_ptr<QLocalSocket>> clients;
    for (int i = 0; i < 64; ++i) {
        clients.push_back(std::make_unique<QLocalSocket>());
        clients.back()->connectToServer(name);
        QCoreApplication::processEvents();
    }
    QCoreApplication::processEvents();
    // The limit is restored and the clients closed before the checks that follow.
    setrlimit(RLIMIT_NOFILE, &before);
    clients.clear();

    // Files free again, the program takes requests under its name again.
    Answer answer;
    // Retries for up to 10 seconds until a request succeeds, which requires the server to resume
    // accepting on the same name.
    QTRY_VERIFY_WITH_TIMEOUT(
        (answer = sendFromThread(name, {SimCallRequest::Call, QStringLiteral("905321234567")})).ok,
        10000);
}

QTEST_GUILESS_MAIN(TestSimCallChannel)
#include "tst_simcallchannel.moc"
