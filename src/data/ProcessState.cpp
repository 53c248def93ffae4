/*
 * Each accessor returns a reference into one static DataProcessState, built on first call, so all
 * callers share its members.
 */
#include "ProcessState.h"

DataProcessState& ProcessState()
{
    static DataProcessState state;
    return state;
}

StartupValues& Startup()
{
    return ProcessState().startup;
}

StartupHooks& StartupSteps()
{
    return ProcessState().startupSteps;
}

LogSwitches& Logging()
{
    return ProcessState().logging;
}

LoginState& Login()
{
    return ProcessState().login;
}

SharedReportState& SharedReport()
{
    return ProcessState().report;
}
