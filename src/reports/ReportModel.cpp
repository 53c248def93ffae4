/*
 * Reads and writes report designs as XML with a KjxReport root element, and provides name-based
 * lookups and edits on the in-memory model. DesignReader pulls the stream from the top down
 * (design, then page, then band, then object). It checks every attribute as it reads it and throws
 * KjxError with the design name, the object and the XML line. After the whole document is read,
 * checkNames rejects unnamed bands and objects and any name used twice. SerializeDesign writes the
 * same element and attribute layout, leaving out many attributes that equal their defaults so that
 * reading fills them back in. The page geometry helpers convert millimetres to pixels at 96 per
 * inch.
 */
#include "ReportModel.h"

#include "KjxError.h"
#include "SmallRoutines.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace {

// 96 pixels per inch divided by 25.4 mm per inch is about 3.78 pixels per mm, so a 210 mm width
// becomes about 793.7 pixels.
constexpr double kPixelsPerMm = 96.0 / 25.4;

// Pairs an enum value with its spelling in the design XML. The tables below are searched linearly
// in both directions by nameOf and valueOf.
struct EnumName
{
    int value;
    const char* name;
};

const EnumName kBandKinds[] = {
    {int(ReportBandKind::ReportTitle), "ReportTitle"},
    {int(ReportBandKind::ReportSummary), "ReportSummary"},
    {int(ReportBandKind::PageHeader), "PageHeader"},
    {int(ReportBandKind::PageFooter), "PageFooter"},
    {int(ReportBandKind::Header), "Header"},
    {int(ReportBandKind::MasterData), "MasterData"},
    {int(ReportBandKind::DetailData), "DetailData"},
    {int(ReportBandKind::GroupHeader), "GroupHeader"},
    {int(ReportBandKind::GroupFooter), "GroupFooter"},
    {int(ReportBandKind::Footer), "Footer"},
};
const EnumName kHAligns[] = {{int(ReportHAlign::Left), "Left"},
                             {int(ReportHAlign::Center), "Center"},
                             {int(ReportHAlign::Right), "Right"},
                             {int(ReportHAlign::Justify), "Justify"}};
const EnumName kVAligns[] = {{int(ReportVAlign::Top), "Top"},
                             {int(ReportVAlign::Center), "Center"},
                             {int(ReportVAlign::Bottom), "Bottom"}};
const EnumName kDisplayKinds[] = {{int(ReportDisplayKind::None), "None"},
                                  {int(ReportDisplayKind::Numeric), "Numeric"},
                                  {int(ReportDisplayKind::DateTime), "DateTime"}};
const EnumName kOrientations[] = {{int(ReportOrientation::Portrait), "Portrait"},
                                  {int(ReportOrientation::Landscape), "Landscape"}};

// A value missing from the table yields the name of the table's first entry, so the writer always
// emits a name the reader accepts. For example, an unlisted band kind is written as "ReportTitle".
template <size_t N> QString nameOf(const EnumName (&table)[N], int value)
{
    for (const EnumName& e : table)
        if (e.value == value)
            return QString::fromLatin1(e.name);
    return QString::fromLatin1(table[0].name);
}

// Matching ignores case, so "center", "Center" and "CENTER" all give Center. On no match, *value
// is left untouched and false is returned.
template <size_t N> bool valueOf(const EnumName (&table)[N], const QString& name, int* value)
{
    for (const EnumName& e : table)
        if (name.compare(QLatin1String(e.name), Qt::CaseInsensitive) == 0) {
            *value = e.value;
            return true;
        }
    return false;
}

// Uses up to 10 significant digits without trailing zeros: 12.5 becomes "12.5" and 1/3 becomes
// "0.3333333333". Digits beyond the tenth are lost when the design is saved.
QString number(double v)
{
    return QString::number(v, 'g', 10);
}

// An invalid colour becomes an empty string, and DesignReader::color treats an empty attribute as
// absent and returns its default. Opaque colours are written as #rrggbb; any other alpha gives
// #aarrggbb.
QString colorText(const QColor& c)
{
    if (!c.isValid())
        return {};
    return c.alpha() == 255 ? c.name(QColor::HexRgb) : c.name(QColor::HexArgb);
}

// Reads one design file element by element, naming the design, the object
// and the line in every error.
class DesignReader
{
public:
    DesignReader(const QByteArray& xml, const QString& designName)
        : m_xml(xml), m_design(designName)
    {
    }

