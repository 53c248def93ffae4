/*
 * Expands text report templates read from a template folder. Each template line is handled in one
 * of three ways. Header lines are copied with their printer codes turned into bytes and their
 * "[NAME]" spans filled from built-in values or the header data set. An SQL marker line runs the
 * following line on the shared query. A detail line between "{" and "}" becomes one output line
 * per row of the list data, with group, sub-group and grand totals. Template files are decoded
 * from code page 1254 and kept in a mutex-guarded cache keyed by path, rechecked against
 * modification time and size. The two output lines above the last expanded detail line are kept in
 * file-level state: they are cleared at the start of each expansion and read back through
 * LastPageHeader1 and LastPageHeader2.
 */
#include "TextTemplate.h"

#include "Cp1254.h"
#include "KjxError.h"
#include "LoginState.h"
#include "Messages.h"
#include "NumberInWords.h"
#include "ProgramFolder.h"
#include "SettingsStore.h"
#include "SqlHelpers.h"
#include "StartupSequence.h"
#include "TDDSet.h"
#include "TFSDM.h"
#include "TField.h"
#include "Translation.h"
#include "TurkishOrder.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLocale>
#include <QMutex>
#include <QScopeGuard>
#include <array>
#include <cmath>
#include <memory>

namespace {

// Upper bound on the spans parsed from one detail line; the totals arrays hold one slot more so
// field numbers run from 1 to this value, with slot 0 unused.
constexpr int kMaxFields = 200;
const QChar kEuro(0x20AC);      // byte 128 in the code page
const QChar kLineSplit(0x00E9); // "é", byte 233

// The two output lines directly above the most recent detail line. They are set in expandDetail
// and cleared by ExpandTextTemplate, and a later detail line overwrites what an earlier one
// stored.
QString g_header1;
QString g_header2;

// ---------------------------------------------------------------------------
// Loading, with a cache of the decoded lines until the file changes.

struct CachedTemplate
{
    // Modification time and size at load; a cached entry is reused only while both still match the
    // file on disk.
    QDateTime modified;
    qint64 size = -1;
    QStringList lines;
};

QMutex g_cacheLock;
// Entries are shared pointers to const, so a caller keeps its lines intact even after a newer load
// replaces the entry for the same path.
QHash<QString, std::shared_ptr<const CachedTemplate>> g_cache;

std::shared_ptr<const CachedTemplate> loadTemplate(const QString& path)
{
    const QFileInfo info(path);
    // The lock is held through the file read too, so a second caller for the same changed file
    // waits and then finds the fresh entry.
    QMutexLocker lock(&g_cacheLock);
    if (info.isFile()) {
        const auto it = g_cache.constFind(path);
        if (it != g_cache.constEnd() && (*it)->modified == info.lastModified() &&
            (*it)->size == info.size())
            return *it;
    }
    QFile f(path);
    // A path that is missing, not a regular file or not readable drops any stale entry before the
    // error, so the next call reads the disk again.
    if (!info.isFile() || !f.open(QIODevice::ReadOnly)) {
        g_cache.remove(path);
        throw KjxError(path + QLatin1Char(' ') +
                       TranslateText(QStringLiteral("Form Dosyasi Bulunamadi")));
    }
    auto entry = std::make_shared<CachedTemplate>();
    entry->modified = info.lastModified();
    entry->size = info.size();
    entry->lines = DecodeTextLines(f.readAll());
    g_cache.insert(path, entry);
    return entry;
}

// Names come from forms, menus and the command line: they name a file in
// the template folder, never one elsewhere, also not through a link placed
// in the folder.
QString templatePath(const QString& templateName, const QString& folder)
{
    // Backslashes become slashes so names written with either separator resolve alike; the folder
    // is joined by plain concatenation.
    const QString path =
        folder + QString(templateName).replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QString real = ProgramFolder::containedPath(folder, path);
    // Rejected when the cleaned path is not strictly inside the cleaned folder, when containedPath
    // returns nothing, or when the result is the folder itself. For a folder "/a/Tsr/", "../x.lst"
    // cleans to "/a/x.lst" and fails the first test.
    if (!QDir::cleanPath(path).startsWith(QDir::cleanPath(folder) + QLatin1Char('/')) ||
        real.isEmpty() || real == QFileInfo(folder).canonicalFilePath())
        throw KjxError(path + QStringLiteral(": the template name leaves the folder ") + folder);
    // "a/../b" is read as the system walks it, which may differ after a link.
    return path.split(QLatin1Char('/')).contains(QStringLiteral("..")) ? real : path;
}

// An empty folder argument selects the program's "Tsr" folder.
QString defaultTemplateFolder(const QString& given)
{
    return given.isEmpty() ? ProgramFolder::folder(QStringLiteral("Tsr")) : given;
}

// Builds "path:line: text", the form used for errors tied to a template or output line.
QString located(const QString& path, int line, const QString& text)
{
    return path + QLatin1Char(':') + QString::number(line) + QStringLiteral(": ") + text;
}

// ---------------------------------------------------------------------------
// Numbers and placing values.

QString formatNumber(double v, int decimals)
{
    // Fixed notation with the system's separators; 18 significant digits
    // are all a double holds anyway.
    QString s = QLocale().toString(v, 'f', std::clamp(decimals, 0, 18));
    // Zero formatted the same way is what a rounded negative result is compared with. With 2
    // decimals and a comma locale, -0.001 gives "-0,00"; its tail matches "0,00", so the sign is
    // dropped.
    const QString zero = QLocale().toString(0.0, 'f', std::clamp(decimals, 0, 18));
    if (s.startsWith(QLocale().negativeSign()) && s.mid(1) == zero)
        s = zero; // no "-0,00" from a rounding guard
    return s;
}

enum class Align
{
    Left,
    Right,
    Centre
};

// Replaces the span [from, from + width) of `line` by `value`, cut or
// padded to the width.
void placeValue(QString& line, qsizetype from, qsizetype width, QString value, Align align)
{
    // The value is cut first, so alignment never sees more than width characters.
    value.truncate(width);
    // The header loop searches the line for "[" again after each placement, so a bracket left in a
    // value would be read as a new placeholder.
    value.replace(QLatin1Char('['), QLatin1Char(' ')).replace(QLatin1Char(']'), QLatin1Char(' '));
    // Centring puts half the free room, rounded up, in front. Width 10 and "abc" give 4 leading
    // blanks, and the left-justify below pads the remaining 3.
    if (align == Align::Right)
        value = value.rightJustified(width, QLatin1Char(' '));
    else if (align == Align::Centre)
        value.prepend(QString((width - value.size() + 1) / 2, QLatin1Char(' ')));
    value = value.leftJustified(width, QLatin1Char(' '));
    line.replace(from, width, value);
}

// "*M" / "/M" anywhere in a span: blanked, the factor remembered.
double takeMillionMarker(QString& span)
{
    // Each marker found is blanked, but when there are several the factor is that of the last one.
    double factor = 1;
    for (qsizetype k = 0; k + 1 < span.size(); ++k) {
        if (span[k + 1] != QLatin1Char('M'))
            continue;
        if (span[k] == QLatin1Char('*'))
            factor = 1e6;
        else if (span[k] == QLatin1Char('/'))
            factor = 1e-6;
        else
            continue;
        // Blanked rather than removed, so the span keeps its width and spanName skips the marker.
        span[k] = span[k + 1] = QLatin1Char(' ');
    }
    return factor;
}

// The name a span selects: blanks ignored, ":" removed with the character
// after it.
QString spanName(const QString& span)
{
    // The brackets are already blanked by the callers: " TUTAR:2 " gives "TUTAR", and " A B "
    // gives "AB".
    QString n;
    for (qsizetype k = 0; k < span.size(); ++k) {
        if (span[k] == QLatin1Char(':')) {
            ++k;
            continue;
        }
        if (span[k] != QLatin1Char(' '))
            n.append(span[k]);
    }
    return n;
}

// Bounds-checked, so callers may probe past the end of a short span and get false.
bool isDigit(const QString& s, qsizetype k)
{
    return k < s.size() && s[k] >= QLatin1Char('0') && s[k] <= QLatin1Char('9');
}

// A span [from, to] of the brackets: the first "]" after the first "[".
bool nextSpan(const QString& line, qsizetype* from, qsizetype* to, QChar open, QChar close)
{
    *from = line.indexOf(open);
    // Always the first opening character in the whole line, so callers must blank or replace each
    // span before the next search or the same span is found again.
    if (*from < 0)
        return false;
    *to = line.indexOf(close, *from + 1);
    return *to >= 0;
}

// A name containing "." selects a field by position: the dots are removed and the rest is read as
// a 0-based index, so ".3" is the fourth field. A non-number, an index out of range or a null data
// set yields null.
TField* fieldOf(TDDSet* data, const QString& name)
{
    if (!data)
        return nullptr;
    if (name.contains(QLatin1Char('.'))) {
        bool ok = false;
        const int n = QString(name).remove(QLatin1Char('.')).toInt(&ok);
        return ok && n >= 0 && n < data->fieldCount() ? data->fields().at(n) : nullptr;
    }
    return data->findField(name);
}

// Names containing SAAT or TIME, in any case, show only the clock part of a date-time field.
bool namesTime(const QString& name)
{
    return name.contains(QLatin1String("SAAT"), Qt::CaseInsensitive) ||
           name.contains(QLatin1String("TIME"), Qt::CaseInsensitive);
}

// "HH:MM" of a date-time field.
QString clockText(TField* f)
{
    // An invalid date-time falls back to the field's own text.
    const QDateTime t = f->asDateTime();
    return t.isValid() ? t.time().toString(QStringLiteral("HH:mm")) : f->asString();
}

// ---------------------------------------------------------------------------
// Printer codes.

// "<027015>" becomes the bytes 27 and 15 followed by blanks over the span:
// the visible width stays, the codes are extra.
void convertPrinterCodes(QString& line, const QString& path, int lineNo)
{
    qsizetype from = 0;
    qsizetype to = 0;
    // Each span is blanked before its codes are inserted, so the next search moves on. Each code
    // inserted shifts the rest of the line right by one character.
    while (nextSpan(line, &from, &to, QLatin1Char('<'), QLatin1Char('>'))) {
        // Blanks between digit groups are allowed: "<027 015>" reads as "027015".
        QString digits = line.mid(from + 1, to - from - 1);
        digits.remove(QLatin1Char(' '));
        line.replace(from, to - from + 1, QString(to - from + 1, QLatin1Char(' ')));
        QString codes;
        // Digits are read three at a time. A short last group, a non-digit or a value above 255
        // shows one warning and stops this span, keeping the codes read before it.
        for (qsizetype k = 0; k < digits.size(); k += 3) {
            const QString group = digits.mid(k, 3);
            bool ok =
                group.size() == 3 && isDigit(group, 0) && isDigit(group, 1) && isDigit(group, 2);
            const int value = ok ? group.toInt() : -1;
            if (!ok || value > 255) {
                ShowWarning(TranslateText(QStringLiteral(
                                "Yazıcı Komutları Hatalı; Formatı <027015> Şeklinde Olmalı")) +
                            QLatin1Char('\n') + path + QLatin1Char(':') + QString::number(lineNo));
                break;
            }
            codes.append(Cp1254Char(uchar(value)));
        }
        line.insert(from, codes);
    }
}

// ---------------------------------------------------------------------------
// Header placeholders.

struct Expansion
{
    QString name; // template name as given
    QString path; // its file
    TDDSet* header = nullptr;
    TDDSet* list = nullptr;
    const TextReportContext* context = nullptr;
    // Set once the user has been asked about a missing list field, so later rows do not ask again.
    bool askedMissing = false;
    // Output lines built so far; expandDetail inserts into it around the detail line's position.
    QStringList out;
    int lineNo = 0; // template line of the output line being built (1-based)

