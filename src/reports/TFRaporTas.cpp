/*
 * Implements the query report designer. The design text's first line is the SQL statement and its
 * later lines are template text. A result grid shows what that statement returns, a builder page
 * holds hand-written SQL, and a data page shares the grid's model. Commands come from buttons, a
 * context menu on the design and F1–F5 actions, each run through guarded(). Statements that are
 * not designer queries need the system password and run directly. Queries reopen the read-only
 * result dataset. Grid layouts are kept as ini files in RprX, and query designs in the report
 * folder through replaceable file dialogs.
 */
#include "TFRaporTas.h"

#include "FormOpeners.h"
#include "FormReports.h"
#include "GridExport.h"
#include "IniFile.h"
#include "KjxError.h"
#include "LoginState.h"
#include "Logs.h"
#include "Messages.h"
#include "Passwords.h"
#include "ProgramFolder.h"
#include "QueryReportDesign.h"
#include "QueryReportOutput.h"
#include "ReportCatalog.h"
#include "ReportData.h"
#include "ReportListLayout.h"
#include "ReportPreview.h"
#include "ReportRunner.h"
#include "SettingsStore.h"
#include "SmallRoutines.h"
#include "SqlHelpers.h"
#include "StartupSequence.h"
#include "TDDSet.h"
#include "TDDSetModel.h"
#include "TFAlanSec.h"
#include "TFSDM.h"
#include "TField.h"
#include "TOrvanixDB.h"
#include "Translation.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QTabWidget>
#include <QTableView>
#include <QTextBlock>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// Shown above the design in the same font, so each dot lines up with one character column of the
// design text and a digit marks every tenth.
const QString kRuler = QStringLiteral(
    ".........1.........2.........3.........4.........5.........6.........7.........8........."
    "9.........100(A4).......110");
// Ini section names: the list design's statement goes under kListSection, and column widths,
// visibility and order go under kGridSection.
const QString kListSection = QStringLiteral("Rapor Tasarim");
const QString kGridSection = QStringLiteral("DBG");
// The rights level from which the result grid may be edited.
constexpr int kEditLevel = 7;

// The default file dialogs accept any file name; the designer reaches them only through
// QueryDesignerFileHooks, so they can be replaced.
QString askOpen(QWidget* parent, const QString& folder)
{
    return QFileDialog::getOpenFileName(parent, QStringLiteral("Raporu Seç"), folder,
                                        QStringLiteral("Rapor Dosyaları (*)"));
}

QString askSave(QWidget* parent, const QString& folder)
{
    return QFileDialog::getSaveFileName(parent, QStringLiteral("Tasarımı Kaydet"), folder,
                                        QStringLiteral("Rapor Dosyaları (*)"));
}

// The file of a list design title: a plain name inside RprX.
QString listDesignPath(const QString& title)
{
    // The title must pass the design file name check, and containedPath must place folder + title
    // inside RprX; an empty result is handed to RefuseDesignFileName.
    CheckDesignFileName(title);
    const QString folder = TFRaporTas::ListDesignFolder();
    const QString path = ProgramFolder::containedPath(folder, folder + title);
    if (path.isEmpty())
        RefuseDesignFileName(title);
    return path;
}

QString htmlEscaped(const QString& s)
{
    return s.toHtmlEscaped();
}

} // namespace

QueryDesignerFiles& QueryDesignerFileHooks()
{
    // Built on the first call; replacing askOpenPath or askSavePath changes every later open and
    // save in the designer.
    static QueryDesignerFiles hooks{askOpen, askSave};
    return hooks;
}

