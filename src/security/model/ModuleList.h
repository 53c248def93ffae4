#pragma once

#include <QString>
#include <QStringList>

// Users.Cfg in the program folder: the captions of the forms opened while
// form-name collection mode was on, the list "Tüm Modülleri Ekle" offers.

// Form-name collection mode: "Sistem" / "Form Adı Kaydet Modu" (default "0").
bool FormNameCollectionMode();
// Appends a form caption to Users.Cfg while collection mode is on.
void RecordFormCaption(const QString& caption);
// The captions of Users.Cfg, in file order, blank lines left out. Raises
// the operator's text when the file is missing.
QStringList ReadModuleCaptions();
