// The bridge to host objects through Qt's meta-object system.

#include "ScriptAst.h"

#include <QMetaMethod>
#include <QMetaProperty>

#include <array>

namespace kjx::script {

namespace {

// Ten is the number of argument slots that QMetaMethod::invoke and QMetaObject::newInstance
// accept, so InvokeArgs is sized to it and callMember rejects any call with more arguments before
// converting them.
constexpr int kMaxInvokeArgs = 10;

// Script identifiers ignore case, so a meta-object name such as "caption" matches "Caption" and
// "CAPTION".
bool sameName(const char* a, const QString& b)
{
    return QString::compare(QLatin1String(a), b, Qt::CaseInsensitive) == 0;
}

// Returns the first matching property index, or -1. Property indexes include those inherited from
// base classes, so QObject's objectName is found too.
int findProperty(const QMetaObject* mo, const QString& name)
{
    for (int k = 0; k < mo->propertyCount(); ++k)
        if (sameName(mo->property(k).name(), name))
            return k;
    return -1;
}

// Only public Q_INVOKABLE methods and public slots qualify. Signals, constructors and non-public
// members are never reachable as Name.Member.
bool isCallable(const QMetaMethod& m)
{
    return m.access() == QMetaMethod::Public &&
           (m.methodType() == QMetaMethod::Method || m.methodType() == QMetaMethod::Slot);
}

// Keeps only methods whose parameter count equals argc; there is no type-based overload
// resolution. The scan runs from the highest index down, so an overload declared in the most
// derived class comes first, and callMember uses that first entry.
QList<QMetaMethod> findMethods(const QMetaObject* mo, const QString& name, int argc)
{
    QList<QMetaMethod> out;
    for (int k = mo->methodCount() - 1; k >= 0; --k) {
        const QMetaMethod m = mo->method(k);
        if (isCallable(m) && m.parameterCount() == argc && sameName(m.name().constData(), name))
            out << m;
    }
    return out;
}

// Ignores the parameter count. callMember uses this to report "Wrong number of arguments" rather
// than "Undeclared identifier" when the name exists with another arity.
bool hasMethod(const QMetaObject* mo, const QString& name)
{
    for (int k = 0; k < mo->methodCount(); ++k) {
        const QMetaMethod m = mo->method(k);
        if (isCallable(m) && sameName(m.name().constData(), name))
            return true;
    }
    return false;
}

// Direct children are searched first, so a near child wins over a deeper namesake. The recursive
// pass then reaches any descendant, and nullptr means no object of that name exists anywhere below
// `o`.
QObject* findChildNamed(QObject* o, const QString& name)
{
    for (QObject* c : o->children())
        if (c->objectName().compare(name, Qt::CaseInsensitive) == 0)
            return c;
    // Delphi forms publish every component, however deeply nested
    for (QObject* c : o->findChildren<QObject*>())
        if (c->objectName().compare(name, Qt::CaseInsensitive) == 0)
            return c;
    return nullptr;
}

// Converted arguments for QMetaMethod::invoke / QMetaObject::newInstance.
struct InvokeArgs
{
    // `values` owns the converted arguments and each `generic` entry points into `values` of the
    // same object. The object must therefore stay alive and in place until the invoke returns.
    // Slots past argc stay default-constructed, which invoke and newInstance treat as absent.
    std::array<QVariant, kMaxInvokeArgs> values;
    std::array<QGenericArgument, kMaxInvokeArgs> generic;

