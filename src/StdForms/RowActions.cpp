/*
 * Carries out the list forms' actions on a TDDSet: deleting chosen rows after a confirmation,
 * copying the current row into a new one, working out the user's action rights, closing the master
 * and detail datasets and handing back a picked value. It also starts outside tools, a desktop
 * calculator or a registered phone book form, and raises KjxError when neither is available.
 */
#include "RowActions.h"

#include "FormOpeners.h"
#include "KjxError.h"
#include "LoginState.h"
#include "Logs.h"
#include "Messages.h"
#include "TDDSet.h"
#include "TFStdDev.h"
#include "TField.h"

#include <QProcess>
#include <QStandardPaths>

#include <algorithm>

bool DeleteChosenRows(TDDSet* ds, QList<int> rows)
{
    std::sort(rows.begin(), rows.end());
    // A single chosen row is replaced by the current row too; an empty choice falls back to the
    // current row only when the dataset has one.
    if (rows.size() <= 1 && ds->currentRow() >= 0)
        rows = {ds->currentRow()};
    if (rows.isEmpty())
        return false;
    if (!AskConfirm(QString::number(rows.size()) + QLatin1Char(' ') +
                    QStringLiteral("Adet Seçili Kayıt Silinecektir. Emin misiniz ? ")))
        return false;
    for (int i = rows.size() - 1; i >= 0; --i) {
        // setRecNo counts from 1, so chosen rows {2, 5} are deleted as record 6 first, then record
        // 3.
        ds->setRecNo(rows[i] + 1);
        ds->deleteRecord();
    }
    return true;
}

bool CopyCurrentRow(TDDSet* ds)
{
    if (!ds->active() || ds->isEmpty())
        return false;
    // The values are read before insert, which moves the dataset onto the new empty row.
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

ActionRights ListFormRights(const QString& caption)
{
    const LoginState& login = Login();
    if (!login.rightsEnforced)
        return ActionRights{true, true, true, true, true, true, true, true, true};
    ActionRights rights =
        EffectiveActionRights(ReadActionRights(login.rightsCode, caption), login.level);
    // Set after EffectiveActionRights, so the user's level cannot take listing away.
    rights.list = true;
    return rights;
}

void CloseFormDataSets(TDDSet* master, TDDSet* detail, bool postPending)
{
    if (postPending) {
        try {
            master->post();
        } catch (const KjxError& e) {
            ShowInfoMessage(e.text() + QStringLiteral(" : Form Kapanacaktır ! Kayıt Yapılamadı."));
            // The master is closed even when its change was refused; cancel drops that change
            // first.
            master->cancel();
        }
    }
    master->close();
    try {
        detail->cancel();
        detail->close();
    } catch (const KjxError& e) {
        ShowInfoMessage(e.text() + QStringLiteral(" : Table Kapatılamıyor"));
    }
    ShowStatusText(QString(), 0);
}

QString PickedValue(const TDDSet* ds)
{
    return ds->active() && !ds->isEmpty() && ds->fieldCount() > 0 ? ds->field(0)->asString()
                                                                  : QString();
}

void StartCalculator()
{
    QString program = qEnvironmentVariable("KJX_CALCULATOR");
    // A candidate is looked up only while nothing is found yet, so $KJX_CALCULATOR wins, then the
    // earliest program in this list that is found.
    for (const char* candidate : {"gnome-calculator", "kcalc", "galculator", "xcalc"})
        if (program.isEmpty())
            program = QStandardPaths::findExecutable(QString::fromLatin1(candidate));
    if (program.isEmpty() || !QProcess::startDetached(program, {}))
        throw KjxError(QStringLiteral("Hesap makinesi bulunamadı"));
}

void OpenPhoneBook()
{
    for (const char* name : {"TFRehber", "TFTelRehber"})
        if (IsFormClassRegistered(QString::fromLatin1(name))) {
            OpenDialogForm(QString::fromLatin1(name), nullptr, 0);
            return;
        }
    throw KjxError(QStringLiteral("Telefon rehberi bu sürümde kullanılamıyor"));
}
