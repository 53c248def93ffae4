#pragma once

#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>

// The in-memory design of a banded report: a plain value model that the
// XML design files (FR3\*.FR3) read into and write from, that the designer
// edits and that the layout engine prepares into pages.
//
// Units: positions and sizes of bands and objects are screen pixels at
// 96 per inch (a design's natural unit, what a designer shows at 100 %);
// paper size and margins are millimetres. The printable width of a
// portrait A4 page with 10 mm margins is 718 pixels.
//
// Band order: the bands of a page are kept in the order they are laid out
// and shown in the designer. Data bands are tied to their companions by
// that order:
//
//   Header?  GroupHeader*  MasterData  (DetailData)*  GroupFooter*  Footer?
//
// The group headers right above a master data band group its rows, the
// outermost first; the group footers right below it (after its detail
// bands) close those groups, the innermost first; a header above them is
// printed before the first row, a footer below them after the last.
// ReportTitle, ReportSummary, PageHeader and PageFooter may stand anywhere
// on the page.

enum class ReportBandKind
{
    ReportTitle,   // once, at the top of the first page
    ReportSummary, // once, after the last data
    PageHeader,    // at the top of every page
    PageFooter,    // at the bottom of every page
    Header,        // before the first row of its master data band
    MasterData,    // once per row of its data source
    DetailData,    // once per row of its data source, for every master row
    GroupHeader,   // when the value of its condition changes
    GroupFooter,   // after the last row of a group
    Footer,        // after the last row of its master data band
};

enum class ReportObjectKind
{
    Memo,    // text with [expressions]
    Picture, // an image file or embedded image data
    Line,    // a straight line from (left, top) to (left + width, top + height)
};

enum class ReportHAlign
{
    Left,
    Center,
    Right,
    Justify
};
enum class ReportVAlign
{
    Top,
    Center,
    Bottom
};

// How a memo shows the value of an expression that stands alone in its
// text ("[frDB."TARIH"]"): none (the value's plain text), numeric with a
// printf-style format ("%2.2f", "%2.0f", "%d"), or date-time with a
// pattern where "dd", "mm", "yyyy", "hh", "nn", "ss" (and "HH:MM", "MM"
// meaning minutes after hours) are the usual parts.
enum class ReportDisplayKind
{
    None,
    Numeric,
    DateTime
};

struct ReportDisplayFormat
{
    ReportDisplayKind kind = ReportDisplayKind::None;
    QString format;
    bool operator==(const ReportDisplayFormat&) const = default;
};

struct ReportFont
{
    QString family = QStringLiteral("Arial");
    double size = 10; // points
    bool bold = false;
    bool italic = false;
    bool underline = false;
    QColor color = QColor(Qt::black);
    bool operator==(const ReportFont&) const = default;
};

struct ReportFrame
{
    bool left = false;
    bool top = false;
    bool right = false;
    bool bottom = false;
    double width = 1; // pixels
    QColor color = QColor(Qt::black);
    bool any() const { return left || top || right || bottom; }
    bool operator==(const ReportFrame&) const = default;
};

// A conditional look: while `condition` (an expression such as
// "<Line#> mod 2") is true, the fill and font colour below replace the
// memo's own (an invalid colour leaves that one unchanged).
struct ReportHighlight
{
    QString condition;
    QColor fillColor;
    QColor fontColor;
    bool bold = false;
    bool active() const { return !condition.trimmed().isEmpty(); }
    bool operator==(const ReportHighlight&) const = default;
};

// One object on a band. A single struct for every kind keeps the designer
// simple; members that do not apply to a kind are ignored by it.
struct ReportObject
{
    ReportObjectKind kind = ReportObjectKind::Memo;
    QString name; // unique in the report ("Memo1", "Unvan1", "LOGO")
    double left = 0;
    double top = 0; // relative to the band's top
    double width = 100;
    double height = 18;
    bool visible = true;

    // Memo. Text may mix plain text and [expressions]; see ReportExpression.
    QString text;
    QString style; // a style name kept for the designer ("Title")
    ReportFont font;
    QColor fill; // invalid: transparent
    ReportFrame frame;
    ReportHAlign hAlign = ReportHAlign::Left;
    ReportVAlign vAlign = ReportVAlign::Top;
    bool wordWrap = true;
    bool autoHeight = false; // grow (with its band) to fit the text
    ReportDisplayFormat displayFormat;
    ReportHighlight highlight;

    // Picture: a file (relative paths are taken from the program folder)
    // or embedded image data (PNG/JPEG bytes, written base64 in the file).
    QString pictureFile;
    QByteArray pictureData;
    bool keepAspectRatio = true;

    // Line.
    double lineWidth = 1;
    QColor lineColor = QColor(Qt::black);

    bool operator==(const ReportObject&) const = default;
};

