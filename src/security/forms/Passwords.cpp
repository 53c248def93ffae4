/*
 * Provides the password entry dialog, the password change dialog and the registration of the
 * security forms. TFSifreGir keeps the typed text only when closed with "&Tamam"; the prompt
 * installed by RegisterSecurityDialogs reads it back through confirmed() and typedText() after
 * exec() returns. TFSifreD fills in the logged-in user's code each time it is shown, and
 * ChangePassword checks the code, both new entries and the old password against the shared USER
 * dataset before it writes SIFRESI. That dataset is re-read at the start of each change and closed
 * again when the change ends, whether it succeeds, fails or is declined.
 */
#include "Passwords.h"

#include "FormMenus.h"
#include "FormOpeners.h"
#include "KjxError.h"
#include "Login.h"
#include "LoginState.h"
#include "Messages.h"
#include "Rights.h"
#include "RightsEditors.h"
#include "SettingsStore.h"
#include "TDDSet.h"
#include "TFLog.h"
#include "Translation.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace {

// USER.SIFRESI holds 15 characters.
constexpr int kPasswordWidth = 15;

// Builds one of the change form's three password edits: hidden echo, at most kPasswordWidth
// characters, and the given object name.
QLineEdit* passwordEdit(QWidget* parent, const char* name)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setEchoMode(QLineEdit::Password);
    e->setMaxLength(kPasswordWidth);
    return e;
}

} // namespace

// Unlike the change form's edits, ESifre gets no length limit, so the prompt can return text
// longer than SIFRESI holds.
TFSifreGir::TFSifreGir(QWidget* parent) : TFSimple(parent)
{
    setObjectName(QStringLiteral("FSifreGir"));
    setWindowTitle(QStringLiteral("Şifre Giriş"));
    BtnPost->setText(QStringLiteral("&Tamam"));
    LblBaslik = new QLabel(QStringLiteral("Sistem Şifrenizi Giriniz."), Panel3);
    LblBaslik->setObjectName(QStringLiteral("LblBaslik"));
    ESifre = new QLineEdit(Panel3);
    ESifre->setObjectName(QStringLiteral("ESifre"));
    ESifre->setEchoMode(QLineEdit::Password);
    auto* layout = new QVBoxLayout(Panel3);
    layout->addWidget(LblBaslik);
    layout->addWidget(ESifre);
    resize(320, 160);
    ESifre->setFocus();
}

void TFSifreGir::BtnPostClick()
{
    // The flag and text are set before accept(), because done() keeps them only for an Accepted
    // result.
    m_confirmed = true;
    m_typed = ESifre->text();
    accept();
}

// Every way of closing passes through here. The edit is always emptied, so a reused dialog never
// shows the previous password. Any result other than Accepted (Vazgeç, closing the window) also
// drops the flag and the text, so the registered prompt then returns nullopt.
void TFSifreGir::done(int result)
{
    if (result != Accepted) {
        m_confirmed = false;
        m_typed.clear();
    }
    ESifre->clear();
    TFSimple::done(result);
}

TFSifreD::TFSifreD(QWidget* parent) : TFSimple(parent)
{
    setObjectName(QStringLiteral("FSifreD"));
    setWindowTitle(QStringLiteral("Sifre Degistirme"));
    BtnPost->setText(QStringLiteral("&Değiştir"));
    shiftEnterMovesBack = true;
    EUser = new QLineEdit(Panel3);
    EUser->setObjectName(QStringLiteral("EUser"));
    EUser->setMaxLength(kPasswordWidth);
    EESifre = passwordEdit(Panel3, "EESifre");
    EYSifre = passwordEdit(Panel3, "EYSifre");
    EYSifre2 = passwordEdit(Panel3, "EYSifre2");
    auto* form = new QFormLayout(Panel3);
    // Named labels, so that the translations can find them.
    const auto row = [&](const char* name, const QString& caption, QWidget* edit) {
        auto* label = new QLabel(caption, Panel3);
        label->setObjectName(QString::fromLatin1(name));
        form->addRow(label, edit);
    };
    row("lblUser", QStringLiteral("Kullanıcı Kodu"), EUser);
    row("lblESifre", QStringLiteral("Eski Şifre"), EESifre);
    row("lblYSifre", QStringLiteral("Yeni Şifre"), EYSifre);
    row("lblYSifre2", QStringLiteral("Yeni Şifre (Tekrar)"), EYSifre2);
    resize(360, 220);
}

