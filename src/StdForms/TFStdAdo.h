#pragma once

#include "ClassicFilter.h"
#include "FormDesignFile.h"
#include "Rights.h"
#include "TFormML.h"

#include <QHash>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>

class QAction;
class QCheckBox;
class QDateEdit;
class QLabel;
class QLayout;
class QLineEdit;
class QMenu;
class QPushButton;
class QScrollArea;
class QTabBar;
class QTabWidget;
class QTableView;
class QToolButton;
class TDDSet;
class TDataSource;
class TField;
class TClassicGridModel;

// The classic standard form: a list page (TSG) with a filter box over each
// column, a quick-find box and a record counter, a record page (TSR) built
// from the master's fields when the form designs none, and a detail page
// (TSD) with a balance line. Its columns, captions and options live in the
// form design file (Tnm/<first 8 letters of the form's name>.tnm), which is
// made from the grid on the first open; it composes its own SELECT from the
// filter boxes. Descendants set up tDBG (and TDBD for a detail) in their
// constructor.
class TFStdAdo : public TFormML
{
    Q_OBJECT
    Q_PROPERTY(int OpenMode READ openMode WRITE setOpenMode)
    Q_PROPERTY(bool IsModal READ isModal WRITE setModal)
    Q_PROPERTY(bool IsPicker READ isPicker WRITE setPicker)
    Q_PROPERTY(QObject* MainDataSet READ mainDataSetObject)

public:
    explicit TFStdAdo(QWidget* parent = nullptr);
    ~TFStdAdo() override;

    int openMode() const { return m_openMode; }
    void setOpenMode(int mode) { m_openMode = qAbs(mode); }
    bool isModal() const { return m_modal; }
    void setModal(bool on) { m_modal = on; }
    bool isPicker() const { return m_picker; }
    void setPicker(bool on) { m_picker = on; }
    QObject* mainDataSetObject() const;

    TDDSet* master() const { return tDBG; }
    TDDSet* detail() const { return TDBD; }
    QTableView* listView() const { return DBG; }
    QTabWidget* pages() const { return PC; }
    QWidget* recordPanel() const { return Panel3; }
    QPushButton* button(const QString& name) const;
    QAction* popupItem(const QString& text) const;
    QMenu* popupMenu() const { return PupM; }

    // The design file and the name it is kept under (the form's name; for
    // "FGeneric", its caption).
    QString designName() const;
    TFormDesignFile& designFile();

    // --- the list --------------------------------------------------------
    // The fields shown as columns, in their order.
    QStringList listedFields() const;
    QString columnCaption(const QString& field) const;
    int columnWidth(const QString& field) const;
    QLineEdit* filterBox(const QString& field) const;
    void setFilterText(const QString& field, const QString& text);
    // The WHERE text of the last requery and the statement it sent.
    QString whereText() const { return m_whereText; }
    QString statementText() const { return m_statement; }
    QString sortField() const { return m_sortField; }
    // A title click: that column becomes the sort column, or stops being it.
    void toggleSortColumn(const QString& field);
    QString extraFilter() const { return m_extraFilter; }
    void setExtraFilter(const QString& condition);
    QString counterText() const;
    // The quick-find button's caption and the field it searches.
    QString findCaption() const;
    QString findField() const;
    // Finds `text` in the searched field (partial, any letter case);
    // raises "Tarihi Lütfen Tam Giriniz !" for an incomplete date.
    bool quickFind(const QString& text);
    QString balanceText() const;

    // Rebuilds the list's columns from the design file.
    void rebuildColumns();
    // "Form Tasarımını Kaydet": the columns as shown back to the file.
    void saveDesign();
    // "Formda Gözükecek Alanları Seç".
    void chooseColumns();
    // What the column chooser's OK writes: `chosen` in order under
    // "Alanlar" with widths shared out of `gridWidth`; keys not chosen go.
    // False (nothing written) when nothing is chosen.
    static bool WriteChosenColumns(TFormDesignFile& file, const QStringList& chosen,
                                   const TDDSet* master, int gridWidth);

    // --- virtual operations ------------------------------------------------
    virtual void ListeyiYenile();
    virtual void AKaydetExecute();
    virtual void BtnVazgecClick();
    virtual void PCChange();
    virtual void RecordNoShow();
    virtual void KayitSonrasi() {}
    virtual void IptalSonrasi() {}

    void ZorunluAlanKontrol();
    void RecordShow();
    // Runs a button's handler as the application runs one.
    void click(const QString& buttonName);