struct ReportBand
{
    ReportBandKind kind = ReportBandKind::MasterData;
    QString name; // unique in the report ("MasterData1", "GroupHeader1")
    double height = 20;

    // Data bands: the data source's name ("frDB", "frDB2", ...). A data
    // band without one prints `rowCount` times (1 by default).
    QString dataSource;
    int rowCount = 1;

    // Group header: the expression whose value change starts a group,
    // written as in the designer: frDB."ODANO" or [frDB."ODANO"].
    QString condition;

    bool startNewPage = false;    // data, group header: each on a new page
    bool printOnFirstPage = true; // page header / footer
    bool printOnLastPage = true;  // page footer
    bool stretch = false;         // grow to the tallest auto-height memo

    // Data bands: rows side by side across the page (address labels), the
    // first row in the leftmost column; the band's height is one row of
    // columns. A column width of 0 divides the printable width evenly.
    int columns = 1;
    double columnWidth = 0; // pixels
    double columnGap = 0;   // pixels between two columns

    QList<ReportObject> objects;

    bool operator==(const ReportBand&) const = default;
};

// An empty band of the kind, name and height; the rest as defaulted above.
inline ReportBand MakeReportBand(ReportBandKind kind, const QString& name, double height)
{
    ReportBand b;
    b.kind = kind;
    b.name = name;
    b.height = height;
    return b;
}

enum class ReportOrientation
{
    Portrait,
    Landscape
};

struct ReportPage
{
    QString name = QStringLiteral("Page1");
    ReportOrientation orientation = ReportOrientation::Portrait;
    // Paper size in millimetres as held in portrait; landscape swaps them.
    double paperWidth = 210;
    double paperHeight = 297;
    double leftMargin = 10;
    double topMargin = 10;
    double rightMargin = 10;
    double bottomMargin = 10;
    QList<ReportBand> bands;

    // Page size in pixels (96 per inch) with the orientation applied.
    double pageWidthPx() const;
    double pageHeightPx() const;
    // Width and height inside the margins, in pixels.
    double printableWidthPx() const;
    double printableHeightPx() const;

    ReportBand* findBand(const QString& name);
    const ReportBand* findBand(const QString& name) const;

    bool operator==(const ReportPage&) const = default;
};

// A report variable: a name and its value text. In expressions <NAME>
// gives the value (a number when it reads as one). The list runner reads
// the detail-query variables SQLD, SQLD2, MFIELD and DFIELD from here.
struct ReportVariable
{
    QString name;
    QString value;
    bool operator==(const ReportVariable&) const = default;
};

struct ReportDesign
{
    QString name; // the design's file name, for messages ("Liste.FR3")
    QString scriptLanguage = QStringLiteral("PascalScript");
    QString script; // the design's script text (kept, run by the runner)
    QList<ReportVariable> variables;
    QList<ReportPage> pages;

    // Lookups by exact name (names are case-sensitive, as in the designer).
    ReportPage* findPage(const QString& name);
    ReportBand* findBand(const QString& name);
    const ReportBand* findBand(const QString& name) const;
    ReportObject* findObject(const QString& name);
    const ReportObject* findObject(const QString& name) const;
    // The band holding the named object, or null.
    ReportBand* bandOfObject(const QString& objectName);

    bool hasVariable(const QString& name) const;
    QString variable(const QString& name) const;
    void setVariable(const QString& name, const QString& value); // adds when missing

    // Removes the named band with its objects; false when there is none.
    bool removeBand(const QString& name);
    // Removes the named object; false when there is none.
    bool removeObject(const QString& name);

    // A name not yet used by a band or object: prefix + the smallest
    // free number from 1 ("Memo" -> "Memo5").
    QString uniqueName(const QString& prefix) const;

    bool operator==(const ReportDesign&) const = default;
};

// The names of the data sources a design may bind its bands and
// expressions to: "frDB", "frDB2" ... "frDB6". The list runner's detail
// queries qFRD and QFRD2 are bound to frDB2 and frDB3, and a design may
// name them either way.
QStringList ReportDataSourceNames();

// Reads a design file. Throws KjxError with a text naming the file and,
// where it applies, the object and line: a missing or unreadable file, XML
// that is not well-formed, an element or band kind the format does not
// know, a duplicate name, a number that does not read.
ReportDesign LoadDesign(const QString& path);
// The same from bytes; `designName` names the design in messages.
ReportDesign ParseDesign(const QByteArray& xml, const QString& designName);

// Writes the design (creating the folder); throws KjxError naming the
// path when it cannot be written. The file is replaced atomically.
void SaveDesign(const ReportDesign& design, const QString& path);
QByteArray SerializeDesign(const ReportDesign& design);

// Text names of the enums as they appear in the files ("MasterData",
// "Memo", "Right", "Landscape"); the parse functions return false for a
// name they do not know.
QString ReportBandKindName(ReportBandKind kind);
bool ParseReportBandKind(const QString& name, ReportBandKind* kind);
