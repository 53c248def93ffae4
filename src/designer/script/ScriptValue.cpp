/*
 * Builds, converts, formats and compares script values. The factories wrap reference-counted array
 * and object payloads in a Value. defaultValue and coerce map declared TypeInfo kinds onto values,
 * and the to* functions convert between kinds, throwing ValueError when a value does not fit.
 * Dates are doubles counting days from kEpoch, with the fraction as the time of day, and are
 * translated to and from QDateTime here. fromVariant and toVariant carry values across to QVariant
 * for host objects, and most conversions follow a Ref value to its target first.
 */
#include "ScriptValue.h"

#include <QDateTime>
#include <QStringList>
#include <QTimeZone>

#include <cmath>
#include <limits>

namespace kjx::script {

namespace {

// Day zero of the date doubles: 0.0 is midnight on this date, and 1.5 is noon on the day after it.
const QDate kEpoch(1899, 12, 30);

// Reports the source type with vtypeName. Because it never returns, switch cases that end in it
// need no return statement.
[[noreturn]] void convertError(const Value& v, const QString& to)
{
    throw ValueError{QStringLiteral("Could not convert variant of type (%1) into type (%2)")
                         .arg(vtypeName(v.type()), to)};
}

} // namespace

// Each slot is filled with its element type's default, so a static inner array type builds its
// nested arrays through defaultValue. A null element type leaves Empty slots. The returned Value
// holds the payload's single reference.
Value makeArray(qint64 size, qint64 low, TypePtr element)
{
    auto* a = new ArrayData;
    a->low = low;
    a->element = element;
    a->items.reserve(size_t(size));
    for (qint64 k = 0; k < size; ++k)
        a->items.push_back(element ? defaultValue(*element) : Value());
    return Value(a, VType::Array);
}

// A null QObject gives nil, an Object value with no payload, not Empty. The class name is taken
// from the meta object once, at creation.
Value makeHostObject(QObject* o)
{
    if (!o)
        return Value::nil();
    auto* h = new ObjectData;
    h->kind = ObjectData::Host;
    h->host = o;
    h->className = QString::fromLatin1(o->metaObject()->className());
    return Value(h, VType::Object);
}

Value makeClassRef(const QString& name, const QMetaObject* meta)
{
    auto* h = new ObjectData;
    h->kind = ObjectData::Class;
    h->meta = meta;
    h->className = name;
    return Value(h, VType::Object);
}

// The message stored here is what toText returns for the object.
Value makeException(const QString& className, const QString& message)
{
    auto* h = new ObjectData;
    h->kind = ObjectData::Exception;
    h->className = className;
    h->message = message;
    return Value(h, VType::Object);
}

// DateTime defaults to 0, midnight on kEpoch. A static array gets high-low+1 defaulted elements,
// so array[1..3] gives 3 items with low 1; a dynamic array starts empty with low 0.
Value defaultValue(const TypeInfo& t)
{
    switch (t.kind) {
    case TypeInfo::Variant:
        return Value();
    case TypeInfo::Int:
    case TypeInfo::Byte:
        return Value(qint64(0));
    case TypeInfo::Double:
        return Value(0.0);
    case TypeInfo::String:
    case TypeInfo::Char:
        return Value(QString());
    case TypeInfo::Bool:
        return Value(false);
    case TypeInfo::DateTime:
        return Value::dateTime(0);
    case TypeInfo::Array:
        return makeArray(t.dynamic ? 0 : t.high - t.low + 1, t.dynamic ? 0 : t.low, t.element);
    case TypeInfo::Object:
        return Value::nil();
    }
    return Value();
}

// Multiplies the extents down a chain of nested static arrays and stops at the first dynamic or
// non-array level. For example, array[1..3] of array[0..4] of Int gives 3*5 = 15, and a null or
// scalar type gives 1.
qint64 staticElements(const TypeInfo* t)
{
    qint64 n = 1;
    for (; t && t->kind == TypeInfo::Array && !t->dynamic; t = t->element.get())
        n *= t->high - t->low + 1;
    return n;
}

// Names used in conversion error messages; Object and Ref both report as Dispatch.
QString vtypeName(VType t)
{
    switch (t) {
    case VType::Empty:
        return QStringLiteral("Empty");
    case VType::Null:
        return QStringLiteral("Null");
    case VType::Bool:
        return QStringLiteral("Boolean");
    case VType::Int:
        return QStringLiteral("Int64");
    case VType::Double:
        return QStringLiteral("Double");
    case VType::DateTime:
        return QStringLiteral("Date");
    case VType::String:
        return QStringLiteral("String");
    case VType::Array:
        return QStringLiteral("Array");
    case VType::Object:
    case VType::Ref:
        return QStringLiteral("Dispatch");
    }
    return QString();
}

QString watchTypeName(const Value& v)
{
    switch (v.type()) {
    case VType::Int:
        return QStringLiteral("integer");
    case VType::Double:
        return QStringLiteral("double");
    case VType::DateTime:
        return QStringLiteral("TDateTime");
    case VType::Bool:
        return QStringLiteral("boolean");
    case VType::String:
        return QStringLiteral("string");
    case VType::Array:
        return QStringLiteral("array");
    case VType::Empty:
        return QStringLiteral("variant");
    case VType::Null:
        return QStringLiteral("null");
    case VType::Object:
        // A nil object has no payload, so it shows as nil instead of a class name.
        return v.object() ? v.object()->className : QStringLiteral("nil");
    case VType::Ref:
        return watchTypeName(*v.target());
    }
    return QString();
}

// Input is trimmed first. A '$' prefix means hexadecimal, so "$FF" gives Int 255. A decimal
// integer is tried before a double, so "12" gives Int and "1.5" or "1e3" gives Double. Infinite or
// NaN results are rejected, and on failure *out is left untouched.
bool parseNumber(const QString& text, Value* out)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return false;
    bool ok = false;
    if (t.startsWith(QLatin1Char('$'))) {
        const qint64 i = t.mid(1).toLongLong(&ok, 16);
        if (ok)
            *out = Value(i);
        return ok;
    }
    const qint64 i = t.toLongLong(&ok, 10);
    if (ok) {
        *out = Value(i);
        return true;
    }
    const double d = t.toDouble(&ok);
    if (ok && std::isfinite(d)) {
        *out = Value(d);
        return true;
    }
    return false;
}

