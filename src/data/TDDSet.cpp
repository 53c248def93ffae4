/*
 * Reads a SELECT's result into a row store so the program can browse, edit and write back its
 * rows. open() picks a connection and runs the statement, either whole or in growing batches after
 * the last key read. It then builds fields from the result description and learns the posting
 * table's key, identity and not-null columns from the catalog. Navigation moves m_cur. edit() and
 * insert() copy the row into m_buffer beside m_oldRow, the row as read. post() turns the
 * difference into an INSERT or UPDATE that must change one row, followed by an audit row. Hooks
 * run around the steps, and a before-hook may stop its step by throwing DataSetAbort.
 */
#include "TDDSet.h"

#include "AuditRow.h"
#include "ColumnTypes.h"
#include "KeyNumbering.h"
#include "Logs.h"
#include "ParamScan.h"
#include "ReadOnlyQuery.h"
#include "SettingsStore.h"
#include "SqlLiterals.h"
#include "SqlTranslator.h"
#include "TDataSource.h"
#include "TFSDM.h"
#include "TOrvanixDB.h"
#include "TurkishOrder.h"
#include "TurkishText.h"
#include "UiServices.h"

#include <QRegularExpression>
#include <QScopedValueRollback>
#include <QSqlDriver>
#include <QSqlField>
#include <QSqlRecord>
#include <algorithm>

namespace {

// An option edited as a row (the settings list) is read anew by its next
// reader instead of the cached value.
void forgetSettingsEditedAsRows(const QString& table)
{
    // The name is compared without letter case, and the whole settings cache is dropped, not just
    // one option.
    if (table.compare(QLatin1String("CONFIG"), Qt::CaseInsensitive) == 0)
        ClearSettingsCache();
}

// Thrown by setCurrentValue when a value is set outside Edit or Insert.
const QString kNotEditing = QStringLiteral("Dataset not in edit or insert mode");

// On-demand reading: the first batch fills a grid's first screen with room
// to spare; later batches grow so that reading far costs few statements.
constexpr int kFirstBatch = 100;
// fetchMore doubles the batch from 100: 200, 400, 800, 1600, 3200, 6400. Every later batch stays
// at 6400.
constexpr int kLargestBatch = 6400;

// Maps a field's Qt type to the row store's column kind. A type not listed here, such as QDate, is
// stored as Other.
RowStore::Kind storeKindFor(QMetaType::Type t)
{
    switch (t) {
    case QMetaType::Int:
        return RowStore::Kind::Int;
    case QMetaType::LongLong:
        return RowStore::Kind::LongLong;
    case QMetaType::Double:
        return RowStore::Kind::Double;
    case QMetaType::Bool:
        return RowStore::Kind::Bool;
    case QMetaType::QDateTime:
        return RowStore::Kind::DateTime;
    case QMetaType::QString:
        return RowStore::Kind::Text;
    case QMetaType::QByteArray:
        return RowStore::Kind::Bytes;
    default:
        return RowStore::Kind::Other;
    }
}

// How a key read on demand is remembered among the posted ones.
QString keyText(const QVariant& v)
{
    // Kept as text, so an integer key 42 and a posted "42" fall on the same entry.
    return v.toString();
}

// A table name as the posting statements write it: the name part of
// TableNameFind without brackets and owner.
QString bareTableName(const QString& found)
{
    // Every opening asks: a scan, not a pattern compiled at each call.
    QString t = found.trimmed();
    // Cuts at the first blank, keeps what follows the last dot, then drops the brackets.
    // "dbo.[GUESTS] G" becomes "dbo.[GUESTS]", then "[GUESTS]", then "GUESTS".
    const auto ws = std::find_if(t.cbegin(), t.cend(), [](QChar c) { return c.isSpace(); });
    if (ws != t.cend())
        t.truncate(ws - t.cbegin());
    const int dot = t.lastIndexOf(QLatin1Char('.'));
    if (dot >= 0)
        t = t.mid(dot + 1);
    t.remove(QLatin1Char('['));
    t.remove(QLatin1Char(']'));
    return t;
}

QString bracket(const QString& name)
{
    return QLatin1Char('[') + name + QLatin1Char(']');
}

} // namespace

TDDSet::TDDSet(QObject* parent) : QObject(parent) {}

TDDSet::~TDDSet()
{
    // Set directly, with no stateChanged signal, because the object is being destroyed.
    m_state = State::Inactive;
}

void TDDSet::runHook(const Hook& h)
{
    // An unset hook is skipped. A hook's exception passes to the caller; the callers catch
    // DataSetAbort around most before-hooks and around onNewRecord.
    if (h)
        h(*this);
}

void TDDSet::setState(State s)
{
    // Emits only on a real change, so repeated calls with the same state do not refresh views.
    if (m_state == s)
        return;
    m_state = s;
    emit stateChanged();
}

void TDDSet::setParamValue(const QString& name, const QVariant& value)
{
    // Stored upper-cased, so paramValue finds the value whatever letter case the statement's
    // parameter uses.
    m_params.insert(name.toUpper(), value);
}

QVariant TDDSet::paramValue(const QString& name) const
{
    // An explicitly set value wins. Otherwise the master dataset's current field of the same name
    // is used, when the master source is enabled and its dataset is active. Failing both, the
    // result is an invalid QVariant, which runSelect binds as a NULL typed as string.
    const QString key = name.toUpper();
    if (m_params.contains(key))
        return m_params.value(key);
    if (m_masterSource && m_masterSource->enabled() && m_masterSource->dataSet()) {
        TDDSet* master = m_masterSource->dataSet();
        if (master->active())
            if (TField* f = master->findField(name))
                return f->value();
    }
    return QVariant();
}

void TDDSet::setMasterSource(TDataSource* source)
{
    // Every connection from the previous source to this dataset is dropped, so the old master no
    // longer triggers requeries.
    if (m_masterSource)
        disconnect(m_masterSource, nullptr, this, nullptr);
    m_masterSource = source;
    if (source) {
        connect(source, &TDataSource::scrolled, this, &TDDSet::onMasterChanged);
        connect(source, &TDataSource::linkChanged, this, &TDDSet::onMasterChanged);
    }
}

void TDDSet::onMasterChanged()
{
    if (!active() || !m_masterSource || !m_masterSource->enabled())
        return;
    // Only when a parameter's value really changed: a master that merely
    // repaints must not throw away the detail's edits.
    const QString sql = m_commandText;
    // m_usedParams holds the values bound at the last opening, since runSelect fills it. A requery
    // happens only when the master's values for these parameters have moved.
    const ParamScan scan = scanParameters(sql);
    bool differs = false;
    for (const QString& n : scan.names)
        if (m_usedParams.value(n.toUpper()) != paramValue(n))
            differs = true;
    if (!differs)
        return;
    // The edit is cancelled, not posted, because requery would otherwise post it through
    // checkBrowseMode.
    if (m_state == State::Edit || m_state == State::Insert)
        cancel();
    requery();
}

TOrvanixDB* TDDSet::defaultedConnection()
{
    // The connection is chosen once: the first call falls back to FSDM->DB and keeps it. With
    // neither, a box is shown and null is returned, which callers turn into a DataError.
    if (!m_connection) {
        if (FSDM && FSDM->DB) {
            m_connection = FSDM->DB;
        } else {
            UiServices::instance().messageBox(UiServices::BoxKind::Plain,
                                              QStringLiteral("FSDM.DB bulunamadı"));
        }
    }
    return m_connection;
}

QString TDDSet::composeSql() const
{
    return composeSelect(m_top, QString());
}

QString TDDSet::composeSelect(const QString& top, const QString& extraCondition) const
{
    // A name of up to 30 characters is bracketed as a table, so "GUESTS" gives "[GUESTS]". A
    // longer one goes into FROM exactly as written.
    const QString table = m_tableName.length() <= 30
                              ? QLatin1Char('[') + m_tableName + QLatin1Char(']')
                              : m_tableName;
    QString s = m_distinct ? QStringLiteral("SELECT DISTINCT ") : QStringLiteral("SELECT ");
    if (!top.isEmpty())
        s += QStringLiteral("TOP ") + top + QLatin1Char(' ');
    if (!m_columns.isEmpty())
        s += m_columns + QStringLiteral(" FROM ") + table;
    else
        s += QStringLiteral(" * FROM ") + table;
    // Each non-blank filter is parenthesised unless its FilterOption turns it off, and the extra
    // condition always joins. For example, filter "A=1" with user filter "B=2" gives " WHERE (
    // (A=1)  AND  (B=2) )".
    QStringList conds;
    auto add = [&](const QString& f, FilterOption off) {
        if (!f.trimmed().isEmpty() && !m_filterOptions.testFlag(off))
            conds << QStringLiteral(" (") + f + QStringLiteral(") ");
    };
    add(m_filter, foNotUseFilter);
    add(m_filterUser, foNotUseUserFilter);
    add(m_filterSube, foNotUseSubeFilter);
    if (!extraCondition.isEmpty())
        conds << QStringLiteral(" (") + extraCondition + QStringLiteral(") ");
    const QString list = conds.join(QStringLiteral(" AND "));
    if (!list.trimmed().isEmpty())
        s += QStringLiteral(" WHERE (") + list + QLatin1Char(')');
    if (!m_order.isEmpty()) {
        // Uses the connection the rows came from, else the assigned one, else FSDM's, so the ORDER
        // BY suits the engine that runs it.
        TOrvanixDB* db = m_openConnection ? m_openConnection.data() : m_connection.data();
        if (!db && FSDM)
            db = FSDM->DB;
        // A long table name is a statement of its own, which has no catalog.
        s += QStringLiteral(" ORDER BY ") +
             TurkishOrderClause(
                 db, m_tableName.length() <= 30 ? bareTableName(m_tableName) : QString(), m_order) +
             QLatin1Char(' ');
    }
    return s;
}

