/*
 * Presents a TDDSet as a flat Qt table model and keeps the dataset's current row and the model's
 * selection model on the same row. setDataSet wires each dataset signal to the matching begin/end
 * notification, so m_rowCount changes only inside those brackets. m_syncing is raised around
 * inserts, removals and moves so that the selection shifting during them is not sent back to the
 * dataset. followDataSet carries the dataset's row to the selection, and onCurrentChanged carries
 * a user's choice of row to the dataset; each sets m_syncing so the other does not echo it.
 * Columns are the dataset's visible fields, mapped through m_columns to field indexes.
 */
#include "TDDSetModel.h"

#include "KjxError.h"
#include "TDDSet.h"
#include "TField.h"
#include "UiServices.h"

TDDSetModel::TDDSetModel(TDDSet* dataSet, QObject* parent)
    : QAbstractTableModel(parent), m_selection(new QItemSelectionModel(this, this))
{
    // A user's move of the current index reaches onCurrentChanged, which moves the dataset; moves
    // made by followDataSet itself are ignored there through m_syncing.
    connect(m_selection, &QItemSelectionModel::currentChanged, this,
            &TDDSetModel::onCurrentChanged);
    setDataSet(dataSet);
}

void TDDSetModel::setDataSet(TDDSet* ds)
{
    // Setting the same dataset again neither resets the model nor duplicates the connections.
    if (m_ds == ds)
        return;
    // Drops every connection from the old dataset to this model, lambdas included, so its signals
    // no longer touch m_rowCount.
    if (m_ds)
        disconnect(m_ds, nullptr, this, nullptr);
    beginResetModel();
    m_ds = ds;
    // visibleColumns reads m_ds, so it has to run after the assignment.
    visibleColumns(&m_columns, &m_columnNames);
    // Only rows already fetched are counted; later ones arrive through rowsFetched.
    m_rowCount = ds ? ds->fetchedCount() : 0;
    if (ds) {
        connect(ds, &TDDSet::rowsReset, this, &TDDSetModel::onReset);
        // While rows come and go the selection model shifts its current
        // index; that must not move the dataset, which is mid-change.
        connect(ds, &TDDSet::rowAboutToBeInserted, this, [this](int row) {
            m_syncing = true;
            beginInsertRows({}, row, row);
        });
        connect(ds, &TDDSet::rowInserted, this, [this](int) {
            ++m_rowCount;
            endInsertRows();
            m_syncing = false;
        });
        connect(ds, &TDDSet::rowAboutToBeRemoved, this, [this](int row) {
            m_syncing = true;
            beginRemoveRows({}, row, row);
        });
        connect(ds, &TDDSet::rowRemoved, this, [this](int) {
            --m_rowCount;
            endRemoveRows();
            m_syncing = false;
            followDataSet();
        });
        connect(ds, &TDDSet::rowChanged, this, [this](int row) {
            if (!m_columns.isEmpty())
                emit dataChanged(index(row, 0), index(row, int(m_columns.size()) - 1));
        });
        connect(ds, &TDDSet::rowsAboutToBeFetched, this,
                [this](int first, int last) { beginInsertRows({}, first, last); });
        connect(ds, &TDDSet::rowsFetched, this, [this](int first, int last) {
            // A fetch of rows 50 to 99 adds 99 - 50 + 1 = 50 rows. Unlike single inserts,
            // m_syncing is left alone here.
            m_rowCount += last - first + 1;
            endInsertRows();
        });
        connect(ds, &TDDSet::rowsAboutToBeMoved, this, [this] {
            m_syncing = true;
            emit layoutAboutToBeChanged();
        });
        connect(ds, &TDDSet::rowsMoved, this, [this] {
            m_syncing = false;
            // Rows moved as a whole: persistent indexes are not kept row by
            // row, the current row is put back from the dataset.
            const QModelIndexList old = persistentIndexList();
            // Every persistent index becomes invalid: three kept indexes are replaced by three
            // invalid ones. This drops the selection's current index, and followDataSet then sets
            // it to the dataset's row again.
            changePersistentIndexList(old, QModelIndexList(old.size()));
            emit layoutChanged();
            followDataSet();
        });
        connect(ds, &TDDSet::scrolled, this, &TDDSetModel::followDataSet);
        connect(ds, &QObject::destroyed, this, [this] {
            // Empties the model so that views stop asking for the dataset's rows.
            beginResetModel();
            m_columns.clear();
            m_columnNames.clear();
            m_rowCount = 0;
            endResetModel();
        });
    }
    endResetModel();
    // After the reset the selection has no current index, so the dataset's current row is selected
    // again.
    followDataSet();
}

