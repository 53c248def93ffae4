#pragma once

#include "TFormML.h"

class QComboBox;
class QPlainTextEdit;
class QPushButton;
class QTableView;
class TDDSetModel;

// "Mesajlar": the logged-in user's messages (received and sent) on the
// shared message dataset. Showing a received message marks it read; a new
// one goes to the user chosen in the list.
class TFMesaj : public TFormML
{
    Q_OBJECT

public:
    explicit TFMesaj(QWidget* parent = nullptr);

    QTableView* grdMesaj;
    QPlainTextEdit* memOku;
    QComboBox* cmbAlan;
    QPlainTextEdit* memYaz;
    QPushButton* btnGonder;
    QPushButton* btnYenile;

    void btnGonderClick();
    void btnYenileClick();

private:
    void showCurrent();
    void loadReceivers();
    TDDSetModel* m_model;
};
