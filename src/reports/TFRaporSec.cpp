/*
 * Runs the banded report catalog of one data form. The list holds the design files of the source
 * folder, and the printer box is seeded from the printer pinned for this computer. Every button
 * handler goes through guarded(). Preview and Print both use runForEachRow: it loads the selected
 * design and snapshots the extra bindings once. Then, for each chosen row of the form's list, it
 * moves the master there, reopens the detail and hands fresh data to the replaceable output hooks.
 * A scope guard puts the master, the detail and the list selection back.
 */
#include "TFRaporSec.h"

#include "FormReports.h"
#include "KjxError.h"
#include "LoginState.h"
#include "Messages.h"
#include "ProgramFolder.h"
#include "ReportCatalog.h"
#include "ReportData.h"
#include "ReportDesigner.h"
#include "ReportPreview.h"
#include "SettingsStore.h"
#include "TDDSet.h"
#include "TFRaporTas.h"
#include "TFStdDev.h"
#include "TFStdFtp.h"
#include "Translation.h"
#include "UiServices.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QListWidget>
#include <QPrinterInfo>
#include <QPushButton>
#include <QScopeGuard>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// Users below this rights level only print.
constexpr int kManageLevel = 5;

// The rows of the form's list the run goes through: the selected ones in
// order, else the focused one.
QList<int> chosenRows(const QTableView* view, const TDDSet* master)
{
    // Selected rows come from the view's selection model and are sorted so the run follows list
    // order, not click order; rows selected as 7, 2, 5 run as 2, 5, 7.
    QList<int> rows;
    if (view && view->selectionModel())
        for (const QModelIndex& i : view->selectionModel()->selectedRows())
            rows << i.row();
    std::sort(rows.begin(), rows.end());
    // With nothing selected, the master's current row stands in; a master without a current row
    // (negative) leaves the list empty and the loop does nothing.
    if (rows.isEmpty() && master && master->currentRow() >= 0)
        rows << master->currentRow();
    return rows;
}

// The master's rows cut down to the current one: a design prints the row
// it is run for, with that row's details.
ReportDataSet currentRowOnly(const QString& name, TDDSet* master)
{
    // The whole master is snapshotted and then cut by index; if the current row falls outside the
    // snapshot, the set keeps everything but its rows, which are cleared.
    ReportDataSet set = SnapshotDataSet(name, master);
    const int at = master->currentRow();
    if (at >= 0 && at < set.rows.size())
        set.rows = {set.rows.at(at)};
    else
        set.rows.clear();
    return set;
}

bool readsRows(const TDDSet* data)
{
    // A detail counts only when it names a table or carries a command text; a null detail, or one
    // with neither, is left out of both the bindings and the runs.
    return data && (!data->eTableName().isEmpty() || !data->commandText().isEmpty());
}

QString relativeFolder(const QString& folder)
{
    QString relative = folder;
    // The program folder prefix is stripped so the FTP calls get a path relative to it; a folder
    // outside the program folder passes through unchanged.
    if (relative.startsWith(ProgramFolder::path()))
        relative = relative.mid(ProgramFolder::path().size());
    return relative;
}

void previewModal(const ReportDesign& design, const ReportData& data, QWidget* parent)
{
    ShowReportPreview(design, data, {}, parent, true);
}

bool printOn(const PreparedReport& report, const QString& printer, QWidget* parent)
{
    return PrintReport(report, parent, printer);
}

} // namespace

ReportCatalogOutput& ReportCatalogOutputHooks()
{
    // Built once on the first call; a caller may overwrite preview or print before a run, and
    // every later catalog run uses the replacement.
    static ReportCatalogOutput hooks{previewModal, printOn};
    return hooks;
}

