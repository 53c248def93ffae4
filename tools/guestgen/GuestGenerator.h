#pragma once

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QVariant>

// Fills MISAFIR with `count` generated guests (MID from `firstMid`), their
// four numbers in the shapes real data has: country code, leading 0,
// trailing blanks, inner blanks, empty. Guest i's TEL2 ends with the ten
// digits GuestNumber(i). Runs in one transaction; false on an error.
inline QString GuestNumber(int i)
{
    return QStringLiteral("53%1").arg(i, 8, 10, QLatin1Char('0'));
}

inline bool GenerateGuests(QSqlDatabase db, int count, int firstMid = 1000,
                           QString* error = nullptr)
{
    static const char* names[] = {"Ahmet", "Ayşe", "Mehmet", "Fatma", "Mustafa", "Zeynep",
                                  "Emre",  "Elif", "Burak",  "Şule",  "Oğuz",    "İpek"};
    static const char* surnames[] = {"Yılmaz", "Kaya",  "Demir",  "Şahin",  "Çelik",
                                     "Yıldız", "Aydın", "Öztürk", "Arslan", "Doğan"};
    if (!db.transaction())
        return false;
    QSqlQuery q(db);
    q.prepare(QStringLiteral("INSERT INTO MISAFIR (MID,AD,SOYAD,TEL1,TEL2,TEL3,TEL4) "
                             "VALUES (?,?,?,?,?,?,?)"));
    for (int i = 0; i < count; ++i) {
        const QString n = GuestNumber(i);
        q.addBindValue(firstMid + i);
        q.addBindValue(QString::fromUtf8(names[i % 12]));
        q.addBindValue(QString::fromUtf8(surnames[(i / 12) % 10]));
        q.addBindValue(QStringLiteral("0212%1").arg(i % 10000000, 7, 10, QLatin1Char('0')));
        q.addBindValue(i % 3 == 0 ? QStringLiteral("90") + n
                                  : QStringLiteral("0") + n + QStringLiteral("   "));
        q.addBindValue(i % 5 == 0 ? QStringLiteral("+90 ") + n.left(3) + QLatin1Char(' ') + n.mid(3)
                                  : QString());
        q.addBindValue(QVariant(QMetaType(QMetaType::QString)));
        if (!q.exec()) {
            if (error)
                *error = q.lastError().text();
            db.rollback();
            return false;
        }
    }
    return db.commit();
}
