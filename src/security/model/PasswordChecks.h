#pragma once

#include <QString>

#include <functional>
#include <optional>

// Compares a typed secret with a stored one in time that does not depend
// on where they differ (nor on the typed text's length beyond the stored
// one's). Exact and case-sensitive.
bool SecretsEqual(const QString& typed, const QString& stored);

// The per-operation password: the setting "Sistem" / `operation`. Empty
// allows without asking; otherwise the dialog asks and the typed text must
// equal it. Refused: "Bu İşlemi Yapmak İçin Yetkiniz Yok !", false.
bool AskOperationPassword(const QString& operation);
// The system password ("Sistem" / "Sistem Şifresi"): always asks, also
// when none is set (then confirming an empty text passes).
bool AskSystemPassword();

// How a password is asked: the window's caption in, the typed text out, or
// nothing when the person cancelled. The security forms install the dialog;
// until then every password question is refused.
using PasswordPrompt = std::function<std::optional<QString>(const QString& caption)>;
void SetPasswordPrompt(PasswordPrompt prompt);
