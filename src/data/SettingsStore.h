#pragma once

#include <QHash>
#include <QString>

class TOrvanixDB;

// Options in the CONFIG table by section and key, with the reader's default
// written back on first read; per-computer options; INI files in the program
// folder. One instance lives in the shared data module.
class SettingsStore
{
public:
    explicit SettingsStore(TOrvanixDB* db);

    QString ReadSetting(const QString& section, const QString& key, const QString& defaultValue,
                        const QString& programName = {});
    void WriteSetting(const QString& section, const QString& key, const QString& value,
                      const QString& programName = {});
    QString ReadMachineSetting(const QString& section, const QString& key,
                               const QString& defaultValue);
    void WriteMachineSetting(const QString& section, const QString& key, const QString& value);
    void ClearSettingsCache();

    QString ReadIniSetting(const QString& fileBaseName, const QString& section, const QString& key,
                           const QString& defaultValue);
    void WriteIniSetting(const QString& fileBaseName, const QString& section, const QString& key,
                         const QString& value);
    QString ReadTnmSetting(const QString& formName, const QString& section, const QString& key,
                           const QString& defaultValue);

    bool keepSettingsInMemory() const { return m_keepInMemory; }
    void setKeepSettingsInMemory(bool on) { m_keepInMemory = on; }
    // The cache, keyed by section + " " + key.
    const QHash<QString, QString>& settingsCache() const { return m_cache; }

    // PROGNAME used when a caller names no program (empty in this program).
    QString programName;

private:
    TOrvanixDB* m_db;
    QHash<QString, QString> m_cache;
    bool m_keepInMemory = true;
};

// The computer's name as the per-computer sections carry it (at most 49
// characters). $KJX_COMPUTER_NAME overrides it (tests, terminal servers).
QString ComputerName();
// The INI file of a base name ("Database" → "<program folder>/Database.Ini").
QString IniFilePath(const QString& fileBaseName);

// The process-wide store of the shared data module; reads give the default
// while the module does not exist yet.
QString ReadSetting(const QString& section, const QString& key, const QString& defaultValue,
                    const QString& programName = {});
void WriteSetting(const QString& section, const QString& key, const QString& value,
                  const QString& programName = {});
QString ReadMachineSetting(const QString& section, const QString& key, const QString& defaultValue);
void WriteMachineSetting(const QString& section, const QString& key, const QString& value);
void ClearSettingsCache();
QString ReadIniSetting(const QString& fileBaseName, const QString& section, const QString& key,
                       const QString& defaultValue);
void WriteIniSetting(const QString& fileBaseName, const QString& section, const QString& key,
                     const QString& value);
QString ReadDatabaseIni(const QString& section, const QString& key, const QString& defaultValue);
void WriteDatabaseIni(const QString& section, const QString& key, const QString& value);
QString ReadTnmSetting(const QString& formName, const QString& section, const QString& key,
                       const QString& defaultValue);
