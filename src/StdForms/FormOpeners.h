#pragma once

#include <QPointer>
#include <QString>

#include "ModuleList.h"

// Removes the tab of the form named `formName` from the main window's tab
// host (tabbed mode only). Every framework form calls it when it closes.
void CloseFormTab(const QString& formName);

#include <functional>

class QMainWindow;
class QTabBar;
class QWidget;
class TDDSet;

// Builds a new instance of one framework form class (a top-level window,
// owned by nobody until it is opened).
using FormFactory = std::function<QWidget*()>;

// Makes a form class known by its class name ("TFSifreD"), so that the
// openers and the scripts' FCSR can create it from a name.
void RegisterFormClass(const QString& className, FormFactory factory);
bool IsFormClassRegistered(const QString& className);
// A new instance of a registered class, named after its component name
// (the class name without its leading letter). Throws KjxError naming the
// class when nothing is registered under that name.
QWidget* CreateFormOfClass(const QString& className);
// "TFUser" gives "FUser".
QString FormComponentName(const QString& className);

// --- what the openers tell the forms -------------------------------------
//
// The openers talk to forms through dynamic properties, so that any form
// class (and the standard forms that read them) can take part:
//   "OpenMode"  int   page to show: 0 list, 1 record, 2 detail (|mode|);
//                     set only on forms with a child named "PC"
//   "IsModal"   bool  standard forms: run modally (or tabbed mode is off)
//   "IsPicker"  bool  the form was opened as a record picker; its "Seç"
//                     ends the modal run with kPickedResult
//   "MainDataSet" QObject*  the form's main dataset (the list grid's); a
//                     form without it uses its first child TDDSet
// A form that is not a QDialog ends a modal run by closing; its property
// "ModalResult" (int) is the result then.
constexpr int kPickedResult = 99;

// Open modes.
enum FormOpenMode
{
    OpenList = 0,
    OpenRecord = 1,
    OpenDetail = 2,
    OpenNewRecord = -1
};

// --- process-wide state ---------------------------------------------------

// Tabbed mode: "Sistem" / "MDI Sistem Std Olarak Aktif" (default "1").
bool TabbedMode();
// " (SUBEID=0<branch> OR SUBEID IS NULL OR SUBEID=0) " for a user with a
// branch, " 1=1 " otherwise; rewritten by every general open.
QString BranchFilterText();
// The branch filter text for a branch id (empty: no branch).
QString BranchFilterFor(const QString& branchId);
// The first field of the record chosen in a picker; cleared by every open.
QString PickedValue();
void SetPickedValue(const QString& value);
// The first word of the name given to OpenFormByName.
QString RequestedFormName();

// The refusal texts (replaced whole by "Sistem" / "Ozel Yetkiniz Yok Mesajı"
// when that is set).
QString OpenFormRefusal(const QString& rightsCode, const QString& caption);
// A form that only users from some rights level on may open (the user and
// group editors) carries that level in this property; every opener checks
// it, whatever the per-form rights say.
inline constexpr char kMinimumLevelProperty[] = "MinimumLevel";
// Why the logged-in user may not open `form` at all; empty when allowed.
QString LevelRefusal(const QWidget* form);
QString PickerRefusal(const QString& rightsCode, const QString& caption);
QString OpenByNameRefusal(const QString& formName);

// --- the main window and its tab host ------------------------------------

// The window the tab host PCForms lives on (the phone window).
void SetFormsMainWindow(QMainWindow* window);
QMainWindow* FormsMainWindow();
// The tab host, created on the main window when missing (null without a
// main window). Each tab's data is its form's name, its text the caption.
QTabBar* FormTabHost(bool create = true);
// The open framework form of that name (tabbed forms the openers keep).
QWidget* FindOpenForm(const QString& formName);

// --- the openers ----------------------------------------------------------

// The general opener. `formRef` (optional) is the caller's form variable:
// the instance while it is open, null after a modal run. `filter` is an SQL
// condition or empty. Returns the modal result of a modal run, 0 when
// refused. Throws KjxError for an unknown class.
int OpenForm(const QString& className, QPointer<QWidget>* formRef, int mode, bool modal,
             const QString& filter);
// Opens a standard form built from its FORMLAR row only (always tabbed).
void OpenFormByName(const QString& formName, int mode, bool keepRecordPage);
// Modal record picker: kPickedResult when a record was chosen (PickedValue()
// then holds its first field).
int OpenPickerForm(const QString& className, QPointer<QWidget>* formRef, const QString& filter);
// Modal dialog on page `pageIndex` of its "PC" pages; the modal result.
int OpenDialogForm(const QString& className, QPointer<QWidget>* formRef, int pageIndex);

// The one-time upgrade of an older FORMLAR ("Guncelleme" / "Formlar Tablosu
// Yenilendi"), run when the first standard form is created (server engines;
// the desktop database is always made with the current table).
void UpgradeFormRegistryOnce();

// Opens the log viewer on the rows of one record of one table.
void ShowRecordHistory(const QString& tableName, const QString& recordKey);