TFRaporSec::TFRaporSec(const ReportCatalogSource& source, QWidget* parent)
    : TFormML(parent), m_source(source)
{
    setObjectName(QStringLiteral("FRaporSec"));
    setWindowTitle(QStringLiteral("Rapor Seç"));
    resize(620, 460);
    auto button = [this](const char* name, const QString& caption) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(QString::fromLatin1(name));
        // With autoDefault off, focusing one of these buttons does not make it the dialog's
        // default push button.
        b->setAutoDefault(false);
        return b;
    };
    FileList = new QListWidget(this);
    FileList->setObjectName(QStringLiteral("FileList"));
    BtnEkran = button("BtnEkran", QStringLiteral("&Ekran"));
    BtnYazici = button("BtnYazici", QStringLiteral("&Yazıcı"));
    BtnYazdir = button("BtnYazdir", QStringLiteral("&Yazdır"));
    BtnVazgec = button("BtnVazgec", QStringLiteral("&Vazgeç"));
    CBPrinter = new QComboBox(this);
    CBPrinter->setObjectName(QStringLiteral("CBPrinter"));
    BtnSabitle = button("BtnSabitle", QStringLiteral("Seçilen Yazıcıyı Sabitle"));
    BtnUpload = button("BtnUpload", QStringLiteral("&Upload"));
    BtnGuncelle = button("BtnGuncelle", QStringLiteral("Güncelle"));
    BtnAdDegistir = button("BtnAdDegistir", QStringLiteral("&Ad Değiştir"));
    BtnSil = button("BtnSil", QStringLiteral("Rapor Sil"));
    BtnKopyala = button("BtnKopyala", QStringLiteral("K&opyala"));
    BtnTasarla = button("BtnTasarla", QStringLiteral("&Tasarla"));
    BtnYeni = button("BtnYeni", QStringLiteral("Yeni Rapor"));

    auto* layout = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    left->addWidget(FileList, 1);
    auto* printerRow = new QHBoxLayout;
    printerRow->addWidget(new QLabel(QStringLiteral("Yazıcı :"), this));
    printerRow->addWidget(CBPrinter, 1);
    printerRow->addWidget(BtnSabitle);
    left->addLayout(printerRow);
    layout->addLayout(left, 1);
    auto* right = new QVBoxLayout;
    for (QPushButton* b : {BtnEkran, BtnYazici, BtnYazdir, BtnVazgec})
        right->addWidget(b);
    right->addSpacing(16);
    for (QPushButton* b :
         {BtnYeni, BtnTasarla, BtnKopyala, BtnAdDegistir, BtnSil, BtnUpload, BtnGuncelle})
        right->addWidget(b);
    right->addStretch();
    layout->addLayout(right);

    // The empty first entry stands for no named printer, which the default print hook answers with
    // the print dialog.
    CBPrinter->addItem(QString());
    CBPrinter->addItems(QPrinterInfo::availablePrinterNames());
    const QString pinned =
        ReadMachineSetting(QStringLiteral("StdPrinter"), PinnedPrinterKey(), QString());
    if (!pinned.isEmpty()) {
        // A pinned printer that is no longer installed is still added, so the saved name stays
        // selected.
        if (CBPrinter->findText(pinned) < 0)
            CBPrinter->addItem(pinned);
        CBPrinter->setCurrentText(pinned);
    }
    // Below rights level 5 every catalog-management button is hidden; the run buttons, the printer
    // box and the pin button stay visible.
    const bool manages = Login().level >= kManageLevel;
    for (QPushButton* b :
         {BtnUpload, BtnGuncelle, BtnAdDegistir, BtnSil, BtnKopyala, BtnTasarla, BtnYeni})
        b->setVisible(manages);

    // Every handler bound here runs inside guarded(), so what requireSelected and the catalog
    // calls throw is passed to guarded() rather than left in the slot.
    auto on = [this](QPushButton* b, void (TFRaporSec::*handler)()) {
        connect(b, &QPushButton::clicked, this,
                [this, handler] { guarded([this, handler] { (this->*handler)(); }); });
    };
    on(BtnEkran, &TFRaporSec::Preview);
    on(BtnYazici, &TFRaporSec::Print);
    on(BtnSabitle, &TFRaporSec::PinPrinter);
    on(BtnKopyala, &TFRaporSec::CopyReport);
    on(BtnSil, &TFRaporSec::DeleteReport);
    on(BtnAdDegistir, &TFRaporSec::RenameReport);
    on(BtnTasarla, &TFRaporSec::DesignReport);
    on(BtnYeni, &TFRaporSec::NewReport);
    on(BtnUpload, &TFRaporSec::UploadReport);
    on(BtnGuncelle, &TFRaporSec::RefreshFromFtp);
    // Yazdır only accepts the dialog; the actual printing is the Print handler behind BtnYazici.
    connect(BtnYazdir, &QPushButton::clicked, this, &QDialog::accept);
    connect(BtnVazgec, &QPushButton::clicked, this, &QDialog::reject);
    connect(FileList, &QListWidget::itemDoubleClicked, this,
            [this] { guarded([this] { Preview(); }); });
    refreshList();
}

QString TFRaporSec::PinnedPrinterKey()
{
    return ComputerName() + QStringLiteral(" Std Yazıcı");
}

