/*
 * Implements the field-choosing dialog: fields move between a source list and a chosen list with
 * the arrow buttons or a double-click, and the chosen list can be reordered. When a report source
 * is set, the first show reads the table's column names into the source list and the order combo.
 * "&Aktar" turns the choice into a SELECT line that replaces the first line of the caller's SQL
 * text. TFKolonD keeps the lists and buttons but neither reads fields nor writes SQL.
 */
#include "TFAlanSec.h"

#include "KjxError.h"
#include "TDDSet.h"
#include "TField.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

TFAlanSec::TFAlanSec(QWidget* parent) : TFormML(parent)
{
    setObjectName(QStringLiteral("FAlanSec"));
    setWindowTitle(QStringLiteral("Alan Seçimi"));
    // Column 0 holds the source list, 1 the move buttons, 2 the chosen list and 3 the order
    // buttons; row 2 carries the bottom bar across all four columns.
    auto* grid = new QGridLayout(this);
    auto* srcLabel = new QLabel(QStringLiteral("Alan Seçenekleri"), this);
    srcLabel->setObjectName(QStringLiteral("SrcLabel"));
    auto* dstLabel = new QLabel(QStringLiteral("Seçilenler"), this);
    dstLabel->setObjectName(QStringLiteral("DstLabel"));
    SrcList = new QListWidget(this);
    SrcList->setObjectName(QStringLiteral("SrcList"));
    DstList = new QListWidget(this);
    DstList->setObjectName(QStringLiteral("DstList"));
    for (QListWidget* l : {SrcList, DstList})
        l->setSelectionMode(QAbstractItemView::ExtendedSelection);
    auto button = [this](const char* name, const QString& caption) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(QString::fromLatin1(name));
        // Without auto-default, a focused arrow button does not become the dialog's default button
        // and take the Enter key.
        b->setAutoDefault(false);
        return b;
    };
    IncludeBtn = button("IncludeBtn", QStringLiteral(">"));
    IncAllBtn = button("IncAllBtn", QStringLiteral(">>"));
    ExcludeBtn = button("ExcludeBtn", QStringLiteral("<"));
    ExAllBtn = button("ExAllBtn", QStringLiteral("<<"));
    UpBtn = button("UpBtn", QStringLiteral("^"));
    DownBtn = button("DownBtn", QStringLiteral("v"));
    OkBtn = button("OkBtn", QStringLiteral("&Aktar"));
    BtnVazgec = button("BtnVazgec", QStringLiteral("&Vazgeç"));
    auto* moves = new QVBoxLayout;
    moves->addStretch();
    for (QPushButton* b : {IncludeBtn, IncAllBtn, ExcludeBtn, ExAllBtn})
        moves->addWidget(b);
    moves->addStretch();
    auto* order = new QVBoxLayout;
    auto* orderLabel = new QLabel(QStringLiteral("Sıralama"), this);
    orderLabel->setObjectName(QStringLiteral("SiralamaLabel"));
    order->addStretch();
    order->addWidget(orderLabel);
    order->addWidget(UpBtn);
    order->addWidget(DownBtn);
    order->addStretch();
    grid->addWidget(srcLabel, 0, 0);
    grid->addWidget(dstLabel, 0, 2);
    grid->addWidget(SrcList, 1, 0);
    grid->addLayout(moves, 1, 1);
    grid->addWidget(DstList, 1, 2);
    grid->addLayout(order, 1, 3);
    auto* bottom = new QHBoxLayout;
    auto* siraLabel = new QLabel(QStringLiteral("Sıra"), this);
    siraLabel->setObjectName(QStringLiteral("SiraLabel"));
    cbSiralama = new QComboBox(this);
    cbSiralama->setObjectName(QStringLiteral("cbSiralama"));
    Hepsi = new QCheckBox(QStringLiteral("Tüm Alanları Seç (*)"), this);
    Hepsi->setObjectName(QStringLiteral("Hepsi"));
    bottom->addWidget(siraLabel);
    bottom->addWidget(cbSiralama, 1);
    bottom->addWidget(Hepsi);
    bottom->addStretch();
    bottom->addWidget(OkBtn);
    bottom->addWidget(BtnVazgec);
    grid->addLayout(bottom, 2, 0, 1, 4);
    resize(520, 380);

    connect(IncludeBtn, &QPushButton::clicked, this, [this] { IncludeBtnClick(); });
    connect(ExcludeBtn, &QPushButton::clicked, this, [this] { ExcludeBtnClick(); });
    connect(IncAllBtn, &QPushButton::clicked, this, [this] { IncAllBtnClick(); });
    connect(ExAllBtn, &QPushButton::clicked, this, [this] { ExAllBtnClick(); });
    connect(UpBtn, &QPushButton::clicked, this, [this] { UpBtnClick(); });
    connect(DownBtn, &QPushButton::clicked, this, [this] { DownBtnClick(); });
    connect(SrcList, &QListWidget::itemDoubleClicked, this, [this] { IncludeBtnClick(); });
    connect(DstList, &QListWidget::itemDoubleClicked, this, [this] { ExcludeBtnClick(); });
    // SelectLine can raise KjxError, so the click goes through guarded, as the field reading at
    // first show does.
    connect(OkBtn, &QPushButton::clicked, this, [this] { guarded([this] { OkBtnClick(); }); });
    connect(BtnVazgec, &QPushButton::clicked, this, &QDialog::reject);
    updateButtons();
}

