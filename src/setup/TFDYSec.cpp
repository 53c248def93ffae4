/*
 * A dialog for choosing the company database the program works in and for creating new ones, built
 * as two pages in a stack that the database type radio group switches between: a file list for
 * desktop databases and a server page with connection edits, a database list and a create box.
 * FormShow runs on the first show and fills the controls from the live settings or Database.Ini.
 * Show DBs fills the server list and sets m_listed, which Select requires before it reads a server
 * choice. Select and the make-default path of Create both end in choose, which writes the choice
 * and, when the program is already running, switches the working database and confirms the user
 * again. Handlers report refusals by throwing KjxError, and each button connection runs its
 * handler through guarded. The free functions open the dialog from the menu, refuse a switch while
 * data forms are open, register the forms and script procedure, and install the start-up selection
 * step.
 */
#include "TFDYSec.h"

#include "CompanyDatabase.h"
#include "DatabaseSwitch.h"
#include "FormMenus.h"
#include "FormOpeners.h"
#include "KjxError.h"
#include "Login.h"
#include "LoginState.h"
#include "Messages.h"
#include "ProgramFolder.h"
#include "ScriptEngine.h"
#include "SecretBox.h"
#include "SettingsStore.h"
#include "StartupSequence.h"
#include "TFSDM.h"
#include "TFYTLCevir.h"
#include "Translation.h"
#include "UiServices.h"

#include <QApplication>
#include <QButtonGroup>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

// The Database.Ini section read here for the server name, login name, encrypted password, engine
// and database name.
const QString kServerParams = QStringLiteral("SQL Server Params");

// Picks the text by system language only; callers that show it through refuse or OpenFormsRefusal
// also pass it through TranslateText.
QString localized(const char* turkish, const char* english)
{
    return IsTurkishSystem() ? QString::fromUtf8(turkish) : QString::fromUtf8(english);
}

// Moves the cursor to the field at fault and then throws, so a failed check ends the handler;
// callers rely on this, for example BtnSelectClick reads currentItem right after checking it is
// set.
[[noreturn]] void refuse(QWidget* focus, const QString& text)
{
    if (focus)
        focus->setFocus();
    throw KjxError(TranslateText(text));
}

// The server password of Database.Ini in plain text (empty when it cannot
// be read: the operator types it again).
QString configuredPassword()
{
    QString plain;
    SecretBox(ProgramFolder::path() + QStringLiteral("Database.Key"))
        .unprotect(
            ReadDatabaseIni(kServerParams, QStringLiteral("Numeric Pswd Encrypted"), QString()),
            &plain);
    return plain;
}

// After a switch the user is confirmed in the new database with the
// login's own checks; where they fail (another password there, no such
// user) the login form is shown.
void confirmUser()
{
    // With nobody logged in there is no user to confirm in the new database, so nothing is shown.
    LoginState& login = Login();
    if (!login.loggedIn)
        return;
    const QString code = login.userCode;
    const QString password = login.password;
    try {
        LogInWithoutWindow(code, password);
        return;
    } catch (const KjxError&) {
    }
    // The user is marked logged out before the login form opens, so a closed form does not leave
    // the old session counted as confirmed.
    login.loggedIn = false;
    TFLogin form(FindMainWindow());
    form.endsApplication = false;
    form.exec();
}

} // namespace

