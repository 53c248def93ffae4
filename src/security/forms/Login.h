#pragma once

#include "TFormML.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

// The framework's forms need a logged-in user; the phone does not. Shows
// the login over `mainWindow` when nobody is logged in yet. True when a
// user is logged in afterwards; cancelling returns false and the program
// goes on.
bool EnsureLoggedIn(QWidget* mainWindow);

// Logs `userCode` in without showing anything (a shell command acting as
// that user): the same checks as the login's "&Ok". Throws KjxError with
// the login's text when the code or password is wrong.
void LogInWithoutWindow(const QString& userCode, const QString& password);

// The program's main window: the top-level widget named "FMain", or null.
QWidget* FindMainWindow();
// Puts the logged-in user into the main window's caption ("KJX Phone" as
// designed, followed by the user's name and code while someone is logged
// in). A main window with its own RefreshCaption() does it itself.
void RefreshMainCaption();

// A user code made safe as one folder name (no separators, no "." or "..").
QString UserFolderName(const QString& userCode);

// The login ("Orvanix Login"): user code, password and interface language,
// checked against USER; fills the login state.
class TFLogin : public TFormML
{
    Q_OBJECT

public:
    explicit TFLogin(QWidget* parent = nullptr);

    QLabel* lblKodu;
    QLabel* lblPwd;
    QLabel* lblDil;
    QLineEdit* EUserKodu;
    QLineEdit* ESifre;
    // Key: LANGCODE (item data), text: LANGNAME.
    QComboBox* DBLLang;
    QPushButton* BtnOk;
    QPushButton* btnCancel;

    // True: Cancel asks "Program Kapanacaktır ; Emin misiniz ?" and ends the
    // application, as does closing without a login. False (shown from the
    // phone window): both just return to the caller.
    bool endsApplication = false;

    // The steps of "&Ok"; raises KjxError with the operator's text.
    void BtnOkClick();
    void btnCancelClick();
    // Leaving the code field: the user's stored language.
    void EUserKoduExit();
    // A language chosen in DBLLang.
    void DBLLangChange();

    // The one-time upgrade of the USER table (the first step of the show).
    static void UpgradeUserTable();

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void prepare();
    void openLanguageList();
    void selectLanguage(const QString& code);
    // True when USER reads back without rows; raises when it cannot be read.
    static bool userTableIsEmpty();
    // A refused login: counted for the delay and written to LOG.
    static void recordFailure(const QString& code, const QString& reason);
    void waitBeforeAnswer(qint64 ms);
    bool m_prepared = false;
    bool m_waiting = false;
};
