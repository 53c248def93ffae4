// The standard form's customisation: what a user or the registry changed
// of the form's own look, the list files, and rows pasted from a
// spreadsheet.

#include "TFStdDev.h"

#include "ClipboardPaste.h"
#include "ColumnLayout.h"
#include "FormOpeners.h"
#include "FormReports.h"
#include "GridExport.h"
#include "IniFile.h"
#include "KjxError.h"
#include "ListGrouping.h"
#include "LoginState.h"
#include "Logs.h"
#include "Messages.h"
#include "PasswordChecks.h"
#include "ProgramFolder.h"
#include "SettingsStore.h"
#include "SmallRoutines.h"
#include "SqlHelpers.h"
#include "SqlLiterals.h"
#include "TDDSet.h"
#include "TDDSetModel.h"
#include "TFLCSecim.h"
#include "TFSDM.h"
#include "Translation.h"
#include "UiServices.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QTabWidget>
#include <QTableView>
#include <QTextStream>
#include <QTimer>

void TFStdDev::applyLabels(const QString& labels)
{
    // Relabelling: "Component=Text;" entries; names that are no component
    // of the form and entries without "=" are skipped.
    for (const QString& entry : labels.split(QLatin1Char(';'))) {
        // An entry with no "=" gives -1 and one that starts with "=" gives 0; both are skipped.
        // This includes the empty entry after a trailing ";".
        const int eq = entry.indexOf(QLatin1Char('='));
        if (eq <= 0)
            continue;
        const QString name = entry.left(eq).trimmed();
        // The label is everything after the first "=", untrimmed, so "lblAd=Ad = Soyad" sets "Ad =
        // Soyad".
        const QString label = entry.mid(eq + 1);
        // A QLabel with that object name is tried first, then a QAction.
        if (auto* l = findChild<QLabel*>(name))
            l->setText(label);
        else if (auto* a = findChild<QAction*>(name))
            a->setText(label);
    }
}

// --- column layouts ----------------------------------------------------------

namespace {

struct NamedView
{
    // The name is the section the view's columns are stored under in the layout file.
    QString name;
    QTableView* view;
};

QList<NamedView> viewsWithData(QTableView* list, QTableView* lines, QTableView* detail)
{
    QList<NamedView> out;
    const NamedView all[] = {{QStringLiteral("DBG"), list},
                             {QStringLiteral("RDBD"), lines},
                             {QStringLiteral("DBD"), detail}};
    for (const NamedView& v : all)
        if (v.view && qobject_cast<TDDSetModel*>(v.view->model()))
            out << v;
    return out;
}

bool storingNeedsPassword()
{
    // Only the exact value "1" makes storing need the password; a missing setting counts as "0".
    return ReadSetting(QStringLiteral("Genel"), QStringLiteral("Form Tasarımını Kaydet Şifreli"),
                       QStringLiteral("0")) == QLatin1String("1");
}

} // namespace

QString TFStdDev::layoutFilePath() const
{
    return ColumnLayout::FilePath(objectName());
}

void TFStdDev::AlanlariOku()
{
    // The detail grid learns its columns from one open of its rows.
    if (!m_detailTable.isEmpty() && !TDBD->active() && tDBG->active() && !tDBG->isEmpty()) {
        try {
            TDBD->open();
            TDBD->close();
        } catch (const KjxError&) {
            // Its page opens it again and reports what fails there.
        }
    }
    const QString path = layoutFilePath();
    const bool stored = QFile::exists(path);
    IniFile ini(path);
    // m_applyingLayout stops the moves and resizes caused by Apply from being counted as user
    // changes.
    m_applyingLayout = true;
    for (const NamedView& v : viewsWithData(DBG, RDBD, DBD)) {
        // The layout a view had before any stored one is captured once per name, and
        // AKolonTasSifirlaExecute restores that capture.
        if (!m_designedLayouts.contains(v.name))
            m_designedLayouts.insert(v.name, ColumnLayout::Capture(v.view));
        // With no layout file, only the designed layouts are captured.
        if (!stored)
            continue;
        const ViewLayout layout = ColumnLayout::Read(ini, v.name);
        ColumnLayout::Apply(v.view, layout);
        // A stored grouping applies to DBG only, and only while the master still has that field.
        if (v.view == DBG && !layout.groupField.isEmpty() && tDBG->findField(layout.groupField))
            guardedRun([&] { m_grouping->setGroupField(layout.groupField); });
    }
    m_applyingLayout = false;
    m_layoutChanged = false;
}

