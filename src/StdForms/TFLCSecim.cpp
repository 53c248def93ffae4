/*
 * Builds the "Liste" check-list dialog and the code-list pickers that use it. PickCodesFromList
 * runs a query and adds one tickable item per row, ticking each item whose code the current
 * comma-framed text holds. It then runs the dialog modally and rebuilds the code text from the
 * ticked items, read back in list order, so the result keeps the query's row order. PickBranches
 * only supplies the branch query for the logged-in user.
 */
#include "TFLCSecim.h"

#include "LoginState.h"
#include "Rights.h"
#include "SqlHelpers.h"
#include "TDDSet.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

TFLCSecim::TFLCSecim(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FLCSecim"));
    setWindowTitle(QStringLiteral("Liste"));
    CLB = new QListWidget(this);
    CLB->setObjectName(QStringLiteral("CLB"));
    BtnOk = new QPushButton(QStringLiteral("&Tamam"), this);
    BtnOk->setObjectName(QStringLiteral("BtnOk"));
    // As the default button, Tamam is pressed by Enter anywhere in the dialog.
    BtnOk->setDefault(true);
    BtnCancel = new QPushButton(QStringLiteral("&Vazgeç"), this);
    BtnCancel->setObjectName(QStringLiteral("BtnCancel"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BtnOk);
    buttons->addWidget(BtnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(CLB);
    layout->addLayout(buttons);
    connect(BtnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
    resize(320, 360);
}

void TFLCSecim::addItem(const QString& text, bool checked)
{
    // The item is created with CLB as its list, so the list owns and deletes it.
    auto* item = new QListWidgetItem(text, CLB);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
}

QStringList TFLCSecim::checkedItems() const
{
    QStringList out;
    for (int i = 0; i < CLB->count(); ++i)
        if (CLB->item(i)->checkState() == Qt::Checked)
            out << CLB->item(i)->text();
    return out;
}

void TFLCSecim::setChecked(int row, bool checked)
{
    // QListWidget::item gives null for a row outside the list, so an out-of-range row is ignored.
    if (QListWidgetItem* item = CLB->item(row))
        item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
}

int TFLCSecim::count() const
{
    return CLB->count();
}

// Each ticked item's code, as CodeOfItem takes it from the text, is prefixed with a comma, and one
// closing comma is added. Ticked codes A and B give ",A,B,"; no ticks give an empty string.
QString PickCodesFromList(const QString& sql, const QString& currentCodes, QWidget* parent)
{
    QStringList items;
    bool rows = false;
    // When the query cannot be opened, the dialog shows no items, and accepting it gives an empty
    // string. The rows flag is not read here.
    if (auto ds = OpenSqlDataSet(sql, &rows)) {
        for (ds->first(); !ds->eof(); ds->next())
            items << (ds->fieldCount() > 0 ? ds->field(0)->asString() : QString());
    }
    TFLCSecim dialog(parent);
    for (const QString& text : items)
        dialog.addItem(text, CodeListHolds(currentCodes, CodeOfItem(text)));
    // Any close other than Tamam returns the passed text unchanged.
    if (dialog.exec() != QDialog::Accepted)
        return currentCodes;
    QString result;
    for (const QString& text : dialog.checkedItems())
        result += QLatin1Char(',') + CodeOfItem(text);
    if (!result.isEmpty())
        result += QLatin1Char(',');
    return result;
}

QString PickBranches(const QString& currentCodes, QWidget* parent)
{
    return PickCodesFromList(BranchPickStatement(Login().allowedBranches), currentCodes, parent);
}
