#pragma once

#include <QMetaType>
#include <QPointer>
#include <QString>
#include <QVariant>

#include <memory>
#include <new>
#include <utility>
#include <vector>

namespace kjx::script {

enum class VType : quint8
{
    Empty,
    Null,
    Bool,
    Int,
    Double,
    DateTime,
    String,
    Array,
    Object,
    Ref
};

struct HeapObject
{
    int refs = 0;
    virtual ~HeapObject() = default;
};

struct ArrayData;
struct ObjectData;
struct TypeInfo;
using TypePtr = std::shared_ptr<const TypeInfo>;

// A script value: 32 bytes, copied by value; strings share QString's data,
// arrays and objects are reference-counted heap objects (arrays detach on
// write, so they behave as Pascal values).
class Value
{
public:
    Value() : m_type(VType::Empty) { u.i = 0; }
    Value(qint64 i) : m_type(VType::Int) { u.i = i; }
    Value(int i) : m_type(VType::Int) { u.i = i; }
    Value(double d) : m_type(VType::Double) { u.d = d; }
    Value(bool b) : m_type(VType::Bool) { u.i = 0, u.b = b; }
    Value(const QString& s) : m_type(VType::String) { new (u.s) QString(s); }
    Value(QString&& s) : m_type(VType::String) { new (u.s) QString(std::move(s)); }
    explicit Value(HeapObject* h, VType t) : m_type(t)
    {
        u.h = h;
        if (h)
            ++h->refs;
    }
    static Value dateTime(double d)
    {
        Value v(d);
        v.m_type = VType::DateTime;
        return v;
    }
    static Value null()
    {
        Value v;
        v.m_type = VType::Null;
        return v;
    }
    static Value nil() { return Value(nullptr, VType::Object); }
    static Value ref(Value* target)
    {
        Value v;
        v.m_type = VType::Ref;
        v.u.r = target;
        return v;
    }

    Value(const Value& o) : m_type(o.m_type) { copyFrom(o); }
    Value(Value&& o) noexcept : m_type(o.m_type)
    {
        if (m_type == VType::String) {
            new (u.s) QString(std::move(*o.strPtr()));
            o.strPtr()->~QString();
            o.m_type = VType::Empty;
        } else {
            u = o.u;
            if (isHeap())
                o.m_type = VType::Empty;
        }
    }
    Value& operator=(const Value& o)
    {
        if (this != &o) {
            Value tmp(o);
            release();
            new (this) Value(std::move(tmp));
        }
        return *this;
    }
    Value& operator=(Value&& o) noexcept
    {
        if (this != &o) {
            release();
            new (this) Value(std::move(o));
        }
        return *this;
    }
    ~Value() { release(); }

    VType type() const { return m_type; }
    bool isInt() const { return m_type == VType::Int; }
    bool isNumber() const { return m_type == VType::Int || m_type == VType::Double; }
    bool isString() const { return m_type == VType::String; }
    qint64 i() const { return u.i; }
    double d() const { return u.d; }
    bool b() const { return u.b; }
    const QString& s() const { return *strPtr(); }
    QString& s() { return *strPtr(); }
    HeapObject* heap() const { return u.h; }
    ArrayData* array() const;
    ObjectData* object() const;
    Value* target() const { return u.r; }

private:
    bool isHeap() const
    {
        return m_type == VType::String || m_type == VType::Array || m_type == VType::Object;
    }
    QString* strPtr() { return std::launder(reinterpret_cast<QString*>(u.s)); }
    const QString* strPtr() const { return std::launder(reinterpret_cast<const QString*>(u.s)); }
    void copyFrom(const Value& o)
    {
        if (m_type == VType::String) {
            new (u.s) QString(o.s());
        } else {
            u = o.u;
            if ((m_type == VType::Array || m_type == VType::Object) && u.h)
                ++u.h->refs;
        }
    }
    void release()
    {
        if (m_type == VType::String) {
            strPtr()->~QString();
        } else if ((m_type == VType::Array || m_type == VType::Object) && u.h) {
            if (--u.h->refs == 0)
                delete u.h;
        }
        m_type = VType::Empty;
    }

    VType m_type;
    union U {
        qint64 i;
        double d;
        bool b;
        HeapObject* h;
        Value* r;
        alignas(QString) unsigned char s[sizeof(QString)];
    } u;
};

// Declared type of a variable, parameter or array element.
struct TypeInfo
{
    enum Kind
    {
        Variant,
        Int,
        Byte,
        Double,
        String,
        Char,
        Bool,
        DateTime,
        Array,
        Object
    };
    Kind kind = Variant;
    QString name;        // as written (for messages)
    TypePtr element;     // arrays
    bool dynamic = true; // array of T (no bounds)
    qint64 low = 0;      // static arrays
    qint64 high = -1;
};

struct ArrayData : HeapObject
{
    std::vector<Value> items;
    qint64 low = 0;
    TypePtr element;
};

// An object reference: a host QObject, a class reference or a script
// exception object.
struct ObjectData : HeapObject
{
    enum Kind
    {
        Host,
        Class,
        Exception
    };
    Kind kind = Host;
    QPointer<QObject> host;
    const QMetaObject* meta = nullptr; // Class
    QString className;
    QString message; // Exception
};

inline ArrayData* Value::array() const
{
    return static_cast<ArrayData*>(u.h);
}
inline ObjectData* Value::object() const
{
    return static_cast<ObjectData*>(u.h);
}

Value makeArray(qint64 size, qint64 low, TypePtr element);
Value makeHostObject(QObject* o);
Value makeClassRef(const QString& name, const QMetaObject* meta);
Value makeException(const QString& className, const QString& message);
// Default value of a declared type (0, '', False, sized static arrays, nil).
Value defaultValue(const TypeInfo& t);
// Values a default of `t` holds (static arrays count every element).
qint64 staticElements(const TypeInfo* t);

// Thrown for conversion and other value errors; the interpreter turns it
// into a script exception at the current position.
struct ValueError
{
    QString message;
    QString className = QStringLiteral("EConvertError");
};

// Delphi-like conversions. Throw ValueError when a value does not convert.
qint64 toInt(const Value& v);
double toDouble(const Value& v);
bool toBool(const Value& v);
double toDateTime(const Value& v);
QString toText(const Value& v);
QString formatFloat(double d);
QString formatDateTime(double d);
double dateTimeFromQt(const QDateTime& dt);
QDateTime dateTimeToQt(double d);
bool parseNumber(const QString& text, Value* out);
Value coerce(const Value& v, const TypeInfo& t);
QString vtypeName(VType t);
// Watch/hint type name: "integer", "double", "TDateTime", "boolean", "string", "array", ...
QString watchTypeName(const Value& v);

Value fromVariant(const QVariant& v);
// `target` invalid or QVariant means "natural" conversion.
QVariant toVariant(const Value& v, QMetaType target = QMetaType());

// Delphi ordering of variants: numbers compare as numbers, strings as
// strings, a string against a number converts the string. Returns <0, 0, >0.
int compareValues(const Value& a, const Value& b);
bool equalValues(const Value& a, const Value& b);

} // namespace kjx::script
