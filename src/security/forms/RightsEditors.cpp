/*
 * Provides the building blocks of the user, group and per-form rights editors, all working on
 * USERD datasets. SetUpEditorRows prepares the dataset: table, order, lookup of the holder's name,
 * labels after each open and the form caption on new rows. AddEditorCommands puts menu actions on
 * it that call AddHolders and SetAllAndMoveOn with Login().rightsFormCaption, read when the action
 * fires. InstallInverter lets a mouse release on a rights cell flip that right on the selected
 * rows through InvertOnRows. RegisterRightsEditors makes the editor classes known and picks which
 * editor the forms' rights key opens.
 */
#include "RightsEditors.h"

#include "DBControls.h"
#include "FormOpeners.h"
#include "KjxError.h"
#include "LoginState.h"
#include "Messages.h"
#include "TDDSet.h"
#include "TFStdAdo.h"
#include "TFUser.h"
#include "TFUserGrup.h"
#include "TFYetkiT.h"
#include "TFYetkiTDev.h"
#include "TField.h"
#include "TFormML.h"
#include "Translation.h"

#include <QAction>
#include <QEvent>
#include <QItemSelectionModel>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QTableView>

TDBEdit* BoundEdit(QWidget* parent, TDataSource* source, const char* name, const char* field)
{
    auto* e = new TDBEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setDataSource(source);
    e->setDataField(QString::fromLatin1(field));
    return e;
}

// The check box stores "1" when checked and "0" when not; a field EKLE gives the object name
// "CBEKLE".
TDBCheckBox* BoundFlag(QWidget* parent, TDataSource* source, const char* field,
                       const QString& caption)
{
    auto* c = new TDBCheckBox(parent);
    c->setObjectName(QStringLiteral("CB") + QString::fromLatin1(field));
    c->setText(caption);
    c->setDataSource(source);
    c->setDataField(QString::fromLatin1(field));
    c->setValueChecked(QStringLiteral("1"));
    c->setValueUnchecked(QStringLiteral("0"));
    return c;
}

