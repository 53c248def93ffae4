/*
 * Decides what a rights code may do on a form by reading USERD rows, matched to the form's caption
 * through a Turkish-letter fold applied to both the stored FORM and the caption literal. The
 * access checks and the rights readers build their WHERE clause from rowsOfCaption and
 * FormMatchCondition; when no row exists for the code and caption, the login level decides
 * instead. The shared user dataset hooks DeleteUser, so removing a USER row first removes that
 * code's USERD rows. The branch helpers build and test comma-framed code lists such as ",01,02,".
 */
#include "Rights.h"

#include "KjxError.h"
#include "LoginState.h"
#include "Logs.h"
#include "Messages.h"
#include "ModuleList.h"
#include "SqlHelpers.h"
#include "SqlLiterals.h"
#include "TDDSet.h"
#include "TFSDM.h"
#include "Translation.h"

#include <QPointer>

namespace {

// Which right accessCheck tests: List reads LISTE, Refresh reads YENILE and Select reads SEC; only
// Select leaves the status bar alone.
enum class Check
{
    List,
    Refresh,
    Select
};

// A right counts as granted when the stored value is 1 or -1 (the sibling
// programs wrote both); engines without a bit type hand back numbers.
bool granted(const QVariant& v)
{
    if (v.typeId() == QMetaType::Bool)
        return v.toBool();
    bool ok = false;
    // Numbers may arrive as integers or text. "-1" gives n = -1 and counts as granted, while "0"
    // or "2" do not. Text that is not a number falls through to the "true" comparison, so "TRUE"
    // counts and an empty value does not.
    const int n = v.toString().trimmed().toInt(&ok);
    if (ok)
        return n == 1 || n == -1;
    return v.toString().compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
}

QString rowsOfCaption(const QString& rightsCode, const QString& caption)
{
    return QStringLiteral(" WHERE KODU = ") + QuoteSql(rightsCode) + QStringLiteral(" AND ") +
           FormMatchCondition(caption);
}

bool accessCheck(Check kind, const QString& rightsCode, const QString& caption)
{
    RecordFormCaption(caption);
    // Without the shared data module there are no rows to read.
    const bool rowExists = FSDM && SqlHasRows(QStringLiteral("SELECT KODU FROM USERD") +
                                              rowsOfCaption(rightsCode, caption));
    bool allowed = false;
    if (rowExists) {
        // When a row exists but the code is empty, listing is refused outright and LISTE is not
        // read.
        if (kind == Check::List && rightsCode.isEmpty()) {
            allowed = false;
        } else {
            const QString column = kind == Check::List      ? QStringLiteral("LISTE")
                                   : kind == Check::Refresh ? QStringLiteral("YENILE")
                                                            : QStringLiteral("SEC");
            // The second query repeats the code and caption match and adds the right's column,
            // accepting 1 or -1 as granted() does; a row with that column at 0 or NULL gives
            // false.
            allowed = SqlHasRows(QStringLiteral("SELECT KODU,FORM,LISTE FROM USERD WHERE KODU = ") +
                                 QuoteSql(rightsCode) + QStringLiteral(" AND (") + column +
                                 QStringLiteral(" = 1 OR ") + column +
                                 QStringLiteral(" = -1) AND ") + FormMatchCondition(caption));
        }
    } else {
        // With no row for this code and caption, the login level decides: listing needs level 1 or
        // more, refresh and select need level 3 or more. For example, level 2 may list but not
        // refresh.
        const int level = Login().level;
        allowed = kind == Check::List ? level > 0 : level > 2;
    }
    // Select checks run without a status message; list and refresh checks report to panel 0 even
    // when they refuse.
    if (kind != Check::Select)
        ShowStatusText(rightsCode + QStringLiteral(" İçin ") + caption +
                           (kind == Check::List
                                ? QStringLiteral(" Formunda Listeleme Yetkisi Kontrol Edildi")
                                : QStringLiteral(" Formunda Yenileme Yetkisi Kontrol Edildi")),
                       0);
    return allowed;
}

std::optional<ActionRights> readRights(const QString& rightsCode, const QString& caption)
{
    const QString sql =
        QStringLiteral("SELECT KODU,FORM,LISTE,EKLE,YENILE,SIL,SEC,COGALT,YAZDIR,RAPOR,DETAY "
                       "FROM USERD") +
        rowsOfCaption(rightsCode, caption);
    if (!FSDM || !SqlHasRows(sql))
        return std::nullopt;
    // The row's fields are read from the shared query FSDM->qRapor right after the check, and the
    // query is closed once the nine bits are taken. A field missing from the result counts as not
    // granted.
    TDDSet* q = FSDM->qRapor;
    auto bit = [q](const char* name) {
        const TField* f = q->findField(QString::fromLatin1(name));
        return f && granted(f->value());
    };
    ActionRights r;
    r.list = bit("LISTE");
    r.add = bit("EKLE");
    r.edit = bit("YENILE");
    r.remove = bit("SIL");
    r.select = bit("SEC");
    r.copy = bit("COGALT");
    r.print = bit("YAZDIR");
    r.report = bit("RAPOR");
    r.detail = bit("DETAY");
    q->close();
    return r;
}

} // namespace

QString FoldCaption(const QString& caption)
{
    // Only a to z are raised here; Turkish letters are left to FoldTurkishLetters.
    QString upper = caption;
    for (QChar& c : upper)
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            c = QChar(c.unicode() - 32);
    return FoldTurkishLetters(upper);
}

