#include "FormReports.h"

#include "KjxError.h"
#include "TFStdDev.h"

void RunFormReport(TFStdDev* form, FormReportKind kind)
{
    Q_UNUSED(form);
    throw KjxError(
        (kind == FormReportKind::Print ? QStringLiteral("Yazdırma") : QStringLiteral("Listeleme")) +
        QStringLiteral(": raporlar bu sürümde kullanılamıyor"));
}
