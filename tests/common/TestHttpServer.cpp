/*
 * Serves HTTP/1.0 on loopback for tests. serve gives every incoming connection a reader that waits
 * until one whole request has arrived, then respond records it and picks the reply: the responder
 * function when one is set, otherwise the body of the first registered fragment found in the
 * target, otherwise 404. A reply can be delayed or replaced by an aborted connection, and every
 * reply closes its connection.
 */
#include "TestHttpServer.h"

#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

TestHttpServer::TestHttpServer(QObject* parent) : QObject(parent)
{
    connect(&m_server, &QTcpServer::newConnection, this, &TestHttpServer::serve);
}

bool TestHttpServer::start()
{
    // m_port starts at 0, so the first start takes any free port; it is kept afterwards, so start
    // after stop listens on the same port again.
    if (!m_server.listen(QHostAddress::LocalHost, m_port))
        return false;
    m_port = m_server.serverPort();
    return true;
}

void TestHttpServer::stop()
{
    m_server.close();
}

QString TestHttpServer::baseUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(m_port);
}

void TestHttpServer::answer(const QString& fragment, const QByteArray& body)
{
    // Prepending makes the latest registration win when several fragments match one target.
    m_answers.prepend({fragment, body});
}

void TestHttpServer::serve()
{
    while (QTcpSocket* socket = m_server.nextPendingConnection()) {
        connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
            if (socket->property("answered").toBool())
                return;
            // peek leaves the bytes in the socket, so a request arriving in pieces is parsed again
            // whole on the next readyRead.
            const QByteArray data = socket->peek(socket->bytesAvailable());
            const qsizetype headEnd = data.indexOf("\r\n\r\n");
            if (headEnd < 0)
                return;
            const QByteArray head = data.left(headEnd);
            qsizetype length = 0;
            for (const QByteArray& line : head.split('\n'))
                if (line.trimmed().toLower().startsWith("content-length:"))
                    length = line.mid(line.indexOf(':') + 1).trimmed().toLongLong();
            // With the head ending at offset 100 and Content-Length 20, answering waits for 100 +
            // 4 + 20 = 124 bytes.
            if (data.size() < headEnd + 4 + length)
                return;
            socket->readAll();
            // The flag makes any later data on this connection ignored, so one request is answered
            // per connection.
            socket->setProperty("answered", true);
            respond(socket, head, data.mid(headEnd + 4, length));
        });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }
}

void TestHttpServer::respond(QTcpSocket* socket, const QByteArray& head, const QByteArray& body)
{
    const QList<QByteArray> parts = head.left(head.indexOf("\r\n")).split(' ');
    // A request line "GET /a%20b HTTP/1.0" gives method GET and target "/a b".
    const Request request{parts.value(0), QUrl::fromPercentEncoding(parts.value(1)), body};
    m_requests << request.target;
    m_received << request;
    Reply reply;
    if (m_responder) {
        reply = m_responder(request);
    } else {
        reply.status = 404;
        for (const auto& a : m_answers) {
            if (request.target.contains(a.first)) {
                reply.body = a.second;
                reply.status = 200;
                break;
            }
        }
    }
    // A negative delayMs in the reply falls back to the server-wide delay.
    const int delay = reply.delayMs >= 0 ? reply.delayMs : m_delayMs;
    if (reply.drop) {
        QTimer::singleShot(delay, socket, [socket] { socket->abort(); });
        return;
    }
    const QByteArray status =
        QByteArray::number(reply.status) + (reply.status == 200   ? " OK"
                                            : reply.status == 404 ? " Not Found"
                                                                  : " Error");
    const QByteArray response =
        "HTTP/1.0 " + status +
        "\r\nContent-Type: text/plain\r\nContent-Length: " + QByteArray::number(reply.body.size()) +
        "\r\nConnection: close\r\n\r\n" + reply.body;
    // A client that gave up meanwhile takes the socket, and the answer, with it.
    QTimer::singleShot(delay, socket, [socket, response] {
        socket->write(response);
        socket->disconnectFromHost();
    });
}
