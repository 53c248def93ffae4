#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

class TDDSet;

// What the chart window draws from a result, worked out without widgets:
// which fields may stand on either axis, the summary statement, and the
// bars or slices of one X / Y pair.

// The result's fields that may label the chart (X) and those that hold the
// values (Y: the numeric ones).
struct ChartAxisChoices
{
    QStringList xFields;
    QStringList yFields;
};
ChartAxisChoices ChartAxisFields(const TDDSet& data);

// "SELECT x,SUM(y) AS y FROM (statement) AS TBL1 GROUP BY x", the names
// bracketed and the statement's own closing ORDER BY left out (a derived
// table may not have one on every engine).
QString ChartSummarySql(const QString& statement, const QString& xField, const QString& yField);
// The same naming the result's columns by their place: `columns` are the
// result's field names in order, given to the derived table as its own
// (C1, C2, ...), and the summary's two columns are named xField and
// yField again. For an engine whose result names differ from what a
// statement must write to name them (PostgreSQL folds unquoted names to
// lower case, and the dataset reports them in upper case).
QString ChartSummarySqlByPlace(const QString& statement, const QStringList& columns,
                               const QString& xField, const QString& yField);

enum class ChartKind
{
    None,
    // One bar per row along the dates of X, oldest first.
    Bar,
    // One slice per row, the smallest first; small slices together as one.
    Pie
};

struct ChartPoint
{
    QString label;
    double value = 0;
};

struct ChartPlan
{
    ChartKind kind = ChartKind::None;
    QList<ChartPoint> points;
    // Why the chart shows less than the rows, or nothing (empty when it
    // shows them all).
    QString message;
};

// A slice smaller than this share (percent) of the whole joins "Other".
inline constexpr double kOtherSlicePercent = 2.0;
// The label of the slices that went together.
QString OtherSliceLabel();
// X values that are NULL.
QString EmptyValueLabel();

// Reads every row of `data` (its current record stays where it is); no
// dataset, or a closed one, draws nothing.
ChartPlan PlanChart(TDDSet* data, const QString& xField, const QString& yField);

// The bottom axis's label of a date: "dd MMM" with the Turkish month names
// ("05 Oca"), the year on a second line when `withYear`.
QString ChartDateLabel(const QDateTime& when, bool withYear);
