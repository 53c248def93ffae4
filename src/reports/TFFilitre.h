#pragma once

#include "QueryReport.h"

#include <QDialog>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTextEdit;

// "Sorgu": a report file's conditions (seven rows of a field, a value, a
// second value and a connector), an extra condition, the order, the
// grouping and the output type on the first page; the file itself on the
// "&Tasarım" page.
class TFFilitre : public QDialog
{
    Q_OBJECT

public:
    static constexpr int kRows = 7;

    explicit TFFilitre(const QString& reportName, QWidget* parent = nullptr);
    ~TFFilitre() override;

    QLabel* PanelTop;
    QTabWidget* PageControl1;
    QComboBox* TableCB[kRows];
    QLineEdit* EDeger[kRows];
    QLineEdit* EDegerS[kRows];
    QPushButton* BtnCopy[kRows];
    QButtonGroup* RGBaglac[kRows];
    QLabel* EDegerAdi[kRows];
    QLabel* EDegerSAdi[kRows];
    QComboBox* OrderByEdit;
    QComboBox* GruplaE;
    QLineEdit* ESS;
    QLineEdit* EkWhere;
    QButtonGroup* RGCiktiTuru;
    QPushButton* BtnRaporla;
    QPushButton* BtnKapat;
    QPushButton* BtnMenuyeEkle;
    QPushButton* BtnDizayn;
    QPushButton* BtnYetkiler;
    QPushButton* BtnGuncelle;
    QPushButton* BtnUpload;
    QLabel* LblDosya;
    QTextEdit* RichEdit1;
    QCheckBox* CBWordWrap;

    // The file as last read.
    const ReportFileContent& reportFile() const { return m_file; }
    // Reads the file into the controls (on show, after a save or refresh).
    void readReportFile();
    // The request the rows, the extra condition, order and group make.
    ReportRequest request() const;
    // "&Raporla": the statement composed and run to the chosen output.
    void runReport();
    // "Kayde&t" on the design page.
    void saveFile();
    // "&Menüye Ekle".
    void addToMenu();
    // "&Upload" and "Güncelle".
    void upload();
    void refreshFromServer();
    // A value key in row `row` (`second`: the second value edit); true
    // when the key was used.
    bool valueKey(int row, bool second, int key);

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildConditionPage(QWidget* page);
    void buildDesignPage(QWidget* page);
    void pageChanged(int index);
    void actionClicked();
    void outputTypeChanged(int type);
    void bindBranchRow();
    void presetStockCount();
    void openRights();
    void designLayout();

    QString m_name;
    ReportFileContent m_file;
    bool m_shownOnce = false;
};

// The user report menu file (MNU/<user>.MNU).
QString UserReportMenuPath();