void TDDSetModel::visibleColumns(QVector<int>* indexes, QStringList* names) const
{
    // Both outputs are cleared first, so a null dataset yields no columns.
    indexes->clear();
    names->clear();
    if (!m_ds)
        return;
    // The order of fields() gives the column order. Hidden fields leave no column, so model column
    // 2 may map to field index 5.
    for (TField* f : m_ds->fields())
        if (f->visible()) {
            *indexes << f->index();
            *names << f->name();
        }
}

void TDDSetModel::refreshColumns()
{
    beginResetModel();
    visibleColumns(&m_columns, &m_columnNames);
    m_rowCount = m_ds ? m_ds->fetchedCount() : 0;
    endResetModel();
    followDataSet();
}

// A requery (close, then open with new conditions) reads the same columns
// again: the rows are replaced and the columns stay, so that a view keeps
// its header (column widths, order, sort indicator) and does not lay out
// every column twice. While the dataset is closed in between, the columns
// are kept and show nothing.
void TDDSetModel::onReset()
{
    QVector<int> indexes;
    QStringList names;
    visibleColumns(&indexes, &names);
    // Closed means that a dataset is set but it is not active.
    const bool closed = m_ds && !m_ds->active();
    // A full reset happens when the model has no columns yet, or when an open dataset now has
    // other names; the lists are compared in order, so a reordered field list also resets. A
    // closed dataset keeps the old columns, whatever its field list is.
    if (m_columnNames.isEmpty() || (!closed && names != m_columnNames)) {
        refreshColumns();
        return;
    }
    // m_syncing stays raised across the removal and the insertion, so the selection clearing and
    // the rows coming back do not move the dataset; the current row is set once, at the end.
    m_syncing = true;
    if (m_rowCount > 0) {
        beginRemoveRows({}, 0, m_rowCount - 1);
        m_rowCount = 0;
        endRemoveRows();
    }
    if (!closed) {
        // Field indexes may differ even when the names match, so they are taken fresh.
        m_columns = indexes;
        // While the dataset is closed the row count stays 0 until the next reset.
        if (const int n = m_ds->fetchedCount(); n > 0) {
            beginInsertRows({}, 0, n - 1);
            m_rowCount = n;
            endInsertRows();
        }
    }
    m_syncing = false;
    followDataSet();
}

TField* TDDSetModel::fieldAt(int column) const
{
    // A missing dataset or an out-of-range column gives null, which data, flags, setData,
    // headerData and sort all treat as nothing to do.
    if (!m_ds || column < 0 || column >= m_columns.size())
        return nullptr;
    return m_ds->field(m_columns[column]);
}

int TDDSetModel::columnOf(const QString& fieldName) const
{
    // The first matching column wins, compared case-insensitively; a hidden or unknown field gives
    // -1.
    for (int c = 0; c < m_columns.size(); ++c)
        if (TField* f = fieldAt(c); f && f->name().compare(fieldName, Qt::CaseInsensitive) == 0)
            return c;
    return -1;
}

int TDDSetModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid() || !m_ds)
        return 0;
    return m_rowCount;
}

int TDDSetModel::columnCount(const QModelIndex& parent) const
{
    if (parent.isValid())
        return 0;
    return int(m_columns.size());
}

QVariant TDDSetModel::data(const QModelIndex& index, int role) const
{
    TField* f = fieldAt(index.column());
    // Rows at or past the dataset's fetched count give nothing, which covers the moment after the
    // dataset's count has dropped and before the view is told.
    if (!f || index.row() >= m_ds->fetchedCount())
        return QVariant();
    const QVariant v = m_ds->rowValue(index.row(), f->index());
    switch (role) {
    case Qt::DisplayRole:
        // A boolean shown as a check box shows no text.
        if (m_checkBoxes && f->isBoolean())
            return QVariant();
        // A non-null BLOB shows the fixed text "(BLOB)", and a null one shows an empty string.
        if (f->isBlob())
            return v.isNull() ? QString() : QStringLiteral("(BLOB)");
        return TField::textOf(v, f->type());
    case Qt::EditRole:
    case ValueRole:
        return v;
    case Qt::CheckStateRole:
        if (m_checkBoxes && f->isBoolean())
            return v.toBool() ? Qt::Checked : Qt::Unchecked;
        return QVariant();
    case Qt::TextAlignmentRole:
        if (f->isNumeric())
            return int(Qt::AlignRight | Qt::AlignVCenter);
        return QVariant();
    default:
        return QVariant();
    }
}