QString TDDSet::TableNameFind() const
{
    // An explicit table name wins. Otherwise this is the word after the first "FROM " in the
    // command text, in any case, up to the next blank. "SELECT * FROM [GUESTS] WHERE X=1" gives
    // "[GUESTS]", and text with no "FROM " gives an empty name.
    if (!m_tableName.isEmpty())
        return m_tableName;
    const int p = m_commandText.indexOf(QLatin1String("FROM "), 0, Qt::CaseInsensitive);
    if (p < 0)
        return QString();
    const QString rest = m_commandText.mid(p + 5, 1000);
    const int blank = rest.indexOf(QLatin1Char(' '));
    return blank < 0 ? rest : rest.left(blank);
}

bool TDDSet::bindAndExec(QSqlQuery& q, const QString& tsql, const QVariantList& values)
{
    // The open connection comes first, so execute() can point it at its own connection for one
    // call.
    TOrvanixDB* db = m_openConnection ? m_openConnection.data() : m_connection.data();
    return db->exec(q, tsql, values);
}

void TDDSet::open()
{
    // Opening an open dataset does nothing. A beforeOpen hook that throws DataSetAbort leaves the
    // dataset closed without an error.
    if (active())
        return;
    try {
        runHook(beforeOpen);
    } catch (const DataSetAbort&) {
        return;
    }
    TOrvanixDB* db = defaultedConnection();
    if (!db)
        throw DataError(QStringLiteral("FSDM.DB bulunamadı"));
    // An empty command text is composed from the table, columns, filters and order, and kept until
    // close clears it.
    if (m_commandText.isEmpty())
        m_commandText = composeSql();
    m_connectionLost = false;
    m_lastError.clear();
    QString openError;
    // The connection is opened before anything runs. A failure is recorded as a lost connection
    // and thrown with that flag set.
    if (!db->ensureOpen(&openError)) {
        m_lastError = openError;
        m_connectionLost = true;
        throw DataError(openError, QString(), true);
    }
    // Set before the select, because runSelect, describe and readColumns all read
    // m_openConnection.
    m_openConnection = db;
    // Reading on demand, the posted keys and the bound parameter values all belong to one opening
    // and start empty.
    m_moreRows = false;
    m_postedKeys.clear();
    m_usedParams.clear();

    QString key;
    bool descending = false;
    // Decided before the read, from the dataset's properties only.
    const bool onDemand = onDemandCandidate(&key, &descending);
    readOnlyWhenAsked(db, [&] {
        // Composing a statement may read the table catalog; done once the
        // select runs, that read would discard the rows PostgreSQL still
        // streams to the forward-only query.
        const QString described = descriptionKey();
        // On demand, the first statement is the dataset's own SELECT with TOP 100; otherwise the
        // command text runs as it is.
        const QString select =
            onDemand ? composeSelect(QString::number(kFirstBatch), QString()) : m_commandText;
        QSqlQuery q(db->database());
        q.setForwardOnly(true);
        runSelect(q, select);
        readColumns(q, described);
        const int read = readRows(q);
        // Reset at each opening so the table's keys and identities are learned again. A
        // forward-only opening leaves this to edit, insert or delete.
        m_tableInfoKnown = false;
        if (!m_forwardOnly)
            learnTableInfo();
        // A full first batch may have more rows behind it. Continuing with "key > last value"
        // gives each row once only when the order column is the table's single key column. For
        // example, with key ID and 100 rows read, the next batch starts after the 100th row's ID.
        if (onDemand && read >= kFirstBatch) {
            const TField* keyField = findField(key);
            if (keyField && m_keyFields == QStringList{key.toUpper()}) {
                m_moreRows = true;
                m_fetchKey = key;
                m_fetchDescending = descending;
                m_fetchKeyColumn = keyField->m_column;
                m_fetchAfter = m_rows.value(read - 1, m_fetchKeyColumn);
                m_fetchBatch = kFirstBatch;
            } else {
                // The order is not by the table's key: only the statement
                // read whole gives every row once.
                m_rows.clearRows();
                QSqlQuery all(db->database());
                all.setForwardOnly(true);
                runSelect(all, m_commandText);
                readRows(all);
            }
        }
    });
    // The state is set directly, then views are told: rowsReset, stateChanged, afterOpen,
    // afterScroll only when there is a row, and then scrolled.
    m_cur = m_rows.isEmpty() ? -1 : 0;
    m_bof = true;
    m_eof = m_rows.isEmpty();
    m_state = State::Browse;
    emit rowsReset();
    emit stateChanged();
    runHook(afterOpen);
    if (m_cur >= 0)
        runHook(afterScroll);
    emit scrolled();
}

QString TDDSet::descriptionKey() const
{
    // The dataset's own whole-table SELECT is cached under one key, "SELECT * FROM [T]", whatever
    // its filters and order, because they do not change the columns.
    if (m_columns.isEmpty() && !m_tableName.isEmpty() && m_tableName.length() <= 30 &&
        m_commandText == composeSql())
        return QStringLiteral("SELECT * FROM [") + m_tableName + QLatin1Char(']');
    return m_commandText;
}

std::shared_ptr<ResultDescription> TDDSet::describe(const QSqlQuery& q) const
{
    TOrvanixDB* db = m_openConnection;
    const SqlEngine engine = db->engine();
    const QSqlRecord rec = q.record();
    const int ncols = rec.count();
    auto d = std::make_shared<ResultDescription>();
    d->shape = readResultShape(q);
    d->columns.reserve(ncols);
    for (int i = 0; i < ncols; ++i) {
        ColumnInfo c;
        c.name = rec.fieldName(i);
        // PostgreSQL gives unquoted names in lower case. Upper-casing them matches the upper-case
        // names that the key and identity lists are compared with.
        if (engine == SqlEngine::PostgreSQL)
            c.name = c.name.toUpper();
        // The type the engine declares is preferred; only when the dialect gives none is the type
        // derived from the Qt field.
        const QString declared = db->dialect().declaredType(q, i);
        const DeclaredType t =
            declared.isEmpty() ? fromQtField(rec.field(i), engine) : fromDeclaredType(declared);
        c.type = t.type;
        c.size = t.size;
        c.memo = t.memo;
        c.autoIncrement = rec.field(i).isAutoValue();
        d->columns << c;
    }
    return d;
}

void TDDSet::readColumns(const QSqlQuery& q, const QString& statement)
{
    TOrvanixDB* db = m_openConnection;
    // A kept description is reused only while hasResultShape confirms the query still has that
    // shape.
    std::shared_ptr<ResultDescription> d = db->resultDescription(statement);
    if (!d || !hasResultShape(q, d->shape)) {
        d = describe(q);
        // Without the engine's own shape of the result a kept description
        // could not be told from a changed table: such a result is
        // described at every opening.
        if (d->shape.known)
            db->keepResultDescription(statement, d);
    }
    m_description = d;
    m_columnsInfo = d->columns;
    const int ncols = int(m_columnsInfo.size());
    QVector<RowStore::Kind> kinds(ncols, RowStore::Kind::None);

    // Fields: the declared ones, else one per column.
    clearDynamicFields();
    // When declared fields exist, the result's columns are matched to them by name without case,
    // and a field with no column ends the opening. Columns without a field keep kind None, so
    // declared fields A and C over columns A, B, C give kinds [A, None, C].
    bool anyPersistent = false;
    for (TField* f : std::as_const(m_fields))
        anyPersistent |= f->m_persistent;
    if (anyPersistent) {
        for (TField* f : std::as_const(m_fields)) {
            f->m_column = -1;
            for (int i = 0; i < ncols; ++i)
                if (m_columnsInfo[i].name.compare(f->m_name, Qt::CaseInsensitive) == 0) {
                    f->m_column = i;
                    break;
                }
            if (f->m_column < 0) {
                // Cleared so the failed opening keeps no connection.
                m_openConnection = nullptr;
                throw DataError(
                    QStringLiteral("%1: Field '%2' not found").arg(objectName(), f->m_name));
            }
            // A field is memo only when it is a string field over a memo column.
            f->m_memo = f->m_type == QMetaType::QString && m_columnsInfo[f->m_column].memo;
            kinds[f->m_column] = storeKindFor(f->m_type);
        }
    } else {
        makeColumnFields(kinds);
    }
    // Lookup fields come after the column fields, and indexes are renumbered over the whole list.
    addLookupFields();
    for (int i = 0; i < m_fields.size(); ++i)
        m_fields[i]->m_index = i;

    // The row store takes the new column kinds and starts with no rows.
    m_rows.reset(kinds);
}

