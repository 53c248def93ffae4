/*
 * Writes a dataset's rows as an xlsx workbook through libxlsxwriter, as a semicolon CSV or as an
 * XML data packet, choosing the kind, file name and whether to open the result from "Excel"
 * settings. Columns are ExportColumn pairs of field index and caption; orVisible turns an empty
 * list into every visible field, while WriteXlsxList called directly refuses it. On the xlsx path
 * XlsxFile owns the workbook, Formats is built once per workbook, rows 0 to 2 hold the header
 * block, row 3 the captions and row 4 on the records, and every write goes through check. CSV and
 * XML go through QSaveFile, so the target is replaced only on commit.
 */
#include "GridExport.h"

#include "KjxError.h"
#include "ProgramFolder.h"
#include "SettingsStore.h"
#include "SmallRoutines.h"
#include "StartupSequence.h"
#include "TDDSet.h"
#include "TField.h"
#include "UiServices.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QXmlStreamWriter>

#include <xlsxwriter.h>

// Its length is reserved inside kMaxCellText, so a cut text with the mark is exactly kMaxCellText
// characters long.
const QString kCutMark = QStringLiteral(" [...]");

namespace {

const QString kExcel = QStringLiteral("Excel");

// Only the exact text "1" counts; a missing key reads as "0".
bool settingOn(const QString& key)
{
    return ReadSetting(kExcel, key, QStringLiteral("0")) == QLatin1String("1");
}

// The cell text Excel accepts: at most kMaxCellText characters, a cut text
// ending with the mark so the reader sees that something is missing.
QByteArray cellText(const QString& text)
{
    if (text.size() <= kMaxCellText)
        return text.toUtf8();
    // The kept part is kMaxCellText minus the 6 characters of the mark.
    QString cut = text.left(kMaxCellText - kCutMark.size());
    // Never split a surrogate pair.
    if (!cut.isEmpty() && cut.back().isHighSurrogate())
        cut.chop(1);
    return (cut + kCutMark).toUtf8();
}

lxw_datetime excelDate(const QDateTime& dt)
{
    const QDate d = dt.date();
    const QTime t = dt.time();
    // Milliseconds fold into fractional seconds: 12:30:15.250 gives 15.25.
    return lxw_datetime{d.year(), d.month(),  d.day(),
                        t.hour(), t.minute(), t.second() + t.msec() / 1000.0};
}

// Owns the workbook until it is closed; an error leaves no half file.
class XlsxFile
{
public:
    explicit XlsxFile(const QString& path) : m_path(path)
    {
        lxw_workbook_options options{};
        // In constant-memory mode libxlsxwriter flushes each row as the next begins, so rows must
        // be written in increasing order; WriteXlsxList writes rows 0 to 3, then the records.
        options.constant_memory = LXW_TRUE;
        m_book = workbook_new_opt(QFile::encodeName(path).constData(), &options);
        if (!m_book)
            throw KjxError(QStringLiteral("%1 yazılamıyor").arg(path));
    }
    // A workbook still open here means close() never ran because something threw: it is closed to
    // release the file, which is then removed.
    ~XlsxFile()
    {
        if (m_book) {
            workbook_close(m_book);
            QFile::remove(m_path);
        }
    }
    lxw_workbook* book() const { return m_book; }
    void close()
    {
        const lxw_error error = workbook_close(m_book);
        // Cleared before the error check so the destructor never closes the workbook twice.
        m_book = nullptr;
        if (error != LXW_NO_ERROR) {
            QFile::remove(m_path);
            throw KjxError(QStringLiteral("%1 yazılamadı: %2")
                               .arg(m_path, QString::fromUtf8(lxw_strerror(error))));
        }
    }

private:
    QString m_path;
    lxw_workbook* m_book = nullptr;
};

struct Formats
{
    lxw_format* small = nullptr;
    lxw_format* smallRight = nullptr;
    lxw_format* title = nullptr;
    lxw_format* caption = nullptr;
    lxw_format* date = nullptr;
    lxw_format* dateTime = nullptr;

