#pragma once

class QWidget;

// The framework's forms need a logged-in user; the phone does not. Shows
// the login over `mainWindow` when nobody is logged in yet. True when a
// user is logged in afterwards; cancelling returns false and the program
// goes on.
bool EnsureLoggedIn(QWidget* mainWindow);