    // The root element must be KjxReport. Its direct children may be Script, Variables or Page, in
    // any order and repeated, and any other element aborts the read.
    ReportDesign read()
    {
        ReportDesign d;
        d.name = m_design;
        // This returns false for empty input as well as for malformed input, and both cases report
        // "is not a report design".
        if (!m_xml.readNextStartElement())
            fail({}, QStringLiteral("is not a report design (%1)").arg(xmlError()));
        if (m_xml.name() != QLatin1String("KjxReport"))
            fail({}, QStringLiteral("is not a report design (root element <%1>)")
                         .arg(m_xml.name().toString()));
        const auto a = m_xml.attributes();
        if (a.hasAttribute(QLatin1String("scriptLanguage")))
            d.scriptLanguage = a.value(QLatin1String("scriptLanguage")).toString();
        // The loop ends at the root's end tag or at a stream error. The error case is told apart
        // only by the hasError check after the loop.
        while (m_xml.readNextStartElement()) {
            const auto n = m_xml.name();
            if (n == QLatin1String("Script"))
                d.script = readText();
            else if (n == QLatin1String("Variables"))
                readVariables(d);
            else if (n == QLatin1String("Page"))
                d.pages.append(readPage());
            else
                unknown({});
        }
        if (m_xml.hasError())
            fail({}, QStringLiteral("is not well-formed XML: %1").arg(xmlError()));
        // Names are checked only after the whole document is read, so a duplicate on a later page
        // is still caught, but the message then carries no line number.
        checkNames(d);
        return d;
    }

private:
    [[noreturn]] void fail(const QString& object, const QString& what)
    {
        QString text = QStringLiteral("Report design %1").arg(m_design);
        if (!object.isEmpty())
            text += QStringLiteral(", object %1").arg(object);
        text += QStringLiteral(": ") + what;
        if (m_xml.lineNumber() > 0)
            text += QStringLiteral(" (line %1)").arg(m_xml.lineNumber());
        throw KjxError(text);
    }

    // QXmlStreamReader leaves errorString empty when input simply ends with no error, as with an
    // empty file, so the message then says "empty".
    QString xmlError() const
    {
        return m_xml.errorString().isEmpty() ? QStringLiteral("empty") : m_xml.errorString();
    }

    // A stream error is reported before the element name so that a broken document is not blamed
    // on whatever element name the reader last saw.
    [[noreturn]] void unknown(const QString& object)
    {
        if (m_xml.hasError())
            fail(object, QStringLiteral("is not well-formed XML: %1").arg(xmlError()));
        fail(object, QStringLiteral("unknown element <%1>").arg(m_xml.name().toString()));
    }

