/*
 * Builds the chart window: two field choosers, a DETAY/ÖZET tab bar, a chart view, and buttons to
 * prepare, print and close. On first show FillFields fills the choosers from the detail dataset,
 * which was taken from FSDM->dsGrafik at construction, and then draws. After that, each change of
 * pair or tab goes through Draw. Draw clears the chart, asks PlanChart for points, kind and
 * message from whatever dsGrafik points at now, and adds either the bar series or the pie series.
 * The ÖZET tab points dsGrafik at a newly opened summary dataset (qOzet), and DETAY points it back
 * at the detail. The two series are made once and reused, and detachSeries hands them back to the
 * window before each drawing and at destruction.
 */
#include "TFGrafik.h"

#include "FormOpeners.h"
#include "KjxError.h"
#include "Logs.h"
#include "Messages.h"
#include "SqlHelpers.h"
#include "TDDSet.h"
#include "TFSDM.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QCoreApplication>
#include <QFileInfo>
#include <QGraphicsLayout>
#include <QGraphicsScene>
#include <QHBoxLayout>
#include <QLabel>
#include <QLegendMarker>
#include <QPainter>
#include <QPieSeries>
#include <QPieSlice>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QTabBar>
#include <QVBoxLayout>
#include <QValueAxis>
#include <algorithm>
#include <cmath>

namespace {

// Tab indices of tcDetayOzet; they follow the order in which the constructor adds the tabs, DETAY
// first.
constexpr int kDetay = 0;
constexpr int kOzet = 1;
// Margin of the printed chart on each side, percent of the page.
constexpr double kPrintMarginPercent = 5.0;
// The chart's size when it is printed without having been shown.
constexpr QSizeF kUnshownChartSize(1000, 640);

QString numberText(double v)
{
    return QLocale(QLocale::Turkish, QLocale::Turkey).toString(v, 'f', v == std::floor(v) ? 0 : 2);
}

} // namespace

