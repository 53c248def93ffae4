/*
 * Builds the phone's main window: a guest card, a call list and a settings tab, plus a tray icon
 * with a cycling icon and a menu. The constructor creates the telephone line and the two datasets
 * first, then the pages that bind to them, and then wires the signals. Line events go through
 * `lineEvent` and button handlers through `guarded`. The global `FMain` points to this window from
 * the end of construction until destruction. `changeEvent` turns each activation into
 * `FormActivate` and sends a minimised window to the tray.
 */
#include "TFMain.h"

#include "AgentUrls.h"
#include "DBControls.h"
#include "DatabaseSwitch.h"
#include "FormHelp.h"
#include "FormMenus.h"
#include "FormOpeners.h"
#include "HttpFetch.h"
#include "LoginState.h"
#include "SettingsStore.h"
#include "SimLineProvider.h"
#include "TDDSet.h"
#include "TDDSetModel.h"
#include "TDataSource.h"
#include "TFMenuDesigner.h"
#include "TField.h"
#include "TelephoneLine.h"
#include "TrayIcons.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSystemTrayIcon>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindowStateChangeEvent>

// Set as the last step of widget construction and cleared by the destructor only while it still
// points to that window.
TFMain* FMain = nullptr;

namespace {

// Caption and field of each guest-card editor, in screen order.
const struct
{
    const char* caption;
    // The dataset field each editor binds to. It also names the editor ("edt" plus the field, e.g.
    // edtFUNVAN) and is the key `cardEditor` searches, not the caption.
    const char* field;
} kCardFields[] = {
    {"AD", "AD"},        {"SOYAD", "SOYAD"},   {"EMAIL", "EMAIL"},   {"TEL1", "TEL1"},
    {"TEL2", "TEL2"},    {"TEL3", "TEL3"},     {"TEL4", "TEL4"},     {"ISYERI", "ISYERI"},
    {"UNVAN", "FUNVAN"}, {"ADRES1", "ADRES1"}, {"ADRES2", "ADRES2"}, {"SEHIR", "SEHIR"},
    {"ULKE", "ULKE"},
};

// The call list's columns, left to right, with the captions the desk reads.
// MID is there for opening the guest but not shown.
const struct
{
    const char* field;
    const char* caption;
    // A hidden column still takes its place in the order, so MID keeps its slot between ARAYANNO
    // and MISAFIRADI.
    bool shown;
} kCallListColumns[] = {
    {"TARIH", "Tarih", true},
    {"ICHAT", "Dahili", true},
    {"ARAYANNO", "Arayan No", true},
    {"MID", "MID", false},
    {"MISAFIRADI", "Misafir Adı", true},
    {"ARAMANOTU", "Arama Notu", true},
};

// Returns the same pointer, so creating, naming and storing a widget fit in one expression.
template <typename W> W* named(W* w, const char* name)
{
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

} // namespace

TFMain::TFMain(QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("FMain"));
    setWindowTitle(QStringLiteral("KJX Phone"));
    resize(720, 560);

    // The line starts closed; the first activation opens it.
    TAPI = new TelephoneLine(this);
    TAPI->setObjectName(QStringLiteral("TAPI"));
    TAPI->setMediaMode(LINEMEDIAMODE_INTERACTIVEVOICE);
    TAPI->setAutoFreeIdleCalls(false);
    TAPI->setAutoDropDisconnectedCalls(false);
    // Every outside request (agent login, translation, SMS) waits with the
    // window's calls held, so that a call handler never runs in its middle.
    SetHttpWaitHold([] { return std::make_shared<TelephoneLine::EventHold>(); });
    TAPI->setRequestReplyTimeout(10000);
    // State, info and caller-id events run through `lineEvent`, while call end and deallocation go
    // straight to their slots.
    connect(TAPI, &TelephoneLine::callState, this,
            [this](TelephoneCall* c, int s) { lineEvent([&] { TAPICallState(c, s); }); });
    connect(TAPI, &TelephoneLine::callInfo, this,
            [this](TelephoneCall* c, quint32 s) { lineEvent([&] { TAPICallInfo(c, s); }); });
    connect(TAPI, &TelephoneLine::callerId, this,
            [this](TelephoneCall* c) { lineEvent([&] { TAPICalledID(c); }); });
    connect(TAPI, &TelephoneLine::callEnd, this, &TFMain::TAPICallEnd);
    connect(TAPI, &TelephoneLine::callDeallocate, this, &TFMain::TAPICallDeallocate);

