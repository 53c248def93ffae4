// The standard form's list page: the grid with its filter row and group
// tabs, the date bar's range, the composed list query, sorting, and the
// captions and the record counter above the list.

#include "TFStdDev.h"

#include "KjxError.h"
#include "ListGrouping.h"
#include "SqlHelpers.h"
#include "SqlLiterals.h"
#include "TDDSet.h"
#include "TDDSetModel.h"
#include "TDataSource.h"
#include "TDateCombo.h"
#include "TFSDM.h"
#include "TFilterRow.h"

#include <QAction>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

// Without an FSDM object there is no database to ask, so SQL is built for SQLite.
SqlEngine currentEngine()
{
    return FSDM ? FSDM->DB->engine() : SqlEngine::SQLite;
}

// The order of tests decides the kind when a field answers more than one, since boolean and date
// are checked before numeric; numeric fields then split into integer (Number) and non-integer
// (Float).
FilterValueKind kindOf(const TField* f)
{
    if (f->isBoolean())
        return FilterValueKind::Boolean;
    if (f->isDateTime())
        return FilterValueKind::Date;
    if (f->isNumeric())
        return f->isInteger() ? FilterValueKind::Number : FilterValueKind::Float;
    return FilterValueKind::Text;
}

// The combo's empty-date sentinel; a date bar end holding it means that end is unset.
QDate emptyDate()
{
    return TDateCombo::emptyDate();
}

} // namespace

// Builds the list page top to bottom: the hidden group tab bar, the filter row, the grid with
// stretch factor 1 so it takes the spare height, then the footer with the counter, the filter
// state and the apply button.
void TFStdDev::buildListPage(QToolBar* bar)
{
    // List page.
    TSG = new QWidget;
    TSG->setObjectName(QStringLiteral("TSG"));
    auto* gl = new QVBoxLayout(TSG);
    gl->setContentsMargins(0, 0, 0, 0);
    gl->setSpacing(0);
    TabG = new QTabBar(TSG);
    TabG->setObjectName(QStringLiteral("TabG"));
    // Stays hidden until setupGroupTabs finds at least one tab.
    TabG->hide();
    gl->addWidget(TabG);
    DBG = new QTableView(TSG);
    DBG->setObjectName(QStringLiteral("DBG"));
    DBG->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBG->setSelectionMode(QAbstractItemView::ExtendedSelection);
    DBG->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBG->horizontalHeader()->setSectionsClickable(true);
    DBG->horizontalHeader()->setSortIndicatorShown(true);
    // Section -1 shows no sort arrow until a column is sorted.
    DBG->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    DBG->verticalHeader()->setDefaultSectionSize(DBG->fontMetrics().height() + 6);
    m_filterRow = new TFilterRow(DBG, TSG);
    gl->addWidget(m_filterRow);
    gl->addWidget(DBG, 1);
    auto* GBAlt = new QWidget(TSG);
    GBAlt->setObjectName(QStringLiteral("GBAlt"));
    auto* al = new QHBoxLayout(GBAlt);
    al->setContentsMargins(4, 2, 4, 2);
    LCount = new QLabel(GBAlt);
    LCount->setObjectName(QStringLiteral("LCount"));
    LCount->setToolTip(QStringLiteral("Tüm Kayitlar Için % Yazip Filitreleyiniz..."));
    al->addWidget(LCount);
    al->addStretch();
    auto* filterState = new QLabel(QStringLiteral("Filter Boş"), GBAlt);
    filterState->setObjectName(QStringLiteral("LFiltre"));
    al->addWidget(filterState);
    auto* applyFilter = new QPushButton(QStringLiteral("Filtreyi Uygula"), GBAlt);
    applyFilter->setObjectName(QStringLiteral("BtnFiltreUygula"));
    connect(applyFilter, &QPushButton::clicked, this,
            [this] { trigger(QStringLiteral("AFilitre")); });
    al->addWidget(applyFilter);
    gl->addWidget(GBAlt);
    // What an empty list says in its place.
    auto* none = new QLabel(QStringLiteral("<Listelenecek Kayit Yok>"), DBG->viewport());
    none->setObjectName(QStringLiteral("LKayitYok"));
    none->setTextFormat(Qt::PlainText);
    none->move(8, 8);
    none->hide();
    m_listModel = new TDDSetModel(tDBG, this);
    DBG->setModel(m_listModel);
    // The grid and the model share one selection model, so selectedRows and the model see the same
    // selection.
    DBG->setSelectionModel(m_listModel->selectionModel());
    m_grouping = new TListGrouping(this, tDBG, m_listModel, DBG, gl, bar);
    connect(m_grouping, &TListGrouping::recordChosen, this,
            [this] { trigger(QStringLiteral("AYenile")); });
    // The typed filter row, shown always or never; what it holds stays in force.
    auto* AGFilitre = new QAction(QStringLiteral("Filitre Satırı"), this);
    AGFilitre->setObjectName(QStringLiteral("AGFilitre"));
    AGFilitre->setCheckable(true);
    AGFilitre->setChecked(true);
    connect(AGFilitre, &QAction::toggled, m_filterRow, &QWidget::setVisible);
    addAction(AGFilitre);
    bar->addAction(AGFilitre);
    connect(DBG->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int section) {
        TField* f = m_listModel->fieldAt(section);
        if (!f)
            return;
        // A second click on the same column turns the order round; with
        // Shift the column joins the order instead of replacing it.
        if (QGuiApplication::keyboardModifiers() & Qt::ShiftModifier) {
            guardedRun([&] { addSortColumn(f->name()); });
            return;
        }
        // A plain click sorts descending only when the current order is exactly this field
        // ascending: clicking NAME with order "NAME" gives "NAME DESC", clicking again gives
        // "NAME".
        const bool desc = tDBG->eOrder() == f->name();
        guardedRun([&] { sortByColumn(f->name(), desc); });
    });
    connect(DBG, &QAbstractItemView::doubleClicked, this,
            [this] { trigger(QStringLiteral("AYenile")); });
    // tabBarClicked reports -1 for a click outside any tab, which is ignored.
    connect(TabG, &QTabBar::tabBarClicked, this, [this](int i) {
        if (i >= 0)
            guardedRun([&] { selectGroupTab(TabG->tabText(i)); });
    });
}

