#pragma once

#include "TFormML.h"

#include <QPointer>
#include <QStringList>

class QCheckBox;
class QComboBox;
class QListWidget;
class QPushButton;
class TDDSet;

// "Alan Seçimi": two lists, the fields to choose from and the chosen ones
// in their order. For a report being designed it reads the fields of a
// table and writes the first line of the report's SQL ("&Aktar").
class TFAlanSec : public TFormML
{
    Q_OBJECT

public:
    explicit TFAlanSec(QWidget* parent = nullptr);

    QListWidget* SrcList;
    QListWidget* DstList;
    QPushButton *IncludeBtn, *IncAllBtn, *ExcludeBtn, *ExAllBtn, *UpBtn, *DownBtn;
    QComboBox* cbSiralama;
    QCheckBox* Hepsi;
    QPushButton *OkBtn, *BtnVazgec;

    // The report designer's query, the table chosen there and its SQL text
    // (the first line is replaced on "&Aktar").
    void setReportSource(TDDSet* query, const QString& tableName, QString* sqlText);

    void setItems(const QStringList& source, const QStringList& chosen);
    QStringList sourceItems() const;
    QStringList chosenItems() const;

    void IncludeBtnClick();
    void ExcludeBtnClick();
    void IncAllBtnClick();
    void ExAllBtnClick();
    void UpBtnClick();
    void DownBtnClick();

    // The SELECT line "&Aktar" builds; raises KjxError when no field is
    // chosen and "*" is not asked for.
    static QString SelectLine(const QStringList& fields, bool all, const QString& table,
                              const QString& orderField);

protected:
    void showEvent(QShowEvent* event) override;
    virtual void readSourceFields();
    virtual void OkBtnClick();
    void updateButtons();

private:
    static void moveSelected(QListWidget* from, QListWidget* to);
    static void moveAll(QListWidget* from, QListWidget* to);
    void moveChosen(int step);

    QPointer<TDDSet> m_query;
    QString m_table;
    QString* m_sqlText = nullptr;
    bool m_read = false;
};

// "Kolon Dizayn": the same lists for the columns a classic form shows; its
// caller fills and reads them around the modal run.
class TFKolonD : public TFAlanSec
{
    Q_OBJECT

public:
    explicit TFKolonD(QWidget* parent = nullptr);

protected:
    void readSourceFields() override {}
    void OkBtnClick() override;
};