namespace RightsRows {

const QStringList& FieldNames()
{
    // Built once. LabelFields pairs its captions with these names by position, so the two lists
    // must keep the same order and length.
    static const QStringList names{
        QStringLiteral("LISTE"),  QStringLiteral("EKLE"),  QStringLiteral("YENILE"),
        QStringLiteral("SIL"),    QStringLiteral("SEC"),   QStringLiteral("COGALT"),
        QStringLiteral("YAZDIR"), QStringLiteral("DETAY"), QStringLiteral("RAPOR")};
    return names;
}

void LabelFields(TDDSet& rows)
{
    // By position RAPOR is captioned "Listele", not "Rapor". Fields missing from the dataset are
    // skipped.
    static const QStringList captions{
        QStringLiteral("Liste"),  QStringLiteral("Ekle"),  QStringLiteral("Yenile"),
        QStringLiteral("Sil"),    QStringLiteral("Seç"),   QStringLiteral("Çoğalt"),
        QStringLiteral("Yazdır"), QStringLiteral("Detay"), QStringLiteral("Listele")};
    for (int i = 0; i < FieldNames().size(); ++i)
        if (TField* f = rows.findField(FieldNames().at(i)))
            f->setDisplayLabel(captions.at(i));
    if (TField* f = rows.findField(QStringLiteral("FORM")))
        f->setDisplayLabel(QStringLiteral("Form Adı"));
}

void SetAllAndMoveOn(TDDSet& rows, bool granted, const QString& emptyMessage)
{
    // An inactive or empty dataset raises emptyMessage only when one is given; otherwise the call
    // does nothing.
    if (!rows.active() || rows.isEmpty()) {
        if (!emptyMessage.isEmpty())
            throw KjxError(TranslateText(emptyMessage));
        return;
    }
    // A row that is already being inserted or edited is not put into edit again, so a pending new
    // row is posted with the rights.
    if (rows.state() != TDDSet::State::Edit && rows.state() != TDDSet::State::Insert)
        rows.edit();
    // Each of the nine rights is set to 1 or 0; the next() after post() moves the cursor so the
    // next click works on the following holder.
    for (const QString& name : FieldNames())
        rows.fieldByName(name)->setValue(granted ? 1 : 0);
    rows.post();
    rows.next();
}

// Returns -1 when the operator declines, otherwise the count from AddHoldersForForm. The dataset
// is then closed and reopened so the added rows appear.
int AddHolders(TDDSet& rows, const QString& caption, RightsHolders holders)
{
    const bool users = holders == RightsHolders::Users;
    if (!AskConfirm(
            users ? QStringLiteral("Listede Olmayan Kullanıcılar Eklenecektir; Emin misiniz ?")
                  : QStringLiteral("Listede Olmayan Gruplar Eklenecektir; Emin misiniz ?")))
        return -1;
    const int added = AddHoldersForForm(caption, holders);
    rows.close();
    rows.open();
    return added;
}

void InvertOnRows(TDDSet& rows, const QString& field, const QList<int>& recNos)
{
    // The field name is compared in upper case, so "ekle" counts as EKLE; any field that is not
    // one of the nine rights is ignored.
    if (!FieldNames().contains(field.toUpper()))
        return;
    for (int recNo : recNos) {
        // Record numbers the dataset cannot reach are skipped without error.
        if (!rows.setRecNo(recNo))
            continue;
        if (rows.state() != TDDSet::State::Edit)
            rows.edit();
        TField* f = rows.fieldByName(field);
        // A true right becomes 0 and anything else becomes 1. Each row is posted on its own, so a
        // failure part way through leaves the earlier rows already posted.
        f->setValue(f->asBoolean() ? 0 : 1);
        rows.post();
    }
}

void SetUpEditorRows(TDDSet& rows)
{
    rows.setETableName(QStringLiteral("USERD"));
    rows.setEOrder(QStringLiteral("KODU"));
    // The holder's name comes from USER.ADI, matched on KODU and shown as "Grup Adı".
    rows.addLookupField(QStringLiteral("ADI"), QStringLiteral("KODU"), QStringLiteral("USER"),
                        QStringLiteral("KODU"), QStringLiteral("ADI"), QStringLiteral("Grup Adı"));
    rows.afterOpen = [](TDDSet& ds) {
        // The holder column's caption is set after LabelFields, so it reads "Grup Kodu".
        LabelFields(ds);
        if (TField* f = ds.findField(QStringLiteral("KODU")))
            f->setDisplayLabel(QStringLiteral("Grup Kodu"));
    };
    rows.onNewRecord = [](TDDSet& ds) {
        // New rows get the form caption held in the login state, the same caption AddHolders uses.
        if (TField* f = ds.findField(QStringLiteral("FORM")))
            f->setAsString(Login().rightsFormCaption);
    };
}

void AddEditorCommands(QMenu* menu, TDDSet& rows, QWidget* owner)
{
    // The handlers keep a raw pointer to `rows`, so the dataset must outlive the menu's actions.
    // The actions are connected with `owner` as context, so they stop firing once the owner is
    // destroyed.
    TDDSet* ds = &rows;
    const auto command = [&](const char* name, const QString& caption,
                             std::function<void()> handler) {
        QAction* a = menu->addAction(caption);
        a->setObjectName(QString::fromLatin1(name));
        QObject::connect(a, &QAction::triggered, owner, [handler] {
            // Only KjxError is caught and shown as an error; any other exception leaves the
            // handler.
            try {
                handler();
            } catch (const KjxError& e) {
                ShowError(e.text());
            }
        });
    };
    command("AKullanicilariEkle", QStringLiteral("Kullanıcıları Ekle"),
            [ds] { AddHolders(*ds, Login().rightsFormCaption, RightsHolders::Users); });
    command("AGruplariEkle", QStringLiteral("Grupları Ekle"),
            [ds] { AddHolders(*ds, Login().rightsFormCaption, RightsHolders::Groups); });
    command("ATumYetkileriVer", QStringLiteral("Kullanıcıya Tüm Yetkileri Ver"), [ds] {
        SetAllAndMoveOn(*ds, true, QStringLiteral("Önce Grup ve Kullanıcıları Ekleyiniz..."));
    });
    command("ATumYetkileriAl", QStringLiteral("Kullanıcıdan Tüm Yetkileri Al"), [ds] {
        SetAllAndMoveOn(*ds, false, QStringLiteral("Önce Grup ve Kullaıcıları Ekleyiniz..."));
    });
    command("AKullaniciTanimlari", QStringLiteral("Kullanıcı Tanımları Formu"),
            [] { OpenForm(QStringLiteral("TFUser"), nullptr, OpenList, false, QString()); });
}

namespace {

// The filter is parented to the grid, so it is deleted together with the grid. The QPointer
// members become null if the grid or dataset goes first, and the filter then does nothing.
class RightsInverter : public QObject
{
public:
    RightsInverter(QTableView* grid, TDDSet& rows, std::function<QString(int)> fieldOfColumn)
        : QObject(grid), m_grid(grid), m_rows(&rows), m_fieldOfColumn(std::move(fieldOfColumn))
    {
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Only a mouse release on a grid that has the keyboard focus is handled.
        if (event->type() == QEvent::MouseButtonRelease && m_grid && m_rows && m_grid->hasFocus()) {
            const QModelIndex at =
                m_grid->indexAt(static_cast<QMouseEvent*>(event)->position().toPoint());
            // A release outside any cell gives an empty field name, which is not a right, so the
            // event passes on.
            const QString field = at.isValid() ? m_fieldOfColumn(at.column()) : QString();
            if (FieldNames().contains(field.toUpper())) {
                QItemSelectionModel* sel = m_grid->selectionModel();
                // The clicked row is added to the selection before the rows are collected. Model
                // rows start at 0 and record numbers at 1, so row 0 becomes record 1, and the
                // numbers are sorted ascending.
                sel->select(at, QItemSelectionModel::Select | QItemSelectionModel::Rows);
                QList<int> recNos;
                for (const QModelIndex& row : sel->selectedRows())
                    recNos << row.row() + 1;
                std::sort(recNos.begin(), recNos.end());
                try {
                    InvertOnRows(*m_rows, field, recNos);
                } catch (const KjxError& e) {
                    ShowError(e.text());
                }
                // Returning true keeps the release from reaching the view.
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QPointer<QTableView> m_grid;
    QPointer<TDDSet> m_rows;
    std::function<QString(int)> m_fieldOfColumn;
};

} // namespace

void InstallInverter(QTableView* grid, TDDSet& rows, std::function<QString(int)> fieldOfColumn)
{
    // Mouse events of an item view arrive at its viewport, so the filter goes there rather than on
    // the grid itself.
    grid->viewport()->installEventFilter(new RightsInverter(grid, rows, std::move(fieldOfColumn)));
}

} // namespace RightsRows

void RegisterRightsEditors()
{
    RegisterFormClass(QStringLiteral("TFUser"), [] { return new TFUser; });
    RegisterFormClass(QStringLiteral("TFUserGrup"), [] { return new TFUserGrup; });
    RegisterFormClass(QStringLiteral("TFYetkiTDev"), [] { return new TFYetkiTDev; });
    RegisterFormClass(QStringLiteral("TFYetkiT"), [] { return new TFYetkiT; });
    // Classic forms list the rights in the classic editor, every other
    // form in the standard one.
    TFormML::rightsEditorHook = [](TFormML& form, const QString& filter) {
        const QString editor =
            form.inherits("TFStdAdo") ? QStringLiteral("TFYetkiT") : QStringLiteral("TFYetkiTDev");
        OpenForm(editor, nullptr, OpenList, true, filter);
    };
}
