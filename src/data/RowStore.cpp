/*
 * Encodes each row into one byte block and decodes values from it on request. A block is a null
 * bitmap of (columns + 7) / 8 bytes, followed by the filled columns' values in column order.
 * addValue builds the block in m_scratch, and store copies it into a chunk. Reading walks the
 * block with skip to the wanted column, and decode turns the bytes back into a QVariant. Values no
 * compact form holds go to m_others, and the block keeps only their index.
 */
#include "RowStore.h"

#include "ColumnTypes.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace {

// Chunks grow from small (a dataset of one row) to large (a table).
constexpr size_t kFirstChunkSize = 4 * 1024;
// Each new chunk doubles the previous one's size up to this cap: 4096, 8192, 16384, and so on up
// to 262144 bytes.
constexpr size_t kChunkSize = 256 * 1024;
// Upper bound on m_dateTimes. When it is full, the whole cache is cleared rather than trimmed.
constexpr int kDateTimesKept = 4096;
constexpr qint64 kMsecsPerDay = 86400000;
// Text and byte lengths: two bytes below kLongLength, else the marker and
// four bytes; kOtherLength marks a value kept among the others instead.
constexpr quint16 kLongLength = 0xFFFE;
// putLength never writes this value, because a length of 0xFFFE or more takes the long form. That
// lets skip and decode tell it apart from any inline length.
constexpr quint16 kOtherLength = 0xFFFF;
// A date-time kept among the others.
constexpr qint64 kOtherDateTime = std::numeric_limits<qint64>::min();

// Reads through memcpy because values in a block follow one another without alignment, so a qint64
// may start at any byte.
template <typename T> T readAt(const uchar* p)
{
    T v;
    std::memcpy(&v, p, sizeof(T));
    return v;
}

qint64 packDateTime(qint64 day, int msecs)
{
    return day * kMsecsPerDay + msecs;
}

QDateTime unpackDateTime(qint64 packed)
{
    // Integer division truncates toward zero, so a negative packed value needs the correction
    // below. For example, packed -1 gives day 0 and ms -1, which becomes day -1 and ms 86399999.
    qint64 day = packed / kMsecsPerDay;
    qint64 ms = packed % kMsecsPerDay;
    if (ms < 0) {
        ms += kMsecsPerDay;
        --day;
    }
    return QDateTime(QDate::fromJulianDay(day), QTime::fromMSecsSinceStartOfDay(int(ms)));
}

bool digits(const QChar* s, int n, int* out)
{
    int v = 0;
    for (int i = 0; i < n; ++i) {
        const char16_t c = s[i].unicode();
        if (c < u'0' || c > u'9')
            return false;
        v = v * 10 + (c - u'0');
    }
    *out = v;
    return true;
}

} // namespace

RowStore::RowStore() = default;
RowStore::~RowStore() = default;

// m_bitmapBytes is one bit per column rounded up to whole bytes, so 9 columns need 2. Clearing
// m_lastBlock matters because new chunks may reuse freed addresses, and valueIn would then trust a
// stale position.
void RowStore::reset(const QVector<Kind>& kinds)
{
    m_kinds = kinds;
    m_bitmapBytes = int((kinds.size() + 7) / 8);
    m_rows.clear();
    m_rows.squeeze();
    m_staged.clear();
    m_chunks.clear();
    m_chunkUsed = m_chunkSize = 0;
    m_lastBlock = nullptr;
    m_bytesUsed = 0;
    m_others.clear();
    m_others.squeeze();
    m_dateTimes.clear();
}

