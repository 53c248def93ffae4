// The standard form's actions beyond adding, changing and moving through
// rows: viewing a row, the detail page, printing, the rights editor, the
// statements of the form, and the branch edit.

#include "FormHelp.h"
#include "FormMenus.h"
#include "FormOpeners.h"
#include "FormReports.h"
#include "KjxError.h"
#include "LoginState.h"
#include "Messages.h"
#include "PasswordChecks.h"
#include "Rights.h"
#include "RowActions.h"
#include "SqlLiterals.h"
#include "TDDSet.h"
#include "TDDSetModel.h"
#include "TDataSource.h"
#include "TFLCSecim.h"
#include "TFLangSentD.h"
#include "TFMenuDesigner.h"
#include "TFSDM.h"
#include "TFStdDev.h"
#include "TFilterRow.h"
#include "TFormML.h"
#include "Translation.h"

#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSqlDatabase>
#include <QStyle>
#include <QTabWidget>
#include <QTableView>
#include <QToolBar>

namespace {

// Uses the dataset's command text when it has one and otherwise the SQL the dataset composes from
// its parts, so either kind of dataset still yields a statement.
QString statementOf(const TDDSet* ds)
{
    return ds->commandText().isEmpty() ? ds->composeSql() : ds->commandText();
}

// A null dataset reads as closed as well, so callers can pass a dataset that may not exist, such
// as the record lines.
QString openText(const TDDSet* ds)
{
    return ds && ds->active() ? QStringLiteral("(Acık) ") : QStringLiteral("(Kapalı) ");
}

// The codes of a comma-framed list as quoted literals: "'A','B'".
QString quotedCodes(const QString& codes)
{
    // Splits on commas and drops empty pieces; pieces that are only blanks are dropped after
    // trimming, so " A, ,B" gives two literals.
    QStringList out;
    for (const QString& c : codes.split(QLatin1Char(','), Qt::SkipEmptyParts))
        if (!c.trimmed().isEmpty())
            out << QuoteSql(c.trimmed());
    return out.join(QLatin1Char(','));
}

// The conditions on the master's branch columns for one codes text:
// KSKODU or SKODU hold lists of codes, SUBEKODU one code, a branch-bound
// SUBEID the branch's number.
QString conditionFor(const TDDSet* master, const QString& codes)
{
    // Codes that hold nothing but commas and blanks give no condition at all, rather than a column
    // test against an empty list.
    if (quotedCodes(codes).isEmpty())
        return {};
    QStringList parts;
    // KSKODU is tried before SKODU, and the break means only the first of the two found gets a
    // list condition.
    for (const char* column : {"KSKODU", "SKODU"})
        if (master->findField(QString::fromLatin1(column))) {
            parts << QStringLiteral("(") +
                         SqlCodeListCondition(codes, QString::fromLatin1(column)) +
                         QLatin1Char(')');
            break;
        }
    // A SUBEKODU test is added on top of the list column's. SUBEID is used only when there is no
    // SUBEKODU and the master is branch-bound.
    if (master->findField(QStringLiteral("SUBEKODU")))
        parts << QStringLiteral(" (SUBEKODU IN (") + quotedCodes(codes) + QStringLiteral(")) ");
    else if (master->eSubeZorunlu() && master->findField(QStringLiteral("SUBEID")))
        parts << SqlBranchCondition(codes);
    // Example: a master with SKODU and SUBEKODU and codes "01,02" gives the SKODU list condition
    // in brackets, then " AND ", then the SUBEKODU IN ('01','02') test. A master with none of
    // these columns gives an empty string.
    return parts.join(QStringLiteral(" AND "));
}

// Makes the same column tests as conditionFor, so the branch edit is shown only where a condition
// can actually be built.
bool hasBranchColumn(const TDDSet* master)
{
    return master->findField(QStringLiteral("KSKODU")) ||
           master->findField(QStringLiteral("SKODU")) ||
           master->findField(QStringLiteral("SUBEKODU")) ||
           (master->eSubeZorunlu() && master->findField(QStringLiteral("SUBEID")));
}

} // namespace

