/*
 * Parses report expressions and memo texts into small trees, evaluates them against a
 * ReportEvalContext, and formats the resulting values for printing. The Parser reads text by
 * recursive descent into ReportExprNode trees. Aggregate calls are not computed in the tree: each
 * one is appended to a caller-supplied list and the node keeps only its index, so the context
 * supplies the running value. ReportMemoText splits text into literal parts and bracketed
 * expressions; evaluating it joins the literals with each expression's value passed through
 * FormatReportValue. Every parse or evaluation error is thrown as ReportExpressionError, and one
 * nesting bound caps both the parser's recursion and the tree's height.
 */
#include "ReportExpression.h"

#include <QDateTime>
#include <QLocale>
#include <QRegularExpression>
#include <cmath>

// Parsed expressions form a small tree evaluated on demand for every row;
// names are resolved through the context each time, so one parsed memo
// serves every row of a report.
struct ReportExprNode
{
    // Chooses which of the node's fields are meaningful and which branch of EvaluateNode runs for
    // it.
    enum Kind
    {
        Constant,
        Field,
        Variable,
        Unary,
        Binary,
        Call,
        Aggregate
    };
    Kind kind = Constant;
    QVariant value; // Constant
    QString name;   // Field: source, Variable: name, Call: function (upper), operator text
    QString field;  // Field
    // Index into the aggregate list filled while parsing, passed to the context's aggregateValue;
    // only Aggregate nodes set it.
    int aggregate = -1;
    // Operands: one for Unary, two for Binary, the arguments for Call. They are set only through
    // setArgs, so height stays accurate.
    std::vector<std::shared_ptr<ReportExprNode>> args;
    int height = 1; // of the tree below: the evaluator recurses this deep
};

namespace {

using Node = ReportExprNode;
using NodePtr = std::shared_ptr<Node>;

// Every parse and evaluation error leaves through here, so callers need to catch only
// ReportExpressionError.
[[noreturn]] void fail(const QString& text)
{
    throw ReportExpressionError(text);
}

// One bound for every recursion over an expression: the parser's own
// (parentheses, signs) and the height of the tree it builds, which the
// evaluator and the tree's release walk. A long chain such as a+b+c+...
// grows the tree, not the parser's stack, so both are counted.
constexpr int kMaxNesting = 200;

[[noreturn]] void failTooDeep()
{
    fail(QStringLiteral("the expression is nested too deeply"));
}

// Gives `n` its operands, refusing a tree taller than the bound.
void setArgs(Node& n, std::vector<NodePtr> args)
{
    // Height is one more than the tallest operand. For example, a+b+c builds (a+b)+c with heights
    // 1, 2, 3, so a chain of n operands has height n and a chain of 201 operands is refused.
    int below = 0;
    for (const NodePtr& a : args)
        below = qMax(below, a->height);
    if (below + 1 > kMaxNesting)
        failTooDeep();
    n.height = below + 1;
    n.args = std::move(args);
}

// String is single-quoted text and becomes a constant. Quoted is double-quoted text and is
// accepted only as a field name after a dot. Ref holds the trimmed inside of <...>.
struct Token
{
    enum Type
    {
        End,
        Number,
        String,
        Quoted,
        Ident,
        Op,
        Ref
    } type = End;
    QString text;
    double number = 0;
};

// '#' counts as a name character, so a name ending in '#' is read as one identifier.
bool isIdentChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('#');
}

class Parser
{
public:
    // aggregates may be null; any aggregate call then fails at parse time.
    Parser(const QString& text, QList<ReportAggregate>* aggregates)
        : m_s(text), m_aggregates(aggregates)
    {
    }

