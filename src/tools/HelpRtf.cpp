/*
 * Converts between RTF bytes and a QTextDocument. Reading walks the input once in Reader::run. It
 * keeps a stack of RunState copies, pushed at each "{" and popped at each "}", and gathers literal
 * bytes in a buffer that flush decodes from code page 1254 and inserts with the current format.
 * Control words change that state, \colortbl fills a colour list that \cf indexes, and hidden
 * destinations drop their content. Writing emits one group per text fragment with its format's
 * control words, builds a colour table from the foreground colours it meets, and escapes the text
 * with escapeText.
 */
#include "HelpRtf.h"

#include "Cp1254.h"

#include <QColor>
#include <QList>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace {

constexpr int kDefaultHalfPoints = 20;

// The formatting in effect for one group. It is copied onto the stack at "{" and restored at "}",
// so any change made inside a group ends with that group.
struct RunState
{
    bool bold = false;
    bool italic = false;
    bool underline = false;
    int halfPoints = kDefaultHalfPoints;
    // Index into m_colours taken from \cf. 0, or any index outside the table, leaves the default
    // foreground.
    int colour = 0;
    int skipAfterUnicode = 1;
    // Inside a destination whose text is not part of the document.
    bool hidden = false;
    // Inside \colortbl: words are colour parts, ";" ends an entry, and nothing becomes text.
    bool colourTable = false;
};

