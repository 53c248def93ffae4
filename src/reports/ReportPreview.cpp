/*
 * Shows a prepared report page by page, or prepares one on a worker thread and shows its pages as
 * they arrive. prepare copies the design and data into a shared Job; the worker fills it, while
 * queued calls hand pages and progress to onPage and onProgress. onFinished then swaps in the
 * final report. Each queued call and the finished handler check that their job is still m_job, so
 * a stopped or replaced preparation changes nothing. PageView reads the window's report, page,
 * zoom and find state directly, and updateControls keeps the toolbar and view in step with them.
 */
#include "ReportPreview.h"

#include "KjxError.h"
#include "ReportRender.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QEventLoop>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QThread>
#include <QToolButton>
#include <QVBoxLayout>

// What the worker and the window share. The worker only writes `result`
// and `error`; the window reads them once the worker has finished. Pages
// and progress reach the window as queued calls, which are dropped once
// the window is gone (the job is then marked abandoned).
struct ReportPreview::Job
{
    ReportDesign design;
    ReportData data;
    PrepareOptions options;
    // options.cancel points here; cancel() and stopWorker() set it, and PrepareReport is left to
    // notice it.
    std::atomic_bool cancel = false;
    // Written by the worker thread only; read in onFinished, which runs after QThread::finished.
    PreparedReport result;
    QString error;
};

// Paints the owner's current page at the owner's zoom, inside a 10-pixel dark border, and outlines
// the object found by find().
class ReportPreview::PageView : public QWidget
{
public:
    explicit PageView(ReportPreview* owner) : QWidget(owner), m_owner(owner)
    {
        // paintEvent fills its whole rectangle itself, so Qt need not erase the background first.
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

    // The page size at the current zoom plus a 10-pixel border on each side, which matches the
    // translate in paintEvent. For example, a page 794 wide at zoom 1.5 gives 1191 + 20 = 1211.
    QSize sizeHint() const override
    {
        const PreparedReport& r = m_owner->m_report;
        if (r.pages.isEmpty())
            return {400, 300};
        // m_page is clamped because it may point past the pages held; the empty case returns
        // above, so size - 1 is at least 0.
        const PreparedPage& p = r.pages[qBound(0, m_owner->m_page, int(r.pages.size()) - 1)];
        return QSize(qRound(p.width * m_owner->m_zoom) + 20,
                     qRound(p.height * m_owner->m_zoom) + 20);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), palette().color(QPalette::Dark));
        const PreparedReport& r = m_owner->m_report;
        if (r.pages.isEmpty())
            return;
        const int index = qBound(0, m_owner->m_page, int(r.pages.size()) - 1);
        const PreparedPage& page = r.pages[index];
        const double z = m_owner->m_zoom;
        // The white page is filled in device units before scaling, then PaintReportPage draws in
        // page units under the zoom scale.
        p.translate(10, 10);
        p.fillRect(QRectF(0, 0, page.width * z, page.height * z), Qt::white);
        p.scale(z, z);
        PaintReportPage(p, r, index);
        if (const PreparedObject* found = m_owner->foundObject();
            found && m_owner->m_foundPage == index) {
            // The pen is 2 / z wide so the outline stays two device pixels at any zoom.
            p.setPen(QPen(QColor(255, 140, 0), 2 / z));
            p.setBrush(QColor(255, 230, 0, 80));
            p.drawRect(found->rect);
        }
    }

private:
    ReportPreview* m_owner;
};

