/*
 * Helpers for the query designer. They check a typed statement before it runs: refused tables,
 * whether it is a query, and whether its result grid may be edited. They build a starting text
 * layout from result columns and a listing of a table's fields and types. They also read and write
 * report files as line text. The layout builder marks each field through MarkedFieldName so that
 * numbers and dates carry ":N" or ":D", and writes go through QSaveFile and raise KjxError on
 * failure.
 */
#include "QueryReportDesign.h"

#include "KjxError.h"
#include "TField.h"
#include "TextTemplate.h"
#include "Translation.h"

#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>

namespace {

// Only the first occurrence of word is checked. For example, "  SELECT" is found at 2, which is
// below 4, so it counts.
bool beginsWithin(const QString& upper, const QString& word, int within)
{
    const qsizetype at = upper.indexOf(word);
    return at >= 0 && at < within;
}

// Bool and Char count here too, so MarkedFieldName gives them the '>' whole-number mark.
bool isWholeNumber(QMetaType::Type type)
{
    switch (type) {
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Bool:
    case QMetaType::Char:
    case QMetaType::UChar:
        return true;
    default:
        return false;
    }
}

// Int and LongLong read "AutoNumber" when the field auto-increments, and strings carry their size,
// such as "String(30)".
QString typeName(const TField* f)
{
    switch (f->type()) {
    case QMetaType::QString:
        return QStringLiteral("String(") + QString::number(f->size()) + QLatin1Char(')');
    case QMetaType::Short:
        return QStringLiteral("SmallInt");
    case QMetaType::Int:
        return f->isAutoIncrement() ? QStringLiteral("AutoNumber") : QStringLiteral("Integer");
    case QMetaType::UShort:
    case QMetaType::UInt:
        return QStringLiteral("Word");
    case QMetaType::Bool:
        return QStringLiteral("Boolean");
    case QMetaType::Double:
    case QMetaType::Float:
        return QStringLiteral("Float");
    case QMetaType::QDate:
    case QMetaType::QTime:
    case QMetaType::QDateTime:
        return QStringLiteral("Date");
    case QMetaType::UChar:
    case QMetaType::Char:
        return QStringLiteral("Byte");
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return f->isAutoIncrement() ? QStringLiteral("AutoNumber") : QStringLiteral("LargeInt");
    case QMetaType::QByteArray:
        return QStringLiteral("Memo");
    default:
        return QStringLiteral("UnKnown");
    }
}

} // namespace

// Returns the refusal message, or an empty string when the statement is allowed. The checks are
// substring matches on upper-case text, so any occurrence refuses, even inside a longer name.
// FOLYOISL is refused only together with DELETE or UPDATE.
QString DesignerStatementRefusal(const QString& statement)
{
    const QString upper = statement.toUpper();
    const bool refused =
        upper.contains(QLatin1String("USER")) || upper.contains(QLatin1String("CONFIG")) ||
        (upper.contains(QLatin1String("FOLYOISL")) &&
         (upper.contains(QLatin1String("DELETE")) || upper.contains(QLatin1String("UPDATE"))));
    return refused ? TranslateText(QStringLiteral("Bu tablolarla bu islemler yapilamaz"))
                   : QString();
}

// Up to 3 leading characters are allowed before SELECT, and up to 8 before TRANSFORM, so "
// select" or "(SELECT" still count as queries.
bool IsDesignerQuery(const QString& statement)
{
    const QString upper = statement.toUpper();
    return beginsWithin(upper, QStringLiteral("SELECT"), 4) ||
           beginsWithin(upper, QStringLiteral("TRANSFORM"), 9);
}

// The replacement is case-sensitive, so a lower-case "bugun" is left as written.
QString PrepareDesignerStatement(const QString& statement, const QString& todayLiteral)
{
    QString out = statement;
    out.replace(QLatin1String("BUGUN"), todayLiteral);
    return out;
}

// The multi-table test runs first, so its message wins when there are also no key fields. It flags
// joins, set operations, grouping, DISTINCT, a comma-separated FROM list and a subquery in FROM.
// An empty result means editing is allowed.
QString ResultEditRefusal(const QString& statement, const QStringList& keyFields)
{
    static const QRegularExpression manyTables(
        QStringLiteral("\\b(JOIN|UNION|GROUP\\s+BY|DISTINCT|INTERSECT|EXCEPT)\\b|"
                       "\\bFROM\\s+[^()]*?,|\\bFROM\\s*\\("),
        QRegularExpression::CaseInsensitiveOption);
    if (manyTables.match(statement).hasMatch())
        return TranslateText(QStringLiteral("Birden fazla tablodan gelen liste değiştirilemez !"));
    if (keyFields.isEmpty())
        return TranslateText(QStringLiteral("Anahtarı olmayan liste değiştirilemez !"));
    return {};
}

