#pragma once

#include "ReportModel.h"

#include <QList>
#include <QString>
#include <QVariant>
#include <memory>

// Expressions of report memos, in the Pascal-like notation of the designs:
//
//   memo text     plain text with [expression] parts: "Toplam: [SUM(...)]"
//   fields        frDB."ADI"   <frDB."ADI">   frDB.ADI
//   variables     <Name>  (report variables and the system values Line#,
//                 Page#, TotalPages#, Date, Time), also written bare: Line#
//   numbers       12  3.5     texts  'abc' ('' is a quote)
//   operators     + - * /  div mod  = <> < > <= >=  and or xor not  ( )
//   aggregates    SUM(expr, DataBand)  AVG MIN MAX  COUNT(DataBand)
//   functions     IIF(c, a, b), FormatFloat(fmt, v), FormatDateTime(fmt, v),
//                 UpperCase, LowerCase, Trim, Copy(s, i, n), Length,
//                 IntToStr, FloatToStr, Round, Trunc, Abs, Date, Time, Now
//
// Names of functions, operators and variables ignore letter case; a field
// name is matched without case as well. Errors are thrown as
// ReportExpressionError with a text that says what is wrong; the layout
// adds the design and object names.

class ReportExpressionError : public std::runtime_error
{
public:
    explicit ReportExpressionError(const QString& text)
        : std::runtime_error(text.toStdString()), m_text(text)
    {
    }
    QString text() const { return m_text; }

private:
    QString m_text;
};

enum class ReportAggregateKind
{
    Sum,
    Avg,
    Min,
    Max,
    Count
};

struct ReportExprNode;

// What an expression reads while it is evaluated.
class ReportEvalContext
{
public:
    virtual ~ReportEvalContext() = default;
    // The current row's value of a field; throws when the source or field
    // does not exist.
    virtual QVariant fieldValue(const QString& source, const QString& field) = 0;
    // A report or system variable; throws when there is none.
    virtual QVariant variableValue(const QString& name) = 0;
    // The running value of an aggregate registered while parsing.
    virtual QVariant aggregateValue(int id) = 0;
};

// Collects the aggregates met while parsing, so that the layout can feed
// them with the rows of their data bands.
struct ReportAggregate
{
    ReportAggregateKind kind = ReportAggregateKind::Sum;
    QString band;                        // the data band whose rows count
    std::shared_ptr<ReportExprNode> arg; // null for COUNT
};

// One parsed expression (or a whole memo text). Cheap to copy.
class ReportExpression
{
public:
    ReportExpression() = default;
    // Parses one expression (no surrounding brackets). Aggregates are
    // appended to `aggregates` when given; without it they are refused.
    static ReportExpression parse(const QString& text,
                                  QList<ReportAggregate>* aggregates = nullptr);
    bool isNull() const { return !m_root; }
    QVariant evaluate(ReportEvalContext& context) const;
    // True when the expression reads the named system variable anywhere.
    bool uses(const QString& variable) const;

private:
    std::shared_ptr<ReportExprNode> m_root;
    friend struct ReportMemoText;
};

// A memo's text split into plain parts and [expression] parts.
struct ReportMemoText
{
    struct Part
    {
        QString literal;
        ReportExpression expression; // null for a literal part
    };
    QList<Part> parts;

    static ReportMemoText parse(const QString& text, QList<ReportAggregate>* aggregates = nullptr);
    bool hasExpressions() const;
    bool uses(const QString& variable) const;
    // Evaluates every part and joins them; each expression value is shown
    // through the display format.
    QString evaluate(ReportEvalContext& context, const ReportDisplayFormat& format) const;
};

// Evaluates an aggregate's argument in the current row.
QVariant EvaluateNode(const ReportExprNode& node, ReportEvalContext& context);

// A value shown as text through a display format (see ReportDisplayFormat).
QString FormatReportValue(const QVariant& value, const ReportDisplayFormat& format);
// printf-style numbers ("%2.2f", "%d", "%n") and Delphi-style patterns
// ("#,##0.00", "###,###.##").
QString FormatReportNumber(double value, const QString& format);
// Delphi-style date-time patterns ("dd.mm.yyyy hh:nn", "HH:MM").
QString FormatReportDateTime(const QDateTime& value, const QString& format);
// True for a condition value that counts as "yes": a true flag, a
// non-zero number, the text "True".
bool ReportValueIsTrue(const QVariant& value);
// The value as a number (null and empty text are 0); ok false when it
// does not read as one.
double ReportValueToNumber(const QVariant& value, bool* ok = nullptr);
