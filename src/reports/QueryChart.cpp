#include "QueryChart.h"

#include "KjxError.h"
#include "Logs.h"
#include "SqlHelpers.h"
#include "TDDSet.h"
#include "TFGrafik.h"
#include "TFSDM.h"

#include <QChart>

namespace {

// Opens the shared query on `sql`; the refusal's text, or empty.
QString openSharedResult(const QString& sql)
{
    TDDSet* q = FSDM->qRapor;
    const bool onlyReads = q->onlyReads();
    q->close();
    q->setCommandText(sql);
    q->setCommandTimeout(QueryTimeoutSetting());
    // The statement comes from a report file or a person: it may only read.
    q->setOnlyReads(true);
    QString refusal;
    try {
        q->open();
    } catch (const DataError& e) {
        refusal = e.text();
    }
    q->setOnlyReads(onlyReads);
    FSDM->dsGrafik->setDataSet(refusal.isEmpty() ? q : nullptr);
    return refusal;
}

} // namespace

bool PrepareQueryChart(const QString& sql)
{
    const QString refusal = openSharedResult(sql);
    if (!refusal.isEmpty())
        ReportError(refusal);
    return refusal.isEmpty();
}

void ShowQueryChart(QWidget* parent, const QString& sql, const QString& title)
{
    if (!PrepareQueryChart(sql))
        return;
    TFGrafik form(parent);
    form.GChart->setTitle(title);
    form.exec();
}

void PrintQueryChartToPdf(const QString& sql, const QString& title, const QString& pdfFile)
{
    const QString refusal = openSharedResult(sql);
    if (!refusal.isEmpty())
        throw KjxError(refusal);
    TFGrafik form;
    form.GChart->setTitle(title);
    form.FillFields();
    if (form.plan().points.isEmpty())
        throw KjxError(form.plan().message);
    if (!form.PrintChartToPdf(pdfFile))
        throw KjxError(QStringLiteral("Grafik yazdırılamadı: ") + pdfFile);
}
