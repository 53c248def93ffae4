#pragma once

#include <QDate>
#include <QObject>
#include <QString>

class TDDSet;
class TDataSource;

// The hotel system's currency list (DOVIZ) and daily rates (DOVIZISL) as
// the shared data module offers them to forms: the list, the rates of the
// list's current currency, and a free rate-entry dataset whose currency is
// picked from the list.
class TCurrencyData : public QObject
{
    Q_OBJECT

public:
    explicit TCurrencyData(QObject* parent = nullptr);

    // Opened without a filter and empty, it fills itself with "TL", "USD",
    // "EURO" and "GBP".
    TDDSet* DOVIZ;
    TDataSource* dsDOVIZ;
    // Rates of DOVIZ's current row, linked by KODU.
    TDDSet* DOVIZISL;
    // Every rate row; KODU is chosen from DOVIZ.
    TDDSet* DOVIZISLSerbest;
};

// The rate of `code` in the column KUR1..KUR4 on `date`: 1 for an empty
// code, no rate that day, or a stored 0; 0 when the database refused. An
// empty column means "KUR3"; any other name than KUR1..KUR4 means the
// "Sistem" / "Standart Kur Tipi" setting.
double GetRate(const QString& code, const QString& column, const QDate& date);

// Inserts the home currency into DOVIZ with the name "TURK LIRASI" when it
// is missing; errors are ignored.
void EnsureHomeCurrency(const QString& homeCode);
