/*
 * Sets up a private CUPS scheduler inside a temporary directory and drives it through lpadmin.
 * start writes a capture backend and both configuration files, starts cupsd in the foreground,
 * points this process's CUPS client calls at it with cupsSetServer, and then creates the default
 * queue, which also serves as the readiness check. start and addQueue both go through runAdmin,
 * which reaches the scheduler by host and port. Each queue's jobs land in a .prn file in that
 * directory: device.prn for the default queue, the queue's name plus .prn for queues from
 * addQueue.
 */
#include "TestCups.h"

#include "SippRunner.h"
#include "TestFiles.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QThread>

#include <cups/cups.h>
#include <sys/stat.h>

bool TestCups::start(QString* error)
{
    const QString cupsd = QStringLiteral("/usr/sbin/cupsd");
    m_lpadmin = QStandardPaths::findExecutable(QStringLiteral("lpadmin"));
    if (!QFile::exists(cupsd) || m_lpadmin.isEmpty()) {
        *error = QStringLiteral("cupsd or lpadmin missing (packages cups-daemon, cups-client)");
        return false;
    }
    const QString d = m_dir.path();
    // Spool, cache, state and backend folders all sit under the temporary directory, which the
    // configuration written below names as server root; bin/daemon links the system's CUPS helper
    // programs in.
    for (const char* sub : {"spool", "spool/tmp", "cache", "state", "ppd", "ssl", "bin/backend"})
        QDir(d).mkpath(QString::fromLatin1(sub));
    QFile::link(QStringLiteral("/usr/lib/cups/daemon"), d + QStringLiteral("/bin/daemon"));
    // Owner-only: the scheduler runs it as root, like the backends
    // that open devices.
    const QString backend = d + QStringLiteral("/bin/backend/capture");
    // Called without arguments, the backend lists its one device; for a job it copies the file
    // named by argument 6, or standard input when that is empty, to the path after "capture:" in
    // DEVICE_URI. Writing to .part and renaming means a test reading the device file never sees
    // half a job.
    WriteFileBytes(backend,
                   "#!/bin/sh\n"
                   "[ $# -eq 0 ] && { echo 'direct capture \"Unknown\" \"Capture\"'; exit 0; }\n"
                   "out=\"${DEVICE_URI#capture:}\"\n"
                   "if [ -n \"$6\" ]; then cat \"$6\"; else cat; fi > \"$out.part\" && "
                   "mv \"$out.part\" \"$out\"\n");
    ::chmod(QFile::encodeName(backend).constData(), 0700);
    m_port = SippRunner::freePort();
    WriteFileBytes(d + QStringLiteral("/cupsd.conf"),
                   QStringLiteral("Listen 127.0.0.1:%1\nLogLevel warn\nWebInterface No\n"
                                  "Browsing No\nDefaultAuthType None\n"
                                  "<Location />\nOrder allow,deny\nAllow all\n</Location>\n"
                                  "<Location /admin>\nOrder allow,deny\nAllow all\n</Location>\n"
                                  "<Policy default>\n<Limit All>\nOrder deny,allow\n</Limit>\n"
                                  "</Policy>\n")
                       .arg(m_port)
                       .toUtf8());
    WriteFileBytes(d + QStringLiteral("/cups-files.conf"),
                   QStringLiteral("ServerRoot %1\nServerBin %1/bin\nRequestRoot %1/spool\n"
                                  "TempDir %1/spool/tmp\nCacheDir %1/cache\nStateDir %1/state\n"
                                  "ErrorLog %1/error_log\nAccessLog %1/access_log\n"
                                  "PageLog %1/page_log\nSystemGroup root\nSandboxing Relaxed\n")
                       .arg(d)
                       .toUtf8());
    m_cupsd.setProcessChannelMode(QProcess::MergedChannels);
    m_cupsd.start(cupsd,
                  {QStringLiteral("-f"), QStringLiteral("-c"), d + QStringLiteral("/cupsd.conf"),
                   QStringLiteral("-s"), d + QStringLiteral("/cups-files.conf")});
    if (!m_cupsd.waitForStarted()) {
        *error = m_cupsd.errorString();
        return false;
    }
    // From here on this process's CUPS calls go to the test scheduler until the destructor resets
    // the server.
    cupsSetServer(qPrintable(server()));
    QDeadlineTimer deadline(20000);
    // cupsd needs a moment before it accepts requests, so lpadmin is retried every 200 ms for up
    // to 20 s; each failed attempt adds cupsd's output and its error_log to `error`. A scheduler
    // that has already exited ends the wait at once.
    while (!deadline.hasExpired()) {
        if (runAdmin({QStringLiteral("-p"), queue(), QStringLiteral("-E"), QStringLiteral("-v"),
                      QStringLiteral("capture:") + devicePath()},
                     error))
            return true;
        *error += QString::fromLocal8Bit(m_cupsd.readAll()) +
                  QString::fromLocal8Bit(ReadFileBytes(d + QStringLiteral("/error_log")));
        if (m_cupsd.state() != QProcess::Running)
            return false;
        QThread::msleep(200);
    }
    return false;
}

TestCups::~TestCups()
{
    if (m_cupsd.state() == QProcess::Running) {
        m_cupsd.terminate();
        // terminate asks cupsd to shut down; if it has not exited after 5 s it is killed.
        if (!m_cupsd.waitForFinished(5000))
            m_cupsd.kill();
    }
    cupsSetServer(nullptr);
}

bool TestCups::runAdmin(const QStringList& arguments, QString* error)
{
    QProcess admin;
    admin.start(m_lpadmin, QStringList{QStringLiteral("-h"), server()} + arguments);
    admin.waitForFinished();
    if (admin.exitStatus() == QProcess::NormalExit && admin.exitCode() == 0)
        return true;
    *error = QString::fromLocal8Bit(admin.readAllStandardError());
    return false;
}

bool TestCups::addQueue(const QString& name, QString* error)
{
    // With name "lab" the device URI is capture:<dir>/lab.prn, next to device.prn of the default
    // queue.
    return runAdmin({QStringLiteral("-p"), name, QStringLiteral("-E"), QStringLiteral("-v"),
                     QStringLiteral("capture:") + m_dir.path() + QLatin1Char('/') + name +
                         QStringLiteral(".prn")},
                    error);
}
