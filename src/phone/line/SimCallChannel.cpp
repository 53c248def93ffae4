/*
 * Carries simulated calls into the running program over a local socket. SimCallServer listens on a
 * name unique to the user and program folder, reads one request line per connection, checks it and
 * hands it to the simulated line provider of the TelephoneLine, answering with one "OK" or "ERR"
 * line. SimCallClient turns command-line options into a request, sends it and waits for that line.
 * The Verbs table ties each request kind to its option and its word on the socket for both sides.
 * A watch timer takes the name up again if the listener closed or its socket file vanished, and
 * clients are dropped when over a set cap or idle too long.
 */
#include "SimCallChannel.h"

#include "CallerNumber.h"
#include "SimLineProvider.h"
#include "TelephoneLine.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>
#include <algorithm>
#include <iterator>
#include <unistd.h>

namespace {

// A request line is short; anything longer is not one of ours.
constexpr qint64 MaxRequestLength = 256;

// The command-line option and the word on the socket of each request kind.
struct Verb
{
    SimCallRequest::Kind kind;
    QLatin1String option;
    QLatin1String word;
};
constexpr Verb Verbs[] = {
    {SimCallRequest::Call, QLatin1String("--call"), QLatin1String("CALL")},
    {SimCallRequest::Hangup, QLatin1String("--hangup"), QLatin1String("HANGUP")},
    {SimCallRequest::CallerId, QLatin1String("--caller-id"), QLatin1String("CALLERID")},
    {SimCallRequest::Show, QLatin1String("--show"), QLatin1String("SHOW")},
};

// Linear search of Verbs; returns the end of the table when no entry has this kind.
const Verb* verbOf(SimCallRequest::Kind kind)
{
    return std::find_if(std::begin(Verbs), std::end(Verbs),
                        [kind](const Verb& verb) { return verb.kind == kind; });
}

// Exactly what a person could dial, as the SIP line would hand it on.
bool isCallerNumber(const QString& number)
{
    // "+905551234" passes, but "0555 123" fails: cleaning removes the blank, so the cleaned text
    // no longer equals the input.
    return !number.isEmpty() && dialableCallerNumber(number) == number;
}

} // namespace

SimCallServer::SimCallServer(TelephoneLine* line, QObject* parent)
    : QObject(parent), m_line(line), m_server(new QLocalServer(this)), m_watch(new QTimer(this))
{
    // Only this user may inject calls into this user's program.
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, &SimCallServer::onNewConnection);
    // By default the watch checks every two seconds; it only starts once listen() has succeeded.
    m_watch->setInterval(2000);
    connect(m_watch, &QTimer::timeout, this, &SimCallServer::keepListening);
}

void SimCallServer::setWatchIntervalMs(int ms)
{
    m_watch->setInterval(ms);
}

void SimCallServer::keepListening()
{
    // Qt closes a server whose accept failed (no file left for the new
    // connection) and removes its socket file; someone may also have
    // deleted the file. Either way the name is taken up again.
    const QString file = m_server->fullServerName();
    // Returns early while listening, unless the name is an absolute path whose file is gone; for
    // other name forms no file is checked.
    if (m_server->isListening() &&
        (file.isEmpty() || QFileInfo::exists(file) || !file.startsWith(QLatin1Char('/'))))
        return;
    m_server->close();
    // Clearing a leftover socket file lets listening on the same name succeed; a failure is only
    // recorded in m_error.
    QLocalServer::removeServer(m_name);
    if (m_server->listen(m_name))
        m_error.clear();
    else
        m_error = m_server->errorString();
}

void SimCallServer::forget(QLocalSocket* socket)
{
    m_clients.removeOne(socket);
}

SimCallServer::~SimCallServer() = default;

