/*
 * Decides where an expanded text report goes and then sends it there. RouteTextReport picks a
 * destination from substrings of the upper-cased template name and the list output kind.
 * PrintTextReport takes the kind from Startup(), writes the routed kind back, and then does one of
 * three things: opens the template for design, exports the list without expanding, or expands the
 * template and dispatches through OutputHooks(). SendTextReportTo is the path with no dialogs,
 * writing straight to a given file. RegisterListOutput plugs PrintTextReport into the form
 * engine's list output hooks.
 */
#include "TextOutput.h"

#include "FormReports.h"
#include "GridExport.h"
#include "KjxError.h"
#include "LinePrint.h"
#include "Messages.h"
#include "OutputDialogs.h"
#include "Passwords.h"
#include "ProgramFolder.h"
#include "RawPrint.h"
#include "ReportRunner.h"
#include "SettingsStore.h"
#include "SmallRoutines.h"
#include "StartupSequence.h"
#include "TFCikti.h"
#include "Translation.h"

#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QPrinter>
#include <QSaveFile>

namespace {

// The match is case-sensitive, so callers pass a name already upper-cased with toUpper.
bool has(const QString& upperName, const char* part)
{
    return upperName.contains(QLatin1String(part));
}

// Form names match anywhere in the name, so "C:/TSR/XTCIN.RPF" counts as a folio form.
bool isFolioName(const QString& upperName)
{
    return has(upperName, "TCIN.RPF") || has(upperName, "FFATURA.RPF") ||
           has(upperName, "OZFAT.RPF");
}

// Only kinds 0 to 3 map here; 4, 5 and 9 become None unless RouteTextReport has handled them
// first.
TextDestination listKind(int kind)
{
    switch (kind) {
    case 0:
        return TextDestination::Viewer;
    case 1:
        return TextDestination::ListDesign;
    case 2:
        return TextDestination::Spreadsheet;
    case 3:
        return TextDestination::File;
    default:
        return TextDestination::None;
    }
}

// Settings 0 (screen) and 2 (Windows) both open the viewer; any value outside 0 to 4 gives None.
TextDestination folioKind(int setting)
{
    switch (setting) {
    case 0:
    case 2:
        return TextDestination::Viewer;
    case 1:
        return TextDestination::Printer;
    case 3:
        return TextDestination::Spreadsheet;
    case 4:
        return TextDestination::File;
    default:
        return TextDestination::None;
    }
}

// These are the interactive defaults: the viewer is modal, and the file and printer choosers
// return an empty string when cancelled.
TextOutputHooks defaultHooks()
{
    TextOutputHooks h;
    h.viewer = [](const QString& caption, const QStringList& lines) {
        TFCikti viewer;
        viewer.setWindowTitle(caption);
        viewer.setLines(lines);
        viewer.exec();
    };
    h.chooseFile = [](const QString& folder) {
        QFileDialog dialog(nullptr, QString(), folder, QStringLiteral("Text (*.txt)"));
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setDefaultSuffix(QStringLiteral("Txt"));
        return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles().value(0) : QString();
    };
    h.choosePrinter = [](const QString& preselect) { return ChooseTextPrinter(preselect); };
    h.printRaw = PrintToDosPrinter;
    h.listDesign = BuildListDesign;
    h.bandedList = RunFR3List;
    h.openDesign = OpenInEditor;
    return h;
}

// A value that is empty or not a number reads as 0, which means the viewer.
int readFolioSetting()
{
    return ReadPrinterSetting(
               QStringLiteral("Folyo ve Fatura Çıktısı (0:Ekran 1:DOS 2:Windows 3:Excel 4 :Dosya)"),
               QStringLiteral("0"))
        .trimmed()
        .toInt();
}

// A null list means the template produced no rows, so the operator is told there is nothing to
// send.
void exportList(TDDSet* list, const QString& title)
{
    if (!list)
        throw KjxError(TranslateText(QStringLiteral("Gönderilecek Kayıt Yok ! ")));
    ExportDataSetToExcel(list, title);
}

} // namespace

