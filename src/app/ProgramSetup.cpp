/*
 * Prepares the program folder. A first start, marked by a missing Database.Ini, creates the demo
 * SQLite database under DB and writes a simulated-line device entry into it; after that the folder
 * is installed.
 */
#include "ProgramSetup.h"

#include "ProgramFolder.h"
#include "SettingsStore.h"
#include "SqlScript.h"

#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QUuid>

namespace {

// A fresh installation watches the simulated line, so that a call can be
// shown with nothing else set up (the device list's position 1).
void selectSimulatedLine(const QString& databaseFile)
{
    // A random connection name keeps this short-lived connection apart from every other one. The
    // inner block destroys the handle before removeDatabase, which needs no copies left.
    const QString name = QUuid::createUuid().toString(QUuid::Id128);
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(databaseFile);
        if (db.open()) {
            QSqlQuery q(db);
            q.prepare(QStringLiteral("INSERT INTO CONFIG (PROGNAME,SECTIONSTR,KEYNAME,VALUESTR) "
                                     "VALUES ('',?,'Device Id','1')"));
            q.addBindValue(ComputerName() + QStringLiteral("-Tapi"));
            q.exec();
        }
    }
    QSqlDatabase::removeDatabase(name);
}

} // namespace

bool SetUpProgramFolder(QString* error)
{
    const QString root = ProgramFolder::path();
    const bool firstStart = !QFileInfo::exists(root + QStringLiteral("Database.Ini"));
    if (firstStart) {
        const QString demo =
            ProgramFolder::folder(QStringLiteral("DB")) + QStringLiteral("ORVANIX.db");
        // An existing demo file is kept as it is, so a rerun after an interrupted start neither
        // recreates nor refills it.
        if (!QFileInfo::exists(demo)) {
            if (!CreateDesktopDatabase(demo, true, error))
                return false;
            selectSimulatedLine(demo);
        }
    }
    return ProgramFolder::install(error);
}
