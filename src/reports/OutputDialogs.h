#pragma once

#include <QDialog>
#include <QStringList>

class QButtonGroup;
class QComboBox;
class QLineEdit;
class QPushButton;

// The small dialogs of the list output: the output kind, the printer of a
// text report, and the screen and printer settings.

// "Çıktı Türünü Seçiniz": "&Raporla" stores the chosen kind as the list
// output kind.
class TFLCTuru : public QDialog
{
    Q_OBJECT

public:
    explicit TFLCTuru(QWidget* parent = nullptr);
    QButtonGroup* RGCikti;
    QPushButton* BtnRaporla;
    QPushButton* BtnKapat;
};
// Runs TFLCTuru; false when it was closed without a choice.
bool ChooseListOutputKind(QWidget* parent = nullptr);

// "Yazici Seçimi": the installed printers.
class TFDosCikti : public QDialog
{
    Q_OBJECT

public:
    explicit TFDosCikti(const QStringList& printers, QWidget* parent = nullptr);
    QComboBox* CBPrinter;
    QPushButton* BtnYazdir;
    QPushButton* BtnVazgec;
};

// The printer whose name equals `name`, else the last whose name contains
// it; -1 when none matches or `name` is empty.
int MatchPrinter(const QStringList& printers, const QString& name);
// The installed printers (CUPS queues).
QStringList InstalledPrinters();
// The printer for a text report: the match of `name` without asking, else
// the dialog (with nothing selected). Empty: cancelled or no printer.
QString ChooseTextPrinter(const QString& name);

// "Ekran ve Yazici Ayarlari".
class TFPrnSetup : public QDialog
{
    Q_OBJECT

public:
    explicit TFPrnSetup(QWidget* parent = nullptr);
    QComboBox* EkranFontName;
    QComboBox* EkranFontSize;
    QComboBox* WinSatS;
    QComboBox* WinFontName;
    QComboBox* WinFontSize;
    QComboBox* DosSatS;
    QLineEdit* DosDar;
    QLineEdit* DosKoyu;
    QButtonGroup* RGStdCikti;
    QPushButton* BtnKaydet;
    QPushButton* BtnVazgec;

    // Writes the settings, sets the list output kind, empties the settings
    // cache and refreshes the open viewers.
    void save();
};