void TFStdDev::ListeAlanlariniKaydet()
{
    if (storingNeedsPassword() && !AskSystemPassword())
        return;
    IniFile ini(layoutFilePath());
    for (const NamedView& v : viewsWithData(DBG, RDBD, DBD)) {
        ViewLayout layout = ColumnLayout::Capture(v.view);
        // A view with an empty layout writes nothing. A failed write throws, so the views after it
        // are not stored.
        if (layout.isEmpty())
            continue;
        // The grouping field is stored only with DBG's section.
        if (v.view == DBG)
            layout.groupField = m_grouping->groupField();
        QString error;
        if (!ColumnLayout::Write(ini, v.name, layout, &error))
            throw KjxError(QStringLiteral("Kolon tasarımı kaydedilemedi: ") + error);
    }
    m_layoutChanged = false;
}

void TFStdDev::noteLayoutChange()
{
    // Only changes made outside a layout apply are counted.
    if (!m_applyingLayout)
        m_layoutChanged = true;
}

void TFStdDev::saveChangedLayout()
{
    // What the user arranged is kept for the next open; where storing asks
    // the system password, only the explicit store does.
    if (m_layoutChanged && !storingNeedsPassword())
        ListeAlanlariniKaydet();
}

void TFStdDev::AKolonTasSifirlaExecute()
{
    const QString path = layoutFilePath();
    // A file that cannot be removed stops the reset before any view changes.
    if (QFile::exists(path) && !QFile::remove(path))
        throw KjxError(QStringLiteral("Kolon tasarımı silinemedi: ") +
                       QDir::toNativeSeparators(path));
    m_applyingLayout = true;
    for (const NamedView& v : viewsWithData(DBG, RDBD, DBD))
        ColumnLayout::Apply(v.view, m_designedLayouts.value(v.name));
    m_applyingLayout = false;
    // The grouping is cleared along with the columns, and the change flag is cleared so the reset
    // is not saved back.
    m_grouping->setGroupField(QString());
    m_layoutChanged = false;
}

QTableView* TFStdDev::currentView() const
{
    QWidget* page = PC->currentWidget();
    if (page == TSD)
        return DBD;
    // On TSR the record lines count only while RDBD is visible; otherwise the list grid is used.
    if (page == TSR && RDBD->isVisible())
        return RDBD;
    return DBG;
}

void TFStdDev::AOtoKolonGenisExecute()
{
    currentView()->resizeColumnsToContents();
}

void TFStdDev::showHeaderMenu(const QPoint& at)
{
    auto* model = qobject_cast<TDDSetModel*>(DBG->model());
    QHeaderView* header = DBG->horizontalHeader();
    if (!model)
        return;
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("mnuKolonlar"));
    // The column under the cursor gets a rename entry above the show/hide entries.
    const int clicked = header->logicalIndexAt(at);
    if (TField* f = model->fieldAt(clicked)) {
        menu.addAction(
            QStringLiteral("Kolon Başlığını Değiştir..."), this, [this, f, model, clicked] {
                QString caption = f->displayLabel();
                // A cancelled or blank caption leaves the label as it was.
                if (!UiServices::instance().inputQuery(TranslateText(QStringLiteral("Yeni Etiket")),
                                                       f->displayLabel(), caption) ||
                    caption.trimmed().isEmpty())
                    return;
                f->setDisplayLabel(caption.trimmed());
                // headerDataChanged makes the header repaint with the new label.
                emit model->headerDataChanged(Qt::Horizontal, clicked, clicked);
                noteLayoutChange();
            });
        menu.addSeparator();
    }
    // One shown column at least stays, so the header can be reached again.
    int shown = 0;
    for (int c = 0; c < header->count(); ++c)
        shown += header->isSectionHidden(c) ? 0 : 1;
    // Columns are listed in visual order, so moved columns appear where the user sees them.
    for (int visual = 0; visual < header->count(); ++visual) {
        const int column = header->logicalIndex(visual);
        QAction* a = menu.addAction(model->headerData(column, Qt::Horizontal).toString());
        a->setCheckable(true);
        a->setChecked(!header->isSectionHidden(column));
        // Example: with three columns and two hidden, shown is 1, so the last shown column's entry
        // is disabled while the hidden ones stay enabled.
        a->setEnabled(header->isSectionHidden(column) || shown > 1);
        connect(a, &QAction::toggled, this, [this, header, column](bool on) {
            header->setSectionHidden(column, !on);
            noteLayoutChange();
        });
    }
    menu.exec(header->mapToGlobal(at));
}

