#pragma once

#include "TFormML.h"

#include <functional>

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QMenuBar;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTableView;
class TDDSet;
class TDDSetModel;
class TField;

// The file choices of the designer, replaceable (tests). Defaults: the
// platform's open and save dialogs on the given folder; empty when
// cancelled.
struct QueryDesignerFiles
{
    std::function<QString(QWidget* parent, const QString& folder)> askOpenPath;
    std::function<QString(QWidget* parent, const QString& folder)> askSavePath;
};
QueryDesignerFiles& QueryDesignerFileHooks();

// "Rapor Tasarim ": a query report written by hand. Line 1 of the text
// area is the SQL statement; it is run into the result grid, a text
// template is laid out from the grid's columns below it, and the whole text
// is saved as a report file the query dialog runs. Statements that change
// data run only after the system password; every statement is written to
// LOG.
class TFRaporTas : public TFormML
{
    Q_OBJECT

public:
    explicit TFRaporTas(QWidget* parent = nullptr);
    ~TFRaporTas() override;

    QMenuBar* MainMenu;
    QPlainTextEdit* MM;
    QLabel* LblRuler;
    QComboBox* CBTablo;
    QPushButton *BtnTabloYapisi, *BtnAlanlariSec;
    QLineEdit* EBaslik;
    QLabel* LblStatus;
    QTableView* DBG;
    QTableView* DataGrid;
    QPlainTextEdit* MMWizard;
    QPushButton *BtnSqlHazirla, *BtnTasarimaGonder;
    QTabWidget* PC;
    QAction *AEditable, *AF1, *AF2, *AF3, *AF4, *AF5;

    TDDSet* result() const { return m_result; }
    // Puts `sql` into the text area after what is there.
    void addStatement(const QString& sql);

    // The menu commands.
    void ChooseReport();  // F1
    bool RunSql();        // F2
    bool BuildTemplate(); // F3
    void ShowReport();    // F4
    bool SaveReport();    // F5
    void CreateSql();     // "SQL Olustur"
    void ShowTableStructure();
    void ChooseFields();
    void ToggleEditing();
    void JoinSelectedLines();
    void UpperCaseSelection();
    void ChangeFont();
    void SaveXml();
    void OutputsOnScreen();
    void OutputsInDosMode();
    void NewReport();
    void PrepareWizardSql();
    void SendWizardSql();
    void SaveListDesign();
    void OpenListDesign(const QString& title = QString());
    void ExportSpreadsheet();
    void ExportHtml();
    void PrintList();
    void AutoColumnWidths();

    // Writes the text area to `path` as a report file.
    void SaveReportTo(const QString& path);
    // The query folder (RPR, or its language's), ending with "/".
    static QString QueryFolder();
    // The list design folder RprX, ending with "/".
    static QString ListDesignFolder();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    QString statementLine() const;
    // The result grid's columns in their shown order (hidden ones too),
    // each with its field.
    struct GridColumn
    {
        int column;
        TField* field;
        bool hidden;
    };
    QList<GridColumn> gridColumns() const;
    void requireResult() const;
    void applyScreenFont();
    void buildMenus();
    void fillTables();

    TDDSet* m_result;
    TDDSetModel* m_model;
    bool m_editing = false;
};

// Opens the designer modally with `sql` added to its text.
void OpenQueryDesigner(const QString& sql);
// Makes the designer known to the form openers and to the forms.
void RegisterQueryReportDesigner();
