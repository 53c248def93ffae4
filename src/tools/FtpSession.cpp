/*
 * An FTP client on libcurl that runs each request on a worker thread while the calling thread runs
 * a local event loop, polling every 20 ms to emit progress, call an optional tick and quit once
 * the transfer finishes. The single easy handle is reset but kept between requests, and perform
 * sets the shared options (credentials, timeouts, TLS, reply capture, progress and cancel) before
 * a per-request setup lambda adds its own. After a failure, m_lastReply holds the server's last
 * reply line and m_missingFile records whether the object was missing; list uses the reply to fall
 * back from MLSD to LIST. Listing data arrives through a mutex-guarded buffer that the tick drains
 * line by line, so entries reach the caller in chunks while the transfer is still running. A TCP
 * probe and two machine checks work without libcurl.
 */
#include "FtpSession.h"

#include <QEventLoop>
#include <QFile>
#include <QHostAddress>
#include <QMutex>
#include <QNetworkInterface>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

#include <curl/curl.h>

#include <algorithm>
#include <cstdio>
#include <thread>
#include <utility>

namespace {

struct CurlGlobal
{
    // The function-local static in the constructor runs this once, on the first FtpSession built.
    CurlGlobal() { curl_global_init(CURL_GLOBAL_DEFAULT); }
};

size_t writeToFile(char* data, size_t size, size_t count, void* file)
{
    return fwrite(data, size, count, static_cast<FILE*>(file));
}

size_t readFromFile(char* data, size_t size, size_t count, void* file)
{
    return fread(data, size, count, static_cast<FILE*>(file));
}

// Bytes of a listing on their way from the transfer's thread to the
// caller's.
struct ListingStream
{
    QMutex lock;
    QByteArray pending;
};

size_t writeToStream(char* data, size_t size, size_t count, void* stream)
{
    auto* s = static_cast<ListingStream*>(stream);
    QMutexLocker lock(&s->lock);
    // Runs on the worker thread; the mutex serialises it with drain on the caller's thread.
    s->pending.append(data, qsizetype(size * count));
    return size * count;
}

// The server's replies come through the header callback; the last one names
// the reason of a refusal ("550 No such file or directory.").
size_t keepReply(char* data, size_t size, size_t count, void* reply)
{
    const QByteArray line = QByteArray(data, qsizetype(size * count)).trimmed();
    // Only lines beginning with a status digit 1 to 5 and at least three bytes long replace the
    // kept reply, so the last such reply wins.
    if (line.size() >= 3 && line.at(0) >= '1' && line.at(0) <= '5')
        *static_cast<QByteArray*>(reply) = line;
    return size * count;
}

struct Progress
{
    std::atomic<qint64> done{0};
    std::atomic<qint64> total{0};
    std::atomic_bool* cancel = nullptr;
};

int onProgress(void* p, curl_off_t dltotal, curl_off_t dlnow, curl_off_t ultotal, curl_off_t ulnow)
{
    auto* progress = static_cast<Progress*>(p);
    // Upload and download counts are summed, since a transfer moves data in one direction.
    progress->done = qint64(dlnow + ulnow);
    progress->total = qint64(dltotal + ultotal);
    // Returning 1 makes curl abort the transfer with CURLE_ABORTED_BY_CALLBACK, which perform
    // reports as a cancel.
    return *progress->cancel ? 1 : 0;
}

// "name:port" (port 21 when none is given); a bracketed IPv6 address keeps
// its colons.
std::pair<QString, quint16> splitHostPort(const QString& endpointHost)
{
    QString host = endpointHost.trimmed();
    quint16 port = 21;
    const qsizetype colon = host.lastIndexOf(QLatin1Char(':'));
    // The last colon splits off the port unless the host has a bracket that does not close right
    // before it: "server:2121" gives port 2121, "[::1]:21" splits after the bracket, and "[::1]"
    // keeps its colons and gets port 21.
    if (colon > 0 && (!host.contains(QLatin1Char(']')) || host.at(colon - 1) == QLatin1Char(']'))) {
        port = quint16(host.mid(colon + 1).toUInt());
        host.truncate(colon);
    }
    // The brackets are removed only after the port is split off, so the returned host is a bare
    // IPv6 address.
    if (host.startsWith(QLatin1Char('[')) && host.endsWith(QLatin1Char(']')))
        host = host.mid(1, host.size() - 2);
    return {host, port};
}

FILE* openFile(const QString& path, const char* mode)
{
    // The path is converted with the file-system encoding so fopen gets the bytes the platform
    // expects.
    return fopen(QFile::encodeName(path).constData(), mode);
}

} // namespace

