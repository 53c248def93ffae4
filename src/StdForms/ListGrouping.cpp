/*
 * Adds grouping and totals to a list form's grid. ListAggregates builds COUNT/SUM statements over
 * the list's own SELECT, used as a derived table. TGroupedListModel shows one tree row per group
 * value and opens a group's rows as a dataset of their own only when the tree first fetches that
 * group. TListFooter lines up labels under the header's sections to show the list's totals.
 * TListGrouping wires these into the form with a group-field combo and three checkable actions,
 * and requeries when the master resets, ends an edit or loses a row.
 */
#include "ListGrouping.h"

#include "KjxError.h"
#include "Messages.h"
#include "TDDSet.h"
#include "TDDSetModel.h"
#include "TFSDM.h"
#include "TField.h"
#include "TOrvanixDB.h"
#include "TurkishOrder.h"
#include "UiServices.h"

#include <QAction>
#include <QBoxLayout>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QScrollBar>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QTableView>
#include <QToolBar>
#include <QTreeView>

namespace {

QString bracketed(const QString& name)
{
    // Field names go into the generated SQL in brackets, so names with spaces or reserved words
    // still work.
    return QLatin1Char('[') + name + QLatin1Char(']');
}

TOrvanixDB* connectionOf(const TDDSet* list)
{
    // The list's own connection is used, else the program's FSDM database, else none.
    return list->connection() ? list->connection() : (FSDM ? FSDM->DB : nullptr);
}

// An ORDER BY list over the list's rows (its statement as a derived table)
// with its text columns ordered the Turkish way: the columns of its table
// as the catalog knows them, else the text fields it read.
QString turkishOrder(const TDDSet* list, const QString& order)
{
    TOrvanixDB* db = connectionOf(list);
    // Without an open connection, the order is used as given, with no Turkish collation.
    if (!db || !db->database().isOpen())
        return order;
    const QString table = list->eTableName().trimmed();
    // Only a bare table name (no space, so no join or alias) is looked up in the catalog, with its
    // brackets removed for the lookup.
    const bool bare = !table.isEmpty() && !table.contains(QLatin1Char(' '));
    QStringList text;
    if (bare)
        text = db->tableInfo(QString(table).remove(QLatin1Char('[')).remove(QLatin1Char(']')))
                   .textColumns;
    if (text.isEmpty())
        for (const TField* f : list->fields())
            if (f->isString())
                text << f->name().toUpper();
    return TurkishOrderClause(db->engine(), text, order);
}

// The parameter through which openGroup binds a group's value.
const QString kGroupParam = QStringLiteral("KJXGRUP");

// Runs an aggregate statement on the list's connection; one ListTotals per
// row, the group's value (when `grouped`) in `values`.
QList<ListTotals> runTotals(const TDDSet* list, const QString& sql, int sums, bool grouped,
                            QVariantList* values)
{
    TOrvanixDB* db = connectionOf(list);
    if (!db)
        throw DataError(QStringLiteral("FSDM.DB bulunamadı"));
    // The result's columns come in the order TotalsSql writes them: the group value when grouped,
    // then the count, then one sum per field. Grouped with two sums, that is value 0, count 1 and
    // sums 2 and 3.
    QSqlQuery q(db->database());
    q.setForwardOnly(true);
    if (!db->exec(q, sql))
        throw DataError(q.lastError().text());
    QList<ListTotals> out;
    const int first = grouped ? 1 : 0;
    while (q.next()) {
        ListTotals t;
        // Values are appended in step with out, so values[i] belongs to totals[i].
        if (values)
            values->append(grouped ? q.value(0) : QVariant());
        t.count = q.value(first).toLongLong();
        for (int i = 0; i < sums; ++i)
            t.sums << q.value(first + 1 + i);
        out << t;
    }
    return out;
}

bool summable(const TField* f)
{
    return f->isNumeric() && !f->isBoolean();
}

QString totalText(const QVariant& v, const TField* f)
{
    // A NULL sum, such as that of a group without values, shows as an empty cell rather than "0".
    if (v.isNull() || !v.isValid())
        return QString();
    if (f && f->isInteger())
        return QString::number(v.toLongLong());
    // Integer fields are shown whole; others get two decimals, so 1234.5 reads "1234.50".
    return QString::number(v.toDouble(), 'f', 2);
}

} // namespace

