#pragma once

#include "ConnectionString.h"
#include "TFormML.h"

class QButtonGroup;
class QGroupBox;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QStackedWidget;

// "Database Operations": chooses the company database the program works in
// (a desktop file of the DB folder, or a database of a SQL Server or
// PostgreSQL server) and creates new company databases. Shown at start when
// no database is configured, and from the "Sistem" menu to an
// administrator; there a choice moves the running program to the new
// database and confirms the user in it.
class TFDYSec : public TFormML
{
    Q_OBJECT

public:
    explicit TFDYSec(QWidget* parent = nullptr);

    // Type indexes of the radio group.
    enum DatabaseType
    {
        Desktop = 0,
        SqlServer = 1,
        PostgreSQL = 2
    };

    QGroupBox* RGDBType;
    QButtonGroup* RGDBTypeButtons;
    QStackedWidget* PC;
    QListWidget* FileList;
    QPushButton* btnCreateFile;
    QLineEdit* ESQLServerName;
    QLineEdit* ESQLServerUser;
    QLineEdit* ESQLServerPsd;
    QPushButton* btnShowDBs;
    QListWidget* DBList;
    QGroupBox* GBNewDB;
    QLineEdit* EDBName;
    QPushButton* btnCreate;
    QProgressBar* ProgressBar;
    QPushButton* btnSelect;
    QPushButton* btnCancel;

    // Shown by the start-up: the program is not running on a database yet,
    // so a choice is only written (the start then opens it).
    void setAtStart(bool atStart) { m_atStart = atStart; }

    int databaseType() const;
    void setDatabaseType(int type);

    // "Show &DBs ": lists the server's databases; raises the operator's
    // text or the server's message.
    void BtnShowDBsClick();
    // "&Select".
    void BtnSelectClick();
    // "Create" on the server page.
    void BtnCreateClick();
    // "Create" on the desktop page: asks for the name.
    void BtnCreateFileClick();
    // Fills the controls from the current configuration.
    void FormShow();

    // The server connection the edits describe, on `database`.
    DatabaseSettings serverSettings(const QString& database) const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void fillFileList(const QString& select = {});
    // Writes the choice, moves the running program to it and confirms the
    // user; closes the form.
    void choose(const DatabaseSettings& choice);
    bool m_atStart = false;
    bool m_shown = false;
    bool m_listed = false;
};

// Opens "Database Operations" from the menu: for a logged-in administrator
// (level 7), and not while other forms are open.
void OpenDatabaseOperations(QWidget* parent = nullptr);

// The open windows that hold data of the working database (every visible
// top-level window but the phone window, this form, boxes and menus); a
// refusal text naming them, or an empty text.
QString OpenFormsRefusal();

// Registers the set-up forms (TFDYSec, TFYTLCevir), the menu's script
// procedure "DatabaseOperations" and the open-forms refusal of a switch.
void RegisterSetupForms();
// Start-up: a missing database configuration opens the selection.
void ChooseDatabaseAtStart();
