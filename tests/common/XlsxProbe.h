#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

// Reads back what a spreadsheet export wrote: the first sheet's cells, its
// merged ranges and each cell's number format, straight from the parts of
// the .xlsx zip (as any spreadsheet reader would find them).
struct XlsxCell
{
    // "s" text (shared or inline), "n" number, "b" boolean, "" none.
    QString type;
    QString value;
    // The number format code of the cell's style ("General" when none).
    QString format;
};

struct XlsxProbe
{
    bool ok = false;
    QString error;
    QString sheetName;
    QHash<QString, XlsxCell> cells; // by reference, "A1"
    QStringList merges;             // "A3:AD3"
    int lastRow = 0;                // 1-based

    XlsxCell cell(const QString& ref) const { return cells.value(ref); }

    static XlsxProbe read(const QString& path);
    // One member of a zip file; empty when it is missing.
    static QByteArray zipEntry(const QString& zipPath, const QString& entry);
};
