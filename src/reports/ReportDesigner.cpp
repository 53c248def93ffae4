/*
 * A modal editor for the first page of a report design. The bands are stacked in a graphics scene,
 * each as a caption strip over a white area, and each object is a DesignObjectItem that can be
 * dragged or resized. Selection is kept as names (m_band, m_object) instead of item pointers,
 * because rebuild throws the scene away and draws it again from m_design after every change.
 * m_updating stops the scene and the property widgets from feeding their own updates back while
 * rebuild or showProperties runs. An item reports a finished drag through a queued placeObject,
 * and saving goes through the catalog's name checks.
 */
#include "ReportDesigner.h"

#include "KjxError.h"
#include "Messages.h"
#include "ProgramFolder.h"
#include "ReportCatalog.h"
#include "TDDSet.h"
#include "TField.h"
#include "Translation.h"
#include "UiServices.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsView>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QStackedWidget>
#include <QStyleOptionGraphicsItem>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Height of the caption strip above each band, gap after a band, and side of the resize square at
// an object's lower right corner, all in scene pixels.
constexpr double kCaptionHeight = 16;
constexpr double kGap = 4;
constexpr double kHandle = 7;

// The order bands print in; the kind combo lists them in this order, and kindRank is the index
// here.
const ReportBandKind kBandKinds[] = {ReportBandKind::ReportTitle,   ReportBandKind::PageHeader,
                                     ReportBandKind::Header,        ReportBandKind::GroupHeader,
                                     ReportBandKind::MasterData,    ReportBandKind::DetailData,
                                     ReportBandKind::GroupFooter,   ReportBandKind::Footer,
                                     ReportBandKind::ReportSummary, ReportBandKind::PageFooter};

bool isDataBand(ReportBandKind kind)
{
    return kind == ReportBandKind::MasterData || kind == ReportBandKind::DetailData;
}

QString bandCaption(const ReportBand& band)
{
    QString text =
        band.name + QStringLiteral(" (") + ReportBandKindName(band.kind) + QLatin1Char(')');
    if (isDataBand(band.kind) && !band.dataSource.isEmpty())
        text += QStringLiteral(" : ") + band.dataSource;
    if (band.kind == ReportBandKind::GroupHeader && !band.condition.isEmpty())
        text += QStringLiteral(" : ") + band.condition;
    return text;
}

// Where a kind of band goes when nothing is selected: before the first
// band that prints after it.
int kindRank(ReportBandKind kind)
{
    for (int i = 0; i < int(std::size(kBandKinds)); ++i)
        if (kBandKinds[i] == kind)
            return i;
    // A kind missing from the table ranks first.
    return 0;
}

} // namespace

// An object on the page: moved by dragging, sized by its lower right
// corner; the design takes the new place when the mouse is released.
class DesignObjectItem : public QGraphicsRectItem
{
public:
    // bandTop is the scene y of the band area's top, used to turn the item's position back into a
    // band-relative top. The rect is at least 1×1, so a line of height 0 still has an area to
    // grab.
    DesignObjectItem(TFReportDesigner* designer, const ReportObject& object, double bandTop)
        : m_designer(designer), m_object(object), m_bandTop(bandTop)
    {
        setRect(0, 0, std::max(1.0, object.width), std::max(1.0, object.height));
        setFlags(ItemIsMovable | ItemIsSelectable);
        // Slot 0 holds the object name; sceneSelectionChanged tells objects (slot 0) from band
        // strips (slot 1) by it.
        setData(0, object.name);
        // Above the band rectangles, which stay at z 0, so a click lands on the object.
        setZValue(1);
    }

protected:
    void paint(QPainter* p, const QStyleOptionGraphicsItem*, QWidget*) override
    {
        const QRectF r = rect();
        if (m_object.kind == ReportObjectKind::Line) {
            p->setPen(QPen(m_object.lineColor, m_object.lineWidth));
            p->drawLine(r.topLeft(), r.bottomRight());
        } else {
            if (m_object.fill.isValid())
                p->fillRect(r, m_object.fill);
            if (m_object.kind == ReportObjectKind::Memo) {
                QFont f(m_object.font.family);
                // Points to pixels at 96 per inch, rounded: 8 pt gives 8*96/72 = 10.67, then +0.5,
                // so 11 px.
                f.setPixelSize(std::max(1, int(m_object.font.size * 96.0 / 72.0 + 0.5)));
                f.setBold(m_object.font.bold);
                f.setItalic(m_object.font.italic);
                p->setFont(f);
                p->setPen(m_object.font.color);
                // Any alignment other than Right or Center, the fourth combo entry included, is
                // drawn left-aligned here.
                int flags = m_object.hAlign == ReportHAlign::Right    ? Qt::AlignRight
                            : m_object.hAlign == ReportHAlign::Center ? Qt::AlignHCenter
                                                                      : Qt::AlignLeft;
                if (m_object.wordWrap)
                    flags |= Qt::TextWordWrap;
                p->save();
                p->setClipRect(r);
                p->drawText(r.adjusted(1, 0, -1, 0), flags, m_object.text);
                p->restore();
            } else {
                p->setPen(Qt::darkGray);
                p->drawText(r, Qt::AlignCenter, QStringLiteral("[") + m_object.name + ']');
            }
            // An object with no frame gets a dotted light gray outline so it can be seen while
            // designing.
            p->setPen(QPen(m_object.frame.any() ? m_object.frame.color : QColor(Qt::lightGray), 0,
                           m_object.frame.any() ? Qt::SolidLine : Qt::DotLine));
            p->drawRect(r);
        }
        if (isSelected()) {
            p->setPen(QPen(QColor(0, 90, 200), 0, Qt::DashLine));
            p->setBrush(Qt::NoBrush);
            p->drawRect(r);
            p->fillRect(QRectF(r.right() - kHandle, r.bottom() - kHandle, kHandle, kHandle),
                        QColor(0, 90, 200));
        }
    }

