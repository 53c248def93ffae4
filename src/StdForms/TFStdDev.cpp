/*
 * The standard list, record and detail form builds its widgets, its master and detail datasets and
 * its actions in the constructor. On the first show it reads its FORMLAR registry row, inserting
 * one when none exists, then opens the master, removes unused pages and applies the user's rights.
 * Every action handler runs through guardedRun, which shows a KjxError or std::exception as an
 * error and ends a DataSetAbort silently. updateActions then re-enables the actions, as it also
 * does on each master state or scroll signal. Closing runs the "onFormBeforeClose" script, may ask
 * before discarding an edit, stores changed layouts and closes the datasets.
 */
#include "TFStdDev.h"

#include "TDateCombo.h"
#include "WindowPlacement.h"

#include "DBControls.h"
#include "FormMenus.h"
#include "FormOpeners.h"
#include "KjxError.h"
#include "LabelRelabel.h"
#include "ListGrouping.h"
#include "LoginState.h"
#include "Logs.h"
#include "Messages.h"
#include "RowActions.h"
#include "SchemaUpkeep.h"
#include "SettingsStore.h"
#include "SqlHelpers.h"
#include "SqlLiterals.h"
#include "TDDSet.h"
#include "TDDSetModel.h"
#include "TDataSource.h"
#include "TFFormList.h"
#include "TFLangSentD.h"
#include "TFSDM.h"
#include "TFStdAdo.h"
#include "TFilterRow.h"
#include "Translation.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDateEdit>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QScrollBar>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

// Runs a handler the way the application runs one: an error it raises is
// shown, a silent abort ends it.
void TFStdDev::guardedRun(const std::function<void()>& handler)
{
    // DataSetAbort is caught first so it ends the handler without a message; exception types
    // outside these three are not caught here and reach the caller.
    try {
        handler();
    } catch (const DataSetAbort&) {
    } catch (const KjxError& e) {
        ShowError(e.text());
    } catch (const std::exception& e) {
        // what() is read as UTF-8 so non-ASCII error texts keep their letters.
        ShowError(QString::fromUtf8(e.what()));
    }
}

// Qt::Window makes the form a top-level window even when it is given a parent.
TFStdDev::TFStdDev(QWidget* parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("FStdDev"));
    // applyRegistryRow takes the registered CAPTION only while the title is still exactly this
    // text, so the two must be changed together.
    setWindowTitle(QStringLiteral("Standart Form"));
    // Registry WIDTH and HEIGHT values above 100 replace this default size.
    resize(900, 600);
    build();
}

TFStdDev::~TFStdDev()
{
    // The detail page's bar shows actions made before it: it goes first, so
    // that no action leaves a bar that is half torn down.
    delete findChild<QToolBar*>(QStringLiteral("DetailBar"));
}

QObject* TFStdDev::mainDataSetObject() const
{
    // The master dataset is exposed as a plain QObject through the MainDataSet property.
    return tDBG;
}

QAction* TFStdDev::action(const QString& name) const
{
    // findChild searches every descendant and returns the first match or nullptr, so action names
    // must be unique within the form.
    return findChild<QAction*>(name);
}

QAction* TFStdDev::makeAction(const char* name, const QString& caption,
                              std::function<void()> handler)
{
    auto* a = new QAction(caption, this);
    // The object name is the key that action(), trigger() and updateActions look the action up by.
    a->setObjectName(QString::fromLatin1(name));
    // updateActions runs after the handler even when it failed with a handled error, because
    // guardedRun swallows it; the handler is captured by value.
    connect(a, &QAction::triggered, this, [this, handler] {
        guardedRun(handler);
        updateActions();
    });
    // Adding the action to the form itself keeps its shortcut working while the form is active,
    // whichever bar shows it.
    addAction(a);
    return a;
}

void TFStdDev::showError(const QString& text) const
{
    ShowError(text);
}

void TFStdDev::trigger(const QString& actionName)
{
    // A disabled action's trigger() does nothing; an unknown name is an error, not silently
    // ignored.
    if (QAction* a = action(actionName))
        a->trigger();
    else
        throw KjxError(QStringLiteral("Action not found: ") + actionName);
}

