/*
 * Turns report lines into raw jobs for character printers and sends them to a CUPS queue. frameJob
 * adds the condensed byte, page ends with repeated column headers and the final form feed.
 * EncodeOemLines maps each line from code page 1254 to 857 through a table built once with iconv,
 * and BuildBillJobs can split a bill into one job per page. Each job is written to a locked
 * Temp/DokumN.Txt and printed by the shared TTranPrn, whose FileName and PrinterName are set
 * before every print() call.
 */
#include "RawPrint.h"

#include "Cp1254.h"
#include "Messages.h"
#include "ProgramFolder.h"
#include "SettingsStore.h"
#include "TFSDM.h"
#include "UiServices.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QScopeGuard>

#include <array>
#include <cups/cups.h>
#include <fcntl.h>
#include <iconv.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

// The code page 857 byte of each Unicode character the code page 1254 can
// hold, from the C library's converter.
const std::array<char, 256>& oemTable()
{
    // Built once. Bytes below 0x80 map to themselves. Each higher byte becomes its code page 1254
    // character and is converted to 857, and the result is kept only when it is exactly one byte;
    // otherwise the entry stays '?'. If the converter cannot be opened, the whole upper half is
    // '?'.
    static const std::array<char, 256> table = [] {
        std::array<char, 256> t{};
        iconv_t cd = iconv_open("CP857", "UTF-16LE");
        for (int b = 0; b < 256; ++b) {
            t[b] = '?';
            if (b < 0x80) {
                t[b] = char(b);
                continue;
            }
            if (cd == iconv_t(-1))
                continue;
            char16_t u = Cp1254Char(uchar(b)).unicode();
            char* in = reinterpret_cast<char*>(&u);
            size_t inLeft = sizeof u;
            char out[4];
            char* o = out;
            size_t outLeft = sizeof out;
            // Resets the converter's state so no earlier character affects this one.
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
            if (iconv(cd, &in, &inLeft, &o, &outLeft) != size_t(-1) && o - out == 1)
                t[b] = out[0];
        }
        if (cd != iconv_t(-1))
            iconv_close(cd);
        return t;
    }();
    return table;
}

bool isDashRule(const QString& line)
{
    // Matches the dash line under column captions: runs of dashes with one or two spaces between
    // them.
    return line.contains(QLatin1String("-- --")) || line.contains(QLatin1String("--  --"));
}

} // namespace

QString ReadPrinterSetting(const QString& key, const QString& defaultValue)
{
    return FSDM ? ReadMachineSetting(QStringLiteral("Printer"), key, defaultValue) : defaultValue;
}

DosJobSettings DosJobSettings::read()
{
    DosJobSettings s;
    s.condensed = ReadPrinterSetting(QStringLiteral("DOS Çıktısında Dar Yazı Komutu Gönder"),
                                     QStringLiteral("1")) == QLatin1String("1");
    bool ok = false;
    const int p = ReadPrinterSetting(QStringLiteral("DOS Çıktı Satır Sayısı"), QStringLiteral("55"))
                      .toInt(&ok);
    // A page of one line would break after every line without end.
    s.pageLines = ok && p >= 2 ? p : 0;
    s.finalFormFeed = ReadPrinterSetting(QStringLiteral("Sayfa Sonu Komutu Gonder"),
                                         QStringLiteral("1")) == QLatin1String("1");
    return s;
}

