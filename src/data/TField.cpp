/*
 * Gives a dataset column typed access to the owning TDDSet's current row: value, setValue and
 * oldValue pass straight to the dataset, and the typed getters convert whatever variant it stores.
 * textOf turns a value into display text. convert, with parseDisplayDateTime, turns text or
 * another variant into a column's type. NULL and blank text are the main edge cases.
 */
#include "TField.h"

#include "KjxError.h"
#include "SqlLiterals.h"
#include "TDDSet.h"

#include <cmath>

// Parented to the dataset, which therefore deletes it. The object name lets Qt's findChild locate
// the field by its column name.
TField::TField(TDDSet* dataSet, const QString& name, QMetaType::Type type, int size)
    : QObject(dataSet), m_dataSet(dataSet), m_name(name), m_type(type), m_size(size)
{
    setObjectName(name);
}

bool TField::isInteger() const
{
    return m_type == QMetaType::Int || m_type == QMetaType::LongLong ||
           m_type == QMetaType::Short || m_type == QMetaType::UInt ||
           m_type == QMetaType::ULongLong || m_type == QMetaType::UShort;
}

bool TField::isNumeric() const
{
    return isInteger() || m_type == QMetaType::Double || m_type == QMetaType::Float;
}

bool TField::isDateTime() const
{
    return m_type == QMetaType::QDateTime || m_type == QMetaType::QDate ||
           m_type == QMetaType::QTime;
}

QVariant TField::value() const
{
    return m_dataSet->currentValue(this);
}

void TField::setValue(const QVariant& v)
{
    m_dataSet->setCurrentValue(this, v);
}

QVariant TField::oldValue() const
{
    return m_dataSet->oldValueOf(this);
}

QString TField::asString() const
{
    return textOf(value(), m_type);
}

void TField::setAsString(const QString& text)
{
    setValue(text);
}

// NULL gives 0. Doubles round half away from zero. Text is tried as an integer first, then as a
// decimal with "," read as ".", so " 2,5 " gives 3. Text that is no number gives 0.
qint64 TField::asLargeInt() const
{
    const QVariant v = value();
    if (v.isNull())
        return 0;
    if (v.typeId() == QMetaType::Double)
        return qint64(std::llround(v.toDouble()));
    if (v.typeId() == QMetaType::QString) {
        bool ok = false;
        const qint64 n = v.toString().trimmed().toLongLong(&ok);
        if (ok)
            return n;
        return qint64(std::llround(v.toString().trimmed().replace(',', '.').toDouble()));
    }
    return v.toLongLong();
}

// Text such as "1,25" gives 1.25. Unparsable text gives 0 rather than failing.
double TField::asFloat() const
{
    const QVariant v = value();
    if (v.isNull())
        return 0;
    if (v.typeId() == QMetaType::QString)
        return v.toString().trimmed().replace(',', '.').toDouble();
    return v.toDouble();
}

// Text counts as true when it is "true" in any case or a nonzero integer, so "2" is true and "yes"
// is false.
bool TField::asBoolean() const
{
    const QVariant v = value();
    if (v.isNull())
        return false;
    if (v.typeId() == QMetaType::QString) {
        const QString t = v.toString().trimmed();
        return t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 || (t.toLongLong() != 0);
    }
    return v.toBool();
}

// When the value does not convert, convert returns an empty QVariant, and the result is an invalid
// QDateTime.
QDateTime TField::asDateTime() const
{
    const QVariant c = convert(value(), QMetaType::QDateTime);
    return c.toDateTime();
}

