/*
 * Builds the user editor over USER rows that are not groups, with the password and the two ids
 * hidden from the list and every record-page editor bound to the current row through dsDBG. Each
 * move to another row refreshes the group name label and rebuilds the store lookup from that row's
 * branch codes in SKODU. A show that the program asks for reopens the branch and language lists,
 * and creates the branch table when it cannot be read. The print and list actions are rewired so
 * that they only show a refusal.
 */
#include "TFUser.h"

#include "DBControls.h"
#include "FormOpeners.h"
#include "KjxError.h"
#include "Messages.h"
#include "RightsEditors.h"
#include "RightsGrants.h"
#include "SchemaUpkeep.h"
#include "SqlHelpers.h"
#include "SqlLiterals.h"
#include "TDataSource.h"
#include "TFLCSecim.h"
#include "TFSDM.h"
#include "TField.h"

#include <QAction>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace {

// The one message that each print or list action of this form answers with once the constructor
// has rewired it.
const QString kNoPrint = QStringLiteral("Güvenlik Açısından Bu Bilgiler Yazdırılamaz");

// A list for a lookup editor; a table that cannot be read leaves it empty.
TDDSet* lookupList(QObject* owner, const QString& sql)
{
    auto* ds = new TDDSet(owner);
    ds->setCommandText(sql);
    return ds;
}

// Reopens a list and swallows a KjxError, so a table that cannot be read leaves the list closed
// and its lookup empty instead of stopping the form.
void openQuietly(TDDSet* ds)
{
    try {
        ds->close();
        ds->open();
    } catch (const KjxError&) {
    }
}

} // namespace

TFUser::TFUser(QWidget* parent) : TFStdDev(parent)
{
    setObjectName(QStringLiteral("FUser"));
    setWindowTitle(QStringLiteral("Kullanıcı Tanımları"));
    setProperty(kMinimumLevelProperty, 5);
    tDBG->setETableName(QStringLiteral("USER"));
    // A nonzero YGRUBU marks a group card, while NULL or 0 marks a plain user, so only users are
    // listed here.
    tDBG->setEFilter(QStringLiteral("(YGRUBU IS NULL OR YGRUBU=0)"));
    tDBG->setEOrder(QStringLiteral("KODU"));
    tDBG->setEColumns(QStringLiteral(
        "KODU,ADI,GOREVI,DEPT,YETKISI,DIL,GRUBU,ONBURO,REZERVASYON,MUHASEBE,STOK,TELEFON,SKODU,"
        "YGRUBU,RAPORLAR,QMBGIRISIZNI,SUBEID,SIFRESI,DEPOID,USERID"));
    // DEPOID and USERID are hidden as well; DEPOID is chosen through the store lookup on the
    // record page.
    tDBG->afterOpen = [](TDDSet& ds) {
        // The password is edited on the record page only, never listed.
        for (const char* hidden : {"SIFRESI", "DEPOID", "USERID"})
            if (TField* f = ds.findField(QString::fromLatin1(hidden)))
                f->setVisible(false);
    };
    // A new row gets YGRUBU 0 so that, once posted, it still matches this form's filter and does
    // not drop out of the list the way a group would.
    tDBG->onNewRecord = [](TDDSet& ds) {
        if (TField* f = ds.findField(QStringLiteral("YGRUBU")))
            f->setValue(0);
    };
    // Both the group label and the store list depend on the current row, so each scroll refreshes
    // the label and re-filters the stores from the new row's SKODU.
    tDBG->afterScroll = [this](TDDSet&) {
        showGroupName();
        refilterStores();
    };
    buildRecordPage();
    // Printing the users would print their passwords' neighbours: refused.
    for (const char* name : {"AYazdir", "ADYazdir", "AListele"})
        if (QAction* a = action(QString::fromLatin1(name))) {
            // The old handlers are removed first, so a trigger only shows the message and never
            // reaches the inherited print code.
            a->disconnect(SIGNAL(triggered(bool)));
            connect(a, &QAction::triggered, this, [] { ShowInfoMessage(kNoPrint); });
        }
}

