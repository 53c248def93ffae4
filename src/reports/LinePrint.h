#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class QPrinter;

// A text report printed on an office printer line by line: a fixed-pitch
// font, the column header lines (the line above the first dash line and
// the dash line) repeated at the top of every later page, totals after an
// "=" line in bold, and " ___________" / " Sayfa : n" at the foot of every
// page.

struct PrintedLine
{
    QString text;
    bool bold = false;
};
using PrintedPage = QList<PrintedLine>;

struct LinePrintSettings
{
    // Lines a page holds, footer included ("Satir", ESS).
    int pageLines = 75;
    int fontSize = 9;
    QString fontName = QStringLiteral("Courier New");
    bool landscape = false;
    bool fixedPitch = true;
    // The machine settings of the "Printer" section; `pageLinesText` and
    // `fontSizeText` are the viewer's edits (the settings when empty). Texts
    // that are not numbers give the defaults.
    static LinePrintSettings read(const QString& pageLinesText = {},
                                  const QString& fontSizeText = {});
};

// Lines a page holds in the orientation: the portrait count × 210 ÷ 297
// in landscape, never fewer than kMinPageLines.
int PageLinesFor(const LinePrintSettings& settings);
constexpr int kMinPageLines = 10;

// A line of blanks and `mark` only, with at least one of each.
bool IsRuleLine(const QString& line, QChar mark);

// The pages as they are printed: at most PageLinesFor() lines each.
QList<PrintedPage> LayOutPrintedPages(const QStringList& lines, const LinePrintSettings& settings);

// The longest of the first 16 lines (what decides the orientation).
int ReportWidth(const QStringList& lines);

// Prints the laid-out pages on `printer` (its orientation already chosen).
void PrintPages(QPrinter& printer, const QList<PrintedPage>& pages,
                const LinePrintSettings& settings);

// "Satir Sayisi:" n "  Yaklaşık Sayfa Sayısı:" pages for `lineCount`
// lines at `dosPageLinesText` lines a page ("DOS Çıktı Satır Sayısı");
// raises KjxError when that is not a number.
QString PageEstimateText(int lineCount, const QString& dosPageLinesText);
