/*
 * Turns a report design and its data sets into a PreparedReport: pages of objects with page
 * coordinates, shared styles and loaded pictures. PrepareReport runs a one-shot Preparer. It first
 * compiles every design page: it parses memo texts, highlight and group conditions, interns
 * styles, loads pictures and groups bands into chains around each master data band. It then lays
 * each design page out by running its chains row by row, flowing bands down the page and breaking
 * to a new page when one does not fit. The Preparer is also the ReportEvalContext that expressions
 * call back into, so field, variable and aggregate values come from its current-row table, line
 * counter and accumulators at the moment a band is evaluated. The total page count is written into
 * texts only after the last page is made.
 */
#include "ReportLayout.h"

#include "KjxError.h"
#include "ProgramFolder.h"
#include "ReportExpression.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <QImageReader>
#include <QSet>

// Returns the first object on the page whose name matches exactly (case-sensitive), or nullptr
// when none does.
const PreparedObject* PreparedPage::find(const QString& name) const
{
    for (const PreparedObject& o : objects)
        if (o.name == name)
            return &o;
    return nullptr;
}

// Like find, but collects every object with that name in page order; the list is empty when none
// matches.
QList<const PreparedObject*> PreparedPage::findAll(const QString& name) const
{
    QList<const PreparedObject*> out;
    for (const PreparedObject& o : objects)
        if (o.name == name)
            out.append(&o);
    return out;
}

namespace {

// 96 pixels per inch over 25.4 mm per inch, about 3.78 px per mm; a 10 mm margin becomes about
// 37.8 px.
constexpr double kPxPerMm = 96.0 / 25.4;
// Stands for the page count in texts until the last page is made.
const QString kTotalPagesMark = QStringLiteral("\x01TotalPages#\x01");

// Thrown by progressTick when the cancel flag is set and caught only in run, so it unwinds out of
// any chain or band being laid out.
struct Cancelled
{
};

// A design object compiled once: memo text and highlight condition parsed, plus indexes into the
// prepared report's style and picture lists, where -1 means none.
struct CompiledObject
{
    const ReportObject* src = nullptr;
    ReportMemoText text;
    // Stays null unless the object is a memo with an active highlight; evaluateBand checks isNull
    // before evaluating it.
    ReportExpression highlight;
    int style = -1;
    int highlightStyle = -1;
    int picture = -1;
};

// A design band with its compiled objects; shownAggregates holds the aggregate ids parsed out of
// its memo texts.
struct CompiledBand
{
    const ReportBand* src = nullptr;
    QList<CompiledObject> objects;
    QList<int> shownAggregates; // reset after the band prints
    // Set only for GroupHeader bands; its value, formatted as text, is the group key that runChain
    // compares from one row to the next.
    ReportExpression groupCondition;
};

// A master data band with the bands printed around its rows.
struct Chain
{
    // Entries are indexes into m_bands; -1 or an empty list means the chain has no band of that
    // kind.
    int header = -1;
    QList<int> groupHeaders; // outermost first
    // Every chain kept in m_chains has a master; buildChains fails on, or drops, any chain that
    // has none.
    int master = -1;
    QList<int> details;
    QList<int> groupFooters; // innermost first
    int footer = -1;
};

// Running totals of one aggregate since its last reset; min and max mean something only once count
// is above zero, because feed seeds both from the first value.
struct Accumulator
{
    double sum = 0;
    qint64 count = 0;
    double min = 0;
    double max = 0;
};

// Holds all state for one preparation; run moves m_out out, so one instance serves a single run.
class Preparer : public ReportEvalContext
{
public:
    // Option variables override design variables of the same name, compared case-insensitively;
    // every duplicate is updated, and names the design lacks are appended. Plain data sets start
    // on row 0, and detail sets start on -1, meaning "no current row".
    Preparer(const ReportDesign& design, const ReportData& data, const PrepareOptions& options)
        : m_design(design), m_data(data), m_options(options), m_measure(8, 8, QImage::Format_ARGB32)
    {
        m_out.designName = design.name;
        m_now = options.now.isValid() ? options.now : QDateTime::currentDateTime();
        m_variables = design.variables;
        for (const ReportVariable& v : options.variables) {
            bool found = false;
            for (ReportVariable& own : m_variables)
                if (own.name.compare(v.name, Qt::CaseInsensitive) == 0) {
                    own.value = v.value;
                    found = true;
                }
            if (!found)
                m_variables.append(v);
        }
        m_rows.resize(data.sets.size());
        for (int i = 0; i < data.sets.size(); ++i)
            m_rows[i] = data.sets[i].isDetail() ? -1 : 0;
    }

    // All pages are compiled before any is laid out, so design errors surface before the first
    // page is produced. m_rowsTotal counts only the rows of non-detail masters, so detail rows can
    // push progress past it.
    PreparedReport run()
    {
        for (const ReportPage& page : m_design.pages)
            compilePage(page);
        for (const Chain& c : m_chains)
            if (const ReportDataSet* s = setOf(m_bands[c.master]))
                if (!s->isDetail())
                    m_rowsTotal += s->rows.size();
        try {
            // Offset of this page's bands in m_bands; it matches the order in which compilePage
            // appended them.
            int bandBase = 0;
            for (const ReportPage& page : m_design.pages) {
                preparePage(page, bandBase);
                bandBase += int(page.bands.size());
            }
        } catch (const Cancelled&) {
            // The open page is closed as the last page, so a cancelled report still ends with page
            // footers.
            m_out.cancelled = true;
            if (m_pageOpen)
                finishPage(true);
        }
        // The page count is known only now; with 12 pages, each placeholder in the text becomes
        // "12".
        if (m_usesTotalPages) {
            const QString total = QString::number(m_out.pages.size());
            for (PreparedPage& p : m_out.pages)
                for (PreparedObject& o : p.objects)
                    if (o.text.contains(kTotalPagesMark))
                        o.text.replace(kTotalPagesMark, total);
        }
        // Moving out leaves m_out empty, which is why run is called once per Preparer.
        return std::move(m_out);
    }

