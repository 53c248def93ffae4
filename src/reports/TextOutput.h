#pragma once

#include "TextTemplate.h"

#include <QString>
#include <QStringList>
#include <functional>

class TDDSet;

// Where an expanded text report goes, chosen by the template's name and
// the list output kind (0 screen I, 1 screen II, 2 spreadsheet, 3 file,
// 4 design, 5 banded/XML, 9 printer).

enum class TextDestination
{
    None,        // nothing fits this name and kind
    Design,      // the template opened in the text editor
    Viewer,      // TFCikti
    ListDesign,  // the banded preview built from the template
    Spreadsheet, // the list dataset exported
    File,        // the lines saved to a text file
    Xml,         // the list dataset saved as XML
    BandedList,  // the banded report of the same name (.LST -> .FR3)
    Printer      // raw lines on a character printer
};

struct TextRoute
{
    TextDestination destination = TextDestination::None;
    // The list output kind after the route (a form name sets it for good).
    int kind = 0;
    // Whether the template is expanded first.
    bool expand = true;
};

// The routing table. `folioSetting` is "Folyo ve Fatura Çıktısı"; a
// module code of 8 with `directOrderPrint` sends forms straight to the
// printer.
TextRoute RouteTextReport(const QString& templateName, int kind, int folioSetting,
                          int moduleCode = 0, bool directOrderPrint = true);

// What the destinations do; each is replaceable (tests, the command line).
struct TextOutputHooks
{
    std::function<void(const QString& caption, const QStringList& lines)> viewer;
    // The file to save to (empty: cancelled), starting in `folder`.
    std::function<QString(const QString& folder)> chooseFile;
    // The printer to print on (empty: cancelled); `preselect` as given.
    std::function<QString(const QString& preselect)> choosePrinter;
    std::function<bool(const QStringList& lines, const QString& header1, const QString& header2,
                       const QString& printer)>
        printRaw;
    std::function<void(const QString& name, TDDSet* list)> listDesign;
    std::function<void(const QString& name, TDDSet* list)> bandedList;
    std::function<bool(const QString& path)> openDesign;
};
TextOutputHooks& OutputHooks();

// Expands Tsr/NAME and sends it where the route says. 1 when output was
// made (or nothing fitted, which the operator is told), 0 when the
// template was opened for design.
int PrintTextReport(const QString& templateName, TDDSet* headerData, TDDSet* listData,
                    const QString& printerName = {}, const TextReportContext& context = {});

// The file destination: the lines in code page 1254 to `path`.
void SaveTextLines(const QStringList& lines, const QString& path);
// The XML destination's file: EXPORT/<template name without extension>.xml.
QString XmlExportPath(const QString& templateName);

// A text report from a shell: Tsr/NAME expanded (on `listData` when
// given) and written to `path` as "file" (the lines in code page 1254),
// "pdf" (line printing), or the template's rows as "xlsx", "csv" or "xml".
// Raises KjxError with the text to show.
void SendTextReportTo(const QString& templateName, const QString& destination, const QString& path,
                      const TextReportContext& context = {}, TDDSet* listData = nullptr);

// Makes the forms' list output (the output-kind dialog and
// PrintTextReport) available to the form engine.
void RegisterListOutput();
