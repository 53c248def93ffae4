/*
 * Builds the group editor over USER rows whose YGRUBU is nonzero, with the group's rights rows
 * from USERD on the detail page. The detail dataset is tied to the group through dsDBG by KODU,
 * and it is opened or requeried when its page becomes current and again after modules are added.
 * The record page binds the group's code, name, rights level and module flags to the current row.
 * The detail buttons grant or remove every right of the current rights row, or add rows for the
 * captions listed in Users.Cfg.
 */
#include "TFUserGrup.h"

#include "DBControls.h"
#include "FormOpeners.h"
#include "ModuleList.h"
#include "RightsEditors.h"
#include "TDDSetModel.h"
#include "TDataSource.h"
#include "TField.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// Describes one module flag: the USER field it edits and the caption of its check box.
struct ModuleBox
{
    const char* field;
    const char* caption;
};

const ModuleBox kMenuModules[] = {{"RAPORLAR", "Raporlar"}, {"QMBGIRISIZNI", "QMB Girişi"}};
const ModuleBox kEntryModules[] = {{"ONBURO", "Ön Büro"},
                                   {"REZERVASYON", "Rezervasyon"},
                                   {"MUHASEBE", "Muhasebe"},
                                   {"STOK", "Stok"},
                                   {"TELEFON", "Telefon"}};

} // namespace

TFUserGrup::TFUserGrup(QWidget* parent) : TFStdDev(parent)
{
    setObjectName(QStringLiteral("FUserGrup"));
    setWindowTitle(QStringLiteral("Grup Tanımları"));
    setProperty(kMinimumLevelProperty, 5);
    tDBG->setETableName(QStringLiteral("USER"));
    tDBG->setEFilter(QStringLiteral("YGRUBU<>0"));
    tDBG->setEOrder(QStringLiteral("KODU"));
    // The code first: a pick from the list hands back the group's code.
    tDBG->setEColumns(QStringLiteral("KODU,ADI,YETKISI,YGRUBU,RAPORLAR,QMBGIRISIZNI,ONBURO,"
                                     "REZERVASYON,MUHASEBE,STOK,TELEFON,USERID"));
    tDBG->afterOpen = [](TDDSet& ds) {
        if (TField* f = ds.findField(QStringLiteral("USERID")))
            f->setVisible(false);
    };
    // New rows get YGRUBU 1, so they match the YGRUBU<>0 filter and stay in this list rather than
    // in the user editor's.
    tDBG->onNewRecord = [](TDDSet& ds) {
        if (TField* f = ds.findField(QStringLiteral("YGRUBU")))
            f->setValue(1);
    };
    TDBD->setETableName(QStringLiteral("USERD"));
    // The :KODU parameter comes from dsDBG, the master source, which ties the rights rows to the
    // current group.
    TDBD->setEFilter(QStringLiteral("KODU=:KODU"));
    TDBD->setMasterSource(dsDBG);
    TDBD->afterOpen = [](TDDSet& ds) { RightsRows::LabelFields(ds); };
    // DBD shows TDBD through this model and uses the model's own selection model.
    m_detailModel = new TDDSetModel(TDBD, this);
    DBD->setModel(m_detailModel);
    DBD->setSelectionModel(m_detailModel->selectionModel());
    buildRecordPage();
    buildDetailButtons();
}