void TFRaporSec::refreshList(const QString& select)
{
    // Clearing first drops stale names; with an empty folder nothing is selected and
    // selectedFile() returns an empty string.
    FileList->clear();
    FileList->addItems(ReportCatalogFiles(m_source.folder));
    if (FileList->count() == 0)
        return;
    // The requested name is tried first; when no item matches it, row 0 becomes current.
    selectFile(select);
    if (!FileList->currentItem())
        FileList->setCurrentRow(0);
}

QString TFRaporSec::selectedFile() const
{
    const QListWidgetItem* item = FileList->currentItem();
    return item ? item->text() : QString();
}

void TFRaporSec::selectFile(const QString& name)
{
    const auto found = FileList->findItems(name, Qt::MatchExactly);
    if (!found.isEmpty())
        FileList->setCurrentItem(found.first());
}

QString TFRaporSec::requireSelected() const
{
    const QString name = selectedFile();
    // Throwing instead of returning empty makes every action that needs a design stop with the
    // same message.
    if (name.isEmpty())
        throw KjxError(TranslateText(QStringLiteral("Lütfen Bir Rapor Seçiniz !")));
    return name;
}

ReportDesign TFRaporSec::loadSelected() const
{
    const QString name = requireSelected();
    // The name is checked before it is joined directly to the folder string, and the loaded design
    // then takes the list entry as its name.
    CheckDesignFileName(name);
    ReportDesign design = LoadDesign(m_source.folder + name);
    design.name = name;
    PrepareDesignForRun(design);
    return design;
}

ReportBindings TFRaporSec::bindings() const
{
    // Extra bindings come first. Then frDB is the master, and frDB2 and frDB3 are both the detail.
    // An unreadable detail is skipped, the same rule runForEachRow applies.
    ReportBindings all = m_source.extra;
    if (m_source.master)
        all.insert(QStringLiteral("frDB"), m_source.master);
    if (m_source.detail && readsRows(m_source.detail)) {
        all.insert(QStringLiteral("frDB2"), m_source.detail);
        all.insert(QStringLiteral("frDB3"), m_source.detail);
    }
    return all;
}

void TFRaporSec::runForEachRow(bool print)
{
    // The design is loaded before any dataset moves, so a missing selection or bad file throws
    // while the master is still untouched.
    const ReportDesign design = loadSelected();
    TDDSet* master = m_source.master;
    TDDSet* detail = readsRows(m_source.detail) ? m_source.detail.data() : nullptr;
    // Extra sources are snapshotted once and copied into each row's data.
    ReportData others;
    for (auto it = m_source.extra.sources.cbegin(); it != m_source.extra.sources.cend(); ++it)
        others.add(SnapshotDataSet(it.key(), it.value()));
    const QString printer = CBPrinter->currentText();
    // run returns false only when the print hook reports failure; a preview always counts as
    // success, so only a failed print stops the loop.
    auto run = [&](const ReportData& data) {
        if (!print) {
            ReportCatalogOutputHooks().preview(design, data, this);
            return true;
        }
        return ReportCatalogOutputHooks().print(PrepareReport(design, data), printer, this);
    };
    // With no usable master (null, closed or empty) the design runs once on the extra sources
    // alone, without frDB.
    if (!master || !master->active() || master->isEmpty()) {
        run(others);
        return;
    }
    // recNo is 1-based while list rows are 0-based, hence setRecNo(row + 1) below.
    const int before = master->recNo();
    const bool detailWasOpen = detail && detail->active();
    const QList<int> rows = chosenRows(m_source.rows, master);
    // The guard runs on every exit, including a throw from a hook or a failed print. It puts the
    // master back on its old record, closes a detail that was closed before the run, and reselects
    // the chosen rows.
    const auto restore = qScopeGuard([&] {
        master->setRecNo(before);
        if (detail && !detailWasOpen)
            detail->close();
        // Moving through the rows moved the list's selection with them.
        if (QTableView* view = m_source.rows; view && view->selectionModel())
            for (int row : rows)
                view->selectionModel()->select(view->model()->index(row, 0),
                                               QItemSelectionModel::Select |
                                                   QItemSelectionModel::Rows);
    });
    // For rows {2, 5}: the detail is closed, the master moves to record 3, and the data gets frDB
    // with that one row plus frDB2/frDB3 from the reopened detail; it runs, then the same happens
    // for record 6.
    for (int row : rows) {
        // The detail is read again for each row rather than trusted to
        // have followed the master.
        if (detail)
            detail->close();
        // A row the master cannot reach is skipped rather than ending the run.
        if (!master->setRecNo(row + 1))
            continue;
        ReportData data = others;
        data.add(currentRowOnly(QStringLiteral("frDB"), master));
        if (detail) {
            detail->open();
            for (const char* name : {"frDB2", "frDB3"})
                data.add(SnapshotDataSet(QString::fromLatin1(name), detail));
        }
        if (!run(data))
            return;
    }
}

