#pragma once

#include <QString>

// Appends a form caption to Users.Cfg in the program folder while form-name
// collection mode is on (the list the rights editor offers).
void RecordFormCaption(const QString& caption);

// Removes the tab of the form named `formName` from the main window's tab
// host (tabbed mode only). Every framework form calls it when it closes.
void CloseFormTab(const QString& formName);

#include <functional>

class QWidget;

// Builds a new instance of one framework form class (a top-level window,
// owned by nobody until it is opened).
using FormFactory = std::function<QWidget*()>;

// Makes a form class known by its class name ("TFSifreD"), so that the
// openers and the scripts' FCSR can create it from a name.
void RegisterFormClass(const QString& className, FormFactory factory);
