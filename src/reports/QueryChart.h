#pragma once

#include <QString>

class QWidget;

// Points the shared data module's dsGrafik at the rows of `sql`, a
// statement that may only read, read into the module's chart dataset
// qGrafik. Throws KjxError with the database's refusal.
void SetQueryChartRows(const QString& sql);

// The chart window on the rows of `sql`, modal over `parent`, `title` over
// the chart. A refused statement is reported and shows no window.
void ShowQueryChart(QWidget* parent, const QString& sql, const QString& title);

// The chart of `sql` (first X and Y fields, row by row) printed on one page
// of the PDF file `pdfFile`, without showing a window. Throws KjxError with
// the reason when the statement is refused, there is nothing to draw or the
// file cannot be written.
void PrintQueryChartToPdf(const QString& sql, const QString& title, const QString& pdfFile);

// Guests by country: what the chart window shows when it is opened by its
// class name alone.
QString DemoChartStatement();