    void mousePressEvent(QGraphicsSceneMouseEvent* event) override
    {
        const QRectF r = rect();
        // A press inside the corner square starts a resize; m_grip keeps the corner at the same
        // offset from the mouse, so the object does not jump.
        m_resizing =
            event->pos().x() >= r.right() - kHandle && event->pos().y() >= r.bottom() - kHandle;
        m_grip = r.bottomRight() - event->pos();
        QGraphicsRectItem::mousePressEvent(event);
    }
    void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override
    {
        if (!m_resizing) {
            QGraphicsRectItem::mouseMoveEvent(event);
            return;
        }
        prepareGeometryChange();
        const QPointF corner = event->pos() + m_grip;
        // No smaller than 2×2 while dragging; the stored size is clamped again in placeObject.
        setRect(0, 0, std::max(2.0, corner.x()), std::max(2.0, corner.y()));
    }
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override
    {
        QGraphicsRectItem::mouseReleaseEvent(event);
        m_resizing = false;
        // The designer rebuilds the scene later, never inside this handler.
        const QPointF at(std::round(pos().x()), std::round(pos().y() - m_bandTop));
        const QString name = m_object.name;
        const QRectF r(0, 0, std::round(rect().width()), std::round(rect().height()));
        // The size is compared with the one the constructor clamped to, so a plain click does not
        // mark the design as changed.
        if (at == QPointF(m_object.left, m_object.top) &&
            r.size() == QSizeF(std::max(1.0, m_object.width), std::max(1.0, m_object.height)))
            return;
        // placeObject rebuilds the scene, which deletes this item, so it runs from the event loop
        // after the handler returns. The QPointer skips the call if the dialog is gone by then.
        QPointer<TFReportDesigner> designer = m_designer;
        QTimer::singleShot(0, designer, [designer, name, at, r] {
            if (designer)
                designer->placeObject(name, at.x(), at.y(), r.width(), r.height());
        });
    }

private:
    TFReportDesigner* m_designer;
    ReportObject m_object;
    double m_bandTop;
    bool m_resizing = false;
    QPointF m_grip;
};

