// The classic form's set-up at its first show, its pages, buttons, popup
// items and the column chooser.

#include "TFStdAdo.h"

#include "DBControls.h"
#include "FormHelp.h"
#include "FormMenus.h"
#include "FormOpeners.h"
#include "FormReports.h"
#include "GridExport.h"
#include "KjxError.h"
#include "LoginState.h"
#include "Logs.h"
#include "Messages.h"
#include "NumberInWords.h"
#include "PasswordChecks.h"
#include "PhoneBookShortcut.h"
#include "ProgramFolder.h"
#include "RowActions.h"
#include "SchemaUpkeep.h"
#include "SmallRoutines.h"
#include "SqlHelpers.h"
#include "TDDSet.h"
#include "TDDSetModel.h"
#include "TDataSource.h"
#include "TFAlanSec.h"
#include "TFManual.h"
#include "TFSDM.h"
#include "TFStdDev.h"
#include "TField.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QFile>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QStandardPaths>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <cmath>

namespace {

// True only for a data set that exists and is in Edit or Insert state; a null set counts as not
// editing, so callers may pass tRDBD without checking it first.
bool editing(const TDDSet* ds)
{
    return ds && (ds->state() == TDDSet::State::Edit || ds->state() == TDDSet::State::Insert);
}

// Appends a fixed suffix to a feature's name; the result is the text of the errors thrown when a
// hook or form class is not present.
QString notAvailable(const QString& what)
{
    return what + QStringLiteral(" bu sürümde kullanılamıyor");
}

} // namespace

// readDesign runs before the steps that build columns, tabs, filters and record controls. The list
// is opened only when it is not already open and has a table name, so a set built from a command
// text alone is not opened here.
void TFStdAdo::firstShow()
{
    readDesign();
    // The Restore guard's destructor pops the wait cursor on every exit, including an exception
    // thrown by any later step.
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    struct Restore
    {
        ~Restore() { QGuiApplication::restoreOverrideCursor(); }
    } restore;
    if (!tDBG->active() && !tDBG->eTableName().isEmpty()) {
        try {
            ListeyiYenile();
        } catch (const DataError& e) {
            // On a DataError the user may choose to sync the table's structure with its fields.
            // Either way set-up goes on, and the list may still be closed afterwards.
            if (AskConfirm(QStringLiteral("Table Açılamadı, Yapısı Kontrol Edilip Versiyon "
                                          "Düzeltilsin mi?") +
                           QLatin1Char('\n') + QStringLiteral("Hata Mesajı") +
                           QStringLiteral(" : ") + e.text() + QLatin1Char(' ') +
                           tDBG->objectName()))
                SyncTableWithFields(tDBG);
        }
    }
    // The order matters here. buildRecordControls returns at once unless tDBG is open, so a list
    // that failed to open gets no generated record page.
    ensureDesignColumns();
    rebuildColumns();
    setupGroupTabs();
    setupDateFilter();
    buildRecordControls();
    // The detail tab is dropped when TDBD has neither a table name nor a command text, because
    // there is nothing to open on it.
    if (TDBD->eTableName().isEmpty() && TDBD->commandText().isEmpty() && PC->indexOf(TSD) >= 0)
        PC->removeTab(PC->indexOf(TSD));
    // m_openMode picks the starting page. Mode 0 is the list. Mode 1 is used directly as tab index
    // 1, falling back to 0 once TSR has been removed. Mode 2 becomes the detail tab's own index,
    // or 0 if that tab is gone.
    int page = m_openMode;
    if (page == 1 && PC->indexOf(TSR) < 0)
        page = 0;
    if (page == 2)
        page = PC->indexOf(TSD) >= 0 ? PC->indexOf(TSD) : 0;
    // qBound keeps any other mode inside the tab range. For example, mode 5 with three tabs lands
    // on index 2.
    PC->setCurrentIndex(qBound(0, page, PC->count() - 1));
    LogImage->setVisible(FSDM && !FSDM->DB->eUserCode().isEmpty());
    GuvenlikImage->setVisible(Login().rightsEnforced);
    // applyRights reads the rights afresh and sets the buttons' enabled states from them.
    applyRights();
    LoadFormMenus(this);
    refreshCaption();
    RecordNoShow();
    // In list mode, focus starts in the filter box of the first column, if that column has one.
    if (m_openMode == 0) {
        if (QLineEdit* first = m_columns.isEmpty() ? nullptr : filterBox(m_columns.first().field))
            first->setFocus();
    }
}