    // --- ReportEvalContext ---------------------------------------------
    QVariant fieldValue(const QString& source, const QString& field) override
    {
        // Unknown sources or fields throw expression errors, which the callers turn into design
        // failures that name the object.
        const int s = setIndex(source);
        if (s < 0)
            throw ReportExpressionError(QStringLiteral("unknown data source %1").arg(source));
        const ReportDataSet& set = m_data.sets[s];
        const int f = set.fieldIndex(field);
        if (f < 0)
            throw ReportExpressionError(
                QStringLiteral("data source %1 has no field %2").arg(source, field));
        int row = m_rows[s];
        if (row < 0 && set.isDetail()) {
            // A detail read outside its band: the first row of the master's.
            const int m = setIndex(set.master);
            const int mr = m >= 0 ? m_rows[m] : -1;
            // masterRanges holds a (first row, count) pair per master row; with the master on row
            // 2 and range (5, 3), the detail reads row 5, and an empty range gives no row.
            row = mr >= 0 && mr < set.masterRanges.size() && set.masterRanges[mr].second > 0
                      ? set.masterRanges[mr].first
                      : -1;
        }
        // Rows out of range read as null; a plain set with no rows, for example, yields null for
        // every field.
        if (row < 0 || row >= set.rows.size())
            return {};
        return set.rows[row].value(f);
    }

    QVariant variableValue(const QString& name) override
    {
        // Names are trimmed and matched case-insensitively, and these built-ins take precedence
        // over design variables with the same name.
        const QString n = name.trimmed();
        if (n.compare(QLatin1String("Line#"), Qt::CaseInsensitive) == 0 ||
            n.compare(QLatin1String("Line"), Qt::CaseInsensitive) == 0)
            return double(m_line);
        if (n.compare(QLatin1String("Page#"), Qt::CaseInsensitive) == 0 ||
            n.compare(QLatin1String("Page"), Qt::CaseInsensitive) == 0)
            return double(m_out.pages.size());
        if (n.compare(QLatin1String("TotalPages#"), Qt::CaseInsensitive) == 0 ||
            n.compare(QLatin1String("TotalPages"), Qt::CaseInsensitive) == 0) {
            // Returns the placeholder and flags its use, so run substitutes the real count later
            // and finishPage shows "..." to early page callbacks.
            m_usesTotalPages = true;
            return kTotalPagesMark;
        }
        if (n.compare(QLatin1String("Date"), Qt::CaseInsensitive) == 0)
            return QDateTime(m_now.date(), QTime(0, 0));
        if (n.compare(QLatin1String("Time"), Qt::CaseInsensitive) == 0)
            return m_now.time().toString(QStringLiteral("HH:mm:ss"));
        for (const ReportVariable& v : m_variables)
            if (v.name.compare(n, Qt::CaseInsensitive) == 0) {
                bool ok = false;
                // Text that parses as a number after trimming comes back as a double, so "12" adds
                // and compares numerically; any other text is returned as it stands.
                const double d = v.value.trimmed().toDouble(&ok);
                return ok ? QVariant(d) : QVariant(v.value);
            }
        throw ReportExpressionError(QStringLiteral("unknown variable %1").arg(n));
    }

    // Reads the accumulator as it stands when the band is evaluated; the band that shows it resets
    // it only after it prints. Avg of no values is 0.
    QVariant aggregateValue(int id) override
    {
        const Accumulator& a = m_acc[id];
        switch (m_aggregates[id].kind) {
        case ReportAggregateKind::Sum:
            return a.sum;
        case ReportAggregateKind::Avg:
            return a.count ? a.sum / double(a.count) : 0.0;
        case ReportAggregateKind::Min:
            return a.min;
        case ReportAggregateKind::Max:
            return a.max;
        case ReportAggregateKind::Count:
            return double(a.count);
        }
        return {};
    }

private:
    // Aborts the whole preparation with a message naming the design and the object or band.
    [[noreturn]] void fail(const QString& object, const QString& what) const
    {
        throw KjxError(
            QStringLiteral("Report design %1, object %2: %3").arg(m_design.name, object, what));
    }

    // Case-insensitive lookup cached by lowered name.
    int setIndex(const QString& name)
    {
        const QString key = name.toLower();
        auto it = m_setIndex.constFind(key);
        if (it != m_setIndex.constEnd())
            return *it;
        auto lookup = [this](const QString& n) {
            for (int i = 0; i < m_data.sets.size(); ++i)
                if (m_data.sets[i].name.compare(n, Qt::CaseInsensitive) == 0)
                    return i;
            return -1;
        };
        int found = lookup(name);
        // The list runner's detail queries are known by their own names
        // too: qFRD is bound to frDB2 and QFRD2 to frDB3.
        if (found < 0 && key == QLatin1String("qfrd"))
            found = lookup(QStringLiteral("frDB2"));
        else if (found < 0 && key == QLatin1String("qfrd2"))
            found = lookup(QStringLiteral("frDB3"));
        // Misses are cached as -1 too, so an unknown name is searched only once.
        m_setIndex.insert(key, found);
        return found;
    }

