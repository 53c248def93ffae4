#pragma once

#include "ReportData.h"
#include "ReportModel.h"

// A plain list design for rows nobody has designed a report for yet: a
// title, the field names as column captions repeated on every page, one
// row per record with every second line shaded, and the page number.
// Columns share the page's width; many columns turn the page to
// landscape. The full list builder of the report runner (from a text
// list template) replaces this where a template exists.
ReportDesign SimpleListDesign(const QString& designName, const QString& title,
                              const ReportDataSet& rows);
