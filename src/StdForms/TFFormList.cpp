/*
 * Edits the FORMLAR registry of forms on a TFStdDev list form. The record page shows each registry
 * row's settings, scripts and detail-table settings as data-aware editors bound to dsDBG. A grid
 * below lists the FORMDETAY rows of that form; these rows open only on a mouse press in the lower
 * panel and close when PC switches to TSG, so they follow the registry row current at that moment.
 * New rows get defaults, and the script columns become read-only below the design level while
 * rights are enforced.
 */
#include "TFFormList.h"

#include "DBControls.h"
#include "KjxError.h"
#include "LoginState.h"
#include "Messages.h"
#include "SqlHelpers.h"
#include "TDDSet.h"
#include "TDDSetModel.h"
#include "TDataSource.h"
#include "TFSDM.h"

#include <QEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// One data-aware control: its FORMLAR column and the caption shown beside it.
struct Column
{
    const char* field;
    const char* label;
};

// "Genel": the row's settings in two columns, the check boxes below.
const Column kLeft[] = {
    {"FORMADI", "Form Adı"},      {"CAPTION", "Başlık"},        {"CLASSNAME", "Sınıf Adı"},
    {"LBASLIK", "Liste Başlığı"}, {"KBASLIK", "Kayıt Başlığı"}, {"DBASLIK", "Detay Başlığı"},
    {"ETABLENAME", "Tablo Adı"},  {"ECOLUMNS", "Kolonlar"},     {"EFILTER", "Filtre"},
    {"EORDER", "Sıralama"},       {"MAXKAYIT", "Max Kayıt"},    {"ZORUNLUALAN", "Zorunlu Alanlar"},
    {"ETIKETLER", "Etiketler"},
};
const Column kRight[] = {
    {"WSTATE", "Pencere Durumu"},  {"WIDTH", "Genişlik"},    {"HEIGHT", "Yükseklik"},
    {"TARIHALANI", "Tarih Alanı"}, {"TABALAN", "Tab Alanı"}, {"TABGENISLIK", "Tab Genişlik"},
    {"TABSQL", "Tab SQL"},
};
const Column kChecks[] = {
    {"LGIRIS", "Listeden Giriş"},          {"DGIRIS", "Detaydan Giriş"},
    {"TASARIMAKTIF", "Tasarım Aktif"},     {"KAYITSAYFASIAKTIF", "Kayıt Sayfası Boşken de Kalsın"},
    {"KAYITAKTIF", "Kayıt Sayfası Aktif"}, {"ETIKETPASIF", "Etiket Pasif"},
};
const Column kDetail[] = {
    {"DETAYTABLO", "Detay Tablo"}, {"DETAYKEY", "Detay Key"}, {"MASTERKEY", "Master Key"}};

QString name(const char* field)
{
    return QString::fromLatin1(field);
}

QString label(const char* text)
{
    // Captions are UTF-8 for the Turkish letters, with a colon appended, as in "Form Adı :".
    return QString::fromUtf8(text) + QStringLiteral(" :");
}

} // namespace

QString WidenTabSqlStatement()
{
    return QStringLiteral("ALTER TABLE FORMLAR ALTER COLUMN TABSQL NVARCHAR(250)");
}