// The check box is hidden unless date filtering is on and the date field has a filter box. The
// picker is created hidden, set to today, and shown only by DateFilterToggled.
void TFStdAdo::setupDateFilter()
{
    QLineEdit* box = m_dateFilter ? filterBox(m_dateField) : nullptr;
    cbTarihFiltreVar->setVisible(box != nullptr);
    if (!box)
        return;
    m_datePicker = new QDateEdit(PFilter);
    m_datePicker->setObjectName(QStringLiteral("dtp") + m_dateField);
    m_datePicker->setCalendarPopup(true);
    m_datePicker->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    m_datePicker->setDate(QDate::currentDate());
    m_datePicker->hide();
    // Each picked date is written into the filter box as dd.MM.yyyy, and the list is then
    // requeried through guarded.
    connect(m_datePicker, &QDateEdit::dateChanged, this, [this](const QDate& d) {
        if (QLineEdit* b = filterBox(m_dateField))
            b->setText(d.toString(QStringLiteral("dd.MM.yyyy")));
        guarded([this] { ListeyiYenile(); });
    });
    // In list mode the date filter starts out checked.
    if (m_openMode == 0)
        cbTarihFiltreVar->setChecked(true);
}

// Turning the filter on takes the date typed in the box if it parses, otherwise today; an empty
// box therefore gives today's date.
void TFStdAdo::DateFilterToggled(bool on)
{
    QLineEdit* box = filterBox(m_dateField);
    if (!box || !m_datePicker)
        return;
    if (on) {
        const QDate typed = ParseDateText(box->text().trimmed());
        const QDate d = typed.isValid() ? typed : QDate::currentDate();
        {
            // Signals are blocked while the picker is set, so its dateChanged slot does not
            // requery. The single ListeyiYenile below then does that job once.
            const QSignalBlocker quiet(m_datePicker);
            m_datePicker->setDate(d);
        }
        box->setText(d.toString(QStringLiteral("dd.MM.yyyy")));
        m_datePicker->show();
        m_datePicker->raise();
        // The filter boxes are laid out again after the picker is shown, so the visible picker
        // gets a place.
        placeFilterBoxes();
        ListeyiYenile();
        return;
    }
    // Turning the filter off clears the box. The list is requeried only if the box held text,
    // since an empty box changes nothing.
    m_datePicker->hide();
    const bool had = !box->text().isEmpty();
    box->clear();
    if (had)
        ListeyiYenile();
}

// Tab labels come from the first column of the design's SQL, numbered &1, &2 and so on. Without
// rows they come from keys "1" to "100". A "&0 HEPSI" tab is always put first; for example, rows A
// and B give "&0 HEPSI", "&1 A", "&2 B".
void TFStdAdo::setupGroupTabs()
{
    using namespace DesignSections;
    if (m_tabField.isEmpty())
        return;
    TFormDesignFile& file = designFile();
    QStringList tabs;
    const QString sql = file.peek(TabAyarlari, QStringLiteral("SQL")).trimmed();
    if (!sql.isEmpty()) {
        // If the read-only set cannot be opened or has no rows, tabs stays empty and the numbered
        // keys are used instead.
        bool hasRows = false;
        // Kept in a file any editor may change: it may only read.
        std::unique_ptr<TDDSet> q = OpenReadOnlyDataSet(sql, &hasRows);
        if (q && hasRows) {
            int n = 1;
            for (q->first(); !q->eof(); q->next())
                tabs << QStringLiteral("&") + QString::number(n++) + QLatin1Char(' ') +
                            q->field(0)->asString();
        }
    }
    if (tabs.isEmpty())
        for (int n = 1; n <= 100; ++n) {
            const QString t = file.peek(TabAyarlari, QString::number(n)).trimmed();
            if (!t.isEmpty())
                tabs << t;
        }
    // With no labels from either source, no tabs are added and the bar is not shown.
    if (tabs.isEmpty())
        return;
    tabs.prepend(QStringLiteral("&0 HEPSI"));
    for (const QString& t : tabs)
        TabG->addTab(t);
    // A missing or non-numeric value gives 0 from toInt, so the default tab width is kept for
    // anything under 2.
    const int width = file.peek(TabAyarlari, QStringLiteral("Tab Genisligi")).toInt();
    if (width >= 2)
        TabG->setStyleSheet(QStringLiteral("QTabBar::tab { width: %1px; }").arg(width));
    TabG->setFixedHeight(24);
    TabG->show();
}

// --- the record page -------------------------------------------------------------

