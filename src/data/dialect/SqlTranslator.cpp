/*
 * Translates one T-SQL statement into SQLite or PostgreSQL text without a parse tree. The
 * statement is cut into tokens once, with each parenthesis paired and each token's innermost
 * enclosing parenthesis recorded, and the passes then mark tokens as replaced (`repl`/`out`) or
 * dead. outText stitches the survivors back together. Translator::run dispatches on the first
 * keyword: IF guards build nested Translators, catalogue SELECTs and some ALTER statements are
 * rebuilt whole, and every other statement goes through applyLocal, then top, plusChains and
 * convertsAndCasts in that order, each seeing the earlier passes' changes through cur() and the
 * dead flags. When nothing changes, run returns the source string itself.
 */
#include "SqlTranslator.h"

#include "SqlLiterals.h"
#include "TurkishText.h"

#include <QStringView>
#include <optional>
#include <vector>

namespace {

// Token kinds. Space and Comment tokens are never significant, so next() and prev() step over
// them. The quoted kinds keep their quotes (and the N prefix) inside the token's span.
enum class K : unsigned char
{
    Space,
    Comment,
    Str,     // '...'
    NStr,    // N'...'
    Bracket, // [...]
    DQuote,  // "..."
    Word,
    Num,
    Punct
};

// A span [pos, pos + len) of the source text. Passes never edit the source; they either replace a
// token's text through `out` or mark it dead, and outText emits the result.
struct Tok
{
    K kind;
    // Offsets are in UTF-16 units of m_s, the same units QString::mid and QStringView::mid take.
    int pos;
    int len;
    bool repl = false; // `out` replaces the source text
    bool dead = false; // emits nothing
    QString out;
};

// Below 128, a word starts with an ASCII letter, '_', '@' (a variable) or '#' (a temporary table).
// Above 128, any Unicode letter starts one, so names with Turkish letters stay in one Word token.
bool isWordStart(QChar c)
{
    const ushort u = c.unicode();
    if (u < 128)
        return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || u == '_' || u == '@' || u == '#';
    return c.isLetter();
}

// Like isWordStart, but digits and '$' may also follow the first character, so "T1" and "@x$2" are
// each a single Word.
bool isWordChar(QChar c)
{
    const ushort u = c.unicode();
    if (u < 128)
        return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') ||
               u == '_' || u == '@' || u == '#' || u == '$';
    return c.isLetterOrNumber();
}

// Only ASCII 0-9. QChar::isDigit would also accept digits of other scripts, which the tokenizer
// must not treat as numbers.
bool isDigit(QChar c)
{
    return c.unicode() >= '0' && c.unicode() <= '9';
}

// Changes only A-Z, so "TAPILOG" becomes "tapilog" while a non-ASCII letter such as 'İ' keeps its
// case. QString::toLower would apply the full Unicode rules instead.
QString asciiLower(QString s)
{
    for (QChar& c : s)
        if (c.unicode() >= 'A' && c.unicode() <= 'Z')
            c = QChar(c.unicode() + 32);
    return s;
}

// Lower-cases the ASCII letters, doubles each embedded double quote and wraps the result, so
// `Ad"x` becomes `"ad""x"`. The quoted form keeps spaces and keywords legal in the name, and the
// lower case matches names the server folded when they were created unquoted.
QString pgIdent(const QString& name)
{
    QString n = asciiLower(name);
    n.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + n + QLatin1Char('"');
}

// The last part of a possibly qualified, possibly bracketed name text such
// as "[dbo].[TAPILOG]" or "dbo.T".
QString lastNamePart(const QString& text)
{
    // The name is read from its last character backwards: "[dbo].[a.b]" gives "a.b", where
    // splitting at the last dot would wrongly give "b]".
    QString t = text.trimmed();
    // Walk from the end: a bracketed part may itself contain dots.
    if (t.endsWith(QLatin1Char(']'))) {
        const int open = t.lastIndexOf(QLatin1Char('['));
        // Without any '[' the text falls through to the quote and dot handling below.
        if (open >= 0)
            return t.mid(open + 1, t.size() - open - 2)
                .replace(QLatin1String("]]"), QLatin1String("]"));
    }
    if (t.endsWith(QLatin1Char('"'))) {
        // The search starts one character before the closing quote so it cannot find that quote
        // itself: "\"x\"" gives open 0.
        const int open = t.lastIndexOf(QLatin1Char('"'), t.size() - 2);
        if (open >= 0)
            return t.mid(open + 1, t.size() - open - 2)
                .replace(QLatin1String("\"\""), QLatin1String("\""));
    }
    // Unquoted parts: "dbo.T" gives "T", and a text without a dot comes back trimmed but otherwise
    // whole.
    const int dot = t.lastIndexOf(QLatin1Char('.'));
    return dot >= 0 ? t.mid(dot + 1) : t;
}

// Handed to the nested Translators that guard() creates. ifNotExists and ifExists make run() put
// the engine's own IF [NOT] EXISTS after TABLE or VIEW.
struct Options
{
    bool ifNotExists = false; // from a sysobjects guard
    bool ifExists = false;
    int depth = 0; // guards inside guards: a statement nests only a few
};

// `known` false means the type has no mapping, and callers then keep the type as it was written.
struct TypeMap
{
    QString text;
    bool known = false;
};

// A linear, case-insensitive scan: oneOf("NVARCHAR", {"nvarchar"}) is true.
bool oneOf(const QString& w, std::initializer_list<const char*> list)
{
    for (const char* l : list)
        if (w.compare(QLatin1String(l), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// SQL Server column type (name plus its parenthesised arguments, without
// the parentheses) to the engine's column type.
TypeMap mapColumnType(const QString& name, const QString& args, SqlEngine e)
{
    // The type name is lower-cased, and the arguments lose every space, so "10, 2" becomes "10,2".
    // A length of MAX in any case sets maxLen.
    const QString n = name.toLower();
    const QString a = args.simplified().remove(QLatin1Char(' '));
    const bool maxLen = a.compare(QLatin1String("max"), Qt::CaseInsensitive) == 0;
    // decimal with "18,2" gives NUMERIC(18,2) on SQLite and numeric(18,2) on PostgreSQL; empty
    // arguments give the bare base name.
    auto withArgs = [&](const char* base) {
        return a.isEmpty() ? QString::fromLatin1(base)
                           : QString::fromLatin1(base) + QLatin1Char('(') + a + QLatin1Char(')');
    };
    // SQLite keeps a declared length as written and does not enforce it, so varchar(50) stays
    // VARCHAR(50), while varchar(max) or a bare varchar becomes TEXT.
    if (e == SqlEngine::SQLite) {
        if (oneOf(n, {"int", "integer", "smallint", "tinyint", "bigint", "bit"}))
            return {QStringLiteral("INTEGER"), true};
        if (oneOf(n, {"float", "real", "double", "money", "smallmoney"}))
            return {QStringLiteral("REAL"), true};
        if (oneOf(n, {"decimal", "numeric"}))
            return {withArgs("NUMERIC"), true};
        if (oneOf(n, {"nvarchar", "varchar", "nchar", "char"}))
            return {maxLen || a.isEmpty() ? QStringLiteral("TEXT") : withArgs("VARCHAR"), true};
        if (oneOf(n, {"ntext", "text", "xml", "uniqueidentifier", "time", "sysname"}))
            return {QStringLiteral("TEXT"), true};
        if (oneOf(n, {"image", "varbinary", "binary"}))
            return {QStringLiteral("BLOB"), true};
        // NUMERIC affinity leaves "yyyy-MM-dd HH:mm:ss" texts as they are.
        if (oneOf(n, {"datetime", "smalldatetime", "datetime2", "date"}))
            return {QStringLiteral("DATETIME"), true};
        // An unlisted type, such as a user-defined one, reports known false.
        return {};
    }
    // PostgreSQL has no one-byte integer, so tinyint and bit widen to smallint. money and
    // smallmoney become fixed numeric types with four decimals.
    if (oneOf(n, {"int", "integer"}))
        return {QStringLiteral("integer"), true};
    if (oneOf(n, {"smallint", "tinyint", "bit"}))
        return {QStringLiteral("smallint"), true};
    if (n == QLatin1String("bigint"))
        return {QStringLiteral("bigint"), true};
    if (oneOf(n, {"float", "double"}))
        return {QStringLiteral("double precision"), true};
    if (n == QLatin1String("real"))
        return {QStringLiteral("real"), true};
    if (n == QLatin1String("money"))
        return {QStringLiteral("numeric(19,4)"), true};
    if (n == QLatin1String("smallmoney"))
        return {QStringLiteral("numeric(10,4)"), true};
    if (oneOf(n, {"decimal", "numeric"}))
        return {withArgs("numeric"), true};
    if (oneOf(n, {"nvarchar", "varchar"}))
        return {maxLen || a.isEmpty() ? QStringLiteral("text") : withArgs("varchar"), true};
    // A char or nchar without a length gives plain "char", because withArgs adds nothing for empty
    // arguments.
    if (oneOf(n, {"nchar", "char"}))
        return {maxLen ? QStringLiteral("text") : withArgs("char"), true};
    if (oneOf(n, {"ntext", "text", "xml", "sysname"}))
        return {QStringLiteral("text"), true};
    if (oneOf(n, {"image", "varbinary", "binary"}))
        return {QStringLiteral("bytea"), true};
    if (oneOf(n, {"datetime", "smalldatetime", "datetime2"}))
        return {QStringLiteral("timestamp"), true};
    if (n == QLatin1String("date"))
        return {QStringLiteral("date"), true};
    if (n == QLatin1String("time"))
        return {QStringLiteral("time"), true};
    if (n == QLatin1String("uniqueidentifier"))
        return {QStringLiteral("uuid"), true};
    return {};
}

// CONVERT styles for date-to-text conversion: strftime and to_char formats.
struct Style
{
    // The CONVERT style number is matched exactly against this field; kStyles pairs each listed
    // style with its two formats.
    int style;
    const char* sqlite;
    const char* pg;
};
// A style that is not listed leaves the CONVERT unchanged. In the PostgreSQL format for style 126,
// the T is in double quotes because to_char prints double-quoted text literally.
constexpr Style kStyles[] = {
    {8, "%H:%M:%S", "HH24:MI:SS"},
    {108, "%H:%M:%S", "HH24:MI:SS"},
    {126, "%Y-%m-%dT%H:%M:%S", "YYYY-MM-DD\"T\"HH24:MI:SS"},
    {120, "%Y-%m-%d %H:%M:%S", "YYYY-MM-DD HH24:MI:SS"},
    {20, "%Y-%m-%d %H:%M:%S", "YYYY-MM-DD HH24:MI:SS"},
    {23, "%Y-%m-%d", "YYYY-MM-DD"},
    {112, "%Y%m%d", "YYYYMMDD"},
    {104, "%d.%m.%Y", "DD.MM.YYYY"},
    {103, "%d/%m/%Y", "DD/MM/YYYY"},
    {101, "%m/%d/%Y", "MM/DD/YYYY"},
    {102, "%Y.%m.%d", "YYYY.MM.DD"},
    {105, "%d-%m-%Y", "DD-MM-YYYY"},
};

// One instance per statement text. m_s is held by reference, so the source string must outlive the
// Translator. tokenize() fills m_t, m_match and m_parent, which every pass reads; guard() also
// uses a Translator only for tokenize() and its token helpers.
class Translator
{
public:
    Translator(const QString& s, SqlEngine e, Options o = {}) : m_s(s), m_e(e), m_o(o) {}

    QString run();

    // Filled by an ALTER TABLE ... ADD of one column (for the SQLite guard).
    struct AddedColumn
    {
        QString table, column, definition;
    };
    // Set by alterTable() only when ADD adds exactly one column. guard() reads it after run() to
    // build the SQLite shim call that adds the column when it is missing.
    std::optional<AddedColumn> addedColumn;

private:
    bool tokenize();
    QStringView src(int i) const { return QStringView(m_s).mid(m_t[i].pos, m_t[i].len); }
    QString text(int i) const { return src(i).toString(); }
    // Significant means not dead and neither whitespace nor a comment. Every keyword test goes
    // through next() and prev(), which skip all others.
    bool sig(int i) const
    {
        return !m_t[i].dead && m_t[i].kind != K::Space && m_t[i].kind != K::Comment;
    }
    // `end` is exclusive, and -1 means the end of the statement. next(-1) gives the first
    // significant token, and the result is -1 when none remains.
    int next(int i, int end = -1) const
    {
        if (end < 0)
            end = int(m_t.size());
        for (++i; i < end; ++i)
            if (sig(i))
                return i;
        return -1;
    }
    // Returns -1 at the start of the statement, so punct(prev(i), '.') is simply false for the
    // first token.
    int prev(int i) const
    {
        for (--i; i >= 0; --i)
            if (sig(i))
                return i;
        return -1;
    }
    // Runs for nearly every token and keyword: length and first letter
    // rule most words out before the case-insensitive compare.
    template <size_t N> bool is(int i, const char (&w)[N]) const
    {
        // An index out of range gives false, so results of next() or prev() that may be -1 can be
        // passed straight in.
        if (i < 0 || i >= int(m_t.size()) || m_t[i].kind != K::Word || m_t[i].dead ||
            m_t[i].len != int(N - 1))
            return false;
        // OR-ing 0x20 folds an ASCII capital to its lower-case letter ('S', 0x53, becomes 's',
        // 0x73). This cheap reject comes first; the full compare below still decides every match.
        const ushort c = m_s.at(m_t[i].pos).unicode() | 0x20;
        if (c != (ushort(w[0]) | 0x20))
            return false;
        return src(i).compare(QLatin1String(w, N - 1), Qt::CaseInsensitive) == 0;
    }
    // Only one-character tokens match, so the two-character tokens "<>" and "::" never count as
    // '<' or ':'.
    bool punct(int i, char c) const
    {
        return i >= 0 && i < int(m_t.size()) && m_t[i].kind == K::Punct && m_t[i].len == 1 &&
               m_s.at(m_t[i].pos) == QLatin1Char(c);
    }
    bool isName(int i) const
    {
        return i >= 0 &&
               (m_t[i].kind == K::Word || m_t[i].kind == K::Bracket || m_t[i].kind == K::DQuote);
    }
    // The unquoted name a Word, [Bracket] or "DQuote" token stands for.
    QString name(int i) const
    {
        // A doubled closing bracket stands for one: "[a]]b]" gives "a]b".
        const Tok& t = m_t[i];
        if (t.kind == K::Bracket)
            return src(i)
                .mid(1, t.len - 2)
                .toString()
                .replace(QLatin1String("]]"), QLatin1String("]"));
        if (t.kind == K::DQuote)
            return src(i)
                .mid(1, t.len - 2)
                .toString()
                .replace(QLatin1String("\"\""), QLatin1String("\""));
        return text(i);
    }
    // Drops the N prefix, the outer quotes and the quote doubling: N'it''s' gives "it's".
    QString literal(int i) const // content of a '...' or N'...' token
    {
        const Tok& t = m_t[i];
        const int skip = t.kind == K::NStr ? 2 : 1;
        return src(i)
            .mid(skip, t.len - skip - 1)
            .toString()
            .replace(QLatin1String("''"), QLatin1String("'"));
    }
    // Setting m_changed makes run() rebuild the text instead of returning the source.
    void set(int i, const QString& out)
    {
        m_changed = true;
        m_t[i].repl = true;
        m_t[i].out = out;
    }
    // The current text, so a pass can append to an earlier replacement; top() uses it to add "
    // LIMIT n" after whatever the last token has already become.
    QString cur(int i) const { return m_t[i].repl ? m_t[i].out : text(i); }
    // The value of a number token written as plain digits, else 0.
    int positiveInteger(int i) const
    {
        if (m_t[i].kind != K::Num)
            return 0;
        for (const QChar c : src(i))
            if (!isDigit(c))
                return 0;
        bool ok = false;
        const int v = src(i).toInt(&ok);
        return ok ? v : 0;
    }
    // A half-open range; an empty range leaves m_changed as it was.
    void kill(int a, int b) // [a, b)
    {
        m_changed = m_changed || a < b;
        for (int i = a; i < b; ++i)
            m_t[i].dead = true;
    }
    QString outText(int a, int b) const;
    QString identOut(int i) const; // a name token as the engine should see it

    void applyLocal();
    std::optional<QString> guard();
    std::optional<QString> catalogSelect();
    bool createTable();
    bool alterTable();
    void translateColumn(int a, int b, QString* identityColumn);
    void cleanConstraint(int a, int b);
    int dropStorage(int i, int end);
    std::optional<QString> updateFrom();
    void expressionIndex();
    void top();
    void plusChains();
    void convertsAndCasts();
    int operandAfter(int plus) const;
    int operandBefore(int plus) const;
    bool stringy(int a, int b) const;
    // Comma-separated items [from, to) at the level inside `parent` (-1:
    // the statement's own level), as [begin, end) token ranges.
    std::vector<std::pair<int, int>> items(int from, int to, int parent) const;
    // `open` must be a '(' token; its items run up to its matching ')'.
    std::vector<std::pair<int, int>> inside(int open) const
    {
        return items(open + 1, m_match[open], open);
    }

    const QString& m_s;
    SqlEngine m_e;
    Options m_o;
    std::vector<Tok> m_t;
    std::vector<int> m_match;             // partner of each parenthesis
    std::vector<int> m_parent;            // innermost enclosing '(' or -1
    std::optional<QString> m_replacement; // a statement rebuilt as a whole
    bool m_changed = false;               // unchanged text is handed back as is
};

// Fails on an unterminated block comment, string or quoted name and on unbalanced parentheses.
// run() then hands the source back unchanged.
bool Translator::tokenize()
{
    const int n = int(m_s.size());
    // Only a capacity guess, to avoid regrowing the vector.
    m_t.reserve(n / 2 + 8);
    int i = 0;
    // The length is i - start, so push is called after `i` has moved past the token.
    auto push = [&](K k, int start) { m_t.push_back(Tok{k, start, i - start, false, false, {}}); };
    while (i < n) {
        const int start = i;
        const QChar c = m_s.at(i);
        const QChar d = i + 1 < n ? m_s.at(i + 1) : QChar();
        // A run of any whitespace, line breaks included, becomes one Space token.
        if (c.isSpace()) {
            while (i < n && m_s.at(i).isSpace())
                ++i;
            push(K::Space, start);
        } else if (c == QLatin1Char('-') && d == QLatin1Char('-')) {
            // The comment stops before its '\n', which stays in the next Space token, so the
            // output still ends the comment where the source did.
            while (i < n && m_s.at(i) != QLatin1Char('\n'))
                ++i;
            push(K::Comment, start);
        } else if (c == QLatin1Char('/') && d == QLatin1Char('*')) {
            const int end = m_s.indexOf(QLatin1String("*/"), i + 2);
            if (end < 0)
                return false;
            i = end + 2;
            push(K::Comment, start);
        } else if (c == QLatin1Char('\'') ||
                   ((c == QLatin1Char('N') || c == QLatin1Char('n')) && d == QLatin1Char('\''))) {
            // N or n directly before a quote makes a national literal (NStr), and its span
            // includes the prefix.
            const bool national = c != QLatin1Char('\'');
            i += national ? 2 : 1;
            for (;;) {
                if (i >= n)
                    return false;
                if (m_s.at(i) == QLatin1Char('\'')) {
                    // A doubled quote is an escaped quote inside the literal, not its end: 'it''s'
                    // is one token.
                    if (i + 1 < n && m_s.at(i + 1) == QLatin1Char('\'')) {
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                ++i;
            }
            push(national ? K::NStr : K::Str, start);
        } else if (c == QLatin1Char('[') || c == QLatin1Char('"')) {
            const QChar close = c == QLatin1Char('[') ? QLatin1Char(']') : QLatin1Char('"');
            ++i;
            for (;;) {
                if (i >= n)
                    return false;
                if (m_s.at(i) == close) {
                    // The same doubling rule holds for quoted names: "]]" inside brackets and
                    // "\"\"" inside double quotes do not close the name.
                    if (i + 1 < n && m_s.at(i + 1) == close) {
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                ++i;
            }
            push(c == QLatin1Char('[') ? K::Bracket : K::DQuote, start);
        } else if (isDigit(c) || (c == QLatin1Char('.') && isDigit(d))) {
            // Digits and dots run together, so "1.5" is one token. An exponent is taken only when
            // a digit follows 'e', directly or after a sign, so "1e5" and "2E-3" are each one
            // number.
            while (i < n && (isDigit(m_s.at(i)) || m_s.at(i) == QLatin1Char('.')))
                ++i;
            if (i + 1 < n && (m_s.at(i) == QLatin1Char('e') || m_s.at(i) == QLatin1Char('E')) &&
                (isDigit(m_s.at(i + 1)) ||
                 ((m_s.at(i + 1) == QLatin1Char('+') || m_s.at(i + 1) == QLatin1Char('-')) &&
                  i + 2 < n && isDigit(m_s.at(i + 2))))) {
                i += 2;
                while (i < n && isDigit(m_s.at(i)))
                    ++i;
            }
            // Word characters after the digits stay in the same token, so a hexadecimal literal
            // such as 0x1F does not split into a number and a word.
            while (i < n && isWordChar(m_s.at(i))) // 0x1F and the like
                ++i;
            push(K::Num, start);
        } else if (isWordStart(c)) {
            while (i < n && isWordChar(m_s.at(i)))
                ++i;
            push(K::Word, start);
        } else {
            // These two-character operators become one token; any other character is a
            // one-character Punct token.
            static const char* const two[] = {"<>", "<=", ">=", "!=", "!<", "!>", "||", "::"};
            i += 1;
            for (const char* t : two)
                if (c == QLatin1Char(t[0]) && d == QLatin1Char(t[1])) {
                    i += 1;
                    break;
                }
            // A lone surrogate half or other odd character is still one token.
            push(K::Punct, start);
        }
    }
    // m_parent is set before a '(' is pushed, so a '(' gets its enclosing parenthesis as parent.
    // After a ')' pops its partner, the ')' gets that same parent. For "f(a)" the parents are -1,
    // -1, 1, -1 and m_match pairs 1 with 3.
    const int count = int(m_t.size());
    m_match.assign(count, -1);
    m_parent.assign(count, -1);
    std::vector<int> stack;
    for (int k = 0; k < count; ++k) {
        m_parent[k] = stack.empty() ? -1 : stack.back();
        if (punct(k, '(')) {
            stack.push_back(k);
        } else if (punct(k, ')')) {
            // A ')' with no open '(' fails the whole tokenize.
            if (stack.empty())
                return false;
            m_match[k] = stack.back();
            m_match[stack.back()] = k;
            stack.pop_back();
            m_parent[k] = stack.empty() ? -1 : stack.back();
        }
    }
    // An unclosed '(' left on the stack also fails.
    return stack.empty();
}

// Replaced tokens give their `out` text, dead tokens give nothing, and the rest give their source
// text. The reserve is the source span plus some room for growth.
QString Translator::outText(int a, int b) const
{
    QString r;
    if (a < b)
        r.reserve(m_t[b - 1].pos + m_t[b - 1].len - m_t[a].pos + 64);
    for (int i = a; i < b; ++i) {
        if (m_t[i].dead)
            continue;
        if (m_t[i].repl)
            r += m_t[i].out;
        else
            r += src(i);
    }
    return r;
}

// On PostgreSQL a bracketed or double-quoted name becomes pgIdent's lower-case quoted form. A
// plain Word keeps its current text, which the server folds itself.
QString Translator::identOut(int i) const
{
    if (m_e == SqlEngine::PostgreSQL && m_t[i].kind != K::Word)
        return pgIdent(name(i));
    return cur(i);
}

// The order of the checks matters: IF guards are handled before anything else, catalogue SELECTs
// are read from the tokens before applyLocal rewrites them, and applyLocal runs before the
// statement passes, so those passes see COALESCE, dropped dbo. prefixes and quoted names.
QString Translator::run()
{
    // SQL Server needs no change, and a statement that cannot be tokenized is passed on as
    // written.
    if (m_e == SqlEngine::MSSQL || !tokenize())
        return m_s;
    const int first = next(-1);
    if (first < 0)
        return m_s;
    if (is(first, "IF")) {
        // Past four nested guard levels the statement is returned untranslated.
        if (m_o.depth >= 4)
            return m_s;
        const auto g = guard();
        return g ? *g : m_s;
    }
    if (is(first, "SELECT")) {
        if (const auto c = catalogSelect())
            return *c;
    }
    applyLocal();
    // The second significant token, needed for the CREATE TABLE, ALTER TABLE and similar two-word
    // forms below.
    const int second = next(first);
    // From a sysobjects guard: the engines' own IF [NOT] EXISTS forms.
    if ((is(second, "TABLE") || is(second, "VIEW")) &&
        ((m_o.ifNotExists && is(first, "CREATE")) || (m_o.ifExists && is(first, "DROP"))))
        set(second, cur(second) + (m_o.ifExists ? QStringLiteral(" IF EXISTS")
                                                : QStringLiteral(" IF NOT EXISTS")));
    if (is(first, "CREATE") && is(second, "TABLE")) {
        // Without a column list, createTable() reports failure and the source is returned.
        if (!createTable())
            return m_s;
    } else if (is(first, "ALTER") && is(second, "TABLE")) {
        if (!alterTable())
            return m_s;
        // Set when ALTER TABLE was rebuilt as a whole, such as the SQLite unique index or the
        // no-op SELECT 1.
        if (m_replacement)
            return *m_replacement;
    } else if (is(first, "CREATE") && is(second, "DATABASE")) {
        // CREATE DATABASE is rewritten only for PostgreSQL; on SQLite the statement is returned
        // untouched.
        if (m_e != SqlEngine::PostgreSQL)
            return m_s;
        const int nameTok = next(second);
        if (!isName(nameTok))
            return m_s;
        // Collations and file options have no meaning here; the texts are
        // Turkish, so the database is UTF-8 whatever the server's template.
        return QStringLiteral("CREATE DATABASE ") + pgIdent(name(nameTok)) +
               QStringLiteral(" ENCODING 'UTF8' TEMPLATE template0");
    } else if (is(first, "ALTER") && is(second, "DATABASE")) {
        if (m_e != SqlEngine::PostgreSQL)
            return m_s;
        // Recovery model and file sizes: nothing to do on this server.
        return QStringLiteral("DO $$BEGIN END$$");
    } else if (is(first, "CREATE") && m_e == SqlEngine::PostgreSQL &&
               (is(second, "INDEX") || (is(second, "UNIQUE") && is(next(second), "INDEX")))) {
        // Only parentheses are added to the index's expressions here; the statement then continues
        // to the common passes below.
        expressionIndex();
    } else if (is(first, "UPDATE")) {
        top();
        plusChains();
        convertsAndCasts();
        // updateFrom() rebuilds the statement from outText, so it carries the changes of the three
        // passes above.
        if (const auto u = updateFrom())
            return *u;
        return outText(0, int(m_t.size()));
    }
    top();
    plusChains();
    convertsAndCasts();
    // With no change, m_s itself is returned, sharing its data, which SqlTranslationCache detects
    // with isSharedWith.
    return m_changed ? outText(0, int(m_t.size())) : m_s;
}

// A single left-to-right pass of rewrites that each need only a token and its neighbours.
void Translator::applyLocal()
{
    const bool pg = m_e == SqlEngine::PostgreSQL;
    const int n = int(m_t.size());
    for (int i = 0; i < n; ++i) {
        Tok& t = m_t[i];
        // Tokens that an earlier step of this loop has already replaced or killed are not looked
        // at again.
        if (t.dead || t.repl)
            continue;
        switch (t.kind) {
        case K::NStr:
            set(i, text(i).mid(1));
            break;
        case K::Bracket:
        case K::Word: {
            const int nx = next(i);
            // The dbo schema (and master.dbo.) do not exist on these engines.
            if (punct(nx, '.') && name(i).compare(QLatin1String("dbo"), Qt::CaseInsensitive) == 0 &&
                !punct(prev(i), '.')) {
                kill(i, nx + 1);
                break;
            }
            // master.dbo.X loses both prefixes and both dots, leaving X.
            if (is(i, "master") && punct(nx, '.') && next(nx) >= 0 &&
                name(next(nx)).compare(QLatin1String("dbo"), Qt::CaseInsensitive) == 0 &&
                punct(next(next(nx)), '.')) {
                kill(i, next(next(nx)) + 1);
                break;
            }
            // On SQLite a bracketed name is kept as written, since SQLite accepts [name]. On
            // PostgreSQL it becomes the quoted lower-case form.
            if (t.kind == K::Bracket) {
                if (pg)
                    set(i, pgIdent(name(i)));
                break;
            }
            const bool call = punct(nx, '(');
            // Only the exact form WITH (NOLOCK) is removed, together with its parentheses.
            if (call && is(i, "WITH") && is(next(nx), "NOLOCK") && punct(next(next(nx)), ')')) {
                // Table hints of stored report statements: no meaning here.
                kill(i, next(next(nx)) + 1);
            } else if (call && is(i, "ISNULL")) {
                set(i, QStringLiteral("COALESCE"));
            } else if (call && is(i, "GETDATE") && punct(next(nx), ')')) {
                // On PostgreSQL GETDATE() is left as written.
                if (!pg) {
                    // The canonical stored text: local time, "yyyy-MM-dd HH:mm:ss".
                    set(i, QStringLiteral("datetime('now','localtime')"));
                    kill(nx, next(nx) + 1);
                }
            } else if (call && !pg && is(i, "RIGHT")) {
                // With a literal length the built-in substr means the same
                // (both count characters, NULL gives NULL, a shorter text
                // comes back whole), and an index on it keeps the file
                // writable for SQLite clients without our functions.
                const auto args = inside(nx);
                // lenTok is the first significant token of the second argument; it counts only
                // when it is that argument's only token. RIGHT(TEL1, 10) becomes substr(TEL1,
                // -10), while RIGHT(x, n + 1) falls back to the registered function.
                const int lenTok = args.size() == 2 ? next(args[1].first - 1, args[1].second) : -1;
                const int len =
                    lenTok >= 0 && next(lenTok, args[1].second) < 0 ? positiveInteger(lenTok) : 0;
                if (len > 0) {
                    set(i, QStringLiteral("substr"));
                    set(lenTok, QString::number(-len));
                } else {
                    set(i, QLatin1String(kSqliteRightFunction));
                }
            } else if (call && !pg && is(i, "LEFT")) {
                set(i, QLatin1String(kSqliteLeftFunction));
            } else if (call && pg && is(i, "UPPER")) {
                set(i, QStringLiteral("kjx_upper"));
            } else if (call && (is(i, "DATEDIFF") || is(i, "DATEADD"))) {
                // The date-part word becomes QuoteSql of its lower-cased name, so the unit reaches
                // the function as a string literal.
                const int unit = next(nx);
                if (unit >= 0 && (m_t[unit].kind == K::Word || m_t[unit].kind == K::DQuote))
                    set(unit, QuoteSql(name(unit).toLower()));
            } else if (pg && is(i, "LIKE") && nx >= 0 &&
                       (m_t[nx].kind == K::Str || m_t[nx].kind == K::NStr)) {
                // SQL Server's Turkish collation matches LIKE whatever the
                // case, with i/İ and ı/I as pairs: ILIKE lowers both sides
                // by the pattern's collation.
                set(i, QStringLiteral("ILIKE"));
                // The pattern token comes later in this loop, but it is marked replaced now, so
                // the NStr case will skip it. That is why the N prefix is removed here. A LIKE
                // whose pattern is a column or parameter keeps plain LIKE.
                const QString literal = m_t[nx].kind == K::NStr ? text(nx).mid(1) : text(nx);
                set(nx, literal + QStringLiteral(" COLLATE ") + QLatin1String(kTurkishCollation));
            } else if (pg && is(i, "sysdatabases") &&
                       (is(prev(i), "FROM") || is(prev(i), "JOIN"))) {
                set(i, QStringLiteral("(SELECT datname AS name, oid AS dbid FROM pg_database "
                                      "WHERE NOT datistemplate) AS sysdatabases"));
            }
            break;
        }
        case K::DQuote:
            if (pg)
                set(i, pgIdent(name(i)));
            break;
        default:
            break;
        }
    }
}

// IF [NOT] EXISTS (query) statement
std::optional<QString> Translator::guard()
{
    // The statement shape is IF [NOT] EXISTS (query) statement; anything else gives nullopt, and
    // run() then returns the source.
    const int ifTok = next(-1);
    int k = next(ifTok);
    const bool negated = is(k, "NOT");
    if (negated)
        k = next(k);
    if (!is(k, "EXISTS"))
        return std::nullopt;
    const int open = next(k);
    if (!punct(open, '('))
        return std::nullopt;
    const int close = m_match[open];
    // A guard with nothing after its closing parenthesis is not translated.
    if (close + 1 >= int(m_t.size()) || next(close) < 0)
        return std::nullopt;
    // The query text is taken raw from the source between the parentheses; `rest` runs from the
    // token after ')' to the end, whitespace included.
    const QString query = m_s.mid(m_t[open + 1].pos, m_t[close].pos - m_t[open + 1].pos);
    QString rest = m_s.mid(m_t[close + 1].pos);

    // A fresh Options: the nested statements get the next depth but not the outer if-exists flags.
    Options o;
    o.depth = m_o.depth + 1;
    if (m_e == SqlEngine::PostgreSQL) {
        // On PostgreSQL the condition and the body are each translated on their own, then put in a
        // DO block that runs the body only when the condition holds.
        const QString cond = Translator(query, m_e, o).run();
        QString body = Translator(rest, m_e, o).run().trimmed();
        // Trailing semicolons go, because the template itself puts ";" after the body.
        while (body.endsWith(QLatin1Char(';')))
            body.chop(1);
        // The dollar-quote tag must appear in neither text: $kjx$ first, then $kjx1$, $kjx2$ and
        // so on until one is free.
        QString tag = QStringLiteral("$kjx$");
        for (int n = 1; body.contains(tag) || cond.contains(tag); ++n)
            tag = QStringLiteral("$kjx%1$").arg(n);
        // Line breaks, so a trailing -- comment cannot swallow the rest.
        return QStringLiteral("DO %1 BEGIN IF %2EXISTS (%3\n) THEN %4\n; END IF; END %1")
            .arg(tag, negated ? QStringLiteral("NOT ") : QString(), cond, body);
    }

    // SQLite has no procedural statements: only guards that match a native
    // IF [NOT] EXISTS form, or the column guard through its shim.
    const QString qs = query.toLower();
    // Guards are recognised by a substring search in the lower-cased query, so a query that
    // mentions syscolumns counts as a column guard even when it also names sysobjects.
    const bool objectGuard =
        qs.contains(QLatin1String("sysobjects")) && !qs.contains(QLatin1String("syscolumns"));
    const bool columnGuard = qs.contains(QLatin1String("syscolumns"));
    while (!rest.isEmpty() && (rest.back().isSpace() || rest.back() == QLatin1Char(';')))
        rest.chop(1);
    // `r` is only tokenized, to look at the first two tokens of the guarded statement; it is never
    // run.
    Translator r(rest, m_e);
    if (!r.tokenize())
        return std::nullopt;
    const int r1 = r.next(-1), r2 = r.next(r1);
    // IF NOT EXISTS (sysobjects query) CREATE TABLE T ... becomes CREATE TABLE IF NOT EXISTS T ...
    // through the ifNotExists option.
    if (objectGuard && negated && r.is(r1, "CREATE") && (r.is(r2, "TABLE") || r.is(r2, "VIEW"))) {
        o.ifNotExists = true;
        return Translator(rest, m_e, o).run();
    }
    if (objectGuard && !negated && r.is(r1, "DROP") && (r.is(r2, "TABLE") || r.is(r2, "VIEW"))) {
        o.ifExists = true;
        return Translator(rest, m_e, o).run();
    }
    // IF NOT EXISTS (syscolumns query) ALTER TABLE T ADD C ... becomes one SELECT that calls the
    // SQLite column function with the table, the column and the translated definition.
    if (columnGuard && negated && r.is(r1, "ALTER") && r.is(r2, "TABLE")) {
        Translator alter(rest, m_e, o);
        alter.run();
        // A multi-column ADD or any other ALTER gives no addedColumn, so the guard is not
        // translated.
        if (!alter.addedColumn)
            return std::nullopt;
        return QStringLiteral("SELECT %1(%2, %3, %4)")
            .arg(QLatin1String(kSqliteAddColumnFunction), QuoteSql(alter.addedColumn->table),
                 QuoteSql(alter.addedColumn->column), QuoteSql(alter.addedColumn->definition));
    }
    // Other catalogue guards have no SQLite form, so the statement comes back untranslated.
    if (objectGuard || columnGuard)
        return std::nullopt;
    // A data statement takes the condition into itself, written as the
    // T-SQL statement that means the same, evaluated as part of the
    // statement as SQL Server's IF would just before it.
    const QString cond = (negated ? QStringLiteral("NOT EXISTS (") : QStringLiteral("EXISTS (")) +
                         query + QStringLiteral("\n)");
    QString combined;
    // INSERT INTO T (a) VALUES (1, 'x') becomes INSERT INTO T (a) SELECT 1, 'x', followed by a new
    // line, WHERE and the condition.
    if (r.is(r1, "INSERT")) {
        // INSERT ... VALUES (one row) -> INSERT ... SELECT row WHERE cond.
        int values = -1;
        // The loop keeps the last VALUES found at the statement's own level, so one inside a
        // sub-query is ignored.
        for (int i = r1; i >= 0; i = r.next(i))
            if (r.m_parent[i] == -1 && r.is(i, "VALUES"))
                values = i;
        const int open = values >= 0 ? r.next(values) : -1;
        // Exactly one parenthesised row with nothing after it is needed; a multi-row VALUES is not
        // translated.
        if (!r.punct(open, '(') || r.next(r.m_match[open]) >= 0)
            return std::nullopt;
        const int close = r.m_match[open];
        combined = rest.left(r.m_t[values].pos) + QStringLiteral("SELECT ") +
                   rest.mid(r.m_t[open + 1].pos, r.m_t[close].pos - r.m_t[open + 1].pos) +
                   QStringLiteral("\nWHERE ") + cond;
    } else if (r.is(r1, "UPDATE") || r.is(r1, "DELETE")) {
        int where = -1;
        for (int i = r1; i >= 0 && where < 0; i = r.next(i))
            if (r.m_parent[i] == -1 && r.is(i, "WHERE"))
                where = i;
        const int afterWhere = where >= 0 ? r.m_t[where].pos + r.m_t[where].len : -1;
        // UPDATE T SET a = 1 WHERE b = 2 becomes ... WHERE NOT EXISTS (...) AND ( b = 2 ), with
        // the original condition wrapped in parentheses so an OR inside it cannot escape the AND.
        // Without a WHERE, the condition is appended as a new WHERE.
        combined = where < 0 ? rest + QStringLiteral("\nWHERE ") + cond
                             : rest.left(afterWhere) + QLatin1Char(' ') + cond +
                                   QStringLiteral(" AND (") + rest.mid(afterWhere) +
                                   QStringLiteral("\n)");
    } else {
        return std::nullopt;
    }
    // The combined text goes through a new Translator one level deeper, which translates the query
    // and the statement together.
    return Translator(combined, m_e, o).run();
}

// The catalogue look-ups of the schema guards, as whole SELECT statements.
std::optional<QString> Translator::catalogSelect()
{
    // The first sysobjects and the first syscolumns token decide which kind of catalogue look-up
    // this is; without sysobjects, the SELECT is left to the normal passes.
    const int n = int(m_t.size());
    int sysobjects = -1, syscolumns = -1;
    for (int i = 0; i < n; ++i) {
        if (is(i, "sysobjects") && sysobjects < 0)
            sysobjects = i;
        if (is(i, "syscolumns") && syscolumns < 0)
            syscolumns = i;
    }
    if (sysobjects < 0)
        return std::nullopt;
    const bool pg = m_e == SqlEngine::PostgreSQL;
    // A literal right after `a . b =` or `f (`.
    auto literalAfter = [&](int i) -> std::optional<QString> {
        if (i >= 0 && (m_t[i].kind == K::Str || m_t[i].kind == K::NStr))
            return literal(i);
        return std::nullopt;
    };
    // The object form needs object_id('name') and OBJECTPROPERTY(..., 'IsUserTable' or 'IsView').
    // When either is missing, the statement is not a catalogue look-up.
    if (syscolumns < 0) {
        std::optional<QString> object, property;
        for (int i = 0; i < n; ++i) {
            if (is(i, "object_id") && punct(next(i), '('))
                object = literalAfter(next(next(i)));
            if (is(i, "OBJECTPROPERTY") && punct(next(i), '(')) {
                // The comma is looked for three significant tokens after OBJECTPROPERTY, so the
                // property is found only when the first argument is a single token, such as id.
                const int comma = next(next(next(i)));
                if (punct(comma, ','))
                    property = literalAfter(next(comma));
            }
        }
        if (!object || !property)
            return std::nullopt;
        // 'dbo.TAPILOG' and '[dbo].[TAPILOG]' both give TAPILOG.
        const QString obj = lastNamePart(*object);
        const bool view = property->compare(QLatin1String("IsView"), Qt::CaseInsensitive) == 0;
        const bool table =
            property->compare(QLatin1String("IsUserTable"), Qt::CaseInsensitive) == 0;
        if (!view && !table)
            return std::nullopt;
        // On PostgreSQL the table check also requires BASE TABLE, so a view of the same name does
        // not count. The name is ASCII-lowered to match names created unquoted.
        if (pg)
            return QStringLiteral("SELECT * FROM information_schema.%1 WHERE table_schema = "
                                  "current_schema()%2 AND table_name = %3")
                .arg(view ? QStringLiteral("views") : QStringLiteral("tables"),
                     view ? QString() : QStringLiteral(" AND table_type = 'BASE TABLE'"),
                     QuoteSql(asciiLower(obj)));
        // The look-up in sqlite_master compares names with NOCASE, so the written case of the name
        // does not matter.
        return QStringLiteral("SELECT * FROM sqlite_master WHERE type = '%1' AND name = %2 "
                              "COLLATE NOCASE")
            .arg(view ? QStringLiteral("view") : QStringLiteral("table"), QuoteSql(obj));
    }
    std::optional<QString> column, table;
    // This form needs syscolumns.name = 'column' and sysobjects.name = 'table'. When a pattern
    // appears twice, the later literal wins; the i + 4 bound leaves room for the four tokens after
    // the name.
    for (int i = 0; i + 4 < n; ++i) {
        if ((is(i, "syscolumns") || is(i, "sysobjects")) && punct(next(i), '.') &&
            is(next(next(i)), "name") && punct(next(next(next(i))), '=')) {
            const auto lit = literalAfter(next(next(next(next(i)))));
            (is(i, "syscolumns") ? column : table) = lit;
        }
    }
    if (!column || !table)
        return std::nullopt;
    if (pg)
        return QStringLiteral("SELECT * FROM information_schema.columns WHERE table_schema = "
                              "current_schema() AND table_name = %1 AND column_name = %2")
            .arg(QuoteSql(asciiLower(*table)), QuoteSql(asciiLower(*column)));
    return QStringLiteral("SELECT * FROM pragma_table_info(%1) WHERE name = %2 COLLATE NOCASE")
        .arg(QuoteSql(*table), QuoteSql(*column));
}

// Splits only at commas whose innermost parenthesis is `parent`, skipping dead ones. Inside "(a,
// f(b, c), d)" this gives three ranges, because the commas of f(...) have a different parent.
// Ranges include whitespace tokens, and from == to gives one empty range.
std::vector<std::pair<int, int>> Translator::items(int from, int to, int parent) const
{
    std::vector<std::pair<int, int>> parts;
    int start = from;
    for (int i = from; i <= to; ++i) {
        if (i == to || (punct(i, ',') && m_parent[i] == parent && !m_t[i].dead)) {
            parts.push_back({start, i});
            start = i + 1;
        }
    }
    return parts;
}

// One column definition [a, b): name, type, options. Sets `identityColumn`
// to the column's name when it is an identity column.
void Translator::translateColumn(int a, int b, QString* identityColumn)
{
    const bool pg = m_e == SqlEngine::PostgreSQL;
    // The first significant token of the item is the column name; a leading COLUMN word, also used
    // by alterTable's ALTER COLUMN, is skipped.
    int nameTok = next(a - 1, b);
    if (is(nameTok, "COLUMN")) // Jet's ADD COLUMN
        nameTok = next(nameTok, b);
    if (nameTok < 0)
        return;
    const int typeTok = next(nameTok, b);
    // The type must be a Word or a bracketed name; otherwise the column is left as written.
    if (typeTok < 0 || !(m_t[typeTok].kind == K::Word || m_t[typeTok].kind == K::Bracket))
        return;
    int after = next(typeTok, b);
    QString args;
    int typeEnd = typeTok + 1;
    // nvarchar(50) gives args "50", and typeEnd moves past the ')' so the whole written type can
    // be replaced.
    if (punct(after, '(')) {
        args = m_s.mid(m_t[after + 1].pos, m_t[m_match[after]].pos - m_t[after + 1].pos);
        typeEnd = m_match[after] + 1;
        after = next(m_match[after], b);
    }
    TypeMap mapped = mapColumnType(name(typeTok), args, m_e);
    bool identity = false;
    bool inlinePk = false;
    // The options after the type are scanned once. Each branch moves `i` to the last token it
    // consumed, so the next() in the loop header lands after the option.
    for (int i = after; i >= 0 && i < b; i = next(i, b)) {
        // IDENTITY and its (seed, step) arguments are removed; only the fact that the column is an
        // identity is kept.
        if (is(i, "IDENTITY")) {
            int end = i + 1;
            const int p = next(i, b);
            if (punct(p, '('))
                end = m_match[p] + 1;
            kill(i, end);
            identity = true;
            i = end - 1;
        } else if (const int last = dropStorage(i, b); last >= 0) {
            i = last;
        } else if (is(i, "ROWGUIDCOL")) {
            kill(i, i + 1);
        } else if (is(i, "COLLATE")) {
            const int arg = next(i, b);
            kill(i, arg >= 0 ? arg + 1 : i + 1);
            if (arg >= 0)
                i = arg;
        } else if (is(i, "PRIMARY") && is(next(i, b), "KEY")) {
            inlinePk = true;
        }
    }
    // An unmapped type keeps its written text, arguments included, as the base for the identity
    // handling below.
    if (!mapped.known)
        mapped.text = outText(typeTok, typeEnd);
    if (identity) {
        if (identityColumn)
            *identityColumn = name(nameTok);
        // GENERATED BY DEFAULT still accepts explicitly inserted key values, unlike GENERATED
        // ALWAYS.
        if (pg) {
            mapped.text += QStringLiteral(" GENERATED BY DEFAULT AS IDENTITY");
        } else {
            // On SQLite an identity becomes the rowid key whatever its declared type. An inline
            // PRIMARY KEY is removed, because the replacement text already says it.
            mapped.text = QStringLiteral("INTEGER PRIMARY KEY AUTOINCREMENT");
            if (inlinePk)
                for (int i = after; i >= 0 && i < b; i = next(i, b))
                    if (is(i, "PRIMARY") && is(next(i, b), "KEY")) {
                        kill(i, next(i, b) + 1);
                        break;
                    }
        }
    }
    set(typeTok, mapped.text);
    // The type's own argument tokens go, since the replacement text already holds the full type.
    kill(typeTok + 1, typeEnd);
    if (pg && m_t[nameTok].kind != K::Word)
        set(nameTok, pgIdent(name(nameTok)));
}

// SQL Server's storage options at token i (CLUSTERED, NONCLUSTERED,
// ON [PRIMARY], TEXTIMAGE_ON [PRIMARY], WITH (...)) mean nothing to the other
// engines: dropped. Gives the last token consumed, or -1 for anything else.
int Translator::dropStorage(int i, int end)
{
    // Gives the last token it killed, so callers can continue after it; -1 means the token is not
    // a storage option and nothing was changed.
    if (is(i, "CLUSTERED") || is(i, "NONCLUSTERED")) {
        kill(i, i + 1);
        return i;
    }
    const int arg = next(i, end);
    // ON and the one token after it are removed: ON [PRIMARY]. At the end of the statement, only
    // ON itself is removed.
    if (is(i, "ON") || is(i, "TEXTIMAGE_ON")) {
        const int last = arg >= 0 ? arg : i;
        kill(i, last + 1);
        return last;
    }
    // WITH (...) is removed only when a parenthesis follows; a WITH without one gives -1.
    if (is(i, "WITH") && punct(arg, '(')) {
        const int last = m_match[arg];
        kill(i, last + 1);
        return last;
    }
    return -1;
}

// Table constraint [a, b): drop the storage options SQL Server adds.
void Translator::cleanConstraint(int a, int b)
{
    const bool pg = m_e == SqlEngine::PostgreSQL;
    // Storage options are looked for only at the constraint's own level, because the loop jumps
    // over each parenthesised column list.
    for (int i = next(a - 1, b); i >= 0 && i < b; i = next(i, b)) {
        if (const int last = dropStorage(i, b); last >= 0) {
            i = last;
        } else if (punct(i, '(')) {
            // PostgreSQL keys take no ASC / DESC.
            if (pg)
                for (int j = i + 1; j < m_match[i]; ++j)
                    if (is(j, "ASC") || is(j, "DESC"))
                        kill(j, j + 1);
            i = m_match[i];
        }
    }
}

// Names inside a constraint's column list, upper-cased.
static QStringList columnList(const QString& inner)
{
    QStringList cols;
    // "[ID] ASC, dbo.x" gives ID and X: the sort order is cut off and each name is reduced to its
    // last part and upper-cased, so two lists can be compared by name alone.
    for (QString c : inner.split(QLatin1Char(','))) {
        c = c.simplified();
        const QString up = c.toUpper();
        if (up.endsWith(QLatin1String(" ASC")) || up.endsWith(QLatin1String(" DESC")))
            c = c.left(c.lastIndexOf(QLatin1Char(' '))).trimmed();
        cols << lastNamePart(c).toUpper();
    }
    return cols;
}

bool Translator::createTable()
{
    const bool pg = m_e == SqlEngine::PostgreSQL;
    const int create = next(-1);
    const int tableKw = next(create);
    int open = next(tableKw);
    // The first '(' after TABLE opens the column list, skipping the table name and any qualifier.
    while (open >= 0 && !punct(open, '('))
        open = next(open);
    if (open < 0)
        return false;
    const int close = m_match[open];
    const auto parts = inside(open);
    QString identity;
    std::vector<std::pair<int, int>> constraints;
    // Each top-level item is either a table constraint, recognised by its first keyword, or a
    // column definition.
    for (const auto& [a, b] : parts) {
        const int f = next(a - 1, b);
        if (f < 0)
            continue;
        if (is(f, "CONSTRAINT") || is(f, "PRIMARY") || is(f, "UNIQUE") || is(f, "FOREIGN") ||
            is(f, "CHECK")) {
            cleanConstraint(a, b);
            constraints.push_back({a, b});
        } else {
            translateColumn(a, b, &identity);
        }
    }
    // SQLite allows one primary key, which the identity column now holds. With ID as identity,
    // CONSTRAINT PK_T PRIMARY KEY (ID) is removed, and PRIMARY KEY (CODE) becomes UNIQUE (CODE).
    if (!pg && !identity.isEmpty()) {
        // The identity column became the rowid key; a key clause naming it
        // goes, a key on another column stays a unique constraint.
        for (const auto& [a, b] : constraints) {
            int pk = -1;
            for (int i = next(a - 1, b); i >= 0 && i < b; i = next(i, b))
                if (is(i, "PRIMARY") && is(next(i, b), "KEY")) {
                    pk = i;
                    break;
                }
            if (pk < 0)
                continue;
            const int listOpen = next(next(pk, b), b);
            if (!punct(listOpen, '('))
                continue;
            const QString inner = outText(listOpen + 1, m_match[listOpen]);
            if (columnList(inner) == QStringList{identity.toUpper()}) {
                // items() starts an element just after its comma, so a - 1 is that comma. For the
                // first element it is the '(', so only the element itself is killed.
                const int comma = a - 1; // the separator before this element
                kill(punct(comma, ',') ? comma : a, b);
            } else {
                set(pk, QStringLiteral("UNIQUE"));
                // PRIMARY becomes UNIQUE and the following KEY token is removed.
                kill(next(pk, b), next(pk, b) + 1);
            }
        }
    }
    // Storage clauses after the column list.
    for (int i = next(close); i >= 0; i = next(i)) {
        const int last = dropStorage(i, -1);
        if (last < 0)
            break;
        i = last;
    }
    return true;
}

bool Translator::alterTable()
{
    const bool pg = m_e == SqlEngine::PostgreSQL;
    const int alter = next(-1);
    const int tableKw = next(alter);
    const int nameTok = next(tableKw);
    if (!isName(nameTok))
        return false;
    int k = next(nameTok);
    // Any run of WITH NOCHECK or WITH CHECK before the action is removed; `k` moves past each
    // pair.
    while (is(k, "WITH") && (is(next(k), "NOCHECK") || is(next(k), "CHECK"))) {
        const int after = next(next(k));
        kill(k, next(k) + 1);
        k = after;
    }
    if (is(k, "ALTER") && is(next(k), "COLUMN")) {
        // Changing a column's type (widening a text column). SQLite keeps
        // any length in any column, so there is nothing to change;
        // PostgreSQL names the new type after TYPE.
        if (!pg) {
            // The whole statement becomes a query that changes nothing.
            m_replacement = QStringLiteral("SELECT 1");
            return true;
        }
        const int columnKw = next(k);
        const int col = next(columnKw);
        if (!isName(col) || next(col) < 0)
            return false;
        if (is(next(col), "TYPE") || is(next(col), "SET") || is(next(col), "DROP"))
            return true; // already PostgreSQL's own form
        // translateColumn is given the COLUMN keyword as the start of the definition, so it maps
        // the type. ALTER TABLE T ALTER COLUMN AD nvarchar(100) then becomes ... ALTER COLUMN AD
        // TYPE varchar(100).
        translateColumn(columnKw, int(m_t.size()), nullptr);
        set(col, cur(col) + QStringLiteral(" TYPE"));
        return true;
    }
    // Only ADD is rewritten; every other action runs as written.
    if (!is(k, "ADD"))
        return true; // DROP COLUMN and the like run as written
    const int first = next(k);
    if (first < 0)
        return false;
    const int end = int(m_t.size());
    // The added items are split at the statement's own level, starting just after ADD.
    const auto added = items(k + 1, end, -1);
    const bool constraintAdd = is(first, "CONSTRAINT") || is(first, "PRIMARY") ||
                               is(first, "UNIQUE") || is(first, "FOREIGN") || is(first, "CHECK");
    if (constraintAdd) {
        for (const auto& [a, b] : added)
            cleanConstraint(a, b);
        if (pg) {
            // PostgreSQL needs ADD before each item, so each separating comma becomes ", ADD": ADD
            // a int, b int becomes ADD a integer, ADD b integer.
            for (size_t j = 1; j < added.size(); ++j)
                set(added[j].first - 1, QStringLiteral(", ADD"));
            return true;
        }
        // SQLite cannot add keys to a table: a unique index serves the same
        // purpose, once for all keys of the statement on the same columns.
        QString indexName, columns;
        // Every item must be a PRIMARY KEY or UNIQUE with the same column list as the first;
        // anything else returns false, and the statement stays untranslated.
        for (const auto& [a, b] : added) {
            const int f = next(a - 1, b);
            QString nm;
            int i = f;
            if (is(f, "CONSTRAINT")) {
                const int named = next(f, b);
                if (!isName(named))
                    return false;
                nm = name(named);
                i = next(named, b);
            }
            if (!(is(i, "PRIMARY") || is(i, "UNIQUE")))
                return false;
            int open = next(i, b);
            while (open >= 0 && !punct(open, '('))
                open = next(open, b);
            if (open < 0)
                return false;
            const QString cols = outText(open + 1, m_match[open]).trimmed();
            if (!columns.isEmpty() && columnList(cols) != columnList(columns))
                return false;
            if (columns.isEmpty()) {
                columns = cols;
                // The index takes the first constraint's name, or "ux_" followed by the table name
                // when the constraint has none.
                indexName = nm.isEmpty() ? QStringLiteral("ux_") + lastNamePart(name(nameTok)) : nm;
            }
        }
        QString idx = indexName;
        // The index name goes inside double quotes, so any quote in it is doubled.
        idx.replace(QLatin1Char('"'), QLatin1String("\"\""));
        const QString sql = QStringLiteral("CREATE UNIQUE INDEX IF NOT EXISTS \"%1\" ON %2 (%3)")
                                .arg(idx, cur(nameTok), columns);
        m_replacement = sql;
        return true;
    }
    // Column adds: each item's type and options are translated in place.
    for (size_t j = 0; j < added.size(); ++j) {
        const auto [a, b] = added[j];
        translateColumn(a, b, nullptr);
        if (j > 0 && pg)
            set(a - 1, QStringLiteral(", ADD"));
    }
    const int col = is(first, "COLUMN") ? next(first) : first;
    // The definition text runs from just after the column name to the end of the only item,
    // already translated. The table name comes from the name token's current text, quoting
    // removed.
    if (added.size() == 1 && isName(col)) {
        const int defStart = col + 1;
        addedColumn = AddedColumn{lastNamePart(outText(nameTok, nameTok + 1)), name(col),
                                  outText(defStart, added[0].second).trimmed()};
    }
    return true;
}

// UPDATE T SET ... FROM <sources naming T> WHERE ...: SQL Server updates the
// rows of T that the join finds; SQLite and PostgreSQL would join T with
// itself, so the join becomes a sub-query on the row identity.
std::optional<QString> Translator::updateFrom()
{
    const int upd = next(-1);
    const int target = next(upd);
    // The target must be followed directly by SET, so an UPDATE that names an alias in place of
    // the table is left to the normal text.
    if (!isName(target) || !is(next(target), "SET"))
        return std::nullopt;
    const int n = int(m_t.size());
    int from = -1, where = -1;
    // The first top-level FROM after SET and the last top-level WHERE after it bound the join;
    // tokens inside parentheses are ignored.
    for (int i = next(target); i >= 0; i = next(i)) {
        if (m_parent[i] != -1)
            continue;
        if (from < 0 && is(i, "FROM"))
            from = i;
        else if (from >= 0 && is(i, "WHERE"))
            where = i;
    }
    if (from < 0)
        return std::nullopt;
    const QString targetName = name(target);
    bool named = false;
    // The target must appear unqualified at the top level of the FROM part; otherwise T is not
    // joined with itself, and the statement stays as it is.
    for (int i = from; i >= 0 && i < (where < 0 ? n : where); i = next(i))
        if (isName(i) && m_parent[i] == -1 && !punct(prev(i), '.') && !punct(next(i), '.') &&
            name(i).compare(targetName, Qt::CaseInsensitive) == 0)
            named = true;
    if (!named)
        return std::nullopt;
    // ctid and rowid are the engines' built-in row identities, so the sub-query selects exactly
    // the target's rows that the join finds.
    const QString rowKey =
        m_e == SqlEngine::PostgreSQL ? QStringLiteral("ctid") : QStringLiteral("rowid");
    const QString t = identOut(target);
    // Line breaks where text is joined, so a -- comment ends where it did.
    return outText(0, from).trimmed() + QStringLiteral("\nWHERE ") + t + QLatin1Char('.') + rowKey +
           QStringLiteral(" IN (SELECT ") + t + QLatin1Char('.') + rowKey + QLatin1Char(' ') +
           outText(from, n).trimmed() + QStringLiteral("\n)");
}

// PostgreSQL wants an expression in an index's column list in parentheses
// of its own: ON MISAFIR (RIGHT(RTRIM(TEL1),10)) -> ON MISAFIR ((RIGHT(...))).
void Translator::expressionIndex()
{
    // The first ON in the statement is taken to be the index's ON.
    int on = -1;
    for (int i = next(-1); i >= 0; i = next(i))
        if (is(i, "ON")) {
            on = i;
            break;
        }
    // Two tokens after ON is the '(' for a one-token table name. Each dot skips a further two
    // tokens, so ON s.T ( also reaches the parenthesis.
    int open = on >= 0 ? next(next(on)) : -1;
    while (punct(open, '.')) // a qualified table name
        open = next(next(open));
    if (!punct(open, '('))
        return;
    const auto parts = inside(open);
    for (const auto& [a, b] : parts) {
        const int f = next(a - 1, b);
        // Only a list item that starts with a function call is wrapped, by adding '(' to the name
        // token and ')' to its closing parenthesis. A plain column name is left as it is.
        if (f >= 0 && m_t[f].kind == K::Word && punct(next(f, b), '(')) {
            const int last = m_match[next(f, b)];
            set(f, QLatin1Char('(') + cur(f));
            set(last, cur(last) + QLatin1Char(')'));
        }
    }
}

// SELECT [DISTINCT] TOP n ... -> SELECT [DISTINCT] ... LIMIT n, also in
// sub-queries (the limit goes before the sub-query's closing parenthesis).
void Translator::top()
{
    // Every SELECT, sub-queries included, is checked for TOP on its own.
    const int n = int(m_t.size());
    for (int i = 0; i < n; ++i) {
        if (!is(i, "SELECT"))
            continue;
        int k = next(i);
        if (is(k, "DISTINCT") || is(k, "ALL"))
            k = next(k);
        if (!is(k, "TOP"))
            continue;
        const int v = next(k);
        if (v < 0)
            continue;
        QString count;
        int vEnd;
        // TOP 5 takes the number; TOP (expr) takes the parenthesised text. Any other form, such as
        // TOP @n, is skipped.
        if (m_t[v].kind == K::Num) {
            count = text(v);
            vEnd = v + 1;
        } else if (punct(v, '(')) {
            count = outText(v + 1, m_match[v]).trimmed();
            vEnd = m_match[v] + 1;
        } else {
            continue;
        }
        const int after = next(vEnd - 1);
        // TOP n PERCENT and TOP n WITH TIES have no LIMIT form and stay as written.
        if (is(after, "PERCENT") || is(after, "WITH"))
            continue;
        // The scope is the enclosing sub-query up to its ')', or the statement up to its end or
        // first top-level ';'.
        const int parent = m_parent[i];
        int end = parent >= 0 ? m_match[parent] : n;
        bool compound = false;
        for (int j = vEnd; j < end; ++j) {
            if (m_parent[j] != parent || m_t[j].dead)
                continue;
            if (punct(j, ';')) {
                end = j;
                break;
            }
            // With UNION, EXCEPT or INTERSECT, a LIMIT at the end would apply to the whole
            // compound rather than to this SELECT, so the TOP stays.
            if (is(j, "UNION") || is(j, "EXCEPT") || is(j, "INTERSECT"))
                compound = true;
        }
        if (compound)
            continue;
        // The LIMIT is added to the last significant token of the scope: SELECT TOP 5 * FROM T
        // ORDER BY A becomes SELECT * FROM T ORDER BY A LIMIT 5, and (SELECT TOP 1 x FROM T)
        // becomes (SELECT x FROM T LIMIT 1).
        int last = end - 1;
        while (last > vEnd && !sig(last))
            --last;
        if (last < vEnd)
            continue;
        kill(k, vEnd);
        // Swallow one blank after TOP n so "SELECT TOP 5 *" reads "SELECT *".
        if (vEnd < n && m_t[vEnd].kind == K::Space && !m_t[vEnd].dead)
            kill(vEnd, vEnd + 1);
        set(last, cur(last) + QStringLiteral(" LIMIT ") + count);
    }
}

// Words that cannot be an operand of '+'; meeting one makes the operand search fail, which ends
// the current chain.
static bool isKeyword(const QString& w)
{
    return oneOf(w, {"SELECT", "WHERE", "AND",  "OR",     "NOT",    "ON",      "THEN",
                     "ELSE",   "WHEN",  "IN",   "IS",     "LIKE",   "SET",     "BY",
                     "AS",     "CASE",  "FROM", "RETURN", "VALUES", "HAVING",  "BETWEEN",
                     "EXISTS", "SOME",  "ANY",  "ALL",    "TOP",    "DISTINCT"});
}

// Gives the last token of the operand to the right of '+': a literal or number, the ')' of a group
// or call, or the last part of a dotted name ("+ T.A" gives A). It gives -1 for a keyword or
// anything else.
int Translator::operandAfter(int plus) const
{
    const int j = next(plus);
    if (j < 0)
        return -1;
    switch (m_t[j].kind) {
    case K::Str:
    case K::NStr:
    case K::Num:
        return j;
    case K::Punct:
        return punct(j, '(') ? m_match[j] : -1;
    case K::Word:
        if (isKeyword(text(j)))
            return -1;
        if (punct(next(j), '('))
            return m_match[next(j)];
        [[fallthrough]];
    case K::Bracket:
    case K::DQuote: {
        int e = j;
        while (punct(next(e), '.') && isName(next(next(e))))
            e = next(next(e));
        return e;
    }
    default:
        return -1;
    }
}

// Gives the first token of the operand to the left of '+'. For a ')', that is the function name
// when a non-keyword word precedes the '(': "RTRIM(A) +" gives RTRIM, while "IN (x) +" gives the
// '('.
int Translator::operandBefore(int plus) const
{
    const int j = prev(plus);
    if (j < 0)
        return -1;
    switch (m_t[j].kind) {
    case K::Str:
    case K::NStr:
    case K::Num:
        return j;
    case K::Punct: {
        if (!punct(j, ')'))
            return -1;
        const int open = m_match[j];
        const int fn = prev(open);
        if (fn >= 0 && m_t[fn].kind == K::Word && !isKeyword(text(fn)))
            return fn;
        return open;
    }
    case K::Word:
        if (isKeyword(text(j)))
            return -1;
        [[fallthrough]];
    case K::Bracket:
    case K::DQuote: {
        int s = j;
        while (punct(prev(s), '.') && isName(prev(prev(s))))
            s = prev(prev(s));
        return s;
    }
    default:
        return -1;
    }
}

// Whether the operand [a, b] certainly is text.
bool Translator::stringy(int a, int b) const
{
    // Decided from syntax alone: a bare column name never counts, so A + B stays '+' unless
    // another operand of the chain is certainly text.
    if (m_t[a].kind == K::Str || m_t[a].kind == K::NStr)
        return true;
    if (m_t[a].kind == K::Word && punct(next(a), '(')) {
        const int open = next(a);
        if (oneOf(text(a), {"RTRIM", "LTRIM", "UPPER", "LOWER", "LEFT", "RIGHT", "SUBSTRING",
                            "REPLACE", "CHAR", "NCHAR", "STR", "REPLICATE", "SPACE"}))
            return true;
        // CONVERT(nvarchar(20), x) and CAST(x AS varchar) count, because a text type name appears
        // at the call's own level. Words inside nested parentheses do not count.
        if (oneOf(text(a), {"CONVERT", "CAST"})) {
            for (int i = open + 1; i < b; ++i)
                if (m_parent[i] == open && m_t[i].kind == K::Word &&
                    oneOf(text(i), {"nvarchar", "varchar", "nchar", "char", "text", "ntext"}))
                    return true;
            for (int i = open + 1; i < b; ++i)
                if (m_parent[i] == open && m_t[i].kind == K::Bracket &&
                    oneOf(name(i), {"nvarchar", "varchar", "nchar", "char"}))
                    return true;
        }
        // ISNULL(x, '') counts because a literal at its own level makes the result text.
        if (oneOf(text(a), {"ISNULL", "COALESCE"}))
            for (int i = open + 1; i < b; ++i)
                if (m_parent[i] == open && (m_t[i].kind == K::Str || m_t[i].kind == K::NStr))
                    return true;
        return false;
    }
    // Inner chains come earlier in token order, so by the time the outer chain reaches a
    // parenthesis, their '+' tokens already read "||".
    if (punct(a, '(')) {
        // A parenthesised text: a literal at its level, or a concatenation
        // already made of it.
        for (int i = a + 1; i < b; ++i)
            if (m_parent[i] == a && !m_t[i].dead &&
                (m_t[i].kind == K::Str || m_t[i].kind == K::NStr ||
                 (m_t[i].kind == K::Punct && cur(i) == QLatin1String("||"))))
                return true;
    }
    return false;
}

// a + 'x' + b -> a || 'x' || b: a chain of + at one level becomes
// concatenation when any of its operands is certainly text.
void Translator::plusChains()
{
    // A '+' continues the chain when its left operand ends where the previous right operand ended,
    // at the same parenthesis level. A + 'x' + B becomes A || 'x' || B, while A + B + 1 stays
    // arithmetic.
    const int n = int(m_t.size());
    std::vector<int> chain;
    bool chainText = false;
    int chainEnd = -1; // last token of the chain's last right operand
    // Only a chain with a text operand is rewritten; every '+' of it changes together, so a chain
    // never mixes "+" and "||".
    auto flush = [&] {
        if (chainText)
            for (int p : chain)
                set(p, QStringLiteral("||"));
        chain.clear();
        chainText = false;
        chainEnd = -1;
    };
    for (int i = 0; i < n; ++i) {
        if (!punct(i, '+') || m_t[i].dead)
            continue;
        const int ls = operandBefore(i);
        const int re = operandAfter(i);
        // A '+' without two operands, such as one after a keyword, ends the chain and starts none.
        if (ls < 0 || re < 0) {
            flush();
            continue;
        }
        const int le = prev(i);
        if (!(chainEnd >= 0 && chainEnd == le && !chain.empty() &&
              m_parent[chain.back()] == m_parent[i]))
            flush();
        chain.push_back(i);
        chainText = chainText || stringy(ls, le) || stringy(next(i), re);
        chainEnd = re;
    }
    // The last chain is flushed after the loop, since no further '+' will close it.
    flush();
}

// CONVERT(type, x[, style]) and CAST(x AS type), innermost first.
void Translator::convertsAndCasts()
{
    const bool pg = m_e == SqlEngine::PostgreSQL;
    // Walking backwards rewrites inner conversions first, so an outer one copies their new text
    // through outText.
    for (int i = int(m_t.size()) - 1; i >= 0; --i) {
        if (m_t[i].dead || m_t[i].kind != K::Word)
            continue;
        const bool isCast = is(i, "CAST"), isConvert = is(i, "CONVERT");
        if (!isCast && !isConvert)
            continue;
        const int open = next(i);
        if (!punct(open, '('))
            continue;
        const int close = m_match[open];
        if (isCast) {
            int as = -1;
            // The last AS at the call's own level separates the value from the type, so an AS
            // inside a nested expression is not taken.
            for (int j = open + 1; j < close; ++j)
                if (m_parent[j] == open && is(j, "AS"))
                    as = j;
            const int typeTok = as >= 0 ? next(as, close) : -1;
            if (typeTok < 0 || !(m_t[typeTok].kind == K::Word || m_t[typeTok].kind == K::Bracket))
                continue;
            const QString type = name(typeTok);
            const int ta = next(typeTok, close);
            const QString args = punct(ta, '(') ? outText(ta + 1, m_match[ta]) : QString();
            const int typeEnd = punct(ta, '(') ? m_match[ta] + 1 : typeTok + 1;
            // SQLite rewrites only date casts: CAST(x AS date) becomes datetime(x, 'start of
            // day'). Other casts stay as written.
            if (!pg) {
                if (oneOf(type, {"datetime", "smalldatetime", "datetime2", "date"})) {
                    const QString x = outText(open + 1, as).trimmed();
                    set(i, type.compare(QLatin1String("date"), Qt::CaseInsensitive) == 0
                               ? QStringLiteral("datetime(%1, 'start of day')").arg(x)
                               : QStringLiteral("datetime(%1)").arg(x));
                    kill(i + 1, close + 1);
                }
                continue;
            }
            // On PostgreSQL the type is mapped in place, so CAST(x AS nvarchar(50)) becomes CAST(x
            // AS varchar(50)), and an unmapped type stays.
            const TypeMap m = mapColumnType(type, args, m_e);
            if (m.known) {
                set(typeTok, m.text);
                kill(typeTok + 1, typeEnd);
            }
            continue;
        }
        const auto parts = inside(open);
        // CONVERT needs a type and a value, and at most a style.
        if (parts.size() < 2 || parts.size() > 3)
            continue;
        const int typeTok = next(parts[0].first - 1, parts[0].second);
        if (typeTok < 0 || !(m_t[typeTok].kind == K::Word || m_t[typeTok].kind == K::Bracket))
            continue;
        const QString type = name(typeTok);
        const int ta = next(typeTok, parts[0].second);
        const QString args = punct(ta, '(') ? outText(ta + 1, m_match[ta]).trimmed() : QString();
        const QString x = outText(parts[1].first, parts[1].second).trimmed();
        const bool toText = oneOf(type, {"nvarchar", "varchar", "nchar", "char"});
        const bool toDate = oneOf(type, {"datetime", "smalldatetime", "datetime2", "date"});
        QString out;
        // With a style, only a text target with a listed style is rewritten. CONVERT(nvarchar(10),
        // D, 104) becomes substr(strftime('%d.%m.%Y', D), 1, 10) on SQLite; on PostgreSQL, to_char
        // of D cast to timestamp with 'DD.MM.YYYY', cut the same way.
        if (parts.size() == 3) {
            bool okStyle = false;
            const int style = outText(parts[2].first, parts[2].second).trimmed().toInt(&okStyle);
            const Style* st = nullptr;
            for (const Style& s : kStyles)
                if (okStyle && s.style == style)
                    st = &s;
            if (!toText || !st)
                continue;
            out = pg ? QStringLiteral("to_char(CAST(%1 AS timestamp), '%2')")
                           .arg(x, QLatin1String(st->pg))
                     : QStringLiteral("strftime('%1', %2)").arg(QLatin1String(st->sqlite), x);
            bool okLen = false;
            const int len = args.toInt(&okLen);
            // A length of MAX or no length fails toInt, so the formatted text is not cut.
            if (okLen)
                out = QStringLiteral("substr(%1, 1, %2)").arg(out).arg(len);
        } else if (!pg && toDate) {
            out = QStringLiteral("datetime(%1)").arg(x);
        } else {
            // Without a style, CONVERT(int, x) becomes CAST(x AS INTEGER) on SQLite; an unmapped
            // type leaves the call as written.
            const TypeMap m = mapColumnType(type, args, m_e);
            if (!m.known)
                continue;
            out = QStringLiteral("CAST(%1 AS %2)").arg(x, m.text);
        }
        set(i, out);
        kill(i + 1, close + 1);
    }
}

} // namespace

// Each call builds a new Translator, and SQL Server text is returned without tokenizing.
QString translateTsql(const QString& tsql, SqlEngine engine)
{
    if (engine == SqlEngine::MSSQL)
        return tsql;
    return Translator(tsql, engine).run();
}

QString engineTableName(const QString& tsqlName, SqlEngine engine)
{
    // "[dbo].[TAPILOG]" gives TAPILOG on SQLite and tapilog on PostgreSQL, the same lower-casing
    // that catalogSelect uses for its look-ups.
    const QString n = lastNamePart(tsqlName);
    return engine == SqlEngine::PostgreSQL ? asciiLower(n) : n;
}