    // Always throws, prefixed with the template path and the current lineNo.
    [[noreturn]] void fail(const QString& text) const
    {
        throw KjxError(located(path, lineNo, text));
    }

    QString headerValue(const QString& name, bool* numeric, double* number, int* decimals,
                        bool inWords, bool* undefined);
    void replaceHeaderPlaceholders(QString& line);
    void expandDetail(qsizetype& i, const QString& templateLine);
    bool setting(const QString& section, const QString& key, const QString& def) const;
    QString settingText(const QString& section, const QString& key, const QString& def) const;
};

// A setting counts as on only when its text is exactly "1".
bool Expansion::setting(const QString& section, const QString& key, const QString& def) const
{
    return settingText(section, key, def) == QLatin1String("1");
}

// Without FSDM no settings store is read and the default is returned.
QString Expansion::settingText(const QString& section, const QString& key, const QString& def) const
{
    return FSDM ? ReadMachineSetting(section, key, def) : def;
}

QString databaseName()
{
    if (!FSDM)
        return {};
    const DatabaseSettings& s = FSDM->databaseSettings();
    // A configured database name wins; otherwise the file name of the database file is used.
    return s.databaseName.isEmpty() ? QFileInfo(s.databaseFile).fileName() : s.databaseName;
}

// Built-in names come first, then a field of the header data set. Float fields are not formatted
// here: *numeric is set and the value returned through *number with an empty string, so the caller
// applies the million factor and the decimals. A name matching nothing sets *undefined and shows
// "UNDEFINED".
QString Expansion::headerValue(const QString& name, bool* numeric, double* number, int* decimals,
                               bool inWords, bool* undefined)
{
    const QLocale locale;
    *numeric = false;
    // Built-in names match exactly except two compared without regard to case, and they take
    // precedence over header fields of the same name.
    if (name == QLatin1String("PYETKILI"))
        return Login().userCode;
    if (name == QLatin1String("GTARIH"))
        return locale.toString(QDate::currentDate(), QLocale::ShortFormat);
    if (name == QLatin1String("BUGUN"))
        return locale.toString(ProgramDate(), QLocale::ShortFormat);
    // "BUGUN+N" offsets the program date by N days: "BUGUN+7" is a week later and "BUGUN+-3" three
    // days earlier. Any tail that is not an integer fails with the line's location.
    if (name.startsWith(QLatin1String("BUGUN+"))) {
        bool ok = false;
        const int days = name.mid(6).toInt(&ok);
        if (!ok)
            fail(QStringLiteral("'%1' is not a valid integer value").arg(name.mid(6)));
        return locale.toString(ProgramDate().addDays(days), QLocale::ShortFormat);
    }
    if (name == QLatin1String("FILITRE"))
        return {};
    if (name.compare(QLatin1String("UNVAN1"), Qt::CaseInsensitive) == 0)
        return context->title1 ? context->title1() : QString();
    if (name == QLatin1String("UNVAN2"))
        return Startup().stdSecondTitleLine;
    if (name == QLatin1String("BUSAAT"))
        return locale.toString(QTime::currentTime(), QLocale::LongFormat);
    // Looks up the report heading setting keyed by the database name, defaulting to that name;
    // without FSDM the name, and so the result, is empty.
    if (name.compare(QLatin1String("ORVANIX"), Qt::CaseInsensitive) == 0) {
        const QString db = databaseName();
        return FSDM ? ReadSetting(QStringLiteral("Rapor Baslik"), db, db) : db;
    }
    TField* f = fieldOf(header, name);
    if (!f) {
        *undefined = true;
        return QStringLiteral("UNDEFINED");
    }
    // Time-like names show "HH:mm" only for date-time fields.
    if (namesTime(name) && f->isDateTime())
        return clockText(f);
    // Only Double and Float fields take the numeric path; integer fields fall through to their
    // text unless spelled out in words.
    if (f->type() == QMetaType::Double || f->type() == QMetaType::Float) {
        if (inWords)
            return AmountInWords(f->asFloat());
        *numeric = true;
        *number = f->asFloat();
        return {};
    }
    // With "%", any numeric field, integer included, is spelled out by AmountInWords.
    if (inWords && f->isNumeric())
        return AmountInWords(f->asFloat());
    Q_UNUSED(decimals);
    return f->asString();
}

// Fills each "[...]" span of a non-detail line in place, keeping its width. The character after
// "[" chooses alignment, decimals or words, "*M" or "/M" scales the value, and the rest names it.
void Expansion::replaceHeaderPlaceholders(QString& line)
{
    qsizetype from = 0;
    qsizetype to = 0;
    // placeValue leaves no brackets in what it places, so each round consumes one span and the
    // loop ends.
    while (nextSpan(line, &from, &to, QLatin1Char('['), QLatin1Char(']'))) {
        const qsizetype width = to - from + 1;
        QString span = line.mid(from, width);
        // The brackets become blanks so they count toward the width: "[>TUTAR ]" is 9 wide and its
        // value is right-aligned in 9 columns.
        span[0] = span[width - 1] = QLatin1Char(' ');
        const double factor = takeMillionMarker(span);
        Align align = Align::Left;
        int decimals = 0;
        bool inWords = false;
        // "%" gives words, "$" or euro right-aligns with 2 decimals, ">" right-aligns, and ":"
        // centres. "~" right-aligns with decimals from an optional digit (default 2), so
        // "[~3TUTAR]" shows TUTAR with 3 decimals.
        if (width > 2) {
            const QChar m = span[1];
            if (m == QLatin1Char('%')) {
                inWords = true;
            } else if (m == QLatin1Char('$') || m == kEuro) {
                align = Align::Right;
                decimals = 2;
            } else if (m == QLatin1Char('>')) {
                align = Align::Right;
            } else if (m == QLatin1Char('~')) {
                align = Align::Right;
                decimals = isDigit(span, 2) ? span[2].digitValue() : 2;
                if (isDigit(span, 2))
                    span[2] = QLatin1Char(' ');
            } else if (m == QLatin1Char(':')) {
                align = Align::Centre;
            }
            // A recognised marker is blanked so it is not read into the name; any other first
            // character stays part of the name.
            if (m == QLatin1Char('%') || m == QLatin1Char('$') || m == kEuro ||
                m == QLatin1Char('>') || m == QLatin1Char('~') || m == QLatin1Char(':'))
                span[1] = QLatin1Char(' ');
        }
        const QString name = spanName(span);
        bool numeric = false;
        bool undefined = false;
        double number = 0;
        QString value = headerValue(name, &numeric, &number, &decimals, inWords, &undefined);
        // The factor applies only to numeric values: in "[~2TUTAR*M ]", a value of 1.5 is shown as
        // 1500000 with 2 decimals.
        if (numeric)
            value = formatNumber(number * factor, decimals);
        placeValue(line, from, width, value, align);
    }
}

// ---------------------------------------------------------------------------
// Detail lines.

enum class Kind
{
    Plain,
    // A "#" as third character of the span prints the 1-based row number.
    RowNumber,
    // "&LLoRR": two-digit field numbers around an operator, worked out per row.
    Computed,
    ComputedTotals // "&&": differences of the totals
};

// One span of the detail line: its columns, how its row value is shown, and which total lines show
// its sums.
struct DetailField
{
    qsizetype from = 0;
    qsizetype width = 0;
    QChar marker; // first character after "[" as written
    Align align = Align::Left;
    int decimals = 0;
    bool decimalsSet = false; // by "~N", "|N", "$", "€"
    bool groupKey = false;
    bool subGroupKey = false;
    bool totals = false;      // shown in the grand total line ("$", "+", "~")
    bool groupTotals = false; // shown in group / sub-group total lines ("€" too)
    int totalDecimals = 0;    // in total lines
    // From "*M" or "/M"; scales the shown row value only, never the stored numbers or the totals.
    double factor = 1;
    bool debitCredit = false; // "BA" with "&"
    Kind kind = Kind::Plain;
    int left = 0; // field numbers of a computed field (1-based)
    int right = 0;
    QChar op;
    QString name;
};

// Parsed form of a detail line; line is the blank template each output row and total line starts
// from.
struct DetailLayout
{
    QString line; // cut after "}", braces blanked
    // Column of "{", 0 when none remains; the grand total separator leaves the columns left of it
    // blank.
    qsizetype braceColumn = 0;
    int bodyLines = 0; // "}NN": at least this many body lines
    QList<DetailField> fields;
    bool hasGroupKey = false;
    bool hasSubGroupKey = false;
    qsizetype splitColumn = -1; // "é"
};

// Reads two digits at k; with either missing it gives 0 and sets *ok false.
int twoDigits(const QString& s, qsizetype k, bool* ok)
{
    *ok = isDigit(s, k) && isDigit(s, k + 1);
    return *ok ? s.mid(k, 2).toInt() : 0;
}

DetailLayout parseDetail(QString line)
{
    DetailLayout d;
    const qsizetype close = line.indexOf(QLatin1Char('}'));
    // A body line count is read only with at least three characters after "}": "}05 " sets 5 body
    // lines, while "}05" alone is not read.
    if (line.size() - close - 1 >= 3) {
        bool ok = false;
        d.bodyLines = twoDigits(line, close + 1, &ok);
        if (d.bodyLines != 0)
            line.remove(close + 1, 2);
    }
    // Everything after "}" is dropped, so rows are as long as the template up to the closing
    // brace.
    line.truncate(close + 1);
    // A "{" after the "}" is cut off with the rest: the body starts at 0.
    d.braceColumn = std::max<qsizetype>(0, line.indexOf(QLatin1Char('{')));
    if (line[d.braceColumn] == QLatin1Char('{'))
        line[d.braceColumn] = QLatin1Char(' ');
    line[close] = QLatin1Char(' ');
    d.line = line;
    // The split character stays in line, so every row and total line built from it can be cut in
    // two by emitSplit.
    d.splitColumn = line.indexOf(kLineSplit);

    qsizetype from = 0;
    qsizetype to = 0;
    // Spans are found on a copy that is blanked span by span, which keeps the column positions of
    // line.
    QString scan = line;
    // At most kMaxFields spans are parsed, matching the size of the totals arrays.
    while (d.fields.size() < kMaxFields &&
           nextSpan(scan, &from, &to, QLatin1Char('['), QLatin1Char(']'))) {
        DetailField f;
        f.from = from;
        f.width = to - from + 1;
        QString span = scan.mid(from, f.width);
        scan.replace(from, f.width, QString(f.width, QLatin1Char(' ')));
        span[0] = span[f.width - 1] = QLatin1Char(' ');
        // A span "[]" of width 2 has no marker.
        f.marker = f.width > 2 ? span[1] : QChar();
        const QChar m = f.marker;
        // "^" and "_" mark group and sub-group keys. "~" and "|" right-align with decimals from an
        // optional digit, "~" with totals. "$" and euro right-align with 2 decimals, "$" in every
        // total line and euro only in group and sub-group lines. "+" and ">" right-align, "+" with
        // totals. ":" centres.
        if (m == QLatin1Char('^')) {
            f.groupKey = true;
            d.hasGroupKey = true;
        } else if (m == QLatin1Char('_')) {
            f.subGroupKey = true;
            d.hasSubGroupKey = true;
        } else if (m == QLatin1Char('~') || m == QLatin1Char('|')) {
            f.align = Align::Right;
            f.decimals = isDigit(span, 2) ? span[2].digitValue() : 0;
            f.decimalsSet = true;
            // Without a digit, rows show 0 decimals but totals show 2: "[~TUTAR]" prints 12 in
            // rows and 12,00 in totals, while "[~3TUTAR]" uses 3 for both.
            f.totalDecimals = isDigit(span, 2) ? f.decimals : 2;
            if (isDigit(span, 2))
                span[2] = QLatin1Char(' ');
            f.totals = f.groupTotals = m == QLatin1Char('~');
        } else if (m == QLatin1Char('$') || m == kEuro) {
            f.align = Align::Right;
            f.decimals = f.totalDecimals = 2;
            f.decimalsSet = true;
            f.totals = m == QLatin1Char('$');
            f.groupTotals = true;
        } else if (m == QLatin1Char('+') || m == QLatin1Char('>')) {
            f.align = Align::Right;
            f.totals = f.groupTotals = m == QLatin1Char('+');
        } else if (m == QLatin1Char(':')) {
            f.align = Align::Centre;
        }
        if (m == QLatin1Char('^') || m == QLatin1Char('_') || m == QLatin1Char('~') ||
            m == QLatin1Char('|') || m == QLatin1Char('$') || m == kEuro || m == QLatin1Char('+') ||
            m == QLatin1Char('>') || m == QLatin1Char(':'))
            span[1] = QLatin1Char(' ');
        f.factor = takeMillionMarker(span);
        // The kind is read from the unaltered template text, so "#" or "&" must be the third
        // character, right after the marker, as in "[>#]".
        const QString raw = line.mid(from, f.width);
        if (raw.size() > 2 && raw[2] == QLatin1Char('#')) {
            f.kind = Kind::RowNumber;
        } else if (raw.size() > 2 && raw[2] == QLatin1Char('&')) {
            const bool twice = raw.size() > 3 && raw[3] == QLatin1Char('&');
            const qsizetype k = twice ? 4 : 3;
            bool okLeft = false;
            bool okRight = false;
            f.kind = twice ? Kind::ComputedTotals : Kind::Computed;
            // In "[~&01*02    ]", the left field is 1, the operator "*" and the right field 2;
            // with "&&" the digits start one column later. Numbers are 1-based positions of spans
            // in the line.
            f.left = twoDigits(raw, k, &okLeft);
            f.op = k + 2 < raw.size() ? raw[k + 2] : QChar();
            f.right = twoDigits(raw, k + 3, &okRight);
            // "BA" anywhere in the span adds the sign suffix and sets 2 total decimals.
            f.debitCredit = raw.contains(QLatin1String("BA"));
            f.decimals = 2;
            f.totalDecimals = f.debitCredit ? 2 : f.totalDecimals;
        } else {
            f.name = spanName(span);
            // A "$" or euro anywhere in a plain span forces 2 decimals even when it is not the
            // marker.
            if (raw.contains(QLatin1Char('$')) || raw.contains(kEuro)) {
                f.decimals = 2;
                f.decimalsSet = true;
            }
        }
        d.fields.append(f);
    }
    return d;
}

// The number itself keeps its sign in the text; the suffix only adds "B", "-" or "A".
QString debitCreditSuffix(double v)
{
    return v > 0    ? QStringLiteral(" (B)")
           : v == 0 ? QStringLiteral(" (-)")
                    : QStringLiteral(" (A)");
}

// Templates with these names total a numeric field only on rows whose KODU field has 3 characters,
// and never into sub-group totals.
bool isAccountingTemplate(const QString& name)
{
    static const QStringList names = {
        QStringLiteral("FMIZAN.LST"),  QStringLiteral("FMIZAN0.LST"),
        QStringLiteral("FMIZAN1.LST"), QStringLiteral("FMIZANKUM0.LST"),
        QStringLiteral("FMIZAN2.LST"), QStringLiteral("FMIZAN3.LST"),
        QStringLiteral("FMIZANX.LST"), QStringLiteral("FMUHFISI.RPF"),
        QStringLiteral("YEVDEF.RPR")};
    return names.contains(name.toUpper());
}

// For these names, run can recompute the grand totals of fields 5 and 6 from fields 3 and 4.
bool isBalanceTemplate(const QString& name)
{
    static const QStringList names = {QStringLiteral("FMIZAN.LST"), QStringLiteral("FMIZAN2.LST"),
                                      QStringLiteral("FMIZANKUM0.LST"),
                                      QStringLiteral("FMIZAN3.LST"), QStringLiteral("FMIZANX.LST")};
    return names.contains(name.toUpper());
}

using Totals = std::array<double, kMaxFields + 1>;

// Walks the list data once for one layout and collects rows, group and sub-group headers, total
// lines and the footer into generated.
struct DetailRun
{
    DetailRun(Expansion& e, const DetailLayout& layout) : ex(e), d(layout) {}

