#pragma once

#include <QString>

class QObject;
class QWidget;

// Run-time translation of the interface. The interface is designed in
// Turkish; in another language forms are translated when shown and message
// texts on their way to the screen. The translations live in the setup
// database (LANGSENT: the Turkish texts, LANGSENTD: their translations per
// language), reached through FSDM->DBSetup; on the desktop database
// everything stays as designed.

// The translation of a message text (form and component name empty for a
// free message); the text itself when there is none. A text met for the
// first time in a language is recorded for the translators (with the
// machine translation when that is switched on).
QString TranslateText(const QString& text, const QString& formName = QString(),
                      const QString& compName = QString());

// Translates the captions, labels and item lists of one form into the
// language `languageCode`.
//
// Components are found by object name among the form's descendants; a
// dataset field (TField) is named as its dataset followed by the field name
// ("qMainADI"). Which classes take a caption or a list of items is decided
// in one table (Translation.cpp). A radio group is a QGroupBox holding
// QRadioButtons: its caption is the box's title and its items are the
// buttons in the order they were created. A grid (a QAbstractItemView)
// whose row has an empty translation gets the translated hint of its filter
// row and its empty-list text as the dynamic properties "filterRowHint" and
// "emptyText", which the grid shows.
void TranslateForm(QWidget* form, const QString& languageCode);

// The form and every control on it take the font `fontName` (for scripts
// such as Georgian that need their own font).
void ApplyLanguageFont(QWidget* form, const QString& fontName);

// The machine translation of a Turkish text into the language `targetCode`
// by the translation web service, or an empty text when it is switched off
// ("Sistem" / "Use Google Translation" not "1") or fails. The service's
// address is the setting "Sistem" / "Google Translation Address"; a request
// is given up after "Sistem" / "Google Translation Time-out (sn)" seconds.
QString TranslateByMachine(const QString& text, const QString& targetCode);

// The harvest of the translation editors, into the interface language:
// every translatable text of `form` (its caption, its components'
// captions, and the item lists of radio groups, combo boxes and tab
// controls as rows of CTYPE 1) gets a LANGSENT row and a LANGSENTD row.
// A component without a name or with the tag 7 is left out. Repeatable:
// rows found are used again, filled translations are kept, and an empty
// one gets a translation of the same text made elsewhere or the machine's
// suggestion. Raises KjxError "Lütfen Önce Bir Dil Seçiniz." when the
// interface language is Turkish or none.
void HarvestFormTexts(QWidget* form);
// The same for a data module (its fields and commands; no item rows).
void HarvestModuleTexts(QObject* module);

// Stores `translation` as the `languageCode` text of component `compName`
// on form `formName` (its source row made with `sourceText` when missing;
// a standard form also finds the base form's row). False when it could
// not be stored (reported).
bool StoreComponentTranslation(const QString& formName, bool acceptBaseForm,
                               const QString& compName, const QString& sourceText,
                               const QString& languageCode, const QString& translation);

// Makes every message of the message services pass through TranslateText.
// Called once at start, after the user-interface services are installed.
void InstallMessageTranslation();
