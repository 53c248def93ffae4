/*
 * Turns tab-separated clipboard text into new records of a data set. Split cuts the text into rows
 * of cells, and ValueFor converts one cell into the value a field stores. Append maps cells to
 * fields, converts every row up front, and only then appends and posts them, inside a transaction
 * it opens when the connection has none. A bad heading or value throws KjxError through refuse
 * before anything is written. A failure while storing cancels the pending insert; if the
 * transaction is Append's own, it also rolls back and requeries.
 */
#include "ClipboardPaste.h"

#include "KjxError.h"
#include "TDDSet.h"
#include "TField.h"
#include "TOrvanixDB.h"

#include <QDateTime>
#include <QRegularExpression>
#include <cmath>

namespace {

// "1.234,56", "1234,56", "1.234" (thousands), "1234.56", "-12".
bool parseNumber(QString text, double* out)
{
    // Spaces are removed, so "1 234,56" parses like "1234,56".
    text.remove(QLatin1Char(' '));
    const int comma = text.lastIndexOf(QLatin1Char(','));
    const int dot = text.lastIndexOf(QLatin1Char('.'));
    static const QRegularExpression thousands(QStringLiteral("^[-+]?\\d{1,3}(\\.\\d{3})+$"));
    // A comma after the last dot is the decimal mark: "1.234,56" becomes "1234.56".
    if (comma >= 0 && comma > dot) {
        text.remove(QLatin1Char('.'));
        text.replace(QLatin1Char(','), QLatin1Char('.'));
    } else if (comma >= 0) {
        text.remove(QLatin1Char(','));
    } else if (thousands.match(text).hasMatch()) {
        text.remove(QLatin1Char('.'));
    }
    bool ok = false;
    *out = text.toDouble(&ok);
    return ok && std::isfinite(*out);
}

bool parseDateTime(const QString& text, QDateTime* out)
{
    // Day-month-year accepts ".", "/" or "-" as separators, and a time after a blank or "T" with
    // optional seconds; the year-first form takes "-" only.
    static const QRegularExpression dmy(QStringLiteral(
        "^(\\d{1,2})[./-](\\d{1,2})[./-](\\d{4})(?:[ T](\\d{1,2}):(\\d{2})(?::(\\d{2}))?)?$"));
    static const QRegularExpression ymd(QStringLiteral(
        "^(\\d{4})-(\\d{1,2})-(\\d{1,2})(?:[ T](\\d{1,2}):(\\d{2})(?::(\\d{2}))?)?$"));
    int day = 0, month = 0, year = 0;
    QRegularExpressionMatch m = dmy.match(text);
    if (m.hasMatch()) {
        day = m.captured(1).toInt();
        month = m.captured(2).toInt();
        year = m.captured(3).toInt();
    } else if (m = ymd.match(text); m.hasMatch()) {
        year = m.captured(1).toInt();
        month = m.captured(2).toInt();
        day = m.captured(3).toInt();
    } else {
        return false;
    }
    // The patterns check digits only, and QDate and QTime check ranges, so a day 31 in February is
    // refused; missing seconds read as 0.
    const QDate date(year, month, day);
    // Captures 4 to 6 are the time in both patterns, so m serves whichever one matched.
    const QTime time = m.captured(4).isEmpty() ? QTime(0, 0)
                                               : QTime(m.captured(4).toInt(), m.captured(5).toInt(),
                                                       m.captured(6).toInt());
    if (!date.isValid() || !time.isValid())
        return false;
    *out = QDateTime(date, time);
    return true;
}

bool parseBoolean(const QString& text, bool* out)
{
    // Lowering makes "True" and "EVET" match; "HAYIR" lowers to "hayir", hence both spellings of
    // the no word.
    const QString t = text.toLower();
    if (t == QLatin1String("1") || t == QLatin1String("-1") || t == QLatin1String("true") ||
        t == QStringLiteral("evet")) {
        *out = true;
        return true;
    }
    if (t == QLatin1String("0") || t == QLatin1String("false") || t == QStringLiteral("hayır") ||
        t == QLatin1String("hayir")) {
        *out = false;
        return true;
    }
    return false;
}

TField* headingField(TDDSet* ds, const QString& heading)
{
    // A field's name wins over display labels, and among labels the first case-insensitive match
    // is used.
    if (TField* f = ds->findField(heading))
        return f;
    for (TField* f : ds->fields())
        if (f->displayLabel().compare(heading, Qt::CaseInsensitive) == 0)
            return f;
    return nullptr;
}

[[noreturn]] void refuse(int line, const QString& what)
{
    throw KjxError(QStringLiteral("Yapıştırma yapılmadı; %1. satır: %2").arg(line).arg(what));
}

} // namespace

