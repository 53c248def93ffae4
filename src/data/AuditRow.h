#pragma once

#include "SqlEngine.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

// The audit rows datasets write to LOG for posts and deletes.

// One data field of the audited record (calculated and looked-up fields are
// never part of it).
struct AuditField
{
    QString name;
    QString oldText;      // as read; empty for a new record
    QString newText;      // as it is now
    bool changed = false; // the value differs from the one read
    bool blob = false;    // raw binary: never compared nor shown by a post
};

struct AuditTexts
{
    QString change;
    QString content;
};

// The change and content texts of a post. Nothing for a changed record
// whose texts all read as before.
std::optional<AuditTexts> PostAuditTexts(const QList<AuditField>& fields, bool inserted);
// The content text of a delete.
QString DeleteAuditContent(const QList<AuditField>& fields);
// The INSERT of one LOG row; every value is cut to its column.
QString AuditInsertStatement(SqlEngine engine, const QDateTime& now, const QString& user,
                             const QString& operation, const QString& table, const QString& record,
                             const QString& change, const QString& content);