void TFStdDev::build()
{
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    StdMenu = new QMenuBar(this);
    StdMenu->setObjectName(QStringLiteral("StdMenu"));
    // setMenuBar puts the menu bar above every other item of the layout.
    root->setMenuBar(StdMenu);

    // Two datasets, each with its own data source: tDBG is the master behind the list, TDBD the
    // detail.
    tDBG = new TDDSet(this);
    tDBG->setObjectName(QStringLiteral("tDBG"));
    dsDBG = new TDataSource(tDBG, this);
    dsDBG->setObjectName(QStringLiteral("dsDBG"));
    TDBD = new TDDSet(this);
    TDBD->setObjectName(QStringLiteral("TDBD"));
    dsDBD = new TDataSource(TDBD, this);
    dsDBD->setObjectName(QStringLiteral("dsDBD"));
    // The guards are installed before any rights are read; the first change asks currentRights,
    // which reads them once.
    guardDataSet(tDBG);
    guardDataSet(TDBD);

    // Toolbars: caption bar, the standard buttons, navigation, date bar.
    auto* captionBar = new QToolBar(QStringLiteral("Form Baslik"), this);
    captionBar->setObjectName(QStringLiteral("FormBaslik"));
    mnuFormCaption = new QLabel(captionBar);
    mnuFormCaption->setObjectName(QStringLiteral("mnuFormCaption"));
    QFont bold = mnuFormCaption->font();
    bold.setBold(true);
    mnuFormCaption->setFont(bold);
    captionBar->addWidget(mnuFormCaption);
    mnuRecInfo = new QLabel(QStringLiteral("0/0"), captionBar);
    mnuRecInfo->setObjectName(QStringLiteral("mnuRecInfo"));
    // The expanding spacer pushes the record counter to the right end of the caption bar.
    auto* spacer = new QWidget(captionBar);
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    captionBar->addWidget(spacer);
    captionBar->addWidget(mnuRecInfo);
    root->addWidget(captionBar);

    auto* bar = new QToolBar(QStringLiteral("Standart (Küçük)"), this);
    bar->setObjectName(QStringLiteral("Standart"));
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    auto* nav = new QToolBar(QStringLiteral("Gezgin"), this);
    nav->setObjectName(QStringLiteral("Gezgin"));
    // The action names given here are the ones updateActions enables by rights and dataset state.
    bar->addAction(makeAction("AEkle", QStringLiteral("&Ekle "), [this] { AEkleExecute(); }));
    bar->addAction(makeAction("AYenile", QStringLiteral("&Yenile"), [this] { AYenileExecute(); }));
    bar->addAction(makeAction("ASil", QStringLiteral("&Sil"), [this] { ASilExecute(); }));
    bar->addAction(makeAction("ACogalt", QStringLiteral("Ç&oğalt"), [this] { ACogaltExecute(); }));
    bar->addAction(makeAction("ASec", QStringLiteral("Se&ç"), [this] { ASecExecute(); }));
    bar->addAction(makeAction("AKaydet", QStringLiteral("&Kaydet"), [this] { AKaydetExecute(); }));
    // The cancel action runs the virtual BtnVazgecClick, so descendants can change what cancelling
    // does.
    bar->addAction(makeAction("AVazgec", QStringLiteral("&Vazgeç"), [this] { BtnVazgecClick(); }));
    bar->addAction(
        makeAction("AFilitre", QStringLiteral("&Filitrele"), [this] { AFilitreExecute(); }));
    bar->addAction(makeAction("ADetay", QStringLiteral("&Detay"), [this] { ADetayExecute(); }));
    bar->addAction(makeAction("ADgeri", QStringLiteral("Geri"), [this] { ADgeriExecute(); }));
    bar->addAction(makeAction("AKayitGecmisi", QStringLiteral("Kayıt Geçmişi"),
                              [this] { AKayitGecmisiExecute(); }));
    bar->addAction(makeAction("Kapat", QStringLiteral("Kapa&t"), [this] { KapatExecute(); }));
    // ANavigate codes: 0 and 1 move towards the start (enabled only past the first row), 2 and 3
    // towards the end (enabled until the last row is reached).
    nav->addAction(makeAction("AIlkKayit", QStringLiteral("Ilk Kayit"), [this] { ANavigate(0); }));
    nav->addAction(makeAction("AOnceki", QStringLiteral("Önceki"), [this] { ANavigate(1); }));
    nav->addAction(makeAction("ASonraki", QStringLiteral("Sonraki"), [this] { ANavigate(2); }));
    nav->addAction(makeAction("ASonKayit", QStringLiteral("Son Kayit"), [this] { ANavigate(3); }));
    // Hidden until firstShow knows whether the detail page survives.
    action(QStringLiteral("ADetay"))->setVisible(false);
    // The detail bar looks up ADYenile, ADYazdir and ADexcel by name, so the actions that bar uses
    // must exist before it is built.
    buildMoreActions(bar);
    auto* bars = new QHBoxLayout;
    bars->setSpacing(0);
    bars->addWidget(bar);
    root->addLayout(bars);
    // Moving through the rows sits on the caption row, beside the record
    // counter, so the standard bar keeps its width for the actions.
    captionBar->insertActions(captionBar->actions().constLast(), nav->actions());
    // Only the empty navigation bar is hidden; its actions stay owned by the form and show on the
    // caption bar.
    nav->hide();
    root->addWidget(PSube);

    // The date bar's window title doubles as a descendant's date field name; the default "PStdT"
    // means none, as registerForm and storeDateField check.
    PStdT = new QToolBar(QStringLiteral("PStdT"), this);
    PStdT->setObjectName(QStringLiteral("PStdT"));
    PStdT->addWidget(new QLabel(QStringLiteral("İlk Tarih : "), PStdT));
    SDTP1 = new TDateCombo(PStdT);
    SDTP1->setObjectName(QStringLiteral("SDTP1"));
    PStdT->addWidget(SDTP1);
    PStdT->addWidget(new QLabel(QStringLiteral("Son Tarih : "), PStdT));
    SDTP2 = new TDateCombo(PStdT);
    SDTP2->setObjectName(QStringLiteral("SDTP2"));
    PStdT->addWidget(SDTP2);
    // An empty last date counts as before any first date, so choosing the
    // first date alone gives that one day.
    connect(SDTP1, &QDateEdit::dateChanged, this, [this](const QDate& d) {
        // Example: choosing a first date after the last one moves the last date to the same day.
        if (d > SDTP2->date())
            SDTP2->setDate(d);
    });
    // A range the operator chose applies at once; one change refreshes once.
    for (TDateCombo* d : {SDTP1, SDTP2})
        connect(d, &QDateEdit::dateChanged, this, [this] {
            // m_valuesRead stays false until ReadFormValues, so the default range set in firstShow
            // before it never refreshes; the pending flag folds the two signals of a pushed range
            // into one refresh.
            if (m_valuesRead && !m_dateRefreshPending) {
                m_dateRefreshPending = true;
                // A zero timer defers the refresh until control returns to the event loop, after
                // both date signals have fired.
                QTimer::singleShot(0, this, [this] {
                    m_dateRefreshPending = false;
                    // The refresh needs an open master and both dates filled; its errors are
                    // shown, not raised.
                    if (tDBG->active() && !SDTP1->isEmpty() && !SDTP2->isEmpty())
                        guardedRun([this] { ListeyiYenile(); });
                });
            }
        });
    // Shown only once the registry names a date field.
    PStdT->setVisible(false);
    root->addWidget(PStdT);

    PC = new QTabWidget(this);
    PC->setObjectName(QStringLiteral("PC"));
    // The tab bar is hidden: pages change only through actions, keys and code.
    PC->tabBar()->hide();
    PC->setDocumentMode(true);
    // Stretch factor 1 gives the pages all spare height.
    root->addWidget(PC, 1);

    // These must create TSG and TSR, which are added as tabs below.
    buildListPage(bar);
    buildRecordPage();

    // Detail page.
    TSD = new QWidget;
    TSD->setObjectName(QStringLiteral("TSD"));
    auto* dl = new QVBoxLayout(TSD);
    dl->setContentsMargins(0, 0, 0, 0);
    // The detail page's own bar: refresh, print and send the detail list.
    auto* detailBar = new QToolBar(QStringLiteral("Detay"), TSD);
    detailBar->setObjectName(QStringLiteral("DetailBar"));
    for (const char* name : {"ADYenile", "ADYazdir", "ADexcel"})
        detailBar->addAction(action(QString::fromLatin1(name)));
    dl->addWidget(detailBar);
    DBD = new QTableView(TSD);
    DBD->setObjectName(QStringLiteral("DBD"));
    dl->addWidget(DBD);

    // Tabs start as indices 0 list, 1 record, 2 detail, which firstShow maps open modes onto
    // before pruning can shift them.
    PC->addTab(TSG, QStringLiteral("Liste"));
    PC->addTab(TSR, QStringLiteral("Kayit"));
    PC->addTab(TSD, QStringLiteral("Detay"));
    connect(PC, &QTabWidget::currentChanged, this, [this] { PCChange(); });

    SBar = new QStatusBar(this);
    SBar->setObjectName(QStringLiteral("SBar"));
    root->addWidget(SBar);

    // Every master state change updates the status text and the actions' enablement.
    connect(tDBG, &TDDSet::stateChanged, this, [this] {
        SBar->showMessage(StateText(tDBG));
        updateActions();
    });
    connect(tDBG, &TDDSet::scrolled, this, [this] {
        RecordNoShow();
        refreshCaption();
        updateActions();
    });
    // A reset of the rows rebuilds the filter row from the model, keeping the typed texts; editing
    // it reads back all texts and applies them as one filter.
    connect(tDBG, &TDDSet::rowsReset, this, [this] {
        m_filterRow->rebuild(m_listModel, m_typedFilter, [this] {
            guardedRun([this] {
                m_typedFilter = m_filterRow->texts();
                applyTypedFilter();
            });
        });
        RecordNoShow();
        updateActions();
    });
    connect(tDBG, &TDDSet::rowRemoved, this, [this] { RecordNoShow(); });
    connect(tDBG, &TDDSet::rowInserted, this, [this] { RecordNoShow(); });
    // Added after the other actions so it is the standard bar's last button.
    bar->addAction(makeAction("AFormDizayn", QStringLiteral("Form Tasarımı Aktif"),
                              [this] { AFormDizaynExecute(); }));
    hookRecordScriptEvents();
    buildContextMenu();
    buildKeyActions();
    buildCustomiseActions();
    // With the master still closed, most row actions start disabled.
    updateActions();
}