    // ErrorOnUnexpectedElement makes a child element inside a text element a stream error, which
    // is then turned into a failure here.
    QString readText()
    {
        const QString t = m_xml.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement);
        if (m_xml.hasError())
            fail({}, QStringLiteral("is not well-formed XML: %1").arg(xmlError()));
        return t;
    }

    // A missing attribute gives def, but an attribute that is present and empty gives the empty
    // string.
    QString attr(const char* name, const QString& def = {}) const
    {
        const auto a = m_xml.attributes();
        const QLatin1String key(name);
        return a.hasAttribute(key) ? a.value(key).toString() : def;
    }

    double num(const QString& object, const char* name, double def)
    {
        const QString t = attr(name);
        if (t.isEmpty())
            return def;
        bool ok = false;
        const double v = t.toDouble(&ok);
        if (!ok || !qIsFinite(v))
            fail(object, QStringLiteral("%1=\"%2\" is not a number").arg(QLatin1String(name), t));
        return v;
    }

    // The text is trimmed and lower-cased, so " TRUE " is accepted; anything other than 1, 0, true
    // or false, such as "yes", fails.
    bool flag(const QString& object, const char* name, bool def)
    {
        const QString t = attr(name).trimmed().toLower();
        if (t.isEmpty())
            return def;
        if (t == QLatin1String("1") || t == QLatin1String("true"))
            return true;
        if (t == QLatin1String("0") || t == QLatin1String("false"))
            return false;
        fail(object, QStringLiteral("%1=\"%2\" is not 0 or 1").arg(QLatin1String(name), t));
    }

    // "none" in any case gives an invalid QColor, which is different from leaving the attribute
    // out (def). Any other text goes through QColor's own parser, so "#f00" and "red" are both
    // accepted.
    QColor color(const QString& object, const char* name, const QColor& def)
    {
        const QString t = attr(name).trimmed();
        if (t.isEmpty())
            return def;
        if (t.compare(QLatin1String("none"), Qt::CaseInsensitive) == 0)
            return {};
        QColor c(t);
        if (!c.isValid())
            fail(object, QStringLiteral("%1=\"%2\" is not a colour").arg(QLatin1String(name), t));
        return c;
    }

    // An empty attribute keeps def; a non-empty name missing from the table fails instead of
    // falling back.
    template <size_t N>
    int enumAttr(const QString& object, const char* name, const EnumName (&table)[N], int def)
    {
        const QString t = attr(name).trimmed();
        if (t.isEmpty())
            return def;
        int v = def;
        if (!valueOf(table, t, &v))
            fail(object, QStringLiteral("%1=\"%2\" is not known").arg(QLatin1String(name), t));
        return v;
    }

    // Each Variable child needs a name that is not blank and is appended as it comes, so two
    // variables with the same name are both kept. Their child content is skipped.
    void readVariables(ReportDesign& d)
    {
        while (m_xml.readNextStartElement()) {
            if (m_xml.name() != QLatin1String("Variable"))
                unknown(QStringLiteral("Variables"));
            ReportVariable v;
            v.name = attr("name");
            v.value = attr("value");
            if (v.name.trimmed().isEmpty())
                fail(QStringLiteral("Variables"), QStringLiteral("a variable has no name"));
            m_xml.skipCurrentElement();
            d.variables.append(v);
        }
    }

    // The page name keeps ReportPage's default when the attribute is absent. Orientation is read
    // before the margins are checked, because printableWidthPx and printableHeightPx depend on it.
    ReportPage readPage()
    {
        ReportPage p;
        p.name = attr("name", p.name);
        const QString o = p.name;
        p.orientation =
            ReportOrientation(enumAttr(o, "orientation", kOrientations, int(p.orientation)));
        p.paperWidth = num(o, "paperWidth", p.paperWidth);
        p.paperHeight = num(o, "paperHeight", p.paperHeight);
        p.leftMargin = num(o, "leftMargin", p.leftMargin);
        p.topMargin = num(o, "topMargin", p.topMargin);
        p.rightMargin = num(o, "rightMargin", p.rightMargin);
        p.bottomMargin = num(o, "bottomMargin", p.bottomMargin);
        // The paper size must be above 0 and at most 5000 mm on each side.
        if (p.paperWidth <= 0 || p.paperHeight <= 0 || p.paperWidth > 5000 || p.paperHeight > 5000)
            fail(o, QStringLiteral("the paper size is not usable"));
        // For example, 210 mm paper with left and right margins of 105 mm each leaves 0 printable
        // pixels and fails.
        if (p.printableWidthPx() <= 0 || p.printableHeightPx() <= 0)
            fail(o, QStringLiteral("the margins leave no room on the paper"));
        while (m_xml.readNextStartElement()) {
            if (m_xml.name() != QLatin1String("Band"))
                unknown(o);
            p.bands.append(readBand());
        }
        return p;
    }

    // The kind attribute is required: a missing one reads as the empty string, which
    // ParseReportBandKind rejects. A band without a name still gets a label for error messages
    // here and is rejected later by checkNames.
    ReportBand readBand()
    {
        ReportBand b;
        b.name = attr("name");
        const QString o = b.name.isEmpty() ? QStringLiteral("(band without name)") : b.name;
        const QString kind = attr("kind");
        if (!ParseReportBandKind(kind, &b.kind))
            fail(o, QStringLiteral("unknown band kind \"%1\"").arg(kind));
        b.height = num(o, "height", b.height);
        if (b.height < 0 || b.height > 20000)
            fail(o, QStringLiteral("the height is not usable"));
        b.dataSource = attr("dataSource");
        // rowCount is read as a double, so a value such as 2.7 passes the range check and is
        // truncated to 2 below; columns, by contrast, must be a whole number.
        const double rows = num(o, "rowCount", b.rowCount);
        // A band without data prints its rows at once; a count in the
        // millions is a typing error, not a report.
        if (rows < 0 || rows > 100000)
            fail(o, QStringLiteral("rowCount=\"%1\" is not usable").arg(rows));
        b.rowCount = int(rows);
        b.condition = attr("condition");
        b.startNewPage = flag(o, "startNewPage", b.startNewPage);
        b.printOnFirstPage = flag(o, "printOnFirstPage", b.printOnFirstPage);
        b.printOnLastPage = flag(o, "printOnLastPage", b.printOnLastPage);
        b.stretch = flag(o, "stretch", b.stretch);
        const double columns = num(o, "columns", b.columns);
        // Requires a whole number from 1 to 100, so "2.5" or "0" fails.
        if (columns < 1 || columns > 100 || columns != int(columns))
            fail(o, QStringLiteral("columns=\"%1\" is not usable").arg(columns));
        b.columns = int(columns);
        b.columnWidth = num(o, "columnWidth", b.columnWidth);
        b.columnGap = num(o, "columnGap", b.columnGap);
        // columnGap may be negative, down to −20000; columnWidth may not.
        if (b.columnWidth < 0 || b.columnWidth > 20000 || qAbs(b.columnGap) > 20000)
            fail(o, QStringLiteral("the column width or gap is not usable"));
        // Only Memo, Picture and Line children are allowed. The kind is set first because
        // readObject picks its attributes by kind.
        while (m_xml.readNextStartElement()) {
            const auto n = m_xml.name();
            ReportObject obj;
            if (n == QLatin1String("Memo"))
                obj.kind = ReportObjectKind::Memo;
            else if (n == QLatin1String("Picture"))
                obj.kind = ReportObjectKind::Picture;
            else if (n == QLatin1String("Line"))
                obj.kind = ReportObjectKind::Line;
            else
                unknown(o);
            readObject(obj);
            b.objects.append(obj);
        }
        return b;
    }

    // All object kinds share position and size within ±20000, and a negative width or height
    // passes this check. Each kind then reads its own attributes and children; a Line allows no
    // children at all.
    void readObject(ReportObject& obj)
    {
        obj.name = attr("name");
        const QString o = obj.name.isEmpty() ? QStringLiteral("(object without name)") : obj.name;
        obj.left = num(o, "left", obj.left);
        obj.top = num(o, "top", obj.top);
        obj.width = num(o, "width", obj.width);
        obj.height = num(o, "height", obj.height);
        if (qAbs(obj.left) > 20000 || qAbs(obj.top) > 20000 || qAbs(obj.width) > 20000 ||
            qAbs(obj.height) > 20000)
            fail(o, QStringLiteral("the position or size is not usable"));
        obj.visible = flag(o, "visible", obj.visible);
        switch (obj.kind) {
        case ReportObjectKind::Memo:
            obj.style = attr("style");
            obj.hAlign = ReportHAlign(enumAttr(o, "hAlign", kHAligns, int(obj.hAlign)));
            obj.vAlign = ReportVAlign(enumAttr(o, "vAlign", kVAligns, int(obj.vAlign)));
            obj.wordWrap = flag(o, "wordWrap", obj.wordWrap);
            obj.autoHeight = flag(o, "autoHeight", obj.autoHeight);
            obj.fill = color(o, "fill", obj.fill);
            obj.displayFormat.kind = ReportDisplayKind(
                enumAttr(o, "displayKind", kDisplayKinds, int(obj.displayFormat.kind)));
            obj.displayFormat.format = attr("displayFormat");
            // Memo children may come in any order, and a repeated child overwrites what the
            // earlier one set.
            while (m_xml.readNextStartElement()) {
                const auto n = m_xml.name();
                if (n == QLatin1String("Text")) {
                    obj.text = readText();
                } else if (n == QLatin1String("Font")) {
                    obj.font.family = attr("family", obj.font.family);
                    obj.font.size = num(o, "size", obj.font.size);
                    if (obj.font.size <= 0 || obj.font.size > 500)
                        fail(o, QStringLiteral("the font size is not usable"));
                    // When a Font element is present, bold, italic and underline fall back to
                    // false rather than the object's prior values, while family, size and colour
                    // keep their prior values.
                    obj.font.bold = flag(o, "bold", false);
                    obj.font.italic = flag(o, "italic", false);
                    obj.font.underline = flag(o, "underline", false);
                    obj.font.color = color(o, "color", obj.font.color);
                    m_xml.skipCurrentElement();
                } else if (n == QLatin1String("Frame")) {
                    // As with Font, frame sides that are not mentioned become false once a Frame
                    // element is present.
                    obj.frame.left = flag(o, "left", false);
                    obj.frame.top = flag(o, "top", false);
                    obj.frame.right = flag(o, "right", false);
                    obj.frame.bottom = flag(o, "bottom", false);
                    obj.frame.width = num(o, "width", obj.frame.width);
                    obj.frame.color = color(o, "color", obj.frame.color);
                    m_xml.skipCurrentElement();
                } else if (n == QLatin1String("Highlight")) {
                    obj.highlight.condition = attr("condition");
                    // A highlight colour that is left out stays invalid, meaning that part of the
                    // look is not changed.
                    obj.highlight.fillColor = color(o, "fill", {});
                    obj.highlight.fontColor = color(o, "fontColor", {});
                    obj.highlight.bold = flag(o, "bold", false);
                    m_xml.skipCurrentElement();
                } else {
                    unknown(o);
                }
            }
            break;
        case ReportObjectKind::Picture:
            obj.pictureFile = attr("file");
            obj.keepAspectRatio = flag(o, "keepAspectRatio", obj.keepAspectRatio);
            // Only Data children are allowed; each one is decoded in turn, and the last one wins.
            while (m_xml.readNextStartElement()) {
                if (m_xml.name() != QLatin1String("Data"))
                    unknown(o);
                // Whitespace around the base64 text is trimmed before decoding.
                const QByteArray b64 = readText().toLatin1();
                const auto decoded = QByteArray::fromBase64Encoding(b64.trimmed());
                if (!decoded)
                    fail(o, QStringLiteral("the picture data is not base64"));
                obj.pictureData = *decoded;
            }
            break;
        case ReportObjectKind::Line:
            obj.lineWidth = num(o, "lineWidth", obj.lineWidth);
            obj.lineColor = color(o, "color", obj.lineColor);
            while (m_xml.readNextStartElement())
                unknown(o);
            break;
        }
    }

    // Every band and object must have a name. Band and object names share one set, so a band and
    // an object cannot have the same name either. Page and variable names are not checked.
    // KjxError is thrown directly because the stream's line number no longer points at the
    // offending element.
    void checkNames(const ReportDesign& d)
    {
        QSet<QString> seen;
        auto check = [&](const QString& name) {
            if (name.isEmpty())
                return;
            if (seen.contains(name))
                throw KjxError(QStringLiteral("Report design %1, object %2: the name is used twice")
                                   .arg(m_design, name));
            seen.insert(name);
        };
        for (const ReportPage& p : d.pages)
            for (const ReportBand& b : p.bands) {
                if (b.name.isEmpty())
                    throw KjxError(QStringLiteral("Report design %1: a band on %2 has no name")
                                       .arg(m_design, p.name));
                check(b.name);
                for (const ReportObject& o : b.objects) {
                    if (o.name.isEmpty())
                        throw KjxError(
                            QStringLiteral("Report design %1: an object on band %2 has no name")
                                .arg(m_design, b.name));
                    check(o.name);
                }
            }
    }

    QXmlStreamReader m_xml;
    QString m_design;
};

} // namespace

