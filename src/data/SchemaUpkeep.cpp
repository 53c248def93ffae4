/*
 * Brings a SQL Server database up to the tables, columns and views the program needs, and adds
 * columns that a dataset's persistent fields lack. Each Ensure function checks useSqlServer and
 * its marker in the settings store, then sends statements through runUpkeep, which turns a
 * KjxError into status text. It sets the marker whether or not the statements succeeded, so each
 * step is sent once. The two Sync functions read the live column names, send one ALTER TABLE per
 * missing field and reopen the dataset.
 */
#include "SchemaUpkeep.h"

#include "KeyNumbering.h"
#include "KjxError.h"
#include "Logs.h"
#include "Messages.h"
#include "SettingsStore.h"
#include "SqlHelpers.h"
#include "SqlLiterals.h"
#include "TDDSet.h"
#include "TFSDM.h"
#include "UiServices.h"

#include <QDate>
#include <QSqlQuery>
#include <QSqlRecord>

namespace {

// These settings-store sections hold the done markers: created tables, added columns (including
// USER.USERID), and views together with the access table.
const QString kTablesSection = QStringLiteral("Guncelleme YeniTablolar");
const QString kColumnsSection = QStringLiteral("Guncelleme YeniAlanlar");
const QString kUpdateSection = QStringLiteral("Guncelleme");
const QString kAccessMarker = QStringLiteral("ERISIM Tablosu 1Yaratildi");

// Returns false without FSDM or on a non-server connection, which turns every Ensure function into
// a no-op.
bool useSqlServer()
{
    return FSDM && FSDM->DB->isServer();
}

// An absent marker reads as 0. Any stored value other than 0 counts as done, not only the 1 that
// setMarker writes.
bool markerDone(const QString& section, const QString& key)
{
    return ReadSetting(section, key, QStringLiteral("0")) != QLatin1String("0");
}

void setMarker(const QString& section, const QString& key)
{
    WriteSetting(section, key, QStringLiteral("1"));
}

// Upkeep is loud only when the machine setting is exactly 1; runUpkeep then uses RunSqlQ instead
// of RunSqlQuiet.
bool upkeepIsLoud()
{
    return ReadMachineSetting(QStringLiteral("Database Islemleri"),
                              QStringLiteral("Teknik Hata Mesajlarini Uyar"),
                              QStringLiteral("0")) == QLatin1String("1");
}

// Upkeep never stops the start: whatever a statement does, the marker is
// set afterwards.
void runUpkeep(const QString& sql, bool loud)
{
    // Only KjxError is caught. Its text goes to the status line, and the caller carries on to set
    // its marker. Other exceptions still leave the function.
    try {
        if (loud)
            RunSqlQ(sql);
        else
            RunSqlQuiet(sql);
    } catch (const KjxError& e) {
        ShowStatusText(e.text());
    }
}

QString objectExistsSql(const QString& table, const char* property)
{
    // For table X and IsView this yields "... object_id(N'[dbo].[X]') and OBJECTPROPERTY(id,
    // N'IsView') = 1", which returns a row only when such an object exists.
    return QStringLiteral("select * from dbo.sysobjects where id = object_id(N'[dbo].[") + table +
           QStringLiteral("]') and OBJECTPROPERTY(id, N'") + QLatin1String(property) +
           QStringLiteral("') = 1");
}

// The column type a persistent field needs; empty for a kind that has
// none.
QString columnTypeOf(const TField* f, bool server)
{
    // Memo strings get a type without a size. Other strings take the field size, so size 30 gives
    // NVarChar (30) on a server and Text (30) otherwise. Every integer kind, LongLong included,
    // maps to INTEGER.
    switch (f->type()) {
    case QMetaType::QString:
        if (f->isMemo())
            return server ? QStringLiteral("NText") : QStringLiteral("Text");
        return (server ? QStringLiteral("NVarChar (") : QStringLiteral("Text (")) +
               QString::number(f->size()) + QLatin1Char(')');
    case QMetaType::QByteArray:
        return server ? QStringLiteral("IMAGE") : QStringLiteral("Text");
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        return QStringLiteral("INTEGER");
    case QMetaType::Double:
    case QMetaType::Float:
        return QStringLiteral("FLOAT");
    case QMetaType::QDateTime:
    case QMetaType::QDate:
    case QMetaType::QTime:
        return QStringLiteral("DATETIME");
    case QMetaType::Bool:
        return QStringLiteral("BIT");
    // An unknown kind yields empty; missingColumnStatements reports it and skips the field.
    default:
        return {};
    }
}

// The ALTER TABLE statements for the dataset's data fields missing from
// `present` (upper-case column names).
QStringList missingColumnStatements(TDDSet* ds, const QString& table, const QStringList& present,
                                    bool server)
{
    QStringList statements;
    for (TField* f : ds->fields()) {
        // Calculated and lookup fields have no column of their own, and non-persistent fields are
        // left out.
        if (!f->isPersistent() || f->isCalculated() || f->isLookup())
            continue;
        // present must already be upper case. Comparing upper-cased names keeps a case-only
        // difference from adding a second column.
        if (present.contains(f->name().toUpper()))
            continue;
        const QString type = columnTypeOf(f, server);
        if (type.isEmpty()) {
            // The message names the field and the loop goes on, so one unmapped field does not
            // stop the others.
            ShowInfoMessage(QStringLiteral("Bu Alan Tipi Bulunamadı; Field Name :") + f->name());
            continue;
        }
        // For a field AD of size 30 on a server this gives "ALTER TABLE [T] ADD AD NVarChar (30)";
        // the field name itself is not bracketed.
        statements << QStringLiteral("ALTER TABLE [") + table + QStringLiteral("] ADD ") +
                          f->name() + QLatin1Char(' ') + type;
    }
    return statements;
}

bool hasPersistentFields(TDDSet* ds)
{
    for (TField* f : ds->fields())
        if (f->isPersistent())
            return true;
    return false;
}

int fallbackCounter()
{
    // Returns a number that rises by one each day, counted from the fixed base date. It is used
    // only when no counter could be taken.
    return int(QDate(1899, 12, 30).daysTo(QDate::currentDate()));
}

int takeCounter(TOrvanixDB* db, const QString& tableName)
{
    QString error;
    // Without a connection n is -1, which takes the same path as a failed TakeCounterNumber: the
    // error is reported and the day count returned. A caller therefore always gets a number.
    const qint64 n = db ? TakeCounterNumber(
                              *db, tableName, [] { return qint64(1); }, &error)
                        : qint64(-1);
    if (n >= 0)
        return int(n);
    ReportError(QStringLiteral("Sıradaki Fis No Okunamıyor; Sayaclar Dosyasına Bakım "
                               "Yaptırınız.(") +
                error + QLatin1Char(')'));
    return fallbackCounter();
}

} // namespace