    // The first token is read in operand position, so a leading '<' opens a reference. Anything
    // left after a full expression is an error: in 'a b' the parse stops at 'b' and reports it.
    NodePtr parseAll()
    {
        advance(true);
        if (m_tok.type == Token::End)
            fail(QStringLiteral("empty expression"));
        NodePtr n = expression();
        if (m_tok.type != Token::End)
            fail(QStringLiteral("unexpected \"%1\" in \"%2\"").arg(m_tok.text, m_s));
        return n;
    }

private:
    // Reads the next token. `operand`: a '<' here starts a <reference>,
    // elsewhere it is the comparison.
    void advance(bool operand)
    {
        while (m_pos < m_s.size() && m_s[m_pos].isSpace())
            ++m_pos;
        m_tok = Token();
        if (m_pos >= m_s.size())
            return;
        const QChar c = m_s[m_pos];
        if (c.isDigit()) {
            int end = m_pos;
            while (end < m_s.size() && (m_s[end].isDigit() || m_s[end] == QLatin1Char('.')))
                ++end;
            if (end < m_s.size() &&
                (m_s[end] == QLatin1Char('e') || m_s[end] == QLatin1Char('E'))) {
                int e = end + 1;
                if (e < m_s.size() && (m_s[e] == QLatin1Char('+') || m_s[e] == QLatin1Char('-')))
                    ++e;
                if (e < m_s.size() && m_s[e].isDigit()) {
                    end = e;
                    while (end < m_s.size() && m_s[end].isDigit())
                        ++end;
                }
            }
            m_tok.type = Token::Number;
            m_tok.text = m_s.mid(m_pos, end - m_pos);
            bool ok = false;
            m_tok.number = m_tok.text.toDouble(&ok);
            if (!ok)
                fail(QStringLiteral("\"%1\" is not a number").arg(m_tok.text));
            m_pos = end;
            return;
        }
        // Either quote delimits text, and a doubled quote inside stands for one: 'it''s' gives
        // it's. The opening quote decides the token type.
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            QString out;
            int i = m_pos + 1;
            for (;;) {
                if (i >= m_s.size())
                    fail(QStringLiteral("unterminated text in \"%1\"").arg(m_s));
                if (m_s[i] == c) {
                    if (i + 1 < m_s.size() && m_s[i + 1] == c) {
                        out += c;
                        i += 2;
                        continue;
                    }
                    break;
                }
                out += m_s[i++];
            }
            m_tok.type = c == QLatin1Char('"') ? Token::Quoted : Token::String;
            m_tok.text = out;
            m_pos = i + 1;
            return;
        }
        // The reference ends at the first '>' outside quotes, so a quoted field name may contain
        // '>'.
        if (operand && c == QLatin1Char('<')) {
            // <frDB."F"> or <Line#>: up to the matching '>' outside quotes.
            int i = m_pos + 1;
            QChar quote;
            while (i < m_s.size()) {
                const QChar d = m_s[i];
                if (!quote.isNull()) {
                    if (d == quote)
                        quote = QChar();
                } else if (d == QLatin1Char('"') || d == QLatin1Char('\'')) {
                    quote = d;
                } else if (d == QLatin1Char('>')) {
                    break;
                }
                ++i;
            }
            if (i >= m_s.size())
                fail(QStringLiteral("missing \">\" in \"%1\"").arg(m_s));
            m_tok.type = Token::Ref;
            m_tok.text = m_s.mid(m_pos + 1, i - m_pos - 1).trimmed();
            m_pos = i + 1;
            return;
        }
        if (isIdentChar(c)) {
            int end = m_pos;
            while (end < m_s.size() && isIdentChar(m_s[end]))
                ++end;
            m_tok.type = Token::Ident;
            m_tok.text = m_s.mid(m_pos, end - m_pos);
            m_pos = end;
            return;
        }
        // Two-character operators are tried first, so '<=' is not read as '<' followed by '='.
        static const char* const twoChar[] = {"<>", "<=", ">="};
        for (const char* op : twoChar)
            if (m_s.mid(m_pos, 2) == QLatin1String(op)) {
                m_tok.type = Token::Op;
                m_tok.text = QLatin1String(op);
                m_pos += 2;
                return;
            }
        // A number cannot start with '.', so '.5' yields the '.' operator here and factor then
        // rejects it.
        if (QStringLiteral("+-*/()=<>,.").contains(c)) {
            m_tok.type = Token::Op;
            m_tok.text = c;
            ++m_pos;
            return;
        }
        fail(QStringLiteral("unexpected \"%1\" in \"%2\"").arg(c).arg(m_s));
    }

    bool isOp(const char* op) const
    {
        return m_tok.type == Token::Op && m_tok.text == QLatin1String(op);
    }
    bool isWord(const char* w) const
    {
        return m_tok.type == Token::Ident &&
               m_tok.text.compare(QLatin1String(w), Qt::CaseInsensitive) == 0;
    }

    void expect(const char* op)
    {
        if (!isOp(op))
            fail(QStringLiteral("\"%1\" expected in \"%2\"").arg(QLatin1String(op), m_s));
    }

    // One level of the parser's own recursion.
    struct Nest
    {
        Parser& p;
        // Counts one level on entry and gives it back on every exit, including when a nested call
        // throws.
        explicit Nest(Parser& p) : p(p)
        {
            if (++p.m_depth > kMaxNesting)
                failTooDeep();
        }
        ~Nest() { --p.m_depth; }
    };

    // setArgs may throw if joining the operands makes the tree taller than the bound.
    NodePtr binary(const QString& op, NodePtr a, NodePtr b)
    {
        auto n = std::make_shared<Node>();
        n->kind = Node::Binary;
        n->name = op;
        setArgs(*n, {std::move(a), std::move(b)});
        return n;
    }

    // Comparisons do not chain: the right side of a relational operator is a simple expression, so
    // 'a = b = c' stops at the second '=' and that token is reported as unexpected.
    NodePtr expression()
    {
        NodePtr left;
        {
            const Nest nest(*this);
            left = simple();
        }
        // The tokenizer has already produced '<=' and '>=' as single tokens, so matching the exact
        // text picks the right operator whatever the list order.
        static const char* const rel[] = {"=", "<>", "<", ">", "<=", ">="};
        for (const char* op : rel)
            if (isOp(op)) {
                advance(true);
                return binary(QLatin1String(op), left, simple());
            }
        return left;
    }

    // Additive level, left-associative: a-b-c builds (a-b)-c. Because 'or' and 'xor' bind here,
    // comparisons joined by them need parentheses: 'a = 1 or b = 2' parses a = (1 or b) and then
    // fails at the second '='. Word operators are lowercased so evalBinary matches one spelling.
    NodePtr simple()
    {
        NodePtr left = term();
        for (;;) {
            QString op;
            if (isOp("+") || isOp("-"))
                op = m_tok.text;
            else if (isWord("or") || isWord("xor"))
                op = m_tok.text.toLower();
            else
                return left;
            advance(true);
            left = binary(op, left, term());
        }
    }

    // Multiplicative level, left-associative, where 'and', 'div' and 'mod' sit beside '*' and '/'.
    NodePtr term()
    {
        NodePtr left = factor();
        for (;;) {
            QString op;
            if (isOp("*") || isOp("/"))
                op = m_tok.text;
            else if (isWord("div") || isWord("mod") || isWord("and"))
                op = m_tok.text.toLower();
            else
                return left;
            advance(true);
            left = binary(op, left, factor());
        }
    }

    // Reads one operand. After a constant, name or reference, the next token is read in operator
    // position (advance(false)), so a '<' there is a comparison.
    NodePtr factor()
    {
        auto n = std::make_shared<Node>();
        switch (m_tok.type) {
        // fail never returns, so no case below falls through.
        case Token::End:
            fail(QStringLiteral("incomplete expression \"%1\"").arg(m_s));
        case Token::Number:
            n->value = m_tok.number;
            advance(false);
            return n;
        case Token::String:
            n->value = m_tok.text;
            advance(false);
            return n;
        // On its own, a double-quoted text is rejected, so text constants must use single quotes.
        case Token::Quoted:
            fail(QStringLiteral("a quoted name needs its data source in \"%1\"").arg(m_s));
        case Token::Ref: {
            const QString inner = m_tok.text;
            advance(false);
            return reference(inner);
        }
        case Token::Op:
            if (isOp("(")) {
                advance(true);
                NodePtr e = expression();
                expect(")");
                advance(false);
                return e;
            }
            // Each sign adds one Nest level and one tree level, so a long run of signs reaches the
            // bound.
            if (isOp("-") || isOp("+")) {
                const Nest nest(*this);
                const QString op = m_tok.text;
                advance(true);
                n->kind = Node::Unary;
                n->name = op;
                setArgs(*n, {factor()});
                return n;
            }
            fail(QStringLiteral("unexpected \"%1\" in \"%2\"").arg(m_tok.text, m_s));
        case Token::Ident:
            break;
        }
        // 'not' applies to a single factor: 'not a = b' is (not a) = b.
        if (isWord("not")) {
            const Nest nest(*this);
            advance(true);
            n->kind = Node::Unary;
            n->name = QStringLiteral("not");
            setArgs(*n, {factor()});
            return n;
        }
        if (isWord("true") || isWord("false")) {
            n->value = isWord("true");
            advance(false);
            return n;
        }
        // A bare name followed by '.' is source.field and one followed by '(' is a call. Otherwise
        // it is a variable that the context resolves at evaluation.
        const QString ident = m_tok.text;
        advance(false);
        // The field after the dot may be a plain name or a double-quoted one, such as src."Unit
        // Price".
        if (isOp(".")) {
            advance(false);
            if (m_tok.type != Token::Quoted && m_tok.type != Token::Ident)
                fail(QStringLiteral("a field name is expected after \"%1.\"").arg(ident));
            n->kind = Node::Field;
            n->name = ident;
            n->field = m_tok.text;
            advance(false);
            return n;
        }
        if (isOp("(")) {
            advance(true);
            std::vector<NodePtr> args;
            std::vector<QString> rawArgs; // plain names, for the aggregates' band
            if (!isOp(")")) {
                for (;;) {
                    // Keeps the argument's first token when it is an identifier, so call() can
                    // read a band name as written, such as B in SUM(x, B), without evaluating it.
                    rawArgs.push_back(m_tok.type == Token::Ident ? m_tok.text : QString());
                    args.push_back(expression());
                    if (isOp(",")) {
                        advance(true);
                        continue;
                    }
                    break;
                }
            }
            expect(")");
            advance(false);
            // Function names are uppercased, so calls match whatever their case.
            return call(ident.toUpper(), std::move(args), rawArgs);
        }
        n->kind = Node::Variable;
        n->name = ident;
        return n;
    }

    // Splits at the first dot: the trimmed left side is the source, and the rest, with surrounding
    // double quotes removed, is the field. <src. "A B"> gives source src and field A B. With no
    // dot, or a dot at the very start, the whole text names a variable.
    NodePtr reference(const QString& inner)
    {
        auto n = std::make_shared<Node>();
        const int dot = inner.indexOf(QLatin1Char('.'));
        if (dot > 0) {
            QString field = inner.mid(dot + 1).trimmed();
            if (field.size() >= 2 && field.startsWith(QLatin1Char('"')) &&
                field.endsWith(QLatin1Char('"')))
                field = field.mid(1, field.size() - 2);
            n->kind = Node::Field;
            n->name = inner.left(dot).trimmed();
            n->field = field;
            if (n->field.isEmpty())
                fail(QStringLiteral("no field name in <%1>").arg(inner));
            return n;
        }
        if (inner.isEmpty())
            fail(QStringLiteral("empty <> in \"%1\"").arg(m_s));
        n->kind = Node::Variable;
        n->name = inner;
        return n;
    }

    // Aggregates become index nodes into *m_aggregates. The value argument goes into the
    // ReportAggregate's arg and an optional band name into band. SUM(x, B) on a list already
    // holding two entries appends one, and the node's index is 2.
    NodePtr call(const QString& name, std::vector<NodePtr> args,
                 const std::vector<QString>& rawArgs)
    {
        static const QStringList aggregates = {QStringLiteral("SUM"), QStringLiteral("AVG"),
                                               QStringLiteral("MIN"), QStringLiteral("MAX"),
                                               QStringLiteral("COUNT")};
        auto n = std::make_shared<Node>();
        if (aggregates.contains(name)) {
            if (!m_aggregates)
                fail(QStringLiteral("%1 cannot be used here").arg(name));
            ReportAggregate a;
            a.kind = name == QLatin1String("SUM")   ? ReportAggregateKind::Sum
                     : name == QLatin1String("AVG") ? ReportAggregateKind::Avg
                     : name == QLatin1String("MIN") ? ReportAggregateKind::Min
                     : name == QLatin1String("MAX") ? ReportAggregateKind::Max
                                                    : ReportAggregateKind::Count;
            // COUNT takes no value, so its band name is its first argument instead of its second.
            size_t bandArg = 1;
            if (a.kind == ReportAggregateKind::Count) {
                bandArg = 0;
            } else {
                if (args.empty())
                    fail(QStringLiteral("%1 needs a value").arg(name));
                a.arg = args[0];
            }
            if (args.size() > bandArg) {
                // The band must be a bare name, meaning a Variable node whose first token was an
                // identifier. 'B' passes, while 'B+1' or a reference <B> fails.
                if (args[bandArg]->kind != Node::Variable || rawArgs[bandArg].isEmpty())
                    fail(QStringLiteral("%1 needs the name of a data band").arg(name));
                a.band = rawArgs[bandArg];
            }
            n->kind = Node::Aggregate;
            n->aggregate = int(m_aggregates->size());
            n->name = name;
            m_aggregates->append(a);
            return n;
        }
        struct Arity
        {
            const char* name;
            size_t min, max;
        };
        // Each known function with its allowed argument count. Unknown names fail here at parse
        // time, so evaluation only ever meets listed names.
        static const Arity functions[] = {
            {"IIF", 3, 3},        {"FORMATFLOAT", 2, 2}, {"FORMATDATETIME", 2, 2},
            {"UPPERCASE", 1, 1},  {"LOWERCASE", 1, 1},   {"TRIM", 1, 1},
            {"COPY", 3, 3},       {"LENGTH", 1, 1},      {"INTTOSTR", 1, 1},
            {"FLOATTOSTR", 1, 1}, {"ROUND", 1, 1},       {"TRUNC", 1, 1},
            {"ABS", 1, 1},        {"DATE", 0, 0},        {"TIME", 0, 0},
            {"NOW", 0, 0},        {"STR", 1, 1},
        };
        for (const Arity& f : functions)
            if (name == QLatin1String(f.name)) {
                if (args.size() < f.min || args.size() > f.max)
                    fail(QStringLiteral("%1 takes %2 argument(s)").arg(name).arg(f.min));
                n->kind = Node::Call;
                n->name = name;
                setArgs(*n, std::move(args));
                return n;
            }
        fail(QStringLiteral("unknown function %1").arg(name));
    }

    QString m_s;
    int m_pos = 0;
    int m_depth = 0;
    Token m_tok;
    QList<ReportAggregate>* m_aggregates;
};

