#pragma once

#include "ChartData.h"
#include "TFormML.h"

#include <QPointer>

class QBarSeries;
class QBarSet;
class QChart;
class QChartView;
class QComboBox;
class QLabel;
class QPieSeries;
class QPrinter;
class QPushButton;
class QTabBar;
class TDDSet;

// The chart window ("Grafik"): one numeric field of a result against one
// other field, row by row (DETAY) or summed per value of the other field
// (ÖZET); a bar chart along the dates when X is a date, a pie otherwise.
// It draws what the shared data module's dsGrafik points at when it opens.
class TFGrafik : public TFormML
{
    Q_OBJECT

public:
    explicit TFGrafik(QWidget* parent = nullptr);
    ~TFGrafik() override;

    QComboBox* cbXFields;
    QComboBox* cbYFields;
    QTabBar* tcDetayOzet;
    QLabel* lblMesaj;
    QChartView* GChartView;
    QChart* GChart;
    QBarSeries* Series1;
    QBarSet* Series1Bars;
    QPieSeries* Series2;
    QPushButton* btnHazirla;
    QPushButton* btnYazdir;
    QPushButton* btnKapat;
    // The summary of the detail rows per X value.
    TDDSet* qOzet;

    // The result the DETAY tab shows (what dsGrafik held at opening).
    TDDSet* detailDataSet() const;
    // What the chart shows now (after the last drawing).
    const ChartPlan& plan() const { return m_plan; }

    // Fills both choosers from the result's fields and draws.
    void FillFields();
    // Draws the chosen pair from what dsGrafik points at.
    void Draw();
    // DETAY (0) or ÖZET (1); a summary the database refuses is reported
    // and the DETAY view stays.
    void tcDetayOzetChange(int index);
    // "&Yazdır": asks, then prints to a printer chosen in the print dialog.
    void btnYazdirClick();
    // The chart on one page with margins of 5% of the page on each side.
    void PrintChart(QPrinter& printer);
    // The same into a PDF file; false when it cannot be written.
    bool PrintChartToPdf(const QString& fileName);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void drawBars();
    void drawPie();
    void clearChart();
    void detachSeries();
    bool openSummary();

    QPointer<TDDSet> m_detail;
    ChartPlan m_plan;
    bool m_filled = false;
};

// Registers the window with the form openers ("TFGrafik").
void RegisterChartForms();
