/*
 * Runs the login dialog and the helpers around it, filling the shared LoginState that the rest of
 * the program reads. The constructor builds the widgets. On the first show, prepare() upgrades the
 * USER table once, logs the previous user out and fills the language list. Leaving the code field
 * picks the user's stored language. BtnOkClick checks the code and password against USER, delays
 * codes that failed before, creates the first group and user on an empty table, then sets
 * language, report folders, user folder, rights code, level and branches before updating the main
 * window. EnsureLoggedIn and LogInWithoutWindow drive the same form modally or without showing it.
 */
#include "Login.h"

#include "Access.h"
#include "KjxError.h"
#include "LoginState.h"
#include "LoginThrottle.h"
#include "Logs.h"
#include "Messages.h"
#include "Passwords.h"
#include "ProgramFolder.h"
#include "Rights.h"
#include "SettingsStore.h"
#include "SmallRoutines.h"
#include "SqlHelpers.h"
#include "SqlLiterals.h"
#include "StartupSequence.h"
#include "TDDSet.h"
#include "TFSDM.h"
#include "Translation.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QEventLoop>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMetaMethod>
#include <QPushButton>
#include <QSqlQuery>
#include <QSysInfo>
#include <QTime>
#include <QTimer>

namespace {

// Access columns of the sibling modules in USER: the one the upgrade adds
// (this program's own), the ones set where they are empty, and the ones the
// first user gets.
const QString kOwnModuleColumn = QStringLiteral("TELEFON");
// Module columns set to 1 on the GENEL group row that a first use creates.
const QStringList kModuleColumns = {QStringLiteral("ONBURO"), QStringLiteral("REZERVASYON"),
                                    QStringLiteral("MUHASEBE"), QStringLiteral("STOK"),
                                    QStringLiteral("TELEFON")};
// STOK is left out here, so the upgrade fills empty values of only these four columns.
const QStringList kUpgradedModuleColumns = {QStringLiteral("ONBURO"), QStringLiteral("REZERVASYON"),
                                            QStringLiteral("MUHASEBE"), QStringLiteral("TELEFON")};
const QStringList kFirstUserModuleColumns = {
    QStringLiteral("ONBURO"), QStringLiteral("REZERVASYON"), QStringLiteral("TELEFON")};

// A statement whose failure is expected on some databases and ignored.
void runIgnoringErrors(const QString& sql)
{
    // The result of execCommand is dropped, so a statement that fails (such as adding a column a
    // second time) does not stop the login.
    FSDM->DB->execCommand(sql);
}

// An empty code, "TURKISH" and "TR" all become "tr"; anything else is kept as given, case
// included, so "EN" stays "EN".
QString normalisedLanguage(QString code)
{
    if (code.isEmpty() || code == QLatin1String("TURKISH") || code == QLatin1String("TR"))
        code = QStringLiteral("tr");
    return code;
}

void setLanguage(const QString& code)
{
    LoginState& login = Login();
    login.languageCode = normalisedLanguage(code);
    // Any code other than exactly "tr" counts as non-Turkish, for example "EN" or "Tr".
    login.nonTurkish = login.languageCode != QLatin1String("tr");
}

QString hostName()
{
    // The host name from the start-up values wins; the machine's own name is used only when that
    // is empty.
    const QString h = Startup().hostName;
    return h.isEmpty() ? QSysInfo::machineHostName() : h;
}

} // namespace

// Takes the first top-level widget whose object name is "FMain", or null when there is none.
QWidget* FindMainWindow()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("FMain"))
            return w;
    return nullptr;
}

