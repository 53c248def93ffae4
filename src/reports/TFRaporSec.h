#pragma once

#include "ReportLayout.h"
#include "ReportRunner.h"
#include "TFormML.h"

#include <QPointer>
#include <functional>

class QComboBox;
class QListWidget;
class QPushButton;
class QTableView;
class TDDSet;

// What the catalog prints from: the form's list with its selected rows, the
// master dataset behind it and the detail that follows the master (may be
// null), and what else the designs bind (frDB4, frDB6, ...).
struct ReportCatalogSource
{
    QString folder;
    QPointer<QTableView> rows;
    QPointer<TDDSet> master;
    QPointer<TDDSet> detail;
    ReportBindings extra;
};

// Where a catalog run goes, replaceable (tests). Defaults: the engine's
// modal preview, and the pages sent to the named printer (the print dialog
// when no printer is named).
struct ReportCatalogOutput
{
    std::function<void(const ReportDesign&, const ReportData&, QWidget* parent)> preview;
    std::function<bool(const PreparedReport&, const QString& printer, QWidget* parent)> print;
};
ReportCatalogOutput& ReportCatalogOutputHooks();

// "Rapor Seç": the banded designs of one data form's catalog folder,
// previewed or printed once for every selected row of the form's list with
// the detail read again for that row, on the printer pinned for this
// workstation; designs are made, copied, renamed, deleted into SIL/ and
// exchanged with the FTP site from here.
class TFRaporSec : public TFormML
{
    Q_OBJECT

public:
    explicit TFRaporSec(const ReportCatalogSource& source, QWidget* parent = nullptr);

    QListWidget* FileList;
    QPushButton *BtnEkran, *BtnYazici, *BtnYazdir, *BtnVazgec;
    QComboBox* CBPrinter;
    QPushButton* BtnSabitle;
    QPushButton *BtnUpload, *BtnGuncelle, *BtnAdDegistir, *BtnSil, *BtnKopyala, *BtnTasarla,
        *BtnYeni;

    QString folder() const { return m_source.folder; }
    // The file list again, with `select` (else the first file) chosen.
    void refreshList(const QString& select = QString());
    QString selectedFile() const;
    void selectFile(const QString& name);

    // What the buttons do.
    void Preview();
    void Print();
    void PinPrinter();
    void CopyReport();
    void DeleteReport();
    void RenameReport();
    void DesignReport();
    void NewReport();
    void UploadReport();
    void RefreshFromFtp();

    // The machine setting of the pinned printer: "StdPrinter" /
    // computer name + " Std Yazıcı".
    static QString PinnedPrinterKey();

private:
    void runForEachRow(bool print);
    ReportDesign loadSelected() const;
    ReportBindings bindings() const;
    QString requireSelected() const;

    ReportCatalogSource m_source;
};

// Registers the catalog and the query report designer with the forms.
void RegisterReportCatalog();