QString SimCallServer::serverName(const QString& programDir)
{
    const QString folder = QFileInfo(programDir).absoluteFilePath();
    // The SHA-1 of the absolute folder, cut to 16 hex characters, gives copies in different
    // folders different names; the user id separates users.
    const QByteArray hash =
        QCryptographicHash::hash(folder.toUtf8(), QCryptographicHash::Sha1).toHex().left(16);
    const QString name =
        QStringLiteral("kjxphone-sim-%1-%2").arg(uint(getuid())).arg(QString::fromLatin1(hash));
    // The per-user runtime folder keeps the socket out of the shared temporary folder.
    const QString runtimeDir = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtimeDir.isEmpty() && QFileInfo(runtimeDir).isDir())
        return QDir(runtimeDir).filePath(name);
    // Without a usable XDG_RUNTIME_DIR the bare name goes to QLocalServer, which places it in its
    // default location.
    return name;
}

bool SimCallServer::listen(const QString& name)
{
    {
        // A probe that connects within 500 ms means a live server owns the name; removing its file
        // would take the name from it, so listening is refused.
        QLocalSocket probe;
        probe.connectToServer(name);
        if (probe.waitForConnected(500)) {
            m_error = QStringLiteral("another program is already listening on %1").arg(name);
            return false;
        }
    }
    // A socket file left by a program that died would block the name.
    QLocalServer::removeServer(name);
    if (!m_server->listen(name)) {
        m_error = m_server->errorString();
        return false;
    }
    m_name = name;
    m_error.clear();
    m_watch->start();
    return true;
}

QString SimCallServer::fullServerName() const
{
    return m_server->fullServerName();
}

void SimCallServer::onNewConnection()
{
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        // With a positive cap, the oldest clients are aborted until there is room, so at most
        // m_connectionCap connections stay open.
        while (m_connectionCap > 0 && m_clients.size() >= m_connectionCap) {
            QLocalSocket* oldest = m_clients.takeFirst();
            oldest->abort();
            oldest->deleteLater();
        }
        m_clients.append(socket);
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        // Removing the socket from m_clients when it is destroyed keeps the list free of dangling
        // pointers, whatever deleted it: disconnect, idle timer or cap.
        connect(socket, &QObject::destroyed, this, [this, socket] { forget(socket); });
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
        // The idle timer is the socket's child and dies with it; a client that has not been
        // answered in time is cut off.
        auto* idle = new QTimer(socket);
        idle->setSingleShot(true);
        connect(idle, &QTimer::timeout, socket, [socket] {
            socket->abort();
            socket->deleteLater();
        });
        idle->start(m_idleTimeoutMs);
        // Data may already be buffered when the connection is taken, so it is read at once rather
        // than waiting for readyRead.
        onReadyRead(socket);
    }
    // A failed accept may have closed the listener just now.
    keepListening();
}

void SimCallServer::onReadyRead(QLocalSocket* socket)
{
    // Without a full line, a buffer already over 256 bytes cannot be a valid request, so the
    // client is aborted; otherwise more data is awaited.
    if (!socket->canReadLine()) {
        if (socket->bytesAvailable() > MaxRequestLength)
            socket->abort();
        return;
    }
    const QByteArray line = socket->readLine(MaxRequestLength + 1);
    QString answer;
    // A line cut short by the length limit lacks its trailing newline, which is how a too-long
    // request is told apart.
    if (!line.endsWith('\n'))
        answer = QStringLiteral("ERR request too long");
    else
        answer = handle(QString::fromUtf8(line).trimmed());
    socket->write(answer.toUtf8() + '\n');
    // Each connection carries one request; after the answer the client is disconnected, and the
    // disconnected signal deletes the socket.
    socket->disconnectFromServer();
}

