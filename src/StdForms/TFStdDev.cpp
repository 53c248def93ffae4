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
#include "PhoneBookShortcut.h"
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
#include "TFLog.h"
#include "TFSDM.h"
#include "TFStdAdo.h"
#include "Translation.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDateEdit>
#include <QFormLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QScrollArea>
#include <QScrollBar>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

SqlEngine currentEngine()
{
    return FSDM ? FSDM->DB->engine() : SqlEngine::SQLite;
}

FilterValueKind kindOf(const TField* f)
{
    if (f->isBoolean())
        return FilterValueKind::Boolean;
    if (f->isDateTime())
        return FilterValueKind::Date;
    if (f->isNumeric())
        return f->isInteger() ? FilterValueKind::Number : FilterValueKind::Float;
    return FilterValueKind::Text;
}

} // namespace

// Runs a handler the way the application runs one: an error it raises is
// shown, a silent abort ends it.
void TFStdDev::guardedRun(const std::function<void()>& handler)
{
    try {
        handler();
    } catch (const DataSetAbort&) {
    } catch (const KjxError& e) {
        ShowError(e.text());
    } catch (const std::exception& e) {
        ShowError(QString::fromUtf8(e.what()));
    }
}

namespace {

QDate emptyDate()
{
    return TDateCombo::emptyDate();
}

} // namespace

// The filter row under the list grid's header: one editor per column, kept
// over its section. Enter applies what was typed.
class TFilterRow : public QWidget
{
public:
    TFilterRow(QTableView* view, QWidget* parent) : QWidget(parent), m_view(view)
    {
        setObjectName(QStringLiteral("FilterRow"));
        setFixedHeight(QLineEdit().sizeHint().height());
        setToolTip(QStringLiteral("Filtrelemek için burayi kullaniniz"));
        QHeaderView* h = view->horizontalHeader();
        connect(h, &QHeaderView::sectionResized, this, &TFilterRow::place);
        connect(h, &QHeaderView::sectionMoved, this, &TFilterRow::place);
        connect(view->horizontalScrollBar(), &QScrollBar::valueChanged, this, &TFilterRow::place);
    }

    // Rebuilds the editors for the model's columns, keeping typed texts.
    void rebuild(TDDSetModel* model, const QHash<QString, QString>& texts,
                 const std::function<void()>& apply)
    {
        QStringList names;
        for (int c = 0; c < model->columnCount(); ++c)
            names << (model->fieldAt(c) ? model->fieldAt(c)->name() : QString());
        m_model = model;
        m_apply = apply;
        // A requery (closed, then open with the same columns) keeps the
        // editors: one of them may be the one whose Enter started it.
        const bool closed = !model->dataSet() || !model->dataSet()->active();
        if (closed || names.isEmpty() || names == m_names) {
            place();
            return;
        }
        m_names = names;
        for (QLineEdit* e : m_edits) {
            e->hide();
            e->setParent(nullptr);
            e->deleteLater();
        }
        m_edits.clear();
        for (int c = 0; c < model->columnCount(); ++c) {
            TField* f = model->fieldAt(c);
            auto* e = new QLineEdit(this);
            e->setObjectName(QStringLiteral("Filter_") + (f ? f->name() : QString()));
            e->setPlaceholderText(QStringLiteral("Filtrelemek için burayi kullaniniz"));
            if (f)
                e->setText(texts.value(f->name()));
            e->installEventFilter(this);
            e->show();
            m_edits << e;
        }
        place();
    }

    QHash<QString, QString> texts() const
    {
        QHash<QString, QString> out;
        for (int c = 0; c < m_edits.size(); ++c)
            if (TField* f = m_model ? m_model->fieldAt(c) : nullptr)
                out.insert(f->name(), m_edits[c]->text());
        return out;
    }

    QLineEdit* editFor(const QString& field) const
    {
        const int i = m_names.indexOf(field);
        return i >= 0 && i < m_edits.size() ? m_edits[i] : nullptr;
    }

    void place()
    {
        QHeaderView* h = m_view->horizontalHeader();
        const int offset = m_view->verticalHeader()->isVisible()
                               ? m_view->verticalHeader()->width() + m_view->frameWidth()
                               : m_view->frameWidth();
        for (int c = 0; c < m_edits.size(); ++c) {
            const int x = h->sectionViewportPosition(c);
            m_edits[c]->setGeometry(offset + x, 0, h->sectionSize(c), height());
            m_edits[c]->setVisible(!h->isSectionHidden(c));
        }
    }

protected:
    void resizeEvent(QResizeEvent*) override { place(); }
    // Enter in any editor applies the whole row (also when nothing was
    // typed since the last time, so that a cleared row clears the filter).
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if ((key == Qt::Key_Return || key == Qt::Key_Enter) && m_apply) {
                const auto apply = m_apply;
                apply();
                return true;
            }
        }
        return QWidget::eventFilter(watched, event);
    }

private:
    QTableView* m_view;
    TDDSetModel* m_model = nullptr;
    QList<QLineEdit*> m_edits;
    QStringList m_names;
    std::function<void()> m_apply;
};

TFStdDev::TFStdDev(QWidget* parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("FStdDev"));
    setWindowTitle(QStringLiteral("Standart Form"));
    resize(900, 600);
    build();
    InstallPhoneBookShortcut(this);
}

TFStdDev::~TFStdDev()
{
    // The detail page's bar shows actions made before it: it goes first, so
    // that no action leaves a bar that is half torn down.
    delete findChild<QToolBar*>(QStringLiteral("DetailBar"));
}

QObject* TFStdDev::mainDataSetObject() const
{
    return tDBG;
}

QAction* TFStdDev::action(const QString& name) const
{
    return findChild<QAction*>(name);
}

