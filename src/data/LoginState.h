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
    // The caption of the form whose rights the per-form rights editor
    // edits (kept when the editor is opened for a form).
    QString rightsFormCaption;
    // Language of the login (USER.DIL normalised, "tr" for Turkish) and
    // whether it is not Turkish.
    QString languageCode = QStringLiteral("tr");
    bool nonTurkish = false;
    // The current branch (cleared at login) and the opener's branch filter.
    int branchId = 0;
    QString branchCode;
    QString branchName;
    QString branchFilter = QStringLiteral("1=1");
    // The connection's database name when the user logged in.
    QString databaseName;
};

LoginState& Login();