static qint64 doubleToInt(double d)
{
    const double r = std::nearbyint(d); // banker's rounding, as Delphi variants do
    if (!std::isfinite(r) || r < -9.2233720368547e18 || r > 9.2233720368547e18)
        throw ValueError{QStringLiteral("Invalid floating point operation"),
                         QStringLiteral("EInvalidOp")};
    return qint64(r);
}

// True converts to -1. A string is parsed as a number and a double result is rounded, so "2.5"
// gives 2. Null, Array and Object values throw.
qint64 toInt(const Value& v)
{
    switch (v.type()) {
    case VType::Int:
        return v.i();
    case VType::Bool:
        return v.b() ? -1 : 0;
    case VType::Double:
    case VType::DateTime:
        return doubleToInt(v.d());
    case VType::Empty:
        return 0;
    case VType::String: {
        Value n;
        if (parseNumber(v.s(), &n))
            return n.isInt() ? n.i() : doubleToInt(n.d());
        convertError(v, QStringLiteral("Integer"));
    }
    case VType::Ref:
        return toInt(*v.target());
    default:
        convertError(v, QStringLiteral("Integer"));
    }
}

// Same rules as toInt, without rounding: True gives -1.0, and a numeric string keeps its fraction.
double toDouble(const Value& v)
{
    switch (v.type()) {
    case VType::Int:
        return double(v.i());
    case VType::Double:
    case VType::DateTime:
        return v.d();
    case VType::Bool:
        return v.b() ? -1.0 : 0.0;
    case VType::Empty:
        return 0.0;
    case VType::String: {
        Value n;
        if (parseNumber(v.s(), &n))
            return n.isInt() ? double(n.i()) : n.d();
        convertError(v, QStringLiteral("Double"));
    }
    case VType::Ref:
        return toDouble(*v.target());
    default:
        convertError(v, QStringLiteral("Double"));
    }
}

