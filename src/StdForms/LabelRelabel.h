#pragma once

#include <QString>

class QLabel;
class QObject;
class QWidget;

// The width of FORMLAR.ETIKETLER.
constexpr int kLabelsWidth = 255;

// FORMLAR.ETIKETLER with the entry of component `name` ("name=text;")
// replaced by one holding `text`: entries of other components, also ones
// whose names end in `name`, are kept as they were; ";" is taken out of
// the text, which would end the entry. Raises KjxError when the result
// would not fit the column.
QString ReplaceLabelEntry(const QString& labels, const QString& name, const QString& text);

// A double click on a label of `form`. In another language than Turkish
// (and while "Language" / "Etikete DblClick Ile Translation Gir" reads "1")
// the user types the label's translation, stored for the form at once;
// in Turkish the user gives the label a new text, kept in the form's
// FORMLAR row for everyone. A label without a name is left alone.
void RelabelLabel(QWidget* form, QLabel* label);

// Makes every label of `form` not hooked yet send its events to `filter`,
// which relabels on a double click.
void HookLabelDoubleClicks(QWidget* form, QObject* filter);