QAction* TFStdDev::makeAction(const char* name, const QString& caption,
                              std::function<void()> handler)
{
    auto* a = new QAction(caption, this);
    a->setObjectName(QString::fromLatin1(name));
    connect(a, &QAction::triggered, this, [this, handler] {
        guardedRun(handler);
        updateActions();
    });
    addAction(a);
    return a;
}

void TFStdDev::showError(const QString& text) const
{
    ShowError(text);
}

void TFStdDev::trigger(const QString& actionName)
{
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
    root->setMenuBar(StdMenu);

    tDBG = new TDDSet(this);
    tDBG->setObjectName(QStringLiteral("tDBG"));
    dsDBG = new TDataSource(tDBG, this);
    dsDBG->setObjectName(QStringLiteral("dsDBG"));
    TDBD = new TDDSet(this);
    TDBD->setObjectName(QStringLiteral("TDBD"));
    dsDBD = new TDataSource(TDBD, this);
    dsDBD->setObjectName(QStringLiteral("dsDBD"));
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
    bar->addAction(makeAction("AEkle", QStringLiteral("&Ekle "), [this] { AEkleExecute(); }));
    bar->addAction(makeAction("AYenile", QStringLiteral("&Yenile"), [this] { AYenileExecute(); }));
    bar->addAction(makeAction("ASil", QStringLiteral("&Sil"), [this] { ASilExecute(); }));
    bar->addAction(makeAction("ACogalt", QStringLiteral("Ç&oğalt"), [this] { ACogaltExecute(); }));
    bar->addAction(makeAction("ASec", QStringLiteral("Se&ç"), [this] { ASecExecute(); }));
    bar->addAction(makeAction("AKaydet", QStringLiteral("&Kaydet"), [this] { AKaydetExecute(); }));
    bar->addAction(makeAction("AVazgec", QStringLiteral("&Vazgeç"), [this] { BtnVazgecClick(); }));
    bar->addAction(
        makeAction("AFilitre", QStringLiteral("&Filitrele"), [this] { AFilitreExecute(); }));
    bar->addAction(makeAction("ADetay", QStringLiteral("&Detay"), [this] { ADetayExecute(); }));
    bar->addAction(makeAction("ADgeri", QStringLiteral("Geri"), [this] { ADgeriExecute(); }));
    bar->addAction(makeAction("AKayitGecmisi", QStringLiteral("Kayıt Geçmişi"),
                              [this] { AKayitGecmisiExecute(); }));
    bar->addAction(makeAction("Kapat", QStringLiteral("Kapa&t"), [this] { KapatExecute(); }));
    nav->addAction(makeAction("AIlkKayit", QStringLiteral("Ilk Kayit"), [this] { ANavigate(0); }));
    nav->addAction(makeAction("AOnceki", QStringLiteral("Önceki"), [this] { ANavigate(1); }));
    nav->addAction(makeAction("ASonraki", QStringLiteral("Sonraki"), [this] { ANavigate(2); }));
    nav->addAction(makeAction("ASonKayit", QStringLiteral("Son Kayit"), [this] { ANavigate(3); }));
    action(QStringLiteral("ADetay"))->setVisible(false);
    buildMoreActions(bar);
    auto* bars = new QHBoxLayout;
    bars->setSpacing(0);
    bars->addWidget(bar);
    root->addLayout(bars);
    // Moving through the rows sits on the caption row, beside the record
    // counter, so the standard bar keeps its width for the actions.
    captionBar->insertActions(captionBar->actions().constLast(), nav->actions());
    nav->hide();
    root->addWidget(PSube);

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
        if (d > SDTP2->date())
            SDTP2->setDate(d);
    });
    // A range the operator chose applies at once; one change refreshes once.
    for (TDateCombo* d : {SDTP1, SDTP2})
        connect(d, &QDateEdit::dateChanged, this, [this] {
            if (m_valuesRead && !m_dateRefreshPending) {
                m_dateRefreshPending = true;
                QTimer::singleShot(0, this, [this] {
                    m_dateRefreshPending = false;
                    if (tDBG->active() && !SDTP1->isEmpty() && !SDTP2->isEmpty())
                        guardedRun([this] { ListeyiYenile(); });
                });
            }
        });
    PStdT->setVisible(false);
    root->addWidget(PStdT);

    PC = new QTabWidget(this);
    PC->setObjectName(QStringLiteral("PC"));
    PC->tabBar()->hide();
    PC->setDocumentMode(true);
    root->addWidget(PC, 1);

    // List page.
    TSG = new QWidget;
    TSG->setObjectName(QStringLiteral("TSG"));
    auto* gl = new QVBoxLayout(TSG);
    gl->setContentsMargins(0, 0, 0, 0);
    gl->setSpacing(0);
    TabG = new QTabBar(TSG);
    TabG->setObjectName(QStringLiteral("TabG"));
    TabG->hide();
    gl->addWidget(TabG);
    DBG = new QTableView(TSG);
    DBG->setObjectName(QStringLiteral("DBG"));
    DBG->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBG->setSelectionMode(QAbstractItemView::ExtendedSelection);
    DBG->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBG->horizontalHeader()->setSectionsClickable(true);
    DBG->horizontalHeader()->setSortIndicatorShown(true);
    DBG->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    DBG->verticalHeader()->setDefaultSectionSize(DBG->fontMetrics().height() + 6);
    m_filterRow = new TFilterRow(DBG, TSG);
    gl->addWidget(m_filterRow);
    gl->addWidget(DBG, 1);
    auto* GBAlt = new QWidget(TSG);
    GBAlt->setObjectName(QStringLiteral("GBAlt"));
    auto* al = new QHBoxLayout(GBAlt);
    al->setContentsMargins(4, 2, 4, 2);
    LCount = new QLabel(GBAlt);
    LCount->setObjectName(QStringLiteral("LCount"));
    LCount->setToolTip(QStringLiteral("Tüm Kayitlar Için % Yazip Filitreleyiniz..."));
    al->addWidget(LCount);
    al->addStretch();
    gl->addWidget(GBAlt);
    m_listModel = new TDDSetModel(tDBG, this);
    DBG->setModel(m_listModel);
    DBG->setSelectionModel(m_listModel->selectionModel());
    m_grouping = new TListGrouping(this, tDBG, m_listModel, DBG, gl, bar);
    connect(m_grouping, &TListGrouping::recordChosen, this,
            [this] { trigger(QStringLiteral("AYenile")); });
    // The typed filter row, shown always or never; what it holds stays in force.
    auto* AGFilitre = new QAction(QStringLiteral("Filitre Satırı"), this);
    AGFilitre->setObjectName(QStringLiteral("AGFilitre"));
    AGFilitre->setCheckable(true);
    AGFilitre->setChecked(true);
    connect(AGFilitre, &QAction::toggled, m_filterRow, &QWidget::setVisible);
    addAction(AGFilitre);
    bar->addAction(AGFilitre);
    connect(DBG->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int section) {
        TField* f = m_listModel->fieldAt(section);
        if (!f)
            return;
        // A second click on the same column turns the order round.
        const bool desc = tDBG->eOrder() == f->name();
        guardedRun([&] { sortByColumn(f->name(), desc); });
    });
    connect(DBG, &QAbstractItemView::doubleClicked, this,
            [this] { trigger(QStringLiteral("AYenile")); });
    connect(TabG, &QTabBar::tabBarClicked, this, [this](int i) {
        if (i >= 0)
            guardedRun([&] { selectGroupTab(TabG->tabText(i)); });
    });

    // Record page.
    TSR = new QWidget;
    TSR->setObjectName(QStringLiteral("TSR"));
    auto* rl = new QVBoxLayout(TSR);
    rl->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(TSR);
    scroll->setWidgetResizable(true);
    Panel3 = new QWidget;
    Panel3->setObjectName(QStringLiteral("Panel3"));
    auto* pl = new QVBoxLayout(Panel3);
    RDBD = new QTableView(Panel3);
    RDBD->setObjectName(QStringLiteral("cxStdRGrid"));
    RDBD->hide();
    auto* alt = new QWidget(Panel3);
    alt->setObjectName(QStringLiteral("PAltToplam"));
    alt->hide();
    auto* p5 = new QWidget(Panel3);
    p5->setObjectName(QStringLiteral("Panel5"));
    p5->hide();
    pl->addWidget(RDBD);
    pl->addWidget(alt);
    pl->addWidget(p5);
    pl->addStretch();
    scroll->setWidget(Panel3);
    rl->addWidget(scroll);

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

    PC->addTab(TSG, QStringLiteral("Liste"));
    PC->addTab(TSR, QStringLiteral("Kayit"));
    PC->addTab(TSD, QStringLiteral("Detay"));
    connect(PC, &QTabWidget::currentChanged, this, [this] { PCChange(); });

    SBar = new QStatusBar(this);
    SBar->setObjectName(QStringLiteral("SBar"));
    root->addWidget(SBar);

    connect(tDBG, &TDDSet::stateChanged, this, [this] {
        SBar->showMessage(StateText(tDBG));
        updateActions();
    });
    connect(tDBG, &TDDSet::scrolled, this, [this] {
        RecordNoShow();
        refreshCaption();
        updateActions();
    });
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
    bar->addAction(makeAction("AFormDizayn", QStringLiteral("Form Tasarımı Aktif"),
                              [this] { AFormDizaynExecute(); }));
    hookRecordScriptEvents();
    buildContextMenu();
    updateActions();
}