void TFStdDev::buildMoreActions(QToolBar* bar)
{
    QAction* gor = makeAction("AGor", QStringLiteral("Gör"), [this] { AGorExecute(); });
    // AGor goes just before the existing AKaydet action, so AKaydet has to be built before this
    // method runs.
    bar->insertAction(action(QStringLiteral("AKaydet")), gor);
    // ADYenile, ADYazdir, ADexcel and the two rights actions stay off the bar. The context menus
    // reach them by name.
    makeAction("ADYenile", QStringLiteral("Detay Yenile"), [this] { ADYenileExecute(); });
    // ADYazdir runs the same handler as the bar's AYazdir.
    makeAction("ADYazdir", QStringLiteral("Detay Yazdır"), [this] { AYazdirExecute(); });
    bar->addAction(makeAction("AYazdir", QStringLiteral("Ya&zdır"), [this] { AYazdirExecute(); }));
    bar->addAction(
        makeAction("AListele", QStringLiteral("&Listele"), [this] { AListeleExecute(); }));
    bar->addAction(makeAction("AElExcel", QStringLiteral("Excel"),
                              [this] { RunFormReport(this, FormReportKind::Spreadsheet); }));
    bar->addAction(makeAction("AListeCikti", QStringLiteral("Liste Çıktısı"),
                              [this] { RunFormReport(this, FormReportKind::TextList); }));
    makeAction("ADexcel", QStringLiteral("Excel"),
               [this] { RunFormReport(this, FormReportKind::DetailSpreadsheet); });
    makeAction("AYetkiler", QStringLiteral("Form Yetki Tanımları"), [this] { AYetkilerExecute(); });
    makeAction("AYetkiler2", QStringLiteral("Form Yetki Tanımları"),
               [this] { AYetkilerExecute(); });
    makeAction("AShowSQL", QStringLiteral("SQL Göster"),
               [this] { ShowInfoMessage(ShowSQLText()); });
    makeAction("btnKaydetYeni", QStringLiteral("Kaydet Yeni"), [this] {
        // Save-and-new works only on the record page. If AKaydetExecute throws, AEkleExecute is
        // never reached, so no new row opens over a failed save.
        if (!onRecordPage())
            return;
        AKaydetExecute();
        AEkleExecute();
    });
    makeAction("btnFormKapat", QStringLiteral("Form Kapat"), [this] {
        // Closes the form only while TSG is current; from the other pages it does nothing.
        if (PC->currentWidget() == TSG)
            close();
    });
    buildLanguageActions();
    // Selecting all / none in the grid of the shown page.
    auto shownGrid = [this] { return PC->currentWidget() == TSD ? DBD : DBG; };
    makeAction("ATumunuSec", QStringLiteral("Tümünü Seç"),
               [shownGrid] { shownGrid()->selectAll(); });
    makeAction("ATumBirak", QStringLiteral("Tümünü Bırak"),
               [shownGrid] { shownGrid()->clearSelection(); });

    // Leaving the detail grid with changes typed into it.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
        // Focus moving between the grid and its own cell editors counts as staying inside, so the
        // question comes only when focus leaves DBD entirely.
        auto inside = [this](QWidget* w) { return w && (w == DBD || DBD->isAncestorOf(w)); };
        // The confirmation dialog takes focus itself and fires focusChanged again; m_askingDetail
        // keeps that nested call from asking a second time.
        if (m_askingDetail || !inside(old) || inside(now))
            return;
        const auto st = TDBD->state();
        // Nothing is asked unless the detail rows are in Edit or Insert and something was actually
        // changed.
        if ((st != TDDSet::State::Edit && st != TDDSet::State::Insert) || !TDBD->modified())
            return;
        m_askingDetail = true;
        const bool save = AskConfirm(
            QStringLiteral("Yaptığınız Değişiklikler Kaydedilmedi; Kaydetmek İster misiniz ?"));
        m_askingDetail = false;
        if (save)
            guardedRun([this] { TDBD->post(); });
    });

    // The branch edit: "Sube :", the chosen codes, a button that picks them.
    PSube = new QWidget(this);
    PSube->setObjectName(QStringLiteral("PSube"));
    auto* sl = new QHBoxLayout(PSube);
    sl->setContentsMargins(4, 1, 4, 1);
    sl->addWidget(new QLabel(QStringLiteral("Sube :"), PSube));
    BESubeler = new QLineEdit(PSube);
    BESubeler->setObjectName(QStringLiteral("BESubeler"));
    BESubeler->setMaximumWidth(160);
    QAction* pick =
        makeAction("BESubelerButton", QStringLiteral("Sube"), [this] { BESubelerClick(); });
    pick->setIcon(style()->standardIcon(QStyle::SP_FileDialogListView));
    // The pick button sits inside the edit, at its trailing end.
    BESubeler->addAction(pick, QLineEdit::TrailingPosition);
    sl->addWidget(BESubeler);
    sl->addStretch();
    PSube->setVisible(false);
}

