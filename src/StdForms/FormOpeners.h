#pragma once

#include <QString>

// Appends a form caption to Users.Cfg in the program folder while form-name
// collection mode is on (the list the rights editor offers).
void RecordFormCaption(const QString& caption);

// Removes the tab of the form named `formName` from the main window's tab
// host (tabbed mode only). Every framework form calls it when it closes.
void CloseFormTab(const QString& formName);