// --- registry ------------------------------------------------------------------

void TFStdDev::registerForm()
{
    bool ok = false;
    const int size = StandardListSize().trimmed().toInt(&ok);
    const QString caption = windowTitle();
    const QString q = QuoteSql(caption);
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
    RunSqlQ(sql);
}

void TFStdDev::ReadFormValues()
{
    m_valuesRead = true;
    const QString select =
        QStringLiteral("SELECT * FROM FORMLAR WHERE FORMADI=") + QuoteSql(objectName());
    bool hasRow = false;
    std::unique_ptr<TDDSet> row = OpenSqlDataSet(select, &hasRow);
    if (row && !hasRow) {
        registerForm();
        row = OpenSqlDataSet(QStringLiteral("SELECT  * FROM FORMLAR WHERE FORMADI=") +
                                 QuoteSql(objectName()),
                             &hasRow);
    }
    if (!row || !hasRow)
        return;
    applyRegistryRow(*row);
}

void TFStdDev::applyRegistryRow(TDDSet& row)
{
    auto text = [&](const char* name) {
        TField* f = row.findField(QString::fromLatin1(name));
        return f ? f->asString() : QString();
    };
    auto isOne = [&](const char* name) { return text(name).trimmed() == QLatin1String("1"); };
    m_recordPageKept = isOne("KAYITSAYFASIAKTIF");
    m_detailTable = text("DETAYTABLO").trimmed();
    m_detailKey = text("DETAYKEY").trimmed();
    m_masterKey = text("MASTERKEY").trimmed();
    m_designAllowed = text("TASARIMAKTIF").trimmed().isEmpty() || isOne("TASARIMAKTIF");
    if (text("WSTATE").trimmed() == QLatin1String("2")) {
        setWindowState(windowState() | Qt::WindowMaximized);
    } else {
        const int w = text("WIDTH").toInt();
        const int h = text("HEIGHT").toInt();
        resize(w > 100 ? w : width(), h > 100 ? h : height());
        // A size stored on a larger screen still fits this one.
        KeepInView(this, FormsMainWindow());
    }
    // A form built from its registry row alone takes the registered caption.
    const QString caption = text("CAPTION");
    if (!caption.trimmed().isEmpty() && windowTitle() == QLatin1String("Standart Form"))
        setWindowTitle(caption);
    const QString form = objectName();
    const QString lb = text("LBASLIK"), kb = text("KBASLIK"), db = text("DBASLIK");
    m_listCaption = TranslateText(lb, form);
    if (m_listCaption.isEmpty())
        m_listCaption = windowTitle();
    m_recordCaption = kb != lb && !kb.isEmpty() ? TranslateText(kb, form) : m_listCaption;
    m_detailCaption = db != lb && !db.isEmpty() ? TranslateText(db, form) : m_listCaption;
    // Below 1 (or no number) means no limit: "TOP 0" would list nothing,
    // and the text goes into the statement only as a number.
    bool maxOk = false;
    const int maxRows = text("MAXKAYIT").trimmed().toInt(&maxOk);
    m_maxRows = maxOk && maxRows > 0 ? QString::number(maxRows) : QString();
    if (isOne("LGIRIS"))
        DBG->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                             QAbstractItemView::AnyKeyPressed);
    if (isOne("DGIRIS"))
        DBD->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                             QAbstractItemView::AnyKeyPressed);
    m_dateField = text("TARIHALANI").trimmed();
    m_hasDateField = !m_dateField.isEmpty();
    PStdT->setVisible(m_hasDateField);
    m_tabField = text("TABALAN").trimmed();
    m_tabWidth = text("TABGENISLIK").toInt();
    m_tabSql = text("TABSQL").trimmed();
    m_tabList = text("TABS");
    m_mandatory = text("ZORUNLUALAN");
    // Relabelling: "Component=Text;" entries; names that are no component
    // of the form and entries without "=" are skipped.
    for (const QString& entry : text("ETIKETLER").split(QLatin1Char(';'))) {
        const int eq = entry.indexOf(QLatin1Char('='));
        if (eq <= 0)
            continue;
        const QString name = entry.left(eq).trimmed();
        const QString label = entry.mid(eq + 1);
        if (auto* l = findChild<QLabel*>(name))
            l->setText(label);
        else if (auto* a = findChild<QAction*>(name))
            a->setText(label);
    }
}

