#include "SqlDialect.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QVariant>

namespace {

// Pass-through dialect: the text goes to the engine as composed. Serves
// SQL Server, and the other engines until their translators exist.
class PassThroughDialect final : public SqlDialect
{
public:
    explicit PassThroughDialect(SqlEngine e) : m_engine(e) {}
    SqlEngine engine() const override { return m_engine; }
    QString translate(const QString& tsql) const override { return tsql; }
    bool installShims(QSqlDatabase&, QString*) const override { return true; }
    qint64 lastIdentity(QSqlDatabase& db, const QString&) const override
    {
        QSqlQuery q(db);
        if (m_engine == SqlEngine::MSSQL && q.exec(QStringLiteral("SELECT SCOPE_IDENTITY()")) &&
            q.next())
            return q.value(0).toLongLong();
        return -1;
    }

private:
    SqlEngine m_engine;
};

} // namespace

std::unique_ptr<SqlDialect> SqlDialect::create(SqlEngine engine)
{
    return std::make_unique<PassThroughDialect>(engine);
}