QString SimCallServer::handle(const QString& request)
{
    // "CALL +905551234" gives the word "CALL" and the number "+905551234"; a bare "HANGUP" gives
    // an empty number.
    const QString word = request.section(QLatin1Char(' '), 0, 0);
    const QString number = request.section(QLatin1Char(' '), 1).trimmed();
    const Verb* verb = std::find_if(std::begin(Verbs), std::end(Verbs),
                                    [&](const Verb& v) { return v.word == word; });
    if (verb == std::end(Verbs))
        return QStringLiteral("ERR unknown request");
    if (verb->kind == SimCallRequest::Show) {
        if (!m_showWindow)
            return QStringLiteral("ERR no window to show");
        m_showWindow();
        return QStringLiteral("OK window shown");
    }
    const bool hangup = verb->kind == SimCallRequest::Hangup;
    // Only HANGUP may come without a number; any other request's number, and a HANGUP number when
    // given, must be exactly dialable.
    if ((!hangup || !number.isEmpty()) && !isCallerNumber(number))
        return QStringLiteral("ERR not a caller number");
    // SHOW is answered before this check, so it works while the simulated line is closed.
    SimLineProvider* sim = m_line->simProvider();
    if (!sim || !sim->isOpen())
        return QStringLiteral("ERR the simulated line is not open");
    switch (verb->kind) {
    case SimCallRequest::Call:
        return QStringLiteral("OK call %1").arg(sim->offerCall(number));
    case SimCallRequest::CallerId:
        // changeCaller returns zero when no call is ringing, which becomes an error reply.
        if (const quint64 id = sim->changeCaller(number))
            return QStringLiteral("OK call %1").arg(id);
        return QStringLiteral("ERR no call is ringing");
    case SimCallRequest::Hangup:
    case SimCallRequest::Show: // answered above
        break;
    }
    // Only HANGUP reaches here; the reply counts the calls the provider ended.
    return QStringLiteral("OK %1 call(s) ended").arg(sim->hangup(number));
}

std::optional<SimCallRequest> SimCallClient::fromArguments(const QStringList& arguments)
{
    // Index 0 is skipped as the program path; the first argument matching any option wins, as
    // "--call 123" or "--call=123".
    for (int i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments.at(i);
        const QString next = i + 1 < arguments.size() ? arguments.at(i + 1) : QString();
        // A following argument that starts with '-' is taken as another option, so "--hangup
        // --show" gives a HANGUP with no number.
        const bool nextIsValue = !next.isEmpty() && !next.startsWith(QLatin1Char('-'));
        for (const Verb& verb : Verbs) {
            if (argument == verb.option)
                return SimCallRequest{verb.kind, nextIsValue ? next : QString()};
            if (argument.startsWith(verb.option + QLatin1Char('=')))
                return SimCallRequest{verb.kind, argument.mid(verb.option.size() + 1)};
        }
    }
    return std::nullopt;
}

bool SimCallClient::send(const QString& serverName, const SimCallRequest& request, QString* answer,
                         int timeoutMs)
{
    auto fail = [answer](const QString& why) {
        if (answer)
            *answer = why;
        return false;
    };
    // One deadline covers connecting, writing and waiting for the answer, so the exchange as a
    // whole is bounded by timeoutMs.
    const QDeadlineTimer deadline(timeoutMs);
    QLocalSocket socket;
    socket.connectToServer(serverName);
    if (!socket.waitForConnected(int(deadline.remainingTime())))
        return fail(QStringLiteral("KJX Phone is not running (%1)").arg(socket.errorString()));

    const QString verb = verbOf(request.kind)->word;
    // A line break inside the number would smuggle a second request.
    QString number = request.number;
    number.remove(QLatin1Char('\n')).remove(QLatin1Char('\r'));
    // Trimming drops the trailing blank when the number is empty, so a bare "HANGUP" line is sent.
    socket.write((verb + QLatin1Char(' ') + number).trimmed().toUtf8() + '\n');
    if (!socket.waitForBytesWritten(int(deadline.remainingTime())))
        return fail(socket.errorString());
    // Waits until a whole reply line is buffered or the deadline has passed.
    while (!socket.canReadLine()) {
        if (deadline.hasExpired() || !socket.waitForReadyRead(int(deadline.remainingTime())))
            return fail(QStringLiteral("no answer from KJX Phone"));
    }
    const QString reply = QString::fromUtf8(socket.readLine()).trimmed();
    if (answer)
        *answer = reply;
    // True only for an "OK" reply; an "ERR" reply is still passed back through answer.
    return reply.startsWith(QLatin1String("OK"));
}