double ReportPage::pageWidthPx() const
{
    const double w = orientation == ReportOrientation::Portrait ? paperWidth : paperHeight;
    return w * kPixelsPerMm;
}

double ReportPage::pageHeightPx() const
{
    const double h = orientation == ReportOrientation::Portrait ? paperHeight : paperWidth;
    return h * kPixelsPerMm;
}

// The margins are not swapped by orientation: left and right are always taken from the width on
// screen.
double ReportPage::printableWidthPx() const
{
    return pageWidthPx() - (leftMargin + rightMargin) * kPixelsPerMm;
}

double ReportPage::printableHeightPx() const
{
    return pageHeightPx() - (topMargin + bottomMargin) * kPixelsPerMm;
}

ReportBand* ReportPage::findBand(const QString& name)
{
    for (ReportBand& b : bands)
        if (b.name == name)
            return &b;
    return nullptr;
}

// The const overload shares the non-const search; that search only reads the bands.
const ReportBand* ReportPage::findBand(const QString& name) const
{
    return const_cast<ReportPage*>(this)->findBand(name);
}

ReportPage* ReportDesign::findPage(const QString& name)
{
    for (ReportPage& p : pages)
        if (p.name == name)
            return &p;
    return nullptr;
}

// Pages are searched in order, and the first band with that name wins.
ReportBand* ReportDesign::findBand(const QString& name)
{
    for (ReportPage& p : pages)
        if (ReportBand* b = p.findBand(name))
            return b;
    return nullptr;
}

