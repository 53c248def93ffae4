#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <utility>

// INI files as the program family writes them: keys and values kept exactly
// as written (blanks, non-ASCII letters, backslashes), UTF-8 on write, files
// in the Windows Turkish code page read too. Several workstations may share a
// program folder, so every write holds a lock file beside the file
// (".<name>.lock"). A write either appends one line (a new key at the file's
// end) or replaces the whole file in one rename, so a crash never damages
// what the file held.
class IniFile
{
public:
    explicit IniFile(QString path);

    const QString& path() const { return m_path; }

    // The value, or `fallback` when the section or key is absent (or the file
    // cannot be read). `found` tells which.
    QString value(const QString& section, const QString& key, const QString& fallback = {},
                  bool* found = nullptr) const;
    // Sets one key (creating the file, section and key as needed). False when
    // the file cannot be written; `error` says why.
    bool setValue(const QString& section, const QString& key, const QString& value,
                  QString* error = nullptr);
    // Adds `value` under a key the section does not hold yet. `chooseKey` is
    // asked while the file is locked, with a test of the keys the section
    // already holds (compared as keys are: case-insensitively). Gives the key
    // used, or an empty text when the file cannot be written.
    using KeyTaken = std::function<bool(const QString& key)>;
    using KeyChooser = std::function<QString(const KeyTaken& taken)>;
    QString addValue(const QString& section, const KeyChooser& chooseKey, const QString& value,
                     QString* error = nullptr);
    bool removeKey(const QString& section, const QString& key, QString* error = nullptr);
    // Rewrites a section to hold exactly `keys`, in their order, in one
    // write (the section is made when missing).
    bool replaceSection(const QString& section, const QList<std::pair<QString, QString>>& keys,
                        QString* error = nullptr);

    QStringList sections() const;
    QStringList keys(const QString& section) const;

    // A new key at the end of the file's last section (the usual action-log
    // entry) is appended instead of rewriting the file, when the result
    // reads the same. Tests switch appending off to compare both ways.
    static void setAppending(bool allowed);
    // Test seam: called by a rewrite when half of the new content is written.
    static void setMidWriteHook(std::function<void()> hook);

    // Decodes file bytes: UTF-8 when valid, else Windows-1254.
    static QString decode(const QByteArray& bytes);

private:
    QString m_path;
};