    // Both datasets use the shared main connection (taken when they open).
    TTAPILOG = new TDDSet(this);
    TTAPILOG->setObjectName(QStringLiteral("TTAPILOG"));
    TTAPILOG->setETableName(QStringLiteral("TAPILOG"));
    // Newest call first, by descending ID.
    TTAPILOG->setEOrder(QStringLiteral("ID DESC"));
    // ID and ONAYLANDI are fields but not in kCallListColumns, so `arrangeCallList` keeps them
    // hidden in the grid.
    TTAPILOG->addPersistentField(QStringLiteral("ID"), QMetaType::Int);
    TTAPILOG->addPersistentField(QStringLiteral("TARIH"), QMetaType::QDateTime);
    TTAPILOG->addPersistentField(QStringLiteral("ARAYANNO"), QMetaType::QString, 20);
    TTAPILOG->addPersistentField(QStringLiteral("MID"), QMetaType::Int);
    TTAPILOG->addPersistentField(QStringLiteral("MISAFIRADI"), QMetaType::QString, 255);
    TTAPILOG->addPersistentField(QStringLiteral("ARAMANOTU"), QMetaType::QString, 1000);
    TTAPILOG->addPersistentField(QStringLiteral("ICHAT"), QMetaType::QString);
    TTAPILOG->addPersistentField(QStringLiteral("ONAYLANDI"), QMetaType::Bool);
    TMISAFIR = new TDDSet(this);
    TMISAFIR->setObjectName(QStringLiteral("TMISAFIR"));
    TMISAFIR->setETableName(QStringLiteral("MISAFIR"));
    DSTAPILOG = new TDataSource(this);
    DSTAPILOG->setObjectName(QStringLiteral("DSTAPILOG"));
    DSTAPILOG->setDataSet(TTAPILOG);
    DSMISAFIR = new TDataSource(this);
    DSMISAFIR->setObjectName(QStringLiteral("DSMISAFIR"));
    DSMISAFIR->setDataSet(TMISAFIR);

    // The pages come after the data sources: `buildGuestCard` binds editors to DSMISAFIR, and
    // `buildCallList` builds its model on DSTAPILOG's dataset.
    PC = named(new QTabWidget(this), "PC");
    tbMisafir = buildGuestCard();
    tbGelenArama = buildCallList();
    tbAyarlar = buildSettings();
    PC->addTab(tbMisafir, QStringLiteral("Misafir Bilgileri"));
    PC->addTab(tbGelenArama, QStringLiteral("Gelen Aramalar"));
    PC->addTab(tbAyarlar, QStringLiteral("Ayarlar"));
    PC->setCurrentWidget(tbMisafir);
    setCentralWidget(PC);

    buildTray();