// --- language -------------------------------------------------------------------

void TFStdDev::buildLanguageActions()
{
    struct Language
    {
        const char* action;
        const char* caption;
        const char* code;
    };
    // The codes are passed to TranslateForm exactly as written here, with their mixed letter case.
    static const Language languages[] = {{"AEnglish", "English", "EN"},
                                         {"ATurkish", "Turkish", "TR"},
                                         {"AGerman", "German", "de"},
                                         {"ARussian", "Russian", "ru"}};
    for (const Language& l : languages) {
        const QString code = QString::fromLatin1(l.code);
        // Each action captures its own copy of the code by value, so every language action keeps
        // its own code after the loop ends.
        makeAction(l.action, QString::fromLatin1(l.caption),
                   [this, code] { TranslateForm(this, code); });
    }
    makeAction("ADilTablo", QStringLiteral("Language Conversion Table"),
               [this] { OpenTranslationEditor(this); });
}

void TFStdDev::buildContextMenu()
{
    // The list grid's right-click menu holds what the bars leave out.
    DBG->setContextMenuPolicy(Qt::ActionsContextMenu);
    // Each call adds a new separator action owned by DBG, so the menu gets a separate separator at
    // each place.
    auto separator = [this] {
        auto* s = new QAction(DBG);
        s->setSeparator(true);
        DBG->addAction(s);
    };
    // The actions are looked up by name, so the methods that build them must run before this one.
    for (const char* name : {"AGor", "AKayitGecmisi"})
        DBG->addAction(action(QString::fromLatin1(name)));
    separator();
    for (const char* name : {"ATumunuSec", "ATumBirak"})
        DBG->addAction(action(QString::fromLatin1(name)));
    separator();
    for (const char* name : {"AYetkiler", "AShowSQL"})
        DBG->addAction(action(QString::fromLatin1(name)));
    separator();
    DBG->addAction(action(QStringLiteral("ADilTablo")));
    // The four language actions go into a "Dil" submenu rather than the flat list.
    auto* languages = new QMenu(QStringLiteral("Dil"), this);
    languages->setObjectName(QStringLiteral("mnuDil"));
    for (const char* name : {"AEnglish", "ATurkish", "AGerman", "ARussian"})
        languages->addAction(action(QString::fromLatin1(name)));
    DBG->addAction(languages->menuAction());
    separator();
    DBG->addAction(FormHelp::addAction(this));
    DBG->addAction(FormHelp::addManualAction(this));
    // The detail grid's: refresh, print, select, history.
    DBD->setContextMenuPolicy(Qt::ActionsContextMenu);
    // The detail grid reuses ATumunuSec and ATumBirak; their handlers pick DBD themselves when TSD
    // is current.
    for (const char* name : {"ADYenile", "ADYazdir", "ATumunuSec", "ATumBirak", "AKayitGecmisi"})
        DBD->addAction(action(QString::fromLatin1(name)));
}

TDDSet* TFStdDev::recordLines() const
{
    // Returns null when RDBD's model is not a TDDSetModel, and callers check for that null.
    auto* m = qobject_cast<TDDSetModel*>(RDBD->model());
    return m ? m->dataSet() : nullptr;
}

