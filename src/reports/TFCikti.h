#pragma once

#include <QDialog>
#include <QStringList>
#include <functional>

class QLineEdit;
class QPlainTextEdit;
class QPrinter;
class QToolBar;

// The text viewer ("Rapor Çiktisi") of an expanded text report: save,
// font, open, print on the office printer (F4) or a character printer
// (F5), mail, settings and close on F1-F9.
class TFCikti : public QDialog
{
    Q_OBJECT

public:
    explicit TFCikti(QWidget* parent = nullptr);
    ~TFCikti() override;

    void setLines(const QStringList& lines);
    QStringList lines() const;

    QPlainTextEdit* M;
    QLineEdit* ESS;
    QLineEdit* EFB;
    QToolBar* ToolBar;

    // Re-reads the screen font and the printing edits from the settings
    // (after the settings dialog saved them).
    void applySettings();
    // Windows printing of the shown lines (F4): false when cancelled.
    bool printOnOfficePrinter();
    // The toolbar's double click: line count and page estimate.
    QString pageEstimate() const;

    // The viewers open now (the settings dialog refreshes them).
    static QList<TFCikti*> openViewers();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void saveToFile();
    void chooseFont();
    void openFile();
    void printOnTextPrinter();
    void mail(bool withText);
    void runKey(int key);
};

// The printer set-up before Windows printing (the platform's print dialog);
// replaceable (tests fill in a PDF printer). False: cancelled.
using PrinterSetup = std::function<bool(QPrinter& printer)>;
PrinterSetup& ViewerPrinterSetup();
