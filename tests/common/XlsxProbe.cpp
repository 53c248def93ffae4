/*
 * Reads an .xlsx file back with libarchive and QXmlStreamReader. zipEntry extracts one named zip
 * member into memory. read loads four parts: the first worksheet, the shared string table, the
 * first sheet name from the workbook and the number format of each cell style. It then walks the
 * worksheet XML and builds cells keyed by their reference, resolving shared-string indexes and
 * style indexes against those tables as each value is read. lastRow keeps the largest row number
 * seen.
 */
#include "XlsxProbe.h"

#include <QFile>
#include <QXmlStreamReader>

#include <archive.h>
#include <archive_entry.h>

QByteArray XlsxProbe::zipEntry(const QString& zipPath, const QString& entry)
{
    archive* a = archive_read_new();
    archive_read_support_format_zip(a);
    QByteArray out;
    // If the file cannot be opened, out stays empty, which callers treat as a missing member.
    if (archive_read_open_filename(a, QFile::encodeName(zipPath).constData(), 1 << 16) ==
        ARCHIVE_OK) {
        archive_entry* e = nullptr;
        while (archive_read_next_header(a, &e) == ARCHIVE_OK) {
            // Member paths are compared exactly. Other members are skipped without decompressing,
            // and the first match ends the scan.
            if (QString::fromUtf8(archive_entry_pathname(e)) != entry) {
                archive_read_data_skip(a);
                continue;
            }
            char buffer[1 << 16];
            la_ssize_t n = 0;
            // archive_read_data returns 0 at the end and a negative value on error; either ends
            // the loop and keeps what was read.
            while ((n = archive_read_data(a, buffer, sizeof buffer)) > 0)
                out.append(buffer, n);
            break;
        }
    }
    archive_read_free(a);
    return out;
}

namespace {

// Skips the leading column letters, so "AD12" gives 12; a reference with no digits gives 0.
int rowOf(const QString& ref)
{
    int i = 0;
    while (i < ref.size() && ref[i].isLetter())
        ++i;
    return ref.mid(i).toInt();
}

// Style index -> number format code.
QStringList cellFormats(const QByteArray& styles)
{
    // custom maps numFmtId to the formatCode of each numFmt element; it relies on those elements
    // being read before the xf entries that use them. An id with no numFmt entry, built-in ones
    // included, yields "General". The position of an entry in out is its xf index, which is what a
    // cell's s attribute names.
    QHash<int, QString> custom;
    QStringList out;
    QXmlStreamReader x(styles);
    bool inCellXfs = false;
    while (!x.atEnd()) {
        x.readNext();
        if (x.isStartElement() && x.name() == QLatin1String("numFmt"))
            custom.insert(x.attributes().value(QLatin1String("numFmtId")).toInt(),
                          x.attributes().value(QLatin1String("formatCode")).toString());
        else if (x.isStartElement() && x.name() == QLatin1String("cellXfs"))
            inCellXfs = true;
        else if (x.isEndElement() && x.name() == QLatin1String("cellXfs"))
            inCellXfs = false;
        else if (inCellXfs && x.isStartElement() && x.name() == QLatin1String("xf"))
            out << custom.value(x.attributes().value(QLatin1String("numFmtId")).toInt(),
                                QStringLiteral("General"));
    }
    return out;
}

} // namespace

XlsxProbe XlsxProbe::read(const QString& path)
{
    XlsxProbe p;
    const QByteArray sheet = zipEntry(path, QStringLiteral("xl/worksheets/sheet1.xml"));
    // An empty member also lands here, as zipEntry cannot tell it apart from a missing one.
    if (sheet.isEmpty()) {
        p.error = QStringLiteral("no sheet1.xml in ") + path;
        return p;
    }
    QStringList shared;
    {
        // A missing sharedStrings.xml gives empty input, so the list stays empty and every shared
        // index then yields an empty value.
        QXmlStreamReader x(zipEntry(path, QStringLiteral("xl/sharedStrings.xml")));
        while (!x.atEnd())
            if (x.readNext() == QXmlStreamReader::StartElement && x.name() == QLatin1String("si"))
                shared << x.readElementText(QXmlStreamReader::IncludeChildElements);
    }
    {
        QXmlStreamReader x(zipEntry(path, QStringLiteral("xl/workbook.xml")));
        while (!x.atEnd())
            if (x.readNext() == QXmlStreamReader::StartElement &&
                x.name() == QLatin1String("sheet")) {
                // Only the first sheet element is taken, matching the fixed sheet1.xml read above.
                p.sheetName = x.attributes().value(QLatin1String("name")).toString();
                break;
            }
    }
    const QStringList formats = cellFormats(zipEntry(path, QStringLiteral("xl/styles.xml")));
    QXmlStreamReader x(sheet);
    QString ref;
    XlsxCell cell;
    while (!x.atEnd()) {
        x.readNext();
        if (!x.isStartElement())
            continue;
        const auto name = x.name();
        if (name == QLatin1String("c")) {
            ref = x.attributes().value(QLatin1String("r")).toString();
            const QString t = x.attributes().value(QLatin1String("t")).toString();
            cell = XlsxCell{};
            // No t attribute gives "n" and "b" is kept; every other t value (s, str, inlineStr, e)
            // becomes "s".
            cell.type = t.isEmpty()               ? QStringLiteral("n")
                        : t == QLatin1String("b") ? t
                                                  : QStringLiteral("s");
            cell.format = formats.value(x.attributes().value(QLatin1String("s")).toInt(),
                                        QStringLiteral("General"));
            if (t == QLatin1String("inlineStr"))
                cell.value = QString();
        } else if (name == QLatin1String("v")) {
            const QString v = x.readElementText();
            // For type "s" the text of v is used as an index into shared; an index out of range
            // gives an empty string.
            cell.value = cell.type == QLatin1String("s") ? shared.value(v.toInt()) : v;
            // A cell enters the map only when it has a v or an is element, so a styled cell with
            // no value is absent. ref is the one from the nearest c element.
            p.cells.insert(ref, cell);
            p.lastRow = qMax(p.lastRow, rowOf(ref));
        } else if (name == QLatin1String("is")) {
            cell.value = x.readElementText(QXmlStreamReader::IncludeChildElements);
            p.cells.insert(ref, cell);
            p.lastRow = qMax(p.lastRow, rowOf(ref));
        } else if (name == QLatin1String("mergeCell")) {
            p.merges << x.attributes().value(QLatin1String("ref")).toString();
        }
    }
    // ok reflects only parse errors in the worksheet, not in the other parts.
    p.ok = !x.hasError();
    if (!p.ok)
        p.error = x.errorString();
    return p;
}