// --- registry ------------------------------------------------------------------

void TFStdDev::registerForm()
{
    bool ok = false;
    // A setting that is not a number falls back to a top count of 1000.
    const int size = StandardListSize().trimmed().toInt(&ok);
    const QString caption = windowTitle();
    const QString q = QuoteSql(caption);
    // The caption fills CAPTION, LBASLIK, KBASLIK and DBASLIK alike, so applyRegistryRow later
    // derives all three page captions from the list caption.
    const QString sql =
        QStringLiteral("INSERT INTO FORMLAR (FORMADI, TASARIMAKTIF,CAPTION, WSTATE, MAXKAYIT, "
                       "LBASLIK, KBASLIK, DBASLIK, LGIRIS, DGIRIS, ETABLENAME, EFILTER, ECOLUMNS, "
                       "EORDER,WIDTH,HEIGHT,TARIHALANI )VALUES (") +
        QuoteSql(objectName()) + QStringLiteral(",1,") + q + QLatin1Char(',') +
        QString::number(isMaximized() || (windowState() & Qt::WindowMaximized) ? 2 : 0) +
        QLatin1Char(',') + QString::number(ok ? size : 1000) + QLatin1Char(',') + q +
        QLatin1Char(',') + q + QLatin1Char(',') + q + QLatin1Char(',') +
        QString::number(DBG->editTriggers() != QAbstractItemView::NoEditTriggers ? 1 : 0) +
        QLatin1Char(',') +
        QString::number(DBD->editTriggers() != QAbstractItemView::NoEditTriggers ? 1 : 0) +
        QLatin1Char(',') + QuoteSql(tDBG->eTableName()) + QLatin1Char(',') +
        QuoteSql(tDBG->eFilter().left(150)) + QLatin1Char(',') +
        QuoteSql(tDBG->eColumns().left(100)) + QLatin1Char(',') +
        QuoteSql(tDBG->eOrder().left(15)) + QLatin1Char(',') + QString::number(width()) +
        QLatin1Char(',') + QString::number(height()) + QLatin1Char(',') +
        QuoteSql(PStdT->windowTitle() == QLatin1String("PStdT") ? QString()
                                                                : PStdT->windowTitle()) +
        QLatin1Char(')');
    // The result is not checked here; ReadFormValues re-selects to see whether the row now exists.
    RunSqlQ(sql);
}