    // A QVariant parameter receives the whole script value under the type name "QVariant". Any
    // other parameter receives the value converted to its meta type, passed as a pointer to that
    // data under the type's name. Requires argc <= kMaxInvokeArgs.
    void fill(const QMetaMethod& m, Value* args, int argc)
    {
        for (int k = 0; k < argc; ++k) {
            const QMetaType t = m.parameterMetaType(k);
            if (t == QMetaType::fromType<QVariant>()) {
                values[size_t(k)] = toVariant(args[k]);
                generic[size_t(k)] = QGenericArgument("QVariant", &values[size_t(k)]);
            } else {
                values[size_t(k)] = toVariant(args[k], t);
                generic[size_t(k)] = QGenericArgument(t.name(), values[size_t(k)].constData());
            }
        }
    }
};

} // namespace

// A HostError becomes a script exception that keeps its class name, and any other std::exception
// becomes one carrying its what() text. std::bad_alloc is rethrown untouched, so exhausted memory
// never turns into something a script's try/except could catch.
template <typename F> void Interpreter::hostGuard(const Node* at, F&& f)
{
    try {
        f();
    } catch (const HostError& e) {
        fail(at, e.message(), e.className());
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception& e) {
        fail(at, QString::fromLocal8Bit(e.what()));
    }
}

// Answers without raising. Exception objects expose Message and ClassName; class objects expose
// Create and ClassName. A host object exposes properties, callable methods of any arity, Name,
// ClassName, Free and any named descendant. A non-object value or a null host pointer gives false.
bool Interpreter::hasMember(const Value& base, const QString& name) const
{
    if (base.type() != VType::Object || !base.object())
        return false;
    const ObjectData* o = base.object();
    if (o->kind == ObjectData::Exception)
        return name.compare(QLatin1String("Message"), Qt::CaseInsensitive) == 0 ||
               name.compare(QLatin1String("ClassName"), Qt::CaseInsensitive) == 0;
    if (o->kind == ObjectData::Class)
        return name.compare(QLatin1String("Create"), Qt::CaseInsensitive) == 0 ||
               name.compare(QLatin1String("ClassName"), Qt::CaseInsensitive) == 0;
    QObject* h = o->host.data();
    if (!h)
        return false;
    const QMetaObject* mo = h->metaObject();
    return findProperty(mo, name) >= 0 || hasMethod(mo, name) ||
           name.compare(QLatin1String("Name"), Qt::CaseInsensitive) == 0 ||
           name.compare(QLatin1String("ClassName"), Qt::CaseInsensitive) == 0 ||
           name.compare(QLatin1String("Free"), Qt::CaseInsensitive) == 0 || findChildNamed(h, name);
}

// Fails unless `base` is an object, and fails with EAccessViolation when it is nil or its host
// pointer is null. Returns null for exception and class objects, so callers branch on a null
// result for those kinds.
static QObject* liveHost(const Interpreter& ex, const Node* at, const Value& base)
{
    if (base.type() != VType::Object)
        ex.fail(at, QStringLiteral("Record, object or class type required"));
    const ObjectData* o = base.object();
    if (!o || (o->kind == ObjectData::Host && !o->host))
        ex.fail(at, QStringLiteral("Object reference is nil"), QStringLiteral("EAccessViolation"));
    return o->kind == ObjectData::Host ? o->host.data() : nullptr;
}

// Lookup order is ClassName first. For non-host objects it then tries Message, then a
// parameterless member call. For host objects it tries a property, then Name, then a parameterless
// method call (read like a property), then a named child.
Value Interpreter::getMember(const Node* at, const Value& base, const QString& name)
{
    QObject* h = liveHost(*this, at, base);
    const ObjectData* o = base.object();
    if (name.compare(QLatin1String("ClassName"), Qt::CaseInsensitive) == 0)
        return Value(o->className);
    if (!h) {
        if (o->kind == ObjectData::Exception &&
            name.compare(QLatin1String("Message"), Qt::CaseInsensitive) == 0)
            return Value(o->message);
        return callMember(at, base, name, nullptr, 0);
    }
    const QMetaObject* mo = h->metaObject();
    const int pi = findProperty(mo, name);
    if (pi >= 0) {
        const QMetaProperty mp = mo->property(pi);
        const QVariant v = mp.read(h);
        // Enum properties are read as plain integers, so scripts compare them with numeric
        // constants.
        if (mp.isEnumType())
            return Value(v.toLongLong());
        return fromVariant(v);
    }
    if (name.compare(QLatin1String("Name"), Qt::CaseInsensitive) == 0)
        return Value(h->objectName());
    if (hasMethod(mo, name) || name.compare(QLatin1String("Free"), Qt::CaseInsensitive) == 0)
        return callMember(at, base, name, nullptr, 0);
    if (QObject* c = findChildNamed(h, name))
        return makeHostObject(c);
    fail(at, QStringLiteral("Undeclared identifier: '%1'").arg(name));
}

// Only host objects can be written. Name falls back to objectName only when the class has no
// property of that name.
void Interpreter::setMember(const Node* at, const Value& base, const QString& name, const Value& v)
{
    QObject* h = liveHost(*this, at, base);
    if (!h)
        fail(at, QStringLiteral("Cannot assign to '%1'").arg(name));
    const QMetaObject* mo = h->metaObject();
    const int pi = findProperty(mo, name);
    if (pi < 0) {
        if (name.compare(QLatin1String("Name"), Qt::CaseInsensitive) == 0) {
            h->setObjectName(toText(v));
            return;
        }
        fail(at, QStringLiteral("Undeclared identifier: '%1'").arg(name));
    }
    const QMetaProperty mp = mo->property(pi);
    if (!mp.isWritable())
        fail(at, QStringLiteral("Cannot assign to a read-only property"));
    // Enum properties are written as int, which QMetaProperty::write accepts for enum types. Other
    // values are converted to the property's own meta type first.
    QVariant qv = mp.isEnumType() ? QVariant(int(toInt(v))) : toVariant(v, mp.metaType());
    // write() returns false when the setter rejects the value or the variant cannot be converted.
    if (!mp.write(h, qv))
        fail(at, QStringLiteral("Could not assign property '%1'").arg(name));
}

Value Interpreter::callMember(const Node* at, const Value& base, const QString& name, Value* args,
                              int argc)
{
    // This check runs before the base is resolved or any argument converted.
    checkCallAllowed(at);
    QObject* h = liveHost(*this, at, base);
    const ObjectData* o = base.object();
    if (argc > kMaxInvokeArgs)
        fail(at, QStringLiteral("Too many actual parameters"));
    if (!h) {
        if (o->kind == ObjectData::Class &&
            name.compare(QLatin1String("Create"), Qt::CaseInsensitive) == 0) {
            // Exception classes, and classes registered without a meta object, yield an exception
            // value whose message is the first argument. For example, Exception.Create('bad')
            // gives Message 'bad'; with no argument the message is empty.
            if (isExceptionClass(o->className) || !o->meta)
                return makeException(o->className, argc > 0 ? toText(args[0]) : QString());
            const QMetaObject* mo = o->meta;
            // Constructors are tried in declaration order. The first one with a matching parameter
            // count for which newInstance returns an object wins; a null result moves on to the
            // next candidate.
            for (int k = 0; k < mo->constructorCount(); ++k) {
                const QMetaMethod c = mo->constructor(k);
                if (c.parameterCount() != argc)
                    continue;
                InvokeArgs ia;
                ia.fill(c, args, argc);
                QObject* made = mo->newInstance(
                    ia.generic[0], ia.generic[1], ia.generic[2], ia.generic[3], ia.generic[4],
                    ia.generic[5], ia.generic[6], ia.generic[7], ia.generic[8], ia.generic[9]);
                if (made) {
                    // This marker property is what Free checks before deleting, so only objects
                    // created here can ever be freed by a script.
                    made->setProperty("kjxScriptOwned", true);
                    return makeHostObject(made);
                }
            }
            fail(at, QStringLiteral("Class %1 cannot be created from a script").arg(o->className));
        }
        if (o->kind == ObjectData::Exception &&
            name.compare(QLatin1String("Message"), Qt::CaseInsensitive) == 0)
            return Value(o->message);
        fail(at, QStringLiteral("Undeclared identifier: '%1'").arg(name));
    }
    // Free defers deletion with deleteLater, so the object survives until control returns to the
    // event loop. Freeing a host-owned object silently does nothing.
    if (argc == 0 && name.compare(QLatin1String("Free"), Qt::CaseInsensitive) == 0) {
        // only what the script made itself; host objects belong to the host
        if (h->property("kjxScriptOwned").toBool())
            h->deleteLater();
        return Value();
    }
    const QMetaObject* mo = h->metaObject();
    const QList<QMetaMethod> methods = findMethods(mo, name, argc);
    if (methods.isEmpty()) {
        // A parameterless call on a property or child name falls back to reading it, so
        // Edit1.Text() behaves like Edit1.Text.
        if (argc == 0 && (findProperty(mo, name) >= 0 || findChildNamed(h, name)))
            return getMember(at, base, name);
        if (hasMethod(mo, name))
            fail(at, QStringLiteral("Wrong number of arguments for '%1'").arg(name));
        fail(at, QStringLiteral("Undeclared identifier: '%1'").arg(name));
    }
    const QMetaMethod& m = methods.first();
    InvokeArgs ia;
    ia.fill(m, args, argc);
    const QMetaType rt = m.returnMetaType();
    const bool hasResult = rt.isValid() && rt.id() != QMetaType::Void;
    QVariant result;
    // When the method returns QVariant, invoke writes straight into `inner`. Otherwise `result`
    // holds a default-constructed value of the return type, and its data pointer receives the
    // return value.
    QVariant inner; // the storage when the method returns QVariant
    QGenericReturnArgument ret;
    if (hasResult) {
        if (rt == QMetaType::fromType<QVariant>()) {
            ret = QGenericReturnArgument("QVariant", &inner);
        } else {
            result = QVariant(rt, nullptr);
            ret = QGenericReturnArgument(rt.name(), result.data());
        }
    }
    bool ok = false;
    // The invoke runs inside hostGuard so a HostError thrown by an invokable becomes a catchable
    // script exception. Qt::DirectConnection makes the call synchronous on this thread.
    hostGuard(at, [&] {
        ok = m.invoke(h, Qt::DirectConnection, ret, ia.generic[0], ia.generic[1], ia.generic[2],
                      ia.generic[3], ia.generic[4], ia.generic[5], ia.generic[6], ia.generic[7],
                      ia.generic[8], ia.generic[9]);
    });
    // invoke reports false when the method cannot be called with the supplied arguments.
    if (!ok)
        fail(at, QStringLiteral("Could not call '%1'").arg(name));
    if (!hasResult)
        return Value();
    return fromVariant(rt == QMetaType::fromType<QVariant>() ? inner : result);
}

// Each argument is converted to the registered parameter type before the callback runs, and a
// procedure's return value is discarded. A function result of another type is converted to the
// declared result type, and kept as returned if that conversion fails. For example, an int result
// returned as QString "42" becomes 42, while "abc" stays a string.
Value Interpreter::callHost(const Node* at, const HostFunction& f, Value* args, int argc)
{
    checkCallAllowed(at);
    QVariantList list;
    list.reserve(argc);
    for (int k = 0; k < argc; ++k)
        list << toVariant(args[k], f.params.value(k));
    QVariant r;
    hostGuard(at, [&] { r = f.fn(list); });
    if (f.isProcedure)
        return Value();
    if (f.result.isValid() && f.result != QMetaType::fromType<QVariant>() && r.isValid() &&
        r.metaType() != f.result) {
        QVariant c = r;
        if (c.convert(f.result))
            r = c;
    }
    return fromVariant(r);
}

} // namespace kjx::script
