#pragma once

#include "TFStdDev.h"

class QPushButton;
class TDBEdit;

// The group editor "Grup Tanımları": USER rows that are groups, with the
// group's rights rows (USERD) on the detail page. Only users from level 5
// on open it, by any opener.
class TFUserGrup : public TFStdDev
{
    Q_OBJECT

public:
    explicit TFUserGrup(QWidget* parent = nullptr);

    // "Seçili Satıdaki Tüm Yetkileri Kaldır" / "… Ver" on the current
    // detail row, then the next row.
    void BtnKaldirClick();
    void BtnVerClick();
    // "Tüm Modülleri Ekle": a caption row and a " Menu" row for each form
    // of Users.Cfg the group has no row for.
    void BtnModulClick();

    QPushButton* BtnKaldir = nullptr;
    QPushButton* BtnVer = nullptr;
    QPushButton* BtnModul = nullptr;
    TDBEdit* EKodu = nullptr;

    void PCChange() override;

private:
    void buildRecordPage();
    void buildDetailButtons();
    void openDetail();
};
