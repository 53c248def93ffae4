/*
 * Turns a text list template into a ListDesignPlan. The title is the last title-like line up to
 * the first ">>>>>>>>>" line. The columns are the bracketed fields of the last line holding both
 * braces, and each field's first character, its marker, sets its alignment, number format, summing
 * and grouping. Captions are cut from the line two above, at the same columns. resolveField checks
 * each name against the dataset, when one is given, and the widths of the columns that keep a name
 * decide the pixel scale.
 */
#include "ListDesignPlan.h"

#include "TDDSet.h"
#include "TField.h"

#include <cmath>

namespace {

bool holdsBraces(const QString& line)
{
    return line.contains(QLatin1Char('{')) && line.contains(QLatin1Char('}'));
}

// Analysis words are matched as written and count even on a brace line. List words are matched in
// the upper-cased line and never count on a line holding both braces, so the detail line is not
// taken for a title.
bool isTitleLine(const QString& line)
{
    static const char* const listWords[] = {"LİSTESİ",       "R A P O R U", "RAPORU",
                                            "L İ S T E S İ", "L I S T",     "LIST",
                                            "R E P O R T",   "REPORT"};
    static const char* const analysisWords[] = {"A N A L İ Z İ", "ANALİZİ", "A N A L Y ", "ANALY"};
    for (const char* w : analysisWords)
        if (line.contains(QString::fromUtf8(w)))
            return true;
    if (holdsBraces(line))
        return false;
    const QString upper = line.toUpper();
    for (const char* w : listWords)
        if (upper.contains(QString::fromUtf8(w)))
            return true;
    return false;
}

QString scanTitle(const QStringList& lines)
{
    QString title;
    for (const QString& line : lines) {
        if (isTitleLine(line))
            title = line.trimmed();
        // The break comes after the title test, so the ">>>>>>>>>" line can itself be the title;
        // later lines are never read.
        if (line.contains(QLatin1String(">>>>>>>>>")))
            break;
    }
    return title;
}

// The name inside a field's brackets with its markers taken out.
QString fieldNameOf(const QString& inner)
{
    static const QString dropped = QStringLiteral("$€>~|^+ []");
    QString name;
    // Example: "~2TUTAR" drops "~", then drops "2" because it follows "~", giving "TUTAR";
    // "$TUTAR:N" drops "$" and ":N".
    for (qsizetype i = 0; i < inner.size(); ++i) {
        const QChar c = inner[i];
        if (i < 2 && c == QLatin1Char('_'))
            continue;
        if (c == QLatin1Char(':')) {
            ++i;
            continue;
        }
        if (c.isDigit() && i > 0 &&
            (inner[i - 1] == QLatin1Char('~') || inner[i - 1] == QLatin1Char('|')))
            continue;
        if (dropped.contains(c))
            continue;
        name += c;
    }
    return name;
}

QString numberFormatOf(QChar marker, QChar next)
{
    if (marker == QLatin1Char('$') || marker == QStringLiteral("€").at(0))
        return QStringLiteral("###,###.##");
    if (marker == QLatin1Char('~') || marker == QLatin1Char('|')) {
        switch (next.unicode()) {
        case '1':
            return QStringLiteral("###,###.#");
        case '2':
            return QStringLiteral("###,###.##");
        case '3':
            return QStringLiteral("###,###.###");
        case '4':
            return QStringLiteral("###,###.####");
        default:
            return QStringLiteral("###,###");
        }
    }
    if (marker == QLatin1Char('+') || marker == QLatin1Char('>'))
        return QStringLiteral("###,###");
    return {};
}

// The caption line's word under the field: from the start of the word at
// the field's first character to the field's end.
QString captionOf(const QString& captionLine, qsizetype from, qsizetype to)
{
    if (from >= captionLine.size())
        return {};
    // Walks back to the start of the word that the field's first column falls in. Example:
    // captions "Ad Soyadı" with a field from column 5 to 8 walk back to column 3 and give
    // "Soyadı".
    qsizetype start = from;
    while (start > 0 && captionLine[start - 1] != QLatin1Char(' '))
        --start;
    return captionLine.mid(start, to - start + 1).trimmed();
}

void resolveField(ListDesignColumn& column, TDDSet* data)
{
    if (column.fieldName.startsWith(QLatin1Char('.'))) {
        bool ok = false;
        // Up to two digits after the dot are read as a zero-based field index. No data, a
        // non-number or an index outside the fields empties the name, which leaves the column out.
        const int n = column.fieldName.mid(1, 2).toInt(&ok);
        column.fieldName = data && ok && n >= 0 && n < data->fieldCount()
                               ? data->fields().at(n)->name()
                               : QString();
    }
    if (column.fieldName.isEmpty() || column.fieldName == QLatin1String("#") || !data)
        return;
    TField* f = data->findField(column.fieldName);
    if (!f)
        return;
    if (f->isDateTime()) {
        const QString& n = column.fieldName;
        const bool timeName = n.contains(QLatin1String("TIME")) ||
                              n.contains(QLatin1String("Time")) ||
                              n.contains(QLatin1String("SAAT"));
        const bool dateName = n.contains(QLatin1String("Date")) ||
                              n.contains(QLatin1String("Tarih")) ||
                              n.contains(QStringLiteral("Tarıh"));
        // The name tests are case-sensitive, so "GIRIS_SAAT" gives Time, while "SAAT_Tarih" stays
        // DateTime and "SAATTARIH" gives Time.
        column.kind = timeName && !dateName ? ListValueKind::Time : ListValueKind::DateTime;
    } else if (f->isNumeric() && !f->isInteger() && !column.numberFormat.isEmpty()) {
        column.kind = ListValueKind::Number;
        // Any format with a point gets two decimals, whether it has one or four places.
        column.displayFormat = column.numberFormat.contains(QLatin1Char('.'))
                                   ? QStringLiteral("%2.2f")
                                   : QStringLiteral("%2.0f");
    }
}

} // namespace

