#pragma once

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QStringList>

// Generated guests and call history for benchmarks and load tests. Each
// table is filled by one set-based statement (a recursive CTE on SQLite,
// generate_series on PostgreSQL), so a million rows take seconds instead of
// a million round trips.

// Guest i's TEL2 ends with these ten digits.
inline QString GuestNumber(int i)
{
    return QStringLiteral("53%1").arg(i, 8, 10, QLatin1Char('0'));
}

namespace guestgen_detail {

inline bool isPostgres(const QSqlDatabase& db)
{
    return db.driverName() == QLatin1String("QPSQL");
}

// `SELECT ... FROM <the numbers 0..count-1 as i>` on the database's engine.
inline QString rowsOf(const QSqlDatabase& db, int count)
{
    return isPostgres(db)
               ? QStringLiteral(" FROM generate_series(0::bigint,%1) AS s(i)").arg(count - 1)
               : QStringLiteral(" FROM s");
}

inline QString withRows(const QSqlDatabase& db, int count)
{
    return isPostgres(db) ? QString()
                          : QStringLiteral("WITH RECURSIVE s(i) AS (SELECT 0 UNION ALL SELECT i+1 "
                                           "FROM s WHERE i<%1) ")
                                .arg(count - 1);
}

// Text of i zero-padded to `width` digits.
inline QString padded(const QSqlDatabase& db, const QString& i, int width)
{
    const QString w = QString::number(width);
    return isPostgres(db)
               ? QStringLiteral("lpad((") + i + QStringLiteral(")::text,") + w +
                     QStringLiteral(",'0')")
               : QStringLiteral("printf('%0") + w + QStringLiteral("d',") + i + QLatin1Char(')');
}

// CASE picking one of `texts` by `index` modulo their number.
inline QString pick(const QString& index, const QStringList& texts)
{
    QString s = QStringLiteral("CASE (%1)%%2").arg(index).arg(texts.size());
    for (int k = 0; k < texts.size(); ++k)
        s += QStringLiteral(" WHEN %1 THEN '%2'").arg(k).arg(texts[k]);
    return s + QStringLiteral(" END");
}

inline const QStringList& names()
{
    static const QStringList n = {
        QStringLiteral("Ahmet"), QStringLiteral("Ayşe"),    QStringLiteral("Mehmet"),
        QStringLiteral("Fatma"), QStringLiteral("Mustafa"), QStringLiteral("Zeynep"),
        QStringLiteral("Emre"),  QStringLiteral("Elif"),    QStringLiteral("Burak"),
        QStringLiteral("Şule"),  QStringLiteral("Oğuz"),    QStringLiteral("İpek")};
    return n;
}

inline const QStringList& surnames()
{
    static const QStringList n = {QStringLiteral("Yılmaz"), QStringLiteral("Kaya"),
                                  QStringLiteral("Demir"),  QStringLiteral("Şahin"),
                                  QStringLiteral("Çelik"),  QStringLiteral("Yıldız"),
                                  QStringLiteral("Aydın"),  QStringLiteral("Öztürk"),
                                  QStringLiteral("Arslan"), QStringLiteral("Doğan")};
    return n;
}

inline bool run(QSqlDatabase db, const QString& sql, QString* error)
{
    if (!db.transaction())
        return false;
    QSqlQuery q(db);
    if (!q.exec(sql)) {
        if (error)
            *error = q.lastError().text();
        db.rollback();
        return false;
    }
    return db.commit();
}

} // namespace guestgen_detail

// Fills MISAFIR with `count` generated guests (MID from `firstMid`), their
// four numbers in the shapes real data has: country code, leading 0,
// trailing blanks, inner blanks, empty. Guest i's TEL2 ends with the ten
// digits GuestNumber(i). SQLite or PostgreSQL; false on an error.
inline bool GenerateGuests(QSqlDatabase db, int count, int firstMid = 1000,
                           QString* error = nullptr)
{
    using namespace guestgen_detail;
    if (count <= 0)
        return true;
    const QString n = QStringLiteral("('53'||%1)").arg(padded(db, QStringLiteral("i"), 8));
    const QString sql =
        withRows(db, count) +
        QStringLiteral("INSERT INTO MISAFIR (MID,AD,SOYAD,TEL1,TEL2,TEL3,TEL4) SELECT ") +
        QStringLiteral("%1+i,").arg(firstMid) + pick(QStringLiteral("i"), names()) +
        QLatin1Char(',') + pick(QStringLiteral("i/12"), surnames()) + QLatin1Char(',') +
        QStringLiteral("'0212'||") + padded(db, QStringLiteral("i%10000000"), 7) +
        QStringLiteral(",CASE WHEN i%3=0 THEN '90'||%1 ELSE '0'||%1||'   ' END").arg(n) +
        QStringLiteral(",CASE WHEN i%5=0 THEN '+90 '||substr(%1,1,3)||' '||substr(%1,4) "
                       "ELSE '' END,NULL")
            .arg(n) +
        rowsOf(db, count);
    return run(db, sql, error);
}

// Fills TAPILOG with `count` stored calls as the phone stores them, the
// newest a minute ago and one a minute before the other: six in ten from
// the first `guests` generated guests (number, MID and name set; one in
// eight of those confirmed, ONAYLANDI=1, and one in eight refused, 0), the
// rest from numbers no guest has. SQLite or PostgreSQL; false on an error.
inline bool GenerateCalls(QSqlDatabase db, int count, int guests, int firstMid = 1000,
                          QString* error = nullptr)
{
    using namespace guestgen_detail;
    if (count <= 0)
        return true;
    const bool pg = isPostgres(db);
    // The guest a call came from (spread over the table), and whether it
    // came from a guest at all. Calls from one guest are `guests` apart, so
    // the guest and confirmation choices use other strides: a guest's
    // calls then mix confirmed, refused and open ones.
    const QString guest = QStringLiteral("((i*7919)%%1)").arg(std::max(guests, 1));
    const QString isGuest = QStringLiteral("((i/3)%5<3 AND %1>0)").arg(guests);
    const QString number =
        QStringLiteral("CASE WHEN %1 THEN '53'||%2 ELSE '54'||%3 END")
            .arg(isGuest, padded(db, guest, 8), padded(db, QStringLiteral("(i*31)%100000000"), 8));
    const QString when = pg ? QStringLiteral("localtimestamp(0)-make_interval(mins=>(i+1)::int)")
                            : QStringLiteral("datetime('now','localtime','-'||(i+1)||' minutes')");
    const QString sql =
        withRows(db, count) +
        QStringLiteral("INSERT INTO TAPILOG (TARIH,ICHAT,ARAYANNO,MID,MISAFIRADI,ARAMANOTU,"
                       "ONAYLANDI) SELECT ") +
        when + QStringLiteral(",'4060',") + number +
        QStringLiteral(",CASE WHEN %1 THEN %2+%3 END").arg(isGuest).arg(firstMid).arg(guest) +
        QStringLiteral(",CASE WHEN %1 THEN ").arg(isGuest) + pick(guest, names()) +
        QStringLiteral("||' '||") + pick(QStringLiteral("%1/12").arg(guest), surnames()) +
        QStringLiteral(" END,CASE WHEN i%7=0 THEN 'Oda servisi istedi' END") +
        QStringLiteral(",CASE WHEN %1 AND (i/7)%8=0 THEN 1 WHEN %1 AND (i/7)%8=4 THEN 0 END")
            .arg(isGuest) +
        rowsOf(db, count);
    return run(db, sql, error);
}