QString FormFoldExpression()
{
    // UPPER runs first, then the nested REPLACE calls turn each listed Turkish capital and small
    // letter into its plain Latin letter. 'İ' is replaced both among the capitals and among the
    // small letters.
    return QStringLiteral(
        " REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(REPLACE("
        "UPPER(FORM),'Ç','C'),'İ','I'),'Ş','S'),'Ğ','G'),'Ü','U'),'ç','c'),'ı','i'),'İ','I'),"
        "'ş','s'),'ğ','g'),'ü','u') ");
}

QString FormMatchCondition(const QString& caption)
{
    // The fold leaves mixed case ("ı" becomes "i"); the stored side is all
    // capitals after UPPER, so the literal is brought to capitals too.
    QString literal = FoldCaption(caption);
    for (QChar& c : literal)
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            c = QChar(c.unicode() - 32);
    // Example: the caption "Cari Kart" becomes the literal 'CARI KART', which is compared with the
    // folded FORM column.
    return FormFoldExpression() + QStringLiteral(" = ") + QuoteSql(literal);
}

bool CanListForm(const QString& rightsCode, const QString& caption)
{
    return accessCheck(Check::List, rightsCode, caption);
}

bool CanRefreshForm(const QString& rightsCode, const QString& caption)
{
    return accessCheck(Check::Refresh, rightsCode, caption);
}

bool CanSelectForm(const QString& rightsCode, const QString& caption)
{
    return accessCheck(Check::Select, rightsCode, caption);
}

std::optional<ActionRights> ReadActionRights(const QString& rightsCode, const QString& caption)
{
    return readRights(rightsCode, caption);
}

std::optional<ActionRights> ReadMenuRights(const QString& rightsCode, const QString& caption)
{
    // Menu rights live in a row of their own whose FORM is the caption followed by " MENU". The
    // upper-casing fold also matches the " Menu" rows written by AddAllModules.
    return readRights(rightsCode, caption + QStringLiteral(" MENU"));
}

ActionRights EffectiveActionRights(const std::optional<ActionRights>& row, int level)
{
    if (row)
        return *row;
    // Without a row the level decides. Example: level 2 gives list, add, select, copy, print,
    // report and detail, but neither edit nor delete.
    ActionRights r;
    r.list = level > 0;
    r.add = r.select = r.copy = r.print = r.report = r.detail = level > 1;
    r.edit = level > 2;
    r.remove = level > 3;
    return r;
}

bool MenuItemEnabled(const std::optional<ActionRights>& menuRow, int index, int level)
{
    if (!menuRow)
        return level > 1;
    const ActionRights& r = *menuRow;
    const bool byPosition[] = {r.list, r.add,   r.edit,   r.remove, r.select,
                               r.copy, r.print, r.report, r.detail};
    // Index 9 or above, and any negative index, fall back to RAPOR. For example, index 2 follows
    // YENILE and index 12 follows RAPOR.
    return index >= 0 && index < 9 ? byPosition[index] : r.report;
}

void ShowRightsStatus(const QString& rightsCode, const QString& caption)
{
    ShowStatusText(QStringLiteral("User : ") + rightsCode + QStringLiteral("    Form : ") +
                       caption + QStringLiteral("  ve  ") + caption + QStringLiteral(" Menu "),
                   0);
}

void DeleteUser(TDDSet& users)
{
    if (!AskConfirm(QStringLiteral("Kullanıcı Yetkileriyle Birlikte Silinecektir; Emin misiniz ?")))
        throw KjxError(TranslateText(QStringLiteral("İşlem iptal Edildi")));
    const TField* code = users.findField(QStringLiteral("KODU"));
    // Removes the USERD rows of the current KODU; the USER row itself is left to the dataset's own
    // delete.
    RunSqlQ(QStringLiteral("DELETE FROM USERD WHERE KODU=") +
            QuoteSql(code ? code->asString() : QString()));
}

TDDSet* SharedUserDataSet()
{
    // The QPointer clears itself when the dataset is destroyed together with FSDM, so the next
    // call builds a new one. With no FSDM and no dataset built, the result is null.
    static QPointer<TDDSet> users;
    if (!users && FSDM) {
        users = new TDDSet(FSDM);
        users->setObjectName(QStringLiteral("tUser"));
        users->setETableName(QStringLiteral("USER"));
        users->onNewRecord = [](TDDSet& ds) {
            if (TField* f = ds.findField(QStringLiteral("YETKISI")))
                f->setValue(7);
        };
        users->beforeDelete = [](TDDSet& ds) { DeleteUser(ds); };
    }
    return users;
}

QString CodeOfItem(const QString& itemText)
{
    // Example: "01 Merkez" gives "01", and text with no blank is its own code.
    const int blank = itemText.indexOf(QLatin1Char(' '));
    return blank < 0 ? itemText : itemText.left(blank);
}

bool CodeListHolds(const QString& codes, const QString& code)
{
    // The list must be framed by commas. ",01,02," holds "01", but "01,02" does not, because
    // ",01," does not occur in it.
    return codes.contains(QLatin1Char(',') + code + QLatin1Char(','));
}

QString BranchPickStatement(const QString& allowedBranches)
{
    if (allowedBranches.isEmpty())
        return QStringLiteral("SELECT SUBEKODU+' '+SUBEADI FROM SUBELER ");
    // The allowed list is passed whole as one literal, and each branch is tested as
    // ','+SUBEKODU+',' inside it. For example, SUBEKODU 02 is found in ",01,02,".
    return QStringLiteral("SELECT SUBEKODU+' '+SUBEADI FROM SUBELER WHERE CHARINDEX(") +
           QuoteSql(QStringLiteral(",")) + QStringLiteral("+SUBEKODU+") +
           QuoteSql(QStringLiteral(",")) + QLatin1Char(',') + QuoteSql(allowedBranches) +
           QStringLiteral(")>0");
}