    connect(PC, &QTabWidget::currentChanged, this,
            [this](int i) { guarded([&] { PCChange(i); }); });
    connect(Button1, &QPushButton::clicked, this, [this] { guarded([&] { Button1Click(); }); });
    connect(Button2, &QPushButton::clicked, this, [this] { guarded([&] { Button2Click(); }); });
    connect(btnYeniMisafir, &QPushButton::clicked, this,
            [this] { guarded([&] { btnYeniMisafirClick(); }); });
    connect(btnLogin, &QPushButton::clicked, this, [this] { guarded([&] { btnLoginClick(); }); });
    connect(btnLogOff, &QPushButton::clicked, this, [this] { guarded([&] { btnLogOffClick(); }); });
    connect(btnDurumKontrol, &QPushButton::clicked, this,
            [this] { guarded([&] { btnDurumKontrolClick(); }); });
    // `activated` fires only on the operator's choice, not on `setCurrentIndex` from `FormCreate`
    // or `readSettingsPage`. The value -2 can never equal `currentIndex()`, which is at least -1,
    // so any earlier error counts as new.
    connect(cbbDevice, &QComboBox::activated, this, [this] {
        // A choice made by the operator: its errors are shown again.
        m_lastLineErrorDevice = -2;
        guarded([&] { cbbDeviceChange(); });
    });
    connect(DBG, &QAbstractItemView::doubleClicked, this,
            [this](const QModelIndex& i) { guarded([&] { DBGCellDblClick(i); }); });
    showGuest(0);
    FMain = this;
    // The framework's forms hang off this window: their tabs on PCForms,
    // its menus from TDMENU.
    SetFormsMainWindow(this);
    // The design and help actions are appended here and kept last on the bar by `loadMenus`.
    AMenuTasarim = new QAction(QStringLiteral("Menü Tasarım"), this);
    AMenuTasarim->setObjectName(QStringLiteral("AMenuTasarim"));
    connect(AMenuTasarim, &QAction::triggered, this,
            [this] { guarded([&] { AMenuTasarimExecute(); }); });
    menuBar()->addAction(AMenuTasarim);
    AHelp = FormHelp::addAction(this);
    menuBar()->addAction(AHelp);
    // A non-empty text from the first callback refuses the switch (`DatabaseSwitchRefusal` gives
    // one while calls wait to be stored); the second callback rebuilds the window's data for the
    // new database.
    DatabaseSwitch::watch(
        this, [this] { return DatabaseSwitchRefusal(); },
        [this] { guarded([&] { DatabaseSwitched(); }); });
}

void TFMain::loadMenus()
{
    // Taken off before the framework menus load and put back after, so both actions stay at the
    // right end. `DatabaseSwitched` clears the bar first, and removing an absent action does
    // nothing.
    menuBar()->removeAction(AMenuTasarim);
    menuBar()->removeAction(AHelp);
    ReloadFormMenus(this);
    menuBar()->addAction(AMenuTasarim);
    menuBar()->addAction(AHelp);
}

void TFMain::AMenuTasarimExecute()
{
    // The designer is a framework form: somebody must be logged in.
    if (!(loginPromptHook ? loginPromptHook(this) : Login().loggedIn))
        return;
    // The bar is reloaded before designing so the designer sees the current menus, and again only
    // when `DesignFormMenu` reports a change.
    loadMenus();
    if (DesignFormMenu(this, menuBar()))
        loadMenus();
}

TFMain::~TFMain()
{
    // Closing a SIP line lets the event loop run while the stack stops; the
    // window's timers and line handlers must not fire into a half-destroyed
    // window then.
    trayAnimation->stop();
    // Every line signal to this window is cut before the line is deleted, so no handler runs
    // during its shutdown.
    disconnect(TAPI, nullptr, this, nullptr);
    delete TAPI;
    TAPI = nullptr;
    if (FMain == this)
        FMain = nullptr;
}