bool RowStore::parseDateTimeText(const QString& text, qint64* dayNumber, int* msecsOfDay)
{
    const int n = int(text.size());
    const QChar* s = text.constData();
    // Accepted lengths are 10 (date only), 16 (with minutes), 19 (with seconds) and 21 to 23 (one
    // to three fraction digits). The checks below refuse every other length.
    if (n < 10 || s[4] != u'-' || s[7] != u'-')
        return false;
    int y, mo, d;
    if (!digits(s, 4, &y) || !digits(s + 5, 2, &mo) || !digits(s + 8, 2, &d) ||
        !QDate::isValid(y, mo, d))
        return false;
    int h = 0, mi = 0, sec = 0, ms = 0;
    // The time part is optional. For a time of 14:30:15.5 the result is ((14 × 60 + 30) × 60 + 15)
    // × 1000 + 500 = 52215500 ms.
    if (n > 10) {
        if ((s[10] != u' ' && s[10] != u'T') || n < 16 || s[13] != u':' || !digits(s + 11, 2, &h) ||
            !digits(s + 14, 2, &mi) || h > 23 || mi > 59)
            return false;
        if (n > 16) {
            if (n < 19 || s[16] != u':' || !digits(s + 17, 2, &sec) || sec > 59)
                return false;
            if (n > 19) {
                const int fraction = n - 20;
                if (s[19] != u'.' || fraction < 1 || fraction > 3 || !digits(s + 20, fraction, &ms))
                    return false;
                // Scales a short fraction up to milliseconds: one digit 5 becomes 500, and two
                // digits 25 become 250.
                for (int i = fraction; i < 3; ++i)
                    ms *= 10;
            }
        }
    }
    *dayNumber = QDate(y, mo, d).toJulianDay();
    *msecsOfDay = ((h * 60 + mi) * 60 + sec) * 1000 + ms;
    return true;
}

void RowStore::beginRow()
{
    m_scratch.assign(size_t(m_bitmapBytes), 0);
}

void RowStore::putRaw(const void* data, size_t n)
{
    const size_t at = m_scratch.size();
    m_scratch.resize(at + n);
    if (n)
        std::memcpy(m_scratch.data() + at, data, n);
}

// A length of 100 units takes two bytes. A length of 70000 takes the 0xFFFE marker followed by
// 70000 as four bytes, six bytes in all.
void RowStore::putLength(size_t n)
{
    if (n < kLongLength) {
        const quint16 s = quint16(n);
        putRaw(&s, sizeof s);
    } else {
        const quint16 mark = kLongLength;
        const quint32 l = quint32(n);
        putRaw(&mark, sizeof mark);
        putRaw(&l, sizeof l);
    }
}

void RowStore::putOther(const QVariant& v)
{
    const quint32 index = quint32(m_others.size());
    m_others.push_back(v);
    putRaw(&index, sizeof index);
}

void RowStore::addValue(int column, const QVariant& v)
{
    // A null, a None column, or a date that reads as null returns before the bit is set, so that
    // column reads back as NULL.
    if (v.isNull())
        return;
    const Kind kind = m_kinds[column];
    switch (kind) {
    case Kind::None:
        return;
    case Kind::Int: {
        const qint32 x =
            v.typeId() == QMetaType::Int ? *static_cast<const int*>(v.constData()) : v.toInt();
        putRaw(&x, sizeof x);
        break;
    }
    case Kind::LongLong: {
        const qint64 x = v.toLongLong();
        putRaw(&x, sizeof x);
        break;
    }
    case Kind::Double: {
        const double x = v.toDouble();
        putRaw(&x, sizeof x);
        break;
    }
    case Kind::Bool: {
        const uchar x = readValue(v, ReadKind::Bool).toBool() ? 1 : 0;
        putRaw(&x, sizeof x);
        break;
    }
    case Kind::DateTime: {
        qint64 day = 0;
        int ms = 0;
        // Canonical text goes straight to the packed form. Any other string falls through to
        // readValue.
        if (v.typeId() == QMetaType::QString &&
            parseDateTimeText(*static_cast<const QString*>(v.constData()), &day, &ms)) {
            const qint64 packed = packDateTime(day, ms);
            putRaw(&packed, sizeof packed);
            break;
        }
        // Anything else is read by the general rules, which also say what
        // an unreadable date becomes.
        const QVariant dt =
            v.typeId() == QMetaType::QDateTime ? v : readValue(v, ReadKind::DateTime);
        if (dt.isNull())
            return;
        const QDateTime t = dt.toDateTime();
        // Only a valid local date-time is packed, because unpackDateTime rebuilds a local value.
        // Anything else gets the marker plus an index into m_others, so it comes back unchanged.
        if (dt.typeId() == QMetaType::QDateTime && t.isValid() && t.timeSpec() == Qt::LocalTime) {
            const qint64 packed =
                packDateTime(t.date().toJulianDay(), t.time().msecsSinceStartOfDay());
            putRaw(&packed, sizeof packed);
        } else {
            // Kept exactly as it is (another time spec, an invalid value).
            putRaw(&kOtherDateTime, sizeof kOtherDateTime);
            putOther(dt);
        }
        break;
    }
    case Kind::Text: {
        const QString s = v.typeId() == QMetaType::QString
                              ? *static_cast<const QString*>(v.constData())
                              : v.toString();
        // The length counts UTF-16 code units, so skip multiplies it by two for text and by one
        // for bytes.
        putLength(size_t(s.size()));
        putRaw(s.utf16(), size_t(s.size()) * sizeof(char16_t));
        break;
    }
    case Kind::Bytes:
        if (v.typeId() == QMetaType::QByteArray) {
            const QByteArray& b = *static_cast<const QByteArray*>(v.constData());
            putLength(size_t(b.size()));
            putRaw(b.constData(), size_t(b.size()));
        } else {
            const quint16 mark = kOtherLength;
            putRaw(&mark, sizeof mark);
            putOther(v);
        }
        break;
    case Kind::Other:
        putOther(v);
        break;
    }
    // The bit lives in byte column / 8 at position column % 8, so column 10 sets bit 2 of byte 1.
    // Values must arrive in ascending column order, because skip walks them in that order.
    m_scratch[size_t(column) >> 3] |= uchar(1u << (column & 7));
}