TFGrafik::TFGrafik(QWidget* parent) : TFormML(parent)
{
    setObjectName(QStringLiteral("FGrafik"));
    setWindowTitle(QStringLiteral("Grafik"));
    setWindowFlags(windowFlags() | Qt::WindowMinMaxButtonsHint);
    resize(900, 640);

    auto* top = new QHBoxLayout;
    auto* xLabel = new QLabel(QStringLiteral("X Ekseni"), this);
    cbXFields = new QComboBox(this);
    cbXFields->setObjectName(QStringLiteral("cbXFields"));
    xLabel->setBuddy(cbXFields);
    auto* yLabel = new QLabel(QStringLiteral("Y Ekseni"), this);
    cbYFields = new QComboBox(this);
    cbYFields->setObjectName(QStringLiteral("cbYFields"));
    yLabel->setBuddy(cbYFields);
    tcDetayOzet = new QTabBar(this);
    tcDetayOzet->setObjectName(QStringLiteral("tcDetayOzet"));
    tcDetayOzet->addTab(QStringLiteral("DETAY"));
    tcDetayOzet->addTab(QStringLiteral("ÖZET"));
    top->addWidget(xLabel);
    top->addWidget(cbXFields, 1);
    top->addWidget(yLabel);
    top->addWidget(cbYFields, 1);
    top->addSpacing(12);
    top->addWidget(tcDetayOzet);

    lblMesaj = new QLabel(this);
    lblMesaj->setObjectName(QStringLiteral("lblMesaj"));
    lblMesaj->setWordWrap(true);
    lblMesaj->hide();

    // The view takes ownership of the chart, so the chart is deleted with the window's view.
    GChart = new QChart;
    GChart->setObjectName(QStringLiteral("GChart"));
    GChartView = new QChartView(GChart, this);
    GChartView->setObjectName(QStringLiteral("GChartView"));
    GChartView->setRenderHint(QPainter::Antialiasing);

    // Both series are parented to the window rather than the chart, so they outlive each
    // clearChart and are added to the chart only when drawn.
    Series1 = new QBarSeries(this);
    Series1->setObjectName(QStringLiteral("Series1"));
    Series1Bars = new QBarSet(QStringLiteral("Bar"), Series1);
    Series1Bars->setColor(QColor(0, 128, 255));
    Series1Bars->setLabelColor(Qt::black);
    Series1->append(Series1Bars);
    Series1->setLabelsVisible(true);
    Series1->setLabelsPosition(QAbstractBarSeries::LabelsOutsideEnd);
    Series2 = new QPieSeries(this);
    Series2->setObjectName(QStringLiteral("Series2"));
    Series2->setName(QStringLiteral("Pie"));

    auto* buttons = new QHBoxLayout;
    btnHazirla = new QPushButton(QStringLiteral("&Grafiği Hazırla"), this);
    btnHazirla->setObjectName(QStringLiteral("btnHazirla"));
    btnYazdir = new QPushButton(QStringLiteral("&Yazdır"), this);
    btnYazdir->setObjectName(QStringLiteral("btnYazdir"));
    btnKapat = new QPushButton(QStringLiteral("&Kapat"), this);
    btnKapat->setObjectName(QStringLiteral("btnKapat"));
    buttons->addWidget(btnHazirla);
    buttons->addStretch(1);
    buttons->addWidget(btnYazdir);
    buttons->addWidget(btnKapat);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(lblMesaj);
    layout->addWidget(GChartView, 1);
    layout->addLayout(buttons);

    // A placeholder; openSummary deletes it and makes a new one for each summary.
    qOzet = new TDDSet(this);
    qOzet->setObjectName(QStringLiteral("qOzet"));
    // The detail result is captured once, here. Without FSDM it stays null and the choosers stay
    // empty. As a QPointer it reads null once that dataset is destroyed.
    if (FSDM)
        m_detail = FSDM->dsGrafik->dataSet();

    connect(btnHazirla, &QPushButton::clicked, this, [this] { guarded([this] { Draw(); }); });
    connect(btnKapat, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnYazdir, &QPushButton::clicked, this,
            [this] { guarded([this] { btnYazdirClick(); }); });
    // A new pair redraws; on ÖZET the summary is made again for it.
    const auto pairChanged = [this] {
        // While FillFields refills the choosers, m_filled is false, so each item added does not
        // trigger its own redraw.
        if (!m_filled)
            return;
        guarded([this] {
            if (tcDetayOzet->currentIndex() == kOzet)
                tcDetayOzetChange(kOzet);
            else
                Draw();
        });
    };
    connect(cbXFields, &QComboBox::currentTextChanged, this, pairChanged);
    connect(cbYFields, &QComboBox::currentTextChanged, this, pairChanged);
    connect(tcDetayOzet, &QTabBar::currentChanged, this,
            [this](int index) { guarded([this, index] { tcDetayOzetChange(index); }); });
}

// The series are handed back first, so the chart, which the view deletes, does not also delete the
// series the window owns.
TFGrafik::~TFGrafik()
{
    detachSeries();
}

void TFGrafik::detachSeries()
{
    // The chart owns what it shows and gives it back without a parent: the
    // series stay the window's between drawings.
    for (QAbstractSeries* s : GChart->series()) {
        // series() returns a copy of the list, so removing inside the loop does not disturb the
        // iteration.
        GChart->removeSeries(s);
        s->setParent(this);
    }
}

TDDSet* TFGrafik::detailDataSet() const
{
    return m_detail;
}

void TFGrafik::showEvent(QShowEvent* event)
{
    TFormML::showEvent(event);
    // Only the first show fills and draws; later shows keep the chosen pair and tab.
    if (m_filled)
        return;
    setWindowState(windowState() | Qt::WindowMaximized);
    guarded([this] { FillFields(); });
}

void TFGrafik::FillFields()
{
    m_filled = false;
    cbXFields->clear();
    cbYFields->clear();
    if (m_detail && m_detail->active()) {
        const ChartAxisChoices choices = ChartAxisFields(*m_detail);
        cbXFields->addItems(choices.xFields);
        cbYFields->addItems(choices.yFields);
    }
    // Set before Draw, so pair changes from now on redraw; Draw itself runs once for the whole
    // fill.
    m_filled = true;
    Draw();
}