    // Every format is added to the book, which keeps it for the book's lifetime.
    Formats(lxw_workbook* book, bool white)
    {
        auto font = [book](double size) {
            lxw_format* f = workbook_add_format(book);
            format_set_font_name(f, "Arial");
            format_set_font_size(f, size);
            return f;
        };
        small = font(8);
        smallRight = font(8);
        format_set_align(smallRight, LXW_ALIGN_RIGHT);
        title = font(14);
        format_set_font_color(title, LXW_COLOR_NAVY);
        format_set_align(title, LXW_ALIGN_CENTER);
        caption = font(10);
        format_set_bold(caption);
        // With the white-backgrounds setting caption cells get no fill.
        if (!white)
            format_set_bg_color(caption, 0xD9D9D9);
        date = font(10);
        format_set_num_format(date, "dd.mm.yyyy");
        dateTime = font(10);
        format_set_num_format(dateTime, "dd.mm.yyyy hh:mm:ss");
    }
};

void check(lxw_error error, const QString& path)
{
    // This one error is let through so an overlong cell does not stop the export; cellText already
    // keeps the texts written here within the limit.
    if (error != LXW_NO_ERROR && error != LXW_ERROR_MAX_STRING_LENGTH_EXCEEDED)
        throw KjxError(
            QStringLiteral("%1 yazılamadı: %2").arg(path, QString::fromUtf8(lxw_strerror(error))));
}

void writeHeaderBlock(lxw_worksheet* sheet, const Formats& f, int columns,
                      const ExportHeader& header, const QString& path)
{
    // An invalid stamp means the moment of writing.
    const QDateTime stamp = header.stamp.isValid() ? header.stamp : QDateTime::currentDateTime();
    // With one column the date and time go beside it rather than over the
    // product line and the hotel code.
    const lxw_col_t stampColumn = lxw_col_t(qMax(columns - 1, 1));
    check(worksheet_write_string(sheet, 0, 0, "Orvanix", f.small), path);
    check(worksheet_write_string(sheet, 0, stampColumn,
                                 stamp.date().toString(QStringLiteral("dd.MM.yyyy")).toUtf8(),
                                 f.smallRight),
          path);
    check(worksheet_write_string(sheet, 1, 0, cellText(header.hotelCode), f.small), path);
    check(worksheet_write_string(sheet, 1, stampColumn,
                                 stamp.time().toString(QStringLiteral("HH:mm:ss")).toUtf8(),
                                 f.smallRight),
          path);
    const QByteArray title = cellText(header.title.trimmed());
    // The title is merged across every column when there is more than one.
    if (columns > 1)
        check(worksheet_merge_range(sheet, 2, 0, 2, lxw_col_t(columns - 1), title, f.title), path);
    else
        check(worksheet_write_string(sheet, 2, 0, title, f.title), path);
}

void writeCell(lxw_worksheet* sheet, lxw_row_t row, lxw_col_t col, const TField* field,
               const QVariant& stored, const Formats& f, const QString& path)
{
    bool ok = true;
    // The stored value is converted to the field's type before the kind of cell is chosen.
    const QVariant v = TField::convert(stored, field->type(), &ok);
    if (v.isNull() || !v.isValid()) {
        // A value that fails conversion is still written as its raw text; a null stored value
        // leaves the cell empty.
        if (!stored.isNull() && stored.isValid())
            check(worksheet_write_string(sheet, row, col, cellText(stored.toString()), nullptr),
                  path);
        return;
    }
    // Boolean, numeric and date-time fields get typed cells; every other type is written as the
    // field's text form.
    if (field->isBoolean()) {
        check(worksheet_write_boolean(sheet, row, col, v.toBool(), nullptr), path);
    } else if (field->isNumeric()) {
        check(worksheet_write_number(sheet, row, col, v.toDouble(), nullptr), path);
    } else if (field->isDateTime()) {
        QDateTime dt = v.toDateTime();
        // A date-only value becomes midnight of that day.
        if (v.typeId() == QMetaType::QDate)
            dt = QDateTime(v.toDate(), QTime(0, 0));
        if (!dt.isValid()) {
            check(worksheet_write_string(sheet, row, col, cellText(v.toString()), nullptr), path);
            return;
        }
        lxw_datetime d = excelDate(dt);
        check(worksheet_write_datetime(sheet, row, col, &d,
                                       dt.time() == QTime(0, 0) ? f.date : f.dateTime),
              path);
    } else {
        check(worksheet_write_string(sheet, row, col, cellText(TField::textOf(v, field->type())),
                                     nullptr),
              path);
    }
}

QList<ExportColumn> orVisible(const TDDSet* data, const QList<ExportColumn>& columns)
{
    return columns.isEmpty() ? VisibleExportColumns(data) : columns;
}

QString exportName(const QString& title)
{
    // A title that cleans down to nothing gives "Liste".
    const QString name = CleanExportName(title).trimmed();
    return name.isEmpty() ? QStringLiteral("Liste") : name;
}

// The file given back after it has been opened when the setting says so.
QString openUnless(const QString& path, const QString& noOpenKey)
{
    if (!settingOn(noOpenKey))
        OpenDocument(path);
    return path;
}

// The file name comes from the cleaned title alone, so the same title always gives the same path
// in the EXPORT folder.
QString exportToExcel(TDDSet* data, const QString& title, const QList<ExportColumn>& columns,
                      const QString& sheetName, const QString& noOpenKey)
{
    const QString name = exportName(title);
    ExportHeader header;
    header.title = title;
    header.sheetName = sheetName.isEmpty() ? name : sheetName;
    header.whiteBackgrounds = Startup().excelWhiteBackgrounds;
    const QString path =
        ProgramFolder::folder(QStringLiteral("EXPORT")) + name + QStringLiteral(".xlsx");
    WaitCursorGuard wait;
    WriteXlsxList(path, data, orVisible(data, columns), header);
    return openUnless(path, noOpenKey);
}

} // namespace

