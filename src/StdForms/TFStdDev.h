#pragma once

#include "ColumnLayout.h"
#include "GridFilter.h"
#include "Rights.h"
#include "TDDSet.h"

#include <QDate>
#include <QHash>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>

class QAction;
class QDateEdit;
class TDateCombo;
class QLabel;
class QLineEdit;
class QMenuBar;
class QStatusBar;
class QTabBar;
class QTabWidget;
class QTableView;
class QToolBar;
class TDDSetModel;
class TDataSource;
class TField;
class TFilterRow;
class TOrvanixDesigner;
class TListGrouping;

// The standard list/edit form: a master table in a grid on the "Liste"
// page (TSG), the focused row on the "Kayit" page (TSR), rows of a detail
// table on the "Detay" page (TSD). It configures itself from its FORMLAR
// row (registering itself there on its first open), composes the master's
// query from the typed grid filter, the date range and the group tab, and
// applies the per-form rights to its actions. OpenFormByName builds one
// from a registry row alone; descendants add their own controls to Panel3
// and override the virtual operations.
class TFStdDev : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(int OpenMode READ openMode WRITE setOpenMode)
    Q_PROPERTY(bool IsModal READ isModal WRITE setModal)
    Q_PROPERTY(bool IsPicker READ isPicker WRITE setPicker)
    Q_PROPERTY(QObject* MainDataSet READ mainDataSetObject)
    Q_PROPERTY(int ModalResult READ modalResult WRITE setModalResult)

public:
    explicit TFStdDev(QWidget* parent = nullptr);
    ~TFStdDev() override;

    int openMode() const { return m_openMode; }
    void setOpenMode(int mode) { m_openMode = qAbs(mode); }
    bool isModal() const { return m_modal; }
    void setModal(bool on) { m_modal = on; }
    bool isPicker() const { return m_picker; }
    void setPicker(bool on) { m_picker = on; }
    bool picked() const { return m_picked; }
    QObject* mainDataSetObject() const;
    int modalResult() const { return m_modalResult; }
    void setModalResult(int r) { m_modalResult = r; }

    TDDSet* master() const { return tDBG; }
    TDDSet* detail() const { return TDBD; }
    TDataSource* masterSource() const { return dsDBG; }
    QTableView* listView() const { return DBG; }
    QTableView* detailView() const { return DBD; }
    // The detail page is the one shown.
    bool detailShown() const;
    QTabWidget* pages() const { return PC; }
    QWidget* recordPanel() const { return Panel3; }
    QAction* action(const QString& name) const;
    // The runtime designer and script host of the form.
    TOrvanixDesigner* designer() const { return OrvanixDesigner; }
    // "Form Tasarımı Aktif": starts the designer on the record page.
    void AFormDizaynExecute();
    // Runs a script event of the form ("onFormBeforeShow", ...); `raise`
    // passes its error on, otherwise it is dropped.
    void RunScriptEvent(const QString& routine, bool raise);
    // Grouping, footer and group footers of the list grid.
    TListGrouping* listGrouping() const { return m_grouping; }

    // The rights applied when the form was shown.
    const ActionRights& rights() const { return m_rights; }
    // The SQL condition of the typed grid filter.
    QString gridFilterSql() const { return m_gridFilterSql; }
    QString dateClause() const { return m_dateClause; }
    QString tabClause() const { return m_tabClause; }
    QString maxRows() const { return m_maxRows; }
    QString listCaption() const { return m_listCaption; }
    QString recordCaption() const { return m_recordCaption; }
    QString detailCaption() const { return m_detailCaption; }
    // The caption bar's and the record counter's texts.
    QString captionBarText() const;
    QString recordCounterText() const;
    QString statusText() const;

    // Typed filter texts by field name, applied as one AND list.
    void setTypedFilter(const QString& fieldName, const QString& text);
    void applyTypedFilter();
    void setFilterJoin(FilterList::Join join);
    // The date range of the date bar (null dates: empty).
    void setDateRange(const QDate& first, const QDate& last);
    // A group tab click by its caption.
    void selectGroupTab(const QString& caption);
    // A header click: the order becomes that field, descending when asked.
    void sortByColumn(const QString& fieldName, bool descending);
    // A Shift+click: the field joins the order (or turns round in it).
    void addSortColumn(const QString& fieldName);

    // The branch edit "Sube :" (shown when the master has a branch column)
    // and the codes chosen in it (",A,B,").
    QLineEdit* branchEdit() const { return BESubeler; }
    QString branchCodes() const;
    void setBranchCodes(const QString& codes);
    // The master's branch condition for the chosen codes (and the user's
    // own branches): what ListeyiYenile stores in eFilterSube.
    QString branchCondition() const;
    // Column layouts of the grids (TFStdDevCustomise.cpp): restored from
    // the layout file, stored into it, the file's path.
    void AlanlariOku();
    void ListeAlanlariniKaydet();
    QString layoutFilePath() const;
    // Rows copied from a spreadsheet (tab-separated lines) appended to the
    // master in one transaction: with headings the first line names the
    // fields, else the shown list columns take the cells in turn. Refused
    // as a whole, before anything is stored, without the add right, on an
    // unknown heading or a value its field cannot take. The count stored.
    int PasteRows(const QString& clipboardText, bool headings);

    // What "AShowSQL" shows: the master's, the detail's and the record
    // lines' statements and the connection's database.
    QString ShowSQLText() const;

    // --- virtual operations ----------------------------------------------
    virtual void BtnVazgecClick();
    virtual void RecordNoShow();
    virtual void PCChange();
    virtual void AKaydetExecute();
    virtual void ListeyiYenile();
    virtual void KayitSonrasi() {}
    virtual void IptalSonrasi() {}

    void ReadFormValues();
    void ZorunluAlanKontrol();
    void RecordShow();

    // Runs an action's handler the way the application runs a handler: an
    // error it raises is shown.
    void trigger(const QString& actionName);

    // "Detay :KODU / :ADI" with the master's values; tokens naming no field
    // are removed.
    static QString ReplaceCaptionTokens(const QString& caption, TDDSet* dataSet);
    // The group tab's condition for `caption` on `tabField` (empty: all).
    static QString GroupTabClause(const QString& caption, const QString& tabField,
                                  SqlEngine engine);
    // "dsEdit" and so on: the status panel text of a dataset state.
    static QString StateText(TDDSet* dataSet);
    // Whether a field is left out when a row is copied (Çoğalt).
    static bool SkipWhenCopying(const TField* field, bool firstField);

    // Why this form refuses a change of `kind` to its datasets: the
    // read-only mode, or the user's rights on the form; empty when allowed.
    QString updateRefusal(TDDSet::UpdateKind kind);

