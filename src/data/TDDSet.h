#pragma once

#include "AuditRow.h"
#include "KjxError.h"
#include "ResultDescription.h"
#include "RowStore.h"
#include "TDataSource.h"
#include "TField.h"
#include "TOrvanixDB.h"

#include <QFlags>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <functional>
#include <memory>

// Thrown by a hook (TDDSet::Abort()) to cancel the operation silently, as
// the disallowed update kinds do.
class DataSetAbort : public std::exception
{
public:
    const char* what() const noexcept override { return "operation aborted"; }
};

// The framework's dataset. Composes its own SELECT from the e* properties
// (or runs an explicit command text unchanged), keeps the rows it read in
// memory (static cursor), keeps old and new values, posts with INSERT /
// UPDATE / DELETE by the table's key, numbers new records from SAYACLAR and
// writes audit rows to LOG while the connection carries a user code.
//
// Reading on demand: a composed SELECT ordered by the table's one-column
// key alone (the call list's "ID DESC") is read in batches: the first
// screen at open, more when a grid scrolls, navigation passes the last row
// read, a locate has not found its row yet, or RecordCount / Last need all.
// Each batch is a statement of its own that is read to its end, "the next
// n rows after the last key read" (SELECT TOP n ... AND key < last ORDER
// BY key DESC), so no statement stays open between user actions. That is
// what keeps it sound on every engine: on SQLite an unfinished statement
// keeps the connection's read transaction open and holds back the commit
// of every write made on that connection meanwhile (so other processes'
// writers wait on its lock); on PostgreSQL Qt's driver reads a whole result
// unless the query is forward-only, and a forward-only result still being
// read is thrown away by the next statement on the connection; a cursor of
// its own (a second connection, or DECLARE ... CURSOR inside a transaction
// held open) would hold a snapshot and table locks for as long as the list
// is shown, which blocks the schema upkeep's ALTER TABLE and vacuum. Rows
// posted through the dataset while some are unread are remembered by key,
// so a later batch neither repeats nor loses them. Any other statement is
// read whole at open, as before.
//
// Identity columns: when the table's key column is an identity /
// auto-increment column (TAPILOG.ID), key numbering does not apply even if
// a form declares that column as a plain integer field; the INSERT leaves
// the column out and the value the database gave is put into the row, so
// the row's ID is always the stored ID.
class TDDSet : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString eTableName READ eTableName WRITE setETableName)
    Q_PROPERTY(TEFilterOptions eFilterOptions READ eFilterOptions WRITE setEFilterOptions)
    Q_PROPERTY(QString eFilter READ eFilter WRITE setEFilter)
    Q_PROPERTY(QString eFilterUser READ eFilterUser WRITE setEFilterUser)
    Q_PROPERTY(QString eFilterSube READ eFilterSube WRITE setEFilterSube)
    Q_PROPERTY(QString eOrder READ eOrder WRITE setEOrder)
    Q_PROPERTY(QString eTop READ eTop WRITE setETop)
    Q_PROPERTY(QString eColumns READ eColumns WRITE setEColumns)
    Q_PROPERTY(bool eNotClrCT READ eNotClrCT WRITE setENotClrCT)
    Q_PROPERTY(bool eDistinct READ eDistinct WRITE setEDistinct)
    Q_PROPERTY(bool eSubeZorunlu READ eSubeZorunlu WRITE setESubeZorunlu)
    Q_PROPERTY(bool eNotSetNumFZero READ eNotSetNumFZero WRITE setENotSetNumFZero)
    Q_PROPERTY(
        TEUpdateKinds eAllowedUpdateKinds READ eAllowedUpdateKinds WRITE setEAllowedUpdateKinds)
    Q_PROPERTY(QString CommandText READ commandText WRITE setCommandText)
    Q_PROPERTY(bool Active READ active WRITE setActive)
    Q_PROPERTY(int RecordCount READ recordCount)
    Q_PROPERTY(int RecNo READ recNo)
    Q_PROPERTY(bool Eof READ eof)
    Q_PROPERTY(bool Bof READ bof)