// --- aggregates ------------------------------------------------------------------

QString ListAggregates::BaseSql(const TDDSet* list)
{
    const QString composed = list->composeSql();
    // The list's command text is used when set, else the composed statement. With a top count, the
    // ORDER BY is kept, since the order then decides which rows make up the list.
    QString sql = list->commandText().isEmpty() ? composed : list->commandText();
    if (sql == composed && list->eTop().trimmed().isEmpty() && !list->eOrder().isEmpty()) {
        // The composed order is the statement's last clause (the engine may
        // have given its text columns a collation).
        const int tail = int(sql.lastIndexOf(QStringLiteral(" ORDER BY ")));
        // lastIndexOf cuts at the last " ORDER BY " only, so an ORDER BY earlier in the statement
        // stays.
        if (tail >= 0)
            sql.truncate(tail);
    }
    return sql;
}

QString ListAggregates::TotalsSql(const QString& baseSql, const QStringList& sumFields,
                                  const QString& groupField, const QString& groupOrder)
{
    // With sum field TUTAR and group ODA this gives "SELECT [ODA], COUNT(*) AS KJXADET,
    // SUM([TUTAR]) AS KJXTOPLAM0 FROM (base) KJXLISTE GROUP BY [ODA] ORDER BY [ODA]".
    QString s = QStringLiteral("SELECT ");
    if (!groupField.isEmpty())
        s += bracketed(groupField) + QStringLiteral(", ");
    s += QStringLiteral("COUNT(*) AS KJXADET");
    for (int i = 0; i < sumFields.size(); ++i)
        s += QStringLiteral(", SUM(%1) AS KJXTOPLAM%2").arg(bracketed(sumFields[i])).arg(i);
    s += QStringLiteral(" FROM (") + baseSql + QStringLiteral(") KJXLISTE");
    if (!groupField.isEmpty())
        s += QStringLiteral(" GROUP BY ") + bracketed(groupField) + QStringLiteral(" ORDER BY ") +
             (groupOrder.isEmpty() ? bracketed(groupField) : groupOrder);
    return s;
}

QStringList ListAggregates::DefaultSumFields(const TDDSet* list)
{
    QStringList out;
    const QStringList keys = list->keyFields();
    for (const TField* f : list->fields()) {
        const QString upper = f->name().toUpper();
        // Numeric, non-boolean fields are summed, leaving out auto-increment fields, key fields
        // (matched against the upper-cased name) and any whose upper-cased name ends in "ID", such
        // as "ODAID".
        if (!summable(f) || f->isAutoIncrement() || keys.contains(upper) ||
            upper.endsWith(QLatin1String("ID")))
            continue;
        out << f->name();
    }
    return out;
}

// --- grouped model -----------------------------------------------------------------

TGroupedListModel::TGroupedListModel(TDDSet* master, TDDSetModel* listModel, QObject* parent)
    : QAbstractItemModel(parent), m_master(master), m_list(listModel)
{
}

TGroupedListModel::~TGroupedListModel() = default;

void TGroupedListModel::rebuild(const QString& groupField, const QStringList& sumFields)
{
    // The reset spans the whole requery, so views give up their indexes into the old groups. Group
    // rows are not opened here: each group's rows stay unopened until fetchMore.
    beginResetModel();
    m_groups.clear();
    m_groupField = groupField;
    m_sumFields = sumFields;
    try {
        // With no group field or an inactive master, the model keeps no groups.
        if (!groupField.isEmpty() && m_master->active()) {
            QVariantList values;
            const QList<ListTotals> totals = runTotals(
                m_master,
                ListAggregates::TotalsSql(ListAggregates::BaseSql(m_master), sumFields, groupField,
                                          turkishOrder(m_master, bracketed(groupField))),
                int(sumFields.size()), true, &values);
            for (int i = 0; i < totals.size(); ++i) {
                auto g = std::make_unique<Group>();
                g->value = values[i];
                g->totals = totals[i];
                m_groups.push_back(std::move(g));
            }
        }
    } catch (...) {
        // On a failed query the model is left empty and the reset is still ended before the error
        // goes on to the caller.
        m_groups.clear();
        endResetModel();
        throw;
    }
    endResetModel();
}

void TGroupedListModel::setGroupFooters(bool on)
{
    if (on == m_groupFooters)
        return;
    beginResetModel();
    m_groupFooters = on;
    endResetModel();
}

