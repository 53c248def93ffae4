/*
 * Finds, checks, updates and runs banded report designs bound to datasets, and builds list designs
 * from text templates. The two run paths, RunFR3Report (up to six datasets) and RunFR3List (one
 * dataset plus detail queries the design declares), follow the same order. They resolve the path
 * inside the report folder, copy a language version, refresh the file from FTP, check the list
 * right, bind the datasets, then load the design and offer the run prompt. A missing design file
 * leads to a new one being saved from BuiltInListLayout and opened in the designer instead of a
 * run. The prompt, preview, print and designer steps all go through the replaceable functions held
 * by ReportHooks. The shared conditions and title from SharedReport fill named memos and are reset
 * by scope guards once a list run or build ends.
 */
#include "ReportRunner.h"

#include "ReportDesigner.h"

#include "ReportCatalog.h"

#include "KjxError.h"
#include "ListDesignPlan.h"
#include "LoginState.h"
#include "Messages.h"
#include "Passwords.h"
#include "ProcessState.h"
#include "ProgramFolder.h"
#include "ReportLayout.h"
#include "ReportPreview.h"
#include "Rights.h"
#include "SettingsStore.h"
#include "SmallRoutines.h"
#include "TDDSet.h"
#include "TFRSor.h"
#include "TFSDM.h"
#include "TFStdFtp.h"
#include "TextTemplate.h"
#include "Translation.h"
#include "TurkishOrder.h"
#include "UiServices.h"

#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>

#include <memory>

