#include "WorkerCopies.h"

#include <QCoreApplication>
#include <QProcess>
#include <memory>
#include <vector>

std::unique_ptr<QProcess> StartWorkerCopy(const QStringList& arguments)
{
    auto p = std::make_unique<QProcess>();
    p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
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
        c.finished = p->waitForFinished(timeoutMs);
        c.exitCode = c.finished ? p->exitCode() : -1;
        c.output = p->readAllStandardOutput();
        copies << c;
    }
    return copies;
}
