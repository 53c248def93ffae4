/*
 * Checks a database name against one fixed pattern, compiled once.
 */
#include "DatabaseName.h"

#include <QRegularExpression>

bool IsPlainDatabaseName(const QString& name)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z][A-Za-z0-9_]{0,62}$"));
    return plain.match(name).hasMatch();
}
