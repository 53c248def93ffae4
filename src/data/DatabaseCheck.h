#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

class QThread;
class TOrvanixDB;
struct sqlite3;

// Why the open database on `db` cannot serve the program, or empty when it
// can: a desktop file whose header, schema or needed tables cannot be read
// (damaged, cut short, not a database at all), or a table of
// `neededTables` that is missing. The text names the database and says
// what to do. It reads what opening needs, not the whole file: that is
// DesktopFileDamage's work, done once the program is up.
QString DatabaseUnusable(TOrvanixDB& db, const QStringList& neededTables);

// Why the desktop database file cannot be written (the file or its folder is
// not writable), or empty when it can. SQLite needs to write beside the file
// too (its journal).
QString DesktopFileNotWritable(const QString& file);

// Reads the whole desktop database file for damage (SQLite's quick check
// of every page) on a connection of its own; the text of the damage found,
// or empty. Any thread may call it; it takes as long as the file is large.
// `opened` is told the connection's handle once it is open (and null
// before it closes), so that another thread can interrupt the check.
QString DesktopFileDamage(const QString& file, const std::function<void(sqlite3*)>& opened = {});

// DesktopFileDamage on a worker thread. finished() comes on the thread
// that made the object, with the damage found (empty: none). Destroying the
// object stops a check still running and waits for its thread.
class DesktopFileCheck : public QObject
{
    Q_OBJECT

public:
    explicit DesktopFileCheck(const QString& file, QObject* parent = nullptr);
    ~DesktopFileCheck() override;

signals:
    void finished(const QString& damage);

private:
    QThread* m_thread = nullptr;
    std::mutex m_handleLock;
    sqlite3* m_handle = nullptr;
    std::atomic<bool> m_stopping{false};
    QString m_damage;
};

// Checks the main connection's desktop file in the background, when it is
// one, and reports damage found as a warning and in the error log. Null for
// the server engines.
std::unique_ptr<DesktopFileCheck> StartDesktopFileCheck(TOrvanixDB& db);