void TFStdDev::ReadFormValues()
{
    // Set before the select, so date changes refresh from now on and firstShow does not read again
    // even when no row is found.
    m_valuesRead = true;
    const QString select =
        QStringLiteral("SELECT * FROM FORMLAR WHERE FORMADI=") + QuoteSql(objectName());
    bool hasRow = false;
    std::unique_ptr<TDDSet> row = OpenSqlDataSet(select, &hasRow);
    // Registers only when the select ran and found nothing; a failed select (null row) registers
    // nothing.
    if (row && !hasRow) {
        registerForm();
        row = OpenSqlDataSet(QStringLiteral("SELECT  * FROM FORMLAR WHERE FORMADI=") +
                                 QuoteSql(objectName()),
                             &hasRow);
    }
    // Without a row the form keeps its built-in defaults.
    if (!row || !hasRow)
        return;
    applyRegistryRow(*row);
}

void TFStdDev::applyRegistryRow(TDDSet& row)
{
    // A column missing from the row reads as an empty text, so older FORMLAR tables still load.
    auto text = [&](const char* name) {
        TField* f = row.findField(QString::fromLatin1(name));
        return f ? f->asString() : QString();
    };
    // Only a trimmed "1" counts as on.
    auto isOne = [&](const char* name) { return text(name).trimmed() == QLatin1String("1"); };
    m_recordPageKept = isOne("KAYITSAYFASIAKTIF");
    m_detailTable = text("DETAYTABLO").trimmed();
    m_detailKey = text("DETAYKEY").trimmed();
    m_masterKey = text("MASTERKEY").trimmed();
    // An empty TASARIMAKTIF allows designing, as an explicit 1 does.
    m_designAllowed = text("TASARIMAKTIF").trimmed().isEmpty() || isOne("TASARIMAKTIF");
    if (text("WSTATE").trimmed() == QLatin1String("2")) {
        setWindowState(windowState() | Qt::WindowMaximized);
    } else {
        // toInt gives 0 for a missing or non-numeric value, and a size of 100 or less keeps the
        // current one; example: WIDTH 80 keeps the width.
        const int w = text("WIDTH").toInt();
        const int h = text("HEIGHT").toInt();
        resize(w > 100 ? w : width(), h > 100 ? h : height());
        // With the main-picture setting on this replaces the stored size and place.
        fitToMainPicture();
        // A size stored on a larger screen still fits this one.
        KeepInView(this, FormsMainWindow());
    }
    // A form built from its registry row alone takes the registered caption.
    const QString caption = text("CAPTION");
    if (!caption.trimmed().isEmpty() && windowTitle() == QLatin1String("Standart Form"))
        setWindowTitle(caption);
    const QString form = objectName();
    const QString lb = text("LBASLIK"), kb = text("KBASLIK"), db = text("DBASLIK");
    // An empty translated list caption falls back to the window title.
    m_listCaption = TranslateText(lb, form);
    if (m_listCaption.isEmpty())
        m_listCaption = windowTitle();
    // Example: KBASLIK equal to LBASLIK, as registerForm writes it, makes the record caption the
    // translated list caption.
    m_recordCaption = kb != lb && !kb.isEmpty() ? TranslateText(kb, form) : m_listCaption;
    m_detailCaption = db != lb && !db.isEmpty() ? TranslateText(db, form) : m_listCaption;
    // Below 1 (or no number) means no limit: "TOP 0" would list nothing,
    // and the text goes into the statement only as a number.
    bool maxOk = false;
    const int maxRows = text("MAXKAYIT").trimmed().toInt(&maxOk);
    // Example: MAXKAYIT "250" gives "250"; "0", "-5" or "abc" gives an empty limit.
    m_maxRows = maxOk && maxRows > 0 ? QString::number(maxRows) : QString();
    // These only turn grid editing on; applyRights may later replace the list grid's triggers when
    // there is no record page.
    if (isOne("LGIRIS"))
        DBG->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                             QAbstractItemView::AnyKeyPressed);
    if (isOne("DGIRIS"))
        DBD->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                             QAbstractItemView::AnyKeyPressed);
    m_dateField = text("TARIHALANI").trimmed();
    m_hasDateField = !m_dateField.isEmpty();
    // The date bar shows only when the registry names a date field.
    PStdT->setVisible(m_hasDateField);
    m_tabField = text("TABALAN").trimmed();
    m_tabWidth = text("TABGENISLIK").toInt();
    m_tabSql = text("TABSQL").trimmed();
    m_tabList = text("TABS");
    m_mandatory = text("ZORUNLUALAN");
    applyLabels(text("ETIKETLER"));
}