TFReportDesigner::TFReportDesigner(const QString& path, const ReportBindings& bindings,
                                   QWidget* parent)
    : QDialog(parent), m_path(path), m_bindings(bindings)
{
    // A path that ends with '/' is a folder and opens a new design; otherwise the file's folder
    // becomes the folder for Open and Save As.
    m_folder =
        path.endsWith(QLatin1Char('/')) ? path : QFileInfo(path).absolutePath() + QLatin1Char('/');
    setObjectName(QStringLiteral("frxDesigner1"));
    setWindowTitle(QStringLiteral("Rapor Tasarımı - ") + QFileInfo(path).fileName());
    resize(1250, 840);

    auto* top = new QVBoxLayout(this);
    auto* bar = new QHBoxLayout;
    top->addLayout(bar);
    auto button = [this, bar](const char* name, const QString& caption) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(false);
        bar->addWidget(b);
        return b;
    };
    cbBandKind = new QComboBox(this);
    cbBandKind->setObjectName(QStringLiteral("cbBandKind"));
    // Item data is the kind as an int; the add-band button casts it back.
    for (ReportBandKind k : kBandKinds)
        cbBandKind->addItem(ReportBandKindName(k), int(k));
    cbBandKind->setCurrentIndex(kindRank(ReportBandKind::MasterData));
    bar->addWidget(cbBandKind);
    btnAddBand = button("btnAddBand", QStringLiteral("Bant Ekle"));
    btnRemoveBand = button("btnRemoveBand", QStringLiteral("Bandı Sil"));
    btnAddMemo = button("btnAddMemo", QStringLiteral("Metin Ekle"));
    btnAddLine = button("btnAddLine", QStringLiteral("Çizgi Ekle"));
    btnRemoveObject = button("btnRemoveObject", QStringLiteral("Nesneyi Sil"));
    btnPageSetup = button("btnPageSetup", QStringLiteral("Sayfa Ayarları"));
    bar->addStretch();
    btnPreview = button("btnPreview", QStringLiteral("Önizleme"));
    btnNew = button("btnNew", QStringLiteral("Yeni Tasarım"));
    btnOpen = button("btnOpen", QStringLiteral("Aç"));
    btnSave = button("btnSave", QStringLiteral("Kaydet"));
    btnSaveAs = button("btnSaveAs", QStringLiteral("Farklı Kaydet"));
    btnClose = button("btnClose", QStringLiteral("Kapat"));

    auto* split = new QSplitter(this);
    top->addWidget(split, 1);

    fieldTree = new QTreeWidget(split);
    fieldTree->setObjectName(QStringLiteral("fieldTree"));
    fieldTree->setHeaderLabel(QStringLiteral("Veri Kaynakları"));
    fieldTree->setToolTip(
        QStringLiteral("Alana çift tıklayın: banda alanı gösteren bir metin eklenir"));

    m_scene = new QGraphicsScene(this);
    view = new QGraphicsView(m_scene, split);
    view->setObjectName(QStringLiteral("view"));
    view->setBackgroundBrush(QColor(0xC8, 0xC8, 0xC8));
    view->setAlignment(Qt::AlignHCenter | Qt::AlignTop);

    auto* right = new QWidget(split);
    auto* rightLayout = new QVBoxLayout(right);
    lblSelection = new QLabel(right);
    lblSelection->setObjectName(QStringLiteral("lblSelection"));
    lblSelection->setWordWrap(true);
    rightLayout->addWidget(lblSelection);
    m_props = new QStackedWidget(right);
    rightLayout->addWidget(m_props, 1);

    auto spin = [](QWidget* parent, double max, int decimals = 0) {
        auto* s = new QDoubleSpinBox(parent);
        s->setRange(0, max);
        s->setDecimals(decimals);
        // With keyboard tracking off, valueChanged fires when typing ends instead of on each
        // digit, which would rebuild the scene for every keystroke.
        s->setKeyboardTracking(false);
        return s;
    };
    // Stack index 0 is this empty page, 1 the object page, 2 the band page; showProperties
    // switches by these numbers.
    m_props->addWidget(new QWidget(m_props));

    auto* objectPage = new QWidget(m_props);
    auto* of = new QFormLayout(objectPage);
    edText = new QPlainTextEdit(objectPage);
    edText->setObjectName(QStringLiteral("edText"));
    edText->setMinimumHeight(90);
    of->addRow(QStringLiteral("Metin / ifade"), edText);
    btnInsertField = new QPushButton(QStringLiteral("Seçili alanı metne ekle"), objectPage);
    btnInsertField->setObjectName(QStringLiteral("btnInsertField"));
    btnInsertField->setAutoDefault(false);
    of->addRow(QString(), btnInsertField);
    edLeft = spin(objectPage, 5000);
    edTop = spin(objectPage, 5000);
    edWidth = spin(objectPage, 5000);
    edHeight = spin(objectPage, 5000);
    of->addRow(QStringLiteral("Sol"), edLeft);
    of->addRow(QStringLiteral("Üst"), edTop);
    of->addRow(QStringLiteral("Genişlik"), edWidth);
    of->addRow(QStringLiteral("Yükseklik"), edHeight);
    edFontSize = spin(objectPage, 96, 1);
    edFontSize->setMinimum(1);
    of->addRow(QStringLiteral("Yazı boyu"), edFontSize);
    cbBold = new QCheckBox(QStringLiteral("Kalın"), objectPage);
    of->addRow(QString(), cbBold);
    cbWordWrap = new QCheckBox(QStringLiteral("Satır kaydır"), objectPage);
    of->addRow(QString(), cbWordWrap);
    cbAlign = new QComboBox(objectPage);
    // objectEdited and showProperties cast between this index and ReportHAlign, so the entries
    // must stay in the enum's order.
    cbAlign->addItems({QStringLiteral("Sol"), QStringLiteral("Orta"), QStringLiteral("Sağ"),
                       QStringLiteral("İki yana")});
    of->addRow(QStringLiteral("Hizalama"), cbAlign);
    cbDisplayKind = new QComboBox(objectPage);
    // Cast to and from ReportDisplayKind in the same way.
    cbDisplayKind->addItems(
        {QStringLiteral("Yok"), QStringLiteral("Sayı"), QStringLiteral("Tarih/Saat")});
    of->addRow(QStringLiteral("Gösterim"), cbDisplayKind);
    edFormat = new QLineEdit(objectPage);
    edFormat->setPlaceholderText(QStringLiteral("%2.2f  ya da  dd.mm.yyyy"));
    of->addRow(QStringLiteral("Biçim"), edFormat);
    edHighlight = new QLineEdit(objectPage);
    edHighlight->setPlaceholderText(QStringLiteral("<Line#> mod 2"));
    of->addRow(QStringLiteral("Vurgu koşulu"), edHighlight);
    m_props->addWidget(objectPage);

    auto* bandPage = new QWidget(m_props);
    auto* bf = new QFormLayout(bandPage);
    edBandHeight = spin(bandPage, 3000);
    bf->addRow(QStringLiteral("Yükseklik"), edBandHeight);
    cbDataSource = new QComboBox(bandPage);
    // An empty first entry: findText returns -1 for a band with no source or an unknown one, and
    // showProperties clamps that to this entry.
    cbDataSource->addItem(QString());
    cbDataSource->addItems(ReportDataSourceNames());
    bf->addRow(QStringLiteral("Veri kaynağı"), cbDataSource);
    edCondition = new QLineEdit(bandPage);
    edCondition->setPlaceholderText(QStringLiteral("frDB.\"ALAN\""));
    bf->addRow(QStringLiteral("Grup koşulu"), edCondition);
    m_props->addWidget(bandPage);

    split->setStretchFactor(0, 0);
    split->setStretchFactor(1, 1);
    split->setStretchFactor(2, 0);
    split->setSizes({170, 780, 270});

    connect(btnAddBand, &QPushButton::clicked, this,
            [this] { addBand(ReportBandKind(cbBandKind->currentData().toInt())); });
    connect(btnRemoveBand, &QPushButton::clicked, this, &TFReportDesigner::removeSelectedBand);
    connect(btnAddMemo, &QPushButton::clicked, this,
            [this] { addObject(ReportObjectKind::Memo, QStringLiteral("Metin")); });
    connect(btnAddLine, &QPushButton::clicked, this, [this] { addObject(ReportObjectKind::Line); });
    connect(btnRemoveObject, &QPushButton::clicked, this, &TFReportDesigner::removeSelectedObject);
    connect(btnPageSetup, &QPushButton::clicked, this, &TFReportDesigner::pageSetup);
    connect(btnPreview, &QPushButton::clicked, this, &TFReportDesigner::preview);
    connect(btnSave, &QPushButton::clicked, this, &TFReportDesigner::save);
    connect(btnSaveAs, &QPushButton::clicked, this, [this] { saveAs(); });
    connect(btnNew, &QPushButton::clicked, this, &TFReportDesigner::newDesign);
    connect(btnOpen, &QPushButton::clicked, this, [this] {
        const QString file =
            QFileDialog::getOpenFileName(this, QStringLiteral("Tasarım Aç"), m_folder,
                                         QStringLiteral("Rapor tasarımları (*.FR3 *.fr3)"));
        // The unsaved-changes question comes only after a file has been chosen, so cancelling the
        // file dialog changes nothing.
        if (!file.isEmpty() && confirmClose())
            load(file);
    });
    connect(btnClose, &QPushButton::clicked, this, &TFReportDesigner::close);
    connect(fieldTree, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem* item) { fieldChosen(item); });
    connect(btnInsertField, &QPushButton::clicked, this, &TFReportDesigner::insertField);
    connect(m_scene, &QGraphicsScene::selectionChanged, this,
            &TFReportDesigner::sceneSelectionChanged);

    connect(edText, &QPlainTextEdit::textChanged, this, &TFReportDesigner::objectEdited);
    // Every editor reports to objectEdited or bandEdited, which write all of their fields back at
    // once and ignore signals while m_updating is set.
    for (QDoubleSpinBox* s : {edLeft, edTop, edWidth, edHeight, edFontSize})
        connect(s, &QDoubleSpinBox::valueChanged, this, &TFReportDesigner::objectEdited);
    for (QCheckBox* c : {cbBold, cbWordWrap})
        connect(c, &QCheckBox::toggled, this, &TFReportDesigner::objectEdited);
    for (QComboBox* c : {cbAlign, cbDisplayKind})
        connect(c, &QComboBox::currentIndexChanged, this, &TFReportDesigner::objectEdited);
    for (QLineEdit* e : {edFormat, edHighlight})
        connect(e, &QLineEdit::textEdited, this, &TFReportDesigner::objectEdited);
    connect(edBandHeight, &QDoubleSpinBox::valueChanged, this, &TFReportDesigner::bandEdited);
    connect(cbDataSource, &QComboBox::currentIndexChanged, this, &TFReportDesigner::bandEdited);
    connect(edCondition, &QLineEdit::textEdited, this, &TFReportDesigner::bandEdited);

    fillFieldTree();
    // A new design starts from the built-in list layout with no name, so the first Save asks for
    // one.
    if (path.endsWith(QLatin1Char('/'))) {
        m_design = BuiltInListLayout();
        m_design.name.clear();
        setWindowTitle(QStringLiteral("Rapor Tasarımı - ") + TranslateText(QStringLiteral("Yeni")));
        rebuild();
    } else if (!load(path)) {
        m_design = ReportDesign();
        m_design.pages << ReportPage();
        rebuild();
    }
}