namespace {

// The common frame of list and bill jobs: the condensed byte, a page end
// wherever `breakAt` says (with `pageEnd` appended to that line and the
// header lines after it) and the final form feed.
QStringList frameJob(QStringList lines, QString header1, QString header2,
                     const DosJobSettings& settings, const QString& pageEnd,
                     const std::function<bool(int i)>& breakAt)
{
    // An empty job stays empty, with no condensed byte or form feed, and BuildBillJobs then
    // returns no jobs.
    if (lines.isEmpty())
        return lines;
    if (settings.condensed)
        lines[0].append(QChar(15));
    // Headers from the caller win. Only when both are empty is the list searched, from index 3,
    // for the first dash line, which is taken with the caption line above it.
    if (header1.isEmpty() && header2.isEmpty()) {
        for (int k = 3; k < lines.size(); ++k) {
            if (isDashRule(lines.at(k))) {
                header2 = lines.at(k);
                header1 = lines.at(k - 1);
                break;
            }
        }
    }
    const bool headers = !header1.isEmpty() || !header2.isEmpty();
    // lines.size() is read on every pass because inserted headers grow the list; indices count
    // those header lines, and breakAt is asked about them too.
    for (int i = 0; i < lines.size(); ++i) {
        if (settings.pageLines != 0 && i > 0 && i != lines.size() - 1 && breakAt(i)) {
            lines[i].append(pageEnd);
            if (headers) {
                lines.insert(i + 1, header1);
                lines.insert(i + 2, header2);
            }
        }
    }
    if (settings.finalFormFeed)
        lines.append(QString(QChar(12)));
    return lines;
}

} // namespace

QStringList BuildDosJobLines(QStringList lines, QString header1, QString header2,
                             const DosJobSettings& settings)
{
    const int p = settings.pageLines;
    return frameJob(std::move(lines), std::move(header1), std::move(header2), settings,
                    QString(QChar(12)), [p](int i) { return i % (p - 1) == 0; });
}

BillJobSettings BillJobSettings::read()
{
    BillJobSettings s;
    s.dos = DosJobSettings::read();
    if (!FSDM)
        return s;
    bool ok = false;
    const int f =
        ReadSetting(QStringLiteral("Adisyon Basimi"),
                    QStringLiteral("1.Sayfada Adisyon kalemleri sayisi"), QStringLiteral("40"))
            .toInt(&ok);
    // Later pages hold F - 15 lines: a first page of 15 or fewer would
    // leave them none.
    s.firstPageItems = ok && f > 15 ? f : 40;
    s.pageByPage = ReadMachineSetting(QStringLiteral("Adisyon"),
                                      QStringLiteral("Uzun Adisyonlari 2 sayfada bas"),
                                      QStringLiteral("1")) == QLatin1String("1");
    return s;
}

QList<QByteArray> BuildBillJobs(QStringList lines, QString header1, QString header2,
                                const BillJobSettings& settings)
{
    const int f = settings.firstPageItems;
    int b = 0;
    // A form feed followed by the printer's cut code, appended to the last line of each page.
    const QString pageEnd = QString(QChar(12)) + QChar(27) + QChar(99) + QChar(48) + QChar(4);
    const QByteArray text =
        EncodeOemLines(frameJob(std::move(lines), std::move(header1), std::move(header2),
                                settings.dos, pageEnd, [&](int i) {
                                    // b is 0 until the first break and 15 after it. With f = 40,
                                    // the first break is at index 40 and the later ones where (i +
                                    // 15) % 25 == 0, at 60, 85 and 110. read() keeps f above 15,
                                    // so for its settings f - b is never zero.
                                    if ((i + b) % (f - b) != 0)
                                        return false;
                                    b = 15;
                                    return true;
                                }));
    if (text.isEmpty() || !settings.pageByPage)
        return text.isEmpty() ? QList<QByteArray>{} : QList<QByteArray>{text};
    QList<QByteArray> jobs;
    qsizetype from = 0;
    // Each job ends with its form feed byte, so the cut code and the CR LF after it open the next
    // job.
    for (qsizetype ff = text.indexOf('\f'); ff >= 0; ff = text.indexOf('\f', from)) {
        jobs.append(text.mid(from, ff + 1 - from));
        from = ff + 1;
    }
    const QByteArray rest = text.mid(from);
    // A rest of only CR and LF, like the one after a final form feed line, is dropped instead of
    // becoming an empty job.
    if (QByteArray(rest).replace('\r', "").replace('\n', "").size() > 0)
        jobs.append(rest);
    for (qsizetype k = 1; k < jobs.size(); ++k) {
        const qsizetype eol = jobs[k].indexOf("\r\n");
        // Each later job gets the 11 empty lines after its first CR LF, which ends the line
        // holding the cut code, or at its end when it has none.
        jobs[k].insert(eol < 0 ? jobs[k].size() : eol + 2, QByteArray("\r\n").repeated(11));
    }
    return jobs;
}

