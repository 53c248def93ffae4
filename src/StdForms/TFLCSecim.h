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

// The check-list picker for comma-framed code lists (",A,B,"): runs `sql`
// (first column: item texts, "CODE name"), ticks the items whose code the
// current text holds, and gives the ticked codes framed by commas (empty
// when none is ticked). Cancel gives `currentCodes` unchanged.
QString PickCodesFromList(const QString& sql, const QString& currentCodes,
                          QWidget* parent = nullptr);
// The branch picker: the logged-in user's allowed branches when there are
// any, else every branch.
QString PickBranches(const QString& currentCodes, QWidget* parent = nullptr);