void TFAlanSec::setReportSource(TDDSet* query, const QString& tableName, QString* sqlText)
{
    m_query = query;
    m_table = tableName.trimmed();
    m_sqlText = sqlText;
    // Cleared so that the next show reads the new table's fields.
    m_read = false;
}

void TFAlanSec::setItems(const QStringList& source, const QStringList& chosen)
{
    SrcList->clear();
    DstList->clear();
    SrcList->addItems(source);
    DstList->addItems(chosen);
    updateButtons();
}

namespace {

QStringList itemsOf(const QListWidget* list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text();
    return out;
}

} // namespace

QStringList TFAlanSec::sourceItems() const
{
    return itemsOf(SrcList);
}

QStringList TFAlanSec::chosenItems() const
{
    return itemsOf(DstList);
}

void TFAlanSec::moveSelected(QListWidget* from, QListWidget* to)
{
    int first = -1;
    QList<int> rows;
    for (int i = 0; i < from->count(); ++i)
        if (from->item(i)->isSelected())
            rows << i;
    if (!rows.isEmpty())
        first = rows.first();
    // In their order to the end of the other list.
    QList<QListWidgetItem*> taken;
    // The indices were gathered in ascending order; taking them from the last keeps the earlier
    // indices valid, and prepending restores their order.
    for (int i = rows.size() - 1; i >= 0; --i)
        taken.prepend(from->takeItem(rows[i]));
    for (QListWidgetItem* item : taken) {
        item->setSelected(false);
        to->addItem(item);
    }
    from->clearSelection();
    // The selection stays where the first moved item was, clamped to the new end. Moving rows 3
    // and 4 of five leaves three items and selects row 2; with nothing selected, row 0 is chosen.
    if (from->count() > 0) {
        const int at = first < 0 ? 0 : qMin(first, from->count() - 1);
        from->setCurrentRow(at);
        from->item(at)->setSelected(true);
    }
    from->setFocus();
}

void TFAlanSec::moveAll(QListWidget* from, QListWidget* to)
{
    // Items keep their order at the end of the other list, and that list's selection is cleared.
    while (from->count() > 0)
        to->addItem(from->takeItem(0));
    to->clearSelection();
    if (from->count() > 0) {
        from->setCurrentRow(0);
        from->item(0)->setSelected(true);
    }
}

void TFAlanSec::IncludeBtnClick()
{
    moveSelected(SrcList, DstList);
    updateButtons();
}

void TFAlanSec::ExcludeBtnClick()
{
    moveSelected(DstList, SrcList);
    updateButtons();
}

void TFAlanSec::IncAllBtnClick()
{
    moveAll(SrcList, DstList);
    updateButtons();
}

void TFAlanSec::ExAllBtnClick()
{
    moveAll(DstList, SrcList);
    updateButtons();
}