// Bool counts as numeric, so true compares and calculates as 1.
bool isNumeric(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Bool:
        return true;
    default:
        return false;
    }
}

bool isText(const QVariant& v)
{
    return v.typeId() == QMetaType::QString || v.typeId() == QMetaType::QByteArray ||
           v.typeId() == QMetaType::QChar;
}

// Converts or throws, naming the operation in the message. For 'abc' * 2 the message names '*'.
double num(const QVariant& v, const char* what)
{
    bool ok = false;
    const double d = ReportValueToNumber(v, &ok);
    if (!ok)
        fail(QStringLiteral("\"%1\" is not a number (%2)").arg(v.toString(), QLatin1String(what)));
    return d;
}

QVariant numberValue(double d)
{
    return d;
}

// Uses the first rule that fits. Both sides numeric or null are compared as numbers, with null as
// 0. If either side is a date and both convert, they are compared as date-times. If one side is
// numeric and the other parses as a number, numbers again. Otherwise case-sensitive text order
// applies. So 10 vs '9' gives 10 > 9, but '10' vs '9' puts '10' first.
int compareValues(const QVariant& a, const QVariant& b)
{
    if ((isNumeric(a) || a.isNull()) && (isNumeric(b) || b.isNull())) {
        const double x = ReportValueToNumber(a), y = ReportValueToNumber(b);
        return x < y ? -1 : x > y ? 1 : 0;
    }
    if (a.typeId() == QMetaType::QDateTime || a.typeId() == QMetaType::QDate ||
        b.typeId() == QMetaType::QDateTime || b.typeId() == QMetaType::QDate) {
        const QDateTime x = a.toDateTime(), y = b.toDateTime();
        if (x.isValid() && y.isValid())
            return x < y ? -1 : x > y ? 1 : 0;
    }
    if (isNumeric(a) != isNumeric(b)) {
        bool okA = false, okB = false;
        const double x = ReportValueToNumber(a, &okA), y = ReportValueToNumber(b, &okB);
        if (okA && okB)
            return x < y ? -1 : x > y ? 1 : 0;
    }
    return QString::compare(a.toString(), b.toString());
}