namespace ClipboardPaste {

QList<QStringList> Split(const QString& text)
{
    QList<QStringList> out;
    // Any line-ending style splits. Blank lines are dropped, so Append's line numbers count only
    // non-blank lines, and each cell is cut to kMaxCell characters before ValueFor sees it.
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
    for (const QString& line : text.split(lineBreak)) {
        if (line.trimmed().isEmpty())
            continue;
        QStringList cells = line.split(QLatin1Char('\t'));
        for (QString& c : cells)
            c = c.left(kMaxCell);
        out.append(cells);
    }
    return out;
}

bool ValueFor(const TField* field, const QString& cell, QVariant* value)
{
    const QString text = cell.trimmed();
    // A blank cell becomes null, which Append leaves unwritten.
    if (text.isEmpty()) {
        *value = QVariant();
        return true;
    }
    if (field->isBoolean()) {
        bool b = false;
        if (!parseBoolean(text, &b))
            return false;
        *value = b;
        return true;
    }
    if (field->isDateTime()) {
        QDateTime dt;
        if (!parseDateTime(text, &dt))
            return false;
        *value = dt;
        return true;
    }
    if (field->isNumeric()) {
        double d = 0;
        bool yes = false;
        // A yes/no column is often a small number (a bit on the server).
        if (field->isInteger() && parseBoolean(text, &yes) && text != QLatin1String("-1"))
            d = yes ? 1 : 0;
        else if (!parseNumber(text, &d))
            return false;
        if (field->isInteger()) {
            // Integers must be whole and no larger in size than 9e15, which is below 2^53, where
            // doubles stop holding every integer exactly; "1,5" is refused.
            if (d != std::floor(d) || std::abs(d) > 9.0e15)
                return false;
            *value = qint64(d);
        } else {
            *value = d;
        }
        return true;
    }
    // A size of 0 means no limit. The length checked and the text stored are the cell untrimmed.
    if (field->size() > 0 && cell.size() > field->size())
        return false;
    *value = cell;
    return true;
}

int Append(TDDSet* dataSet, const QList<QStringList>& lines, bool headings,
           const QStringList& columns)
{
    // With headings, at least one data line must follow.
    if (lines.isEmpty() || (headings && lines.size() < 2))
        return 0;
    // Which field each cell goes to; a cell under a column the database
    // fills itself (a counter, a looked-up value) is passed over.
    auto writable = [](const TField* f) {
        return !f->readOnly() && !f->isAutoIncrement() && !f->isLookup() && !f->isCalculated();
    };
    QList<TField*> targets;
    if (headings) {
        const QStringList names = lines.first().mid(0, kMaxHeadings);
        for (const QString& raw : names) {
            const QString name = raw.trimmed();
            TField* f = name.isEmpty() ? nullptr : headingField(dataSet, name);
            if (!f)
                refuse(1, QStringLiteral("\"%1\" bu listede bir alan değil").arg(name));
            targets << (writable(f) ? f : nullptr);
        }
    } else {
        for (const QString& name : columns) {
            TField* f = dataSet->findField(name);
            // Without headings, unknown or unwritable names leave a null slot, so their cells are
            // skipped rather than refused.
            targets << (f && writable(f) ? f : nullptr);
        }
    }
    // Every value is checked before anything is stored.
    QList<QVariantList> rows;
    for (int i = headings ? 1 : 0; i < lines.size(); ++i) {
        // Cells beyond the targets are ignored; missing cells read as empty through value(c) and
        // so become null.
        const QStringList cells = lines[i].mid(0, kMaxCells);
        QVariantList values;
        for (int c = 0; c < targets.size(); ++c) {
            QVariant v;
            const QString cell = cells.value(c);
            if (targets[c] && !ValueFor(targets[c], cell, &v))
                refuse(i + 1, QStringLiteral("\"%1\" değeri %2 alanına uymuyor")
                                  .arg(cell, targets[c]->displayLabel()));
            values << v;
        }
        rows << values;
    }
    TOrvanixDB* db = dataSet->connection();
    QString error;
    // When a transaction is already open, or there is no connection, Append neither commits nor
    // rolls back, and the rows stay with the caller's transaction.
    const bool own = db && !db->inTransaction();
    if (own && !db->beginWrite(&error))
        throw KjxError(error);
    int stored = 0;
    try {
        for (const QVariantList& values : std::as_const(rows)) {
            if (!dataSet->append())
                throw KjxError(QStringLiteral("Yapıştırma yapılmadı; bu listeye kayıt eklenemez"));
            for (int c = 0; c < targets.size(); ++c)
                if (targets[c] && !values[c].isNull())
                    targets[c]->setValue(values[c]);
            dataSet->post();
            ++stored;
        }
    } catch (...) {
        // The pending insert is cancelled first, so the data set does not stay in insert state.
        if (dataSet->state() == TDDSet::State::Insert)
            dataSet->cancel();
        if (own) {
            db->rollback();
            // The rows read back are those the database kept.
            dataSet->requery();
        }
        throw;
    }
    // A failed commit is handled like a failed post: rollback, requery, then the error.
    if (own && !db->commit(&error)) {
        db->rollback();
        dataSet->requery();
        throw KjxError(error);
    }
    return stored;
}

} // namespace ClipboardPaste
