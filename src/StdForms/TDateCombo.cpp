#include "TDateCombo.h"

#include <QCalendarWidget>
#include <QShowEvent>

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
}