QByteArray EncodeOemLines(const QStringList& lines)
{
    const auto& oem = oemTable();
    QByteArray out;
    QByteArray ansi;
    for (const QString& line : lines) {
        qsizetype bad = 0;
        QStringView rest(line);
        // Characters outside code page 1254 have no OEM byte either.
        while (!EncodeCp1254(rest, &ansi, &bad)) {
            for (char c : ansi)
                out.append(oem[uchar(c)]);
            out.append('?');
            rest = rest.mid(bad + 1);
        }
        for (char c : ansi)
            out.append(oem[uchar(c)]);
        out.append("\r\n");
    }
    return out;
}

QByteArray DosJobBytes(const QStringList& lines, const QString& header1, const QString& header2)
{
    return EncodeOemLines(BuildDosJobLines(lines, header1, header2, DosJobSettings::read()));
}

bool TTranPrn::fail(const ErrorEvent& handler, const QString& text, const QString& detail)
{
    // The handler gets only the short text, while lastError and the message box also carry the
    // detail; returning false lets callers return the result directly.
    m_lastError = detail.isEmpty() ? text : text + QStringLiteral(" (") + detail + QLatin1Char(')');
    if (handler)
        handler(text);
    else if (DefaultMessage)
        ShowError(m_lastError);
    return false;
}

bool TTranPrn::print()
{
    m_lastError.clear();
    if (OnBeforePrint)
        OnBeforePrint();
    const QByteArray queue = PrinterName.toUtf8();
    cups_dest_t* dest =
        queue.isEmpty() ? nullptr : cupsGetNamedDest(CUPS_HTTP_DEFAULT, queue.constData(), nullptr);
    if (!dest)
        return fail(OnOpenPrinterError, QStringLiteral("Error:OpenPrinter!"),
                    PrinterName + QStringLiteral(": ") + QString::fromUtf8(cupsLastErrorString()));
    const auto freeDest = qScopeGuard([dest] { cupsFreeDests(1, dest); });
    QFile file(FileName);
    if (!file.open(QIODevice::ReadOnly))
        return fail(OnOpenFileError, QStringLiteral("Error:OpenFile!"),
                    FileName + QStringLiteral(": ") + file.errorString());
    const QByteArray title = (DocumentName.isEmpty() ? FileName : DocumentName).toUtf8();
    const int job =
        cupsCreateJob(CUPS_HTTP_DEFAULT, queue.constData(), title.constData(), 0, nullptr);
    // CUPS_FORMAT_RAW sends the bytes to the printer unfiltered; a job that was created but cannot
    // start is cancelled.
    if (job <= 0 || cupsStartDocument(CUPS_HTTP_DEFAULT, queue.constData(), job, title.constData(),
                                      CUPS_FORMAT_RAW, 1) != HTTP_STATUS_CONTINUE) {
        const QString why = QString::fromUtf8(cupsLastErrorString());
        if (job > 0)
            cupsCancelJob2(CUPS_HTTP_DEFAULT, queue.constData(), job, 0);
        return fail(OnStartDocPrinterError, QStringLiteral("Error:StartDocPrinter!"), why);
    }
    char buffer[4096];
    for (;;) {
        const qint64 n = file.read(buffer, sizeof buffer);
        if (n <= 0)
            break;
        // Keeps the window responsive between 4096-byte chunks; the byte handler then sees each
        // byte of a chunk before the chunk is sent.
        QCoreApplication::processEvents();
        if (OnAfterReadByte)
            for (qint64 k = 0; k < n; ++k)
                OnAfterReadByte(buffer[k]);
        if (cupsWriteRequestData(CUPS_HTTP_DEFAULT, buffer, size_t(n)) != HTTP_STATUS_CONTINUE) {
            const QString why = QString::fromUtf8(cupsLastErrorString());
            cupsFinishDocument(CUPS_HTTP_DEFAULT, queue.constData());
            cupsCancelJob2(CUPS_HTTP_DEFAULT, queue.constData(), job, 0);
            return fail(OnWritePrinterError, QStringLiteral("Error:WritePrinter!"), why);
        }
    }
    // Any status above the successful range counts as a failed end of document.
    if (cupsFinishDocument(CUPS_HTTP_DEFAULT, queue.constData()) > IPP_STATUS_OK_EVENTS_COMPLETE)
        return fail(OnWritePrinterError, QStringLiteral("Error:EndDocPrinter!"),
                    QString::fromUtf8(cupsLastErrorString()));
    if (OnAfterPrint)
        OnAfterPrint();
    return true;
}

