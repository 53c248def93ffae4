#include "RowActions.h"

#include "Messages.h"
#include "TDDSet.h"
#include "TFStdDev.h"
#include "TField.h"

#include <algorithm>

bool DeleteChosenRows(TDDSet* ds, QList<int> rows)
{
    std::sort(rows.begin(), rows.end());
    if (rows.size() <= 1 && ds->currentRow() >= 0)
        rows = {ds->currentRow()};
    if (rows.isEmpty())
        return false;
    if (!AskConfirm(QString::number(rows.size()) + QLatin1Char(' ') +
                    QStringLiteral("Adet Seçili Kayıt Silinecektir. Emin misiniz ? ")))
        return false;
    for (int i = rows.size() - 1; i >= 0; --i) {
        ds->setRecNo(rows[i] + 1);
        ds->deleteRecord();
    }
    return true;
}

bool CopyCurrentRow(TDDSet* ds)
{
    if (!ds->active() || ds->isEmpty())
        return false;
    QList<QVariant> values;
    for (TField* f : ds->fields())
        values << f->value();
    ds->insert();
    const QList<TField*> fields = ds->fields();
    for (int i = 0; i < fields.size(); ++i)
        if (!values[i].isNull() && !TFStdDev::SkipWhenCopying(fields[i], i == 0) &&
            !fields[i]->readOnly())
            fields[i]->setValue(values[i]);
    return true;
}