void TFStdDev::fitToMainPicture()
{
    // The setting must read exactly "1"; its default is "0".
    if (ReadSetting(QStringLiteral("Sistem"),
                    QStringLiteral("Ana Ekranda Formlar Resim Buyuklugunde"),
                    QStringLiteral("0")) != QLatin1String("1"))
        return;
    QWidget* main = FormsMainWindow();
    // Needs both a main window and its "MainImage" child; otherwise the form keeps its size.
    QWidget* picture = main ? main->findChild<QWidget*>(QStringLiteral("MainImage")) : nullptr;
    if (!picture)
        return;
    const QPoint at = picture->mapTo(main, QPoint(0, 0));
    // Example: a picture at y 50 in the main window puts the top at 95; with an "ST" widget the
    // top follows it plus 25 and the height grows by 90.
    int top = at.y() + 45;
    int height = picture->height();
    if (QWidget* st = main->findChild<QWidget*>(QStringLiteral("ST"))) {
        top = st->mapTo(main, QPoint(0, 0)).y() + 25;
        height += 90;
    }
    // The form is a top-level window, so the position is converted to screen coordinates.
    move(main->mapToGlobal(QPoint(at.x(), top)));
    resize(picture->width(), height);
}

void TFStdDev::storeDateField()
{
    // A descendant names its date field in the date bar's caption; the
    // registry learns it once, when its own entry is empty.
    const QString named = PStdT->windowTitle().trimmed();
    // Learns only a named field the master actually has, and only while the registry names none.
    if (m_hasDateField || named.isEmpty() || named == QLatin1String("PStdT") ||
        !tDBG->findField(named))
        return;
    // When the update fails nothing changes and the date bar stays hidden.
    if (!RunSqlQ(QStringLiteral("UPDATE FORMLAR SET TARIHALANI=") + QuoteSql(named) +
                 QStringLiteral(" WHERE FORMADI=") + QuoteSql(objectName())))
        return;
    m_dateField = named;
    m_hasDateField = true;
    // The date bar stays hidden on the record page.
    PStdT->setVisible(PC->currentWidget() != TSR);
}