TFRaporTas::TFRaporTas(QWidget* parent) : TFormML(parent)
{
    setObjectName(QStringLiteral("FRaporTas"));
    setWindowTitle(QStringLiteral("Rapor Tasarim "));
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    resize(1100, 760);

    // The result starts with no allowed update kinds, so the grid cannot change data until
    // ToggleEditing grants modify and insert.
    m_result = new TDDSet(this);
    m_result->setObjectName(QStringLiteral("qRaporTas"));
    m_result->setEAllowedUpdateKinds({});
    // One model serves both DBG and DataGrid, so both views show the same result rows.
    m_model = new TDDSetModel(m_result, this);

    auto* top = new QVBoxLayout(this);
    MainMenu = new QMenuBar(this);
    top->setMenuBar(MainMenu);
    PC = new QTabWidget(this);
    top->addWidget(PC, 1);

    // Design page: the text area under its ruler, the table box.
    auto* design = new QWidget(PC);
    auto* dl = new QVBoxLayout(design);
    auto* tableRow = new QHBoxLayout;
    tableRow->addWidget(new QLabel(QStringLiteral("Tablo :"), design));
    CBTablo = new QComboBox(design);
    CBTablo->setObjectName(QStringLiteral("CBTablo"));
    // Editable so a table name can be typed; pressing Enter in it starts CreateSql.
    CBTablo->setEditable(true);
    CBTablo->setMinimumWidth(240);
    tableRow->addWidget(CBTablo);
    BtnTabloYapisi = new QPushButton(QStringLiteral("Tablo Yapısı "), design);
    BtnAlanlariSec = new QPushButton(QStringLiteral("Alanları Seç"), design);
    tableRow->addWidget(BtnTabloYapisi);
    tableRow->addWidget(BtnAlanlariSec);
    tableRow->addStretch();
    dl->addLayout(tableRow);
    LblRuler = new QLabel(kRuler, design);
    LblRuler->setObjectName(QStringLiteral("LblRuler"));
    dl->addWidget(LblRuler);
    MM = new QPlainTextEdit(design);
    MM->setObjectName(QStringLiteral("MM"));
    // No wrapping keeps each design line on one row, so columns line up with the ruler.
    MM->setLineWrapMode(QPlainTextEdit::NoWrap);
    MM->setContextMenuPolicy(Qt::CustomContextMenu);
    dl->addWidget(MM, 1);
    PC->addTab(design, QStringLiteral("Tasarım"));

    // List page: title, count, the result grid and its actions.
    auto* list = new QWidget(PC);
    auto* ll = new QVBoxLayout(list);
    auto* titleRow = new QHBoxLayout;
    titleRow->addWidget(new QLabel(QStringLiteral("Başlık :"), list));
    EBaslik = new QLineEdit(list);
    EBaslik->setObjectName(QStringLiteral("EBaslik"));
    titleRow->addWidget(EBaslik, 1);
    LblStatus = new QLabel(list);
    LblStatus->setObjectName(QStringLiteral("LblStatus"));
    titleRow->addWidget(LblStatus);
    ll->addLayout(titleRow);
    DBG = new QTableView(list);
    DBG->setObjectName(QStringLiteral("DBG"));
    DBG->setModel(m_model);
    DBG->setSelectionModel(m_model->selectionModel());
    // Movable sections let the operator reorder columns; gridColumns, and through it
    // SaveListDesign and the exports, follow that visual order.
    DBG->horizontalHeader()->setSectionsMovable(true);
    ll->addWidget(DBG, 1);
    auto* actions = new QHBoxLayout;
    auto gridButton = [this, list, actions](const QString& caption, void (TFRaporTas::*f)()) {
        auto* b = new QPushButton(caption, list);
        b->setAutoDefault(false);
        actions->addWidget(b);
        connect(b, &QPushButton::clicked, this,
                [this, f] { guarded([this, f] { (this->*f)(); }); });
        return b;
    };
    gridButton(QStringLiteral("Listeyi Excel e Gonder"), &TFRaporTas::ExportSpreadsheet);
    gridButton(QStringLiteral("Listeyi HTML Gönder"), &TFRaporTas::ExportHtml);
    // This button runs the same spreadsheet export as the first one.
    gridButton(QStringLiteral("Orvanix Excel"), &TFRaporTas::ExportSpreadsheet);
    gridButton(QStringLiteral("Yazdır"), &TFRaporTas::PrintList);
    gridButton(QStringLiteral("Otomatik Kolon Genişliği"), &TFRaporTas::AutoColumnWidths);
    gridButton(QStringLiteral("Tasarımı Kaydet"), &TFRaporTas::SaveListDesign);
    auto* open = new QPushButton(QStringLiteral("Tasarımı Aç"), list);
    open->setAutoDefault(false);
    actions->addWidget(open);
    connect(open, &QPushButton::clicked, this, [this] { guarded([this] { OpenListDesign(); }); });
    auto* run = new QPushButton(QStringLiteral("SQL Çalıştır"), list);
    run->setAutoDefault(false);
    actions->addWidget(run);
    connect(run, &QPushButton::clicked, this, [this] { guarded([this] { RunSql(); }); });
    actions->addStretch();
    ll->addLayout(actions);
    PC->addTab(list, QStringLiteral("Liste"));

    // The statement builder: written by hand here, then sent to the design.
    auto* wizard = new QWidget(PC);
    auto* wl = new QVBoxLayout(wizard);
    MMWizard = new QPlainTextEdit(wizard);
    MMWizard->setObjectName(QStringLiteral("MMWizard"));
    wl->addWidget(MMWizard, 1);
    auto* wizardRow = new QHBoxLayout;
    BtnSqlHazirla = new QPushButton(QStringLiteral("Sql Hazırla"), wizard);
    BtnTasarimaGonder = new QPushButton(QStringLiteral("Tasarıma Gönder"), wizard);
    wizardRow->addWidget(BtnSqlHazirla);
    wizardRow->addWidget(BtnTasarimaGonder);
    wizardRow->addStretch();
    wl->addLayout(wizardRow);
    PC->addTab(wizard, QStringLiteral("SQL Sihirbazı"));

    // The Data tab is a second view over the same model as the list page.
    DataGrid = new QTableView(PC);
    DataGrid->setObjectName(QStringLiteral("DataGrid"));
    DataGrid->setModel(m_model);
    PC->addTab(DataGrid, QStringLiteral("Data"));

    buildMenus();

    connect(BtnTabloYapisi, &QPushButton::clicked, this,
            [this] { guarded([this] { ShowTableStructure(); }); });
    connect(BtnAlanlariSec, &QPushButton::clicked, this,
            [this] { guarded([this] { ChooseFields(); }); });
    connect(CBTablo->lineEdit(), &QLineEdit::returnPressed, this,
            [this] { guarded([this] { CreateSql(); }); });
    connect(BtnSqlHazirla, &QPushButton::clicked, this,
            [this] { guarded([this] { PrepareWizardSql(); }); });
    connect(BtnTasarimaGonder, &QPushButton::clicked, this,
            [this] { guarded([this] { SendWizardSql(); }); });
    // Join and upper-case are called directly, not through guarded(), unlike the two SQL commands.
    connect(MM, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        QMenu menu(this);
        menu.addAction(QStringLiteral("SQL Olustur"), this,
                       [this] { guarded([this] { CreateSql(); }); });
        menu.addAction(QStringLiteral("Rapor Sablonunu Hazirla"), this,
                       [this] { guarded([this] { BuildTemplate(); }); });
        menu.addAction(QStringLiteral("Seçili Satirlari Birlestir"), this,
                       [this] { JoinSelectedLines(); });
        menu.addAction(QStringLiteral("Seçili Satirlari Büyük Harfe Çevir"), this,
                       [this] { UpperCaseSelection(); });
        menu.exec(MM->mapToGlobal(at));
    });
    // Tables are listed once, at construction.
    fillTables();
}

