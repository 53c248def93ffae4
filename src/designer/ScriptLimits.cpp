/*
 * Reads the two script time limits from the "Tasarim" settings section, converting stored seconds
 * to milliseconds and falling back to each limit's default.
 */
#include "ScriptLimits.h"

#include "SettingsStore.h"

namespace {

// Seconds as stored ("5", "0.5"); anything unreadable or negative gives
// the default.
qint64 limitMs(const QString& key, const QString& defaultSeconds)
{
    bool ok = false;
    const double seconds =
        ReadSetting(QStringLiteral("Tasarim"), key, defaultSeconds).trimmed().toDouble(&ok);
    // Accepts 0 to 24 hours: "0.5" gives 500 ms and "0" gives 0, while "-1", "abc" or more than
    // 86400 seconds give the default, e.g. 5000 ms for form scripts.
    if (!ok || seconds < 0 || seconds > 24 * 3600)
        return qint64(defaultSeconds.toDouble() * 1000);
    return qint64(seconds * 1000);
}

} // namespace

qint64 FormScriptTimeLimitMs()
{
    return limitMs(QStringLiteral("Form Olay Scripti Zaman Siniri (sn)"), QStringLiteral("5"));
}

qint64 MenuCommandTimeLimitMs()
{
    return limitMs(QStringLiteral("Menu Komutu Scripti Zaman Siniri (sn)"), QStringLiteral("60"));
}
