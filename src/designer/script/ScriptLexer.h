#pragma once

#include <QString>
#include <QVector>

namespace kjx::script {

enum class Tok : quint8
{
    End,
    Ident,
    Int,
    Float,
    Str,
    // symbols
    Assign,
    Plus,
    Minus,
    Star,
    Slash,
    Eq,
    Ne,
    Lt,
    Gt,
    Le,
    Ge,
    LParen,
    RParen,
    LBracket,
    RBracket,
    Comma,
    Semi,
    Colon,
    Dot,
    DotDot,
    Caret,
    At,
    // keywords
    KwAnd,
    KwArray,
    KwBegin,
    KwCase,
    KwConst,
    KwDiv,
    KwDo,
    KwDownto,
    KwElse,
    KwEnd,
    KwExcept,
    KwFinally,
    KwFor,
    KwFunction,
    KwIf,
    KwIn,
    KwIs,
    KwMod,
    KwNil,
    KwNot,
    KwOf,
    KwOr,
    KwProcedure,
    KwProgram,
    KwRaise,
    KwRepeat,
    KwShl,
    KwShr,
    KwThen,
    KwTo,
    KwTry,
    KwType,
    KwUntil,
    KwUses,
    KwVar,
    KwWhile,
    KwWith,
    KwXor,
    KwOut,
    KwForward
};

struct Token
{
    Tok kind = Tok::End;
    int line = 1;
    int col = 1;
    QString text;   // identifier as written, string value
    qint64 i = 0;   // integer literal
    double d = 0.0; // float literal
};

struct LexError
{
    int line;
    int col;
    QString message;
};

// Splits the source into tokens; throws LexError on a bad character or an
// unterminated string/comment.
QVector<Token> tokenize(const QString& source);
QString tokenName(Tok t);

} // namespace kjx::script