// Chooses the format by the variant's own type; `type` plays no part.
QString TField::textOf(const QVariant& v, QMetaType::Type type)
{
    if (v.isNull() || !v.isValid())
        return QString();
    switch (v.typeId()) {
    case QMetaType::Bool:
        return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::Double:
    case QMetaType::Float:
        // Fifteen significant digits with "g": 0.1 prints as "0.1", and 1e20 prints as "1e+20".
        return QString::number(v.toDouble(), 'g', 15);
    case QMetaType::QDateTime: {
        const QDateTime dt = v.toDateTime();
        // A value at exactly midnight shows only its day, matching the display rule in asString.
        if (dt.time() == QTime(0, 0))
            return dt.toString(QStringLiteral("dd.MM.yyyy"));
        return dt.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"));
    }
    case QMetaType::QDate:
        return v.toDate().toString(QStringLiteral("dd.MM.yyyy"));
    case QMetaType::QTime:
        return v.toTime().toString(QStringLiteral("HH:mm:ss"));
    case QMetaType::QByteArray:
        return QString::fromUtf8(v.toByteArray());
    default:
        break;
    }
    Q_UNUSED(type);
    return v.toString();
}

namespace {

// Tries the display formats from the longest down; "d.M.yyyy" also accepts one-digit days and
// months. Any other text goes to the SQL-style parser.
QDateTime parseDisplayDateTime(const QString& t)
{
    static const char* const formats[] = {"dd.MM.yyyy HH:mm:ss", "dd.MM.yyyy HH:mm", "dd.MM.yyyy",
                                          "d.M.yyyy"};
    for (const char* f : formats) {
        const QDateTime dt = QDateTime::fromString(t, QLatin1String(f));
        if (dt.isValid())
            return dt;
    }
    return parseSqlDateTimeText(t);
}

} // namespace

// `*ok` starts true, so NULL or invalid input returns NULL without counting as a failure.
QVariant TField::convert(const QVariant& v, QMetaType::Type type, bool* ok)
{
    if (ok)
        *ok = true;
    if (v.isNull() || !v.isValid())
        return QVariant();
    const bool isText = v.typeId() == QMetaType::QString;
    const QString text = isText ? v.toString().trimmed() : QString();
    // Blank or whitespace-only text becomes NULL for every type except text and bytes, and `ok`
    // stays true.
    if (isText && text.isEmpty() && type != QMetaType::QString && type != QMetaType::QByteArray)
        return QVariant();
    bool good = true;
    QVariant out;
    switch (type) {
    case QMetaType::QString:
        out = v.typeId() == QMetaType::QString ? v : QVariant(textOf(v, type));
        break;
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong: {
        qint64 n = 0;
        // Text must be a whole integer: "12.0" fails, so the result is empty with `ok` false.
        if (isText)
            n = text.toLongLong(&good);
        else if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float)
            n = qint64(std::llround(v.toDouble()));
        else if (v.typeId() == QMetaType::Bool)
            n = v.toBool() ? 1 : 0;
        else
            n = v.toLongLong(&good);
        if (type == QMetaType::LongLong || type == QMetaType::ULongLong)
            out = QVariant(n);
        else
            out = QVariant(int(n));
        break;
    }
    case QMetaType::Double:
    case QMetaType::Float: {
        double d = 0;
        if (isText)
            d = QString(text).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&good);
        else
            d = v.toDouble(&good);
        out = QVariant(d);
        break;
    }
    case QMetaType::Bool:
        if (isText) {
            if (text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
                out = true;
            else if (text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
                out = false;
            else
                out = text.toLongLong(&good) != 0;
        } else {
            out = v.toBool();
        }
        break;
    case QMetaType::QDateTime:
    case QMetaType::QDate:
    case QMetaType::QTime: {
        QDateTime dt;
        if (isText)
            dt = parseDisplayDateTime(text);
        else if (v.typeId() == QMetaType::QDate)
            dt = v.toDate().startOfDay();
        else if (v.typeId() == QMetaType::QTime)
            dt = QDateTime(QDate(1899, 12, 30), v.toTime());
        else
            dt = v.toDateTime();
        // Text that no format parses gives an invalid QDateTime, which counts as a failure.
        good = dt.isValid();
        out = dt;
        break;
    }
    case QMetaType::QByteArray:
        out = isText ? QVariant(v.toString().toUtf8()) : QVariant(v.toByteArray());
        break;
    default:
        out = v;
        break;
    }
    // A failure and a NULL input both return an empty QVariant; only `ok` tells them apart.
    if (!good) {
        if (ok)
            *ok = false;
        return QVariant();
    }
    return out;
}
