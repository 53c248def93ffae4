#pragma once

#include "KjxError.h"

#include <QString>
#include <functional>

class TFSDM;

// The process-wide values the shared data module's creation handler sets
// and the other parts read. Defaults are the values in force before (or
// without) a start-up.
struct StartupValues
{
    QString InstanceName = QStringLiteral("ORVANIXSQL");
    QString reportFolderRPR = QStringLiteral("RPR");
    QString reportFolderFR3 = QStringLiteral("FR3");
    QString reportFolderFRF = QStringLiteral("FRF");
    // 0 screen I, 1 screen II, 2 Excel, 3 file, 4 design, 5 banded/XML,
    // 9 printer.
    int listOutputType = 0;
    QString networkUserName;
    QString hostName;
    // Absolute path of the user-defined report menu file in MNU/.
    QString menuFile;

    QString homeCurrencyCode = QStringLiteral("TL");
    QString mainCurrencyCode = QStringLiteral("TL");
    double mainCurrencyRate = 1;
    int moneyDecimals = 2;
    // True when the interface language is not Turkish.
    bool translationActive = false;

    QString stdSecondTitleLine;
    bool showSqlWithFilters = false;
    QString noPermissionMessage;
    QString stdRecordCount = QStringLiteral("1000");
    bool recordFormNames = false;
    bool trialBalanceByDifference = false;
    bool screenOutputReadOnly = true;
    bool tabbedWindowMode = true;

    // What the widget layer applies to the grid styles, the Excel exporter
    // and the component localizer.
    bool excelWhiteBackgrounds = false;
    bool rowStylesBold = false;
    bool rowFontSizeChanges = false;
    int rowFontSize = 9;
    bool contentStyleBold = false;
    // The Turkish texts of the standard controls (DB/Turkce.ini) when they
    // are to be loaded; empty otherwise.
    QString localizerFile;
    int localizerLocale = 0;
};

StartupValues& Startup();

// Steps that live in higher layers, registered at program start (see
// RegisterSetupStartupSteps in the set-up library). Unset steps are
// skipped.
struct StartupHooks
{
    // After the home currency code is read: seed DOVIZ, read the main
    // currency and its rate. Errors are ignored.
    std::function<void(StartupValues&)> currency;
    // Server engines only: create the setup database when it is missing.
    std::function<void()> ensureSetupDatabase;
    // The database selection the program shows when Database.Ini names no
    // usable database: true once a choice is written there. Unset (the
    // shell commands), such a configuration stops the start with its error.
    std::function<bool()> chooseDatabase;
};

// The operator ended the start (the database selection was cancelled):
// main() ends the program without a box.
class StartupCancelled : public StartupError
{
public:
    using StartupError::StartupError;
};
StartupHooks& StartupSteps();

// The creation handler of the shared data module, every step in order. An
// error inside it is shown in the application's default error box and the
// remaining steps are skipped.
void RunStartupSequence(TFSDM& fsdm);
