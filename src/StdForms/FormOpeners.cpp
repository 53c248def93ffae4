/*
 * Opens the program's forms from a registry of class factories and decides how each one is shown.
 * Each opener creates a form or brings an open one forward. It refuses the form when the login's
 * level or rights forbid it, and mostly prepares the form's main dataset for the requested mode.
 * The form then either runs in a local modal loop and is freed, or is shown with a tab on a bar
 * along the bottom of the main window. One shared state holds the main window, that tab bar, the
 * tabbed forms, the branch filter and the picked value. A tabbed form's tab is dropped when the
 * form is destroyed.
 */
#include "FormOpeners.h"

#include "WindowPlacement.h"

#include "Access.h"
#include "KjxError.h"
#include "LoginState.h"
#include "Messages.h"
#include "ProgramFolder.h"
#include "Rights.h"
#include "SchemaUpkeep.h"
#include "SettingsStore.h"
#include "SqlHelpers.h"
#include "SqlLiterals.h"
#include "TDDSet.h"
#include "TFSDM.h"
#include "TField.h"

#include <QDialog>
#include <QEvent>
#include <QEventLoop>
#include <QFile>
#include <QHash>
#include <QList>
#include <QMainWindow>
#include <QSaveFile>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTabBar>
#include <QTabWidget>
#include <QTextStream>
#include <QToolBar>

