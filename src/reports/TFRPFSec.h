#pragma once

#include "TFormML.h"

class QListWidget;
class QPushButton;

// "Formu Seçiniz": the print forms of a classic data form (the captions of
// the "Raporlar" section of its Tnm file); "Seçili Olanı &Hazırla" ends
// with result 11 and the chosen caption's design name, "+" opens the file
// in the text editor after the system password.
class TFRPFSec : public TFormML
{
    Q_OBJECT

public:
    static constexpr int Prepare = 11;

    explicit TFRPFSec(const QString& tnmPath, QWidget* parent = nullptr);

    QListWidget* LBForms;
    QPushButton *BtnHazirla, *BtnVazgec, *BtnEkle;

    // The design name of the chosen caption (after result 11).
    QString chosenDesign() const { return m_chosen; }
    void PrepareChosen();
    void AddForm();
    void reload();

private:
    QString m_path;
    QString m_chosen;
};

// The print form file of a classic data form: Tnm/ + the first 8
// characters of the form name + ".tnm".
QString PrintFormFile(const QString& formName);

// The design a classic form prints with, by the print form file's rules:
// an empty "Raporlar" section gets name + " Formu" = name; one entry gives
// the form's own name; with more the operator chooses in TFRPFSec (empty
// when cancelled). `banded` tells "Yazdır" / "FRF Dizaynı Kullan" (written
// as "1" when missing).
QString ChoosePrintForm(const QString& formName, bool* banded = nullptr);