    Expansion& ex;
    const DetailLayout& d;
    QString boldOn;
    QString boldOff;
    bool boldRows = false;
    // Indexed by 1-based field number. rowValues holds the current row's numbers; the other three
    // are running sums that already include the row being built.
    Totals rowValues{};
    Totals subTotals{};
    Totals groupTotals{};
    Totals grandTotals{};
    int rowsPrinted = 0;
    int rowsInGroup = 0;
    int rowsInSubGroup = 0;
    int rowNumber = 0;
    // Empty before the first row, so the first group break prints a header but no total.
    QString prevGroupKey;
    QString prevSubGroupKey;
    QStringList generated;
    // Set after the last row so the closing breaks print totals without opening a new header.
    bool atEnd = false;

    void put(const QString& line) { generated.append(line); }
    // Split at "é"; the second part cut to 255 characters.
    void emitSplit(const QString& line)
    {
        const qsizetype k = line.indexOf(kLineSplit);
        if (k < 0) {
            put(line);
            return;
        }
        put(line.left(k));
        put(line.mid(k + 1).left(255));
    }

    // The template line with the total placeholders filled from `values`.
    QString totalLine(const Totals& values, const Totals* less, bool grand) const
    {
        // Fields not shown in this kind of total line are blanked; text between spans stays as in
        // the template.
        QString line = d.line;
        for (int m = 0; m < d.fields.size(); ++m) {
            const DetailField& f = d.fields.at(m);
            const bool shown = grand ? f.totals : f.groupTotals;
            if (!shown) {
                line.replace(f.from, f.width, QString(f.width, QLatin1Char(' ')));
                continue;
            }
            // With less, the current row's values, already added to the sums, are taken off. A
            // group of 10 and 20, then a row of 5 with a new key, holds 35 and the line shows 30.
            const double v = less ? values[m + 1] - (*less)[m + 1] + 1e-11 : values[m + 1];
            QString text = formatNumber(v, f.totalDecimals);
            if (f.debitCredit)
                text += debitCreditSuffix(v);
            placeValue(line, f.from, f.width, text, f.align);
        }
        return line;
    }