TFRaporTas::~TFRaporTas() = default;

void TFRaporTas::buildMenus()
{
    // Menu items run their handlers through guarded() like the buttons.
    auto item = [this](QMenu* menu, const QString& caption, auto handler) {
        return menu->addAction(caption, this, [this, handler] { guarded(handler); });
    };
    QMenu* system = MainMenu->addMenu(QStringLiteral("Sistem"));
    item(system, QStringLiteral("Yeni Rapora Basla"), [this] { NewReport(); });
    item(system, QStringLiteral("SQL Olustur"), [this] { CreateSql(); });
    AEditable =
        item(system, QStringLiteral("Liste Değişiklik Yapılabilir"), [this] { ToggleEditing(); });
    AEditable->setCheckable(true);
    item(system, QStringLiteral("Font Degistir"), [this] { ChangeFont(); });
    item(system, QStringLiteral("Çiktilari Ekranda Göster"), [this] { OutputsOnScreen(); });
    item(system, QStringLiteral("Çiktilari DOS Modunda Yazdir"), [this] { OutputsInDosMode(); });
    item(system, QStringLiteral("XML Olarak Kaydet"), [this] { SaveXml(); });
    system->addSeparator();
    item(system, QStringLiteral("Kapat"), [this] { close(); });
    // Each top-level action is also added to the dialog with window shortcut context, so F1–F5
    // work while any child widget has focus.
    auto top = [this](const QString& caption, QKeySequence key, auto handler) {
        QAction* a = MainMenu->addAction(caption);
        a->setShortcut(key);
        a->setShortcutContext(Qt::WindowShortcut);
        addAction(a);
        connect(a, &QAction::triggered, this, [this, handler] { guarded(handler); });
        return a;
    };
    AF1 = top(QStringLiteral("F1 Raporu Seç"), Qt::Key_F1, [this] { ChooseReport(); });
    AF2 = top(QStringLiteral("F2 SQL Çalıştır"), Qt::Key_F2, [this] { RunSql(); });
    AF3 = top(QStringLiteral("F3 Şablonu Oluştur"), Qt::Key_F3, [this] { BuildTemplate(); });
    AF4 = top(QStringLiteral("F4 Raporu Göster"), Qt::Key_F4, [this] { ShowReport(); });
    AF5 = top(QStringLiteral("F5 Tasarımı Kaydet"), Qt::Key_F5, [this] { SaveReport(); });
}

void TFRaporTas::fillTables()
{
    // Without a connection the table box stays completely empty, without even the blank first
    // entry.
    if (!FSDM || !FSDM->DB)
        return;
    // Tables and views are merged and sorted case-insensitively, after a blank first item.
    QStringList tables = FSDM->DB->database().tables(QSql::Tables);
    tables += FSDM->DB->database().tables(QSql::Views);
    tables.sort(Qt::CaseInsensitive);
    CBTablo->addItem(QString());
    CBTablo->addItems(tables);
}

