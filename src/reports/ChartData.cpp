/*
 * Turns a fetched result into a chart plan and builds the statements that summarise a result for a
 * chart. PlanChart checks both fields, fetches every row, and then picks bars when X holds dates
 * or times, or a pie for any other X. planBars drops rows without a valid date, sorts the rest
 * oldest first and makes repeated labels unique. planPie drops values that are not positive, sorts
 * the rest smallest first and folds the small slices into one. The summary builders wrap a
 * statement as a derived table grouped by X, naming its columns either by name or by their place.
 */
#include "ChartData.h"

#include "KjxError.h"
#include "SqlClauses.h"
#include "TDDSet.h"
#include "TField.h"

#include <QHash>
#include <QLocale>
#include <algorithm>
#include <cmath>

namespace {

// A value that does not convert, or that converts to infinity or NaN, counts as 0: a pie drops it
// and a bar chart draws a zero bar.
double numberOf(const QVariant& v)
{
    bool ok = false;
    const double d = v.toDouble(&ok);
    return ok && std::isfinite(d) ? d : 0.0;
}

// A null value gives an invalid QDateTime, which planBars counts as undated; a plain date becomes
// midnight of its day so that it compares like a date-time.
QDateTime dateTimeOf(const QVariant& v)
{
    if (v.isNull())
        return {};
    if (v.metaType().id() == QMetaType::QDate)
        return v.toDate().startOfDay();
    return v.toDateTime();
}

struct DatedRow
{
    QDateTime when;
    double value;
};

ChartPlan planBars(TDDSet& data, int x, int y)
{
    ChartPlan plan;
    plan.kind = ChartKind::Bar;
    QList<DatedRow> rows;
    int undated = 0;
    for (int r = 0; r < data.fetchedCount(); ++r) {
        const QDateTime when = dateTimeOf(data.rowValue(r, x));
        if (!when.isValid()) {
            ++undated;
            continue;
        }
        rows.append({when, numberOf(data.rowValue(r, y))});
    }
    // A stable sort keeps rows with the same time in fetched order, and that order decides which
    // of them gets " (2)".
    std::stable_sort(rows.begin(), rows.end(),
                     [](const DatedRow& a, const DatedRow& b) { return a.when < b.when; });
    // The year is shown only when the first and last rows differ in year; for example, Dec 2023 to
    // Jan 2024 puts the year on every label.
    const bool years =
        !rows.isEmpty() && rows.first().when.date().year() != rows.last().when.date().year();
    // A category axis shows each label once: rows of the same day are told
    // apart by their number.
    QHash<QString, int> seen;
    for (const DatedRow& row : rows) {
        QString label = ChartDateLabel(row.when, years);
        // For example, three rows on the same day are labelled "05 Oca", "05 Oca (2)" and "05 Oca
        // (3)".
        const int n = ++seen[label];
        if (n > 1)
            label += QStringLiteral(" (%1)").arg(n);
        plan.points.append({label, row.value});
    }
    if (undated > 0)
        plan.message = QStringLiteral("Tarihi boş %1 satır grafikte yok.").arg(undated);
    return plan;
}

ChartPlan planPie(TDDSet& data, int x, int y)
{
    ChartPlan plan;
    plan.kind = ChartKind::Pie;
    QList<ChartPoint> slices;
    double total = 0;
    int left = 0;
    for (int r = 0; r < data.fetchedCount(); ++r) {
        const double value = numberOf(data.rowValue(r, y));
        // A pie has no room for nothing or less than nothing.
        if (value <= 0) {
            ++left;
            continue;
        }
        const QVariant label = data.rowValue(r, x);
        slices.append(
            {label.isNull() ? EmptyValueLabel() : TField::textOf(label, data.field(x)->type()),
             value});
        total += value;
    }
    if (left > 0)
        plan.message =
            QStringLiteral("Değeri boş, sıfır ya da eksi olan %1 satır grafikte yok.").arg(left);
    // With every row dropped there are no points; the message set above stays, and with no rows at
    // all PlanChart adds its generic one.
    if (total <= 0)
        return plan;
    std::stable_sort(slices.begin(), slices.end(),
                     [](const ChartPoint& a, const ChartPoint& b) { return a.value < b.value; });
    // For example, a total of 1000 at 2 percent gives a limit of 20, so sorted values 5, 12, 30
    // make small = 2 and one "Other" slice of 17.
    const double limit = total * kOtherSlicePercent / 100.0;
    int small = 0;
    while (small < slices.size() && slices.at(small).value < limit)
        ++small;
    // One small slice alone keeps its own name.
    if (small > 1) {
        double other = 0;
        for (int i = 0; i < small; ++i)
            other += slices.at(i).value;
        // The merged slice is appended last without re-sorting, so it follows larger slices.
        slices.remove(0, small);
        slices.append({OtherSliceLabel(), other});
    }
    plan.points = slices;
    return plan;
}

} // namespace