public:
    enum class State
    {
        Inactive,
        Browse,
        Edit,
        Insert
    };
    Q_ENUM(State)
    enum FilterOption
    {
        foNotUseFilter = 1,
        foNotUseUserFilter = 2,
        foNotUseSubeFilter = 4
    };
    Q_DECLARE_FLAGS(TEFilterOptions, FilterOption)
    Q_FLAG(TEFilterOptions)
    enum UpdateKind
    {
        ukModify = 1,
        ukInsert = 2,
        ukDelete = 4
    };
    Q_DECLARE_FLAGS(TEUpdateKinds, UpdateKind)
    Q_FLAG(TEUpdateKinds)
    // How locate compares: letter case ignored by Turkish rules (i/İ,
    // ı/I), and the value matching the beginning of the field's text.
    enum LocateOption
    {
        loCaseInsensitive = 1,
        loPartialKey = 2
    };
    Q_DECLARE_FLAGS(TLocateOptions, LocateOption)

    using Hook = std::function<void(TDDSet&)>;

    explicit TDDSet(QObject* parent = nullptr);
    ~TDDSet() override;

    // --- published properties -------------------------------------------
    QString eTableName() const { return m_tableName; }
    void setETableName(const QString& v) { m_tableName = v; }
    TEFilterOptions eFilterOptions() const { return m_filterOptions; }
    void setEFilterOptions(TEFilterOptions v) { m_filterOptions = v; }
    QString eFilter() const { return m_filter; }
    void setEFilter(const QString& v) { m_filter = v; }
    QString eFilterUser() const { return m_filterUser; }
    void setEFilterUser(const QString& v) { m_filterUser = v; }
    QString eFilterSube() const { return m_filterSube; }
    void setEFilterSube(const QString& v) { m_filterSube = v; }
    QString eOrder() const { return m_order; }
    void setEOrder(const QString& v) { m_order = v; }
    QString eTop() const { return m_top; }
    void setETop(const QString& v) { m_top = v; }
    QString eColumns() const { return m_columns; }
    void setEColumns(const QString& v) { m_columns = v; }
    bool eNotClrCT() const { return m_notClrCT; }
    void setENotClrCT(bool v) { m_notClrCT = v; }
    bool eDistinct() const { return m_distinct; }
    void setEDistinct(bool v) { m_distinct = v; }
    bool eSubeZorunlu() const { return m_subeZorunlu; }
    void setESubeZorunlu(bool v) { m_subeZorunlu = v; }
    bool eNotSetNumFZero() const { return m_notSetNumFZero; }
    void setENotSetNumFZero(bool v) { m_notSetNumFZero = v; }
    TEUpdateKinds eAllowedUpdateKinds() const { return m_allowed; }
    void setEAllowedUpdateKinds(TEUpdateKinds v) { m_allowed = v; }

    // --- connection and command -----------------------------------------
    // Null means FSDM->DB, taken at open (connection defaulting).
    TOrvanixDB* connection() const { return m_connection; }
    void setConnection(TOrvanixDB* db) { m_connection = db; }
    QString commandText() const { return m_commandText; }
    void setCommandText(const QString& sql) { m_commandText = sql; }
    // Seconds the SELECT of open() may run; 0 = the connection's own limit
    // (PostgreSQL: statement_timeout; SQLite has no such limit).
    int commandTimeout() const { return m_commandTimeout; }
    void setCommandTimeout(int seconds) { m_commandTimeout = seconds; }
    // A hint for datasets that are only read through once (qConfig,
    // qCount). Rows are read into memory either way, so navigation works
    // the same.
    bool forwardOnly() const { return m_forwardOnly; }
    void setForwardOnly(bool on) { m_forwardOnly = on; }
    // Off: ":" in the command text never starts a parameter (report SQL
    // with times such as '12:30').
    bool paramCheck() const { return m_paramCheck; }
    void setParamCheck(bool on) { m_paramCheck = on; }
    // On: the dataset's SELECT comes from something others edit (a stored
    // row, a design or template file, the command line) and may only
    // read. Every opening then checks the text (IsSingleQuery) and reads
    // under the connection's read-only mode; a refusal raises DataError
    // beginning with ReadOnlyRefusalText().
    bool onlyReads() const { return m_onlyReads; }
    void setOnlyReads(bool on) { m_onlyReads = on; }

    // Parameters ":NAME" of the command text / eFilter. An explicit value
    // wins over the master source's field of the same name.
    void setParamValue(const QString& name, const QVariant& value);
    QVariant paramValue(const QString& name) const;
    void clearParams() { m_params.clear(); }
    // Master/detail: parameters without an explicit value take the value
    // of the master dataset's field of the same name; the detail re-reads
    // when the master moves, opens or posts.
    TDataSource* masterSource() const { return m_masterSource; }
    void setMasterSource(TDataSource* source);

    // --- life cycle ------------------------------------------------------
    // Composes the SELECT when the command text is empty and reads the
    // rows (the first batch of them when read on demand).
    // Throws DataError (redacted engine text) when the statement fails;
    // lastError() and connectionLost() tell more.
    void open();
    void close();
    void setActive(bool on) { on ? open() : close(); }
    bool active() const { return m_state != State::Inactive; }
    State state() const { return m_state; }
    bool connectionLost() const { return m_connectionLost; }
    QString lastError() const { return m_lastError; }
    // Runs the command text as a command (no rows); throws DataError.
    void execute();
    // Reads the rows again with the same command text, keeping the current
    // record when its key is still there.
    void requery();

    // --- rows and navigation ---------------------------------------------
    // Reads every row not read yet and counts them.
    int recordCount() const;
    bool isEmpty() const;
    // Rows read so far (grids show these and fetch more as they scroll).
    int fetchedCount() const { return m_rows.size(); }
    // Whether rows are left to read, and reading the next batch of them.
    bool canFetchMore() const { return m_moreRows; }
    void fetchMore();
    void fetchAll();
    bool eof() const { return m_eof; }
    bool bof() const { return m_bof; }
    void first();
    void next();
    void prior();
    void last();
    // 1-based position, 0 when there is no current record.
    int recNo() const { return m_cur + 1; }
    bool setRecNo(int recNo);
    // 0-based current row, -1 when none.
    int currentRow() const { return m_cur; }
    // Moves to the first row whose field has `value` (compared as text,
    // as `options` say).
    bool locate(const QString& fieldName, const QVariant& value, TLocateOptions options = {});

    // --- fields ----------------------------------------------------------
    int fieldCount() const { return int(m_fields.size()); }
    TField* field(int i) const;
    // Throws KjxError "Field 'X' not found" when missing.
    TField* fieldByName(const QString& name) const;
    // The same for scripts.
    Q_INVOKABLE TField* FieldByName(const QString& name) const { return fieldByName(name); }
    TField* findField(const QString& name) const;
    QList<TField*> fields() const { return m_fields; }
    // A value of any row read so far, without moving (model and bench use
    // this).
    QVariant rowValue(int row, int fieldIndex) const;
    // Declares a field before open; the dataset then has exactly the
    // declared fields, taken from the query's columns of the same names
    // and converted to the declared type.
    TField* addPersistentField(const QString& name, QMetaType::Type type, int size = 0);
    // Declares a lookup field, made at every open after the other fields:
    // `resultField` of the `lookupTable` row whose `lookupKeyField` equals
    // this dataset's `keyField` (one key column each). The names are the
    // program's own, never a user's text.
    void addLookupField(const QString& name, const QString& keyField, const QString& lookupTable,
                        const QString& lookupKeyField, const QString& resultField,
                        const QString& displayLabel = {});

    // --- changes ---------------------------------------------------------
    // Each returns false when it was cancelled silently (kind not allowed,
    // a hook called Abort()). Database errors throw DataError and leave the
    // dataset in its edit / insert state.
    bool edit();
    bool insert();
    bool append();
    bool post();
    void cancel();
    bool deleteRecord();
    // Posts when editing or inserting.
    void checkBrowseMode();
    bool modified() const { return m_modified; }
    // Re-orders the rows in memory by a field; the current record keeps
    // being current. Posts first when editing.
    void sortBy(int fieldIndex, Qt::SortOrder order);

    // Why the user may not make a change of `kind` (the form's rights, a
    // read-only form); empty when he may. Unlike eAllowedUpdateKinds, which
    // cancels silently, a refusal raises KjxError with the guard's text, so
    // a key, a grid or a script that tries learns why.
    using UpdateGuard = std::function<QString(UpdateKind kind)>;
    void setUpdateGuard(UpdateGuard guard) { m_updateGuard = std::move(guard); }
    // Whether a change of `kind` would be made: allowed and not refused.
    bool permits(UpdateKind kind) const;
    // Whether an editor may write `f` in the current state: not read-only,
    // not filled by the database, and not a key column unless a new record
    // is entered whose key the dataset does not number itself.
    bool fieldWritable(const TField* f) const;

    // --- framework -------------------------------------------------------
    QString TableNameFind() const;
    // The SELECT open() composes from the e* properties.
    QString composeSql() const;
    // The primary key's columns used by post and delete (learned at open);
    // empty when the table has none, and then every column of the row
    // read identifies it.
    QStringList keyFields() const { return m_keyFields; }
    // A hook calls this to cancel the operation silently.
    [[noreturn]] static void Abort() { throw DataSetAbort(); }

    // Hooks: the user's event handlers. Throwing DataSetAbort cancels.
    Hook beforeOpen, afterOpen, beforeClose, afterClose;
    Hook beforeEdit, afterEdit, beforeInsert, afterInsert, onNewRecord;
    Hook beforePost, afterPost, beforeCancel, afterCancel;
    Hook beforeDelete, afterDelete, beforeScroll, afterScroll;

