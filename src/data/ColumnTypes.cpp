/*
 * Maps a column's type onto a small set of QMetaType types, with a size and a memo flag. The
 * column type can come either from a declared SQL type text or from a Qt driver field. readKindFor
 * picks a ReadKind from such a type, and readValue uses that kind to bring each value read into
 * the matching Qt type. readValue converts only when the stored type differs, and a null value
 * always stays null.
 */
#include "ColumnTypes.h"

#include "SqlLiterals.h"
#include "TField.h"

#include <QSqlField>

// The order of tests matters: BIGINT is checked before the "INT" substring test, and DATE or TIME
// is checked before the numeric names. For example, "NVARCHAR(50)" gives a string of size 50,
// "DECIMAL(10,2)" gives a Double of size 10, and "TINYINT" gives an Int.
DeclaredType fromDeclaredType(const QString& declared)
{
    DeclaredType d;
    const QString t = declared.trimmed().toUpper();
    const int open = t.indexOf(QLatin1Char('('));
    const QString base = open >= 0 ? t.left(open).trimmed() : t;
    // Only the first number inside the parentheses is kept, and text that is not a number, such as
    // MAX, gives 0.
    if (open >= 0)
        d.size = t.mid(open + 1)
                     .section(QLatin1Char(')'), 0, 0)
                     .section(QLatin1Char(','), 0, 0)
                     .trimmed()
                     .toInt();
    if (base == QLatin1String("BIT") || base.startsWith(QLatin1String("BOOL"))) {
        d.type = QMetaType::Bool;
    } else if (base == QLatin1String("BIGINT")) {
        d.type = QMetaType::LongLong;
    } else if (base.contains(QLatin1String("INT"))) {
        d.type = QMetaType::Int;
    } else if (base.contains(QLatin1String("DATE")) || base.contains(QLatin1String("TIME"))) {
        d.type = QMetaType::QDateTime;
    } else if (base.contains(QLatin1String("FLOAT")) || base.contains(QLatin1String("REAL")) ||
               base.contains(QLatin1String("DOUB")) || base.contains(QLatin1String("MONEY")) ||
               base.contains(QLatin1String("DECIMAL")) || base.contains(QLatin1String("NUMERIC"))) {
        d.type = QMetaType::Double;
    } else if (base.contains(QLatin1String("BLOB")) || base.contains(QLatin1String("IMAGE")) ||
               base.contains(QLatin1String("BINARY"))) {
        d.type = QMetaType::QByteArray;
    } else {
        d.type = QMetaType::QString;
        d.memo = base.contains(QLatin1String("TEXT")) || base.contains(QLatin1String("CLOB")) ||
                 base.contains(QLatin1String("MEMO"));
        // A memo text column has no size, even if one was declared.
        if (d.memo)
            d.size = 0;
    }
    return d;
}

// Collapses the driver's many type ids into the same six types that fromDeclaredType uses. A size
// is kept only for the string case.
DeclaredType fromQtField(const QSqlField& f, SqlEngine engine)
{
    DeclaredType d;
    switch (f.metaType().id()) {
    case QMetaType::Bool:
        d.type = QMetaType::Bool;
        break;
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Char:
    case QMetaType::UChar:
        d.type = QMetaType::Int;
        break;
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        d.type = QMetaType::LongLong;
        break;
    case QMetaType::Double:
    case QMetaType::Float:
        d.type = QMetaType::Double;
        break;
    case QMetaType::QDate:
    case QMetaType::QTime:
    case QMetaType::QDateTime:
        d.type = QMetaType::QDateTime;
        break;
    case QMetaType::QByteArray:
        d.type = QMetaType::QByteArray;
        break;
    default:
        d.type = QMetaType::QString;
        // A length that is unknown or not positive is stored as 0.
        d.size = f.length() > 0 ? f.length() : 0;
        // PostgreSQL's "text" (oid 25) is the schema's NTEXT.
        d.memo = engine == SqlEngine::PostgreSQL && f.typeID() == 25;
        break;
    }
    return d;
}

// Any other type, such as QByteArray, maps to AsIs, so its values pass through unchanged.
ReadKind readKindFor(QMetaType::Type t)
{
    switch (t) {
    case QMetaType::Int:
        return ReadKind::Int;
    case QMetaType::LongLong:
        return ReadKind::LongLong;
    case QMetaType::Double:
        return ReadKind::Double;
    case QMetaType::Bool:
        return ReadKind::Bool;
    case QMetaType::QDateTime:
        return ReadKind::DateTime;
    case QMetaType::QString:
        return ReadKind::Text;
    default:
        return ReadKind::AsIs;
    }
}

QVariant readValue(const QVariant& v, ReadKind kind)
{
    // A null value becomes an invalid QVariant for every kind.
    if (v.isNull())
        return QVariant();
    switch (kind) {
    case ReadKind::AsIs:
        return v;
    case ReadKind::Int:
        return v.typeId() == QMetaType::Int ? v : QVariant(v.toInt());
    case ReadKind::LongLong:
        return v.typeId() == QMetaType::LongLong ? v : QVariant(v.toLongLong());
    case ReadKind::Double:
        return v.typeId() == QMetaType::Double ? v : QVariant(v.toDouble());
    case ReadKind::Bool:
        // Example: "TRUE" or "5" read as true, while "0" or "yes" read as false, because text that
        // is not a number gives 0 from toLongLong.
        if (v.typeId() == QMetaType::QString) {
            const QString t = v.toString();
            return QVariant(t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 ||
                            t.toLongLong() != 0);
        }
        return QVariant(v.toBool());
    case ReadKind::DateTime:
        if (v.typeId() == QMetaType::QDateTime)
            return v;
        // A plain date becomes the start of that day.
        if (v.typeId() == QMetaType::QDate)
            return QVariant(v.toDate().startOfDay());
        if (v.typeId() == QMetaType::QString) {
            // A text that is no date (2025-02-29 in a desktop file) stays
            // what is stored: shown as it is, and written back only when
            // the user replaces it.
            const QDateTime dt = parseSqlDateTimeText(v.toString());
            return dt.isValid() ? QVariant(dt) : v;
        }
        // Values of any other type are handed to TField::convert.
        return TField::convert(v, QMetaType::QDateTime);
    case ReadKind::Text:
        return v.typeId() == QMetaType::QString ? v : QVariant(v.toString());
    }
    return v;
}