namespace {

// Maps a class name to the factory that builds its form. RegisterFormClass fills it, and
// CreateFormOfClass and IsFormClassRegistered read it.
QHash<QString, FormFactory>& formClasses()
{
    static QHash<QString, FormFactory> classes;
    return classes;
}

// Settings section that holds the tabbed-mode switch and the custom refusal message.
const QString kSystem = QStringLiteral("Sistem");

struct OpenerState
{
    QPointer<QMainWindow> mainWindow;
    // Set back to null whenever the main window changes, so that FormTabHost builds a new bar on
    // the new window.
    QPointer<QTabBar> tabHost;
    // The forms opened in tabbed mode, alive until they close.
    QList<QPointer<QWidget>> tabbedForms;
    // Rewritten by every OpenForm from the current branch. It starts as a condition that matches
    // every row.
    QString branchFilter = QStringLiteral(" 1=1 ");
    // Cleared before a form opens. SetPickedValue stores it and PickedValue returns it.
    QString pickedValue;
    // First word of the last name passed to OpenFormByName.
    QString requestedFormName;
};

OpenerState& state()
{
    static OpenerState s;
    return s;
}

// True only when the stored text is exactly "1". The defaultValue is passed to ReadSetting as its
// default.
bool settingOn(const QString& key, const char* defaultValue)
{
    return ReadSetting(kSystem, key, QString::fromLatin1(defaultValue)) == QLatin1String("1");
}

// An empty result means no custom text is set, so the built refusal message is used.
QString customRefusal()
{
    return ReadSetting(kSystem, QStringLiteral("Ozel Yetkiniz Yok Mesajı"), QString());
}

// Only these two classes get the standard rights checks and the IsModal property.
bool isStandardForm(const QWidget* form)
{
    return form->inherits("TFStdDev") || form->inherits("TFStdAdo");
}

// Prefers the dataset named by the MainDataSet property. Otherwise it falls back to a TDDSet child
// found by findChild, or null when there is none.
TDDSet* mainDataSet(QWidget* form)
{
    if (auto* ds = qobject_cast<TDDSet*>(form->property("MainDataSet").value<QObject*>()))
        return ds;
    return form->findChild<TDDSet*>();
}

// eFilter := old AND filter (or the side that is not blank): opening
// without a filter leaves eFilter as it was.
void appendFilter(TDDSet* ds, const QString& filter)
{
    ds->setEFilter(SqlAndConditions(ds->eFilter(), filter));
}

void reopenEmpty(TDDSet* ds)
{
    ds->close();
    ds->setCommandText(QString());
    ds->open();
}

// Mode -1: no rows, one new record.
void startNewRecord(TDDSet* ds)
{
    // The filter 1=0 matches no row, so the dataset reopens empty before insert adds the record.
    // Callers catch the KjxError that this can raise and turn it into a refusal.
    ds->setEFilter(QStringLiteral("1=0"));
    reopenEmpty(ds);
    ds->insert();
}

void freeForm(QWidget* form)
{
    // Hides the form at once and deletes it on a later event-loop pass. A null form is ignored.
    if (!form)
        return;
    form->hide();
    form->deleteLater();
}

// Runs `form` modally; its modal result.
int runModal(QWidget* form)
{
    // Delete-on-close is turned off so that a closed form survives until freeForm, and its
    // ModalResult can still be read below.
    form->setAttribute(Qt::WA_DeleteOnClose, false);
    if (auto* dialog = qobject_cast<QDialog*>(form))
        return dialog->exec();
    // If the form is destroyed during the run, the guard becomes null and the result is 0.
    QPointer<QWidget> guard(form);
    QEventLoop loop;
    struct CloseWatch : QObject
    {
        QEventLoop* loop;
        explicit CloseWatch(QEventLoop* l) : loop(l) {}
        bool eventFilter(QObject*, QEvent* e) override
        {
            // Closed or hidden by the program; a window system's hide
            // (minimising) does not end the run.
            if (e->type() == QEvent::Hide && !e->spontaneous())
                loop->quit();
            return false;
        }
    } watch(&loop);
    form->installEventFilter(&watch);
    // Destruction also ends the loop, so a form deleted while it runs cannot leave the loop
    // waiting.
    QObject::connect(form, &QObject::destroyed, &loop, &QEventLoop::quit);
    form->setWindowModality(Qt::ApplicationModal);
    KeepInView(form, FormsMainWindow());
    form->show();
    // If the form hid itself during show, its hide already quit a loop that had not started, so
    // exec would wait for ever.
    if (form->isVisible())
        loop.exec();
    if (!guard)
        return 0;
    form->removeEventFilter(&watch);
    return form->property("ModalResult").toInt();
}

void setOpenMode(QWidget* form, int mode)
{
    // Only a form with a child named PC gets OpenMode, and it is stored as an absolute value: mode
    // -1 becomes 1.
    if (form->findChild<QObject*>(QStringLiteral("PC")))
        form->setProperty("OpenMode", qAbs(mode));
}

void selectTab(const QString& formName)
{
    QTabBar* host = state().tabHost;
    if (!host)
        return;
    // Tabs are matched on their data, which is the object name, not on their text, which is the
    // window title.
    for (int i = 0; i < host->count(); ++i)
        if (host->tabData(i).toString() == formName) {
            host->setCurrentIndex(i);
            return;
        }
}

void bringToFront(QWidget* form)
{
    // Only the minimized flag is cleared, so a maximized window stays maximized.
    if (form->isMinimized())
        form->setWindowState(form->windowState() & ~Qt::WindowMinimized);
    KeepInView(form, FormsMainWindow());
    form->show();
    form->raise();
    form->activateWindow();
    selectTab(form->objectName());
}

// A tab host click: show the form of that name, or drop a tab whose form
// is gone.
void tabClicked(int index)
{
    QTabBar* host = state().tabHost;
    // A click outside any tab gives index -1.
    if (!host || index < 0)
        return;
    const QString name = host->tabData(index).toString();
    if (QWidget* form = FindOpenForm(name))
        bringToFront(form);
    else
        host->removeTab(index);
}

void removeTabs(const QString& formName)
{
    QTabBar* host = state().tabHost;
    if (!host)
        return;
    // The host's signals are blocked while tabs go. The scan runs from the end so that a removal
    // does not shift tabs not yet checked.
    const QSignalBlocker quiet(host);
    for (int i = host->count() - 1; i >= 0; --i)
        if (host->tabData(i).toString() == formName)
            host->removeTab(i);
}

// Shows a tabbed form and gives it its tab.
void showTabbed(QWidget* form)
{
    OpenerState& s = state();
    // Tabbed forms free themselves on close, whereas runModal keeps modal forms alive.
    form->setAttribute(Qt::WA_DeleteOnClose, true);
    if (!s.tabbedForms.contains(form))
        s.tabbedForms << form;
    const QString name = form->objectName();
    // A closed form frees itself; its tab goes with it unless another form
    // of the same name took its place meanwhile.
    QObject::connect(form, &QObject::destroyed, [name] {
        // Prunes pointers emptied by destroyed forms before the name is looked up.
        state().tabbedForms.removeAll(nullptr);
        if (!FindOpenForm(name))
            CloseFormTab(name);
    });
    KeepInView(form, FormsMainWindow());
    form->show();
    form->raise();
    form->activateWindow();
    if (QTabBar* host = FormTabHost()) {
        // A tab of that name left by a closed form that is still freeing
        // itself makes way.
        removeTabs(name);
        const int i = host->addTab(form->windowTitle());
        host->setTabData(i, name);
        host->setCurrentIndex(i);
    }
}

// Unlike FindOpenForm, this also returns a hidden form, so OpenForm can free it before opening
// that name modally.
QWidget* takeOpenForm(const QString& name)
{
    for (const QPointer<QWidget>& p : state().tabbedForms)
        if (p && p->objectName() == name)
            return p;
    return nullptr;
}

void refuse(QWidget* form, const QString& message)
{
    // The form is hidden before the message appears.
    freeForm(form);
    ShowInfoMessage(message);
}

} // namespace

