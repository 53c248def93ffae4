#pragma once

#include <QDialog>
#include <QStringList>

class QListWidget;
class QPushButton;

// The check-list dialog ("Liste"): one tickable item per text, OK and
// Cancel. Used for comma-framed code lists (branches, users) and for the
// choice of output columns.
class TFLCSecim : public QDialog
{
    Q_OBJECT

public:
    explicit TFLCSecim(QWidget* parent = nullptr);

    void addItem(const QString& text, bool checked);
    // Texts of the ticked items, in list order.
    QStringList checkedItems() const;
    void setChecked(int row, bool checked);
    int count() const;

    QListWidget* CLB;
    QPushButton* BtnOk;
    QPushButton* BtnCancel;
};