const ReportBand* ReportDesign::findBand(const QString& name) const
{
    return const_cast<ReportDesign*>(this)->findBand(name);
}

ReportObject* ReportDesign::findObject(const QString& name)
{
    for (ReportPage& p : pages)
        for (ReportBand& b : p.bands)
            for (ReportObject& o : b.objects)
                if (o.name == name)
                    return &o;
    return nullptr;
}

const ReportObject* ReportDesign::findObject(const QString& name) const
{
    return const_cast<ReportDesign*>(this)->findObject(name);
}

// Returns the band holding the first object with that name, or nullptr when there is none.
ReportBand* ReportDesign::bandOfObject(const QString& objectName)
{
    for (ReportPage& p : pages)
        for (ReportBand& b : p.bands)
            for (const ReportObject& o : b.objects)
                if (o.name == objectName)
                    return &b;
    return nullptr;
}

bool ReportDesign::hasVariable(const QString& name) const
{
    for (const ReportVariable& v : variables)
        if (v.name == name)
            return true;
    return false;
}

// The first variable with that name wins. An unknown name gives an empty string, which looks the
// same as a variable set to empty; use hasVariable to tell them apart.
QString ReportDesign::variable(const QString& name) const
{
    for (const ReportVariable& v : variables)
        if (v.name == name)
            return v.value;
    return {};
}