    // Returns nullptr when the band has no data source or the name matches no set.
    const ReportDataSet* setOf(const CompiledBand& b)
    {
        if (b.src->dataSource.isEmpty())
            return nullptr;
        const int i = setIndex(b.src->dataSource);
        return i < 0 ? nullptr : &m_data.sets[i];
    }

    // --- compiling ------------------------------------------------------
    int styleOf(const ReportObject& o, bool highlighted)
    {
        // Builds the complete style, applies the highlight overrides when asked, then interns it
        // by a key of all its fields, so objects that look alike share one index in m_out.styles.
        PreparedStyle s;
        s.font = o.font;
        s.fill = o.fill;
        s.frame = o.frame;
        s.hAlign = o.hAlign;
        s.vAlign = o.vAlign;
        s.wordWrap = o.wordWrap;
        s.lineWidth = o.lineWidth;
        s.lineColor = o.lineColor;
        s.keepAspectRatio = o.keepAspectRatio;
        if (highlighted) {
            if (o.highlight.fillColor.isValid())
                s.fill = o.highlight.fillColor;
            if (o.highlight.fontColor.isValid())
                s.font.color = o.highlight.fontColor;
            if (o.highlight.bold)
                s.font.bold = true;
        }
        // Bold, italic and underline are packed as bits 1, 2 and 4, and alignment as h*10+v, so
        // each distinct style gives a distinct key.
        const QString key =
            QStringLiteral("%1|%2|%3|%4|%5|%6|%7|%8|%9")
                .arg(s.font.family)
                .arg(s.font.size)
                .arg(int(s.font.bold) | int(s.font.italic) << 1 | int(s.font.underline) << 2)
                .arg(s.font.color.name(QColor::HexArgb))
                .arg(s.fill.isValid() ? s.fill.name(QColor::HexArgb) : QString())
                .arg(QStringLiteral("%1%2%3%4/%5/%6")
                         .arg(s.frame.left)
                         .arg(s.frame.top)
                         .arg(s.frame.right)
                         .arg(s.frame.bottom)
                         .arg(s.frame.width)
                         .arg(s.frame.color.name()))
                .arg(int(s.hAlign) * 10 + int(s.vAlign))
                .arg(s.wordWrap)
                .arg(QStringLiteral("%1/%2/%3")
                         .arg(s.lineWidth)
                         .arg(s.lineColor.name())
                         .arg(s.keepAspectRatio));
        auto it = m_styleIndex.constFind(key);
        if (it != m_styleIndex.constEnd())
            return *it;
        m_out.styles.append(s);
        m_styleIndex.insert(key, int(m_out.styles.size()) - 1);
        return int(m_out.styles.size()) - 1;
    }

    // Returns an index into m_out.pictures, or -1 when there is nothing to show. Embedded data
    // takes precedence over a file name; data that is not an image fails the design, but a missing
    // file is tolerated.
    int loadPicture(const ReportObject& o)
    {
        QImage image;
        if (!o.pictureData.isEmpty()) {
            if (!image.loadFromData(o.pictureData))
                fail(o.name, QStringLiteral("the picture data is not an image"));
        } else if (!o.pictureFile.trimmed().isEmpty()) {
            // Backslashes are turned into slashes before the path is tested and resolved.
            QString path = QString(o.pictureFile).replace(QLatin1Char('\\'), QLatin1Char('/'));
            // A relative path resolves against pictureFolder, or against ProgramFolder::path when
            // no folder is given.
            if (QFileInfo(path).isRelative())
                path = (m_options.pictureFolder.isEmpty() ? ProgramFolder::path()
                                                          : m_options.pictureFolder + '/') +
                       path;
            if (!QFileInfo::exists(path))
                return -1; // an optional logo that is not installed
            QImageReader reader(path);
            // The format is taken from the file's content, so a file with the wrong extension
            // still loads.
            reader.setDecideFormatFromContent(true);
            if (!reader.read(&image))
                fail(o.name, QStringLiteral("the picture file %1 is not an image (%2)")
                                 .arg(QDir::toNativeSeparators(path), reader.errorString()));
        } else {
            return -1;
        }
        // Each picture object gets its own entry, even when two objects name the same file.
        m_out.pictures.append(image);
        return int(m_out.pictures.size()) - 1;
    }

