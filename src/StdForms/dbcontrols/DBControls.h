#pragma once

#include "TDataSource.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QList>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRadioButton>
#include <QStringList>

// Data-aware editors. Each shows one field of the current record of a
// dataset reached through a TDataSource; what the user types puts the
// dataset in edit state and is written into the field at once, so a post
// (from a button, a grid or the form) stores it. A change the dataset
// refuses (update kind not allowed, read-only field) puts the field's value
// back on screen. An editor whose field the user may not change (no right
// to change the record, a key column, a read-only field) is read-only or
// disabled, so nothing is typed that could not be saved.

// The binding every editor has: which field of which data source it shows.
class TDataFieldBinding
{
public:
    TDataSource* dataSource() const { return m_link.dataSource(); }
    void setDataSource(TDataSource* s) { m_link.setDataSource(s); }
    QString dataField() const { return m_link.fieldName(); }
    void setDataField(const QString& name) { m_link.setFieldName(name); }
    TFieldDataLink& link() { return m_link; }

protected:
    TDataFieldBinding() = default;
    ~TDataFieldBinding() = default;

    TFieldDataLink m_link;
};

class TDBEdit : public QLineEdit, public TDataFieldBinding
{
    Q_OBJECT
    Q_PROPERTY(TDataSource* dataSource READ dataSource WRITE setDataSource)
    Q_PROPERTY(QString dataField READ dataField WRITE setDataField)

public:
    explicit TDBEdit(QWidget* parent = nullptr);

private:
    void showField();
    void onEdited(const QString& text);
    void onFinished();

    // Typed text that does not (yet) convert to the field's type.
    bool m_pending = false;
};

class TDBMemo : public QPlainTextEdit, public TDataFieldBinding
{
    Q_OBJECT
    Q_PROPERTY(TDataSource* dataSource READ dataSource WRITE setDataSource)
    Q_PROPERTY(QString dataField READ dataField WRITE setDataField)

public:
    explicit TDBMemo(QWidget* parent = nullptr);

private:
    void showField();
    void onChanged();

    bool m_showing = false;
};

// Checked when the field's text equals valueChecked (booleans: "True",
// numbers: non-zero). Writes a boolean, 1/0 or the value texts by the
// field's kind.
class TDBCheckBox : public QCheckBox, public TDataFieldBinding
{
    Q_OBJECT
    Q_PROPERTY(TDataSource* dataSource READ dataSource WRITE setDataSource)
    Q_PROPERTY(QString dataField READ dataField WRITE setDataField)
    Q_PROPERTY(QString valueChecked READ valueChecked WRITE setValueChecked)
    Q_PROPERTY(QString valueUnchecked READ valueUnchecked WRITE setValueUnchecked)

public:
    explicit TDBCheckBox(QWidget* parent = nullptr);
    QString valueChecked() const { return m_checked; }
    void setValueChecked(const QString& v);
    QString valueUnchecked() const { return m_unchecked; }
    void setValueUnchecked(const QString& v);

private:
    void showField();
    void onClicked(bool checked);

    QString m_checked = QStringLiteral("True");
    QString m_unchecked = QStringLiteral("False");
};

// Editable list of fixed texts.
class TDBComboBox : public QComboBox, public TDataFieldBinding
{
    Q_OBJECT
    Q_PROPERTY(TDataSource* dataSource READ dataSource WRITE setDataSource)
    Q_PROPERTY(QString dataField READ dataField WRITE setDataField)

public:
    explicit TDBComboBox(QWidget* parent = nullptr);

private:
    void showField();
    void onText(const QString& text);

    bool m_showing = false;
};

// Picks a key from another dataset: shows listField of the list dataset's
// rows, writes keyField of the chosen row into the bound field.
class TDBLookupComboBox : public QComboBox, public TDataFieldBinding
{
    Q_OBJECT
    Q_PROPERTY(TDataSource* dataSource READ dataSource WRITE setDataSource)
    Q_PROPERTY(QString dataField READ dataField WRITE setDataField)
    Q_PROPERTY(TDataSource* listSource READ listSource WRITE setListSource)
    Q_PROPERTY(QString keyField READ keyField WRITE setKeyField)
    Q_PROPERTY(QString listField READ listField WRITE setListField)

public:
    explicit TDBLookupComboBox(QWidget* parent = nullptr);
    TDataSource* listSource() const { return m_list; }
    void setListSource(TDataSource* s);
    QString keyField() const { return m_keyField; }
    void setKeyField(const QString& f);
    QString listField() const { return m_listField; }
    void setListField(const QString& f);
    // Reads the list dataset's rows again.
    void reloadList();

private:
    void showField();
    void onActivated(int index);

    QPointer<TDataSource> m_list;
    QString m_keyField, m_listField;
    bool m_showing = false;
};

// Radio buttons for `items`; the field gets the matching entry of `values`
// (the item texts themselves when `values` is empty).
class TDBRadioGroup : public QGroupBox, public TDataFieldBinding
{
    Q_OBJECT
    Q_PROPERTY(TDataSource* dataSource READ dataSource WRITE setDataSource)
    Q_PROPERTY(QString dataField READ dataField WRITE setDataField)
    Q_PROPERTY(QStringList items READ items WRITE setItems)
    Q_PROPERTY(QStringList values READ values WRITE setValues)

public:
    explicit TDBRadioGroup(QWidget* parent = nullptr);
    QStringList items() const { return m_items; }
    void setItems(const QStringList& items);
    QStringList values() const { return m_values; }
    void setValues(const QStringList& values);
    // The checked button's index, -1 when none.
    int itemIndex() const;
    QRadioButton* button(int i) const { return m_buttons.value(i); }

private:
    QString valueOf(int i) const;
    void showField();
    void onClicked(int i);

    QStringList m_items, m_values;
    QList<QRadioButton*> m_buttons;
};

// A picture kept in a blob field (BMP, PNG or JPEG; other programs of the
// family read BMP, so a pasted picture is stored as BMP). Delete clears the
// field; pasteFromClipboard() takes the clipboard's picture.
class TDBImage : public QLabel, public TDataFieldBinding
{
    Q_OBJECT
    Q_PROPERTY(TDataSource* dataSource READ dataSource WRITE setDataSource)
    Q_PROPERTY(QString dataField READ dataField WRITE setDataField)

public:
    explicit TDBImage(QWidget* parent = nullptr);
    // The picture shown (null when the field is empty or not a picture).
    QImage picture() const { return m_picture; }
    // Stores the clipboard's picture, starting an edit of a browsed record.
    // False, with the field untouched, when the clipboard holds no picture
    // or the record may not be changed.
    bool pasteFromClipboard();
    // Empties the field; false when the record may not be changed.
    bool clearPicture();
    // The BMP bytes a picture is stored as.
    static QByteArray ToBmp(const QImage& picture);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void showField();
    void showScaled();

    QImage m_picture;
};