void TFUser::buildRecordPage()
{
    auto* box = new QWidget(Panel3);
    box->setObjectName(QStringLiteral("PUser"));
    auto* fl = new QFormLayout(box);
    const auto edit = [&](const char* name, const char* field) {
        return BoundEdit(box, dsDBG, name, field);
    };
    // A lookup combo writes the `key` column of the picked list row into `field` of the current
    // row and displays `shown`. The list's dataset belongs to the form through lookupList, and its
    // data source belongs to the combo.
    const auto lookup = [&](const char* name, const char* field, TDDSet* list, const char* key,
                            const char* shown) {
        auto* l = new TDBLookupComboBox(box);
        l->setObjectName(QString::fromLatin1(name));
        l->setListSource(new TDataSource(list, l));
        l->setKeyField(QString::fromLatin1(key));
        l->setListField(QString::fromLatin1(shown));
        l->setDataSource(dsDBG);
        l->setDataField(QString::fromLatin1(field));
        return l;
    };
    EKodu = edit("EKodu", "KODU");
    ESifre = edit("ESifre", "SIFRESI");
    ESifre->setEchoMode(QLineEdit::Password);
    fl->addRow(QStringLiteral("Kodu"), EKodu);
    fl->addRow(QStringLiteral("Şifresi"), ESifre);
    fl->addRow(QStringLiteral("Görevi"), edit("EGorevi", "GOREVI"));
    fl->addRow(QStringLiteral("Adı"), edit("EAdi", "ADI"));
    auto* languages = lookupList(this, QStringLiteral("SELECT LANGCODE,LANGNAME FROM LANGCODE"));
    // Languages are read over the setup connection when one exists; otherwise the list keeps the
    // connection that TDDSet gives it.
    if (FSDM && FSDM->DBSetup)
        languages->setConnection(FSDM->DBSetup);
    LDil = lookup("LDil", "DIL", languages, "LANGCODE", "LANGNAME");
    fl->addRow(QStringLiteral("Dil"), LDil);

    auto* group = new QHBoxLayout;
    EGrubu = edit("EGrubu", "GRUBU");
    BtnGrup = new QPushButton(QStringLiteral("Grup"), box);
    BtnGrup->setObjectName(QStringLiteral("BtnGrup"));
    LGrupAdi = new QLabel(box);
    LGrupAdi->setObjectName(QStringLiteral("LGrupAdi"));
    group->addWidget(EGrubu);
    group->addWidget(BtnGrup);
    group->addWidget(LGrupAdi, 1);
    fl->addRow(QStringLiteral("Yetki Grubu"), group);
    connect(BtnGrup, &QPushButton::clicked, this,
            [this] { guardedRun([this] { BtnGrupClick(); }); });

    auto* branches = new QHBoxLayout;
    ESubeler = edit("ESubeler", "SKODU");
    // This field is read-only because SKODU changes only through the branch button, which also
    // re-filters the stores.
    ESubeler->setReadOnly(true);
    BtnSube = new QPushButton(QStringLiteral("..."), box);
    BtnSube->setObjectName(QStringLiteral("BtnSube"));
    branches->addWidget(ESubeler, 1);
    branches->addWidget(BtnSube);
    fl->addRow(QStringLiteral("Çalışabildiği Şubeler"), branches);
    connect(BtnSube, &QPushButton::clicked, this,
            [this] { guardedRun([this] { BtnSubeClick(); }); });

    fl->addRow(QStringLiteral("Departman"), edit("EDept", "DEPT"));
    // The store list starts with no statement; refilterStores gives it one from the current row's
    // branches before it is opened.
    tDepo = lookupList(this, QString());
    LDepo = lookup("LDepo", "DEPOID", tDepo, "DEPOID", "DEPOADI");
    fl->addRow(QStringLiteral("Depo"), LDepo);
    LSube = lookup("LSube", "SUBEID",
                   lookupList(this, QStringLiteral("SELECT SUBEID,SUBEADI FROM SUBELER")), "SUBEID",
                   "SUBEADI");
    fl->addRow(QStringLiteral("Varsayılan Şube"), LSube);
    CBGrup = BoundFlag(box, dsDBG, "YGRUBU", QStringLiteral("Grup Kartı"));
    fl->addRow(QString(), CBGrup);
    // The box goes at the top of the record page, and the static_cast relies on Panel3 having a
    // QVBoxLayout.
    static_cast<QVBoxLayout*>(Panel3->layout())->insertWidget(0, box);
}

