#pragma once

#include <QDateTime>
#include <QFile>
#include <QList>
#include <QString>

// The calls of this workstation that are not known to be in TAPILOG, kept in
// a file beside the action files so that neither a database outage nor the
// end of the program (a crash, a kill, a shut-down) loses one.
//
// Each call is appended before anything else happens to it (the file then
// outlives the program, killed or not), synced to the disk as soon as the
// call is at risk (the database showed trouble, or a box is about to tell of
// one), and marked stored once its row is in the database. A call that is
// stored at once costs no sync of its own: its row's commit is the durable
// record. What is left unmarked is offered to the database again, oldest
// first; an entry carries the call's time and number so that a replay can
// tell whether its row did reach the database after all.
//
// The file is a list of lines, fields separated by tabs, texts
// percent-encoded: "CALL id time number extension", "GUEST id mid name" (the
// caller was identified) and "DONE id". A line cut short by a crash is
// ignored. Once no call waits and the file has grown past a limit, it is
// emptied (emptying it after every call would cost the disk a metadata
// write each time).
class CallJournal
{
public:
    struct Entry
    {
        qint64 id = 0;
        QDateTime when;
        QString number;
        QString extension;
        int mid = 0;
        QString guestName;
    };

    // Reads what an earlier run left in the file.
    explicit CallJournal(const QString& path);
    // "CallJournal.txt" in the program folder's "Actions".
    static QString defaultPath();

    QString path() const { return m_path; }

    // Appends a new call; false (with `error`) when the file cannot be
    // written. The entry waits in memory all the same.
    bool add(Entry& entry, QString* error = nullptr);
    // Puts what was appended on the disk; false (with `error`) on failure.
    bool sync(QString* error = nullptr);
    // The caller of a waiting call was identified.
    void setGuest(qint64 id, int mid, const QString& guestName);
    // The call's row is in the database.
    void markStored(qint64 id);

    // The calls waiting for the database, oldest first.
    const QList<Entry>& pending() const { return m_pending; }
    bool hasPending() const { return !m_pending.isEmpty(); }

private:
    void load();
    bool append(const QByteArray& line, QString* error);

    QString m_path;
    QFile m_file;
    QList<Entry> m_pending;
    qint64 m_nextId = 1;
    bool m_unsynced = false;
    // The file ends in a line a crash cut short.
    bool m_cutLine = false;
};