    // Puts the printf-formatted count over the first 12 columns; both formats used here are
    // exactly 12 characters for counts of up to 4 digits.
    QString withCount(QString line, const QString& format, int count) const
    {
        const QString text = QString::asprintf(qPrintable(format), count);
        line = line.leftJustified(12, QLatin1Char(' '));
        return line.replace(0, 12, text);
    }

    // Closes the sub-group (its total) and opens the next (its header).
    void subGroupBreak(const QString& newKey, bool withTotal, bool withHeader)
    {
        const int len = int(d.line.size());
        // A sub-group never opened has an empty previous key and gets no total line.
        if (withTotal && !prevSubGroupKey.isEmpty()) {
            put(QStringLiteral("   ") + QString(std::max(0, len - 4), QLatin1Char('.')));
            put(withCount(totalLine(subTotals, &rowValues, false), QStringLiteral("   Adet:%4d"),
                          rowsInSubGroup));
            put(QString());
        }
        if (withHeader && !atEnd) {
            const QString h = QStringLiteral("   Alt Grup : ") + newKey.left(std::max(0, len - 12));
            put(h.leftJustified(std::max<qsizetype>(h.size(), len - 1), QLatin1Char('.')));
        }
        // The new sub-group starts from the current row's values, which fieldValue has already
        // summed, so the row counts in the new sub-group and not the closed one.
        subTotals = rowValues;
        rowsInSubGroup = 0;
    }