TFReportDesigner::~TFReportDesigner() = default;

ReportPage& TFReportDesigner::page()
{
    // The design always has a first page after this call; only that page is shown and edited.
    if (m_design.pages.isEmpty())
        m_design.pages << ReportPage();
    return m_design.pages.first();
}

ReportBand* TFReportDesigner::currentBand()
{
    // When an object is selected, its band counts as the current band.
    if (!m_object.isEmpty())
        return m_design.bandOfObject(m_object);
    return m_band.isEmpty() ? nullptr : m_design.findBand(m_band);
}

ReportObject* TFReportDesigner::currentObject()
{
    return m_object.isEmpty() ? nullptr : m_design.findObject(m_object);
}

void TFReportDesigner::fillFieldTree()
{
    fieldTree->clear();
    for (auto it = m_bindings.sources.constBegin(); it != m_bindings.sources.constEnd(); ++it) {
        auto* source = new QTreeWidgetItem(fieldTree, {it.key()});
        if (TDDSet* data = it.value())
            for (TField* f : data->fields()) {
                auto* item = new QTreeWidgetItem(source, {f->name()});
                // Field items carry a reference such as frDB."ADI"; source items carry none, so
                // double-clicking one does nothing.
                item->setData(0, Qt::UserRole,
                              it.key() + QStringLiteral(".\"") + f->name() + QLatin1Char('"'));
            }
        source->setExpanded(true);
    }
    auto* system = new QTreeWidgetItem(fieldTree, {QStringLiteral("Sistem")});
    for (const char* v : {"Page#", "TotalPages#", "Line#", "Date", "Time"}) {
        auto* item = new QTreeWidgetItem(system, {QString::fromLatin1(v)});
        item->setData(0, Qt::UserRole, QString::fromLatin1(v));
    }
}

