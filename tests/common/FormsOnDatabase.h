#pragma once

// The framework's main window on a fresh database with the shared module
// started: where the standard-form tests open their forms. Header only: the
// tests that include it link the forms library.

#include "DataFixture.h"
#include "FormOpeners.h"
#include "TopLevels.h"

#include <QMainWindow>
#include <memory>

inline bool StartFormsOnDatabase(SqlEngine engine, std::unique_ptr<DataFixture>& fx,
                                 std::unique_ptr<QMainWindow>& main)
{
    fx = std::make_unique<DataFixture>(engine);
    if (!fx->ok()) {
        qWarning("%s", qPrintable(fx->error()));
        return false;
    }
    fx->startSharedModule();
    main = std::make_unique<QMainWindow>();
    main->setObjectName(QStringLiteral("FMain"));
    SetFormsMainWindow(main.get());
    main->show();
    return true;
}

// Every window but the main one goes first (a form takes its own popups
// with it), then the main window and the database.
inline void EndFormsOnDatabase(std::unique_ptr<DataFixture>& fx, std::unique_ptr<QMainWindow>& main)
{
    DeleteTopLevelWidgetsExcept(main.get());
    SetFormsMainWindow(nullptr);
    main.reset();
    fx.reset();
}
