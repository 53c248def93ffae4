#pragma once

#include "ReportModel.h"
#include "ReportRunner.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QGraphicsScene;
class QGraphicsView;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QTreeWidget;
class QTreeWidgetItem;

// The band designer: the page's bands stacked as they print, their objects
// moved and sized with the mouse, the text and expressions of a memo typed
// or picked from the fields of the bound data sources, page set-up, saving
// and opening design files.
class TFReportDesigner : public QDialog
{
    Q_OBJECT

public:
    TFReportDesigner(const QString& path, const ReportBindings& bindings,
                     QWidget* parent = nullptr);
    ~TFReportDesigner() override;

    const ReportDesign& design() const { return m_design; }
    QString path() const { return m_path; }
    bool isModified() const { return m_modified; }

    // What the buttons do (also for tests and hosts).
    void addBand(ReportBandKind kind);
    void removeSelectedBand();
    // A memo (or line) on the selected band, or on the band of the selected
    // object, after the objects already there; `text` may hold expressions.
    // A double click on a field of the tree adds a memo showing it.
    void addObject(ReportObjectKind kind, const QString& text = QString());
    void removeSelectedObject();
    // Saves to the design's file; a new design asks its name first.
    bool save();
    bool load(const QString& path);
    // A fresh design from the built-in layout, not yet saved anywhere (after
    // the question about unsaved changes).
    void newDesign();
    // Saves under `name` in the design's folder (a plain file name; an
    // existing file only after the operator agrees) and goes on with that
    // file. An empty name is asked for.
    bool saveAs(QString name = QString());
    // The folder designs are opened from and saved into.
    QString folder() const { return m_folder; }
    void pageSetup();
    void preview();

    void selectBand(const QString& name);
    void selectObject(const QString& name);
    QString selectedBand() const { return m_band; }
    QString selectedObject() const { return m_object; }
    // Moves and sizes an object as a mouse drag does; a top outside its
    // band's height (or a negative one) moves it to the band it lands on.
    void placeObject(const QString& name, double left, double top, double width, double height);

    QComboBox* cbBandKind;
    QPushButton* btnAddBand;
    QPushButton* btnRemoveBand;
    QPushButton* btnAddMemo;
    QPushButton* btnAddLine;
    QPushButton* btnRemoveObject;
    QPushButton* btnPageSetup;
    QPushButton* btnSave;
    QPushButton* btnSaveAs;
    QPushButton* btnNew;
    QPushButton* btnOpen;
    QPushButton* btnPreview;
    QPushButton* btnClose;
    QGraphicsView* view;
    QTreeWidget* fieldTree;
    QLabel* lblSelection;
    // Object properties.
    QPlainTextEdit* edText;
    // Puts the field chosen in the tree into the memo's text at the cursor.
    QPushButton* btnInsertField;
    QDoubleSpinBox* edLeft;
    QDoubleSpinBox* edTop;
    QDoubleSpinBox* edWidth;
    QDoubleSpinBox* edHeight;
    QDoubleSpinBox* edFontSize;
    QCheckBox* cbBold;
    QCheckBox* cbWordWrap;
    QComboBox* cbAlign;
    QComboBox* cbDisplayKind;
    QLineEdit* edFormat;
    QLineEdit* edHighlight;
    // Band properties.
    QDoubleSpinBox* edBandHeight;
    QComboBox* cbDataSource;
    QLineEdit* edCondition;

    // The scene's y of a band's top (below its caption strip), for tests
    // that drag with the mouse.
    double bandTopInScene(const QString& name) const;

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    friend class DesignObjectItem;
    void rebuild();
    void scheduleRebuild();
    void showProperties();
    void objectEdited();
    void bandEdited();
    void fieldChosen(QTreeWidgetItem* item);
    void insertField();
    void sceneSelectionChanged();
    void changed();
    ReportPage& page();
    ReportBand* currentBand();
    ReportObject* currentObject();
    void fillFieldTree();
    bool confirmClose();

    QString m_path;
    QString m_folder;
    ReportBindings m_bindings;
    ReportDesign m_design;
    QString m_band;
    QString m_object;
    bool m_modified = false;
    bool m_updating = false;
    bool m_rebuildPending = false;
    QGraphicsScene* m_scene;
    QStackedWidget* m_props;
    QMap<QString, double> m_bandTops;
};

// Opens the designer modally on a design file (a path ending with "/": a
// new design to be saved in that folder).
void OpenReportDesigner(const QString& path, const ReportBindings& bindings);
