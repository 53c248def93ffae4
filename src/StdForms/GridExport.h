#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

class TDDSet;

// Lists sent to a spreadsheet (.xlsx) or a semicolon-separated text file:
// a small header block (product line, hotel code, date, time, title) above
// the column captions and the rows, in the program folder's "EXPORT".

// One exported column: a field of the dataset under a caption.
struct ExportColumn
{
    int fieldIndex = -1;
    QString caption;
};

// The dataset's visible fields in field order, each under its display label.
QList<ExportColumn> VisibleExportColumns(const TDDSet* data);

// What the header block says; empty members are taken from the running
// program (today, now, the hotel code).
struct ExportHeader
{
    QString title;
    QString sheetName;
    QString hotelCode;
    QDateTime stamp;
    // Plain white header and caption cells ("Excelde Background Renkleri
    // Kullan" other than "1").
    bool whiteBackgrounds = false;
};

// The usual spreadsheet column letters: 1 "A" ... 26 "Z", 27 "AA" ... 702
// "ZZ"; 0 or less gives "A", 703 and above "ZZ".
QString ExcelColumnLetter(int number);

// A title made usable as a file and sheet name: every character of
// ,\/*[]?():"' removed, the first 30 characters kept.
QString CleanExportName(const QString& title);

// Excel holds at most this many characters in a cell; longer texts are
// cut and end with kCutMark.
constexpr int kMaxCellText = 32767;
extern const QString kCutMark;

// Writes the workbook: header rows 1-3, captions in row 4, one row per
// record of the dataset from its first to its last (the current record
// stays where it was). Numbers are written as numbers, dates as dates,
// booleans as booleans, everything else as text. Rows are streamed to the
// file, so the sheet is never held in memory. Raises KjxError before
// anything is written when the rows do not fit on a sheet, and when the
// file cannot be written.
void WriteXlsxList(const QString& path, TDDSet* data, const QList<ExportColumn>& columns,
                   const ExportHeader& header);

// The list export: EXPORT/<cleaned title>.xlsx (or the CSV file when
// "Excel" / "CSV formatinda kaydet" is "1"), opened with its program
// unless "Exceli acmadan kaydet" is "1". Empty columns: the visible fields.
// Gives the written file.
QString ExportDataSetToExcel(TDDSet* data, const QString& title,
                             const QList<ExportColumn>& columns = {});
// The detail export: the same under the sheet name "Orvanix", opened
// unless "Exceli Açmadan Kaydet" is "1"; never a CSV file.
QString ExportDetailToExcel(TDDSet* data, const QString& title,
                            const QList<ExportColumn>& columns = {});

// The CSV writer: `fileName` without a trailing ".XLS" or ".RPR" (any
// letter case) + ".csv"; the captions, then every row, each value quoted
// (RFC 4180) and separated by ";", UTF-8 with a byte order mark so that
// spreadsheet programs read the Turkish letters. Opened with its program
// when "CSV formatini Open Office ile ac" is "1". Gives the written file.
QString ExportDataSetToCsv(const QString& fileName, TDDSet* data,
                           const QList<ExportColumn>& columns = {});

// The CSV text of the rows written to exactly `path`.
void WriteCsvFile(const QString& path, TDDSet* data, const QList<ExportColumn>& columns = {});

// One CSV line of the texts, each quoted with its quotes doubled.
QString CsvLine(const QStringList& values);

// The rows as XML: a DATAPACKET with the fields (name, type, caption) and
// one ROW element per record holding an F element (attribute n: the
// field's name) per value that is not NULL. Raises KjxError when the file cannot be written.
void SaveDataSetXml(TDDSet* data, const QString& path, const QList<ExportColumn>& columns = {});
