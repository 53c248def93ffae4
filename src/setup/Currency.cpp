/*
 * Builds the currency list, its per-currency rate rows and a free rate dataset, and reads single
 * rates straight from the database. The constructor links DOVIZISL to DOVIZ through dsDOVIZ, so
 * its KODU=:KODU filter follows DOVIZ's current row. Both rate datasets stamp a new row with the
 * program date at midnight. GetRate and EnsureHomeCurrency run their own statements on the shared
 * data module's main connection (FSDM->DB), so that module must exist before they are called.
 */
#include "Currency.h"

#include "KjxError.h"
#include "Logs.h"
#include "SettingsStore.h"
#include "SqlHelpers.h"
#include "SqlLiterals.h"
#include "TDDSet.h"
#include "TDataSource.h"
#include "TFSDM.h"

namespace {

// An exact, upper-case match against the four allowed rate column names.
bool isRateColumn(const QString& c)
{
    static const QStringList columns = {QStringLiteral("KUR1"), QStringLiteral("KUR2"),
                                        QStringLiteral("KUR3"), QStringLiteral("KUR4")};
    return columns.contains(c);
}

// The column name is put into the statement as it is, so only the four
// rate columns may reach it.
QString rateColumn(const QString& requested)
{
    // Example: " kur1 " becomes "KUR1" and passes as it is. "KUR9" falls back to the setting, and
    // a setting that is itself not one of the four ends as "KUR3".
    QString c = requested.trimmed().toUpper();
    if (c.isEmpty())
        c = QStringLiteral("KUR3");
    if (!c.startsWith(QLatin1String("KUR")) || !isRateColumn(c)) {
        c = ReadSetting(QStringLiteral("Sistem"), QStringLiteral("Standart Kur Tipi"),
                        QStringLiteral("KUR3"))
                .trimmed()
                .toUpper();
    }
    return isRateColumn(c) ? c : QStringLiteral("KUR3");
}

// TARIH is set only when the dataset has that field. Its value is the program date rather than the
// clock's date, with no time part.
void newRateRow(TDDSet& ds)
{
    if (TField* f = ds.findField(QStringLiteral("TARIH")))
        f->setValue(QDateTime(ProgramDate(), QTime(0, 0)));
}

} // namespace

TCurrencyData::TCurrencyData(QObject* parent)
    : QObject(parent), DOVIZ(new TDDSet(this)), dsDOVIZ(new TDataSource(DOVIZ, this)),
      DOVIZISL(new TDDSet(this)), DOVIZISLSerbest(new TDDSet(this))
{
    DOVIZ->setObjectName(QStringLiteral("DOVIZ"));
    DOVIZ->setETableName(QStringLiteral("DOVIZ"));
    DOVIZ->setEOrder(QStringLiteral("KODU"));
    // The four currencies are seeded only on an unfiltered open that finds the table empty. A
    // filtered open that finds nothing is left alone. first() moves back to the first row after
    // the appends.
    DOVIZ->afterOpen = [](TDDSet& ds) {
        if (!ds.eFilter().trimmed().isEmpty() || !ds.isEmpty())
            return;
        for (const char* code : {"TL", "USD", "EURO", "GBP"}) {
            ds.append();
            ds.fieldByName(QStringLiteral("KODU"))->setValue(QString::fromLatin1(code));
            ds.post();
        }
        ds.first();
    };

    DOVIZISL->setObjectName(QStringLiteral("DOVIZISL"));
    DOVIZISL->setETableName(QStringLiteral("DOVIZISL"));
    DOVIZISL->setEFilter(QStringLiteral("KODU=:KODU"));
    DOVIZISL->setEOrder(QStringLiteral("TARIH"));
    DOVIZISL->setMasterSource(dsDOVIZ);
    // KODU is copied from the master's current row. A new rate row therefore belongs to the
    // currency shown in DOVIZ and stays inside the KODU=:KODU filter.
    DOVIZISL->onNewRecord = [](TDDSet& ds) {
        newRateRow(ds);
        if (TField* master = ds.masterSource()->dataSet()->findField(QStringLiteral("KODU")))
            ds.fieldByName(QStringLiteral("KODU"))->setValue(master->value());
    };

    DOVIZISLSerbest->setObjectName(QStringLiteral("DOVIZISLSerbest"));
    DOVIZISLSerbest->setETableName(QStringLiteral("DOVIZISL"));
    DOVIZISLSerbest->setEOrder(QStringLiteral("TARIH"));
    // There is no master link here, so KODU is left for the operator to pick.
    DOVIZISLSerbest->onNewRecord = [](TDDSet& ds) { newRateRow(ds); };
}

double GetRate(const QString& code, const QString& column, const QDate& date)
{
    // An empty code returns 1 without running any query.
    if (code.isEmpty())
        return 1;
    const QString c = rateColumn(column);
    TDDSet q;
    q.setConnection(FSDM->DB);
    q.setParamCheck(false);
    // Only the checked column name goes into the text as it is. The date goes in through the
    // engine's literal form and the code through QuoteSql. Parameter checking is off because every
    // value is written into the text.
    q.setCommandText(QStringLiteral("SELECT ") + c +
                     QStringLiteral(" AS SONUC FROM DOVIZISL WHERE "
                                    "TARIH=") +
                     SqlDateLiteral(FSDM->DB->engine(), date) + QStringLiteral(" AND KODU=") +
                     QuoteSql(code));
    double rate = 0;
    try {
        q.open();
        // No row for that date gives 1, and a stored 0 also becomes 1 at the return. A refused
        // query returns 0, so callers can tell a failure from a real rate.
        rate = q.isEmpty() ? 1 : q.fieldByName(QStringLiteral("SONUC"))->asFloat();
    } catch (const KjxError& e) {
        ShowStatusText(e.text());
        return 0;
    }
    return rate == 0 ? 1 : rate;
}

void EnsureHomeCurrency(const QString& homeCode)
{
    try {
        // The existence check keeps a repeated call from inserting a second row. Both statements
        // use the quiet helpers, and any KjxError is swallowed below.
        if (SqlHasRowsQuiet(QStringLiteral("SELECT KODU FROM DOVIZ WHERE KODU=") +
                            QuoteSql(homeCode)))
            return;
        RunSqlQuiet(QStringLiteral("INSERT INTO DOVIZ (KODU,ADI) VALUES (") + QuoteSql(homeCode) +
                    QStringLiteral(",'TURK LIRASI')"));
    } catch (const KjxError&) {
        // A missing rate table must not stop the start.
    }
}
