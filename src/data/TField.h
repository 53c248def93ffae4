#pragma once

#include <QDateTime>
#include <QHash>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <QVariant>

class TDDSet;

// One column of a TDDSet. The field holds no value of its own: it reads and
// writes the dataset's current row, so it stays valid while the dataset
// moves. Fields are owned by their dataset; dynamic fields live from open to
// close, persistent fields (declared by a form) as long as the dataset.
class TField : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString fieldName READ name)
    Q_PROPERTY(QString displayLabel READ displayLabel WRITE setDisplayLabel)
    Q_PROPERTY(bool required READ required WRITE setRequired)
    Q_PROPERTY(bool visible READ visible WRITE setVisible)
    Q_PROPERTY(bool readOnly READ readOnly WRITE setReadOnly)
    Q_PROPERTY(int size READ size)
    Q_PROPERTY(QVariant value READ value WRITE setValue)
    Q_PROPERTY(QString asString READ asString WRITE setAsString)

public:
    TField(TDDSet* dataSet, const QString& name, QMetaType::Type type, int size = 0);

    TDDSet* dataSet() const { return m_dataSet; }
    QString name() const { return m_name; }
    QString fieldName() const { return m_name; }
    // Position in the dataset's field list.
    int index() const { return m_index; }

    QMetaType::Type type() const { return m_type; }
    // Declared width of text fields (0 when unknown or not text).
    int size() const { return m_size; }

    QString displayLabel() const { return m_label.isEmpty() ? m_name : m_label; }
    void setDisplayLabel(const QString& label) { m_label = label; }
    bool required() const { return m_required; }
    void setRequired(bool on) { m_required = on; }
    bool visible() const { return m_visible; }
    void setVisible(bool on) { m_visible = on; }
    bool readOnly() const { return m_readOnly; }
    void setReadOnly(bool on) { m_readOnly = on; }
    // Filled by the database (identity / auto-increment column).
    bool isAutoIncrement() const { return m_autoIncrement; }
    // Calculated fields are not supported yet; kept so that the audit and
    // the form engine can already ask.
    bool isCalculated() const { return false; }
    // A lookup field shows a value of another table: `lookupResultField` of
    // the `lookupTable` row whose `lookupKeyFields` equals this dataset's
    // `keyFields` (TDDSet::addLookupField). It has no column of its own, is
    // read-only and is neither posted nor audited.
    bool isLookup() const { return !m_lookupTable.isEmpty(); }
    QString keyFields() const { return m_keyFields; }
    QString lookupTable() const { return m_lookupTable; }
    QString lookupKeyFields() const { return m_lookupKeyFields; }
    QString lookupResultField() const { return m_lookupResultField; }
    // Declared by a form rather than made from the query's columns.
    bool isPersistent() const { return m_persistent; }

    // Kinds, as the empty-number rule and the audit ask for them.
    bool isNumeric() const;
    bool isInteger() const;
    bool isBoolean() const { return m_type == QMetaType::Bool; }
    bool isDateTime() const;
    // Raw byte data (not shown, not compared by the change audit).
    bool isBlob() const { return m_type == QMetaType::QByteArray; }
    // Long text (NTEXT, TEXT): a string field that takes part in the audit.
    bool isMemo() const { return m_memo; }
    bool isString() const { return m_type == QMetaType::QString; }

    // The current row's value (the edit buffer while editing); a null
    // QVariant for NULL and when the dataset has no current row.
    QVariant value() const;
    // Converts to the field's type; throws KjxError when the dataset is not
    // in edit or insert state or the field is read-only.
    void setValue(const QVariant& v);
    // The value before the current edit (null for a new record).
    QVariant oldValue() const;
    bool isNull() const { return value().isNull(); }
    void clear() { setValue(QVariant()); }

    // Text as the family's programs show it: dates "dd.MM.yyyy" and, when
    // the time is not midnight, " HH:mm:ss"; booleans "True" / "False";
    // numbers with "." as decimal separator; NULL as empty text.
    QString asString() const;
    void setAsString(const QString& text);
    qint64 asLargeInt() const;
    int asInteger() const { return int(asLargeInt()); }
    double asFloat() const;
    bool asBoolean() const;
    QDateTime asDateTime() const;
    void setAsInteger(qint64 v) { setValue(v); }
    void setAsFloat(double v) { setValue(v); }
    void setAsBoolean(bool v) { setValue(v); }
    void setAsDateTime(const QDateTime& v) { setValue(v); }

    // `v` as text by the rules of asString().
    static QString textOf(const QVariant& v, QMetaType::Type type);
    // `v` converted to `type` (NULL stays NULL, empty text of a non-text
    // field becomes NULL); an invalid QVariant when it does not convert.
    static QVariant convert(const QVariant& v, QMetaType::Type type, bool* ok = nullptr);

private:
    friend class TDDSet;
    TDDSet* m_dataSet;
    QString m_name;
    QString m_label;
    QMetaType::Type m_type;
    int m_size;
    int m_index = -1;
    // Index of the column in the stored row.
    int m_column = -1;
    bool m_required = false;
    bool m_visible = true;
    bool m_readOnly = false;
    bool m_autoIncrement = false;
    bool m_memo = false;
    bool m_persistent = false;
    QString m_keyFields, m_lookupTable, m_lookupKeyFields, m_lookupResultField;
    // Lookup fields: result by key text, read on first use after each open.
    mutable QHash<QString, QVariant> m_lookupValues;
    mutable bool m_lookupRead = false;
};