// Example: "FFATURA.RPF" with kind 3 and folio setting 1. The ".RPF" rule resets kind to 0, the
// folio name then wins, and the route is Printer with kind 0.
TextRoute RouteTextReport(const QString& templateName, int kind, int folioSetting, int moduleCode,
                          bool directOrderPrint)
{
    const QString up = templateName.toUpper();
    TextRoute r;
    // The reset must come before the module 8 override; otherwise the override would be undone
    // whenever kind is 9.
    if (has(up, ".RPF") && kind != 9)
        kind = 0;
    if (moduleCode == 8 && directOrderPrint && has(up, ".RPF"))
        kind = 9;
    // The kind is recorded after both overrides, so an .RPF name leaves 0 (or 9) as the stored
    // list output kind.
    r.kind = kind;
    // These two early returns skip expansion. .LST with kind 4 is checked before .RPR, so a name
    // containing both goes to Design.
    if (has(up, ".LST") && kind == 4) {
        r.destination = TextDestination::Design;
        r.expand = false;
        return r;
    }
    if (has(up, ".RPR") && (kind == 2 || kind == 1)) {
        r.destination = kind == 2 ? TextDestination::Spreadsheet : TextDestination::ListDesign;
        r.expand = false;
        return r;
    }
    // Folio names take precedence over the general .RPF rule, so they follow the folio setting
    // rather than kind 9.
    if (isFolioName(up))
        r.destination = folioKind(folioSetting);
    else if (has(up, ".RPF"))
        r.destination = kind == 9 ? TextDestination::Printer : TextDestination::Viewer;
    else if (has(up, ".LST"))
        r.destination = kind == 5 ? TextDestination::BandedList : listKind(kind);
    else if (kind == 5)
        r.destination = TextDestination::Xml;
    else if (kind == 9)
        r.destination = TextDestination::Printer;
    else
        r.destination = listKind(kind);
    return r;
}

TextOutputHooks& OutputHooks()
{
    // The static is built once on first call; a replaced hook stays in place for the rest of the
    // run.
    static TextOutputHooks hooks = defaultHooks();
    return hooks;
}

void SaveTextLines(const QStringList& lines, const QString& path)
{
    // QSaveFile only replaces the target on commit, so a failed or short write throws and leaves
    // any earlier file untouched.
    const QByteArray bytes = EncodeTextLines(lines, path);
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit())
        throw KjxError(QStringLiteral("%1 yazılamadı: %2").arg(path, out.errorString()));
}

QString XmlExportPath(const QString& templateName)
{
    // Backslashes are turned into slashes so Windows-style folders are stripped on every platform.
    // completeBaseName drops only the last suffix: "Tsr\\Satis.Ay.LST" gives "Satis.Ay".
    QString base = QFileInfo(QString(templateName).replace(QLatin1Char('\\'), QLatin1Char('/')))
                       .completeBaseName();
    base = CleanExportName(base).trimmed();
    // This fallback is used when cleaning leaves nothing of the name.
    if (base.isEmpty())
        base = QStringLiteral("Liste");
    return ProgramFolder::folder(QStringLiteral("EXPORT")) + base + QStringLiteral(".xml");
}

int PrintTextReport(const QString& templateName, TDDSet* headerData, TDDSet* listData,
                    const QString& printerName, const TextReportContext& context)
{
    // The module code and direct-print flag keep their defaults (0, true), so the module 8 printer
    // override never applies on this path.
    const TextRoute route =
        RouteTextReport(templateName, Startup().listOutputType, readFolioSetting());
    Startup().listOutputType = route.kind;
    TextOutputHooks& hooks = OutputHooks();

    // Design needs the operation password. The path is checked to lie inside the template folder
    // before the editor opens it.
    if (route.destination == TextDestination::Design) {
        if (AskOperationPassword(QStringLiteral("Liste Çıktı Tasarımı"))) {
            const QString folder = context.templateFolder.isEmpty()
                                       ? ProgramFolder::folder(QStringLiteral("Tsr"))
                                       : context.templateFolder;
            // A name from a form or a menu script must not open a file
            // outside the template folder.
            const QString path = ProgramFolder::containedPath(folder, folder + templateName);
            if (path.isEmpty())
                throw KjxError(QStringLiteral("%1: the name must be a file of the template folder")
                                   .arg(templateName));
            hooks.openDesign(path);
            return 0;
        }
        // The password dialog has said why; the operator also learns that
        // nothing was printed.
        ShowWarning(TranslateText(QStringLiteral("Liste çıktısı alınmadı.")));
        return 1;
    }
    // Unexpanded routes hand the caller's listData over as it is. The result is 1 whether or not
    // anything was sent.
    if (!route.expand) {
        if (route.destination == TextDestination::Spreadsheet)
            exportList(listData, templateName);
        else
            hooks.listDesign(templateName, listData);
        return 1;
    }

    // The template is expanded once for every remaining destination. report.rows can be null when
    // the template yields no rows.
    const TextReport report = ExpandTextTemplate(templateName, headerData, listData, context);
    switch (route.destination) {
    case TextDestination::Viewer:
        hooks.viewer(templateName, report.lines);
        break;
    case TextDestination::ListDesign:
        hooks.listDesign(templateName, report.rows);
        break;
    case TextDestination::Spreadsheet:
        exportList(report.rows, templateName);
        break;
    case TextDestination::File: {
        const QString file = hooks.chooseFile(ProgramFolder::folder(QStringLiteral("Text")));
        if (!file.isEmpty())
            SaveTextLines(report.lines, file);
        break;
    }
    case TextDestination::Xml:
        if (!report.rows)
            throw KjxError(TranslateText(QStringLiteral("Gönderilecek Kayıt Yok ! ")));
        SaveDataSetXml(report.rows, XmlExportPath(templateName));
        break;
    case TextDestination::BandedList: {
        // The replacement runs on the upper-cased name, so "satis.lst" becomes "SATIS.FR3".
        QString name = templateName.toUpper();
        name.replace(QLatin1String(".LST"), QLatin1String(".FR3"));
        hooks.bandedList(name, report.rows);
        break;
    }
    case TextDestination::Printer: {
        // An empty printer name means the choice was cancelled; the result of printRaw is not
        // used.
        const QString printer = hooks.choosePrinter(printerName);
        if (!printer.isEmpty())
            hooks.printRaw(report.lines, report.header1, report.header2, printer);
        break;
    }
    // Design has already returned above, so in practice only None reaches this warning.
    case TextDestination::None:
    case TextDestination::Design:
        ShowWarning(TranslateText(QStringLiteral("Bu liste seçilen çıktı türüne gönderilemez; "
                                                 "başka bir çıktı türü seçiniz.")));
        break;
    }
    // The result is 1 even when a file or printer choice was cancelled.
    return 1;
}

