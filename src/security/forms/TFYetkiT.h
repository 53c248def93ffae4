#pragma once

#include "TFStdAdo.h"

class QLabel;

// The per-form rights editor "Yetki Tanımlama" on the classic form, opened
// from classic forms.
class TFYetkiT : public TFStdAdo
{
    Q_OBJECT

public:
    explicit TFYetkiT(QWidget* parent = nullptr);

    QLabel* LBaslik = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
};