bool TFReportDesigner::load(const QString& path)
{
    try {
        // Loaded into a local first, so a failed load leaves the open design and its path
        // unchanged.
        ReportDesign loaded = LoadDesign(path);
        m_design = loaded;
        m_path = path;
        m_design.name = QFileInfo(path).fileName();
    } catch (const KjxError& e) {
        if (QFileInfo::exists(path))
            ShowError(e.text());
        return false;
    }
    setWindowTitle(QStringLiteral("Rapor Tasarımı - ") + QFileInfo(m_path).fileName());
    m_band.clear();
    m_object.clear();
    m_modified = false;
    rebuild();
    return true;
}

bool TFReportDesigner::save()
{
    // While m_path is still a folder its file name is empty, so saving turns into Save As.
    if (QFileInfo(m_path).fileName().isEmpty())
        return saveAs();
    try {
        SaveDesign(m_design, m_path);
    } catch (const KjxError& e) {
        ShowError(e.text());
        return false;
    }
    m_modified = false;
    return true;
}

void TFReportDesigner::newDesign()
{
    if (!confirmClose())
        return;
    m_design = BuiltInListLayout();
    m_design.name.clear();
    m_path = m_folder;
    setWindowTitle(QStringLiteral("Rapor Tasarımı - ") + TranslateText(QStringLiteral("Yeni")));
    m_band.clear();
    m_object.clear();
    m_modified = true;
    rebuild();
}

bool TFReportDesigner::saveAs(QString name)
{
    if (name.isEmpty()) {
        name = QFileInfo(m_path).fileName();
        // The query is filled with the current file name; cancelling or leaving it blank aborts.
        if (!UiServices::instance().inputQuery(QStringLiteral("Orvanix"),
                                               TranslateText(QStringLiteral("Rapor adı")), name) ||
            name.trimmed().isEmpty())
            return false;
    }
    QString path;
    try {
        CheckDesignFileName(name);
        // The same checks as the catalog's pathIn: a plain name whose path stays inside m_folder.
        path = ProgramFolder::containedPath(m_folder, m_folder + name);
        if (path.isEmpty())
            RefuseDesignFileName(name);
    } catch (const KjxError& e) {
        ShowError(e.text());
        return false;
    }
    // Asks only when another existing file would be overwritten; saving again under the current
    // path does not ask.
    if (QFileInfo::exists(path) && path != m_path &&
        !AskConfirm(name + TranslateText(QStringLiteral(" Eski Tasarımın Üzerine Kopyalanacak ; "
                                                        "Emin misiniz ?"))))
        return false;
    const QString previous = m_path;
    m_path = path;
    m_design.name = name;
    if (!save()) {
        // The path is restored if the save fails, so the next Save writes to the old file.
        m_path = previous;
        return false;
    }
    setWindowTitle(QStringLiteral("Rapor Tasarımı - ") + name);
    return true;
}

void TFReportDesigner::changed()
{
    m_modified = true;
    scheduleRebuild();
}

void TFReportDesigner::scheduleRebuild()
{
    // Coalesces many edits within one event-loop turn into a single rebuild.
    if (m_rebuildPending)
        return;
    m_rebuildPending = true;
    QTimer::singleShot(0, this, [this] {
        // A direct rebuild in the meantime clears the flag, so the queued call then does nothing.
        if (m_rebuildPending)
            rebuild();
    });
}