protected:
    // A read-only form (the log viewer) refuses adding and changing.
    virtual bool readOnlyMaster() const { return m_readOnly; }
    void setReadOnlyMaster(bool on) { m_readOnly = on; }
    // Makes `ds` refuse, with a clear error, the changes this form does not
    // allow the user (its editors then show read-only): every dataset the
    // form's grids and editors write through is guarded.
    void guardDataSet(TDDSet* ds);
    // Builds the editors of the record page for every field of the master
    // when the form designs none of its own.
    virtual void buildRecordEditors();
    // Panel3 holds controls beyond its three standard children.
    bool recordPanelHasOwn() const;
    void showEvent(QShowEvent* event) override;
    // A double click on a label relabels it (LabelRelabel.h).
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

    // Action handlers.
    virtual void AEkleExecute();
    virtual void AYenileExecute();
    virtual void ASilExecute();
    virtual void ASecExecute();
    virtual void ACogaltExecute();
    void KapatExecute();
    void ADgeriExecute();
    void AFilitreExecute();
    void ANavigate(int how);
    void AKayitGecmisiExecute();
    void updateActions();
    // The actions beyond adding, changing and moving: viewing, the detail
    // page, printing, rights, the statements, the branch edit
    // (TFStdDevActions.cpp).
    void buildMoreActions(QToolBar* bar);
    void buildContextMenu();
    void AGorExecute();
    void ADetayExecute();
    void ADYenileExecute();
    void AYazdirExecute();
    void AListeleExecute();
    void AYetkilerExecute();
    void BESubelerClick();
    // The form's language actions: translated into a language, and the
    // translation editor for the form.
    void buildLanguageActions();
    // Shows the branch edit when the open master has a branch column.
    void setupBranchEdit();
    // Runs a handler as the application runs one: an error it raises is
    // shown.
    static void guardedRun(const std::function<void()>& handler);
    // The form's customisation actions: layouts, window size, registry,
    // mandatory fields, list files, pasting (TFStdDevCustomise.cpp).
    void buildCustomiseActions();
    // The form's keys (Home/End, Shift+Ctrl+F12/F11) and the report
    // design, menu design and list auto-edit actions (TFStdDevActions.cpp).
    void buildKeyActions();
    void AKolonTasSifirlaExecute();
    void AOtoKolonGenisExecute();
    void btnFormBoyutlariniKaydetExecute();
    void AFormTasAcExecute();
    void AFormSilExecute();
    void AZorunluExecute();
    void AListeGonder(const QString& extension);
    void ARecSatirSilExecute();
    void APasteExecute();
    void ACopyClipExecute();
    // The grid of the shown page: the detail grid on the detail page, the
    // record-lines grid on the record page when it shows, else the list.
    QTableView* currentView() const;
    // The list header's menu: each column shown or hidden, and its caption.
    void showHeaderMenu(const QPoint& at);
    void noteLayoutChange();
    // Stores the layouts at closing when the user changed them.
    void saveChangedLayout();
    // The record page's lines grid's dataset, when the form has one.
    TDDSet* recordLines() const;

    // Components.
    QTabWidget* PC = nullptr;
    QWidget *TSG = nullptr, *TSR = nullptr, *TSD = nullptr;
    QTableView* DBG = nullptr;
    QTableView* DBD = nullptr;
    QTableView* RDBD = nullptr;
    QTabBar* TabG = nullptr;
    QLabel* LCount = nullptr;
    QWidget* Panel3 = nullptr;
    TDDSet* tDBG = nullptr;
    TDDSet* TDBD = nullptr;
    TDataSource* dsDBG = nullptr;
    TDataSource* dsDBD = nullptr;
    TDDSetModel* m_listModel = nullptr;
    TDDSetModel* m_detailModel = nullptr;
    QStatusBar* SBar = nullptr;
    QMenuBar* StdMenu = nullptr;
    QToolBar* PStdT = nullptr;
    TDateCombo *SDTP1 = nullptr, *SDTP2 = nullptr;
    QLabel* mnuFormCaption = nullptr;
    QLabel* mnuRecInfo = nullptr;
    TFilterRow* m_filterRow = nullptr;
    TOrvanixDesigner* OrvanixDesigner = nullptr;
    TListGrouping* m_grouping = nullptr;
    QLineEdit* BESubeler = nullptr;
    QWidget* PSube = nullptr;

