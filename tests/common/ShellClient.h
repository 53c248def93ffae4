#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

// The program started as a shell client on a program folder, without a
// display, as cron starts it.
struct ShellClientRun
{
    // The exit status; -1 when it did not end in time.
    int status = -1;
    QString err;
};

inline ShellClientRun RunShellClient(const QString& programFolder, const QStringList& arguments,
                                     int timeoutMs = 120000)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("KJX_HOME"), programFolder);
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    p.setProcessEnvironment(env);
    p.start(qEnvironmentVariable("KJX_BINARY_DIR") + QStringLiteral("/kjxphone"), arguments);
    ShellClientRun run;
    if (p.waitForFinished(timeoutMs))
        run.status = p.exitCode();
    run.err = QString::fromLocal8Bit(p.readAllStandardError());
    return run;
}
