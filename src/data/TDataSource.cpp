/*
 * Relays a dataset's changes to data-aware controls: TDataSource re-emits the dataset's signals
 * and raises linkChanged when its dataset or enabled flag changes. TFieldDataLink turns each
 * source signal into fieldChanged, filtering value changes by field name. It looks its field up by
 * name on every call instead of keeping a pointer. A control's edits go through edit and setValue,
 * which raise m_writing so that the notifications they cause do not repaint the control
 * mid-change.
 */
#include "TDataSource.h"

#include "TDDSet.h"
#include "TField.h"

TDataSource::TDataSource(QObject* parent) : QObject(parent) {}

TDataSource::TDataSource(TDDSet* dataSet, QObject* parent) : QObject(parent)
{
    setDataSet(dataSet);
}

TDDSet* TDataSource::dataSet() const
{
    return m_dataSet;
}

void TDataSource::setDataSet(TDDSet* ds)
{
    if (m_dataSet == ds)
        return;
    // Drops every connection from the old dataset, lambdas included.
    if (m_dataSet)
        disconnect(m_dataSet, nullptr, this, nullptr);
    m_dataSet = ds;
    if (ds) {
        connect(ds, &TDDSet::dataChanged, this, &TDataSource::dataChanged);
        connect(ds, &TDDSet::stateChanged, this, &TDataSource::stateChanged);
        connect(ds, &TDDSet::scrolled, this, &TDataSource::scrolled);
        // A reset of the rows counts as every field changing, so a null field is passed.
        connect(ds, &TDDSet::rowsReset, this, [this] { emit dataChanged(nullptr); });
        connect(ds, &QObject::destroyed, this, [this] { emit linkChanged(); });
    }
    // Emitted even for a null dataset, so bound controls clear themselves.
    emit linkChanged();
}

void TDataSource::setEnabled(bool on)
{
    if (m_enabled == on)
        return;
    m_enabled = on;
    emit linkChanged();
}

TFieldDataLink::TFieldDataLink(QObject* parent) : QObject(parent) {}

void TFieldDataLink::setDataSource(TDataSource* source)
{
    if (m_source == source)
        return;
    if (m_source)
        disconnect(m_source, nullptr, this, nullptr);
    m_source = source;
    if (source) {
        connect(source, &TDataSource::dataChanged, this, &TFieldDataLink::onDataChanged);
        // State and link changes pass null, which onDataChanged takes as any field, so every bound
        // control repaints.
        connect(source, &TDataSource::stateChanged, this, [this] { onDataChanged(nullptr); });
        connect(source, &TDataSource::linkChanged, this, [this] { onDataChanged(nullptr); });
        connect(source, &QObject::destroyed, this, &TFieldDataLink::fieldChanged);
    }
    emit fieldChanged();
}

void TFieldDataLink::setFieldName(const QString& name)
{
    if (m_fieldName == name)
        return;
    m_fieldName = name;
    emit fieldChanged();
}

TField* TFieldDataLink::field() const
{
    // Returns null for no source, a disabled source, an empty name, or a missing or inactive
    // dataset; otherwise findField resolves the name each time.
    if (!m_source || !m_source->enabled() || m_fieldName.isEmpty())
        return nullptr;
    TDDSet* ds = m_source->dataSet();
    if (!ds || !ds->active())
        return nullptr;
    return ds->findField(m_fieldName);
}

QVariant TFieldDataLink::value() const
{
    TField* f = field();
    return f ? f->value() : QVariant();
}

QString TFieldDataLink::text() const
{
    TField* f = field();
    return f ? f->asString() : QString();
}

bool TFieldDataLink::canModify() const
{
    TField* f = field();
    if (!f)
        return false;
    // A non-null field means field() has already found both the source and its dataset.
    TDDSet* ds = m_source->dataSet();
    if (!ds->fieldWritable(f))
        return false;
    if (ds->state() == TDDSet::State::Edit || ds->state() == TDDSet::State::Insert)
        return true;
    if (!m_source->autoEdit())
        return false;
    // An empty dataset needs insert permission, because edit() on it inserts, as the comment in
    // setValue says.
    return ds->permits(ds->isEmpty() ? TDDSet::ukInsert : TDDSet::ukModify);
}

bool TFieldDataLink::edit()
{
    TField* f = field();
    if (!f || !f->dataSet()->fieldWritable(f))
        return false;
    TDDSet* ds = m_source->dataSet();
    if (ds->state() == TDDSet::State::Edit || ds->state() == TDDSet::State::Insert)
        return true;
    if (!m_source->autoEdit())
        return false;
    m_writing = true;
    bool ok = false;
    try {
        ok = ds->edit();
    } catch (...) {
        m_writing = false;
        throw;
    }
    m_writing = false;
    return ok;
}

bool TFieldDataLink::setValue(const QVariant& v)
{
    TField* f = field();
    if (!f || !f->dataSet()->fieldWritable(f))
        return false;
    TDDSet* ds = m_source->dataSet();
    m_writing = true;
    bool ok = true;
    try {
        // When the dataset is already editing or inserting, the value is written at once. When it
        // is browsing, it needs autoEdit and a successful edit().
        if (ds->state() != TDDSet::State::Edit && ds->state() != TDDSet::State::Insert)
            ok = m_source->autoEdit() && ds->edit();
        // edit() on an empty dataset inserts, which replaces the fields of
        // a dynamic dataset only when it reopens; the name still resolves.
        if (ok) {
            // The field is looked up again after edit(), which may have changed the dataset's
            // state.
            f = field();
            if (f)
                f->setValue(v);
            ok = f != nullptr;
        }
    } catch (...) {
        m_writing = false;
        throw;
    }
    m_writing = false;
    return ok;
}

void TFieldDataLink::onDataChanged(TField* f)
{
    // While the control's own change is written (edit state, then the
    // value) the screen already shows the new text; repainting from the
    // field in between would put the old value back under the user's
    // fingers.
    if (m_writing)
        return;
    // A null field, or a name equal regardless of case, makes the control repaint.
    if (!f || f->name().compare(m_fieldName, Qt::CaseInsensitive) == 0)
        emit fieldChanged();
}

void TFieldDataLink::rebind()
{
    emit fieldChanged();
}