    // Appends this page's bands to m_bands in design order, so a band's index is base plus its
    // position on the page; buildChains and preparePage both depend on this.
    void compilePage(const ReportPage& page)
    {
        const int base = int(m_bands.size());
        for (const ReportBand& b : page.bands) {
            CompiledBand cb;
            cb.src = &b;
            for (const ReportObject& o : b.objects) {
                CompiledObject co;
                co.src = &o;
                try {
                    if (o.kind == ReportObjectKind::Memo) {
                        // parse appends each aggregate found in the text to m_aggregates; the new
                        // ids belong to this band and this object.
                        const int before = int(m_aggregates.size());
                        co.text = ReportMemoText::parse(o.text, &m_aggregates);
                        for (int id = before; id < m_aggregates.size(); ++id) {
                            cb.shownAggregates.append(id);
                            m_aggregateOwner.append(o.name);
                        }
                        if (o.highlight.active()) {
                            co.highlight =
                                ReportExpression::parse(stripBrackets(o.highlight.condition));
                            // The highlighted style is interned here, so evaluation only swaps the
                            // style index.
                            co.highlightStyle = styleOf(o, true);
                        }
                    }
                } catch (const ReportExpressionError& e) {
                    fail(o.name, e.text());
                }
                // Every object gets a normal style, non-memos included; lines and pictures use its
                // line and aspect fields.
                co.style = styleOf(o, false);
                // Invisible pictures are not loaded, so their picture index stays -1.
                if (o.kind == ReportObjectKind::Picture && o.visible)
                    co.picture = loadPicture(o);
                cb.objects.append(co);
            }
            if (b.kind == ReportBandKind::GroupHeader) {
                if (b.condition.trimmed().isEmpty())
                    fail(b.name, QStringLiteral("the group header has no condition"));
                try {
                    cb.groupCondition = ReportExpression::parse(stripBrackets(b.condition));
                } catch (const ReportExpressionError& e) {
                    fail(b.name, e.text());
                }
            }
            // Data bands naming an unknown set fail at compile time, which lets rangeOf assume the
            // set exists later.
            if ((b.kind == ReportBandKind::MasterData || b.kind == ReportBandKind::DetailData) &&
                !b.dataSource.isEmpty() && setIndex(b.dataSource) < 0)
                fail(b.name, QStringLiteral("unknown data source %1").arg(b.dataSource));
            m_bands.append(cb);
        }
        buildChains(page, base);
        // Resizing keeps the accumulators of earlier pages and adds zeroed ones for new ids.
        m_acc.resize(m_aggregates.size());
        // Aggregates count the rows of the data band they name; without a
        // name, those of the page's first master data band.
        for (int id = 0; id < m_aggregates.size(); ++id) {
            // Aggregates bound on an earlier design page are skipped, so each one is bound once,
            // by the page that introduced it.
            if (m_fedAggregates.contains(id))
                continue;
            QString band = m_aggregates[id].band;
            if (band.isEmpty()) {
                for (const ReportBand& b : page.bands)
                    if (b.kind == ReportBandKind::MasterData) {
                        band = b.name;
                        break;
                    }
            }
            const ReportBand* target = nullptr;
            // The name is matched case-insensitively, and when several bands share it the last one
            // wins.
            for (const ReportBand& b : page.bands)
                if (b.name.compare(band, Qt::CaseInsensitive) == 0)
                    target = &b;
            if (!target || (target->kind != ReportBandKind::MasterData &&
                            target->kind != ReportBandKind::DetailData))
                fail(m_aggregateOwner[id],
                     QStringLiteral("%1 is not a data band").arg(band.isEmpty() ? "(none)" : band));
            // m_feed maps a data band to the aggregates that feed updates for each of its rows.
            m_feed[target].append(id);
            m_fedAggregates.insert(id);
        }
    }

    // "[Amount > 100]" becomes "Amount > 100"; text without both brackets is only trimmed.
    static QString stripBrackets(const QString& text)
    {
        const QString t = text.trimmed();
        if (t.startsWith(QLatin1Char('[')) && t.endsWith(QLatin1Char(']')))
            return t.mid(1, t.size() - 2);
        return t;
    }