namespace {

// The settings section where each design file's downloaded version is recorded under the file's
// name.
const QString kVersionSection = QStringLiteral("Rapor Versiyon");
// The operation whose password the run prompt asks for before it opens the designer.
const QString kDesignPassword = QStringLiteral("FR Rapor Tasarım");

// The establishment title (OTEL.OTEL) belongs to the hotel and company
// programs of the family; this program's module code is neither, so its
// reports carry none.
QString establishmentTitle()
{
    return {};
}

// Example: 1 gives "frDB" and 3 gives "frDB3". RunFR3Report numbers its datasets this way, and
// RunFR3List uses 2 and 3 for its detail queries.
QString dataSourceName(int n)
{
    return n == 1 ? QStringLiteral("frDB") : QStringLiteral("frDB") + QString::number(n);
}

// Builds a memo object with the given name, position, size and text; every other field keeps its
// default.
ReportObject memo(const QString& name, double left, double top, double width, double height,
                  const QString& text = QString())
{
    ReportObject o;
    o.kind = ReportObjectKind::Memo;
    o.name = name;
    o.left = left;
    o.top = top;
    o.width = width;
    o.height = height;
    o.text = text;
    return o;
}

// Does nothing when the design has no object of that name or when that object is not a memo.
void setMemoText(ReportDesign& design, const QString& name, const QString& text)
{
    if (ReportObject* o = design.findObject(name); o && o->kind == ReportObjectKind::Memo)
        o->text = text;
}

[[noreturn]] void refuseDesign()
{
    throw KjxError(
        TranslateText(QStringLiteral("Tasarım Degistirme Yetkiniz Sistemde Bulunamadı.")));
}

// The run prompt's design choice: the design password, then the designer.
void designAfterPassword(const QString& path, const ReportBindings& bindings)
{
    // A refused or cancelled password throws, so the designer is never opened.
    if (!AskOperationPassword(kDesignPassword))
        refuseDesign();
    ReportHooks().design(path, bindings);
}

// A missing design: the built-in layout saved under the name and opened
// in the designer.
void createAndDesign(const QString& path, const ReportBindings& bindings)
{
    ReportDesign design = BuiltInListLayout();
    design.name = QFileInfo(path).fileName();
    SaveDesign(design, path);
    LoadDesign(path);
    // The wait cursor is turned off before the designer takes over.
    UiServices::instance().setWaitCursor(false);
    ReportHooks().design(path, bindings);
}

// The design takes its file name as its name, whatever the file itself holds.
ReportDesign loadNamed(const QString& path)
{
    ReportDesign design = LoadDesign(path);
    design.name = QFileInfo(path).fileName();
    return design;
}

// Splits a semicolon list of field names: "ID; Code;" gives ["ID", "Code"].
QStringList fieldList(const QString& fields)
{
    QStringList out;
    for (const QString& f : fields.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        out << f.trimmed();
    return out;
}

// The engine's preview window, on its own: the report is prepared from a
// copy of the rows, so the run may end (and free its queries) while the
// window stays open.
void showPreview(const ReportDesign& design, const ReportBindings& bindings)
{
    // ShowReportPreview gives null in modal mode, so the window is only adjusted when one is
    // returned.
    if (ReportPreview* window = ShowReportPreview(design, ReportDataOf(bindings))) {
        window->setWindowTitle(design.name);
        window->resize(900, 1000);
    }
}

void printWithDialog(const ReportDesign& design, const ReportBindings& bindings)
{
    // Unlike the preview, printing prepares the whole report on the calling thread first. With no
    // printer name, PrintReport shows the print dialog.
    PrintReport(PrepareReport(design, ReportDataOf(bindings)));
}

// A group header left without a condition (as in the built-in layout a
// new design starts from) groups all rows as one: its header prints before
// the first row and its footer after the last, as such designs were made
// to print.
void groupAllRowsWithoutCondition(ReportDesign& design)
{
    for (ReportPage& page : design.pages)
        for (ReportBand& band : page.bands)
            if (band.kind == ReportBandKind::GroupHeader && band.condition.trimmed().isEmpty())
                band.condition = QStringLiteral("'1'");
}

int runPrompt()
{
    TFRSor prompt;
    const int result = prompt.exec();
    // Closing or rejecting the dialog is turned into Cancel, so callers only need to check one
    // value.
    return result == QDialog::Rejected ? int(TFRSor::Cancel) : result;
}

} // namespace

void PrepareDesignForRun(ReportDesign& design)
{
    try {
        // The named objects are filled first; if this throws, the group conditions are still set
        // below.
        FillNamedReportObjects(design);
    } catch (...) {
        // A design the values do not fit still runs.
    }
    groupAllRowsWithoutCondition(design);
}

// Plain sources are added first, leaving out any name registered as a detail. Each detail is then
// snapshotted and linked to its master when that master is already in the data. A detail whose
// master is missing is still added, only unlinked.
ReportData ReportDataOf(const ReportBindings& bindings)
{
    ReportData data;
    for (auto it = bindings.sources.constBegin(); it != bindings.sources.constEnd(); ++it)
        if (!bindings.details.contains(it.key()))
            data.add(SnapshotDataSet(it.key(), it.value()));
    for (auto it = bindings.details.constBegin(); it != bindings.details.constEnd(); ++it) {
        ReportDataSet detail = SnapshotDataSet(it.key(), bindings.value(it.key()));
        if (const ReportDataSet* master = data.find(it->master))
            LinkDetail(detail, *master, fieldList(it->masterFields), fieldList(it->detailFields));
        data.add(detail);
    }
    return data;
}

QString ReportFolder()
{
    return ProgramSubFolder(Startup().reportFolderFR3);
}

// The name is checked first, and then the joined path must still lie inside the report folder;
// otherwise the name is refused.
QString ReportDesignPath(const QString& name)
{
    CheckDesignFileName(name);
    const QString folder = ReportFolder();
    // A link placed in the folder must not carry a save or a read elsewhere.
    if (ProgramFolder::containedPath(folder, folder + name).isEmpty())
        RefuseDesignFileName(name);
    return folder + name;
}

// The named memos are the ones FillNamedReportObjects and MakeListDesign fill later: Unvan1,
// Memo1, Kosullar, GMemo and Yetkili. Widths come from the printable width of a default page.
ReportDesign BuiltInListLayout()
{
    ReportDesign design;
    design.name = QStringLiteral("Sablon.FR3");
    ReportPage page;
    const double w = page.printableWidthPx();

    ReportBand title =
        MakeReportBand(ReportBandKind::ReportTitle, QStringLiteral("ReportTitle1"), 56);
    ReportObject unvan = memo(QStringLiteral("Unvan1"), 0, 0, 400, 32);
    unvan.font.size = 8;
    unvan.wordWrap = false;
    ReportObject heading = memo(QStringLiteral("Memo1"), 0, 32, w, 22);
    heading.style = QStringLiteral("Title");
    heading.font.size = 14;
    heading.font.bold = true;
    heading.hAlign = ReportHAlign::Center;
    title.objects << unvan << heading;

    ReportBand pageHeader =
        MakeReportBand(ReportBandKind::PageHeader, QStringLiteral("PageHeader1"), 20);
    ReportObject conditions = memo(QStringLiteral("Kosullar"), 0, 1, w, 18);
    conditions.font.size = 8;
    pageHeader.objects << conditions;

    ReportBand header = MakeReportBand(ReportBandKind::Header, QStringLiteral("Header1"), 20);

    // The group header has no condition here; PrepareDesignForRun gives it a constant one, so all
    // rows form one group.
    ReportBand groupHeader =
        MakeReportBand(ReportBandKind::GroupHeader, QStringLiteral("GroupHeader1"), 20);
    ReportObject group = memo(QStringLiteral("GMemo"), 0, 2, w, 16);
    group.font.size = 9;
    group.font.bold = true;
    groupHeader.objects << group;

    ReportBand master =
        MakeReportBand(ReportBandKind::MasterData, QStringLiteral("MasterData1"), 19);
    master.dataSource = QStringLiteral("frDB");
    // Behind the columns: every second line shaded.
    ReportObject stripe = memo(QStringLiteral("Memo4"), 0, 0, w, 19);
    stripe.highlight.condition = QStringLiteral("<Line#> mod 2");
    stripe.highlight.fillColor = QColor(0xEE, 0xEE, 0xEE);
    master.objects << stripe;

    ReportBand groupFooter =
        MakeReportBand(ReportBandKind::GroupFooter, QStringLiteral("GroupFooter1"), 20);
    ReportObject groupLine = memo(QStringLiteral("Memo2"), 0, 0, w, 1);
    groupLine.frame.top = true;
    groupFooter.objects << groupLine;

    ReportBand footer = MakeReportBand(ReportBandKind::Footer, QStringLiteral("Footer1"), 20);
    ReportObject footerLine = memo(QStringLiteral("Memo3"), 0, 0, w, 1);
    footerLine.frame.top = true;
    footer.objects << footerLine;

    ReportBand pageFooter =
        MakeReportBand(ReportBandKind::PageFooter, QStringLiteral("PageFooter1"), 22);
    // A 1 px high memo with only its top frame, drawn as a rule across the page.
    ReportObject rule = memo(QStringLiteral("Memo36"), 0, 0, w, 1);
    rule.frame.top = true;
    ReportObject signer = memo(QStringLiteral("Yetkili"), 0, 3, 300, 16);
    signer.font.size = 8;
    // The 200 px wide page number box ends at the right edge of the printable width and is
    // right-aligned.
    ReportObject pageNo =
        memo(QStringLiteral("Memo34"), w - 200, 3, 200, 16, QStringLiteral("Sayfa : [Page#]"));
    pageNo.font.size = 8;
    pageNo.hAlign = ReportHAlign::Right;
    pageFooter.objects << rule << signer << pageNo;

    // The bands are listed in the order they are added to the page.
    page.bands << title << pageHeader << header << groupHeader << master << groupFooter << footer
               << pageFooter;
    design.pages << page;
    return design;
}

void EnsureLanguageReportCopy(const QString& name, const QString& baseFolder)
{
    // The interface language is the login's. Copies what is missing (from
    // the English folder first for languages other than English); a failed
    // copy is shown and the run goes on.
    if (!InterfaceIsTurkish())
        LanguageCopyOfFile(baseFolder, name);
}

void UpdateReportFromFtp(const QString& name, const QString& folder, const QString& requiredVersion)
{
    // Updating is on unless the setting is "0"; the default is "1".
    if (ReadSetting(QStringLiteral("ftp"),
                    QStringLiteral("Raporlari Otomatik ftp sitesinden guncelle"),
                    QStringLiteral("1")) == QLatin1String("0"))
        return;
    QString relative = folder;
    // A bare folder name gets a separator added: with folder "FR3" and name "A.FR3", the download
    // asks for "FR3\A.FR3" and the local path is the program folder plus "FR3/A.FR3".
    if (!relative.contains(QLatin1Char('\\')) && !relative.contains(QLatin1Char('/')))
        relative += QLatin1Char('\\');
    const QString path = ProgramFolder::path() +
                         QString(relative + name).replace(QLatin1Char('\\'), QLatin1Char('/'));
    // A download is needed when the file is missing or its recorded version differs. The default
    // read is the required version, so an existing file with no record counts as current.
    const bool needed = !QFileInfo::exists(path) ||
                        ReadSetting(kVersionSection, name, requiredVersion) != requiredVersion;
    if (!needed)
        return;
    try {
        DownloadFiles(relative + name, QString());
    } catch (const KjxError& e) {
        // The transfer has told the operator; the local file serves.
        UiServices::instance().exceptionBox(e.text());
    }
    // The version is recorded only when the file exists after the attempt; otherwise the next run
    // tries again.
    if (QFileInfo::exists(path))
        WriteSetting(kVersionSection, name, requiredVersion);
}

void CheckReportListRight(const QString& name)
{
    // The check applies only when the setting is "1"; the default "0" skips it.
    if (ReadSetting(QStringLiteral("Raporlar"),
                    QStringLiteral("Menudeki Raporlar Liste Yetkisi Ile Sinirli"),
                    QStringLiteral("0")) != QLatin1String("1"))
        return;
    if (!CanListForm(Login().rightsCode, name))
        throw KjxError(name +
                       TranslateText(QStringLiteral(" raporunu almaya yetkili degilsiniz.")));
}

void FillNamedReportObjects(ReportDesign& design)
{
    const QString logo = ProgramFolder::path() + QStringLiteral("LOGO/LOGO.JPG");
    // Each picture with one of these names is pointed at the logo file, and its embedded data is
    // cleared so the file is what gets drawn.
    if (QFileInfo::exists(logo))
        for (const char* name : {"Picture1", "PictureLogo", "PictureLogo2"})
            if (ReportObject* o = design.findObject(QString::fromLatin1(name));
                o && o->kind == ReportObjectKind::Picture) {
                o->pictureFile = logo;
                o->pictureData.clear();
            }
    // Unvan1 and Unvan2 are always overwritten, even with empty text. The conditions, title and
    // user name below only replace a memo's text when they are not empty.
    setMemoText(design, QStringLiteral("Unvan1"), establishmentTitle());
    setMemoText(design, QStringLiteral("Unvan2"), Startup().stdSecondTitleLine);
    if (!SharedReport().conditions.isEmpty())
        setMemoText(design, QStringLiteral("Kosullar"), SharedReport().conditions);
    if (!SharedReport().title.isEmpty())
        setMemoText(design, QStringLiteral("Baslik"), SharedReport().title);
    if (!Login().userName.isEmpty())
        for (const char* name : {"YetkiliAdi", "Yetkili", "Yetkili2"})
            setMemoText(design, QString::fromLatin1(name), Login().userName);
}

void RunFR3Report(const QString& name, TDDSet* ds1, TDDSet* ds2, TDDSet* ds3, TDDSet* ds4,
                  TDDSet* ds5, TDDSet* ds6, bool printDirect)
{
    // The path check, language copy, FTP update and right check all run before any dataset is
    // bound.
    const QString path = ReportDesignPath(name);
    EnsureLanguageReportCopy(name);
    UpdateReportFromFtp(name, Startup().reportFolderFR3, QStringLiteral("1.0"));
    CheckReportListRight(name);

    ReportBindings bindings;
    const TDDSet* given[] = {ds1, ds2, ds3, ds4, ds5, ds6};
    // Null datasets are skipped but keep their numbers: ds1 and ds3 alone bind "frDB" and "frDB3".
    for (int n = 0; n < 6; ++n)
        if (given[n])
            bindings.insert(dataSourceName(n + 1), const_cast<TDDSet*>(given[n]));

    // A missing design is created from the built-in layout and opened in the designer; nothing is
    // run.
    if (!QFileInfo::exists(path)) {
        createAndDesign(path, bindings);
        return;
    }
    ReportDesign design = loadNamed(path);
    bool printing = printDirect;
    // The prompt is offered only below direct printing and at login level 6 or more. Without it
    // the report previews, unless printDirect was given.
    if (!printDirect && Login().level >= 6) {
        switch (ReportHooks().prompt()) {
        case TFRSor::Cancel:
            return;
        case TFRSor::Design:
            designAfterPassword(path, bindings);
            return;
        case TFRSor::Print:
            printing = true;
            break;
        default:
            break;
        }
    }
    PrepareDesignForRun(design);
    if (printing)
        ReportHooks().print(design, bindings);
    else
        ReportHooks().preview(design, bindings);
}

void RunFR3List(const QString& name, TDDSet* dataset)
{
    // Whatever the outcome, the conditions and title were for this run only.
    auto clearShared = qScopeGuard([] { SharedReport() = SharedReportState(); });
    const QString path = ReportDesignPath(name);
    EnsureLanguageReportCopy(name);
    UpdateReportFromFtp(name, Startup().reportFolderFR3, QStringLiteral("1.0"));
    CheckReportListRight(name);

    ReportBindings bindings;
    bindings.insert(QStringLiteral("frDB"), dataset);

    // After confirmation, the built-in layout is saved under the given name and opened in the
    // designer, and the run ends there.
    if (!QFileInfo::exists(path)) {
        if (!AskConfirm(
                QStringLiteral("FR3 dizaynı bulunmadı; şimdi siz oluşturmak ister misiniz ? ")))
            return;
        ReportDesign design = BuiltInListLayout();
        design.name = name;
        SaveDesign(design, path);
        LoadDesign(path);
        ShowInfoMessage(
            QStringLiteral("Dizayn Dosyası Yaratıldı ; Rapor İçin FSDM.q tablosunu kullanınız..."));
        ReportHooks().design(path, bindings);
        return;
    }
    ReportDesign design = loadNamed(path);

    // Detail queries the design declares, on the shared connection.
    std::unique_ptr<TDDSet> details[2];
    const char* sqlNames[] = {"SQLD", "SQLD2"};
    // SQLD becomes "frDB2", named qFRD, and SQLD2 becomes "frDB3", named QFRD2. Missing MFIELD or
    // DFIELD only raises a warning, and the query still runs.
    for (int i = 0; i < 2; ++i) {
        const QString sqlName = QString::fromLatin1(sqlNames[i]);
        if (!design.hasVariable(sqlName))
            continue;
        if (!design.hasVariable(QStringLiteral("MFIELD")))
            ShowWarning(QStringLiteral("Detay SQL İçin Master Field Tanımlayınız : MFIELD ?"));
        if (!design.hasVariable(QStringLiteral("DFIELD")))
            ShowWarning(QStringLiteral("Detay SQL İçin Detay Field Tanımlayınız  : DFIELD ?"));
        // A design file may come from the FTP site: its detail query is
        // read, never a command that changes data.
        const QString sql = design.variable(sqlName).trimmed();
        auto detail = std::make_unique<TDDSet>();
        detail->setObjectName(i == 0 ? QStringLiteral("qFRD") : QStringLiteral("QFRD2"));
        detail->setParamCheck(false);
        // The query is marked read-only before its text is set and opened.
        detail->setOnlyReads(true);
        detail->setCommandText(TurkishOrderedStatement(FSDM->DB, sql));
        try {
            // A failed open is thrown again as KjxError, with the design name and the variable
            // name in front of the message.
            detail->open();
        } catch (const DataError& e) {
            throw KjxError(design.name + QStringLiteral(": ") + sqlName + QStringLiteral(": ") +
                           e.text());
        }
        bindings.insert(dataSourceName(i + 2), detail.get());
        // Each detail is registered against "frDB" with its master and detail fields, so
        // ReportDataOf links it when the rows are snapshotted.
        bindings.details.insert(dataSourceName(i + 2),
                                {QStringLiteral("frDB"), design.variable(QStringLiteral("MFIELD")),
                                 design.variable(QStringLiteral("DFIELD"))});
        details[i] = std::move(detail);
    }

    // The prompt is skipped while the form named FFilitre is open. Any choice other than Cancel or
    // Design leads to the preview.
    if (!UiServices::instance().isFormOpen(QStringLiteral("FFilitre")) && Login().level >= 6) {
        const int choice = ReportHooks().prompt();
        if (choice == TFRSor::Cancel)
            return;
        if (choice == TFRSor::Design) {
            designAfterPassword(path, bindings);
            return;
        }
    }
    PrepareDesignForRun(design);
    ReportHooks().preview(design, bindings);
}

ReportDesign MakeListDesign(const QString& templateName, TDDSet* dataset)
{
    // The plan comes from the template's lines and the dataset; the columns, grouping, orientation
    // and title all come from it.
    const ListDesignPlan plan = PlanListDesign(ReadTextTemplateLines(templateName), dataset);

    // The base layout is Sablon.FR3 in the report folder, created from the built-in layout when it
    // is missing, so edits to that file shape every generated list.
    const QString layoutPath = ReportDesignPath(QStringLiteral("Sablon.FR3"));
    if (!QFileInfo::exists(layoutPath))
        SaveDesign(BuiltInListLayout(), layoutPath);
    ReportDesign design = loadNamed(layoutPath);
    // The name comes from the template's complete base name: "Stok.txt" gives "Stok.FR3".
    design.name = QFileInfo(templateName).completeBaseName() + QStringLiteral(".FR3");
    if (design.pages.isEmpty())
        design.pages << ReportPage();
    ReportPage& page = design.pages.first();

    // Example: "KOD" gives frDB."KOD".
    auto fieldRef = [](const QString& field) {
        return QStringLiteral("frDB.\"") + field + QLatin1Char('"');
    };
    if (!plan.groupField.isEmpty()) {
        if (ReportBand* g = design.findBand(QStringLiteral("GroupHeader1")))
            g->condition = fieldRef(plan.groupField);
        setMemoText(design, QStringLiteral("GMemo"),
                    QLatin1Char('[') + fieldRef(plan.groupField) + QLatin1Char(']'));
    } else {
        // With no group field both group bands are removed, so groupAllRowsWithoutCondition has no
        // header left to act on.
        design.removeBand(QStringLiteral("GroupHeader1"));
        design.removeBand(QStringLiteral("GroupFooter1"));
    }
    if (plan.landscape)
        page.orientation = ReportOrientation::Landscape;

    setMemoText(design, QStringLiteral("Memo1"), plan.title);
    setMemoText(design, QStringLiteral("Yetkili"), QStringLiteral("Yetkili:") + Login().userCode);
    if (!SharedReport().conditions.isEmpty())
        setMemoText(design, QStringLiteral("Kosullar"), SharedReport().conditions);
    // A layout that lacks Unvan1 gets one added, but only when it has a ReportTitle1 band.
    if (!design.findObject(QStringLiteral("Unvan1"))) {
        if (ReportBand* title = design.findBand(QStringLiteral("ReportTitle1"))) {
            ReportObject unvan = memo(QStringLiteral("Unvan1"), 0, 0, 400, 32);
            unvan.font.size = 8;
            unvan.wordWrap = false;
            title->objects << unvan;
        }
    }
    setMemoText(design, QStringLiteral("Unvan1"),
                QStringLiteral("Orvanix \n") + establishmentTitle());

    // Each column with a field name gets a caption in Header1 and a value memo in MasterData1 at
    // the same left and width, so the captions line up with the values. uniqueName gives each memo
    // its own name.
    for (const ListDesignColumn& c : plan.columns) {
        if (c.fieldName.isEmpty())
            continue;
        const ReportHAlign align = c.alignRight ? ReportHAlign::Right : ReportHAlign::Left;
        if (ReportBand* header = design.findBand(QStringLiteral("Header1"))) {
            ReportObject caption = memo(design.uniqueName(QStringLiteral("Memo")), c.left, 1,
                                        c.pixelWidth, 16, c.caption);
            caption.fill = QColor(0x80, 0, 0);
            caption.font.color = Qt::white;
            caption.font.size = 8;
            caption.wordWrap = false;
            header->objects << caption;
        }
        ReportDisplayFormat format;
        if (c.kind == ListValueKind::DateTime)
            format = {ReportDisplayKind::DateTime, QStringLiteral("dd.mm.yyyy")};
        else if (c.kind == ListValueKind::Time)
            format = {ReportDisplayKind::DateTime, QStringLiteral("HH:MM")};
        else if (c.kind == ListValueKind::Number)
            format = {ReportDisplayKind::Numeric, c.displayFormat};
        if (ReportBand* master = design.findBand(QStringLiteral("MasterData1"))) {
            // The field name "#" shows the line number instead of a field.
            const QString text = c.fieldName == QLatin1String("#")
                                     ? QStringLiteral("[LINE#]")
                                     : QLatin1Char('[') + fieldRef(c.fieldName) + QLatin1Char(']');
            ReportObject data =
                memo(design.uniqueName(QStringLiteral("Memo")), c.left, 2, c.pixelWidth, 15, text);
            data.displayFormat = format;
            data.font.size = 8;
            data.wordWrap = false;
            data.hAlign = align;
            master->objects << data;
        }
        // Sums are made only for summed columns other than "#". Footer1 takes the column's own
        // format, and GroupFooter1, when there is grouping, takes a fixed two-decimal numeric
        // format.
        if (!c.summed || c.fieldName == QLatin1String("#"))
            continue;
        const QString sum =
            QStringLiteral("[SUM(<") + fieldRef(c.fieldName) + QStringLiteral(">,MasterData1)]");
        auto sumMemo = [&](const ReportDisplayFormat& f) {
            ReportObject o =
                memo(design.uniqueName(QStringLiteral("Memo")), c.left, 2, c.pixelWidth, 16, sum);
            o.displayFormat = f;
            o.font.size = 8;
            o.wordWrap = false;
            o.hAlign = align;
            return o;
        };
        if (ReportBand* footer = design.findBand(QStringLiteral("Footer1")))
            footer->objects << sumMemo(format);
        if (!plan.groupField.isEmpty())
            if (ReportBand* groupFooter = design.findBand(QStringLiteral("GroupFooter1")))
                groupFooter->objects
                    << sumMemo({ReportDisplayKind::Numeric, QStringLiteral("%2.2f")});
    }
    return design;
}

void BuildListDesign(const QString& templateName, TDDSet* dataset)
{
    auto clearShared = qScopeGuard([] { SharedReport() = SharedReportState(); });
    ReportDesign design = MakeListDesign(templateName, dataset);
    // The shared state is reset as soon as the design holds its values; the guard resets it again
    // if anything below throws.
    SharedReport() = SharedReportState();
    const QString target =
        ReportDesignPath(QFileInfo(templateName).completeBaseName() + QStringLiteral(".FR3"));
    // An existing file is never overwritten, but the preview still uses the freshly built design.
    // A failed save is shown and the preview still runs.
    if (!QFileInfo::exists(target)) {
        try {
            SaveDesign(design, target);
        } catch (const KjxError&) {
            ShowInfoMessage(target + QStringLiteral(" Tasarımı Kaydedilemedi"));
        }
    }
    ReportBindings bindings;
    bindings.insert(QStringLiteral("frDB"), dataset);
    ReportHooks().preview(design, bindings);
}

ReportRunHooks& ReportHooks()
{
    // Built once, on the first call. The reference returned can be changed, so the prompt,
    // preview, print and design steps can be replaced for every later run.
    static ReportRunHooks hooks = [] {
        ReportRunHooks h;
        h.prompt = runPrompt;
        h.preview = showPreview;
        h.print = printWithDialog;
        h.design = [](const QString& path, const ReportBindings& b) {
            OpenReportDesigner(path, b);
        };
        return h;
    }();
    return hooks;
}