// --- the registry row ----------------------------------------------------------

void TFStdDev::btnFormBoyutlariniKaydetExecute()
{
    if (!AskConfirm(QStringLiteral("Form Boyutları Değiştirilecektir; Emin misiniz ?")))
        return;
    // The form's current width and height are written to its FORMLAR row, matched by the form's
    // object name.
    RunSqlQ(QStringLiteral("UPDATE FORMLAR SET WIDTH = ") + QString::number(width()) +
            QStringLiteral(",HEIGHT = ") + QString::number(height()) +
            QStringLiteral(" WHERE FORMADI=") + QuoteSql(objectName()));
}

void TFStdDev::AFormTasAcExecute()
{
    if (!AskSystemPassword())
        return;
    OpenForm(QStringLiteral("TFFormList"), nullptr, OpenRecord, true,
             QStringLiteral("FORMADI=") + QuoteSql(objectName()));
}

void TFStdDev::AFormSilExecute()
{
    // The whole user design of a form every user shares goes: only a user
    // who may design forms may take it away.
    if (!MayDesignForms())
        return;
    if (!AskConfirm(QStringLiteral("Kullanıcı Form Dizaynı Silinecektir; Emin misiniz ?")))
        return;
    const QString name = QuoteSql(objectName());
    // The row stays: a form built from its registry row alone keeps its
    // table, captions, filters and tabs; only what users changed goes.
    const bool ok = RunSqlQ(QStringLiteral("DELETE FROM FORMDETAY WHERE FORMADI=") + name) &&
                    RunSqlQ(QStringLiteral("UPDATE FORMLAR SET ETIKETLER=NULL, ZORUNLUALAN=NULL, "
                                           "WIDTH=NULL, HEIGHT=NULL, WSTATE=NULL, FSCRIPT=NULL, "
                                           "SCRIPTEVENTS=NULL, RDBDDIZAYN=NULL, DBDDIZAYN=NULL "
                                           "WHERE FORMADI=") +
                            name);
    if (ok && AskConfirm(QStringLiteral("Kolon Tasarımları da Silinsin mi ?")))
        QFile::remove(layoutFilePath());
    // The reopen message appears even when a statement failed.
    ShowInfoMessage(QStringLiteral("Lütfen Formu Kapatıp Tekrar Açınız"));
}

void TFStdDev::AZorunluExecute()
{
    // The level check applies only while rights are enforced.
    if (Login().rightsEnforced && Login().level < kDesignLevel)
        throw KjxError(
            TranslateText(QStringLiteral("Yetki Seviyesi 5 ten küçük olduğu için yapılamaz.")));
    if (!tDBG->active())
        throw KjxError(QStringLiteral("Kayıt Yok!"));
    TFLCSecim chooser(this);
    // Each field is offered checked when its upper-cased name is among the mandatory names.
    const QStringList required = mandatoryNames();
    for (TField* f : tDBG->fields())
        chooser.addItem(f->name(), required.contains(f->name().toUpper()));
    if (chooser.exec() != QDialog::Accepted)
        return;
    const QStringList chosen = chooser.checkedItems();
    QString list;
    // Each chosen name is followed by a comma, e.g. "AD,SOYAD,"; choosing none stores an empty
    // string.
    for (const QString& name : chosen)
        list += name + QLatin1Char(',');
    // Fields are marked required by exact name at once, but m_mandatory changes only if the UPDATE
    // succeeds.
    for (TField* f : tDBG->fields())
        f->setRequired(chosen.contains(f->name()));
    if (RunSqlQ(QStringLiteral("UPDATE FORMLAR SET ZORUNLUALAN=") + QuoteSql(list) +
                QStringLiteral(" WHERE FORMADI=") + QuoteSql(objectName())))
        m_mandatory = list;
}

