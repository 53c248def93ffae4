#pragma once

#include "Rights.h"

#include <QList>
#include <QString>

class TDDSet;

// What the list forms do to the rows of a dataset, shared by the standard
// and the classic form.

// Asks "n Adet Seçili Kayıt Silinecektir. Emin misiniz ? " for the chosen
// rows (0-based; one or none chosen means the current row) and deletes them
// from the last up, so the rows still to go keep their positions. False when
// nothing was deleted.
bool DeleteChosenRows(TDDSet* dataSet, QList<int> chosen);

// Inserts a copy of the current row: every value but nulls, read-only fields
// and those TFStdDev::SkipWhenCopying leaves out. False when there is no row.
bool CopyCurrentRow(TDDSet* dataSet);

// The logged-in user's rights on the form of that caption: all while rights
// are not enforced; listing is always allowed once the form is open.
ActionRights ListFormRights(const QString& caption);

// A list form's datasets at closing: the master's pending change posted
// ("… : Form Kapanacaktır ! Kayıt Yapılamadı." and given up when refused),
// both datasets closed ("… : Table Kapatılamıyor" when the detail will not),
// and the status text cleared.
void CloseFormDataSets(TDDSet* master, TDDSet* detail, bool postPending);

// What a list form opened to pick a row hands back: the current row's first
// field, empty when there is none.
QString PickedValue(const TDDSet* dataSet);

// Shift+Ctrl+F12 of the list forms: the desktop's calculator ($KJX_CALCULATOR,
// else the first of the usual ones found). Raises KjxError when none starts.
void StartCalculator();
// Shift+Ctrl+F11 of the list forms: the phone book as a dialog, once a
// phone book form is part of the program.
void OpenPhoneBook();
