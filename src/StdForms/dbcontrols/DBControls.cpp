/*
 * Data-aware Qt controls, each holding a TFieldDataLink m_link. The link's fieldChanged signal
 * calls showField, which copies the field into the control, and the control's own edit or click
 * signal writes back through m_link.setValue inside guarded. When a write fails, the control calls
 * showField again so it shows the field's actual value. Flags such as m_showing keep the change
 * signals that showField itself fires from writing back. Whether input is accepted follows
 * m_link.canModify, through setReadOnly for edits and memos and through ignored mouse input for
 * the other controls.
 */
#include "DBControls.h"

#include "KjxError.h"
#include "TDDSet.h"
#include "TField.h"
#include "UiServices.h"

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QPixmap>
#include <QVBoxLayout>

namespace {

// Runs a write of the user's change; an error (a refused value) is shown
// like any unhandled error and the control shows the field again.
template <typename F> bool guarded(F&& write)
{
    try {
        // A false result from the write counts as failure just like a caught KjxError; other
        // exceptions are not caught here and reach the caller.
        return write();
    } catch (const KjxError& e) {
        UiServices::instance().exceptionBox(e.text());
        return false;
    }
}

// Check boxes, combo boxes and radio groups have no read-only mode: one
// bound to a field the user may not change takes no clicks (a key that
// changes it anyway is refused and undone). Its enabled state stays the
// form's to set.
void takeInputOnlyWhenModifiable(QWidget* w, const TFieldDataLink& link)
{
    // Mouse input is blocked only on an active link that cannot modify; an inactive link leaves
    // the control clickable.
    w->setAttribute(Qt::WA_TransparentForMouseEvents, link.active() && !link.canModify());
}

} // namespace

// --- TDBEdit ---------------------------------------------------------------

TDBEdit::TDBEdit(QWidget* parent) : QLineEdit(parent)
{
    connect(&m_link, &TFieldDataLink::fieldChanged, this, &TDBEdit::showField);
    connect(this, &QLineEdit::textEdited, this, &TDBEdit::onEdited);
    connect(this, &QLineEdit::editingFinished, this, &TDBEdit::onFinished);
    // The link's current state is put on screen at once, before any field is bound.
    showField();
}

void TDBEdit::showField()
{
    // A refresh from the field drops any pending unconverted text.
    m_pending = false;
    TField* f = m_link.field();
    // A string field of size 20 limits typing to 20 characters; any other field gets 32767,
    // QLineEdit's default.
    if (f && f->size() > 0 && f->isString())
        setMaxLength(f->size());
    else
        setMaxLength(32767);
    const QString t = m_link.text();
    // The text is replaced only when it differs, so an unchanged refresh does not reset the
    // cursor.
    if (t != text())
        setText(t);
    setReadOnly(!m_link.canModify());
}

void TDBEdit::onEdited(const QString& text)
{
    TField* f = m_link.field();
    if (!f)
        return;
    // Each keystroke first puts the dataset into edit through the link; if that is refused, the
    // control reverts to the field.
    if (!guarded([&] { return m_link.edit(); })) {
        showField();
        return;
    }
    // Text that does not convert yet ("-", "12.") stays on screen until
    // the user leaves the control.
    bool ok = true;
    // Only convertibility is tested; the text itself is what gets written. For a numeric field
    // "12." fails here, sets m_pending and waits for onFinished.
    TField::convert(text, f->type(), &ok);
    m_pending = !ok;
    if (ok && !guarded([&] { return m_link.setValue(text); }))
        showField();
}

void TDBEdit::onFinished()
{
    // Also text put in by the program (setText) is the user's entry once
    // the control is left, as with the family's data-aware edits.
    if (!m_link.field() || (!m_pending && text() == m_link.text()))
        return;
    // Reached only when the text is pending or differs from the field; the write on leaving lets
    // the link accept or refuse it, and a refusal restores the field's text.
    m_pending = false;
    if (!guarded([&] { return m_link.setValue(text()); }))
        showField();
}

// --- TDBMemo ---------------------------------------------------------------

