#pragma once

#include <QObject>

// The program's second data module. It holds nothing; the family's other
// programs put their own datasets here.
class TFDM : public QObject
{
    Q_OBJECT

public:
    explicit TFDM(QObject* parent = nullptr) : QObject(parent)
    {
        setObjectName(QStringLiteral("FDM"));
    }
};
