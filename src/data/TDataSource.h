#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>

class TDDSet;
class TField;

// Connects data-aware controls (and detail datasets) to a dataset. While
// `enabled` is off the controls show nothing and a detail dataset does not
// follow its master.
class TDataSource : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool enabled READ enabled WRITE setEnabled)
    Q_PROPERTY(bool autoEdit READ autoEdit WRITE setAutoEdit)

public:
    explicit TDataSource(QObject* parent = nullptr);
    explicit TDataSource(TDDSet* dataSet, QObject* parent = nullptr);

    TDDSet* dataSet() const;
    void setDataSet(TDDSet* ds);
    bool enabled() const { return m_enabled; }
    void setEnabled(bool on);
    // Typing in a control puts the dataset into edit state (default on).
    bool autoEdit() const { return m_autoEdit; }
    void setAutoEdit(bool on) { m_autoEdit = on; }

signals:
    // Something the controls show changed: the dataset opened, closed,
    // moved, changed state or a value changed. `field` is null when every
    // field may have changed.
    void dataChanged(TField* field);
    void stateChanged();
    void scrolled();
    // The dataset changed or `enabled` switched.
    void linkChanged();

private:
    QPointer<TDDSet> m_dataSet;
    bool m_enabled = true;
    bool m_autoEdit = true;
};

// What a data-aware control keeps: the source and field it is bound to.
// Widgets own one, forward the user's edits to setValue() and repaint from
// the fieldChanged signal. QtCore only, so the binding rules are tested
// without widgets.
class TFieldDataLink : public QObject
{
    Q_OBJECT

public:
    explicit TFieldDataLink(QObject* parent = nullptr);

    TDataSource* dataSource() const { return m_source; }
    void setDataSource(TDataSource* source);
    QString fieldName() const { return m_fieldName; }
    void setFieldName(const QString& name);

    // The bound field, or null (no source, disabled, closed, unknown name).
    TField* field() const;
    bool active() const { return field() != nullptr; }
    // The field's value (null when not active).
    QVariant value() const;
    QString text() const;
    // The control may be typed into: active, source enabled, dataset
    // editable (allowed kinds) and field not read-only.
    bool canModify() const;
    // The user started changing the control: puts the dataset in edit state
    // (when it browses and autoEdit is on). False when that was refused.
    bool edit();
    // The user changed the control: puts the dataset in edit state (when it
    // browses and autoEdit is on) and writes the field. False when the
    // change was refused (not editable, edit cancelled by the dataset); the
    // control should then show value() again.
    bool setValue(const QVariant& v);

signals:
    // The control should show value() again.
    void fieldChanged();

private:
    void rebind();
    void onDataChanged(TField* f);

    QPointer<TDataSource> m_source;
    QString m_fieldName;
    bool m_writing = false;
};