TDBMemo::TDBMemo(QWidget* parent) : QPlainTextEdit(parent)
{
    connect(&m_link, &TFieldDataLink::fieldChanged, this, &TDBMemo::showField);
    connect(this, &QPlainTextEdit::textChanged, this, &TDBMemo::onChanged);
    showField();
}

void TDBMemo::showField()
{
    const QString t = m_link.text();
    // m_showing makes onChanged ignore the textChanged signal that setPlainText emits.
    m_showing = true;
    if (t != toPlainText())
        setPlainText(t);
    m_showing = false;
    setReadOnly(!m_link.canModify());
}

void TDBMemo::onChanged()
{
    if (m_showing || !m_link.active())
        return;
    // Each change writes the whole text at once; there is no pending state as in TDBEdit.
    if (!guarded([&] { return m_link.setValue(toPlainText()); }))
        showField();
}

// --- TDBCheckBox -----------------------------------------------------------

TDBCheckBox::TDBCheckBox(QWidget* parent) : QCheckBox(parent)
{
    connect(&m_link, &TFieldDataLink::fieldChanged, this, &TDBCheckBox::showField);
    connect(this, &QCheckBox::clicked, this, &TDBCheckBox::onClicked);
    showField();
}

void TDBCheckBox::setValueChecked(const QString& v)
{
    m_checked = v;
    showField();
}

void TDBCheckBox::setValueUnchecked(const QString& v)
{
    m_unchecked = v;
    showField();
}

void TDBCheckBox::showField()
{
    TField* f = m_link.field();
    bool on = false;
    // A null or unbound field shows unchecked. Boolean and numeric fields convert directly; other
    // fields are compared with m_checked ignoring case, so a field holding "e" with m_checked "E"
    // shows checked.
    if (f && !f->isNull()) {
        if (f->isBoolean() || f->isNumeric())
            on = f->asBoolean();
        else
            on = f->asString().compare(m_checked, Qt::CaseInsensitive) == 0;
    }
    setChecked(on);
    takeInputOnlyWhenModifiable(this, m_link);
}

void TDBCheckBox::onClicked(bool checked)
{
    TField* f = m_link.field();
    if (!f)
        return;
    // The written value follows the field type: true or false, 1 or 0, or the m_checked or
    // m_unchecked text.
    QVariant v;
    if (f->isBoolean())
        v = checked;
    else if (f->isNumeric())
        v = checked ? 1 : 0;
    else
        v = checked ? m_checked : m_unchecked;
    if (!guarded([&] { return m_link.setValue(v); }))
        showField();
}

// --- TDBComboBox -----------------------------------------------------------

TDBComboBox::TDBComboBox(QWidget* parent) : QComboBox(parent)
{
    // The combo is editable, so values missing from the items can still be shown and typed.
    setEditable(true);
    connect(&m_link, &TFieldDataLink::fieldChanged, this, &TDBComboBox::showField);
    connect(this, &QComboBox::currentTextChanged, this, &TDBComboBox::onText);
    showField();
}

void TDBComboBox::showField()
{
    const QString t = m_link.text();
    m_showing = true;
    if (t != currentText()) {
        // A text found among the items selects that item; otherwise it is put in the edit part.
        const int i = findText(t);
        if (i >= 0)
            setCurrentIndex(i);
        else
            setEditText(t);
    }
    m_showing = false;
    takeInputOnlyWhenModifiable(this, m_link);
}

void TDBComboBox::onText(const QString& text)
{
    // Changes made by showField, changes on an inactive link and texts already equal to the field
    // are not written.
    if (m_showing || !m_link.active() || text == m_link.text())
        return;
    if (!guarded([&] { return m_link.setValue(text); }))
        showField();
}

// --- TDBLookupComboBox -----------------------------------------------------

TDBLookupComboBox::TDBLookupComboBox(QWidget* parent) : QComboBox(parent)
{
    connect(&m_link, &TFieldDataLink::fieldChanged, this, &TDBLookupComboBox::showField);
    // Only activated is connected, not the index change, so the selections that showField and
    // reloadList make do not write back.
    connect(this, &QComboBox::activated, this, &TDBLookupComboBox::onActivated);
}