void TFStdAdo::buildRecordControls()
{
    // If Panel3 holds any widget child besides these standard names, the record page counts as
    // designed and nothing is generated.
    static const QStringList standard = {
        QStringLiteral("RDBD"), QStringLiteral("PAltToplam"), QStringLiteral("LOrnek"),
        QStringLiteral("EnabledEditOrnek"), QStringLiteral("DisabledEditOrnek")};
    for (QObject* c : Panel3->children())
        if (qobject_cast<QWidget*>(c) && !standard.contains(c->objectName()))
            return;
    // The controls are built from tDBG's fields, so an unopened list yields none.
    if (!tDBG->active())
        return;
    // A set with four or fewer fields gets no record page; its tab is removed instead.
    if (tDBG->fieldCount() <= 4) {
        if (PC->indexOf(TSR) >= 0)
            PC->removeTab(PC->indexOf(TSR));
        return;
    }
    m_generated = true;
    QList<TField*> shown;
    // Fields tagged 99 and blob fields get no control.
    for (TField* f : tDBG->fields())
        if (f->property("Tag").toInt() != 99 && !f->isBlob())
            shown << f;
    // The first row's height is centred on the field count. For 8 fields it is (400 − 100) / 2 =
    // 150; for 40 fields it would be −50, so the minimum of 15 is used.
    int top = qMax(15, int(std::lround((400 - 12.5 * shown.size()) / 2)));
    int left = 10;
    int right = 0;
    for (TField* f : shown) {
        // A field tagged 98 starts a new line at left 10. The gap is 10 when the current line is
        // still at its start (left ≤ 100), and 35 otherwise.
        if (f->property("Tag").toInt() == 98) {
            top += left <= 100 ? 10 : 35;
            left = 10;
        }
        auto* label = new QLabel(f->displayLabel() + QLatin1Char(' '), Panel3);
        label->setObjectName(QStringLiteral("L") + f->name());
        label->setProperty("kjxFieldLabel", f->name());
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        label->setStyleSheet(QStringLiteral("color: #800000; font-weight: bold;"));
        label->setGeometry(left, top, 110, 21);
        // Each label passes its events through this form's event filter. The kjxFieldLabel
        // property ties the label to its field's name.
        label->installEventFilter(this);
        label->show();
        QWidget* editor;
        int width = 250;
        // A lookup field gets its own list data set and data source, both owned by the form. The
        // combo reads the lookup table and writes the key fields into the current row of dsDBG.
        if (f->isLookup()) {
            auto* list = new TDDSet(this);
            list->setObjectName(QStringLiteral("tLookup") + f->name());
            list->setETableName(f->lookupTable());
            auto* listSource = new TDataSource(list, this);
            auto* combo = new TDBLookupComboBox(Panel3);
            combo->setListSource(listSource);
            combo->setKeyField(f->lookupKeyFields());
            combo->setListField(f->lookupResultField());
            combo->setDataSource(dsDBG);
            combo->setDataField(f->keyFields());
            try {
                list->open();
                combo->reloadList();
            } catch (const KjxError&) {
                // The list stays empty; the record itself still shows.
            }
            editor = combo;
        } else if (f->isBoolean()) {
            auto* box = new TDBCheckBox(Panel3);
            box->setDataSource(dsDBG);
            box->setDataField(f->name());
            editor = box;
            // Check boxes are 100 wide; other editors are 250.
            width = 100;
        } else {
            auto* edit = new TDBEdit(Panel3);
            edit->setDataSource(dsDBG);
            edit->setDataField(f->name());
            editor = edit;
        }
        editor->setObjectName(QStringLiteral("E") + f->name());
        editor->setGeometry(left + 115, top, width, 21);
        editor->show();
        // right keeps the furthest editor edge, which later sizes the panel.
        right = qMax(right, left + 115 + width);
        // With 110-wide labels, left moves by 370 each time. A line starts at 10, goes to 380
        // after one field, then to 750, which is over 500 and wraps. So at most two fields share a
        // line.
        left += 260 + label->width();
        if (left > 500) {
            left = 10;
            top += 25;
        }
    }
    // The panel is at least 760 wide, and 60 taller than the last row's top.
    Panel3->resize(qMax(right + 20, 760), top + 60);
}

// Shows the record page when it exists, otherwise stays on the current page, then updates the
// caption and the record number.
void TFStdAdo::RecordShow()
{
    if (PC->indexOf(TSR) >= 0)
        PC->setCurrentWidget(TSR);
    refreshCaption();
    RecordNoShow();
}

// The caption follows the current page. The detail caption has its tokens filled in from tDBG's
// current row, and an empty caption falls back to the window title.
void TFStdAdo::refreshCaption()
{
    QWidget* w = PC->currentWidget();
    const QString text = w == TSR   ? m_recordCaption
                         : w == TSD ? TFStdDev::ReplaceCaptionTokens(m_detailCaption, tDBG)
                                    : m_listCaption;
    LCaption->setText(text.isEmpty() ? windowTitle() : text);
}