// --- class registry ---------------------------------------------------------

void RegisterFormClass(const QString& className, FormFactory factory)
{
    // A later registration under the same name replaces the earlier factory.
    formClasses().insert(className, std::move(factory));
}

bool IsFormClassRegistered(const QString& className)
{
    return formClasses().contains(className);
}

QString FormComponentName(const QString& className)
{
    // Drops the first letter: TFLog gives FLog, and an empty name stays empty.
    return className.mid(1);
}

QWidget* CreateFormOfClass(const QString& className)
{
    const auto it = formClasses().constFind(className);
    // An unknown class, an empty factory and a factory that returns null all throw KjxError.
    if (it == formClasses().constEnd() || !*it)
        throw KjxError(QStringLiteral("Form sınıfı tanımlı değil: ") + className);
    QWidget* form = (*it)();
    if (!form)
        throw KjxError(QStringLiteral("Form oluşturulamadı: ") + className);
    // A form without an object name takes the component name, which tabs and FindOpenForm match
    // on.
    if (form->objectName().isEmpty())
        form->setObjectName(FormComponentName(className));
    // Every TFStdDev form calls this. The setting the upgrade writes makes the later calls return
    // early.
    if (form->inherits("TFStdDev"))
        UpgradeFormRegistryOnce();
    return form;
}

// --- process-wide state ------------------------------------------------------

bool TabbedMode()
{
    // Passes "1" as the default, so tabbed mode is on unless a stored value other than "1" turns
    // it off.
    return settingOn(QStringLiteral("MDI Sistem Std Olarak Aktif"), "1");
}

QString BranchFilterFor(const QString& branchId)
{
    // Blank or spaces give a condition that matches every row. Otherwise the trimmed id follows
    // SUBEID=0, so " 7 " gives " (SUBEID=07 OR SUBEID IS NULL OR SUBEID=0) ", which also lets rows
    // with no branch through.
    if (branchId.trimmed().isEmpty())
        return QStringLiteral(" 1=1 ");
    return QStringLiteral(" (SUBEID=0") + branchId.trimmed() +
           QStringLiteral(" OR SUBEID IS NULL OR SUBEID=0) ");
}

QString BranchFilterText()
{
    return state().branchFilter;
}

QString PickedValue()
{
    return state().pickedValue;
}

void SetPickedValue(const QString& value)
{
    state().pickedValue = value;
}

QString RequestedFormName()
{
    return state().requestedFormName;
}

QString OpenFormRefusal(const QString& rightsCode, const QString& caption)
{
    // A custom text from the settings replaces the built message for every form and user.
    const QString custom = customRefusal();
    if (!custom.isEmpty())
        return custom;
    return rightsCode + QStringLiteral(" Kodlu Grup veya Kullanıcının ") + caption +
           QStringLiteral(" Formunu Açma Yetkisi Yok");
}

QString LevelRefusal(const QWidget* form)
{
    const int needed = form ? form->property(kMinimumLevelProperty).toInt() : 0;
    // Gives no refusal when there is no minimum level, no form, or a high enough login. Needing 3
    // with level 2 gives a message naming 2, the level to exceed.
    if (needed <= 0 || Login().level >= needed)
        return QString();
    return QStringLiteral("Yetki Seviyeniz ") + QString::number(needed - 1) +
           QStringLiteral(" ten büyük olmalıdır");
}