    void groupBreak(const QString& newKey)
    {
        const int len = int(d.line.size());
        if (!prevGroupKey.isEmpty()) {
            // With a split column, the underline stops there and so covers only the first part of
            // a split row.
            const int underline = d.splitColumn >= 0 ? int(d.splitColumn) : len - 1;
            put(QLatin1Char(' ') + QString(std::max(0, underline - 1), QLatin1Char('_')));
            emitSplit(withCount(totalLine(groupTotals, &rowValues, false),
                                QStringLiteral(" Adet : %4d"), rowsInGroup));
            put(QString());
        }
        if (!atEnd) {
            QString h;
            // Templates whose name contains YEVDEF get the bare key as header, bold when bold rows
            // are on; others get a "Grup :" label cut to fit the line.
            if (ex.name.toUpper().contains(QLatin1String("YEVDEF"))) {
                h = QLatin1Char(' ') + newKey.left(std::max(0, len - 4));
                if (boldRows)
                    h = boldOn + h + boldOff;
            } else {
                h = QStringLiteral(" Grup : ") + newKey.left(std::max(0, len - 12));
            }
            put(h);
            put(QLatin1Char(' ') + QString(std::max<qsizetype>(0, h.size() - 1), QLatin1Char('.')));
        }
        groupTotals = rowValues;
        rowsInGroup = 0;
    }

