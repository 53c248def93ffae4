/*
 * Runs sipp as a child process against a port of this process and reports its exit code. run
 * writes the injection rows to a temporary CSV file, then calls runOnce, which builds sipp's
 * command line with freshly probed local ports and turns the Qt event loop with QTest::qWait until
 * sipp ends, so code under test in the same thread can answer the calls. Negative codes mark
 * failures outside sipp itself: -100 when the CSV could not be written, -101 when sipp did not
 * start, -102 when it was killed after 40 s, and -103 when it did not exit normally.
 */
#include "SippRunner.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QUdpSocket>

namespace SippRunner {

namespace {
const QString kSipp = QStringLiteral("/usr/bin/sipp");
}

bool available()
{
    return QFile::exists(kSipp);
}

quint16 freePort()
{
    // Binding UDP to port 0 lets the system pick a port, which only counts if TCP can listen on
    // the same number too. Both sockets close at the end of each attempt, so the port is free only
    // at the moment of probing. After 20 failed attempts the result is 0.
    for (int attempt = 0; attempt < 20; ++attempt) {
        QUdpSocket udp;
        if (!udp.bind(QHostAddress::LocalHost, 0))
            continue;
        QTcpServer tcp;
        if (tcp.listen(QHostAddress::LocalHost, udp.localPort()))
            return udp.localPort();
    }
    return 0;
}

namespace {

int runOnce(const QString& workDir, const QString& injectionFile, quint16 port,
            const QString& scenarioName, int calls, int ratePerSecond,
            const QStringList& extraArguments, QString* output)
{
    QProcess sipp;
    sipp.setWorkingDirectory(workDir);
    sipp.setProcessChannelMode(QProcess::MergedChannels);
    // Every port sipp opens is chosen here, so that tests running side by
    // side never collide.
    QStringList arguments = {
        QStringLiteral("127.0.0.1:%1").arg(port),
        QStringLiteral("-sf"),
        qEnvironmentVariable("KJX_SOURCE_DIR") + QStringLiteral("/tests/line/sipp/") + scenarioName,
        QStringLiteral("-inf"),
        injectionFile,
        QStringLiteral("-s"),
        QStringLiteral("4060"),
        QStringLiteral("-i"),
        QStringLiteral("127.0.0.1"),
        QStringLiteral("-p"),
        QString::number(freePort()),
        QStringLiteral("-cp"),
        QString::number(freePort()),
        QStringLiteral("-mp"),
        QString::number(freePort()),
        QStringLiteral("-m"),
        QString::number(calls),
        QStringLiteral("-r"),
        QString::number(ratePerSecond),
        QStringLiteral("-l"),
        QString::number(calls),
        QStringLiteral("-timeout"),
        QStringLiteral("30"),
        QStringLiteral("-timeout_error"),
        QStringLiteral("-nostdin"),
    };
    if (!extraArguments.contains(QStringLiteral("-recv_timeout")))
        arguments << QStringLiteral("-recv_timeout") << QStringLiteral("8000");
    arguments += extraArguments;
    sipp.start(kSipp, arguments);
    if (!sipp.waitForStarted())
        return -101;
    // Polling with qWait instead of waitForFinished keeps events flowing in this process; the 40 s
    // deadline leaves room beyond the 30 s timeout handed to sipp.
    QDeadlineTimer deadline(40000);
    while (sipp.state() != QProcess::NotRunning && !deadline.hasExpired())
        QTest::qWait(10);
    if (sipp.state() != QProcess::NotRunning) {
        sipp.kill();
        sipp.waitForFinished();
        return -102;
    }
    *output = QString::fromUtf8(sipp.readAll());
    return sipp.exitStatus() == QProcess::NormalExit ? sipp.exitCode() : -103;
}

} // namespace

int run(quint16 port, const QString& scenarioName, const QStringList& rows, int calls,
        int ratePerSecond, const QStringList& extraArguments)
{
    QTemporaryDir dir;
    QFile injection(dir.path() + QStringLiteral("/calls.csv"));
    if (!injection.open(QIODevice::WriteOnly))
        return -100;
    // SEQUENTIAL on the first line makes sipp take the rows in the order given, one per call.
    injection.write("SEQUENTIAL\n");
    for (const QString& row : rows)
        injection.write(row.toUtf8() + '\n');
    injection.close();

    // A probed port may be taken by a test running beside this one before
    // sipp binds it: sipp then stops at once and runs again on new ports.
    for (int attempt = 0;; ++attempt) {
        QString output;
        const int code = runOnce(dir.path(), injection.fileName(), port, scenarioName, calls,
                                 ratePerSecond, extraArguments, &output);
        // Attempts 0 to 2 may retry, so sipp runs at most four times; any other failure, or a port
        // clash on the last attempt, is returned at once.
        if (code != 0 && attempt < 3 && output.contains(QLatin1String("Address already in use")))
            continue;
        if (code != 0)
            qWarning().noquote() << "sipp:" << code << output.right(3000);
        return code;
    }
}

} // namespace SippRunner
