#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QTcpServer>

class QTcpSocket;
#include <functional>

// A small HTTP/1.0 server on 127.0.0.1 for tests: answers every request
// with the body set for its path (200) or with what a responder callback
// decides, records the requests (method, target and body), and can be
// stopped to stand for a dead server.
class TestHttpServer : public QObject
{
    Q_OBJECT

public:
    explicit TestHttpServer(QObject* parent = nullptr);
    bool start();
    void stop();
    QString baseUrl() const;

    // Body for requests whose path and query contain `fragment` (first match wins).
    void answer(const QString& fragment, const QByteArray& body);
    // Every answer leaves this long after its request arrived (a slow server).
    void setAnswerDelay(int ms) { m_delayMs = ms; }
    QStringList requests() const { return m_requests; }
    void clearRequests()
    {
        m_requests.clear();
        m_received.clear();
    }

    struct Request
    {
        QByteArray method;
        QString target;
        QByteArray body;
    };
    struct Reply
    {
        int status = 200;
        QByteArray body;
        // Close the connection without any answer (a server that died).
        bool drop = false;
        // Delay of this answer; -1 takes the server's answer delay.
        int delayMs = -1;
    };
    // Decides every answer while set; the fragments are then not used.
    void setResponder(std::function<Reply(const Request&)> responder)
    {
        m_responder = std::move(responder);
    }
    QList<Request> received() const { return m_received; }

private:
    void serve();
    void respond(QTcpSocket* socket, const QByteArray& head, const QByteArray& body);
    QTcpServer m_server;
    quint16 m_port = 0;
    QList<QPair<QString, QByteArray>> m_answers;
    QStringList m_requests;
    QList<Request> m_received;
    std::function<Reply(const Request&)> m_responder;
    int m_delayMs = 0;
};
