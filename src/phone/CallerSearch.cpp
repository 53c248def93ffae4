/*
 * Builds and runs the searches that name a caller from a phone number: guests in MISAFIR through
 * TEL1 to TEL4, and contacts in REHBER through six number columns. FindCaller runs the plain
 * search on the shared query q2, falls back to the digits search when it finds nobody and the
 * setting allows it, and among several guests prefers the one an operator confirmed most recently
 * in TAPILOG. FindContact runs one statement with placeholders on its own forward-only query.
 */
#include "CallerSearch.h"

#include "Logs.h"
#include "SettingsStore.h"
#include "SqlHelpers.h"
#include "SqlLiterals.h"
#include "TDDSet.h"
#include "TFSDM.h"
#include "TField.h"
#include "TOrvanixDB.h"

#include <QSqlQuery>

#include <QStringList>
#include <functional>

namespace {

// Every guest q2 holds, in the order the engine gave them.
QList<CallerMatch> rowsOfQ2()
{
    QList<CallerMatch> out;
    TDDSet* q2 = FSDM->q2;
    // A q2 that did not open gives the same empty list as no match.
    if (!q2->active() || q2->isEmpty())
        return out;
    // Each match gets count 0 here; FindCaller sets the count on the one it returns.
    for (q2->first(); !q2->eof(); q2->next())
        out.append({q2->fieldByName(QStringLiteral("MID"))->asInteger(),
                    q2->fieldByName(QStringLiteral("AD"))->asString() + QLatin1Char(' ') +
                        q2->fieldByName(QStringLiteral("SOYAD"))->asString(),
                    0});
    q2->first();
    return out;
}

QString searchOver(const std::function<QString(int)>& term)
{
    QString sql = QStringLiteral("SELECT MID,AD,SOYAD FROM MISAFIR WHERE ");
    // Four terms joined by OR, one for each of TEL1 to TEL4.
    for (int n = 1; n <= 4; ++n)
        sql += (n > 1 ? QStringLiteral(" OR ") : QString()) + term(n);
    return sql + QLatin1Char(' ');
}

} // namespace

QString CallerSearchSql(const QString& number)
{
    const QString n = QuoteSql(number);
    // `n` is the quoted literal, so each term reads RIGHT(RTRIM(TELc),10)= followed by the
    // caller's number.
    return searchOver([&](int c) { return QStringLiteral("RIGHT(RTRIM(TEL%1),10)=").arg(c) + n; });
}

QString PhoneDigitsExpression(const QString& column)
{
    QString e = column;
    // Each pass wraps the previous text in one more REPLACE, so six nested calls remove the six
    // characters; e.g. "+90 (532) 123-45-67" becomes "905321234567", and RIGHT(...,10) gives
    // "5321234567".
    for (const char* c : {" ", "-", ".", "(", ")", "+"})
        e = QStringLiteral("REPLACE(") + e + QStringLiteral(",'") + QLatin1String(c) +
            QStringLiteral("','')");
    return QStringLiteral("RIGHT(") + e + QStringLiteral(",10)");
}

QString CallerDigitsSearchSql(const QString& digits)
{
    const QString n = QuoteSql(digits);
    return searchOver([&](int c) {
        return PhoneDigitsExpression(QStringLiteral("TEL%1").arg(c)) + QLatin1Char('=') + n;
    });
}

QString LastTenDigits(const QString& number)
{
    QString digits;
    // Only the ASCII digits 0 to 9 are kept; fewer than ten come back whole, and a number without
    // digits gives an empty string.
    for (const QChar c : number)
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            digits += c;
    return digits.right(10);
}