signals:
    void stateChanged();
    // A field value of the current row changed (field null: any field).
    void dataChanged(TField* field = nullptr);
    void scrolled();
    // Row storage notifications for item models.
    void rowsReset();
    void rowAboutToBeInserted(int row);
    void rowInserted(int row);
    void rowAboutToBeRemoved(int row);
    void rowRemoved(int row);
    void rowChanged(int row);
    void rowsAboutToBeMoved();
    void rowsMoved();
    // `count` rows came from the engine (one statement's worth).
    void rowsRead(int count);
    // Rows read on demand are added at the end, first..last (0-based).
    void rowsAboutToBeFetched(int first, int last);
    void rowsFetched(int first, int last);

private:
    friend class TField;
    using Row = QVector<QVariant>;

    using ColumnInfo = ResultColumn;

    TOrvanixDB* defaultedConnection();
    void setState(State s);
    // Takes the result's columns from the description the connection keeps
    // under `statement` while the result still has its shape; describes
    // the result (and keeps that) otherwise.
    void readColumns(const QSqlQuery& q, const QString& statement);
    std::shared_ptr<ResultDescription> describe(const QSqlQuery& q) const;
    // The text a result's description is kept under: a composed SELECT of
    // a whole table row has the same columns whatever its filter, order or
    // limit (the guest card of every call), any other statement its own.
    QString descriptionKey() const;
    // Fields for the columns of the description: the ones of the last
    // opening when it had the same description, else new ones.
    void makeColumnFields(QVector<RowStore::Kind>& kinds);
    int readRows(QSqlQuery& q);
    // Runs `tsql` with the parameters of the command text (plus `extra`
    // bound last) under the dataset's time-out; throws DataError.
    // Runs `read` (the SELECT of an opening and the reading of its rows)
    // under the read-only rules when onlyReads() is on.
    void readOnlyWhenAsked(TOrvanixDB* db, const std::function<void()>& read);
    void runSelect(QSqlQuery& q, const QString& tsql, const QVariantList& extra = {});
    // On-demand reading: whether the command text qualifies, and reading
    // up to `limit` more rows (all when 0). The rows are added at the end.
    bool onDemandCandidate(QString* keyColumn, bool* descending) const;
    QString composeSelect(const QString& top, const QString& extraCondition) const;
    int fetchRows(int limit);
    bool ensureFetched(int rows);
    // The value of the current row's column (the edit buffer while editing).
    QVariant cell(int column) const;
    // Files the date texts that read as no date in the rows from
    // `firstRow` on, each once in the dataset's life. The readers call it
    // only for a batch that kept a value aside in the store, as such a
    // text is kept.
    void reportUnreadableDates(int firstRow);
    // Stages the query's current row in the store.
    void stageRow(const QSqlQuery& q);
    // Commits the staged rows and files their unreadable dates; `asideBefore`
    // is the store's kept-aside count before they were staged.
    void commitStagedRows(int asideBefore);
    void learnTableInfo();
    // Asks the connection's catalog what learnTableInfo() needs.
    void readTableInfo();
    // Drops the fields made from a result's columns; `keep` sets the column
    // fields aside for an opening of the same description.
    void clearDynamicFields(bool keep = false);
    void deleteSpareFields();
    bool scrollTo(int row);
    void setCurrentValue(TField* f, const QVariant& v);
    QVariant currentValue(const TField* f) const;
    QVariant oldValueOf(const TField* f) const;
    void newRecordDefaults();
    void applyEmptyNumberRule();
    void applyBranchDefault(bool newRecord);
    bool keyNumberingApplies() const;
    bool insertAt(bool atEnd);
    void postInsert();
    void postUpdate();
    [[noreturn]] void failStatement(const QSqlQuery& q);
    // The fields that name the current record when the table has no key.
    QList<TField*> rowIdentifyingFields() const;
    // The WHERE condition that finds the record as it was read.
    QString keyCondition(QVariantList& values) const;
    // Runs an UPDATE / DELETE of the current record; raises DataError
    // (having changed nothing) unless it touched exactly one row.
    void execForOneRow(const QString& sql, const QVariantList& values, const QString& what);
    bool fieldChanged(const TField* f) const;
    // A lookup field's value for the key held in `row` (-1: the current
    // record, its edit buffer while editing).
    QVariant lookupValue(const TField* f, int row) const;
    void addLookupFields();
    QList<AuditField> auditFields(bool withOld) const;
    void writePostAudit(bool inserted);
    void writeDeleteAudit();
    void writeAuditRow(const QString& operation, const QString& change, const QString& content);
    bool bindAndExec(QSqlQuery& q, const QString& tsql, const QVariantList& values);
    QVariant bindableValue(const TField* f, const QVariant& v) const;
    void onMasterChanged();
    void runHook(const Hook& h);
    // Raises the guard's refusal of `kind`, when there is one.
    void checkGuard(UpdateKind kind) const;

    // Properties.
    QString m_tableName, m_filter, m_filterUser, m_filterSube, m_order, m_top, m_columns;
    TEFilterOptions m_filterOptions;
    TEUpdateKinds m_allowed = TEUpdateKinds(ukModify | ukInsert | ukDelete);
    UpdateGuard m_updateGuard;
    bool m_notClrCT = false, m_distinct = false, m_subeZorunlu = false, m_notSetNumFZero = false;

    QPointer<TOrvanixDB> m_connection;
    QPointer<TOrvanixDB> m_openConnection;
    QString m_commandText;
    int m_commandTimeout = 0;
    bool m_forwardOnly = false;
    bool m_paramCheck = true;
    bool m_onlyReads = false;
    QHash<QString, QVariant> m_params;
    // Parameter values of the last open, to tell whether a master moved.
    QHash<QString, QVariant> m_usedParams;
    bool m_keepCommandText = false;
    QPointer<TDataSource> m_masterSource;

    State m_state = State::Inactive;
    bool m_connectionLost = false;
    QString m_lastError;

    QList<TField*> m_fields;
    struct LookupDef
    {
        QString name, keyField, table, lookupKey, result, label;
    };
    QList<LookupDef> m_lookupDefs;
    QVector<ColumnInfo> m_columnsInfo;
    std::shared_ptr<ResultDescription> m_description;
    // The column fields of the last opening, kept while the dataset is
    // closed, and the description they were made for.
    QList<TField*> m_spareFields;
    std::shared_ptr<ResultDescription> m_spareDescription;
    RowStore m_rows;
    // The current row while editing or inserting (empty otherwise); stored
    // on post.
    Row m_buffer;
    QSet<QString> m_reportedDates;
    Row m_oldRow;
    // On-demand reading: more rows may follow the last one read, whose key
    // is m_fetchAfter; keys of rows posted meanwhile are skipped when read.
    bool m_moreRows = false;
    QString m_fetchKey;
    bool m_fetchDescending = false;
    int m_fetchKeyColumn = -1;
    QVariant m_fetchAfter;
    int m_fetchBatch = 0;
    bool m_fetching = false;
    QSet<QString> m_postedKeys;
    int m_cur = -1;
    bool m_bof = true, m_eof = true;
    bool m_modified = false;
    bool m_inHook = false;

    // Learned at open for posting.
    QString m_postTable;
    QStringList m_keyFields;
    QStringList m_identityColumns;
    QStringList m_tableColumns;
    QStringList m_notNullColumns;
    bool m_tableInfoKnown = false;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(TDDSet::TEFilterOptions)
Q_DECLARE_OPERATORS_FOR_FLAGS(TDDSet::TEUpdateKinds)
Q_DECLARE_OPERATORS_FOR_FLAGS(TDDSet::TLocateOptions)

// Closes and re-opens a dataset; with a table name and a main filter (and
// eNotClrCT off) the command text is cleared so the current filter is
// composed again.
void RefreshDataSet(TDDSet* ds);
