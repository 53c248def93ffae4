/*
 * Finds routine headings, plans where to insert a new empty routine, and picks the dotted
 * identifier under a cursor, all by matching patterns line by line on the raw text. Lines are
 * split on LF with a trailing CR dropped, so the 0-based line numbers returned match the editor's
 * lines for either line ending.
 */
#include "ScriptText.h"

#include <QRegularExpression>
#include <QStringList>

namespace ScriptText {

namespace {

bool isNameChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}

const QRegularExpression& headingPattern()
{
    // Only the first name after the keyword counts; the keyword may be indented and in any case.
    static const QRegularExpression re(
        QStringLiteral("^\\s*(?:procedure|function)\\s+([\\p{L}_][\\p{L}\\p{N}_]*)"),
        QRegularExpression::CaseInsensitiveOption);
    return re;
}

QStringList splitLines(const QString& text)
{
    QStringList lines = text.split(QLatin1Char('\n'));
    // Dropping the CR also lets the "$" anchors in RoutineInsertion match on CRLF text.
    for (QString& l : lines)
        if (l.endsWith(QLatin1Char('\r')))
            l.chop(1);
    return lines;
}

} // namespace

QList<RoutineAt> Routines(const QString& text)
{
    QList<RoutineAt> out;
    const QStringList lines = splitLines(text);
    for (int k = 0; k < lines.size(); ++k) {
        const QRegularExpressionMatch m = headingPattern().match(lines[k]);
        if (m.hasMatch())
            out << RoutineAt{m.captured(1), k};
    }
    return out;
}

int RoutineLine(const QString& text, const QString& name)
{
    // When a name is declared twice, the first heading wins.
    for (const RoutineAt& r : Routines(text))
        if (r.name.compare(name, Qt::CaseInsensitive) == 0)
            return r.line;
    return -1;
}

Insertion RoutineInsertion(const QString& text, const QString& name)
{
    const QStringList lines = splitLines(text);
    const QString stub = QStringLiteral("procedure %1;\nbegin\n  \nend;\n").arg(name);
    // The main block is the last "begin" at the start of a line that a
    // closing "end." follows.
    static const QRegularExpression mainBegin(QStringLiteral("^begin\\b"),
                                              QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression finalEnd(QStringLiteral("^\\s*end\\s*\\.\\s*$"),
                                             QRegularExpression::CaseInsensitiveOption);
    bool closed = false;
    for (int k = int(lines.size()) - 1; k >= 0; --k) {
        if (finalEnd.match(lines[k]).hasMatch())
            closed = true;
        if (closed && mainBegin.match(lines[k]).hasMatch())
            return Insertion{k, 0, stub + QLatin1Char('\n'), k + 2};
    }
    Insertion at;
    at.line = int(lines.size()) - 1;
    // Splitting always yields at least one string, so last() is defined even for empty text.
    at.index = int(lines.last().size());
    const bool needsBreak = !text.isEmpty() && !text.endsWith(QLatin1Char('\n'));
    const bool blankLine = !text.trimmed().isEmpty();
    at.text = QString(needsBreak ? QStringLiteral("\n") : QString()) +
              QString(blankLine ? QStringLiteral("\n") : QString()) + stub;
    at.bodyLine = at.line + (needsBreak ? 1 : 0) + (blankLine ? 1 : 0) + 2;
    return at;
}

QString NameAt(const QString& line, int column)
{
    // column may equal the line length, for a caret at the end.
    if (column < 0 || column > line.size())
        return QString();
    int end = column;
    // Rightward the scan stops at the first non-name character, so the chain ends with the part
    // under the column.
    while (end < line.size() && isNameChar(line[end]))
        ++end;
    int start = column;
    // a dotted chain to the left: "Form1.Edit1.Cap|tion"
    for (;;) {
        while (start > 0 && isNameChar(line[start - 1]))
            --start;
        // A dot is crossed only when a name character stands before it.
        if (start > 1 && line[start - 1] == QLatin1Char('.') && isNameChar(line[start - 2]))
            --start;
        else
            break;
    }
    const QString name = line.mid(start, end - start);
    // Rejects a chain that starts with a digit and one that ends in a dot: in "a." with column 2
    // the scan yields "a.", which returns empty.
    if (name.isEmpty() || name.endsWith(QLatin1Char('.')) ||
        !(name[0].isLetter() || name[0] == QLatin1Char('_')))
        return QString();
    return name;
}

} // namespace ScriptText