// Updates the first variable with that name, or appends a new one when there is none.
void ReportDesign::setVariable(const QString& name, const QString& value)
{
    for (ReportVariable& v : variables)
        if (v.name == name) {
            v.value = value;
            return;
        }
    variables.append({name, value});
}

// Removes only the first band found with that name and reports whether one was found.
bool ReportDesign::removeBand(const QString& name)
{
    for (ReportPage& p : pages)
        for (qsizetype i = 0; i < p.bands.size(); ++i)
            if (p.bands[i].name == name) {
                p.bands.removeAt(i);
                return true;
            }
    return false;
}

bool ReportDesign::removeObject(const QString& name)
{
    for (ReportPage& p : pages)
        for (ReportBand& b : p.bands)
            for (qsizetype i = 0; i < b.objects.size(); ++i)
                if (b.objects[i].name == name) {
                    b.objects.removeAt(i);
                    return true;
                }
    return false;
}

// Tries prefix1, prefix2 and so on until neither a band nor an object has the name; "Memo" with
// Memo1 and Memo2 already taken gives "Memo3". The loop ends because a design has a finite number
// of names.
QString ReportDesign::uniqueName(const QString& prefix) const
{
    for (int n = 1;; ++n) {
        const QString candidate = prefix + QString::number(n);
        if (!findBand(candidate) && !findObject(candidate))
            return candidate;
    }
}

QStringList ReportDataSourceNames()
{
    return {QStringLiteral("frDB"),  QStringLiteral("frDB2"), QStringLiteral("frDB3"),
            QStringLiteral("frDB4"), QStringLiteral("frDB5"), QStringLiteral("frDB6")};
}

QString ReportBandKindName(ReportBandKind kind)
{
    return nameOf(kBandKinds, int(kind));
}

// The name is trimmed and matched without regard to case; on failure *kind is left untouched.
bool ParseReportBandKind(const QString& name, ReportBandKind* kind)
{
    int v = 0;
    if (!valueOf(kBandKinds, name.trimmed(), &v))
        return false;
    *kind = ReportBandKind(v);
    return true;
}

ReportDesign ParseDesign(const QByteArray& xml, const QString& designName)
{
    return DesignReader(xml, designName).read();
}

// Only the file name, without its folder, names the design in messages. Existence is tested first
// so a missing file gets a different message from an unreadable one.
ReportDesign LoadDesign(const QString& path)
{
    const QString name = QFileInfo(path).fileName();
    QFile f(path);
    if (!f.exists())
        throw KjxError(QStringLiteral("Report design %1 does not exist (%2)").arg(name, path));
    if (!f.open(QIODevice::ReadOnly))
        throw KjxError(
            QStringLiteral("Report design %1 cannot be read: %2").arg(name, f.errorString()));
    return ParseDesign(f.readAll(), name);
}