const uchar* RowStore::store(const uchar* data, size_t size)
{
    // This is also true on the first call, when both sizes are zero. A block larger than the next
    // chunk size gets a chunk of exactly its own size, and the unused tail of the old chunk is
    // left behind.
    if (m_chunkSize - m_chunkUsed < size) {
        const size_t grown =
            m_chunks.empty() ? kFirstChunkSize : std::min(kChunkSize, m_chunkSize * 2);
        m_chunkSize = std::max(grown, size);
        m_chunks.emplace_back(new uchar[m_chunkSize]);
        m_chunkUsed = 0;
    }
    uchar* at = m_chunks.back().get() + m_chunkUsed;
    std::memcpy(at, data, size);
    m_chunkUsed += size;
    m_bytesUsed += qint64(size);
    return at;
}

const uchar* RowStore::endRow()
{
    return store(m_scratch.data(), m_scratch.size());
}

const uchar* RowStore::encode(const Values& values)
{
    beginRow();
    for (int c = 0; c < m_kinds.size() && c < values.size(); ++c)
        addValue(c, values[c]);
    return endRow();
}

void RowStore::insert(int row, const Values& values)
{
    // A new block is always written. replace likewise leaves the old block in its chunk, and
    // remove only drops the pointer.
    m_rows.insert(row, encode(values));
}

void RowStore::replace(int row, const Values& values)
{
    m_rows[row] = encode(values);
}

void RowStore::remove(int row)
{
    m_rows.removeAt(row);
}

void RowStore::commitStaged()
{
    m_rows.append(m_staged);
    m_staged.clear();
}

void RowStore::reorder(const QVector<int>& order)
{
    QVector<const uchar*> rows;
    rows.reserve(order.size());
    for (int i : order)
        rows.push_back(m_rows[i]);
    m_rows = rows;
}

const uchar* RowStore::skip(int column, const uchar* p) const
{
    // Must mirror exactly what addValue wrote for each kind; otherwise every later column in the
    // row is read from the wrong offset.
    switch (m_kinds[column]) {
    case Kind::None:
        return p;
    case Kind::Int:
        return p + sizeof(qint32);
    case Kind::LongLong:
    case Kind::Double:
        return p + sizeof(qint64);
    case Kind::Bool:
        return p + 1;
    case Kind::DateTime:
        // A date-time marker is followed by a four-byte index into m_others.
        return readAt<qint64>(p) == kOtherDateTime ? p + sizeof(qint64) + sizeof(quint32)
                                                   : p + sizeof(qint64);
    case Kind::Text:
    case Kind::Bytes: {
        const quint16 s = readAt<quint16>(p);
        const size_t unit = m_kinds[column] == Kind::Text ? sizeof(char16_t) : 1;
        if (s == kOtherLength)
            return p + sizeof(quint16) + sizeof(quint32);
        if (s == kLongLength)
            return p + sizeof(quint16) + sizeof(quint32) +
                   readAt<quint32>(p + sizeof(quint16)) * unit;
        return p + sizeof(quint16) + s * unit;
    }
    case Kind::Other:
        return p + sizeof(quint32);
    }
    return p;
}

