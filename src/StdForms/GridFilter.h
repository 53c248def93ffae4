#pragma once

#include "SqlEngine.h"

#include <QString>
#include <QVector>
#include <memory>

// The list grid's typed filter and the SQL condition it stands for. A
// criterion tests one column; a list joins its criteria (and nested lists)
// with AND or OR, optionally negated as a whole.

enum class FilterValueKind
{
    Text,    // quoted, matched as a prefix with LIKE
    Number,  // whole numbers, quoted
    Float,   // fractional numbers and money, "." as decimal separator
    Boolean, // True / False, sent as -1 / 0
    Date,    // date literal of the engine
    Time     // a field shown as "HH:MM"
};

struct FilterCriterion
{
    QString field;
    FilterValueKind kind = FilterValueKind::Text;
    QString op = QStringLiteral("=");
    // A null test ("=" is IS NULL, "<>" IS NOT NULL).
    bool nullTest = false;
    QString value;
    // A range: value AND value2 (op is then "BETWEEN" or "NOT BETWEEN").
    bool range = false;
    QString value2;
    // Compared as typed (an explicit operator): no prefix match.
    bool exact = false;
    // A lookup column (its value comes from another table): the test is
    // made on `lookupResultField` of `lookupTable` and turned into a
    // condition on this table's `keyFields`.
    QString keyFields, lookupTable, lookupKeyFields, lookupResultField;
    bool isLookup() const { return !lookupTable.isEmpty(); }
};

struct FilterList
{
    enum Join
    {
        And,
        Or,
        NotAnd,
        NotOr
    };
    Join join = And;
    struct Item
    {
        FilterCriterion criterion;
        std::shared_ptr<FilterList> nested;
    };
    QVector<Item> items;
    bool isEmpty() const { return items.isEmpty(); }
};

// The SQL condition of a filter list; empty for an empty list. Every value
// is a quoted literal, a date literal or a checked number: nothing typed is
// placed into the statement as it stands. A value that is no date (or
// time) of a date column, or no number of a number column, raises
// KjxError naming the field.
QString GridFilterToSql(const FilterList& list, SqlEngine engine);

// One column's typed text as a criterion: "=" / "<>" alone are null tests,
// "a..b" a range, a leading "<>", "<=", ">=", "<", ">" or "=" the operator,
// anything else "=" (a text is then a prefix match). False for blank text.
bool ParseTypedCriterion(const QString& field, FilterValueKind kind, const QString& typed,
                         FilterCriterion* out);
