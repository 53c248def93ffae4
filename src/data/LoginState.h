#pragma once

#include <QString>

// Who works with the framework in this run. The login fills it; the access
// checks, the form openers and the standard forms read it. The phone itself
// never needs it.
struct LoginState
{
    QString userCode;   // USER.KODU
    QString rightsCode; // the user's GRUBU, or the user code without a group
    QString userName;   // USER.ADI
    // USER.SIFRESI as stored; kept for the password change and never logged
    // or shown.
    QString password;
    int level = 0;           // YETKISI of the rights code's row, 0 to 7
    QString jobTitle;        // USER.GOREVI
    QString allowedBranches; // USER.SKODU, comma-framed; empty: no limit
    QString userFolder;      // <program folder>/Users/<code>/
    bool loggedIn = false;
    // Switched on by the shared data module at start; tests and tools may
    // turn it off to open forms unchecked.
    bool rightsEnforced = true;
};

LoginState& Login();
