/*
 * Draws prepared report pages with QPainter and sends them to paged devices, PDF files and images.
 * Each output path sets up a painter whose transform maps 96-per-inch page pixels to the device,
 * then calls PaintReportPage. That function walks a page's objects and looks up each one's style
 * and picture by index in the report. Fonts are resized against the device's resolution so that
 * the page-pixel transform does not enlarge them a second time. PDF output is built in memory
 * before it is written, and multi-page output gives each page its own size and orientation before
 * painting it.
 */
#include "ReportRender.h"

#include "KjxError.h"
#include "SmallRoutines.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

namespace {

// The resolution of page pixels: all object rectangles and page sizes are in these units, and
// every device scale below is its dpi divided by this.
constexpr double kPageDpi = 96.0;

// Fonts are given in points; a painter scaled from page pixels to the
// device must not scale them twice, so the size is expressed in what the
// device's resolution makes of a point after the page-pixel scale.
QFont deviceFont(const ReportFont& f, const QPaintDevice* device)
{
    QFont font(f.family);
    const double dpi = device ? device->logicalDpiY() : kPageDpi;
    // Worked example: a 10 pt font on a 300 dpi printer is set to 10 * 96 / 300 = 3.2 pt, and the
    // painter's 300 / 96 = 3.125 scale brings it back to 10 pt on paper. The 0.5 floor keeps tiny
    // or zero sizes drawable.
    font.setPointSizeF(qMax(0.5, f.size * kPageDpi / dpi));
    font.setBold(f.bold);
    font.setItalic(f.italic);
    font.setUnderline(f.underline);
    return font;
}

// Combines the style's horizontal and vertical alignment and word wrap into one Qt flag set for
// drawText; an alignment value outside the cases adds no flag.
int alignmentFlags(const PreparedStyle& s)
{
    int flags = 0;
    switch (s.hAlign) {
    case ReportHAlign::Left:
        flags |= Qt::AlignLeft;
        break;
    case ReportHAlign::Center:
        flags |= Qt::AlignHCenter;
        break;
    case ReportHAlign::Right:
        flags |= Qt::AlignRight;
        break;
    case ReportHAlign::Justify:
        flags |= Qt::AlignJustify;
        break;
    }
    switch (s.vAlign) {
    case ReportVAlign::Top:
        flags |= Qt::AlignTop;
        break;
    case ReportVAlign::Center:
        flags |= Qt::AlignVCenter;
        break;
    case ReportVAlign::Bottom:
        flags |= Qt::AlignBottom;
        break;
    }
    if (s.wordWrap)
        flags |= Qt::TextWordWrap;
    return flags;
}

// The order of steps sets the stacking: fill first, then the text, then the frame on top of both.
void paintMemo(QPainter& p, const PreparedObject& o, const PreparedStyle& s)
{
    if (s.fill.isValid())
        p.fillRect(o.rect, s.fill);
    if (!o.text.isEmpty()) {
        p.setFont(deviceFont(s.font, p.device()));
        p.setPen(s.font.color);
        // The clip is saved and restored, so only the text is cut to the rectangle and the frame
        // lines after it may reach past its edge.
        p.save();
        p.setClipRect(o.rect, Qt::IntersectClip);
        // The text box is inset by 2 px left and right and 1 px top and bottom, so the text does
        // not touch the frame.
        p.drawText(o.rect.adjusted(2, 1, -2, -1), alignmentFlags(s), o.text);
        p.restore();
    }
    if (s.frame.any()) {
        QPen pen(s.frame.color, s.frame.width);
        // Square caps extend each line by half the pen width, so the separate frame sides meet at
        // the corners without gaps.
        pen.setCapStyle(Qt::SquareCap);
        p.setPen(pen);
        const QRectF r = o.rect;
        if (s.frame.left)
            p.drawLine(r.topLeft(), r.bottomLeft());
        if (s.frame.top)
            p.drawLine(r.topLeft(), r.topRight());
        if (s.frame.right)
            p.drawLine(r.topRight(), r.bottomRight());
        if (s.frame.bottom)
            p.drawLine(r.bottomLeft(), r.bottomRight());
    }
}

// A null image draws nothing. With keepAspectRatio the image is fitted inside the rectangle and
// stays at its top-left: a 200x100 image in a 100x100 rectangle is drawn at 100x50 from the
// top-left corner.
void paintPicture(QPainter& p, const PreparedObject& o, const QImage& image, bool keepAspectRatio)
{
    if (image.isNull())
        return;
    QRectF target = o.rect;
    if (keepAspectRatio)
        target.setSize(QSizeF(image.size()).scaled(o.rect.size(), Qt::KeepAspectRatio));
    p.drawImage(target, image);
}

QPageLayout layoutOf(const PreparedPage& page)
{
    // The page's own size in millimetres, held portrait; the orientation
    // turns it.
    const double wMm = page.width * 25.4 / kPageDpi, hMm = page.height * 25.4 / kPageDpi;
    // Example: an A4 landscape page of 1123x794 page pixels gives 297.1x210.1 mm, held as the
    // portrait size 210.1x297.1 and turned by the landscape orientation.
    const bool landscape = page.orientation == ReportOrientation::Landscape;
    const QSizeF portrait = landscape ? QSizeF(hMm, wMm) : QSizeF(wMm, hMm);
    const QPageSize size(portrait, QPageSize::Millimeter, QString(),
                         QPageSize::FuzzyOrientationMatch);
    return QPageLayout(size, landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                       QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
}

} // namespace

void PaintReportPage(QPainter& p, const PreparedReport& report, int pageIndex)
{
    // An index out of range paints nothing.
    if (pageIndex < 0 || pageIndex >= report.pages.size())
        return;
    const PreparedPage& page = report.pages[pageIndex];
    // The painter state is saved, so pens, fonts and hints set here do not leak to the caller.
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    for (const PreparedObject& o : page.objects) {
        // A style index out of range leaves s null: memos and lines are then skipped, but pictures
        // still draw and keep their aspect ratio.
        const PreparedStyle* s =
            o.style >= 0 && o.style < report.styles.size() ? &report.styles[o.style] : nullptr;
        switch (o.kind) {
        case ReportObjectKind::Memo:
            if (s)
                paintMemo(p, o, *s);
            break;
        case ReportObjectKind::Picture:
            if (o.picture >= 0 && o.picture < report.pictures.size())
                paintPicture(p, o, report.pictures[o.picture], !s || s->keepAspectRatio);
            break;
        case ReportObjectKind::Line:
            if (s) {
                p.setPen(QPen(s->lineColor, s->lineWidth));
                // A line object runs from its rectangle's top-left to its bottom-right corner, so
                // a zero-height rectangle gives a horizontal line.
                p.drawLine(o.rect.topLeft(), o.rect.bottomRight());
            }
            break;
        }
    }
    p.restore();
}

void PaintReportPages(QPagedPaintDevice& device, const PreparedReport& report, int from, int to)
{
    if (report.pages.isEmpty())
        return;
    // Worked example with 5 pages: from 7 becomes 4; to -1 becomes 4; to 2 with from 4 is raised
    // to 4, so one page is always printed.
    from = qBound(0, from, int(report.pages.size()) - 1);
    to = to < 0 ? int(report.pages.size()) - 1 : qBound(from, to, int(report.pages.size()) - 1);
    // The first page's layout is set before the painter begins on the device, and later pages get
    // theirs before newPage, so each page keeps its own size and orientation.
    device.setPageLayout(layoutOf(report.pages[from]));
    QPainter painter(&device);
    for (int i = from; i <= to; ++i) {
        if (i > from) {
            device.setPageLayout(layoutOf(report.pages[i]));
            device.newPage();
        }
        const double scale = device.logicalDpiX() / kPageDpi;
        // The transform is reset on each page, so the scale is applied once per page instead of
        // piling up. X and Y use their own dpi.
        painter.resetTransform();
        painter.scale(scale, device.logicalDpiY() / kPageDpi);
        PaintReportPage(painter, report, i);
    }
    painter.end();
}

void WriteReportPdf(const PreparedReport& report, const QString& path, const QString& title)
{
    // The document is made in memory and then put in place whole: a target
    // that cannot take it (a folder, a protected file, a full disk) fails
    // the call and keeps what was there.
    QByteArray bytes;
    {
        // The buffer and writer live in this inner scope and are destroyed before the bytes are
        // checked.
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter pdf(&buffer);
        // At 300 dpi the page-pixel scale is 300 / 96 = 3.125.
        pdf.setResolution(300);
        pdf.setCreator(QStringLiteral("KJX Phone"));
        pdf.setTitle(title.isEmpty() ? report.designName : title);
        if (report.pages.isEmpty()) {
            // Still a valid document: one blank page.
            QPainter painter(&pdf);
            painter.end();
        } else {
            PaintReportPages(pdf, report);
        }
    }
    // This text starts as the reason for an empty result and is passed to WriteWholeFile's error
    // argument for a failed write.
    QString error = QDir::toNativeSeparators(path) + QStringLiteral(": empty document");
    if (bytes.isEmpty() || !WriteWholeFile(path, bytes, &error))
        throw KjxError(QStringLiteral("Report %1: the PDF file cannot be written: %2")
                           .arg(report.designName, error));
}

QImage RenderReportPage(const PreparedReport& report, int pageIndex, double dpi)
{
    if (pageIndex < 0 || pageIndex >= report.pages.size())
        return {};
    const PreparedPage& page = report.pages[pageIndex];
    const double scale = dpi / kPageDpi;
    // Example: a 794 px wide page at 300 dpi gives qRound(794 * 3.125) = 2481 px. The 1 px floor
    // keeps zero-sized pages from making a null image.
    QImage image(qMax(1, qRound(page.width * scale)), qMax(1, qRound(page.height * scale)),
                 QImage::Format_RGB32);
    // The image records its dpi, 300 dpi being about 11811 dots per metre, so deviceFont computes
    // font sizes that agree with the painter's scale.
    image.setDotsPerMeterX(qRound(dpi / 0.0254));
    image.setDotsPerMeterY(qRound(dpi / 0.0254));
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.scale(scale, scale);
    PaintReportPage(painter, report, pageIndex);
    painter.end();
    return image;
}

QStringList WriteReportImages(const PreparedReport& report, const QString& pathPattern, double dpi)
{
    QStringList written;
    for (int i = 0; i < report.pages.size(); ++i) {
        // Every "%1" in the pattern is replaced: with "out/p%1.png", page index 0 is written as
        // "out/p1.png".
        const QString path =
            QString(pathPattern).replace(QStringLiteral("%1"), QString::number(i + 1));
        // The target folder is made first, so a pattern with new subfolders works.
        QDir().mkpath(QFileInfo(path).absolutePath());
        // The first file that cannot be saved stops the loop by throwing; the files written before
        // it stay on disk.
        if (!RenderReportPage(report, i, dpi).save(path))
            throw KjxError(QStringLiteral("Report %1: the image %2 cannot be written")
                               .arg(report.designName, QDir::toNativeSeparators(path)));
        written.append(path);
    }
    return written;
}