// Whole numbers get '>' and floats get '$', both with ":N"; for example, an Int field "TUTAR"
// becomes ">TUTAR:N".
QString MarkedFieldName(const QString& name, QMetaType::Type type)
{
    if (isWholeNumber(type))
        return QLatin1Char('>') + name + QStringLiteral(":N");
    switch (type) {
    case QMetaType::Double:
    case QMetaType::Float:
        return QLatin1Char('$') + name + QStringLiteral(":N");
    case QMetaType::QDate:
    case QMetaType::QTime:
    case QMetaType::QDateTime:
        return name + QStringLiteral(":D");
    default:
        return name;
    }
}

// Columns of 7 pixels or narrower are left out. For example, 80 pixels for the Double "FIYAT"
// gives a width of 80/8 = 10 and the detail " [$FIYAT:N  ]". The width is floored at the marked
// name's length + 2 so that the brackets fit. A width of 168 pixels or more is capped at 20
// characters, and captions are cut to the width.
QStringList QueryTemplateLines(const QList<QueryTemplateColumn>& columns)
{
    const QString right(78, QLatin1Char(' '));
    QStringList lines{QString(),
                      QStringLiteral("Orvanix"),
                      right + QStringLiteral("Tarih       : [BUGUN   ]"),
                      right + QStringLiteral("Saat        :   [BUSAAT]"),
                      right + QStringLiteral("Alındığı T. : [GTARIH  ]"),
                      QString(),
                      QString(25, QLatin1Char(' ')) + QStringLiteral("............      LİSTESİ  "),
                      QString(),
                      QString()};
    // Each column adds width + 1 characters to all three strings, so captions, dashes and detail
    // fields line up.
    QString captions, dashes, detail;
    for (const QueryTemplateColumn& c : columns) {
        if (c.widthPixels <= 7)
            continue;
        const QString marked = MarkedFieldName(c.fieldName, c.type);
        int width = c.widthPixels >= 168 ? 20 : c.widthPixels / 8;
        width = qMax(width, int(marked.size()) + 2);
        captions += QLatin1Char(' ') + c.caption.leftJustified(width, QLatin1Char(' '), true);
        dashes += QLatin1Char(' ') + QString(width, QLatin1Char('-'));
        detail += QStringLiteral(" [") + marked.leftJustified(width - 2) + QLatin1Char(']');
    }
    lines << captions << dashes << QLatin1Char('{') + detail + QLatin1Char('}');
    return lines;
}

QStringList TableStructureLines(const QString& tableName, const QList<TField*>& fields)
{
    QStringList lines{tableName, QString(), QString(),
                      QStringLiteral("Field Name          Field Type "),
                      QStringLiteral("---------------     ------------")};
    // Names longer than 15 characters are not cut, which pushes that line's type further right.
    for (const TField* f : fields)
        lines << f->name().leftJustified(15) + QStringLiteral(" :  ") + typeName(f);
    return lines;
}

// CR LF and lone CR both become LF before splitting. QSaveFile replaces the file only when commit
// succeeds, so a failed write leaves the old file in place.
void WriteQueryReportFile(const QString& path, const QString& text)
{
    QString normal = text;
    normal.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    normal.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QStringList lines = normal.split(QLatin1Char('\n'));
    // One trailing empty line from a final newline is dropped, but an empty text still writes a
    // single empty line.
    if (lines.size() > 1 && lines.last().isEmpty())
        lines.removeLast();
    const QByteArray bytes = EncodeTextLines(lines, path);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw KjxError(path + QStringLiteral(" ") +
                       TranslateText(QStringLiteral("Dosyası Yazılamadı")) + QStringLiteral(": ") +
                       file.errorString());
}

QString ReadQueryReportFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw KjxError(path + QStringLiteral(" ") +
                       TranslateText(QStringLiteral("Rapor Dosyasi Bulunamadi")));
    // Lines are joined with LF, the same form WriteQueryReportFile splits on.
    return DecodeTextLines(file.readAll()).join(QLatin1Char('\n'));
}
