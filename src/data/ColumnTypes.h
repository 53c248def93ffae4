#pragma once

#include "SqlEngine.h"

#include <QMetaType>
#include <QString>
#include <QVariant>

class QSqlField;

// How the dataset maps what an engine reports about a column to a field
// type, and how a stored value becomes the field's value while reading.

struct DeclaredType
{
    QMetaType::Type type = QMetaType::QString;
    int size = 0;
    bool memo = false;
};

// SQL Server type names as the schema scripts declare them (SQLite keeps
// the declared text of every column).
DeclaredType fromDeclaredType(const QString& declared);
// Qt's own type of a column (PostgreSQL, SQL Server, SQLite expressions).
DeclaredType fromQtField(const QSqlField& f, SqlEngine engine);

// How a stored value is turned into the field's value while reading.
enum class ReadKind : quint8
{
    AsIs,
    Int,
    LongLong,
    Double,
    Bool,
    DateTime,
    Text
};

ReadKind readKindFor(QMetaType::Type t);
// NULL stays NULL. A stored date-time text that reads as no date comes back
// as that text (see isUnreadableDate).
QVariant readValue(const QVariant& v, ReadKind kind);
// True for a value of a date-time column that readValue kept as stored text.
inline bool isUnreadableDate(const QVariant& read, ReadKind kind)
{
    return kind == ReadKind::DateTime && read.typeId() == QMetaType::QString &&
           !read.toString().isEmpty();
}
