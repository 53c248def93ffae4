#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>

typedef void CURL;

// Where to log in. `host` may carry a port ("ftp.example.com:2121").
struct FtpEndpoint
{
    QString host;
    QString user;
    QString password;
    // Explicit TLS (AUTH TLS on the plain port) for the control and data
    // connections.
    bool explicitTls = false;
    // Certificates of the authorities trusted for TLS (PEM); empty: the
    // system's.
    QString caFile;
};

struct FtpEntry
{
    QString name;
    bool isDir = false;
};

// One FTP account reached through libcurl: passive mode, binary transfers,
// 15 s without data ends a transfer. Paths are relative to the account's
// root and use "/". Every call returns when its transfer has ended, but the
// transfer itself runs on a worker thread while the caller's event loop
// keeps turning, so windows repaint and a cancel button works.
class FtpSession : public QObject
{
    Q_OBJECT

public:
    explicit FtpSession(QObject* parent = nullptr);
    ~FtpSession() override;

    void setEndpoint(const FtpEndpoint& endpoint) { m_endpoint = endpoint; }
    const FtpEndpoint& endpoint() const { return m_endpoint; }
    // Time without any data before a transfer is given up.
    void setReadTimeoutMs(int ms) { m_readTimeoutMs = ms; }

    // The host resolves and accepts a connection on its port.
    bool hostAnswers(QString* error);
    // Logs in (and stays in the account's root).
    bool login(QString* error);
    // The remote folder exists (the server lets us change into it).
    bool changeDir(const QString& remoteDir, QString* error);
    bool download(const QString& remotePath, const QString& localFile, QString* error);
    bool upload(const QString& localFile, const QString& remotePath, QString* error);
    bool list(const QString& remoteDir, QList<FtpEntry>* entries, QString* error);
    // The same listing handed over while it arrives, in chunks of at most
    // kListChunk entries, on the caller's thread with its event loop turning
    // in between: a folder of a million entries neither freezes the window
    // nor is held whole in memory.
    static constexpr int kListChunk = 500;
    using ListChunk = std::function<void(const QList<FtpEntry>&)>;
    bool list(const QString& remoteDir, const ListChunk& onChunk, QString* error);
    // Raw commands run after login, in the account's root; a command
    // beginning with "*" may fail without failing the call.
    bool commands(const QStringList& commands, QString* error);

    // Ends the running transfer (if any) with an error; later calls run.
    void cancel() { m_cancel = true; }
    // True when the last failure was a missing remote file.
    bool lastMissingFile() const { return m_missingFile; }

    // The host part of an endpoint's host ("ftp.example.com:2121") is this
    // machine (a loopback name or address): no network is needed to reach it.
    static bool hostIsLocal(const QString& host);
    // Some interface other than loopback is up and has an address; without
    // one no outside host can answer.
    static bool machineHasNetwork();

    // The URL of a path below the root, every segment percent-encoded.
    static QString urlFor(const QString& host, const QString& path, bool isDir);
    // Parses an MLSD answer (or a Unix-style LIST answer) into entries,
    // leaving out ".", ".." and links.
    static QList<FtpEntry> parseListing(const QByteArray& listing, bool mlsd);

signals:
    void progress(qint64 done, qint64 total);

private:
    // `onTick` runs on the caller's thread while the transfer goes on and
    // once after it has ended.
    bool perform(const QString& url, const std::function<void(CURL*)>& setup, QString* error,
                 const std::function<void()>& onTick = {});

    FtpEndpoint m_endpoint;
    CURL* m_curl = nullptr;
    int m_readTimeoutMs = 15000;
    std::atomic_bool m_cancel{false};
    bool m_missingFile = false;
    QByteArray m_lastReply;
};