void TDBLookupComboBox::setListSource(TDataSource* s)
{
    // Signals from the previous source to this control are dropped before the new source is
    // connected.
    if (m_list)
        disconnect(m_list, nullptr, this, nullptr);
    m_list = s;
    if (s) {
        // The list changes when its dataset re-opens or a row is posted.
        connect(s, &TDataSource::linkChanged, this, &TDBLookupComboBox::reloadList);
        if (TDDSet* ds = s->dataSet()) {
            connect(ds, &TDDSet::rowsReset, this, &TDBLookupComboBox::reloadList);
            connect(ds, &TDDSet::rowChanged, this, &TDBLookupComboBox::reloadList);
            connect(ds, &TDDSet::rowRemoved, this, &TDBLookupComboBox::reloadList);
        }
    }
    // The list is reloaded at once so it matches the new source.
    reloadList();
}

void TDBLookupComboBox::setKeyField(const QString& f)
{
    // The list stays empty until both the key field and the list field name fields of the open
    // list dataset.
    m_keyField = f;
    reloadList();
}

void TDBLookupComboBox::setListField(const QString& f)
{
    m_listField = f;
    reloadList();
}

void TDBLookupComboBox::reloadList()
{
    m_showing = true;
    clear();
    // A missing or disabled source, a closed dataset or an unknown field name leaves the list
    // empty.
    TDDSet* ds = m_list && m_list->enabled() ? m_list->dataSet() : nullptr;
    TField* key = ds && ds->active() ? ds->findField(m_keyField) : nullptr;
    TField* shown = ds && ds->active() ? ds->findField(m_listField) : nullptr;
    // Each item shows the list field's text and carries the key value as its item data.
    if (key && shown) {
        // Read row by row without moving the list dataset.
        for (int r = 0; r < ds->recordCount(); ++r)
            addItem(TField::textOf(ds->rowValue(r, shown->index()), shown->type()),
                    ds->rowValue(r, key->index()));
    }
    m_showing = false;
    // The item is selected again after refilling, because clear() dropped the selection.
    showField();
}

void TDBLookupComboBox::showField()
{
    m_showing = true;
    const QVariant v = m_link.value();
    int found = -1;
    // Items are matched by comparing the texts of their key data and the field value, not the
    // variants themselves; a null value, or one matching no key, gives index -1 and shows nothing.
    if (!v.isNull())
        for (int i = 0; i < count() && found < 0; ++i)
            if (TField::textOf(itemData(i), QMetaType::UnknownType) ==
                TField::textOf(v, QMetaType::UnknownType))
                found = i;
    setCurrentIndex(found);
    m_showing = false;
    takeInputOnlyWhenModifiable(this, m_link);
}

void TDBLookupComboBox::onActivated(int index)
{
    if (m_showing || index < 0)
        return;
    if (!guarded([&] { return m_link.setValue(itemData(index)); }))
        showField();
}

// --- TDBRadioGroup ---------------------------------------------------------

TDBRadioGroup::TDBRadioGroup(QWidget* parent) : QGroupBox(parent)
{
    new QVBoxLayout(this);
    connect(&m_link, &TFieldDataLink::fieldChanged, this, &TDBRadioGroup::showField);
}

void TDBRadioGroup::setItems(const QStringList& items)
{
    // The old buttons are deleted and rebuilt, while m_values is kept.
    qDeleteAll(m_buttons);
    m_buttons.clear();
    m_items = items;
    for (int i = 0; i < items.size(); ++i) {
        auto* b = new QRadioButton(items[i], this);
        // Exclusivity is kept by showField(), so that no button may be
        // checked when the value matches none.
        b->setAutoExclusive(false);
        layout()->addWidget(b);
        // The index i is captured, so each button reports its own position.
        connect(b, &QRadioButton::clicked, this, [this, i] { onClicked(i); });
        m_buttons << b;
    }
    showField();
}

