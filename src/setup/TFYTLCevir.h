#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;

// "TL-YTL Dönüsüm": converts amounts between the old lira (TL) and the new
// lira (YTL) of the 2005 redenomination. The direction follows the edit the
// cursor is in: from TL in ETL, else from YTL. Computed in memory: no
// table is read or written.
class TFYTLCevir : public QDialog
{
    Q_OBJECT

public:
    explicit TFYTLCevir(QWidget* parent = nullptr);

    QLineEdit* ETL;
    QLineEdit* EYTL;
    QPushButton* btnCevir;
    QPushButton* btnKapat;

    // The convert button, or Enter in either edit.
    void Convert();

private:
    // The edit the conversion starts from: the focused one, else the one
    // the cursor was in last.
    QLineEdit* sourceEdit() const;
    QLineEdit* m_lastEdit = nullptr;
};

// Opens the calculator modally over `parent` (the classic form's
// conversion button).
void OpenYTLCevir(QWidget* parent = nullptr);

// Makes "TFYTLCevir" known to the form openers and scripts.
void RegisterYTLCevirForm();
