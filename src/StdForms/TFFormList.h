#pragma once

#include "TFStdDev.h"

class QTabWidget;
class QTableView;
class TDDSet;
class TDDSetModel;
class TDataSource;

// The form registry editor "Form Listesi": every FORMLAR row in the list,
// one row on the record page (pages "Genel", "Kodlar", "Metodlar",
// "Detay Tablo"), and below it the row's designed controls from FORMDETAY,
// read when that lower panel is clicked.
class TFFormList : public TFStdDev
{
    Q_OBJECT

public:
    explicit TFFormList(QWidget* parent = nullptr);

    // The FORMDETAY rows of the current registry row.
    TDDSet* designRows() const { return m_detay; }
    QTableView* designGrid() const { return m_detayGrid; }
    QTabWidget* recordPages() const { return m_pages; }

    // Opens the FORMDETAY rows (what a click on the lower panel does).
    void openDesignRows();

    void PCChange() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildRecordPage();

    QTabWidget* m_pages = nullptr;
    TDDSet* m_detay = nullptr;
    TDataSource* m_dsDetay = nullptr;
    TDDSetModel* m_detayModel = nullptr;
    QTableView* m_detayGrid = nullptr;
};

// The statement that widens FORMLAR.TABSQL, run each time the registry
// editor is created.
QString WidenTabSqlStatement();