    // Groups a page's bands into chains. With exactly one master, every companion band joins it
    // wherever it stands. With several masters, position decides: headers and group headers above
    // a master open its chain, and details, group footers and footers below it join the chain that
    // is open.
    void buildChains(const ReportPage& page, int base)
    {
        int masters = 0;
        for (const ReportBand& b : page.bands)
            masters += b.kind == ReportBandKind::MasterData;
        QList<Chain> chains;
        if (masters == 1) {
            // One data band: every companion band belongs to it, wherever
            // it stands.
            Chain c;
            for (int i = 0; i < page.bands.size(); ++i) {
                const ReportBand& b = page.bands[i];
                switch (b.kind) {
                case ReportBandKind::Header:
                    // A second band of the same single-valued kind (header, master, footer)
                    // replaces the first.
                    c.header = base + i;
                    break;
                case ReportBandKind::GroupHeader:
                    c.groupHeaders.append(base + i);
                    break;
                case ReportBandKind::MasterData:
                    c.master = base + i;
                    break;
                case ReportBandKind::DetailData:
                    c.details.append(base + i);
                    break;
                case ReportBandKind::GroupFooter:
                    c.groupFooters.append(base + i);
                    break;
                case ReportBandKind::Footer:
                    c.footer = base + i;
                    break;
                default:
                    break;
                }
            }
            chains.append(c);
        } else {
            Chain pending;
            bool open = false;
            for (int i = 0; i < page.bands.size(); ++i) {
                const ReportBand& b = page.bands[i];
                switch (b.kind) {
                case ReportBandKind::Header:
                    // A header after an open chain closes that chain, so the header belongs to the
                    // next master.
                    if (open) {
                        chains.append(pending);
                        pending = Chain();
                        open = false;
                    }
                    pending.header = base + i;
                    break;
                case ReportBandKind::GroupHeader:
                    if (open) {
                        chains.append(pending);
                        pending = Chain();
                        open = false;
                    }
                    pending.groupHeaders.append(base + i);
                    break;
                case ReportBandKind::MasterData:
                    // A new master closes the previous chain and starts its own; any headers for
                    // it have already started a fresh pending chain.
                    if (open) {
                        chains.append(pending);
                        pending = Chain();
                    }
                    pending.master = base + i;
                    open = true;
                    break;
                case ReportBandKind::DetailData:
                case ReportBandKind::GroupFooter:
                case ReportBandKind::Footer:
                    if (!open)
                        fail(b.name,
                             QStringLiteral("there is no master data band above this band"));
                    if (b.kind == ReportBandKind::DetailData)
                        pending.details.append(base + i);
                    else if (b.kind == ReportBandKind::GroupFooter)
                        pending.groupFooters.append(base + i);
                    else
                        pending.footer = base + i;
                    break;
                default:
                    break;
                }
            }
            // Headers or group headers left without a master below them fail the design.
            if (open)
                chains.append(pending);
            else if (pending.header >= 0 || !pending.groupHeaders.isEmpty())
                fail(m_bands[pending.header >= 0 ? pending.header : pending.groupHeaders.first()]
                         .src->name,
                     QStringLiteral("there is no master data band below this band"));
        }
        // A chain with no master fails if it holds any band; an empty one, such as on a page with
        // only title and page bands, is dropped quietly.
        for (const Chain& c : chains)
            if (c.master < 0) {
                const int any = c.header >= 0               ? c.header
                                : !c.groupHeaders.isEmpty() ? c.groupHeaders.first()
                                : !c.details.isEmpty()      ? c.details.first()
                                : !c.groupFooters.isEmpty() ? c.groupFooters.first()
                                                            : c.footer;
                if (any >= 0)
                    fail(m_bands[any].src->name,
                         QStringLiteral("there is no master data band for this band"));
            } else {
                // m_pageChains lists each page's chain indexes in design order for preparePage.
                m_pageChains[&page].append(int(m_chains.size()));
                m_chains.append(c);
            }
    }

    // --- placing ----------------------------------------------------------
    QFont qfont(const ReportFont& f) const
    {
        QFont font(f.family);
        font.setPointSizeF(f.size);
        font.setBold(f.bold);
        font.setItalic(f.italic);
        font.setUnderline(f.underline);
        return font;
    }

    // Lays the text into the width minus 4 px of padding, with an effectively unlimited height,
    // then adds 4 px back; width 100 measures in 96 px, and qMax keeps very narrow objects at
    // least 1 px wide.
    double textHeight(const QString& text, const PreparedStyle& s, double width)
    {
        const QFontMetricsF fm(qfont(s.font), &m_measure);
        const int flags = (s.wordWrap ? Qt::TextWordWrap : 0) | Qt::AlignLeft | Qt::AlignTop;
        return fm.boundingRect(QRectF(0, 0, qMax(1.0, width - 4), 1e6), flags, text).height() + 4;
    }

    // Evaluates a band's objects for the current row; returns its height.
    double evaluateBand(const CompiledBand& cb, QList<PreparedObject>* out)
    {
        // The list is cleared so the caller can reuse it, for example when flowBand evaluates
        // again after a page break.
        out->clear();
        // Starts from the design height; auto-height memos or a stretching band can only make it
        // taller, never shorter.
        double height = cb.src->height;
        for (const CompiledObject& co : cb.objects) {
            const ReportObject& o = *co.src;
            if (!o.visible)
                continue;
            PreparedObject p;
            p.kind = o.kind;
            p.name = o.name;
            p.band = cb.src->name;
            // Rects are band-relative here; placeObjects moves them to page coordinates.
            p.rect = QRectF(o.left, o.top, o.width, o.height);
            p.style = co.style;
            if (o.kind == ReportObjectKind::Memo) {
                try {
                    p.text = co.text.evaluate(*this, o.displayFormat);
                    // The highlight is decided per row; when false or absent, the normal style
                    // stays.
                    if (!co.highlight.isNull() && ReportValueIsTrue(co.highlight.evaluate(*this)))
                        p.style = co.highlightStyle;
                } catch (const ReportExpressionError& e) {
                    fail(o.name, e.text());
                }
                if (o.autoHeight && !p.text.isEmpty()) {
                    const double needed = textHeight(p.text, m_out.styles[p.style], o.width);
                    if (needed > p.rect.height())
                        p.rect.setHeight(needed);
                }
                // A band 20 high holding an object at top 5 that grew to 30 becomes 35 high.
                if (o.autoHeight || cb.src->stretch)
                    height = qMax(height, p.rect.bottom());
            } else if (o.kind == ReportObjectKind::Picture) {
                p.picture = co.picture;
                // Pictures that failed to load, or were not loaded, are left out of the output.
                if (p.picture < 0)
                    continue;
            }
            out->append(p);
        }
        return height;
    }

    // Moves band-relative rects by the left margin plus the column offset x, and down by y;
    // appends them to the last page and empties the list.
    void placeObjects(QList<PreparedObject>& objects, double y, double x = 0)
    {
        PreparedPage& page = m_out.pages.last();
        for (PreparedObject& o : objects) {
            o.rect.translate(m_left + x, y);
            page.objects.append(std::move(o));
        }
        objects.clear();
    }

    // Resets the aggregates this band shows, so that a group footer's sum starts again for the
    // next group.
    void afterPrint(const CompiledBand& cb)
    {
        for (int id : cb.shownAggregates)
            m_acc[id] = Accumulator();
    }