TTranPrn* TranPrn1()
{
    // Created once and owned by the application object. Callers share its fields and handlers, so
    // each sets FileName and PrinterName before print().
    static TTranPrn* spooler = new TTranPrn(qApp);
    return spooler;
}

namespace {

// Temp/DokumN.Txt with the smallest N no other job holds; the file stays
// locked (and open) while the job uses it.
class JobFile
{
public:
    JobFile()
    {
        const QString folder = ProgramFolder::path() + QStringLiteral("Temp/");
        QDir().mkpath(folder);
        // Tries Dokum0 to Dokum999, skipping a file whose lock another job holds; when none can be
        // locked, m_fd stays -1 and write fails.
        for (int n = 0; n < 1000; ++n) {
            const QString path = folder + QStringLiteral("Dokum%1.Txt").arg(n);
            const int fd =
                ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
            if (fd < 0)
                continue;
            if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
                m_fd = fd;
                m_path = path;
                return;
            }
            ::close(fd);
        }
    }
    ~JobFile()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    QString path() const { return m_path; }
    bool write(const QByteArray& bytes)
    {
        // Truncating first removes what a longer earlier job left in the reused file.
        if (m_fd < 0 || ::ftruncate(m_fd, 0) != 0)
            return false;
        qsizetype done = 0;
        // Loops because one pwrite may write only part of the bytes; a call that writes nothing
        // counts as a failure.
        while (done < bytes.size()) {
            const ssize_t n =
                ::pwrite(m_fd, bytes.constData() + done, size_t(bytes.size() - done), done);
            if (n <= 0)
                return false;
            done += n;
        }
        return true;
    }

private:
    int m_fd = -1;
    QString m_path;
};

} // namespace

bool PrintBill(const QStringList& lines, const QString& header1, const QString& header2,
               const QString& printer)
{
    // No lines give no jobs, so nothing is printed and true is returned.
    const QList<QByteArray> jobs = BuildBillJobs(lines, header1, header2, BillJobSettings::read());
    for (qsizetype k = 0; k < jobs.size(); ++k) {
        {
            WaitCursorGuard wait;
            JobFile file;
            if (!file.write(jobs[k]))
                return TranPrn1()->failOpenFile(ProgramFolder::path() +
                                                QStringLiteral("Temp/Dokum*.Txt"));
            // print() opens the file by path while the lock is held; flock locks are advisory, so
            // reading is not blocked.
            TranPrn1()->FileName = file.path();
            TranPrn1()->PrinterName = printer;
            if (!TranPrn1()->print())
                return false;
        }
        if (k + 1 < jobs.size())
            ShowInfoMessage(QStringLiteral("2. Adisyonu Taktiktan Sonra TAMAM a basiniz..."));
    }
    return true;
}

bool PrintToDosPrinter(const QStringList& lines, const QString& header1, const QString& header2,
                       const QString& printer)
{
    if (lines.isEmpty())
        return true;
    JobFile file;
    WaitCursorGuard wait;
    if (!file.write(DosJobBytes(lines, header1, header2)))
        return TranPrn1()->failOpenFile(ProgramFolder::path() + QStringLiteral("Temp/Dokum*.Txt"));
    TranPrn1()->FileName = file.path();
    TranPrn1()->PrinterName = printer;
    return TranPrn1()->print();
}
