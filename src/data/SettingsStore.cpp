/*
 * Reads and writes program options kept in three places: the CONFIG table of the connected
 * database, keyed by program name, section and key; INI files in the program folder; and per-form
 * .Tnm files. A read that finds no option stores the default so later reads find it. While
 * keep-in-memory is on, values are served from an in-memory map keyed by section and key, and
 * WriteSetting drops the key it writes. The free functions at the end route calls to the shared
 * data module's store, falling back to defaults, or to a database-less, uncached store, when that
 * module does not exist yet.
 */
#include "SettingsStore.h"

#include "IniFile.h"
#include "ProgramFolder.h"
#include "SqlLiterals.h"
#include "TFSDM.h"
#include "TOrvanixDB.h"
#include "UiServices.h"

#include <QSqlQuery>
#include <QSysInfo>
#include <QVariant>

namespace {

QString cacheKey(const QString& section, const QString& key)
{
    // For example, section "Genel" and key "Dil" give "Genel Dil". The program name is not part of
    // the key.
    return section + QLatin1Char(' ') + key;
}

QString orXXX(const QString& v)
{
    // An empty section or key is replaced by "XXX", so INI and Tnm files always get a usable name.
    return v.isEmpty() ? QStringLiteral("XXX") : v;
}

// A value no stored key uses, to tell an absent key from an empty one.
const QString kAbsent = QStringLiteral("\x01kjx-absent\x01");

// The limit on restarts of WriteSetting's delete-and-insert when a concurrent writer's row trips
// the unique key.
constexpr int kWriteAttempts = 8;

} // namespace

QString ComputerName()
{
    // An environment override takes precedence over the host name.
    QString name = qEnvironmentVariable("KJX_COMPUTER_NAME");
    if (name.isEmpty())
        name = QSysInfo::machineHostName().section(QLatin1Char('.'), 0, 0);
    return name.left(49);
}

QString IniFilePath(const QString& fileBaseName)
{
    return ProgramFolder::path() + fileBaseName + QStringLiteral(".Ini");
}

SettingsStore::SettingsStore(TOrvanixDB* db) : m_db(db) {}

QString SettingsStore::ReadSetting(const QString& section, const QString& key,
                                   const QString& defaultValue, const QString& programName_)
{
    const QString ck = cacheKey(section, key);
    // The first value seen for a key stays cached until WriteSetting or ClearSettingsCache removes
    // it; later reads do not refresh it.
    if (m_keepInMemory) {
        const auto it = m_cache.constFind(ck);
        if (it != m_cache.constEnd())
            return *it;
    }
    // An empty program name means the store's own programName, so callers can read another
    // program's options by naming it.
    const QString prog = programName_.isEmpty() ? programName : programName_;
    const QString where = QStringLiteral(" WHERE PROGNAME=") + QuoteSql(prog) +
                          QStringLiteral(" AND SECTIONSTR=") + QuoteSql(section) +
                          QStringLiteral(" AND KEYNAME=") + QuoteSql(key);
    QString result;
    QString error;
    if (!m_db->ensureOpen(&error)) {
        UiServices::instance().messageBox(UiServices::BoxKind::Plain, error);
    } else {
        QSqlQuery q = m_db->newQuery();
        q.setForwardOnly(true);
        if (!m_db->exec(q,
                        QStringLiteral("SELECT SECTIONSTR,KEYNAME,VALUESTR FROM CONFIG") + where)) {
            UiServices::instance().messageBox(UiServices::BoxKind::Plain,
                                              m_db->errorText(q.lastError()));
        } else if (q.next()) {
            // Column 2 is VALUESTR, the third selected column.
            result = q.value(2).toString();
        } else {
            // The select is finished before the insert so the forward-only result does not hold
            // the connection.
            q.finish();
            // The unique key on the three columns keeps one row per option
            // when several workstations read a new option at once: the
            // losers' inserts fail harmlessly and they return the default,
            // which is what the winner stored.
            QSqlQuery ins = m_db->newQuery();
            if (!m_db->exec(ins, QStringLiteral("INSERT INTO CONFIG (PROGNAME,SECTIONSTR,KEYNAME,"
                                                "VALUESTR) VALUES (") +
                                     QuoteSql(prog) + QLatin1Char(',') + QuoteSql(section) +
                                     QLatin1Char(',') + QuoteSql(key) + QLatin1Char(',') +
                                     QuoteSql(defaultValue) + QLatin1Char(')')) &&
                !TOrvanixDB::isUniqueViolation(ins.lastError())) {
                UiServices::instance().statusText(QStringLiteral("Config tablosuna yazilamadi: ") +
                                                      m_db->errorText(ins.lastError()),
                                                  0);
            }
            // The default is returned whether or not this workstation's insert succeeded.
            result = defaultValue;
        }
    }
    if (!m_cache.contains(ck))
        m_cache.insert(ck, result);
    return result;
}