QString plainText(const QVariant& v)
{
    return FormatReportValue(v, {});
}

QVariant evalCall(const Node& n, ReportEvalContext& c)
{
    // Arguments are evaluated only when asked for, so IIF evaluates just the branch it picks, and
    // an error in the other branch never surfaces.
    auto arg = [&](size_t i) { return EvaluateNode(*n.args[i], c); };
    const QString& f = n.name;
    if (f == QLatin1String("IIF"))
        return ReportValueIsTrue(arg(0)) ? arg(1) : arg(2);
    // FormatFloat and FormatDateTime take the format first and the value second.
    if (f == QLatin1String("FORMATFLOAT"))
        return FormatReportNumber(num(arg(1), "FormatFloat"), arg(0).toString());
    if (f == QLatin1String("FORMATDATETIME"))
        return FormatReportDateTime(arg(1).toDateTime(), arg(0).toString());
    if (f == QLatin1String("UPPERCASE"))
        return plainText(arg(0)).toUpper();
    if (f == QLatin1String("LOWERCASE"))
        return plainText(arg(0)).toLower();
    if (f == QLatin1String("TRIM"))
        return plainText(arg(0)).trimmed();
    // The start is one-based: Copy('abcdef', 2, 3) gives 'bcd'. A start below 1 or past the end,
    // or a count of zero or less, gives empty text. A count running past the end stops at the end.
    if (f == QLatin1String("COPY")) {
        const QString s = plainText(arg(0));
        const qint64 from = qint64(num(arg(1), "Copy")), count = qint64(num(arg(2), "Copy"));
        if (from < 1 || count <= 0 || from > s.size())
            return QString();
        return s.mid(from - 1, count);
    }
    // The length is returned as a double, so it mixes with other numbers in arithmetic and
    // comparisons.
    if (f == QLatin1String("LENGTH"))
        return double(plainText(arg(0)).size());
    // Truncates toward zero: 3.9 gives "3" and -3.9 gives "-3".
    if (f == QLatin1String("INTTOSTR"))
        return QString::number(qint64(std::trunc(num(arg(0), "IntToStr"))));
    // Fifteen significant digits hide binary noise, so 0.1+0.2 prints as 0.3.
    if (f == QLatin1String("FLOATTOSTR") || f == QLatin1String("STR"))
        return QString::number(num(arg(0), "FloatToStr"), 'g', 15);
    // std::round sends halves away from zero: 2.5 gives 3 and -2.5 gives -3.
    if (f == QLatin1String("ROUND"))
        return std::round(num(arg(0), "Round"));
    if (f == QLatin1String("TRUNC"))
        return std::trunc(num(arg(0), "Trunc"));
    if (f == QLatin1String("ABS"))
        return std::fabs(num(arg(0), "Abs"));
    // DATE and TIME come from the context's variables, whereas NOW reads the clock.
    if (f == QLatin1String("DATE"))
        return c.variableValue(QStringLiteral("Date"));
    if (f == QLatin1String("TIME"))
        return c.variableValue(QStringLiteral("Time"));
    // Every other name admitted by call() returns above, so only NOW gets here.
    return QDateTime::currentDateTime(); // NOW
}