// Writes the layout DesignReader expects. Attributes are always written where the reader's
// fallback would not give back the same value; optional ones are left out when they match the
// defaults.
QByteArray SerializeDesign(const ReportDesign& d)
{
    QByteArray out;
    QXmlStreamWriter w(&out);
    w.setAutoFormatting(true);
    w.setAutoFormattingIndent(1);
    w.writeStartDocument();
    w.writeStartElement(QStringLiteral("KjxReport"));
    w.writeAttribute(QStringLiteral("version"), QStringLiteral("1"));
    // scriptLanguage is always written, even when empty; the reader then stores that empty string.
    w.writeAttribute(QStringLiteral("scriptLanguage"), d.scriptLanguage);
    if (!d.script.isEmpty())
        w.writeTextElement(QStringLiteral("Script"), d.script);
    if (!d.variables.isEmpty()) {
        w.writeStartElement(QStringLiteral("Variables"));
        for (const ReportVariable& v : d.variables) {
            w.writeEmptyElement(QStringLiteral("Variable"));
            w.writeAttribute(QStringLiteral("name"), v.name);
            w.writeAttribute(QStringLiteral("value"), v.value);
        }
        w.writeEndElement();
    }
    // These default-constructed instances are the reference for the "differs from default" tests
    // below.
    const ReportObject memoDefaults;
    const ReportBand bandDefaults;
    for (const ReportPage& p : d.pages) {
        w.writeStartElement(QStringLiteral("Page"));
        w.writeAttribute(QStringLiteral("name"), p.name);
        w.writeAttribute(QStringLiteral("orientation"), nameOf(kOrientations, int(p.orientation)));
        w.writeAttribute(QStringLiteral("paperWidth"), number(p.paperWidth));
        w.writeAttribute(QStringLiteral("paperHeight"), number(p.paperHeight));
        w.writeAttribute(QStringLiteral("leftMargin"), number(p.leftMargin));
        w.writeAttribute(QStringLiteral("topMargin"), number(p.topMargin));
        w.writeAttribute(QStringLiteral("rightMargin"), number(p.rightMargin));
        w.writeAttribute(QStringLiteral("bottomMargin"), number(p.bottomMargin));
        for (const ReportBand& b : p.bands) {
            w.writeStartElement(QStringLiteral("Band"));
            w.writeAttribute(QStringLiteral("kind"), ReportBandKindName(b.kind));
            w.writeAttribute(QStringLiteral("name"), b.name);
            w.writeAttribute(QStringLiteral("height"), number(b.height));
            if (!b.dataSource.isEmpty())
                w.writeAttribute(QStringLiteral("dataSource"), b.dataSource);
            // rowCount, columns, columnWidth and columnGap are written only when they differ from
            // a fresh ReportBand, and on reading an absent one takes that same default.
            if (b.rowCount != bandDefaults.rowCount)
                w.writeAttribute(QStringLiteral("rowCount"), QString::number(b.rowCount));
            if (!b.condition.isEmpty())
                w.writeAttribute(QStringLiteral("condition"), b.condition);
            // startNewPage and stretch are written only when true, and the two print flags only
            // when false. On reading, a flag that is absent takes the ReportBand default.
            if (b.startNewPage)
                w.writeAttribute(QStringLiteral("startNewPage"), QStringLiteral("1"));
            if (!b.printOnFirstPage)
                w.writeAttribute(QStringLiteral("printOnFirstPage"), QStringLiteral("0"));
            if (!b.printOnLastPage)
                w.writeAttribute(QStringLiteral("printOnLastPage"), QStringLiteral("0"));
            if (b.stretch)
                w.writeAttribute(QStringLiteral("stretch"), QStringLiteral("1"));
            if (b.columns != bandDefaults.columns)
                w.writeAttribute(QStringLiteral("columns"), QString::number(b.columns));
            if (b.columnWidth != bandDefaults.columnWidth)
                w.writeAttribute(QStringLiteral("columnWidth"), number(b.columnWidth));
            if (b.columnGap != bandDefaults.columnGap)
                w.writeAttribute(QStringLiteral("columnGap"), number(b.columnGap));
            for (const ReportObject& o : b.objects) {
                // Any kind other than Memo or Picture is written as Line.
                const char* tag = o.kind == ReportObjectKind::Memo      ? "Memo"
                                  : o.kind == ReportObjectKind::Picture ? "Picture"
                                                                        : "Line";
                w.writeStartElement(QString::fromLatin1(tag));
                w.writeAttribute(QStringLiteral("name"), o.name);
                w.writeAttribute(QStringLiteral("left"), number(o.left));
                w.writeAttribute(QStringLiteral("top"), number(o.top));
                w.writeAttribute(QStringLiteral("width"), number(o.width));
                w.writeAttribute(QStringLiteral("height"), number(o.height));
                if (!o.visible)
                    w.writeAttribute(QStringLiteral("visible"), QStringLiteral("0"));
                if (o.kind == ReportObjectKind::Memo) {
                    if (!o.style.isEmpty())
                        w.writeAttribute(QStringLiteral("style"), o.style);
                    // The alignments are always written by name, so the reader does not depend on
                    // its own defaults for them.
                    w.writeAttribute(QStringLiteral("hAlign"), nameOf(kHAligns, int(o.hAlign)));
                    w.writeAttribute(QStringLiteral("vAlign"), nameOf(kVAligns, int(o.vAlign)));
                    w.writeAttribute(QStringLiteral("wordWrap"),
                                     o.wordWrap ? QStringLiteral("1") : QStringLiteral("0"));
                    if (o.autoHeight)
                        w.writeAttribute(QStringLiteral("autoHeight"), QStringLiteral("1"));
                    if (o.fill.isValid())
                        w.writeAttribute(QStringLiteral("fill"), colorText(o.fill));
                    // displayFormat is written whenever either the kind or the format is set, so a
                    // format string with kind None still survives a round trip.
                    if (o.displayFormat.kind != ReportDisplayKind::None ||
                        !o.displayFormat.format.isEmpty()) {
                        w.writeAttribute(QStringLiteral("displayKind"),
                                         nameOf(kDisplayKinds, int(o.displayFormat.kind)));
                        w.writeAttribute(QStringLiteral("displayFormat"), o.displayFormat.format);
                    }
                    // The Text element is always written, even when empty, and readText reads it
                    // back as empty text.
                    w.writeTextElement(QStringLiteral("Text"), o.text);
                    // Font is an empty element with attributes. bold, italic and underline appear
                    // only when set, which matches the reader's false default for them.
                    w.writeEmptyElement(QStringLiteral("Font"));
                    w.writeAttribute(QStringLiteral("family"), o.font.family);
                    w.writeAttribute(QStringLiteral("size"), number(o.font.size));
                    if (o.font.bold)
                        w.writeAttribute(QStringLiteral("bold"), QStringLiteral("1"));
                    if (o.font.italic)
                        w.writeAttribute(QStringLiteral("italic"), QStringLiteral("1"));
                    if (o.font.underline)
                        w.writeAttribute(QStringLiteral("underline"), QStringLiteral("1"));
                    w.writeAttribute(QStringLiteral("color"), colorText(o.font.color));
                    // The Frame element is written only when it differs from a default
                    // ReportObject's frame; with no Frame element the reader keeps that default.
                    if (o.frame != memoDefaults.frame) {
                        w.writeEmptyElement(QStringLiteral("Frame"));
                        w.writeAttribute(QStringLiteral("left"),
                                         QString::number(int(o.frame.left)));
                        w.writeAttribute(QStringLiteral("top"), QString::number(int(o.frame.top)));
                        w.writeAttribute(QStringLiteral("right"),
                                         QString::number(int(o.frame.right)));
                        w.writeAttribute(QStringLiteral("bottom"),
                                         QString::number(int(o.frame.bottom)));
                        w.writeAttribute(QStringLiteral("width"), number(o.frame.width));
                        w.writeAttribute(QStringLiteral("color"), colorText(o.frame.color));
                    }
                    // The Highlight element is written only when active() reports it in use.
                    // Colours that are not set are left out so they read back as invalid.
                    if (o.highlight.active()) {
                        w.writeEmptyElement(QStringLiteral("Highlight"));
                        w.writeAttribute(QStringLiteral("condition"), o.highlight.condition);
                        if (o.highlight.fillColor.isValid())
                            w.writeAttribute(QStringLiteral("fill"),
                                             colorText(o.highlight.fillColor));
                        if (o.highlight.fontColor.isValid())
                            w.writeAttribute(QStringLiteral("fontColor"),
                                             colorText(o.highlight.fontColor));
                        if (o.highlight.bold)
                            w.writeAttribute(QStringLiteral("bold"), QStringLiteral("1"));
                    }
                } else if (o.kind == ReportObjectKind::Picture) {
                    if (!o.pictureFile.isEmpty())
                        w.writeAttribute(QStringLiteral("file"), o.pictureFile);
                    w.writeAttribute(QStringLiteral("keepAspectRatio"),
                                     o.keepAspectRatio ? QStringLiteral("1") : QStringLiteral("0"));
                    // The picture bytes go into a Data element as base64, which readObject decodes
                    // back into pictureData.
                    if (!o.pictureData.isEmpty())
                        w.writeTextElement(QStringLiteral("Data"),
                                           QString::fromLatin1(o.pictureData.toBase64()));
                } else {
                    w.writeAttribute(QStringLiteral("lineWidth"), number(o.lineWidth));
                    w.writeAttribute(QStringLiteral("color"), colorText(o.lineColor));
                }
                w.writeEndElement();
            }
            w.writeEndElement();
        }
        w.writeEndElement();
    }
    w.writeEndElement();
    w.writeEndDocument();
    return out;
}

// WriteWholeFile does the writing; when it fails, its error text is raised as KjxError with only
// the file name of the path.
void SaveDesign(const ReportDesign& design, const QString& path)
{
    QString error;
    if (!WriteWholeFile(path, SerializeDesign(design), &error))
        throw KjxError(QStringLiteral("Report design %1 cannot be written: %2")
                           .arg(QFileInfo(path).fileName(), error));
}