bool isLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Returns -1 for any character that is not a hex digit, which the "\'" escape uses to spot a
// broken escape.
int hexValue(char c)
{
    if (isDigit(c))
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Destinations whose content is formatting data, not text.
bool isHiddenDestination(const QByteArray& word)
{
    // Checked only for the first control word of a group. A match hides the rest of that group and
    // every group nested in it, because nested groups copy the hidden flag from the state pushed
    // at "{".
    static const QList<QByteArray> names = {
        "fonttbl",
        "stylesheet",
        "info",
        "pict",
        "header",
        "footer",
        "headerl",
        "headerr",
        "footerl",
        "footerr",
        "object",
        "listtable",
        "listoverridetable",
        "rsidtbl",
        "generator",
        "themedata",
        "colorschememapping",
        "latentstyles",
        "datastore",
        "xmlnstbl",
        "fldinst",
        "filetbl",
        "revtbl",
        "pn",
        "footnote",
    };
    return names.contains(word);
}

class Reader
{
public:
    Reader(const QByteArray& rtf, QTextDocument* document) : m_in(rtf), m_cursor(document) {}

    void run()
    {
        QList<RunState> stack;
        RunState state;
        // A "{\*" group hides everything whose first control word we
        // do not know.
        bool starPending = false;
        // True from a "{" until the next token, so a control word can tell whether it opens its
        // group.
        bool groupStart = false;
        qsizetype i = 0;
        while (i < m_in.size()) {
            const char c = m_in.at(i);
            // Pending text is flushed before the state is saved or restored, so it keeps the
            // format it was read with.
            if (c == '{') {
                flush(state);
                stack.append(state);
                groupStart = true;
                ++i;
                continue;
            }
            if (c == '}') {
                flush(state);
                // A colour table whose last entry lacks its ";" still keeps that entry.
                if (state.colourTable)
                    endColour();
                // An unmatched "}" leaves the state unchanged instead of popping an empty stack.
                if (!stack.isEmpty())
                    state = stack.takeLast();
                starPending = false;
                groupStart = false;
                ++i;
                continue;
            }
            // Raw line breaks in RTF source are not text; only \par and \line start a new block.
            if (c == '\r' || c == '\n') {
                ++i;
                continue;
            }
            if (c != '\\') {
                groupStart = false;
                // Literal bytes are buffered undecoded, and flush turns the whole run into text at
                // once.
                if (state.colourTable) {
                    if (c == ';')
                        endColour();
                } else if (!state.hidden) {
                    m_bytes.append(c);
                }
                ++i;
                continue;
            }
            // A control sequence.
            ++i;
            // A lone backslash at the very end of the input ends reading.
            if (i >= m_in.size())
                break;
            const char n = m_in.at(i);
            if (n == '\'') {
                // Example: "\'e7" gives hi 14, lo 7 and the byte 0xE7. It goes into the same
                // buffer as literal bytes, so it is decoded together with them.
                const int hi = i + 1 < m_in.size() ? hexValue(m_in.at(i + 1)) : -1;
                const int lo = i + 2 < m_in.size() ? hexValue(m_in.at(i + 2)) : -1;
                if (hi >= 0 && lo >= 0) {
                    if (!state.hidden && !state.colourTable)
                        m_bytes.append(char(hi * 16 + lo));
                    i += 3;
                } else {
                    // A broken "\'" escape is dropped with its one digit.
                    i += hi >= 0 ? 2 : 1;
                }
                groupStart = false;
                continue;
            }
            // Control symbol: a backslash followed by a single non-letter character.
            if (!isLetter(n)) {
                ++i;
                if (n == '*') {
                    // \* counts only right after "{"; anywhere else it is ignored.
                    starPending = groupStart;
                    continue;
                }
                groupStart = false;
                if (state.hidden || state.colourTable)
                    continue;
                if (n == '\\' || n == '{' || n == '}')
                    m_bytes.append(n);
                else if (n == '~')
                    appendText(state, QString(QChar(0x00A0)));
                // Other symbols (optional hyphens and the like) show nothing.
                continue;
            }
            // Control word: its letters, then an optional signed number of at most 10 characters.
            // A lone "-" or a number too large for int fails toInt, which leaves hasParam false
            // and param 0.
            qsizetype start = i;
            while (i < m_in.size() && isLetter(m_in.at(i)))
                ++i;
            const QByteArray word = m_in.mid(start, i - start);
            bool hasParam = false;
            int param = 0;
            start = i;
            if (i < m_in.size() && (m_in.at(i) == '-' || isDigit(m_in.at(i)))) {
                ++i;
                while (i < m_in.size() && isDigit(m_in.at(i)) && i - start < 10)
                    ++i;
                bool ok = false;
                param = m_in.mid(start, i - start).toInt(&ok);
                hasParam = ok;
            }
            // The single space after a control word is its delimiter, not text.
            if (i < m_in.size() && m_in.at(i) == ' ')
                ++i;
            const bool firstInGroup = groupStart;
            groupStart = false;
            // Any "{\*" group is hidden whatever its first word, as is a group whose first word is
            // a listed destination.
            if (firstInGroup && (starPending || isHiddenDestination(word))) {
                starPending = false;
                flush(state);
                state.hidden = true;
                continue;
            }
            starPending = false;
            // Index 0 is a placeholder for the table's empty first entry. That entry's ";" adds
            // nothing because no part is pending, so \cfN finds the Nth listed colour at index N.
            if (word == "colortbl") {
                flush(state);
                state.colourTable = true;
                m_colours.clear();
                m_colours.append(QColor());
                m_colourPending = false;
                continue;
            }
            // Inside the table every other word goes to colourPart, which ignores all but red,
            // green and blue.
            if (state.colourTable) {
                colourPart(word, param);
                continue;
            }
            // A negative N stands for a code unit above 32767: -4 becomes 65532. Exactly one
            // UTF-16 unit is inserted, and the fallback is skipped even in a hidden group.
            if (word == "u" && hasParam) {
                if (!state.hidden) {
                    flush(state);
                    appendText(state, QString(QChar(char16_t(param < 0 ? param + 65536 : param))));
                }
                i = skipFallback(i, state.skipAfterUnicode);
                continue;
            }
            if (state.hidden)
                continue;
            control(word, hasParam, param, state);
        }
        // Text left after the last "}", or in unbalanced input, is still inserted.
        flush(state);
    }

private:
    // Skips the fallback characters written after "\uN".
    qsizetype skipFallback(qsizetype i, int count) const
    {
        while (count > 0 && i < m_in.size()) {
            const char c = m_in.at(i);
            if (c == '{' || c == '}')
                break;
            if (c == '\\' && i + 1 < m_in.size() && m_in.at(i + 1) == '\'')
                i += 4;
            else if (c == '\\')
                break;
            else
                ++i;
            --count;
        }
        return i;
    }

    void control(const QByteArray& word, bool hasParam, int param, RunState& state)
    {
        // A word with no number, or with any nonzero number, turns its toggle on; "\b0" turns bold
        // off.
        const bool on = !hasParam || param != 0;
        // Each formatting change flushes first, so text already buffered keeps the old format.
        auto change = [&](auto apply) {
            flush(state);
            apply();
        };
        // Both words start a new block, so a line break written as \line reads back as a paragraph
        // break.
        if (word == "par" || word == "line") {
            flush(state);
            m_cursor.insertBlock();
        } else if (word == "tab") {
            change([] {});
            appendText(state, QStringLiteral("\t"));
        } else if (word == "b") {
            change([&] { state.bold = on; });
        } else if (word == "i") {
            change([&] { state.italic = on; });
        } else if (word == "ul") {
            change([&] { state.underline = on; });
        } else if (word == "ulnone") {
            change([&] { state.underline = false; });
        } else if (word == "fs" && hasParam && param > 0 && param < 2000) {
            change([&] { state.halfPoints = param; });
        } else if (word == "cf" && hasParam) {
            change([&] { state.colour = param; });
        } else if (word == "plain") {
            change([&] {
                state.bold = state.italic = state.underline = false;
                state.halfPoints = kDefaultHalfPoints;
                state.colour = 0;
            });
        } else if (word == "uc" && hasParam && param >= 0) {
            state.skipAfterUnicode = param;
        }
    }

    // An entry starts from black when its first part arrives, so a missing part stays 0. Values
    // are clamped to 0..255.
    void colourPart(const QByteArray& word, int value)
    {
        if (word != "red" && word != "green" && word != "blue")
            return;
        if (!m_colourPending) {
            m_pending = QColor(0, 0, 0);
            m_colourPending = true;
        }
        value = qBound(0, value, 255);
        if (word == "red")
            m_pending.setRed(value);
        else if (word == "green")
            m_pending.setGreen(value);
        else
            m_pending.setBlue(value);
    }

    // Only entries that have at least one part are added, so a bare ";" adds nothing.
    void endColour()
    {
        if (m_colourPending)
            m_colours.append(m_pending);
        m_colourPending = false;
    }

    // The buffer is copied and cleared before decoding. Its text is inserted with the state passed
    // in, which callers pass before they change it.
    void flush(const RunState& state)
    {
        if (m_bytes.isEmpty())
            return;
        const QByteArray bytes = m_bytes;
        m_bytes.clear();
        appendText(state, DecodeCp1254(bytes));
    }

    // Weight, italic, underline and size are set on every run, so each run carries its full
    // format. A colour is applied only when its index exists in the table.
    void appendText(const RunState& state, const QString& text)
    {
        if (state.hidden || state.colourTable || text.isEmpty())
            return;
        QTextCharFormat format;
        format.setFontWeight(state.bold ? QFont::Bold : QFont::Normal);
        format.setFontItalic(state.italic);
        format.setFontUnderline(state.underline);
        format.setFontPointSize(state.halfPoints / 2.0);
        if (state.colour > 0 && state.colour < m_colours.size())
            format.setForeground(m_colours.at(state.colour));
        m_cursor.insertText(text, format);
    }

    // Refers to the caller's bytes, so a Reader must not outlive them.
    const QByteArray& m_in;
    // Starts at the beginning of the document, which read has just cleared.
    QTextCursor m_cursor;
    QByteArray m_bytes;
    QList<QColor> m_colours;
    QColor m_pending;
    bool m_colourPending = false;
};

void escapeText(const QString& text, QByteArray* out)
{
    for (const QChar ch : text) {
        const char16_t u = ch.unicode();
        if (u == '\\' || u == '{' || u == '}') {
            out->append('\\');
            out->append(char(u));
        } else if (u == '\t') {
            out->append("\\tab ");
        } else if (u == QChar::LineSeparator) {
            out->append("\\line ");
        } else if (u >= 0x20 && u < 0x80) {
            out->append(char(u));
        } else {
            QByteArray byte;
            if (u >= 0x80 && EncodeCp1254(QStringView(&ch, 1), &byte) && byte.size() == 1) {
                out->append("\\'");
                out->append(QByteArray::number(uchar(byte.at(0)), 16).rightJustified(2, '0'));
            } else if (u >= 0x20) {
                out->append("\\u");
                out->append(QByteArray::number(int(qint16(u))));
                out->append('?');
            }
        }
    }
}

} // namespace

