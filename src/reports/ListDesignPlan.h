#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class TDDSet;

// What a text list template (folder "Tsr") says about the banded list
// built from it: the title, one column per bracketed field of its detail
// line, and the scale of the page. Kept apart from the design itself so the
// layout rules can be checked without rendering anything.

enum class ListValueKind
{
    Text,
    DateTime,
    Time, // a date-time field shown as "HH:MM"
    Number
};

struct ListDesignColumn
{
    QString caption;
    bool alignRight = false;
    // "###,###", "###,###.##", ... or empty.
    QString numberFormat;
    bool summed = false;
    bool group = false;
    // The field's length with its brackets, in characters.
    int width = 0;
    // The dataset's field (a ".NN" field number already resolved); "#" is
    // the line number; empty: the column is left out.
    QString fieldName;
    ListValueKind kind = ListValueKind::Text;
    // "%2.0f" or "%2.2f" for a floating-point field with a number format.
    QString displayFormat;
    // Left edge and width in pixels on the page.
    int left = 0;
    int pixelWidth = 0;
};

struct ListDesignPlan
{
    QString title;
    QList<ListDesignColumn> columns;
    // The last "^" field's name; empty without one.
    QString groupField;
    // Sum of the widths of the columns that have a field name.
    int totalWidth = 0;
    bool landscape = false;
    double pixelsPerCharacter = 0;
};

// Reads the template's lines. `data` (may be null) resolves field numbers
// and tells date-time and floating-point fields apart.
ListDesignPlan PlanListDesign(const QStringList& lines, TDDSet* data);