QVariant evalBinary(const Node& n, ReportEvalContext& c)
{
    const QString& op = n.name;
    const QVariant a = EvaluateNode(*n.args[0], c);
    // Only when the left value is neither a number nor a Bool (text, null, a date) do and/or
    // short-circuit as logic. A null left side of 'and' gives false without evaluating the right.
    if (op == QLatin1String("and") && !isNumeric(a))
        return ReportValueIsTrue(a) && ReportValueIsTrue(EvaluateNode(*n.args[1], c));
    if (op == QLatin1String("or") && !isNumeric(a))
        return ReportValueIsTrue(a) || ReportValueIsTrue(EvaluateNode(*n.args[1], c));
    const QVariant b = EvaluateNode(*n.args[1], c);
    // Every comparison goes through compareValues and yields a Bool.
    if (op == QLatin1String("="))
        return compareValues(a, b) == 0;
    if (op == QLatin1String("<>"))
        return compareValues(a, b) != 0;
    if (op == QLatin1String("<"))
        return compareValues(a, b) < 0;
    if (op == QLatin1String(">"))
        return compareValues(a, b) > 0;
    if (op == QLatin1String("<="))
        return compareValues(a, b) <= 0;
    if (op == QLatin1String(">="))
        return compareValues(a, b) >= 0;
    // With a text side, '+' joins the plain renderings of both values: '1' + 2 gives '12'.
    if (op == QLatin1String("+") && (isText(a) || isText(b))) {
        bool okA = false, okB = false;
        const double x = ReportValueToNumber(a, &okA), y = ReportValueToNumber(b, &okB);
        if (okA && okB && !isText(a) && !isText(b))
            return x + y;
        return plainText(a) + plainText(b);
    }
    // If either side is a Bool, the result is logical, and xor is inequality. Otherwise both sides
    // are converted to integers and combined bitwise: 6 and 3 gives 2, and 6 xor 3 gives 5.
    if (op == QLatin1String("and") || op == QLatin1String("or") || op == QLatin1String("xor")) {
        if (a.typeId() == QMetaType::Bool || b.typeId() == QMetaType::Bool) {
            const bool x = ReportValueIsTrue(a), y = ReportValueIsTrue(b);
            return op == QLatin1String("and")  ? (x && y)
                   : op == QLatin1String("or") ? (x || y)
                                               : (x != y);
        }
        const qint64 x = qint64(num(a, "and/or")), y = qint64(num(b, "and/or"));
        return double(op == QLatin1String("and")  ? (x & y)
                      : op == QLatin1String("or") ? (x | y)
                                                  : (x ^ y));
    }
    // The remaining operators need two numbers. Text that parses as one is accepted, so '4' * 2
    // gives 8.
    const double x = num(a, qPrintable(op)), y = num(b, qPrintable(op));
    if (op == QLatin1String("+"))
        return x + y;
    if (op == QLatin1String("-"))
        return x - y;
    if (op == QLatin1String("*"))
        return x * y;
    // This is real division, so 7 / 2 gives 3.5. Only an exact zero divisor fails.
    if (op == QLatin1String("/")) {
        if (y == 0)
            fail(QStringLiteral("division by zero"));
        return x / y;
    }
    // div and mod truncate both operands first and keep the C++ signs: 7 div 2 is 3 and -7 mod 2
    // is -1. 5 div 0.5 fails, because 0.5 truncates to 0.
    const qint64 xi = qint64(std::trunc(x)), yi = qint64(std::trunc(y));
    if (yi == 0)
        fail(QStringLiteral("division by zero"));
    if (op == QLatin1String("div"))
        return double(xi / yi);
    return double(xi % yi); // mod
}

