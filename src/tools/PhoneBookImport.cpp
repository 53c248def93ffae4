/*
 * Copies account cards from CARI into the REHBER phone book with a single INSERT ... SELECT,
 * pairing columns through AccountCardColumns. Widths come from REHBER's declared column lengths
 * when the database reports them. Cards that would overflow a column are reported instead of
 * inserted, and cards whose title is already a contact's name are skipped. ImportAccountCards
 * first checks that CARI can be read, then lists the too-wide cards, then inserts and reports how
 * many rows REHBER gained; failures throw KjxError.
 */
#include "PhoneBookImport.h"

#include "KjxError.h"
#include "TFSDM.h"
#include "TOrvanixDB.h"

#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>

namespace {

// A card not yet in the book: with a title, and a title no contact has.
// Contacts without a name would make NOT IN find nothing at all.
const QString kNewCard = QStringLiteral(
    "CARI.UNVANI IS NOT NULL AND CARI.UNVANI NOT IN (SELECT ADISOYADI FROM REHBER WHERE "
    "ADISOYADI IS NOT NULL)");

// A NULL field counts as length 0, so it always fits.
QString lengthOf(const AccountCardColumn& c)
{
    return QStringLiteral("LEN(ISNULL(CARI.%1,''))").arg(c.cari);
}

// Runs a query that returns one value; a failed query or an empty result throws.
int count(TOrvanixDB& db, const QString& sql)
{
    QSqlQuery q = db.newQuery();
    if (!db.exec(q, sql) || !q.next())
        throw KjxError(db.errorText(q.lastError()));
    return q.value(0).toInt();
}

} // namespace

QList<AccountCardColumn> AccountCardColumns()
{
    // Each entry pairs a CARI column with the REHBER column it fills and gives a fallback width,
    // used when the database reports none.
    QList<AccountCardColumn> columns = {
        {QStringLiteral("UNVANI"), QStringLiteral("ADISOYADI"), 50},
        {QStringLiteral("ADRES1"), QStringLiteral("ISADRES"), 55},
        {QStringLiteral("ADRES2"), QStringLiteral("ISADRES2"), 40},
        {QStringLiteral("EMAIL"), QStringLiteral("EMAIL"), 50},
        {QStringLiteral("GSM"), QStringLiteral("CEPTEL"), 14},
        {QStringLiteral("FAX"), QStringLiteral("ISFAXNO"), 14},
        {QStringLiteral("TEL1"), QStringLiteral("ISTEL"), 20},
        {QStringLiteral("TEL2"), QStringLiteral("ISTEL2"), 14},
        {QStringLiteral("GRUBU"), QStringLiteral("GRUBU"), 20},
        {QStringLiteral("STATUSU"), QStringLiteral("ISADRES3"), 50},
    };
    // Without FSDM the fallback widths stand.
    if (!FSDM)
        return columns;
    // An older book may have narrower columns than the installed schema.
    QStringList names;
    for (const AccountCardColumn& c : columns)
        names << c.rehber;
    TOrvanixDB& db = *FSDM->DB;
    QSqlQuery q = db.newQuery();
    // WHERE 1=0 returns no rows but still yields the fields' declared lengths. If the query fails,
    // the fallback widths stand.
    if (db.exec(q, QStringLiteral("SELECT ") + names.join(QLatin1Char(',')) +
                       QStringLiteral(" FROM REHBER WHERE 1=0"))) {
        const QSqlRecord rec = q.record();
        for (AccountCardColumn& c : columns) {
            const int declared = rec.field(c.rehber).length();
            // Only a length from 1 to 99999 replaces the fallback; 0, negative or larger values
            // are ignored.
            if (declared > 0 && declared < 100000)
                c.width = declared;
        }
    }
    return columns;
}

