#pragma once

class TFStdDev;

// What a standard form asks of the report runner.
enum class FormReportKind
{
    // "Yazdır": the report chooser on the form's datasets.
    Print,
    // "Listele": a printed list of the shown grid under the form's caption.
    ListPreview
};

// The one place the standard forms hand their printing to the report
// engine. "Listele" previews the grid; "Yazdır" throws KjxError with the
// operator's text until the report chooser is part of the program.
void RunFormReport(TFStdDev* form, FormReportKind kind);
