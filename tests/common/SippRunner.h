#pragma once

#include <QString>
#include <QStringList>

// sipp (package sip-tester) as the calling party of a test: runs one
// scenario from tests/line/sipp against 127.0.0.1:port with injection rows
// ("field0;field1"), turning the Qt event loop while it runs.
namespace SippRunner {

bool available();
// A loopback port free for both UDP and TCP.
quint16 freePort();
// sipp's exit code (0: every expected message arrived), or a negative value
// when it could not be run or did not finish in time. `extraArguments` go
// after the standard ones (a "-recv_timeout" there replaces the default).
int run(quint16 port, const QString& scenarioName, const QStringList& rows, int calls = 1,
        int ratePerSecond = 10, const QStringList& extraArguments = {});

} // namespace SippRunner