// Leaving the detail page closes TDBD and clears the balance. The record lines are opened on
// entering the record page, and are closed elsewhere only if they were opened here and are not
// being edited.
void TFStdAdo::PCChange()
{
    QWidget* w = PC->currentWidget();
    if (w == TSD) {
        openDetailPage();
    } else if (TDBD->active()) {
        TDBD->close();
        LBakiye->clear();
    }
    if (tRDBD) {
        if (w == TSR) {
            // This remembers whether the lines were already open, so leaving the page closes only
            // what this method opened.
            m_recordLinesWereOpen = tRDBD->active();
            if (!tRDBD->active())
                tRDBD->open();
        } else if (tRDBD->active() && !m_recordLinesWereOpen && !editing(tRDBD)) {
            tRDBD->close();
        }
    }
    refreshCaption();
}

// If opening fails with a DataError, the structure is synced and the open is tried once more. A
// second failure propagates to the caller.
void TFStdAdo::openDetailPage()
{
    using namespace DesignSections;
    if (!TDBD->active()) {
        try {
            TDBD->open();
        } catch (const DataError&) {
            SyncTableWithFields(TDBD);
            if (!TDBD->active())
                TDBD->open();
        }
    }
    TFormDesignFile& file = designFile();
    // When the design has no detail columns yet, the designed ones are written into the file
    // first.
    if (file.keys(DetayAlanlar).isEmpty())
        file.setColumns(DetayAlanlar, designedDetailColumns());
    QList<DesignColumn> columns;
    // Columns whose field is missing from TDBD are dropped. If none are left, the designed columns
    // are used instead.
    for (const DesignColumn& c : file.columns(DetayAlanlar))
        if (TDBD->findField(c.field))
            columns << c;
    applyColumns(DBD, columns.isEmpty() ? designedDetailColumns() : columns, false);
    DBD->setEditTriggers(m_detailReadOnly ? QAbstractItemView::NoEditTriggers
                                          : QAbstractItemView::DoubleClicked |
                                                QAbstractItemView::EditKeyPressed);
    showBalance();
}

QString TFStdAdo::balanceText() const
{
    return LBakiye->text();
}

// With no BORC field the balance is cleared. With both BORC and ALACAK it shows their summary.
// With BORC alone it shows that column's sum in the locale's format with two decimals.
void TFStdAdo::showBalance()
{
    const bool debit = TDBD->findField(QStringLiteral("BORC"));
    const bool credit = TDBD->findField(QStringLiteral("ALACAK"));
    if (!debit) {
        LBakiye->clear();
        return;
    }
    try {
        LBakiye->setText(
            credit ? DebitCreditSummary(TDBD, QStringLiteral("BORC"), QStringLiteral("ALACAK"))
                   : QStringLiteral("Bakiye : ") +
                         QLocale().toString(SumColumn(TDBD, QStringLiteral("BORC")), 'f', 2));
    } catch (const std::exception&) {
        LBakiye->setText(QStringLiteral("Bakiye Hesaplanamadı "));
    }
}

// --- rights and buttons --------------------------------------------------------

ActionRights TFStdAdo::readRights() const
{
    return ListFormRights(windowTitle());
}

// The rights are read lazily, once, on first call. applyRights overwrites this cache whenever it
// runs.
const ActionRights& TFStdAdo::rights()
{
    if (!m_rightsRead) {
        m_rights = readRights();
        m_rightsRead = true;
    }
    return m_rights;
}

// This re-reads the rights regardless of the cache. List cells are editable only with the edit
// right on a list that is not read-only.
void TFStdAdo::applyRights()
{
    if (Login().rightsEnforced)
        ShowRightsStatus(Login().rightsCode, windowTitle());
    m_rights = readRights();
    m_rightsRead = true;
    const bool listEdits = m_rights.edit && !m_listReadOnly;
    DBG->setEditTriggers(listEdits
                             ? QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed
                             : QAbstractItemView::NoEditTriggers);
    emit dsDBG->dataChanged(nullptr);
    updateButtons();
}

// Buttons are found by name, and a name with no button is skipped. This reads m_rights directly,
// so rights must have been read already. A closed list counts as empty.
void TFStdAdo::updateButtons()
{
    const bool open = tDBG->active();
    const bool empty = !open || tDBG->isEmpty();
    auto set = [this](const char* name, bool on) {
        if (QPushButton* b = button(QString::fromLatin1(name)))
            b->setEnabled(on);
    };
    set("NewRec", m_rights.add);
    set("EditRec", m_rights.edit && !empty);
    set("DeleteRec", m_rights.remove && !empty);
    set("SelectRec", m_rights.select && !empty);
    set("CloneRec", m_rights.copy && !empty);
    set("KYaz", m_rights.print);
    set("Report", m_rights.report);
    set("BtnDetay", m_rights.detail && PC->indexOf(TSD) >= 0);
    set("BtnKaydet", editing(tDBG));
}