void TFStdDev::setupGroupTabs()
{
    if (m_tabField.isEmpty())
        return;
    QStringList tabs;
    if (!m_tabSql.isEmpty()) {
        bool hasRows = false;
        // Stored in the registry, where any editor of it may write: it reads.
        std::unique_ptr<TDDSet> q = OpenReadOnlyDataSet(m_tabSql, &hasRows);
        if (q && hasRows) {
            int n = 1;
            for (q->first(); !q->eof(); q->next())
                tabs << QStringLiteral("&") + QString::number(n++) + QLatin1Char(' ') +
                            q->field(0)->asString();
        }
    }
    if (tabs.isEmpty() && !m_tabList.trimmed().isEmpty())
        for (const QString& line : m_tabList.split(QRegularExpression(QStringLiteral("\r?\n"))))
            if (!line.trimmed().isEmpty())
                tabs << line;
    if (tabs.isEmpty())
        return;
    tabs.prepend(QStringLiteral("&0 HEPSI"));
    for (const QString& t : tabs)
        TabG->addTab(t);
    if (m_tabWidth > 0)
        TabG->setStyleSheet(QStringLiteral("QTabBar::tab { width: %1px; }").arg(m_tabWidth));
    TabG->setFixedHeight(24);
    TabG->show();
}

QString TFStdDev::GroupTabClause(const QString& caption, const QString& tabField, SqlEngine engine)
{
    QString text = caption;
    const bool unquoted = text.contains(QLatin1String("::"));
    const int blank = text.indexOf(QLatin1Char(' '));
    // A caption without a blank has no number before its text.
    if (blank >= 0)
        text = text.mid(blank + 1);
    int cut = text.indexOf(QLatin1String(":: "));
    if (cut < 0)
        cut = text.indexOf(QLatin1String(": "));
    if (cut >= 0)
        text = text.left(cut);
    text = text.trimmed();
    if (text.startsWith(QLatin1String("HEPS"), Qt::CaseInsensitive) ||
        text.startsWith(QLatin1String("ALL"), Qt::CaseInsensitive))
        return {};
    if (tabField.compare(QLatin1String("TARIH"), Qt::CaseInsensitive) == 0) {
        const QDate d = ParseDateText(text);
        return tabField + QLatin1Char('=') +
               (d.isValid() ? SqlDateLiteral(engine, d) : QuoteSql(text));
    }
    if (unquoted) {
        // Only a number goes unquoted; any other text is a quoted literal.
        bool ok = false;
        text.toDouble(&ok);
        if (ok)
            return tabField + QLatin1Char('=') + text;
    }
    return tabField + QLatin1Char('=') + QuoteSql(text);
}

void TFStdDev::selectGroupTab(const QString& caption)
{
    m_tabClause = GroupTabClause(caption, m_tabField, currentEngine());
    ListeyiYenile();
}

// --- captions, counter, status ---------------------------------------------------

QString TFStdDev::ReplaceCaptionTokens(const QString& caption, TDDSet* dataSet)
{
    QString out;
    int i = 0;
    while (i < caption.size()) {
        if (caption[i] != QLatin1Char(':')) {
            out += caption[i++];
            continue;
        }
        int end = caption.indexOf(QLatin1Char(' '), i);
        if (end < 0)
            end = caption.size();
        const QString name = caption.mid(i + 1, end - i - 1);
        TField* f =
            dataSet && dataSet->active() && !name.isEmpty() ? dataSet->findField(name) : nullptr;
        if (f)
            out += f->asString();
        i = end;
    }
    return out;
}

