#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

// The project's FTP test server (tests/tools/ftpserver.py on pyftpdlib)
// serving `root` on a free port of 127.0.0.1 for one user, killed with the
// object. `rate` limits the transfer speed (bytes per second), `tlsCert`
// (key and certificate in one PEM file) makes it require explicit TLS.
class FtpTestServer
{
public:
    static QString user() { return QStringLiteral("kjx"); }
    static QString password() { return QStringLiteral("gizli şifre"); }

    explicit FtpTestServer(const QString& root, int rate = 0, const QString& tlsCert = QString())
    {
        QStringList args{qEnvironmentVariable("KJX_SOURCE_DIR") + "/tests/tools/ftpserver.py", root,
                         user(), password()};
        if (rate)
            args << "--rate" << QString::number(rate);
        if (!tlsCert.isEmpty())
            args << "--tls" << tlsCert;
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QStringLiteral("/usr/bin/python3"), args);
        if (!m_process.waitForStarted())
            return;
        while (m_process.state() == QProcess::Running && !m_process.canReadLine())
            m_process.waitForReadyRead(5000);
        const QByteArray line = m_process.readLine().trimmed();
        if (line.startsWith("PORT "))
            m_port = line.mid(5).toInt();
    }
    ~FtpTestServer() { kill(); }
    FtpTestServer(const FtpTestServer&) = delete;
    FtpTestServer& operator=(const FtpTestServer&) = delete;

    bool ok() const { return m_port > 0; }
    QString host() const { return QStringLiteral("127.0.0.1:%1").arg(m_port); }
    void kill()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished();
        }
    }

private:
    QProcess m_process;
    int m_port = 0;
};
