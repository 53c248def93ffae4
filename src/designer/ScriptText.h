#pragma once

#include <QList>
#include <QString>

// Reading a script's text the way the script editor needs it: without
// compiling, so it works on text that does not compile yet.
namespace ScriptText {

struct RoutineAt
{
    QString name;
    int line = 0; // 0-based line of its heading
};

// The routines the text declares ("procedure X", "function Y"), in order.
QList<RoutineAt> Routines(const QString& text);
// The 0-based line of the routine's heading, or -1 when the text lacks it
// (names compare without case, as in the scripts).
int RoutineLine(const QString& text, const QString& name);
// Where and what to insert so that the text gains an empty routine `name`:
// before the main block, or at the end when there is none.
struct Insertion
{
    int line = 0; // 0-based line and character index of the insertion
    int index = 0;
    QString text;
    int bodyLine = 0; // the line between the routine's begin and end, afterwards
};
Insertion RoutineInsertion(const QString& text, const QString& name);
// The dotted name under `column` of `line` ("Edit1.Caption" for a column
// on either part), or "" when the column is on no identifier. Only plain
// identifiers and dots: what a hint evaluates reads, it never calls.
QString NameAt(const QString& line, int column);

} // namespace ScriptText