TFFormList::TFFormList(QWidget* parent) : TFStdDev(parent)
{
    setObjectName(QStringLiteral("FFormList"));
    setWindowTitle(QStringLiteral("Form Listesi"));
    // Room for the record page and the design rows below it.
    resize(1060, 760);
    tDBG->setETableName(QStringLiteral("FORMLAR"));
    tDBG->setEOrder(QStringLiteral("FORMADI"));
    // A new registry row builds a standard form with the usual list size
    // and may be designed.
    tDBG->onNewRecord = [](TDDSet& ds) {
        ds.fieldByName(QStringLiteral("CLASSNAME"))->setValue(QStringLiteral("TFStdDev"));
        bool ok = false;
        // A list size that is empty or not a number leaves MAXKAYIT at 1000.
        const int size = StandardListSize().trimmed().toInt(&ok);
        ds.fieldByName(QStringLiteral("MAXKAYIT"))->setValue(ok ? size : 1000);
        ds.fieldByName(QStringLiteral("TASARIMAKTIF"))->setValue(1);
    };
    // A form's scripts run statements with the rights of whoever opens the
    // form later, so they are written only at the level that may design.
    tDBG->afterOpen = [](TDDSet& ds) {
        const LoginState& login = Login();
        const bool mayWriteScripts = !login.rightsEnforced || login.level >= kDesignLevel;
        // findField skips a column the table lacks; while rights are not enforced, both columns
        // stay writable.
        for (const char* column : {"FSCRIPT", "SCRIPTEVENTS"})
            if (TField* f = ds.findField(QLatin1String(column)))
                f->setReadOnly(!mayWriteScripts);
    };
    // Older registries kept the tab query in 100 characters; a failure
    // (an engine or a table that has it already) changes nothing.
    if (FSDM)
        RunSqlQuiet(WidenTabSqlStatement());

    // FORMDETAY rows are selected by FORMADI, with dsDBG as the master source.
    m_detay = new TDDSet(this);
    m_detay->setObjectName(QStringLiteral("TFORMDETAY"));
    m_detay->setCommandText(QStringLiteral("SELECT * FROM FORMDETAY WHERE FORMADI=:FORMADI"));
    m_detay->setMasterSource(dsDBG);
    guardDataSet(m_detay);
    m_dsDetay = new TDataSource(m_detay, this);
    m_dsDetay->setObjectName(QStringLiteral("dsFORMDETAY"));
    // The record page is built last, once the detail dataset exists for its grid.
    buildRecordPage();
}