QString TFRaporTas::QueryFolder()
{
    return ProgramSubFolder(Startup().reportFolderRPR);
}

QString TFRaporTas::ListDesignFolder()
{
    return ProgramSubFolder(QStringLiteral("RprX"));
}

void TFRaporTas::showEvent(QShowEvent* event)
{
    TFormML::showEvent(event);
    // The stored font is reapplied on every show, so settings written by ChangeFont take effect.
    applyScreenFont();
}

void TFRaporTas::applyScreenFont()
{
    const QString family =
        ReadMachineSetting(QStringLiteral("Printer"), QStringLiteral("Ekran Çıktı Font Adı"),
                           QStringLiteral("Courier"));
    const int size =
        ReadMachineSetting(QStringLiteral("Printer"), QStringLiteral("Ekran Çıktı Font Büyüklüğü"),
                           QStringLiteral("9"))
            .toInt();
    // A missing or non-numeric size gives 0 from toInt() and falls back to 9; for example "abc"
    // gives 9 and "11" gives 11, and a negative size also gives 9.
    QFont font(family, size > 0 ? size : 9);
    font.setStyleHint(QFont::TypeWriter);
    MM->setFont(font);
    LblRuler->setFont(font);
}

void TFRaporTas::closeEvent(QCloseEvent* event)
{
    // Declining keeps the window open by ignoring the event; the question is asked even when
    // nothing has changed.
    if (!AskConfirm(TranslateText(QStringLiteral(
            "Kapatılınca Kaydetmediğiniz Değişiklikler Kaybolacaktır  ; Emin misiniz ?")))) {
        event->ignore();
        return;
    }
    TFormML::closeEvent(event);
}

void TFRaporTas::addStatement(const QString& sql)
{
    // Empty statements are ignored; otherwise the statement is appended on a new line, so in an
    // empty design it becomes the first line, the one RunSql executes.
    if (sql.isEmpty())
        return;
    MM->setPlainText(MM->toPlainText().isEmpty() ? sql
                                                 : MM->toPlainText() + QLatin1Char('\n') + sql);
}

QString TFRaporTas::statementLine() const
{
    // Only the first block is the statement; everything below it is template text.
    return MM->document()->firstBlock().text();
}

QList<TFRaporTas::GridColumn> TFRaporTas::gridColumns() const
{
    QList<GridColumn> out;
    const QHeaderView* header = DBG->horizontalHeader();
    // Walks the header in visual order and maps each position to its logical column, so a moved
    // column comes out where it is shown. Hidden columns are kept with their flag set, and columns
    // without a field are left out.
    for (int visual = 0; visual < header->count(); ++visual) {
        const int column = header->logicalIndex(visual);
        if (TField* f = m_model->fieldAt(column))
            out.append({column, f, header->isSectionHidden(column)});
    }
    return out;
}

void TFRaporTas::requireResult() const
{
    // Guard for actions that need a finished run; it gives the same message RunSql throws for an
    // empty statement.
    if (!m_result->active())
        throw KjxError(TranslateText(QStringLiteral("Önce SQL i Yazıp, Çalıştırmalısınız.")));
}

void TFRaporTas::ChooseReport()
{
    const QString path = QueryDesignerFileHooks().askOpenPath(this, QueryFolder());
    if (path.isEmpty())
        return;
    // The whole design is replaced, and the editor switches to Lucida Console at the current size
    // until the next show or ChangeFont reapplies the stored font.
    MM->setPlainText(ReadQueryReportFile(path));
    QFont font(QStringLiteral("Lucida Console"), MM->font().pointSize());
    font.setStyleHint(QFont::TypeWriter);
    MM->setFont(font);
}

bool TFRaporTas::RunSql()
{
    const QString line = statementLine();
    if (line.trimmed().isEmpty())
        throw KjxError(TranslateText(QStringLiteral("Önce SQL i Yazıp, Çalıştırmalısınız.")));
    // A refusal is shown as an info message and returns false instead of throwing; only a
    // statement that passes is prepared with the program date literal.
    const QString refusal = DesignerStatementRefusal(line);
    if (!refusal.isEmpty()) {
        ShowInfoMessage(refusal);
        return false;
    }
    const QString sql = PrepareDesignerStatement(line, ProgramDateLiteral());
    // A statement not recognised as a designer query needs the system password, is audited and run
    // directly, and leaves the result grid as it was.
    if (!IsDesignerQuery(sql)) {
        if (!AskSystemPassword())
            return false;
        WriteAuditEntry(QStringLiteral("SQL"), QString(), QStringLiteral("UPDDEL"), sql);
        if (!RunSqlQ(sql))
            return false;
        ShowInfoMessage(TranslateText(QStringLiteral("İşlem Başarıyla Tamamlandı")));
        return true;
    }
    WriteAuditEntry(QStringLiteral("SQL"), QString(), QStringLiteral("UPDDEL"), sql);
    // Editing is switched off before the result closes, so the reopened result starts read-only.
    if (m_editing)
        ToggleEditing();
    m_result->close();
    m_result->setCommandText(sql);
    m_result->setCommandTimeout(QueryTimeoutSetting());
    m_result->setOnlyReads(true);
    try {
        // Only DataError is caught and shown here; any other exception passes on to the caller.
        m_result->open();
    } catch (const DataError& e) {
        ShowError(e.text());
        return false;
    }
    LblStatus->setText(QStringLiteral(" Listelenen  : ") +
                       QString::number(m_result->recordCount()));
    if (EBaslik->text().trimmed().isEmpty())
        EBaslik->setText(m_result->TableNameFind() + QStringLiteral(" Listesi"));
    return true;
}

