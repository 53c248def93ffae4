#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// Copies the hotel system's account cards (CARI) into the phone book
// (REHBER): every card whose title is not yet a contact's name.

// One copied value: the account card's column, the contact's column and
// the contact column's width in characters.
struct AccountCardColumn
{
    QString cari;
    QString rehber;
    int width = 0;
};

// The ten columns copied, with the widths the phone book declares (or, where
// the engine does not say, the installed schema's).
QList<AccountCardColumn> AccountCardColumns();

// The copying statement. Cards without a title are left out, as are cards
// with a value wider than its contact column: a server refuses the whole
// statement for one such value.
QString AccountCardInsertSql(const QList<AccountCardColumn>& columns);

struct AccountCardImport
{
    int added = 0;
    // The cards left out for a value too wide: "TITLE: COLUMN (length > width)".
    QStringList tooWide;
};

// Runs the copy on the shared data module's connection. Raises KjxError
// with a clear text when there is no account card table or the statement
// fails.
AccountCardImport ImportAccountCards();

// Books made before the sex list's items were stored whole keep that column
// one character wide, which a server refuses "Bayan" for: widened once it
// is found narrower (never narrowed).
void WidenPhoneBookColumns();