QVariant TGroupedListModel::groupValue(int group) const
{
    // A group number out of range gives a null value.
    return group >= 0 && group < groupCount() ? m_groups[size_t(group)]->value : QVariant();
}

ListTotals TGroupedListModel::groupTotals(int group) const
{
    return group >= 0 && group < groupCount() ? m_groups[size_t(group)]->totals : ListTotals();
}

TDDSet* TGroupedListModel::groupDataSet(int group) const
{
    return group >= 0 && group < groupCount() ? m_groups[size_t(group)]->rows.get() : nullptr;
}

// The group's rows: the list's own statement with one more condition, so
// that they are read on demand like the list's; under a top count the
// rows are those of the list's top rows (the list's statement as a derived
// table, at most the top count of rows).
std::unique_ptr<TDDSet> TGroupedListModel::openGroup(const QVariant& value) const
{
    auto ds = std::make_unique<TDDSet>();
    ds->setConnection(m_master->connection());
    const QString cond =
        bracketed(m_groupField) +
        (value.isNull() ? QStringLiteral(" IS NULL") : QStringLiteral(" = :") + kGroupParam);
    const bool composed =
        m_master->commandText().isEmpty() || m_master->commandText() == m_master->composeSql();
    // When the master's statement is composed and has no top count, its parts are copied, so the
    // group's dataset composes the same statement with the group condition added.
    if (composed && m_master->eTop().trimmed().isEmpty()) {
        ds->setETableName(m_master->eTableName());
        ds->setEColumns(m_master->eColumns());
        ds->setEFilter(m_master->eFilter());
        ds->setEFilterSube(m_master->eFilterSube());
        ds->setEOrder(m_master->eOrder());
        ds->setEDistinct(m_master->eDistinct());
        const auto options = m_master->eFilterOptions();
        // The copy's option to skip the user filter is cleared, because the group condition
        // travels in the user filter; the master's own user filter is kept only when that option
        // was off.
        ds->setEFilterOptions(options & ~TDDSet::TEFilterOptions(TDDSet::foNotUseUserFilter));
        const QString user = options.testFlag(TDDSet::foNotUseUserFilter)
                                 ? QString()
                                 : m_master->eFilterUser().trimmed();
        ds->setEFilterUser(
            user.isEmpty() ? cond : QLatin1Char('(') + user + QStringLiteral(") AND ") + cond);
    } else {
        // Otherwise the master's statement becomes a derived table: "SELECT * FROM (base) KJXLISTE
        // WHERE [ODA] = :KJXGRUP", with the master's order collated.
        QString sql = QStringLiteral("SELECT * FROM (") + ListAggregates::BaseSql(m_master) +
                      QStringLiteral(") KJXLISTE WHERE ") + cond;
        if (!m_master->eOrder().trimmed().isEmpty())
            sql += QStringLiteral(" ORDER BY ") + turkishOrder(m_master, m_master->eOrder());
        ds->setCommandText(sql);
    }
    if (!value.isNull())
        ds->setParamValue(kGroupParam, value);
    // Rows change through the master only.
    ds->setEAllowedUpdateKinds({});
    ds->open();
    return ds;
}

int TGroupedListModel::dataRows(const Group& g) const
{
    // A group not opened yet has no data rows.
    return g.rows ? g.rows->fetchedCount() : 0;
}

QModelIndex TGroupedListModel::index(int row, int column, const QModelIndex& parent) const
{
    // Index scheme: internal id 0 marks a group row, and a data row's id is its group's row + 1,
    // so the rows of group 0 carry id 1.
    if (row < 0 || column < 0 || column >= columnCount())
        return {};
    if (!parent.isValid())
        return row < groupCount() ? createIndex(row, column, quintptr(0)) : QModelIndex();
    // Only column 0 of a group row has children, and no row past its rowCount exists.
    if (parent.internalId() != 0 || parent.column() != 0 || row >= rowCount(parent))
        return {};
    return createIndex(row, column, quintptr(parent.row() + 1));
}

QModelIndex TGroupedListModel::parent(const QModelIndex& child) const
{
    if (!child.isValid() || child.internalId() == 0)
        return {};
    // The parent is found again from the child's id minus one.
    return createIndex(int(child.internalId()) - 1, 0, quintptr(0));
}

