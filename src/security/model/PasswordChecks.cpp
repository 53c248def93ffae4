/*
 * Asks for an operation password or the system password through the installed prompt and compares
 * the answer with the stored setting. A wrong or missing answer shows the refusal message and
 * returns false.
 */
#include "PasswordChecks.h"

#include "Messages.h"
#include "SettingsStore.h"
#include "Translation.h"

namespace {

const QString kRefused = QStringLiteral("Bu İşlemi Yapmak İçin Yetkiniz Yok !");

PasswordPrompt& prompt()
{
    static PasswordPrompt installed;
    return installed;
}

bool askWith(const QString& caption, const QString& stored)
{
    // With no prompt installed, or when the prompt gives no answer, there is no typed value and
    // the check fails.
    const std::optional<QString> typed = prompt() ? prompt()(caption) : std::nullopt;
    const bool allowed = typed && SecretsEqual(*typed, stored);
    if (!allowed)
        ShowInfoMessage(kRefused);
    return allowed;
}

} // namespace

void SetPasswordPrompt(PasswordPrompt installed)
{
    prompt() = std::move(installed);
}

bool SecretsEqual(const QString& typed, const QString& stored)
{
    const QByteArray a = typed.toUtf8();
    const QByteArray b = stored.toUtf8();
    // Walks the stored secret's length whatever is typed, so the time tells
    // nothing about the typed text's prefix.
    unsigned diff = unsigned(a.size() ^ b.size());
    for (qsizetype i = 0; i < b.size(); ++i) {
        // Past the end of the typed text, the complement of the stored byte forces a difference.
        // For example, typing "ab" against "abc" already gives a size difference of 2^3=1, and i=2
        // adds 0xFF.
        const unsigned char x = i < a.size() ? uchar(a[i]) : uchar(~uchar(b[i]));
        diff |= unsigned(x ^ uchar(b[i]));
    }
    return diff == 0;
}

bool AskOperationPassword(const QString& operation)
{
    const QString stored = ReadSetting(QStringLiteral("Sistem"), operation, QString());
    // An operation with no password set in the settings passes without asking.
    if (stored.isEmpty())
        return true;
    return askWith(operation + TranslateText(QStringLiteral(" Giriniz")), stored);
}

bool AskSystemPassword()
{
    return askWith(
        QStringLiteral("Please Enter System Password"),
        ReadSetting(QStringLiteral("Sistem"), QStringLiteral("Sistem Şifresi"), QString()));
}
