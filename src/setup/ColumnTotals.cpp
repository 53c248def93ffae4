/*
 * Adds up numeric columns of a dataset and formats money for the summaries. totals resolves each
 * field's index once, fetches every row and sums the stored values by row and column. A closed
 * dataset is opened only for this walk.
 */
#include "ColumnTotals.h"

#include "TDDSet.h"
#include "TField.h"

#include <QLocale>

namespace {

// The totals of each named field over every row.
QList<double> totals(TDDSet* ds, const QStringList& fields)
{
    const bool wasOpen = ds->active();
    if (!wasOpen)
        ds->open();
    QList<int> columns;
    for (const QString& name : fields)
        columns << ds->fieldByName(name)->index();
    QList<double> sums(fields.size(), 0.0);
    // Read from the stored rows: the current row and the grids stay put.
    ds->fetchAll();
    for (int r = 0; r < ds->fetchedCount(); ++r)
        for (int i = 0; i < columns.size(); ++i)
            sums[i] += ds->rowValue(r, columns[i]).toDouble();
    if (!wasOpen)
        ds->close();
    return sums;
}

} // namespace

double SumColumn(TDDSet* dataSet, const QString& field, const QString& lessField)
{
    QStringList fields{field};
    if (!lessField.isEmpty())
        fields << lessField;
    const QList<double> s = totals(dataSet, fields);
    // Example: totals of 150 and 40 give 110. With no lessField, only the first total is returned.
    return s.size() > 1 ? s[0] - s[1] : s[0];
}

QString MoneyText(double value)
{
    // Example: 1234.5 becomes "1.234,50".
    return QLocale(QLocale::Turkish, QLocale::Turkey).toString(value, 'f', 2);
}

QString DebitCreditSummary(TDDSet* dataSet, const QString& debitField, const QString& creditField)
{
    const QList<double> s = totals(dataSet, {debitField, creditField});
    return QStringLiteral("Borç :") + MoneyText(s[0]) + QStringLiteral("  Alacak :") +
           MoneyText(s[1]) + QStringLiteral("  Bakiye :") + MoneyText(s[0] - s[1]);
}