void TFUser::showEvent(QShowEvent* event)
{
    // Only a show that the program requests reloads the lists; a spontaneous show from the window
    // system, such as restoring a minimized window, does not.
    if (!event->spontaneous()) {
        // The branch list is reached through the combo's own list source, which is the dataset
        // built in buildRecordPage.
        auto* branches = LSube->listSource()->dataSet();
        try {
            branches->close();
            branches->open();
        } catch (const KjxError&) {
            // A database from before the branches: the table is made.
            EnsureTable(QStringLiteral("SUBELER"), QStringLiteral("SUBEID"),
                        QStringLiteral("SUBEID INT NOT NULL, SUBEKODU NVARCHAR(15), "
                                       "SUBEADI NVARCHAR(50))"));
            // The retry is quiet: if the table still cannot be read, the list stays empty.
            openQuietly(branches);
        }
        openQuietly(LDil->listSource()->dataSet());
        // The combos reload only after both datasets have been reopened, so they pick up the fresh
        // rows.
        LSube->reloadList();
        LDil->reloadList();
    }
    TFStdDev::showEvent(event);
}

void TFUser::AEkleExecute()
{
    // The base inserts the new row first, and focus then goes to the code.
    TFStdDev::AEkleExecute();
    EKodu->setFocus();
}

void TFUser::BtnGrupClick()
{
    if (!tDBG->active())
        return;
    // When the user already has a group code, the button opens that group's record instead of
    // offering a choice. For example, a GRUBU of "ADM " is trimmed to "ADM" and opens the group
    // whose KODU is "ADM".
    const QString code = tDBG->fieldByName(QStringLiteral("GRUBU"))->asString().trimmed();
    if (!code.isEmpty()) {
        OpenForm(QStringLiteral("TFUserGrup"), nullptr, OpenRecord, true,
                 QStringLiteral("KODU=") + QuoteSql(code));
        return;
    }
    // Any result other than kPickedResult, such as a closed chooser, leaves the row untouched.
    if (OpenPickerForm(QStringLiteral("TFUserGrup"), nullptr, QString()) != kPickedResult)
        return;
    // The row is put into edit only when it is not already being edited or inserted, so an insert
    // in progress keeps its state.
    if (tDBG->state() != TDDSet::State::Edit && tDBG->state() != TDDSet::State::Insert)
        tDBG->edit();
    tDBG->fieldByName(QStringLiteral("GRUBU"))->setAsString(PickedValue());
    // The label is refreshed here because the row has not moved.
    showGroupName();
}

void TFUser::BtnSubeClick()
{
    if (!tDBG->active())
        return;
    // Every branch is offered, whatever the editing user's own ones.
    const QString codes =
        PickCodesFromList(QStringLiteral("SELECT SUBEKODU+' '+SUBEADI FROM SUBELER "),
                          tDBG->fieldByName(QStringLiteral("SKODU"))->asString(), this);
    if (tDBG->state() != TDDSet::State::Edit && tDBG->state() != TDDSet::State::Insert)
        tDBG->edit();
    TField* f = tDBG->fieldByName(QStringLiteral("SKODU"));
    // An empty pick clears SKODU to NULL rather than storing an empty string.
    if (codes.isEmpty())
        f->setValue(QVariant());
    else
        f->setAsString(codes);
    // The stores are re-filtered at once, so LDepo offers only stores of the newly chosen
    // branches.
    refilterStores();
}

void TFUser::refilterStores()
{
    // Nothing happens while USER is closed or before buildRecordPage has created tDepo.
    if (!tDBG->active() || !tDepo)
        return;
    // The dataset is closed before its statement changes, and the WHERE clause comes from
    // StoreFilter applied to the branch codes in SKODU.
    tDepo->close();
    tDepo->setCommandText(QStringLiteral("SELECT DEPOID,DEPOADI FROM DEPO WHERE ") +
                          StoreFilter(tDBG->fieldByName(QStringLiteral("SKODU"))->asString()));
    openQuietly(tDepo);
    // The combo reloads whether or not the reopen succeeded.
    LDepo->reloadList();
}

void TFUser::showGroupName()
{
    if (!tDBG->active() || tDBG->isEmpty()) {
        LGrupAdi->clear();
        return;
    }
    const QString code = tDBG->fieldByName(QStringLiteral("GRUBU"))->asString().trimmed();
    // A group is itself a USER row, so its name is the ADI of the USER row whose KODU equals the
    // trimmed GRUBU; an empty code shows nothing and runs no query.
    LGrupAdi->setText(
        code.isEmpty()
            ? QString()
            : SqlLookup(QStringLiteral("SELECT ADI FROM [USER] WHERE KODU=") + QuoteSql(code)));
}