void TFReportDesigner::rebuild()
{
    m_rebuildPending = false;
    // Set while the scene is cleared and selection is restored, so sceneSelectionChanged ignores
    // those changes.
    m_updating = true;
    // Deletes every item, DesignObjectItems included; this is why item handlers defer their calls.
    m_scene->clear();
    m_bandTops.clear();
    const ReportPage& p = page();
    const double width = p.printableWidthPx();
    double y = 0;
    QGraphicsItem* selected = nullptr;
    // Bands stack downward: the first band, of height 20, has its caption at 0–16 and its area at
    // 16–36, and the next caption starts at 40.
    for (const ReportBand& band : p.bands) {
        auto* caption = m_scene->addRect(0, y, width, kCaptionHeight, Qt::NoPen,
                                         QColor(m_band == band.name && m_object.isEmpty()
                                                    ? QColor(0x9D, 0xC3, 0xE6)
                                                    : QColor(0xE4, 0xE4, 0xE4)));
        caption->setData(1, band.name);
        caption->setFlag(QGraphicsItem::ItemIsSelectable);
        auto* label = m_scene->addSimpleText(bandCaption(band));
        label->setPos(4, y + 1);
        label->setAcceptedMouseButtons(Qt::NoButton);
        y += kCaptionHeight;
        // The area top, not the caption top, is stored; objects' tops and placeObject are measured
        // from it.
        m_bandTops.insert(band.name, y);
        auto* area =
            m_scene->addRect(0, y, width, band.height, QPen(QColor(0xB0, 0xB0, 0xB0)), Qt::white);
        area->setData(1, band.name);
        area->setFlag(QGraphicsItem::ItemIsSelectable);
        if (m_band == band.name && m_object.isEmpty())
            selected = area;
        for (const ReportObject& o : band.objects) {
            auto* item = new DesignObjectItem(this, o, y);
            item->setPos(o.left, y + o.top);
            m_scene->addItem(item);
            if (o.name == m_object)
                selected = item;
        }
        y += band.height + kGap;
    }
    // Keeps at least 200 px of scene height, so an empty design still shows a drawing area.
    m_scene->setSceneRect(-10, -10, width + 20, std::max(200.0, y + 20));
    if (selected)
        selected->setSelected(true);
    m_updating = false;
    showProperties();
}

double TFReportDesigner::bandTopInScene(const QString& name) const
{
    // -1 for a band that was not laid out in the last rebuild.
    return m_bandTops.value(name, -1);
}

void TFReportDesigner::sceneSelectionChanged()
{
    if (m_updating)
        return;
    const QList<QGraphicsItem*> items = m_scene->selectedItems();
    // An empty selection, for example after clicking the grey background, keeps the current
    // choice.
    if (items.isEmpty())
        return;
    QGraphicsItem* item = items.first();
    // Selecting an object only refreshes the properties. Selecting a caption or area rebuilds the
    // scene so the caption shows as selected. Labels take no mouse clicks and carry no data.
    if (item->data(0).isValid()) {
        m_object = item->data(0).toString();
        if (ReportBand* b = m_design.bandOfObject(m_object))
            m_band = b->name;
        showProperties();
    } else if (item->data(1).isValid()) {
        m_object.clear();
        m_band = item->data(1).toString();
        scheduleRebuild();
    }
}

void TFReportDesigner::selectBand(const QString& name)
{
    m_band = name;
    m_object.clear();
    rebuild();
}

void TFReportDesigner::selectObject(const QString& name)
{
    m_object = name;
    if (ReportBand* b = m_design.bandOfObject(name))
        m_band = b->name;
    rebuild();
}

void TFReportDesigner::showProperties()
{
    m_updating = true;
    if (ReportObject* o = currentObject()) {
        lblSelection->setText(o->name + QStringLiteral(" (") + m_band + QLatin1Char(')'));
        m_props->setCurrentIndex(1);
        // Set only when it differs, so the cursor is not reset while typing, since each keystroke
        // comes back here through changed and rebuild.
        if (edText->toPlainText() != o->text)
            edText->setPlainText(o->text);
        edText->setEnabled(o->kind == ReportObjectKind::Memo);
        edLeft->setValue(o->left);
        edTop->setValue(o->top);
        edWidth->setValue(o->width);
        edHeight->setValue(o->height);
        edFontSize->setValue(o->font.size);
        cbBold->setChecked(o->font.bold);
        cbWordWrap->setChecked(o->wordWrap);
        cbAlign->setCurrentIndex(int(o->hAlign));
        cbDisplayKind->setCurrentIndex(int(o->displayFormat.kind));
        edFormat->setText(o->displayFormat.format);
        edHighlight->setText(o->highlight.condition);
    } else if (ReportBand* b = currentBand()) {
        lblSelection->setText(bandCaption(*b));
        m_props->setCurrentIndex(2);
        edBandHeight->setValue(b->height);
        // Falls back to the empty entry when the source is not in the list.
        cbDataSource->setCurrentIndex(std::max(0, cbDataSource->findText(b->dataSource)));
        cbDataSource->setEnabled(isDataBand(b->kind));
        edCondition->setText(b->condition);
        edCondition->setEnabled(b->kind == ReportBandKind::GroupHeader);
    } else {
        lblSelection->setText(QStringLiteral("Bir bant ya da nesne seçiniz."));
        m_props->setCurrentIndex(0);
    }
    m_updating = false;
}

void TFReportDesigner::objectEdited()
{
    if (m_updating)
        return;
    ReportObject* o = currentObject();
    if (!o)
        return;
    o->text = edText->toPlainText();
    o->left = edLeft->value();
    o->top = edTop->value();
    o->width = edWidth->value();
    o->height = edHeight->value();
    o->font.size = edFontSize->value();
    o->font.bold = cbBold->isChecked();
    o->wordWrap = cbWordWrap->isChecked();
    o->hAlign = ReportHAlign(cbAlign->currentIndex());
    o->displayFormat.kind = ReportDisplayKind(cbDisplayKind->currentIndex());
    o->displayFormat.format = edFormat->text();
    o->highlight.condition = edHighlight->text();
    // A highlight condition with no fill color gets a light gray one, so it has a visible effect.
    if (o->highlight.active() && !o->highlight.fillColor.isValid())
        o->highlight.fillColor = QColor(0xEE, 0xEE, 0xEE);
    changed();
}

