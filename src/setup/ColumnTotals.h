#pragma once

#include <QString>

class TDDSet;

// Totals of money columns over every row of a dataset. A closed dataset is
// opened for the walk and closed again; an open one comes back to the row
// it was on. A field the dataset lacks raises KjxError.

// The total of `field`, less the total of `lessField` when one is named.
double SumColumn(TDDSet* dataSet, const QString& field, const QString& lessField = {});

// "Borç :<debit>  Alacak :<credit>  Bakiye :<balance>", two decimals each.
QString DebitCreditSummary(TDDSet* dataSet, const QString& debitField,
                           const QString& creditField);

// Money as the summaries write it: Turkish grouping, two decimals.
QString MoneyText(double value);
