#pragma once

#include "RightsGrants.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

class QMenu;
class TDBCheckBox;
class TDBEdit;
class TDataSource;
class QTableView;
class QWidget;
class TDDSet;

// Makes the user, group and per-form rights editors known to the form
// openers and to the forms' rights key (Ctrl+Alt+Y, "Yetki Tanımları").
void RegisterRightsEditors();

// The record pages' editors: a line edit on `field` of `source`, and a
// check box on a 1/0 flag (named "CB" and the field).
TDBEdit* BoundEdit(QWidget* parent, TDataSource* source, const char* name, const char* field);
TDBCheckBox* BoundFlag(QWidget* parent, TDataSource* source, const char* field,
                       const QString& caption);

// The rights editors' shared row work on USERD datasets.
namespace RightsRows {

// LISTE … RAPOR, in the order the editors show them.
const QStringList& FieldNames();
// Gives the nine rights their captions ("Liste" … "Listele") and the
// holder's and form's columns theirs.
void LabelFields(TDDSet& rows);
// The current row gets all nine rights `granted` (edited when it is not
// being edited already), is posted, and the next row becomes current, so
// that repeated clicks walk down the list. With no rows `emptyMessage` is
// raised (empty: nothing happens).
void SetAllAndMoveOn(TDDSet& rows, bool granted, const QString& emptyMessage = QString());
// Asks, then gives every user (group) without a row for `caption` one
// with all rights and reads the list again. The number added, -1 when the
// operator said no.
int AddHolders(TDDSet& rows, const QString& caption, RightsHolders holders);
// Inverts boolean field `field` on the rows `recNos` (from 1), each row
// posted on its own.
void InvertOnRows(TDDSet& rows, const QString& field, const QList<int>& recNos);

// The per-form editors' rows: USERD by holder code, the holder's name
// looked up, new rows for the kept caption.
void SetUpEditorRows(TDDSet& rows);
// The per-form editors' commands ("Kullanıcıları Ekle" … "Kullanıcı
// Tanımları Formu") added to `menu`.
void AddEditorCommands(QMenu* menu, TDDSet& rows, QWidget* owner);
// Releasing the mouse on a right's cell while the grid has the focus
// selects the current row too and inverts that right on every selected
// row. `fieldOfColumn` names the field a grid column shows.
void InstallInverter(QTableView* grid, TDDSet& rows, std::function<QString(int)> fieldOfColumn);

} // namespace RightsRows