// Builds the message for a mandatory field left blank, from the field's caption.
QString TFStdAdo::MandatoryText(const QString& caption)
{
    return caption + QStringLiteral(" Alanı Doldurulması Zorunludur") + QLatin1Char('\n') +
           QStringLiteral("Lütfen Kaydetmeden Önce Bu Alanı Doldurunuz");
}

// Each field named in the mandatory section is checked against the current row. Names missing from
// the set are ignored. The first null or empty field throws, with its caption from the section, or
// its name when no caption is given.
void TFStdAdo::ZorunluAlanKontrol()
{
    if (!tDBG->active())
        return;
    TFormDesignFile& file = designFile();
    for (const QString& name : file.keys(DesignSections::ZorunluAlanlar)) {
        TField* f = tDBG->findField(name);
        if (f && (f->isNull() || f->asString().isEmpty()))
            throw KjxError(MandatoryText(file.peek(DesignSections::ZorunluAlanlar, name, name)));
    }
}

// The mandatory check runs before any post. The record lines are posted before the master, and
// each failure is rethrown with its own prefix.
void TFStdAdo::AKaydetExecute()
{
    ZorunluAlanKontrol();
    if (editing(tRDBD)) {
        try {
            tRDBD->post();
        } catch (const KjxError& e) {
            throw KjxError(QStringLiteral("Detay kaydı yapılamadı : ") + e.text());
        }
    }
    if (editing(tDBG)) {
        try {
            tDBG->post();
        } catch (const KjxError& e) {
            throw KjxError(QStringLiteral("Kayıt yapılamadı : ") + e.text());
        }
    }
    // Lines that PCChange opened for the record page are closed again after saving.
    if (tRDBD && tRDBD->active() && !m_recordLinesWereOpen)
        tRDBD->close();
    KayitSonrasi();
    RecordNoShow();
    // In mode 1 the first field of the current row becomes the picked value, or empty when there
    // is no row, and the dialog is accepted.
    if (m_openMode == 1) {
        SetPickedValue(tDBG->active() && !tDBG->isEmpty() ? tDBG->field(0)->asString() : QString());
        setProperty("ModalResult", int(QDialog::Accepted));
        accept();
        return;
    }
    PC->setCurrentWidget(TSG);
}

// Focus is moved out and back, so the focused editor loses focus before modified() is read.
// Cancelling needs confirmation only when the master has changes.
void TFStdAdo::BtnVazgecClick()
{
    focusNextChild();
    focusPreviousChild();
    if (editing(tDBG) && tDBG->modified() &&
        !AskConfirm(QStringLiteral("Kaydetmeden Çıkıyorsunuz !") + QLatin1Char('\n') +
                    QStringLiteral("Yaptığınız değişiklikler kaydedilmeyecek ! Emin misiniz ?")))
        return;
    // The lines are cancelled before the master. IptalSonrasi runs only when the master itself was
    // being edited.
    if (editing(tRDBD))
        tRDBD->cancel();
    if (editing(tDBG)) {
        tDBG->cancel();
        IptalSonrasi();
    }
    if (m_openMode == 1)
        reject();
    else
        PC->setCurrentWidget(TSG);
    RecordNoShow();
}

// The set is opened before the rights check, so a refused add still leaves the list open.
void TFStdAdo::AddRecord()
{
    if (!tDBG->active())
        tDBG->open();
    if (!rights().add)
        throw KjxError(QLatin1Char('"') + windowTitle() + QLatin1Char('"') +
                       QStringLiteral(" formunda yeni kayıt ekleme yetkiniz yok."));
    tDBG->insert();
    RecordShow();
}

void TFStdAdo::EditRecord()
{
    if (!tDBG->active() || tDBG->isEmpty())
        throw KjxError(QStringLiteral("Kayıt Yok!"));
    tDBG->edit();
    RecordShow();
}

// The grid's selected row numbers are passed on for deletion, and the record number is refreshed
// afterwards.
void TFStdAdo::DeleteRecord()
{
    QList<int> rows;
    for (const QModelIndex& i : DBG->selectionModel()->selectedRows())
        rows << i.row();
    DeleteChosenRows(tDBG, rows);
    RecordNoShow();
}

// When the form is not picking, this just shows the record page. Otherwise the picker flag is
// cleared before done, so a pick happens only once per opening.
void TFStdAdo::SelectRecord()
{
    if (!m_picker) {
        RecordShow();
        return;
    }
    SetPickedValue(PickedValue(tDBG));
    m_picker = false;
    setProperty("ModalResult", kPickedResult);
    done(kPickedResult);
}

void TFStdAdo::CloneRecord()
{
    if (CopyCurrentRow(tDBG))
        RecordShow();
}