void TFStdDev::AGorExecute()
{
    // Viewing needs an open master with at least one row.
    if (!tDBG->active() || tDBG->isEmpty())
        throw KjxError(QStringLiteral("Kayıt Yok!"));
    // The auto-edit setting is saved only on the first view. Without this, a second view would
    // save the false set below and the original setting would be lost.
    if (!m_viewing)
        m_autoEditBeforeView = dsDBG->autoEdit();
    m_viewing = true;
    dsDBG->setAutoEdit(false);
    // In read-only mode auto-edit is still switched off, but the record page is not opened.
    if (!readOnlyMaster())
        RecordShow();
}

void TFStdDev::ADetayExecute()
{
    // Does nothing when TSD has no page index in PC.
    if (PC->indexOf(TSD) >= 0)
        PC->setCurrentWidget(TSD);
}

bool TFStdDev::detailShown() const
{
    return PC->currentWidget() == TSD;
}

void TFStdDev::ADYenileExecute()
{
    // An empty detail table name means the form has no detail rows to refresh.
    if (m_detailTable.isEmpty())
        return;
    // An open detail is queried again. A closed one is opened only while its page is shown, so a
    // hidden detail is not loaded.
    if (TDBD->active())
        TDBD->requery();
    else if (PC->currentWidget() == TSD)
        TDBD->open();
}

void TFStdDev::AYazdirExecute()
{
    // The focused row counts as chosen; what is being typed is stored first.
    if (DBG->selectionModel()->selectedRows().isEmpty() && DBG->currentIndex().isValid())
        DBG->selectRow(DBG->currentIndex().row());
    // A pending edit or insert is posted first, so the printed rows include what was just typed.
    if (tDBG->state() == TDDSet::State::Edit || tDBG->state() == TDDSet::State::Insert)
        tDBG->post();
    RunFormReport(this, FormReportKind::Print);
}

void TFStdDev::AListeleExecute()
{
    RunFormReport(this, FormReportKind::ListPreview);
}

void TFStdDev::AYetkilerExecute()
{
    // The rights editor is reached only after the system password.
    if (!AskSystemPassword())
        return;
    const QString caption = windowTitle();
    const QString editor = QStringLiteral("TFYetkiTDev");
    // When the TFYetkiTDev class is not registered, an error is raised that points to user and
    // group definitions instead.
    if (!IsFormClassRegistered(editor))
        throw KjxError(
            QStringLiteral("Form yetki tanımlama ekranı bu sürümde yok; yetkiler kullanıcı ve "
                           "grup tanımlarından verilir."));
    // The caption is written into the login state before the editor opens, and the same caption
    // builds the editor's list filter.
    Login().rightsFormCaption = caption;
    OpenForm(editor, nullptr, OpenList, true, TFormML::RightsFilter(caption));
}

QString TFStdDev::ShowSQLText() const
{
    TDDSet* lines = recordLines();
    // Example result: the master statement, then "\nDetay : (Acık) " with the detail statement,
    // then "\nRecord : (Kapalı) " with nothing after it when there are no record lines, then
    // "\nDB: " and the database name. The name is empty when there is no FSDM.
    QString text = statementOf(tDBG);
    text += QStringLiteral("\nDetay : ") + openText(TDBD) + statementOf(TDBD);
    text +=
        QStringLiteral("\nRecord : ") + openText(lines) + (lines ? statementOf(lines) : QString());
    const QString db = FSDM ? FSDM->DB->database().databaseName() : QString();
    return text + QStringLiteral("\nDB: ") + db;
}

// --- the branch edit ---------------------------------------------------------

QString TFStdDev::branchCodes() const
{
    return BESubeler->text().trimmed();
}

void TFStdDev::setBranchCodes(const QString& codes)
{
    BESubeler->setText(codes);
}

QString TFStdDev::branchCondition() const
{
    // While the edit is not shown within the form, or the master is closed, the condition is the
    // dataset's own eFilterSube.
    if (!PSube->isVisibleTo(const_cast<TFStdDev*>(this)) || !tDBG->active())
        return tDBG->eFilterSube();
    QString condition = conditionFor(tDBG, branchCodes());
    // The codes typed in the edit are ANDed with the condition built from the login's allowed
    // branches, so typed codes cannot widen what the user may see.
    const QString own = conditionFor(tDBG, Login().allowedBranches);
    if (!own.isEmpty())
        condition = SqlAndConditions(condition, own);
    return condition;
}

