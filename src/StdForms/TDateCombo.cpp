#include "TDateCombo.h"

#include <QCalendarWidget>
#include <QKeyEvent>
#include <QLineEdit>
#include <QShowEvent>
#include <QSignalBlocker>

namespace {

// Opens on the selected date's month, or on today's while nothing is chosen
// (the empty date would open it in 1899).
class TodayCalendar : public QCalendarWidget
{
public:
    using QCalendarWidget::QCalendarWidget;

protected:
    void showEvent(QShowEvent* event) override
    {
        QCalendarWidget::showEvent(event);
        if (selectedDate() <= TDateCombo::emptyDate()) {
            const QDate today = QDate::currentDate();
            setCurrentPage(today.year(), today.month());
        }
    }
};

} // namespace

TDateCombo::TDateCombo(QWidget* parent) : QDateEdit(parent)
{
    setCalendarPopup(true);
    setCalendarWidget(new TodayCalendar(this));
    setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    setMinimumDate(emptyDate());
    setSpecialValueText(QStringLiteral(" "));
    setKeyboardTracking(false);
    setDate(emptyDate());
    // A typed date equal to the day the typing started from is a change
    // too, though the value did not move.
    connect(this, &QAbstractSpinBox::editingFinished, this, [this] {
        if (m_startedEmpty && !isEmpty())
            emit dateChanged(date());
        m_startedEmpty = false;
    });
}

void TDateCombo::keyPressEvent(QKeyEvent* event)
{
    // A full day or month moves on to the next part by itself: the dot
    // typed after it, as dates are written, must not skip another part.
    if (event->text() == QLatin1String(".")) {
        const QLineEdit* edit = lineEdit();
        const int at =
            int(edit->hasSelectedText() ? edit->selectionStart() : edit->cursorPosition());
        if (at > 0 && edit->text().at(at - 1) == QLatin1Char('.')) {
            event->accept();
            return;
        }
    }
    if (isEmpty() && !event->text().isEmpty() && event->text().at(0).isDigit()) {
        {
            // Not a choice yet: the date counts when the typing ends.
            const QSignalBlocker quiet(this);
            setDate(QDate::currentDate());
        }
        m_startedEmpty = true;
        setSelectedSection(QDateTimeEdit::DaySection);
    }
    QDateEdit::keyPressEvent(event);
}