FtpSession::FtpSession(QObject* parent) : QObject(parent)
{
    static CurlGlobal global;
    m_curl = curl_easy_init();
}

FtpSession::~FtpSession()
{
    curl_easy_cleanup(m_curl);
}

QString FtpSession::urlFor(const QString& host, const QString& path, bool isDir)
{
    QStringList segments;
    for (const QString& s : path.split(QLatin1Char('/'), Qt::SkipEmptyParts))
        segments << QString::fromLatin1(QUrl::toPercentEncoding(s));
    QString url =
        QStringLiteral("ftp://") + host + QLatin1Char('/') + segments.join(QLatin1Char('/'));
    if (isDir && !segments.isEmpty())
        url += QLatin1Char('/');
    return url;
}

bool FtpSession::perform(const QString& url, const std::function<void(CURL*)>& setup,
                         QString* error, const std::function<void()>& onTick)
{
    CURL* c = m_curl;
    curl_easy_reset(c); // keeps the open connection for the next request
    char errorText[CURL_ERROR_SIZE] = {0};
    const QByteArray urlBytes = url.toUtf8();
    const QByteArray user = m_endpoint.user.toUtf8();
    const QByteArray password = m_endpoint.password.toUtf8();
    // The timeout is in milliseconds but some options take seconds, rounded down with a floor of
    // one: 500 ms gives 1 s, 30000 ms gives 30 s.
    const long seconds = std::max(1, m_readTimeoutMs / 1000);
    curl_easy_setopt(c, CURLOPT_URL, urlBytes.constData());
    curl_easy_setopt(c, CURLOPT_USERNAME, user.constData());
    curl_easy_setopt(c, CURLOPT_PASSWORD, password.constData());
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errorText);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, long(m_readTimeoutMs));
    curl_easy_setopt(c, CURLOPT_SERVER_RESPONSE_TIMEOUT, seconds);
    // Together with the low-speed time, a transfer that moves less than one byte a second for that
    // many seconds is aborted.
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, seconds);
    curl_easy_setopt(c, CURLOPT_TRANSFERTEXT, 0L); // image type
    const QByteArray caFile = QFile::encodeName(m_endpoint.caFile);
    if (m_endpoint.explicitTls)
        curl_easy_setopt(c, CURLOPT_USE_SSL, long(CURLUSESSL_ALL));
    if (!caFile.isEmpty())
        curl_easy_setopt(c, CURLOPT_CAINFO, caFile.constData());
    m_lastReply.clear();
    curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, keepReply);
    curl_easy_setopt(c, CURLOPT_HEADERDATA, &m_lastReply);
    Progress counters;
    counters.cancel = &m_cancel;
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, onProgress);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, &counters);
    setup(c);

    // The cancel flag is cleared before the transfer starts, so a cancel from an earlier request
    // does not abort this one.
    m_cancel = false;
    m_missingFile = false;
    std::atomic_bool finished{false};
    CURLcode rc = CURLE_OK;
    QEventLoop loop;
    QTimer poll;
    poll.setInterval(20);
    // The progress signal and the tick run on the caller's thread; the loop quits only on the
    // first poll after the worker sets finished, so a request takes at least one poll interval.
    connect(&poll, &QTimer::timeout, &loop, [&] {
        emit progress(counters.done, counters.total);
        if (onTick)
            onTick();
        if (finished)
            loop.quit();
    });
    poll.start();
    std::thread worker([&] {
        rc = curl_easy_perform(c);
        finished = true;
    });
    loop.exec();
    // The locals captured by reference (rc, counters, the error buffer) stay alive until the
    // worker has been joined.
    worker.join();
    // A last progress signal and tick after the join report the final counts and let list drain
    // what arrived after the last poll.
    emit progress(counters.done, counters.total);
    if (onTick)
        onTick();

    if (rc == CURLE_OK)
        return true;
    // A refusal is a kept reply beginning with 4 or 5; m_missingFile is set either from curl's own
    // not-found code or from such a reply naming a missing file or directory.
    const bool refused = m_lastReply.startsWith('4') || m_lastReply.startsWith('5');
    m_missingFile = rc == CURLE_REMOTE_FILE_NOT_FOUND ||
                    (refused && m_lastReply.contains("No such file or directory"));
    if (error) {
        // Error text precedence: a cancel, then the server's refusal line unless the request timed
        // out, then curl's error buffer, or its generic text for the code when the buffer is
        // empty.
        if (rc == CURLE_ABORTED_BY_CALLBACK)
            *error = QStringLiteral("İşlem iptal edildi.");
        else if (refused && rc != CURLE_OPERATION_TIMEDOUT)
            *error = QString::fromUtf8(m_lastReply);
        else
            *error = QString::fromUtf8(errorText[0] ? errorText : curl_easy_strerror(rc));
    }
    return false;
}

