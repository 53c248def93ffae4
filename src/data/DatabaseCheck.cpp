#include "DatabaseCheck.h"

#include "TOrvanixDB.h"

#include <QFileInfo>
#include <QSqlQuery>
#include <algorithm>

QString DatabaseUnusable(TOrvanixDB& db, const QStringList& neededTables)
{
    const bool desktop = db.engine() == SqlEngine::SQLite;
    const QString name = db.database().databaseName();
    const QString what = desktop ? QStringLiteral("The desktop database file %1").arg(name)
                                 : QStringLiteral("The database %1").arg(name);
    const QString remedy =
        desktop ? QStringLiteral("Restore the file from a backup, or point \"Veri Tabanı "
                                 "Dosyası\" in section [XXX] of Database.Ini at a sound one.")
                : QStringLiteral("Point Database.Ini at the hotel's database, or create this "
                                 "one with the scripts in DB/.");
    if (desktop) {
        // The quick check reads every page once, without the index
        // cross-checks of a full integrity check: enough to find a file cut
        // short or overwritten, at start-up speed.
        QSqlQuery q(db.database());
        QStringList findings;
        if (!q.exec(QStringLiteral("PRAGMA quick_check(5)")))
            findings << db.errorText(q.lastError());
        while (q.next())
            findings << q.value(0).toString();
        if (findings != QStringList{QStringLiteral("ok")}) {
            // A file that cannot be read for want of rights is no damaged
            // file: replacing it from a backup would lose a sound database.
            const QString unwritable = DesktopFileNotWritable(name);
            if (!unwritable.isEmpty())
                return unwritable + QStringLiteral(" The program cannot open it (%1).")
                                        .arg(findings.join(QStringLiteral("; ")));
            return QStringLiteral("%1 is damaged (%2). %3")
                .arg(what, findings.join(QStringLiteral("; ")), remedy);
        }
    }
    const QStringList present = db.database().tables();
    QStringList missing;
    for (const QString& table : neededTables) {
        const bool found = std::any_of(present.begin(), present.end(), [&](const QString& t) {
            return t.compare(table, Qt::CaseInsensitive) == 0;
        });
        if (!found)
            missing << table;
    }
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