bool TFRaporTas::BuildTemplate()
{
    requireResult();
    // Template lines are appended to the existing text rather than replacing it, so a design of
    // four or more lines needs the operator's confirmation first.
    if (MM->document()->blockCount() >= 4 &&
        !AskConfirm(TranslateText(QStringLiteral("Önceki Tasarım Silinmemiş ; Emin misiniz ?  "))))
        return false;
    QList<QueryTemplateColumn> columns;
    // Only visible columns, in shown order and with their current grid widths, feed the template.
    for (const GridColumn& c : gridColumns())
        if (!c.hidden)
            columns.append({c.field->name(), c.field->displayLabel(), DBG->columnWidth(c.column),
                            c.field->type()});
    QString text = MM->toPlainText();
    for (const QString& l : QueryTemplateLines(columns))
        text += QLatin1Char('\n') + l;
    MM->setPlainText(text);
    return true;
}

void TFRaporTas::SaveReportTo(const QString& path)
{
    WriteQueryReportFile(path, MM->toPlainText());
}

void TFRaporTas::ShowReport()
{
    // The preview file is named after the login code cut to 8 characters, or "Rapor" without a
    // code; code ABCDEFGHIJ gives ABCDEFGH.
    const QString code = Login().userCode.isEmpty() ? QStringLiteral("Rapor") : Login().userCode;
    const QString name = code.left(8);
    CheckDesignFileName(name);
    const QString folder = QueryFolder();
    const QString path = ProgramFolder::containedPath(folder, folder + name);
    if (path.isEmpty())
        RefuseDesignFileName(name);
    // The current design overwrites that file and is then run under the same name.
    SaveReportTo(path);
    RunQueryReport(name);
}

bool TFRaporTas::SaveReport()
{
    const QString path = QueryDesignerFileHooks().askSavePath(this, QueryFolder());
    // Cancelling the dialog returns false, which tells callers nothing was saved.
    if (path.isEmpty())
        return false;
    SaveReportTo(path);
    return true;
}

void TFRaporTas::ChooseFields()
{
    const QString table = CBTablo->currentText().trimmed();
    if (table.isEmpty())
        throw KjxError(TranslateText(QStringLiteral("Lütfen Bir Tablo Seçiniz !")));
    // The typed name must match a listed table, ignoring case.
    if (CBTablo->findText(table, Qt::MatchFixedString) < 0)
        throw KjxError(table + TranslateText(QStringLiteral(" : Tablo Bulunamadı")));
    TDDSet reader;
    // The chooser edits a local copy of the design text, and the design changes only when the
    // chooser is accepted.
    QString text = MM->toPlainText();
    TFAlanSec chooser(this);
    chooser.setReportSource(&reader, table, &text);
    if (chooser.exec() == QDialog::Accepted)
        MM->setPlainText(text);
}

void TFRaporTas::CreateSql()
{
    if (CBTablo->currentText().trimmed().isEmpty())
        throw KjxError(TranslateText(QStringLiteral("Lütfen Bir Tablo Seçiniz !")));
    if (!MM->toPlainText().isEmpty() &&
        !AskConfirm(TranslateText(QStringLiteral("SQL Yeniden Oluşturulacaktır ; Emin misiniz ?"))))
        return;
    // The design is cleared so ChooseFields starts from empty text; if it leaves nothing, the old
    // text is put back.
    const QString before = MM->toPlainText();
    MM->clear();
    ChooseFields();
    if (MM->toPlainText().isEmpty()) {
        MM->setPlainText(before);
        return;
    }
    // Each step asks before going on and stops on a refusal or failure. The closing reminder is
    // shown once the template was built, whether or not the sample was viewed.
    if (!AskConfirm(TranslateText(
            QStringLiteral("SQL Oluşturuldu, Çalıştırılacaktır ; Devam Edilsin mi ?"))) ||
        !RunSql())
        return;
    if (!AskConfirm(TranslateText(QStringLiteral(
            "SQL Çalıştırıldı, Rapor Şablonu Oluşturulacaktır ; Devam Edilsin mi ?"))) ||
        !BuildTemplate())
        return;
    if (AskConfirm(TranslateText(
            QStringLiteral("Rapor Tasarımı Tamamlandı , Rapor Örneğini Görmek İster misiniz ?"))))
        ShowReport();
    ShowInfoMessage(TranslateText(
        QStringLiteral("Gerekli Değişiklikleri Yaptıktan Sonra Tasarımı Kaydetmeyi Unutmayınız")));
}