// A main window with its own RefreshCaption() slot builds its own caption. Otherwise the designed
// caption gets the user's name and code appended, e.g. "Orvanix" with user Ali, code A gives
// "Orvanix - Ali [A]".
void RefreshMainCaption()
{
    QWidget* w = FindMainWindow();
    if (!w)
        return;
    if (w->metaObject()->indexOfMethod("RefreshCaption()") >= 0) {
        QMetaObject::invokeMethod(w, "RefreshCaption");
        return;
    }
    // The designed caption is kept in a property the first time, so later calls start from it and
    // never append a second user.
    QVariant base = w->property("kjxDesignedCaption");
    if (!base.isValid()) {
        base = w->windowTitle();
        w->setProperty("kjxDesignedCaption", base);
    }
    const LoginState& login = Login();
    QString caption = base.toString();
    if (login.loggedIn && !login.userCode.isEmpty())
        caption += QStringLiteral(" - ") + login.userName + QStringLiteral(" [") + login.userCode +
                   QLatin1Char(']');
    w->setWindowTitle(caption);
}

QString UserFolderName(const QString& userCode)
{
    QString name = userCode;
    for (QChar& c : name)
        if (c.unicode() < 32 || QStringLiteral("/\\:*?\"<>|").contains(c))
            c = QLatin1Char('_');
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        name = QStringLiteral("_");
    return name;
}

// Returns at once when someone is logged in, and returns false without the database module.
// Otherwise it runs the dialog modally in the mode where cancelling only closes it.
bool EnsureLoggedIn(QWidget* mainWindow)
{
    if (Login().loggedIn)
        return true;
    if (!FSDM)
        return false;
    TFLogin login(mainWindow);
    login.endsApplication = false;
    login.exec();
    return Login().loggedIn;
}

// Goes through the same steps a user would take. The table upgrade is called directly because
// prepare() runs only when the form is shown. Wrong codes or passwords raise KjxError from
// BtnOkClick; any other way of ending up logged out raises the error below.
void LogInWithoutWindow(const QString& userCode, const QString& password)
{
    TFLogin::UpgradeUserTable();
    TFLogin login;
    login.endsApplication = false;
    login.EUserKodu->setText(userCode);
    login.EUserKoduExit();
    login.ESifre->setText(password);
    // "&Ok" from the code field only moves on to the password.
    login.BtnOk->setFocus();
    login.BtnOkClick();
    if (!Login().loggedIn)
        throw KjxError(QStringLiteral("Login failed: ") + userCode);
}