int TGroupedListModel::rowCount(const QModelIndex& parent) const
{
    if (!parent.isValid())
        return groupCount();
    if (parent.internalId() != 0 || parent.column() != 0 || parent.row() >= groupCount())
        return 0;
    // A group's child rows are the rows fetched so far plus one footer row while group footers are
    // on.
    return dataRows(*m_groups[size_t(parent.row())]) + (m_groupFooters ? 1 : 0);
}

int TGroupedListModel::columnCount(const QModelIndex&) const
{
    return m_list->columnCount();
}

bool TGroupedListModel::hasChildren(const QModelIndex& parent) const
{
    if (!parent.isValid())
        return groupCount() > 0;
    return parent.internalId() == 0 && parent.column() == 0;
}

QString TGroupedListModel::sumText(int column, const ListTotals& t) const
{
    const TField* f = m_list->fieldAt(column);
    // A column whose field is a sum field shows its sum; column 0 otherwise shows the count.
    const int i = f ? int(m_sumFields.indexOf(f->name())) : -1;
    if (i >= 0 && i < t.sums.size())
        return totalText(t.sums[i], f);
    if (column == 0)
        return QStringLiteral("Adet : ") + QString::number(t.count);
    return QString();
}

QVariant TGroupedListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    const bool groupRow = index.internalId() == 0;
    // A group row finds its group by its own row, a child by its id minus one.
    const Group& g = *m_groups[size_t(groupRow ? index.row() : int(index.internalId()) - 1)];
    if (groupRow) {
        if (role == KindRole)
            return GroupRow;
        if (role == Qt::FontRole) {
            QFont bold;
            bold.setBold(true);
            return bold;
        }
        if (role != Qt::DisplayRole || index.column() != 0)
            return {};
        const TField* f = m_master->findField(m_groupField);
        // A group row reads "label : value (count)". The value is converted to the field's type so
        // it reads like the list's cells, and NULL shows as "(Boş)".
        const QString value = g.value.isNull() ? QStringLiteral("(Boş)")
                              : f ? TField::textOf(TField::convert(g.value, f->type()), f->type())
                                  : g.value.toString();
        return (f ? f->displayLabel() : m_groupField) + QStringLiteral(" : ") + value +
               QStringLiteral(" (") + QString::number(g.totals.count) + QLatin1Char(')');
    }
    const TField* f = m_list->fieldAt(index.column());
    // The row just past the fetched rows is the group footer; it exists only while group footers
    // are on.
    if (index.row() >= dataRows(g)) {
        if (role == KindRole)
            return GroupFooterRow;
        if (role == Qt::DisplayRole)
            return sumText(index.column(), g.totals);
        if (role == Qt::FontRole) {
            QFont bold;
            bold.setBold(true);
            return bold;
        }
        if (role == Qt::TextAlignmentRole && f && f->isNumeric())
            return int(Qt::AlignRight | Qt::AlignVCenter);
        return {};
    }
    if (role == KindRole)
        return DataRow;
    // fieldIndexes maps view columns to fields of the group's own dataset; -1 where that dataset
    // lacks the column's field.
    const int fi = index.column() < g.fieldIndexes.size() ? g.fieldIndexes[index.column()] : -1;
    if (!f || fi < 0)
        return {};
    const QVariant v = g.rows->rowValue(index.row(), fi);
    switch (role) {
    case Qt::DisplayRole:
        // Booleans give no text and show through their check state.
        if (f->isBoolean())
            return QVariant();
        if (f->isBlob())
            return v.isNull() ? QString() : QStringLiteral("(BLOB)");
        return TField::textOf(v, f->type());
    case Qt::CheckStateRole:
        return f->isBoolean() ? QVariant(v.toBool() ? Qt::Checked : Qt::Unchecked) : QVariant();
    case Qt::EditRole:
    case TDDSetModel::ValueRole:
        return v;
    case Qt::TextAlignmentRole:
        return f->isNumeric() ? QVariant(int(Qt::AlignRight | Qt::AlignVCenter)) : QVariant();
    default:
        return {};
    }
}

QVariant TGroupedListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal)
        return {};
    return m_list->headerData(section, orientation, role);
}

bool TGroupedListModel::canFetchMore(const QModelIndex& parent) const
{
    if (!parent.isValid() || parent.internalId() != 0 || parent.row() >= groupCount())
        return false;
    const Group& g = *m_groups[size_t(parent.row())];
    // A group not opened yet can always fetch, and its first fetch is what opens it.
    return !g.rows || g.rows->canFetchMore();
}