void TDBRadioGroup::setValues(const QStringList& values)
{
    m_values = values;
    showField();
}

QString TDBRadioGroup::valueOf(int i) const
{
    // A position beyond m_values falls back to the item caption; with items A,B and values X, the
    // written values are X and B.
    if (i < m_values.size())
        return m_values[i];
    return m_items.value(i);
}

int TDBRadioGroup::itemIndex() const
{
    for (int i = 0; i < m_buttons.size(); ++i)
        if (m_buttons[i]->isChecked())
            return i;
    return -1;
}

void TDBRadioGroup::showField()
{
    const QString t = m_link.text();
    // With a null value or an inactive link, every button is unchecked.
    const bool active = m_link.active() && !m_link.value().isNull();
    // Buttons whose value equals the field's text are checked and all others are cleared, which
    // keeps the group exclusive.
    for (int i = 0; i < m_buttons.size(); ++i)
        m_buttons[i]->setChecked(active && valueOf(i) == t);
    takeInputOnlyWhenModifiable(this, m_link);
}

void TDBRadioGroup::onClicked(int i)
{
    guarded([&] { return m_link.setValue(valueOf(i)); });
    // showField runs even after a successful write, bringing the check marks back in line with the
    // stored value.
    showField();
}

// --- TDBImage ----------------------------------------------------------------

TDBImage::TDBImage(QWidget* parent) : QLabel(parent)
{
    setAlignment(Qt::AlignCenter);
    // StrongFocus lets the label take keyboard focus, so Delete reaches keyPressEvent.
    setFocusPolicy(Qt::StrongFocus);
    setFrameShape(QFrame::StyledPanel);
    setMinimumSize(16, 16);
    connect(&m_link, &TFieldDataLink::fieldChanged, this, &TDBImage::showField);
    showField();
}

QByteArray TDBImage::ToBmp(const QImage& picture)
{
    // Plain 24-bit rows: what every reader of BMP files understands.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // Converting to RGB888 drops any alpha channel and gives 24-bit rows before BMP encoding.
    picture.convertToFormat(QImage::Format_RGB888).save(&buffer, "BMP");
    return bytes;
}

bool TDBImage::pasteFromClipboard()
{
    const QImage image = QGuiApplication::clipboard()->image();
    // Fails when the clipboard holds no image or the link is inactive.
    if (image.isNull() || !m_link.active())
        return false;
    const QByteArray bmp = ToBmp(image);
    // An empty result means encoding failed, and nothing is written.
    if (bmp.isEmpty())
        return false;
    if (!guarded([&] { return m_link.setValue(bmp); })) {
        showField();
        return false;
    }
    return true;
}

bool TDBImage::clearPicture()
{
    // Clearing a picture that is already empty writes nothing and reports success on an active
    // link and failure on an inactive one.
    if (!m_link.active() || m_link.value().isNull())
        return m_link.active();
    if (!guarded([&] { return m_link.setValue(QVariant()); })) {
        showField();
        return false;
    }
    return true;
}

void TDBImage::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Delete) {
        clearPicture();
        // Delete is consumed even when nothing was cleared.
        event->accept();
        return;
    }
    QLabel::keyPressEvent(event);
}

void TDBImage::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    showScaled();
}

void TDBImage::showField()
{
    const QVariant v = m_link.value();
    // The field's bytes are decoded in any format QImage can read; data it cannot decode gives a
    // null image, shown as empty.
    m_picture = v.isNull() ? QImage() : QImage::fromData(v.toByteArray());
    showScaled();
}

void TDBImage::showScaled()
{
    if (m_picture.isNull()) {
        setPixmap(QPixmap());
        return;
    }
    const QSize room = contentsRect().size();
    // Only pictures larger than the room are scaled down, keeping the aspect ratio, so 800x600 in
    // a 400x400 room becomes 400x300; smaller ones keep their own size.
    const QImage shown = m_picture.width() > room.width() || m_picture.height() > room.height()
                             ? m_picture.scaled(room, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                             : m_picture;
    setPixmap(QPixmap::fromImage(shown));
}