// Dataset field order, each under the field's display label.
QList<ExportColumn> VisibleExportColumns(const TDDSet* data)
{
    QList<ExportColumn> out;
    for (const TField* f : data->fields())
        if (f->visible())
            out.append({f->index(), f->displayLabel()});
    return out;
}

// 1-based: 1 gives "A", 26 "Z", 27 "AA", 702 "ZZ"; 28 gives (27/26 - 1) = 0 for 'A' and 27 % 26 =
// 1 for 'B', so "AB". Values outside 1..702 are clamped to "A" or "ZZ".
QString ExcelColumnLetter(int number)
{
    if (number <= 0)
        return QStringLiteral("A");
    if (number > 702)
        return QStringLiteral("ZZ");
    QString out;
    if (number > 26)
        out += QChar(u'A' + (number - 1) / 26 - 1);
    out += QChar(u'A' + (number - 1) % 26);
    return out;
}

QString CleanExportName(const QString& title)
{
    // Characters worksheet names forbid, plus a few more; the result, also used as a file name, is
    // capped at 30 characters, within the 31 a worksheet name allows.
    static const QString removed = QStringLiteral(",\\/*[]?():\"'");
    QString out;
    for (const QChar c : title)
        if (!removed.contains(c))
            out += c;
    return out.left(30);
}

void WriteXlsxList(const QString& path, TDDSet* data, const QList<ExportColumn>& columns,
                   const ExportHeader& header)
{
    const int rows = data->recordCount();
    if (columns.isEmpty())
        throw KjxError(QStringLiteral("Gönderilecek kolon yok"));
    // LXW_COL_MAX is the library's per-sheet column limit.
    if (columns.size() > LXW_COL_MAX)
        throw KjxError(QStringLiteral("%1 kolon bir çalışma sayfasına sığmaz (en çok %2)")
                           .arg(columns.size())
                           .arg(LXW_COL_MAX));
    // Four rows of header and captions come before the records.
    if (qint64(rows) + 4 > LXW_ROW_MAX)
        throw KjxError(QStringLiteral("%1 satır bir çalışma sayfasına sığmaz (en çok %2)")
                           .arg(rows)
                           .arg(LXW_ROW_MAX - 4));

    // From here any throw leaves the destructor to remove the partial file.
    XlsxFile file(path);
    const Formats f(file.book(), header.whiteBackgrounds);
    QString sheetName = CleanExportName(header.sheetName).trimmed();
    if (sheetName.isEmpty())
        sheetName = QStringLiteral("Orvanix");
    lxw_worksheet* sheet = workbook_add_worksheet(file.book(), sheetName.left(31).toUtf8());
    // libxlsxwriter gives null for a name it rejects.
    if (!sheet)
        throw KjxError(QStringLiteral("%1: sayfa adı kullanılamıyor").arg(sheetName));

    QList<TField*> fields;
    for (int c = 0; c < columns.size(); ++c) {
        TField* field = data->field(columns[c].fieldIndex);
        fields << field;
        // Width is the longer of caption and field size, bounded to 8..50, plus 2: a 5-letter
        // caption on a field of size 0 gets 10.
        const int chars = qBound(8, qMax(int(columns[c].caption.size()), field->size()), 50);
        worksheet_set_column(sheet, lxw_col_t(c), lxw_col_t(c), chars + 2, nullptr);
    }
    writeHeaderBlock(sheet, f, int(columns.size()), header, path);
    for (int c = 0; c < columns.size(); ++c)
        check(
            worksheet_write_string(sheet, 3, lxw_col_t(c), cellText(columns[c].caption), f.caption),
            path);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns.size(); ++c)
            writeCell(sheet, lxw_row_t(r + 4), lxw_col_t(c), fields[c],
                      data->rowValue(r, columns[c].fieldIndex), f, path);
    // close can still throw; it removes the file first.
    file.close();
}

QString ExportDataSetToExcel(TDDSet* data, const QString& title, const QList<ExportColumn>& columns)
{
    if (settingOn(QStringLiteral("CSV formatinda kaydet")))
        return ExportDataSetToCsv(
            ProgramFolder::folder(QStringLiteral("EXPORT")) + exportName(title), data, columns);
    return exportToExcel(data, title, columns, {}, QStringLiteral("Exceli acmadan kaydet"));
}