    // The value of field m of the current row, placed into `work`.
    void fieldValue(int m, QString& work, QString* key)
    {
        // Values field m for the current row and adds numeric values to the running sums. Through
        // key, run receives the placed text and compares it for group changes.
        const DetailField& f = d.fields.at(m);
        const int n = m + 1;
        QString text;
        bool numeric = false;
        double number = 0;
        int decimals = f.decimals;
        switch (f.kind) {
        case Kind::RowNumber:
            text = QString::number(rowNumber + 1);
            break;
        case Kind::Computed: {
            // Fields are valued left to right and rowValues is zeroed per row, so operands must be
            // fields to the left; a field to the right still reads 0 here. Division by zero gives
            // 0.
            const double a = f.left >= 1 && f.left <= kMaxFields ? rowValues[f.left] : 0;
            const double b = f.right >= 1 && f.right <= kMaxFields ? rowValues[f.right] : 0;
            double v = 0;
            if (f.op == QLatin1Char('+'))
                v = a + b;
            else if (f.op == QLatin1Char('-'))
                v = a - b;
            else if (f.op == QLatin1Char('*'))
                v = a * b;
            else if (f.op == QLatin1Char('/'))
                v = b == 0 ? 0 : a / b;
            // The result is stored and summed like a plain numeric value, so later computed fields
            // and total lines can use it.
            rowValues[n] = v;
            grandTotals[n] += v;
            groupTotals[n] += v;
            subTotals[n] += v;
            numeric = true;
            number = v;
            decimals = 2;
            break;
        }
        case Kind::ComputedTotals: {
            // Works on the totals, not the row. The difference of two fields' running sums is
            // written into this field's slot of all three sums for totalLine. The row shows the
            // difference at the innermost grouping the layout has.
            auto diff = [&](Totals& t) {
                const double a = f.left >= 1 && f.left <= kMaxFields ? t[f.left] : 0;
                const double b = f.right >= 1 && f.right <= kMaxFields ? t[f.right] : 0;
                t[n] = a - b;
                return t[n];
            };
            const double grand = diff(grandTotals);
            const double group = diff(groupTotals);
            const double sub = diff(subTotals);
            number = d.hasSubGroupKey ? sub : d.hasGroupKey ? group : grand;
            numeric = true;
            decimals = 2;
            break;
        }
        case Kind::Plain: {
            TField* field = fieldOf(ex.list, f.name);
            if (!field) {
                // On the first row every missing field is asked about; later rows ask only if
                // nothing was asked yet. Names starting with "3" are skipped without asking and
                // show blank, and a "no" answer aborts with the line's location.
                if ((rowNumber == 0 || !ex.askedMissing) && !f.name.startsWith(QLatin1Char('3'))) {
                    ex.askedMissing = true;
                    const QString q =
                        f.name +
                        TranslateText(QStringLiteral(" isimli alan hatali ; Devam Edilsin mi ?"));
                    const bool go =
                        ex.context->askContinue ? ex.context->askContinue(q) : AskConfirm(q);
                    if (!go)
                        ex.fail(f.name + QStringLiteral(" isimli alan hatali"));
                }
                break;
            }
            if (namesTime(f.name) && field->isDateTime()) {
                text = clockText(field);
                break;
            }
            if (field->isNumeric()) {
                // A null numeric field shows blank and adds nothing.
                if (field->isNull())
                    break;
                numeric = true;
                number = field->asFloat();
                if (!isAccountingTemplate(ex.name) ||
                    (ex.list->findField(QStringLiteral("KODU")) &&
                     ex.list->findField(QStringLiteral("KODU"))->asString().size() == 3)) {
                    grandTotals[n] += number;
                    groupTotals[n] += number;
                    if (!isAccountingTemplate(ex.name))
                        subTotals[n] += number;
                }
                // rowValues keeps the value even when it is left out of the totals, so computed
                // fields still see it.
                rowValues[n] = number;
                break;
            }
            text = field->asString();
            break;
        }
        }
        // The factor scales only the shown number; sums and rowValues keep the unscaled value.
        if (numeric) {
            text = formatNumber(number * f.factor, decimals);
            if (f.debitCredit)
                text += debitCreditSuffix(number);
        }
        if (key)
            *key = text;
        placeValue(work, f.from, f.width, text, f.align);
    }