ReportPreview::ReportPreview(QWidget* parent) : QWidget(parent)
{
    setWindowTitle(QStringLiteral("Önizleme"));
    resize(900, 700);
    auto* bar = new QHBoxLayout;
    // Makes an auto-raised tool button in the toolbar row and connects its click to the given
    // lambda.
    auto button = [&](const QString& text, const QString& tip, auto slot) {
        auto* b = new QToolButton(this);
        b->setText(text);
        b->setToolTip(tip);
        b->setAutoRaise(true);
        connect(b, &QToolButton::clicked, this, slot);
        bar->addWidget(b);
        return b;
    };
    button(QStringLiteral("|<"), QStringLiteral("İlk sayfa"), [this] { setCurrentPage(0); });
    button(QStringLiteral("<"), QStringLiteral("Önceki sayfa"),
           [this] { setCurrentPage(m_page - 1); });
    m_pageSpin = new QSpinBox(this);
    m_pageSpin->setMinimum(1);
    // The spin box counts pages from 1, while m_page counts from 0. updateControls blocks its
    // signals while setting it, so this fires only on user edits.
    connect(m_pageSpin, &QSpinBox::valueChanged, this, [this](int v) { setCurrentPage(v - 1); });
    bar->addWidget(m_pageSpin);
    m_pageCount = new QLabel(this);
    bar->addWidget(m_pageCount);
    button(QStringLiteral(">"), QStringLiteral("Sonraki sayfa"),
           [this] { setCurrentPage(m_page + 1); });
    button(QStringLiteral(">|"), QStringLiteral("Son sayfa"),
           [this] { setCurrentPage(pageCount() - 1); });
    m_zoomBox = new QComboBox(this);
    for (int z : {50, 75, 100, 125, 150, 200, 300})
        m_zoomBox->addItem(QStringLiteral("%1%").arg(z), z / 100.0);
    m_zoomBox->setCurrentIndex(2);
    // activated fires only on a user choice, not when updateControls sets the index. Each item's
    // data holds the zoom factor.
    connect(m_zoomBox, &QComboBox::activated, this,
            [this](int i) { setZoom(m_zoomBox->itemData(i).toDouble()); });
    bar->addWidget(m_zoomBox);
    m_findEdit = new QLineEdit(this);
    m_findEdit->setPlaceholderText(QStringLiteral("Bul"));
    m_findEdit->setClearButtonEnabled(true);
    connect(m_findEdit, &QLineEdit::returnPressed, this, [this] { find(m_findEdit->text()); });
    bar->addWidget(m_findEdit);
    button(QStringLiteral("Bul"), QStringLiteral("Sonrakini bul (F3)"),
           [this] { find(m_findEdit->text()); });
    button(QStringLiteral("Yazdır"), QStringLiteral("Yazdır"), [this] { print(); });
    button(QStringLiteral("PDF"), QStringLiteral("PDF olarak kaydet"), [this] {
        // The suggested file name is the design name up to its first dot: "Liste.FR3" gives
        // "Liste.pdf".
        const QString path = QFileDialog::getSaveFileName(
            this, QStringLiteral("PDF olarak kaydet"),
            m_report.designName.section('.', 0, 0) + ".pdf", QStringLiteral("PDF (*.pdf)"));
        if (!path.isEmpty())
            savePdf(path);
    });
    bar->addStretch();
    button(QStringLiteral("Kapat"), QStringLiteral("Kapat"), [this] { close(); });

    m_view = new PageView(this);
    m_scroll = new QScrollArea(this);
    m_scroll->setWidget(m_view);
    m_scroll->setAlignment(Qt::AlignHCenter);
    m_scroll->setBackgroundRole(QPalette::Dark);

    auto* status = new QHBoxLayout;
    m_status = new QLabel(this);
    m_progress = new QProgressBar(this);
    m_progress->setMaximumWidth(260);
    m_cancel = new QPushButton(QStringLiteral("İptal"), this);
    connect(m_cancel, &QPushButton::clicked, this, &ReportPreview::cancel);
    status->addWidget(m_status, 1);
    status->addWidget(m_progress);
    status->addWidget(m_cancel);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addLayout(bar);
    layout->addWidget(m_scroll, 1);
    layout->addLayout(status);
    updateControls();
}

ReportPreview::~ReportPreview()
{
    // Waits for a running worker before the members it reports to are destroyed.
    stopWorker();
}

void ReportPreview::setReport(const PreparedReport& report)
{
    // Any running preparation is stopped first, so none of its pages can be appended to the report
    // set here.
    stopWorker();
    m_report = report;
    m_error.clear();
    m_page = 0;
    m_foundPage = m_foundObject = -1;
    updateControls();
}

