#pragma once

#include <QDialog>
#include <QPointer>
#include <QTreeWidget>
#include <QWidget>
#include <memory>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QTabBar;
class QTableView;
class QTableWidget;
class TDDSet;
class TDataSource;
class TOrvanixDesigner;

// The designer's tool window "Orvanix Form Designer": the palette pages and
// the editing commands. Closing it ends design mode, asking first to save
// unsaved changes.
class TFToolForm : public QWidget
{
    Q_OBJECT
public:
    explicit TFToolForm(TOrvanixDesigner* owner);
    QAction* command(const QString& caption) const;
    // Chooses the class the next click inserts ("" back to selecting).
    void choosePaletteClass(const QString& cls);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    TOrvanixDesigner* m_owner;
    QButtonGroup* m_palette = nullptr;
};

// The inspector "Object Inspector": a property grid over the selected
// control's Qt properties ("Properties" tab) and its script events
// ("Events" tab). Data sources and fields are chosen from value lists that
// also offer "<Yeni Veri Kaynağı>" and "<Yeni Alan>".
class TFObjectInspector : public QWidget
{
    Q_OBJECT
public:
    explicit TFObjectInspector(TOrvanixDesigner* owner);
    void refresh();
    QTableWidget* grid() const { return m_grid; }
    // Sets a property of the inspected control as the grid would.
    bool setValue(const QString& property, const QString& value);
    // The value list the grid offers for a property (empty: free text).
    QStringList valueList(const QString& property) const;
    bool eventsMode() const;

private:
    QWidget* inspected() const;
    void fill();
    QWidget* editorFor(const QString& property, const QVariant& value, int type, bool isEnum);
    TOrvanixDesigner* m_owner;
    QTabBar* m_tabs;
    QTableWidget* m_grid;
    bool m_filling = false;
};

// Field names grouped by the form's data sources; items are dragged onto
// the designed root.
class TFieldTree : public QTreeWidget
{
    Q_OBJECT
public:
    using QTreeWidget::QTreeWidget;
    bool captions = false;
    // The drag's data: data source, field, whether a caption is wanted.
    QMimeData* mimeData(const QList<QTreeWidgetItem*>& items) const override;
    QStringList mimeTypes() const override;
};

// The field list "Alan Listesi".
class TFFieldList : public QWidget
{
    Q_OBJECT
public:
    explicit TFFieldList(TOrvanixDesigner* owner);
    void reload();
    void setSearchText(const QString& text);
    TFieldTree* tree() const { return m_tree; }
    bool captions() const;

private:
    TOrvanixDesigner* m_owner;
    QLineEdit* m_search;
    QCheckBox* m_captions;
    TFieldTree* m_tree;
};

// "<Yeni Veri Kaynağı>": a query editor that can preview its rows.
class TfrmNewDataSource : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmNewDataSource(QWidget* parent = nullptr);
    ~TfrmNewDataSource() override;
    QString sql() const;
    void setSql(const QString& sql);
    void run();

private:
    QPlainTextEdit* m_memo;
    QTableView* m_rows;
    std::unique_ptr<TDDSet> m_data;
};

// "<Yeni Alan>": name and type of a new column.
class TfrmNewField : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmNewField(QWidget* parent = nullptr);
    QString fieldName() const;
    int typeIndex() const;
    QLineEdit* nameEdit() const { return m_name; }
    QComboBox* typeBox() const { return m_type; }

private:
    QLineEdit* m_name;
    QComboBox* m_type;
};

// "Kontrol Özellikleri": the class of a control made for a dropped field.
class TFFieldProperty : public QDialog
{
    Q_OBJECT
public:
    explicit TFFieldProperty(QWidget* parent = nullptr);
    QString className() const;
    bool caption() const;

private:
    QComboBox* m_class;
    QCheckBox* m_caption;
};