// A string matches true/false case-insensitively after trimming, otherwise it must parse as a
// number and counts as true when nonzero; "abc" throws.
bool toBool(const Value& v)
{
    switch (v.type()) {
    case VType::Bool:
        return v.b();
    case VType::Int:
        return v.i() != 0;
    case VType::Double:
    case VType::DateTime:
        return v.d() != 0.0;
    case VType::Empty:
        return false;
    case VType::String: {
        const QString t = v.s().trimmed();
        if (t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
            return true;
        if (t.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
            return false;
        Value n;
        if (parseNumber(t, &n))
            return n.isInt() ? n.i() != 0 : n.d() != 0.0;
        convertError(v, QStringLiteral("Boolean"));
    }
    case VType::Ref:
        return toBool(*v.target());
    default:
        convertError(v, QStringLiteral("Boolean"));
    }
}

// Uses 15 significant digits, so 0.1 prints as 0.1 and 1e20 comes back from Qt as 1e+20.
QString formatFloat(double d)
{
    if (std::isnan(d))
        return QStringLiteral("NAN");
    if (std::isinf(d))
        return d > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
    QString s = QString::number(d, 'g', 15);
    const qsizetype e = s.indexOf(QLatin1Char('e'));
    if (e >= 0) {
        // Delphi writes 1E20 and 1E-5, not 1e+20 and 1e-05.
        QString exp = s.mid(e + 1);
        const bool neg = exp.startsWith(QLatin1Char('-'));
        // Drops the sign character, whether '+' or '-'; a '-' is put back below from neg.
        exp.remove(0, 1);
        // Strips leading zeros from the exponent but keeps at least one digit, so e-05 becomes 5
        // and e+00 becomes 0.
        while (exp.size() > 1 && exp.startsWith(QLatin1Char('0')))
            exp.remove(0, 1);
        s = s.left(e) + QLatin1Char('E') + (neg ? QStringLiteral("-") : QString()) + exp;
    }
    return s;
}

// Values whose magnitude exceeds 3e6 days are rejected before any date arithmetic. The whole days
// are taken with floor, so a negative value's fraction counts forward from the earlier midnight:
// -0.25 gives day -1 plus 0.75, which is 18:00 on the day before kEpoch.
QDateTime dateTimeToQt(double d)
{
    if (!std::isfinite(d) || std::fabs(d) > 3.0e6)
        throw ValueError{QStringLiteral("Invalid argument to date encode")};
    const double days = std::floor(d);
    const qint64 ms = qint64(std::llround((d - days) * 86400000.0));
    return QDateTime(kEpoch.addDays(qint64(days)), QTime(0, 0)).addMSecs(ms);
}

// Reverses dateTimeToQt using the datetime's own date and clock time; an invalid datetime gives 0.
double dateTimeFromQt(const QDateTime& dt)
{
    if (!dt.isValid())
        return 0;
    const qint64 days = kEpoch.daysTo(dt.date());
    return double(days) + double(dt.time().msecsSinceStartOfDay()) / 86400000.0;
}

// Midnight prints as a date only, and this check comes first, so 0.0 shows kEpoch's date.
// Otherwise a zero day part prints as a time only, so 0.5 gives 12:00:00; any other value prints
// both.
QString formatDateTime(double d)
{
    const QDateTime dt = dateTimeToQt(d);
    if (dt.time().msecsSinceStartOfDay() == 0)
        return dt.toString(QStringLiteral("dd.MM.yyyy"));
    if (std::floor(d) == 0)
        return dt.toString(QStringLiteral("hh:mm:ss"));
    return dt.toString(QStringLiteral("dd.MM.yyyy hh:mm:ss"));
}

QString toText(const Value& v)
{
    switch (v.type()) {
    case VType::String:
        return v.s();
    case VType::Int:
        return QString::number(v.i());
    case VType::Double:
        return formatFloat(v.d());
    case VType::Bool:
        return v.b() ? QStringLiteral("True") : QStringLiteral("False");
    case VType::DateTime:
        return formatDateTime(v.d());
    case VType::Empty:
    case VType::Null:
        return QString();
    case VType::Ref:
        return toText(*v.target());
    case VType::Array: {
        QStringList parts;
        for (const Value& e : v.array()->items)
            parts << toText(e);
        // Elements are formatted recursively, so an array holding 1 and "a" prints as [1, a].
        return QLatin1Char('[') + parts.join(QStringLiteral(", ")) + QLatin1Char(']');
    }
    case VType::Object:
        if (!v.object())
            return QStringLiteral("nil");
        if (v.object()->kind == ObjectData::Exception)
            return v.object()->message;
        return v.object()->className;
    }
    return QString();
}

// The formats are tried in order, and the time-only ones give a fraction of a day, so "14:30"
// fails hh:mm:ss, then matches hh:mm and gives 0.6041666. If no format matches, the text is read
// as a plain serial number.
static double parseDateText(const Value& v)
{
    const QString t = v.s().trimmed();
    static const char* const formats[] = {
        "dd.MM.yyyy hh:mm:ss", "dd.MM.yyyy hh:mm", "dd.MM.yyyy", "yyyy-MM-dd hh:mm:ss",
        "yyyy-MM-ddThh:mm:ss", "yyyy-MM-dd",       "hh:mm:ss",   "hh:mm"};
    for (const char* f : formats) {
        const QString fmt = QString::fromLatin1(f);
        if (fmt.startsWith(QLatin1String("hh"))) {
            const QTime tm = QTime::fromString(t, fmt);
            if (tm.isValid())
                return double(tm.msecsSinceStartOfDay()) / 86400000.0;
            continue;
        }
        const QDateTime dt = QDateTime::fromString(t, fmt);
        if (dt.isValid())
            return dateTimeFromQt(dt);
    }
    Value n;
    if (parseNumber(t, &n))
        return n.isInt() ? double(n.i()) : n.d();
    convertError(v, QStringLiteral("Date"));
}

double toDateTime(const Value& v)
{
    if (v.type() == VType::Ref)
        return toDateTime(*v.target());
    if (v.isString())
        return parseDateText(v);
    return toDouble(v);
}

// A Ref is followed first, so the result never aliases the referenced variable. Variant passes any
// value, including Null, through unchanged.
Value coerce(const Value& v, const TypeInfo& t)
{
    if (v.type() == VType::Ref)
        return coerce(*v.target(), t);
    switch (t.kind) {
    case TypeInfo::Variant:
        return v;
    case TypeInfo::Int:
        return v.isInt() ? v : Value(toInt(v));
    case TypeInfo::Byte:
        // Keeps the low 8 bits, so 300 becomes 44 and -1 becomes 255.
        return Value(toInt(v) & 0xff);
    case TypeInfo::Double:
        return v.type() == VType::Double ? v : Value(toDouble(v));
    case TypeInfo::String:
        return v.isString() ? v : Value(toText(v));
    case TypeInfo::Char: {
        // An Int is read as a UTF-16 code unit, so 65 gives "A". Any other value gives the first
        // character of its text, or an empty string.
        if (v.isInt())
            return Value(QString(QChar(char16_t(v.i() & 0xffff))));
        const QString s = toText(v);
        return Value(s.left(1));
    }
    case TypeInfo::Bool:
        return v.type() == VType::Bool ? v : Value(toBool(v));
    case TypeInfo::DateTime:
        if (v.type() == VType::DateTime)
            return v;
        if (v.isString())
            return Value::dateTime(parseDateText(v));
        return Value::dateTime(toDouble(v));
    case TypeInfo::Array:
        if (v.type() == VType::Array)
            return v;
        convertError(v, QStringLiteral("Array"));
    case TypeInfo::Object:
        if (v.type() == VType::Object)
            return v;
        // Unassigned and Null both become nil. Any other value fails with the declared type name
        // when there is one.
        if (v.type() == VType::Empty || v.type() == VType::Null)
            return Value::nil();
        convertError(v, t.name.isEmpty() ? QStringLiteral("Object") : t.name);
    }
    return v;
}

// QObject pointers are checked before nullness, so even a null pointer gives nil, not Null.
Value fromVariant(const QVariant& v)
{
    if (!v.isValid())
        return Value();
    const QMetaType mt = v.metaType();
    if (mt.flags() & QMetaType::PointerToQObject)
        return makeHostObject(v.value<QObject*>());
    // A null QString is kept as an empty string; any other null variant becomes Null.
    if (v.isNull() && mt.id() != QMetaType::QString)
        return Value::null();
    switch (mt.id()) {
    case QMetaType::Bool:
        return Value(v.toBool());
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        return Value(v.toLongLong());
    case QMetaType::ULongLong:
        return Value(qint64(v.toULongLong()));
    case QMetaType::Double:
    case QMetaType::Float:
        return Value(v.toDouble());
    case QMetaType::QString:
    case QMetaType::QByteArray:
    case QMetaType::QChar:
        return Value(v.toString());
    case QMetaType::QDateTime:
        return Value::dateTime(dateTimeFromQt(v.toDateTime()));
    case QMetaType::QDate:
        return Value::dateTime(dateTimeFromQt(QDateTime(v.toDate(), QTime(0, 0))));
    case QMetaType::QTime:
        return Value::dateTime(double(v.toTime().msecsSinceStartOfDay()) / 86400000.0);
    case QMetaType::QStringList:
    // A list becomes a dynamic array with low 0 and no element type, and each item is converted
    // recursively.
    case QMetaType::QVariantList: {
        const QVariantList list = v.toList();
        Value a = makeArray(0, 0, nullptr);
        a.array()->items.reserve(size_t(list.size()));
        for (const QVariant& e : list)
            a.array()->items.push_back(fromVariant(e));
        return a;
    }
    default:
        break;
    }
    // Unlisted types fall back to their string form when QVariant can produce one; otherwise they
    // throw.
    if (v.canConvert<QString>())
        return Value(v.toString());
    throw ValueError{
        QStringLiteral("Unsupported host value type %1").arg(QLatin1String(mt.name()))};
}

// Picks the QVariant type that fits each value. An Int becomes an int when it fits, otherwise a
// qlonglong. A class reference becomes its name and an exception becomes its message. A DateTime
// outside the range dateTimeToQt accepts throws.
static QVariant naturalVariant(const Value& v)
{
    switch (v.type()) {
    case VType::Empty:
        return QVariant();
    case VType::Null:
        return QVariant::fromValue(nullptr);
    case VType::Bool:
        return QVariant(v.b());
    case VType::Int:
        if (v.i() >= std::numeric_limits<int>::min() && v.i() <= std::numeric_limits<int>::max())
            return QVariant(int(v.i()));
        return QVariant(qlonglong(v.i()));
    case VType::Double:
        return QVariant(v.d());
    case VType::DateTime:
        return QVariant(dateTimeToQt(v.d()));
    case VType::String:
        return QVariant(v.s());
    case VType::Array: {
        QVariantList list;
        for (const Value& e : v.array()->items)
            list << naturalVariant(e);
        return list;
    }
    case VType::Object: {
        const ObjectData* o = v.object();
        if (!o)
            return QVariant::fromValue<QObject*>(nullptr);
        if (o->kind == ObjectData::Host)
            return QVariant::fromValue<QObject*>(o->host.data());
        if (o->kind == ObjectData::Class)
            return QVariant(o->className);
        return QVariant(o->message);
    }
    case VType::Ref:
        return naturalVariant(*v.target());
    }
    return QVariant();
}

// Known scalar targets are converted through the to* functions, so their throwing rules apply. All
// other targets start from the natural variant and are converted by QVariant.
QVariant toVariant(const Value& v, QMetaType target)
{
    if (v.type() == VType::Ref)
        return toVariant(*v.target(), target);
    if (!target.isValid() || target == QMetaType::fromType<QVariant>())
        return naturalVariant(v);
    switch (target.id()) {
    case QMetaType::Bool:
        return QVariant(toBool(v));
    case QMetaType::Int:
        return QVariant(int(toInt(v)));
    case QMetaType::UInt:
        return QVariant(uint(toInt(v)));
    case QMetaType::LongLong:
        return QVariant(qlonglong(toInt(v)));
    case QMetaType::ULongLong:
        return QVariant(qulonglong(toInt(v)));
    case QMetaType::Double:
        return QVariant(toDouble(v));
    case QMetaType::Float:
        return QVariant(float(toDouble(v)));
    case QMetaType::QString:
        return QVariant(toText(v));
    case QMetaType::QDateTime:
        return QVariant(dateTimeToQt(toDateTime(v)));
    case QMetaType::QDate:
        return QVariant(dateTimeToQt(toDateTime(v)).date());
    case QMetaType::QTime:
        return QVariant(dateTimeToQt(toDateTime(v)).time());
    default:
        break;
    }
    QVariant nat = naturalVariant(v);
    if (target.flags() & QMetaType::PointerToQObject) {
        QObject* o = nat.value<QObject*>();
        // Only objects, Empty and Null may fill a QObject-pointer target; Empty and Null give a
        // null pointer of the target type.
        if (v.type() != VType::Object && v.type() != VType::Empty && v.type() != VType::Null)
            convertError(v, QLatin1String(target.name()));
        if (o && !o->metaObject()->inherits(target.metaObject()))
            throw ValueError{QStringLiteral("Invalid class typecast: %1 is not %2")
                                 .arg(QLatin1String(o->metaObject()->className()),
                                      QLatin1String(target.metaObject()->className()))};
        // Stores the checked pointer in a variant of the exact target pointer type, so the
        // receiver gets its declared type rather than a plain QObject*.
        QVariant out(target, &o);
        return out;
    }
    if (nat.metaType() == target)
        return nat;
    if (!nat.convert(target))
        convertError(v, QLatin1String(target.name()));
    return nat;
}

int compareValues(const Value& a, const Value& b)
{
    if (a.type() == VType::Ref)
        return compareValues(*a.target(), b);
    if (b.type() == VType::Ref)
        return compareValues(a, *b.target());
    if (a.isInt() && b.isInt())
        return a.i() < b.i() ? -1 : (a.i() > b.i() ? 1 : 0);
    if (a.isString() && b.isString())
        return a.s().compare(b.s());
    const bool aNum = a.isNumber() || a.type() == VType::DateTime || a.type() == VType::Bool;
    const bool bNum = b.isNumber() || b.type() == VType::DateTime || b.type() == VType::Bool;
    if ((aNum || a.isString()) && (bNum || b.isString())) {
        if (a.type() == VType::Bool && b.type() == VType::Bool)
            return int(a.b()) - int(b.b());
        if ((a.isInt() || a.isString()) && (b.isInt() || b.isString())) {
            const qint64 x = toInt(a), y = toInt(b);
            return x < y ? -1 : (x > y ? 1 : 0);
        }
        const double x = toDouble(a), y = toDouble(b);
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    // Unassigned reads as 0 or '' beside a number or a string, as in Delphi
    if (a.type() == VType::Empty && (bNum || b.isString()))
        return compareValues(b.isString() ? Value(QString()) : Value(qint64(0)), b);
    if (b.type() == VType::Empty && (aNum || a.isString()))
        return compareValues(a, a.isString() ? Value(QString()) : Value(qint64(0)));
    // After the Empty cases above, Null or Empty sorts before every other value. Arrays and
    // objects reach the throw below.
    const bool aNull = a.type() == VType::Null || a.type() == VType::Empty;
    const bool bNull = b.type() == VType::Null || b.type() == VType::Empty;
    if (aNull || bNull) {
        if (aNull && bNull)
            return 0;
        return aNull ? -1 : 1;
    }
    throw ValueError{QStringLiteral("Invalid variant operation"), QStringLiteral("EVariantError")};
}

// Objects never throw here. Two nil values are equal, and nil also equals a host whose QObject has
// been destroyed. Two host payloads are equal when they point at the same QObject. Class and
// exception objects are equal only when they are the same payload.
bool equalValues(const Value& a, const Value& b)
{
    if (a.type() == VType::Object && b.type() == VType::Object) {
        const ObjectData* x = a.object();
        const ObjectData* y = b.object();
        if (!x || !y)
            return x == y || (x ? x->kind == ObjectData::Host && !x->host
                                : y->kind == ObjectData::Host && !y->host);
        if (x->kind == ObjectData::Host && y->kind == ObjectData::Host)
            return x->host == y->host;
        return x == y;
    }
    if (a.type() == VType::Object || b.type() == VType::Object)
        return false;
    // Arrays are equal only when both share the same payload, never by their contents.
    if (a.type() == VType::Array || b.type() == VType::Array)
        return a.type() == b.type() && a.heap() == b.heap();
    return compareValues(a, b) == 0;
}

} // namespace kjx::script
