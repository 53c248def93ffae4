#pragma once

#include <QString>

// A banded report from a shell (a scheduled night list): the rows of a
// statement on the program's database, bound to frDB, laid out by the
// design NAME of the report folder and written to a PDF file. A design
// that does not exist yet is made from the plain list layout with one
// column per field and saved under the name, so it can be designed later.
//
// The name must stay inside the report folder (no absolute path, no
// "..", no link in the folder that points out of it). The statement is run as given on the shared
// connection, which must be open. Throws KjxError (or DataError for the statement) with the text to
// show.
void RenderReportToPdf(const QString& reportFolder, const QString& designName, const QString& sql,
                       const QString& pdfPath);
