#include "QueryChart.h"

#include "KjxError.h"
#include "Logs.h"
#include "SqlHelpers.h"
#include "TDDSet.h"
#include "TFGrafik.h"
#include "TFSDM.h"

#include <QChart>

void SetQueryChartRows(const QString& sql)
{
    TDDSet* q = FSDM->qRapor;
    const bool onlyReads = q->onlyReads();
    FSDM->dsGrafik->setDataSet(nullptr);
    q->close();
    q->setCommandText(sql);
    q->setCommandTimeout(QueryTimeoutSetting());
    // The statement comes from a report file or a person: it may only read.
    q->setOnlyReads(true);
    try {
        q->open();
    } catch (const KjxError&) {
        q->setOnlyReads(onlyReads);
        throw;
    }
    q->setOnlyReads(onlyReads);
    FSDM->dsGrafik->setDataSet(q);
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
