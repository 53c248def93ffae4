#include "DatabaseCheck.h"

#include "Logs.h"
#include "TOrvanixDB.h"
#include "UiServices.h"

#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <QUrl>
#include <QUuid>
#include <algorithm>
#include <sqlite3.h>

namespace {

QString desktopRemedy()
{
    return QStringLiteral("Restore the file from a backup, or point \"Veri Tabanı Dosyası\" in "
                          "section [XXX] of Database.Ini at a sound one.");
}

// What the program says of a desktop file SQLite found damaged.
QString damageText(const QString& file, const QStringList& findings)
{
    // A file that cannot be read for want of rights is no damaged file:
    // replacing it from a backup would lose a sound database.
    const QString unwritable = DesktopFileNotWritable(file);
    if (!unwritable.isEmpty())
        return unwritable + QStringLiteral(" The program cannot open it (%1).")
                                .arg(findings.join(QStringLiteral("; ")));
    return QStringLiteral("The desktop database file %1 is damaged (%2). %3")
        .arg(file, findings.join(QStringLiteral("; ")), desktopRemedy());
}

// Reads through `sql`, adding the engine's refusal or, with `rowsAreFindings`,
// every row but a lone "ok" to `findings`.
void readThrough(QSqlQuery& q, const QString& sql, bool rowsAreFindings, QStringList* findings)
{
    if (!q.exec(sql)) {
        *findings << q.lastError().text().trimmed();
        return;
    }
    QStringList rows;
    while (q.next())
        if (rowsAreFindings)
            rows << q.value(0).toString();
    if (q.lastError().isValid())
        *findings << q.lastError().text().trimmed();
    if (rowsAreFindings && rows != QStringList{QStringLiteral("ok")})
        *findings << rows;
}

QString quotedIdentifier(QString name)
{
    name.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + name + QLatin1Char('"');
}

} // namespace

QString DatabaseUnusable(TOrvanixDB& db, const QStringList& neededTables)
{
    const bool desktop = db.engine() == SqlEngine::SQLite;
    const QString name = db.database().databaseName();
    const QString what = desktop ? QStringLiteral("The desktop database file %1").arg(name)
                                 : QStringLiteral("The database %1").arg(name);
    const QString remedy =
        desktop ? desktopRemedy()
                : QStringLiteral("Point Database.Ini at the hotel's database, or create this "
                                 "one with the scripts in DB/.");
    const QStringList present = db.database().tables();
    const auto isPresent = [&](const QString& table) {
        return std::any_of(present.begin(), present.end(), [&](const QString& t) {
            return t.compare(table, Qt::CaseInsensitive) == 0;
        });
    };
    if (desktop) {
        // What opening needs, read at start-up speed whatever the file's
        // size: the header and the whole schema (a file cut short or
        // overwritten fails here), then the first rows of the tables the
        // program cannot work without. The rest of the file is checked
        // once the program is up (DesktopFileCheck).
        QSqlQuery q(db.database());
        QStringList findings;
        readThrough(q, QStringLiteral("SELECT type, name, tbl_name, sql FROM sqlite_master"), false,
                    &findings);
        for (const QString& table : neededTables)
            if (findings.isEmpty() && isPresent(table))
                readThrough(q,
                            QStringLiteral("SELECT * FROM %1 LIMIT 1").arg(quotedIdentifier(table)),
                            false, &findings);
        if (!findings.isEmpty())
            return damageText(name, findings);
    }
    QStringList missing;
    for (const QString& table : neededTables)
        if (!isPresent(table))
            missing << table;
    if (!missing.isEmpty())
        return QStringLiteral("%1 is not a KJX Phone database: it has no table %2. %3")
            .arg(what, missing.join(QStringLiteral(", ")), remedy);
    return {};
}

QString DesktopFileNotWritable(const QString& file)
{
    const QFileInfo info(file);
    const QString folder = info.absolutePath();
    QString what;
    if (!QFileInfo(folder).isWritable())
        what = QStringLiteral("its folder %1 is not writable").arg(folder);
    else if (info.exists() && !info.isWritable())
        what = QStringLiteral("the file is read-only");
    if (what.isEmpty())
        return {};
    return QStringLiteral("The desktop database file %1 cannot be written: %2, and calls cannot "
                          "be stored there. Give the program's user the right to write the file "
                          "and its folder; the file itself is not damaged.")
        .arg(file, what);
}

QString DesktopFileDamage(const QString& file, const std::function<void(sqlite3*)>& opened)
{
    // A file removed meanwhile is the connection's own guard's to report.
    if (!QFileInfo::exists(file))
        return {};
    const QString connection =
        QStringLiteral("filecheck_") + QUuid::createUuid().toString(QUuid::Id128);
    QStringList findings;
    bool interrupted = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        // Opened as an existing file only: a file removed meanwhile must not
        // come back empty under its name.
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI"));
        db.setDatabaseName(QUrl::fromLocalFile(file).toString(QUrl::FullyEncoded) +
                           QStringLiteral("?mode=rw"));
        if (db.open()) {
            sqlite3* handle = sqliteHandle(db);
            if (opened)
                opened(handle);
            QSqlQuery q(db);
            // Only reads: whatever happens, this connection writes nothing.
            q.exec(QStringLiteral("PRAGMA query_only=1"));
            // Every page once, without the index cross-checks of the full
            // integrity check; at most five findings.
            readThrough(q, QStringLiteral("PRAGMA quick_check(5)"), true, &findings);
            interrupted = q.lastError().nativeErrorCode() == QString::number(SQLITE_INTERRUPT);
            q.finish();
            if (opened)
                opened(nullptr);
            db.close();
        } else {
            findings << db.lastError().text().trimmed();
        }
    }
    QSqlDatabase::removeDatabase(connection);
    if (interrupted || findings.isEmpty())
        return {};
    return damageText(file, findings);
}

DesktopFileCheck::DesktopFileCheck(const QString& file, QObject* parent) : QObject(parent)
{
    m_thread = QThread::create([this, file] {
        if (m_stopping)
            return;
        const QString damage = DesktopFileDamage(file, [this](sqlite3* handle) {
            const std::lock_guard<std::mutex> lock(m_handleLock);
            m_handle = handle;
            if (handle && m_stopping)
                sqlite3_interrupt(handle);
        });
        m_damage = m_stopping ? QString() : damage;
    });
    connect(m_thread, &QThread::finished, this, [this] {
        if (!m_stopping)
            emit finished(m_damage);
    });
    m_thread->start(QThread::LowPriority);
}

DesktopFileCheck::~DesktopFileCheck()
{
    m_stopping = true;
    {
        const std::lock_guard<std::mutex> lock(m_handleLock);
        if (m_handle)
            sqlite3_interrupt(m_handle);
    }
    m_thread->wait();
    delete m_thread;
}

std::unique_ptr<DesktopFileCheck> StartDesktopFileCheck(TOrvanixDB& db)
{
    if (db.engine() != SqlEngine::SQLite || !db.isOpen())
        return nullptr;
    auto check = std::make_unique<DesktopFileCheck>(db.database().databaseName());
    QObject::connect(check.get(), &DesktopFileCheck::finished, [](const QString& damage) {
        if (damage.isEmpty())
            return;
        WriteErrorLog(damage);
        UiServices::instance().messageBox(UiServices::BoxKind::Warning, damage);
    });
    return check;
}