    // Places a band in the flow of the page, starting a new page when it
    // does not fit (a band taller than a whole page is placed anyway).
    void flowBand(int index)
    {
        // Places a band in the page flow and advances m_y.
        const CompiledBand& cb = m_bands[index];
        // A repeated multi-column band first tries the next column of its open row.
        if (m_columnBand == index && placeBesides(cb))
            return;
        // Any other band, or a full row, closes the row of columns.
        m_columnBand = -1;
        // startNewPage breaks only when content already sits below the content top, so a band that
        // is already first on its page leaves no empty page.
        if (cb.src->startNewPage && m_y > m_contentTop + 0.01)
            breakPage();
        QList<PreparedObject> objects;
        double h = evaluateBand(cb, &objects);
        // The band is evaluated again after the break because values such as Page# change; the
        // 0.01 px tolerance absorbs rounding.
        if (m_y + h > m_limit + 0.01 && m_y > m_contentTop + 0.01) {
            breakPage();
            h = evaluateBand(cb, &objects);
        }
        placeObjects(objects, m_y);
        if (cb.src->columns > 1) {
            // The rows that follow go beside this one until the row of
            // columns is full; any other band starts below them.
            m_columnBand = index;
            m_column = 1;
            m_columnTop = m_y;
        }
        // m_y moves down by the first column's height; later columns can push it lower in
        // placeBesides.
        m_y += h;
        afterPrint(cb);
    }

    // The next row of a multi-column band in the open row of columns;
    // false when that row is full.
    bool placeBesides(const CompiledBand& cb)
    {
        const ReportBand& b = *cb.src;
        // m_column counts the columns already used in the open row.
        if (m_column >= b.columns)
            return false;
        // A fixed column width, or the printable width split evenly after the gaps: 700 px, 3
        // columns and a gap of 10 give (700-20)/3 = 226.67 px, with offsets 0, 236.67 and 473.33.
        const double width =
            b.columnWidth > 0
                ? b.columnWidth
                : (m_page->printableWidthPx() - b.columnGap * (b.columns - 1)) / b.columns;
        QList<PreparedObject> objects;
        const double h = evaluateBand(cb, &objects);
        placeObjects(objects, m_columnTop, m_column * (width + b.columnGap));
        // The row's height is that of its tallest column; columns after the first get no page
        // check.
        m_y = qMax(m_y, m_columnTop + h);
        ++m_column;
        afterPrint(cb);
        return true;
    }

    // Adds the current row to every aggregate bound to this band. It runs after the band prints,
    // so the band sees totals up to the previous row, while later group footers see this row.
    void feed(int index)
    {
        const auto it = m_feed.constFind(m_bands[index].src);
        if (it == m_feed.constEnd())
            return;
        for (int id : *it) {
            const ReportAggregate& a = m_aggregates[id];
            Accumulator& acc = m_acc[id];
            // Count counts rows and never evaluates its argument.
            if (a.kind == ReportAggregateKind::Count) {
                ++acc.count;
                continue;
            }
            QVariant v;
            try {
                v = EvaluateNode(*a.arg, *this);
            } catch (const ReportExpressionError& e) {
                fail(m_aggregateOwner[id], e.text());
            }
            // Null values are skipped entirely, so they count toward neither Count-like totals nor
            // Avg.
            if (v.isNull())
                continue;
            bool ok = false;
            const double d = ReportValueToNumber(v, &ok);
            if (!ok)
                fail(m_aggregateOwner[id],
                     QStringLiteral("\"%1\" is not a number").arg(v.toString()));
            // The first value seeds min and max: the values 5, 2 and 9 give min 2, max 9, sum 16
            // and count 3.
            acc.min = acc.count ? qMin(acc.min, d) : d;
            acc.max = acc.count ? qMax(acc.max, d) : d;
            acc.sum += d;
            ++acc.count;
        }
    }

    // Appends a page and sets the margins, keeps room for page footers by lowering m_limit, places
    // the report title and page headers, then records where content starts.
    void startPage()
    {
        PreparedPage p;
        p.width = m_page->pageWidthPx();
        p.height = m_page->pageHeightPx();
        p.orientation = m_page->orientation;
        m_out.pages.append(p);
        m_pageOpen = true;
        m_left = m_page->leftMargin * kPxPerMm;
        m_y = m_page->topMargin * kPxPerMm;
        m_columnBand = -1;
        double footer = 0;
        for (int i : m_pageBands)
            if (m_bands[i].src->kind == ReportBandKind::PageFooter)
                footer += m_bands[i].src->height;
        // A page 1123 px high with a 10 mm bottom margin (37.8 px) and 40 px of footers gives a
        // limit of 1045.2.
        m_limit = p.height - m_page->bottomMargin * kPxPerMm - footer;
        QList<PreparedObject> objects;
        // first means the first page of this design page, because preparePage clears m_titleDone.
        const bool first = !m_titleDone;
        for (int i : m_pageBands) {
            const ReportBand& b = *m_bands[i].src;
            if (b.kind == ReportBandKind::ReportTitle && first)
                m_y += placeNow(i, objects);
        }
        m_titleDone = true;
        for (int i : m_pageBands) {
            const ReportBand& b = *m_bands[i].src;
            // Page headers are skipped on the first page unless printOnFirstPage is set.
            if (b.kind == ReportBandKind::PageHeader && (!first || b.printOnFirstPage))
                m_y += placeNow(i, objects);
        }
        // m_contentTop lets flowBand tell a page that has content from one that holds only
        // headers.
        m_contentTop = m_y;
    }