    void run()
    {
        TDDSet* data = ex.list;
        // The cursor starts at the first row; expandDetail's guard moves it back there afterwards.
        data->first();
        while (!data->eof()) {
            rowValues.fill(0);
            QString work = d.line;
            QString subKey;
            for (int m = 0; m < d.fields.size(); ++m) {
                const DetailField& f = d.fields.at(m);
                QString key;
                fieldValue(m, work, &key);
                // The group break happens while fields are still being valued: fields left of the
                // key have already added this row to the sums, which the break removes through
                // less. An open sub-group is closed first, without a new header.
                if (f.groupKey && key != prevGroupKey) {
                    if (d.hasSubGroupKey && rowsInSubGroup > 0)
                        subGroupBreak(QString(), true, false);
                    groupBreak(key);
                    if (d.hasSubGroupKey)
                        prevSubGroupKey.clear();
                }
                if (f.groupKey)
                    prevGroupKey = key;
                if (f.subGroupKey)
                    subKey = key;
            }
            // Sub-group changes are checked once per row, after all fields. Right after a group
            // break rowsInGroup is 0, so the new sub-group gets a header but no total.
            if (d.hasSubGroupKey && subKey != prevSubGroupKey) {
                if (rowsInGroup > 0)
                    subGroupBreak(subKey, true, true);
                else
                    subGroupBreak(subKey, false, true);
                prevSubGroupKey = subKey;
            }
            ++rowNumber;
            // With bold rows on, rows whose "Font" field reads "1" are wrapped in the bold on and
            // off codes.
            if (boldRows) {
                TField* font = data->findField(QStringLiteral("Font"));
                if (font && font->asString() == QLatin1String("1"))
                    work = boldOn + work + boldOff;
            }
            emitSplit(work);
            ++rowsPrinted;
            ++rowsInGroup;
            ++rowsInSubGroup;
            data->next();
        }
        atEnd = true;
        // Zeroed so the closing breaks subtract nothing.
        rowValues.fill(0);
        if (d.hasSubGroupKey && rowsInSubGroup > 0)
            subGroupBreak(QString(), true, false);
        // Prints the last group's total. A layout without a group key keeps prevGroupKey empty, so
        // no group lines appear at all.
        groupBreak(QString());

        const int len = int(d.line.size());
        QString separator(len, QLatin1Char('='));
        // The separator is "=" under the whole row, with the columns left of "{" blank and at
        // least the first; with a split column it is a blank and then "=" up to that column.
        for (qsizetype k = 0; k < std::min<qsizetype>(len, std::max<qsizetype>(1, d.braceColumn));
             ++k)
            separator[k] = QLatin1Char(' ');
        if (d.splitColumn >= 0)
            separator = QLatin1Char(' ') +
                        QString(std::max<qsizetype>(0, d.splitColumn - 1), QLatin1Char('='));
        put(separator);

        // For balance templates with this startup option, grand totals 5 and 6 become the positive
        // parts of 3 minus 4 and of 4 minus 3: 100 and 40 give 60 and 0.
        if (Startup().trialBalanceByDifference && isBalanceTemplate(ex.name)) {
            grandTotals[5] = std::max(0.0, grandTotals[3] - grandTotals[4]);
            grandTotals[6] = std::max(0.0, grandTotals[4] - grandTotals[3]);
        }
        emitSplit(totalLine(grandTotals, nullptr, true));
        // Pads with blank lines until bodyLines is reached; only data rows count, not group or
        // total lines.
        for (int k = rowsPrinted; k < d.bodyLines; ++k)
            put(QString());
        // The count footer is on by default and is never added for names containing ".RPF".
        if (ex.setting(QStringLiteral("Rapor Ciktisi"), QStringLiteral("Listelenen Kismi Yazsin"),
                       QStringLiteral("1")) &&
            !ex.name.contains(QLatin1String(".RPF"))) {
            put(QStringLiteral(" "));
            put(QStringLiteral(" _______________"));
            put(QLatin1Char(' ') + TranslateText(QStringLiteral("Listelenen")) +
                QString::asprintf("%5d", rowsPrinted));
        }
    }
};

// ESC followed by the byte the setting names; a setting that is not an integer from 0 to 255 uses
// the fallback instead.
QString escapeByte(const QString& setting, int fallback)
{
    bool ok = false;
    const int v = setting.toInt(&ok);
    return QString(QChar(27)) + Cp1254Char(uchar(ok && v >= 0 && v < 256 ? v : fallback));
}

// On entry out[i] is the detail template line, appended by the caller. On return i indexes the
// last line out holds, so the caller's ++i reaches its end.
void Expansion::expandDetail(qsizetype& i, const QString& templateLine)
{
    const DetailLayout d = parseDetail(templateLine);
    // The two lines above the detail line are taken before any insertion, as the page header lines
    // returned to the caller.
    g_header1 = i >= 2 ? out.at(i - 2) : QString();
    g_header2 = i >= 1 ? out.at(i - 1) : QString();
    const QString upper = name.toUpper();
    // Report conditions go above those two header lines, followed by a blank line and cut to the
    // row width less one; i moves by 2 so it still indexes the detail line.
    if ((upper.endsWith(QLatin1String(".RPR")) || upper.endsWith(QLatin1String(".LST"))) &&
        !context->reportConditions.trimmed().isEmpty() && i >= 2) {
        const QString conditions = (QLatin1Char(' ') + context->reportConditions.trimmed())
                                       .left(std::max<qsizetype>(0, d.line.size() - 1));
        out.insert(i - 2, conditions);
        out.insert(i - 1, QString());
        i += 2;
    }
    // The template line itself becomes one blank; without list data that is all the detail line
    // produces.
    out[i] = QStringLiteral(" ");
    if (!list)
        return;

    DetailRun run(*this, d);
    run.boldRows = setting(QStringLiteral("Printer"), QStringLiteral("FONT Alanina Göre Koyu Yaz"),
                           QStringLiteral("0"));
    // The bold codes serve both bold rows and the group headers of YEVDEF templates.
    if (run.boldRows || name.toUpper().contains(QLatin1String("YEVDEF"))) {
        run.boldOn = escapeByte(settingText(QStringLiteral("Printer"),
                                            QStringLiteral("Dos Çıktısında Koyu Yazı Modu"),
                                            QStringLiteral("71")),
                                71);
        run.boldOff = escapeByte(settingText(QStringLiteral("Printer"),
                                             QStringLiteral("Dos Çıktısında Koyu Yazı Modu İptali"),
                                             QStringLiteral("72")),
                                 72);
    }
    // The list cursor returns to the first row even when run throws, so the caller and any later
    // detail line start at the top.
    auto restore = qScopeGuard([this] { list->first(); });
    run.run();
    // Generated lines go in at i, in order, ahead of the blank line, which ends up last.
    for (const QString& line : std::as_const(run.generated))
        out.insert(i++, line);
}

} // namespace

// Splits on "\n" after decoding; the empty piece after a trailing newline is dropped and a "\r"
// from CRLF endings is cut, so "a\r\nb\r\n" gives "a" and "b".
QStringList DecodeTextLines(const QByteArray& bytes)
{
    QStringList lines = DecodeCp1254(bytes).split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    for (QString& l : lines)
        if (l.endsWith(QLatin1Char('\r')))
            l.chop(1);
    return lines;
}

// Each line is encoded and ended by CRLF, the last line included. The first character without a
// code page 1254 byte aborts with what, the 1-based line number and the character's code.
QByteArray EncodeTextLines(const QStringList& lines, const QString& what)
{
    QByteArray all;
    QByteArray bytes;
    for (int n = 0; n < lines.size(); ++n) {
        qsizetype bad = 0;
        if (!EncodeCp1254(lines.at(n), &bytes, &bad))
            throw KjxError(
                located(what, n + 1,
                        QStringLiteral("the character \"%1\" (U+%2) has no byte in code page 1254")
                            .arg(lines.at(n).at(bad))
                            .arg(lines.at(n).at(bad).unicode(), 4, 16, QLatin1Char('0'))
                            .toUpper()));
        all += bytes;
        all += "\r\n";
    }
    return all;
}