QVariant RowStore::decode(int column, const uchar* p) const
{
    switch (m_kinds[column]) {
    case Kind::None:
        return QVariant();
    case Kind::Int:
        return QVariant(int(readAt<qint32>(p)));
    case Kind::LongLong:
        return QVariant(qlonglong(readAt<qint64>(p)));
    case Kind::Double:
        return QVariant(readAt<double>(p));
    case Kind::Bool:
        return QVariant(*p != 0);
    case Kind::DateTime: {
        const qint64 packed = readAt<qint64>(p);
        if (packed == kOtherDateTime)
            return m_others[readAt<quint32>(p + sizeof(qint64))];
        return QVariant(dateTimeOf(packed));
    }
    case Kind::Text:
    case Kind::Bytes: {
        // Read as 16 bits and widened, so the 0xFFFF and 0xFFFE markers can be tested before the
        // long length replaces n.
        quint32 n = readAt<quint16>(p);
        p += sizeof(quint16);
        if (n == kOtherLength)
            return m_others[readAt<quint32>(p)];
        if (n == kLongLength) {
            n = readAt<quint32>(p);
            p += sizeof(quint32);
        }
        if (m_kinds[column] == Kind::Bytes)
            return QVariant(QByteArray(reinterpret_cast<const char*>(p), qsizetype(n)));
        QString s(qsizetype(n), Qt::Uninitialized);
        std::memcpy(s.data(), p, n * sizeof(char16_t));
        return QVariant(s);
    }
    case Kind::Other:
        return m_others[readAt<quint32>(p)];
    }
    return QVariant();
}

QDateTime RowStore::dateTimeOf(qint64 packed) const
{
    // A hit skips unpackDateTime. On a miss with 4096 entries already kept, the cache is emptied
    // before the new entry is added.
    const auto kept = m_dateTimes.constFind(packed);
    if (kept != m_dateTimes.constEnd())
        return *kept;
    if (m_dateTimes.size() >= kDateTimesKept)
        m_dateTimes.clear();
    const QDateTime made = unpackDateTime(packed);
    m_dateTimes.insert(packed, made);
    return made;
}

bool RowStore::isNull(int row, int column) const
{
    // A column outside the kinds reads as NULL. The row index is not checked.
    if (column < 0 || column >= m_kinds.size())
        return true;
    return !(m_rows[row][column >> 3] & (1u << (column & 7)));
}

QVariant RowStore::value(int row, int column) const
{
    return valueIn(m_rows[row], column);
}

QVariant RowStore::valueIn(const uchar* block, int column) const
{
    if (column < 0 || column >= m_kinds.size() || !(block[column >> 3] & (1u << (column & 7))))
        return QVariant();
    int c = 0;
    const uchar* p = block + m_bitmapBytes;
    // Resumes only within the same block and at or after the remembered column. Reading column 2
    // and then column 5 skips only columns 2 to 4 the second time, and only those among them whose
    // bits are set.
    if (block == m_lastBlock && column >= m_lastColumn) {
        c = m_lastColumn;
        p = m_lastAt;
    }
    for (; c < column; ++c)
        if (block[c >> 3] & (1u << (c & 7)))
            p = skip(c, p);
    m_lastBlock = block;
    m_lastColumn = column;
    m_lastAt = p;
    return decode(column, p);
}

RowStore::Values RowStore::values(int row) const
{
    Values out(m_kinds.size());
    const uchar* block = m_rows[row];
    const uchar* p = block + m_bitmapBytes;
    for (int c = 0; c < m_kinds.size(); ++c)
        if (block[c >> 3] & (1u << (c & 7))) {
            out[c] = decode(c, p);
            p = skip(c, p);
        }
    return out;
}
