#include "ProgramSetup.h"

#include "ProgramFolder.h"
#include "SqlScript.h"

#include <QFileInfo>

bool SetUpProgramFolder(QString* error)
{
    const QString root = ProgramFolder::path();
    const bool firstStart = !QFileInfo::exists(root + QStringLiteral("Database.Ini"));
    if (firstStart) {
        const QString demo =
            ProgramFolder::folder(QStringLiteral("DB")) + QStringLiteral("ORVANIX.db");
        if (!QFileInfo::exists(demo) && !CreateDesktopDatabase(demo, true, error))
            return false;
    }
    return ProgramFolder::install(error);
}