QString PickerRefusal(const QString& rightsCode, const QString& caption)
{
    const QString custom = customRefusal();
    if (!custom.isEmpty())
        return custom;
    // Same wording as OpenFormRefusal but without Turkish letters. Picker and dialog forms use it.
    return rightsCode + QStringLiteral(" Kodlu Grup veya Kullanicinin ") + caption +
           QStringLiteral(" Formunu Acma Yetkisi Yok");
}

QString OpenByNameRefusal(const QString& formName)
{
    // Does not consult the custom refusal setting.
    return formName + QStringLiteral(" Adlı Formu Açma Yetkiniz Yok");
}

// --- the main window and its tab host ----------------------------------------

void SetFormsMainWindow(QMainWindow* window)
{
    OpenerState& s = state();
    // Setting the same window again keeps its tab host.
    if (s.mainWindow == window)
        return;
    s.mainWindow = window;
    s.tabHost = nullptr;
}

QMainWindow* FormsMainWindow()
{
    return state().mainWindow;
}

QTabBar* FormTabHost(bool create)
{
    OpenerState& s = state();
    // Returns the existing host. It returns null when there is none and either create is false or
    // there is no main window.
    if (s.tabHost || !create || !s.mainWindow)
        return s.tabHost;
    // A bar along the bottom edge of the main window, under its pages,
    // with button-like tabs, one per open form.
    auto* bar = new QToolBar(s.mainWindow);
    bar->setObjectName(QStringLiteral("PCFormsBar"));
    bar->setMovable(false);
    bar->setFloatable(false);
    // The bar's toggle action is hidden, so the main window's toolbar menu does not offer to hide
    // the tab bar.
    bar->toggleViewAction()->setVisible(false);
    bar->setContentsMargins(0, 0, 0, 0);
    auto* host = new QTabBar(bar);
    host->setObjectName(QStringLiteral("PCForms"));
    host->setFixedHeight(25);
    host->setDrawBase(false);
    host->setExpanding(false);
    host->setShape(QTabBar::RoundedSouth);
    host->setStyleSheet(QStringLiteral(
        "QTabBar::tab { border: 1px outset palette(mid); border-radius: 3px;"
        " background: palette(button); padding: 1px 10px; margin: 1px 2px; }"
        "QTabBar::tab:selected { border-style: inset; background: palette(midlight); }"));
    QObject::connect(host, &QTabBar::tabBarClicked, host, &tabClicked);
    bar->addWidget(host);
    s.mainWindow->addToolBar(Qt::BottomToolBarArea, bar);
    bar->show();
    s.tabHost = host;
    return host;
}

QWidget* FindOpenForm(const QString& formName)
{
    for (const QPointer<QWidget>& p : state().tabbedForms)
        if (p && p->objectName() == formName && p->isVisible())
            return p;
    return nullptr;
}

void CloseFormTab(const QString& formName)
{
    // Outside tabbed mode no tab is removed.
    if (!TabbedMode())
        return;
    try {
        removeTabs(formName);
    } catch (const std::exception& e) {
        ShowInfoMessage(QString::fromUtf8(e.what()));
    }
}

// --- the openers ---------------------------------------------------------------