// --- list files ------------------------------------------------------------------

namespace {

QString htmlEscaped(const QString& text)
{
    return text.toHtmlEscaped();
}

void writeHtml(const QString& path, TDDSet* data, const QList<ExportColumn>& columns,
               const QString& title)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw KjxError(QStringLiteral("Dosya yazılamadı: ") + QDir::toNativeSeparators(path));
    QTextStream out(&file);
    out << "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>" << htmlEscaped(title)
        << "</title></head>\n<body>\n<table border=\"1\" cellspacing=\"0\">\n<tr>";
    for (const ExportColumn& c : columns)
        out << "<th>" << htmlEscaped(c.caption) << "</th>";
    out << "</tr>\n";
    // All rows are fetched first, so fetchedCount covers the whole set and not only the rows
    // loaded for display.
    data->fetchAll();
    for (int r = 0; r < data->fetchedCount(); ++r) {
        out << "<tr>";
        for (const ExportColumn& c : columns)
            out << "<td>"
                << htmlEscaped(TField::textOf(data->rowValue(r, c.fieldIndex),
                                              data->fields().at(c.fieldIndex)->type()))
                << "</td>";
        out << "</tr>\n";
    }
    out << "</table>\n</body></html>\n";
}

void writeText(const QString& path, TDDSet* data, const QList<ExportColumn>& columns)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw KjxError(QStringLiteral("Dosya yazılamadı: ") + QDir::toNativeSeparators(path));
    QTextStream out(&file);
    auto cell = [](QString text) {
        // A tab or line break inside a value would split its row.
        text.replace(QLatin1Char('\t'), QLatin1Char(' '));
        text.replace(QLatin1Char('\r'), QLatin1Char(' '));
        text.replace(QLatin1Char('\n'), QLatin1Char(' '));
        return text;
    };
    QStringList captions;
    for (const ExportColumn& c : columns)
        captions << cell(c.caption);
    // Rows end with "\r\n", and the first row holds the captions.
    out << captions.join(QLatin1Char('\t')) << "\r\n";
    data->fetchAll();
    for (int r = 0; r < data->fetchedCount(); ++r) {
        QStringList values;
        for (const ExportColumn& c : columns)
            values << cell(TField::textOf(data->rowValue(r, c.fieldIndex),
                                          data->fields().at(c.fieldIndex)->type()));
        out << values.join(QLatin1Char('\t')) << "\r\n";
    }
}

} // namespace

void TFStdDev::AListeGonder(const QString& extension)
{
    QTableView* view = currentView();
    auto* model = qobject_cast<TDDSetModel*>(view->model());
    TDDSet* data = model ? model->dataSet() : nullptr;
    // The export takes the dataset of the current view, so the detail or record lines can be
    // exported as well as the list.
    if (!data || !data->active() || data->isEmpty())
        throw KjxError(TranslateText(QStringLiteral("Gönderilecek Kayıt Yok ! ")));
    const QList<ExportColumn> columns = ShownExportColumns(view, data);
    if (columns.isEmpty())
        throw KjxError(QStringLiteral("Gönderilecek kolon yok"));
    // Files go to the user's folder, or to the program's EXPORT folder when there is none; the
    // folder is created if it is missing.
    QString folder = Login().userFolder;
    if (folder.isEmpty())
        folder = ProgramFolder::folder(QStringLiteral("EXPORT"));
    QDir().mkpath(folder);
    // The file name comes from the cleaned window title, so exporting the same form again writes
    // to the same file.
    const QString path =
        QDir(folder).filePath(CleanExportName(windowTitle()) + QLatin1Char('.') + extension);
    if (extension == QLatin1String("xlsx")) {
        ExportHeader header;
        header.title = windowTitle();
        WriteXlsxList(path, data, columns, header);
    } else if (extension == QLatin1String("xml")) {
        SaveDataSetXml(data, path, columns);
    } else if (extension == QLatin1String("html")) {
        writeHtml(path, data, columns, windowTitle());
    } else {
        writeText(path, data, columns);
    }
    // Because the timer is bound to the form, the file is not opened if the form is destroyed
    // within the second.
    QTimer::singleShot(1000, this, [path] { OpenDocument(path); });
}

