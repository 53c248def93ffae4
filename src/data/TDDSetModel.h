#pragma once

#include <QAbstractTableModel>
#include <QItemSelectionModel>
#include <QPointer>
#include <QStringList>
#include <QVector>

class TDDSet;
class TField;

// Grid model over a TDDSet: one row per dataset row, one column per visible
// field (header: display label). The model's selection model and the
// dataset's current row follow each other, sorting re-orders the dataset's
// rows, and editing a cell puts the dataset in edit state and writes the
// field. Give a view both: view->setModel(m); view->setSelectionModel(
// m->selectionModel()). Rows the dataset reads on demand are fetched as
// the view asks for them (canFetchMore / fetchMore), so a grid shows its
// first screen without waiting for the rest.
class TDDSetModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    // Role giving the field's value unformatted (EditRole gives it too).
    static constexpr int ValueRole = Qt::UserRole + 1;
    // Role giving the field's name, for header sections.
    static constexpr int FieldNameRole = Qt::UserRole + 2;

    explicit TDDSetModel(TDDSet* dataSet = nullptr, QObject* parent = nullptr);

    TDDSet* dataSet() const { return m_ds; }
    void setDataSet(TDDSet* ds);
    QItemSelectionModel* selectionModel() const { return m_selection; }
    // The field shown in a column, or null.
    TField* fieldAt(int column) const;
    int columnOf(const QString& fieldName) const;
    // Boolean fields as check boxes (default on).
    void setBooleansAsCheckBoxes(bool on) { m_checkBoxes = on; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

    // Re-reads the visible field list (after a field's visibility changed).
    void refreshColumns();

private:
    void onReset();
    // The visible fields' indexes and names of the dataset as it is now.
    void visibleColumns(QVector<int>* indexes, QStringList* names) const;
    void followDataSet();
    void onCurrentChanged(const QModelIndex& current, const QModelIndex& previous);

    QPointer<TDDSet> m_ds;
    QVector<int> m_columns; // field indexes of visible fields
    QStringList m_columnNames;
    // Rows the views know of: changes only between the begin / end
    // notifications, as the dataset's own count may already have moved.
    int m_rowCount = 0;
    QItemSelectionModel* m_selection;
    bool m_syncing = false;
    bool m_checkBoxes = true;
};