int OpenForm(const QString& className, QPointer<QWidget>* formRef, int mode, bool modal,
             const QString& filter)
{
    OpenerState& s = state();
    const QString name = FormComponentName(className);
    const bool tabbed = TabbedMode();
    // The tab host itself is made with the first tab, so that a form that
    // cannot be built leaves no empty bar behind.
    if (tabbed && !modal) {
        // A non-modal open of a form already shown as a tab only brings it to front and returns 0.
        // Level and rights are not checked again.
        if (QWidget* open = FindOpenForm(name)) {
            bringToFront(open);
            if (formRef)
                *formRef = open;
            return 0;
        }
    }
    if (modal || !tabbed) {
        // A modal or untabbed open first frees a tracked form of the same name, even a hidden one.
        if (QWidget* old = takeOpenForm(name)) {
            s.tabbedForms.removeAll(old);
            freeForm(old);
        }
        if (formRef)
            *formRef = nullptr;
    }
    // A form of that name still known here is one that was closed and is
    // freeing itself: it is never taken up again.
    QWidget* form = CreateFormOfClass(className);
    if (formRef)
        *formRef = form;
    const bool standard = isStandardForm(form);
    // Recomputed at every open from the database's current branch. With no FSDM it matches every
    // row.
    s.branchFilter = BranchFilterFor(FSDM ? FSDM->DB->eSUBEID() : QString());
    setOpenMode(form, mode);
    // IsModal tells a standard form that it will run in the modal loop below rather than as a tab.
    if (standard)
        form->setProperty("IsModal", modal || !tabbed);

    const LoginState& login = Login();
    const QString caption = form->windowTitle();
    if (const QString refusal = LevelRefusal(form); !refusal.isEmpty()) {
        if (formRef)
            *formRef = nullptr;
        refuse(form, refusal);
        return 0;
    }
    // A non-standard form needs the refresh right. A standard form needs the list right in list
    // mode, and the refresh or select right in any other mode.
    if (login.rightsEnforced) {
        bool allowed;
        if (!standard)
            allowed = CanRefreshForm(login.rightsCode, caption);
        else if (mode == OpenList)
            allowed = CanListForm(login.rightsCode, caption);
        else
            allowed = CanRefreshForm(login.rightsCode, caption) ||
                      CanSelectForm(login.rightsCode, caption);
        if (!allowed) {
            if (formRef)
                *formRef = nullptr;
            refuse(form, OpenFormRefusal(login.rightsCode, caption));
            return 0;
        }
    }

    TDDSet* ds = mainDataSet(form);
    // Kept so that the modal path can restore the dataset's filter after the run.
    const QString oldFilter = ds ? ds->eFilter() : QString();
    // Cleared so that a value left by an earlier form is not taken as this form's.
    s.pickedValue.clear();
    if (!standard)
        RecordFormCaption(caption);
    if (ds) {
        if (mode == OpenNewRecord) {
            // A user who may not add (the form's rights) gets the reason,
            // not an empty form.
            try {
                startNewRecord(ds);
            } catch (const KjxError& e) {
                if (formRef)
                    *formRef = nullptr;
                refuse(form, e.text());
                return 0;
            }
        } else if (mode == OpenRecord) {
            // The caller's filter is combined with the stored one before the dataset reopens.
            appendFilter(ds, filter);
            try {
                reopenEmpty(ds);
            } catch (const DataError&) {
                // The form's table or fields may be missing: offer them.
                SyncTableWithFields(ds);
                // Reopens only if syncing left the dataset closed. A DataError from that second
                // open is not caught here.
                if (!ds->active())
                    reopenEmpty(ds);
            }
            // (An empty dataset would turn the edit into an insert by itself.)
            // A user allowed to open the record but not to change it (the
            // select right alone) sees it without the edit state.
            if (ds->isEmpty()) {
                // When no row matches, a new record starts only if inserting is permitted.
                // Otherwise the dataset stays empty and not in edit.
                if (ds->permits(TDDSet::ukInsert)) {
                    ShowInfoMessage(
                        QStringLiteral("Aradığınız kayıt olmadığından yeni kayıt açılacaktır!"));
                    ds->insert();
                }
            } else if (ds->permits(TDDSet::ukModify)) {
                ds->edit();
            }
        } else if (!filter.isEmpty()) {
            // Other modes with a filter only close the dataset and add the filter. Nothing reopens
            // it here.
            ds->close();
            appendFilter(ds, filter);
        }
    }

    if (modal || !tabbed) {
        // Guarded because the dataset may be destroyed during the run. The old filter is restored
        // only if the dataset survived.
        QPointer<TDDSet> dataSet(ds);
        const int result = runModal(form);
        if (dataSet)
            dataSet->setEFilter(oldFilter);
        // The form is freed after every modal run, so formRef is cleared before the modal result
        // is returned.
        freeForm(form);
        if (formRef)
            *formRef = nullptr;
        return result;
    }
    // The tabbed form stays open and is reachable through formRef. The return value is 0.
    showTabbed(form);
    return 0;
}

