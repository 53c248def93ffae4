#pragma once

#include <QList>
#include <QString>

class IniFile;
class QTableView;

// One column of a grid as its user left it.
struct ColumnState
{
    QString field;
    int width = 0;
    bool hidden = false;
    QString caption;
};

// A grid's columns in their shown order, and the column the list is
// grouped by.
struct ViewLayout
{
    QList<ColumnState> columns;
    QString groupField;
    bool isEmpty() const { return columns.isEmpty(); }
};

// Layout files of the standard form's grids: an ini file with one section
// per grid ("DBG", "RDBD", "DBD"). A section lists the fields in their
// shown order ("Kolonlar"), then one key per field holding
// "width,hidden,caption" (the caption last, so it may hold commas), and
// the grouping column ("Gruplama").
namespace ColumnLayout {

// Per user (settings "Formlar" / "Kolon Dizaynlari Kullaniciya Gore
// Degissin", default "1"): Tnm/<user folder>/<form>2.tnm, the folder made
// when missing; otherwise Tnm/<form>2.tnm. The user folder is the last
// part of the login's user folder; with none the shared file serves.
QString FilePath(const QString& formName);

// What the grid shows: its model's columns (FieldNameRole) in shown order.
ViewLayout Capture(const QTableView* view);
// Puts the columns the layout names in its order, widths, visibility and
// captions (a caption renames the field's display label). Columns the
// layout does not name keep their place after those it names; names the
// grid no longer has are skipped.
void Apply(QTableView* view, const ViewLayout& layout);

ViewLayout Read(const IniFile& ini, const QString& section);
// False with `error` when the file cannot be written.
bool Write(IniFile& ini, const QString& section, const ViewLayout& layout,
           QString* error = nullptr);

} // namespace ColumnLayout