QString TFStdDev::StateText(TDDSet* ds)
{
    switch (ds->state()) {
    case TDDSet::State::Inactive:
        return QStringLiteral("Aktif Değil");
    case TDDSet::State::Edit:
        return QStringLiteral("Düzelt");
    case TDDSet::State::Insert:
        return QStringLiteral("Yeni Kayıt");
    default:
        return {};
    }
}

QString TFStdDev::statusText() const
{
    return SBar->currentMessage();
}

QString TFStdDev::captionBarText() const
{
    return mnuFormCaption->text();
}

QString TFStdDev::recordCounterText() const
{
    return mnuRecInfo->text();
}

void TFStdDev::refreshCaption()
{
    const int page = PC->currentIndex();
    QWidget* w = PC->widget(page);
    if (w == TSR)
        mnuFormCaption->setText(m_recordCaption);
    else if (w == TSD)
        mnuFormCaption->setText(ReplaceCaptionTokens(m_detailCaption, tDBG));
    else
        mnuFormCaption->setText(m_listCaption);
}

void TFStdDev::RecordNoShow()
{
    if (!tDBG->active()) {
        mnuRecInfo->setText(QStringLiteral("0 / 0"));
        LCount->clear();
        return;
    }
    // The count of rows read so far; rows read on demand are counted as the
    // list reaches them, so a large table is never read whole for it.
    const int count = tDBG->fetchedCount();
    const QString more = tDBG->canFetchMore() ? QStringLiteral("+") : QString();
    const bool inserting = tDBG->state() == TDDSet::State::Insert;
    const QString n = QString::number(inserting ? count + 1 : tDBG->recNo());
    const QString total = QString::number(inserting ? count + 1 : count) + more;
    mnuRecInfo->setText(QStringLiteral("%1 / %2").arg(n, total));
    LCount->setText(total);
}

void TFStdDev::updateActions()
{
    const bool open = tDBG->active();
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
    const int rec = tDBG->recNo();
    set("AOnceki", open && rec > 1);
    set("AIlkKayit", open && rec > 1);
    const bool atLast = !open || empty || (rec >= tDBG->fetchedCount() && !tDBG->canFetchMore());
    set("ASonraki", !atLast);
    set("ASonKayit", !atLast);
}

// --- show / close ------------------------------------------------------------------

void TFStdDev::firstShow()
{
    if (!m_valuesRead) {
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
            TDBD->setEFilter(m_detailKey + QStringLiteral("=:") + m_masterKey);
            m_detailModel = new TDDSetModel(TDBD, this);
            DBD->setModel(m_detailModel);
            DBD->setSelectionModel(m_detailModel->selectionModel());
        }
        setupGroupTabs();
    }
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    openMaster();
    setupBranchEdit();
    // Mandatory fields are required exactly when listed by their whole
    // name: "SOYAD," makes neither AD nor YAD required.
    if (tDBG->active())
        for (TField* f : tDBG->fields())
            f->setRequired(mandatoryNames().contains(f->name().toUpper()));
    buildRecordEditors();
    prepareDesigner();
    // Page pruning.
    if (m_detailTable.isEmpty() && !m_detailModel && PC->indexOf(TSD) >= 0)
        PC->removeTab(PC->indexOf(TSD));
    action(QStringLiteral("ADetay"))->setVisible(PC->indexOf(TSD) >= 0);
    const bool keep = m_recordPageKept || property("KeepRecordPage").toBool();
    const bool panelHasOwn = [&] {
        for (QObject* c : Panel3->children())
            if (auto* w = qobject_cast<QWidget*>(c))
                if (w != RDBD && w->objectName() != QLatin1String("PAltToplam") &&
                    w->objectName() != QLatin1String("Panel5"))
                    return true;
        return false;
    }();
    if (!keep && !panelHasOwn && PC->indexOf(TSR) >= 0)
        PC->removeTab(PC->indexOf(TSR));
    RDBD->setVisible(RDBD->model() != nullptr);

    int page = m_openMode;
    if (page == 1 && PC->indexOf(TSR) < 0)
        page = 0;
    if (page == 2)
        page = PC->indexOf(TSD) >= 0 ? PC->indexOf(TSD) : 0;
    PC->setCurrentIndex(qBound(0, page, PC->count() - 1));
    if (m_openMode == 1)
        dsDBG->setAutoEdit(true);
    refreshCaption();
    applyRights();
    TranslateForm(this, Login().languageCode);
    RecordFormCaption(windowTitle());
    LoadFormMenus(this);
    QGuiApplication::restoreOverrideCursor();
    if (m_openMode == 0) {
        DBG->setFocus();
        if (QLineEdit* first = m_filterRow->findChild<QLineEdit*>())
            first->setFocus();
    }
    RecordNoShow();
    updateActions();
}

