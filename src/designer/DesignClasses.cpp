/*
 * Holds the designer's fixed table of control classes, each with a stored name, palette page,
 * kind, default size and widget factory, and maps between stored names, live widgets and field
 * types. create() tags each widget it builds with its stored name in a dynamic property.
 * storedNameOf() reads that tag back and falls back to the widget's Qt class for widgets made
 * elsewhere. The field helpers turn field class names into meta types and choose a field class and
 * an editor class for a TField. detachFromLayout takes a widget out of its parent's layout without
 * moving it.
 */
#include "DesignClasses.h"

#include "DBControls.h"
#include "DesignControls.h"
#include "TField.h"

#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

namespace {

// storedNameOf() prefers this property over the class-based guess because one Qt class can stand
// for several stored names: TcxLabel and TStaticText both build a QLabel.
const char* const kStoredClass = "kjxStoredClass";

template <typename W> std::function<QWidget*(QWidget*)> make()
{
    return [](QWidget* parent) -> QWidget* { return new W(parent); };
}

QList<DesignClass> buildTable()
{
    using K = DesignClass::Kind;
    // These page names match pages() exactly. TcxDBDateEdit and TcxDBSpinEdit get an empty page,
    // which matches none of them.
    const QString std = QStringLiteral("Standard"), adv = QStringLiteral("Advanced"),
                  db = QStringLiteral("DB Controls");
    const QSize edit(121, 21), label(60, 17), memo(185, 89), button(75, 25);
    // The factory captures shape and shadow by value because it is stored in the table and
    // outlives buildTable.
    auto frame = [](QFrame::Shape shape, QFrame::Shadow shadow) {
        return [shape, shadow](QWidget* parent) -> QWidget* {
            auto* f = new QFrame(parent);
            f->setFrameShape(shape);
            f->setFrameShadow(shadow);
            return f;
        };
    };
    return {
        {QStringLiteral("TcxLabel"), std, K::Label, label, make<QLabel>()},
        {QStringLiteral("TcxDBLabel"), std, K::Bound, label, make<TDBText>()},
        {QStringLiteral("TcxDBTextEdit"), std, K::Bound, edit, make<TDBEdit>()},
        {QStringLiteral("TcxDBMemo"), std, K::Bound, memo, make<TDBMemo>()},
        {QStringLiteral("TcxDBCheckBox"), std, K::Bound, edit, make<TDBCheckBox>()},
        {QStringLiteral("TcxDBRadioGroup"), std, K::Bound, QSize(185, 105), make<TDBRadioGroup>()},
        {QStringLiteral("TcxDBMaskEdit"), std, K::Bound, edit, make<TDBMaskEdit>()},
        {QStringLiteral("TcxDBComboBox"), std, K::Combo, edit, make<TDBComboBox>()},
        {QStringLiteral("TcxDBCurrencyEdit"), std, K::Bound, edit, make<TDBCurrencyEdit>()},
        {QStringLiteral("TcxDBLookupComboBox"), std, K::Lookup, edit, make<TDBLookupComboBox>()},
        {QStringLiteral("TcxDBDateEdit"), QString(), K::Bound, edit, make<TDBDateEdit>()},
        {QStringLiteral("TcxDBSpinEdit"), QString(), K::Bound, edit, make<TDBSpinEdit>()},
        {QStringLiteral("TBitBtn"), adv, K::Label, button, make<QPushButton>()},
        {QStringLiteral("TSpeedButton"), adv, K::Label, QSize(23, 22), make<QToolButton>()},
        {QStringLiteral("TMaskEdit"), adv, K::Plain, edit, make<QLineEdit>()},
        {QStringLiteral("TImage"), adv, K::Plain, QSize(105, 105), make<TImage>()},
        {QStringLiteral("TShape"), adv, K::Plain, QSize(65, 65), make<TShape>()},
        {QStringLiteral("TBevel"), adv, K::Plain, QSize(50, 50),
         frame(QFrame::Panel, QFrame::Sunken)},
        {QStringLiteral("TStaticText"), adv, K::Label, label, make<QLabel>()},
        {QStringLiteral("TDBEdit"), db, K::Bound, edit, make<TDBEdit>()},
        {QStringLiteral("TDBMemo"), db, K::Bound, memo, make<TDBMemo>()},
    };
}

// The stored name of controls the program itself made (the standard form's
// generated editors), by their Qt class.
QString byQtClass(const QObject* o)
{
    static const QList<QPair<const char*, const char*>> map = {
        {"TDBMaskEdit", "TcxDBMaskEdit"},
        {"TDBEdit", "TcxDBTextEdit"},
        {"TDBMemo", "TcxDBMemo"},
        {"TDBCheckBox", "TcxDBCheckBox"},
        {"TDBRadioGroup", "TcxDBRadioGroup"},
        {"TDBComboBox", "TcxDBComboBox"},
        {"TDBLookupComboBox", "TcxDBLookupComboBox"},
        {"TDBDateEdit", "TcxDBDateEdit"},
        {"TDBSpinEdit", "TcxDBSpinEdit"},
        {"TDBCurrencyEdit", "TcxDBCurrencyEdit"},
        {"TDBText", "TcxDBLabel"},
        {"TImage", "TImage"},
        {"TShape", "TShape"},
        {"QPushButton", "TBitBtn"},
        {"QToolButton", "TSpeedButton"},
        {"QLabel", "TcxLabel"},
        {"QLineEdit", "TMaskEdit"},
        {"QFrame", "TBevel"},
    };
    // The first match wins, and inherits() also matches subclasses. An entry therefore shadows any
    // later entry for its subclasses: a QLabel, which derives from QFrame, reaches "TcxLabel" only
    // because QFrame comes last.
    for (const auto& [qt, stored] : map)
        if (o->inherits(qt))
            return QString::fromLatin1(stored);
    // An unmapped widget yields its raw Qt class name, which find() resolves only if it equals a
    // table name.
    return QString::fromLatin1(o->metaObject()->className());
}

// Searches nested layouts depth-first and stops at the first removal, returning whether the widget
// was found.
bool removeFromLayout(QLayout* layout, QWidget* w)
{
    if (!layout)
        return false;
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem* item = layout->itemAt(i);
        if (item->widget() == w) {
            layout->removeWidget(w);
            return true;
        }
        if (removeFromLayout(item->layout(), w))
            return true;
    }
    return false;
}

} // namespace

