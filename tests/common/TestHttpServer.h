#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QTcpServer>

// A small HTTP/1.0 server on 127.0.0.1 for tests: answers every GET with
// the body set for its path (200), records the requests, and can be stopped
// to stand for a dead server.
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
    void clearRequests() { m_requests.clear(); }

private:
    void serve();
    QTcpServer m_server;
    quint16 m_port = 0;
    QList<QPair<QString, QByteArray>> m_answers;
    QStringList m_requests;
    int m_delayMs = 0;
};
