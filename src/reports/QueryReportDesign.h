#pragma once

#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringList>

class TDDSet;
class TField;

// The pieces of the query report designer that need no window: which
// statements it refuses or runs as queries, how a statement is prepared,
// the text template it lays out, and the report file it writes.

// "Bu tablolarla bu islemler yapilamaz" for a statement touching the users
// or the settings, or changing FOLYOISL; empty when the statement may run.
QString DesignerStatementRefusal(const QString& statement);
// "SELECT" begins within the first four characters or "TRANSFORM" within
// the first nine (letter case ignored); anything else is a command.
bool IsDesignerQuery(const QString& statement);
// Every "BUGUN" replaced by `todayLiteral`.
QString PrepareDesignerStatement(const QString& statement, const QString& todayLiteral);
// Why the rows of a result may not be edited in the grid: a statement over
// more than one table (joins, lists of tables, unions, groups) or a result
// whose table has no key would update rows other than the ones shown.
// Empty when editing is safe.
QString ResultEditRefusal(const QString& statement, const QStringList& keyFields);

// The field name of a detail placeholder with the type hint the text
// engine drops: ">" + name + ":N" for whole numbers and booleans, "$" +
// name + ":N" for other numbers, name + ":D" for dates and times.
QString MarkedFieldName(const QString& name, QMetaType::Type type);

// One visible grid column as the template takes it.
struct QueryTemplateColumn
{
    QString fieldName;
    QString caption;
    int widthPixels = 64;
    QMetaType::Type type = QMetaType::QString;
};
// The lines F3 appends: the heading (date, time and print-time on the
// right, the title line) and the caption, dash and detail lines of the
// columns wider than 7 pixels.
QStringList QueryTemplateLines(const QList<QueryTemplateColumn>& columns);

// The structure listing of a table (its name, the column heading and one
// line per field).
QStringList TableStructureLines(const QString& tableName, const QList<TField*>& fields);

// Writes the designer's text as a report file: code page 1254, CR LF after
// each line. Raises KjxError when a character has no byte in the code page
// or the file cannot be written.
void WriteQueryReportFile(const QString& path, const QString& text);
// The text of a report file (code page 1254, CR LF or LF).
QString ReadQueryReportFile(const QString& path);
