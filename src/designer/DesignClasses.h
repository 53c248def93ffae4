#pragma once

#include <QList>
#include <QMetaType>
#include <QSize>
#include <QString>
#include <QStringList>
#include <functional>

class QObject;
class QWidget;
class TField;

// The control classes of stored designs. FORMDETAY.CLASSNAME keeps the
// class names of the design format the family's programs always wrote
// ("TcxDBTextEdit", "TcxLabel", "TDBEdit", ...), so that rows written by
// any workstation load on every other; this table names the Qt widget that
// plays each of them here.
struct DesignClass
{
    enum class Kind
    {
        Plain,  // no data binding
        Bound,  // data source + data field
        Combo,  // bound, with SECIMLISTESI items
        Lookup, // bound, with a list source and list/key fields
        Label   // unbound, CAPTION is its text
    };
    QString name; // stored class name
    QString page; // palette page of the tool window ("" when not offered)
    Kind kind = Kind::Plain;
    QSize defaultSize; // size of a control inserted by a click
    std::function<QWidget*(QWidget* parent)> create;

    bool bound() const
    {
        return kind == Kind::Bound || kind == Kind::Combo || kind == Kind::Lookup;
    }
};

namespace DesignClasses {

// Every class a stored row may name, in palette order.
const QList<DesignClass>& all();
// Null when `storedName` is not a registered class.
const DesignClass* find(const QString& storedName);
// The palette pages in order: "Standard", "Advanced", "DB Controls".
QStringList pages();
// Creates a control of the stored class (null when not registered) and
// remembers the stored name on it.
QWidget* create(const QString& storedName, QWidget* parent);
// The stored class name a control is saved under: the name it was created
// with, else the name of the class that plays its Qt class.
QString storedNameOf(const QObject* control);

// Field classes of stored rows (ALANTIPI) and the field type each makes.
bool fieldType(const QString& fieldClass, QMetaType::Type* type);
QString fieldClassOf(const TField* field);

// The control class a dropped field gets by its type, empty for types that
// get none.
QString classForField(const TField* field);

// Takes a control out of whatever layout of its parent places it, keeping
// its geometry, so that stored and designed positions hold.
void detachFromLayout(QWidget* control);

} // namespace DesignClasses