QString TableMarkerKey(const QString& table)
{
    // TableMarkerKey("OTEL") gives "OTEL Olusturuldu". A changed key reads as an absent marker, so
    // the step would run again.
    return table + QStringLiteral(" Olusturuldu");
}

QString ColumnMarkerKey(const QString& table, const QString& column)
{
    // ColumnMarkerKey("OTEL", "VD") gives "OTEL VD Eklendi".
    return table + QLatin1Char(' ') + column + QStringLiteral(" Eklendi");
}

QString ViewMarkerKey(const QString& view, const QString& version)
{
    // The version is part of the key, so a new version string runs the view step again even where
    // an older one is marked done.
    return view + QLatin1Char(' ') + version + QStringLiteral(" Olusturuldu");
}

void EnsureTable(const QString& table, const QString& keyColumn, const QString& definitions)
{
    // The marker is checked before anything is sent, so a database changed by hand after its
    // marker was set is not revisited.
    if (!useSqlServer() || markerDone(kTablesSection, TableMarkerKey(table)))
        return;
    const bool loud = upkeepIsLoud();
    // IF NOT EXISTS makes the CREATE harmless on a database that already has the table but no
    // marker. The caller's definitions must supply the closing parenthesis, as each caller here
    // does with ") ON [PRIMARY]".
    runUpkeep(QStringLiteral("if not exists (select * from dbo.sysobjects where id = "
                             "object_id(N'[dbo].[") +
                  table +
                  QStringLiteral("]') and OBJECTPROPERTY(id, N'IsUserTable') = 1) CREATE TABLE "
                                 "[dbo].") +
                  table + QStringLiteral(" ( ") + definitions,
              loud);
    // When the definitions already declare a key this fails as a whole and
    // the table keeps that key only.
    runUpkeep(QStringLiteral("ALTER TABLE [dbo].[") + table +
                  QStringLiteral("] WITH NOCHECK ADD CONSTRAINT [PK_") + table +
                  QStringLiteral("] PRIMARY KEY  CLUSTERED \t( [") + keyColumn +
                  QStringLiteral("] )  ON [PRIMARY] ,\tCONSTRAINT [IX_") + table +
                  QStringLiteral("] UNIQUE  NONCLUSTERED \t(\t\t[") + keyColumn +
                  QStringLiteral("] \t)  ON [PRIMARY] "),
              loud);
    // The marker is set even when both statements failed, so a failed step is not retried on the
    // next start.
    setMarker(kTablesSection, TableMarkerKey(table));
}

