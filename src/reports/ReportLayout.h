#pragma once

#include "ReportData.h"
#include "ReportModel.h"

#include <QDateTime>
#include <QImage>
#include <QList>
#include <QRectF>
#include <QString>
#include <atomic>
#include <functional>

// The prepared report: pages of placed objects with their final texts and
// rectangles, ready to be painted (preview, printer, PDF, images). Tests
// read positions from here.
//
// Coordinates are pixels at 96 per inch from the page's top-left corner
// (margins included).

// The look of a placed memo; shared by all the objects drawn alike.
struct PreparedStyle
{
    ReportFont font;
    QColor fill;
    ReportFrame frame;
    ReportHAlign hAlign = ReportHAlign::Left;
    ReportVAlign vAlign = ReportVAlign::Top;
    bool wordWrap = true;
    double lineWidth = 1;
    QColor lineColor;
    bool keepAspectRatio = true; // pictures
};

struct PreparedObject
{
    ReportObjectKind kind = ReportObjectKind::Memo;
    QString name;     // the design object's name
    QString band;     // the band it was printed with
    QRectF rect;      // a line runs from rect.topLeft() to rect.bottomRight()
    QString text;     // memo: the final text
    int style = -1;   // index into PreparedReport::styles
    int picture = -1; // index into PreparedReport::pictures
};

struct PreparedPage
{
    double width = 0; // pixels
    double height = 0;
    ReportOrientation orientation = ReportOrientation::Portrait;
    QList<PreparedObject> objects;

    // The first / every object printed from the named design object.
    const PreparedObject* find(const QString& name) const;
    QList<const PreparedObject*> findAll(const QString& name) const;
};

struct PreparedReport
{
    QString designName;
    QList<PreparedStyle> styles;
    QList<QImage> pictures;
    QList<PreparedPage> pages;
    bool cancelled = false; // preparing was cancelled; the pages so far
};

struct PrepareOptions
{
    // Folder relative picture files are read from; empty: the program folder.
    QString pictureFolder;
    // Values of report variables that replace the design's own.
    QList<ReportVariable> variables;
    // The time <Date> and <Time> show; invalid: now.
    QDateTime now;
    // Called now and then with the rows done so far, the rows to do and
    // the pages made; may come from a worker thread.
    std::function<void(qint64 rowsDone, qint64 rowsTotal, int pages)> progress;
    // Called with every finished page (before <TotalPages#> is known).
    std::function<void(const PreparedPage& page, const PreparedReport& report)> pageReady;
    // Set from another thread to stop; the result then has cancelled set.
    const std::atomic_bool* cancel = nullptr;
};

// Lays the design out on the rows. Throws KjxError naming the design and
// the object for a fault in the design or its expressions (an unknown data
// source or field, an expression that does not parse, division by zero, a
// picture that is not an image). Data bands whose data source has no rows
// print nothing, so an empty dataset gives the pages of the other bands.
PreparedReport PrepareReport(const ReportDesign& design, const ReportData& data,
                             const PrepareOptions& options = {});
