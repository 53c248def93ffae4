#pragma once

#include "ConnectionString.h"
#include "KjxError.h"
#include "SettingsStore.h"
#include "TOrvanixDB.h"

#include <QObject>
#include <QStringList>
#include <functional>

// The shared data module: the connections, the settings store and the
// process-wide data state every other part reads. One instance (`FSDM`)
// lives from start to end of the program.
class TDDSet;
class TDataSource;

class TFSDM : public QObject
{
    Q_OBJECT

public:
    // Builds the components and opens `DB`; throws StartupError when that
    // is impossible.
    explicit TFSDM(QObject* parent = nullptr);
    ~TFSDM() override;

    TOrvanixDB* DB;
    TOrvanixDB* DBSetup;
    TOrvanixDB* DBEnt;

    // Shared queries on DB: static cursors, except the forward-only qConfig
    // and qCount.
    TDDSet* q;
    TDDSet* q2;
    TDDSet* q3;
    TDDSet* qL;
    TDDSet* qRapor;
    TDDSet* qRapor2;
    TDDSet* qRapor4;
    TDDSet* qRaporTarih;
    TDDSet* qConfig;
    TDDSet* qCount;
    // What the chart window draws: the query dialog points it at the
    // result it shows as a chart.
    TDataSource* dsGrafik;
    // The users' messages (MESAJ), with the receiver's name.
    TDDSet* tMesaj;

    SettingsStore& settings() { return m_settings; }
    const DatabaseSettings& databaseSettings() const { return m_dbSettings; }

    // The setup database with the translations: "ORVANIXSETUP", or the
    // name in $KJX_SETUP_DATABASE (letters, digits and "_" only), so that
    // installations and tests sharing one server can keep theirs apart.
    static QString SetupDatabaseName();

    // The product's named SQL Server instance.
    static QString InstanceName() { return QStringLiteral("ORVANIXSQL"); }

    // Command-line database parameters (database or desktop file, server,
    // login, password), set by main() before the module is built.
    static void setCommandLine(const QStringList& params);
    static QStringList commandLine();
    // Tables the program cannot work without; the start checks the
    // database for them (and a desktop file for damage) before anything
    // else runs on it. Empty: no check.
    static void setNeededTables(const QStringList& tables);

    // Part of opening a database that later set-up code provides: creating
    // a missing server database. Gives true when the database was created.
    static std::function<bool(const DatabaseSettings&, const QString& name)> createDatabase;

    void LoadDatabaseSettings();
    void BuildConnectionString(TOrvanixDB* connection, const QString& databaseName);
    void DBBeforeConnect(TOrvanixDB& db);
    void DBSetupBeforeConnect(TOrvanixDB& db);
    void DBEntBeforeConnect(TOrvanixDB& db);
    void DBEntAfterConnect(TOrvanixDB& db);
    // "computer\ORVANIXSQL" when that instance is known to be installed here
    // ($KJX_DEFAULT_SERVER), else empty.
    static QString DefaultServerName();

    // The creation handler's steps that exist so far.
    void DataModuleCreate();

private:
    static QStringList s_neededTables;
    SettingsStore m_settings;
    DatabaseSettings m_dbSettings;
};

// The shared data module, or null before it is built and after it is gone.
extern TFSDM* FSDM;