void EnsureColumn(const QString& table, const QString& column, const QString& type)
{
    // The existence check matches SYSCOLUMNS to SYSOBJECTS by name using QuoteSql literals, so a
    // column already present keeps whatever type it has.
    if (!useSqlServer() || markerDone(kColumnsSection, ColumnMarkerKey(table, column)))
        return;
    runUpkeep(QStringLiteral("IF NOT EXISTS (SELECT * FROM SYSCOLUMNS INNER JOIN SYSOBJECTS ON "
                             "SYSOBJECTS.id = SYSCOLUMNS.id  WHERE SYSCOLUMNS.NAME = ") +
                  QuoteSql(column) + QStringLiteral(" AND SYSOBJECTS.name = ") + QuoteSql(table) +
                  QStringLiteral(")  ALTER TABLE [") + table + QStringLiteral("] ADD ") + column +
                  QLatin1Char(' ') + type,
              upkeepIsLoud());
    setMarker(kColumnsSection, ColumnMarkerKey(table, column));
}

void EnsureView(const QString& version, const QString& view, const QString& select, bool dropFirst,
                bool loud)
{
    if (!useSqlServer() || markerDone(kUpdateSection, ViewMarkerKey(view, version)))
        return;
    // The drop always runs with loud off. A KjxError from it only reaches the status text, and the
    // CREATE still follows.
    if (dropFirst)
        runUpkeep(QStringLiteral(" DROP VIEW ") + view, false);
    runUpkeep(QStringLiteral(" CREATE VIEW ") + view + QStringLiteral(" AS \r\n") + select,
              loud || upkeepIsLoud());
    setMarker(kUpdateSection, ViewMarkerKey(view, version));
}

void SyncTableWithFields(TDDSet* dataSet)
{
    const QString table = dataSet->eTableName();
    // Unlike the Ensure functions, this carries on without a server: no table is created, but
    // missing columns are still added with the non-server types.
    const bool server = useSqlServer();
    if (server && hasPersistentFields(dataSet)) {
        // A new table gets only a key column named after the table plus ID (TID for table T) with
        // a clustered primary key; the field columns come from the ALTER statements below. These
        // statements go through RunSqlQ, not runUpkeep, so no KjxError is caught here.
        if (!SqlHasRows(objectExistsSql(table, "IsView")) &&
            !SqlHasRows(objectExistsSql(table, "IsUserTable"))) {
            RunSqlQ(QStringLiteral("CREATE TABLE [dbo].[") + table + QStringLiteral("] ( [") +
                    table + QStringLiteral("ID] [int] NOT NULL ) ON [PRIMARY]"));
            RunSqlQ(QStringLiteral("ALTER TABLE [dbo].[") + table +
                    QStringLiteral("] WITH NOCHECK ADD CONSTRAINT [PK_") + table +
                    QStringLiteral("] PRIMARY KEY CLUSTERED ([") + table +
                    QStringLiteral("ID])  ON [PRIMARY]"));
        }
    }
    // Only the column list is needed, so one row is enough.
    TDDSet composer;
    composer.setETableName(table);
    composer.setETop(QStringLiteral("1"));
    const QString select = composer.composeSql();
    // FSDM->q is shared: its current statement is closed and replaced, and it is left closed
    // afterwards.
    TDDSet* q = FSDM->q;
    q->close();
    q->setCommandText(select);
    QStringList present;
    // If opening fails, the question is shown but present stays empty, so the loop below sends an
    // ALTER for every persistent field.
    try {
        q->open();
        for (TField* f : q->fields())
            present << f->name().toUpper();
    } catch (const DataError& e) {
        AskYesNoCancel(select + QStringLiteral(" : Belirtilen Table Yok Yaratılsın mı ?") +
                       QLatin1Char('\r') + e.text());
    }
    q->close();
    for (const QString& sql : missingColumnStatements(dataSet, table, present, server))
        RunSqlQ3(sql);
    // Closing and reopening makes the dataset read the table again after the ALTER statements.
    dataSet->close();
    dataSet->open();
}