void TFStdDev::BESubelerClick()
{
    // After picking, only the shown side is refreshed: the detail rows on TSD, otherwise the list.
    setBranchCodes(PickBranches(branchCodes(), this));
    if (PC->currentWidget() == TSD)
        ADYenileExecute();
    else
        ListeyiYenile();
}

void TFStdDev::setupBranchEdit()
{
    // Only an open master that has a branch column gets the edit.
    if (!tDBG->active() || !hasBranchColumn(tDBG))
        return;
    PSube->setVisible(true);
    // The edit starts with the login's allowed branches.
    setBranchCodes(Login().allowedBranches);
    // The list is reloaded only when the edit's condition differs from the one already given by
    // eFilterSube.
    if (branchCondition() != tDBG->eFilterSube())
        ListeyiYenile();
}

// --- adding, changing, deleting, picking and moving through rows ---------------

void TFStdDev::AEkleExecute()
{
    // On the record page, unsaved changes are saved before the new row opens, once the user
    // agrees; declining cancels the add.
    if (onRecordPage() && tDBG->modified()) {
        if (!AskConfirm(QStringLiteral(
                "Girdiğiniz bilgiler kaydedilerek yeni bir kayıt açılacaktır. Emin misiniz?")))
            return;
        AKaydetExecute();
    }
    if (!tDBG->active())
        tDBG->open();
    // In read-only mode a message is shown and the add stops quietly, without an error.
    if (readOnlyMaster()) {
        ShowInfoMessage(QStringLiteral("Sadece Okuma Modu Aktif"));
        return;
    }
    // The dataset lets a copy in as well; a plain new record needs Add.
    if (!currentRights().add)
        throw KjxError(refusalText(windowTitle(), TDDSet::ukInsert));
    // The insert comes before RecordShow, so the record page opens on the new row.
    tDBG->insert();
    RecordShow();
}

void TFStdDev::AYenileExecute()
{
    // A row being inserted may be changed even on an empty or closed set; otherwise there must be
    // a current row.
    if (tDBG->state() != TDDSet::State::Insert && (!tDBG->active() || tDBG->isEmpty()))
        throw KjxError(QStringLiteral("Kayıt Yok!"));
    if (readOnlyMaster())
        return;
    tDBG->edit();
    RecordShow();
}

void TFStdDev::ASilExecute()
{
    // Deleting does nothing while TSD is current or the master is read-only.
    if (PC->currentWidget() == TSD || readOnlyMaster())
        return;
    DeleteChosenRows(tDBG, selectedRows());
    RecordNoShow();
}

void TFStdDev::ASecExecute()
{
    // Outside picking mode, choosing a row just opens its record.
    if (!m_picker) {
        RecordShow();
        return;
    }
    // The picked value is stored before the flags change and the form closes with kPickedResult.
    SetPickedValue(PickedValue(tDBG));
    m_picker = false;
    m_picked = true;
    m_modalResult = kPickedResult;
    close();
}

// Example: a field named "OTOID" or "ID" is always skipped. "MUSTERIID" is skipped only as the
// first field and copied anywhere else. Calculated, lookup and auto-increment fields are never
// copied.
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
    // The record page opens only when CopyCurrentRow reports success.
    if (CopyCurrentRow(tDBG))
        RecordShow();
}

void TFStdDev::KapatExecute()
{
    QWidget* w = PC->currentWidget();
    // From TSG the form closes, from TSR the record is cancelled, and from any other page
    // ADgeriExecute decides.
    if (w == TSG)
        close();
    else if (w == TSR)
        BtnVazgecClick();
    else
        ADgeriExecute();
}

void TFStdDev::ADgeriExecute()
{
    // Open mode 2 closes the form with result 1; every other mode returns to TSG.
    if (m_openMode == 2) {
        m_modalResult = 1;
        close();
    } else {
        PC->setCurrentWidget(TSG);
    }
}