private:
    QAction* makeAction(const char* name, const QString& caption, std::function<void()> handler);
    void build();
    // The list page (TFStdDevList.cpp) and the record page
    // (TFStdDevRecord.cpp); `bar` takes the list's own actions.
    void buildListPage(QToolBar* bar);
    void buildRecordPage();
    // The form's customisation stored with its registry row: relabelled
    // labels and actions (TFStdDevCustomise.cpp).
    void applyLabels(const QString& labels);
    // "The form refuses a change of `kind`" in the user's words.
    static QString refusalText(const QString& caption, TDDSet::UpdateKind kind);
    void firstShow();
    void prepareDesigner();
    void hookRecordScriptEvents();
    void openMaster();
    void registerForm();
    void applyRegistryRow(TDDSet& row);
    void applyRights();
    // "Ana Ekranda Formlar Resim Buyuklugunde": the form takes the main
    // window's picture's place.
    void fitToMainPicture();
    // Writes the date bar's named field into an empty TARIHALANI.
    void storeDateField();
    // The rights of the logged-in user on this form (all when rights are
    // not enforced); read once, before the first change if the opener
    // starts one, and again when the form is shown.
    const ActionRights& currentRights();
    ActionRights readRights() const;
    void setupGroupTabs();
    void refreshCaption();
    QString composedDateClause() const;
    // The names of the mandatory list (ZORUNLUALAN), upper case.
    QStringList mandatoryNames() const;
    QList<int> selectedRows() const;
    bool onRecordPage() const;
    void showError(const QString& text) const;

    QString m_gridFilterSql;
    ActionRights m_rights;
    bool m_rightsRead = false;
    bool m_designAllowed = true;
    bool m_recordPageKept = false;
    QString m_detailTable, m_detailKey, m_masterKey;
    QString m_maxRows;
    bool m_modal = false;
    QString m_tabField, m_dateClause, m_tabClause;
    int m_tabWidth = 0;
    QString m_tabSql, m_tabList;
    bool m_hasDateField = false;
    QString m_dateField;
    bool m_dateRefreshPending = false;
    QString m_listCaption, m_recordCaption, m_detailCaption;
    int m_openMode = 0;
    bool m_picker = false, m_picked = false;
    QString m_initialFilter;
    QString m_mandatory;
    bool m_navigating = false;
    int m_modalResult = 0;
    bool m_readOnly = false;
    bool m_shownOnce = false;
    bool m_valuesRead = false;
    bool m_generatedEditors = false;
    FilterList::Join m_filterJoin = FilterList::And;
    QHash<QString, QString> m_typedFilter;
    // The list's auto-edit while "Gör" shows a row for viewing only.
    bool m_autoEditBeforeView = true;
    bool m_viewing = false;
    bool m_askingDetail = false;
    // The grids' columns as designed, before a layout file changed them;
    // a user's change since the last store, and a layout being applied.
    QHash<QString, ViewLayout> m_designedLayouts;
    bool m_layoutChanged = false;
    bool m_applyingLayout = false;
};

// The rights level from which a user may start the runtime designer.
constexpr int kDesignLevel = 5;
// Whether the logged-in user may design forms: with rights enforced, a
// level of kDesignLevel or more (below it raises the reason) and the
// system password.
bool MayDesignForms();

// The opener's class registry learns TFStdDev, TFFormList, the log list
// and the classic forms.
void RegisterStandardForms();
// The top count of a new form's list: "DataSet" / "Listelerde Std Kayit
// Sayisi" (default "1000").
QString StandardListSize();