// --- rows ------------------------------------------------------------------------

void TFStdDev::ARecSatirSilExecute()
{
    TDDSet* lines = recordLines();
    if (!lines || !lines->active() || lines->isEmpty())
        return;
    if (!AskConfirm(QStringLiteral("Seçili Satır Silinecektir ; Emin misiniz ?")))
        return;
    lines->deleteRecord();
}

void TFStdDev::ACopyClipExecute()
{
    const QList<ExportColumn> columns = ShownExportColumns(DBG, tDBG);
    QStringList lines;
    QStringList captions;
    for (const ExportColumn& c : columns)
        captions << c.caption;
    lines << captions.join(QLatin1Char('\t'));
    QList<int> rows = selectedRows();
    if (rows.isEmpty() && tDBG->active() && !tDBG->isEmpty())
        rows << tDBG->recNo() - 1;
    for (int r : std::as_const(rows)) {
        QStringList values;
        for (const ExportColumn& c : columns)
            values << TField::textOf(tDBG->rowValue(r, c.fieldIndex),
                                     tDBG->fields().at(c.fieldIndex)->type());
        lines << values.join(QLatin1Char('\t'));
    }
    // Rows are separated by "\n" and the text ends with one, after the caption row.
    QGuiApplication::clipboard()->setText(lines.join(QLatin1Char('\n')) + QLatin1Char('\n'));
}

int TFStdDev::PasteRows(const QString& clipboardText, bool headings)
{
    if (readOnlyMaster())
        throw KjxError(QStringLiteral("Sadece Okuma Modu Aktif"));
    if (!currentRights().add)
        throw KjxError(refusalText(windowTitle(), TDDSet::ukInsert));
    // A closed master is loaded through ListeyiYenile before rows are appended.
    if (!tDBG->active())
        ListeyiYenile();
    tDBG->checkBrowseMode();
    QStringList columns;
    // Pasted cells are matched to DBG's shown columns in the order the captured layout gives them.
    for (const ColumnState& c : ColumnLayout::Capture(DBG).columns)
        if (!c.hidden)
            columns << c.field;
    const int stored =
        ClipboardPaste::Append(tDBG, ClipboardPaste::Split(clipboardText), headings, columns);
    RecordNoShow();
    return stored;
}

void TFStdDev::APasteExecute()
{
    // The installation's paste code, asked hidden and compared as the
    // other operation passwords are; none is built in, and without one
    // the add right alone decides.
    if (!AskOperationPassword(QStringLiteral("Excelden Bilgi Aktarma Şifresi")))
        return;
    const QString text = QGuiApplication::clipboard()->text();
    if (text.trimmed().isEmpty())
        throw KjxError(QStringLiteral("Panoda yapıştırılacak bilgi yok"));
    // The user's yes or no says whether the first pasted line holds captions.
    const bool headings = AskConfirm(QStringLiteral("İlk satırda kolon başlıkları var mı?"));
    const int stored = PasteRows(text, headings);
    ShowStatusText(QString::number(stored) + QStringLiteral(" kayıt eklendi"));
}

// --- the actions -----------------------------------------------------------------

