/*
 * Runs extra copies of the test executable as child processes and collects their results.
 * RunWorkerCopies starts every copy before waiting on any, so they run at the same time. For a
 * common start, each copy prints a ready line and polls for a start file; the parent creates that
 * file only after it has read a ready line from every copy.
 */
#include "WorkerCopies.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <memory>
#include <vector>

#include <cstdio>
#include <unistd.h>

namespace {

QString startSignal(const QString& folder)
{
    return folder + QStringLiteral("/start");
}

} // namespace

std::unique_ptr<QProcess> StartWorkerCopy(const QStringList& arguments)
{
    auto p = std::make_unique<QProcess>();
    p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // The child is this same executable, so its main() must tell from the arguments that it is a
    // worker.
    p->start(QCoreApplication::applicationFilePath(), arguments);
    return p;
}

QList<WorkerCopy> RunWorkerCopies(int count, const std::function<QStringList(int)>& arguments,
                                  int timeoutMs)
{
    std::vector<std::unique_ptr<QProcess>> processes;
    for (int i = 0; i < count; ++i)
        processes.push_back(StartWorkerCopy(arguments(i)));
    QList<WorkerCopy> copies;
    for (auto& p : processes) {
        WorkerCopy c;
        // Waits in start order. A copy still running after timeoutMs is reported unfinished, with
        // exit code -1.
        c.finished = p->waitForFinished(timeoutMs);
        c.exitCode = c.finished ? p->exitCode() : -1;
        c.output = p->readAllStandardOutput();
        copies << c;
    }
    return copies;
}

std::vector<std::unique_ptr<QProcess>>
StartWorkerCopiesTogether(int count, const std::function<QStringList(int)>& arguments,
                          const QString& signalFolder, int timeoutMs)
{
    std::vector<std::unique_ptr<QProcess>> copies;
    for (int i = 0; i < count; ++i)
        copies.push_back(StartWorkerCopy(arguments(i)));
    for (auto& c : copies) {
        // Reads until a whole line (the ready line from WaitForStart) is buffered or nothing
        // arrives within timeoutMs, then drops that line.
        while (!c->canReadLine() && c->waitForReadyRead(timeoutMs)) {
        }
        c->readLine();
    }
    // The empty file is the signal itself: the copies only test whether it exists.
    QFile start(startSignal(signalFolder));
    start.open(QIODevice::WriteOnly);
    return copies;
}

void WaitForStart(const QString& signalFolder)
{
    fputs("ready\n", stdout);
    fflush(stdout);
    const QByteArray start = QFile::encodeName(startSignal(signalFolder));
    while (::access(start.constData(), F_OK) != 0)
        ::usleep(50);
}