void TGroupedListModel::fetchMore(const QModelIndex& parent)
{
    if (!canFetchMore(parent))
        return;
    const int gi = parent.row();
    Group& g = *m_groups[size_t(gi)];
    try {
        if (g.rows) {
            g.rows->fetchMore();
            return;
        }
        std::unique_ptr<TDDSet> ds = openGroup(g.value);
        g.fieldIndexes.clear();
        for (int c = 0; c < columnCount(); ++c) {
            const TField* mf = m_list->fieldAt(c);
            const TField* f = mf ? ds->findField(mf->name()) : nullptr;
            g.fieldIndexes << (f ? f->index() : -1);
        }
        // Fetches made later by the group's dataset are announced as inserted rows under the
        // group's row gi.
        connect(ds.get(), &TDDSet::rowsAboutToBeFetched, this,
                [this, gi](int first, int last) { beginInsertRows(index(gi, 0), first, last); });
        connect(ds.get(), &TDDSet::rowsFetched, this, [this](int, int) { endInsertRows(); });
        // The rows fetched while opening are announced by hand: rowCount grows only when g.rows is
        // set between the begin and the end of the insertion.
        const int n = ds->fetchedCount();
        if (n > 0)
            beginInsertRows(parent, 0, n - 1);
        g.rows = std::move(ds);
        if (n > 0)
            endInsertRows();
    } catch (const KjxError& e) {
        // Errors are shown in a box and not passed on out of the view's fetch.
        UiServices::instance().exceptionBox(e.text());
    }
}

// --- footer ------------------------------------------------------------------------

TListFooter::TListFooter(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("GridFooter"));
    QLabel probe;
    // The height is one label's height plus 6, enough for one line of text inside the sunken
    // frame.
    setFixedHeight(probe.sizeHint().height() + 6);
}

void TListFooter::follow(QHeaderView* header, int leftOffset)
{
    // The earlier header's connections are dropped, so only one header places the cells.
    if (m_header)
        disconnect(m_header, nullptr, this, nullptr);
    m_header = header;
    m_offset = leftOffset;
    connect(header, &QHeaderView::sectionResized, this, &TListFooter::place);
    connect(header, &QHeaderView::sectionMoved, this, &TListFooter::place);
    connect(header, &QHeaderView::geometriesChanged, this, &TListFooter::place);
    place();
}

void TListFooter::clear()
{
    for (QLabel* l : m_cells)
        l->clear();
}

void TListFooter::setTotals(TDDSetModel* model, const QStringList& sumFields,
                            const ListTotals& totals)
{
    // The cells follow the model's column count; extra cells are deleted.
    while (m_cells.size() > model->columnCount())
        delete m_cells.takeLast();
    while (m_cells.size() < model->columnCount()) {
        auto* l = new QLabel(this);
        l->setFrameShape(QFrame::Panel);
        l->setFrameShadow(QFrame::Sunken);
        l->show();
        m_cells << l;
    }
    for (int c = 0; c < m_cells.size(); ++c) {
        const TField* f = model->fieldAt(c);
        const int i = f ? int(sumFields.indexOf(f->name())) : -1;
        QLabel* l = m_cells[c];
        l->setObjectName(QStringLiteral("Footer_") + (f ? f->name() : QString()));
        l->setAlignment(f && f->isNumeric() ? Qt::AlignRight | Qt::AlignVCenter
                                            : Qt::AlignLeft | Qt::AlignVCenter);
        // The same rule as the group footers: a sum under a sum field, else the count in column 0.
        if (i >= 0 && i < totals.sums.size())
            l->setText(totalText(totals.sums[i], f));
        else if (c == 0)
            l->setText(QStringLiteral("Adet : ") + QString::number(totals.count));
        else
            l->clear();
    }
    place();
}

QString TListFooter::cellText(int column) const
{
    return column >= 0 && column < m_cells.size() ? m_cells[column]->text() : QString();
}

void TListFooter::place()
{
    if (!m_header)
        return;
    for (int c = 0; c < m_cells.size(); ++c) {
        // Each cell takes its section's viewport position, which follows horizontal scrolling,
        // shifted by the offset for the frame and the table's vertical header.
        m_cells[c]->setGeometry(m_offset + m_header->sectionViewportPosition(c), 0,
                                m_header->sectionSize(c), height());
        m_cells[c]->setVisible(!m_header->isSectionHidden(c));
    }
}

