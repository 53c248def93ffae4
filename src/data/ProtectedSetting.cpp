/*
 * Keeps secrets in the settings store through a SecretBox built on the program folder's
 * Database.Key file. Reading a value that is still stored unprotected writes it back protected.
 */
#include "ProtectedSetting.h"

#include "ProgramFolder.h"
#include "SecretBox.h"
#include "SettingsStore.h"

namespace {

SecretBox keyBox()
{
    return SecretBox(ProgramFolder::path() + QStringLiteral("Database.Key"));
}

} // namespace

QString ReadProtectedSetting(const QString& section, const QString& key)
{
    const QString stored = ReadSetting(section, key, QString());
    QString plain;
    if (!keyBox().unprotect(stored, &plain))
        return {};
    // Rewrites only a non-empty value that unprotect opened but isProtected reports as
    // unprotected, so each such value is converted once.
    if (!stored.isEmpty() && !SecretBox::isProtected(stored))
        WriteProtectedSetting(section, key, plain);
    return plain;
}

bool WriteProtectedSetting(const QString& section, const QString& key, const QString& plain,
                           QString* error)
{
    const QString stored = plain.isEmpty() ? QString() : keyBox().protect(plain, error);
    if (!plain.isEmpty() && stored.isEmpty())
        return false;
    WriteSetting(section, key, stored);
    return true;
}