void TFGrafik::clearChart()
{
    detachSeries();
    // drawBars makes new axes for each drawing, so the old ones are removed and deleted;
    // removeAxis leaves them to the caller.
    for (QAbstractAxis* axis : GChart->axes()) {
        GChart->removeAxis(axis);
        delete axis;
    }
    // The bar set keeps its place in Series1; only its values go.
    if (Series1Bars->count() > 0)
        Series1Bars->remove(0, Series1Bars->count());
    Series2->clear();
}

void TFGrafik::Draw()
{
    clearChart();
    // Reads dsGrafik as it is now, so on ÖZET this is the summary rather than m_detail.
    m_plan = PlanChart(FSDM ? FSDM->dsGrafik->dataSet() : nullptr, cbXFields->currentText(),
                       cbYFields->currentText());
    // Without points nothing is drawn; the message says why.
    if (!m_plan.points.isEmpty() && m_plan.kind == ChartKind::Bar)
        drawBars();
    else if (!m_plan.points.isEmpty() && m_plan.kind == ChartKind::Pie)
        drawPie();
    // The message is shown whenever it is not empty, with or without a chart above it.
    lblMesaj->setText(m_plan.message);
    lblMesaj->setVisible(!m_plan.message.isEmpty());
    GChartView->update();
}

void TFGrafik::drawBars()
{
    QStringList labels;
    // Starting at 0 means a result with only negative values leaves top at 0, and the axis then
    // ends at 1.0.
    double top = 0;
    for (const ChartPoint& p : m_plan.points) {
        labels << p.label;
        Series1Bars->append(p.value);
        top = std::max(top, p.value);
    }
    Series1->setName(cbYFields->currentText());
    GChart->addSeries(Series1);
    auto* xAxis = new QBarCategoryAxis;
    xAxis->append(labels);
    xAxis->setTitleText(cbXFields->currentText());
    auto* yAxis = new QValueAxis;
    yAxis->setTitleText(cbYFields->currentText());
    yAxis->setLabelFormat(QStringLiteral("%g"));
    GChart->addAxis(xAxis, Qt::AlignBottom);
    GChart->addAxis(yAxis, Qt::AlignLeft);
    Series1->attachAxis(xAxis);
    Series1->attachAxis(yAxis);
    // Room above the highest bar for its value.
    yAxis->setRange(std::min(0.0, yAxis->min()), top > 0 ? top * 1.15 : 1.0);
    yAxis->applyNiceNumbers();
    // There is a single bar set, and the axes carry the field names, so no legend is needed.
    GChart->legend()->hide();
}

void TFGrafik::drawPie()
{
    double total = 0;
    for (const ChartPoint& p : m_plan.points)
        total += p.value;
    for (const ChartPoint& p : m_plan.points) {
        auto* slice = Series2->append(p.label, p.value);
        // The label is the point's label, then the Turkish percent sign, then its share of the
        // total. Values 3 and 1 give a total of 4, so the first slice reads "A %75"; a share of
        // 2/3 reads "%66,67".
        slice->setLabel(QStringLiteral("%1 %%2").arg(p.label, numberText(100.0 * p.value / total)));
        slice->setLabelVisible(true);
    }
    GChart->addSeries(Series2);
    // The legend names each slice with its value after it.
    const QList<QLegendMarker*> markers = GChart->legend()->markers(Series2);
    // Markers and points are paired by index, and the loop stops at the shorter of the two lists.
    for (int i = 0; i < markers.size() && i < m_plan.points.size(); ++i)
        markers[i]->setLabel(m_plan.points[i].label + QStringLiteral("  ") +
                             numberText(m_plan.points[i].value));
    GChart->legend()->setAlignment(Qt::AlignRight);
    GChart->legend()->show();
}

