/*
 * Renders one report from a shell. The design name is checked first, then the statement is run
 * read-only and its rows are copied into a snapshot bound as frDB. The design is loaded from the
 * report folder, or made from the plain list layout and saved when the file does not exist. The
 * result is then prepared and written to a PDF.
 */
#include "ReportCommandLine.h"

#include "KjxError.h"
#include "ProgramFolder.h"
#include "ReportLayout.h"
#include "ReportListLayout.h"
#include "ReportRender.h"
#include "TDDSet.h"
#include "TFSDM.h"
#include "TurkishOrder.h"

#include <QDir>
#include <QFileInfo>

void RenderReportToPdf(const QString& reportFolder, const QString& designName, const QString& sql,
                       const QString& pdfPath)
{
    // Backslashes become '/' so that a Windows-style name such as "a\..\b" is also caught by the
    // ".." check.
    const QString name = QString(designName).replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (name.trimmed().isEmpty() || QDir::isAbsolutePath(name) ||
        name.split(QLatin1Char('/')).contains(QStringLiteral("..")) ||
        ProgramFolder::containedPath(reportFolder, QDir(reportFolder).filePath(name)).isEmpty())
        throw KjxError(
            QStringLiteral("Report design %1: the name must be a file of the report folder")
                .arg(designName));
    if (sql.trimmed().isEmpty())
        throw KjxError(QStringLiteral("Report %1: no SQL statement given").arg(designName));
    // Built only after the checks, so an empty name never gets here.
    const QString path = QDir(reportFolder).filePath(name);

    TDDSet rows;
    rows.setParamCheck(false);
    // Whoever may start the program may not change data through it.
    rows.setOnlyReads(true);
    rows.setCommandText(TurkishOrderedStatement(FSDM ? FSDM->DB : nullptr, sql));
    rows.open();
    ReportData data;
    data.add(SnapshotDataSet(QStringLiteral("frDB"), &rows));
    // The dataset can be closed right away: preparing reads only the snapshot in `data`.
    rows.close();

    ReportDesign design;
    if (QFileInfo::exists(path)) {
        design = LoadDesign(path);
    } else {
        // For "gece/Liste.fr3" the design is named "Liste.fr3" with the title "Liste". The find
        // cannot return null, because frDB was added just above.
        design = SimpleListDesign(QFileInfo(name).fileName(), QFileInfo(name).completeBaseName(),
                                  *data.find(QStringLiteral("frDB")));
        // Saved before preparing, so a design is left behind even when preparing or writing the
        // PDF fails.
        SaveDesign(design, path);
    }
    const PreparedReport report = PrepareReport(design, data);
    WriteReportPdf(report, pdfPath);
}