    // Places a band at the current position without a page check.
    double placeNow(int index, QList<PreparedObject>& objects)
    {
        const double h = evaluateBand(m_bands[index], &objects);
        placeObjects(objects, m_y);
        afterPrint(m_bands[index]);
        return h;
    }

    // Stacks the page footers at the bottom in design order. A footer not wanted on the first or
    // last page keeps its space and still resets its aggregates. The finished page then goes to
    // the pageReady callback.
    void finishPage(bool last)
    {
        double footer = 0;
        for (int i : m_pageBands)
            if (m_bands[i].src->kind == ReportBandKind::PageFooter)
                footer += m_bands[i].src->height;
        m_y = m_out.pages.last().height - m_page->bottomMargin * kPxPerMm - footer;
        // m_firstPageOfDesignPage is 1-based, so it equals the page count while the first page is
        // open.
        const bool first = m_out.pages.size() == m_firstPageOfDesignPage;
        QList<PreparedObject> objects;
        for (int i : m_pageBands) {
            const ReportBand& b = *m_bands[i].src;
            if (b.kind != ReportBandKind::PageFooter)
                continue;
            if ((last && !b.printOnLastPage) || (first && !b.printOnFirstPage)) {
                m_y += b.height;
                afterPrint(m_bands[i]);
                continue;
            }
            m_y += placeNow(i, objects);
        }
        m_pageOpen = false;
        if (m_options.pageReady) {
            if (!m_usesTotalPages) {
                // The callback gets the finished page and the report built so far.
                m_options.pageReady(m_out.pages.last(), m_out);
            } else {
                // The page count is not known yet.
                PreparedPage early = m_out.pages.last();
                // A copy is sent with "..." in place of the page count; the stored page keeps the
                // placeholder for run.
                for (PreparedObject& o : early.objects)
                    o.text.replace(kTotalPagesMark, QStringLiteral("..."));
                m_options.pageReady(early, m_out);
            }
        }
    }

    void breakPage()
    {
        finishPage(false);
        startPage();
    }

    // Checks the cancel flag and reports progress only when the row count is a multiple of 128,
    // that is, when its low 7 bits are zero.
    void progressTick()
    {
        ++m_rowsDone;
        if ((m_rowsDone & 127) != 0)
            return;
        if (m_options.cancel && m_options.cancel->load())
            throw Cancelled();
        if (m_options.progress)
            m_options.progress(m_rowsDone, m_rowsTotal, int(m_out.pages.size()));
    }

    // Group keys are compared as text formatted with the default format.
    QString groupKey(const CompiledBand& cb)
    {
        try {
            return FormatReportValue(cb.groupCondition.evaluate(*this), {});
        } catch (const ReportExpressionError& e) {
            fail(cb.src->name, e.text());
        }
    }

    // The rows a data band runs over: all rows of its data set, those of
    // the current master row for a detail set, or rowCount virtual rows.
    QPair<int, int> rangeOf(const CompiledBand& band, int* set)
    {
        *set = -1;
        // Without a data source the band runs rowCount virtual rows, and a negative count counts
        // as 0.
        if (band.src->dataSource.isEmpty())
            return {0, qMax(0, band.src->rowCount)};
        *set = setIndex(band.src->dataSource);
        // compilePage has already rejected unknown sources on data bands, so *set is a valid index
        // here.
        const ReportDataSet& s = m_data.sets[*set];
        if (!s.isDetail())
            return {0, int(s.rows.size())};
        const int m = setIndex(s.master);
        const int mr = m >= 0 ? m_rows[m] : -1;
        // Without a current master row, the detail range is empty.
        if (mr < 0 || mr >= s.masterRanges.size())
            return {0, 0};
        return s.masterRanges[mr];
    }

    // Prints the header, then for each row closes and opens groups as needed, prints the master,
    // feeds its aggregates and runs the details; after the last row come the remaining group
    // footers and the footer.
    void runChain(const Chain& c)
    {
        const CompiledBand& master = m_bands[c.master];
        int set = -1;
        const QPair<int, int> range = rangeOf(master, &set);
        // A source with no rows prints nothing, not even the header or footer.
        if (range.second <= 0)
            return;
        auto setRow = [&](int r) {
            if (set >= 0)
                m_rows[set] = r;
        };
        // m_line is restored at the end, so bands after the chain, such as summaries, see the
        // value from before it.
        const int keepLine = m_line;
        setRow(range.first);
        m_line = 1;
        if (c.header >= 0)
            flowBand(c.header);
        const int levels = int(c.groupHeaders.size());
        QStringList keys(levels);
        // With 2 group headers and 3 footers, footer 0 closes level 1, footer 1 closes level 0,
        // and footer 2 prints only at the end; changed = 1 prints footer 0, and changed = 0 prints
        // footers 0 and 1.
        auto footersFrom = [&](int level, bool end) {
            // Innermost first; footer k closes group header levels-1-k.
            // Footers beyond the headers close the whole run.
            for (int k = 0; k < c.groupFooters.size(); ++k)
                if (k < levels ? levels - 1 - k >= level : end)
                    flowBand(c.groupFooters[k]);
        };
        for (int i = 0; i < range.second; ++i) {
            const int row = range.first + i;
            setRow(row);
            m_line = i + 1;
            // changed becomes the outermost level whose key differs; it is 0 on the first row so
            // every header prints, and it equals levels when nothing changed.
            int changed = i == 0 ? 0 : levels;
            QStringList now(levels);
            for (int g = 0; g < levels; ++g) {
                now[g] = groupKey(m_bands[c.groupHeaders[g]]);
                // Only the first differing level is recorded, because every group inside it opens
                // again as well.
                if (i > 0 && changed == levels && now[g] != keys[g])
                    changed = g;
            }
            if (i > 0 && changed < levels) {
                // Footers are evaluated on the previous row and line, so they show the closing
                // group's last values.
                setRow(row - 1);
                m_line = i;
                footersFrom(changed, false);
                setRow(row);
                m_line = i + 1;
            }
            for (int g = changed; g < levels; ++g)
                flowBand(c.groupHeaders[g]);
            keys = now;
            flowBand(c.master);
            feed(c.master);
            for (int d : c.details)
                runDetail(d);
            progressTick();
        }
        // The final footers see the last row and its line number.
        setRow(range.first + range.second - 1);
        m_line = range.second;
        footersFrom(0, true);
        if (c.footer >= 0)
            flowBand(c.footer);
        m_line = keepLine;
    }