bool nodeUses(const Node& n, const QString& variable)
{
    // Names are matched case-insensitively, and the search walks every operand below the node.
    if (n.kind == Node::Variable && n.name.compare(variable, Qt::CaseInsensitive) == 0)
        return true;
    for (const NodePtr& a : n.args)
        if (nodeUses(*a, variable))
            return true;
    return false;
}

// Delphi-style number pattern: '0' a digit always shown, '#' a digit shown
// when significant, ',' thousands separators, '.' the decimal point.
QString formatPattern(double value, const QString& pattern)
{
    // For -1234.5 with '#,##0.00': minFrac and maxFrac are 2, the digits are '1234.50', the
    // integer part becomes '1,234', and the result is '-1,234.50'.
    const int point = pattern.indexOf(QLatin1Char('.'));
    const QString intPart = point < 0 ? pattern : pattern.left(point);
    const QString fracPart = point < 0 ? QString() : pattern.mid(point + 1);
    const int minFrac = int(fracPart.count(QLatin1Char('0')));
    const int maxFrac = minFrac + int(fracPart.count(QLatin1Char('#')));
    const bool thousands = intPart.contains(QLatin1Char(','));
    const int minInt = int(intPart.count(QLatin1Char('0')));
    // Text before the first and after the last pattern character is kept as prefix and suffix, so
    // '0.0 kg' puts ' kg' after the number.
    QString prefix, suffix;
    {
        int first = 0;
        while (first < pattern.size() && !QStringLiteral("0#,.").contains(pattern[first]))
            ++first;
        prefix = pattern.left(first);
        int last = pattern.size();
        while (last > first && !QStringLiteral("0#,.").contains(pattern[last - 1]))
            --last;
        suffix = pattern.mid(last);
    }
    const bool negative = value < 0;
    // Rounds to the most fraction digits allowed, then drops trailing zeros down to the '0' count.
    // 2.5 with '0.##' prints '2.5', and with '0.00' prints '2.50'.
    QString digits = QString::number(std::fabs(value), 'f', maxFrac);
    QString ip = digits, fp;
    if (const int dp = digits.indexOf(QLatin1Char('.')); dp >= 0) {
        ip = digits.left(dp);
        fp = digits.mid(dp + 1);
    }
    while (fp.size() > minFrac && fp.endsWith(QLatin1Char('0')))
        fp.chop(1);
    // A lone zero integer part is dropped when no '0' precedes the point: 0.5 with '#.##' gives
    // '.5'.
    if (ip == QLatin1String("0") && minInt == 0)
        ip.clear();
    while (ip.size() < minInt)
        ip.prepend(QLatin1Char('0'));
    // A ',' is inserted every three digits from the right, whatever the locale.
    if (thousands)
        for (int i = int(ip.size()) - 3; i > 0; i -= 3)
            ip.insert(i, QLatin1Char(','));
    QString out = ip;
    if (!fp.isEmpty())
        out += QLatin1Char('.') + fp;
    // The minus sign appears only when a nonzero digit shows, so -0.001 with '0.00' prints '0.00'.
    if (negative && !out.isEmpty() && out.contains(QRegularExpression(QStringLiteral("[1-9]"))))
        out.prepend(QLatin1Char('-'));
    return prefix + out + suffix;
}

} // namespace

// Recursion depth equals the node's height, which setArgs caps at kMaxNesting.
QVariant EvaluateNode(const ReportExprNode& n, ReportEvalContext& c)
{
    switch (n.kind) {
    case Node::Constant:
        return n.value;
    case Node::Field:
        return c.fieldValue(n.name, n.field);
    case Node::Variable:
        return c.variableValue(n.name);
    case Node::Aggregate:
        return c.aggregateValue(n.aggregate);
    case Node::Unary: {
        const QVariant v = EvaluateNode(*n.args[0], c);
        // On a Bool or a non-number, this is logical negation. On a number, it is the bitwise
        // complement of the number taken as an integer: not 0 gives -1 and not 5 gives -6.
        if (n.name == QLatin1String("not"))
            return v.typeId() == QMetaType::Bool || !isNumeric(v)
                       ? QVariant(!ReportValueIsTrue(v))
                       : QVariant(double(~qint64(num(v, "not"))));
        // Unary plus still converts, so +'3' gives 3 and +'x' fails.
        const double d = num(v, "sign");
        return numberValue(n.name == QLatin1String("-") ? -d : d);
    }
    case Node::Binary:
        return evalBinary(n, c);
    case Node::Call:
        return evalCall(n, c);
    }
    return {};
}

// Throws ReportExpressionError on bad text. Aggregates found are appended to *aggregates, and a
// null list forbids them.
ReportExpression ReportExpression::parse(const QString& text, QList<ReportAggregate>* aggregates)
{
    ReportExpression e;
    e.m_root = Parser(text, aggregates).parseAll();
    return e;
}