void TFFormList::buildRecordPage()
{
    auto* top = new QWidget(Panel3);
    top->setObjectName(QStringLiteral("PFormList"));
    auto* tl = new QVBoxLayout(top);
    tl->setContentsMargins(0, 0, 0, 0);
    m_pages = new QTabWidget(top);
    m_pages->setObjectName(QStringLiteral("PCKayit"));
    tl->addWidget(m_pages);

    // Each editor's object name is a prefix plus the column: "E" for edits, "M" for memos and "C"
    // for check boxes, as in EFORMADI or MFSCRIPT.
    auto edit = [this](QWidget* parent, const char* field) {
        auto* e = new TDBEdit(parent);
        e->setObjectName(QStringLiteral("E") + name(field));
        e->setDataSource(dsDBG);
        e->setDataField(name(field));
        return e;
    };
    auto memo = [this](QWidget* parent, const char* field) {
        auto* m = new TDBMemo(parent);
        m->setObjectName(QStringLiteral("M") + name(field));
        m->setDataSource(dsDBG);
        m->setDataField(name(field));
        return m;
    };

    // Genel.
    auto* general = new QWidget;
    // Created without a parent; addTab hands the page to m_pages.
    general->setObjectName(QStringLiteral("TSGenel"));
    auto* gl = new QVBoxLayout(general);
    auto* columns = new QHBoxLayout;
    auto* left = new QFormLayout;
    for (const Column& c : kLeft)
        left->addRow(label(c.label), edit(general, c.field));
    auto* right = new QFormLayout;
    for (const Column& c : kRight)
        right->addRow(label(c.label), edit(general, c.field));
    // The TABS memo joins the right column, capped at 70 pixels so that the column stays short.
    QPlainTextEdit* tabs = memo(general, "TABS");
    tabs->setMaximumHeight(70);
    right->addRow(label("Sabit Tablar"), tabs);
    columns->addLayout(left, 1);
    auto* rightColumn = new QVBoxLayout;
    rightColumn->addLayout(right);
    rightColumn->addStretch();
    columns->addLayout(rightColumn, 1);
    gl->addLayout(columns);
    auto* checks = new QHBoxLayout;
    for (const Column& c : kChecks) {
        auto* b = new TDBCheckBox(general);
        b->setObjectName(QStringLiteral("C") + name(c.field));
        b->setText(QString::fromUtf8(c.label));
        b->setDataSource(dsDBG);
        b->setDataField(name(c.field));
        checks->addWidget(b);
    }
    checks->addStretch();
    gl->addLayout(checks);
    m_pages->addTab(general, QStringLiteral("Genel"));

    // Kodlar, Metodlar.
    auto* code = new QWidget;
    code->setObjectName(QStringLiteral("TSKodlar"));
    auto* cl = new QVBoxLayout(code);
    cl->addWidget(memo(code, "FSCRIPT"));
    m_pages->addTab(code, QStringLiteral("Kodlar"));
    auto* methods = new QWidget;
    methods->setObjectName(QStringLiteral("TSMetodlar"));
    auto* ml = new QVBoxLayout(methods);
    ml->addWidget(memo(methods, "SCRIPTEVENTS"));
    m_pages->addTab(methods, QStringLiteral("Metodlar"));

    // Detay Tablo, with the grids' stored designs.
    auto* detail = new QWidget;
    detail->setObjectName(QStringLiteral("TSDetayTablo"));
    auto* dl = new QFormLayout(detail);
    for (const Column& c : kDetail)
        dl->addRow(label(c.label), edit(detail, c.field));
    QPlainTextEdit* rdbd = memo(detail, "RDBDDIZAYN");
    QPlainTextEdit* dbd = memo(detail, "DBDDIZAYN");
    // The two stored grid designs are edited as raw text.
    dl->addRow(QStringLiteral("RDBDDIZAYN :"), rdbd);
    dl->addRow(QStringLiteral("DBDDIZAYN :"), dbd);
    m_pages->addTab(detail, QStringLiteral("Detay Tablo"));

    // The lower panel: the row's designed controls.
    auto* lower = new QGroupBox(QStringLiteral("FORMDETAY"), top);
    lower->setObjectName(QStringLiteral("PFormDetay"));
    auto* ll = new QVBoxLayout(lower);
    m_detayGrid = new QTableView(lower);
    m_detayGrid->setObjectName(QStringLiteral("DBFormDetay"));
    // The model is owned by the form, not by the grid.
    m_detayModel = new TDDSetModel(m_detay, this);
    m_detayGrid->setModel(m_detayModel);
    // The grid shares the model's selection model rather than creating its own.
    m_detayGrid->setSelectionModel(m_detayModel->selectionModel());
    m_detayGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_detayGrid->verticalHeader()->setDefaultSectionSize(m_detayGrid->fontMetrics().height() + 6);
    m_detayGrid->setMinimumHeight(120);
    ll->addWidget(m_detayGrid);
    tl->addWidget(lower);
    // A press on the panel or inside the grid's viewport reaches eventFilter, which opens the
    // design rows.
    for (QObject* o :
         {static_cast<QObject*>(lower), static_cast<QObject*>(m_detayGrid->viewport())})
        o->installEventFilter(this);

    // Panel3's layout must be a QVBoxLayout, since the cast is not checked; index 0 puts the page
    // above what the base form placed there.
    static_cast<QVBoxLayout*>(Panel3->layout())->insertWidget(0, top);
}

void TFFormList::openDesignRows()
{
    // Nothing is read while the registry dataset is closed or a row is being inserted.
    if (!tDBG->active() || tDBG->state() == TDDSet::State::Insert)
        return;
    // An open detail set is re-read for the current registry row instead of being reopened.
    if (m_detay->active())
        m_detay->requery();
    else
        m_detay->open();
}

bool TFFormList::eventFilter(QObject* watched, QEvent* event)
{
    // Only a press while the rows are closed reads them; errors are shown, and the event still
    // goes on to the base filter.
    if (event->type() == QEvent::MouseButtonPress && !m_detay->active()) {
        try {
            openDesignRows();
        } catch (const KjxError& e) {
            ShowError(e.text());
        }
    }
    return TFStdDev::eventFilter(watched, event);
}

void TFFormList::PCChange()
{
    // Closing the rows on TSG means the next press on the record page reads the rows of whichever
    // registry row is current then.
    TFStdDev::PCChange();
    // The design rows are read only while the record page is shown.
    if (PC->currentWidget() == TSG && m_detay->active())
        m_detay->close();
}