// Output needs outputHook; without it an error naming the feature is thrown.
void TFStdAdo::RunOutput(Output what, TDDSet* dataSet)
{
    if (!outputHook)
        throw KjxError(notAvailable(QStringLiteral("Çıktı alma (yazıcı, Excel, dosya)")));
    outputHook(*this, what, dataSet);
}

// The text list is printed with the grid's shown columns, their captions and widths, under the
// current caption.
void TFStdAdo::ListOutput()
{
    QList<GridTemplateColumn> columns;
    for (const DesignColumn& c : shownColumns())
        columns.append({c.field, c.caption, c.width});
    PrintListAsText(tDBG, columns, objectName(), LCaption->text());
}

// With no open or non-empty record lines this returns silently. Otherwise the current line is
// deleted after confirmation.
void TFStdAdo::DeleteRecordLine()
{
    if (!tRDBD || !tRDBD->active() || tRDBD->isEmpty())
        return;
    if (AskConfirm(QStringLiteral("Seçili Satır Silinecektir ; Emin misiniz ?")))
        tRDBD->deleteRecord();
}

// "back" and "refresh" work even with TDBD closed; the other actions need it open. An unknown
// action does nothing.
void TFStdAdo::DetailAction(const QString& what)
{
    if (what == QLatin1String("back")) {
        PC->setCurrentWidget(TSG);
        return;
    }
    if (what == QLatin1String("refresh")) {
        if (TDBD->active())
            TDBD->requery();
        showBalance();
        return;
    }
    if (!TDBD->active())
        return;
    if (what == QLatin1String("add")) {
        TDBD->append();
    } else if (what == QLatin1String("edit")) {
        if (TDBD->isEmpty())
            throw KjxError(QStringLiteral("Kayıt Yok!"));
        TDBD->edit();
    } else if (what == QLatin1String("delete")) {
        QList<int> rows;
        for (const QModelIndex& i : DBD->selectionModel()->selectedRows())
            rows << i.row();
        // The balance is recomputed only when DeleteChosenRows reports a deletion.
        if (DeleteChosenRows(TDBD, rows))
            showBalance();
    } else if (what == QLatin1String("clone")) {
        CopyCurrentRow(TDBD);
    } else if (what == QLatin1String("print")) {
        RunOutput(Output::DetailRecord, TDBD);
    } else if (what == QLatin1String("excel")) {
        if (TDBD->isEmpty())
            throw KjxError(QStringLiteral("Gönderilecek Kayıt Yok ! "));
        ExportDetailToExcel(TDBD, LCaption->text());
    }
}

// --- popup items -----------------------------------------------------------------

void TFStdAdo::buildPopup()
{
    PupM = new QMenu(this);
    PupM->setObjectName(QStringLiteral("PupM"));
    // Every item's handler runs through guarded, so each menu action goes through the same
    // wrapper.
    auto item = [this](const QString& text, std::function<void()> handler) {
        QAction* a = PupM->addAction(text);
        connect(a, &QAction::triggered, this, [handler] { guarded(handler); });
    };
    item(QStringLiteral("Kayıt Tarihçesi (Log)"), [this] { ShowRecordLog(); });
    PupM->addSeparator();
    item(QStringLiteral("Liste Çıktısı Dizaynını Göster"),
         [this] { OpenListFile(QString(), QStringLiteral(".Lst")); });
    item(QStringLiteral("Kayıt Yaz Formu Dizaynı"),
         [this] { OpenListFile(QString(), QStringLiteral(".Rpf")); });
    item(QStringLiteral("Detay Listesi Rapor Dizaynı"),
         [this] { OpenListFile(QStringLiteral("D"), QStringLiteral(".Lst")); });
    item(QStringLiteral("Detay Listesi Kayıt Yaz Formu "),
         [this] { OpenListFile(QStringLiteral("D"), QStringLiteral(".Rpf")); });
    // After confirmation, this deletes the existing .Lst file named from the first eight
    // characters of designName.
    item(QStringLiteral("Liste Çıktısını Otomaik Dizayn Et"), [this] {
        if (!AskConfirm(QStringLiteral("Mevcut Forma Göre Liste Çıktı Dizaynı Yeniden Yapılacak")))
            return;
        QFile::remove(ProgramFolder::folder(QStringLiteral("Tsr")) + designName().left(8) +
                      QStringLiteral(".Lst"));
        ShowInfoMessage(QStringLiteral("Mevcut Forma Göre Liste Çıktı Dizaynı Yapıldı"));
    });
    PupM->addSeparator();
    item(QStringLiteral("Formda Gözükecek Alanları Seç"), [this] { chooseColumns(); });
    item(QStringLiteral("Form Tasarım Dosyasını Aç"),
         [this] { OpenInEditor(designFile().path()); });
    item(QStringLiteral("Form Tasarımını Kaydet"), [this] { saveDesign(); });
    PupM->addSeparator();
    item(QStringLiteral("Language Design"), [this] {
        OpenInEditor(ProgramFolder::folder(QStringLiteral("Lng")) + objectName() +
                     QStringLiteral(".Lng"));
    });
    item(QStringLiteral("Tüm Kayıtları Seçili Yap"), [this] { DBG->selectAll(); });
    item(QStringLiteral("Aktif Parametreler"), [this] { ActiveParameters(); });
    item(QStringLiteral("Telefon Rehberi"), [this] { PhoneBook(); });
    item(QStringLiteral("Hesap Makinesi"), [this] { Calculator(); });
    item(QStringLiteral("Yetki Tanımları"), [this] { OpenRightsEditor(); });
    item(QStringLiteral("Rapor Tasarımı"), [this] { ReportDesign(); });
    PupM->addSeparator();
    PupM->addAction(FormHelp::addAction(this));
    PupM->addAction(FormHelp::addManualAction(this));
    // customContextMenuRequested gives a point in the viewport's coordinates, so it is mapped from
    // the viewport to place the menu.
    DBG->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(DBG, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { PupM->popup(DBG->viewport()->mapToGlobal(p)); });
}