// Does nothing unless a tab field is set; tabs come from the query's first column, or failing that
// from the text list, and none are shown if both give nothing.
void TFStdDev::setupGroupTabs()
{
    if (m_tabField.isEmpty())
        return;
    QStringList tabs;
    if (!m_tabSql.isEmpty()) {
        bool hasRows = false;
        // Stored in the registry, where any editor of it may write: it reads.
        std::unique_ptr<TDDSet> q = OpenReadOnlyDataSet(m_tabSql, &hasRows);
        if (q && hasRows) {
            int n = 1;
            // Query rows get numbered mnemonic captions: the rows "X" and "Y" become "&1 X" and
            // "&2 Y"; lines of the text list are used as written.
            for (q->first(); !q->eof(); q->next())
                tabs << QStringLiteral("&") + QString::number(n++) + QLatin1Char(' ') +
                            q->field(0)->asString();
        }
    }
    if (tabs.isEmpty() && !m_tabList.trimmed().isEmpty())
        for (const QString& line : m_tabList.split(QRegularExpression(QStringLiteral("\r?\n"))))
            if (!line.trimmed().isEmpty())
                tabs << line;
    if (tabs.isEmpty())
        return;
    // The all-rows tab always comes first, as index 0, and GroupTabClause turns it into no clause.
    tabs.prepend(QStringLiteral("&0 HEPSI"));
    for (const QString& t : tabs)
        TabG->addTab(t);
    if (m_tabWidth > 0)
        TabG->setStyleSheet(QStringLiteral("QTabBar::tab { width: %1px; }").arg(m_tabWidth));
    TabG->setFixedHeight(24);
    TabG->show();
}