void OpenFormByName(const QString& formName, int mode, bool keepRecordPage)
{
    OpenerState& s = state();
    // Keeps the first space-separated word: "CARI LISTE" stores "CARI".
    s.requestedFormName = formName.section(QLatin1Char(' '), 0, 0);
    // The open form is matched on the whole name and is shown before any rights check.
    if (QWidget* open = FindOpenForm(formName)) {
        bringToFront(open);
        return;
    }
    const LoginState& login = Login();
    if (login.rightsEnforced) {
        bool allowed = false;
        // With rights enforced, only list and record modes can pass. Any other mode, a new record
        // for example, is refused.
        if (mode == OpenList)
            allowed = CanListForm(login.rightsCode, formName);
        else if (mode == OpenRecord)
            allowed = CanRefreshForm(login.rightsCode, formName) ||
                      CanSelectForm(login.rightsCode, formName);
        if (!allowed) {
            ShowInfoMessage(OpenByNameRefusal(formName));
            return;
        }
    }
    bool hasRow = false;
    std::unique_ptr<TDDSet> row = OpenSqlDataSet(
        QStringLiteral("SELECT * FROM FORMLAR WHERE FORMADI=") + QuoteSql(formName), &hasRow);
    // A failed query returns without a message.
    if (!row)
        return;
    if (!hasRow) {
        ShowInfoMessage(QStringLiteral("Form Adını Tanımlamayı Unutmayınız! Form Adı : ") +
                        formName);
        // Opens the form list modally on the missing name's row, so the registration can be added.
        OpenForm(QStringLiteral("TFFormList"), nullptr, OpenRecord, true,
                 QStringLiteral("FORMADI=") + QuoteSql(formName));
        return;
    }
    // Each registered name opens as a TFStdDev form named after its row, with no level check.
    QWidget* form = CreateFormOfClass(QStringLiteral("TFStdDev"));
    form->setObjectName(formName);
    // Read by the standard form when it decides which pages to keep.
    form->setProperty("KeepRecordPage", keepRecordPage);
    if (TDDSet* ds = mainDataSet(form)) {
        // A missing column reads as empty text.
        auto text = [&](const char* column) {
            TField* f = row->findField(QString::fromLatin1(column));
            return f ? f->asString() : QString();
        };
        ds->setETableName(text("ETABLENAME"));
        ds->setEFilter(text("EFILTER"));
        ds->setEColumns(text("ECOLUMNS"));
        ds->setEOrder(text("EORDER"));
        if (mode == OpenNewRecord) {
            try {
                startNewRecord(ds);
            } catch (const KjxError& e) {
                refuse(form, e.text());
                return;
            }
        }
    }
    // Unlike in OpenForm, OpenMode is set whether or not a PC child exists. The form always opens
    // tabbed, whatever TabbedMode says.
    form->setProperty("OpenMode", qAbs(mode));
    form->setProperty("IsModal", false);
    s.pickedValue.clear();
    RecordFormCaption(form->windowTitle());
    showTabbed(form);
    // Cleared after the show, so the flag is present only while the form is first shown.
    form->setProperty("KeepRecordPage", QVariant());
}

int OpenPickerForm(const QString& className, QPointer<QWidget>* formRef, const QString& filter)
{
    QWidget* form = CreateFormOfClass(className);
    if (formRef)
        *formRef = form;
    // Picker forms always run modally, in mode 0 and on their first page.
    form->setProperty("IsPicker", true);
    form->setProperty("OpenMode", 0);
    if (auto* pages = form->findChild<QTabWidget*>(QStringLiteral("PC")))
        pages->setCurrentIndex(0);
    const LoginState& login = Login();
    const QString caption = form->windowTitle();
    if (const QString refusal = LevelRefusal(form); !refusal.isEmpty()) {
        if (formRef)
            *formRef = nullptr;
        refuse(form, refusal);
        return 0;
    }
    if (login.rightsEnforced) {
        // A standard form needs the list right and any other form the refresh right.
        const bool allowed = isStandardForm(form) ? CanListForm(login.rightsCode, caption)
                                                  : CanRefreshForm(login.rightsCode, caption);
        if (!allowed) {
            if (formRef)
                *formRef = nullptr;
            refuse(form, PickerRefusal(login.rightsCode, caption));
            return 0;
        }
    }
    if (TDDSet* ds = mainDataSet(form))
        appendFilter(ds, filter.isEmpty() ? QStringLiteral(" 1=1 ") : filter);
    const int result = runModal(form);
    freeForm(form);
    if (formRef)
        *formRef = nullptr;
    return result;
}