void ReportPreview::prepare(const ReportDesign& design, const ReportData& data,
                            const PrepareOptions& options)
{
    stopWorker();
    m_report = PreparedReport();
    m_report.designName = design.name;
    m_error.clear();
    m_page = 0;
    m_foundPage = m_foundObject = -1;

    auto job = std::make_shared<Job>();
    job->design = design;
    job->data = data;
    job->options = options;
    // The pointer stays valid because the worker lambda holds the Job alive until it returns.
    job->options.cancel = &job->cancel;
    // Turns null once the window is destroyed, so queued calls test it before touching the window.
    QPointer<ReportPreview> self(this);
    // Pages and progress are handed over as copies by queued calls; a
    // job that is no longer the window's current one is ignored.
    std::weak_ptr<Job> weak = job;
    // Runs on the worker thread. Only styles and pictures are copied into a fresh PreparedReport
    // with the page, not the pages prepared so far.
    job->options.pageReady = [self, weak](const PreparedPage& page, const PreparedReport& report) {
        PreparedReport styles;
        styles.styles = report.styles;
        styles.pictures = report.pictures;
        QMetaObject::invokeMethod(
            self.data(),
            [self, weak, page, styles] {
                // After stopWorker or a new prepare, m_job no longer equals this job, so late
                // calls are dropped.
                if (self && self->m_job && self->m_job == weak.lock())
                    self->onPage(page, styles);
            },
            Qt::QueuedConnection);
    };
    // The caller's own progress callback is still called, on the worker thread.
    auto userProgress = options.progress;
    job->options.progress = [self, weak, userProgress](qint64 done, qint64 total, int pages) {
        if (userProgress)
            userProgress(done, total, pages);
        QMetaObject::invokeMethod(
            self.data(),
            [self, weak, done, total, pages] {
                if (self && self->m_job && self->m_job == weak.lock())
                    self->onProgress(done, total, pages);
            },
            Qt::QueuedConnection);
    };
    m_job = job;
    // Errors are caught here and kept in the Job, so they reach the window through onFinished
    // rather than ending the thread.
    m_worker = QThread::create([job] {
        try {
            job->result = PrepareReport(job->design, job->data, job->options);
        } catch (const KjxError& e) {
            job->error = e.text();
        } catch (const std::exception& e) {
            job->error = QString::fromLocal8Bit(e.what());
        }
    });
    // Queued to the GUI thread. stopWorker disconnects this before waiting, so a stopped worker
    // never reaches onFinished.
    connect(m_worker, &QThread::finished, this, [this, job] { onFinished(job); });
    // A 0..0 range shows a busy bar until progress reports a known total.
    m_progress->setRange(0, 0);
    m_status->setText(QStringLiteral("Rapor hazırlanıyor..."));
    updateControls();
    m_worker->start(QThread::LowPriority);
}

void ReportPreview::onPage(const PreparedPage& page, const PreparedReport& styles)
{
    // Each page brings the latest styles and pictures, and they replace the ones held.
    m_report.styles = styles.styles;
    m_report.pictures = styles.pictures;
    m_report.pages.append(page);
    updateControls();
    if (m_report.pages.size() == 1)
        m_view->update();
    emit pageAdded(int(m_report.pages.size()));
}

void ReportPreview::onProgress(qint64 done, qint64 total, int pages)
{
    if (total > 0) {
        m_progress->setRange(0, 1000);
        // Progress is shown per mille: 250 of 1000 rows gives 250. It is capped at 1000 if done
        // exceeds total.
        m_progress->setValue(int(qMin<qint64>(1000, done * 1000 / total)));
    }
    m_status->setText(QStringLiteral("Rapor hazırlanıyor: %1 / %2 satır, %3 sayfa")
                          .arg(done)
                          .arg(total)
                          .arg(pages));
}

// Replaces the pages gathered so far with the worker's final report, which keeps the page shown,
// or an error, and reports success.
void ReportPreview::onFinished(const std::shared_ptr<Job>& job)
{
    if (job != m_job)
        return;
    QThread* worker = m_worker;
    m_worker = nullptr;
    m_job.reset();
    // deleteLater because this runs from the thread object's own finished signal.
    if (worker)
        worker->deleteLater();
    // A cancelled run still shows the pages it made but reports false.
    bool ok = job->error.isEmpty() && !job->result.cancelled;
    if (job->error.isEmpty()) {
        // The final pages carry the page count the early ones lacked.
        const int shown = m_page;
        m_report = std::move(job->result);
        // The page shown is kept where possible: viewing index 4 with 3 final pages gives index 2.
        m_page = qBound(0, shown, qMax(0, int(m_report.pages.size()) - 1));
        m_status->setText(m_report.cancelled
                              ? QStringLiteral("İptal edildi: %1 sayfa").arg(m_report.pages.size())
                              : QStringLiteral("%1 sayfa").arg(m_report.pages.size()));
    } else {
        m_error = job->error;
        m_status->setText(m_error);
    }
    updateControls();
    emit preparingFinished(ok);
}