namespace DesignClasses {

void detachFromLayout(QWidget* w)
{
    if (QWidget* p = w->parentWidget()) {
        const QRect g = w->geometry();
        // The geometry is captured before removal and restored only when the widget was actually
        // in a layout, so it keeps its on-screen rectangle once no layout places it.
        if (removeFromLayout(p->layout(), w))
            w->setGeometry(g);
    }
}

const QList<DesignClass>& all()
{
    // Built once and never changed, so the pointers find() returns stay valid for the rest of the
    // program.
    static const QList<DesignClass> table = buildTable();
    return table;
}

const DesignClass* find(const QString& storedName)
{
    // Matching is case-insensitive on the trimmed name, and the first table entry that matches is
    // returned.
    for (const DesignClass& c : all())
        if (c.name.compare(storedName.trimmed(), Qt::CaseInsensitive) == 0)
            return &c;
    return nullptr;
}

QStringList pages()
{
    return {QStringLiteral("Standard"), QStringLiteral("Advanced"), QStringLiteral("DB Controls")};
}

QWidget* create(const QString& storedName, QWidget* parent)
{
    const DesignClass* c = find(storedName);
    if (!c)
        return nullptr;
    QWidget* w = c->create(parent);
    // The tag is the table's spelling, not the caller's: create("tcxlabel") tags the widget
    // "TcxLabel".
    w->setProperty(kStoredClass, c->name);
    w->resize(c->defaultSize);
    return w;
}

QString storedNameOf(const QObject* control)
{
    const QString own = control->property(kStoredClass).toString();
    return own.isEmpty() ? byQtClass(control) : own;
}

bool fieldType(const QString& fieldClass, QMetaType::Type* type)
{
    // TDateField and TTimeField map to QDateTime like TDateTimeField. The three currency-like
    // classes all map to Double.
    static const QList<QPair<const char*, QMetaType::Type>> map = {
        {"TStringField", QMetaType::QString},    {"TWideStringField", QMetaType::QString},
        {"TMemoField", QMetaType::QString},      {"TIntegerField", QMetaType::Int},
        {"TSmallintField", QMetaType::Int},      {"TAutoIncField", QMetaType::Int},
        {"TLargeintField", QMetaType::LongLong}, {"TFloatField", QMetaType::Double},
        {"TCurrencyField", QMetaType::Double},   {"TBCDField", QMetaType::Double},
        {"TBooleanField", QMetaType::Bool},      {"TDateTimeField", QMetaType::QDateTime},
        {"TDateField", QMetaType::QDateTime},    {"TTimeField", QMetaType::QDateTime},
        {"TBlobField", QMetaType::QByteArray},
    };
    // The trimmed name is compared case-insensitively. On no match, *type is left untouched and
    // false is returned.
    for (const auto& [name, t] : map)
        if (fieldClass.trimmed().compare(QLatin1String(name), Qt::CaseInsensitive) == 0) {
            *type = t;
            return true;
        }
    return false;
}

QString fieldClassOf(const TField* f)
{
    // Check order decides overlapping flags: memo wins over everything, and auto-increment wins
    // over integer. Only a LongLong integer becomes TLargeintField, other numerics become
    // TFloatField, and anything left becomes TStringField.
    if (f->isMemo())
        return QStringLiteral("TMemoField");
    if (f->isAutoIncrement())
        return QStringLiteral("TAutoIncField");
    if (f->isBoolean())
        return QStringLiteral("TBooleanField");
    if (f->isDateTime())
        return QStringLiteral("TDateTimeField");
    if (f->isBlob())
        return QStringLiteral("TBlobField");
    if (f->isInteger())
        return f->type() == QMetaType::LongLong ? QStringLiteral("TLargeintField")
                                                : QStringLiteral("TIntegerField");
    if (f->isNumeric())
        return QStringLiteral("TFloatField");
    return QStringLiteral("TStringField");
}

QString classForField(const TField* f)
{
    // Blobs share the memo editor. A field that is none of these kinds gets an empty name, which
    // find() and create() reject.
    if (f->isMemo() || f->isBlob())
        return QStringLiteral("TcxDBMemo");
    if (f->isBoolean())
        return QStringLiteral("TcxDBCheckBox");
    if (f->isDateTime())
        return QStringLiteral("TcxDBDateEdit");
    if (f->isInteger())
        return QStringLiteral("TcxDBSpinEdit");
    if (f->isNumeric())
        return QStringLiteral("TcxDBCurrencyEdit");
    if (f->isString())
        return QStringLiteral("TcxDBTextEdit");
    return QString();
}

} // namespace DesignClasses
