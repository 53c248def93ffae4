#pragma once

#include "ReportLayout.h"

#include <QPointer>
#include <QWidget>
#include <atomic>
#include <memory>

class QLabel;
class QLineEdit;
class QPrinter;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QSpinBox;
class QComboBox;
class QThread;

// The preview window of banded reports: pages one at a time with paging,
// zoom and find, printing (with the print dialog) and saving as PDF.
//
// prepare() lays the report out on a worker thread from a snapshot of the
// rows, so the window stays responsive: pages appear as they are made, a
// progress bar shows how far it is and "İptal" cancels (the pages made so
// far stay). Closing the window cancels and waits for the worker.
class ReportPreview : public QWidget
{
    Q_OBJECT

public:
    explicit ReportPreview(QWidget* parent = nullptr);
    ~ReportPreview() override;

    // Shows a report prepared already.
    void setReport(const PreparedReport& report);
    // Prepares the design on the rows in the background and shows it.
    void prepare(const ReportDesign& design, const ReportData& data,
                 const PrepareOptions& options = {});
    bool isPreparing() const { return m_worker != nullptr; }
    // Stops preparing; the pages made so far stay.
    void cancel();
    // The error text of the last preparing (empty when it worked).
    QString lastError() const { return m_error; }

    const PreparedReport& report() const { return m_report; }
    int pageCount() const { return int(m_report.pages.size()); }
    int currentPage() const { return m_page; } // 0-based
    void setCurrentPage(int page);
    double zoom() const { return m_zoom; } // 1.0 = 100 %
    void setZoom(double zoom);

    // Finds the next object whose text contains `text` (ignoring case),
    // from the one after the last found; shows its page and marks it.
    // False when there is none (the search then starts over).
    bool find(const QString& text);
    // The object marked by the last find, or null.
    const PreparedObject* foundObject() const;

    // Prints all pages: on `printer` when given, else after the print
    // dialog (false when cancelled).
    bool print(QPrinter* printer = nullptr);
    // Writes the pages to a PDF file; false with lastError() set on failure.
    bool savePdf(const QString& path);

    // Widgets, for tests driving the window.
    QPushButton* cancelButton() const { return m_cancel; }
    QProgressBar* progressBar() const { return m_progress; }
    QLineEdit* findEdit() const { return m_findEdit; }

signals:
    void pageAdded(int pageCount);
    // Preparing ended: finished (ok), cancelled, or failed with lastError().
    void preparingFinished(bool ok);

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    class PageView;
    struct Job;

    void onPage(const PreparedPage& page, const PreparedReport& styles);
    void onProgress(qint64 done, qint64 total, int pages);
    void onFinished(const std::shared_ptr<Job>& job);
    void stopWorker();
    void updateControls();

    PreparedReport m_report;
    int m_page = 0;
    double m_zoom = 1.0;
    QString m_error;
    QString m_findText;
    int m_foundPage = -1;
    int m_foundObject = -1;

    std::shared_ptr<Job> m_job;
    QThread* m_worker = nullptr;

    PageView* m_view = nullptr;
    QScrollArea* m_scroll = nullptr;
    QSpinBox* m_pageSpin = nullptr;
    QLabel* m_pageCount = nullptr;
    QComboBox* m_zoomBox = nullptr;
    QLineEdit* m_findEdit = nullptr;
    QProgressBar* m_progress = nullptr;
    QPushButton* m_cancel = nullptr;
    QLabel* m_status = nullptr;
};

// Prints prepared pages: on the installed printer named `printerName`
// without a dialog, else after the print dialog (its page range and
// copies are honoured). False when cancelled or there is nothing to print.
bool PrintReport(const PreparedReport& report, QWidget* parent = nullptr,
                 const QString& printerName = {});
// Prints on a printer set up by the caller (page range from it; the
// current page is `currentPage` for a "current page" range).
void PrintReportOn(QPrinter& printer, const PreparedReport& report, int currentPage = 0);

// Opens a preview window that prepares the design on the rows in the
// background; it is deleted when closed. With `modal` the call returns
// once the window is closed (and returns null).
ReportPreview* ShowReportPreview(const ReportDesign& design, const ReportData& data,
                                 const PrepareOptions& options = {}, QWidget* parent = nullptr,
                                 bool modal = false);