// Turns a tab caption into an equality on the tab field: "&2 Ankara" on CITY gives CITY='Ankara'
// through QuoteSql, and "&3 5:: five" gives CITY=5 because "::" marks the value as unquoted and
// "5" parses as a number.
QString TFStdDev::GroupTabClause(const QString& caption, const QString& tabField, SqlEngine engine)
{
    QString text = caption;
    // Checked on the whole caption, before the number and the ": " description are cut off.
    const bool unquoted = text.contains(QLatin1String("::"));
    const int blank = text.indexOf(QLatin1Char(' '));
    // A caption without a blank has no number before its text.
    if (blank >= 0)
        text = text.mid(blank + 1);
    int cut = text.indexOf(QLatin1String(":: "));
    if (cut < 0)
        cut = text.indexOf(QLatin1String(": "));
    if (cut >= 0)
        text = text.left(cut);
    text = text.trimmed();
    if (text.startsWith(QLatin1String("HEPS"), Qt::CaseInsensitive) ||
        text.startsWith(QLatin1String("ALL"), Qt::CaseInsensitive))
        return {};
    // A TARIH tab whose text parses as a date compares against the engine's date literal; text
    // that doesn't parse is compared as a quoted string.
    if (tabField.compare(QLatin1String("TARIH"), Qt::CaseInsensitive) == 0) {
        const QDate d = ParseDateText(text);
        return tabField + QLatin1Char('=') +
               (d.isValid() ? SqlDateLiteral(engine, d) : QuoteSql(text));
    }
    if (unquoted) {
        // Only a number goes unquoted; any other text is a quoted literal.
        bool ok = false;
        text.toDouble(&ok);
        if (ok)
            return tabField + QLatin1Char('=') + text;
    }
    return tabField + QLatin1Char('=') + QuoteSql(text);
}

// The chosen tab's clause replaces the previous one and the list is requeried at once.
void TFStdDev::selectGroupTab(const QString& caption)
{
    m_tabClause = GroupTabClause(caption, m_tabField, currentEngine());
    ListeyiYenile();
}

// --- captions, counter, status ---------------------------------------------------

QString TFStdDev::ReplaceCaptionTokens(const QString& caption, TDDSet* dataSet)
{
    // Each ":NAME" token, running to the next blank, is replaced by that field's value; the blank
    // itself is kept. "Cari :KOD detay" with KOD "120" gives "Cari 120 detay". A token whose field
    // is not found, or any token while the set is closed, is dropped along with its name.
    QString out;
    int i = 0;
    while (i < caption.size()) {
        if (caption[i] != QLatin1Char(':')) {
            out += caption[i++];
            continue;
        }
        int end = caption.indexOf(QLatin1Char(' '), i);
        if (end < 0)
            end = caption.size();
        const QString name = caption.mid(i + 1, end - i - 1);
        TField* f =
            dataSet && dataSet->active() && !name.isEmpty() ? dataSet->findField(name) : nullptr;
        if (f)
            out += f->asString();
        i = end;
    }
    return out;
}

QString TFStdDev::StateText(TDDSet* ds)
{
    // Only Inactive, Edit and Insert have a text; every other state gives an empty string.
    switch (ds->state()) {
    case TDDSet::State::Inactive:
        return QStringLiteral("Aktif Değil");
    case TDDSet::State::Edit:
        return QStringLiteral("Düzelt");
    case TDDSet::State::Insert:
        return QStringLiteral("Yeni Kayıt");
    default:
        return {};
    }
}

QString TFStdDev::statusText() const
{
    return SBar->currentMessage();
}

QString TFStdDev::captionBarText() const
{
    return mnuFormCaption->text();
}

QString TFStdDev::recordCounterText() const
{
    return mnuRecInfo->text();
}

// Only the detail page's caption takes field values, from tDBG's current row; the record page and
// any other page use fixed text.
void TFStdDev::refreshCaption()
{
    const int page = PC->currentIndex();
    QWidget* w = PC->widget(page);
    if (w == TSR)
        mnuFormCaption->setText(m_recordCaption);
    else if (w == TSD)
        mnuFormCaption->setText(ReplaceCaptionTokens(m_detailCaption, tDBG));
    else
        mnuFormCaption->setText(m_listCaption);
}