void TDDSet::makeColumnFields(QVector<RowStore::Kind>& kinds)
{
    const int ncols = int(m_columnsInfo.size());
    // Spare fields from the last close are reused only when they came from this same description
    // object and match its column count; otherwise they are deleted.
    if (m_spareDescription != m_description || m_spareFields.size() != ncols)
        deleteSpareFields();
    // The same description means the same names and types: a field set
    // aside at closing is put back as a new one would be made.
    const bool reuse = !m_spareFields.isEmpty();
    for (int i = 0; i < ncols; ++i) {
        const ColumnInfo& c = m_columnsInfo[i];
        TField* f;
        if (reuse) {
            f = m_spareFields[i];
            // Reset to a new field's defaults. learnTableInfo may mark the field required again.
            f->m_label.clear();
            f->m_required = false;
            f->m_visible = true;
            f->m_readOnly = false;
        } else {
            f = new TField(this, c.name, c.type, c.size);
        }
        f->m_column = i;
        f->m_memo = c.memo;
        f->m_autoIncrement = c.autoIncrement;
        f->m_index = int(m_fields.size());
        m_fields << f;
        kinds[i] = storeKindFor(c.type);
    }
    m_spareFields.clear();
    m_spareDescription.reset();
}

void TDDSet::addLookupField(const QString& name, const QString& keyField,
                            const QString& lookupTable, const QString& lookupKeyField,
                            const QString& resultField, const QString& displayLabel)
{
    // Lookups can be declared only while the dataset is closed; their fields are made at the next
    // open.
    if (active())
        throw KjxError(QStringLiteral("Cannot perform this operation on an open dataset"));
    m_lookupDefs << LookupDef{name,           keyField,    lookupTable,
                              lookupKeyField, resultField, displayLabel};
}

void TDDSet::addLookupFields()
{
    for (const LookupDef& d : std::as_const(m_lookupDefs)) {
        // A name already used by a column or a declared field keeps that field, and no lookup is
        // added.
        if (findField(d.name))
            continue;
        auto* f = new TField(this, d.name, QMetaType::QString);
        f->m_keyFields = d.keyField;
        f->m_lookupTable = d.table;
        f->m_lookupKeyFields = d.lookupKey;
        f->m_lookupResultField = d.result;
        f->m_label = d.label;
        // Read-only, because the value comes from the lookup table, not from the row.
        f->m_readOnly = true;
        m_fields << f;
    }
}

QVariant TDDSet::lookupValue(const TField* f, int row) const
{
    // Row -1 reads the key through cell, so a key being edited shows its new lookup value.
    const TField* key = findField(f->m_keyFields);
    if (!key || key->m_column < 0)
        return QVariant();
    const QVariant k = row < 0 ? cell(key->m_column) : m_rows.value(row, key->m_column);
    if (k.isNull())
        return QVariant();
    if (!f->m_lookupRead) {
        // The whole lookup table once per open, as a grid asks for one
        // value after another.
        f->m_lookupRead = true;
        TOrvanixDB* db = m_openConnection ? m_openConnection.data() : m_connection.data();
        if (!db)
            return QVariant();
        QSqlQuery q = db->newQuery();
        const QString sql = QStringLiteral("SELECT ") + f->m_lookupKeyFields + QLatin1Char(',') +
                            f->m_lookupResultField + QStringLiteral(" FROM ") + f->m_lookupTable;
        // A failed statement leaves the map empty. Because m_lookupRead is already set, the read
        // is not retried in this opening, and every value reads as invalid.
        if (db->exec(q, sql)) {
            while (q.next()) {
                const QString id = TField::textOf(q.value(0), key->m_type);
                // On duplicate keys the first row wins. Keys are compared as text in the key
                // field's type.
                if (!f->m_lookupValues.contains(id))
                    f->m_lookupValues.insert(id, q.value(1));
            }
        }
        q.finish();
    }
    return f->m_lookupValues.value(TField::textOf(k, key->m_type));
}

int TDDSet::readRows(QSqlQuery& q)
{
    // The kept-aside count taken before staging tells, after the commit, whether new values were
    // kept aside, which triggers the unreadable-date report.
    const int asideBefore = m_rows.keptAsideCount();
    int read = 0;
    while (q.next()) {
        stageRow(q);
        ++read;
    }
    // Finished so the connection is free for the next statement.
    q.finish();
    commitStagedRows(asideBefore);
    emit rowsRead(read);
    return read;
}

void TDDSet::stageRow(const QSqlQuery& q)
{
    m_rows.appendRead([&q](int column) { return q.isNull(column); },
                      [&q](int column) { return q.value(column); });
}

void TDDSet::commitStagedRows(int asideBefore)
{
    const int first = m_rows.size();
    m_rows.commitStaged();
    if (m_rows.keptAsideCount() != asideBefore)
        reportUnreadableDates(first);
}

void TDDSet::readOnlyWhenAsked(TOrvanixDB* db, const std::function<void()>& read)
{
    // Without read-only mode, the read just runs. With it, the translated statement must be a
    // single query, the engine's read-only mode wraps the read, and the mode ends on every path.
    // An error the engine marks as a read-only refusal is thrown again with the refusal text in
    // front.
    if (!m_onlyReads) {
        read();
        return;
    }
    // Checked as the engine receives it, after the dialect's translation.
    if (!IsSingleQuery(db->translate(m_commandText), db->engine())) {
        m_lastError = ReadOnlyRefusal(m_commandText);
        throw DataError(m_lastError);
    }
    QString error;
    if (!db->beginReadOnly(&error)) {
        m_lastError = ReadOnlyRefusalText() + QStringLiteral(" : ") + error;
        throw DataError(m_lastError);
    }
    // The rows are read to their end inside: a driver reading them on
    // demand would otherwise meet the mode's end half way.
    try {
        read();
    } catch (const DataError& e) {
        db->endReadOnly();
        if (!db->isReadOnlyRefusal(e.nativeCode(), e.text()))
            throw;
        m_lastError = ReadOnlyRefusalText() + QStringLiteral(" : ") + e.text();
        throw DataError(m_lastError, e.nativeCode(), e.connectionLost());
    } catch (...) {
        db->endReadOnly();
        throw;
    }
    db->endReadOnly();
}

void TDDSet::runSelect(QSqlQuery& q, const QString& tsql, const QVariantList& extra)
{
    TOrvanixDB* db = m_openConnection;
    // The dataset's own limit stands in for the connection's for this one
    // statement.
    const int savedTimeout = db->commandTimeout();
    if (m_commandTimeout > 0)
        db->setCommandTimeout(m_commandTimeout);
    bool ok;
    // Parameters are scanned only when m_paramCheck is set; otherwise the statement runs as
    // written.
    const ParamScan scan = m_paramCheck ? scanParameters(tsql) : ParamScan();
    if (!scan.names.isEmpty() || !extra.isEmpty()) {
        // Every batch of one opening binds the values the first one used.
        QVariantList values;
        for (const QString& n : scan.names) {
            const QString up = n.toUpper();
            // The first batch of an opening records each value and later batches reuse it, because
            // m_usedParams is cleared only at open.
            if (!m_usedParams.contains(up))
                m_usedParams.insert(up, paramValue(n));
            const QVariant v = m_usedParams.value(up);
            // An unset parameter binds as a NULL typed as string.
            values << (v.isValid() ? v : QVariant(QMetaType(QMetaType::QString)));
        }
        // Extra values go after the named ones, because the batch key's "?" is the last condition
        // composeSelect writes.
        values << extra;
        // With no named parameters, the statement is bound as written; its only placeholders are
        // the extra ones.
        ok = bindAndExec(q, scan.names.isEmpty() ? tsql : scan.sql, values);
    } else {
        ok = db->exec(q, tsql);
    }
    // Only the limit to use next is restored here; the connection sets it
    // before its next statement, so nothing touches a connection that may
    // just have been lost before the error is judged.
    db->setCommandTimeout(savedTimeout);
    if (!ok) {
        const QSqlError err = q.lastError();
        m_lastError = db->errorText(err);
        m_connectionLost = db->isConnectionLost(err);
        throw DataError(m_lastError, err.nativeErrorCode(), m_connectionLost);
    }
}