void TFRaporTas::ShowTableStructure()
{
    const QString table = CBTablo->currentText().trimmed();
    // An empty or unlisted table gives the same message here, unlike ChooseFields, which names a
    // missing table.
    if (table.isEmpty() || CBTablo->findText(table, Qt::MatchFixedString) < 0)
        throw KjxError(TranslateText(QStringLiteral("Lütfen Bir Tablo Seçiniz !")));
    if (!AskConfirm(TranslateText(
            QStringLiteral("Tablo Yapısı Tasarım Alanına Yazdırılacaktır ; Emin misiniz ?"))))
        return;
    TDDSet reader;
    reader.setETableName(table);
    // The filter 1=0 opens the table without rows, only for its field list.
    reader.setEFilter(QStringLiteral("1=0"));
    reader.setOnlyReads(true);
    reader.open();
    MM->setPlainText(TableStructureLines(table, reader.fields()).join(QLatin1Char('\n')));
}

void TFRaporTas::ToggleEditing()
{
    // Turning editing off needs no checks. Turning it on first unchecks the action, so it stays
    // unchecked if any check below throws.
    if (m_editing) {
        m_editing = false;
        m_result->setEAllowedUpdateKinds({});
        AEditable->setChecked(false);
        return;
    }
    AEditable->setChecked(false);
    // Checks in order: rights level 7, an open result, ResultEditRefusal on the statement and key
    // fields, then the system password.
    if (Login().level < kEditLevel)
        throw KjxError(TranslateText(QStringLiteral("Yetki Seviyeni Yetersiz !")));
    requireResult();
    const QString refusal = ResultEditRefusal(m_result->commandText(), m_result->keyFields());
    if (!refusal.isEmpty())
        throw KjxError(refusal);
    if (!AskSystemPassword())
        throw KjxError(TranslateText(QStringLiteral("Şifreyi Bilmiyorsunuz !")));
    m_editing = true;
    m_result->setOnlyReads(false);
    // Only modify and insert are granted; delete is not.
    m_result->setEAllowedUpdateKinds(TDDSet::TEUpdateKinds(TDDSet::ukModify | TDDSet::ukInsert));
    AEditable->setChecked(true);
}

void TFRaporTas::JoinSelectedLines()
{
    QTextCursor cursor = MM->textCursor();
    if (!cursor.hasSelection())
        return;
    QString text = cursor.selectedText();
    // selectedText() separates lines with the Unicode paragraph separator, so that and plain
    // newlines both become spaces before the joined text replaces the selection.
    text.replace(QChar::ParagraphSeparator, QLatin1Char(' '));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    cursor.insertText(text);
}

void TFRaporTas::UpperCaseSelection()
{
    QTextCursor cursor = MM->textCursor();
    if (!cursor.hasSelection())
        return;
    const QString text = cursor.selectedText();
    // Turkish casing turns i into İ and ı into I.
    cursor.insertText(QLocale(QLocale::Turkish).toUpper(text));
}

void TFRaporTas::ChangeFont()
{
    bool ok = false;
    const QFont font = QFontDialog::getFont(&ok, MM->font(), this);
    if (!ok)
        return;
    // Font family and size are stored per machine and reapplied at once.
    WriteMachineSetting(QStringLiteral("Printer"), QStringLiteral("Ekran Çıktı Font Adı"),
                        font.family());
    WriteMachineSetting(QStringLiteral("Printer"), QStringLiteral("Ekran Çıktı Font Büyüklüğü"),
                        QString::number(font.pointSize()));
    applyScreenFont();
}

void TFRaporTas::SaveXml()
{
    requireResult();
    SaveDataSetXml(m_result, ProgramFolder::path() + QStringLiteral("Rapor.XML"));
}

void TFRaporTas::OutputsOnScreen()
{
    // Sets the on-screen output flag to 1 through WriteSetting.
    WriteSetting(QStringLiteral("Printer"), QStringLiteral("Çıktıyı Ekranda Göster"),
                 QStringLiteral("1"));
}

void TFRaporTas::OutputsInDosMode()
{
    // For this machine, screen output is turned off and DOS output on.
    WriteMachineSetting(QStringLiteral("Printer"), QStringLiteral("Çıktıyı Ekranda Göster"),
                        QStringLiteral("0"));
    WriteMachineSetting(QStringLiteral("Printer"), QStringLiteral("Dos Çıktısı Kullan"),
                        QStringLiteral("1"));
}