void TFStdDev::updateActions()
{
    const bool open = tDBG->active();
    // A closed master counts as empty.
    const bool empty = !open || tDBG->isEmpty();
    const auto st = tDBG->state();
    const bool browsing = st == TDDSet::State::Browse;
    const auto kinds = tDBG->eAllowedUpdateKinds();
    auto set = [this](const char* name, bool on) {
        if (QAction* a = action(QString::fromLatin1(name)))
            a->setEnabled(on);
    };
    set("AEkle", m_rights.add && kinds.testFlag(TDDSet::ukInsert));
    set("AYenile", m_rights.edit && !empty && kinds.testFlag(TDDSet::ukModify) &&
                       st != TDDSet::State::Edit && st != TDDSet::State::Insert);
    set("ASil", m_rights.remove && !empty && kinds.testFlag(TDDSet::ukDelete) && browsing);
    set("ASec", m_rights.select && !empty && browsing);
    set("ACogalt", m_rights.copy && !empty && kinds.testFlag(TDDSet::ukInsert) && browsing);
    set("AGor", !empty && browsing);
    set("ADetay", m_rights.detail);
    set("AYazdir", m_rights.print);
    set("ADYazdir", m_rights.print);
    set("AListele", m_rights.report);
    set("AElExcel", m_rights.report);
    set("ADexcel", m_rights.report);
    set("AListeCikti", m_rights.report);
    set("AKaydet", st == TDDSet::State::Edit || st == TDDSet::State::Insert);
    set("AVazgec", st == TDDSet::State::Edit || st == TDDSet::State::Insert);
    // Example: on row 1 the first and previous actions are disabled.
    const int rec = tDBG->recNo();
    set("AOnceki", open && rec > 1);
    set("AIlkKayit", open && rec > 1);
    // The end counts as reached only when no more rows can be fetched; example: at row 1000 of
    // 1000 fetched with more to fetch, next stays enabled.
    const bool atLast = !open || empty || (rec >= tDBG->fetchedCount() && !tDBG->canFetchMore());
    set("ASonraki", !atLast);
    set("ASonKayit", !atLast);
}

// --- show / close ------------------------------------------------------------------

void TFStdDev::firstShow()
{
    if (!m_valuesRead) {
        // The designed filter is kept before anything below changes it.
        m_initialFilter = tDBG->eFilter();
        // The date bar's defaults by its tag: 2 this month, 3 this year, 1 today.
        const int tag = SDTP1->property("Tag").toInt();
        const QDate today = QDate::currentDate();
        if (tag == 2)
            setDateRange(FirstDayOfMonth(today), LastDayOfMonth(today));
        else if (tag == 3)
            setDateRange(FirstDayOfYear(today), LastDayOfYear(today));
        else if (tag == 1)
            setDateRange(today, today);
        ReadFormValues();
        if (!m_detailTable.isEmpty()) {
            TDBD->close();
            TDBD->setETableName(m_detailTable);
            TDBD->setMasterSource(dsDBG);
            // Example: DETAYKEY "FISNO" and MASTERKEY "NO" give "FISNO=:NO", the parameter taken
            // from the master source.
            TDBD->setEFilter(m_detailKey + QStringLiteral("=:") + m_masterKey);
            m_detailModel = new TDDSetModel(TDBD, this);
            DBD->setModel(m_detailModel);
            DBD->setSelectionModel(m_detailModel->selectionModel());
        }
        setupGroupTabs();
    }
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    // The stored design comes first, and its "onFormBeforeShow" runs before
    // the master opens, so a filter the script sets applies to the first
    // list read.
    prepareDesigner();
    openMaster();
    storeDateField();
    // After opening the master, because the branch edit depends on the master's columns.
    setupBranchEdit();
    // Mandatory fields are required exactly when listed by their whole
    // name: "SOYAD," makes neither AD nor YAD required.
    if (tDBG->active())
        for (TField* f : tDBG->fields())
            f->setRequired(mandatoryNames().contains(f->name().toUpper()));
    // Page pruning.
    if (m_detailTable.isEmpty() && !m_detailModel && PC->indexOf(TSD) >= 0)
        PC->removeTab(PC->indexOf(TSD));
    action(QStringLiteral("ADetay"))->setVisible(PC->indexOf(TSD) >= 0);
    // A record page holding nothing of its own goes, and the list grid is
    // where rows change; one the registry keeps gets editors generated for
    // the master's fields.
    const bool keep = m_recordPageKept || property("KeepRecordPage").toBool();
    // A record panel holding its own controls is kept as designed, whatever the registry says.
    if (!recordPanelHasOwn()) {
        if (keep)
            buildRecordEditors();
        else if (PC->indexOf(TSR) >= 0)
            PC->removeTab(PC->indexOf(TSR));
    }
    // The record lines grid shows only when something gave it a model.
    RDBD->setVisible(RDBD->model() != nullptr);
    AlanlariOku();

    // Open mode 0 is the list, 1 the record page, 2 the detail page; example: mode 1 with the
    // record page removed opens the list, mode 2 takes the detail tab's index after pruning.
    int page = m_openMode;
    if (page == 1 && PC->indexOf(TSR) < 0)
        page = 0;
    if (page == 2)
        page = PC->indexOf(TSD) >= 0 ? PC->indexOf(TSD) : 0;
    // qBound keeps any other mode on an existing page.
    PC->setCurrentIndex(qBound(0, page, PC->count() - 1));
    if (m_openMode == 1)
        dsDBG->setAutoEdit(true);
    refreshCaption();
    // Applied after pruning, since it checks whether the record page remains.
    applyRights();
    TranslateForm(this, Login().languageCode);
    RecordFormCaption(windowTitle());
    LoadFormMenus(this);
    QGuiApplication::restoreOverrideCursor();
    if (m_openMode == 0) {
        DBG->setFocus();
        // In list mode the first filter edit, when there is one, takes focus over the grid.
        if (QLineEdit* first = m_filterRow->findChild<QLineEdit*>())
            first->setFocus();
    }
    RecordNoShow();
    updateActions();
}