// Writes a starter template for grid columns unless the file exists; an existing file counts as
// success and is left as it is. Errors return false, with the text in *error when given.
bool MakeGridTemplate(const QList<GridTemplateColumn>& columns, TDDSet* data,
                      const QString& templateName, const QString& title,
                      const QString& templateFolder, QString* error)
{
    const QString folder = defaultTemplateFolder(templateFolder);
    QDir().mkpath(folder);
    QString path;
    try {
        path = templatePath(templateName, folder);
    } catch (const KjxError& e) {
        if (error)
            *error = e.text();
        return false;
    }
    if (QFileInfo::exists(path))
        return true;
    const bool turkish = Login().languageCode == QLatin1String("tr");
    QString caption;
    QString dashes;
    QString detail;
    for (const GridTemplateColumn& c : columns) {
        QString name = c.fieldName;
        TField* f = data ? data->findField(c.fieldName) : nullptr;
        // Numeric and boolean columns get a right-align marker, ">" for Turkish and "|" otherwise;
        // neither adds totals.
        if (f && (f->isNumeric() || f->isBoolean()))
            name.prepend(turkish ? QLatin1Char('>') : QLatin1Char('|'));
        // Width is pixels divided by 8, but at least the name plus its brackets: a 60-pixel text
        // column named "TUTAR" gets 7.
        int width = std::max<int>(c.widthPixels / 8, int(name.size()) + 2);
        const QString upper = c.fieldName.toUpper();
        if (upper == QLatin1String("TARİH") || upper == QLatin1String("TARIH"))
            width = std::max(width, 10);
        caption += QLatin1Char(' ') + c.caption.left(width).leftJustified(width);
        dashes += QLatin1Char(' ') + QString(width, QLatin1Char('-'));
        // Each column is a blank and then a span of the column width, so caption, dashes and
        // detail stay aligned.
        detail += QStringLiteral(" [") + name.leftJustified(width - 2) + QLatin1Char(']');
    }
    // The leading blank becomes "{" and "}" closes the line, making it the detail line: " [A ] [B
    // ]" becomes "{[A ] [B ]}".
    detail = QLatin1Char('{') + detail.mid(1) + QLatin1Char('}');
    // Header lines use built-in placeholders for the program date, the time right-aligned, the
    // user code and the two title lines, in fixed-width spans.
    const QStringList lines = {
        QString(),
        QStringLiteral(" Orvanix Bilisim").leftJustified(87) +
            (turkish ? QStringLiteral("Tarih : [BUGUN   ]") : QStringLiteral("Date  : [BUGUN   ]")),
        QStringLiteral(" [UNVAN1") + QString(77, QLatin1Char(' ')) + QLatin1Char(']') +
            (turkish ? QStringLiteral(" Saat  : [>BUSAAT ]")
                     : QStringLiteral(" Time  : [>BUSAAT ]")),
        QStringLiteral(" [UNVAN2") + QString(77, QLatin1Char(' ')) + QLatin1Char(']') +
            (turkish ? QStringLiteral(" Yetki.: [PYETKILI]")
                     : QStringLiteral(" User  : [PYETKILI]")),
        QLatin1Char(' ') + title,
        QString(),
        caption,
        dashes,
        detail};
    QDir().mkpath(folder);
    try {
        // Encoding happens before the file is opened, so an unencodable caption or title leaves no
        // file behind.
        const QByteArray bytes = EncodeTextLines(lines, path);
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) {
            if (error)
                *error = path + QStringLiteral(": ") + f.errorString();
            return false;
        }
    } catch (const KjxError& e) {
        if (error)
            *error = e.text();
        return false;
    }
    return true;
}

QString LastPageHeader1()
{
    return g_header1;
}

QString LastPageHeader2()
{
    return g_header2;
}

TextReport ExpandTextTemplate(const QString& templateName, TDDSet* headerData, TDDSet* listData,
                              const TextReportContext& context)
{
    Expansion ex;
    ex.name = templateName;
    const QString folder = defaultTemplateFolder(context.templateFolder);
    // The name is checked against the folder before the template is read.
    ex.path = templatePath(templateName, folder);
    ex.header = headerData;
    ex.list = listData;
    ex.context = &context;
    g_header1.clear();
    g_header2.clear();

    const auto source = loadTemplate(ex.path);
    const QStringList& lines = source->lines;
    // Template line numbers of the output lines still to be walked.
    ex.out.reserve(lines.size());
    // Between template lines i equals the size of out; while a line is expanded, it indexes that
    // line.
    int t = 0; // next template line
    qsizetype i = 0;
    while (t < lines.size()) {
        ex.lineNo = t + 1;
        QString line = lines.at(t++);
        // A line containing 15 ">" characters marks SQL. The next line is the statement, and its
        // result becomes the list data for the detail lines that follow. Neither line produces
        // output.
        if (line.contains(QLatin1String(">>>>>>>>>>>>>>>"))) {
            if (t >= lines.size() || lines.at(t).trimmed().isEmpty())
                ex.fail(QStringLiteral("SQL line without a statement after it"));
            QString sql = lines.at(t++);
            // Every "BUGUN" in the statement becomes the program date literal.
            if (sql.contains(QLatin1String("BUGUN")))
                sql.replace(QLatin1String("BUGUN"), ProgramDateLiteral());
            if (!context.queryFilter.isEmpty()) {
                const QString insert = context.queryFilter + QStringLiteral(" AND ");
                // The filter goes in after each "WHERE" and the character following it: "WHERE
                // A=1" with filter "B=2" becomes "WHERE B=2 AND A=1". The search resumes past the
                // inserted text, and a "WHERE" ending the statement gets nothing.
                for (qsizetype k = sql.indexOf(QLatin1String("WHERE")); k >= 0;
                     k = sql.indexOf(QLatin1String("WHERE"), k + 6 + insert.size())) {
                    if (k + 6 > sql.size())
                        break;
                    sql.insert(k + 6, insert);
                }
            }
            if (!FSDM)
                ex.fail(QStringLiteral("no database for the SQL line"));
            // A template file is shared and edited by hand: its line reads.
            // The shared query serves every runner afterwards, as before.
            TDDSet* q = FSDM->q;
            // The shared query is closed and reused, so an earlier SQL line in the same template
            // used the same object.
            q->close();
            q->setCommandText(TurkishOrderedStatement(FSDM->DB, sql));
            q->setCommandTimeout(QueryTimeoutSetting());
            q->setOnlyReads(true);
            // The guard clears read-only when this branch ends, whether the open succeeds or
            // throws.
            const auto sharedAgain = qScopeGuard([q] { q->setOnlyReads(false); });
            try {
                // Database errors become errors located at the template line.
                q->open();
            } catch (const DataError& e) {
                ex.fail(QStringLiteral("the SQL line failed: ") + e.text());
            }
            ex.list = q;
            continue;
        }
        // A line with both braces anywhere is a detail line; every other line is filled in place.
        const bool detail = line.contains(QLatin1Char('{')) && line.contains(QLatin1Char('}'));
        if (!detail) {
            convertPrinterCodes(line, ex.path, ex.lineNo);
            ex.replaceHeaderPlaceholders(line);
            ex.out.append(line);
            ++i;
            continue;
        }
        ex.out.append(line);
        ex.expandDetail(i, line);
        ++i;
    }
    // The header lines are those of the last detail line expanded, empty if there was none; the
    // list is the last data set used, which may be the shared query.
    return {ex.out, g_header1, g_header2, ex.list};
}

// Goes through the same folder check and cache as the expansion.
QStringList ReadTextTemplateLines(const QString& templateName, const QString& templateFolder)
{
    return loadTemplate(templatePath(templateName, defaultTemplateFolder(templateFolder)))->lines;
}
