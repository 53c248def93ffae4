/*
 * Turns script source into a flat vector of tokens, always terminated by an End token, each
 * carrying a 1-based line and column. Whitespace and the three comment forms are skipped.
 * Identifiers are checked case-insensitively against one keyword table, which tokenName also
 * searches to name keywords in messages. Numbers become Int or Float tokens, and adjacent quoted
 * strings and #codes merge into one Str token. Any lexical fault throws LexError with the position
 * where the offending construct starts.
 */
#include "ScriptLexer.h"

#include <QHash>

#include <cmath>

namespace kjx::script {

namespace {

// Keys are lowercase and tokenize lowercases identifiers before lookup. "unit" maps to the same
// token as "program", so both header forms yield KwProgram.
const QHash<QString, Tok>& keywords()
{
    static const QHash<QString, Tok> k = {
        {QStringLiteral("and"), Tok::KwAnd},
        {QStringLiteral("array"), Tok::KwArray},
        {QStringLiteral("begin"), Tok::KwBegin},
        {QStringLiteral("case"), Tok::KwCase},
        {QStringLiteral("const"), Tok::KwConst},
        {QStringLiteral("div"), Tok::KwDiv},
        {QStringLiteral("do"), Tok::KwDo},
        {QStringLiteral("downto"), Tok::KwDownto},
        {QStringLiteral("else"), Tok::KwElse},
        {QStringLiteral("end"), Tok::KwEnd},
        {QStringLiteral("except"), Tok::KwExcept},
        {QStringLiteral("finally"), Tok::KwFinally},
        {QStringLiteral("for"), Tok::KwFor},
        {QStringLiteral("function"), Tok::KwFunction},
        {QStringLiteral("if"), Tok::KwIf},
        {QStringLiteral("in"), Tok::KwIn},
        {QStringLiteral("is"), Tok::KwIs},
        {QStringLiteral("mod"), Tok::KwMod},
        {QStringLiteral("nil"), Tok::KwNil},
        {QStringLiteral("not"), Tok::KwNot},
        {QStringLiteral("of"), Tok::KwOf},
        {QStringLiteral("or"), Tok::KwOr},
        {QStringLiteral("procedure"), Tok::KwProcedure},
        {QStringLiteral("program"), Tok::KwProgram},
        {QStringLiteral("unit"), Tok::KwProgram},
        {QStringLiteral("raise"), Tok::KwRaise},
        {QStringLiteral("repeat"), Tok::KwRepeat},
        {QStringLiteral("shl"), Tok::KwShl},
        {QStringLiteral("shr"), Tok::KwShr},
        {QStringLiteral("then"), Tok::KwThen},
        {QStringLiteral("to"), Tok::KwTo},
        {QStringLiteral("try"), Tok::KwTry},
        {QStringLiteral("type"), Tok::KwType},
        {QStringLiteral("until"), Tok::KwUntil},
        {QStringLiteral("uses"), Tok::KwUses},
        {QStringLiteral("var"), Tok::KwVar},
        {QStringLiteral("while"), Tok::KwWhile},
        {QStringLiteral("with"), Tok::KwWith},
        {QStringLiteral("xor"), Tok::KwXor},
        {QStringLiteral("out"), Tok::KwOut},
        {QStringLiteral("forward"), Tok::KwForward},
    };
    return k;
}

// Accepts any Unicode letter, not only ASCII. Digits cannot start an identifier, so they reach the
// number branch instead.
bool isIdentStart(QChar c)
{
    return c == QLatin1Char('_') || c.isLetter();
}

bool isIdentPart(QChar c)
{
    return c == QLatin1Char('_') || c.isLetterOrNumber();
}

} // namespace

// Punctuation and keywords come back quoted, e.g. "';'" or "'begin'". Keywords are found by a
// reverse search of the keyword table, and anything else falls back to "token".
QString tokenName(Tok t)
{
    switch (t) {
    case Tok::End:
        return QStringLiteral("end of file");
    case Tok::Ident:
        return QStringLiteral("identifier");
    case Tok::Int:
    case Tok::Float:
        return QStringLiteral("number");
    case Tok::Str:
        return QStringLiteral("string");
    case Tok::Assign:
        return QStringLiteral("':='");
    case Tok::Plus:
        return QStringLiteral("'+'");
    case Tok::Minus:
        return QStringLiteral("'-'");
    case Tok::Star:
        return QStringLiteral("'*'");
    case Tok::Slash:
        return QStringLiteral("'/'");
    case Tok::Eq:
        return QStringLiteral("'='");
    case Tok::Ne:
        return QStringLiteral("'<>'");
    case Tok::Lt:
        return QStringLiteral("'<'");
    case Tok::Gt:
        return QStringLiteral("'>'");
    case Tok::Le:
        return QStringLiteral("'<='");
    case Tok::Ge:
        return QStringLiteral("'>='");
    case Tok::LParen:
        return QStringLiteral("'('");
    case Tok::RParen:
        return QStringLiteral("')'");
    case Tok::LBracket:
        return QStringLiteral("'['");
    case Tok::RBracket:
        return QStringLiteral("']'");
    case Tok::Comma:
        return QStringLiteral("','");
    case Tok::Semi:
        return QStringLiteral("';'");
    case Tok::Colon:
        return QStringLiteral("':'");
    case Tok::Dot:
        return QStringLiteral("'.'");
    case Tok::DotDot:
        return QStringLiteral("'..'");
    case Tok::Caret:
        return QStringLiteral("'^'");
    case Tok::At:
        return QStringLiteral("'@'");
    default:
        break;
    }
    for (auto it = keywords().begin(); it != keywords().end(); ++it)
        if (it.value() == t)
            return QLatin1Char('\'') + it.key() + QLatin1Char('\'');
    return QStringLiteral("token");
}

QVector<Token> tokenize(const QString& src)
{
    QVector<Token> out;
    const qsizetype n = src.size();
    qsizetype p = 0;
    int line = 1;
    qsizetype lineStart = 0;
    // Columns count UTF-16 units from the start of the line, so a tab counts as one column.
    auto col = [&](qsizetype at) { return int(at - lineStart) + 1; };
    auto newline = [&](qsizetype at) {
        ++line;
        lineStart = at + 1;
    };
    // Lookahead past the end yields a null QChar, which matches none of the tested characters and
    // is not a digit or letter. This removes the need for bounds checks in the lookahead tests.
    auto at = [&](qsizetype k) { return k < n ? src.at(k) : QChar(); };

    while (p < n) {
        const QChar c = src.at(p);
        // Tested before isSpace, since '\n' is also whitespace but must advance the line count.
        // '\r' falls into isSpace, so CRLF counts as one line.
        if (c == QLatin1Char('\n')) {
            newline(p);
            ++p;
            continue;
        }
        if (c.isSpace()) {
            ++p;
            continue;
        }
        // comments
        if (c == QLatin1Char('/') && at(p + 1) == QLatin1Char('/')) {
            // Stops on the newline without consuming it, so the next iteration still counts the
            // line.
            while (p < n && src.at(p) != QLatin1Char('\n'))
                ++p;
            continue;
        }
        // Comments do not nest: the first matching closer ends the comment. An unterminated one is
        // reported at its opening position.
        if (c == QLatin1Char('{') || (c == QLatin1Char('(') && at(p + 1) == QLatin1Char('*'))) {
            const bool brace = c == QLatin1Char('{');
            const int sl = line, sc = col(p);
            p += brace ? 1 : 2;
            bool closed = false;
            while (p < n) {
                if (brace && src.at(p) == QLatin1Char('}')) {
                    ++p;
                    closed = true;
                    break;
                }
                if (!brace && src.at(p) == QLatin1Char('*') && at(p + 1) == QLatin1Char(')')) {
                    p += 2;
                    closed = true;
                    break;
                }
                // Newlines inside a block comment still advance the line count, so tokens after it
                // keep correct positions.
                if (src.at(p) == QLatin1Char('\n'))
                    newline(p);
                ++p;
            }
            if (!closed)
                throw LexError{sl, sc, QStringLiteral("Unterminated comment")};
            continue;
        }
        Token t;
        t.line = line;
        t.col = col(p);
        if (isIdentStart(c)) {
            const qsizetype s = p;
            while (p < n && isIdentPart(src.at(p)))
                ++p;
            t.text = src.mid(s, p - s);
            // Only the lookup is lowercased; t.text keeps the original spelling for later use.
            const auto kw = keywords().constFind(t.text.toLower());
            t.kind = kw != keywords().constEnd() ? kw.value() : Tok::Ident;
            out.push_back(t);
            continue;
        }
        // '$' followed by a letter or digit starts a hex literal. All letters and digits are
        // consumed greedily, so $1G fails conversion and raises an error rather than splitting
        // into two tokens.
        if (c.isDigit() || (c == QLatin1Char('$') && at(p + 1).isLetterOrNumber())) {
            const qsizetype s = p;
            if (c == QLatin1Char('$')) {
                ++p;
                while (p < n && src.at(p).isLetterOrNumber())
                    ++p;
                bool ok = false;
                // The unsigned value is cast to qint64, so $FFFFFFFFFFFFFFFF becomes -1.
                t.i = qint64(src.mid(s + 1, p - s - 1).toULongLong(&ok, 16));
                if (!ok)
                    throw LexError{t.line, t.col, QStringLiteral("Invalid hexadecimal number")};
                t.kind = Tok::Int;
                out.push_back(t);
                continue;
            }
            while (p < n && src.at(p).isDigit())
                ++p;
            bool isFloat = false;
            // A dot is part of the number only when a digit follows. So 1..5 lexes as Int 1,
            // DotDot, Int 5, and "1." leaves the dot as its own token.
            if (at(p) == QLatin1Char('.') && at(p + 1).isDigit()) {
                isFloat = true;
                ++p;
                while (p < n && src.at(p).isDigit())
                    ++p;
            }
            // An exponent needs a digit after 'e', or a sign then a digit, so "2e" lexes as Int 2
            // followed by the identifier e. The `p += 2` skips the 'e' plus either the sign or the
            // first digit.
            if ((at(p) == QLatin1Char('e') || at(p) == QLatin1Char('E')) &&
                (at(p + 1).isDigit() ||
                 ((at(p + 1) == QLatin1Char('+') || at(p + 1) == QLatin1Char('-')) &&
                  at(p + 2).isDigit()))) {
                isFloat = true;
                p += 2;
                while (p < n && src.at(p).isDigit())
                    ++p;
            }
            const QString num = src.mid(s, p - s);
            bool ok = false;
            if (!isFloat) {
                // toLongLong fails above 9223372036854775807, so 9223372036854775808 becomes a
                // Float token instead of an error.
                t.i = num.toLongLong(&ok);
                if (!ok) {
                    isFloat = true; // too large for Int64: Delphi makes it a real
                }
            }
            if (isFloat) {
                t.d = num.toDouble(&ok);
                // A literal too large even for a double, such as 1e999, is rejected here.
                if (!ok || !std::isfinite(t.d))
                    throw LexError{t.line, t.col, QStringLiteral("Invalid number")};
                t.kind = Tok::Float;
            } else {
                t.kind = Tok::Int;
            }
            out.push_back(t);
            continue;
        }
        // Quoted parts and #codes merge only while directly adjacent; any space ends the literal.
        // So 'a'#13#10'b' becomes a, CR, LF, b, and #$41 reads its digits as hex.
        if (c == QLatin1Char('\'') || c == QLatin1Char('#')) {
            // 'abc'#13#10'def' is one string literal
            QString value;
            while (p < n && (src.at(p) == QLatin1Char('\'') || src.at(p) == QLatin1Char('#'))) {
                if (src.at(p) == QLatin1Char('#')) {
                    ++p;
                    const qsizetype s = p;
                    bool hex = at(p) == QLatin1Char('$');
                    if (hex)
                        ++p;
                    while (p < n && (hex ? src.at(p).isLetterOrNumber() : src.at(p).isDigit()))
                        ++p;
                    bool ok = false;
                    const uint code =
                        src.mid(hex ? s + 1 : s, p - s - (hex ? 1 : 0)).toUInt(&ok, hex ? 16 : 10);
                    // A code must fit in one UTF-16 unit, so anything above 0xFFFF is rejected. A
                    // '#' with no digits also fails conversion. The error column points at the
                    // first digit position.
                    if (!ok || code > 0xffff)
                        throw LexError{line, col(s), QStringLiteral("Invalid character code")};
                    value += QChar(char16_t(code));
                    continue;
                }
                ++p;
                for (;;) {
                    // A string cannot span lines; the error is reported at the literal's start.
                    if (p >= n || src.at(p) == QLatin1Char('\n'))
                        throw LexError{t.line, t.col, QStringLiteral("Unterminated string")};
                    if (src.at(p) == QLatin1Char('\'')) {
                        // A doubled quote inside a literal stands for one quote, so 'It''s' yields
                        // It's.
                        if (at(p + 1) == QLatin1Char('\'')) {
                            value += QLatin1Char('\'');
                            p += 2;
                            continue;
                        }
                        ++p;
                        break;
                    }
                    value += src.at(p++);
                }
            }
            t.kind = Tok::Str;
            t.text = value;
            out.push_back(t);
            continue;
        }
        // `d` is the one-character lookahead for two-character operators. The token already holds
        // the position of the first character.
        const QChar d = at(p + 1);
        auto two = [&](Tok k) {
            t.kind = k;
            p += 2;
        };
        auto one = [&](Tok k) {
            t.kind = k;
            p += 1;
        };
        switch (c.unicode()) {
        case ':':
            d == QLatin1Char('=') ? two(Tok::Assign) : one(Tok::Colon);
            break;
        case '+':
            one(Tok::Plus);
            break;
        case '-':
            one(Tok::Minus);
            break;
        case '*':
            one(Tok::Star);
            break;
        case '/':
            one(Tok::Slash);
            break;
        case '=':
            one(Tok::Eq);
            break;
        case '<':
            if (d == QLatin1Char('>'))
                two(Tok::Ne);
            else if (d == QLatin1Char('='))
                two(Tok::Le);
            else
                one(Tok::Lt);
            break;
        case '>':
            d == QLatin1Char('=') ? two(Tok::Ge) : one(Tok::Gt);
            break;
        case '(':
            one(Tok::LParen);
            break;
        case ')':
            one(Tok::RParen);
            break;
        case '[':
            one(Tok::LBracket);
            break;
        case ']':
            one(Tok::RBracket);
            break;
        case ',':
            one(Tok::Comma);
            break;
        case ';':
            one(Tok::Semi);
            break;
        case '.':
            d == QLatin1Char('.') ? two(Tok::DotDot) : one(Tok::Dot);
            break;
        case '^':
            one(Tok::Caret);
            break;
        case '@':
            one(Tok::At);
            break;
        default:
            // Any character not handled above, such as '!' or '&', stops lexing with its position.
            throw LexError{t.line, t.col, QStringLiteral("Illegal character '%1'").arg(c)};
        }
        out.push_back(t);
    }
    // The End token sits just past the last character consumed, so an unexpected end of input is
    // reported there.
    Token end;
    end.kind = Tok::End;
    end.line = line;
    end.col = col(p);
    out.push_back(end);
    return out;
}

} // namespace kjx::script
