#pragma once

#include "DBControls.h"

#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QFrame>
#include <QLabel>
#include <QSpinBox>

// The data-aware editors the runtime designer offers beyond the form
// engine's own (TDBEdit, TDBMemo, TDBCheckBox, TDBComboBox,
// TDBLookupComboBox, TDBRadioGroup). Each shows one field of the current
// record and writes the user's change into it at once.

// A date; an empty field shows blank.
class TDBDateEdit : public QDateEdit, public TDataFieldBinding
{
    Q_OBJECT
    Q_PROPERTY(TDataSource* dataSource READ dataSource WRITE setDataSource)
    Q_PROPERTY(QString dataField READ dataField WRITE setDataField)

public:
    explicit TDBDateEdit(QWidget* parent = nullptr);

private:
    void showField();
    void onChanged(const QDate& date);

    bool m_showing = false;
};

// A whole number.
class TDBSpinEdit : public QSpinBox, public TDataFieldBinding
{
    Q_OBJECT
    Q_PROPERTY(TDataSource* dataSource READ dataSource WRITE setDataSource)
    Q_PROPERTY(QString dataField READ dataField WRITE setDataField)

public:
    explicit TDBSpinEdit(QWidget* parent = nullptr);

private:
    void showField();
    void onChanged(int value);

    bool m_showing = false;
};

// An amount with two decimals.
class TDBCurrencyEdit : public QDoubleSpinBox, public TDataFieldBinding
{
    Q_OBJECT
    Q_PROPERTY(TDataSource* dataSource READ dataSource WRITE setDataSource)
    Q_PROPERTY(QString dataField READ dataField WRITE setDataField)

public:
    explicit TDBCurrencyEdit(QWidget* parent = nullptr);

private:
    void showField();
    void onChanged(double value);

    bool m_showing = false;
};

// A text edit with an input mask (Qt's mask syntax).
class TDBMaskEdit : public TDBEdit
{
    Q_OBJECT
    Q_PROPERTY(QString editMask READ inputMask WRITE setInputMask)

public:
    explicit TDBMaskEdit(QWidget* parent = nullptr) : TDBEdit(parent) {}
};

// Shows the field's text, read only.
class TDBText : public QLabel, public TDataFieldBinding
{
    Q_OBJECT
    Q_PROPERTY(TDataSource* dataSource READ dataSource WRITE setDataSource)
    Q_PROPERTY(QString dataField READ dataField WRITE setDataField)

public:
    explicit TDBText(QWidget* parent = nullptr);

private:
    void showField();
};

// A drawn rectangle or ellipse.
class TShape : public QFrame
{
    Q_OBJECT
    Q_PROPERTY(bool ellipse READ ellipse WRITE setEllipse)
    Q_PROPERTY(QColor brushColor READ brushColor WRITE setBrushColor)

public:
    explicit TShape(QWidget* parent = nullptr);
    bool ellipse() const { return m_ellipse; }
    void setEllipse(bool on);
    QColor brushColor() const { return m_brush; }
    void setBrushColor(const QColor& c);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_ellipse = false;
    QColor m_brush = Qt::white;
};

// A picture from a file, scaled to the control.
class TImage : public QLabel
{
    Q_OBJECT
    Q_PROPERTY(QString pictureFile READ pictureFile WRITE setPictureFile)

public:
    explicit TImage(QWidget* parent = nullptr);
    QString pictureFile() const { return m_file; }
    void setPictureFile(const QString& file);

private:
    QString m_file;
};
