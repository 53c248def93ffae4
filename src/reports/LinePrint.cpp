/*
 * Lays out the lines of a text report on fixed-height pages and draws them on a printer.
 * LinePrintSettings::read takes the page length and font size from the given text or from stored
 * printer settings, and PageLinesFor scales the length for landscape. LayOutPrintedPages fills
 * pages up to their foot, repeats the column header on each later page and decides which lines are
 * bold. PrintPages then draws each line at a fixed step; it must get the same settings as the
 * layout, because both divide the page by PageLinesFor.
 */
#include "LinePrint.h"

#include "KjxError.h"
#include "RawPrint.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPrinter>

namespace {

// Zero, negative or non-numeric text gives the fallback, so "0" reads as 75.
int numberOr(const QString& text, int fallback)
{
    bool ok = false;
    const int n = text.trimmed().toInt(&ok);
    return ok && n > 0 ? n : fallback;
}

const QString kFootRule = QStringLiteral(" ___________");

// The foot of a page: an empty line, the rule and the page number.
void closePage(PrintedPage& page, int number, int pageLines)
{
    // Pads to pageLines - 3 lines so the foot always takes the last three: with 75 lines the page
    // is padded to 72, then the foot brings it to 75.
    while (page.size() < pageLines - 3)
        page.append(PrintedLine{});
    page.append(PrintedLine{});
    page.append(PrintedLine{kFootRule, true});
    page.append(PrintedLine{QStringLiteral(" Sayfa : %1").arg(number), true});
}

} // namespace

LinePrintSettings LinePrintSettings::read(const QString& pageLinesText, const QString& fontSizeText)
{
    LinePrintSettings s;
    // Only empty text falls back to the stored setting; invalid non-empty text reaches numberOr
    // and becomes 75.
    const QString lines =
        pageLinesText.isEmpty()
            ? ReadPrinterSetting(QStringLiteral("Windows Çıktısında Satır Sayısı"),
                                 QStringLiteral("75"))
            : pageLinesText;
    const QString size =
        fontSizeText.isEmpty()
            ? ReadPrinterSetting(QStringLiteral("Windows Çıktısındaki Font Büyüklüğü"),
                                 QStringLiteral("9"))
            : fontSizeText;
    s.pageLines = numberOr(lines, 75);
    s.fontSize = numberOr(size, 9);
    s.fontName = ReadPrinterSetting(QStringLiteral("Windows Çıktısındaki Font Adı"),
                                    QStringLiteral("Courier New"));
    s.fixedPitch = ReadPrinterSetting(QStringLiteral("Font Genişliğini Sabitle"),
                                      QStringLiteral("1")) == QLatin1String("1");
    return s;
}

int PageLinesFor(const LinePrintSettings& settings)
{
    // Integer scaling by 210/297: 75 lines in landscape give 53, and never fewer than
    // kMinPageLines.
    const int lines = settings.landscape ? settings.pageLines * 210 / 297 : settings.pageLines;
    return qMax(lines, kMinPageLines);
}

bool IsRuleLine(const QString& line, QChar mark)
{
    // Needs at least one blank and one mark and nothing else: " ---- ---" counts, "----" and "" do
    // not.
    bool blank = false, marked = false;
    for (const QChar c : line) {
        if (c == u' ')
            blank = true;
        else if (c == mark)
            marked = true;
        else
            return false;
    }
    return blank && marked;
}

