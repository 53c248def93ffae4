/*
 * Builds the classic list/record/detail form: a maroon caption strip with log, rights and report
 * tools, then a tab widget with hidden tabs. Its pages are the list (grid DBG over tDBG with
 * filter boxes, quick find and list buttons), the record (Panel3 in a scroll area) and the detail
 * (grid DBD over TDBD). The design file, reached through designFile, supplies column order,
 * captions, widths, page captions, the date filter and the top count. rebuildColumns turns these
 * into m_columns, which drives both the grid's sections and the filter boxes. ListeyiYenile builds
 * the SELECT from the dataset's own filter, the boxes, the tab clause and the extra filter. Every
 * change through either dataset passes the form's rights check.
 */
#include "TFStdAdo.h"

#include "DBControls.h"
#include "FormOpeners.h"
#include "KjxError.h"
#include "LoginState.h"
#include "Logs.h"
#include "Messages.h"
#include "PasswordChecks.h"
#include "PhoneBookShortcut.h"
#include "SchemaUpkeep.h"
#include "SettingsStore.h"
#include "SqlHelpers.h"
#include "SqlLiterals.h"
#include "TDDSet.h"
#include "TDDSetModel.h"
#include "TDataSource.h"
#include "TFSDM.h"
#include "TFStdDev.h"
#include "TField.h"
#include "Translation.h"
#include "UiServices.h"

#include <QApplication>
#include <QCheckBox>
#include <QColor>
#include <QDateEdit>
#include <QFont>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

// The list grid's model: captions from the design file, the classic
// colours (white on maroon, the sort column light blue, lookup columns
// in the lookup colour).
class TClassicGridModel : public TDDSetModel
{
public:
    using TDDSetModel::TDDSetModel;
    // Field name to caption, filled by applyColumns; a field with no entry shows its displayLabel.
    QHash<QString, QString> captions;
    QString sortField;
    // Set on the detail grid: every header is blue and not bold, and no sort column is
    // highlighted.
    bool detail = false;

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        // Vertical headers, and sections with no field, fall back to the base model.
        TField* f = orientation == Qt::Horizontal ? fieldAt(section) : nullptr;
        if (!f)
            return TDDSetModel::headerData(section, orientation, role);
        switch (role) {
        case Qt::DisplayRole:
            return captions.value(f->name(), f->displayLabel());
        case Qt::BackgroundRole:
            if (detail)
                return QColor(Qt::blue);
            // The sort field is compared without case, so a stored "kodu" still highlights KODU.
            if (!sortField.isEmpty() && f->name().compare(sortField, Qt::CaseInsensitive) == 0)
                return QColor(0xFF, 0xFF, 0xBB);
            // A lookup column gets a light yellow background with black text; an ordinary column
            // that is not sorted gets maroon with white text.
            return f->isLookup() ? QColor(0xFF, 0xFF, 0x80) : QColor(0x80, 0x00, 0x00);
        case Qt::ForegroundRole: {
            // The text colour follows the background: black on the light sort and lookup colours,
            // white on maroon or on the detail grid's blue.
            const bool sorted = !detail && f->name().compare(sortField, Qt::CaseInsensitive) == 0;
            return QColor(sorted || f->isLookup() ? Qt::black : Qt::white);
        }
        case Qt::FontRole: {
            QFont font;
            font.setBold(!detail);
            return font;
        }
        case Qt::TextAlignmentRole:
            // Numeric headers are right-aligned; every other alignment comes from the base model.
            if (f->isNumeric())
                return int(Qt::AlignRight | Qt::AlignVCenter);
            break;
        default:
            break;
        }
        return TDDSetModel::headerData(section, orientation, role);
    }

    // captions, sortField and detail are plain members with no signals, so whoever changes them
    // calls this to repaint the headers.
    void refreshHeader() { emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1); }
};

std::function<void(TFStdAdo&)> TFStdAdo::currencyCalculatorHook;
std::function<void(TFStdAdo&, TFStdAdo::Output, TDDSet*)> TFStdAdo::outputHook;

namespace {

SqlEngine currentEngine()
{
    // Without FSDM, SQL text is built for SQLite.
    return FSDM ? FSDM->DB->engine() : SqlEngine::SQLite;
}

bool editing(const TDDSet* ds)
{
    // A null dataset counts as not editing.
    return ds && (ds->state() == TDDSet::State::Edit || ds->state() == TDDSet::State::Insert);
}

// HESAPKODU is listed, sorted and compared as KODU.
QString comparedName(const QString& field)
{
    // "hesapkodu" becomes "KODU"; any other name comes back unchanged, case included.
    return field.compare(QLatin1String("HESAPKODU"), Qt::CaseInsensitive) == 0
               ? QStringLiteral("KODU")
               : field;
}

} // namespace

