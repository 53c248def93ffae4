#include "TFLCSecim.h"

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
    if (QListWidgetItem* item = CLB->item(row))
        item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
}

int TFLCSecim::count() const
{
    return CLB->count();
}
