#pragma once

#include <QString>

class TDDSet;

// Turkish words for whole numbers and amounts of money, as printed
// documents write them ("BinİkiYüz", "OnÜçTL-KR"), and the column totals of
// the classic grid form's detail page.

// The nearest whole number in words, groups joined without spaces; empty
// for 0 or less. Only the last 15 digits are read.
QString NumberInWords(double value);
// Lira in words + "TL" + "-" + kuruş in words + "KR"; kuruş are rounded and
// 100 kuruş carry into the lira.
QString AmountInWords(double amount);

// The total of `field` over all rows, less the total of `secondField` when
// one is named. A closed dataset is opened for the walk and closed again;
// an open one keeps its current row.
double SumColumn(TDDSet* dataSet, const QString& field, const QString& secondField = {});
// "Borç :" debit "  Alacak :" credit "  Bakiye :" balance, each total in
// the system's currency format with two decimals.
QString DebitCreditSummary(TDDSet* dataSet, const QString& debitField, const QString& creditField);
