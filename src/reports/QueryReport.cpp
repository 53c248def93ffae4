/*
 * Reads report files (a statement line, an optional output-type line and a text layout) and turns
 * the viewer's requests into the statement sent to the database. ParseReportLines collects the
 * layout's fields and their number or date formats. BuildReportSql checks each requested field
 * against them, validates or quotes the typed values, and inserts the conditions after every WHERE
 * with a tokenizer that tracks parenthesis depth. The same tokenizer resolves aliases, strips a
 * trailing ORDER BY and drives the final guarded-table refusal. ValueStepSql and StepReportValue
 * step one field to its next or previous value.
 */
#include "QueryReport.h"

#include "KjxError.h"
#include "LoginState.h"
#include "ProgramFolder.h"
#include "Rights.h"
#include "SettingsStore.h"
#include "SqlHelpers.h"
#include "SqlLiterals.h"
#include "StartupSequence.h"
#include "TDDSet.h"
#include "TFSDM.h"
#include "TOrvanixDB.h"
#include "TextTemplate.h"
#include "Translation.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>

#include <algorithm>

namespace {

// One piece of a statement as its engine reads it: a word, a literal (or
// quoted name), or one character of punctuation, with its parenthesis depth.
struct SqlToken
{
    enum Kind
    {
        Word,
        Literal,
        QuotedName,
        Punct
    } kind;
    // Each token covers the half-open character range [pos, end) of the statement.
    qsizetype pos;
    qsizetype end;
    // A '(' carries the depth outside it and a ')' the depth after it closes. Both parentheses of
    // a pair therefore share the depth of the text around them, and the text between them is one
    // deeper.
    int depth;
    QString upper; // words: upper case
};

// Splits a statement into tokens; `balanced` tells whether every literal,
// quoted name and parenthesis is closed and no ";" or comment appears.
QList<SqlToken> tokenize(const QString& sql, bool* balanced = nullptr)
{
    QList<SqlToken> out;
    int depth = 0;
    bool ok = true;
    const qsizetype n = sql.size();
    for (qsizetype i = 0; i < n;) {
        const QChar c = sql.at(i);
        if (c.isSpace()) {
            ++i;
            continue;
        }
        // A dot continues a word, so "T.ALAN" is one token, but a word never starts with a dot.
        if (c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('@') ||
            c == QLatin1Char('#') || c == QLatin1Char('$')) {
            qsizetype j = i;
            while (j < n && (sql.at(j).isLetterOrNumber() || sql.at(j) == QLatin1Char('_') ||
                             sql.at(j) == QLatin1Char('@') || sql.at(j) == QLatin1Char('#') ||
                             sql.at(j) == QLatin1Char('$') || sql.at(j) == QLatin1Char('.')))
                ++j;
            out << SqlToken{SqlToken::Word, i, j, depth, sql.mid(i, j - i).toUpper()};
            i = j;
            continue;
        }
        if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('[')) {
            const QChar close = c == QLatin1Char('[') ? QLatin1Char(']') : c;
            qsizetype j = i + 1;
            bool closed = false;
            while (j < n) {
                if (sql.at(j) == close) {
                    // A doubled closing character stands for an escaped one, as in 'it''s'. An
                    // unclosed literal runs to the end of the text and marks it unbalanced.
                    if (j + 1 < n && sql.at(j + 1) == close) {
                        j += 2;
                        continue;
                    }
                    closed = true;
                    ++j;
                    break;
                }
                ++j;
            }
            ok = ok && closed;
            const auto kind = c == QLatin1Char('\'') ? SqlToken::Literal : SqlToken::QuotedName;
            out << SqlToken{kind, i, j, depth,
                            kind == SqlToken::QuotedName ? sql.mid(i + 1, j - i - 2).toUpper()
                                                         : QString()};
            i = j;
            continue;
        }
        if (c == QLatin1Char('('))
            ++depth;
        if (c == QLatin1Char(')')) {
            --depth;
            if (depth < 0)
                ok = false;
        }
        // A ';' or a comment start only marks the text unbalanced; tokenizing goes on.
        if (c == QLatin1Char(';') ||
            (c == QLatin1Char('-') && i + 1 < n && sql.at(i + 1) == QLatin1Char('-')) ||
            (c == QLatin1Char('/') && i + 1 < n && sql.at(i + 1) == QLatin1Char('*')))
            ok = false;
        out << SqlToken{SqlToken::Punct, i, i + 1, c == QLatin1Char('(') ? depth - 1 : depth,
                        QString(c)};
        ++i;
    }
    // Leftover open parentheses also make the text unbalanced.
    if (depth != 0)
        ok = false;
    if (balanced)
        *balanced = ok;
    return out;
}

