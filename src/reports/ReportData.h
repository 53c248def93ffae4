#pragma once

#include <QList>
#include <QMetaType>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

class TDDSet;

// The rows a report is prepared from: a copy of each bound dataset taken
// before preparing starts, so that preparing never touches a dataset (or
// its connection) and can run on a worker thread while the datasets stay
// usable on the user-interface thread.
struct ReportDataSet
{
    QString name; // the data source name a design uses: "frDB", "frDB2", ...
    QStringList fields;
    QVector<QMetaType::Type> types;
    QVector<QVector<QVariant>> rows;

    // A detail data set: the rows that belong to row i of the master data
    // source `master` are rows[masterRanges[i].first ...] (count second).
    QString master;
    QVector<QPair<int, int>> masterRanges;

    bool isDetail() const { return !master.isEmpty(); }
    // Index of a field by name ignoring letter case, or -1.
    int fieldIndex(const QString& field) const;
};

struct ReportData
{
    QList<ReportDataSet> sets;

    // Adds the set, replacing one of the same name.
    void add(const ReportDataSet& set);
    // By name, ignoring letter case; null when not bound.
    const ReportDataSet* find(const QString& name) const;
    ReportDataSet* find(const QString& name);
};

// Copies every row of an open dataset (reading the rest of its rows);
// the dataset's current record stays where it was. A closed or missing
// dataset gives an empty set with no fields.
ReportDataSet SnapshotDataSet(const QString& name, TDDSet* dataSet);

// Copies a detail dataset that follows `master` (a dataset whose master
// source is `master`'s data source, as the list runner's qFRD): the master
// is moved through all its rows and the detail rows read for each. The
// master's current record is restored.
ReportDataSet SnapshotDetailDataSet(const QString& name, TDDSet* detail, const QString& masterName,
                                    TDDSet* master);

// Ties an in-memory detail set to its master by equal field values
// (masterFields[i] of the master row = detailFields[i] of the detail row),
// keeping the detail rows' order within each master row.
void LinkDetail(ReportDataSet& detail, const ReportDataSet& master, const QStringList& masterFields,
                const QStringList& detailFields);