void TFStdDev::openMaster()
{
    if (tDBG->active() || (tDBG->eTableName().isEmpty() && tDBG->commandText().isEmpty()))
        return;
    if (!tDBG->eNotClrCT())
        tDBG->setCommandText(QString());
    try {
        ListeyiYenile();
    } catch (const DataError& e) {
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
    return ListFormRights(windowTitle());
}

const ActionRights& TFStdDev::currentRights()
{
    if (!m_rightsRead) {
        m_rights = readRights();
        m_rightsRead = true;
    }
    return m_rights;
}

namespace {

QString refusalText(const QString& caption, TDDSet::UpdateKind kind)
{
    const char* what = kind == TDDSet::ukInsert   ? " formunda yeni kayıt ekleme yetkiniz yok."
                       : kind == TDDSet::ukDelete ? " formunda kayıt silme yetkiniz yok."
                                                  : " formunda kayıt değiştirme yetkiniz yok.";
    return QLatin1Char('"') + caption + QLatin1Char('"') + TranslateText(QString::fromUtf8(what));
}

} // namespace

QString TFStdDev::updateRefusal(TDDSet::UpdateKind kind)
{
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
    QPointer<TFStdDev> self(this);
    ds->setUpdateGuard(
        [self](TDDSet::UpdateKind kind) { return self ? self->updateRefusal(kind) : QString(); });
}

void TFStdDev::applyRights()
{
    const LoginState& login = Login();
    if (login.rightsEnforced)
        ShowRightsStatus(login.rightsCode, windowTitle());
    m_rights = readRights();
    m_rightsRead = true;
    if (login.rightsEnforced) {
        const QString caption = windowTitle();
        const auto menuRow = ReadMenuRights(login.rightsCode, caption);
        const QList<QAction*> items = StdMenu->actions();
        for (int i = 0; i < items.size(); ++i)
            items[i]->setEnabled(MenuItemEnabled(menuRow, i, login.level));
    }
    if (PC->indexOf(TSR) < 0) {
        // Without a record page the list grid is where rows change.
        DBG->setEditTriggers(m_rights.edit ? QAbstractItemView::DoubleClicked |
                                                 QAbstractItemView::EditKeyPressed |
                                                 QAbstractItemView::AnyKeyPressed
                                           : QAbstractItemView::NoEditTriggers);
        dsDBG->setAutoEdit(m_rights.edit);
    }
    guardDataSet(recordLines());
    // The editors ask the dataset again whether they may be typed into.
    emit dsDBG->dataChanged(nullptr);
    emit dsDBD->dataChanged(nullptr);
    updateActions();
}

void TFStdDev::buildRecordEditors()
{
    if (m_generatedEditors || !tDBG->active())
        return;
    for (QObject* c : Panel3->children())
        if (auto* w = qobject_cast<QWidget*>(c))
            if (w != RDBD && w->objectName() != QLatin1String("PAltToplam") &&
                w->objectName() != QLatin1String("Panel5"))
                return;
    m_generatedEditors = true;
    auto* form = new QWidget(Panel3);
    form->setObjectName(QStringLiteral("PEditors"));
    auto* fl = new QFormLayout(form);
    for (TField* f : tDBG->fields()) {
        if (f->isBlob() || !f->visible())
            continue;
        QWidget* editor;
        if (f->isMemo()) {
            auto* m = new TDBMemo(form);
            m->setDataSource(dsDBG);
            m->setDataField(f->name());
            m->setMaximumHeight(80);
            editor = m;
        } else if (f->isBoolean()) {
            auto* b = new TDBCheckBox(form);
            b->setDataSource(dsDBG);
            b->setDataField(f->name());
            editor = b;
        } else {
            auto* e = new TDBEdit(form);
            e->setDataSource(dsDBG);
            e->setDataField(f->name());
            if (f->isAutoIncrement())
                e->setReadOnly(true);
            editor = e;
        }
        editor->setObjectName(QStringLiteral("E") + f->name());
        auto* label = new QLabel(f->displayLabel() + QStringLiteral(" :"), form);
        label->setObjectName(QStringLiteral("L") + f->name());
        fl->addRow(label, editor);
    }
    static_cast<QVBoxLayout*>(Panel3->layout())->insertWidget(0, form);
}

void TFStdDev::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    HookLabelDoubleClicks(this, this);
    if (m_shownOnce)
        return;
    m_shownOnce = true;
    guardedRun([this] { firstShow(); });
    guardedRun([this] { RunScriptEvent(QStringLiteral("onFormAfterShow"), true); });
}

bool TFStdDev::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonDblClick)
        if (auto* label = qobject_cast<QLabel*>(watched); label && label->window() == this)
            guardedRun([this, label] { RelabelLabel(this, label); });
    return QWidget::eventFilter(watched, event);
}

void TFStdDev::closeEvent(QCloseEvent* event)
{
    RunScriptEvent(QStringLiteral("onFormBeforeClose"), false);
    const bool changing =
        tDBG->state() == TDDSet::State::Edit || tDBG->state() == TDDSet::State::Insert;
    if (onRecordPage() && changing && tDBG->modified() && !m_navigating && m_modalResult == 0 &&
        !AskConfirm(QStringLiteral("Kaydetmeden kapatıyorsunuz. Emin misiniz?"))) {
        event->ignore();
        return;
    }
    CloseFormDataSets(tDBG, TDBD, tDBG->active() && changing);
    m_picker = false;
    CloseFormTab(objectName());
    QWidget::closeEvent(event);
}

bool TFStdDev::onRecordPage() const
{
    return PC->currentWidget() == TSR;
}