    // Runs a detail band over its rows for the current master row.
    void runDetail(int index)
    {
        const CompiledBand& band = m_bands[index];
        int set = -1;
        const QPair<int, int> range = rangeOf(band, &set);
        const int keepLine = m_line;
        // An empty range prints nothing and feeds nothing.
        for (int i = 0; i < range.second; ++i) {
            if (set >= 0)
                m_rows[set] = range.first + i;
            m_line = i + 1;
            flowBand(index);
            feed(index);
            progressTick();
        }
        // The row goes back to -1 afterwards, so reads from outside the band fall back to
        // fieldValue's first-row rule.
        if (set >= 0)
            m_rows[set] = -1;
        m_line = keepLine;
    }

    // Collects the title, page header and page footer bands, opens the first page, runs the
    // chains, flows the summaries, then closes the last page.
    void preparePage(const ReportPage& page, int base)
    {
        m_page = &page;
        m_pageBands.clear();
        for (int i = 0; i < page.bands.size(); ++i) {
            const ReportBandKind k = page.bands[i].kind;
            if (k == ReportBandKind::ReportTitle || k == ReportBandKind::PageHeader ||
                k == ReportBandKind::PageFooter)
                m_pageBands.append(base + i);
        }
        m_titleDone = false;
        // The 1-based number of the page that startPage is about to append.
        m_firstPageOfDesignPage = int(m_out.pages.size()) + 1;
        // Line reads 0 in the title and header bands printed before any row.
        m_line = 0;
        startPage();
        for (int c : m_pageChains.value(&page))
            runChain(m_chains[c]);
        // Summary bands flow after all chains, in design order.
        for (int i = 0; i < page.bands.size(); ++i)
            if (page.bands[i].kind == ReportBandKind::ReportSummary)
                flowBand(base + i);
        finishPage(true);
    }

    const ReportDesign& m_design;
    const ReportData& m_data;
    const PrepareOptions& m_options;
    PreparedReport m_out;
    QDateTime m_now;
    QList<ReportVariable> m_variables;
    // A small image used only as the paint device for font metrics in textHeight.
    QImage m_measure;

    // The bands of all design pages; Chain and m_pageBands entries index into it.
    QList<CompiledBand> m_bands;
    QList<Chain> m_chains;
    QHash<const ReportPage*, QList<int>> m_pageChains;
    QList<ReportAggregate> m_aggregates;
    // Runs parallel to m_aggregates and names the memo that holds each aggregate, for error
    // messages.
    QStringList m_aggregateOwner;
    QList<Accumulator> m_acc;
    QHash<const ReportBand*, QList<int>> m_feed;
    QSet<int> m_fedAggregates;
    QHash<QString, int> m_styleIndex;
    QHash<QString, int> m_setIndex;

    QVector<int> m_rows; // current row per data set
    // The Line# value, kept per data band and restored when a band's rows end.
    int m_line = 0;
    bool m_usesTotalPages = false;
    qint64 m_rowsDone = 0;
    qint64 m_rowsTotal = 0;

    const ReportPage* m_page = nullptr;
    QList<int> m_pageBands;
    bool m_pageOpen = false;
    bool m_titleDone = false;
    // 1-based page number at which the current design page began.
    int m_firstPageOfDesignPage = 1;
    double m_left = 0;
    // The open row of a multi-column band: its band, the next column and
    // the row's top.
    int m_columnBand = -1;
    int m_column = 0;
    double m_columnTop = 0;
    // The vertical position in page pixels where the next band goes.
    double m_y = 0;
    // The lowest y that content bands may reach before the page footers.
    double m_limit = 0;
    // The y at which content starts, below the title and page headers.
    double m_contentTop = 0;
};

} // namespace

// Prepares one report with a fresh Preparer. Design or data errors throw KjxError, while
// cancellation returns the pages made so far with cancelled set.
PreparedReport PrepareReport(const ReportDesign& design, const ReportData& data,
                             const PrepareOptions& options)
{
    return Preparer(design, data, options).run();
}