void TFStdDev::AFilitreExecute()
{
    // On the detail page, filtering only re-queries the detail rows.
    if (PC->currentWidget() == TSD) {
        TDBD->requery();
        return;
    }
    // An empty filter row keeps the previous typed filter instead of clearing it.
    m_typedFilter = m_filterRow->texts().isEmpty() ? m_typedFilter : m_filterRow->texts();
    applyTypedFilter();
}

void TFStdDev::ANavigate(int how)
{
    const bool changing =
        tDBG->state() == TDDSet::State::Edit || tDBG->state() == TDDSet::State::Insert;
    // Pending changes are saved before moving. If the save throws, m_navigating is reset and the
    // error passes on, so the move never happens.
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
    // 0 goes to the first row, 1 to the prior one, 2 to the next one, and any other value to the
    // last.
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
    // The row moved to is the one chosen, not those chosen before.
    DBG->clearSelection();
    // recNo counts from 1, so row 5 selects grid row 4. A recNo of 0 or less, as on an empty set,
    // selects nothing.
    if (tDBG->recNo() > 0)
        DBG->selectRow(tDBG->recNo() - 1);
    refreshCaption();
}

void TFStdDev::AKayitGecmisiExecute()
{
    // The history is for the dataset of the shown page, keyed by its table name and the first
    // field's value as text.
    TDDSet* ds = PC->currentWidget() == TSD ? TDBD : tDBG;
    if (!ds->active() || ds->isEmpty() || ds->fieldCount() == 0)
        throw KjxError(QStringLiteral("Kayıt Yok!"));
    ShowRecordHistory(ds->TableNameFind(), ds->field(0)->asString());
}

// --- keys and the remaining actions ------------------------------------------------

void TFStdDev::buildKeyActions()
{
    auto key = [this](const char* name, const QString& caption, const QKeySequence& sequence,
                      std::function<void()> handler) {
        QAction* a = makeAction(name, caption, std::move(handler));
        a->setShortcut(sequence);
        // WidgetWithChildrenShortcut makes these keys fire only while focus is inside the form.
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    };
    key("AHesapMakinesi", QStringLiteral("Hesap Makinesi"),
        QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_F12), [] { StartCalculator(); });
    key("ATelRehberi", QStringLiteral("Telefon Rehberi"),
        QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_F11), [] { OpenPhoneBook(); });
    // Home and End move through the list's rows; an editor that takes
    // them (a filter, a record page field) keeps them.
    key("AListeBasi", QStringLiteral("Ilk Kayit"), QKeySequence(Qt::Key_Home), [this] {
        // Home and End move only on the list page and on an open master.
        if (PC->currentWidget() == TSG && tDBG->active())
            ANavigate(0);
    });
    key("AListeSonu", QStringLiteral("Son Kayit"), QKeySequence(Qt::Key_End), [this] {
        if (PC->currentWidget() == TSG && tDBG->active())
            ANavigate(3);
    });
    makeAction("AOtoEdit", QStringLiteral("Listeden Oto Edit"), [this] {
        if (readOnlyMaster())
            throw KjxError(QStringLiteral("Sadece Okuma Modu Aktif"));
        // Editing in the list needs both a writable master and the edit right. The grid then
        // starts an editor on a key press or on a click on a selected cell.
        if (!currentRights().edit)
            throw KjxError(refusalText(windowTitle(), TDDSet::ukModify));
        dsDBG->setAutoEdit(true);
        DBG->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed |
                             QAbstractItemView::SelectedClicked);
    });
    makeAction("ARaporlama", QStringLiteral("Rapor Tasarım"), [this] {
        // The report designer opens only after the operation password, on the same statement
        // statementOf would give.
        if (!AskOperationPassword(QStringLiteral("Rapor Tasarıma Giriş Şifresi")))
            return;
        OpenQueryReportDesigner(tDBG->commandText().isEmpty() ? tDBG->composeSql()
                                                              : tDBG->commandText());
    });
    makeAction("AMenuTasarim", QStringLiteral("Menu Olustur"), [this] { RunMenuDesign(this); });
}