// These words end a WHERE condition when they appear at its own depth.
bool isClauseEnd(const QString& word)
{
    static const QSet<QString> ends{
        QStringLiteral("GROUP"),  QStringLiteral("ORDER"),  QStringLiteral("HAVING"),
        QStringLiteral("UNION"),  QStringLiteral("EXCEPT"), QStringLiteral("INTERSECT"),
        QStringLiteral("LIMIT"),  QStringLiteral("OFFSET"), QStringLiteral("FETCH"),
        QStringLiteral("WINDOW"), QStringLiteral("FOR")};
    return ends.contains(word);
}

// Puts `condition` after every WHERE keyword: the statement's own
// condition is kept whole in parentheses so that no OR of the user's rows
// reaches past it.
QString insertAfterWheres(const QString& sql, const QString& condition)
{
    const QList<SqlToken> tokens = tokenize(sql);
    // Edits as (start, end, text); a sub-query's own edits lie inside its
    // outer condition, so none overlap and they apply from the end.
    struct Edit
    {
        qsizetype start, end;
        QString text;
    };
    QList<Edit> edits;
    for (qsizetype t = 0; t < tokens.size(); ++t) {
        if (tokens[t].kind != SqlToken::Word || tokens[t].upper != QLatin1String("WHERE"))
            continue;
        const int depth = tokens[t].depth;
        qsizetype ownStart = -1, ownEnd = -1;
        // The condition runs until a token shallower than the WHERE, which is the ')' closing its
        // sub-query, or until a clause word at the same depth.
        for (qsizetype u = t + 1; u < tokens.size(); ++u) {
            const SqlToken& k = tokens[u];
            if (k.depth < depth ||
                (k.depth == depth && k.kind == SqlToken::Word && isClauseEnd(k.upper)))
                break;
            if (ownStart < 0)
                ownStart = k.pos;
            ownEnd = k.end;
        }
        // A WHERE with nothing after it just gets the condition. A statement without any WHERE
        // gets no edits and comes back unchanged.
        if (ownStart < 0) {
            edits << Edit{tokens[t].end, tokens[t].end, QLatin1Char(' ') + condition};
            continue;
        }
        // Example: "SELECT * FROM T WHERE A=1 OR B=2 ORDER BY A" with "(X>=5)" becomes "SELECT *
        // FROM T WHERE (X>=5) AND (A=1 OR B=2) ORDER BY A". The first edit replaces only the
        // blanks between WHERE and the condition.
        edits << Edit{tokens[t].end, ownStart,
                      QLatin1Char(' ') + condition + QStringLiteral(" AND (")};
        edits << Edit{ownEnd, ownEnd, QStringLiteral(")")};
    }
    // Applying edits from the highest start down keeps the lower offsets valid while text is
    // inserted.
    std::sort(edits.begin(), edits.end(),
              [](const Edit& a, const Edit& b) { return a.start > b.start; });
    QString out = sql;
    for (const Edit& e : edits)
        out.replace(e.start, e.end - e.start, e.text);
    return out;
}