QWidget* TFMain::buildGuestCard()
{
    auto* page = named(new QWidget, "tbMisafir");
    auto* outer = new QHBoxLayout(page);

    auto* form = new QFormLayout;
    // Editors are collected into `cardEditors` in kCardFields order.
    for (const auto& f : kCardFields) {
        auto* edit = new TDBEdit;
        edit->setObjectName(QStringLiteral("edt") + QString::fromLatin1(f.field));
        edit->setDataSource(DSMISAFIR);
        edit->setDataField(QString::fromLatin1(f.field));
        auto* label = new QLabel(QString::fromLatin1(f.caption));
        label->setBuddy(edit);
        form->addRow(label, edit);
        cardEditors << edit;
    }
    // The card fields get three parts of the width and the note column two.
    outer->addLayout(form, 3);

    auto* right = new QVBoxLayout;
    edtArayanNo = named(new QLineEdit, "edtArayanNo");
    edtArayanNo->setReadOnly(true);
    right->addWidget(edtArayanNo);
    right->addWidget(new QLabel(QStringLiteral("ARAMA NOTU")));
    mAramaNotu = named(new QPlainTextEdit, "mAramaNotu");
    right->addWidget(mAramaNotu, 1);

    // Button ids 0 (not approved) and 1 (approved) are what `rgOnaylaIndex` returns. With nothing
    // checked, `checkedId` gives -1.
    rgOnayla = named(new QGroupBox(QStringLiteral("Bu numarayı")), "rgOnayla");
    rgOnaylaButtons = new QButtonGroup(rgOnayla);
    auto* rg = new QGridLayout(rgOnayla);
    auto* no = new QRadioButton(QStringLiteral("Onaylamıyorum"));
    auto* yes = new QRadioButton(QStringLiteral("Onaylıyorum"));
    rgOnaylaButtons->addButton(no, 0);
    rgOnaylaButtons->addButton(yes, 1);
    rg->addWidget(no, 0, 0);
    rg->addWidget(yes, 0, 1);
    right->addWidget(rgOnayla);

    Button2 = named(new QPushButton(QStringLiteral("Kaydet")), "Button2");
    btnYeniMisafir = named(new QPushButton(QStringLiteral("Yeni Misafir")), "btnYeniMisafir");
    auto* save = new QHBoxLayout;
    save->addWidget(Button2, 1);
    save->addWidget(btnYeniMisafir);
    right->addLayout(save);
    auto* agent = new QHBoxLayout;
    btnLogin = named(new QPushButton(QStringLiteral("Oturum Aç")), "btnLogin");
    btnLogOff = named(new QPushButton(QStringLiteral("Oturum Kapat")), "btnLogOff");
    btnDurumKontrol = named(new QPushButton(QStringLiteral("Durum Kontrol")), "btnDurumKontrol");
    agent->addWidget(btnLogin);
    agent->addWidget(btnLogOff);
    agent->addWidget(btnDurumKontrol);
    right->addLayout(agent);
    LDurum = named(new QLabel, "LDurum");
    LDurum->setAlignment(Qt::AlignCenter);
    LDurum->setMinimumHeight(28);
    LDurum->setAutoFillBackground(true);
    LDurum->setStyleSheet(
        QStringLiteral("QLabel { background-color: maroon; color: white; font-weight: bold; }"));
    right->addWidget(LDurum);
    outer->addLayout(right, 2);
    return page;
}

QWidget* TFMain::buildCallList()
{
    auto* page = named(new QWidget, "tbGelenArama");
    auto* l = new QVBoxLayout(page);
    DBG = named(new QTableView, "DBG");
    // Labels go on the dataset's fields themselves. A field the dataset lacks is skipped.
    for (const auto& c : kCallListColumns)
        if (TField* f = TTAPILOG->findField(QString::fromLatin1(c.field)))
            f->setDisplayLabel(QString::fromUtf8(c.caption));
    TAPILOGModel = new TDDSetModel(DSTAPILOG->dataSet(), this);
    // Keeps the model on whatever dataset the data source is linked to.
    connect(DSTAPILOG, &TDataSource::linkChanged, this,
            [this] { TAPILOGModel->setDataSet(DSTAPILOG->dataSet()); });
    DBG->setModel(TAPILOGModel);
    // The dataset's fields come in their stored order; the grid shows its own.
    connect(TAPILOGModel, &QAbstractItemModel::modelReset, this, &TFMain::arrangeCallList);
    connect(TAPILOGModel, &QAbstractItemModel::layoutChanged, this, &TFMain::arrangeCallList);
    arrangeCallList();
    DBG->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBG->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBG->setSelectionMode(QAbstractItemView::SingleSelection);
    DBG->setWordWrap(false);
    DBG->horizontalHeader()->setStretchLastSection(true);
    l->addWidget(DBG);
    return page;
}

void TFMain::arrangeCallList()
{
    QHeaderView* header = DBG->horizontalHeader();
    // Everything is hidden first, so fields outside kCallListColumns (ID, ONAYLANDI) stay hidden.
    for (int column = 0; column < TAPILOGModel->columnCount(); ++column)
        header->setSectionHidden(column, true);
    int visual = 0;
    for (const auto& c : kCallListColumns) {
        const int column = TAPILOGModel->columnOf(QString::fromLatin1(c.field));
        if (column < 0)
            continue;
        // Each listed field moves to the next visual slot: TARIH to 0, ICHAT to 1, ARAYANNO to 2,
        // MID to 3 (hidden). A field missing from the model uses no slot.
        header->moveSection(header->visualIndex(column), visual++);
        header->setSectionHidden(column, !c.shown);
    }
    // The date and time on one line.
    const int date = TAPILOGModel->columnOf(QStringLiteral("TARIH"));
    if (date >= 0)
        header->resizeSection(
            date, DBG->fontMetrics().horizontalAdvance(QStringLiteral("00.00.0000 00:00:00")) + 16);
}