void TFReportDesigner::bandEdited()
{
    if (m_updating)
        return;
    ReportBand* b = currentBand();
    if (!b)
        return;
    b->height = edBandHeight->value();
    // The source and condition fields are written back only for the band kinds that enable them.
    if (isDataBand(b->kind))
        b->dataSource = cbDataSource->currentText();
    if (b->kind == ReportBandKind::GroupHeader)
        b->condition = edCondition->text();
    changed();
}

void TFReportDesigner::fieldChosen(QTreeWidgetItem* item)
{
    const QString ref = item ? item->data(0, Qt::UserRole).toString() : QString();
    if (ref.isEmpty())
        return;
    // Adds a new text object showing the field, for example [frDB."ADI"].
    addObject(ReportObjectKind::Memo, QLatin1Char('[') + ref + QLatin1Char(']'));
}

void TFReportDesigner::insertField()
{
    QTreeWidgetItem* item = fieldTree->currentItem();
    const QString ref = item ? item->data(0, Qt::UserRole).toString() : QString();
    ReportObject* o = currentObject();
    if (ref.isEmpty() || !o || o->kind != ReportObjectKind::Memo)
        return;
    // Inserting fires textChanged, so objectEdited stores the new text.
    edText->insertPlainText(QLatin1Char('[') + ref + QLatin1Char(']'));
}

void TFReportDesigner::addBand(ReportBandKind kind)
{
    ReportPage& p = page();
    ReportBand band;
    band.kind = kind;
    band.name = m_design.uniqueName(ReportBandKindName(kind));
    band.height = 20;
    // Master data defaults to frDB, detail data to frDB2.
    if (isDataBand(kind))
        band.dataSource =
            kind == ReportBandKind::MasterData ? QStringLiteral("frDB") : QStringLiteral("frDB2");
    // With a band selected, the new band goes right after it. Otherwise it goes before the first
    // band that prints later: with PageHeader, MasterData and PageFooter, a GroupHeader (rank 3)
    // goes before MasterData (rank 4), at index 1. If no band prints later, it goes at the end.
    int at = int(p.bands.size());
    const QString anchor = currentBand() ? currentBand()->name : QString();
    for (int i = 0; i < p.bands.size(); ++i) {
        if (!anchor.isEmpty() ? p.bands[i].name == anchor
                              : kindRank(p.bands[i].kind) > kindRank(kind)) {
            at = anchor.isEmpty() ? i : i + 1;
            break;
        }
    }
    p.bands.insert(at, band);
    m_band = band.name;
    m_object.clear();
    m_modified = true;
    rebuild();
}

void TFReportDesigner::removeSelectedBand()
{
    ReportBand* b = currentBand();
    if (!b)
        return;
    m_design.removeBand(b->name);
    m_band.clear();
    m_object.clear();
    m_modified = true;
    rebuild();
}

void TFReportDesigner::addObject(ReportObjectKind kind, const QString& text)
{
    ReportBand* b = currentBand();
    if (!b) {
        // With nothing selected, the first master data band takes the new object.
        for (ReportBand& candidate : page().bands)
            if (candidate.kind == ReportBandKind::MasterData) {
                b = &candidate;
                break;
            }
    }
    if (!b) {
        ShowInfoMessage(QStringLiteral("Önce bir bant seçiniz."));
        return;
    }
    ReportObject o;
    o.kind = kind;
    o.name = m_design.uniqueName(kind == ReportObjectKind::Line ? QStringLiteral("Line")
                                                                : QStringLiteral("Memo"));
    o.left = 4;
    o.top = 1;
    o.width = kind == ReportObjectKind::Line ? 200 : 120;
    // Memo height is the band height minus 2, kept between 1 and 16; a line is flat.
    o.height = kind == ReportObjectKind::Line ? 0 : std::max(1.0, std::min(16.0, b->height - 2));
    o.text = text;
    o.font.size = 8;
    o.wordWrap = false;
    // Side by side: after the right-most object of the band.
    for (const ReportObject& other : b->objects)
        if (other.width < page().printableWidthPx() - 10)
            o.left = std::max(o.left, other.left + other.width + 3);
    // If it would run off the right edge, it starts again at the left.
    if (o.left + o.width > page().printableWidthPx())
        o.left = 4;
    b->objects << o;
    m_band = b->name;
    m_object = o.name;
    m_modified = true;
    rebuild();
}

void TFReportDesigner::removeSelectedObject()
{
    if (m_object.isEmpty())
        return;
    m_design.removeObject(m_object);
    m_object.clear();
    m_modified = true;
    rebuild();
}