QString ExportDetailToExcel(TDDSet* data, const QString& title, const QList<ExportColumn>& columns)
{
    // The detail export uses a fixed sheet name and its own spelling of the no-open key, read
    // separately from the list's.
    return exportToExcel(data, title, columns, QStringLiteral("Orvanix"),
                         QStringLiteral("Exceli Açmadan Kaydet"));
}

QString CsvLine(const QStringList& values)
{
    QStringList quoted;
    quoted.reserve(values.size());
    // Each value is quoted with inner quotes doubled, then joined by semicolons and ended with
    // CRLF: a"b and c give "a""b";"c".
    for (QString v : values)
        quoted << QLatin1Char('"') + v.replace(QLatin1Char('"'), QStringLiteral("\"\"")) +
                      QLatin1Char('"');
    return quoted.join(QLatin1Char(';')) + QStringLiteral("\r\n");
}

void WriteCsvFile(const QString& path, TDDSet* data, const QList<ExportColumn>& columns)
{
    const QList<ExportColumn> shown = orVisible(data, columns);
    const int rows = data->recordCount();
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly))
        throw KjxError(QStringLiteral("%1 yazılamıyor: %2").arg(path, out.errorString()));
    // A UTF-8 byte order mark, so readers that look for it take the file as UTF-8.
    out.write("\xEF\xBB\xBF");
    QStringList line;
    for (const ExportColumn& c : shown)
        line << c.caption;
    out.write(CsvLine(line).toUtf8());
    for (int r = 0; r < rows; ++r) {
        line.clear();
        for (const ExportColumn& c : shown)
            line << TField::textOf(data->rowValue(r, c.fieldIndex),
                                   data->field(c.fieldIndex)->type());
        out.write(CsvLine(line).toUtf8());
    }
    // The target is replaced only on a successful commit; a failure leaves any earlier file as it
    // was.
    if (!out.commit())
        throw KjxError(QStringLiteral("%1 yazılamadı: %2").arg(path, out.errorString()));
}

QString ExportDataSetToCsv(const QString& fileName, TDDSet* data,
                           const QList<ExportColumn>& columns)
{
    QString base = fileName;
    // A trailing .XLS or .RPR, any case, is removed before .csv is added: "list.RPR" gives
    // "list.csv".
    for (const QString& ext : {QStringLiteral(".XLS"), QStringLiteral(".RPR")})
        if (base.endsWith(ext, Qt::CaseInsensitive))
            base.chop(ext.size());
    const QString path = base + QStringLiteral(".csv");
    WriteCsvFile(path, data, columns);
    if (settingOn(QStringLiteral("CSV formatini Open Office ile ac")))
        OpenDocument(path);
    return path;
}

// A DATAPACKET with a FIELDS list carrying each field's name, metatype name and caption, then
// ROWDATA with one ROW per record.
void SaveDataSetXml(TDDSet* data, const QString& path, const QList<ExportColumn>& columns)
{
    const QList<ExportColumn> shown = orVisible(data, columns);
    const int rows = data->recordCount();
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly))
        throw KjxError(QStringLiteral("%1 yazılamıyor: %2").arg(path, out.errorString()));
    QXmlStreamWriter x(&out);
    x.setAutoFormatting(true);
    x.writeStartDocument();
    x.writeStartElement(QStringLiteral("DATAPACKET"));
    x.writeStartElement(QStringLiteral("FIELDS"));
    for (const ExportColumn& c : shown) {
        const TField* f = data->field(c.fieldIndex);
        x.writeEmptyElement(QStringLiteral("FIELD"));
        x.writeAttribute(QStringLiteral("attrname"), f->name());
        x.writeAttribute(QStringLiteral("fieldtype"),
                         QString::fromLatin1(QMetaType(f->type()).name()));
        x.writeAttribute(QStringLiteral("caption"), c.caption);
    }
    x.writeEndElement();
    x.writeStartElement(QStringLiteral("ROWDATA"));
    for (int r = 0; r < rows; ++r) {
        x.writeStartElement(QStringLiteral("ROW"));
        for (const ExportColumn& c : shown) {
            const TField* f = data->field(c.fieldIndex);
            const QVariant v = data->rowValue(r, c.fieldIndex);
            // Null or invalid values write no F element, so a reader sees a missing field rather
            // than an empty one.
            if (v.isNull() || !v.isValid())
                continue;
            // Field names of a user's statement need not be XML names, so
            // they stay attribute values.
            x.writeStartElement(QStringLiteral("F"));
            x.writeAttribute(QStringLiteral("n"), f->name());
            x.writeCharacters(TField::textOf(v, f->type()));
            x.writeEndElement();
        }
        x.writeEndElement();
    }
    x.writeEndDocument();
    // A writer error and a failed commit are reported alike, with the file's error text.
    if (x.hasError() || !out.commit())
        throw KjxError(QStringLiteral("%1 yazılamadı: %2").arg(path, out.errorString()));
}
