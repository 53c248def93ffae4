#pragma once

#include "ReportLayout.h"

#include <QImage>
#include <QString>
#include <functional>

class QPainter;
class QPagedPaintDevice;

// Paints prepared pages with QPainter: on a preview, a printer, a PDF file
// or an image. The painter draws in page pixels (96 per inch); the
// functions below scale to their device.

// Paints one page; the painter's transform must map page pixels to the
// device (see ReportPageTransform). Text is drawn at the font's point size
// whatever the device's resolution.
void PaintReportPage(QPainter& painter, const PreparedReport& report, int pageIndex);

// Writes every page to a PDF file, each page in its own size and
// orientation. Throws KjxError naming the file when it cannot be written.
void WriteReportPdf(const PreparedReport& report, const QString& path, const QString& title = {});

// Paints the pages on any paged device (a QPrinter, a QPdfWriter) set up
// by the caller, from page `from` to page `to` (0-based, inclusive; -1: to
// the last). The page size of the device is set per page.
void PaintReportPages(QPagedPaintDevice& device, const PreparedReport& report, int from = 0,
                      int to = -1);

// One page as an image at `dpi` dots per inch, on white.
QImage RenderReportPage(const PreparedReport& report, int pageIndex, double dpi = 96);

// Writes one image per page (PNG unless the name says otherwise):
// pathPattern with "%1" replaced by the page number from 1. Returns the
// written file names; throws KjxError when one cannot be written.
QStringList WriteReportImages(const PreparedReport& report, const QString& pathPattern,
                              double dpi = 96);