CallerMatch FindCaller(const QString& number, const QString& fullNumber)
{
    RunSqlQ2(CallerSearchSql(number));
    QList<CallerMatch> found = rowsOfQ2();
    const QString digits = LastTenDigits(fullNumber);
    // The second search needs digits in the full number and the setting at "1".
    if (found.isEmpty() && !digits.isEmpty() &&
        ReadSetting(QStringLiteral("Tapi"), QStringLiteral("Numarayi Rakamlarla Da Ara"),
                    QStringLiteral("1")) == QLatin1String("1")) {
        RunSqlQ2(CallerDigitsSearchSql(digits));
        found = rowsOfQ2();
    }
    if (found.isEmpty())
        return {};
    CallerMatch chosen = found.first();
    // The count is taken from every match, before one is chosen.
    chosen.count = int(found.size());
    if (found.size() > 1) {
        QStringList mids;
        for (const CallerMatch& m : found)
            mids << QString::number(m.mid);
        // The number an operator confirmed last tells whose it is now.
        const int confirmed =
            SqlLookup(QStringLiteral("SELECT TOP 1 MID FROM TAPILOG WHERE ISNULL(ONAYLANDI,0)=1 "
                                     "AND MID IN (") +
                      mids.join(QLatin1Char(',')) +
                      QStringLiteral(") AND RIGHT(RTRIM(ISNULL(ARAYANNO,'')),10)=") +
                      QuoteSql(number) + QStringLiteral(" ORDER BY ID DESC"))
                .toInt();
        // The first guest stays chosen unless a found MID equals the looked-up one; the count is
        // kept either way.
        for (const CallerMatch& m : found)
            if (m.mid == confirmed)
                chosen = {m.mid, m.name, chosen.count};
    }
    return chosen;
}

QStringList ContactPhoneColumns()
{
    return {QStringLiteral("CEPTEL"), QStringLiteral("ISTEL"), QStringLiteral("ISTEL2"),
            QStringLiteral("ISTEL3"), QStringLiteral("EVTEL"), QStringLiteral("ARACTEL")};
}

namespace {

// The search with `value` (a literal or a placeholder) against each number.
QString contactSearchOver(const QString& value)
{
    QStringList terms;
    for (const QString& column : ContactPhoneColumns())
        terms << PhoneDigitsExpression(column) + QLatin1Char('=') + value;
    // No ORDER BY: it could turn the engine from the column indexes to a
    // walk of the whole book; the few matches are sorted here.
    return QStringLiteral("SELECT COUNTER,ADISOYADI,FIRMA FROM REHBER WHERE ") +
           terms.join(QStringLiteral(" OR "));
}

} // namespace

QString ContactSearchSql(const QString& digits)
{
    return contactSearchOver(QuoteSql(digits));
}

QString FindContact(const QString& fullNumber)
{
    const QString digits = LastTenDigits(fullNumber);
    // No digits, no data module or the setting off: no lookup at all.
    if (digits.isEmpty() || !FSDM ||
        ReadSetting(QStringLiteral("Tapi"), QStringLiteral("Rehberde De Ara"),
                    QStringLiteral("1")) != QLatin1String("1"))
        return {};
    TOrvanixDB& db = *FSDM->DB;
    QSqlQuery q = db.newQuery();
    q.setForwardOnly(true);
    // One statement text for every caller: the server plans the six-way
    // search once and keeps it, instead of planning it again per call.
    static const QString search = contactSearchOver(QStringLiteral("?"));
    // The statement has one placeholder per column, so the digits are bound six times, in column
    // order.
    const QVariantList values(ContactPhoneColumns().size(), digits);
    if (!db.exec(q, search, values)) {
        WriteErrorLog(QStringLiteral("Rehberde arayan aranamadı: ") + db.errorText(q.lastError()));
        return {};
    }
    qint64 first = -1;
    QString name;
    while (q.next()) {
        const qint64 counter = q.value(0).toLongLong();
        // Only a row with a lower COUNTER than the one kept replaces it; e.g. rows 12 then 7 leave
        // 7.
        if (first >= 0 && counter >= first)
            continue;
        QString n = q.value(1).toString().trimmed();
        // A contact without a name is named by its firm; with neither it is skipped and does not
        // count as earliest.
        if (n.isEmpty())
            n = q.value(2).toString().trimmed();
        if (n.isEmpty())
            continue;
        first = counter;
        name = n;
    }
    return name;
}
