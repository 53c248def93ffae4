// The standard form's record page: its generated editors, moving to it,
// the mandatory fields, saving and cancelling the record shown.

#include "TFStdDev.h"

#include "DBControls.h"
#include "FormOpeners.h"
#include "KjxError.h"
#include "Messages.h"
#include "TDDSet.h"
#include "TDataSource.h"
#include "TDateCombo.h"
#include "Translation.h"

#include <QFormLayout>
#include <QLabel>
#include <QScrollArea>
#include <QTabWidget>
#include <QTableView>
#include <QToolBar>
#include <QVBoxLayout>

// Builds and drives the record page of the standard form. buildRecordPage lays out TSR as a scroll
// area around Panel3, and buildRecordEditors fills Panel3 once with one data-aware editor per
// visible field of tDBG, unless the panel already holds widgets of its own. RecordShow and
// PCChange switch pages and open or close the detail dataset TDBD. AKaydetExecute checks the
// fields named in m_mandatory before posting, then either hands back the picked value and closes
// or returns to TSG. BtnVazgecClick asks before dropping changed values and cancels the edit.
void TFStdDev::buildRecordPage()
{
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
    // RDBD, PAltToplam and Panel5 are created hidden, and recordPanelHasOwn treats exactly these
    // three as the panel's built-in children, so renaming any of them makes buildRecordEditors see
    // an own widget and skip generation.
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
    // The stretch keeps the children at the top; buildRecordEditors later inserts its form at
    // index 0, above RDBD.
    pl->addStretch();
    scroll->setWidget(Panel3);
    rl->addWidget(scroll);
}

// True when Panel3 has a child widget other than the three built-in ones, meaning the form placed
// editors of its own; non-widget children such as the layout fail the cast and are skipped.
bool TFStdDev::recordPanelHasOwn() const
{
    for (QObject* c : Panel3->children())
        if (auto* w = qobject_cast<QWidget*>(c))
            if (w != RDBD && w->objectName() != QLatin1String("PAltToplam") &&
                w->objectName() != QLatin1String("Panel5"))
                return true;
    return false;
}

void TFStdDev::buildRecordEditors()
{
    // Runs at most once per form, guarded by m_generatedEditors, and only on an open dataset,
    // because fields() is read to choose the editors; a panel with its own editors is left as it
    // is.
    if (m_generatedEditors || !tDBG->active() || recordPanelHasOwn())
        return;
    m_generatedEditors = true;
    auto* form = new QWidget(Panel3);
    form->setObjectName(QStringLiteral("PEditors"));
    auto* fl = new QFormLayout(form);
    for (TField* f : tDBG->fields()) {
        // Blob fields and hidden fields get no editor and no label.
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
            // Auto-increment values are shown but cannot be typed in.
            if (f->isAutoIncrement())
                e->setReadOnly(true);
            editor = e;
        }
        // Editors are named "E" plus the field name and labels "L" plus it, so a field KOD gives
        // EKOD and LKOD.
        editor->setObjectName(QStringLiteral("E") + f->name());
        auto* label = new QLabel(f->displayLabel() + QStringLiteral(" :"), form);
        label->setObjectName(QStringLiteral("L") + f->name());
        fl->addRow(label, editor);
    }
    // The cast relies on Panel3's layout being the QVBoxLayout created in buildRecordPage.
    static_cast<QVBoxLayout*>(Panel3->layout())->insertWidget(0, form);
}

void TFStdDev::RecordShow()
{
    // The page switches only when TSR is one of PC's pages; the caption and record number are
    // refreshed either way.
    if (PC->indexOf(TSR) >= 0)
        PC->setCurrentWidget(TSR);
    refreshCaption();
    RecordNoShow();
}

void TFStdDev::PCChange()
{
    QWidget* w = PC->currentWidget();
    // Leaving TSR after a view-only visit restores the auto-edit setting saved in
    // m_autoEditBeforeView.
    if (m_viewing && w != TSR) {
        m_viewing = false;
        dsDBG->setAutoEdit(m_autoEditBeforeView);
    }
    // PStdT shows only when the dataset has a date field and the record page is not current.
    PStdT->setVisible(m_hasDateField && w != TSR);
    // The detail dataset stays open only while TSD is current: it is opened on first arrival,
    // requeried on later ones and closed when another page is chosen.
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

QStringList TFStdDev::mandatoryNames() const
{
    QStringList names;
    // Entries are trimmed, empty ones dropped and names upper-cased, so " kod, ,Ad " gives KOD and
    // AD.
    for (const QString& raw : m_mandatory.split(QLatin1Char(',')))
        if (!raw.trimmed().isEmpty())
            names << raw.trimmed().toUpper();
    return names;
}

void TFStdDev::ZorunluAlanKontrol()
{
    // Nothing is checked while the form is hidden or the dataset is closed.
    if (!isVisible() || !tDBG->active())
        return;
    for (const QString& name : mandatoryNames()) {
        TField* f = tDBG->findField(name);
        // A listed name that is not a field of tDBG is skipped without an error.
        if (!f)
            continue;
        // Both null values and empty text count as missing; the first missing field throws, which
        // stops AKaydetExecute before it posts.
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
    // Only a pending edit or insert is posted, so saving in browse state just runs the after-save
    // steps.
    if (tDBG->state() != TDDSet::State::Browse && tDBG->active())
        tDBG->post();
    KayitSonrasi();
    // In open mode 1 or while navigating, the first field of the current row is handed back, or an
    // empty string when there is no row; the form closes only outside navigation, with modal
    // result 1 when it is modal.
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
    // Focus comes back to the same editor, so the round trip only makes it finish editing (TDBEdit
    // writes its text on editingFinished).
    focusPreviousChild();
    const bool changing =
        tDBG->state() == TDDSet::State::Edit || tDBG->state() == TDDSet::State::Insert;
    // Confirmation is asked only for an edit or insert whose values changed; declining leaves the
    // record and the page untouched.
    if (changing && tDBG->modified()) {
        if (!AskConfirm(
                QStringLiteral("Kaydetmeden Çıkıyorsunuz !") + QLatin1Char('\n') +
                QStringLiteral("Yaptığınız değişiklikler kaydedilmeyecek ! Emin misiniz ?")))
            return;
    }
    // An unchanged edit or insert is cancelled without asking.
    if (changing) {
        tDBG->cancel();
        IptalSonrasi();
    }
    if (m_openMode == 1)
        close();
    else
        PC->setCurrentWidget(TSG);
    // RecordNoShow runs on both the closing path and the page-switching path.
    RecordNoShow();
}
