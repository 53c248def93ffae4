#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class QObject;
class QWidget;
class TOrvanixDB;

// What runtime translation and the translation editors share: the setup
// connection, the way rows are read and written, and which kinds of
// component carry translatable texts.

// The setup connection, open; null on the desktop database or when it
// cannot be opened (reported, then retried after a minute).
TOrvanixDB* SetupConnection();

// The language code as LANGCODE holds it (upper case).
QString StoredLanguageCode(const QString& code);

// Widths of the LANGSENT and LANGSENTD columns.
constexpr int kLangNameWidth = 50;
constexpr int kLangSourceWidth = 255;
constexpr int kLangTranslationWidth = 500;

// The values of `columns` of the first row of `sql` on `db`. False when
// the statement failed (reported); `found` tells whether a row came back.
bool LookUpRow(TOrvanixDB* db, const QString& sql, const QStringList& columns, QStringList* values,
               bool* found);

// Runs an INSERT that another workstation may be running at the same
// moment; the unique keys let one in, and the row is then read back with
// `select`. False (reported) only when there is no row afterwards.
bool InsertOrReadWinner(TOrvanixDB* db, const QString& insert, const QString& select,
                        const QStringList& columns, QStringList* values);

// The INSERT of a LANGSENT row.
QString SourceInsertStatement(qint64 number, const QString& formName, const QString& compName,
                              const QString& text);
// The number of the LANGSENT row `findSource` finds, inserted (with the
// counter's next number) when there is none; empty when that failed
// (reported).
QString SourceRowId(TOrvanixDB* db, const QString& findSource, const QString& formName,
                    const QString& compName, const QString& text);

// The front-office form variants share one set of translations. The
// translation editors keep "FZUREDU3" apart (`keepThird`).
QString FoldedFormName(const QString& name, bool keepThird = false);

// Whether `form` is a standard list/edit form, whose texts may come from
// the shared base form "FSTDDEV".
bool IsStandardListForm(const QObject* form);

// The name a component's rows carry: its object name, or for a dataset
// field the dataset's name followed by the field name.
QString TranslatableName(QObject* component);

// The form's components in the order the form holds them (the form itself
// not included).
QList<QObject*> FormComponents(QObject* form);

// The texts of a component whose kind translation knows: a caption (a
// field's display label), and a list of items for the kinds that have
// one. False for any other component.
struct TranslatableTexts
{
    bool hasCaption = false;
    QString caption;
    bool hasItems = false;
    QStringList items;
};
bool ReadTranslatableTexts(QObject* component, TranslatableTexts* texts);

// A list of item texts as one text and back: items separated by ",",
// an item holding a space, a comma or a double quote wrapped in double
// quotes (a quote inside doubled). Splitting takes unquoted parts whole
// up to the next comma, so a typed list "Yes,No thanks" reads as two items.
QString JoinItemList(const QStringList& items);
QStringList SplitItemList(const QString& text);

// Whether the machine translation is switched on ("Sistem" / "Use Google
// Translation" reads "1").
bool MachineTranslationOn();

// One request to the translation web service at the address of the
// setting "Sistem" / "Google Translation Address": the translation of
// `text` from `fromCode` into `toCode`, or empty when the request failed or
// the answer held none.
QString RequestMachineTranslation(const QString& text, const QString& fromCode,
                                  const QString& toCode);

// Runs a command on `db`; false when it failed (reported).
bool RunSqlStatement(TOrvanixDB* db, const QString& sql);
