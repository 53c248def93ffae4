#pragma once

#include "SqlEngine.h"

#include <QString>

// The classic form's filter boxes: the text typed over one list column as
// an SQL condition. Every value becomes a checked number, a date literal or
// a quoted text; nothing typed goes into the statement as it stands.

struct ClassicFilterColumn
{
    enum Kind
    {
        Whole,   // small integer, integer, word, boolean
        Decimal, // float, currency
        Date,    // date, date-time
        Text
    };
    // The compared column (a lookup column's result field; HESAPKODU is
    // compared as KODU).
    QString name;
    Kind kind = Text;
    // The date field of a date filter whose values hold a time: compared by
    // their day.
    bool dayOnly = false;
    // A lookup column: the condition runs on the other table and selects
    // this table's rows by key.
    QString keyFields, lookupTable, lookupKeyFields;
    bool isLookup() const { return !lookupTable.isEmpty(); }
};

// What a filter box held besides its condition.
enum class ClassicFilterProblem
{
    None,
    // A date column's text that reads as no date ("Tarihi Lütfen Tam
    // Giriniz !"): no condition.
    UnreadableDate,
    // A number column's text that is no number: no condition.
    NotANumber
};

// The operator prefix of a box (">=", "<=", "<>", then "<", "=", ">"),
// taken off `text`; empty when there is none.
QString TakeFilterOperator(QString* text);

// The condition for one box; empty for blank text and for values that do
// not suit the column (`problem` says which).
QString ClassicColumnCondition(const ClassicFilterColumn& column, const QString& typed,
                               SqlEngine engine, ClassicFilterProblem* problem = nullptr);

// A name box searching the first and second guest names at once:
// ((MADI1 LIKE '%v%') OR (MADI2 LIKE '%v%')), the value quoted.
QString ClassicNameCondition(const QString& typed);

// The classic form's statement.
struct ClassicSelect
{
    bool distinct = false;
    QString top;     // empty: no TOP
    QString columns; // empty: "*"
    QString table;
    QString where;
    QString sortField; // the chosen sort column, else `order`
    QString order;
    QString text() const;
};