QVariant ReportExpression::evaluate(ReportEvalContext& context) const
{
    // An expression without a tree yields a null QVariant instead of failing.
    if (!m_root)
        return {};
    return EvaluateNode(*m_root, context);
}

bool ReportExpression::uses(const QString& variable) const
{
    return m_root && nodeUses(*m_root, variable);
}

// Splits text into literal and expression parts: 'Total: [a+b] units' gives 'Total: ', the parsed
// a+b, and ' units'. Brackets count toward depth only outside quotes, so [IIF(a, ']', 'x')] closes
// at its last ']'.
ReportMemoText ReportMemoText::parse(const QString& text, QList<ReportAggregate>* aggregates)
{
    ReportMemoText m;
    QString literal;
    int i = 0;
    while (i < text.size()) {
        if (text[i] != QLatin1Char('[')) {
            literal += text[i++];
            continue;
        }
        // Find the matching ']' outside quotes, allowing nested brackets.
        int depth = 0, j = i;
        QChar quote;
        for (; j < text.size(); ++j) {
            const QChar d = text[j];
            if (!quote.isNull()) {
                if (d == quote)
                    quote = QChar();
            } else if (d == QLatin1Char('\'') || d == QLatin1Char('"')) {
                quote = d;
            } else if (d == QLatin1Char('[')) {
                ++depth;
            } else if (d == QLatin1Char(']') && --depth == 0) {
                break;
            }
        }
        // An unclosed '[' fails the whole text rather than printing it as it is.
        if (j >= text.size())
            throw ReportExpressionError(QStringLiteral("missing \"]\" in \"%1\"").arg(text));
        if (!literal.isEmpty())
            m.parts.append({literal, {}});
        literal.clear();
        const QString inner = text.mid(i + 1, j - i - 1);
        // A blank [] becomes a part with an empty literal and no expression, so it prints nothing.
        if (inner.trimmed().isEmpty())
            m.parts.append({QString(), {}});
        else
            m.parts.append({QString(), ReportExpression::parse(inner, aggregates)});
        i = j + 1;
    }
    if (!literal.isEmpty())
        m.parts.append({literal, {}});
    return m;
}

bool ReportMemoText::hasExpressions() const
{
    for (const Part& p : parts)
        if (!p.expression.isNull())
            return true;
    return false;
}

bool ReportMemoText::uses(const QString& variable) const
{
    for (const Part& p : parts)
        if (p.expression.uses(variable))
            return true;
    return false;
}

QString ReportMemoText::evaluate(ReportEvalContext& context,
                                 const ReportDisplayFormat& format) const
{
    // A text of exactly one literal part is returned as it is. Otherwise literals are copied, and
    // each expression's value goes through FormatReportValue with the memo's display format. Empty
    // text has no parts and gives empty output.
    if (parts.size() == 1 && parts[0].expression.isNull())
        return parts[0].literal;
    QString out;
    for (const Part& p : parts)
        out += p.expression.isNull() ? p.literal
                                     : FormatReportValue(p.expression.evaluate(context), format);
    return out;
}

// Null and blank text count as 0 with ok set. Text is tried in C-locale form first, then in the
// Turkish locale's form, so '3.5' and '3,5' both give 3.5. Anything else, such as a date or
// unparsable text, gives 0 with ok false.
double ReportValueToNumber(const QVariant& v, bool* ok)
{
    if (ok)
        *ok = true;
    if (v.isNull())
        return 0;
    if (isNumeric(v))
        return v.toDouble();
    if (isText(v)) {
        const QString t = v.toString().trimmed();
        if (t.isEmpty())
            return 0;
        bool good = false;
        double d = t.toDouble(&good);
        if (!good)
            d = QLocale(QLocale::Turkish).toDouble(t, &good);
        if (ok)
            *ok = good;
        return good ? d : 0;
    }
    if (ok)
        *ok = false;
    return 0;
}

bool ReportValueIsTrue(const QVariant& v)
{
    if (v.isNull())
        return false;
    if (v.typeId() == QMetaType::Bool)
        return v.toBool();
    if (isNumeric(v))
        return v.toDouble() != 0;
    // Text is true when it reads 'true' in any case, or when it parses as a nonzero C-locale
    // number. 'True' and '2' are true; 'yes' and '0' are false.
    const QString t = v.toString().trimmed();
    return t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 || (t.toDouble() != 0);
}

QString FormatReportNumber(double value, const QString& format)
{
    const QString f = format.trimmed();
    // A format starting with '%' is a width, precision and type spec. 1234.5 with '%10.2n' gives '
    // 1,234.50'. A spec that does not match falls back to 15 significant digits, and any other
    // non-empty text is a pattern for formatPattern.
    if (f.startsWith(QLatin1Char('%'))) {
        // %[width][.precision](f|d|n|g|e|m)
        static const QRegularExpression re(
            QStringLiteral("^%(-?\\d*)(?:\\.(\\d+))?([fdngemFDNGEM])$"));
        const auto m = re.match(f);
        if (!m.hasMatch())
            return QString::number(value, 'g', 15);
        // Without a precision, f, n and m default to 2 decimals, e to 6, and g to 15 significant
        // digits. d ignores precision and truncates.
        const int prec = m.captured(2).isEmpty() ? -1 : m.captured(2).toInt();
        const QChar type = m.captured(3).at(0).toLower();
        QString out;
        if (type == QLatin1Char('d'))
            out = QString::number(qint64(std::trunc(value)));
        else if (type == QLatin1Char('n') || type == QLatin1Char('m'))
            out = formatPattern(value, prec == 0 ? QStringLiteral("#,##0")
                                                 : QStringLiteral("#,##0.") +
                                                       QString(prec < 0 ? 2 : prec, '0'));
        else if (type == QLatin1Char('e'))
            out = QString::number(value, 'e', prec < 0 ? 6 : prec);
        else if (type == QLatin1Char('g'))
            out = QString::number(value, 'g', prec < 0 ? 15 : qMax(prec, 1));
        else
            out = QString::number(value, 'f', prec < 0 ? 2 : prec);
        const int width = m.captured(1).toInt();
        // A missing width gives 0 and no padding. A negative width pads on the right, a positive
        // one on the left, and longer text is never cut.
        return width < 0 ? out.leftJustified(-width) : out.rightJustified(width);
    }
    if (f.isEmpty())
        return QString::number(value, 'g', 15);
    return formatPattern(value, f);
}