void TFRaporSec::Preview()
{
    runForEachRow(false);
}

void TFRaporSec::Print()
{
    runForEachRow(true);
}

void TFRaporSec::PinPrinter()
{
    // Stores the current printer text, an empty one included, under this computer's key; the
    // constructor reads it back next time.
    WriteMachineSetting(QStringLiteral("StdPrinter"), PinnedPrinterKey(), CBPrinter->currentText());
}

void TFRaporSec::CopyReport()
{
    // The list is reloaded with the name returned by CopyCatalogReport selected.
    refreshList(CopyCatalogReport(m_source.folder, requireSelected()));
}

void TFRaporSec::DeleteReport()
{
    const QString name = requireSelected();
    // Nothing is deleted unless the operator confirms.
    if (!AskConfirm(name + TranslateText(QStringLiteral(" Silinecektir; Emin misiniz?"))))
        return;
    DeleteCatalogReport(m_source.folder, name);
    refreshList();
}

void TFRaporSec::RenameReport()
{
    const QString name = requireSelected();
    QString newName = name;
    // Cancelling the prompt or keeping the same name leaves the catalog untouched.
    if (!UiServices::instance().inputQuery(QStringLiteral("Orvanix"),
                                           TranslateText(QStringLiteral("Yeni adı")), newName) ||
        newName == name)
        return;
    RenameCatalogReport(m_source.folder, name, newName);
    refreshList(newName);
}

void TFRaporSec::DesignReport()
{
    const QString name = requireSelected();
    CheckDesignFileName(name);
    // The designer gets the full path and the same bindings a run would use; the list is reloaded
    // afterwards with the same name kept selected.
    ReportHooks().design(m_source.folder + name, bindings());
    refreshList(name);
}

void TFRaporSec::NewReport()
{
    // Only the folder is passed for a new design; afterwards the previous selection is kept if it
    // still exists.
    ReportHooks().design(m_source.folder, bindings());
    refreshList(selectedFile());
}

void TFRaporSec::UploadReport()
{
    const QString name = requireSelected();
    // An upload code must first be set and then typed correctly: cancelling the prompt returns
    // quietly, and a wrong code throws.
    if (!ReportUploadCodeSet())
        throw KjxError(TranslateText(QStringLiteral("ftp upload şifresi tanımlanmamış; "
                                                    "rapor yüklenemez.")));
    QString typed;
    if (!UiServices::instance().inputQuery(
            QStringLiteral("Orvanix"), TranslateText(QStringLiteral("ftp upload şifresi")), typed))
        return;
    if (!ReportUploadCodeMatches(typed))
        throw KjxError(TranslateText(QStringLiteral("Şifreyi Bilmiyorsunuz !")));
    // The upload path is the catalog folder relative to the program folder, plus the file name.
    UploadFiles(relativeFolder(m_source.folder) + name, QString());
}

void TFRaporSec::RefreshFromFtp()
{
    const QString relative = relativeFolder(m_source.folder);
    // The catalog folder is downloaded onto itself by relative path, then the list is reloaded
    // keeping the current selection.
    DownloadFolder(relative, relative);
    refreshList(selectedFile());
}

namespace {

void chooseFormReport(TFStdDev* form)
{
    ReportCatalogSource source;
    // The form's object name picks the catalog folder, and a child dataset named QBAKIYE, when
    // present, is bound as frDB4.
    source.folder = ReportCatalogFolder(form->objectName());
    source.rows = form->listView();
    source.master = form->master();
    source.detail = form->detail();
    if (auto* balance = form->findChild<TDDSet*>(QStringLiteral("QBAKIYE")))
        source.extra.insert(QStringLiteral("frDB4"), balance);
    // The dialog is a stack object parented to the form; exec() blocks until it closes, and its
    // result is not used.
    TFRaporSec chooser(source, form);
    chooser.exec();
}

} // namespace

void RegisterReportCatalog()
{
    // One call sets the report tool hook and also registers the query designer.
    ReportToolHooks().chooseReport = chooseFormReport;
    RegisterQueryReportDesigner();
}