TFStdAdo::TFStdAdo(QWidget* parent) : TFormML(parent)
{
    setObjectName(QStringLiteral("FStdAdo"));
    setWindowTitle(QStringLiteral("Klasik Form"));
    setWindowFlags(Qt::Window | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
    resize(900, 600);
    build();
    InstallPhoneBookShortcut(this);
}

TFStdAdo::~TFStdAdo()
{
    // The grid's headers still change while the dialog hides its children
    // on the way out; the boxes they would move are gone by then.
    DBG->horizontalHeader()->disconnect(this);
    DBG->verticalHeader()->disconnect(this);
    DBG->horizontalScrollBar()->disconnect(this);
}

// The list dataset is what the base class gets when it asks for the form's main dataset.
QObject* TFStdAdo::mainDataSetObject() const
{
    return tDBG;
}

QPushButton* TFStdAdo::button(const QString& name) const
{
    return findChild<QPushButton*>(name);
}

QAction* TFStdAdo::popupItem(const QString& text) const
{
    // The action's text must match exactly, & mnemonic included. The first match wins, and the
    // result is null when nothing matches.
    for (QAction* a : PupM->actions())
        if (a->text() == text)
            return a;
    return nullptr;
}

QString TFStdAdo::designName() const
{
    // A form opened as "FGeneric" keeps its design under its window title, so each generic form
    // has its own file.
    return objectName() == QLatin1String("FGeneric") ? windowTitle() : objectName();
}

TFormDesignFile& TFStdAdo::designFile()
{
    // The file is made on first use with the design name at that moment; a later change of the
    // title or object name does not rename it.
    if (!m_design)
        m_design = std::make_unique<TFormDesignFile>(designName());
    return *m_design;
}

QPushButton* TFStdAdo::addButton(QLayout* row, const char* name, const QString& caption,
                                 std::function<void()> handler)
{
    auto* b = new QPushButton(caption, this);
    b->setObjectName(QString::fromLatin1(name));
    b->setAutoDefault(false);
    // The handler is captured by value, and the button states are refreshed after every click,
    // once guarded returns.
    connect(b, &QPushButton::clicked, this, [this, handler] {
        guarded(handler);
        updateButtons();
    });
    row->addWidget(b);
    return b;
}

void TFStdAdo::click(const QString& buttonName)
{
    QPushButton* b = button(buttonName);
    // A missing button throws rather than doing nothing, so a caller that names one wrongly is
    // told so.
    if (!b)
        throw KjxError(QStringLiteral("Button not found: ") + buttonName);
    b->click();
}

void TFStdAdo::build()
{
    tDBG = new TDDSet(this);
    tDBG->setObjectName(QStringLiteral("tDBG"));
    dsDBG = new TDataSource(tDBG, this);
    dsDBG->setObjectName(QStringLiteral("dsDBG"));
    TDBD = new TDDSet(this);
    TDBD->setObjectName(QStringLiteral("TDBD"));
    dsDBD = new TDataSource(TDBD, this);
    dsDBD->setObjectName(QStringLiteral("dsDBD"));
    // The user's rights on the form rule every change made through it.
    for (TDDSet* ds : {tDBG, TDBD})
        ds->setUpdateGuard([this](TDDSet::UpdateKind kind) -> QString {
            const ActionRights& r = rights();
            // An empty string allows the change and a message refuses it. An insert needs add or
            // copy, a delete needs remove, and any other kind needs edit.
            const bool ok = kind == TDDSet::ukInsert   ? r.add || r.copy
                            : kind == TDDSet::ukDelete ? r.remove
                                                       : r.edit;
            return ok ? QString()
                      : QLatin1Char('"') + windowTitle() + QLatin1Char('"') +
                            TranslateText(QStringLiteral(" formunda bu işlem için yetkiniz yok."));
        });

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    // The style is scoped to the object name, so the tool buttons inside do not take the maroon
    // background.
    Panel1->setStyleSheet(QStringLiteral("#Panel1 { background: #800000; }"));
    auto* p1 = new QHBoxLayout(Panel1);
    p1->setContentsMargins(8, 4, 8, 4);
    LCaption = new QLabel(Panel1);
    LCaption->setObjectName(QStringLiteral("LCaption"));
    LCaption->setStyleSheet(QStringLiteral("color: white; font-weight: bold; font-size: 14px;"));
    p1->addWidget(LCaption, 1);
    auto tool = [this, p1](const char* name, const QString& tip, std::function<void()> h) {
        auto* b = new QToolButton(Panel1);
        b->setObjectName(QString::fromLatin1(name));
        b->setText(tip);
        b->setToolTip(tip);
        connect(b, &QToolButton::clicked, this, [h] { guarded(h); });
        p1->addWidget(b);
        return b;
    };
    LogImage = tool("LogImage", QStringLiteral("Log"), [this] { ShowRecordLog(); });
    GuvenlikImage = tool("GuvenlikImage", QStringLiteral("Yetki"), [this] { OpenRightsEditor(); });
    RapImg = tool("RapImg", QStringLiteral("Rapor"), [this] { ReportDesign(); });
    root->addWidget(Panel1);

    PC = new QTabWidget(this);
    PC->setObjectName(QStringLiteral("PC"));
    // With the tab bar hidden, pages change only from code, such as BtnDetay; each change runs
    // PCChange.
    PC->tabBar()->hide();
    PC->setDocumentMode(true);
    PC->addTab(buildListPage(), QStringLiteral("Liste"));
    PC->addTab(buildRecordPage(), QStringLiteral("Kayit"));
    PC->addTab(buildDetailPage(), QStringLiteral("Detay"));
    connect(PC, &QTabWidget::currentChanged, this, [this] { guarded([this] { PCChange(); }); });
    root->addWidget(PC, 1);
    buildPopup();

    // Row insertions and removals update the counter; state changes refresh the buttons.
    connect(tDBG, &TDDSet::stateChanged, this, [this] { updateButtons(); });
    connect(tDBG, &TDDSet::rowRemoved, this, [this] { RecordNoShow(); });
    connect(tDBG, &TDDSet::rowInserted, this, [this] { RecordNoShow(); });
}

QWidget* TFStdAdo::buildListPage()
{
    TSG = new QWidget;
    TSG->setObjectName(QStringLiteral("TSG"));
    auto* l = new QVBoxLayout(TSG);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(0);
    TabG = new QTabBar(TSG);
    TabG->setObjectName(QStringLiteral("TabG"));
    TabG->hide();
    connect(TabG, &QTabBar::tabBarClicked, this, [this](int i) {
        // tabBarClicked reports -1 for a click beside the tabs.
        if (i < 0)
            return;
        guarded([&] {
            // The clicked tab's clause replaces the previous tab's clause; the two are not
            // combined.
            m_tabClause = TFStdDev::GroupTabClause(TabG->tabText(i), m_tabField, currentEngine());
            ListeyiYenile();
        });
    });
    l->addWidget(TabG);
    PFilter = new QWidget(TSG);
    PFilter->setObjectName(QStringLiteral("PFilter"));
    // The strip is as tall as one box; placeFilterBoxes positions the boxes inside it over their
    // columns.
    PFilter->setFixedHeight(22);
    l->addWidget(PFilter);
    DBG = new QTableView(TSG);
    DBG->setObjectName(QStringLiteral("DBG"));
    DBG->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBG->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // The list is never edited in place; a double click opens the record or, when picking, selects
    // it.
    DBG->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBG->verticalHeader()->setDefaultSectionSize(DBG->fontMetrics().height() + 6);
    m_listModel = new TClassicGridModel(tDBG, this);
    DBG->setModel(m_listModel);
    // The grid uses the model's own selection model in place of the one setModel made.
    DBG->setSelectionModel(m_listModel->selectionModel());
    QHeaderView* h = DBG->horizontalHeader();
    h->setSectionsClickable(true);
    // Every header change that can move a column places the boxes again, so each box stays over
    // its column.
    connect(h, &QHeaderView::sectionResized, this, [this] { placeFilterBoxes(); });
    connect(h, &QHeaderView::sectionMoved, this, [this] { placeFilterBoxes(); });
    // The row indicator column appears with the first rows: the boxes move
    // with it.
    connect(DBG->verticalHeader(), &QHeaderView::geometriesChanged, this,
            [this] { placeFilterBoxes(); });
    connect(h, &QHeaderView::geometriesChanged, this, [this] { placeFilterBoxes(); });
    connect(DBG->horizontalScrollBar(), &QScrollBar::valueChanged, this,
            [this] { placeFilterBoxes(); });
    connect(h, &QHeaderView::sectionClicked, this, [this](int section) {
        if (TField* f = m_listModel->fieldAt(section))
            guarded([&] { toggleSortColumn(f->name()); });
    });
    connect(DBG, &QAbstractItemView::doubleClicked, this,
            [this] { guarded([this] { m_picker ? SelectRecord() : EditRecord(); }); });
    connect(tDBG, &TDDSet::rowsReset, this, [this] {
        // The grid's columns follow the dataset's fields at every opening.
        if (!m_columns.isEmpty())
            applyColumns(DBG, m_columns, true);
    });
    l->addWidget(DBG, 1);

    auto* find = new QHBoxLayout;
    find->setContentsMargins(4, 2, 4, 2);
    LBul = new QLabel(TSG);
    LBul->setObjectName(QStringLiteral("LBul"));
    LBul->hide();
    EAra = new QLineEdit(TSG);
    EAra->setObjectName(QStringLiteral("EAra"));
    EAra->setMaximumWidth(200);
    // The event filter takes Enter and the navigation keys typed into EAra.
    EAra->installEventFilter(this);
    // textEdited fires only for typing, not for setText, so filling the box from code does not
    // start a search.
    connect(EAra, &QLineEdit::textEdited, this, [this] { afterFindTyped(); });
    BBul = new QPushButton(QStringLiteral("&Bul  "), TSG);
    BBul->setObjectName(QStringLiteral("BBul"));
    BBul->setAutoDefault(false);
    connect(BBul, &QPushButton::clicked, this,
            [this] { guarded([this] { quickFind(EAra->text()); }); });
    LCount = new QLabel(TSG);
    LCount->setObjectName(QStringLiteral("LCount"));
    EkFilitre = new QLabel(TSG);
    EkFilitre->setObjectName(QStringLiteral("EkFilitre"));
    EkFilitre->setStyleSheet(QStringLiteral("color: #800000;"));
    EkFilitre->hide();
    SBEkFilitre = new QToolButton(TSG);
    SBEkFilitre->setObjectName(QStringLiteral("SBEkFilitre"));
    SBEkFilitre->setText(QStringLiteral("Ek Filitre"));
    connect(SBEkFilitre, &QToolButton::clicked, this,
            [this] { guarded([this] { ExtraFilterClick(); }); });
    cbTarihFiltreVar = new QCheckBox(QStringLiteral("Tarih Filitresi"), TSG);
    cbTarihFiltreVar->setObjectName(QStringLiteral("cbTarihFiltreVar"));
    cbTarihFiltreVar->hide();
    connect(cbTarihFiltreVar, &QCheckBox::toggled, this,
            [this](bool on) { guarded([&] { DateFilterToggled(on); }); });
    find->addWidget(LBul);
    find->addWidget(EAra);
    find->addWidget(BBul);
    find->addSpacing(12);
    find->addWidget(LCount);
    find->addStretch();
    find->addWidget(EkFilitre);
    find->addWidget(SBEkFilitre);
    find->addWidget(cbTarihFiltreVar);
    l->addLayout(find);

    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(4, 2, 4, 4);
    addButton(buttons, "NewRec", QStringLiteral("&Ekle"), [this] { AddRecord(); });
    addButton(buttons, "EditRec", QStringLiteral("&Yenile"), [this] { EditRecord(); });
    addButton(buttons, "DeleteRec", QStringLiteral(" &Sil"), [this] { DeleteRecord(); });
    addButton(buttons, "SelectRec", QStringLiteral(" Se&ç"), [this] { SelectRecord(); });
    addButton(buttons, "CloneRec", QStringLiteral("Ç&oğalt"), [this] { CloneRecord(); });
    addButton(buttons, "BtnDetay", QStringLiteral("&Detay"), [this] {
        if (PC->indexOf(TSD) >= 0)
            PC->setCurrentWidget(TSD);
    });
    addButton(buttons, "btnFilitrele", QStringLiteral("&Filtrele"), [this] { ListeyiYenile(); });
    addButton(buttons, "Report", QStringLiteral("&Listele"), [this] { ListOutput(); });
    addButton(buttons, "BtnYTLCevir", QStringLiteral("TL-YTL"), [this] { CurrencyCalculator(); });
    buttons->addStretch();
    // On this page "BtnPost" closes the form by rejecting it.
    addButton(buttons, "BtnPost", QStringLiteral("Kapa&t"), [this] { reject(); });
    l->addLayout(buttons);
    return TSG;
}

QWidget* TFStdAdo::buildRecordPage()
{
    TSR = new QWidget;
    TSR->setObjectName(QStringLiteral("TSR"));
    auto* l = new QVBoxLayout(TSR);
    l->setContentsMargins(0, 0, 0, 0);
    SCB = new QScrollArea(TSR);
    SCB->setObjectName(QStringLiteral("SCB"));
    SCB->setWidgetResizable(false);
    Panel3 = new QWidget;
    Panel3->setObjectName(QStringLiteral("Panel3"));
    Panel3->resize(780, 420);
    RDBD = new QTableView(Panel3);
    RDBD->setObjectName(QStringLiteral("RDBD"));
    RDBD->hide();
    // Hidden widgets that exist by name only: a name starting with L makes a label, one starting
    // with P a plain widget, any other a line edit, so "EnabledEditOrnek" becomes a QLineEdit.
    for (const char* name : {"PAltToplam", "LOrnek", "EnabledEditOrnek", "DisabledEditOrnek"}) {
        QWidget* w = QLatin1String(name).startsWith(QLatin1Char('L')) ? new QLabel(Panel3)
                     : QLatin1String(name).startsWith(QLatin1Char('P'))
                         ? new QWidget(Panel3)
                         : static_cast<QWidget*>(new QLineEdit(Panel3));
        w->setObjectName(QString::fromLatin1(name));
        w->hide();
    }
    SCB->setWidget(Panel3);
    l->addWidget(SCB, 1);
    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(4, 2, 4, 4);
    addButton(buttons, "BtnKaydet", QStringLiteral("&Kaydet"), [this] { AKaydetExecute(); });
    addButton(buttons, "BtnVazgec", QStringLiteral("&Vazgeç"), [this] { BtnVazgecClick(); });
    addButton(buttons, "BitBtn10", QStringLiteral("Kaydet ve &Yeni"), [this] {
        // The mode is read before saving; in mode 1 no new record follows the save.
        const int mode = m_openMode;
        AKaydetExecute();
        if (mode != 1)
            AddRecord();
    });
    addButton(buttons, "KYaz", QStringLiteral("Kaydet ve Ya&zdır"), [this] {
        // The save runs in mode 0 and the old mode is restored whether saving throws or not. Only
        // after a successful save is the record of tDBG printed.
        const int mode = m_openMode;
        m_openMode = 0;
        try {
            AKaydetExecute();
        } catch (...) {
            m_openMode = mode;
            throw;
        }
        m_openMode = mode;
        RunOutput(Output::Record, tDBG);
    });
    addButton(buttons, "BitBtn22", QStringLiteral("Satır &Sil  "), [this] { DeleteRecordLine(); });
    buttons->addStretch();
    l->addLayout(buttons);
    return TSR;
}

QWidget* TFStdAdo::buildDetailPage()
{
    TSD = new QWidget;
    TSD->setObjectName(QStringLiteral("TSD"));
    auto* l = new QVBoxLayout(TSD);
    l->setContentsMargins(0, 0, 0, 0);
    DBD = new QTableView(TSD);
    DBD->setObjectName(QStringLiteral("DBD"));
    DBD->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBD->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_detailModel = new TClassicGridModel(TDBD, this);
    m_detailModel->detail = true;
    DBD->setModel(m_detailModel);
    DBD->setSelectionModel(m_detailModel->selectionModel());
    l->addWidget(DBD, 1);
    LBakiye = new QLabel(TSD);
    LBakiye->setObjectName(QStringLiteral("LBakiye"));
    l->addWidget(LBakiye);
    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(4, 2, 4, 4);
    // Each detail button passes its action word to DetailAction. The captions are read with
    // fromUtf8, so letters such as ç and ğ come out right.
    const struct
    {
        const char* name;
        const char* caption;
        const char* what;
    } detailButtons[] = {
        {"BtnAdd", "&Ekle", "add"},        {"BitBtn3", "&Yenile", "edit"},
        {"BitBtn4", "&Sil", "delete"},     {"BitBtn6", "Ç&oğalt", "clone"},
        {"BitBtn7", "Ya&zdır", "print"},   {"BitBtn8", "&Excel", "excel"},
        {"BitBtn9", "&Tazele", "refresh"}, {"BitBtn1", "&Kapat", "back"},
    };
    for (const auto& b : detailButtons) {
        const QString what = QString::fromLatin1(b.what);
        addButton(buttons, b.name, QString::fromUtf8(b.caption),
                  [this, what] { DetailAction(what); });
    }
    buttons->addStretch();
    l->addLayout(buttons);
    return TSD;
}

// --- show --------------------------------------------------------------------

void TFStdAdo::showEvent(QShowEvent* event)
{
    TFormML::showEvent(event);
    // Only the first show does the setup; later shows go to the base class alone.
    if (m_shownOnce)
        return;
    m_shownOnce = true;
    guarded([this] { firstShow(); });
    // The title is replaced after firstShow, since reading the design takes the page captions from
    // the title.
    if (!InterfaceIsTurkish())
        setWindowTitle(QStringLiteral("ORVANIX"));
}

void TFStdAdo::readDesign()
{
    TFormDesignFile& file = designFile();
    // An existing but unreadable file is set aside and the user is warned, with the path of the
    // old copy added when keepAside gave one. Reading then goes on with defaults.
    if (file.exists() && !file.readable()) {
        const QString aside = file.keepAside();
        ShowWarning(QStringLiteral("Form tasarım dosyası okunamadı, yeniden yapılacak : ") +
                    file.path() +
                    (aside.isEmpty() ? QString() : QStringLiteral(" (eskisi : ") + aside + ')'));
    }
    using namespace DesignSections;
    // Only "1", after trimming, counts as on; a missing key reads as "0".
    auto isOne = [&](const char* key) {
        return file.value(Genel, QString::fromUtf8(key), QStringLiteral("0")).trimmed() ==
               QLatin1String("1");
    };
    m_dateFilter = isOne("Tarih Filitresi Aktif");
    m_dateField =
        file.value(Genel, QStringLiteral("Tablodaki Tarih Alaninin Adi"), QStringLiteral("TARIH"))
            .trimmed();
    m_dateHoldsTime = isOne("Tablodaki Tarih Filtresi Alanı Saat Bilgisi İçeriyor");
    m_listReadOnly = isOne("Listeden Bilgi Girilemesin");
    m_detailReadOnly = isOne("Detay Listeden Bilgi Girilemesin");
    const QString caption = windowTitle();
    m_listCaption = file.value(Baslik, QStringLiteral("Liste Başlığı"), caption);
    m_recordCaption = file.value(Baslik, QStringLiteral("Kart Başlığı"), caption);
    m_detailCaption = file.value(Baslik, QStringLiteral("Detay Başlığı"), caption);
    // "2" maximizes the window; any other value leaves its size as it is.
    if (file.value(Gorunum, QStringLiteral("Ilk Form Buyuklugu (1:Normal,2:Max)"),
                   QStringLiteral("1"))
            .trimmed() == QLatin1String("2"))
        setWindowState(windowState() | Qt::WindowMaximized);
    // Only a whole number above 0 goes into the statement as its top count.
    bool ok = false;
    // "500" gives "500"; "0", "-3", "abc" or an empty value give an empty count, so no top count
    // is used.
    const int top = file.value(Max, QStringLiteral("Açılırken Max Kayıt"), StandardListSize())
                        .trimmed()
                        .toInt(&ok);
    m_topCount = ok && top > 0 ? QString::number(top) : QString();
    m_tabField = file.peek(TabAyarlari, QStringLiteral("Tab de kullanilacak Alan")).trimmed();
}

QList<DesignColumn> TFStdAdo::designedColumns() const
{
    QList<DesignColumn> out;
    for (TField* f : tDBG->fields())
        if (f->visible() && !f->isBlob())
            out << DesignColumn{f->name(), f->displayLabel(), qMax(64, qMin(200, f->size() * 7))};
    return out;
}

QList<DesignColumn> TFStdAdo::designedDetailColumns() const
{
    QList<DesignColumn> out;
    for (TField* f : TDBD->fields())
        if (f->visible() && !f->isBlob())
            out << DesignColumn{f->name(), f->displayLabel(), 80};
    return out;
}

void TFStdAdo::ensureDesignColumns()
{
    using namespace DesignSections;
    TFormDesignFile& file = designFile();
    // The file is written only when the dataset is open and has no Alanlar entries yet, so a
    // stored column design is never replaced.
    if (!tDBG->active() || !file.keys(Alanlar).isEmpty())
        return;
    file.setColumns(Alanlar, designedColumns());
    // Required fields are added only when that section is also empty; auto-increment fields are
    // skipped.
    if (file.keys(ZorunluAlanlar).isEmpty())
        for (TField* f : tDBG->fields())
            if (f->required() && !f->isAutoIncrement())
                file.setValue(ZorunluAlanlar, f->name(), f->displayLabel());
}

void TFStdAdo::rebuildColumns()
{
    m_columns.clear();
    // A shared design file may name fields of another form's table: those
    // entries are passed over.
    for (const DesignColumn& c : designFile().columns(DesignSections::Alanlar))
        if (tDBG->findField(c.field))
            m_columns << c;
    // When no entry matches a field of the dataset, the list falls back to the dataset's visible
    // non-blob fields.
    if (m_columns.isEmpty())
        m_columns = designedColumns();
    applyColumns(DBG, m_columns, true);
    rebuildFilterBoxes();
    // The first column becomes the quick-find field, and its caption goes on the find button.
    const QString first = m_columns.isEmpty() ? QString() : m_columns.first().field;
    LBul->setText(first);
    BBul->setText(findCaption());
}

void TFStdAdo::applyColumns(QTableView* view, const QList<DesignColumn>& columns, bool list)
{
    // Both grids are built with a TClassicGridModel, which is what this cast expects.
    auto* model = static_cast<TClassicGridModel*>(view->model());
    QHeaderView* h = view->horizontalHeader();
    model->captions.clear();
    for (const DesignColumn& c : columns) {
        // The caption is stored under the field's own name when the model finds the field, because
        // headerData looks it up by f->name().
        TField* f = model->fieldAt(model->columnOf(c.field));
        model->captions.insert(f ? f->name() : c.field, c.caption);
    }
    // Logical sections in the order of the file, the others hidden.
    QStringList order;
    for (const DesignColumn& c : columns)
        if (model->columnOf(c.field) >= 0)
            order << c.field;
    // Every section is hidden first, so fields that the file does not list stay hidden.
    for (int logical = 0; logical < model->columnCount(); ++logical)
        h->setSectionHidden(logical, true);
    for (int visual = 0; visual < order.size(); ++visual) {
        const int logical = model->columnOf(order[visual]);
        // Moving each field to slot `visual` in turn leaves the listed fields first, in file
        // order. With order [B, A], A logical 0 and B logical 1, B moves to slot 0 and A then sits
        // at slot 1.
        h->moveSection(h->visualIndex(logical), visual);
        h->setSectionHidden(logical, false);
        // Widths are matched without case; a field listed twice takes its last width.
        for (const DesignColumn& c : columns)
            if (c.field.compare(order[visual], Qt::CaseInsensitive) == 0)
                view->setColumnWidth(logical, c.width);
    }
    // Only the list grid gets the sort highlight and the filter boxes.
    if (list)
        model->sortField = m_sortField;
    model->refreshHeader();
    if (list)
        placeFilterBoxes();
}

QStringList TFStdAdo::listedFields() const
{
    QStringList out;
    QHeaderView* h = DBG->horizontalHeader();
    // Sections are walked in visual order and hidden ones are skipped, so the result follows
    // columns the user has dragged.
    for (int visual = 0; visual < h->count(); ++visual) {
        const int logical = h->logicalIndex(visual);
        if (!h->isSectionHidden(logical))
            if (TField* f = m_listModel->fieldAt(logical))
                out << f->name();
    }
    return out;
}

QString TFStdAdo::columnCaption(const QString& field) const
{
    const int c = m_listModel->columnOf(field);
    // The caption is read from the header, so design captions are included; an unknown field gives
    // an empty string.
    return c < 0 ? QString()
                 : m_listModel->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
}

int TFStdAdo::columnWidth(const QString& field) const
{
    const int c = m_listModel->columnOf(field);
    // An unknown field gives width 0.
    return c < 0 ? 0 : DBG->columnWidth(c);
}

QList<DesignColumn> TFStdAdo::shownColumns() const
{
    QList<DesignColumn> out;
    for (const QString& f : listedFields())
        out << DesignColumn{f, columnCaption(f), columnWidth(f)};
    return out;
}

// --- filter boxes ------------------------------------------------------------

void TFStdAdo::rebuildFilterBoxes()
{
    // Text typed in the old boxes is kept by field name and put back into the new boxes, so
    // rebuilding keeps the filters.
    QHash<QString, QString> texts;
    for (auto it = m_filterBoxes.cbegin(); it != m_filterBoxes.cend(); ++it)
        texts.insert(it.key(), it.value()->text());
    qDeleteAll(m_filterBoxes);
    m_filterBoxes.clear();
    m_filterColumns.clear();
    for (const DesignColumn& c : m_columns) {
        TField* f = tDBG->findField(c.field);
        if (!f)
            continue;
        auto* e = new QLineEdit(PFilter);
        e->setObjectName(f->name());
        e->setFrame(false);
        e->setFixedHeight(22);
        // A calculated field gets a disabled grey box, except HESAPKODU, which is filtered as
        // KODU.
        const bool usable = !f->isCalculated() || comparedName(f->name()) != f->name();
        e->setEnabled(usable);
        e->setStyleSheet(usable ? QStringLiteral("background: #FCFDC8;")
                                : QStringLiteral("background: palette(button);"));
        e->setToolTip(QStringLiteral("Aramak istediğiniz bilgiyi yazarak Enter a basınız. ") +
                      f->name());
        e->setText(texts.value(f->name()));
        e->setProperty("kjxLabel", f->displayLabel());
        // Marked only on the MADI1 box, and only when MADI2 exists; columnCondition may then
        // search both names.
        e->setProperty("kjxNameBox",
                       f->name().compare(QLatin1String("MADI1"), Qt::CaseInsensitive) == 0 &&
                           tDBG->findField(QStringLiteral("MADI2")));
        m_filterColumns.insert(e, filterColumnOf(f));
        connect(e, &QLineEdit::returnPressed, this,
                [this] { guarded([this] { ListeyiYenile(); }); });
        e->show();
        // Keys are upper case, and filterBox upper-cases its argument too, so the field's case
        // does not matter.
        m_filterBoxes.insert(f->name().toUpper(), e);
    }
    placeFilterBoxes();
}

void TFStdAdo::placeFilterBoxes()
{
    QHeaderView* h = DBG->horizontalHeader();
    // Section positions are relative to the viewport, so the frame and the visible row header are
    // added to reach PFilter's coordinates.
    const int offset = DBG->frameWidth() +
                       (DBG->verticalHeader()->isVisible() ? DBG->verticalHeader()->width() : 0);
    for (auto it = m_filterBoxes.cbegin(); it != m_filterBoxes.cend(); ++it) {
        const int logical = m_listModel->columnOf(it.value()->objectName());
        // A box whose column is missing or hidden is hidden with it.
        if (logical < 0 || h->isSectionHidden(logical)) {
            it.value()->hide();
            continue;
        }
        // Each box is one pixel wider than its section, so neighbouring boxes overlap and leave no
        // gap.
        it.value()->setGeometry(offset + h->sectionViewportPosition(logical), 0,
                                h->sectionSize(logical) + 1, 22);
        it.value()->show();
    }
    // A date picker, when one exists, is kept over the date field's box.
    if (m_datePicker)
        if (QLineEdit* box = filterBox(m_dateField))
            m_datePicker->setGeometry(box->geometry());
}

QLineEdit* TFStdAdo::filterBox(const QString& field) const
{
    return m_filterBoxes.value(field.toUpper());
}

void TFStdAdo::setFilterText(const QString& field, const QString& text)
{
    QLineEdit* box = filterBox(field);
    if (!box)
        throw KjxError(QStringLiteral("Filtre kutusu yok: ") + field);
    box->setText(text);
}

ClassicFilterColumn TFStdAdo::filterColumnOf(TField* f) const
{
    ClassicFilterColumn c;
    // A lookup is compared by its result field and always as text, with the key fields and lookup
    // table copied so the condition can go through the lookup table.
    c.name = comparedName(f->isLookup() ? f->lookupResultField() : f->name());
    if (f->isLookup()) {
        c.keyFields = f->keyFields();
        c.lookupTable = f->lookupTable();
        c.lookupKeyFields = f->lookupKeyFields();
        c.kind = ClassicFilterColumn::Text;
        return c;
    }
    // The order matters: dates first, then boolean and integer fields as whole numbers, other
    // numbers as decimals, and the rest as text.
    if (f->isDateTime())
        c.kind = ClassicFilterColumn::Date;
    else if (f->isBoolean() || f->isInteger())
        c.kind = ClassicFilterColumn::Whole;
    else if (f->isNumeric())
        c.kind = ClassicFilterColumn::Decimal;
    else
        c.kind = ClassicFilterColumn::Text;
    // Only the configured date field is compared by day, and only when the date filter is on and
    // that field holds a time.
    c.dayOnly =
        m_dateFilter && m_dateHoldsTime && f->name().compare(m_dateField, Qt::CaseInsensitive) == 0;
    return c;
}

QString TFStdAdo::columnCondition(QLineEdit* box)
{
    // What the box compares was taken from its field when it was made: a
    // list whose last opening failed still knows how to filter.
    if (box->property("kjxNameBox").toBool() &&
        ReadSetting(QStringLiteral("Zuredu"),
                    QStringLiteral("Listede Isim Ararken 1. ve 2. Kisi de Birlikte Ara"),
                    QStringLiteral("1")) == QLatin1String("1"))
        return ClassicNameCondition(box->text());
    ClassicFilterProblem problem = ClassicFilterProblem::None;
    const QString condition =
        ClassicColumnCondition(m_filterColumns.value(box), box->text(), currentEngine(), &problem);
    // An unreadable date is warned about with the field's label, and whatever condition came back
    // is still used.
    if (problem == ClassicFilterProblem::UnreadableDate)
        ShowWarning(box->property("kjxLabel").toString() + QStringLiteral(" : ") +
                    QStringLiteral("Tarihi Lütfen Tam Giriniz !"));
    return condition;
}

// --- requery -------------------------------------------------------------------

void TFStdAdo::ListeyiYenile()
{
    // In mode 0 an unsaved edit on the list is posted before the list is reopened; a failure is
    // rethrown with a prefix and the list stays as it was.
    if (m_openMode == 0 && editing(tDBG)) {
        try {
            tDBG->post();
        } catch (const KjxError& e) {
            throw KjxError(QStringLiteral("Kayıt yapılamadı : ") + e.text());
        }
    }
    QStringList conditions;
    for (const DesignColumn& c : m_columns) {
        QLineEdit* box = filterBox(c.field);
        // Blank boxes are skipped, and boxes that produce no condition are dropped.
        if (!box || box->text().trimmed().isEmpty())
            continue;
        const QString condition = columnCondition(box);
        if (!condition.isEmpty())
            conditions << condition;
    }
    const QString columns = conditions.join(QStringLiteral(" AND "));
    QString where = SqlAndConditions(tDBG->eFilter(), columns);
    where = SqlAndConditions(where, m_tabClause);
    if (!m_extraFilter.isEmpty())
        where = SqlAndConditions(where, QLatin1Char('(') + m_extraFilter + QLatin1Char(')'));
    m_whereText = where;
    ClassicSelect select;
    select.distinct = tDBG->eDistinct();
    // The top count applies only when no box filters: with a count of "500" and no boxes the list
    // is cut at 500 rows, while any typed filter lists every match.
    select.top = columns.isEmpty() ? m_topCount : QString();
    select.columns = tDBG->eColumns();
    select.table = tDBG->eTableName();
    select.where = where;
    select.sortField = comparedName(m_sortField);
    select.order = tDBG->eOrder();
    m_statement = select.text();
    // The dataset keeps the top count, so RecordNoShow can tell that a list was cut short.
    tDBG->setETop(select.top);
    ShowStatusText(m_statement, 0);
    // The set is reopened only when the statement changed or the set is closed; the same statement
    // keeps the open rows and the current position.
    if (m_statement != tDBG->commandText() || !tDBG->active()) {
        tDBG->close();
        tDBG->setCommandText(m_statement);
        // The statement carries the extra filter an operator typed: it may
        // only read.
        tDBG->setOnlyReads(true);
        tDBG->open();
    }
    RecordNoShow();
}

void TFStdAdo::toggleSortColumn(const QString& field)
{
    TField* f = tDBG->findField(field);
    const bool hesap = field.compare(QLatin1String("HESAPKODU"), Qt::CaseInsensitive) == 0;
    // An unknown field is ignored; lookup and calculated fields cannot be sorted, except
    // HESAPKODU.
    if (!f || (!hesap && (f->isLookup() || f->isCalculated())))
        return;
    // A click on the sorted column clears the sort, and a click on any other column sorts by it.
    m_sortField = m_sortField.compare(f->name(), Qt::CaseInsensitive) == 0 ? QString() : f->name();
    m_listModel->sortField = m_sortField;
    m_listModel->refreshHeader();
    ListeyiYenile();
}

void TFStdAdo::setExtraFilter(const QString& condition)
{
    // The label shows the trimmed condition and is hidden when the condition is empty; the list is
    // then requeried.
    m_extraFilter = condition.trimmed();
    EkFilitre->setText(m_extraFilter);
    EkFilitre->setVisible(!m_extraFilter.isEmpty());
    ListeyiYenile();
}

void TFStdAdo::ExtraFilterClick()
{
    // Cancelling either the password or the input keeps the current filter.
    if (!AskOperationPassword(QStringLiteral("Ek Filitre Şifresi")))
        return;
    QString value = m_extraFilter;
    if (!UiServices::instance().inputQuery(QStringLiteral("Ek Filitreyi Giriniz"),
                                           QStringLiteral("Ek Filitre"), value))
        return;
    // Values are compared after trimming, so changing only the spaces does not requery.
    if (value.trimmed() != m_extraFilter)
        setExtraFilter(value);
}

// --- counter and quick find ----------------------------------------------------

QString TFStdAdo::counterText() const
{
    return LCount->text();
}

void TFStdAdo::RecordNoShow()
{
    if (!tDBG->active()) {
        LCount->clear();
        return;
    }
    const int count = tDBG->recordCount();
    const QString n = QString::number(count);
    // With a top count of "500", exactly 500 rows show the first-rows hint; 499 rows show the
    // total.
    if (!tDBG->eTop().isEmpty() && tDBG->eTop() == n)
        LCount->setText(QStringLiteral("İlk ") + n +
                        QStringLiteral(" Kayıt ... Hepsi İçin % İle Filitreleyiniz... "));
    else if (InterfaceIsTurkish())
        LCount->setText(QStringLiteral("Toplam : ") + n + QStringLiteral(" Kayıt"));
    else
        LCount->setText(QStringLiteral("Total : ") + n + QStringLiteral(" Records"));
}

QString TFStdAdo::findField() const
{
    return LBul->text();
}

QString TFStdAdo::findCaption() const
{
    const QString caption = m_columns.isEmpty() ? QString() : m_columns.first().caption;
    return (InterfaceIsTurkish() ? QStringLiteral("&Bul  ") : QStringLiteral("&Find ")) + caption;
}

bool TFStdAdo::quickFind(const QString& text)
{
    // The field is the one named in LBul, that is, the first list column. An empty text or a
    // closed set gives false.
    TField* f = tDBG->findField(findField());
    if (!f || !tDBG->active() || text.isEmpty())
        return false;
    if (f->isDateTime()) {
        const QString t = text.trimmed();
        // A date must be 10 characters that parse, or 5 characters that form a valid day and month
        // in the year 2000, which is a leap year, so "29.02" passes.
        const bool whole = t.size() == 10 && ParseDateText(t).isValid();
        const bool dayMonth =
            t.size() == 5 &&
            QDate::fromString(t + QStringLiteral(".2000"), QStringLiteral("dd.MM.yyyy")).isValid();
        if (!whole && !dayMonth)
            throw KjxError(QStringLiteral("Tarihi Lütfen Tam Giriniz !"));
    }
    const bool found =
        tDBG->locate(f->name(), text, TDDSet::loCaseInsensitive | TDDSet::loPartialKey);
    if (found && tDBG->currentRow() >= 0)
        DBG->scrollTo(m_listModel->index(tDBG->currentRow(), m_listModel->columnOf(f->name())));
    return found;
}

void TFStdAdo::afterFindTyped()
{
    if (!tDBG->active())
        return;
    const QString key =
        m_picker ? QStringLiteral("SECMODU nda otomatik arama yapilacak maximum kayit sayisi")
                 : QStringLiteral("NORMAL MOD da otomatik arama yapilacak maximum kayit sayisi");
    // The limit defaults to 2000 when picking and 100 otherwise. Typing finds nothing when more
    // rows than that were fetched or more rows are left to fetch, so a large list needs Enter or
    // the find button.
    const int limit = ReadSetting(QStringLiteral("Genel Tanimlar"), key,
                                  m_picker ? QStringLiteral("2000") : QStringLiteral("100"))
                          .toInt();
    if (tDBG->fetchedCount() > limit || tDBG->canFetchMore())
        return;
    // While a date is still being typed there is nothing to find yet.
    try {
        quickFind(EAra->text());
    } catch (const KjxError&) {
    }
}

bool TFStdAdo::eventFilter(QObject* watched, QEvent* event)
{
    // These keys are taken only while the list is open; otherwise EAra handles them as usual.
    if (watched == EAra && event->type() == QEvent::KeyPress && tDBG->active()) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        switch (key) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // Enter searches; End, Home, Up and Down move the dataset's current record instead of
            // the edit cursor. Each of these keys is consumed.
            guarded([this] { quickFind(EAra->text()); });
            return true;
        case Qt::Key_End:
            tDBG->last();
            return true;
        case Qt::Key_Home:
            tDBG->first();
            return true;
        case Qt::Key_Up:
            tDBG->prior();
            return true;
        case Qt::Key_Down:
            tDBG->next();
            return true;
        default:
            break;
        }
    }
    // A label carrying kjxFieldLabel is renamed on mouse release, and the release goes no further.
    if (event->type() == QEvent::MouseButtonRelease && watched->property("kjxFieldLabel").isValid())
        if (auto* label = qobject_cast<QLabel*>(watched)) {
            relabel(label);
            return true;
        }
    return TFormML::eventFilter(watched, event);
}

void TFStdAdo::relabel(QLabel* label)
{
    QString text = label->text().trimmed();
    if (!UiServices::instance().inputQuery(QStringLiteral("Label Adı"),
                                           QStringLiteral("Adını Giriniz"), text))
        return;
    // The label gets a trailing space; the field's display label gets the text without it.
    label->setText(text + QLatin1Char(' '));
    const QString field = label->property("kjxFieldLabel").toString();
    if (TField* f = field.isEmpty() ? nullptr : tDBG->findField(field))
        f->setDisplayLabel(text);
}