namespace HelpRtf {

// Input that does not begin with "{\rtf" after leading whitespace is shown as plain code page 1254
// text.
void read(const QByteArray& rtf, QTextDocument* document)
{
    document->clear();
    if (!rtf.trimmed().startsWith("{\\rtf")) {
        document->setPlainText(DecodeCp1254(rtf));
        return;
    }
    Reader(rtf, document).run();
}

// Every fragment gets its own group, so formats never carry over between fragments, and blocks are
// separated by \par. Each distinct foreground colour appears once in the table, in first-use
// order. \cf writes its index plus one because the table starts with an empty entry.
QByteArray write(const QTextDocument& document)
{
    QList<QColor> colours;
    QByteArray body;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        if (block != document.begin())
            body.append("\\par\n");
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.isValid())
                continue;
            const QTextCharFormat format = fragment.charFormat();
            body.append('{');
            const qsizetype controlsStart = body.size();
            // Only properties that differ from the default are written; any weight at or above
            // QFont::Bold counts as bold.
            if (format.fontWeight() >= QFont::Bold)
                body.append("\\b");
            if (format.fontItalic())
                body.append("\\i");
            if (format.fontUnderline())
                body.append("\\ul");
            const double points = format.fontPointSize();
            // A fragment with no point size set writes no \fs, so reading it back gives the 10 pt
            // default.
            if (points > 0)
                body.append("\\fs" + QByteArray::number(qRound(points * 2)));
            if (format.hasProperty(QTextFormat::ForegroundBrush)) {
                const QColor colour = format.foreground().color();
                qsizetype index = colours.indexOf(colour);
                if (index < 0) {
                    colours.append(colour);
                    index = colours.size() - 1;
                }
                body.append("\\cf" + QByteArray::number(index + 1));
            }
            // The space ends the last control word; without one it would be text.
            if (body.size() > controlsStart)
                body.append(' ');
            escapeText(fragment.text(), &body);
            body.append('}');
        }
    }
    QByteArray out = "{\\rtf1\\ansi\\ansicpg1254\\deff0\\uc1"
                     "{\\fonttbl{\\f0\\fnil\\fcharset162 MS Sans Serif;}}\n"
                     "{\\colortbl ;";
    for (const QColor& c : colours)
        out.append("\\red" + QByteArray::number(c.red()) + "\\green" +
                   QByteArray::number(c.green()) + "\\blue" + QByteArray::number(c.blue()) + ';');
    out.append("}\n\\f0 ");
    out.append(body);
    out.append("}\n");
    return out;
}

} // namespace HelpRtf