// The expression a select-list alias stands for ("ISNULL(A,0) AS TOPLAM"
// gives "ISNULL(A,0)" for TOPLAM), or the field itself.
QString resolveAlias(const QString& sql, const QString& field)
{
    const QList<SqlToken> tokens = tokenize(sql);
    const QString up = field.toUpper();
    // The loop starts at 1 and stops one token early, so an AS always has a token before it and
    // one after it.
    for (qsizetype t = 1; t + 1 < tokens.size(); ++t) {
        if (tokens[t].kind != SqlToken::Word || tokens[t].upper != QLatin1String("AS"))
            continue;
        const SqlToken& alias = tokens[t + 1];
        if ((alias.kind != SqlToken::Word && alias.kind != SqlToken::QuotedName) ||
            alias.upper != up)
            continue;
        const int depth = tokens[t].depth;
        qsizetype start = -1;
        // Walks back at the depth of the AS to whatever opens the select item: a comma, SELECT or
        // DISTINCT, the count after TOP, or an enclosing '('. Example: "SELECT TOP 10 A+B AS S"
        // stops at "10" and gives "A+B" for S.
        for (qsizetype u = t - 1; u >= 0; --u) {
            const SqlToken& k = tokens[u];
            if (k.depth < depth) {
                start = k.end;
                break;
            }
            if (k.depth != depth)
                continue;
            if ((k.kind == SqlToken::Punct && k.upper == QLatin1String(",")) ||
                (k.kind == SqlToken::Word &&
                 (k.upper == QLatin1String("SELECT") || k.upper == QLatin1String("DISTINCT")))) {
                start = k.end;
                break;
            }
            if (k.kind == SqlToken::Word && u > 0 && tokens[u - 1].upper == QLatin1String("TOP")) {
                start = k.end;
                break;
            }
        }
        if (start < 0)
            continue;
        const QString expression = sql.mid(start, tokens[t].pos - start).trimmed();
        // An empty expression moves on to the next AS; with no usable one the field comes back as
        // given.
        if (!expression.isEmpty())
            return expression;
    }
    return field;
}

// A field name the layout gave; it goes into the statement as it stands,
// so it may only be a (possibly qualified or bracketed) name.
bool isPlainName(const QString& field)
{
    // The name is one or more dot-separated parts, each a bracketed name or a letter or '_'
    // followed by letters, digits, '_', '$', '#' or '@'. "T.[Ad Soyad]" passes, while "A+B" and
    // "1A" do not.
    static const QRegularExpression name(
        QStringLiteral("^(\\[[^\\]]+\\]|[\\p{L}_][\\p{L}\\p{N}_$#@]*)(\\.(\\[[^\\]]+\\]|[\\p{L}_]"
                       "[\\p{L}\\p{N}_$#@]*))*$"));
    return name.match(field).hasMatch();
}

QString numberValue(const QString& field, const QString& typed)
{
    QString text = typed.trimmed();
    // A Turkish keyboard types a decimal comma.
    if (!text.contains(QLatin1Char('.')))
        text.replace(QLatin1Char(','), QLatin1Char('.'));
    // The comma becomes a dot only when no dot is present, so "12,5" passes as "12.5" while
    // "1.234,5" fails. The value goes into the statement unquoted, so it must be a plain signed
    // decimal.
    static const QRegularExpression number(QStringLiteral("^[-+]?([0-9]+\\.?[0-9]*|\\.[0-9]+)$"));
    if (!number.match(text).hasMatch())
        throw KjxError(field + QStringLiteral(": \"") + typed +
                       TranslateText(QStringLiteral("\" bir sayı değil")));
    return text;
}

QString dateValue(const QString& field, const QString& typed, SqlEngine engine)
{
    const QString text = typed.trimmed();
    // "BUGUN" in any letter case stands for ProgramDate().
    if (text.compare(QLatin1String("BUGUN"), Qt::CaseInsensitive) == 0)
        return SqlDateLiteral(engine, ProgramDate());
    const QDate date = ParseDateText(text);
    if (!date.isValid())
        throw KjxError(field + QStringLiteral(": \"") + typed +
                       TranslateText(QStringLiteral("\" bir tarih değil (gg.aa.yyyy)")));
    return SqlDateLiteral(engine, date);
}

QString valueLiteral(const ReportFileContent& file, const QString& field, const QString& typed,
                     SqlEngine engine)
{
    const QString up = field.toUpper();
    // The lookup uses the upper-cased name, as ParseReportLines stores it. A field in neither set
    // is sent as quoted text.
    if (file.numberFields.contains(up))
        return numberValue(field, typed);
    if (file.dateFields.contains(up))
        return dateValue(field, typed, engine);
    return QuoteSql(typed);
}