void TFStdDev::RecordNoShow()
{
    // The empty-list notice shows only for an open, empty set that is not inserting, since a new
    // row in progress is content.
    if (auto* none = DBG->viewport()->findChild<QLabel*>(QStringLiteral("LKayitYok"))) {
        none->setVisible(tDBG->active() && tDBG->isEmpty() &&
                         tDBG->state() != TDDSet::State::Insert);
        none->adjustSize();
    }
    if (auto* state = findChild<QLabel*>(QStringLiteral("LFiltre")))
        state->setText(m_gridFilterSql.trimmed().isEmpty() ? QStringLiteral("Filter Boş")
                                                           : m_gridFilterSql.trimmed());
    if (!tDBG->active()) {
        mnuRecInfo->setText(QStringLiteral("0 / 0"));
        LCount->clear();
        return;
    }
    // The count of rows read so far; rows read on demand are counted as the
    // list reaches them, so a large table is never read whole for it.
    const int count = tDBG->fetchedCount();
    const QString more = tDBG->canFetchMore() ? QStringLiteral("+") : QString();
    const bool inserting = tDBG->state() == TDDSet::State::Insert;
    const QString n = QString::number(inserting ? count + 1 : tDBG->recNo());
    const QString total = QString::number(inserting ? count + 1 : count) + more;
    mnuRecInfo->setText(QStringLiteral("%1 / %2").arg(n, total));
    LCount->setText(total);
}

// --- list ------------------------------------------------------------------------

QString TFStdDev::composedDateClause() const
{
    const QDate a = SDTP1->date(), b = SDTP2->date();
    // With no date field, a hidden date bar or either end unset, the range adds nothing new and
    // whatever clause m_dateClause already holds is returned.
    if (!m_hasDateField || !PStdT->isVisibleTo(const_cast<TFStdDev*>(this)) || a == emptyDate() ||
        b == emptyDate())
        return m_dateClause;
    const SqlEngine engine = currentEngine();
    // The last day counts whole: its rows carry times of day, which a
    // bare date literal (midnight) would leave out.
    QString last = SqlDateLiteral(engine, b);
    // The literal's closing character is dropped and any midnight time removed before the
    // end-of-day time and a closing quote are put on.
    last.chop(1);
    last.remove(QStringLiteral(" 00:00:00"));
    last += QStringLiteral(" 23:59:59'");
    return QStringLiteral("(") + m_dateField + QStringLiteral(" BETWEEN ") +
           SqlDateLiteral(engine, a) + QStringLiteral(" AND ") + last + QStringLiteral(")");
}

// Requeries the list from the grid filter, the date range and the tab clause, joined with AND.
void TFStdDev::ListeyiYenile()
{
    // In open mode 0 a pending edit or insert is posted first; a failed post is rethrown with the
    // save-failed prefix and the list is left as it was.
    if (m_openMode == 0 && tDBG->active() &&
        (tDBG->state() == TDDSet::State::Edit || tDBG->state() == TDDSet::State::Insert)) {
        try {
            tDBG->post();
        } catch (const KjxError& e) {
            throw KjxError(QStringLiteral("Kayıt yapılamadı : ") + e.text());
        }
    }
    QString condition = m_gridFilterSql;
    m_dateClause = composedDateClause();
    condition = SqlAndConditions(SqlAndConditions(condition, m_dateClause), m_tabClause);
    // The row cap m_maxRows applies only to an unfiltered list; any condition lifts it.
    tDBG->setETop(condition.trimmed().isEmpty() ? m_maxRows : QString());
    const QString branches = branchCondition();
    // The set is reopened only when the condition or the branch filter changed, or it is closed;
    // otherwise the open result is kept. Callers that change the order close the set first to
    // force this reopen.
    if (condition != tDBG->eFilterUser() || branches != tDBG->eFilterSube() || !tDBG->active()) {
        tDBG->setEFilterUser(condition);
        tDBG->setEFilterSube(branches);
        tDBG->close();
        if (!tDBG->eNotClrCT())
            tDBG->setCommandText(QString());
        tDBG->open();
    }
    RecordNoShow();
}

