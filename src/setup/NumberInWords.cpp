/*
 * Turns whole numbers and lira amounts into run-together Turkish words, and totals dataset columns
 * for grid summaries. NumberInWords pads the rounded value to fifteen digits and reads it as five
 * three-digit groups, from trillions down to units. Each group is spelled by groupInWords and
 * followed by its scale word. AmountInWords calls it twice, once for lira and once for kuruş.
 * SumColumn and DebitCreditSummary share sumColumns, which reads every stored row by index.
 */
#include "NumberInWords.h"

#include "TDDSet.h"

#include <QLocale>
#include <QStringList>
#include <cmath>

namespace {

const char* const kUnits[] = {"",    "Bir",  "İki",  "Üç",    "Dört",
                              "Beş", "Altı", "Yedi", "Sekiz", "Dokuz"};
const char* const kTens[] = {"",     "On",     "Yirmi",  "Otuz",   "Kırk",
                             "Elli", "Altmış", "Yetmiş", "Seksen", "Doksan"};
// Thousands to trillions, for groups 1 to 4 counted from the units group.
const char* const kScales[] = {"", "Bin", "Milyon", "Milyar", "Trilyon"};

// For the hundreds, 1 gives "Yüz" alone and 2..9 put the unit in front ("İkiYüz"); 0 adds nothing.
// Example 215: "İkiYüz" + "On" + "Beş" gives "İkiYüzOnBeş".
QString groupInWords(int hundreds, int tens, int units)
{
    QString s;
    if (hundreds >= 2)
        s += QString::fromUtf8(kUnits[hundreds]);
    if (hundreds >= 1)
        s += QStringLiteral("Yüz");
    s += QString::fromUtf8(kTens[tens]);
    s += QString::fromUtf8(kUnits[units]);
    return s;
}

// Sums one or two columns over the stored rows. Reading rows by index
// leaves the current row and the attached controls untouched, which is
// what moving through the rows and back would otherwise have to restore.
QList<double> sumColumns(TDDSet* ds, const QStringList& fields)
{
    // There is one total per requested field, and all stay zero when ds is null.
    QList<double> totals(fields.size(), 0.0);
    if (!ds)
        return totals;
    // A closed dataset is opened only for the sum and closed again afterwards; an open one stays
    // open.
    const bool wasOpen = ds->active();
    if (!wasOpen)
        ds->open();
    QList<int> indexes;
    for (const QString& f : fields)
        indexes << ds->fieldByName(f)->index();
    for (int row = 0; row < ds->recordCount(); ++row) {
        for (int i = 0; i < indexes.size(); ++i)
            totals[i] += ds->rowValue(row, indexes[i]).toDouble();
    }
    if (!wasOpen)
        ds->close();
    return totals;
}

} // namespace

QString NumberInWords(double value)
{
    // NaN also fails value > 0, so it gives an empty text.
    if (!(value > 0))
        return {};
    // The value is rounded first and at most 15 digits are kept from the right. Example 1,200
    // becomes "000000000001200". Groups 0 to 2 are zero and skipped, group 3 ("001", scale 1)
    // gives "Bin", and group 4 ("200") gives "İkiYüz", so the result is "BinİkiYüz".
    QString digits = QString::number(std::round(value), 'f', 0);
    if (digits.size() > 15)
        digits = digits.right(15);
    digits = digits.rightJustified(15, QLatin1Char('0'));
    QString result;
    for (int group = 0; group < 5; ++group) {
        const int scale = 4 - group;
        const int h = digits.at(group * 3).digitValue();
        const int t = digits.at(group * 3 + 1).digitValue();
        const int u = digits.at(group * 3 + 2).digitValue();
        if (h == 0 && t == 0 && u == 0)
            continue;
        // One thousand is written "Bin", not "BirBin". Other thousands keep their count, so 2,000
        // is "İkiBin".
        if (scale == 1 && h == 0 && t == 0 && u == 1) {
            result += QStringLiteral("Bin");
            continue;
        }
        result += groupInWords(h, t, u) + QString::fromUtf8(kScales[scale]);
    }
    return result;
}

QString AmountInWords(double amount)
{
    // The lira are truncated and the remainder is rounded to kuruş. Example 1.999 gives 1 lira and
    // 99.9, rounded to 100 kuruş, which carries to 2 lira and 0 kuruş. Zero kuruş gives empty
    // words, so the text ends in "TL-KR".
    double lira = std::trunc(amount);
    double kurus = std::round((amount - lira) * 100.0);
    if (kurus >= 100.0) {
        lira += 1.0;
        kurus = 0.0;
    }
    return NumberInWords(lira) + QStringLiteral("TL") + QLatin1Char('-') + NumberInWords(kurus) +
           QStringLiteral("KR");
}

double SumColumn(TDDSet* dataSet, const QString& field, const QString& secondField)
{
    if (secondField.isEmpty())
        return sumColumns(dataSet, {field}).value(0);
    const QList<double> t = sumColumns(dataSet, {field, secondField});
    // With a second field the result is the first total minus the second; for example, debit 500
    // and credit 120 give 380.
    return t.value(0) - t.value(1);
}

QString DebitCreditSummary(TDDSet* dataSet, const QString& debitField, const QString& creditField)
{
    const QList<double> t = sumColumns(dataSet, {debitField, creditField});
    const double debit = t.value(0);
    const double credit = t.value(1);
    // A default QLocale is used, so the currency symbol and the separators follow the system
    // locale.
    const QLocale locale;
    auto money = [&](double v) { return locale.toCurrencyString(v, locale.currencySymbol(), 2); };
    return QStringLiteral("Borç :") + money(debit) + QStringLiteral("  Alacak :") + money(credit) +
           QStringLiteral("  Bakiye :") + money(debit - credit);
}