ChartAxisChoices ChartAxisFields(const TDDSet& data)
{
    ChartAxisChoices out;
    // Numeric fields are offered for Y; every other kept field, dates included, is offered for X.
    for (const TField* f : data.fields()) {
        if (f->isLookup() || f->isBlob())
            continue;
        (f->isNumeric() ? out.yFields : out.xFields) << f->fieldName();
    }
    return out;
}

QString ChartSummarySql(const QString& statement, const QString& xField, const QString& yField)
{
    const QString x = BracketedName(xField);
    const QString y = BracketedName(yField);
    return QStringLiteral("SELECT ") + x + QStringLiteral(",SUM(") + y + QStringLiteral(") AS ") +
           y + QStringLiteral(" FROM (") + WithoutTrailingOrderBy(statement) +
           QStringLiteral(") AS TBL1 GROUP BY ") + x;
}

QString ChartSummarySqlByPlace(const QString& statement, const QStringList& columns,
                               const QString& xField, const QString& yField)
{
    QStringList places;
    QString x, y;
    // Each column gets the name of its place, and the first case-insensitive match sets x and y:
    // columns ID, TARIH, TUTAR with fields "tarih" and "tutar" give x = [C2] and y = [C3].
    for (qsizetype i = 0; i < columns.size(); ++i) {
        const QString place = QStringLiteral("[C%1]").arg(i + 1);
        places << place;
        if (x.isEmpty() && columns.at(i).compare(xField, Qt::CaseInsensitive) == 0)
            x = place;
        if (y.isEmpty() && columns.at(i).compare(yField, Qt::CaseInsensitive) == 0)
            y = place;
    }
    // When both are missing, the error names X.
    if (x.isEmpty() || y.isEmpty())
        throw KjxError(QStringLiteral("Alan bulunamadı: ") + (x.isEmpty() ? xField : yField));
    return QStringLiteral("SELECT ") + x + QStringLiteral(" AS ") + BracketedName(xField) +
           QStringLiteral(",SUM(") + y + QStringLiteral(") AS ") + BracketedName(yField) +
           QStringLiteral(" FROM (") + WithoutTrailingOrderBy(statement) +
           QStringLiteral(") AS TBL1 (") + places.join(QLatin1Char(',')) +
           QStringLiteral(") GROUP BY ") + x;
}

QString OtherSliceLabel()
{
    return QStringLiteral("Other");
}

QString EmptyValueLabel()
{
    return QStringLiteral("(boş)");
}

ChartPlan PlanChart(TDDSet* source, const QString& xField, const QString& yField)
{
    ChartPlan plan;
    if (!source || !source->active()) {
        plan.message = QStringLiteral("Grafik için sorgu sonucu yok.");
        return plan;
    }
    TDDSet& data = *source;
    const TField* xf = data.findField(xField);
    const TField* yf = data.findField(yField);
    // Y is checked first, so a result that lacks both fields reports the numeric-field message.
    if (!yf || !yf->isNumeric()) {
        plan.message = QStringLiteral("Sonuçta sayısal alan yok: grafik çizilemez.");
        return plan;
    }
    if (!xf) {
        plan.message = QStringLiteral("Sonuçta X eksenine alan yok: grafik çizilemez.");
        return plan;
    }
    // Every row is fetched before the loops in planBars and planPie run up to fetchedCount.
    data.fetchAll();
    const int x = xf->index();
    const int y = yf->index();
    plan = xf->isDateTime() ? planBars(data, x, y) : planPie(data, x, y);
    // The generic message is used only when the planner gave no reason of its own.
    if (plan.points.isEmpty() && plan.message.isEmpty())
        plan.message = QStringLiteral("Grafikte gösterilecek değer yok.");
    return plan;
}

QString ChartDateLabel(const QDateTime& when, bool withYear)
{
    static const QLocale turkish(QLocale::Turkish, QLocale::Turkey);
    return turkish.toString(when.date(),
                            withYear ? QStringLiteral("dd MMM\nyyyy") : QStringLiteral("dd MMM"));
}
