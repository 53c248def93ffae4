#pragma once

#include <QList>
#include <QString>

// The guests a caller number belongs to.
struct CallerMatch
{
    int mid = 0;
    QString name; // AD + " " + SOYAD
    // How many guests carry the number (0: none).
    int count = 0;
};

// The caller search as the desk has always run it: the last ten characters
// of each stored number, trailing blanks removed.
QString CallerSearchSql(const QString& number);
// The second search, for numbers stored with blanks, dashes, dots, brackets
// or a "+": the last ten digits of each stored number. Built only on SQL's
// own REPLACE and RIGHT so that an index on the same expression serves it
// on every engine and every SQLite client can still write the file.
QString CallerDigitsSearchSql(const QString& digits);
// The expression of the second search for one column (also the index's).
QString PhoneDigitsExpression(const QString& column);
// The last ten digits of a number, every other character left out.
QString LastTenDigits(const QString& number);

// Finds the caller through the shared query q2 (`number`: the caller's last
// ten characters, `fullNumber` as the line gave it): the usual search first,
// the digits search when it finds nobody (setting "Tapi" / "Numarayi
// Rakamlarla Da Ara", default on). Among several guests the one whose
// number an operator confirmed most recently is taken, else the first.
CallerMatch FindCaller(const QString& number, const QString& fullNumber);

// The phone book's numbers a caller no guest has is looked for in.
QStringList ContactPhoneColumns();
// The phone book search: the last ten digits of each of those numbers.
QString ContactSearchSql(const QString& digits);
// The contact (its name, else its firm) whose number ends in the caller's
// last ten digits, the earliest entered among several; empty when none has
// it, when the number has no digits or when the lookup is switched off
// ("Tapi" / "Rehberde De Ara", default on). A failure only goes to the
// error log: the call goes on as an unknown caller.
QString FindContact(const QString& fullNumber);