// Only stores the text and mirrors it into the row's edit; nothing is queried until
// applyTypedFilter.
void TFStdDev::setTypedFilter(const QString& fieldName, const QString& text)
{
    m_typedFilter.insert(fieldName, text);
    if (QLineEdit* e = m_filterRow->editFor(fieldName))
        e->setText(text);
}

// Takes effect at the next applyTypedFilter.
void TFStdDev::setFilterJoin(FilterList::Join join)
{
    m_filterJoin = join;
}

// Builds one criterion per field whose typed text parses for its kind; fields with text that
// doesn't parse are left out, then the list is turned into SQL and requeried.
void TFStdDev::applyTypedFilter()
{
    FilterList list;
    list.join = m_filterJoin;
    for (TField* f : tDBG->fields()) {
        FilterCriterion c;
        if (!ParseTypedCriterion(f->name(), kindOf(f), m_typedFilter.value(f->name()), &c))
            continue;
        // Lookup fields carry their key and lookup-table details so the SQL builder gets the
        // lookup's table and keys instead of the displayed column.
        if (f->isLookup()) {
            c.keyFields = f->keyFields();
            c.lookupTable = f->lookupTable();
            c.lookupKeyFields = f->lookupKeyFields();
            c.lookupResultField = f->lookupResultField();
        }
        list.items.append({c, nullptr});
    }
    m_gridFilterSql = GridFilterToSql(list, currentEngine());
    ListeyiYenile();
}

// An invalid date becomes the empty sentinel, which composedDateClause reads as an unset end; the
// list is not requeried here.
void TFStdDev::setDateRange(const QDate& first, const QDate& last)
{
    SDTP1->setDate(first.isValid() ? first : emptyDate());
    SDTP2->setDate(last.isValid() ? last : emptyDate());
}

void TFStdDev::sortByColumn(const QString& fieldName, bool descending)
{
    TField* f = tDBG->findField(fieldName);
    // Calculated and lookup fields are skipped, leaving the current order and the sort arrow as
    // they were.
    if (!f || f->isCalculated() || f->isLookup())
        return;
    const QString order = fieldName + (descending ? QStringLiteral(" DESC") : QString());
    // Closed before the order changes so that ListeyiYenile sees a closed set and reopens it with
    // the new order.
    tDBG->close();
    tDBG->setEOrder(order);
    ListeyiYenile();
    const int col = m_listModel->columnOf(fieldName);
    DBG->horizontalHeader()->setSortIndicator(col, descending ? Qt::DescendingOrder
                                                              : Qt::AscendingOrder);
}

// With order "A, B DESC", Shift-clicking B gives "A, B" and Shift-clicking C gives "A, B DESC, C";
// names are matched case-insensitively on the text before the first blank.
void TFStdDev::addSortColumn(const QString& fieldName)
{
    TField* f = tDBG->findField(fieldName);
    if (!f || f->isCalculated() || f->isLookup())
        return;
    QStringList order;
    bool found = false;
    for (const QString& part : tDBG->eOrder().split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QString item = part.trimmed();
        const QString name = item.section(QLatin1Char(' '), 0, 0);
        if (name.compare(fieldName, Qt::CaseInsensitive) != 0) {
            order << item;
            continue;
        }
        found = true;
        // Clicked again: the column's direction turns round.
        order << (item.endsWith(QLatin1String(" DESC"), Qt::CaseInsensitive)
                      ? fieldName
                      : fieldName + QStringLiteral(" DESC"));
    }
    if (!found)
        order << fieldName;
    tDBG->close();
    tDBG->setEOrder(order.join(QStringLiteral(", ")));
    ListeyiYenile();
}

// Rows come back in ascending order, whatever order they were selected in.
QList<int> TFStdDev::selectedRows() const
{
    QList<int> rows;
    for (const QModelIndex& i : DBG->selectionModel()->selectedRows())
        rows << i.row();
    std::sort(rows.begin(), rows.end());
    return rows;
}