int OpenDialogForm(const QString& className, QPointer<QWidget>* formRef, int pageIndex)
{
    QWidget* form = CreateFormOfClass(className);
    if (formRef)
        *formRef = form;
    const LoginState& login = Login();
    if (const QString refusal = LevelRefusal(form); !refusal.isEmpty()) {
        if (formRef)
            *formRef = nullptr;
        freeForm(form);
        // Unlike the other openers, a level refusal here frees the form and then throws KjxError
        // instead of showing a message.
        throw KjxError(refusal);
    }
    if (auto* pages = form->findChild<QTabWidget*>(QStringLiteral("PC")))
        pages->setCurrentIndex(pageIndex);
    // Rights are checked only for TFSimple and TFStdAdo forms: page 0 needs the list right, and
    // any other page needs the refresh right.
    if (login.rightsEnforced && (form->inherits("TFSimple") || form->inherits("TFStdAdo"))) {
        const QString caption = form->windowTitle();
        const bool allowed = pageIndex != 0 ? CanRefreshForm(login.rightsCode, caption)
                                            : CanListForm(login.rightsCode, caption);
        if (!allowed) {
            if (formRef)
                *formRef = nullptr;
            refuse(form, PickerRefusal(login.rightsCode, caption));
            return 0;
        }
    }
    const int result = runModal(form);
    freeForm(form);
    if (formRef)
        *formRef = nullptr;
    return result;
}

namespace {

// EFILTER to 150 characters, keeping its values; a wider or unknown column
// is left alone (narrowing could cut stored filters).
void widenFilterColumn()
{
    QSqlQuery q = FSDM->DB->newQuery();
    // The 1=0 query returns no rows but still describes the column. If it fails, for example
    // because there is no such column, nothing is done.
    if (!FSDM->DB->exec(q, QStringLiteral("SELECT EFILTER FROM FORMLAR WHERE 1=0")))
        return;
    const int length = q.record().field(0).length();
    q.finish();
    // A column of 100 is widened. A length of 0 or one of 150 or more is left alone.
    if (length > 0 && length < 150)
        RunSqlQuiet(QStringLiteral("ALTER TABLE FORMLAR ALTER COLUMN EFILTER NVARCHAR(150)"));
}

} // namespace

void UpgradeFormRegistryOnce()
{
    // Works only on a server database, and only while this setting still reads "0".
    const QString section = QStringLiteral("Guncelleme");
    const QString key = QStringLiteral("Formlar Tablosu Yenilendi");
    // The desktop database is always made with the current registry.
    if (!FSDM || !FSDM->DB->isServer() ||
        ReadSetting(section, key, QStringLiteral("0")) != QLatin1String("0"))
        return;
    // Each statement on its own; what an older table already has fails and
    // is passed over.
    auto runEach = [](std::initializer_list<const char*> statements) {
        for (const char* sql : statements)
            RunSqlQuiet(QString::fromLatin1(sql));
    };
    // The UPDATE gives rows that have no TASARIMAKTIF value the value 1.
    runEach({
        "ALTER TABLE FORMLAR ADD WIDTH  Integer",
        "ALTER TABLE FORMLAR ADD HEIGHT Integer",
        "ALTER TABLE FORMLAR ADD TASARIMAKTIF Integer",
        "ALTER TABLE FORMLAR ADD KAYITSAYFASIAKTIF Integer",
        "UPDATE FORMLAR SET TASARIMAKTIF=1 WHERE TASARIMAKTIF IS NULL",
    });
    // A shorter filter column is widened where it stands: dropping and
    // adding it again would wipe every form's stored filter.
    widenFilterColumn();
    // Runs after the widening. Where EFILTER is absent this creates it, and where it already
    // exists the statement fails and is passed over.
    runEach({
        "ALTER TABLE FORMLAR ADD   EFILTER [nvarchar] (150)  NULL ",
        "ALTER TABLE FORMLAR ADD DETAYTABLO nvarchar(30)",
        "ALTER TABLE FORMLAR ADD DETAYKEY nvarchar(30)",
        "ALTER TABLE FORMLAR ADD MASTERKEY nvarchar(30)",
        "ALTER TABLE FORMLAR ADD FSCRIPT ntext",
        "ALTER TABLE FORMLAR ADD SCRIPTEVENTS ntext",
    });
    // Written even when statements failed, so later calls return at once.
    WriteSetting(section, key, QStringLiteral("1"));
}

void ShowRecordHistory(const QString& tableName, const QString& recordKey)
{
    // Opens the log form modally as a list filtered to the record's history. The modal result is
    // discarded.
    OpenForm(QStringLiteral("TFLog"), nullptr, OpenList, true,
             RecordHistoryFilter(tableName, recordKey));
}
