#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>

class TDDSet;

// Plain-text report templates (folder "Tsr" of the program folder, code
// page 1254): lines copied with bracketed placeholders filled to their
// exact width, one line repeated for every row of a dataset with group and
// sub-group headers and totals, printer control codes written as
// three-digit byte values, and an optional SQL line that fetches the rows.

// What an expansion needs beyond its datasets. Empty members are taken
// from the running program (the program folder, the login, the start-up
// values, the settings); tests and the command line set them directly.
struct TextReportContext
{
    // Folder of the templates; empty: program folder + "Tsr/".
    QString templateFolder;
    // Conditions of the last report run (shown above list columns).
    QString reportConditions;
    // The query dialog's filter condition, built by the dialog with every
    // value quoted; inserted after each "WHERE " of a template's SQL line.
    QString queryFilter;
    // Asked once when a detail line names a field the rows do not have;
    // false ends the output. Unset: the operator is asked.
    std::function<bool(const QString& question)> askContinue;
    // Establishment title lines; unset: the values read at start-up.
    std::function<QString()> title1;
};

struct TextReport
{
    QStringList lines;
    // The two lines right above the (last) detail line: repeated on every
    // page of a raw printer job.
    QString header1;
    QString header2;
    // The rows of the detail lines: the list dataset, or the shared query
    // a SQL line of the template filled (null without either).
    TDDSet* rows = nullptr;
};

// Expands Tsr/NAME. The header dataset supplies fields of ordinary lines,
// the list dataset the rows of detail lines; a template's SQL line
// replaces the list dataset with the shared query it fills. Raises
// KjxError with a text naming the file (and line) on failure.
TextReport ExpandTextTemplate(const QString& templateName, TDDSet* headerData, TDDSet* listData,
                              const TextReportContext& context = {});

// The lines of Tsr/NAME (folder `templateFolder`, empty: the program
// folder's), as ExpandTextTemplate reads them; the same errors.
QStringList ReadTextTemplateLines(const QString& templateName,
                                  const QString& templateFolder = QString());

// One column of a grid as MakeGridTemplate reads it.
struct GridTemplateColumn
{
    QString fieldName;
    QString caption;
    int widthPixels = 64;
};

// Writes Tsr/NAME (folder `templateFolder`, empty: the program folder's)
// as a list of the grid's columns under the standard heading, unless it
// already exists. Numbers are right-aligned. False (with `error`) when the
// file cannot be written.
bool MakeGridTemplate(const QList<GridTemplateColumn>& columns, TDDSet* data,
                      const QString& templateName, const QString& title,
                      const QString& templateFolder = {}, QString* error = nullptr);

// The page header lines of the last expansion.
QString LastPageHeader1();
QString LastPageHeader2();

// Lines as the family's text files hold them: code page 1254, CR LF after
// each line. Raises KjxError naming `what` and the line when a character
// has no byte in the code page.
QByteArray EncodeTextLines(const QStringList& lines, const QString& what);
// The lines of code page 1254 bytes (CR LF or LF line ends).
QStringList DecodeTextLines(const QByteArray& bytes);