bool FtpSession::hostIsLocal(const QString& host)
{
    const QString name = splitHostPort(host).first;
    return name.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0 ||
           QHostAddress(name).isLoopback();
}

bool FtpSession::machineHasNetwork()
{
    const auto interfaces = QNetworkInterface::allInterfaces();
    // True when any interface other than loopback is up, running and has at least one address.
    return std::any_of(interfaces.begin(), interfaces.end(), [](const QNetworkInterface& i) {
        const auto flags = i.flags();
        return flags.testFlag(QNetworkInterface::IsUp) &&
               flags.testFlag(QNetworkInterface::IsRunning) &&
               !flags.testFlag(QNetworkInterface::IsLoopBack) && !i.addressEntries().isEmpty();
    });
}

bool FtpSession::hostAnswers(QString* error)
{
    const auto [host, port] = splitHostPort(m_endpoint.host);
    QTcpSocket socket;
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    connect(&socket, &QTcpSocket::connected, &loop, &QEventLoop::quit);
    connect(&socket, &QTcpSocket::errorOccurred, &loop, &QEventLoop::quit);
    connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    socket.connectToHost(host, port);
    timer.start(m_readTimeoutMs);
    // When connectToHost fails at once the socket is already unconnected and the loop is skipped;
    // otherwise the loop ends on connect, on error or at the timeout, whichever comes first.
    if (socket.state() != QAbstractSocket::UnconnectedState)
        loop.exec();
    if (socket.state() == QAbstractSocket::ConnectedState) {
        socket.abort();
        return true;
    }
    if (error)
        *error = socket.error() == QAbstractSocket::UnknownSocketError ? QStringLiteral("time-out")
                                                                       : socket.errorString();
    return false;
}

bool FtpSession::login(QString* error)
{
    // With no body requested, only the connection, login and directory change are made, so success
    // means the server accepted the credentials.
    return perform(
        urlFor(m_endpoint.host, QString(), true),
        [](CURL* c) { curl_easy_setopt(c, CURLOPT_NOBODY, 1L); }, error);
}

bool FtpSession::changeDir(const QString& remoteDir, QString* error)
{
    return perform(
        urlFor(m_endpoint.host, remoteDir, true),
        [](CURL* c) { curl_easy_setopt(c, CURLOPT_NOBODY, 1L); }, error);
}

bool FtpSession::download(const QString& remotePath, const QString& localFile, QString* error)
{
    FILE* file = openFile(localFile, "wb");
    if (!file) {
        if (error)
            *error = QStringLiteral("%1 yazılamıyor.").arg(localFile);
        return false;
    }
    const bool ok = perform(
        urlFor(m_endpoint.host, remotePath, false),
        [file](CURL* c) {
            curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, writeToFile);
            curl_easy_setopt(c, CURLOPT_WRITEDATA, file);
        },
        error);
    // A failed close can lose buffered bytes, so it fails the download even when the transfer
    // succeeded.
    const bool closed = fclose(file) == 0;
    if (ok && !closed && error)
        *error = QStringLiteral("%1 yazılamıyor.").arg(localFile);
    return ok && closed;
}

bool FtpSession::upload(const QString& localFile, const QString& remotePath, QString* error)
{
    FILE* file = openFile(localFile, "rb");
    if (!file) {
        if (error)
            *error = QStringLiteral("%1 okunamıyor.").arg(localFile);
        return false;
    }
    const qint64 size = QFile(localFile).size();
    const bool ok = perform(
        urlFor(m_endpoint.host, remotePath, false),
        [file, size](CURL* c) {
            curl_easy_setopt(c, CURLOPT_UPLOAD, 1L);
            curl_easy_setopt(c, CURLOPT_READFUNCTION, readFromFile);
            curl_easy_setopt(c, CURLOPT_READDATA, file);
            curl_easy_setopt(c, CURLOPT_INFILESIZE_LARGE, curl_off_t(size));
            // Remote directories missing on the path are created before the upload.
            curl_easy_setopt(c, CURLOPT_FTP_CREATE_MISSING_DIRS, long(CURLFTP_CREATE_DIR));
        },
        error);
    fclose(file);
    return ok;
}