void TFStdDev::buildCustomiseActions()
{
    QHeaderView* header = DBG->horizontalHeader();
    header->setSectionsMovable(true);
    header->setToolTip(QStringLiteral("Kolonları Açıp Kapamak İçin Buraya Tıklayın"));
    header->setContextMenuPolicy(Qt::CustomContextMenu);
    // The header menu runs through guardedRun, like the other handlers.
    connect(header, &QHeaderView::customContextMenuRequested, this,
            [this](const QPoint& at) { guardedRun([&] { showHeaderMenu(at); }); });
    // Moving or resizing a column in any of the three grids, or picking a grouping, marks the
    // layout as changed.
    for (QTableView* view : {DBG, DBD, RDBD}) {
        connect(view->horizontalHeader(), &QHeaderView::sectionMoved, this,
                [this] { noteLayoutChange(); });
        connect(view->horizontalHeader(), &QHeaderView::sectionResized, this,
                [this] { noteLayoutChange(); });
    }
    connect(m_grouping->groupFieldBox(), &QComboBox::activated, this,
            [this] { noteLayoutChange(); });

    auto* design = new QMenu(QStringLiteral("Form Tasarımı"), this);
    design->setObjectName(QStringLiteral("mnuTasarim"));
    design->addAction(makeAction("AFormTasKaydet", QStringLiteral("Kolon Tasarımını Kaydet"),
                                 [this] { ListeAlanlariniKaydet(); }));
    design->addAction(makeAction("AKolonTasSifirla",
                                 QStringLiteral("Kolon Tasarımını Orjinale Çevir"),
                                 [this] { AKolonTasSifirlaExecute(); }));
    design->addAction(makeAction("AOtoKolonGenis", QStringLiteral("Otomatik Kolon Genişliği Ver"),
                                 [this] { AOtoKolonGenisExecute(); }));
    // The action's own handler is empty; the toggled signal does the work, on whichever view is
    // current at that moment.
    QAction* fit = makeAction("AEkranaSig", QStringLiteral("Tüm Kolonları Ekrana Sığdır"), [] {});
    fit->setCheckable(true);
    connect(fit, &QAction::toggled, this, [this](bool on) {
        currentView()->horizontalHeader()->setSectionResizeMode(on ? QHeaderView::Stretch
                                                                   : QHeaderView::Interactive);
    });
    design->addAction(fit);
    design->addSeparator();
    design->addAction(makeAction("btnFormBoyutlariniKaydet",
                                 QStringLiteral("Form Boyutlarını Kaydet"),
                                 [this] { btnFormBoyutlariniKaydetExecute(); }));
    design->addAction(makeAction("AZorunlu", QStringLiteral("Zorunlu Alanları Seç"),
                                 [this] { AZorunluExecute(); }));
    // AFormDizayn, AMenuTasarim, ARaporlama and AElExcel are looked up by name, so the methods
    // that build them must run first.
    design->addAction(action(QStringLiteral("AFormDizayn")));
    design->addAction(makeAction("AFormTasAc", QStringLiteral("Form Tasarım Kaydını Göster"),
                                 [this] { AFormTasAcExecute(); }));
    design->addAction(action(QStringLiteral("AMenuTasarim")));
    design->addAction(action(QStringLiteral("ARaporlama")));
    design->addAction(makeAction("AFormSil", QStringLiteral("Form Tasarımını Orjinale Çevir"),
                                 [this] { AFormSilExecute(); }));

    auto* send = new QMenu(QStringLiteral("Listeyi Gönder"), this);
    send->setObjectName(QStringLiteral("mnuGonder"));
    send->addAction(makeAction("AExceleGonder", QStringLiteral("Listeyi Excel e Gonder"),
                               [this] { AListeGonder(QStringLiteral("xlsx")); }));
    send->addAction(makeAction("AHTMLGonder", QStringLiteral("Listeyi HTML Gönder"),
                               [this] { AListeGonder(QStringLiteral("html")); }));
    send->addAction(makeAction("AXMLGonder", QStringLiteral("Listeyi XML e Gönder"),
                               [this] { AListeGonder(QStringLiteral("xml")); }));
    send->addAction(makeAction("ATextGonder", QStringLiteral("Listeyi Text Olarak Gönder"),
                               [this] { AListeGonder(QStringLiteral("txt")); }));
    send->addAction(action(QStringLiteral("AElExcel")));

    // Deleting a record line is reached only from RDBD's context menu.
    makeAction("ARecSatirSil", QStringLiteral("Satyr Sil"), [this] { ARecSatirSilExecute(); });
    RDBD->setContextMenuPolicy(Qt::ActionsContextMenu);
    RDBD->addAction(action(QStringLiteral("ARecSatirSil")));

    auto* separator = new QAction(DBG);
    separator->setSeparator(true);
    DBG->addAction(separator);
    DBG->addAction(action(QStringLiteral("AOtoEdit")));
    DBG->addAction(
        makeAction("ACopyClip", QStringLiteral("Panoya Kopyala"), [this] { ACopyClipExecute(); }));
    DBG->addAction(makeAction("btnYapistir", QStringLiteral("Clipboarddaki bilgileri yapıştır"),
                              [this] { APasteExecute(); }));
    DBG->addAction(send->menuAction());
    DBG->addAction(design->menuAction());
}