// The system password is required first. The path is the Tsr folder, then the prefix, then the
// first eight characters of designName, then the extension; for example prefix "D" with ".Rpf"
// opens the detail record form.
void TFStdAdo::OpenListFile(const QString& prefix, const QString& extension)
{
    if (!AskSystemPassword())
        return;
    OpenInEditor(ProgramFolder::folder(QStringLiteral("Tsr")) + prefix + designName().left(8) +
                 extension);
}

// The history is keyed by the table name and the current row's first field.
void TFStdAdo::ShowRecordLog()
{
    if (!tDBG->active() || tDBG->isEmpty() || tDBG->fieldCount() == 0)
        throw KjxError(QStringLiteral("Kayıt Yok!"));
    ShowRecordHistory(tDBG->TableNameFind(), tDBG->field(0)->asString());
}

// The designer gets the list's command text, or m_statement when that is empty.
void TFStdAdo::ReportDesign()
{
    if (!AskOperationPassword(QStringLiteral("Rapor Tasarıma Giriş Şifresi")))
        return;
    OpenQueryReportDesigner(tDBG->commandText().isEmpty() ? m_statement : tDBG->commandText());
}

void TFStdAdo::ActiveParameters()
{
    ShowInfoMessage(QStringLiteral("Form : ") + objectName() + QStringLiteral("\nTasarım : ") +
                    designFile().path() + QStringLiteral("\nTablo : ") + tDBG->eTableName() +
                    QStringLiteral("\nSQL : ") + m_statement);
}

void TFStdAdo::PhoneBook()
{
    OpenPhoneBook();
}

void TFStdAdo::Calculator()
{
    StartCalculator();
}

// A set hook takes precedence. Next comes a registered TFYTLCevir class; without either, an error
// is thrown.
void TFStdAdo::CurrencyCalculator()
{
    if (currencyCalculatorHook) {
        currencyCalculatorHook(*this);
        return;
    }
    if (!IsFormClassRegistered(QStringLiteral("TFYTLCevir")))
        throw KjxError(notAvailable(QStringLiteral("TL-YTL dönüşümü")));
    OpenDialogForm(QStringLiteral("TFYTLCevir"), nullptr, 0);
}

// --- the design file from the form --------------------------------------------

void TFStdAdo::saveDesign()
{
    // The grid's currently shown columns are written back as the design's field section.
    designFile().setColumns(DesignSections::Alanlar, shownColumns());
}

// An empty choice returns false and leaves the file untouched. A caption comes from the old design
// (matched case-insensitively), then from the field's display label, then from the field name.
bool TFStdAdo::WriteChosenColumns(TFormDesignFile& file, const QStringList& chosen,
                                  const TDDSet* master, int gridWidth)
{
    const int k = int(chosen.size());
    if (k == 0)
        return false;
    QList<DesignColumn> old = file.columns(DesignSections::Alanlar);
    auto captionOf = [&](const QString& field) {
        for (const DesignColumn& c : old)
            if (c.field.compare(field, Qt::CaseInsensitive) == 0)
                return c.caption;
        TField* f = master ? master->findField(field) : nullptr;
        return f ? f->displayLabel() : field;
    };
    // Shares of the grid's width; a column never narrower than the default
    // however many are chosen.
    const int floor = TFormDesignFile::kDefaultWidth;
    // Each column gets an equal share of the grid width less 39. For 800 wide with three columns,
    // (800 − 39) / 3 = 253.67, which rounds to 254, assuming that is above the floor.
    const int share = qMax(floor, int(std::lround(double(gridWidth - 39) / k)));
    QList<DesignColumn> columns;
    int used = 0;
    for (int i = 0; i < k; ++i) {
        int width = share;
        if (i == k - 1)
            width = qMax(floor, gridWidth - 45 - used);
        used += width;
        columns << DesignColumn{chosen[i], captionOf(chosen[i]), width};
    }
    return file.setColumns(DesignSections::Alanlar, columns);
}