bool FtpSession::list(const QString& remoteDir, QList<FtpEntry>* entries, QString* error)
{
    QList<FtpEntry> all;
    // Collects every chunk and hands the result over only on success, leaving entries unchanged on
    // failure.
    const bool ok = list(
        remoteDir, [&all](const QList<FtpEntry>& chunk) { all += chunk; }, error);
    if (ok)
        *entries = all;
    return ok;
}

bool FtpSession::list(const QString& remoteDir, const ListChunk& onChunk, QString* error)
{
    for (const bool mlsd : {true, false}) {
        ListingStream stream;
        // Whole lines that have arrived are parsed and handed on; a line
        // cut by the transfer waits for its end.
        auto drain = [&stream, &onChunk, mlsd](bool atEnd) {
            QByteArray lines;
            {
                QMutexLocker lock(&stream.lock);
                // Before the end, the cut falls just after the last newline, so a partly received
                // line stays in the buffer; at the end everything left is parsed.
                const qsizetype cut =
                    atEnd ? stream.pending.size() : stream.pending.lastIndexOf('\n') + 1;
                lines = stream.pending.left(cut);
                stream.pending.remove(0, cut);
            }
            const QList<FtpEntry> entries = parseListing(lines, mlsd);
            for (qsizetype at = 0; at < entries.size(); at += kListChunk)
                onChunk(entries.mid(at, kListChunk));
        };
        const bool ok = perform(
            urlFor(m_endpoint.host, remoteDir, true),
            [&stream, mlsd](CURL* c) {
                if (mlsd)
                    curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, "MLSD");
                curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, writeToStream);
                curl_easy_setopt(c, CURLOPT_WRITEDATA, &stream);
            },
            error, [&drain] { drain(false); });
        // The final drain takes the bytes still buffered after the last tick.
        if (ok) {
            drain(true);
            return true;
        }
        // Servers without MLSD answer 500/502; anything else is a real failure.
        if (!mlsd || !(m_lastReply.startsWith("500") || m_lastReply.startsWith("502")))
            return false;
    }
    return false;
}

bool FtpSession::commands(const QStringList& commands, QString* error)
{
    curl_slist* quote = nullptr;
    for (const QString& command : commands)
        quote = curl_slist_append(quote, command.toUtf8().constData());
    const bool ok = perform(
        urlFor(m_endpoint.host, QString(), true),
        [quote](CURL* c) {
            curl_easy_setopt(c, CURLOPT_NOBODY, 1L);
            curl_easy_setopt(c, CURLOPT_QUOTE, quote);
        },
        error);
    curl_slist_free_all(quote);
    return ok;
}

QList<FtpEntry> FtpSession::parseListing(const QByteArray& listing, bool mlsd)
{
    QList<FtpEntry> entries;
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    for (QByteArray raw : listing.split('\n')) {
        if (raw.endsWith('\r'))
            raw.chop(1);
        if (raw.isEmpty())
            continue;
        FtpEntry entry;
        if (mlsd) {
            const qsizetype space = raw.indexOf(' ');
            if (space < 0)
                continue;
            // In an MLSD line the facts come before the first space and the name after it, so a
            // name holding spaces stays whole.
            entry.name = QString::fromUtf8(raw.mid(space + 1));
            QByteArray type;
            for (const QByteArray& fact : raw.left(space).split(';')) {
                // Fact names are matched without regard to case, and the type value is lowered
                // before the comparisons below.
                if (fact.toLower().startsWith("type="))
                    type = fact.mid(5).toLower();
            }
            if (type == "dir")
                entry.isDir = true;
            else if (type != "file")
                continue; // cdir, pdir, links and devices
        } else {
            const QString line = QString::fromUtf8(raw);
            // Only lines starting with d (directory) or - (plain file) are kept; links, devices
            // and total lines are skipped.
            if (line.startsWith(QLatin1Char('d')))
                entry.isDir = true;
            else if (!line.startsWith(QLatin1Char('-')))
                continue;
            // permissions links owner group size month day time/year name
            const QStringList fields = line.split(blanks);
            if (fields.size() < 9)
                continue;
            qsizetype at = 0;
            // The end of the eighth field is found by searching each field forward from the end of
            // the previous one, so the name keeps its inner spaces: "-rw-r--r-- 1 u g 10 Jan 1
            // 12:00 my file.txt" gives "my file.txt".
            for (int i = 0; i < 8; ++i) {
                at = line.indexOf(fields.at(i), at) + fields.at(i).size();
            }
            entry.name = line.mid(at).trimmed();
        }
        // Entries for the directory itself and its parent are left out in both formats.
        if (entry.name.isEmpty() || entry.name == QLatin1String(".") ||
            entry.name == QLatin1String(".."))
            continue;
        entries << entry;
    }
    return entries;
}