void SyncDataSetColumns(TDDSet* dataSet)
{
    // The dataset's own connection is preferred; FSDM->DB is used only when the dataset has none.
    TOrvanixDB* db = dataSet->connection() ? dataSet->connection() : FSDM->DB;
    const QString table = dataSet->eTableName();
    const bool server = db->isServer();
    QSqlQuery q = db->newQuery();
    // Unlike SyncTableWithFields, a failure throws DataError instead of asking a question, and the
    // table is never created.
    if (!db->exec(q, QStringLiteral("SELECT TOP 1 * FROM [") + table + QLatin1Char(']')))
        throw DataError(db->errorText(q.lastError()));
    QStringList present;
    const QSqlRecord rec = q.record();
    for (int i = 0; i < rec.count(); ++i)
        present << rec.fieldName(i).toUpper();
    // Ends the query before the ALTER statements are sent on the same connection.
    q.finish();
    for (const QString& sql : missingColumnStatements(dataSet, table, present, server)) {
        QString error;
        // The first failed ALTER throws. Statements already sent stay applied, since nothing here
        // wraps them in a transaction.
        if (!db->execCommand(sql, &error))
            throw DataError(error);
    }
    dataSet->close();
    dataSet->open();
}

void EnsureAccessTables()
{
    if (!useSqlServer())
        return;
    // This CREATE has no IF NOT EXISTS, so on a database that already has ERISIM it fails into
    // status text; the marker is set all the same.
    if (!markerDone(kUpdateSection, kAccessMarker)) {
        runUpkeep(QStringLiteral(" CREATE TABLE [dbo].[ERISIM] (") +
                      QStringLiteral("[ERISIMID] [int] IDENTITY (1, 1) NOT NULL ,"
                                     "[USERID] [int] NULL ,"
                                     "[SUBEID] [int] NULL ,"
                                     "[TARIH] [datetime] NULL ,"
                                     "[SAAT] [datetime] NULL ,"
                                     "[STATU] [nvarchar] (1) NULL ") +
                      QStringLiteral(") ON [PRIMARY] "),
                  false);
        runUpkeep(
            QStringLiteral(" ALTER TABLE [dbo].[ERISIM] ADD   \tCONSTRAINT [PK_ERISIM] "
                           "PRIMARY KEY  CLUSTERED   \t(  \t\t[ERISIMID]  \t)  ON [PRIMARY]  "),
            false);
        setMarker(kUpdateSection, kAccessMarker);
    }
    // EnsureTable creates OTEL only when it is missing, and the EnsureColumn loop below covers
    // older OTEL tables that lack some columns. A column already present keeps its type, so sizes
    // here, such as 100 for UNVAN against 250 in the CREATE, apply only to columns added now.
    EnsureTable(QStringLiteral("OTEL"), QStringLiteral("OTEL"),
                QStringLiteral("[OTEL] [nvarchar] (50) NOT NULL ,"
                               "[ODASAYI] [int] NULL ,"
                               "[KISISAYI] [int] NULL ,"
                               "[UNVAN] [nvarchar] (250) NULL ,"
                               "[ADRES] [nvarchar] (250) NULL ,"
                               "[VD] [nvarchar] (30) NULL ,"
                               "[VDNO] [nvarchar] (15) NULL ,"
                               "[YETKILI] [nvarchar] (20) NULL ,"
                               "[TEL] [nvarchar] (20) NULL ,"
                               "[FAX] [nvarchar] (50) NULL ,"
                               "[CEP] [nvarchar] (20) NULL ,"
                               "[OTELADI] [nvarchar] (50) NULL ) ON [PRIMARY]"));
    const QString otel = QStringLiteral("OTEL");
    const char* const columns[][2] = {{"OTELADI", "NVARCHAR(20)"}, {"UNVAN", "NVARCHAR(100)"},
                                      {"ADRES", "NVARCHAR(100)"},  {"VD", "NVARCHAR(30)"},
                                      {"VDNO", "NVARCHAR(15)"},    {"TEL", "NVARCHAR(20)"},
                                      {"FAX", "NVARCHAR(20)"},     {"CEP", "NVARCHAR(20)"},
                                      {"YETKILI", "NVARCHAR(30)"}, {"KISISAYI", "INT"}};
    for (const auto& c : columns)
        EnsureColumn(otel, QString::fromLatin1(c[0]), QString::fromLatin1(c[1]));
    // Run once, like every other upkeep statement, so that a start on an
    // up-to-date database sends no DDL at all.
    const QString userKey = ColumnMarkerKey(QStringLiteral("USER"), QStringLiteral("USERID"));
    // Sent once under its own column marker. As with the other steps, a failure only reaches the
    // status line.
    if (!markerDone(kColumnsSection, userKey)) {
        runUpkeep(QStringLiteral("ALTER TABLE dbo.[USER] ADD USERID int NOT NULL IDENTITY (1, 1)"),
                  false);
        setMarker(kColumnsSection, userKey);
    }
}

