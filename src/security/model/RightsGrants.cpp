/*
 * Adds USERD rights rows in bulk for the rights editors, and builds the store filter for a branch
 * list. Each bulk operation looks for existing rows with FormMatchCondition, so a row spelt with
 * other letter cases counts as present. It then inserts through RunSqlQ2 and writes one audit
 * entry with the number of rows added. AddAllModules takes the caption rows' rights from
 * ModuleRowRights and inserts each row through insertRow, which swallows insert errors.
 */
#include "RightsGrants.h"

#include "KjxError.h"
#include "Logs.h"
#include "ModuleList.h"
#include "SettingsStore.h"
#include "SqlHelpers.h"
#include "SqlLiterals.h"
#include "TDDSet.h"
#include "Translation.h"

namespace {

// The column order here must match rightsValues, which also puts DETAY before RAPOR.
const QString kRightsColumns =
    QStringLiteral("LISTE,EKLE,YENILE,SIL,SEC,COGALT,YAZDIR,DETAY,RAPOR");

QString flag(bool on)
{
    return on ? QStringLiteral("1") : QStringLiteral("0");
}

QString rightsValues(const std::optional<ActionRights>& r)
{
    // With no rights given, all nine columns are written as NULL rather than 0.
    if (!r)
        return QStringLiteral("NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL");
    return QStringList{flag(r->list),   flag(r->add),    flag(r->edit),
                       flag(r->remove), flag(r->select), flag(r->copy),
                       flag(r->print),  flag(r->detail), flag(r->report)}
        .join(QLatin1Char(','));
}

int countRows(const QString& where)
{
    bool rows = false;
    auto ds = OpenSqlDataSet(QStringLiteral("SELECT COUNT(*) FROM USERD WHERE ") + where, &rows);
    // No dataset or no row gives 0, so a failed count reads as no rows.
    return ds && rows && ds->fieldCount() > 0 ? ds->field(0)->asInteger() : 0;
}

bool groupHasRow(const QString& groupCode, const QString& form)
{
    return countRows(QStringLiteral("KODU=") + QuoteSql(groupCode) + QStringLiteral(" AND ") +
                     FormMatchCondition(form)) > 0;
}

// One row; a failing insert is passed over, as a duplicate would be.
bool insertRow(const QString& groupCode, const QString& form, const std::optional<ActionRights>& r)
{
    try {
        RunSqlQ2(QStringLiteral("INSERT INTO USERD (KODU,FORM,") + kRightsColumns +
                 QStringLiteral(") VALUES (") + QuoteSql(groupCode) + QLatin1Char(',') +
                 QuoteSql(form) + QLatin1Char(',') + rightsValues(r) + QLatin1Char(')'));
        return true;
    } catch (const KjxError&) {
        return false;
    }
}

} // namespace

int AddHoldersForForm(const QString& caption, RightsHolders holders)
{
    // Users are the USER rows with YGRUBU 0 or NULL; groups are those with YGRUBU<>0, which leaves
    // NULL out. The new rows store the caption as typed, not folded.
    const bool users = holders == RightsHolders::Users;
    const QString match = FormMatchCondition(caption);
    // The number added is found by counting the caption's rows before and after the insert; for
    // example, 12 before and 17 after gives 5.
    const int before = countRows(match);
    // NOT IN over a column with NULLs would match nothing, so the codes
    // compared are the ones present.
    RunSqlQ2(
        QStringLiteral("INSERT INTO USERD (KODU,FORM,") + kRightsColumns +
        QStringLiteral(")  SELECT KODU,") + QuoteSql(caption) +
        QStringLiteral(",1,1,1,1,1,1,1,1,1 FROM [USER] WHERE ") +
        (users ? QStringLiteral("(YGRUBU=0 OR YGRUBU IS NULL )") : QStringLiteral("YGRUBU<>0")) +
        QStringLiteral(" AND  KODU NOT IN (SELECT KODU FROM USERD WHERE KODU IS NOT NULL AND ") +
        match + QLatin1Char(')'));
    const int added = countRows(match) - before;
    WriteAuditEntry(QStringLiteral("USERD"), QStringLiteral("0"),
                    users ? QStringLiteral("KULLANICILARI EKLE") : QStringLiteral("GRUPLARI EKLE"),
                    caption + QStringLiteral(" : ") + QString::number(added) +
                        QStringLiteral(" satır"));
    return added;
}

std::optional<ActionRights> ModuleRowRights(int level)
{
    // The setting defaults to "1" when it is unset.
    if (ReadSetting(QStringLiteral("Yetkilendirme"),
                    QStringLiteral("Hakların Sil haric hepsi TRUE gelsin"),
                    QStringLiteral("1")) != QLatin1String("1"))
        return std::nullopt;
    ActionRights r;
    // Example, level 3: list, add and edit are granted and delete is not. Select, copy, print,
    // detail and report are granted at every level.
    r.list = level > 0;
    r.add = level > 1;
    r.edit = level > 2;
    r.remove = level > 3;
    r.select = r.copy = r.print = r.detail = r.report = true;
    return r;
}

int AddAllModules(const QString& groupCode, int level, const QStringList& captions)
{
    const std::optional<ActionRights> captionRights = ModuleRowRights(level);
    ActionRights all;
    all.list = all.add = all.edit = all.remove = all.select = all.copy = all.print = all.detail =
        all.report = true;
    int added = 0, skipped = 0;
    const auto addOne = [&](const QString& form, const std::optional<ActionRights>& r) {
        // The " Menu" row's name is five characters longer. A caption of 46 to 50 characters
        // therefore gets its own row, while its menu row is skipped and counted as skipped.
        if (form.size() > kFormNameWidth) {
            ++skipped;
            return;
        }
        // insertRow runs only when the group has no row under the fold, and a refused insert is
        // not counted.
        if (!groupHasRow(groupCode, form) && insertRow(groupCode, form, r))
            ++added;
    };
    for (const QString& caption : captions) {
        addOne(caption, captionRights);
        addOne(caption + QStringLiteral(" Menu"), all);
    }
    QString change =
        groupCode + QStringLiteral(" : ") + QString::number(added) + QStringLiteral(" satır");
    if (skipped > 0)
        change += QStringLiteral(", ") + QString::number(skipped) + QStringLiteral(" uzun ad");
    WriteAuditEntry(QStringLiteral("USERD"), QStringLiteral("0"),
                    QStringLiteral("TUM MODULLERI EKLE"), change);
    return added;
}

QString StoreFilter(const QString& branchCodes)
{
    QStringList quoted;
    // Empty pieces from the framing commas are dropped: ",A,B," gives 'A' and 'B', while "," or ""
    // give none.
    for (const QString& code : branchCodes.split(QLatin1Char(','), Qt::SkipEmptyParts))
        quoted << QuoteSql(code);
    if (quoted.isEmpty())
        return QStringLiteral(" 1=1 ");
    return QStringLiteral(" (SUBEID IN (SELECT SUBEID FROM SUBELER WHERE SUBEKODU IN (") +
           quoted.join(QLatin1Char(',')) + QStringLiteral(") )) ");
}