ListDesignPlan PlanListDesign(const QStringList& lines, TDDSet* data)
{
    ListDesignPlan plan;
    plan.title = scanTitle(lines);

    qsizetype detailIndex = -1;
    for (qsizetype i = 0; i < lines.size(); ++i)
        if (holdsBraces(lines[i]))
            detailIndex = i;
    if (detailIndex < 0)
        return plan;
    const QString& detailLine = lines[detailIndex];
    const qsizetype open = detailLine.indexOf(QLatin1Char('{'));
    // A '}' that only appears before the '{' ends the plan with the title alone.
    const qsizetype close = detailLine.indexOf(QLatin1Char('}'), open);
    if (close < 0)
        return plan;
    const QString detail = detailLine.mid(open, close - open + 1);
    // The caption text is cut at the same columns as the detail, so field indexes fit both. With
    // fewer than three lines above the detail line there are no captions.
    const QString captions =
        detailIndex >= 3 ? lines[detailIndex - 2].mid(open, close - open + 1) : QString();

    // Indices are relative to the '{'. Moving `from` to the ']' makes the next search start past
    // this field, and an unclosed '[' ends the scan.
    for (qsizetype from = detail.indexOf(QLatin1Char('[')); from >= 0;
         from = detail.indexOf(QLatin1Char('['), from + 1)) {
        const qsizetype to = detail.indexOf(QLatin1Char(']'), from + 1);
        if (to < 0)
            break;
        const QString inner = detail.mid(from + 1, to - from - 1);
        const QChar marker = inner.isEmpty() ? QChar() : inner[0];
        const QChar next = inner.size() > 1 ? inner[1] : QChar();
        ListDesignColumn column;
        column.caption = captionOf(captions, from, to);
        column.alignRight = QStringLiteral("$+>|~€").contains(marker) && !marker.isNull();
        column.numberFormat = numberFormatOf(marker, next);
        column.summed =
            marker == QLatin1Char('$') || marker == QLatin1Char('+') || marker == QLatin1Char('~');
        column.group = marker == QLatin1Char('^');
        // Both brackets count: "[~2TUTAR]" is 9.
        column.width = int(to - from + 1);
        column.fieldName = fieldNameOf(inner);
        resolveField(column, data);
        if (column.group && !column.fieldName.isEmpty())
            plan.groupField = column.fieldName;
        plan.columns << column;
        from = to;
    }

    int laidOut = 0;
    for (const ListDesignColumn& c : plan.columns)
        if (!c.fieldName.isEmpty()) {
            plan.totalWidth += c.width;
            ++laidOut;
        }
    // Over 139 characters the usable width grows from 718 to 1060 pixels, and 3 pixels go between
    // each pair of laid-out columns. Example: widths 60 and 40 give (718 - 3) / 100 = 7.15, so the
    // columns start at 0 with 429 pixels and at 432 with 286.
    plan.landscape = plan.totalWidth > 139;
    if (plan.totalWidth > 0)
        plan.pixelsPerCharacter =
            double((plan.totalWidth < 140 ? 718 : 1060) - 3 * (laidOut - 1)) / plan.totalWidth;
    int left = 0;
    for (ListDesignColumn& c : plan.columns) {
        if (c.fieldName.isEmpty())
            continue;
        c.left = left;
        c.pixelWidth = int(std::lround(c.width * plan.pixelsPerCharacter));
        left += c.pixelWidth + 3;
    }
    return plan;
}
