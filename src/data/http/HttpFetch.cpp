/*
 * Performs one blocking HTTP exchange by running a local event loop until the reply finishes, then
 * sorts the outcome into the failure kinds of HttpAnswer. A process-wide hold factory, set by
 * SetHttpWaitHold, is called once the request is sent; the object it returns lives until HttpFetch
 * returns, so layers above can hold back their own events for the whole wait. When the request
 * carries a cancel callback, a 50 ms timer asks it during the wait and aborts the reply.
 */
#include "HttpFetch.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

namespace {

HttpWaitHold& waitHold()
{
    static HttpWaitHold hold;
    return hold;
}

bool isWebAddress(const QUrl& url)
{
    return url.isValid() && !url.host().isEmpty() &&
           (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"));
}

} // namespace

void SetHttpWaitHold(HttpWaitHold hold)
{
    waitHold() = std::move(hold);
}

HttpAnswer HttpFetch(const HttpRequest& request)
{
    HttpAnswer answer;
    if (!isWebAddress(request.url)) {
        answer.failure = HttpAnswer::BadAddress;
        answer.errorText = QStringLiteral("Geçersiz adres: ") + request.url.toString();
        return answer;
    }
    QNetworkAccessManager manager;
    QNetworkRequest r(request.url);
    // A zero or negative time-out falls back to 5000 ms. Qt applies it to a stalled transfer, and
    // that error is mapped to TimedOut below.
    r.setTransferTimeout(request.timeoutMs > 0 ? request.timeoutMs : 5000);
    if (!request.contentType.isEmpty())
        r.setHeader(QNetworkRequest::ContentTypeHeader, request.contentType);
    if (!request.accept.isEmpty())
        r.setRawHeader("Accept", request.accept);
    // Only a GET without a body goes through get(). Any other request, including a GET with a
    // body, goes through sendCustomRequest so that the body is sent.
    QNetworkReply* reply = request.body.isEmpty() && request.method == "GET"
                               ? manager.get(r)
                               : manager.sendCustomRequest(r, request.method, request.body);
    // The hold is taken after the request is issued and is released only at return, so it also
    // covers reading and deleting the reply.
    const std::shared_ptr<void> hold = waitHold() ? waitHold()() : nullptr;
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    bool cancelled = false;
    QTimer poll;
    if (request.cancelled) {
        // A reply that has already finished is not aborted, so a late cancel cannot turn a
        // completed answer into Cancelled. The flag is set before abort() because abort emits
        // finished, which ends the loop.
        QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
            if (!reply->isFinished() && request.cancelled()) {
                cancelled = true;
                reply->abort();
            }
        });
        poll.start(50);
    }
    // The loop is entered only for an unfinished reply: if finished was already emitted, nothing
    // would ever quit the loop.
    if (!reply->isFinished())
        loop.exec(request.acceptUserInput ? QEventLoop::AllEvents
                                          : QEventLoop::ExcludeUserInputEvents);
    poll.stop();
    answer.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (reply->isOpen())
        answer.body = reply->readAll();
    const auto error = reply->error();
    answer.errorText = reply->errorString();
    delete reply;
    // Order matters here. abort() also yields OperationCanceledError, so the cancel flag is
    // checked first. A non-2xx status outranks the transport error Qt reports with it: a 404
    // becomes Status, not Transport.
    if (cancelled)
        answer.failure = HttpAnswer::Cancelled;
    else if (error == QNetworkReply::OperationCanceledError || error == QNetworkReply::TimeoutError)
        answer.failure = HttpAnswer::TimedOut;
    else if (answer.status != 0 && (answer.status < 200 || answer.status > 299))
        answer.failure = HttpAnswer::Status;
    else if (error == QNetworkReply::ConnectionRefusedError ||
             error == QNetworkReply::HostNotFoundError ||
             error == QNetworkReply::ProxyConnectionRefusedError ||
             error == QNetworkReply::ProxyNotFoundError ||
             error == QNetworkReply::UnknownNetworkError)
        answer.failure = HttpAnswer::Unreachable;
    else if (error != QNetworkReply::NoError)
        answer.failure = HttpAnswer::Transport;
    // Successful answers carry no error text. A Status failure without Qt text gets, for example,
    // "HTTP 503".
    if (answer.ok())
        answer.errorText.clear();
    else if (answer.failure == HttpAnswer::Status && answer.errorText.isEmpty())
        answer.errorText = QStringLiteral("HTTP %1").arg(answer.status);
    return answer;
}
