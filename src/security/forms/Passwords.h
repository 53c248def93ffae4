#pragma once

#include "TFSimple.h"

#include <QString>

class QLabel;
class QLineEdit;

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

// Password entry ("Şifre Giriş"): one hidden edit, "&Tamam" / "&Vazgeç".
class TFSifreGir : public TFSimple
{
    Q_OBJECT

public:
    explicit TFSifreGir(QWidget* parent = nullptr);

    QLabel* LblBaslik;
    QLineEdit* ESifre;

    // "&Tamam" sets the flag and keeps the text; "&Vazgeç" clears both.
    bool confirmed() const { return m_confirmed; }
    QString typedText() const { return m_typed; }

protected:
    void BtnPostClick() override;
    void done(int result) override;

private:
    bool m_confirmed = false;
    QString m_typed;
};

// Changing a login password ("Sifre Degistirme"): user code (editable, the
// logged-in user's by default), old password, new password twice.
class TFSifreD : public TFSimple
{
    Q_OBJECT

public:
    explicit TFSifreD(QWidget* parent = nullptr);

    QLineEdit* EUser;
    QLineEdit* EESifre;
    QLineEdit* EYSifre;
    QLineEdit* EYSifre2;

    // "&Değiştir"; raises KjxError with the operator's text on a refusal.
    void ChangePassword();

protected:
    void BtnPostClick() override;
    void showEvent(QShowEvent* event) override;
};

// Makes the forms of this part known to the form openers by class name.
void RegisterSecurityForms();
