/*
 * Implements the extra data-aware editors and two unbound drawing controls. Each editor follows
 * its TFieldDataLink: fieldChanged triggers showField, which copies the field into the widget
 * while m_showing is set and derives read-only from canModify. The widget's own change signal
 * triggers onChanged, which writes back through edit() and setValue() inside guarded, and shows
 * the field again when the write is refused. TShape and TImage only hold their own properties and
 * repaint from them.
 */
#include "DesignControls.h"

#include "KjxError.h"
#include "TDDSet.h"
#include "TField.h"
#include "UiServices.h"

#include <QPainter>
#include <QPixmap>

namespace {

// A refused change is shown like any unhandled error; the control then
// shows the field again.
template <typename F> bool guarded(F&& write)
{
    // Only KjxError is caught here; any other exception passes on to the caller. The box shows the
    // error text, and false tells the caller to show the field again.
    try {
        return write();
    } catch (const KjxError& e) {
        UiServices::instance().exceptionBox(e.text());
        return false;
    }
}

// The day a blank date edit stands on (shown as a blank).
QDate blankDate()
{
    // Serves as the edit's minimum date; with special value text set, Qt shows that text instead
    // of a date when the value equals the minimum, so this day reads as blank.
    return QDate(1899, 12, 30);
}

} // namespace

// --- TDBDateEdit -------------------------------------------------------------

TDBDateEdit::TDBDateEdit(QWidget* parent) : QDateEdit(parent)
{
    setCalendarPopup(true);
    setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    setMinimumDate(blankDate());
    // A single space rather than an empty string, since an empty special value text switches the
    // feature off in Qt.
    setSpecialValueText(QStringLiteral(" "));
    connect(&m_link, &TFieldDataLink::fieldChanged, this, &TDBDateEdit::showField);
    // The constructor's own showField runs with m_showing set, so showing the initial value writes
    // nothing back.
    connect(this, &QDateEdit::dateChanged, this, &TDBDateEdit::onChanged);
    showField();
}

void TDBDateEdit::showField()
{
    TField* f = m_link.field();
    const QDate d = f && !f->isNull() ? f->asDateTime().date() : QDate();
    // setDate emits dateChanged; the flag keeps onChanged from writing the shown value back into
    // the field.
    m_showing = true;
    // A null field and an invalid date both show as the blank day.
    setDate(d.isValid() ? d : blankDate());
    m_showing = false;
    // Re-evaluated on every field change, so a source that becomes unmodifiable locks the editor.
    setReadOnly(!m_link.canModify());
}

void TDBDateEdit::onChanged(const QDate& date)
{
    if (m_showing || !m_link.active())
        return;
    // Picking the blank day clears the field; any other day is stored as that day at midnight.
    const QVariant v = date == blankDate() ? QVariant() : QVariant(QDateTime(date, QTime(0, 0)));
    // edit() runs first; when it returns false, setValue is not tried and the field is shown
    // again, undoing the user's change on screen.
    if (!guarded([&] { return m_link.edit() && m_link.setValue(v); }))
        showField();
}

// --- TDBSpinEdit -------------------------------------------------------------

TDBSpinEdit::TDBSpinEdit(QWidget* parent) : QSpinBox(parent)
{
    // A symmetric range that leaves out the lowest int value.
    setRange(-2147483647, 2147483647);
    connect(&m_link, &TFieldDataLink::fieldChanged, this, &TDBSpinEdit::showField);
    connect(this, &QSpinBox::valueChanged, this, &TDBSpinEdit::onChanged);
    showField();
}

void TDBSpinEdit::showField()
{
    TField* f = m_link.field();
    m_showing = true;
    // A null field shows as 0; the large-int value is cast to int for display.
    setValue(f && !f->isNull() ? int(f->asLargeInt()) : 0);
    m_showing = false;
    setReadOnly(!m_link.canModify());
}

void TDBSpinEdit::onChanged(int value)
{
    if (m_showing || !m_link.active())
        return;
    if (!guarded([&] { return m_link.edit() && m_link.setValue(value); }))
        showField();
}

// --- TDBCurrencyEdit ---------------------------------------------------------

TDBCurrencyEdit::TDBCurrencyEdit(QWidget* parent) : QDoubleSpinBox(parent)
{
    // Amounts get two decimals and group separators; the spin box clamps values beyond ±1e12.
    setRange(-1e12, 1e12);
    setDecimals(2);
    setGroupSeparatorShown(true);
    connect(&m_link, &TFieldDataLink::fieldChanged, this, &TDBCurrencyEdit::showField);
    connect(this, &QDoubleSpinBox::valueChanged, this, &TDBCurrencyEdit::onChanged);
    showField();
}

void TDBCurrencyEdit::showField()
{
    TField* f = m_link.field();
    m_showing = true;
    // A null amount shows as 0.00.
    setValue(f && !f->isNull() ? f->asFloat() : 0.0);
    m_showing = false;
    setReadOnly(!m_link.canModify());
}

void TDBCurrencyEdit::onChanged(double value)
{
    if (m_showing || !m_link.active())
        return;
    if (!guarded([&] { return m_link.edit() && m_link.setValue(value); }))
        showField();
}

// --- TDBText -------------------------------------------------------------------

TDBText::TDBText(QWidget* parent) : QLabel(parent)
{
    // Display only: there is no change handler, so nothing is written back.
    connect(&m_link, &TFieldDataLink::fieldChanged, this, &TDBText::showField);
    showField();
}

void TDBText::showField()
{
    setText(m_link.text());
}

// --- TShape --------------------------------------------------------------------

TShape::TShape(QWidget* parent) : QFrame(parent) {}

void TShape::setEllipse(bool on)
{
    m_ellipse = on;
    // The setters schedule a repaint so the new shape or colour shows.
    update();
}

void TShape::setBrushColor(const QColor& c)
{
    m_brush = c;
    update();
}

void TShape::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // The outline takes the palette's text colour and the fill takes the brush colour.
    p.setPen(palette().color(QPalette::WindowText));
    p.setBrush(m_brush);
    // A 100x50 control has rect() from (0,0) to (99,49); shrunk by one, its stroked outline ends
    // on column 99 and row 49, inside the widget.
    const QRect r = rect().adjusted(0, 0, -1, -1);
    if (m_ellipse)
        p.drawEllipse(r);
    else
        p.drawRect(r);
}

// --- TImage --------------------------------------------------------------------

TImage::TImage(QWidget* parent) : QLabel(parent)
{
    // The picture stretches to the control's size instead of keeping its own.
    setScaledContents(true);
    setFrameShape(QFrame::NoFrame);
}

void TImage::setPictureFile(const QString& file)
{
    m_file = file;
    // An empty name clears the picture, and a file that does not load also leaves none, while
    // pictureFile still reports the name.
    setPixmap(file.isEmpty() ? QPixmap() : QPixmap(file));
}