void SettingsStore::WriteSetting(const QString& section, const QString& key, const QString& value,
                                 const QString& programName_)
{
    const QString prog = programName_.isEmpty() ? programName : programName_;
    const QString where = QStringLiteral(" WHERE PROGNAME=") + QuoteSql(prog) +
                          QStringLiteral(" AND SECTIONSTR=") + QuoteSql(section) +
                          QStringLiteral(" AND KEYNAME=") + QuoteSql(key);
    const QString del = QStringLiteral("DELETE FROM [CONFIG]") + where;
    const QString ins =
        QStringLiteral("INSERT INTO [CONFIG] (PROGNAME,SECTIONSTR,KEYNAME,VALUESTR) "
                       "VALUES (") +
        QuoteSql(prog) + QStringLiteral(" , ") + QuoteSql(section) + QStringLiteral(", ") +
        QuoteSql(key) + QStringLiteral(", ") + QuoteSql(value) + QLatin1Char(')');
    // Delete and insert form one transaction. A concurrent writer may insert
    // the row between them (the unique key then refuses ours): start over,
    // so that the last writer's value is the one that stays.
    QString error;
    bool done = false;
    for (int attempt = 0; attempt < kWriteAttempts && !done; ++attempt) {
        error.clear();
        // When no write transaction can be started, the loop stops and the error is shown below.
        if (!m_db->beginWrite(&error))
            break;
        QSqlQuery q = m_db->newQuery();
        bool ok = m_db->exec(q, del);
        if (ok)
            ok = m_db->exec(q, ins);
        if (!ok) {
            const QSqlError e = q.lastError();
            error = m_db->errorText(e);
            m_db->rollback();
            if (TOrvanixDB::isUniqueViolation(e))
                continue;
            break;
        }
        done = m_db->commit(&error);
        if (!done)
            m_db->rollback();
    }
    if (!done)
        UiServices::instance().messageForm(error, false);
    // The cached value is dropped even when the write failed, so the next read goes to the
    // database.
    m_cache.remove(cacheKey(section, key));
}

QString SettingsStore::ReadMachineSetting(const QString& section, const QString& key,
                                          const QString& defaultValue)
{
    // Machine options share CONFIG with program options, under a section prefixed by the computer
    // name; for example, "Database Islemleri" on pc7 becomes "pc7-Database Islemleri".
    return ReadSetting(ComputerName() + QLatin1Char('-') + section, key, defaultValue);
}

void SettingsStore::WriteMachineSetting(const QString& section, const QString& key,
                                        const QString& value)
{
    WriteSetting(ComputerName() + QLatin1Char('-') + section, key, value);
}

void SettingsStore::ClearSettingsCache()
{
    m_cache.clear();
}