void TFStdDev::openMaster()
{
    // Nothing to do when the master is open or names neither a table nor a command.
    if (tDBG->active() || (tDBG->eTableName().isEmpty() && tDBG->commandText().isEmpty()))
        return;
    // The command text is cleared unless eNotClrCT keeps it.
    if (!tDBG->eNotClrCT())
        tDBG->setCommandText(QString());
    try {
        ListeyiYenile();
    } catch (const DataError& e) {
        // A lost connection is retried once; a second error leaves through the caller.
        if (tDBG->connectionLost()) {
            ListeyiYenile();
            return;
        }
        if (!AskConfirm(QStringLiteral("Table Açılamadı, Yapısı Kontrol Edilip Versiyon "
                                       "Düzeltilsin mi?") +
                        QLatin1Char('\n') + QStringLiteral("Hata Mesajı") + QStringLiteral(" : ") +
                        e.text() + QLatin1Char(' ') + tDBG->objectName()))
            return;
        // A repair that cannot make the list open is reported; the form is
        // still set up, so its pages, captions and actions work.
        try {
            SyncTableWithFields(tDBG);
        } catch (const KjxError& repair) {
            ShowError(repair.text());
        }
    }
}

ActionRights TFStdDev::readRights() const
{
    // Rights are found by the window title, so a registered caption changes which rights apply.
    return ListFormRights(windowTitle());
}

const ActionRights& TFStdDev::currentRights()
{
    // Cached after the first read; applyRights reads again and replaces it.
    if (!m_rightsRead) {
        m_rights = readRights();
        m_rightsRead = true;
    }
    return m_rights;
}

QString TFStdDev::refusalText(const QString& caption, TDDSet::UpdateKind kind)
{
    const char* what = kind == TDDSet::ukInsert   ? " formunda yeni kayıt ekleme yetkiniz yok."
                       : kind == TDDSet::ukDelete ? " formunda kayıt silme yetkiniz yok."
                                                  : " formunda kayıt değiştirme yetkiniz yok.";
    // Any kind other than insert and delete gets the change sentence.
    return QLatin1Char('"') + caption + QLatin1Char('"') + TranslateText(QString::fromUtf8(what));
}

QString TFStdDev::updateRefusal(TDDSet::UpdateKind kind)
{
    // Read-only mode refuses every kind, deletion included, before rights are asked.
    if (readOnlyMaster())
        return QStringLiteral("Sadece Okuma Modu Aktif");
    const ActionRights& r = currentRights();
    // Copying a row is adding one: either right lets the user make it.
    const bool allowed = kind == TDDSet::ukInsert   ? r.add || r.copy
                         : kind == TDDSet::ukDelete ? r.remove
                                                    : r.edit;
    return allowed ? QString() : refusalText(windowTitle(), kind);
}

void TFStdDev::guardDataSet(TDDSet* ds)
{
    if (!ds)
        return;
    // The guard may outlive the form; once the form is gone it allows every change.
    QPointer<TFStdDev> self(this);
    ds->setUpdateGuard(
        [self](TDDSet::UpdateKind kind) { return self ? self->updateRefusal(kind) : QString(); });
}

void TFStdDev::applyRights()
{
    const LoginState& login = Login();
    if (login.rightsEnforced)
        ShowRightsStatus(login.rightsCode, windowTitle());
    // Read again here because the title, and with it the rights row, may have changed since the
    // guard first asked.
    m_rights = readRights();
    m_rightsRead = true;
    if (login.rightsEnforced) {
        const QString caption = windowTitle();
        const auto menuRow = ReadMenuRights(login.rightsCode, caption);
        const QList<QAction*> items = StdMenu->actions();
        // Menu items are matched to the rights row by position, so their order in the menu bar
        // matters.
        for (int i = 0; i < items.size(); ++i)
            items[i]->setEnabled(MenuItemEnabled(menuRow, i, login.level));
    }
    // Without a record page the grid's editing and auto-edit follow the edit right, in both
    // directions.
    if (PC->indexOf(TSR) < 0) {
        // Without a record page the list grid is where rows change.
        DBG->setEditTriggers(m_rights.edit ? QAbstractItemView::DoubleClicked |
                                                 QAbstractItemView::EditKeyPressed |
                                                 QAbstractItemView::AnyKeyPressed
                                           : QAbstractItemView::NoEditTriggers);
        dsDBG->setAutoEdit(m_rights.edit);
    }
    // guardDataSet ignores a form without record lines.
    guardDataSet(recordLines());
    // The editors ask the dataset again whether they may be typed into.
    emit dsDBG->dataChanged(nullptr);
    emit dsDBD->dataChanged(nullptr);
    updateActions();
}

