#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

class TDDSet;
class TField;

// Rows copied from a spreadsheet and pasted into a list: tab-separated
// cells, one row a line.
namespace ClipboardPaste {

// The longest cell taken, and the most cells of a heading and of a row;
// what lies beyond is left out.
constexpr int kMaxCell = 100;
constexpr int kMaxHeadings = 50;
constexpr int kMaxCells = 100;

// The lines of the copy, each split at tabs; blank lines are left out.
QList<QStringList> Split(const QString& text);

// A cell as `field` stores it: empty is NULL; numbers in Turkish
// ("1.234,56") or plain ("1234.56") writing; dates "dd.mm.yyyy" (also
// with "/" or "-", and a time "hh:mm[:ss]") or "yyyy-mm-dd"; yes/no as
// "1"/"0", "-1", "True"/"False", "Evet"/"Hayır". False when the cell
// holds no such value, or text longer than the field.
bool ValueFor(const TField* field, const QString& cell, QVariant* value);

// Appends the rows to `dataSet` in one transaction on its connection:
// with `headings` the first line names the fields (by name, else by
// display label), otherwise `columns` (field names in the order the list
// shows them) take the cells in turn. Every heading and every value is
// checked before the first row is stored; a refusal raises KjxError
// naming the line and the cell, and a failing post rolls every pasted row
// back. Gives the count stored.
int Append(TDDSet* dataSet, const QList<QStringList>& lines, bool headings,
           const QStringList& columns);

} // namespace ClipboardPaste
