#pragma once

#include "PasswordChecks.h"
#include "TFSimple.h"

#include <QString>

class QLabel;
class QLineEdit;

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

// The password and log forms known to the form openers by class name, the
// model's password prompt and the form engine's login.
void RegisterSecurityDialogs();
// Those and the user, group and rights editors.
void RegisterSecurityForms();