QVariant TDDSetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Vertical) {
        // Row headers are 1-based: section 0 shows 1.
        if (role == Qt::DisplayRole)
            return section + 1;
        return QVariant();
    }
    TField* f = fieldAt(section);
    if (!f)
        return QVariant();
    if (role == Qt::DisplayRole)
        return f->displayLabel();
    if (role == FieldNameRole)
        return f->name();
    return QVariant();
}

Qt::ItemFlags TDDSetModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags fl = QAbstractTableModel::flags(index);
    TField* f = fieldAt(index.column());
    if (!f)
        return fl;
    // A row counts as editable when the dataset is already inserting or editing, or when it
    // permits modification so that setData can start editing.
    const bool rowEditable = m_ds->state() == TDDSet::State::Insert ||
                             m_ds->state() == TDDSet::State::Edit ||
                             m_ds->permits(TDDSet::ukModify);
    // BLOBs are never editable in the grid. Booleans shown as check boxes become checkable instead
    // of editable.
    if (rowEditable && m_ds->fieldWritable(f) && !f->isBlob()) {
        if (m_checkBoxes && f->isBoolean())
            fl |= Qt::ItemIsUserCheckable;
        else
            fl |= Qt::ItemIsEditable;
    }
    return fl;
}

bool TDDSetModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    TField* f = fieldAt(index.column());
    if (!f || index.row() >= m_ds->fetchedCount())
        return false;
    QVariant v = value;
    if (role == Qt::CheckStateRole)
        v = value.toInt() == Qt::Checked;
    else if (role != Qt::EditRole)
        return false;
    try {
        // setRecNo is 1-based, so model row 4 is record 5. If the dataset stays on another row
        // after the call, the check below returns false.
        if (m_ds->currentRow() != index.row())
            m_ds->setRecNo(index.row() + 1);
        // When edit() refuses, the value is not written.
        if (m_ds->currentRow() != index.row() || !m_ds->edit())
            return false;
        f->setValue(v);
    } catch (const KjxError& e) {
        UiServices::instance().exceptionBox(e.text());
        return false;
    }
    return true;
}

void TDDSetModel::sort(int column, Qt::SortOrder order)
{
    TField* f = fieldAt(column);
    if (!f)
        return;
    try {
        // Sorts the dataset itself; the model hears of the new order through rowsAboutToBeMoved
        // and rowsMoved.
        m_ds->sortBy(f->index(), order);
    } catch (const KjxError& e) {
        UiServices::instance().exceptionBox(e.text());
    }
}

bool TDDSetModel::canFetchMore(const QModelIndex& parent) const
{
    // Only the top level can fetch more; fetched rows reach the model through rowsFetched.
    return !parent.isValid() && m_ds && m_ds->canFetchMore();
}

void TDDSetModel::fetchMore(const QModelIndex& parent)
{
    if (parent.isValid() || !m_ds)
        return;
    try {
        m_ds->fetchMore();
    } catch (const KjxError& e) {
        UiServices::instance().exceptionBox(e.text());
    }
}

void TDDSetModel::followDataSet()
{
    // Does nothing while a change from the dataset or from the selection is in progress.
    if (m_syncing || !m_ds)
        return;
    const int row = m_ds->currentRow();
    m_syncing = true;
    // With no current row or no columns, the selection is emptied.
    if (row < 0 || m_columns.isEmpty()) {
        m_selection->clear();
    } else if (m_selection->currentIndex().row() != row) {
        // Keeps the user's column: column -1 (no current index) becomes 0, and column 5 with three
        // columns is clamped to 2.
        const int col = std::max(0, m_selection->currentIndex().column());
        m_selection->setCurrentIndex(index(row, std::min(col, int(m_columns.size()) - 1)),
                                     QItemSelectionModel::ClearAndSelect |
                                         QItemSelectionModel::Rows);
    }
    m_syncing = false;
}

void TDDSetModel::onCurrentChanged(const QModelIndex& current, const QModelIndex&)
{
    // Ignores moves made by followDataSet, invalid indexes and the row the dataset is already on.
    if (m_syncing || !m_ds || !current.isValid() || current.row() == m_ds->currentRow())
        return;
    m_syncing = true;
    try {
        m_ds->setRecNo(current.row() + 1);
    } catch (const KjxError& e) {
        // Leaving an edited row posts it; a refused post keeps the
        // dataset (and the view) on that row.
        UiServices::instance().exceptionBox(e.text());
    }
    m_syncing = false;
    // If the dataset did not move, the selection is put back on the dataset's row. m_syncing is
    // lowered first so that followDataSet runs.
    if (m_ds->currentRow() != current.row())
        followDataSet();
}