// The code and password fields take at most 15 characters. The captions switch to Turkish when
// IsTurkishSystem() says so.
TFLogin::TFLogin(QWidget* parent) : TFormML(parent)
{
    setObjectName(QStringLiteral("FLogin"));
    setWindowTitle(QStringLiteral("Orvanix Login"));
    lblKodu = new QLabel(QStringLiteral("Code"), this);
    lblKodu->setObjectName(QStringLiteral("lblKodu"));
    lblPwd = new QLabel(QStringLiteral("Password"), this);
    lblPwd->setObjectName(QStringLiteral("lblPwd"));
    lblDil = new QLabel(QStringLiteral("Language"), this);
    lblDil->setObjectName(QStringLiteral("lblDil"));
    EUserKodu = new QLineEdit(this);
    EUserKodu->setObjectName(QStringLiteral("EUserKodu"));
    EUserKodu->setMaxLength(15);
    ESifre = new QLineEdit(this);
    ESifre->setObjectName(QStringLiteral("ESifre"));
    ESifre->setEchoMode(QLineEdit::Password);
    ESifre->setMaxLength(15);
    DBLLang = new QComboBox(this);
    DBLLang->setObjectName(QStringLiteral("DBLLang"));
    BtnOk = new QPushButton(QStringLiteral("&Ok"), this);
    BtnOk->setObjectName(QStringLiteral("BtnOk"));
    BtnOk->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("&Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setAutoDefault(false);
    lblKodu->setBuddy(EUserKodu);
    lblPwd->setBuddy(ESifre);
    lblDil->setBuddy(DBLLang);

    auto* grid = new QGridLayout(this);
    grid->addWidget(lblKodu, 0, 0);
    grid->addWidget(EUserKodu, 0, 1);
    grid->addWidget(lblPwd, 1, 0);
    grid->addWidget(ESifre, 1, 1);
    grid->addWidget(lblDil, 2, 0);
    grid->addWidget(DBLLang, 2, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BtnOk);
    buttons->addWidget(btnCancel);
    grid->addLayout(buttons, 3, 0, 1, 2);
    resize(320, 160);

    if (IsTurkishSystem()) {
        lblKodu->setText(QStringLiteral("Kodu"));
        lblPwd->setText(QStringLiteral("Şifre"));
        lblDil->setText(QStringLiteral("Dil"));
        BtnOk->setText(QStringLiteral("&Tamam"));
        btnCancel->setText(QStringLiteral("&Vazgeç"));
    }

    // The button and code-field handlers run inside guarded; the language change is connected
    // without it.
    connect(BtnOk, &QPushButton::clicked, this, [this] { guarded([this] { BtnOkClick(); }); });
    connect(btnCancel, &QPushButton::clicked, this,
            [this] { guarded([this] { btnCancelClick(); }); });
    connect(EUserKodu, &QLineEdit::editingFinished, this,
            [this] { guarded([this] { EUserKoduExit(); }); });
    connect(DBLLang, &QComboBox::currentIndexChanged, this, [this] { DBLLangChange(); });
}

// Runs once per settings store. Any stored value other than "0" skips it, and the flag is written
// even when the statements failed, since their errors are ignored. Server databases get the dbo
// identity column and tinyint; the others get COUNTER and SMALLINT.
void TFLogin::UpgradeUserTable()
{
    const QString section = QStringLiteral("Guncelleme");
    const QString key = QStringLiteral("User Tablosu 4Guncellendi");
    if (ReadSetting(section, key, QStringLiteral("0")) != QLatin1String("0"))
        return;
    if (FSDM->DB->isServer()) {
        runIgnoringErrors(
            QStringLiteral("ALTER TABLE dbo.[USER] ADD USERID int NOT NULL IDENTITY (1, 1)"));
        runIgnoringErrors(QStringLiteral("ALTER TABLE dbo.[USER] ADD ") + kOwnModuleColumn +
                          QStringLiteral(" tinyint"));
    } else {
        runIgnoringErrors(QStringLiteral("ALTER TABLE [USER] ADD COLUMN USERID COUNTER "));
        runIgnoringErrors(QStringLiteral("ALTER TABLE [USER] ADD COLUMN ") + kOwnModuleColumn +
                          QStringLiteral(" SMALLINT"));
    }
    for (const QString& column : kUpgradedModuleColumns)
        runIgnoringErrors(QStringLiteral("UPDATE [USER] SET ") + column +
                          QStringLiteral("=1 WHERE ") + column + QStringLiteral(" IS NULL"));
    WriteSetting(section, key, QStringLiteral("1"));
}

// Called only on the first show. The previous user code is read before LoginState is cleared, so
// it can be put back in the field and recorded as gone. The language list exists only on server
// databases; on the others its label and box are hidden.
void TFLogin::prepare()
{
    LoginState& login = Login();
    // Run through guarded so a failing upgrade does not stop the form from being prepared.
    guarded([] { UpgradeUserTable(); });
    const QString previous = login.userCode;
    RefreshMainCaption();
    EUserKodu->setText(previous);
    // The user who comes back to the login form is recorded as gone.
    if (!previous.isEmpty())
        RecordAccessOf(previous, QStringLiteral("P"));
    EUserKodu->setFocus();
    ESifre->clear();
    login.level = 0;
    login.userCode.clear();
    login.rightsCode.clear();
    login.userName.clear();
    login.password.clear();
    login.loggedIn = false;
    // Tracing stays at 0 until a successful login sets the user's level.
    Logging().liveTraceLevel = 0;
    if (FSDM->DB->isServer()) {
        openLanguageList();
    } else {
        lblDil->hide();
        DBLLang->hide();
    }
}

// The first item has empty text and data and means "no choice", which makes a login use the user's
// stored language. Signals are blocked while filling, so DBLLangChange does not run for each added
// item. If the first attempt fails (no setup database or a failed query), the start-up step that
// ensures the setup database runs, when it is set, and the list is tried once more.
void TFLogin::openLanguageList()
{
    const QString sql = QStringLiteral("SELECT LANGCODE,LANGNAME FROM LANGCODE ORDER BY LANGNAME");
    auto open = [&]() -> bool {
        if (!FSDM->DBSetup)
            return false;
        QSqlQuery q = FSDM->DBSetup->newQuery();
        if (!FSDM->DBSetup->exec(q, sql))
            return false;
        const QSignalBlocker block(DBLLang);
        DBLLang->clear();
        DBLLang->addItem(QString(), QString());
        while (q.next())
            DBLLang->addItem(q.value(1).toString(), q.value(0).toString());
        DBLLang->setCurrentIndex(0);
        return true;
    };
    if (!open() && StartupSteps().ensureSetupDatabase) {
        StartupSteps().ensureSetupDatabase();
        open();
    }
}

// Tries an exact data match first, then a case-insensitive one, where the last match wins; e.g. a
// stored "tr" finds an item "TR". An empty or unmatched code selects the blank item.
void TFLogin::selectLanguage(const QString& code)
{
    int index = code.isEmpty() ? 0 : DBLLang->findData(code);
    if (index < 0)
        for (int i = 0; i < DBLLang->count(); ++i)
            if (DBLLang->itemData(i).toString().compare(code, Qt::CaseInsensitive) == 0)
                index = i;
    DBLLang->setCurrentIndex(index < 0 ? 0 : index);
}

// m_prepared keeps a later show from clearing the login state again.
void TFLogin::showEvent(QShowEvent* event)
{
    TFormML::showEvent(event);
    if (!m_prepared) {
        m_prepared = true;
        prepare();
    }
}

// Reads DIL for the typed code through QuoteSql. When the list is filled, the stored code only
// selects an item. When it is not, the code goes straight into LoginState, and DBLLangChange then
// normalises it, because an empty box gives empty data.
void TFLogin::EUserKoduExit()
{
    const QString language = SqlLookup(QStringLiteral("SELECT DIL FROM [USER] WHERE KODU=") +
                                       QuoteSql(EUserKodu->text()));
    if (DBLLang->count() > 0) {
        selectLanguage(language);
        return;
    }
    // Without the language list (desktop database) the stored language
    // is taken as it stands.
    if (!language.isEmpty()) {
        Login().languageCode = language;
        DBLLangChange();
    }
}

// The blank item, or an empty box, keeps the current language code and only normalises it.
void TFLogin::DBLLangChange()
{
    const QString key = DBLLang->currentData().toString();
    setLanguage(key.isEmpty() ? Login().languageCode : key);
}

// Any KjxError thrown before step 13 leaves loggedIn false and the level at 0.
void TFLogin::BtnOkClick()
{
    LoginState& login = Login();
    const bool turkish = IsTurkishSystem();
    // 1. A code is needed.
    login.level = 0;
    const QString code = EUserKodu->text();
    if (code.isEmpty()) {
        EUserKodu->setFocus();
        throw KjxError(TranslateText(QStringLiteral("Kullanıcı Kodunu Giriniz")));
    }
    // 2. Enter in the code field only advances.
    if (focusWidget() == EUserKodu) {
        ESifre->setFocus();
        return;
    }
    // Codes that failed often wait before they are answered.
    waitBeforeAnswer(LoginThrottle::instance().delayMs(code, LoginThrottle::now()));
    // 3. First use: the default group and user, only when the table reads
    // back empty. A table that cannot be read is no first use: creating a
    // password-less supervisor then would open the program to anyone.
    if (userTableIsEmpty()) {
        // One ",1" per module column, e.g. five columns give ",1,1,1,1,1".
        const QString ones = QStringLiteral(",1").repeated(kModuleColumns.size());
        // YGRUBU=1 marks GENEL as a group row at level 7. Group rows are excluded in step 4, so
        // this row can never log in.
        runIgnoringErrors(QStringLiteral("INSERT INTO [USER] (KODU,ADI,YETKISI,YGRUBU,SUBEID,") +
                          kModuleColumns.join(QLatin1Char(',')) +
                          QStringLiteral(",RAPORLAR) VALUES ('GENEL','GENEL',7,1,1") + ones +
                          QStringLiteral(",1)"));
        // User S gets no SIFRESI value, the group GENEL, level 7, branch 1, the three first-user
        // module columns and YGRUBU 0.
        RunSqlQ(QStringLiteral("INSERT INTO [USER] (KODU,ADI,DIL,GRUBU,YETKISI,SUBEID,") +
                kFirstUserModuleColumns.join(QLatin1Char(',')) +
                QStringLiteral(",YGRUBU) VALUES ('S','Supervisor',") +
                (turkish ? QStringLiteral("'TR'") : QStringLiteral("'EN'")) +
                QStringLiteral(",'GENEL',7,1") +
                QStringLiteral(",1").repeated(kFirstUserModuleColumns.size()) +
                QStringLiteral(",0)"));
        ShowInfoMessage(turkish ? QStringLiteral("İlk Kullanıcı Kodu S Olarak Eklenmiştir !")
                                : QStringLiteral("As the first User Code \"S\" Added!"));
        // Stored in upper case; setLanguage later turns "TR" into "tr", while "EN" stays as it is.
        login.languageCode = turkish ? QStringLiteral("TR") : QStringLiteral("EN");
    }
    // 4. The user's row (group rows never log in).
    bool rows = false;
    // Only rows with an empty or zero YGRUBU match. rows reports whether one came back.
    std::unique_ptr<TDDSet> user =
        OpenSqlDataSet(QStringLiteral("SELECT * FROM [USER] WHERE ((YGRUBU IS NULL) OR (YGRUBU=0)) "
                                      "AND KODU=") +
                           QuoteSql(code),
                       &rows);
    // A dataset that did not open and a code with no row are treated alike: the failure is counted
    // and audited, then the error is raised.
    if (!user || !rows) {
        EUserKodu->setFocus();
        recordFailure(code, QStringLiteral("Kullanıcı Kodu Hatalı"));
        throw KjxError(turkish ? QStringLiteral("Kullanıcı Kodu Hatalı !")
                               : QStringLiteral("Wrong User Code !"));
    }
    // A field the row lacks reads as an empty string.
    auto text = [&user](const char* field) {
        const TField* f = user->findField(QString::fromLatin1(field));
        return f ? f->asString() : QString();
    };
    // 5. The password, exactly as stored.
    const QString typed = ESifre->text();
    const QString stored = text("SIFRESI");
    if (!SecretsEqual(typed, stored)) {
        ESifre->setFocus();
        ESifre->selectAll();
        recordFailure(code, QStringLiteral("Kullanıcı Şifresi Hatalı"));
        throw KjxError(turkish ? QStringLiteral("Kullanıcı Şifresi Hatalı !")
                               : QStringLiteral("Wrong User Password !"));
    }
    // A correct password resets the delay count for this code.
    LoginThrottle::instance().clear(code);
    // 6. Language: the one chosen, else the one this user has stored (never
    // the previous user's).
    const QString chosen = DBLLang->currentData().toString();
    // A language picked in the list wins over the user's stored DIL.
    setLanguage(chosen.isEmpty() ? text("DIL") : chosen);
    SetInterfaceLanguage(login.languageCode);
    Startup().translationActive = login.nonTurkish;
    FSDM->DB->setEUserLang(login.languageCode);
    // 7. Report folders of the language.
    const QString suffix =
        login.nonTurkish ? QLatin1Char('_') + login.languageCode.toLower() : QString();
    Startup().reportFolderRPR = QStringLiteral("RPR") + suffix;
    Startup().reportFolderFR3 = QStringLiteral("FR3") + suffix;
    Startup().reportFolderFRF = QStringLiteral("FRF") + suffix;
    // The report folders are created under the program folder; the mkpath results are not checked.
    for (const QString& f :
         {Startup().reportFolderRPR, Startup().reportFolderFR3, Startup().reportFolderFRF})
        QDir().mkpath(ProgramFolder::path() + f);
    // 8. The user and the user's own folder.
    login.userCode = code;
    // Each user has a folder under Users named by the cleaned code.
    const QString userFolder =
        ProgramFolder::folder(QStringLiteral("Users")) + UserFolderName(code) + QLatin1Char('/');
    QDir().mkpath(userFolder);
    login.userFolder = userFolder;
    // 9. The record-change log's identity.
    if (ReadSetting(QStringLiteral("Log"), QStringLiteral("Database LogTut Aktif"),
                    QStringLiteral("1")) == QLatin1String("1"))
        FSDM->DB->setEUserCode(code + QStringLiteral(" (") + hostName() + QLatin1Char(')'));
    else
        FSDM->DB->setEUserCode(QString());
    // 10. Rights come from the group.
    const QString group = text("GRUBU");
    // A user in a group takes its rights from the group, e.g. user A in group GENEL gets rights
    // code GENEL. A user with no group uses their own code.
    login.rightsCode = group.isEmpty() ? code : group;
    // The stored password is kept, not the typed one.
    login.password = stored;
    // 11. The level of the rights code's row.
    int level = 0;
    bool groupRows = false;
    // The rights code's row is read without the group filter, so a group row counts here. With no
    // row or no YETKISI field the level stays 0, e.g. GENEL from a first use gives 7.
    if (auto rightsRow = OpenSqlDataSet(QStringLiteral("SELECT * FROM [USER] WHERE KODU=") +
                                            QuoteSql(login.rightsCode),
                                        &groupRows);
        rightsRow && groupRows)
        if (const TField* f = rightsRow->findField(QStringLiteral("YETKISI")))
            level = f->asInteger();
    login.level = level;
    // Live tracing follows the user's level.
    Logging().liveTraceLevel = level;
    // 12. Branches.
    login.allowedBranches = text("SKODU");
    // Branch choice starts empty. The filter "1=1" matches every row, and SKODU is kept as the
    // allowed branches.
    login.branchId = 0;
    login.branchCode.clear();
    login.branchName.clear();
    FSDM->DB->setESUBEID(QString());
    login.branchFilter = QStringLiteral("1=1");
    // 13. Logged in.
    login.jobTitle = text("GOREVI");
    login.userName = text("ADI");
    // Set only after every check and setting above has passed.
    login.loggedIn = true;
    login.databaseName = DatabaseNameOf(FSDM->DB);
    // The user row is released before message checks and dialogs run.
    user.reset();
    // 14. Unread messages.
    if (ReadSetting(QStringLiteral("Mesaj"),
                    QStringLiteral("Login Yaptığında Mesajları Kontrol Et"),
                    QStringLiteral("0")) == QLatin1String("1")) {
        bool unread = false;
        // The balloon shows whenever the message dataset opens, with its record count.
        if (auto messages = OpenSqlDataSet(QStringLiteral("SELECT * FROM MESAJ WHERE ALAN=") +
                                               QuoteSql(code) + QStringLiteral(" AND OKUNDU = 0 "),
                                           &unread))
            ShowHintBalloon(-1, -1, QStringLiteral("Mesaj Sistemi"),
                            QString::number(messages->recordCount()) + QLatin1Char(' ') +
                                TranslateText(QStringLiteral("Adet Okunmamış Mesajınız Var")),
                            QString(), 10, 200);
    }
    // 15. Access and caption.
    RecordAccess(QStringLiteral("A"));
    // Now that loggedIn and the name are set, the caption shows the user.
    RefreshMainCaption();
    // 16. The main window's login labels.
    if (QWidget* main = FindMainWindow()) {
        // Labels are found by object name; a main window without them is left as it is.
        if (auto* l = main->findChild<QLabel*>(QStringLiteral("LBLGirisKullanici")))
            l->setText(QStringLiteral("Kullanıcı : ") + code);
        if (auto* l = main->findChild<QLabel*>(QStringLiteral("LBLLoginSaati")))
            l->setText(QStringLiteral("Login Saati : ") +
                       QTime::currentTime().toString(QStringLiteral("HH:mm:ss")));
    }
    // 17. Done here.
    ESifre->clear();
    // The form closes before the password check below. done() does not end the program here
    // because loggedIn is already true.
    accept();
    // 18. A temporary password must be changed now.
    if (SecretsEqual(typed, ReadSetting(QStringLiteral("Sistem"), QStringLiteral("Gecici Sifre"),
                                        QStringLiteral("518")))) {
        // Asked when the typed password equals the temporary password from the Sistem settings.
        ShowInfoMessage(QStringLiteral("Geçiçi olarak verilmiş şifreyi değiştirmek zorundasınız."));
        // Parented to the login's parent, since the login form itself has already closed.
        TFSifreD change(parentWidget());
        change.exec();
    }
    // 19. The main window in the chosen language.
    if (QWidget* main = FindMainWindow())
        TranslateForm(main, login.languageCode);
}

// Any row at all means not empty. A failed query raises KjxError, so a table that cannot be read
// never counts as empty.
bool TFLogin::userTableIsEmpty()
{
    QSqlQuery q = FSDM->DB->newQuery();
    if (!FSDM->DB->exec(q, QStringLiteral("SELECT * FROM [USER] ")))
        throw KjxError(FSDM->DB->errorText(q.lastError()));
    return !q.next();
}

// The failure counts toward this code's delay first; the audit entry keeps at most 25 characters
// of the typed code.
void TFLogin::recordFailure(const QString& code, const QString& reason)
{
    LoginThrottle::instance().recordFailure(code, LoginThrottle::now());
    // The typed password is never written; the code is what was typed.
    WriteAuditEntry(QStringLiteral("USER"), code.left(25), QStringLiteral("GIRIS HATASI"), reason);
}

// Zero or negative waits return at once. Otherwise a nested event loop runs for ms milliseconds,
// e.g. 2000 is about two seconds, while other windows keep working. m_waiting makes done() ignore
// attempts to close the form meanwhile.
void TFLogin::waitBeforeAnswer(qint64 ms)
{
    if (ms <= 0)
        return;
    // The rest of the program (the phone above all) goes on while the
    // login waits; only this form takes no input and cannot be closed.
    const QList<QWidget*> inputs = {EUserKodu, ESifre, DBLLang, BtnOk, btnCancel};
    for (QWidget* w : inputs)
        w->setEnabled(false);
    m_waiting = true;
    QEventLoop loop;
    // The timer is tied to the loop, so it ends exactly this wait.
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
    m_waiting = false;
    for (QWidget* w : inputs)
        w->setEnabled(true);
    // The focus goes back to the password for the next try.
    ESifre->setFocus();
}

// In EnsureLoggedIn mode, Cancel only closes the form. Otherwise the program ends after a
// confirmation, and a "no" leaves the form open.
void TFLogin::btnCancelClick()
{
    Login().level = 0;
    if (!endsApplication) {
        reject();
        return;
    }
    if (AskConfirm(QStringLiteral("Program Kapanacaktır ; Emin misiniz ?"))) {
        reject();
        QCoreApplication::exit(0);
    }
}

// Closing is ignored while a delay runs. Otherwise the shared user dataset is closed and the form
// closes; if nobody is logged in and the form ends the application, the program exits with 0.
void TFLogin::done(int result)
{
    if (m_waiting)
        return;
    if (TDDSet* users = SharedUserDataSet())
        users->close();
    TFormML::done(result);
    if (!Login().loggedIn && endsApplication)
        QCoreApplication::exit(0);
}

// Every other key, Escape included, goes to the base form.
void TFLogin::keyPressEvent(QKeyEvent* event)
{
    // Alt+F4 does not close the login.
    if (event->key() == Qt::Key_F4 && (event->modifiers() & Qt::AltModifier)) {
        event->accept();
        return;
    }
    TFormML::keyPressEvent(event);
}
