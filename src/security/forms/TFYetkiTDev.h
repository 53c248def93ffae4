#pragma once

#include "TFStdDev.h"

class QLabel;
class QMenu;

// The per-form rights editor "Yetki Tanımlama" on the standard form: every
// holder's rights row for the form whose caption the opener kept.
class TFYetkiTDev : public TFStdDev
{
    Q_OBJECT

public:
    explicit TFYetkiTDev(QWidget* parent = nullptr);

    QLabel* LBaslik = nullptr;
    QMenu* MYetki = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
};
