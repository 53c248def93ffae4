#pragma once

#include <QDateEdit>

// A date combo that may be empty (the date 30.12.1899, shown blank), as the
// list's date bar needs: its calendar opens at today's month while it is
// empty, and a typed date counts once it is complete (Enter or leaving the
// field), not at every keystroke.
class TDateCombo : public QDateEdit
{
    Q_OBJECT

public:
    explicit TDateCombo(QWidget* parent = nullptr);

    static QDate emptyDate() { return QDate(1899, 12, 30); }
    bool isEmpty() const { return date() == emptyDate(); }

protected:
    // A digit typed into the empty combo starts a date: today's, with its
    // day selected, so that "05.12.2026" typed from there is taken.
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool m_startedEmpty = false;
};
