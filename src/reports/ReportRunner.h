#pragma once

#include "ReportData.h"
#include "ReportModel.h"
#include "TDDSet.h"

#include <QMap>
#include <QPointer>
#include <QString>

#include <functional>

// Runs banded report designs from the report folder (FR3, or FR3_<language>
// after a login in another language): the language copy, the refresh from
// the FTP site by version, the list right, the run prompt, the named
// objects and variables, then preview, print or the designer.

// A detail query's tie to its master: the detail's rows whose fields
// `detailFields` equal the master row's `masterFields` (";"-separated
// lists of the same length).
struct ReportDetailLink
{
    QString master;
    QString masterFields;
    QString detailFields;
};

// The datasets a run binds to the design's data sources, by their names
// ("frDB" ... "frDB6"), and the detail ties among them.
struct ReportBindings
{
    QMap<QString, QPointer<TDDSet>> sources;
    QMap<QString, ReportDetailLink> details;
    void insert(const QString& name, TDDSet* data) { sources.insert(name, data); }
    TDDSet* value(const QString& name) const { return sources.value(name); }
};

// The rows of the bound datasets as the engine prepares them: a copy of
// each, the detail queries tied to their masters by their field lists.
ReportData ReportDataOf(const ReportBindings& bindings);

// A design's file in the report folder. Report names become file names, so
// a name that would leave the folder (separators, "..", control
// characters, ";") raises KjxError.
QString ReportDesignPath(const QString& name);
// The current report folder ("FR3" or "FR3_en", ...), absolute, ending
// with "/", created when missing.
QString ReportFolder();

// The built-in layout of every run (the source of Sablon.FR3): page Page1
// with ReportTitle1 (Memo1, Unvan1), PageHeader1 (Kosullar), Header1,
// MasterData1 on frDB (Memo4, every second line highlighted), GroupHeader1
// (GMemo), GroupFooter1 (Memo2), Footer1 (Memo3) and PageFooter1 (Memo36,
// Yetkili, Memo34).
ReportDesign BuiltInListLayout();

// Copies the design into the language's report folder when the user's
// language is not Turkish and the copy is missing there.
void EnsureLanguageReportCopy(const QString& name,
                              const QString& baseFolder = QStringLiteral("FR3"));
// Fetches folder + name from the FTP site when it is missing or its stored
// version differs from `requiredVersion`, unless switched off
// ("ftp" / "Raporlari Otomatik ftp sitesinden guncelle" = "0").
void UpdateReportFromFtp(const QString& name, const QString& folder,
                         const QString& requiredVersion);
// Raises name + " raporunu almaya yetkili degilsiniz." when reports are
// limited by the list right and the user lacks it.
void CheckReportListRight(const QString& name);

// Fills the named objects and variables (logo, titles, conditions, user)
// that the design has.
void FillNamedReportObjects(ReportDesign& design);

// What every run does to a design before it is shown or printed: the named
// objects filled, and a group header left without a condition (as in the
// built-in layout a new design starts from) grouping all rows as one.
void PrepareDesignForRun(ReportDesign& design);

// The general runner: ds1 ... ds6 (each may be null) on frDB ... frDB6.
void RunFR3Report(const QString& name, TDDSet* ds1 = nullptr, TDDSet* ds2 = nullptr,
                  TDDSet* ds3 = nullptr, TDDSet* ds4 = nullptr, TDDSet* ds5 = nullptr,
                  TDDSet* ds6 = nullptr, bool printDirect = false);
// The list runner: the rows on frDB, detail queries declared by the design
// (variables SQLD / SQLD2 with MFIELD and DFIELD) on frDB2 and frDB3.
void RunFR3List(const QString& name, TDDSet* dataset);
// The banded preview of a text list template (folder Tsr): one column per
// bracketed field of its detail line. Saves the built design as
// report folder + template name with ".FR3" when none is there yet.
void BuildListDesign(const QString& templateName, TDDSet* dataset);
// Builds the design BuildListDesign previews (without showing it).
ReportDesign MakeListDesign(const QString& templateName, TDDSet* dataset);

// What a run does with a ready design, replaceable (tests, the command
// line). Defaults: the engine's preview window, its print dialog, the band
// designer (modal; returns when it closes).
struct ReportRunHooks
{
    std::function<void(const ReportDesign&, const ReportBindings&)> preview;
    std::function<void(const ReportDesign&, const ReportBindings&)> print;
    std::function<void(const QString& path, const ReportBindings&)> design;
    // The run prompt; gives TFRSor's result (11 preview, 12 cancel, 13
    // design, 14 print).
    std::function<int()> prompt;
};
ReportRunHooks& ReportHooks();
