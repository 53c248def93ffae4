#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <functional>
#include <memory>

// One synchronous HTTP exchange on the UI thread, as the program's outside
// services (the exchange's call-centre, the translation service, the SMS
// gateway) expect: one request at a time, its answer awaited with a
// time-out so that a dead or slow server never freezes the window.
struct HttpRequest
{
    QUrl url;
    QByteArray method = "GET";
    // Sent as the request's body when not empty (also with GET, which the
    // SMS gateway expects).
    QByteArray body;
    QByteArray contentType;
    QByteArray accept;
    int timeoutMs = 5000;
    // While waiting, the window paints; user input is taken only when this
    // is set (a modal progress box with its cancel button is then the
    // caller's), and `cancelled` is asked now and then.
    bool acceptUserInput = false;
    std::function<bool()> cancelled;
};

struct HttpAnswer
{
    enum Failure
    {
        None,
        BadAddress,  // not an http/https address
        Unreachable, // no connection: the request never left
        Transport,   // dropped or unreadable after it was sent
        TimedOut,
        Cancelled,
        Status // the server answered, but not with a 2xx status
    };
    Failure failure = None;
    int status = 0;
    QByteArray body;
    QString errorText;
    bool ok() const { return failure == None; }
};

HttpAnswer HttpFetch(const HttpRequest& request);

// Layers above this one hold back their own events while a request waits
// (the telephone line keeps its call events until the answer is in, so a
// call handler never runs in the middle of another routine). The factory
// returns an object that holds for as long as it lives.
using HttpWaitHold = std::function<std::shared_ptr<void>()>;
void SetHttpWaitHold(HttpWaitHold hold);