QList<PrintedPage> LayOutPrintedPages(const QStringList& lines, const LinePrintSettings& settings)
{
    const int pageLines = PageLinesFor(settings);
    // The foot takes three lines of every page.
    const int room = pageLines - 3;
    QList<PrintedPage> pages;
    PrintedPage page;
    QString header1, header2;
    bool haveHeader = false;
    // Everything above the column headers (the report's title block) is bold.
    bool bold = true;
    // Totals that run over a page break stay bold on the next page.
    bool totals = false;
    QString previous;
    for (int i = 0; i < lines.size(); ++i) {
        const QString& line = lines[i];
        // A page is closed before the line that would overflow it is added.
        if (page.size() >= room) {
            closePage(page, int(pages.size()) + 1, pageLines);
            pages.append(page);
            page.clear();
            // A later page opens with three empty lines and the bold header; body lines stay bold
            // only when totals ran over the break.
            if (haveHeader) {
                for (int k = 0; k < 3; ++k)
                    page.append(PrintedLine{});
                page.append(PrintedLine{header1, true});
                page.append(PrintedLine{header2, true});
                bold = totals;
            }
        }
        // After a header, a "=" rule starts the totals: it and every following line are bold until
        // the next "-" rule.
        if (haveHeader && IsRuleLine(line, u'='))
            bold = totals = true;
        page.append(PrintedLine{line, bold});
        // A "-" rule marks the column header: the line above it and the rule itself are repeated
        // on later pages. The rule is still printed in the bold state it found.
        if (IsRuleLine(line, u'-')) {
            header1 = previous;
            header2 = line;
            haveHeader = true;
            bold = totals = false;
        }
        previous = line;
    }
    // The last page is closed too, and empty input still gives one page that holds just its foot.
    if (!page.isEmpty() || pages.isEmpty()) {
        closePage(page, int(pages.size()) + 1, pageLines);
        pages.append(page);
    }
    return pages;
}

int ReportWidth(const QStringList& lines)
{
    int width = 0;
    // Only the first 16 lines are measured.
    for (int i = 0; i < qMin(16, int(lines.size())); ++i)
        width = qMax(width, int(lines[i].size()));
    return width;
}

void PrintPages(QPrinter& printer, const QList<PrintedPage>& pages,
                const LinePrintSettings& settings)
{
    QPainter painter;
    if (!painter.begin(&printer))
        throw KjxError(QStringLiteral("Yazıcı açılamadı: %1").arg(printer.printerName()));
    const QRectF area = printer.pageLayout().paintRectPixels(printer.resolution());
    // Each page line gets an equal share of the printable height, counted from its top.
    const double step = area.height() / PageLinesFor(settings);
    QFont regular(settings.fontName);
    regular.setStyleHint(QFont::TypeWriter);
    regular.setFixedPitch(settings.fixedPitch);
    regular.setPointSizeF(settings.fontSize);
    // Lines never run into each other, whatever the size asked for.
    QFontMetricsF metrics(regular, &printer);
    // Shrinks the font in proportion: a 50-pixel line height with a 40-pixel step scales the size
    // by 0.8.
    if (metrics.height() > step)
        regular.setPointSizeF(settings.fontSize * step / metrics.height());
    QFont bold = regular;
    bold.setBold(true);
    // The ascent is read from the final font, so line i has its baseline at i * step + ascent.
    const double ascent = QFontMetricsF(regular, &printer).ascent();
    for (int p = 0; p < pages.size(); ++p) {
        if (p > 0)
            printer.newPage();
        painter.save();
        // A line wider than the page is cut at its edge, never wrapped
        // onto the next line's place.
        painter.setClipRect(QRectF(0, 0, area.width(), area.height()));
        for (int i = 0; i < pages[p].size(); ++i) {
            const PrintedLine& line = pages[p][i];
            // An empty line draws nothing but keeps its place, because its position comes from its
            // index.
            if (line.text.isEmpty())
                continue;
            painter.setFont(line.bold ? bold : regular);
            painter.drawText(QPointF(0, i * step + ascent), line.text);
        }
        painter.restore();
    }
    painter.end();
}

QString PageEstimateText(int lineCount, const QString& dosPageLinesText)
{
    bool ok = false;
    const int pageLength = dosPageLinesText.trimmed().toInt(&ok);
    if (!ok)
        throw KjxError(QStringLiteral("'%1' is not a valid integer value").arg(dosPageLinesText));
    // Two lines of every page go to the foot; a page of two lines or fewer
    // still holds one line.
    const int perPage = qMax(1, pageLength - 2);
    return QStringLiteral("Satir Sayisi:") + QString::number(lineCount) + QStringLiteral("  ") +
           QStringLiteral("Yaklaşık Sayfa Sayısı:") + QString::number(lineCount / perPage);
}