void SendTextReportTo(const QString& templateName, const QString& destination, const QString& path,
                      const TextReportContext& context, TDDSet* listData)
{
    static const QStringList kinds{QStringLiteral("file"), QStringLiteral("xlsx"),
                                   QStringLiteral("csv"), QStringLiteral("xml"),
                                   QStringLiteral("pdf")};
    // Trimming and lower-casing first means " PDF " is accepted as "pdf".
    const QString to = destination.trimmed().toLower();
    if (!kinds.contains(to))
        throw KjxError(QStringLiteral("--to must be one of %1, not \"%2\"")
                           .arg(kinds.join(QLatin1Char('|')), destination));
    // There is no header dataset on this path.
    const TextReport report = ExpandTextTemplate(templateName, nullptr, listData, context);
    if (to == QLatin1String("file")) {
        SaveTextLines(report.lines, path);
        return;
    }
    // When the setting is not a number the limit is 105. Example: a widest line of 120 characters
    // is over 105, so the page is landscape.
    if (to == QLatin1String("pdf")) {
        LinePrintSettings settings = LinePrintSettings::read();
        bool ok = false;
        const int limit =
            ReadPrinterSetting(QStringLiteral("Windows Çıktısında Yatay Baskıya Geçiş Sınırı"),
                               QStringLiteral("105"))
                .toInt(&ok);
        // Nobody is there to answer the landscape question: the width decides.
        settings.landscape = ReportWidth(report.lines) > (ok ? limit : 105);
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(path);
        printer.setDocName(templateName);
        printer.setPageOrientation(settings.landscape ? QPageLayout::Landscape
                                                      : QPageLayout::Portrait);
        PrintPages(printer, LayOutPrintedPages(report.lines, settings), settings);
        // Success is judged by the output file existing after printing.
        if (!QFileInfo(path).isFile())
            throw KjxError(QStringLiteral("%1 yazılamadı").arg(path));
        return;
    }
    // The three remaining kinds export the template's rows, so they need the template to have an
    // SQL line.
    if (!report.rows)
        throw KjxError(QStringLiteral("%1: the template has no rows to export (no SQL line)")
                           .arg(templateName));
    if (to == QLatin1String("xlsx")) {
        ExportHeader header;
        header.title = templateName;
        // The sheet is named after the template without its last extension.
        header.sheetName = QFileInfo(templateName).completeBaseName();
        header.whiteBackgrounds = Startup().excelWhiteBackgrounds;
        WriteXlsxList(path, report.rows, VisibleExportColumns(report.rows), header);
    } else if (to == QLatin1String("csv")) {
        WriteCsvFile(path, report.rows);
    } else {
        SaveDataSetXml(report.rows, path);
    }
}

// This must run before the form engine uses ListOutputHooks(). The wrapper calls PrintTextReport
// with a default TextReportContext.
void RegisterListOutput()
{
    ListOutput& hooks = ListOutputHooks();
    hooks.chooseKind = [] { return ChooseListOutputKind(); };
    hooks.sendText = [](const QString& name, TDDSet* header, TDDSet* list, const QString& printer) {
        return PrintTextReport(name, header, list, printer);
    };
}
