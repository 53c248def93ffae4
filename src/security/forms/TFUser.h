#pragma once

#include "TFStdDev.h"

class QLabel;
class QPushButton;
class TDBEdit;
class TDBLookupComboBox;
class TDBCheckBox;

// The user editor "Kullanıcı Tanımları" on USER rows that are no group:
// code, password (masked), name, language, group, branches, store and
// default branch. Only users from level 5 on open it, by any opener.
class TFUser : public TFStdDev
{
    Q_OBJECT

public:
    explicit TFUser(QWidget* parent = nullptr);

    // "Grup": the user's group on its record page, or the group list as a
    // chooser whose pick becomes GRUBU.
    void BtnGrupClick();
    // The branch button: the ticked branches become SKODU.
    void BtnSubeClick();
    // The store list follows the branches in SKODU.
    void refilterStores();

    TDBEdit* EKodu = nullptr;
    TDBEdit* ESifre = nullptr;
    TDBEdit* EGrubu = nullptr;
    TDBEdit* ESubeler = nullptr;
    TDBLookupComboBox* LDil = nullptr;
    TDBLookupComboBox* LDepo = nullptr;
    TDBLookupComboBox* LSube = nullptr;
    TDBCheckBox* CBGrup = nullptr;
    QLabel* LGrupAdi = nullptr;
    QPushButton* BtnGrup = nullptr;
    QPushButton* BtnSube = nullptr;
    TDDSet* tDepo = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void AEkleExecute() override;

private:
    void buildRecordPage();
    void showGroupName();
};
