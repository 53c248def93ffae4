#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

// A CUPS scheduler of the test's own on a free port, with a raw queue on a
// backend of the test's own that stores what the scheduler hands it in a
// file, so the exact bytes a job delivers can be read. While it runs, the
// program's CUPS calls (and Qt's printer list) go to it.
class TestCups
{
public:
    // False with `error` when the scheduler or its first queue cannot be
    // set up (packages cups-daemon, cups-client).
    bool start(QString* error);
    ~TestCups();
    // One more capturing queue; false with `error` when lpadmin refuses.
    bool addQueue(const QString& name, QString* error);
    QString server() const { return QStringLiteral("127.0.0.1:%1").arg(m_port); }
    QString queue() const { return QStringLiteral("kjxraw"); }
    QString devicePath() const { return m_dir.path() + QStringLiteral("/device.prn"); }

private:
    bool runAdmin(const QStringList& arguments, QString* error);
    QTemporaryDir m_dir;
    QProcess m_cupsd;
    QString m_lpadmin;
    quint16 m_port = 0;
};