void TFRaporTas::NewReport()
{
    if (!AskConfirm(TranslateText(
            QStringLiteral("Değişiklikleri Kaydetmediyseniz Kaybolacaktır  ; Emin misiniz ?"))))
        return;
    MM->clear();
    EBaslik->clear();
    LblStatus->clear();
    // Editing is switched off before the result closes, as in RunSql.
    if (m_editing)
        ToggleEditing();
    m_result->close();
}

void TFRaporTas::PrepareWizardSql()
{
    const QString built = MMWizard->toPlainText();
    if (built.trimmed().isEmpty())
        return;
    // The first 7 characters are replaced, so the text is expected to begin with a 7-character
    // prefix such as "SELECT "; "SELECT A FROM T" becomes "SELECT TOP 100 A FROM T".
    MMWizard->setPlainText(QStringLiteral("SELECT TOP 100 ") + built.mid(7));
}

void TFRaporTas::SendWizardSql()
{
    QString sql = MMWizard->toPlainText();
    // Line breaks become spaces because only the first design line is run; the one-line statement
    // is then inserted at the start, pushing the old first line down.
    sql.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    sql.replace(QLatin1Char('\n'), QLatin1Char(' '));
    sql.replace(QLatin1Char('\r'), QLatin1Char(' '));
    if (sql.trimmed().isEmpty())
        return;
    QTextCursor cursor(MM->document());
    cursor.movePosition(QTextCursor::Start);
    cursor.insertText(sql + QLatin1Char('\n'));
    // Switches back to the design tab so the inserted statement is visible.
    PC->setCurrentIndex(0);
}

void TFRaporTas::SaveListDesign()
{
    const QString title = EBaslik->text().trimmed();
    if (title.isEmpty())
        throw KjxError(TranslateText(QStringLiteral("Lütfen Rapor Adını/Başlığını Giriniz")));
    const QString path = listDesignPath(title);
    // Two confirmations: one to save at all, and one more when a file of that title already
    // exists.
    if (!AskConfirm(title + TranslateText(QStringLiteral(
                                " Adlı Rapor Tasarımı Saklanacak ; Emin misiniz ?"))))
        return;
    if (QFileInfo::exists(path) &&
        !AskConfirm(title + TranslateText(QStringLiteral(
                                " Eski Tasarımın Üzerine Kopyalanacak ; Emin misiniz ?"))))
        return;
    // The old file is removed first so no keys from an earlier layout remain in it.
    QFile::remove(path);
    IniFile ini(path);
    QString error;
    QStringList order;
    // Writes stop at the first failure, which is thrown with the path and error text. The keys are
    // SQL, then Width and Visible for each column, then Columns: names joined by ';' in visual
    // order, such as "KOD;ADI".
    bool ok = ini.setValue(kListSection, QStringLiteral("SQL"), statementLine(), &error);
    for (const GridColumn& c : gridColumns()) {
        if (!ok)
            break;
        const QString name = c.field->name();
        order << name;
        ok = ini.setValue(kGridSection, name + QStringLiteral(".Width"),
                          QString::number(DBG->columnWidth(c.column)), &error) &&
             ini.setValue(kGridSection, name + QStringLiteral(".Visible"),
                          c.hidden ? QStringLiteral("0") : QStringLiteral("1"), &error);
    }
    if (ok)
        ok = ini.setValue(kGridSection, QStringLiteral("Columns"), order.join(QLatin1Char(';')),
                          &error);
    if (!ok)
        throw KjxError(path + QStringLiteral(": ") + error);
}

