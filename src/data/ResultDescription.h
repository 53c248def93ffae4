#pragma once

#include "SqlCatalog.h"

#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QVector>

// One column of a result as a dataset reads it.
struct ResultColumn
{
    QString name;
    QMetaType::Type type = QMetaType::QString;
    int size = 0;
    bool memo = false;
    bool autoIncrement = false;
};

// What a dataset learns of a result when it opens it: the columns, and for
// a result it writes, what the catalog says of the table it writes to. A
// connection keeps one per statement (TOrvanixDB::resultDescription), so
// opening the same statement again neither describes the result again nor
// asks the catalog; a kept description is used only while the result still
// has its shape.
struct ResultDescription
{
    ResultShape shape;
    QVector<ResultColumn> columns;

    // Learned when the dataset first needs to write (or at opening, for a
    // dataset that may write).
    bool tableKnown = false;
    QString postTable;
    QStringList keyColumns;
    QStringList identityColumns;
    QStringList tableColumns;
    QStringList notNullColumns;
};