QWidget* TFMain::buildSettings()
{
    auto* page = named(new QWidget, "tbAyarlar");
    auto* form = new QFormLayout(page);
    cbbDevice = named(new QComboBox, "cbbDevice");
    form->addRow(QStringLiteral("TAPI :"), cbbDevice);
    // 4060 is also `readSettingsPage`'s default for an unset extension.
    edtDahili = named(new QLineEdit(QStringLiteral("4060")), "edtDahili");
    form->addRow(QStringLiteral("Dahili Numara :"), edtDahili);
    cbOtoLogin = named(new QCheckBox(QStringLiteral("Açılışta Otomatik LOGIN")), "cbOtoLogin");
    cbOtoLogOff = named(new QCheckBox(QStringLiteral("Kapanışta Otomatik LOGOFF")), "cbOtoLogOff");
    form->addRow(QString(), cbOtoLogin);
    form->addRow(QString(), cbOtoLogOff);
    edtLogin = named(new QLineEdit(DefaultLoginUrl()), "edtLogin");
    edtLogoff = named(new QLineEdit(DefaultLogoffUrl()), "edtLogoff");
    edtState = named(new QLineEdit(DefaultStateUrl()), "edtState");
    form->addRow(QStringLiteral("Login URL :"), edtLogin);
    form->addRow(QStringLiteral("Logoff URL :"), edtLogoff);
    form->addRow(QStringLiteral("Status URL :"), edtState);
    // A number by construction: the phone would otherwise wait a server's
    // default (or for ever) on a typing slip.
    edtKilitBekleme = named(new QDoubleSpinBox, "edtKilitBekleme");
    // Values run from 0.1 to 600 seconds in steps of 0.5, shown with two decimals.
    edtKilitBekleme->setDecimals(2);
    edtKilitBekleme->setRange(0.1, 600);
    edtKilitBekleme->setSingleStep(0.5);
    form->addRow(QStringLiteral("Kilit Bekleme Süresi (sn) :"), edtKilitBekleme);
    Button1 = named(new QPushButton(QStringLiteral("Kaydet")), "Button1");
    form->addRow(QString(), Button1);
    return page;
}

void TFMain::buildTray()
{
    // Twelve frames: the window uses frame 0, and the tray starts on frame 10.
    m_icons = MakeTrayIcons(12);
    m_iconIndex = 10;
    setWindowIcon(m_icons.value(0));

    PopupMenu1 = named(new QMenu(this), "PopupMenu1");
    Gizle1 = named(PopupMenu1->addAction(QStringLiteral("Minimize")), "Gizle1");
    Gster1 = named(PopupMenu1->addAction(QStringLiteral("Göster")), "Gster1");
    Kapat1 = named(PopupMenu1->addAction(QStringLiteral("Kapat")), "Kapat1");
    connect(Gizle1, &QAction::triggered, this, &TFMain::Gizle1Click);
    connect(Gster1, &QAction::triggered, this, &TFMain::Gster1Click);
    connect(Kapat1, &QAction::triggered, this, &TFMain::Kapat1Click);

    clTRY = named(new QSystemTrayIcon(m_icons.value(m_iconIndex), this), "clTRY");
    clTRY->setToolTip(QStringLiteral("KJX Phone"));
    clTRY->setContextMenu(PopupMenu1);
    connect(clTRY, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                // A double click restores the window, and a single click also opens the menu at
                // the cursor. The context menu stays on the right click.
                if (reason == QSystemTrayIcon::DoubleClick)
                    clTRYDblClick();
                else if (reason == QSystemTrayIcon::Trigger)
                    PopupMenu1->popup(QCursor::pos()); // the menu on a left click too
            });
    connect(clTRY, &QSystemTrayIcon::messageClicked, this, &TFMain::clTRYBalloonHintClick);
    clTRY->show();

    trayAnimation = new QTimer(this);
    trayAnimation->setObjectName(QStringLiteral("trayAnimation"));
    // With 100 ms per frame the twelve icons cycle once every 1.2 seconds.
    trayAnimation->setInterval(100);
    connect(trayAnimation, &QTimer::timeout, this, &TFMain::nextTrayIcon);
    trayAnimation->start();
}

