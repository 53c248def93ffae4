#pragma once

#include <QByteArray>
#include <QList>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

class QProcess;

// Several copies of the running test program at once, for races between
// workstations: each copy's main() recognises its worker arguments.
struct WorkerCopy
{
    bool finished = false;
    int exitCode = -1;
    QByteArray output;
};

// Starts `count` copies (copy i with arguments(i)) together and waits up to
// `timeoutMs` for each. What a copy writes to its error channel goes to the
// test's own, so failures explain themselves.
QList<WorkerCopy> RunWorkerCopies(int count, const std::function<QStringList(int)>& arguments,
                                  int timeoutMs);

// Starts one copy with `arguments` and leaves it to the caller, for a test
// that talks to it or ends it at a chosen moment. Its error channel goes to
// the test's own.
std::unique_ptr<QProcess> StartWorkerCopy(const QStringList& arguments);

// Starts `count` copies that each call WaitForStart(signalFolder) first, and
// lets them all go at once when every one waits, so that their work
// overlaps. Their output after the start is the caller's to read.
std::vector<std::unique_ptr<QProcess>>
StartWorkerCopiesTogether(int count, const std::function<QStringList(int)>& arguments,
                          const QString& signalFolder, int timeoutMs);
// In a copy: reports that it is ready and waits for the start.
void WaitForStart(const QString& signalFolder);