bool TFGrafik::openSummary()
{
    const QString x = cbXFields->currentText();
    const QString y = cbYFields->currentText();
    // These refusals return false without a message; only a database error is reported.
    if (!m_detail || !m_detail->active() || x.isEmpty() || y.isEmpty() || !FSDM)
        return false;
    const TField* xField = m_detail->findField(x);
    if (!xField)
        return false;
    QStringList columns;
    for (const TField* f : m_detail->fields())
        columns << f->fieldName();
    // A new summary dataset for each pair: its two fields are declared, so
    // a sum that is NULL in every row is still a number and dates stay
    // dates whatever the engine tells of a derived table's columns.
    FSDM->dsGrafik->setDataSet(m_detail);
    delete qOzet;
    qOzet = new TDDSet(this);
    qOzet->setObjectName(QStringLiteral("qOzet"));
    qOzet->setConnection(FSDM->DB);
    qOzet->setParamCheck(false);
    qOzet->setOnlyReads(true);
    qOzet->setCommandTimeout(QueryTimeoutSetting());
    // X keeps the detail field's type and size; Y is always declared as Double.
    qOzet->addPersistentField(x, xField->type(), xField->size());
    qOzet->addPersistentField(y, QMetaType::Double);
    try {
        // On PostgreSQL the summary is built from the detail statement with the full column list;
        // other engines get only the two field names.
        qOzet->setCommandText(FSDM->DB->engine() == SqlEngine::PostgreSQL
                                  ? ChartSummarySqlByPlace(m_detail->commandText(), columns, x, y)
                                  : ChartSummarySql(m_detail->commandText(), x, y));
        qOzet->open();
    } catch (const KjxError& e) {
        ReportError(e.text());
        return false;
    }
    return true;
}

void TFGrafik::tcDetayOzetChange(int index)
{
    if (!FSDM)
        return;
    // A summary that opens becomes what dsGrafik shows; any other case, including DETAY, shows the
    // detail.
    if (index == kOzet && openSummary()) {
        FSDM->dsGrafik->setDataSet(qOzet);
    } else {
        // A refused summary leaves the rows as they are.
        if (index == kOzet) {
            // The blocker keeps the switch back to DETAY from emitting currentChanged, which would
            // run this method again.
            const QSignalBlocker block(tcDetayOzet);
            tcDetayOzet->setCurrentIndex(kDetay);
        }
        FSDM->dsGrafik->setDataSet(m_detail);
    }
    // The chart is redrawn in every case, from whichever dataset dsGrafik now holds.
    Draw();
}

void TFGrafik::btnYazdirClick()
{
    if (!AskConfirm(QStringLiteral("Grafik Yazdırılacaktır. Emin misiniz ?")))
        return;
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageOrientation(QPageLayout::Landscape);
    QPrintDialog dialog(&printer, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    PrintChart(printer);
}

void TFGrafik::PrintChart(QPrinter& printer)
{
    // With the full page the rectangle below covers the whole paper, and the margins are measured
    // from its edges.
    printer.setFullPage(true);
    QPainter painter;
    if (!painter.begin(&printer))
        throw KjxError(QStringLiteral("Grafik yazdırılamadı: ") + printer.printerName() +
                       printer.outputFileName());
    const QRect page = printer.pageLayout().fullRectPixels(printer.resolution());
    const int dx = int(page.width() * kPrintMarginPercent / 100.0);
    // A page 3508 pixels wide gives dx = 175, since the 175.4 is truncated.
    const int dy = int(page.height() * kPrintMarginPercent / 100.0);
    const QRect target = page.adjusted(dx, dy, -dx, -dy);
    // A chart never shown has no useful geometry, so it gets a fixed size. Its layout is activated
    // and pending events are processed before its geometry is read.
    if (!GChartView->isVisible()) {
        GChart->resize(kUnshownChartSize);
        GChart->layout()->activate();
        QCoreApplication::processEvents();
    }
    // The chart's area of the scene is scaled into the margins, keeping its proportions.
    GChartView->scene()->render(&painter, target, GChart->geometry(), Qt::KeepAspectRatio);
    painter.end();
}

bool TFGrafik::PrintChartToPdf(const QString& fileName)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(fileName);
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setPageOrientation(QPageLayout::Landscape);
    try {
        PrintChart(printer);
    } catch (const KjxError&) {
        return false;
    }
    // Success also needs the written file to have some content; a painter that cannot begin gives
    // false.
    return QFileInfo(fileName).size() > 0;
}

void RegisterChartForms()
{
    // Makes the window available to the form openers under its class name.
    RegisterFormClass(QStringLiteral("TFGrafik"), [] { return new TFGrafik; });
}
