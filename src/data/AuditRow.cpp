/*
 * Builds the texts and the SQL INSERT for one LOG row that records a post or a delete of a record.
 * PostAuditTexts and DeleteAuditContent turn a list of AuditField into a change text and a content
 * text, leaving out the field matched by isSecret. AuditInsertStatement then quotes those texts
 * together with the row's other values. Single quotes in the texts become spaces before they are
 * returned.
 */
#include "AuditRow.h"

#include "SqlLiterals.h"

namespace {

// The password never reaches the log, not even as a change entry.
bool isSecret(const AuditField& f)
{
    return f.name.compare(QLatin1String("SIFRESI"), Qt::CaseInsensitive) == 0;
}

} // namespace

std::optional<AuditTexts> PostAuditTexts(const QList<AuditField>& fields, bool inserted)
{
    // For an update, no LOG texts are made unless some non-blob field has an old text that differs
    // from its new text.
    if (!inserted) {
        bool any = false;
        for (const AuditField& f : fields)
            if (!f.blob && f.oldText != f.newText)
                any = true;
        if (!any)
            return std::nullopt;
    }
    AuditTexts t;
    t.change = QStringLiteral("BP : ");
    for (const AuditField& f : fields) {
        if (f.blob)
            continue;
        // An inserted record lists no changes, even for flagged fields, so each field shows only
        // its new text.
        const bool changed = !inserted && f.changed;
        const bool secret = isSecret(f);
        if (changed && !secret)
            t.change += f.name + QLatin1Char(':') + f.oldText + QStringLiteral("->") + f.newText +
                        QStringLiteral(" / ");
        if (secret)
            continue;
        // Example: a field "AD" changed from "x" to "y" gives "AD", then ten spaces, then ":
        // x\t--> y".
        QString line = f.name.leftJustified(12, QLatin1Char(' ')) + QLatin1Char(':');
        if (changed)
            line += QLatin1Char(' ') + f.oldText + QStringLiteral("\t-->");
        line += QLatin1Char(' ') + f.newText;
        // A line of 1000 characters or more is dropped whole, not shortened.
        if (line.length() < 1000)
            t.content += line + QLatin1Char('\r');
    }
    // The change text is cut to 100 characters only after all entries are added, so later fields
    // can be lost from it.
    t.change = t.change.left(100);
    t.change.replace(QLatin1Char('\''), QLatin1Char(' '));
    t.content.replace(QLatin1Char('\''), QLatin1Char(' '));
    return t;
}

// Lists every field except the secret one, blobs included, each with its new text.
QString DeleteAuditContent(const QList<AuditField>& fields)
{
    QString content;
    for (const AuditField& f : fields) {
        if (isSecret(f))
            continue;
        content += f.name.leftJustified(12, QLatin1Char(' ')) + QStringLiteral(": ") + f.newText +
                   QLatin1Char('\r');
    }
    content.replace(QLatin1Char('\''), QLatin1Char(' '));
    return content;
}

// The user, operation, table and record values are cut to 15, 25, 15 and 25 characters. The change
// and content texts are quoted as they are passed in. The date literal depends on the engine, and
// the time is written as "HH:mm:ss" text.
QString AuditInsertStatement(SqlEngine engine, const QDateTime& now, const QString& user,
                             const QString& operation, const QString& table, const QString& record,
                             const QString& change, const QString& content)
{
    return QStringLiteral(
               "INSERT INTO LOG (TARIH,SAAT,[USER],ISLEM,[TABLE],KAYITNO,DEGISIKLIK,ICERIK1) "
               "VALUES (") +
           SqlDateLiteral(engine, now) + QLatin1Char(',') +
           QuoteSql(now.time().toString(QStringLiteral("HH:mm:ss"))) + QLatin1Char(',') +
           QuoteSql(user.left(15)) + QLatin1Char(',') + QuoteSql(operation.left(25)) +
           QStringLiteral(", ") + QuoteSql(table.left(15)) + QLatin1Char(',') +
           QuoteSql(record.left(25)) + QLatin1Char(',') + QuoteSql(change) + QLatin1Char(',') +
           QuoteSql(content) + QLatin1Char(')');
}