QString FormatReportDateTime(const QDateTime& value, const QString& format)
{
    if (!value.isValid())
        return {};
    QString out;
    const QString f = format;
    bool afterHour = false;
    int i = 0;
    // Counts the run of one letter in either case, so 'MM' and 'mm' are read alike.
    auto runOf = [&](QChar c) {
        int n = 0;
        while (i + n < f.size() && f[i + n].toLower() == c)
            ++n;
        return n;
    };
    while (i < f.size()) {
        const QChar c = f[i].toLower();
        // Quoted runs are copied without their quotes. An unclosed quote copies the rest of the
        // format.
        if (f[i] == QLatin1Char('\'') || f[i] == QLatin1Char('"')) {
            const int end = f.indexOf(f[i], i + 1);
            out += f.mid(i + 1, (end < 0 ? f.size() : end) - i - 1);
            i = end < 0 ? f.size() : end + 1;
            continue;
        }
        int n = 0;
        if (c == QLatin1Char('y')) {
            n = runOf(c);
            // One or two y give a two-digit year; three or more give a four-digit one.
            out += n <= 2 ? value.toString(QStringLiteral("yy"))
                          : value.toString(QStringLiteral("yyyy"));
        } else if (c == QLatin1Char('m')) {
            n = runOf(c);
            // Up to two m right after an hour token are minutes, and the flag clears once used. So
            // 'hh:mm dd.mm' reads the first mm as minutes and the second as the month.
            if (afterHour && n <= 2) {
                out += value.toString(n == 1 ? QStringLiteral("m") : QStringLiteral("mm"));
                afterHour = false;
            } else {
                static const char* const pats[] = {"M", "MM", "MMM", "MMMM"};
                // Runs longer than four use the four-letter pattern but are consumed whole.
                out += value.toString(QLatin1String(pats[qMin(n, 4) - 1]));
            }
        } else if (c == QLatin1Char('d')) {
            n = runOf(c);
            static const char* const pats[] = {"d", "dd", "ddd", "dddd"};
            out += value.toString(QLatin1String(pats[qMin(n, 4) - 1]));
        } else if (c == QLatin1Char('h')) {
            n = runOf(c);
            // Hours are always printed in 24-hour form.
            out += value.toString(n == 1 ? QStringLiteral("H") : QStringLiteral("HH"));
            afterHour = true;
        } else if (c == QLatin1Char('n')) {
            n = runOf(c);
            out += value.toString(n == 1 ? QStringLiteral("m") : QStringLiteral("mm"));
            afterHour = false;
        } else if (c == QLatin1Char('s')) {
            n = runOf(c);
            out += value.toString(n == 1 ? QStringLiteral("s") : QStringLiteral("ss"));
        } else {
            // Any other character is copied as it is, one at a time.
            out += f[i];
            n = 1;
        }
        i += n;
    }
    return out;
}

QString FormatReportValue(const QVariant& v, const ReportDisplayFormat& format)
{
    if (v.isNull())
        return {};
    // The display kind is tried first. Numeric applies when the value converts to a number.
    // DateTime applies when the value gives a valid date-time, with a QDate taken at the start of
    // its day and 'dd.mm.yyyy' as the default format. Values that fail either fall through to
    // plain rendering by type.
    if (format.kind == ReportDisplayKind::Numeric) {
        bool ok = false;
        const double d = ReportValueToNumber(v, &ok);
        if (ok)
            return FormatReportNumber(d, format.format);
    }
    if (format.kind == ReportDisplayKind::DateTime) {
        const QDateTime dt =
            v.typeId() == QMetaType::QDate ? v.toDate().startOfDay() : v.toDateTime();
        if (dt.isValid())
            return FormatReportDateTime(dt, format.format.isEmpty() ? QStringLiteral("dd.mm.yyyy")
                                                                    : format.format);
    }
    switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = v.toDouble();
        // NaN and infinities print as empty text.
        if (std::isnan(d) || std::isinf(d))
            return {};
        return QString::number(d, 'g', 15);
    }
    case QMetaType::Bool:
        return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::QDate:
        return v.toDate().toString(QStringLiteral("dd.MM.yyyy"));
    case QMetaType::QTime:
        return v.toTime().toString(QStringLiteral("HH:mm:ss"));
    case QMetaType::QDateTime: {
        const QDateTime dt = v.toDateTime();
        // A date-time at exactly midnight prints as the date alone.
        return dt.time() == QTime(0, 0) ? dt.toString(QStringLiteral("dd.MM.yyyy"))
                                        : dt.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"));
    }
    default:
        return v.toString();
    }
}