// The leading AND / OR of the free condition, and the rest.
QPair<QString, QString> splitLeadingWord(const QString& text)
{
    const QString t = text.trimmed();
    for (const char* w : {"AND", "OR"}) {
        const QString word = QString::fromLatin1(w);
        // The word counts only when a blank, a '(' or the end follows it, so "ORDER" and "ANDA"
        // are not split. Example: "or (A=1)" gives "OR" and "(A=1)".
        if (t.startsWith(word, Qt::CaseInsensitive) &&
            (t.size() == word.size() || t.at(word.size()).isSpace() ||
             t.at(word.size()) == QLatin1Char('(')))
            return {word, t.mid(word.size()).trimmed()};
    }
    return {QString(), t};
}

// Tables whose rows no report may show, named anywhere in the statement
// that is sent (not inside a typed value).
void refuseGuardedTables(const QString& sql)
{
    // Literals are skipped, so a typed value cannot trigger the refusal. Any word or quoted name
    // containing USER or CONFIG does trigger it, column and qualified names included.
    for (const SqlToken& t : tokenize(sql)) {
        if (t.kind != SqlToken::Word && t.kind != SqlToken::QuotedName)
            continue;
        if (t.upper.contains(QLatin1String("USER")) || t.upper.contains(QLatin1String("CONFIG")))
            throw KjxError(TranslateText(QStringLiteral("Bu tablolarla rapor alinamaz")));
    }
}

void requireListRight(const QString& caption, const QString& refusal)
{
    // When rights are not enforced, every list is allowed.
    if (Login().rightsEnforced && !CanListForm(Login().rightsCode, caption))
        throw KjxError(TranslateText(refusal));
}

} // namespace

QString ReportFileContent::fileName() const
{
    // Backslashes become slashes first, so "RPR\SATIS.RPR" yields "SATIS.RPR".
    return QFileInfo(QString(name).replace(QLatin1Char('\\'), QLatin1Char('/'))).fileName();
}

QString ReportFilePath(const QString& name, bool serverEngine)
{
    const QString given = QString(name).replace(QLatin1Char('\\'), QLatin1Char('/')).trimmed();
    if (given.isEmpty())
        throw KjxError(TranslateText(QStringLiteral("Rapor dosyası adı boş")));
    const QString root = ProgramFolder::path();
    QString path;
    // A name with a folder part is used as given or placed under the program folder. A bare name
    // goes to the report folder, and on a server engine a file of the same name in "RprSS" wins.
    if (given.contains(QLatin1Char('/'))) {
        path = QDir::isAbsolutePath(given) ? given : root + given;
    } else {
        path = ProgramFolder::folder(Startup().reportFolderRPR) + given;
        if (serverEngine) {
            const QString override = root + QStringLiteral("RprSS/") + given;
            if (QFileInfo::exists(override))
                path = override;
        }
    }
    // A report name from a menu script or a command line reads only files
    // of the program folder.
    const QString inside = ProgramFolder::containedPath(root, path);
    if (inside.isEmpty())
        throw KjxError(name + TranslateText(QStringLiteral(
                                  ": rapor dosyası program klasörünün içinde olmalı")));
    return inside;
}

