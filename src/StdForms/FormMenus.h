#pragma once

#include <QString>

#include <functional>

class QWidget;

class QAction;
class QToolBar;
class QWidget;

namespace kjx::script {
class ScriptEngine;
}

// The script engine menu commands run on, shared by the whole program.
kjx::script::ScriptEngine* FormScriptEngine();

// Builds the form's TDMENU items (rows whose FORMADI is the form's name) on
// its menu bar, created when it has none, or on `toolBar`. An item whose
// caption is already there is reused, so loading again adds nothing twice.
// A row met again below itself (a USTMENU cycle) is not followed.
void LoadFormMenus(QWidget* form, QToolBar* toolBar = nullptr);
// The same after the rows changed: the items earlier loads built are taken
// out first, so a removed or moved row leaves no item behind.
void ReloadFormMenus(QWidget* form, QToolBar* toolBar = nullptr);

// The click of every built item: runs its KOMUT as a script. Items of the
// main window ask for the login first. A script that does not compile or
// raises is shown; nothing else happens.
void RunMenuCommand(QAction* item);

// Makes the framework's objects and functions known to `engine`.
void RegisterScriptBindings(kjx::script::ScriptEngine* engine);
// Bindings that higher parts of the program (reports, ...) add to every
// engine RegisterScriptBindings prepares; installed at program start.
void AddScriptBindings(std::function<void(kjx::script::ScriptEngine*)> registrar);

// Opens a registered form from a script: its FORMLAR class, or the
// standard form built from the registry row.
void FCSR(const QString& formName, int mode);

// Shows the login over the main window when nobody is logged in; true when
// somebody is afterwards. The security forms install it; without it a menu
// command of the main window runs only for a logged-in user.
extern std::function<bool(QWidget*)> loginPromptHook;
