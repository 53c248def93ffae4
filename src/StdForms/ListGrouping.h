#pragma once

#include <QAbstractItemModel>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <QWidget>
#include <memory>
#include <vector>

class QAction;
class QBoxLayout;
class QComboBox;
class QHeaderView;
class QLabel;
class QTableView;
class QToolBar;
class QTreeView;
class TDDSet;
class TDDSetModel;
class TField;
class TOrvanixDB;

// Totals of the rows a list shows: how many, and the sum of each summed
// field (in the order of the summed field list; null where a sum has no
// rows).
struct ListTotals
{
    qint64 count = 0;
    QVariantList sums;
};

// Totals and groups are asked of the database, never counted from the rows
// read: a list reads its rows on demand, and an aggregate over the list's
// own statement costs one scan on the server side instead of every row
// crossing into the program. The list's statement is the derived table of
// the aggregate, so a top count and every filter of the list apply as they
// are.
class ListAggregates
{
public:
    // The list's SELECT as a derived table; its order is kept only under a
    // top count (where it picks the rows), since SQL Server refuses an
    // ORDER BY in a derived table without TOP.
    static QString BaseSql(const TDDSet* list);
    // "SELECT COUNT(*), SUM(..) .. FROM (<base>) KJXLISTE"; with a group
    // field the group's value comes first and the rows are by group, in
    // `groupOrder` when given (the field with the engine's Turkish
    // collation), else by the field as it is.
    static QString TotalsSql(const QString& baseSql, const QStringList& sumFields,
                             const QString& groupField = QString(),
                             const QString& groupOrder = QString());
    // The fields summed by default: numeric ones that are no key, no
    // counter and no reference to another table ("...ID").
    static QStringList DefaultSumFields(const TDDSet* list);
};

// The list grouped by one column: one top-level row per value of the
// column (its caption, value and row count, from one GROUP BY statement),
// under it the group's rows, read on demand as the group is expanded and
// scrolled, and, when group footers are shown, a last row with the group's
// count and sums. Columns are those of the flat list model.
class TGroupedListModel : public QAbstractItemModel
{
    Q_OBJECT

public:
    enum RowKind
    {
        GroupRow,
        DataRow,
        GroupFooterRow
    };
    static constexpr int KindRole = Qt::UserRole + 10;

    TGroupedListModel(TDDSet* master, TDDSetModel* listModel, QObject* parent = nullptr);
    ~TGroupedListModel() override;

    // Re-reads the groups (field empty: no groups); throws DataError.
    void rebuild(const QString& groupField, const QStringList& sumFields);
    QString groupField() const { return m_groupField; }
    void setGroupFooters(bool on);
    bool groupFooters() const { return m_groupFooters; }
    int groupCount() const { return int(m_groups.size()); }
    QVariant groupValue(int group) const;
    ListTotals groupTotals(int group) const;
    // The dataset holding a group's rows (null until the group was
    // expanded).
    TDDSet* groupDataSet(int group) const;

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    bool hasChildren(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

private:
    struct Group
    {
        QVariant value;
        ListTotals totals;
        std::unique_ptr<TDDSet> rows;
        QVector<int> fieldIndexes; // per list column, -1 when missing
    };
    std::unique_ptr<TDDSet> openGroup(const QVariant& value) const;
    int dataRows(const Group& g) const;
    QString sumText(int column, const ListTotals& t) const;

    TDDSet* m_master;
    TDDSetModel* m_list;
    QString m_groupField;
    QStringList m_sumFields;
    bool m_groupFooters = true;
    std::vector<std::unique_ptr<Group>> m_groups;
};

// A row of totals under a list's header: the row count under the first
// column and each summed field's sum under its column.
class TListFooter : public QWidget
{
    Q_OBJECT

public:
    explicit TListFooter(QWidget* parent = nullptr);
    // The header whose sections the cells follow.
    void follow(QHeaderView* header, int leftOffset);
    void setTotals(TDDSetModel* model, const QStringList& sumFields, const ListTotals& totals);
    void clear();
    QString cellText(int column) const;
    void place();

private:
    QPointer<QHeaderView> m_header;
    int m_offset = 0;
    QList<QLabel*> m_cells;
};

// Grouping and totals of a standard form's list grid: the group-by box
// ("Gruplama Alanı") with the column to group by, the grouped tree shown
// in the grid's place while a group column is chosen, the footer with the
// totals of the whole list, and the toggles AGruplama, AAltBilgi and
// AGrupAltBilgi. Everything follows the master: a requery (filter, date,
// tab) and every post or delete ask the database again.
class TListGrouping : public QObject
{
    Q_OBJECT

public:
    // Builds the box above `list` and the tree and footer around it in
    // `pageLayout` (the layout that holds `list`), and puts the toggles on
    // `bar` and in `form`'s actions.
    TListGrouping(QWidget* form, TDDSet* master, TDDSetModel* listModel, QTableView* list,
                  QBoxLayout* pageLayout, QToolBar* bar);
    ~TListGrouping() override;

    // Groups the list by a field of the master (empty: no grouping).
    void setGroupField(const QString& fieldName);
    QString groupField() const { return m_groupField; }
    void setGroupByBoxVisible(bool on);
    bool groupByBoxVisible() const;
    void setFooterVisible(bool on);
    bool footerVisible() const;
    void setGroupFootersVisible(bool on);
    bool groupFootersVisible() const;
    // The summed fields (empty list: the default numeric ones).
    void setSumFields(const QStringList& fields);
    QStringList sumFields() const;

    TGroupedListModel* groupedModel() const { return m_model; }
    QTreeView* groupedView() const { return m_tree; }
    TListFooter* footer() const { return m_footer; }
    QComboBox* groupFieldBox() const { return m_fieldBox; }
    // The totals of the whole list as last asked.
    ListTotals totals() const { return m_totals; }

signals:
    // A row of the grouped view was opened (double click, Enter); the
    // master stands on it.
    void recordChosen();

private:
    void refresh();
    void rememberOpenGroups();
    void reopenGroups();
    void refreshFieldBox();
    void placeFooter();
    void openRow(const QModelIndex& index);
    void showError(const QString& text) const;

    QWidget* m_form;
    TDDSet* m_master;
    TDDSetModel* m_listModel;
    QTableView* m_list;
    QWidget* m_box = nullptr;
    QComboBox* m_fieldBox = nullptr;
    QTreeView* m_tree = nullptr;
    TGroupedListModel* m_model = nullptr;
    TListFooter* m_footer = nullptr;
    QAction *m_aBox = nullptr, *m_aFooter = nullptr, *m_aGroupFooter = nullptr;
    QString m_groupField;
    QStringList m_sumFields;
    ListTotals m_totals;
    QSet<QString> m_openGroups;
    bool m_wasChanging = false;
    bool m_filling = false;
};