QString SettingsStore::ReadIniSetting(const QString& fileBaseName, const QString& section_,
                                      const QString& key_, const QString& defaultValue)
{
    const QString section = orXXX(section_);
    const QString key = orXXX(key_);
    // Connection settings (Database.Ini, DataMuh.Ini) are never cached: they
    // are re-read at every connection.
    const bool cacheable = !fileBaseName.toUpper().startsWith(QLatin1String("DATA"));
    const QString ck = cacheKey(section, key);
    if (cacheable && m_keepInMemory) {
        const auto it = m_cache.constFind(ck);
        if (it != m_cache.constEnd())
            return *it;
    }
    IniFile ini(IniFilePath(fileBaseName));
    // kAbsent as the default tells a missing key from one stored empty. An empty stored value is
    // returned as empty, and only a missing key gets the default written.
    QString result = ini.value(section, key, kAbsent);
    if (result == kAbsent) {
        result = defaultValue;
        ini.setValue(section, key, defaultValue);
    }
    if (cacheable && m_keepInMemory)
        m_cache.insert(ck, result);
    return result;
}

void SettingsStore::WriteIniSetting(const QString& fileBaseName, const QString& section,
                                    const QString& key, const QString& value)
{
    IniFile(IniFilePath(fileBaseName)).setValue(orXXX(section), orXXX(key), value);
}

QString SettingsStore::ReadTnmSetting(const QString& formName, const QString& section,
                                      const QString& key, const QString& defaultValue)
{
    IniFile ini(ProgramFolder::folder(QStringLiteral("Tnm")) + formName + QStringLiteral(".Tnm"));
    // Unlike ReadIniSetting, an empty stored value is treated like a missing one: the default is
    // written over it and returned.
    const QString v = ini.value(orXXX(section), orXXX(key));
    if (!v.isEmpty())
        return v;
    ini.setValue(orXXX(section), orXXX(key), defaultValue);
    return defaultValue;
}

// Process-wide forms: they reach the shared data module's store.

namespace {
SettingsStore* store()
{
    // FSDM is null until the shared data module exists; the free functions then return the given
    // default or do nothing.
    return FSDM ? &FSDM->settings() : nullptr;
}

// Reads before the shared data module exists (the connection settings are
// read while it is being built) go to the files without a cache.
SettingsStore& iniOnly()
{
    static SettingsStore s(nullptr);
    // The cache flag is reset on every call, so the static store never serves cached values.
    s.setKeepSettingsInMemory(false);
    return s;
}
} // namespace

QString ReadSetting(const QString& section, const QString& key, const QString& defaultValue,
                    const QString& programName)
{
    return store() ? store()->ReadSetting(section, key, defaultValue, programName) : defaultValue;
}

void WriteSetting(const QString& section, const QString& key, const QString& value,
                  const QString& programName)
{
    if (store())
        store()->WriteSetting(section, key, value, programName);
}

QString ReadMachineSetting(const QString& section, const QString& key, const QString& defaultValue)
{
    return store() ? store()->ReadMachineSetting(section, key, defaultValue) : defaultValue;
}

void WriteMachineSetting(const QString& section, const QString& key, const QString& value)
{
    if (store())
        store()->WriteMachineSetting(section, key, value);
}

void ClearSettingsCache()
{
    if (store())
        store()->ClearSettingsCache();
}

QString ReadIniSetting(const QString& fileBaseName, const QString& section, const QString& key,
                       const QString& defaultValue)
{
    // Before the data module exists, INI reads go to the file through the cache-less store;
    // afterwards they use the module's store and its cache.
    return (store() ? *store() : iniOnly())
        .ReadIniSetting(fileBaseName, section, key, defaultValue);
}

void WriteIniSetting(const QString& fileBaseName, const QString& section, const QString& key,
                     const QString& value)
{
    // INI writes always go to the file through the cache-less store, whether or not the data
    // module exists.
    iniOnly().WriteIniSetting(fileBaseName, section, key, value);
}

QString ReadDatabaseIni(const QString& section, const QString& key, const QString& defaultValue)
{
    return ReadIniSetting(QStringLiteral("Database"), section, key, defaultValue);
}

void WriteDatabaseIni(const QString& section, const QString& key, const QString& value)
{
    WriteIniSetting(QStringLiteral("Database"), section, key, value);
}

QString ReadTnmSetting(const QString& formName, const QString& section, const QString& key,
                       const QString& defaultValue)
{
    // Tnm reads always use the cache-less store, so every call reads the form's file.
    return iniOnly().ReadTnmSetting(formName, section, key, defaultValue);
}