void TFRaporTas::OpenListDesign(const QString& title)
{
    QString path;
    if (title.isEmpty()) {
        path = QueryDesignerFileHooks().askOpenPath(this, ListDesignFolder());
        if (path.isEmpty())
            return;
        // Only the picked file's name is kept and checked again against RprX, so a file picked in
        // another folder is looked up in RprX by that name.
        const QString name = QFileInfo(path).fileName();
        path = listDesignPath(name);
    } else {
        path = listDesignPath(title);
    }
    if (!QFileInfo::exists(path))
        throw KjxError(path + QStringLiteral(" ") +
                       TranslateText(QStringLiteral("Dosyası Bulunamadı")));
    IniFile ini(path);
    const QString sql = ini.value(kListSection, QStringLiteral("SQL"));
    // The stored SQL replaces only the first design line; the template lines stay.
    QStringList lines = MM->toPlainText().split(QLatin1Char('\n'));
    if (lines.isEmpty())
        lines << QString();
    lines[0] = sql;
    MM->setPlainText(lines.join(QLatin1Char('\n')));
    EBaslik->setText(QFileInfo(path).fileName());
    // The saved layout is applied only when the statement ran.
    if (!RunSql())
        return;
    QHeaderView* header = DBG->horizontalHeader();
    const QStringList order = ini.value(kGridSection, QStringLiteral("Columns"))
                                  .split(QLatin1Char(';'), Qt::SkipEmptyParts);
    // Columns move in saved order into visual slot want, capped at the last slot, and names the
    // result lacks are skipped; order "B;A" moves B to slot 0, then A to slot 1.
    for (int want = 0; want < order.size(); ++want) {
        const int column = m_model->columnOf(order[want]);
        if (column < 0)
            continue;
        header->moveSection(header->visualIndex(column), qMin(want, header->count() - 1));
        const int width = ini.value(kGridSection, order[want] + QStringLiteral(".Width")).toInt();
        // A missing or zero width keeps the current width. A Visible of "0" hides the column, and
        // anything else, a missing value included, shows it.
        if (width > 0)
            header->resizeSection(column, width);
        header->setSectionHidden(
            column, ini.value(kGridSection, order[want] + QStringLiteral(".Visible")) ==
                        QLatin1String("0"));
    }
}

void TFRaporTas::ExportSpreadsheet()
{
    requireResult();
    QList<ExportColumn> columns;
    // Visible columns are exported in shown order, by field index and display label.
    for (const GridColumn& c : gridColumns())
        if (!c.hidden)
            columns.append({c.field->index(), c.field->displayLabel()});
    const QString title =
        EBaslik->text().trimmed().isEmpty() ? windowTitle().trimmed() : EBaslik->text().trimmed();
    ExportDataSetToExcel(m_result, title, columns);
}

void TFRaporTas::ExportHtml()
{
    requireResult();
    // The cleaned title names the file in the EXPORT folder, with "Rapor" used when the title is
    // blank.
    const QString title = CleanExportName(
        EBaslik->text().trimmed().isEmpty() ? QStringLiteral("Rapor") : EBaslik->text().trimmed());
    const QString path =
        ProgramSubFolder(QStringLiteral("EXPORT")) + title + QStringLiteral(".html");
    QString html = QStringLiteral("<html><head><meta charset=\"utf-8\"><title>") +
                   htmlEscaped(title) + QStringLiteral("</title></head><body><table border=1><tr>");
    // The HTML follows the fields' own visible flags and field order, not the grid's hidden or
    // moved columns.
    const QList<TField*> fields = m_result->fields();
    for (const TField* f : fields)
        if (f->visible())
            html +=
                QStringLiteral("<th>") + htmlEscaped(f->displayLabel()) + QStringLiteral("</th>");
    html += QStringLiteral("</tr>");
    const int rows = m_result->recordCount();
    for (int r = 0; r < rows; ++r) {
        html += QStringLiteral("<tr>");
        for (int i = 0; i < fields.size(); ++i)
            if (fields[i]->visible())
                html += QStringLiteral("<td>") +
                        htmlEscaped(TField::textOf(m_result->rowValue(r, i), fields[i]->type())) +
                        QStringLiteral("</td>");
        html += QStringLiteral("</tr>");
    }
    html += QStringLiteral("</table></body></html>");
    QSaveFile file(path);
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves any earlier export intact.
    if (!file.open(QIODevice::WriteOnly) || file.write(html.toUtf8()) < 0 || !file.commit())
        throw KjxError(path + QStringLiteral(": ") + file.errorString());
    // The written file is opened with the desktop's default handler one second later.
    QTimer::singleShot(1000, [path] { QDesktopServices::openUrl(QUrl::fromLocalFile(path)); });
}

void TFRaporTas::PrintList()
{
    requireResult();
    const ReportDataSet rows = SnapshotDataSet(QStringLiteral("frDB"), m_result);
    ReportDesign design = SimpleListDesign(QStringLiteral("Liste"), EBaslik->text(), rows);
    // The generated design's object named Memo1, if there is one, gets a 12-point font.
    if (ReportObject* title = design.findObject(QStringLiteral("Memo1")))
        title->font.size = 12;
    ReportData data;
    data.add(rows);
    ShowReportPreview(design, data, {}, this, false);
}

void TFRaporTas::AutoColumnWidths()
{
    DBG->resizeColumnsToContents();
}

void OpenQueryDesigner(const QString& sql)
{
    TFRaporTas designer;
    // The designer opens with the given statement as the first design line, or with an empty
    // design when it is empty.
    designer.addStatement(sql);
    designer.exec();
}

void RegisterQueryReportDesigner()
{
    ReportToolHooks().designQuery = OpenQueryDesigner;
    // The designer is also registered under its class name with a factory that creates a new
    // instance.
    RegisterFormClass(QStringLiteral("TFRaporTas"), [] { return new TFRaporTas; });
}
