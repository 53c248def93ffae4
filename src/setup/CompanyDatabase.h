#pragma once

#include "ConnectionString.h"
#include "SqlScript.h"

#include <QList>
#include <QStringList>

class TOrvanixDB;

// Company databases: the hotel's working databases, one per company, made
// from the bundled creation scripts and chosen in Database.Ini. Nothing here
// needs the shared data module, so the selection can run before it exists
// (a start without a configured database).

// How long the selection waits for a server that does not answer, seconds.
constexpr int kCompanyConnectTimeout = 8;

// A company name as the operator typed it, trimmed; throws KjxError with
// the operator's text when it is empty or not a plain name (see
// IsPlainDatabaseName: it goes into statements and file names as it is).
QString CheckedCompanyName(const QString& typed);

// --- the desktop database -------------------------------------------------

// The files a desktop company can be chosen from: "<name>.db" directly in the
// program folder's DB folder (neither the script folders nor a file still
// being built), sorted by name.
QStringList DesktopCompanyFiles();
// Builds DB/<name>.db from the bundled desktop script: made aside and moved
// into place only when complete. Refused (KjxError) for a name that is not
// plain or that a file in DB already has in any letter case. Gives the new
// file's name ("<name>.db").
QString CreateDesktopCompany(const QString& name);

// --- database servers ------------------------------------------------------

// The connection settings of a server database (or of a desktop file when
// `engine` is SQLite: `database` is then the file name inside DB).
DatabaseSettings CompanySettings(SqlEngine engine, const QString& server, const QString& login,
                                 const QString& password, const QString& database);

// The statement that lists a SQL Server's databases, on its master catalogue.
QString ServerDatabasesStatement();
// The company databases of the server: its engine's system and maintenance
// databases and the setup database left out. Throws KjxError with the
// server's message when it cannot be reached or refuses.
QStringList ListServerDatabases(const DatabaseSettings& s);
// True when the server has the database (compared as the engine stores
// names). Throws KjxError when the server cannot be asked.
bool ServerDatabaseExists(const DatabaseSettings& s, const QString& name);

// The SQL Server creation script's batches with every "OTELADI" replaced by
// the name and every "DATADIR" by `dataFolder`.
QList<SqlBatch> CompanyScriptBatches(const QString& scriptText, const QString& name,
                                     const QString& dataFolder);

struct ScriptRun
{
    int batches = 0;
    int failed = 0;
    // The session ended during the run, which stopped there.
    bool sessionLost = false;
    QString firstError;
};
// Runs the batches in order on `db`'s open session, as the engine's own
// text. A failing batch is shown ("Error. Command : ", the batch, " Message :
// " and the server's message) in a box while its line is below 20 and
// always on the status bar, and the run goes on; a lost session stops it,
// since a new session would start in another database (on SQL Server the
// master catalogue).
ScriptRun RunCreationScript(TOrvanixDB& db, const QList<SqlBatch>& batches);

struct CompanyCreation
{
    // The database exists now (made here or there before).
    bool exists = false;
    bool existedBefore = false;
    int batches = 0;
    int failedBatches = 0;
    QString firstError;
};
// Creates a company database on the server of `s` and fills it from the
// engine's creation script in the program folder's DB folder: on SQL Server
// the script runs on master with the name put in; on PostgreSQL
// CREATE DATABASE, then the script inside the new database. A database
// already there is left as it is. Throws KjxError when the server cannot be
// reached or refuses to create the database.
CompanyCreation CreateServerCompany(const DatabaseSettings& s, const QString& name);

// --- choosing the working database ----------------------------------------

// Opens a connection to the database `choice` names and, only once it has
// opened, writes the choice to Database.Ini: the type, and for a server the
// engine, server, database name, protected password and login name; for the
// desktop database "DB\" and the file name. Throws KjxError (nothing
// written) when the connection does not open.
void SelectCompanyDatabase(const DatabaseSettings& choice);

// Moves the running program (the shared data module) to the database that
// Database.Ini names now: refused (KjxError) while a part of the program
// holds rows of the current database (see DatabaseSwitch); otherwise the
// connections are reopened on the new database, its options read, rights
// checking switched on and the watchers told.
void SwitchWorkingDatabase();
// The refusal SwitchWorkingDatabase() would raise now, or an empty text.
QString WorkingDatabaseSwitchRefusal();