// --- the form's grouping -------------------------------------------------------------

TListGrouping::TListGrouping(QWidget* form, TDDSet* master, TDDSetModel* listModel,
                             QTableView* list, QBoxLayout* pageLayout, QToolBar* bar)
    : QObject(form), m_form(form), m_master(master), m_listModel(listModel), m_list(list)
{
    m_box = new QWidget(form);
    m_box->setObjectName(QStringLiteral("GroupByBox"));
    auto* bl = new QHBoxLayout(m_box);
    bl->setContentsMargins(4, 2, 4, 2);
    bl->addWidget(new QLabel(QStringLiteral("Gruplama Alanı"), m_box));
    m_fieldBox = new QComboBox(m_box);
    m_fieldBox->setObjectName(QStringLiteral("GroupByField"));
    m_fieldBox->setMinimumContentsLength(16);
    bl->addWidget(m_fieldBox);
    bl->addStretch();
    m_box->hide();
    // Above the filter row when there is one, else above the grid.
    QWidget* above = list->parentWidget()->findChild<QWidget*>(QStringLiteral("FilterRow"),
                                                               Qt::FindDirectChildrenOnly);
    // The box goes before the filter row or the grid; std::max puts it at the top when neither is
    // in the layout.
    const int at =
        pageLayout->indexOf(above) >= 0 ? pageLayout->indexOf(above) : pageLayout->indexOf(list);
    pageLayout->insertWidget(std::max(at, 0), m_box);

    m_model = new TGroupedListModel(master, listModel, this);
    m_tree = new QTreeView(form);
    m_tree->setObjectName(QStringLiteral("DBGGrouped"));
    m_tree->setModel(m_model);
    m_tree->setUniformRowHeights(true);
    m_tree->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tree->setAllColumnsShowFocus(true);
    m_tree->hide();
    // The tree sits right after the grid with stretch 1; the footer goes after the tree, so it
    // stays below whichever of the two shows.
    pageLayout->insertWidget(pageLayout->indexOf(list) + 1, m_tree, 1);

    m_footer = new TListFooter(form);
    m_footer->hide();
    pageLayout->insertWidget(pageLayout->indexOf(m_tree) + 1, m_footer);
    // Scrolling either view sideways places the footer's cells again.
    for (QAbstractItemView* v :
         {static_cast<QAbstractItemView*>(list), static_cast<QAbstractItemView*>(m_tree)})
        connect(v->horizontalScrollBar(), &QScrollBar::valueChanged, m_footer, &TListFooter::place);

    auto toggle = [&](const char* name, const QString& caption, bool on,
                      void (TListGrouping::*set)(bool)) {
        auto* a = new QAction(caption, form);
        a->setObjectName(QString::fromLatin1(name));
        a->setCheckable(true);
        // The checked state is set before the toggled connection, so creating the action does not
        // call its setter.
        a->setChecked(on);
        connect(a, &QAction::toggled, this, [this, set](bool checked) { (this->*set)(checked); });
        form->addAction(a);
        if (bar)
            bar->addAction(a);
        return a;
    };
    m_aBox = toggle("AGruplama", QStringLiteral("Gruplama"), false,
                    &TListGrouping::setGroupByBoxVisible);
    m_aFooter =
        toggle("AAltBilgi", QStringLiteral("Alt Bilgi"), false, &TListGrouping::setFooterVisible);
    m_aGroupFooter = toggle("AGrupAltBilgi", QStringLiteral("Grup Alt Bilgi"), true,
                            &TListGrouping::setGroupFootersVisible);

    connect(m_fieldBox, &QComboBox::currentIndexChanged, this, [this](int i) {
        // m_filling stops the combo's own filling from changing the grouping.
        if (!m_filling)
            setGroupField(m_fieldBox->itemData(i).toString());
    });
    connect(m_tree, &QAbstractItemView::activated, this, &TListGrouping::openRow);
    // A reset may bring other fields, so the combo is filled again before the requery.
    connect(master, &TDDSet::rowsReset, this, [this] {
        refreshFieldBox();
        refresh();
    });
    // A post or a cancel ends a change; a delete removes a row in browse
    // state. Either way the totals are asked again.
    connect(master, &TDDSet::stateChanged, this, [this] {
        const auto st = m_master->state();
        const bool changing = st == TDDSet::State::Edit || st == TDDSet::State::Insert;
        // Only the step from Edit or Insert to another state requeries; m_wasChanging holds the
        // state seen last.
        if (m_wasChanging && !changing)
            refresh();
        m_wasChanging = changing;
    });
    connect(master, &TDDSet::rowRemoved, this, [this] {
        // A removal while editing is left to the end of that edit.
        if (m_master->state() == TDDSet::State::Browse)
            refresh();
    });
}