ReportFileContent ParseReportLines(const QString& name, const QStringList& lines)
{
    ReportFileContent f;
    f.name = name;
    f.rawLines = lines;
    f.isTemplate = name.toUpper().contains(QLatin1String(".SBL"));
    QStringList rest = lines;
    // The first line is the statement. The second line is the output type only when, with blanks
    // removed, it is a whole number, clamped to 0..7; otherwise it stays as the first layout line.
    f.statement = rest.isEmpty() ? QString() : rest.takeFirst().trimmed();
    if (!rest.isEmpty()) {
        QString typeText = rest.first();
        typeText.remove(QLatin1Char(' '));
        typeText.remove(QLatin1Char('\t'));
        bool ok = false;
        const int type = typeText.toInt(&ok);
        if (ok) {
            f.outputType = qBound(0, type, 7);
            rest.removeFirst();
        }
    }
    f.layout = rest;

    static const char* const titleWords[] = {"LİSTESİ",       "R A P O R U", "RAPORU",
                                             "L İ S T E S İ", "L I S T",     "LIST",
                                             "R E P O R T",   "REPORT"};
    // The last layout line containing a title word wins.
    for (const QString& line : f.layout) {
        const QString up = line.toUpper();
        for (const char* w : titleWords)
            if (up.contains(QString::fromUtf8(w)))
                f.title = line.trimmed();
    }

    static const QRegularExpression bracket(QStringLiteral("\\[([^\\[\\]]*)\\]"));
    for (const QString& line : f.layout) {
        // A non-template file takes fields only from lines holding both braces; a ".SBL" template
        // takes them from every line.
        if (!f.isTemplate && !(line.contains(QLatin1Char('{')) && line.contains(QLatin1Char('}'))))
            continue;
        // Only brackets with no bracket inside match, and items containing '#' are skipped.
        // Example: "[$TUTAR:N]" loses "$", then ":N" makes TUTAR a number field.
        for (auto it = bracket.globalMatch(line); it.hasNext();) {
            QString item = it.next().captured(1);
            if (item.contains(QLatin1Char('#')))
                continue;
            for (const QChar c : {QLatin1Char('~'), QLatin1Char('>'), QLatin1Char('+'),
                                  QLatin1Char('^'), QLatin1Char(' '), QLatin1Char('$')})
                item.remove(c);
            QChar format;
            const qsizetype colon = item.indexOf(QLatin1Char(':'));
            if (colon >= 0) {
                format = colon + 1 < item.size() ? item.at(colon + 1).toUpper() : QChar();
                // Removes the colon and the letter after it, or only the colon at the end.
                item.remove(colon, 2);
            }
            if (item.isEmpty())
                continue;
            const QString up = item.toUpper();
            if (format == QLatin1Char('N'))
                f.numberFields.insert(up);
            else if (format == QLatin1Char('D'))
                f.dateFields.insert(up);
            // Each field is kept once, in the first spelling met.
            if (!f.fields.contains(item, Qt::CaseInsensitive))
                f.fields << item;
        }
    }
    return f;
}