void TFStdDev::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    HookLabelDoubleClicks(this, this);
    if (m_shownOnce)
        return;
    m_shownOnce = true;
    // Run separately so "onFormAfterShow" still runs, with its errors shown, after firstShow
    // fails.
    guardedRun([this] { firstShow(); });
    guardedRun([this] { RunScriptEvent(QStringLiteral("onFormAfterShow"), true); });
}

bool TFStdDev::eventFilter(QObject* watched, QEvent* event)
{
    // Only labels inside this form's window are relabelled; the event still goes on to the base
    // class.
    if (event->type() == QEvent::MouseButtonDblClick)
        if (auto* label = qobject_cast<QLabel*>(watched); label && label->window() == this)
            guardedRun([this, label] { RelabelLabel(this, label); });
    return QWidget::eventFilter(watched, event);
}

void TFStdDev::closeEvent(QCloseEvent* event)
{
    // With `raise` false a script error is dropped and cannot stop the close.
    RunScriptEvent(QStringLiteral("onFormBeforeClose"), false);
    const bool changing =
        tDBG->state() == TDDSet::State::Edit || tDBG->state() == TDDSet::State::Insert;
    // The question says the record is not saved: yes closes without it.
    bool discard = false;
    // Asks only on the record page, during a modified edit or insert, and not while navigating or
    // when a modal result is set.
    if (onRecordPage() && changing && tDBG->modified() && !m_navigating && m_modalResult == 0) {
        if (!AskConfirm(QStringLiteral("Kaydetmeden kapatıyorsunuz. Emin misiniz?"))) {
            event->ignore();
            return;
        }
        discard = true;
    }
    if (discard) {
        // The cancel comes before the layouts are saved and the datasets closed.
        tDBG->cancel();
        IptalSonrasi();
    }
    guardedRun([this] { saveChangedLayout(); });
    // The last argument says an edit is still open and was not discarded.
    CloseFormDataSets(tDBG, TDBD, tDBG->active() && changing && !discard);
    m_picker = false;
    // The form's tab is found by its object name.
    CloseFormTab(objectName());
    QWidget::closeEvent(event);
}

bool TFStdDev::onRecordPage() const
{
    return PC->currentWidget() == TSR;
}

void TFStdDev::keyPressEvent(QKeyEvent* event)
{
    // A closed master counts as browsing, so Escape still works.
    const bool browsing =
        tDBG->state() == TDDSet::State::Browse || tDBG->state() == TDDSet::State::Inactive;
    if (event->key() == Qt::Key_Escape && browsing) {
        // Escape closes from the list page or a form opened in another mode; from the other pages
        // it goes back to the list.
        if (PC->currentWidget() == TSG || m_openMode != 0)
            close();
        else
            PC->setCurrentWidget(TSG);
        return;
    }
    // Ctrl+Delete is swallowed here.
    if (event->key() == Qt::Key_Delete && (event->modifiers() & Qt::ControlModifier))
        return;
    if (event->key() == Qt::Key_Insert && (event->modifiers() & Qt::ControlModifier) &&
        onRecordPage()) {
        // Save then add in one guarded run: when saving fails, no new row is started.
        guardedRun([this] {
            AKaydetExecute();
            AEkleExecute();
        });
        return;
    }
    // Enter moves focus like Tab, except in tables and plain text edits, which keep it.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        !qobject_cast<QTableView*>(focusWidget()) &&
        !qobject_cast<QPlainTextEdit*>(focusWidget())) {
        focusNextChild();
        if (PC->currentWidget() == TSG)
            RecordNoShow();
        return;
    }
    QWidget::keyPressEvent(event);
}

QString StandardListSize()
{
    // Returned as text; callers parse it, and registerForm falls back to 1000 when it is not a
    // number.
    return ReadSetting(QStringLiteral("DataSet"), QStringLiteral("Listelerde Std Kayit Sayisi"),
                       QStringLiteral("1000"));
}

void RegisterStandardForms()
{
    // Each factory builds a new form with no parent.
    RegisterFormClass(QStringLiteral("TFStdDev"), [] { return new TFStdDev; });
    RegisterFormClass(QStringLiteral("TFFormList"), [] { return new TFFormList; });

    // The translation editors and the machine translation form.
    RegisterTranslationEditors();
    RegisterClassicForms();
}
