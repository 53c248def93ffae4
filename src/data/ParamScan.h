#pragma once

#include <QString>
#include <QStringList>

// The ":NAME" parameters of a command text: outside quotes and brackets,
// not part of "::" (a PostgreSQL cast) or of a word such as "12:30".
struct ParamScan
{
    QString sql;       // the text with every parameter turned into "?"
    QStringList names; // in order of appearance
};

ParamScan scanParameters(const QString& text);