// The source list offers the fields not already chosen, compared case-insensitively. Accepting
// with nothing chosen throws, and the file keeps its old columns.
void TFStdAdo::chooseColumns()
{
    if (!AskSystemPassword())
        return;
    TFormDesignFile& file = designFile();
    const QStringList chosen = file.keys(DesignSections::Alanlar);
    QStringList source;
    for (TField* f : tDBG->fields())
        if (!chosen.contains(f->name(), Qt::CaseInsensitive))
            source << f->name();
    TFKolonD chooser(this);
    chooser.setItems(source, chosen);
    if (chooser.exec() != QDialog::Accepted)
        return;
    if (!WriteChosenColumns(file, chooser.chosenItems(), tDBG, DBG->width()))
        throw KjxError(QStringLiteral("Lütfen En Az Bir Kolon Seçiniz !"));
    rebuildColumns();
    DBG->viewport()->update();
}

// --- keys and close --------------------------------------------------------------

void TFStdAdo::keyPressEvent(QKeyEvent* event)
{
    // Escape, while not editing, closes the form from the list page or in any non-list mode, and
    // otherwise goes back to the list. While editing, Escape is swallowed.
    const bool browsing = !editing(tDBG);
    if (event->key() == Qt::Key_Escape) {
        if (browsing && (PC->currentWidget() == TSG || m_openMode != 0))
            reject();
        else if (browsing)
            PC->setCurrentWidget(TSG);
        return;
    }
    // Enter in a filter box requeries; elsewhere outside the grids it moves on.
    QWidget* focused = focusWidget();
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        !qobject_cast<QTableView*>(focused) && !(focused && focused->parentWidget() == PFilter)) {
        focusNextChild();
        return;
    }
    TFormML::keyPressEvent(event);
}

// The form's data sets are closed, told whether the master was mid-edit, and the picker flag is
// reset on every close.
void TFStdAdo::done(int result)
{
    CloseFormDataSets(tDBG, TDBD, editing(tDBG));
    m_picker = false;
    TFormML::done(result);
}

// --- the classic screens -------------------------------------------------------

namespace {

// The daily currency rates on the classic form, the currency's name looked
// up from the currency list.
class TFDovizKurlari : public TFStdAdo
{
public:
    // This screen is registered only through RegisterClassicForms, since the class lives in an
    // unnamed namespace.
    TFDovizKurlari()
    {
        setObjectName(QStringLiteral("FDovizKurlari"));
        setWindowTitle(QStringLiteral("Döviz Kurları"));
        tDBG->setETableName(QStringLiteral("DOVIZISL"));
        tDBG->setEOrder(QStringLiteral("TARIH DESC"));
        tDBG->addLookupField(QStringLiteral("DOVIZADI"), QStringLiteral("KODU"),
                             QStringLiteral("DOVIZ"), QStringLiteral("KODU"), QStringLiteral("ADI"),
                             QStringLiteral("Döviz Adı"));
        // The number the database gives has no place on the record page.
        tDBG->afterOpen = [](TDDSet& ds) {
            if (TField* id = ds.findField(QStringLiteral("DOVIZISLID")))
                id->setProperty("Tag", 99);
        };
    }

protected:
    // These are the default grid columns, used when the design file gives none.
    QList<DesignColumn> designedColumns() const override
    {
        return {{QStringLiteral("KODU"), QStringLiteral("Döviz"), 60},
                {QStringLiteral("DOVIZADI"), QStringLiteral("Döviz Adı"), 160},
                {QStringLiteral("TARIH"), QStringLiteral("Tarih"), 90},
                {QStringLiteral("KUR1"), QStringLiteral("Döviz Alış"), 90},
                {QStringLiteral("KUR2"), QStringLiteral("Döviz Satış"), 90},
                {QStringLiteral("KUR3"), QStringLiteral("Efektif Alış"), 90},
                {QStringLiteral("KUR4"), QStringLiteral("Efektif Satış"), 90}};
    }
};

} // namespace

// Maps each class name to a factory that creates a new form on each call.
void RegisterClassicForms()
{
    RegisterFormClass(QStringLiteral("TFStdAdo"), [] { return new TFStdAdo; });
    RegisterFormClass(QStringLiteral("TFDovizKurlari"), [] { return new TFDovizKurlari; });
    RegisterFormClass(QStringLiteral("TFManual"), [] { return new TFManual; });
}
