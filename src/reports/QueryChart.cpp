#include "QueryChart.h"

#include "KjxError.h"
#include "Logs.h"
#include "SqlHelpers.h"
#include "TDDSet.h"
#include "TFGrafik.h"
#include "TFSDM.h"

#include <QChart>

namespace {

// The rows the chart draws, on a dataset of the shared data module that
// nothing else uses: the caller's own result on qRapor stays as it is,
// and a chart opened without a modal run keeps its rows while others use
// the shared queries.
TDDSet* chartRows()
{
    auto* rows = FSDM->findChild<TDDSet*>(QStringLiteral("qGrafik"), Qt::FindDirectChildrenOnly);
    if (!rows) {
        rows = new TDDSet(FSDM);
        rows->setObjectName(QStringLiteral("qGrafik"));
        rows->setConnection(FSDM->DB);
        rows->setParamCheck(false);
        // The statement comes from a report file or a person: it may only
        // read.
        rows->setOnlyReads(true);
    }
    return rows;
}

} // namespace

void SetQueryChartRows(const QString& sql)
{
    TDDSet* rows = chartRows();
    FSDM->dsGrafik->setDataSet(nullptr);
    rows->close();
    rows->setCommandText(sql);
    rows->setCommandTimeout(QueryTimeoutSetting());
    rows->open();
    FSDM->dsGrafik->setDataSet(rows);
}

void ShowQueryChart(QWidget* parent, const QString& sql, const QString& title)
{
    try {
        SetQueryChartRows(sql);
    } catch (const KjxError& e) {
        ReportError(e.text());
        return;
    }
    TFGrafik form(parent);
    form.GChart->setTitle(title);
    form.exec();
}

void PrintQueryChartToPdf(const QString& sql, const QString& title, const QString& pdfFile)
{
    SetQueryChartRows(sql);
    TFGrafik form;
    form.GChart->setTitle(title);
    form.FillFields();
    if (form.plan().points.isEmpty())
        throw KjxError(form.plan().message);
    if (!form.PrintChartToPdf(pdfFile))
        throw KjxError(QStringLiteral("Grafik yazdırılamadı: ") + pdfFile);
}

QString DemoChartStatement()
{
    return QStringLiteral("SELECT ULKE, COUNT(*) AS MISAFIR_SAYISI FROM MISAFIR GROUP BY ULKE "
                          "ORDER BY ULKE");
}