    // The currency calculator ("TL-YTL"); by default the registered form
    // class TFYTLCevir, modally.
    static std::function<void(TFStdAdo& form)> currencyCalculatorHook;
    // What the form prints through a report design ("&Listele" and the
    // detail "&Excel" go through the list output and the spreadsheet export).
    enum class Output
    {
        Record,      // "Kaydet ve Ya&zdır": the current record
        DetailRecord // the detail's current record
    };
    // Set once the report chooser is part of the program; until then those
    // buttons say so.
    static std::function<void(TFStdAdo& form, Output what, TDDSet* dataSet)> outputHook;

    // The mandatory-field message of a caption.
    static QString MandatoryText(const QString& caption);

protected:
    // A descendant's last word on the designed grid before the design file
    // is first made from it (captions, hidden fields): by default every
    // field of the master.
    virtual QList<DesignColumn> designedColumns() const;
    virtual QList<DesignColumn> designedDetailColumns() const;

    void showEvent(QShowEvent* event) override;
    void done(int result) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void relabel(QLabel* label) override;

    // Components.
    QWidget* Panel1 = nullptr;
    QLabel* LCaption = nullptr;
    QToolButton *LogImage = nullptr, *GuvenlikImage = nullptr, *RapImg = nullptr;
    QTabWidget* PC = nullptr;
    QWidget *TSG = nullptr, *TSR = nullptr, *TSD = nullptr;
    QWidget* PFilter = nullptr;
    QTableView* DBG = nullptr;
    QTableView* RDBD = nullptr;
    QTableView* DBD = nullptr;
    QTabBar* TabG = nullptr;
    QLineEdit* EAra = nullptr;
    QPushButton* BBul = nullptr;
    QLabel* LBul = nullptr;
    QLabel* LCount = nullptr;
    QLabel* EkFilitre = nullptr;
    QToolButton* SBEkFilitre = nullptr;
    QCheckBox* cbTarihFiltreVar = nullptr;
    QLabel* LBakiye = nullptr;
    QWidget* Panel3 = nullptr;
    QScrollArea* SCB = nullptr;
    QMenu* PupM = nullptr;
    TDDSet* tDBG = nullptr;
    TDDSet* TDBD = nullptr;
    TDataSource* dsDBG = nullptr;
    TDataSource* dsDBD = nullptr;
    // The record page's lines, when a descendant gives RDBD a dataset.
    TDDSet* tRDBD = nullptr;

private:
    void build();
    QWidget* buildListPage();
    QWidget* buildRecordPage();
    QWidget* buildDetailPage();
    void buildPopup();
    QPushButton* addButton(QLayout* row, const char* name, const QString& caption,
                           std::function<void()> handler);
    void firstShow();
    void readDesign();
    void ensureDesignColumns();
    void applyColumns(QTableView* view, const QList<DesignColumn>& columns, bool list);
    void placeFilterBoxes();
    void rebuildFilterBoxes();
    void setupDateFilter();
    void setupGroupTabs();
    void buildRecordControls();
    void applyRights();
    void updateButtons();
    void refreshCaption();
    QString columnCondition(QLineEdit* box);
    ClassicFilterColumn filterColumnOf(TField* f) const;
    QList<DesignColumn> shownColumns() const;
    void afterFindTyped();
    void showBalance();
    void openDetailPage();
    void AddRecord();
    void EditRecord();
    void DeleteRecord();
    void SelectRecord();
    void CloneRecord();
    void ListOutput();
    void RunOutput(Output what, TDDSet* dataSet);
    void ExtraFilterClick();
    void DateFilterToggled(bool on);
    void OpenListFile(const QString& prefix, const QString& extension);
    void DeleteRecordLine();
    void DetailAction(const QString& what);
    void ShowRecordLog();
    void ReportDesign();
    void ActiveParameters();
    void PhoneBook();
    void Calculator();
    void CurrencyCalculator();
    const ActionRights& rights();
    ActionRights readRights() const;

    std::unique_ptr<TFormDesignFile> m_design;
    TClassicGridModel* m_listModel = nullptr;
    TClassicGridModel* m_detailModel = nullptr;
    QHash<QString, QLineEdit*> m_filterBoxes;
    QHash<const QLineEdit*, ClassicFilterColumn> m_filterColumns;
    QPointer<QDateEdit> m_datePicker;
    QList<DesignColumn> m_columns;
    QString m_whereText, m_statement, m_sortField, m_extraFilter, m_tabClause;
    QString m_listCaption, m_recordCaption, m_detailCaption;
    QString m_topCount;
    bool m_dateFilter = false;
    QString m_dateField;
    bool m_dateHoldsTime = false;
    bool m_listReadOnly = false, m_detailReadOnly = false;
    QString m_tabField;
    bool m_recordLinesWereOpen = false;
    int m_openMode = 0;
    bool m_modal = false, m_picker = false;
    bool m_shownOnce = false;
    bool m_generated = false;
    ActionRights m_rights;
    bool m_rightsRead = false;
};

// The opener's class registry learns TFStdAdo and the classic screens.
void RegisterClassicForms();