void TFUserGrup::buildRecordPage()
{
    auto* box = new QWidget(Panel3);
    box->setObjectName(QStringLiteral("PGrup"));
    auto* fl = new QFormLayout(box);
    const auto edit = [&](const char* name, const char* field) {
        return BoundEdit(box, dsDBG, name, field);
    };
    const auto check = [&](QWidget* owner, const char* field, const QString& caption) {
        return BoundFlag(owner, dsDBG, field, caption);
    };
    EKodu = edit("EKodu", "KODU");
    fl->addRow(QStringLiteral("Grup Kodu"), EKodu);
    fl->addRow(QStringLiteral("Grup Adı"), edit("EAdi", "ADI"));
    auto* level = new TDBComboBox(box);
    level->setObjectName(QStringLiteral("CBYetkisi"));
    // Levels 0 to 7 are offered; the row's label names what levels 1 to 4 allow.
    for (int i = 0; i <= 7; ++i)
        level->addItem(QString::number(i));
    level->setDataSource(dsDBG);
    level->setDataField(QStringLiteral("YETKISI"));
    fl->addRow(QStringLiteral("Yetki Seviyesi (1 Liste,2 Ekle,3 Yenile, 4 Sil)"), level);
    fl->addRow(QString(), check(box, "YGRUBU", QStringLiteral("Yetki Grubudur")));
    // Builds one titled box of flags from a ModuleBox table; each flag is made by `check` and
    // writes its field on the current group.
    const auto moduleBox = [&](const char* name, const QString& caption, const auto& modules) {
        auto* g = new QGroupBox(caption, box);
        g->setObjectName(QString::fromLatin1(name));
        auto* l = new QVBoxLayout(g);
        for (const ModuleBox& m : modules)
            l->addWidget(check(g, m.field, QString::fromUtf8(m.caption)));
        fl->addRow(g);
    };
    moduleBox("GBMenu", QStringLiteral("QMB Menü"), kMenuModules);
    moduleBox("GBGiris", QStringLiteral("Giriş İzinleri"), kEntryModules);
    static_cast<QVBoxLayout*>(Panel3->layout())->insertWidget(0, box);
}

void TFUserGrup::buildDetailButtons()
{
    auto* bar = new QHBoxLayout;
    // Each button calls its member function through guardedRun, and the pointer to member lets one
    // lambda serve all three buttons.
    const auto button = [&](const char* name, const QString& caption, void (TFUserGrup::*slot)()) {
        auto* b = new QPushButton(caption, TSD);
        b->setObjectName(QString::fromLatin1(name));
        bar->addWidget(b);
        connect(b, &QPushButton::clicked, this,
                [this, slot] { guardedRun([this, slot] { (this->*slot)(); }); });
        return b;
    };
    BtnKaldir = button("BtnKaldir", QStringLiteral("Seçili Satıdaki Tüm Yetkileri Kaldır"),
                       &TFUserGrup::BtnKaldirClick);
    BtnVer = button("BtnVer", QStringLiteral("Seçili Satıdaki Tüm  Yetkileri Ver"),
                    &TFUserGrup::BtnVerClick);
    BtnModul = button("BtnModul", QStringLiteral("Tüm Modülleri Ekle"), &TFUserGrup::BtnModulClick);
    bar->addStretch();
    // The bar goes above the grid on the detail tab, and the static_cast relies on TSD having a
    // QVBoxLayout.
    static_cast<QVBoxLayout*>(TSD->layout())->insertLayout(0, bar);
}

void TFUserGrup::PCChange()
{
    TFStdDev::PCChange();
    // The detail is loaded when its page becomes current, so browsing the group list alone does
    // not query USERD.
    if (PC->currentWidget() == TSD)
        openDetail();
}

void TFUserGrup::openDetail()
{
    // An open dataset is requeried so that rows added in the meantime show; a closed one is opened
    // for the first time.
    if (TDBD->active())
        TDBD->requery();
    else
        TDBD->open();
}

void TFUserGrup::BtnKaldirClick()
{
    RightsRows::SetAllAndMoveOn(*TDBD, false);
}

void TFUserGrup::BtnVerClick()
{
    RightsRows::SetAllAndMoveOn(*TDBD, true);
}

void TFUserGrup::BtnModulClick()
{
    // The captions are read first, so a missing Users.Cfg raises before any pending edit is
    // posted.
    const QStringList captions = ReadModuleCaptions();
    if (!tDBG->active() || tDBG->isEmpty())
        return;
    // An unsaved group is posted first, so the code and level passed on are the stored ones.
    if (tDBG->state() == TDDSet::State::Edit || tDBG->state() == TDDSet::State::Insert)
        tDBG->post();
    AddAllModules(tDBG->fieldByName(QStringLiteral("KODU"))->asString(),
                  tDBG->fieldByName(QStringLiteral("YETKISI"))->asInteger(), captions);
    // The detail is reopened so that the rows just added appear on its page.
    openDetail();
}