void TFMain::nextTrayIcon()
{
    // Wraps after the last frame: with twelve icons, index 11 goes to 0.
    m_iconIndex = (m_iconIndex + 1) % m_icons.size();
    clTRY->setIcon(m_icons[m_iconIndex]);
}

TDBEdit* TFMain::cardEditor(const QString& fieldName) const
{
    // Returns the first editor whose data field matches exactly ("FUNVAN", not "UNVAN"), or
    // nullptr.
    for (TDBEdit* e : cardEditors)
        if (e->dataField() == fieldName)
            return e;
    return nullptr;
}

int TFMain::rgOnaylaIndex() const
{
    return rgOnaylaButtons->checkedId();
}

void TFMain::setRgOnaylaIndex(int index)
{
    // Any negative index clears both buttons. An id with no button leaves the checked state as it
    // was.
    if (index < 0) {
        // A button group keeps one button checked; lift that rule to clear it.
        rgOnaylaButtons->setExclusive(false);
        for (auto* b : rgOnaylaButtons->buttons())
            b->setChecked(false);
        rgOnaylaButtons->setExclusive(true);
        return;
    }
    if (auto* b = rgOnaylaButtons->button(index))
        b->setChecked(true);
}

void TFMain::FormCreate(const QStringList& deviceNames)
{
    // Position 0 is "- none -", so device names start at 1. `openLineOnSelectedDevice` selects
    // position minus one: the third name, at position 3, is device 2, and "- none -" gives -1.
    cbbDevice->clear();
    cbbDevice->addItem(QStringLiteral("- none -"));
    cbbDevice->addItems(deviceNames);
    cbbDevice->setCurrentIndex(0);
}

void TFMain::Gizle1Click()
{
    // Minimised and then hidden, so the window leaves the taskbar.
    showMinimized();
    hide();
}

void TFMain::restoreFromTray()
{
    // The minimised bit is cleared before showing, so the window returns in its former state.
    if (isMinimized())
        setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
}

void TFMain::Gster1Click()
{
    restoreFromTray();
}

void TFMain::clTRYDblClick()
{
    restoreFromTray();
}

void TFMain::clTRYBalloonHintClick()
{
    PC->setCurrentWidget(tbMisafir);
    restoreFromTray();
}

void TFMain::bringCardForward()
{
    // The default "1" brings the card forward unless this machine's setting holds anything else.
    if (ReadMachineSetting(QStringLiteral("Tapi"), QStringLiteral("Cagrida Pencereyi One Getir"),
                           QStringLiteral("1")) != QLatin1String("1"))
        return;
    PC->setCurrentWidget(tbMisafir);
    // Shown and raised, not activated: the operator may be typing in
    // another program.
    setAttribute(Qt::WA_ShowWithoutActivating, true);
    if (isMinimized())
        setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowNoState);
    show();
    raise();
    setAttribute(Qt::WA_ShowWithoutActivating, false);
}

void TFMain::Kapat1Click()
{
    close();
}

void TFMain::showTrayBalloon(const QString& title, const QString& text, int seconds)
{
    // The title is cut to 63 characters and the text to 255. Seconds become milliseconds, e.g. 5
    // gives 5000.
    clTRY->showMessage(title.left(63), text.left(255), QSystemTrayIcon::Information,
                       seconds * 1000);
}

void TFMain::closeEvent(QCloseEvent* event)
{
    // The automatic logoff, when set, runs before the base class handles the close.
    guarded([&] { FormClose(); });
    QMainWindow::closeEvent(event);
}

void TFMain::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    // Every activation runs `FormActivate`; its once-only steps guard themselves against these
    // repeats.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        guarded([&] { FormActivate(); });
    // Minimising sends the window to the tray: no taskbar button, the tray
    // icon stays.
    if (event->type() == QEvent::WindowStateChange && isMinimized() &&
        QSystemTrayIcon::isSystemTrayAvailable())
        QTimer::singleShot(0, this, &QWidget::hide);
}