void ReportPreview::cancel()
{
    // Only raises the flag; the window waits for the worker to finish and onFinished to follow.
    if (m_job)
        m_job->cancel = true;
}

// Cancels and blocks the GUI thread until the worker exits, then deletes it right away, since it
// has already stopped.
void ReportPreview::stopWorker()
{
    if (!m_worker)
        return;
    m_job->cancel = true;
    QThread* worker = m_worker;
    m_worker = nullptr;
    // m_job is cleared first so page and progress calls already queued fail their job check.
    m_job.reset();
    worker->disconnect(this);
    worker->wait();
    delete worker;
}

void ReportPreview::closeEvent(QCloseEvent* event)
{
    // Closing stops preparation; with WA_DeleteOnClose the window is then deleted.
    stopWorker();
    QWidget::closeEvent(event);
}

void ReportPreview::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_PageDown:
        setCurrentPage(m_page + 1);
        return;
    case Qt::Key_PageUp:
        setCurrentPage(m_page - 1);
        return;
    case Qt::Key_F3:
        find(m_findEdit->text());
        return;
    case Qt::Key_Escape:
        close();
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

void ReportPreview::setCurrentPage(int page)
{
    const int count = pageCount();
    page = count == 0 ? 0 : qBound(0, page, count - 1);
    // Returns early only when the spin box already agrees, so a stale spin value is still
    // refreshed. With no pages the page is 0.
    if (page == m_page && m_pageSpin->value() == page + 1)
        return;
    m_page = page;
    updateControls();
}

void ReportPreview::setZoom(double zoom)
{
    // Zoom is kept between 10 % and 800 %.
    m_zoom = qBound(0.1, zoom, 8.0);
    updateControls();
}

// Searches object texts without regard to case, continuing after the previous match. A new text
// restarts at the current page's first object. The search does not wrap: after the last match it
// resets, reports not found, and the next call starts again from the current page.
bool ReportPreview::find(const QString& text)
{
    if (text.isEmpty() || m_report.pages.isEmpty())
        return false;
    if (text != m_findText) {
        m_findText = text;
        m_foundPage = m_foundObject = -1;
    }
    int page = m_foundPage < 0 ? m_page : m_foundPage;
    int object = m_foundPage < 0 ? 0 : m_foundObject + 1;
    for (; page < m_report.pages.size(); ++page, object = 0) {
        const QList<PreparedObject>& objects = m_report.pages[page].objects;
        for (; object < objects.size(); ++object)
            if (objects[object].text.contains(text, Qt::CaseInsensitive)) {
                m_foundPage = page;
                m_foundObject = object;
                m_page = page;
                updateControls();
                const QRectF r = objects[object].rect;
                // The match's centre is mapped to view coordinates with the same zoom and 10-pixel
                // offset that paintEvent uses.
                m_scroll->ensureVisible(int((r.center().x()) * m_zoom) + 10,
                                        int(r.center().y() * m_zoom) + 10, 50, 100);
                return true;
            }
    }
    m_foundPage = m_foundObject = -1;
    m_status->setText(QStringLiteral("\"%1\" bulunamadı").arg(text));
    m_view->update();
    return false;
}

const PreparedObject* ReportPreview::foundObject() const
{
    // Indices are rechecked because onFinished replaces the report without clearing them.
    if (m_foundPage < 0 || m_foundPage >= m_report.pages.size())
        return nullptr;
    const QList<PreparedObject>& objects = m_report.pages[m_foundPage].objects;
    return m_foundObject >= 0 && m_foundObject < objects.size() ? &objects[m_foundObject] : nullptr;
}

bool ReportPreview::print(QPrinter* printer)
{
    if (m_report.pages.isEmpty())
        return false;
    // A given printer is used as set up, with no dialog.
    if (printer) {
        PrintReportOn(*printer, m_report, m_page);
        return true;
    }
    QPrinter own(QPrinter::HighResolution);
    own.setDocName(m_report.designName);
    QPrintDialog dialog(&own, this);
    // The dialog allows pages 1..count and offers printing just the page shown.
    dialog.setMinMax(1, pageCount());
    dialog.setOption(QAbstractPrintDialog::PrintCurrentPage, true);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    PrintReportOn(own, m_report, m_page);
    return true;
}

