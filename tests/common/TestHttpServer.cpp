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
    m_answers.prepend({fragment, body});
}

void TestHttpServer::serve()
{
    while (QTcpSocket* socket = m_server.nextPendingConnection()) {
        connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
            const QByteArray data = socket->peek(8192);
            if (!data.contains("\r\n\r\n"))
                return;
            socket->readAll();
            const QList<QByteArray> parts = data.left(data.indexOf("\r\n")).split(' ');
            const QString target = QUrl::fromPercentEncoding(parts.value(1));
            m_requests << target;
            QByteArray body;
            QByteArray status = "404 Not Found";
            for (const auto& a : m_answers) {
                if (target.contains(a.first)) {
                    body = a.second;
                    status = "200 OK";
                    break;
                }
            }
            const QByteArray response =
                "HTTP/1.0 " + status + "\r\nContent-Type: text/plain\r\nContent-Length: " +
                QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
            // A client that gave up meanwhile takes the socket, and the answer, with it.
            QTimer::singleShot(m_delayMs, socket, [socket, response] {
                socket->write(response);
                socket->disconnectFromHost();
            });
        });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }
}
