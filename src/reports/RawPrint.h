#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>

// Raw jobs for character printers (matrix and receipt printers): the
// expanded lines in the printer's OEM code page (857), with the condensed
// print byte, form feeds at page ends and the column header lines repeated
// on every page, sent unrendered to a CUPS queue.

// A machine setting of the "Printer" section; the default without a
// database (the command line before a connection, tests).
QString ReadPrinterSetting(const QString& key, const QString& defaultValue);

struct DosJobSettings
{
    bool condensed = true;     // byte 15 after the first line
    int pageLines = 55;        // 0: no page breaks
    bool finalFormFeed = true; // a last line of one form feed
    // The machine settings of the "Printer" section (defaults without a
    // database).
    static DosJobSettings read();
};

// The job's lines (still in Unicode; the OEM conversion is EncodeOemLines).
// Without header lines, the first line from index 3 on holding "-- --" or
// "--  --" and the line above it are repeated.
QStringList BuildDosJobLines(QStringList lines, QString header1, QString header2,
                             const DosJobSettings& settings);
struct BillJobSettings
{
    DosJobSettings dos;
    int firstPageItems = 40; // lines on the first page
    bool pageByPage = true;  // each page a job of its own
    // "Adisyon Basimi" (shared) and "Adisyon" (machine) settings.
    static BillJobSettings read();
};

// The jobs of a bill (receipt printers): a page break, with the printer's
// cut code after the form feed, after the first page's lines and every 25
// lines after it; one job, or one per page with 11 empty lines after the
// first line of every later page. Text after the last form feed (when no
// final form feed is sent) is a job of its own rather than lost.
QList<QByteArray> BuildBillJobs(QStringList lines, QString header1, QString header2,
                                const BillJobSettings& settings);

// Code page 857 bytes, CR LF after each line; characters the code page
// lacks become "?".
QByteArray EncodeOemLines(const QStringList& lines);

// The bytes of a list's raw job with the printer settings of this computer.
QByteArray DosJobBytes(const QStringList& lines, const QString& header1, const QString& header2);

// Sends a file to a printer queue as it is. Errors go to the matching
// handler when one is set, else to a message box while DefaultMessage is
// true; print() tells whether the job was completed.
class TTranPrn : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString FileName MEMBER FileName)
    Q_PROPERTY(QString PrinterName MEMBER PrinterName)
    Q_PROPERTY(QString DocumentName MEMBER DocumentName)
    Q_PROPERTY(bool DefaultMessage MEMBER DefaultMessage)

public:
    using ErrorEvent = std::function<void(const QString& text)>;
    using Event = std::function<void()>;

    explicit TTranPrn(QObject* parent = nullptr) : QObject(parent) {}

    QString FileName;
    QString PrinterName;
    QString DocumentName;
    bool DefaultMessage = true;

    Event OnBeforePrint;
    Event OnAfterPrint;
    std::function<void(char byte)> OnAfterReadByte;
    ErrorEvent OnOpenPrinterError;
    ErrorEvent OnOpenFileError;
    ErrorEvent OnStartDocPrinterError;
    ErrorEvent OnWritePrinterError;

    // The reason of the last failure, for the log and the command line
    // (the CUPS error behind the specified text).
    QString lastError() const { return m_lastError; }

    bool print();
    // The job file could not be written.
    bool failOpenFile(const QString& detail)
    {
        return fail(OnOpenFileError, QStringLiteral("Error:OpenFile!"), detail);
    }

private:
    bool fail(const ErrorEvent& handler, const QString& text, const QString& detail);
    QString m_lastError;
};

// The shared spooler of the program.
TTranPrn* TranPrn1();

// Prints the lines raw on `printer` through a job file under the program
// folder's "Temp". False when the job did not complete (the error has been
// reported through TranPrn1); nothing happens for no lines.
bool PrintToDosPrinter(const QStringList& lines, const QString& header1, const QString& header2,
                       const QString& printer);
// The same for bills; between the jobs of a bill printed page by page the
// operator confirms that the next form is in the printer.
bool PrintBill(const QStringList& lines, const QString& header1, const QString& header2,
               const QString& printer);