void TFReportDesigner::placeObject(const QString& name, double left, double top, double width,
                                   double height)
{
    ReportBand* from = m_design.bandOfObject(name);
    if (!from)
        return;
    ReportObject* o = m_design.findObject(name);
    // Copied because removeObject below invalidates `o`.
    ReportObject moved = *o;
    moved.left = std::max(0.0, left);
    moved.width = std::max(1.0, width);
    moved.height = o->kind == ReportObjectKind::Line ? height : std::max(1.0, height);
    // `top` is relative to the band the object stood on: find the band the
    // object's top now lies in.
    const double sceneTop = bandTopInScene(from->name) + top;
    QString target = from->name;
    for (const ReportBand& b : page().bands) {
        const double bt = bandTopInScene(b.name);
        // A band claims the range from the top of its caption to the end of its gap, so dropping
        // onto a caption moves the object to the top of that band. With areas at 16 and 60 and
        // band heights 20, a scene top of 50 falls in the second band (44 to 84) and becomes top
        // 0.
        if (sceneTop >= bt - kCaptionHeight && sceneTop < bt + b.height + kGap) {
            target = b.name;
            break;
        }
    }
    // Clamped to 0, so an object dropped on a caption sits at the band's top.
    moved.top = std::max(0.0, sceneTop - bandTopInScene(target));
    if (target == from->name) {
        *o = moved;
    } else {
        m_design.removeObject(name);
        // If the target band cannot be found, the object has already been removed and is not added
        // back.
        if (ReportBand* to = m_design.findBand(target))
            to->objects << moved;
    }
    m_object = name;
    m_band = target;
    m_modified = true;
    rebuild();
}

void TFReportDesigner::pageSetup()
{
    ReportPage& p = page();
    QDialog dialog(this);
    dialog.setObjectName(QStringLiteral("PageSetup"));
    dialog.setWindowTitle(QStringLiteral("Sayfa Ayarları"));
    auto* form = new QFormLayout(&dialog);
    auto* orientation = new QComboBox(&dialog);
    orientation->setObjectName(QStringLiteral("cbOrientation"));
    orientation->addItems({QStringLiteral("Dikey"), QStringLiteral("Yatay")});
    orientation->setCurrentIndex(p.orientation == ReportOrientation::Landscape ? 1 : 0);
    form->addRow(QStringLiteral("Yön"), orientation);
    auto mm = [&dialog, form](const char* name, const QString& label, double value) {
        auto* s = new QDoubleSpinBox(&dialog);
        s->setObjectName(QString::fromLatin1(name));
        s->setRange(0, 2000);
        s->setDecimals(1);
        s->setSuffix(QStringLiteral(" mm"));
        s->setValue(value);
        form->addRow(label, s);
        return s;
    };
    auto* paperW = mm("edPaperWidth", QStringLiteral("Kağıt genişliği"), p.paperWidth);
    auto* paperH = mm("edPaperHeight", QStringLiteral("Kağıt yüksekliği"), p.paperHeight);
    auto* left = mm("edLeftMargin", QStringLiteral("Sol kenar"), p.leftMargin);
    auto* topM = mm("edTopMargin", QStringLiteral("Üst kenar"), p.topMargin);
    auto* rightM = mm("edRightMargin", QStringLiteral("Sağ kenar"), p.rightMargin);
    auto* bottom = mm("edBottomMargin", QStringLiteral("Alt kenar"), p.bottomMargin);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    form->addRow(buttons);
    connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    if (dialog.exec() != QDialog::Accepted)
        return;
    p.orientation = orientation->currentIndex() == 1 ? ReportOrientation::Landscape
                                                     : ReportOrientation::Portrait;
    // Paper sides are kept at 10 mm or more; margins are taken as entered.
    p.paperWidth = std::max(10.0, paperW->value());
    p.paperHeight = std::max(10.0, paperH->value());
    p.leftMargin = left->value();
    p.topMargin = topM->value();
    p.rightMargin = rightM->value();
    p.bottomMargin = bottom->value();
    m_modified = true;
    rebuild();
}

void TFReportDesigner::preview()
{
    try {
        // Shown as a run would show it: a new design's group header has no
        // condition yet, which the engine refuses on its own.
        ReportDesign design = m_design;
        // Prepared on a copy, so the design being edited is not changed by the preview.
        PrepareDesignForRun(design);
        ReportHooks().preview(design, m_bindings);
    } catch (const KjxError& e) {
        UiServices::instance().exceptionBox(e.text());
    }
}

bool TFReportDesigner::confirmClose()
{
    if (!m_modified)
        return true;
    switch (UiServices::instance().askYesNoCancel(
        QStringLiteral("Tasarımdaki değişiklikler kaydedilsin mi ?"))) {
    case UiServices::Answer::Yes:
        // The dialog closes only if saving succeeds; a cancelled Save As keeps it open.
        return save();
    case UiServices::Answer::No:
        return true;
    default:
        return false;
    }
}

void TFReportDesigner::closeEvent(QCloseEvent* event)
{
    if (!confirmClose()) {
        event->ignore();
        return;
    }
    // Cleared because QDialog::closeEvent calls reject, whose confirmClose must not ask a second
    // time.
    m_modified = false;
    QDialog::closeEvent(event);
}

void TFReportDesigner::reject()
{
    // Escape ends up here, so unsaved changes are offered for saving this way too.
    if (confirmClose()) {
        m_modified = false;
        QDialog::reject();
    }
}

void OpenReportDesigner(const QString& path, const ReportBindings& bindings)
{
    TFReportDesigner designer(path, bindings);
    // Blocks until the dialog closes; the designer lives only for this call.
    designer.exec();
}
