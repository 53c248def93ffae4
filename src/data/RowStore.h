#pragma once

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QVariant>
#include <QVector>
#include <memory>
#include <vector>

// The rows of a dataset, kept compactly. A row is one block: a bit per
// column (set when the column holds a value) followed by the values of the
// filled columns only, each in its plain binary form (text as its UTF-16
// code units behind a length). A NULL costs its bit; nothing is allocated
// per value. Blocks are carved from large chunks, so a row costs no
// allocation of its own either.
//
// Rows are immutable once stored: an edited row is stored anew and its
// old block stays in its chunk until the store is cleared.
class RowStore
{
public:
    // What a column holds. Values of another type are converted on the way
    // in, as the dataset's reading rules convert them.
    enum class Kind : quint8
    {
        None, // not kept (a column no field shows)
        Int,
        LongLong,
        Double,
        Bool,
        DateTime, // local date and time, kept as day number and milliseconds
        Text,
        Bytes,
        Other // any other value, kept as it is
    };
    using Values = QVector<QVariant>;

    RowStore();
    ~RowStore();
    RowStore(const RowStore&) = delete;
    RowStore& operator=(const RowStore&) = delete;

    // Drops every row and sets the columns' kinds.
    void reset(const QVector<Kind>& kinds);
    void clear() { reset({}); }
    // Drops every row, keeping the columns.
    void clearRows() { reset(QVector<Kind>(m_kinds)); }
    int columnCount() const { return int(m_kinds.size()); }
    Kind kind(int column) const { return m_kinds[column]; }

    int size() const { return int(m_rows.size()); }
    bool isEmpty() const { return m_rows.isEmpty(); }
    QVariant value(int row, int column) const;
    bool isNull(int row, int column) const;
    Values values(int row) const;

    void append(const Values& values) { insert(size(), values); }
    void insert(int row, const Values& values);
    void replace(int row, const Values& values);
    void remove(int row);
    // Rows in a new order: the row at i becomes the one that was at order[i].
    void reorder(const QVector<int>& order);

    // Reading: each value goes straight from the engine's result into the
    // row being built. `isNullAt(column)` tells a NULL, `valueAt(column)`
    // gives any other value as the driver reports it. Rows read are staged
    // until commitStaged() adds them at the end, so whoever watches the rows
    // can be told first.
    template <typename IsNullAt, typename ValueAt>
    void appendRead(IsNullAt isNullAt, ValueAt valueAt)
    {
        beginRow();
        for (int c = 0; c < m_kinds.size(); ++c)
            if (m_kinds[c] != Kind::None && !isNullAt(c))
                addValue(c, valueAt(c));
        m_staged.push_back(endRow());
    }
    int stagedCount() const { return int(m_staged.size()); }
    QVariant stagedValue(int staged, int column) const { return valueIn(m_staged[staged], column); }
    void dropStaged(int staged) { m_staged.removeAt(staged); }
    void commitStaged();

    // How many values are kept aside as they are (the Other kind, and what
    // a compact form cannot hold, such as a date-time text that reads as no
    // date); grows only until the store is cleared.
    int keptAsideCount() const { return int(m_others.size()); }

    // Bytes held by the rows themselves (blocks, not counting the chunks'
    // unused tails), for the benchmark.
    qint64 bytesUsed() const { return m_bytesUsed; }

    // The canonical stored date-time text ("yyyy-MM-dd", optionally
    // followed by " HH:mm", ":ss" and ".zzz", "T" allowed for the blank)
    // read by hand: no format string, no time-zone lookup. False for any
    // other text, which the caller then reads by the general rules.
    static bool parseDateTimeText(const QString& text, qint64* dayNumber, int* msecsOfDay);

private:
    void beginRow();
    void addValue(int column, const QVariant& v);
    const uchar* endRow();
    const uchar* store(const uchar* data, size_t size);
    const uchar* encode(const Values& values);
    const uchar* skip(int column, const uchar* p) const;
    QVariant valueIn(const uchar* block, int column) const;
    QDateTime dateTimeOf(qint64 packed) const;
    QVariant decode(int column, const uchar* p) const;
    void putLength(size_t n);
    void putRaw(const void* data, size_t n);
    void putOther(const QVariant& v);

    QVector<Kind> m_kinds;
    int m_bitmapBytes = 0;
    QVector<const uchar*> m_rows;
    QVector<const uchar*> m_staged;
    std::vector<std::unique_ptr<uchar[]>> m_chunks;
    size_t m_chunkUsed = 0, m_chunkSize = 0;
    qint64 m_bytesUsed = 0;
    std::vector<uchar> m_scratch;
    // Values of the Other kind (and the rare value a compact form cannot
    // hold exactly), referred to by index.
    QVector<QVariant> m_others;
    // Where the last value read lies, so that reading a row's columns in
    // order (a grid's paint, a pass over the rows) does not walk the row
    // from its start for every column.
    mutable const uchar* m_lastBlock = nullptr;
    mutable int m_lastColumn = 0;
    mutable const uchar* m_lastAt = nullptr;
    // A local date-time is checked against the time zone when it is made;
    // stored values repeat (days, arrival dates), so the ones made lately
    // are kept.
    mutable QHash<qint64, QDateTime> m_dateTimes;
};
