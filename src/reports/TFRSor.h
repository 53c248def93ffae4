#pragma once

#include "TFormML.h"

class QPushButton;

// The run prompt of a banded report: show it on screen, give up, change
// the design or print it. The modal result tells which.
class TFRSor : public TFormML
{
    Q_OBJECT

public:
    enum Result
    {
        Preview = 11,
        Cancel = 12,
        Design = 13,
        Print = 14
    };

    explicit TFRSor(QWidget* parent = nullptr);

    QPushButton* BtnGoster;
    QPushButton* BtnVazgec;
    QPushButton* BtnDizayn;
    QPushButton* BtnYazdir;
};