TFDYSec::TFDYSec(QWidget* parent) : TFormML(parent)
{
    setObjectName(QStringLiteral("FDYSec"));
    setWindowTitle(QStringLiteral("Database Operations"));
    const bool turkish = IsTurkishSystem();

    RGDBType = new QGroupBox(turkish ? QStringLiteral("Veritabanı Türünü Seçiniz")
                                     : QStringLiteral("Database Type"),
                             this);
    RGDBType->setObjectName(QStringLiteral("RGDBType"));
    RGDBTypeButtons = new QButtonGroup(this);
    auto* typeLayout = new QVBoxLayout(RGDBType);
    const QStringList types = {QStringLiteral("Access (Microsoft Jet Database)"),
                               QStringLiteral("Microsoft SQL Server"),
                               QStringLiteral("PostgreSQL")};
    // Each button's id is its index in types, which matches the DatabaseType values (Desktop 0,
    // SqlServer 1, PostgreSQL 2), so checkedId can be compared with those names directly.
    for (int i = 0; i < types.size(); ++i) {
        auto* b = new QRadioButton(types[i], RGDBType);
        b->setObjectName(QStringLiteral("RGDBType%1").arg(i));
        RGDBTypeButtons->addButton(b, i);
        typeLayout->addWidget(b);
    }

    // The pages' tabs are hidden: the type chooses the page.
    PC = new QStackedWidget(this);
    PC->setObjectName(QStringLiteral("PC"));
    auto* filePage = new QWidget(PC);
    auto* fileLayout = new QVBoxLayout(filePage);
    FileList = new QListWidget(filePage);
    FileList->setObjectName(QStringLiteral("FileList"));
    btnCreateFile = new QPushButton(QStringLiteral("Create"), filePage);
    btnCreateFile->setObjectName(QStringLiteral("btnCreateFile"));
    btnCreateFile->setAutoDefault(false);
    fileLayout->addWidget(FileList);
    auto* fileButtons = new QHBoxLayout;
    fileButtons->addStretch();
    fileButtons->addWidget(btnCreateFile);
    fileLayout->addLayout(fileButtons);
    // The file page is stack index 0; the server page added below is index 1 and is shared by both
    // server engines, which differ only in the engine passed by serverSettings.
    PC->addWidget(filePage);

    auto* serverPage = new QWidget(PC);
    auto* grid = new QGridLayout(serverPage);
    ESQLServerName = new QLineEdit(serverPage);
    ESQLServerName->setObjectName(QStringLiteral("ESQLServerName"));
    ESQLServerUser = new QLineEdit(serverPage);
    ESQLServerUser->setObjectName(QStringLiteral("ESQLServerUser"));
    ESQLServerPsd = new QLineEdit(serverPage);
    ESQLServerPsd->setObjectName(QStringLiteral("ESQLServerPsd"));
    ESQLServerPsd->setEchoMode(QLineEdit::Password);
    auto label = [&](const char* english, const char* turkishText, QWidget* buddy) {
        auto* l = new QLabel(turkish ? QString::fromUtf8(turkishText) : QString::fromUtf8(english),
                             serverPage);
        l->setBuddy(buddy);
        return l;
    };
    grid->addWidget(label("SQL Server Name / IP", "SQL Server Adı", ESQLServerName), 0, 0);
    grid->addWidget(ESQLServerName, 0, 1);
    grid->addWidget(label("SQL User Name", "SQL Kullanıcı Adı", ESQLServerUser), 1, 0);
    grid->addWidget(ESQLServerUser, 1, 1);
    grid->addWidget(label("SQL User Password", "SQL Kullanıcı Şifresi", ESQLServerPsd), 2, 0);
    grid->addWidget(ESQLServerPsd, 2, 1);
    btnShowDBs =
        new QPushButton(turkish ? QStringLiteral("Göster") : QStringLiteral("Show &DBs "), this);
    btnShowDBs->setObjectName(QStringLiteral("btnShowDBs"));
    btnShowDBs->setAutoDefault(false);
    grid->addWidget(btnShowDBs, 3, 1, Qt::AlignRight);
    DBList = new QListWidget(serverPage);
    DBList->setObjectName(QStringLiteral("DBList"));
    DBList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->addWidget(DBList, 4, 0, 1, 2);
    GBNewDB = new QGroupBox(turkish ? QStringLiteral("Yeni bir veritabanı yarat")
                                    : QStringLiteral("Create A New Database"),
                            serverPage);
    GBNewDB->setObjectName(QStringLiteral("GBNewDB"));
    auto* newLayout = new QGridLayout(GBNewDB);
    EDBName = new QLineEdit(GBNewDB);
    EDBName->setObjectName(QStringLiteral("EDBName"));
    EDBName->setMaxLength(63);
    auto* nameLabel = new QLabel(turkish ? QStringLiteral("Adı") : QStringLiteral("Name"), GBNewDB);
    nameLabel->setBuddy(EDBName);
    btnCreate = new QPushButton(QStringLiteral("Create"), GBNewDB);
    btnCreate->setObjectName(QStringLiteral("btnCreate"));
    btnCreate->setAutoDefault(false);
    ProgressBar = new QProgressBar(GBNewDB);
    ProgressBar->setObjectName(QStringLiteral("ProgressBar"));
    // Three steps of BtnCreateClick: 1 before the create call, 2 after it returns, 3 once the new
    // database is listed and selected; a failed creation puts it back to 0.
    ProgressBar->setRange(0, 3);
    ProgressBar->setValue(0);
    newLayout->addWidget(nameLabel, 0, 0);
    newLayout->addWidget(EDBName, 0, 1);
    newLayout->addWidget(btnCreate, 0, 2);
    newLayout->addWidget(ProgressBar, 1, 0, 1, 3);
    grid->addWidget(GBNewDB, 5, 0, 1, 2);
    PC->addWidget(serverPage);

    btnSelect = new QPushButton(turkish ? QStringLiteral("&Seç") : QStringLiteral("&Select"), this);
    btnSelect->setObjectName(QStringLiteral("btnSelect"));
    btnSelect->setAutoDefault(false);
    btnCancel =
        new QPushButton(turkish ? QStringLiteral("&Vazgeç") : QStringLiteral("&Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setAutoDefault(false);

    auto* main = new QVBoxLayout(this);
    main->addWidget(RGDBType);
    main->addWidget(PC, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnSelect);
    buttons->addWidget(btnCancel);
    main->addLayout(buttons);
    resize(460, 520);

    // A list read under one engine must not be selectable under another, so switching type clears
    // it and resets m_listed, forcing Show DBs again before Select accepts a server database.
    connect(RGDBTypeButtons, &QButtonGroup::idClicked, this, [this](int id) {
        PC->setCurrentIndex(id == Desktop ? 0 : 1);
        DBList->clear();
        m_listed = false;
    });
    connect(btnShowDBs, &QPushButton::clicked, this,
            [this] { guarded([this] { BtnShowDBsClick(); }); });
    // Enter in the server name edit lists the databases, the same as the Show DBs button.
    connect(ESQLServerName, &QLineEdit::returnPressed, this,
            [this] { guarded([this] { BtnShowDBsClick(); }); });
    connect(btnSelect, &QPushButton::clicked, this,
            [this] { guarded([this] { BtnSelectClick(); }); });
    connect(btnCreate, &QPushButton::clicked, this,
            [this] { guarded([this] { BtnCreateClick(); }); });
    connect(btnCreateFile, &QPushButton::clicked, this,
            [this] { guarded([this] { BtnCreateFileClick(); }); });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // A double-click in either list selects, with the same checks and confirmation as the Select
    // button.
    connect(DBList, &QListWidget::itemDoubleClicked, this,
            [this] { guarded([this] { BtnSelectClick(); }); });
    connect(FileList, &QListWidget::itemDoubleClicked, this,
            [this] { guarded([this] { BtnSelectClick(); }); });
    // Only a starting value: FormShow replaces it from the configuration on the first show.
    setDatabaseType(SqlServer);
}

// With no button checked the server type is reported, matching the type the constructor starts on.
int TFDYSec::databaseType() const
{
    const int id = RGDBTypeButtons->checkedId();
    return id < 0 ? SqlServer : id;
}

// For a type with no button none is checked, but the page still changes: every value other than
// Desktop shows the server page.
void TFDYSec::setDatabaseType(int type)
{
    if (QAbstractButton* b = RGDBTypeButtons->button(type))
        b->setChecked(true);
    PC->setCurrentIndex(type == Desktop ? 0 : 1);
    DBList->clear();
    m_listed = false;
}

// FormShow runs on the first show only, so showing the form again after a hide keeps what the
// operator typed.
void TFDYSec::showEvent(QShowEvent* event)
{
    TFormML::showEvent(event);
    if (m_shown)
        return;
    m_shown = true;
    guarded([this] { FormShow(); });
}

// With an empty select the configured file is preselected by the last segment of its path after
// either separator, e.g. C:\DB\SIRKET.db gives SIRKET.db; MatchFixedString compares the whole text
// without regard to case.
void TFDYSec::fillFileList(const QString& select)
{
    FileList->clear();
    FileList->addItems(DesktopCompanyFiles());
    const QString wanted = select.isEmpty()
                               ? ReadDatabaseIni(QStringLiteral("XXX"),
                                                 QStringLiteral("Veri Tabanı Dosyası"), QString())
                                     .section(QLatin1Char('\\'), -1)
                                     .section(QLatin1Char('/'), -1)
                               : select;
    const QList<QListWidgetItem*> found = FileList->findItems(wanted, Qt::MatchFixedString);
    if (!found.isEmpty())
        FileList->setCurrentItem(found.first());
}

void TFDYSec::FormShow()
{
    fillFileList();
    // When the running program is on a server, its live settings are shown, password included;
    // otherwise the fields come from Database.Ini, with the login defaulting to SA and the
    // password decrypted.
    if (FSDM && FSDM->databaseSettings().useSqlServer) {
        const DatabaseSettings& s = FSDM->databaseSettings();
        ESQLServerName->setText(s.serverName);
        ESQLServerUser->setText(s.loginName);
        ESQLServerPsd->setText(s.password);
    } else {
        ESQLServerName->setText(
            ReadDatabaseIni(kServerParams, QStringLiteral("Server Name"), QString()));
        ESQLServerUser->setText(
            ReadDatabaseIni(kServerParams, QStringLiteral("Login Name"), QStringLiteral("SA")));
        ESQLServerPsd->setText(configuredPassword());
    }
    // The SQL Server 2000 key, "1" when absent, decides server against desktop; only for a server
    // does Engine then choose PostgreSQL, defaulting to MSSQL. A key of "0" gives Desktop whatever
    // Engine says.
    int type = ReadDatabaseIni(QStringLiteral("Database"), QStringLiteral("SQL Server 2000"),
                               QStringLiteral("1")) == QLatin1String("1")
                   ? SqlServer
                   : Desktop;
    if (type == SqlServer &&
        sqlEngineFromName(ReadDatabaseIni(kServerParams, QStringLiteral("Engine"), QString()),
                          SqlEngine::MSSQL) == SqlEngine::PostgreSQL)
        type = PostgreSQL;
    setDatabaseType(type);
    if (type == Desktop)
        return;
    // Without a server name the listing would only refuse, so the cursor is placed in that edit
    // instead.
    if (ESQLServerName->text().trimmed().isEmpty()) {
        ESQLServerName->setFocus();
        return;
    }
    // An exception from the listing leaves FormShow here, before the configured database is
    // preselected.
    BtnShowDBsClick();
    const QList<QListWidgetItem*> found = DBList->findItems(
        ReadDatabaseIni(kServerParams, QStringLiteral("Database Name"), QString()),
        Qt::MatchFixedString);
    if (!found.isEmpty())
        DBList->setCurrentItem(found.first());
}

DatabaseSettings TFDYSec::serverSettings(const QString& database) const
{
    // The engine follows the radio group; an empty database name is used for listing and creating,
    // a name for a choice.
    return CompanySettings(databaseType() == PostgreSQL ? SqlEngine::PostgreSQL : SqlEngine::MSSQL,
                           ESQLServerName->text(), ESQLServerUser->text(), ESQLServerPsd->text(),
                           database);
}

void TFDYSec::BtnShowDBsClick()
{
    if (ESQLServerName->text().trimmed().isEmpty())
        refuse(ESQLServerName, localized("Lütfen SQL Server Adını veya IP Adresini Giriniz",
                                         "Please Enter Server Name or IP Address"));
    if (ESQLServerUser->text().trimmed().isEmpty())
        refuse(ESQLServerUser, localized("Lütfen SQL Server Kullanıcı Kodunu ve Şifresini Giriniz.",
                                         "Please Enter SQL User Name and Password"));
    // The list is cleared and m_listed reset before the server call, so a failed listing leaves no
    // old entries that Select would accept; m_listed becomes true only after the list is filled.
    DBList->clear();
    m_listed = false;
    WaitCursorGuard wait;
    DBList->addItems(ListServerDatabases(serverSettings(QString())));
    m_listed = true;
}

void TFDYSec::BtnSelectClick()
{
    DatabaseSettings choice;
    QString name;
    // A desktop choice is an SQLite setting holding only the file name from the list, with empty
    // server fields.
    if (databaseType() == Desktop) {
        if (!FileList->currentItem())
            refuse(FileList, QStringLiteral("Önce Databaseleri Seçiniz"));
        name = FileList->currentItem()->text();
        choice = CompanySettings(SqlEngine::SQLite, {}, {}, {}, name);
    } else {
        if (ESQLServerName->text().trimmed().isEmpty())
            refuse(ESQLServerName, QStringLiteral("Önce Server Adını Yazınız"));
        if (ESQLServerUser->text().trimmed().isEmpty())
            refuse(ESQLServerUser, QStringLiteral("Önce User Adını Yazınız"));
        // m_listed guards against selecting from a list that was never filled for the current type
        // and edits.
        if (!m_listed || !DBList->currentItem())
            refuse(DBList, QStringLiteral("Önce Databaseleri Seçiniz"));
        name = DBList->currentItem()->text();
        choice = serverSettings(name);
    }
    // Declining the confirmation leaves the form open with nothing written.
    if (!AskConfirm(
            TranslateText(QStringLiteral("Açılıştaki Varsayılan Olarak Seçilen Şirket : ")) + name +
            QLatin1Char('\n') +
            TranslateText(QStringLiteral("Tüm Kullanıcılar Sisteme Tekrar Girdiğinde Bu "
                                         "Şirkette Çalışacaklar ! Emin misiniz ?"))))
        return;
    choose(choice);
}

void TFDYSec::choose(const DatabaseSettings& choice)
{
    // At start, or with no shared data module, there is no working database to move, so the choice
    // is only written.
    const bool running = FSDM && !m_atStart;
    if (running) {
        // Said before anything is written.
        const QString refusal = WorkingDatabaseSwitchRefusal();
        if (!refusal.isEmpty())
            throw KjxError(refusal);
    }
    SelectCompanyDatabase(choice);
    if (!running) {
        accept();
        return;
    }
    // Order: the switch, then the caption, then accept, and confirmUser last, after the dialog is
    // hidden, so a login form it opens does not stack over this one.
    SwitchWorkingDatabase();
    RefreshMainCaption();
    accept();
    confirmUser();
}

void TFDYSec::BtnCreateClick()
{
    // Listing first repeats the name and user checks and makes the duplicate test below run
    // against the server's current databases.
    BtnShowDBsClick();
    const QString typed = EDBName->text().trimmed();
    if (typed.isEmpty())
        refuse(EDBName, QStringLiteral("Please Enter New Database Name"));
    for (int i = 0; i < DBList->count(); ++i) {
        // The test ignores case, so SIRKET is refused when Sirket exists; refuse throws, which
        // ends the loop.
        if (DBList->item(i)->text().compare(typed, Qt::CaseInsensitive) == 0) {
            EDBName->clear();
            refuse(EDBName, QStringLiteral("Please Enter A Different Database Name"));
        }
    }
    // From here on the name CheckedCompanyName returns is used, not the typed text.
    const QString name = CheckedCompanyName(typed);
    ProgressBar->setValue(1);
    const CompanyCreation made = CreateServerCompany(serverSettings(QString()), name);
    ProgressBar->setValue(2);
    // A creation that left no database resets the bar and reports the server's first error under
    // the name.
    if (!made.exists) {
        ProgressBar->setValue(0);
        throw KjxError(name + QStringLiteral(": ") + made.firstError);
    }
    // The server is listed again so the new database can be selected in the list.
    BtnShowDBsClick();
    const QList<QListWidgetItem*> found = DBList->findItems(name, Qt::MatchFixedString);
    if (!found.isEmpty())
        DBList->setCurrentItem(found.first());
    ProgressBar->setValue(3);
    if (made.failedBatches > 0) {
        // Made, but not whole: the operator decides what to do with it.
        ShowWarning(name + QLatin1Char(' ') +
                    localized("veritabanı yaratıldı, ancak betiğin %1 / %2 bölümü hata verdi. İlk "
                              "hata: ",
                              "was created, but %1 of the script's %2 batches failed. The first "
                              "error: ")
                        .arg(made.failedBatches)
                        .arg(made.batches) +
                    made.firstError);
        return;
    }
    // Sample databases are made without asking.
    if (name.contains(QLatin1String("DEMO")))
        return;
    // The answer is taken before the success message; choosing the new database may still be
    // refused in choose, and the created database stays either way.
    const bool makeDefault =
        AskConfirm(localized("Bu veritabanının açılışta otomatik olarak gelmesini ister misiniz.?",
                             "Make New Database Default For All Users ?"));
    ShowInfoMessage(name + localized(" isimli veritabanı başarı ile yaratıldı.",
                                     " Named Database Successfully Created."));
    if (makeDefault)
        choose(serverSettings(name));
}

void TFDYSec::BtnCreateFileClick()
{
    QString typed;
    // A cancelled input box creates nothing; otherwise the list is refilled with the returned file
    // passed as the entry to select.
    if (!UiServices::instance().inputQuery(
            QStringLiteral("Yeni Database Adını Giriniz"),
            TranslateText(QStringLiteral("Boşluk veya Noktalama Işareti Kullanmayınız")), typed))
        return;
    const QString file = CreateDesktopCompany(typed);
    fillFileList(file);
    ShowInfoMessage(QFileInfo(file).completeBaseName() +
                    localized(" isimli veritabanı başarı ile yaratıldı.",
                              " Named Database Successfully Created."));
}

QString OpenFormsRefusal()
{
    QStringList open;
    // Invisible windows, this dialog, menus, message boxes and the objects named FMain and FLogin
    // are skipped; of the rest only plain windows and dialogs count, so tool windows and popups
    // never block a switch.
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (!w->isVisible() || qobject_cast<TFDYSec*>(w) || qobject_cast<QMenu*>(w) ||
            qobject_cast<QMessageBox*>(w) || w->objectName() == QLatin1String("FMain") ||
            w->objectName() == QLatin1String("FLogin"))
            continue;
        const Qt::WindowType type = w->windowType();
        if (type != Qt::Window && type != Qt::Dialog)
            continue;
        // A window is named by its title, or by its object name when the title is empty.
        open << (w->windowTitle().isEmpty() ? w->objectName() : w->windowTitle());
    }
    if (open.isEmpty())
        return {};
    return TranslateText(localized("Açık formlar varken çalışılan veritabanı değiştirilemez. Önce "
                                   "bu formları kapatınız: ",
                                   "The working database cannot be changed while forms are open. "
                                   "Close these first: ")) +
           open.join(QStringLiteral(", "));
}

void OpenDatabaseOperations(QWidget* parent)
{
    // With no parent given, the main window is used.
    if (!parent)
        parent = FindMainWindow();
    // A failed or declined login returns without a message; the level check and the open-forms
    // check then throw before the dialog is built.
    if (!EnsureLoggedIn(parent))
        return;
    if (Login().level < 7)
        throw KjxError(TranslateText(QStringLiteral("Yetki Seviyeni Yetersiz !")));
    const QString refusal = OpenFormsRefusal();
    if (!refusal.isEmpty())
        throw KjxError(refusal);
    TFDYSec form(parent);
    form.exec();
}

void RegisterSetupForms()
{
    RegisterFormClass(QStringLiteral("TFDYSec"), [] { return new TFDYSec; });
    RegisterYTLCevirForm();
    // The script procedure turns a KjxError into the script's HostError with the same text, and
    // returns an empty value on success.
    AddScriptBindings([](kjx::script::ScriptEngine* engine) {
        engine->registerProcedure(QStringLiteral("DatabaseOperations"), {},
                                  [](const QVariantList&) {
                                      try {
                                          OpenDatabaseOperations();
                                      } catch (const KjxError& e) {
                                          throw kjx::script::HostError(e.text());
                                      }
                                      return QVariant();
                                  });
    });
    // The open-forms refusal is also registered as the check run on a working database switch.
    DatabaseSwitch::watch(qApp, [] { return OpenFormsRefusal(); }, {});
}

void ChooseDatabaseAtStart()
{
    // The start-up step runs the dialog in at-start mode, where choose only writes the choice, and
    // reports whether a choice was made.
    StartupSteps().chooseDatabase = [] {
        TFDYSec form;
        form.setAtStart(true);
        return form.exec() == QDialog::Accepted;
    };
}
