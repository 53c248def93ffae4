#pragma once

#include "LoginState.h"
#include "Logs.h"
#include "Messages.h"
#include "StartupSequence.h"

#include <QString>
#include <QStringList>

// What the caller of a banded report sets just before the run: the query
// dialog a readable summary of its conditions (" Koşullar : ..."), a data
// form its caption. The list runners clear both when they end.
struct SharedReportState
{
    QString conditions;
    QString title;
};

SharedReportState& SharedReport();

// The data subsystem's process-wide state, all in this one place: the
// values the shared data module's start-up sets, the steps higher layers
// lend it, the log switches, the interface language, the command line's
// database parameters and the program folder. The accessors the other
// parts call (Startup(), Logging(), InterfaceLanguage(), ...) read and
// write these members.
struct DataProcessState
{
    StartupValues startup;
    StartupHooks startupSteps;
    LogSwitches logging;
    LoginState login;
    SharedReportState report;
    // "tr" unless a login chose another language.
    QString interfaceLanguage = QStringLiteral("tr");
    // The translation messages pass through (installed by the translation
    // library; empty: shown as written), and the text of the message form
    // as it was given, for a later translation on the operator's request.
    MessageTranslator messageTranslator;
    QString messageFormText;
    // Database or desktop file, server, login, password.
    QStringList commandLine;
    // Resolved on first use; absolute, ending with "/".
    QString programFolder;
};

DataProcessState& ProcessState();
