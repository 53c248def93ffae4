#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class QLocalServer;
class QLocalSocket;
class QTimer;
class TelephoneLine;

// A request from "kjxphone --call NUMBER", "kjxphone --caller-id NUMBER" or
// "kjxphone --hangup [NUMBER]" to the simulated line of the program that is
// already running.
struct SimCallRequest
{
    enum Kind
    {
        Call,
        Hangup,
        // The newest ringing call's caller becomes NUMBER (caller ID after the offer).
        CallerId,
        // Bring the running program's window to the front.
        Show
    };
    Kind kind = Call;
    QString number;
};

// Listens in the running program and hands requests to the line's simulated
// provider. One line of text per request ("CALL n", "CALLERID n", "HANGUP [n]",
// "SHOW"), one line of answer ("OK ..." or "ERR ...").
class SimCallServer : public QObject
{
    Q_OBJECT
public:
    explicit SimCallServer(TelephoneLine* line, QObject* parent = nullptr);
    ~SimCallServer() override;

    // The socket name for this user and program folder, so that two users or two
    // installations never reach each other's program.
    static QString serverName(const QString& programDir);

    // False when another program already listens under the name, or the socket
    // cannot be made; errorString() tells why.
    bool listen(const QString& name);
    QString errorString() const { return m_error; }
    QString fullServerName() const;
    // What a "SHOW" request does (a second start of the program asks it).
    void setShowWindow(std::function<void()> show) { m_showWindow = std::move(show); }

    // A client that sends no full request within this time is dropped, and
    // no more than `cap` clients are kept: idle connections must not use up
    // the program's files (with none left, accepting fails and the listener
    // would be gone). The oldest makes room for a new one.
    static constexpr int DefaultIdleTimeoutMs = 5000;
    static constexpr int DefaultConnectionCap = 32;
    void setIdleTimeoutMs(int ms) { m_idleTimeoutMs = ms; }
    void setConnectionCap(int cap) { m_connectionCap = cap; }
    int connectionCount() const { return int(m_clients.size()); }
    // How often the listener is looked after (listening, its socket file in
    // place); it is made again when lost.
    void setWatchIntervalMs(int ms);

private:
    void onNewConnection();
    void onReadyRead(QLocalSocket* socket);
    QString handle(const QString& request);
    void forget(QLocalSocket* socket);
    void keepListening();

    TelephoneLine* m_line;
    QLocalServer* m_server;
    QString m_error;
    QString m_name;
    std::function<void()> m_showWindow;
    // Connected clients, oldest first.
    QList<QLocalSocket*> m_clients;
    int m_idleTimeoutMs = DefaultIdleTimeoutMs;
    int m_connectionCap = DefaultConnectionCap;
    QTimer* m_watch;
};

class SimCallClient
{
public:
    // The request given on the command line, if any ("--call NUMBER", "--call=NUMBER",
    // "--caller-id NUMBER", "--hangup", "--hangup NUMBER").
    static std::optional<SimCallRequest> fromArguments(const QStringList& arguments);

    // Sends the request to the running program and waits for its answer (blocking,
    // for use before the event loop runs). True when the program carried it out;
    // answer receives the program's answer or why it could not be reached.
    static bool send(const QString& serverName, const SimCallRequest& request,
                     QString* answer = nullptr, int timeoutMs = 3000);
};