ReportFileContent ReadReportFile(const QString& name)
{
    const bool server = FSDM && FSDM->DB && FSDM->DB->isServer();
    const QString path = ReportFilePath(name, server);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw KjxError(path + QStringLiteral(" ") +
                       TranslateText(QStringLiteral("Rapor Dosyasi Bulunamadi")));
    const QByteArray bytes = file.readAll();
    QStringList lines = DecodeTextLines(bytes);
    // Trailing empty lines are dropped so they do not become layout lines.
    while (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    ReportFileContent f = ParseReportLines(name, lines);
    f.path = path;

    // The copies are conveniences; a folder that cannot be written costs
    // nothing of the report.
    QSaveFile copy(ProgramFolder::folder(QStringLiteral("Rprs")) + f.fileName());
    if (copy.open(QIODevice::WriteOnly)) {
        copy.write(bytes);
        copy.commit();
    }
    SaveLayoutCopy(f.fileName(), f.layout);

    // A banded-3 report with no .FR3 file of the same base name in the FR3 folder falls back to
    // Excel output.
    if (f.outputType == ReportToBanded3) {
        const QString fr3 = ProgramFolder::folder(Startup().reportFolderFR3) +
                            QFileInfo(f.fileName()).completeBaseName() + QStringLiteral(".FR3");
        if (!QFileInfo::exists(fr3))
            f.outputType = ReportToExcel;
    }
    return f;
}

void SaveLayoutCopy(const QString& fileName, const QStringList& layout)
{
    // The copies are conveniences; a folder that cannot be written or a
    // letter outside the code page costs the text output its layout only.
    try {
        // A KjxError from EncodeTextLines is caught below, and the copy is then not written.
        const QByteArray bytes = EncodeTextLines(layout, fileName);
        QSaveFile tsr(ProgramFolder::folder(QStringLiteral("Tsr")) + fileName);
        if (tsr.open(QIODevice::WriteOnly)) {
            tsr.write(bytes);
            tsr.commit();
        }
    } catch (const KjxError&) {
    }
}

QString PrepareReportStatement(const QString& statement, SqlEngine engine)
{
    QString s = statement;
    // Order matters. The whole word "BUGUN" becomes the date literal first. On SQLite the DATEDIFF
    // unit is then quoted with '"', which the next step turns into a single quote like every
    // double quote. Last, a '*' closing a literal becomes the '%' wildcard: LIKE "AB*" gives LIKE
    // 'AB%'.
    s.replace(QRegularExpression(QStringLiteral("\\bBUGUN\\b")),
              SqlDateLiteral(engine, ProgramDate()));
    if (engine == SqlEngine::SQLite)
        s.replace(QStringLiteral("DATEDIFF(d"), QStringLiteral("DATEDIFF(\"d\""));
    s.replace(QLatin1Char('"'), QLatin1Char('\''));
    s.replace(QStringLiteral("*'"), QStringLiteral("%'"));
    return s;
}

ReportSql BuildReportSql(const ReportFileContent& file, const ReportRequest& request,
                         SqlEngine engine)
{
    const QString upperStatement = file.statement.toUpper();
    // Rights are checked by plain substrings of the statement before anything is built.
    if (upperStatement.contains(QLatin1String("FOLYO")) ||
        upperStatement.contains(QLatin1String("DEPISL")))
        requireListRight(QStringLiteral("Folyo Islem Listesi"),
                         QStringLiteral("Folyo Islem Listesini Görme Yetkiniz Yok"));
    if (upperStatement.contains(QLatin1String("GYR")))
        requireListRight(QStringLiteral("Gunluk Yonetim Raporu"),
                         QStringLiteral("Gunluk Yonetim Raporunu Görme Yetkiniz Yok"));

    // The replacements belong to the file's text only: a typed value is
    // never rewritten after it was quoted.
    QString sql = PrepareReportStatement(file.statement, engine);

    ReportSql result;
    QString rows;
    QStringList fixedRows;
    for (const ReportCondition& row : request.rows) {
        const QString field = row.field.trimmed();
        // A row without a field, or without any value, adds nothing.
        if (field.isEmpty() || (row.value1.isEmpty() && row.value2.isEmpty()))
            continue;
        // The field goes into the statement as text, so it must be a plain name and one of the
        // file's fields; SUBEID is allowed besides these.
        if (!isPlainName(field) || (!file.fields.contains(field, Qt::CaseInsensitive) &&
                                    field.compare(QLatin1String("SUBEID"), Qt::CaseInsensitive)))
            throw KjxError(field +
                           TranslateText(QStringLiteral(": raporun alanlarından biri değil")));
        QString op;
        // Both values give BETWEEN, only the first gives >=, and only the second gives <=.
        if (!row.value1.isEmpty() && !row.value2.isEmpty())
            op = QStringLiteral(" BETWEEN ") + valueLiteral(file, field, row.value1, engine) +
                 QStringLiteral(" AND ") + valueLiteral(file, field, row.value2, engine);
        else if (!row.value1.isEmpty())
            op = QStringLiteral(" >= ") + valueLiteral(file, field, row.value1, engine);
        else
            op = QStringLiteral(" <= ") + valueLiteral(file, field, row.value2, engine);
        if (row.fixed) {
            // Each fixed row becomes its own ANDed group, so no user OR reaches it. The other rows
            // join by AND or OR, as each added row's connector says. Fields are written as the
            // expression their alias stands for.
            fixedRows << resolveAlias(sql, field) + op;
        } else {
            if (!rows.isEmpty())
                rows += row.orConnector ? QStringLiteral(" OR ") : QStringLiteral(" AND ");
            rows += resolveAlias(sql, field) + op;
        }
        if (result.conditionsText.isEmpty())
            result.conditionsText = QStringLiteral(" Koşullar : ");
        // Example: field A with 1 and 5 adds "A: 1 .. 5, " after " Koşullar : ".
        result.conditionsText += field + QStringLiteral(": ") + row.value1 +
                                 QStringLiteral(" .. ") + row.value2 + QStringLiteral(", ");
    }

    QString extra;
    if (!request.extraWhere.trimmed().isEmpty()) {
        bool balanced = false;
        tokenize(request.extraWhere, &balanced);
        if (!balanced)
            throw KjxError(TranslateText(QStringLiteral(
                "Ek koşul tamamlanmamış: parantezleri ve tırnakları kapatınız, ; ve açıklama "
                "kullanmayınız.")));
        // A leading OR joins the rest into the group of the user's rows. Without rows, or with AND
        // or no leading word, the rest becomes its own ANDed group.
        const auto [word, rest] = splitLeadingWord(request.extraWhere);
        if (word == QLatin1String("OR") && !rows.isEmpty())
            rows += QStringLiteral(" OR (") + rest + QLatin1Char(')');
        else if (!rest.isEmpty())
            extra = rest;
    }

    QStringList groups;
    // The branch filter is added only when this setting is "1" and the statement names FATURA,
    // CARIISLEM or CEKBORDRO anywhere.
    if (ReadSetting(QStringLiteral("Raporlama"),
                    QStringLiteral("Sube SQL fatura,CariISLEM ve CekBordro Rap Ekle"),
                    QStringLiteral("0")) == QLatin1String("1") &&
        (upperStatement.contains(QLatin1String("FATURA")) ||
         upperStatement.contains(QLatin1String("CARIISLEM")) ||
         upperStatement.contains(QLatin1String("CEKBORDRO"))))
        groups << Login().branchFilter;
    groups << fixedRows;
    if (!rows.isEmpty())
        groups << rows;
    if (!extra.isEmpty())
        groups << extra;
    // The groups come in this order: branch filter, fixed rows, user rows, extra. Each is put in
    // parentheses and joined by AND. Example: rows "A >= 1 OR B <= 2" and extra "C=3" give "(A >=
    // 1 OR B <= 2) AND (C=3)".
    if (!groups.isEmpty()) {
        for (QString& g : groups)
            g = QLatin1Char('(') + g + QLatin1Char(')');
        sql = insertAfterWheres(sql, groups.join(QStringLiteral(" AND ")));
    }

    QString order = request.orderBy.trimmed();
    const QString group = request.groupBy.trimmed();
    for (const QString& f : {order, group})
        if (!f.isEmpty() && (!isPlainName(f) || !file.fields.contains(f, Qt::CaseInsensitive)))
            throw KjxError(f + TranslateText(QStringLiteral(": raporun alanlarından biri değil")));
    // The group field sorts first: group ULKE with order AD gives "ULKE,AD". A field that is both
    // is not repeated.
    if (!group.isEmpty() && order.compare(group, Qt::CaseInsensitive) != 0)
        order = order.isEmpty() ? group : group + QLatin1Char(',') + order;
    if (!order.isEmpty()) {
        QStringList parts;
        for (const QString& f : order.split(QLatin1Char(',')))
            parts << resolveAlias(sql, f.trimmed());
        // The file's own trailing ORDER BY is replaced, not extended.
        sql = StatementWithoutOrder(sql) + QStringLiteral(" ORDER BY ") +
              parts.join(QLatin1Char(','));
    }

    // The check runs on the finished text, so the file's statement, the branch filter and the
    // extra condition are all covered.
    refuseGuardedTables(sql);
    result.sql = sql;
    return result;
}

QString StatementWithoutOrder(const QString& sql)
{
    const QList<SqlToken> tokens = tokenize(sql);
    // The scan starts at the second-last token so that BY always has a successor. Reaching a
    // top-level UNION, FROM or WHERE first means there is no trailing ORDER BY. Example: "SELECT A
    // FROM T ORDER BY A" gives "SELECT A FROM T".
    for (qsizetype t = tokens.size() - 2; t >= 0; --t) {
        const SqlToken& k = tokens[t];
        if (k.depth == 0 && k.kind == SqlToken::Word && k.upper == QLatin1String("ORDER") &&
            tokens[t + 1].upper == QLatin1String("BY"))
            return sql.left(k.pos).trimmed();
        if (k.depth == 0 && k.kind == SqlToken::Word &&
            (k.upper == QLatin1String("UNION") || k.upper == QLatin1String("FROM") ||
             k.upper == QLatin1String("WHERE")))
            break;
    }
    return sql.trimmed();
}

QStringList GroupedLayout(const QStringList& layout, const QString& groupField)
{
    QStringList out = layout;
    // Only the last line holding both braces is changed. The function returns there whether or not
    // the group field is found.
    for (qsizetype i = out.size() - 1; i >= 0; --i) {
        QString& line = out[i];
        if (!line.contains(QLatin1Char('{')) || !line.contains(QLatin1Char('}')))
            continue;
        // The pattern matches the field's '[' with any markers before the name and a blank, ':' or
        // ']' after it, so "AD" does not match "[ADRES]".
        const QRegularExpression open(QStringLiteral("\\[[~>+^ $]*") +
                                          QRegularExpression::escape(groupField) +
                                          QStringLiteral("[ :\\]]"),
                                      QRegularExpression::CaseInsensitiveOption);
        if (!open.match(line).hasMatch())
            return out;
        // The first '^' on the line is removed and one is put right after the group field's '['.
        // The match is repeated because the removal can shift it. Example: "{[^A] [B]}" grouped on
        // B becomes "{[A] [^B]}".
        const qsizetype caret = line.indexOf(QLatin1Char('^'));
        if (caret >= 0)
            line.remove(caret, 1);
        const qsizetype at = open.match(line).capturedStart();
        if (at >= 0)
            line.insert(at + 1, QLatin1Char('^'));
        return out;
    }
    return out;
}

void OpenReportRows(TDDSet& rows, const QString& sql)
{
    // The dataset is closed first so the new text and settings take effect when it opens.
    rows.close();
    rows.setParamCheck(false);
    rows.setOnlyReads(true);
    rows.setCommandTimeout(QueryTimeoutSetting());
    rows.setCommandText(sql);
    rows.open();
}

QString ValueStepSql(const ReportFileContent& file, const QString& field, const QString& current,
                     bool up, SqlEngine engine)
{
    if (!isPlainName(field) || !file.fields.contains(field, Qt::CaseInsensitive))
        throw KjxError(field + TranslateText(QStringLiteral(": raporun alanlarından biri değil")));
    const QString base = StatementWithoutOrder(PrepareReportStatement(file.statement, engine));
    // The value is quoted text by default. A number field uses the bare number, with 0 for an
    // empty value, and keeps the quoted text when the value is not a number.
    QString value = QuoteSql(current);
    if (file.numberFields.contains(field.toUpper())) {
        try {
            value = numberValue(field, current.isEmpty() ? QStringLiteral("0") : current);
        } catch (const KjxError&) {
        }
    }
    // Up gives the largest value below the current one, down the smallest above it. Both are read
    // from the report's own rows as a derived table, where select aliases are plain column names.
    // XYZALANI, the first column, is the stepped value.
    return QStringLiteral("SELECT TOP 1 ") + field + QStringLiteral(" AS XYZALANI, * FROM (") +
           base + QStringLiteral(") AS TBL1 WHERE ") + field +
           (up ? QStringLiteral(" < ") : QStringLiteral(" > ")) + value +
           QStringLiteral(" ORDER BY ") + field + (up ? QStringLiteral(" DESC") : QString());
}

bool StepReportValue(const ReportFileContent& file, const QString& field, const QString& current,
                     bool up, ValueStep* step)
{
    // Without an open database the statement is built for SQLite.
    const SqlEngine engine = FSDM && FSDM->DB ? FSDM->DB->engine() : SqlEngine::SQLite;
    const QString sql = ValueStepSql(file, field, current, up, engine);
    refuseGuardedTables(sql);
    TDDSet rows;
    OpenReportRows(rows, sql);
    // No row means there is no further value in that direction.
    if (rows.eof() || rows.fieldCount() == 0)
        return false;
    step->value = rows.field(0)->asString();
    step->name.clear();
    // The first of field+"ADI", field+"NAME" and "ADI" that exists gives the name; for ULKE these
    // are ULKEADI, ULKENAME and ADI. If none exists, the name stays empty.
    for (const QString& n :
         {field + QStringLiteral("ADI"), field + QStringLiteral("NAME"), QStringLiteral("ADI")})
        if (TField* f = rows.findField(n)) {
            step->name = f->asString();
            break;
        }
    return true;
}

QString TurkishDayName(const QDate& date)
{
    static const char* const names[] = {"Pazar",    "Pazartesi", "Salı",     "Çarşamba",
                                        "Perşembe", "Cuma",      "Cumartesi"};
    // dayOfWeek() runs from 1 (Monday) to 7 (Sunday); % 7 puts Sunday at 0, first in the list.
    return QString::fromUtf8(names[date.dayOfWeek() % 7]);
}