void TFStdDev::keyPressEvent(QKeyEvent* event)
{
    const bool browsing =
        tDBG->state() == TDDSet::State::Browse || tDBG->state() == TDDSet::State::Inactive;
    if (event->key() == Qt::Key_Escape && browsing) {
        if (PC->currentWidget() == TSG || m_openMode != 0)
            close();
        else
            PC->setCurrentWidget(TSG);
        return;
    }
    if (event->key() == Qt::Key_Delete && (event->modifiers() & Qt::ControlModifier))
        return;
    if (event->key() == Qt::Key_Insert && (event->modifiers() & Qt::ControlModifier) &&
        onRecordPage()) {
        guardedRun([this] {
            AKaydetExecute();
            AEkleExecute();
        });
        return;
    }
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

// --- list ------------------------------------------------------------------------

QString TFStdDev::composedDateClause() const
{
    const QDate a = SDTP1->date(), b = SDTP2->date();
    if (!m_hasDateField || !PStdT->isVisibleTo(const_cast<TFStdDev*>(this)) || a == emptyDate() ||
        b == emptyDate())
        return m_dateClause;
    const SqlEngine engine = currentEngine();
    // The last day counts whole: its rows carry times of day, which a
    // bare date literal (midnight) would leave out.
    QString last = SqlDateLiteral(engine, b);
    last.chop(1);
    last.remove(QStringLiteral(" 00:00:00"));
    last += QStringLiteral(" 23:59:59'");
    return QStringLiteral("(") + m_dateField + QStringLiteral(" BETWEEN ") +
           SqlDateLiteral(engine, a) + QStringLiteral(" AND ") + last + QStringLiteral(")");
}

void TFStdDev::ListeyiYenile()
{
    if (m_openMode == 0 && tDBG->active() &&
        (tDBG->state() == TDDSet::State::Edit || tDBG->state() == TDDSet::State::Insert)) {
        try {
            tDBG->post();
        } catch (const KjxError& e) {
            throw KjxError(QStringLiteral("Kayıt yapılamadı : ") + e.text());
        }
    }
    QString condition = m_gridFilterSql;
    m_dateClause = composedDateClause();
    condition = SqlAndConditions(SqlAndConditions(condition, m_dateClause), m_tabClause);
    tDBG->setETop(condition.trimmed().isEmpty() ? m_maxRows : QString());
    const QString branches = branchCondition();
    if (condition != tDBG->eFilterUser() || branches != tDBG->eFilterSube() || !tDBG->active()) {
        tDBG->setEFilterUser(condition);
        tDBG->setEFilterSube(branches);
        tDBG->close();
        if (!tDBG->eNotClrCT())
            tDBG->setCommandText(QString());
        tDBG->open();
    }
    RecordNoShow();
}

void TFStdDev::setTypedFilter(const QString& fieldName, const QString& text)
{
    m_typedFilter.insert(fieldName, text);
    if (QLineEdit* e = m_filterRow->editFor(fieldName))
        e->setText(text);
}

void TFStdDev::setFilterJoin(FilterList::Join join)
{
    m_filterJoin = join;
}

void TFStdDev::applyTypedFilter()
{
    FilterList list;
    list.join = m_filterJoin;
    for (TField* f : tDBG->fields()) {
        FilterCriterion c;
        if (!ParseTypedCriterion(f->name(), kindOf(f), m_typedFilter.value(f->name()), &c))
            continue;
        if (f->isLookup()) {
            c.keyFields = f->keyFields();
            c.lookupTable = f->lookupTable();
            c.lookupKeyFields = f->lookupKeyFields();
            c.lookupResultField = f->lookupResultField();
        }
        list.items.append({c, nullptr});
    }
    m_gridFilterSql = GridFilterToSql(list, currentEngine());
    ListeyiYenile();
}

void TFStdDev::setDateRange(const QDate& first, const QDate& last)
{
    SDTP1->setDate(first.isValid() ? first : emptyDate());
    SDTP2->setDate(last.isValid() ? last : emptyDate());
}

void TFStdDev::sortByColumn(const QString& fieldName, bool descending)
{
    TField* f = tDBG->findField(fieldName);
    if (!f || f->isCalculated() || f->isLookup())
        return;
    const QString order = fieldName + (descending ? QStringLiteral(" DESC") : QString());
    tDBG->close();
    tDBG->setEOrder(order);
    ListeyiYenile();
    const int col = m_listModel->columnOf(fieldName);
    DBG->horizontalHeader()->setSortIndicator(col, descending ? Qt::DescendingOrder
                                                              : Qt::AscendingOrder);
}

QList<int> TFStdDev::selectedRows() const
{
    QList<int> rows;
    for (const QModelIndex& i : DBG->selectionModel()->selectedRows())
        rows << i.row();
    std::sort(rows.begin(), rows.end());
    return rows;
}

// --- actions -----------------------------------------------------------------------

void TFStdDev::RecordShow()
{
    if (PC->indexOf(TSR) >= 0)
        PC->setCurrentWidget(TSR);
    refreshCaption();
    RecordNoShow();
}

void TFStdDev::PCChange()
{
    QWidget* w = PC->currentWidget();
    if (m_viewing && w != TSR) {
        m_viewing = false;
        dsDBG->setAutoEdit(m_autoEditBeforeView);
    }
    PStdT->setVisible(m_hasDateField && w != TSR);
    if (w == TSD && !m_detailTable.isEmpty()) {
        if (!TDBD->active())
            TDBD->open();
        else
            TDBD->requery();
    } else if (w != TSD && TDBD->active()) {
        TDBD->close();
    }
    refreshCaption();
}

void TFStdDev::AEkleExecute()
{
    if (onRecordPage() && tDBG->modified()) {
        if (!AskConfirm(QStringLiteral(
                "Girdiğiniz bilgiler kaydedilerek yeni bir kayıt açılacaktır. Emin misiniz?")))
            return;
        AKaydetExecute();
    }
    if (!tDBG->active())
        tDBG->open();
    if (readOnlyMaster()) {
        ShowInfoMessage(QStringLiteral("Sadece Okuma Modu Aktif"));
        return;
    }
    // The dataset lets a copy in as well; a plain new record needs Add.
    if (!currentRights().add)
        throw KjxError(refusalText(windowTitle(), TDDSet::ukInsert));
    tDBG->insert();
    RecordShow();
}

void TFStdDev::AYenileExecute()
{
    if (tDBG->state() != TDDSet::State::Insert && (!tDBG->active() || tDBG->isEmpty()))
        throw KjxError(QStringLiteral("Kayıt Yok!"));
    if (readOnlyMaster())
        return;
    tDBG->edit();
    RecordShow();
}

void TFStdDev::ASilExecute()
{
    if (PC->currentWidget() == TSD || readOnlyMaster())
        return;
    DeleteChosenRows(tDBG, selectedRows());
    RecordNoShow();
}

void TFStdDev::ASecExecute()
{
    if (!m_picker) {
        RecordShow();
        return;
    }
    SetPickedValue(PickedValue(tDBG));
    m_picker = false;
    m_picked = true;
    m_modalResult = kPickedResult;
    close();
}

bool TFStdDev::SkipWhenCopying(const TField* f, bool firstField)
{
    if (f->isCalculated() || f->isLookup())
        return true;
    if (f->name().compare(QLatin1String("ID"), Qt::CaseInsensitive) == 0)
        return true;
    if (f->name().toUpper().contains(QLatin1String("OTOID")))
        return true;
    if (f->isAutoIncrement())
        return true;
    return firstField && f->name().toUpper().contains(QLatin1String("ID"));
}

void TFStdDev::ACogaltExecute()
{
    if (CopyCurrentRow(tDBG))
        RecordShow();
}

QStringList TFStdDev::mandatoryNames() const
{
    QStringList names;
    for (const QString& raw : m_mandatory.split(QLatin1Char(',')))
        if (!raw.trimmed().isEmpty())
            names << raw.trimmed().toUpper();
    return names;
}

void TFStdDev::ZorunluAlanKontrol()
{
    if (!isVisible() || !tDBG->active())
        return;
    for (const QString& name : mandatoryNames()) {
        TField* f = tDBG->findField(name);
        if (!f)
            continue;
        if (f->isNull() || f->asString().isEmpty())
            throw KjxError(TranslateText(
                f->displayLabel() + QStringLiteral(" Alanı Doldurulması Zorunludur. Lütfen "
                                                   "Kaydetmeden Önce Bu Alanı Doldurunuz"),
                objectName()));
    }
}

void TFStdDev::AKaydetExecute()
{
    ZorunluAlanKontrol();
    if (tDBG->state() != TDDSet::State::Browse && tDBG->active())
        tDBG->post();
    KayitSonrasi();
    if (m_openMode == 1 || m_navigating) {
        SetPickedValue(tDBG->active() && !tDBG->isEmpty() ? tDBG->field(0)->asString() : QString());
        if (!m_navigating) {
            if (m_modal)
                m_modalResult = 1;
            close();
        }
    } else {
        PC->setCurrentWidget(TSG);
    }
}

void TFStdDev::BtnVazgecClick()
{
    // The editor being typed in hands its text over first.
    focusNextChild();
    focusPreviousChild();
    const bool changing =
        tDBG->state() == TDDSet::State::Edit || tDBG->state() == TDDSet::State::Insert;
    if (changing && tDBG->modified()) {
        if (!AskConfirm(
                QStringLiteral("Kaydetmeden Çıkıyorsunuz !") + QLatin1Char('\n') +
                QStringLiteral("Yaptığınız değişiklikler kaydedilmeyecek ! Emin misiniz ?")))
            return;
    }
    if (changing) {
        tDBG->cancel();
        IptalSonrasi();
    }
    if (m_openMode == 1)
        close();
    else
        PC->setCurrentWidget(TSG);
    RecordNoShow();
}

void TFStdDev::KapatExecute()
{
    QWidget* w = PC->currentWidget();
    if (w == TSG)
        close();
    else if (w == TSR)
        BtnVazgecClick();
    else
        ADgeriExecute();
}

void TFStdDev::ADgeriExecute()
{
    if (m_openMode == 2) {
        m_modalResult = 1;
        close();
    } else {
        PC->setCurrentWidget(TSG);
    }
}

void TFStdDev::AFilitreExecute()
{
    if (PC->currentWidget() == TSD) {
        TDBD->requery();
        return;
    }
    m_typedFilter = m_filterRow->texts().isEmpty() ? m_typedFilter : m_filterRow->texts();
    applyTypedFilter();
}

void TFStdDev::ANavigate(int how)
{
    const bool changing =
        tDBG->state() == TDDSet::State::Edit || tDBG->state() == TDDSet::State::Insert;
    if (changing && tDBG->modified()) {
        m_navigating = true;
        try {
            AKaydetExecute();
        } catch (...) {
            m_navigating = false;
            throw;
        }
        m_navigating = false;
    }
    switch (how) {
    case 0:
        tDBG->first();
        break;
    case 1:
        tDBG->prior();
        break;
    case 2:
        tDBG->next();
        break;
    default:
        tDBG->last();
        break;
    }
    refreshCaption();
}

void TFStdDev::AKayitGecmisiExecute()
{
    TDDSet* ds = PC->currentWidget() == TSD ? TDBD : tDBG;
    if (!ds->active() || ds->isEmpty() || ds->fieldCount() == 0)
        throw KjxError(QStringLiteral("Kayıt Yok!"));
    ShowRecordHistory(ds->TableNameFind(), ds->field(0)->asString());
}

QString StandardListSize()
{
    return ReadSetting(QStringLiteral("DataSet"), QStringLiteral("Listelerde Std Kayit Sayisi"),
                       QStringLiteral("1000"));
}

void RegisterStandardForms()
{
    RegisterFormClass(QStringLiteral("TFStdDev"), [] { return new TFStdDev; });
    RegisterFormClass(QStringLiteral("TFFormList"), [] { return new TFFormList; });
    RegisterFormClass(QStringLiteral("TFLog"), [] { return new TFLog; });

    // The translation editors and the machine translation form.
    RegisterTranslationEditors();
    RegisterClassicForms();
}
