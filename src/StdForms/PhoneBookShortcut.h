#pragma once

class QWidget;

// The phone book is a tool above the form engine: the standard and the
// classic form reach it through the class registry, by its class name.

// Ctrl+Shift+F11 anywhere in `form` opens the phone book.
void InstallPhoneBookShortcut(QWidget* form);