void TFAlanSec::moveChosen(int step)
{
    const int row = DstList->currentRow();
    // Up and down act only when the current row is also selected, and do nothing at either end of
    // the list.
    if (row < 0 || !DstList->item(row)->isSelected())
        return;
    const int to = row + step;
    if (to < 0 || to >= DstList->count())
        return;
    QListWidgetItem* item = DstList->takeItem(row);
    DstList->insertItem(to, item);
    DstList->clearSelection();
    DstList->setCurrentRow(to);
    item->setSelected(true);
}

void TFAlanSec::UpBtnClick()
{
    moveChosen(-1);
}

void TFAlanSec::DownBtnClick()
{
    moveChosen(1);
}

void TFAlanSec::updateButtons()
{
    // Only the four move buttons depend on the lists' counts; Up and Down stay enabled.
    IncludeBtn->setEnabled(SrcList->count() > 0);
    IncAllBtn->setEnabled(SrcList->count() > 0);
    ExcludeBtn->setEnabled(DstList->count() > 0);
    ExAllBtn->setEnabled(DstList->count() > 0);
}

void TFAlanSec::showEvent(QShowEvent* event)
{
    TFormML::showEvent(event);
    if (!m_read) {
        // Set before reading, so a failed read is not tried again at the next show; only
        // setReportSource arms it again.
        m_read = true;
        guarded([this] { readSourceFields(); });
    }
}

void TFAlanSec::readSourceFields()
{
    if (!m_query || m_table.isEmpty())
        return;
    TDDSet* q = m_query;
    q->close();
    // With the filter 1=0, opening the query gives the table's columns without fetching any row.
    q->setEFilter(QStringLiteral("1=0"));
    q->setCommandText(QString());
    q->setETableName(m_table);
    // The table's name comes from the designer: the reading may only read.
    const bool onlyReads = q->onlyReads();
    // The dataset's own only-reads setting is restored on both the success path and the failure
    // path.
    q->setOnlyReads(true);
    QStringList names;
    try {
        q->open();
        for (TField* f : q->fields())
            names << f->name();
    } catch (...) {
        q->close();
        q->setOnlyReads(onlyReads);
        throw;
    }
    q->close();
    q->setOnlyReads(onlyReads);
    // The chosen list is emptied; the combo's first, empty entry means no ORDER BY.
    setItems(names, {});
    cbSiralama->clear();
    cbSiralama->addItem(QString());
    cbSiralama->addItems(names);
}

QString TFAlanSec::SelectLine(const QStringList& fields, bool all, const QString& table,
                              const QString& orderField)
{
    QString columns;
    if (all) {
        // With all set, the field list is ignored, even when it is empty.
        columns = QStringLiteral("*");
    } else {
        if (fields.isEmpty())
            throw KjxError(QStringLiteral("Lütfen En Az Bir Alan Seçiniz !"));
        for (const QString& f : fields)
            columns += f + QLatin1Char(',');
        // The trailing comma becomes a space: fields {A, B} on table T ordered by B give "SELECT
        // A,B  FROM T WHERE 1=1  ORDER BY B".
        columns[columns.size() - 1] = QLatin1Char(' ');
    }
    QString line = QStringLiteral("SELECT ") + columns + QStringLiteral(" FROM ") + table +
                   QStringLiteral(" WHERE 1=1 ");
    if (!orderField.trimmed().isEmpty())
        line += QStringLiteral(" ORDER BY ") + orderField.trimmed();
    return line;
}

void TFAlanSec::OkBtnClick()
{
    const QString line =
        SelectLine(chosenItems(), Hepsi->isChecked(), m_table, cbSiralama->currentText());
    // Without an SQL text, the dialog only accepts.
    if (m_sqlText) {
        // Only the first line is replaced: a text "SELECT * FROM X WHERE 1=1" followed by "AND
        // A=1" keeps its second line under the new SELECT.
        QStringList lines = m_sqlText->split(QLatin1Char('\n'));
        if (lines.isEmpty())
            lines << QString();
        lines[0] = line;
        *m_sqlText = lines.join(QLatin1Char('\n'));
    }
    accept();
}

TFKolonD::TFKolonD(QWidget* parent) : TFAlanSec(parent)
{
    setObjectName(QStringLiteral("FKolonD"));
    setWindowTitle(QStringLiteral("Kolon Dizayn"));
}

void TFKolonD::OkBtnClick()
{
    // No SQL is built or written; the caller reads chosenItems once the dialog is accepted.
    accept();
}