bool TDDSet::onDemandCandidate(QString* keyColumn, bool* descending) const
{
    // Only the dataset's own SELECT of one table, whole (no TOP, no
    // DISTINCT), in the order of one column: the batches are that SELECT
    // with one more condition.
    if (m_forwardOnly || m_distinct || !m_top.isEmpty() || m_tableName.isEmpty() ||
        m_tableName.length() > 30 || m_commandText != composeSql())
        return false;
    // Matches one column, bracketed or not, with an optional ASC or DESC. "[GUESTID] DESC" gives
    // key GUESTID, descending. "NAME, ID" does not match, so the statement is read whole.
    static const QRegularExpression order(
        QStringLiteral("^\\s*\\[?([A-Za-z_][A-Za-z0-9_]*)\\]?(?:\\s+(ASC|DESC))?\\s*$"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = order.match(m_order);
    if (!m.hasMatch())
        return false;
    *keyColumn = m.captured(1);
    *descending = m.captured(2).compare(QLatin1String("DESC"), Qt::CaseInsensitive) == 0;
    return true;
}

int TDDSet::fetchRows(int limit)
{
    // Whoever is told of the rows read may ask for more (a view's
    // fetchMore); they come after this batch is in.
    if (!m_moreRows || !m_openConnection || m_fetching)
        return 0;
    // The guard is reset even when a statement throws.
    const QScopedValueRollback<bool> fetching(m_fetching, true);
    const TField* keyField = nullptr;
    // The key field is found by its column. If none remains, reading on demand stops.
    for (const TField* f : std::as_const(m_fields))
        if (f->m_column == m_fetchKeyColumn)
            keyField = f;
    if (!keyField) {
        m_moreRows = false;
        return 0;
    }
    // The next batch follows the last key read: "[ID] > ?" ascending or "[ID] < ?" descending. It
    // has TOP limit, or no TOP when limit is 0, as fetchAll asks.
    const QString after =
        bracket(m_fetchKey) + (m_fetchDescending ? QStringLiteral(" < ?") : QStringLiteral(" > ?"));
    QSqlQuery q(m_openConnection->database());
    q.setForwardOnly(true);
    runSelect(q, composeSelect(limit > 0 ? QString::number(limit) : QString(), after),
              {bindableValue(keyField, m_fetchAfter)});
    const int asideBefore = m_rows.keptAsideCount();
    int read = 0;
    while (q.next()) {
        stageRow(q);
        ++read;
        // Each row read moves m_fetchAfter, including a dropped one, so the next batch starts
        // after it.
        const int staged = m_rows.stagedCount() - 1;
        m_fetchAfter = m_rows.stagedValue(staged, m_fetchKeyColumn);
        // Already here: posted through this dataset since it was opened.
        if (!m_postedKeys.isEmpty() && m_postedKeys.contains(keyText(m_fetchAfter)))
            m_rows.dropStaged(staged);
    }
    q.finish();
    emit rowsRead(read);
    // A short batch or a fetchAll means the table has been read to its end, so the posted keys are
    // no longer needed.
    if (limit <= 0 || read < limit) {
        m_moreRows = false;
        m_postedKeys.clear();
    }
    const int first = m_rows.size();
    const int count = m_rows.stagedCount();
    // Views are told of rows first through first+count-1 around the commit. With 200 rows held and
    // 150 staged, that is rows 200 to 349.
    if (count > 0) {
        emit rowsAboutToBeFetched(first, first + count - 1);
        commitStagedRows(asideBefore);
        emit rowsFetched(first, first + count - 1);
    }
    return count;
}

void TDDSet::fetchMore()
{
    // Each call doubles the batch, up to 6400.
    m_fetchBatch = std::min(m_fetchBatch * 2, kLargestBatch);
    fetchRows(m_fetchBatch);
}

void TDDSet::fetchAll()
{
    fetchRows(0);
}

bool TDDSet::ensureFetched(int rows)
{
    // Stops when enough rows are held or nothing is left to read. Returns true only when the count
    // reached rows, so ensureFetched(m_cur + 2) asks whether a next row exists.
    while (m_rows.size() < rows && m_moreRows)
        fetchMore();
    return m_rows.size() >= rows;
}

// Every unread row is read first. On a dataset read on demand, the rest of the statement runs
// without TOP.
int TDDSet::recordCount() const
{
    // Static-cursor semantics: the count of every row, so whatever is
    // still unread is read now.
    const_cast<TDDSet*>(this)->fetchAll();
    return m_rows.size();
}

// When no rows are held but more remain unread, one more batch is read before answering.
bool TDDSet::isEmpty() const
{
    // Rows read may all have been deleted while others are still unread.
    if (m_rows.isEmpty())
        const_cast<TDDSet*>(this)->ensureFetched(1);
    return m_rows.isEmpty();
}

QVariant TDDSet::cell(int column) const
{
    // The edit buffer wins while editing. In browse mode it is empty and the stored row answers.
    if (m_cur < 0 || column < 0)
        return QVariant();
    if (!m_buffer.isEmpty())
        return m_buffer.value(column);
    return m_rows.value(m_cur, column);
}

void TDDSet::reportUnreadableDates(int firstRow)
{
    // For each DateTime column, unreadable values in the new rows are counted. A column/value pair
    // is logged only the first time m_reportedDates sees it, and a log line quotes at most 10 new
    // values. For example, 12 unreadable rows holding 3 new distinct values give a count of 12 and
    // 3 quoted values.
    for (int column = 0; column < m_rows.columnCount(); ++column) {
        if (m_rows.kind(column) != RowStore::Kind::DateTime || column >= m_columnsInfo.size())
            continue;
        QStringList fresh;
        int count = 0;
        for (int row = firstRow; row < m_rows.size(); ++row) {
            const QVariant v = m_rows.value(row, column);
            if (!isUnreadableDate(v, ReadKind::DateTime))
                continue;
            ++count;
            const QString key = m_columnsInfo[column].name + QLatin1Char('\n') + v.toString();
            if (m_reportedDates.contains(key))
                continue;
            m_reportedDates.insert(key);
            if (fresh.size() < 10)
                fresh << QLatin1Char('\'') + v.toString() + QLatin1Char('\'');
        }
        if (fresh.isEmpty())
            continue;
        WriteErrorLog(QStringLiteral("%1.%2: %3 kayıtta tarih okunamadı (%4); değer kayıtlı "
                                     "metniyle gösteriliyor.")
                          .arg(TableNameFind(), m_columnsInfo[column].name)
                          .arg(count)
                          .arg(fresh.join(QStringLiteral(", "))));
    }
}

void TDDSet::learnTableInfo()
{
    // Learned once per opening, because open resets m_tableInfoKnown.
    if (m_tableInfoKnown || !m_openConnection)
        return;
    m_tableInfoKnown = true;
    m_postTable = bareTableName(TableNameFind());
    ResultDescription* d = m_description.get();
    // An earlier opening that shares this description and posts to the same table has already read
    // the catalog, so its lists are copied.
    if (d && d->tableKnown && d->postTable == m_postTable) {
        m_tableColumns = d->tableColumns;
        m_keyFields = d->keyColumns;
        m_identityColumns = d->identityColumns;
        m_notNullColumns = d->notNullColumns;
    } else {
        // Read from the catalog, then stored in the description for the next opening that shares
        // it.
        readTableInfo();
        if (d) {
            d->tableKnown = true;
            d->postTable = m_postTable;
            d->tableColumns = m_tableColumns;
            d->keyColumns = m_keyFields;
            d->identityColumns = m_identityColumns;
            d->notNullColumns = m_notNullColumns;
        }
    }
    for (TField* f : std::as_const(m_fields)) {
        const QString up = f->m_name.toUpper();
        // Also for a form's plain integer declaration of the column: the
        // database numbers it, whatever the form says.
        if (m_identityColumns.contains(up))
            f->m_autoIncrement = true;
        // Not-null columns become required, except identity columns, which the database fills, and
        // declared fields, whose own settings stand.
        if (m_notNullColumns.contains(up) && !m_identityColumns.contains(up) && !f->m_persistent)
            f->m_required = true;
    }
}

void TDDSet::readTableInfo()
{
    m_keyFields.clear();
    m_identityColumns.clear();
    m_tableColumns.clear();
    m_notNullColumns.clear();
    TOrvanixDB* db = m_openConnection;
    // Without a table, when no FROM is found, the lists stay empty and nothing can be posted.
    if (m_postTable.isEmpty())
        return;
    TableInfo info = db->tableInfo(m_postTable);
    // Another workstation may have added a column since the catalog was
    // read (the runtime designer does): a column of the result the cached
    // catalog lacks asks again, or its values would be left out of every
    // write. A result of the whole table names its columns in the
    // catalog's order, so the position is tried before the search.
    bool stale = false;
    // Example: result columns ID, NAME, NEWCOL against a cached catalog of ID, NAME. NEWCOL is
    // neither at its position nor anywhere in the list, so the cache is dropped and read again.
    for (qsizetype at = 0; info.known && !stale && at < m_columnsInfo.size(); ++at) {
        const QString& name = m_columnsInfo[at].name;
        stale = name.compare(info.columns.value(at), Qt::CaseInsensitive) != 0 &&
                !info.columns.contains(name, Qt::CaseInsensitive);
    }
    if (stale) {
        db->forgetTableInfo(m_postTable);
        info = db->tableInfo(m_postTable);
    }
    m_tableColumns = info.columns;
    m_keyFields = info.keyColumns;
    m_identityColumns = info.identityColumns;
    m_notNullColumns = info.notNullColumns;
    // The driver marks auto-value columns of a result where the catalog
    // does not tell identities (ODBC).
    for (const ColumnInfo& c : std::as_const(m_columnsInfo))
        if (c.autoIncrement && !m_identityColumns.contains(c.name.toUpper()))
            m_identityColumns << c.name.toUpper();
}

void TDDSet::clearDynamicFields(bool keep)
{
    // Declared fields stay. With keep, column fields that are not lookups are set aside for reuse
    // at the next open; all others are deleted.
    QList<TField*> persistent, spare;
    for (TField* f : std::as_const(m_fields)) {
        if (f->m_persistent)
            persistent << f;
        else if (keep && !f->isLookup() && f->m_column >= 0)
            spare << f;
        else
            delete f;
    }
    m_fields = persistent;
    // The spares are replaced only when new ones were set aside.
    if (keep && !spare.isEmpty()) {
        deleteSpareFields();
        m_spareFields = spare;
        m_spareDescription = m_description;
    }
}

void TDDSet::deleteSpareFields()
{
    qDeleteAll(m_spareFields);
    m_spareFields.clear();
    m_spareDescription.reset();
}

void TDDSet::close()
{
    if (!active())
        return;
    // A beforeClose hook that throws DataSetAbort keeps the dataset open.
    try {
        runHook(beforeClose);
    } catch (const DataSetAbort&) {
        return;
    }
    // A pending edit is cancelled, not posted.
    if (m_state == State::Edit || m_state == State::Insert)
        cancel();
    m_rows.clear();
    m_buffer.clear();
    m_oldRow.clear();
    m_moreRows = false;
    m_postedKeys.clear();
    m_fetchAfter = QVariant();
    m_cur = -1;
    m_bof = m_eof = true;
    m_modified = false;
    // Column fields are kept aside with the description, so reopening the same statement reuses
    // them.
    clearDynamicFields(true);
    m_description.reset();
    m_openConnection = nullptr;
    m_state = State::Inactive;
    // The command text is cleared unless m_notClrCT is set or a requery keeps it, so the next open
    // composes it again from the properties.
    if (!m_notClrCT && !m_keepCommandText)
        m_commandText.clear();
    emit rowsReset();
    emit stateChanged();
    runHook(afterClose);
    emit scrolled();
}

void TDDSet::requery()
{
    if (!active()) {
        open();
        return;
    }
    // A pending edit is posted first, and a failing post stops the requery.
    checkBrowseMode();
    QVariantList key;
    const QStringList keys = m_keyFields;
    // The current row's key values are kept so the same record can be found after reopening.
    if (m_cur >= 0)
        for (const QString& k : keys)
            if (TField* f = findField(k))
                key << f->value();
    m_keepCommandText = true;
    try {
        close();
    } catch (...) {
        // The flag is reset on every path; otherwise a later close would keep the command text.
        m_keepCommandText = false;
        throw;
    }
    m_keepCommandText = false;
    open();
    // Only a complete key is searched for, row by row, reading batches as needed. Without a match
    // the dataset stays on its first row.
    if (!key.isEmpty() && key.size() == keys.size()) {
        // Read on demand, the record may lie beyond the rows read so far.
        for (int r = 0; ensureFetched(r + 1); ++r) {
            bool same = true;
            for (int i = 0; i < keys.size() && same; ++i) {
                TField* f = findField(keys[i]);
                same = f && m_rows.value(r, f->m_column) == key[i];
            }
            if (same) {
                scrollTo(r);
                break;
            }
        }
    }
}

// Runs the command text as a command on a connection and reads no rows. Parameter values are taken
// again at each call.
void TDDSet::execute()
{
    TOrvanixDB* db = defaultedConnection();
    if (!db)
        throw DataError(QStringLiteral("FSDM.DB bulunamadı"));
    QString openError;
    if (!db->ensureOpen(&openError))
        throw DataError(openError, QString(), true);
    QSqlQuery q(db->database());
    bool ok;
    const ParamScan scan = m_paramCheck ? scanParameters(m_commandText) : ParamScan();
    if (!scan.names.isEmpty()) {
        QVariantList values;
        for (const QString& n : scan.names) {
            const QVariant v = paramValue(n);
            values << (v.isValid() ? v : QVariant(QMetaType(QMetaType::QString)));
        }
        // m_openConnection points at db for this one call, because bindAndExec uses it, and is put
        // back afterwards.
        TOrvanixDB* keep = m_openConnection;
        m_openConnection = db;
        ok = bindAndExec(q, scan.sql, values);
        m_openConnection = keep;
    } else {
        ok = db->exec(q, m_commandText);
    }
    if (!ok) {
        const QSqlError err = q.lastError();
        m_lastError = db->errorText(err);
        m_connectionLost = db->isConnectionLost(err);
        throw DataError(m_lastError, err.nativeErrorCode(), m_connectionLost);
    }
    q.finish();
}

// --- navigation -----------------------------------------------------------

bool TDDSet::scrollTo(int row)
{
    // For a row out of range or the current row, nothing happens and false is returned.
    if (row < 0 || row >= m_rows.size() || row == m_cur)
        return false;
    // Moving posts a pending edit first. If the post throws, the current row stays where it was.
    checkBrowseMode();
    runHook(beforeScroll);
    m_cur = row;
    runHook(afterScroll);
    emit scrolled();
    emit dataChanged(nullptr);
    return true;
}

void TDDSet::first()
{
    if (!active())
        return;
    scrollTo(0);
    // bof is set even when row 0 was already current and scrollTo did nothing.
    m_bof = true;
    m_eof = m_rows.isEmpty();
}

void TDDSet::last()
{
    if (!active())
        return;
    checkBrowseMode();
    // The last row is known only once every row has been read.
    fetchAll();
    scrollTo(int(m_rows.size()) - 1);
    m_eof = true;
    m_bof = m_rows.isEmpty();
}

void TDDSet::next()
{
    if (!active())
        return;
    if (m_state != State::Browse)
        checkBrowseMode();
    // A next row exists when m_cur + 2 rows are held. On index 4 of 5 rows, ensureFetched(6) fails
    // and only eof is set.
    if (ensureFetched(m_cur + 2)) {
        scrollTo(m_cur + 1);
        m_bof = false;
        m_eof = false;
    } else {
        m_eof = true;
    }
}

void TDDSet::prior()
{
    if (!active())
        return;
    if (m_state != State::Browse)
        checkBrowseMode();
    if (m_cur > 0) {
        scrollTo(m_cur - 1);
        m_bof = false;
        m_eof = false;
    } else {
        m_bof = true;
    }
}

bool TDDSet::setRecNo(int recNo)
{
    // recNo counts from 1, and rows are read until that record exists.
    if (!active() || recNo < 1 || !ensureFetched(recNo))
        return false;
    if (recNo - 1 != m_cur)
        scrollTo(recNo - 1);
    m_bof = m_eof = false;
    return m_cur == recNo - 1;
}

bool TDDSet::locate(const QString& fieldName, const QVariant& value, TLocateOptions options)
{
    TField* f = findField(fieldName);
    if (!f || !active())
        return false;
    // Values are compared as text in the field's type. Case-insensitive runs both sides through
    // TurkishUpper; partial means a prefix match.
    const bool anyCase = options.testFlag(loCaseInsensitive);
    const bool partial = options.testFlag(loPartialKey);
    auto folded = [anyCase](const QString& text) { return anyCase ? TurkishUpper(text) : text; };
    const QString want = folded(TField::textOf(value, f->m_type));
    // Reads on until the row is found, when rows are read on demand.
    for (int r = 0; ensureFetched(r + 1); ++r) {
        const QString have = folded(TField::textOf(m_rows.value(r, f->m_column), f->m_type));
        if (partial ? have.startsWith(want) : have == want) {
            setRecNo(r + 1);
            return true;
        }
    }
    return false;
}

// --- fields ---------------------------------------------------------------

TField* TDDSet::field(int i) const
{
    // Returns null for an index out of range.
    return i >= 0 && i < m_fields.size() ? m_fields[i] : nullptr;
}

TField* TDDSet::findField(const QString& name) const
{
    // Returns the first field of that name in any letter case; lookup fields come after the
    // declared or column fields.
    for (TField* f : m_fields)
        if (f->m_name.compare(name, Qt::CaseInsensitive) == 0)
            return f;
    return nullptr;
}

TField* TDDSet::fieldByName(const QString& name) const
{
    TField* f = findField(name);
    // Unlike findField, a missing name throws.
    if (!f)
        throw KjxError(QStringLiteral("%1: Field '%2' not found").arg(objectName(), name));
    return f;
}

TField* TDDSet::addPersistentField(const QString& name, QMetaType::Type type, int size)
{
    if (active())
        throw KjxError(QStringLiteral("Cannot perform this operation on an open dataset"));
    // An existing field of that name is returned as it is, with its type and size unchanged.
    if (TField* old = findField(name))
        return old;
    // Column and spare fields are removed, because once a field is declared, an opening uses only
    // the declared ones.
    clearDynamicFields();
    deleteSpareFields();
    auto* f = new TField(this, name, type, size);
    f->m_persistent = true;
    f->m_index = int(m_fields.size());
    m_fields << f;
    return f;
}

QVariant TDDSet::rowValue(int row, int fieldIndex) const
{
    if (row < 0 || row >= m_rows.size() || fieldIndex < 0 || fieldIndex >= m_fields.size())
        return QVariant();
    // A lookup on the row being edited reads its key from the edit buffer, passed as row -1.
    if (m_fields[fieldIndex]->isLookup())
        return lookupValue(m_fields[fieldIndex], row == m_cur && !m_buffer.isEmpty() ? -1 : row);
    const int column = m_fields[fieldIndex]->m_column;
    if (row == m_cur && !m_buffer.isEmpty())
        return m_buffer.value(column);
    return m_rows.value(row, column);
}

QVariant TDDSet::currentValue(const TField* f) const
{
    // A current row past the end reads as invalid.
    if (m_cur >= m_rows.size())
        return QVariant();
    if (f->isLookup())
        return m_cur < 0 ? QVariant() : lookupValue(f, -1);
    return cell(f->m_column);
}

QVariant TDDSet::oldValueOf(const TField* f) const
{
    // While inserting there is no old value. While editing it is the value as read, and in browse
    // mode it is the current value.
    if (m_state == State::Insert)
        return QVariant();
    if (m_state == State::Edit)
        return f->m_column < m_oldRow.size() ? m_oldRow[f->m_column] : QVariant();
    return currentValue(f);
}

void TDDSet::setCurrentValue(TField* f, const QVariant& v)
{
    if (m_state != State::Edit && m_state != State::Insert)
        throw KjxError(kNotEditing);
    if (f->m_readOnly)
        throw KjxError(QStringLiteral("Field '%1' cannot be modified").arg(f->displayLabel()));
    bool ok = true;
    // The value is converted to the field's type first. A failed conversion throws with the text
    // and the field's label.
    const QVariant c = TField::convert(v, f->m_type, &ok);
    if (!ok)
        throw KjxError(QStringLiteral("'%1' is not a valid value for field '%2'")
                           .arg(v.toString(), f->displayLabel()));
    // With no current row or no column, the converted value is silently dropped.
    if (m_cur < 0 || f->m_column < 0)
        return;
    QVariant& cell = m_buffer[f->m_column];
    // The set is skipped only when both the value and its null-ness match.
    if (cell == c && cell.isNull() == c.isNull())
        return;
    cell = c;
    m_modified = true;
    emit dataChanged(f);
    emit rowChanged(m_cur);
}

// --- changes --------------------------------------------------------------

void TDDSet::checkGuard(UpdateKind kind) const
{
    // The guard answers with refusal text: empty means allowed, and anything else is thrown.
    if (!m_updateGuard)
        return;
    const QString refusal = m_updateGuard(kind);
    if (!refusal.isEmpty())
        throw KjxError(refusal);
}

// Asks what the modifying calls check, the right in m_allowed and the guard's consent, without
// throwing.
bool TDDSet::permits(UpdateKind kind) const
{
    return m_allowed.testFlag(kind) && (!m_updateGuard || m_updateGuard(kind).isEmpty());
}

bool TDDSet::fieldWritable(const TField* f) const
{
    if (!f || f->readOnly() || f->isLookup() || f->isAutoIncrement())
        return false;
    // A column outside the table's key is writable.
    if (!m_keyFields.contains(f->m_name.toUpper()))
        return true;
    // A stored record's key names it in the statements that change it and
    // in the rows of other tables that refer to it.
    if (m_state != State::Insert)
        return false;
    // While inserting, the key is writable unless it is the first field and key numbering fills
    // it.
    return !(f == m_fields.value(0) && keyNumberingApplies());
}

void TDDSet::checkBrowseMode()
{
    // A change first posts any pending edit, and a failing post throws to the caller.
    if (m_state == State::Edit || m_state == State::Insert)
        post();
}

bool TDDSet::edit()
{
    if (m_state == State::Edit || m_state == State::Insert)
        return true;
    if (!active())
        throw KjxError(QStringLiteral("Cannot perform this operation on a closed dataset"));
    // Editing an empty dataset starts an insert instead.
    if (m_rows.isEmpty())
        return insert();
    // Without the modify right, edit returns false quietly, whereas the guard's refusal throws.
    if (!m_allowed.testFlag(ukModify))
        return false;
    checkGuard(ukModify);
    try {
        runHook(beforeEdit);
    } catch (const DataSetAbort&) {
        return false;
    }
    // post needs the key, identity and not-null lists, which a forward-only opening has not read
    // yet.
    learnTableInfo();
    // m_oldRow keeps the row as read, for the key condition and change detection; the buffer is
    // the copy being edited.
    m_oldRow = m_rows.values(m_cur);
    m_buffer = m_oldRow;
    m_modified = false;
    setState(State::Edit);
    runHook(afterEdit);
    return true;
}

bool TDDSet::insert()
{
    return insertAt(false);
}

bool TDDSet::append()
{
    return insertAt(true);
}

bool TDDSet::insertAt(bool atEnd)
{
    if (!active())
        throw KjxError(QStringLiteral("Cannot perform this operation on a closed dataset"));
    checkBrowseMode();
    if (!m_allowed.testFlag(ukInsert))
        return false;
    checkGuard(ukInsert);
    try {
        runHook(beforeInsert);
    } catch (const DataSetAbort&) {
        return false;
    }
    learnTableInfo();
    // The new row goes before the current one, or at the end when appending or when there is no
    // current row. With 5 rows and row 2 current, insert puts it at 2 and the old row 2 becomes 3.
    const int row = atEnd || m_cur < 0 ? int(m_rows.size()) : m_cur;
    emit rowAboutToBeInserted(row);
    m_rows.insert(row, Row(m_columnsInfo.size()));
    emit rowInserted(row);
    m_oldRow = Row(m_columnsInfo.size());
    m_buffer = m_oldRow;
    m_cur = row;
    m_bof = m_eof = false;
    m_modified = false;
    setState(State::Insert);
    try {
        // A DataSetAbort from onNewRecord removes the new row again.
        runHook(onNewRecord);
    } catch (const DataSetAbort&) {
        cancel();
        return false;
    }
    newRecordDefaults();
    // Defaults do not count as the user's changes.
    m_modified = false;
    emit scrolled();
    emit dataChanged(nullptr);
    runHook(afterInsert);
    return true;
}

bool TDDSet::keyNumberingApplies() const
{
    if (m_fields.isEmpty())
        return false;
    const TField* f = m_fields.first();
    const QString up = f->m_name.toUpper();
    // Key numbering needs a first field that is an integer the database does not number, and whose
    // name ends at its first "ID". "GUESTID" qualifies; "IDNO" and "IDXID" do not.
    if (f->m_autoIncrement || m_identityColumns.contains(up) || !f->isInteger())
        return false;
    const int p = up.indexOf(QLatin1String("ID"));
    return p >= 0 && p + 2 == up.length();
}

void TDDSet::newRecordDefaults()
{
    TOrvanixDB* db = m_openConnection;
    if (db && keyNumberingApplies()) {
        // The next number comes from NextNumber for this table and key column.
        const qint64 n = NextNumber(*db, TableNameFind(), m_fields.first()->m_name);
        m_buffer[m_fields.first()->m_column] = TField::convert(n, m_fields.first()->m_type);
    }
    applyBranchDefault(true);
}

void TDDSet::applyBranchDefault(bool newRecord)
{
    TOrvanixDB* db = m_openConnection;
    // Applies only when m_subeZorunlu is set, the connection's eSUBEID is not empty, and a SUBEID
    // field sits over a column.
    if (!m_subeZorunlu || !db || db->eSUBEID().isEmpty())
        return;
    TField* f = findField(QStringLiteral("SUBEID"));
    if (!f || f->m_column < 0)
        return;
    // A new record always takes the connection's SUBEID. At post, only an empty or zero value is
    // replaced.
    QVariant& cell = m_buffer[f->m_column];
    if (newRecord || TField::convert(cell, QMetaType::LongLong).toLongLong() == 0)
        cell = TField::convert(db->eSUBEID(), f->m_type);
}

void TDDSet::applyEmptyNumberRule()
{
    if (m_notSetNumFZero)
        return;
    // A stored record keeps the NULLs nobody touched: the rule fills only
    // what the user emptied, so saving one field of a guest does not turn
    // his unknown price or visit count into a zero in the same UPDATE.
    const bool inserting = m_state == State::Insert;
    for (TField* f : std::as_const(m_fields)) {
        if (f->m_column < 0 || !(f->isNumeric() || f->isBoolean()))
            continue;
        // Fields whose name contains "ID" anywhere, in any letter case, are left as they are.
        if (f->m_name.contains(QLatin1String("ID"), Qt::CaseInsensitive))
            continue;
        if (!inserting && !fieldChanged(f))
            continue;
        // When inserting, each NULL numeric or boolean field becomes 0 of its type. When editing,
        // only those the user changed to NULL do.
        QVariant& cell = m_buffer[f->m_column];
        if (cell.isNull())
            cell = TField::convert(0, f->m_type);
    }
}

QVariant TDDSet::bindableValue(const TField* f, const QVariant& v) const
{
    const SqlEngine engine = m_openConnection->engine();
    if (v.isNull()) {
        // A typed NULL, so drivers that care get the column's kind.
        QMetaType::Type t = f->m_type;
        // A NULL is typed by its field: booleans as Int, and date-times as String on every engine
        // except SQL Server.
        if (t == QMetaType::Bool)
            t = QMetaType::Int;
        if (t == QMetaType::QDateTime && engine != SqlEngine::MSSQL)
            t = QMetaType::QString;
        return QVariant(QMetaType(t));
    }
    // Booleans bind as 1 or 0.
    if (v.typeId() == QMetaType::Bool)
        return QVariant(v.toBool() ? 1 : 0);
    if (v.typeId() == QMetaType::QDateTime) {
        // Stored as the canonical text: SQLite compares date-times as text
        // and PostgreSQL reads it as a timestamp without any time zone
        // shift.
        if (engine == SqlEngine::SQLite)
            return sqliteDateTimeText(v.toDateTime());
        if (engine == SqlEngine::PostgreSQL)
            return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    }
    return v;
}

void TDDSet::postInsert()
{
    TOrvanixDB* db = m_openConnection;
    QStringList cols, marks;
    QVariantList values;
    TField* identityField = nullptr;
    for (TField* f : std::as_const(m_fields)) {
        // Writes fields that lie over a result column, are neither calculated nor lookup, and,
        // when the catalog is known, are columns of the posted table.
        if (f->m_column < 0 || f->isCalculated() || f->isLookup())
            continue;
        const QString up = f->m_name.toUpper();
        if (!m_tableColumns.isEmpty() && !m_tableColumns.contains(up))
            continue;
        const QVariant v = m_buffer[f->m_column];
        // An identity column left NULL is omitted so the database numbers it, and its value is
        // read back below.
        if (m_identityColumns.contains(up) && v.isNull()) {
            identityField = f;
            continue;
        }
        // Unassigned fields are left to the column's default.
        if (v.isNull())
            continue;
        cols << bracket(f->m_name);
        marks << QStringLiteral("?");
        values << bindableValue(f, v);
    }
    QString sql = QStringLiteral("INSERT INTO ") + bracket(m_postTable);
    // With nothing to write, the row is inserted with every column's default.
    if (cols.isEmpty())
        sql += QStringLiteral(" DEFAULT VALUES");
    else
        sql += QStringLiteral(" (") + cols.join(QLatin1Char(',')) + QStringLiteral(") VALUES (") +
               marks.join(QLatin1Char(',')) + QLatin1Char(')');
    if (identityField)
        sql += db->dialect().identityReturning(bracket(identityField->m_name));
    QSqlQuery q(db->database());
    if (!bindAndExec(q, sql, values))
        failStatement(q);
    if (identityField) {
        // The dialect's returning clause gives a row holding the new key; without that row,
        // lastIdentity asks for it. A negative value is not stored.
        const qint64 id = q.next() ? q.value(0).toLongLong() : db->lastIdentity(m_postTable);
        if (id >= 0)
            m_buffer[identityField->m_column] = TField::convert(id, identityField->m_type);
    }
    // Finished, the prepared statement serves the next row.
    q.finish();
}

// Records the driver error and whether the connection was lost, then throws.
void TDDSet::failStatement(const QSqlQuery& q)
{
    TOrvanixDB* db = m_openConnection;
    const QSqlError err = q.lastError();
    m_lastError = db->errorText(err);
    m_connectionLost = db->isConnectionLost(err);
    throw DataError(m_lastError, err.nativeErrorCode(), m_connectionLost);
}

QList<TField*> TDDSet::rowIdentifyingFields() const
{
    QList<TField*> out;
    const SqlEngine engine = m_openConnection->engine();
    for (TField* f : m_fields) {
        // Blobs are left out of the row condition, and SQL Server memo columns are left out below.
        if (f->m_column < 0 || f->isCalculated() || f->isLookup() || f->isBlob())
            continue;
        if (!m_tableColumns.isEmpty() && !m_tableColumns.contains(f->m_name.toUpper()))
            continue;
        // SQL Server cannot compare NTEXT with "=".
        if (f->m_memo && engine == SqlEngine::MSSQL)
            continue;
        out << f;
    }
    return out;
}

// Built from m_oldRow, the row as read, so a row changed elsewhere since then no longer matches.
// Key ID read as 7 gives "[ID] = ?" with 7 appended to values.
QString TDDSet::keyCondition(QVariantList& values) const
{
    QStringList parts;
    auto add = [&](const QString& column, const TField* f) {
        const QVariant old =
            f && f->m_column < m_oldRow.size() ? m_oldRow[f->m_column] : QVariant();
        // A NULL old value, or a key column with no field, is matched with IS NULL and binds
        // nothing.
        if (!f || old.isNull()) {
            parts << bracket(column) + QStringLiteral(" IS NULL");
            return;
        }
        // SQLite keeps date-times as the text they were written with;
        // datetime() reads both sides the same way whatever that text is.
        if (f->isDateTime() && m_openConnection->engine() == SqlEngine::SQLite) {
            parts << QStringLiteral("datetime(") + bracket(column) +
                         QStringLiteral(") = datetime(?)");
        } else {
            parts << bracket(column) + QStringLiteral(" = ?");
        }
        values << bindableValue(f, old);
    };
    if (!m_keyFields.isEmpty()) {
        for (const QString& k : m_keyFields)
            add(k, findField(k));
    } else {
        // No primary key: the row is the one whose every column still holds
        // what was read.
        for (const TField* f : rowIdentifyingFields())
            add(f->m_name, f);
    }
    // Values are appended after any already in the list, in the order of the "?" marks.
    return parts.join(QStringLiteral(" AND "));
}

void TDDSet::execForOneRow(const QString& sql, const QVariantList& values, const QString& what)
{
    TOrvanixDB* db = m_openConnection;
    // A primary key matches one row at most. Without one, identical rows
    // all match, so the statement runs where it can be undone.
    enum class Undo
    {
        None,
        Transaction,
        Savepoint
    };
    Undo undo = Undo::None;
    const bool mssql = db->engine() == SqlEngine::MSSQL;
    QString error;
    // With a key, nothing is wrapped. Without one, the statement runs under a savepoint inside an
    // open transaction, or in a transaction of its own.
    if (m_keyFields.isEmpty()) {
        if (db->inTransaction()) {
            if (!db->execNative(mssql ? QStringLiteral("SAVE TRANSACTION kjx_row")
                                      : QStringLiteral("SAVEPOINT kjx_row"),
                                &error))
                throw DataError(error);
            undo = Undo::Savepoint;
        } else {
            if (!db->beginWrite(&error))
                throw DataError(error);
            undo = Undo::Transaction;
        }
    }
    auto rollBack = [&] {
        if (undo == Undo::Transaction)
            db->rollback();
        else if (undo == Undo::Savepoint)
            db->execNative(mssql ? QStringLiteral("ROLLBACK TRANSACTION kjx_row")
                                 : QStringLiteral("ROLLBACK TO SAVEPOINT kjx_row"));
    };
    QSqlQuery q(db->database());
    if (!bindAndExec(q, sql, values)) {
        rollBack();
        failStatement(q);
    }
    const int affected = q.numRowsAffected();
    q.finish();
    // Exactly one row must change. Zero means the row was changed or removed since it was read;
    // more than one means identical rows. Either way the change is undone and thrown, so a DELETE
    // that hits two identical keyless rows is rolled back.
    if (affected != 1) {
        rollBack();
        if (affected == 0)
            throw DataError(QStringLiteral("Row cannot be located for %1. Some values may have "
                                           "been changed since it was last read.")
                                .arg(what));
        throw DataError(QStringLiteral("Row cannot be told apart for %1: %2 rows of %3 hold the "
                                       "same values, none was changed.")
                            .arg(what)
                            .arg(affected)
                            .arg(m_postTable));
    }
    // A failed commit is rolled back and thrown.
    if (undo == Undo::Transaction && !db->commit(&error)) {
        db->rollback();
        throw DataError(error);
    }
    // SQL Server has no statement that releases a savepoint.
    if (undo == Undo::Savepoint && !mssql)
        db->execNative(QStringLiteral("RELEASE SAVEPOINT kjx_row"));
}

bool TDDSet::fieldChanged(const TField* f) const
{
    if (f->m_column < 0 || f->m_column >= m_oldRow.size())
        return false;
    const QVariant& o = m_oldRow[f->m_column];
    const QVariant n = cell(f->m_column);
    // A change of null-ness counts as a change, while two NULLs are equal.
    if (o.isNull() != n.isNull())
        return true;
    return !o.isNull() && o != n;
}

void TDDSet::postUpdate()
{
    QStringList sets;
    QVariantList values;
    for (TField* f : std::as_const(m_fields)) {
        // Only the changed fields of the posted table are set.
        if (f->m_column < 0 || f->isCalculated() || f->isLookup() || !fieldChanged(f))
            continue;
        if (!m_tableColumns.isEmpty() && !m_tableColumns.contains(f->m_name.toUpper()))
            continue;
        sets << bracket(f->m_name) + QStringLiteral(" = ?");
        values << bindableValue(f, m_buffer[f->m_column]);
    }
    // When nothing changed, no statement runs and post still finishes normally.
    if (sets.isEmpty())
        return;
    // The SET values are already in values, and keyCondition appends the condition's values,
    // matching the order of the "?" marks.
    const QString sql = QStringLiteral("UPDATE ") + bracket(m_postTable) + QStringLiteral(" SET ") +
                        sets.join(QLatin1Char(',')) + QStringLiteral(" WHERE ") +
                        keyCondition(values);
    execForOneRow(sql, values, QStringLiteral("updating"));
}

bool TDDSet::post()
{
    if (m_state != State::Edit && m_state != State::Insert)
        return true;
    const bool inserting = m_state == State::Insert;
    try {
        // Errors from the empty-number rule are shown in a box, and the post goes on.
        applyEmptyNumberRule();
    } catch (const KjxError& e) {
        UiServices::instance().messageBox(UiServices::BoxKind::Plain,
                                          QStringLiteral("Null to Zero ") + e.text());
    }
    if (!defaultedConnection() || !m_openConnection)
        throw DataError(QStringLiteral("FSDM.DB bulunamadı"));
    // Fills an empty branch before beforePost sees the row.
    applyBranchDefault(false);
    try {
        // An aborted beforePost leaves the dataset editing, with its buffer intact.
        runHook(beforePost);
    } catch (const DataSetAbort&) {
        return false;
    }
    // Required fields must hold a value, except an identity column while inserting, which the
    // database fills.
    for (TField* f : std::as_const(m_fields))
        if (f->m_required && f->m_column >= 0 && m_buffer[f->m_column].isNull() &&
            !(inserting && m_identityColumns.contains(f->m_name.toUpper())))
            throw KjxError(QStringLiteral("Field '%1' must have a value").arg(f->displayLabel()));
    if (m_postTable.isEmpty())
        throw DataError(QStringLiteral("%1: no table to post to").arg(objectName()));

    // A failing statement throws here and leaves the dataset in Edit or Insert with its buffer, so
    // the row can be corrected or cancelled.
    if (inserting)
        postInsert();
    else
        postUpdate();
    // The audit row follows the statement, so a refused post leaves no row
    // and an inserted identity key is already known.
    writePostAudit(inserting);
    forgetSettingsEditedAsRows(m_postTable);
    // The stored row takes the buffer, including an identity key read back by postInsert.
    m_rows.replace(m_cur, m_buffer);
    // A later batch must not bring this record a second time.
    if (m_moreRows)
        m_postedKeys.insert(keyText(m_buffer.value(m_fetchKeyColumn)));
    m_buffer.clear();
    m_oldRow.clear();
    m_modified = false;
    setState(State::Browse);
    emit rowChanged(m_cur);
    emit dataChanged(nullptr);
    runHook(afterPost);
    emit scrolled();
    return true;
}

void TDDSet::cancel()
{
    if (m_state != State::Edit && m_state != State::Insert)
        return;
    runHook(beforeCancel);
    // An inserted row exists only locally, so it is removed. If the current row then falls past
    // the end, it moves back to the last row.
    if (m_state == State::Insert) {
        const int row = m_cur;
        emit rowAboutToBeRemoved(row);
        m_rows.remove(row);
        m_buffer.clear();
        emit rowRemoved(row);
        if (m_cur >= m_rows.size())
            m_cur = int(m_rows.size()) - 1;
    } else if (m_cur >= 0) {
        // The stored row was never touched: the edit buffer goes.
        m_buffer.clear();
        emit rowChanged(m_cur);
    }
    m_oldRow.clear();
    m_modified = false;
    m_bof = m_cur <= 0;
    m_eof = m_rows.isEmpty();
    setState(State::Browse);
    emit dataChanged(nullptr);
    runHook(afterCancel);
    emit scrolled();
}

bool TDDSet::deleteRecord()
{
    if (!active())
        throw KjxError(QStringLiteral("Cannot perform this operation on a closed dataset"));
    // Deleting a new row just discards it.
    if (m_state == State::Insert) {
        cancel();
        return true;
    }
    if (m_rows.isEmpty())
        throw KjxError(QStringLiteral("Cannot perform this operation on an empty dataset"));
    // A pending edit is cancelled before the delete.
    if (m_state == State::Edit)
        cancel();
    // Without the delete right, false is returned; the guard's refusal throws instead.
    if (!m_allowed.testFlag(ukDelete))
        return false;
    checkGuard(ukDelete);
    try {
        runHook(beforeDelete);
    } catch (const DataSetAbort&) {
        return false;
    }
    if (!defaultedConnection() || !m_openConnection)
        throw DataError(QStringLiteral("FSDM.DB bulunamadı"));
    learnTableInfo();
    if (m_postTable.isEmpty())
        throw DataError(QStringLiteral("%1: no table to post to").arg(objectName()));
    // The record that follows the deleted one becomes current, so it is
    // read first when it has not been yet.
    ensureFetched(m_cur + 2);
    // keyCondition reads m_oldRow, so the stored row is copied there, and it is cleared again on
    // every path.
    m_oldRow = m_rows.values(m_cur);
    QVariantList values;
    const QString sql = QStringLiteral("DELETE FROM ") + bracket(m_postTable) +
                        QStringLiteral(" WHERE ") + keyCondition(values);
    try {
        execForOneRow(sql, values, QStringLiteral("deleting"));
    } catch (...) {
        m_oldRow.clear();
        throw;
    }
    // The audit row is written only after the DELETE changed exactly one row.
    writeDeleteAudit();
    forgetSettingsEditedAsRows(m_postTable);
    m_oldRow.clear();
    const int row = m_cur;
    emit rowAboutToBeRemoved(row);
    m_rows.remove(row);
    emit rowRemoved(row);
    // The following row takes the deleted row's index. Deleting the last row moves to the new last
    // one.
    if (m_cur >= m_rows.size())
        m_cur = int(m_rows.size()) - 1;
    m_bof = m_cur <= 0;
    m_eof = m_rows.isEmpty();
    runHook(afterDelete);
    emit dataChanged(nullptr);
    emit scrolled();
    return true;
}

void TDDSet::sortBy(int fieldIndex, Qt::SortOrder order)
{
    TField* f = field(fieldIndex);
    if (!f || !active() || f->m_column < 0)
        return;
    // A pending edit is posted first. Every row is then read, which also ends reading on demand,
    // so later batches cannot break the new order.
    checkBrowseMode();
    // Sorting in memory needs every row.
    fetchAll();
    const int col = f->m_column;
    const int n = m_rows.size();
    QVector<QVariant> keys(n);
    QVector<int> sorted(n);
    for (int r = 0; r < n; ++r) {
        keys[r] = m_rows.value(r, col);
        sorted[r] = r;
    }
    emit rowsAboutToBeMoved();
    // NULLs sort first in ascending order. Text compares by Turkish rules, and other values by
    // QVariant::compare.
    auto less = [&keys](int a, int b) {
        const QVariant &x = keys[a], &y = keys[b];
        if (x.isNull() || y.isNull())
            return x.isNull() && !y.isNull();
        if (x.typeId() == QMetaType::QString)
            return CompareTurkish(x.toString(), y.toString()) < 0;
        return QVariant::compare(x, y) == QPartialOrdering::Less;
    };
    // The sort is stable, so equal keys keep their order. Descending swaps the arguments, which
    // puts NULLs last.
    if (order == Qt::AscendingOrder)
        std::stable_sort(sorted.begin(), sorted.end(), less);
    else
        std::stable_sort(sorted.begin(), sorted.end(),
                         [&less](int a, int b) { return less(b, a); });
    m_rows.reorder(sorted);
    // The current record stays current at its new position.
    if (m_cur >= 0)
        m_cur = int(sorted.indexOf(m_cur));
    emit rowsMoved();
    emit scrolled();
}

// --- audit ----------------------------------------------------------------

QList<AuditField> TDDSet::auditFields(bool withOld) const
{
    QList<AuditField> out;
    for (const TField* f : std::as_const(m_fields)) {
        if (f->m_column < 0 || f->isCalculated() || f->isLookup())
            continue;
        AuditField a;
        a.name = f->m_name;
        // The new text comes from cell, which is the edit buffer while editing; the old text comes
        // from m_oldRow.
        a.newText = TField::textOf(cell(f->m_column), f->m_type);
        if (withOld) {
            a.oldText = TField::textOf(m_oldRow.value(f->m_column), f->m_type);
            a.changed = fieldChanged(f);
        }
        a.blob = f->isBlob();
        out << a;
    }
    return out;
}

void TDDSet::writeAuditRow(const QString& operation, const QString& change, const QString& content)
{
    TOrvanixDB* db = m_openConnection;
    // The record is named by the first field's text.
    const QString record = m_fields.isEmpty() ? QString() : m_fields.first()->asString();
    const QString sql =
        AuditInsertStatement(db->engine(), QDateTime::currentDateTime(), db->eUserCode(), operation,
                             TableNameFind(), record, change, content);
    QString error;
    // A failed audit write is shown but does not undo the change already written.
    if (!db->execCommand(sql, &error))
        UiServices::instance().messageBox(UiServices::BoxKind::Plain,
                                          QStringLiteral("Log Kaydedilemedi; ") + error);
}

void TDDSet::writePostAudit(bool inserted)
{
    TOrvanixDB* db = m_openConnection;
    // Nothing is logged without a connection or a user code.
    if (!db || db->eUserCode().isEmpty())
        return;
    // PostAuditTexts may return nothing, and then no audit row is written.
    const std::optional<AuditTexts> t = PostAuditTexts(auditFields(true), inserted);
    if (t)
        writeAuditRow(inserted ? QStringLiteral("EKLE") : QStringLiteral("YENILE"), t->change,
                      t->content);
}

void TDDSet::writeDeleteAudit()
{
    TOrvanixDB* db = m_openConnection;
    if (!db || db->eUserCode().isEmpty())
        return;
    writeAuditRow(QStringLiteral("SIL"), QStringLiteral("BD"),
                  DeleteAuditContent(auditFields(false)));
}

void RefreshDataSet(TDDSet* ds)
{
    if (!ds)
        return;
    ds->close();
    // With a table name and a filter, and unless eNotClrCT is set, the command text is emptied so
    // open composes it again from the properties.
    if (!ds->eTableName().isEmpty() && !ds->eFilter().isEmpty() && !ds->eNotClrCT())
        ds->setCommandText(QString());
    ds->open();
}