void TFSifreD::showEvent(QShowEvent* event)
{
    TFSimple::showEvent(event);
    // Only a show requested by the program refills the code and moves focus. A spontaneous show
    // from the window system, such as restoring a minimised window, keeps what the operator has
    // typed.
    if (!event->spontaneous()) {
        EUser->setText(Login().userCode);
        EESifre->setFocus();
    }
}

void TFSifreD::BtnPostClick()
{
    ChangePassword();
}

// The checks run in a fixed order: empty code, the two new entries, the user row, the old
// password, then the operator's confirmation. Each refusal raises before the dataset is edited, so
// only the last step writes.
void TFSifreD::ChangePassword()
{
    const QString code = EUser->text();
    // An empty code is no error: the focus returns to the field and nothing is raised.
    if (code.isEmpty()) {
        EUser->setFocus();
        return;
    }
    // Comparing the two new entries first means a mistyped repeat is reported without reading
    // USER.
    if (EYSifre->text() != EYSifre2->text())
        throw KjxError(TranslateText(
            QStringLiteral("Kontrol Amacıyla Girdiğiniz Yeni Şifre Yanlış; Lütfen Düzeltiniz.")));
    TDDSet* users = SharedUserDataSet();
    if (!users)
        throw KjxError(TranslateText(QStringLiteral("Kullanıcı Kodu Geçersiz.")));
    // Whatever happens below, the user rows do not stay in memory.
    struct CloseAfter
    {
        TDDSet* ds;
        ~CloseAfter()
        {
            if (ds->state() == TDDSet::State::Edit)
                ds->cancel();
            ds->close();
        }
    } closeAfter{users};
    // Closing and reopening re-reads the rows, so the check uses stored passwords rather than rows
    // left over from an earlier open.
    users->close();
    users->open();
    bool found = false;
    // Linear scan with an exact, case-sensitive comparison on KODU; the first matching row stays
    // current for the edit below.
    for (users->first(); !users->eof(); users->next())
        if (users->fieldByName(QStringLiteral("KODU"))->asString() == code) {
            found = true;
            break;
        }
    if (!found)
        throw KjxError(TranslateText(QStringLiteral("Kullanıcı Kodu Geçersiz.")));
    if (!SecretsEqual(EESifre->text(), users->fieldByName(QStringLiteral("SIFRESI"))->asString()))
        throw KjxError(TranslateText(QStringLiteral("Eski Şifreniz Hatalı")));
    // Saying no returns quietly with the fields still filled; the guard still closes the dataset.
    if (!AskConfirm(
            QStringLiteral("Şifreniz Yeni Şifre İle Değiştirilecektir; Onaylıyor musunuz ?")))
        return;
    users->edit();
    users->fieldByName(QStringLiteral("SIFRESI"))->setAsString(EYSifre->text());
    users->post();
    // The login state's password is kept in step only when the logged-in user changed their own
    // password.
    if (code == Login().userCode)
        Login().password = EYSifre->text();
    EESifre->clear();
    EYSifre->clear();
    EYSifre2->clear();
    accept();
    ShowInfoMessage(QStringLiteral("Şifreniz Başarı ile Değiştirildi"));
}

void RegisterSecurityDialogs()
{
    RegisterFormClass(QStringLiteral("TFSifreD"), [] { return new TFSifreD; });
    RegisterFormClass(QStringLiteral("TFLog"), [] { return new TFLog; });
    // A prompt confirmed with an empty edit returns an empty string, not nullopt; only a cancel
    // gives nullopt.
    SetPasswordPrompt([](const QString& caption) -> std::optional<QString> {
        TFSifreGir dialog;
        dialog.setWindowTitle(caption);
        dialog.exec();
        if (!dialog.confirmed())
            return std::nullopt;
        return dialog.typedText();
    });
    loginPromptHook = EnsureLoggedIn;
}

void RegisterSecurityForms()
{
    // Registers the dialogs first, then the rights editors.
    RegisterSecurityDialogs();
    RegisterRightsEditors();
}