bool ReportPreview::savePdf(const QString& path)
{
    try {
        // Only KjxError is caught; the message goes to the status line.
        WriteReportPdf(m_report, path);
        return true;
    } catch (const KjxError& e) {
        m_error = e.text();
        m_status->setText(m_error);
        return false;
    }
}

void ReportPreview::updateControls()
{
    const int count = pageCount();
    const bool preparing = isPreparing();
    m_pageSpin->blockSignals(true);
    // Signals are blocked so setting the range and value does not call setCurrentPage back.
    m_pageSpin->setMaximum(qMax(1, count));
    m_pageSpin->setValue(m_page + 1);
    m_pageSpin->blockSignals(false);
    m_pageCount->setText(
        QStringLiteral("/ %1%2").arg(count).arg(preparing ? QStringLiteral("+") : QString()));
    m_progress->setVisible(preparing);
    m_cancel->setVisible(preparing);
    // A zoom that matches no preset leaves the previous selection shown.
    for (int i = 0; i < m_zoomBox->count(); ++i)
        if (qFuzzyCompare(m_zoomBox->itemData(i).toDouble(), m_zoom))
            m_zoomBox->setCurrentIndex(i);
    // The view is resized to its size hint so the scroll area follows page and zoom changes.
    m_view->resize(m_view->sizeHint());
    m_view->update();
}

void PrintReportOn(QPrinter& printer, const PreparedReport& report, int currentPage)
{
    const int last = int(report.pages.size()) - 1;
    if (last < 0)
        return;
    int from = 0, to = last;
    // Printer pages count from 1, indices from 0: a range 2 to 4 prints indices 1 to 3. A to page
    // of 0 means up to the last page.
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        from = printer.fromPage() - 1;
        to = printer.toPage() > 0 ? printer.toPage() - 1 : last;
    } else if (printer.printRange() == QPrinter::CurrentPage) {
        // "Current page" prints only the clamped current index; otherwise every page is printed.
        from = to = qBound(0, currentPage, last);
    }
    PaintReportPages(printer, report, from, to);
}

bool PrintReport(const PreparedReport& report, QWidget* parent, const QString& printerName)
{
    if (report.pages.isEmpty())
        return false;
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(report.designName);
    // A named printer that exists is used without a dialog; an empty or unknown name falls back to
    // the print dialog.
    const bool named = !printerName.isEmpty() && !QPrinterInfo::printerInfo(printerName).isNull();
    if (named) {
        printer.setPrinterName(printerName);
    } else {
        QPrintDialog dialog(&printer, parent);
        dialog.setMinMax(1, int(report.pages.size()));
        if (dialog.exec() != QDialog::Accepted)
            return false;
    }
    PrintReportOn(printer, report);
    return true;
}

ReportPreview* ShowReportPreview(const ReportDesign& design, const ReportData& data,
                                 const PrepareOptions& options, QWidget* parent, bool modal)
{
    // Opened from a modal window (the designer): over it, and taking input
    // while it waits, or it would open behind it out of reach.
    QWidget* over = QApplication::activeModalWidget();
    // Without a parent the window hangs on the active modal window, if there is one.
    auto* preview = new ReportPreview(parent ? parent : over);
    preview->setWindowFlag(Qt::Window, true);
    preview->setAttribute(Qt::WA_DeleteOnClose, true);
    preview->setWindowTitle(QStringLiteral("Önizleme - %1").arg(design.name));
    preview->prepare(design, data, options);
    // Even a non-modal call becomes application-modal when a modal window is active, so it can
    // take input.
    if (!modal && over)
        preview->setWindowModality(Qt::ApplicationModal);
    if (!modal) {
        preview->show();
        return preview;
    }
    // The modal case runs a local event loop until the window is destroyed after closing, then
    // returns null, since the window no longer exists.
    preview->setWindowModality(Qt::ApplicationModal);
    QEventLoop loop;
    QObject::connect(preview, &QObject::destroyed, &loop, &QEventLoop::quit);
    preview->show();
    loop.exec();
    return nullptr;
}
