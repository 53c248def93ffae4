/*
 * Copies dataset rows into plain in-memory sets that a report is prepared from, looked up by name
 * without regard to letter case. A detail set is either gathered by stepping its live master
 * through every row, or tied afterwards to an in-memory master by equal key fields. Either way it
 * ends up with masterRanges, one (first, count) pair per master row.
 */
#include "ReportData.h"

#include "TDDSet.h"
#include "TField.h"

#include <QHash>

int ReportDataSet::fieldIndex(const QString& field) const
{
    // Linear search; with two fields whose names differ only in case, the first one wins.
    for (int i = 0; i < fields.size(); ++i)
        if (fields[i].compare(field, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

void ReportData::add(const ReportDataSet& set)
{
    // Replacing in place keeps the set's position in `sets`.
    if (ReportDataSet* existing = find(set.name)) {
        *existing = set;
        return;
    }
    sets.append(set);
}

const ReportDataSet* ReportData::find(const QString& name) const
{
    for (const ReportDataSet& s : sets)
        if (s.name.compare(name, Qt::CaseInsensitive) == 0)
            return &s;
    return nullptr;
}

ReportDataSet* ReportData::find(const QString& name)
{
    for (ReportDataSet& s : sets)
        if (s.name.compare(name, Qt::CaseInsensitive) == 0)
            return &s;
    return nullptr;
}

namespace {

void readFields(ReportDataSet& set, TDDSet* ds)
{
    for (TField* f : ds->fields()) {
        set.fields.append(f->name());
        set.types.append(f->type());
    }
}

void appendRows(ReportDataSet& set, TDDSet* ds)
{
    // All rows must be fetched before fetchedCount gives the full total.
    ds->fetchAll();
    const int n = ds->fetchedCount();
    const int columns = int(set.fields.size());
    set.rows.reserve(set.rows.size() + n);
    for (int r = 0; r < n; ++r) {
        QVector<QVariant> row(columns);
        for (int c = 0; c < columns; ++c)
            row[c] = ds->rowValue(r, c);
        set.rows.append(std::move(row));
    }
}

} // namespace

ReportDataSet SnapshotDataSet(const QString& name, TDDSet* ds)
{
    ReportDataSet set;
    set.name = name;
    if (!ds || !ds->active())
        return set;
    readFields(set, ds);
    appendRows(set, ds);
    return set;
}

ReportDataSet SnapshotDetailDataSet(const QString& name, TDDSet* detail, const QString& masterName,
                                    TDDSet* master)
{
    ReportDataSet set;
    set.name = name;
    set.master = masterName;
    if (!detail || !master || !master->active())
        return set;
    master->fetchAll();
    // recNo is 1-based; it is restored below only when it was a real record (>= 1).
    const int keep = master->recNo();
    const int n = master->fetchedCount();
    set.masterRanges.reserve(n);
    for (int r = 1; r <= n; ++r) {
        master->setRecNo(r);
        // A master row whose detail is not open gets an empty range at the current end, so
        // masterRanges still holds one entry per master row.
        if (!detail->active()) {
            set.masterRanges.append({int(set.rows.size()), 0});
            continue;
        }
        // Fields come from the first master row whose detail is open and are read only once.
        if (set.fields.isEmpty())
            readFields(set, detail);
        const int first = int(set.rows.size());
        appendRows(set, detail);
        // If the master rows give 3, 0 and 2 detail rows, the ranges are (0,3), (3,0) and (3,2).
        set.masterRanges.append({first, int(set.rows.size()) - first});
    }
    if (keep >= 1)
        master->setRecNo(keep);
    return set;
}

void LinkDetail(ReportDataSet& detail, const ReportDataSet& master, const QStringList& masterFields,
                const QStringList& detailFields)
{
    QVector<int> mi, di;
    // Pairs fields up to the shorter list; extra names are ignored.
    for (int i = 0; i < masterFields.size() && i < detailFields.size(); ++i) {
        // An unknown field gives -1, which adds an empty string to the key below.
        mi.append(master.fieldIndex(masterFields[i].trimmed()));
        di.append(detail.fieldIndex(detailFields[i].trimmed()));
    }
    auto keyOf = [](const QVector<QVariant>& row, const QVector<int>& idx) {
        QString key;
        for (int i : idx)
            key += (i >= 0 && i < row.size() ? row[i].toString() : QString()) + QChar(0x1f);
        return key;
    };
    QHash<QString, QVector<int>> byKey;
    for (int r = 0; r < detail.rows.size(); ++r)
        byKey[keyOf(detail.rows[r], di)].append(r);
    QVector<QVector<QVariant>> ordered;
    ordered.reserve(detail.rows.size());
    detail.masterRanges.clear();
    for (const QVector<QVariant>& m : master.rows) {
        // Master rows with equal keys each get their own copy of the same detail rows; detail rows
        // that match no master row are dropped.
        const QVector<int> hits = byKey.value(keyOf(m, mi));
        detail.masterRanges.append({int(ordered.size()), int(hits.size())});
        for (int r : hits)
            ordered.append(detail.rows[r]);
    }
    detail.rows = std::move(ordered);
    detail.master = master.name;
}