void EnsureFormTables()
{
    if (!useSqlServer())
        return;
    // Each of the four tables is created under its own marker, and EnsureTable gives the named key
    // column both the primary key and the unique constraint. TDMENU and TDCONNSTR key on an
    // IDENTITY column.
    EnsureTable(QStringLiteral("FORMLAR"), QStringLiteral("FORMADI"),
                QStringLiteral("[FORMADI] [nvarchar] (50) NOT NULL ,"
                               "[CAPTION] [nvarchar] (50) NULL ,"
                               "[WSTATE] [tinyint] NULL ,"
                               "[MAXKAYIT] [int] NULL ,"
                               "[LBASLIK] [nvarchar] (50) NULL ,"
                               "[KBASLIK] [nvarchar] (50) NULL ,"
                               "[DBASLIK] [nvarchar] (50) NULL ,"
                               "[WIDTH] [int] NULL ,"
                               "[HEIGHT] [int] NULL ,"
                               "[LGIRIS] [tinyint] NULL ,"
                               "[DGIRIS] [tinyint] NULL ,"
                               "[TARIHALANI] [nvarchar] (15) NULL ,"
                               "[TABALAN] [nvarchar] (15) NULL ,"
                               "[TABGENISLIK] [int] NULL ,"
                               "[TABSQL] [nvarchar] (100) NULL ,"
                               "[ETIKETLER] [nvarchar] (255) NULL ,"
                               "[TABS] [nvarchar] (150) NULL ,"
                               "[ETABLENAME] [nvarchar] (50) NULL ,"
                               "[ECOLUMNS] [nvarchar] (100) NULL ,"
                               "[EORDER] [nvarchar] (15) NULL ,"
                               "[FSCRIPT] [ntext] NULL ,"
                               "[ZORUNLUALAN] [nvarchar] (100) NULL ,"
                               "[TASARIMAKTIF] [int] NULL ,"
                               "[KAYITSAYFASIAKTIF] [int] NULL ,"
                               "[DETAYTABLO] [nvarchar] (30) NULL ,"
                               "[DETAYKEY] [nvarchar] (30) NULL ,"
                               "[MASTERKEY] [nvarchar] (30) NULL ,"
                               "[SCRIPTEVENTS] [ntext] NULL ,"
                               "[CLASSNAME] [nvarchar] (50) NULL ,"
                               "[KAYITAKTIF] [int] NULL ,"
                               "[EFILTER] [nvarchar] (150) NULL ,"
                               "[RDBDDIZAYN] [ntext] NULL ,"
                               "[DBDDIZAYN] [ntext] NULL ,"
                               "[ETIKETPASIF] [smallint] NULL ) ON [PRIMARY]"));
    EnsureTable(QStringLiteral("FORMDETAY"), QStringLiteral("FORMDETAYID"),
                QStringLiteral("[FORMDETAYID] [int] NOT NULL ,"
                               "[FORMADI] [nvarchar] (50) NOT NULL ,"
                               "[SAHIBI] [nvarchar] (50) NULL ,"
                               "[TABLOADI] [nvarchar] (50) NULL ,"
                               "[ALANADI] [nvarchar] (50) NULL ,"
                               "[ALANTIPI] [nvarchar] (25) NULL ,"
                               "[ALANUZUNLUK] [int] NULL ,"
                               "[ALANETIKETI] [nvarchar] (100) NULL ,"
                               "[ETIKETUZAKLIGI] [int] NULL ,"
                               "[UST] [int] NULL ,"
                               "[SOL] [int] NULL ,"
                               "[YUKSEKLIK] [int] NULL ,"
                               "[GENISLIK] [int] NULL ,"
                               "[GORUNUR] [bit] NULL ,"
                               "[SIRALAMA] [int] NULL ,"
                               "[LTABLOSQL] [nvarchar] (255) NULL ,"
                               "[LLISTEALANI] [nvarchar] (50) NULL ,"
                               "[LKEYALANI] [nvarchar] (50) NULL ,"
                               "[SECIMLISTESI] [nvarchar] (255) NULL ,"
                               "[OBJEADI] [nvarchar] (100) NULL ,"
                               "[CLASSNAME] [nvarchar] (100) NULL ,"
                               "[PARENT] [nvarchar] (100) NULL ,"
                               "[LVERIKAYNAGI] [nvarchar] (100) NULL ,"
                               "[CAPTION] [nvarchar] (100) NULL ) ON [PRIMARY]"));
    EnsureTable(QStringLiteral("TDMENU"), QStringLiteral("MENUID"),
                QStringLiteral("[MENUID] [int] IDENTITY (1, 1) NOT NULL ,"
                               "[FORMADI] [nvarchar] (50) NULL ,"
                               "[CAPTION] [nvarchar] (200) NULL ,"
                               "[USTMENU] [int] NULL ,"
                               "[TUR] [nvarchar] (15) NULL ,"
                               "[KOMUT] [nvarchar] (200) NULL ) ON [PRIMARY]"));
    EnsureTable(QStringLiteral("TDCONNSTR"), QStringLiteral("TDCONNSTRID"),
                QStringLiteral("[TDCONNSTRID] [int] IDENTITY (1, 1) NOT NULL ,"
                               "[DEFAULTSTR] [nvarchar] (250) NULL ,"
                               "[CONNSTR] [nvarchar] (250) NULL ,"
                               "[ADI] [nvarchar] (50) NULL ,"
                               "[DBNAME] [nvarchar] (50) NULL ) ON [PRIMARY]"));
}

int NextCounter(const QString& tableName, TOrvanixDB* connection)
{
    // Uses the given connection, else FSDM->DB, else none; with no connection the day count is
    // returned.
    return takeCounter(connection ? connection : (FSDM ? FSDM->DB : nullptr), tableName);
}

int NextCounterQ(const QString& tableName)
{
    TOrvanixDB* db = nullptr;
    // Prefers the connection of the shared FSDM->q dataset and falls back to FSDM->DB. Without
    // FSDM the day count is returned.
    if (FSDM)
        db = FSDM->q->connection() ? FSDM->q->connection() : FSDM->DB;
    return takeCounter(db, tableName);
}