TListGrouping::~TListGrouping() = default;

void TListGrouping::showError(const QString& text) const
{
    ShowError(text);
}

void TListGrouping::setSumFields(const QStringList& fields)
{
    m_sumFields = fields;
    refresh();
}

QStringList TListGrouping::sumFields() const
{
    // While the master is closed, the stored names are given as they are.
    if (!m_master->active())
        return m_sumFields;
    if (m_sumFields.isEmpty())
        return ListAggregates::DefaultSumFields(m_master);
    QStringList out;
    // Names not found or not summable are dropped, and the rest take the field's own spelling.
    for (const QString& name : m_sumFields)
        if (const TField* f = m_master->findField(name); f && summable(f))
            out << f->name();
    return out;
}

void TListGrouping::refreshFieldBox()
{
    if (!m_master->active())
        return;
    m_filling = true;
    m_fieldBox->clear();
    // The first, empty item stands for no grouping.
    m_fieldBox->addItem(QString(), QString());
    for (int c = 0; c < m_listModel->columnCount(); ++c)
        if (const TField* f = m_listModel->fieldAt(c); f && !f->isBlob() && !f->isMemo())
            m_fieldBox->addItem(f->displayLabel(), f->name());
    // findData gives -1 for an unknown field, and std::max turns it into the empty item.
    m_fieldBox->setCurrentIndex(std::max(0, m_fieldBox->findData(m_groupField)));
    m_filling = false;
}

void TListGrouping::setGroupField(const QString& fieldName)
{
    // A name that is no field of the master means no grouping.
    const TField* f = fieldName.isEmpty() ? nullptr : m_master->findField(fieldName);
    m_groupField = f ? f->name() : QString();
    // The combo is filled first, so findData has items to find.
    if (m_fieldBox->count() == 0 && m_master->active())
        refreshFieldBox();
    m_filling = true;
    m_fieldBox->setCurrentIndex(std::max(0, m_fieldBox->findData(m_groupField)));
    m_filling = false;
    const bool grouped = !m_groupField.isEmpty();
    // The grid and the tree swap, so only one of them shows.
    m_list->setVisible(!grouped);
    m_tree->setVisible(grouped);
    refresh();
}

void TListGrouping::setGroupByBoxVisible(bool on)
{
    // The action's toggle comes back here.
    if (m_aBox->isChecked() != on) {
        m_aBox->setChecked(on);
        return;
    }
    m_box->setVisible(on);
    // Closing the box gives up the grouping and shows the grouped column.
    if (!on && !m_groupField.isEmpty())
        setGroupField(QString());
}

bool TListGrouping::groupByBoxVisible() const
{
    return m_aBox->isChecked();
}

void TListGrouping::setFooterVisible(bool on)
{
    // The action's toggle comes back here.
    if (m_aFooter->isChecked() != on) {
        m_aFooter->setChecked(on);
        return;
    }
    m_footer->setVisible(on);
    refresh();
}

bool TListGrouping::footerVisible() const
{
    return m_aFooter->isChecked();
}

void TListGrouping::setGroupFootersVisible(bool on)
{
    // The action's toggle comes back here.
    if (m_aGroupFooter->isChecked() != on) {
        m_aGroupFooter->setChecked(on);
        return;
    }
    // The model's reset collapses the tree, so the groups open before it are opened again after
    // it.
    rememberOpenGroups();
    m_model->setGroupFooters(on);
    reopenGroups();
}

bool TListGrouping::groupFootersVisible() const
{
    return m_aGroupFooter->isChecked();
}