// Copies only new cards that fit every column. For example, a card with a 60-character UNVANI is
// left out when that column's width is 50.
QString AccountCardInsertSql(const QList<AccountCardColumn>& columns)
{
    QStringList into, from, fits;
    for (const AccountCardColumn& c : columns) {
        into << c.rehber;
        from << QStringLiteral("CARI.") + c.cari;
        fits << lengthOf(c) + QStringLiteral("<=") + QString::number(c.width);
    }
    return QStringLiteral("INSERT INTO REHBER ( ") + into.join(QStringLiteral(", ")) +
           QStringLiteral(" ) SELECT ") + from.join(QStringLiteral(", ")) +
           QStringLiteral(" FROM CARI WHERE ") + kNewCard + QStringLiteral(" AND ") +
           fits.join(QStringLiteral(" AND "));
}

AccountCardImport ImportAccountCards()
{
    if (!FSDM)
        throw KjxError(QStringLiteral("Veritabanı bağlantısı yok"));
    TOrvanixDB& db = *FSDM->DB;
    {
        // This probe runs before the import, so a missing CARI table gets its own error message.
        QSqlQuery probe = db.newQuery();
        if (!db.exec(probe, QStringLiteral("SELECT UNVANI FROM CARI WHERE 1=0")))
            throw KjxError(
                QStringLiteral("Cari kartlar bulunamadı (bu veritabanında CARI tablosu yok): ") +
                db.errorText(probe.lastError()));
    }
    const QList<AccountCardColumn> columns = AccountCardColumns();
    AccountCardImport result;

    // The report selects exactly the new cards that the INSERT leaves out for width: those with
    // any column over its width.
    QStringList wide, lengths;
    for (const AccountCardColumn& c : columns) {
        wide << lengthOf(c) + QStringLiteral(">") + QString::number(c.width);
        lengths << lengthOf(c);
    }
    QSqlQuery q = db.newQuery();
    if (!db.exec(q, QStringLiteral("SELECT CARI.UNVANI, ") + lengths.join(QLatin1Char(',')) +
                        QStringLiteral(" FROM CARI WHERE ") + kNewCard + QStringLiteral(" AND (") +
                        wide.join(QStringLiteral(" OR ")) +
                        QStringLiteral(") ORDER BY CARI.UNVANI")))
        throw KjxError(db.errorText(q.lastError()));
    while (q.next()) {
        QStringList why;
        for (int i = 0; i < columns.size(); ++i) {
            // Result column i + 1 is lengthOf(columns[i]); column 0 is the title.
            const int length = q.value(i + 1).toInt();
            if (length > columns[i].width)
                why << QStringLiteral("%1 (%2 > %3)")
                           .arg(columns[i].rehber)
                           .arg(length)
                           .arg(columns[i].width);
        }
        // Each entry reads "title: COLUMN (length > width), ..." and names every column that is
        // too wide.
        result.tooWide << q.value(0).toString() + QStringLiteral(": ") +
                              why.join(QStringLiteral(", "));
    }

    // added is the change in REHBER's row count across the insert, not a count returned by the
    // insert itself.
    const int before = count(db, QStringLiteral("SELECT COUNT(*) FROM REHBER"));
    QString error;
    if (!db.execCommand(AccountCardInsertSql(columns), &error))
        throw KjxError(QStringLiteral("Cari kartlar rehbere eklenemedi: ") + error);
    result.added = count(db, QStringLiteral("SELECT COUNT(*) FROM REHBER")) - before;
    return result;
}

void WidenPhoneBookColumns()
{
    if (!FSDM)
        return;
    TOrvanixDB& db = *FSDM->DB;
    QSqlQuery q = db.newQuery();
    // If CINSIYETI cannot be read, nothing is changed.
    if (!db.exec(q, QStringLiteral("SELECT CINSIYETI FROM REHBER WHERE 1=0")))
        return;
    const int width = q.record().field(0).length();
    // Only a reported width of 1 to 4 is widened to 5; 0 means the width is unknown and is left
    // alone.
    if (width > 0 && width < 5)
        db.execCommand(QStringLiteral("ALTER TABLE REHBER ALTER COLUMN CINSIYETI NVARCHAR(5)"));
}
