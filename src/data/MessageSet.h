#pragma once

#include <QString>

class TDDSet;

// MESAJ's user codes are five wide, USER.KODU fifteen: a code is never cut
// (a cut code would name another user).
constexpr int kMessageCodeWidth = 5;

// Makes `set` the shared message dataset over MESAJ: the receiver's name
// (ALICIADI, USER.ADI by ALAN) beside the columns, and new rows stamped
// with the sender and the time, unread. A post without a login, or with a
// sender or receiver code wider than the table's, is refused with its
// reason.
void SetUpMessageSet(TDDSet* set);

// Why a message from `sender` to `receiver` cannot be stored, or empty.
QString MessageRefusal(const QString& sender, const QString& receiver);