void TListGrouping::placeFooter()
{
    const bool grouped = !m_groupField.isEmpty();
    QHeaderView* h = grouped ? m_tree->header() : m_list->horizontalHeader();
    int offset = grouped ? m_tree->frameWidth() : m_list->frameWidth();
    // The table's row header sits left of its first column, so its width is added to the offset.
    if (!grouped && m_list->verticalHeader()->isVisible())
        offset += m_list->verticalHeader()->width();
    m_footer->follow(h, offset);
}

// Asks the database for what is shown: the totals when the footer shows,
// the groups when grouped. Nothing is asked while neither shows.
namespace {

QString groupKey(const QVariant& v)
{
    // NULL gets a fixed key of its own, so an open NULL group is told apart from a group whose
    // value reads as empty text.
    return v.isNull() ? QStringLiteral("\x01") : v.toString();
}

} // namespace

void TListGrouping::rememberOpenGroups()
{
    // With no groups, the list remembered earlier is kept, so groups open before an empty requery
    // open again later.
    if (m_model->groupCount() == 0)
        return;
    m_openGroups.clear();
    for (int g = 0; g < m_model->groupCount(); ++g)
        if (m_tree->isExpanded(m_model->index(g, 0)))
            m_openGroups << groupKey(m_model->groupValue(g));
}

void TListGrouping::reopenGroups()
{
    for (int g = 0; g < m_model->groupCount(); ++g) {
        // Group rows span all columns, so their text is not cut to the first column's width.
        m_tree->setFirstColumnSpanned(g, {}, true);
        if (m_openGroups.contains(groupKey(m_model->groupValue(g))))
            m_tree->expand(m_model->index(g, 0));
    }
}

// Asks the database for what is shown: the totals when the footer shows,
// the groups when grouped. Nothing is asked while neither shows.
void TListGrouping::refresh()
{
    const bool grouped = !m_groupField.isEmpty();
    // Groups that were open stay open after a requery.
    rememberOpenGroups();
    // With the master closed, the totals, the footer and the groups are all cleared.
    if (!m_master->active()) {
        m_totals = ListTotals();
        m_footer->clear();
        m_model->rebuild(QString(), {});
        return;
    }
    if (!footerVisible() && !grouped) {
        // With neither the footer nor the grouping shown, the groups and their datasets are
        // dropped and nothing is queried.
        if (m_model->groupCount() > 0)
            m_model->rebuild(QString(), {});
        m_openGroups.clear();
        return;
    }
    const QStringList sums = sumFields();
    try {
        if (footerVisible()) {
            const QList<ListTotals> t = runTotals(
                m_master, ListAggregates::TotalsSql(ListAggregates::BaseSql(m_master), sums),
                int(sums.size()), false, nullptr);
            // value(0) gives empty totals when the statement returned no row.
            m_totals = t.value(0);
            m_footer->setTotals(m_listModel, sums, m_totals);
        }
        // Without a group field this leaves the model empty, as when only the footer shows.
        m_model->rebuild(m_groupField, sums);
        const int groupColumn = m_listModel->columnOf(m_groupField);
        QHeaderView* from = m_list->horizontalHeader();
        for (int c = 0; c < m_listModel->columnCount(); ++c) {
            // The grouped column is hidden in the tree, since each group row names it; widths are
            // taken from the grid's header.
            m_tree->setColumnHidden(c, c == groupColumn);
            m_tree->header()->resizeSection(c, from->sectionSize(c));
        }
        reopenGroups();
    } catch (const KjxError& e) {
        showError(e.text());
    }
    // The footer is placed even after an error, so it follows the view now shown.
    placeFooter();
}

void TListGrouping::openRow(const QModelIndex& index)
{
    // Group rows and footer rows open nothing.
    if (m_model->data(index, TGroupedListModel::KindRole).toInt() != TGroupedListModel::DataRow)
        return;
    TDDSet* rows = m_model->groupDataSet(index.parent().row());
    if (!rows || m_master->fieldCount() == 0)
        return;
    const QStringList keys = m_master->keyFields();
    // The master is searched by its single key field, else by its first field; recordChosen is
    // emitted only when locate finds the row.
    const QString key = keys.size() == 1 ? keys.first() : m_master->field(0)->name();
    const TField* f = rows->findField(key);
    if (!f)
        return;
    try {
        if (m_master->locate(key, rows->rowValue(index.row(), f->index())))
            emit recordChosen();
    } catch (const KjxError& e) {
        showError(e.text());
    }
}
