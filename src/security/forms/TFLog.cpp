/*
 * Provides the log viewer over LOGLISTESI and its two commands, built on the free helpers in this
 * file. The grid and record page are read-only: no update kinds, no auto edit, read-only fields
 * after every open, and the add, delete and copy actions hidden. "Silinen Kayıdı Geri Al" takes a
 * log row with ISLEM "SIL" and checks the table name and the operator's level (RestoreLevel). It
 * then reads the table's fields with an empty query and runs the INSERT that DeletedRecordInsert
 * builds from the logged content. "SQL Rapor Tasarıma Gönder" takes the statement LoggedStatement
 * extracts and opens it in the report designer after an operation password.
 */
#include "TFLog.h"

#include "DBControls.h"
#include "FormOpeners.h"
#include "FormReports.h"
#include "KjxError.h"
#include "LoginState.h"
#include "Messages.h"
#include "Passwords.h"
#include "SqlHelpers.h"
#include "SqlLiterals.h"
#include "TDDSet.h"
#include "TFSDM.h"
#include "Translation.h"

#include <QAction>
#include <QFormLayout>
#include <QLabel>
#include <QRegularExpression>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

struct LogColumn
{
    const char* field;
    const char* label;
};

// The grid's columns in order; the labels are UTF-8 and are decoded with fromUtf8 wherever they
// are used.
const LogColumn kColumns[] = {
    {"LOGID", "Log No"},        {"TARIH", "Tarih"},      {"SAAT", "Saat"},
    {"KULLANICI", "Kullanıcı"}, {"ISLEM", "İşlem"},      {"TABLOADI", "Table"},
    {"ICERIK1", "İçerik"},      {"KAYITNO", "Kayıt No"}, {"DEGISIKLIK", "Değişiklik"},
};

// Joins the field names without spaces: "LOGID,TARIH,SAAT,…,DEGISIKLIK".
QString columnList()
{
    QStringList names;
    for (const LogColumn& c : kColumns)
        names << QString::fromLatin1(c.field);
    return names.join(QLatin1Char(','));
}

SqlEngine engine()
{
    // Without a data module the date literals are written for SQLite.
    return FSDM ? FSDM->DB->engine() : SqlEngine::SQLite;
}

// Decimal commas become points before parsing. "12,5" becomes 12.5, written as "12" for a
// whole-number field (truncated through qint64) or through SqlFloatLiteral otherwise. "1.234,5"
// becomes "1.234.5", which does not parse and gives "0".
QString numberLiteral(const QString& value, bool whole)
{
    QString t = value;
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double v = t.toDouble(&ok);
    if (!ok)
        return QStringLiteral("0");
    return whole ? QString::number(qint64(v)) : SqlFloatLiteral(v);
}

QString dateLiteral(const QString& value)
{
    // A time of day alone (its date part was the empty date) stays text.
    if (value.size() > 2 && value.at(2) == QLatin1Char(':'))
        return QuoteSql(value);
    // Only the first ten characters are read as a date; text that does not parse is kept as a
    // quoted string.
    const QDate d = ParseDateText(value.left(10));
    return d.isValid() ? SqlDateLiteral(engine(), d) : QuoteSql(value);
}

} // namespace

// Each content line reads "NAME: value" and is split at the first colon only, so a value such as a
// time keeps its own colons. Values are trimmed and cut to 1000 characters, and "30.12.1899" is
// removed; a value left empty, a name the table lacks and an auto-increment field are skipped. For
// "ADI: Ali" and "ID: 5", with ID auto-increment, only [ADI] is inserted. No usable line gives an
// empty string.
QString DeletedRecordInsert(const QString& tableName, const TDDSet& table, const QString& content)
{
    QStringList columns, values;
    for (const QString& line : content.split(QRegularExpression(QStringLiteral("[\r\n]+")))) {
        const int colon = line.indexOf(QLatin1Char(':'));
        if (colon < 0)
            continue;
        const QString name = line.left(colon).trimmed();
        QString value = line.mid(colon + 1).trimmed().left(1000);
        value.remove(QStringLiteral("30.12.1899"));
        value = value.trimmed();
        if (value.isEmpty())
            continue;
        TField* f = table.findField(name);
        if (!f || f->isAutoIncrement())
            continue;
        QString literal;
        if (f->isBoolean()) {
            const QString up = value.toUpper();
            // Anything but TRUE / FALSE is still only a quoted literal.
            literal = up == QLatin1String("TRUE")    ? QStringLiteral("1")
                      : up == QLatin1String("FALSE") ? QStringLiteral("0")
                                                     : QuoteSql(value);
        } else if (f->isNumeric()) {
            literal = numberLiteral(value, f->isInteger());
        } else if (f->isDateTime()) {
            literal = dateLiteral(value);
        } else {
            literal = QuoteSql(value);
        }
        // Column names come from the table's own fields, not from the log text, and are written in
        // square brackets.
        columns << QLatin1Char('[') + f->name() + QLatin1Char(']');
        values << literal;
    }
    if (columns.isEmpty())
        return {};
    return QStringLiteral(" INSERT INTO ") + tableName + QLatin1Char('(') +
           columns.join(QLatin1Char(',')) + QLatin1Char(')') + QStringLiteral(" VALUES (") +
           values.join(QLatin1Char(',')) + QStringLiteral(") ");
}

int RestoreLevel(const QString& tableName)
{
    // Putting a row back is adding it. A user or rights row comes back
    // without its password and with its old level, so it takes the level of
    // the user editor.
    static const QStringList rightsTables{QStringLiteral("USER"), QStringLiteral("USERD")};
    // USER and USERD, in any case, need level 5; every other table needs level 2.
    return rightsTables.contains(tableName.toUpper()) ? 5 : 2;
}

TFLog::TFLog(QWidget* parent) : TFStdDev(parent)
{
    setObjectName(QStringLiteral("FLog"));
    setWindowTitle(QStringLiteral("Log Listesi"));
    tDBG->setETableName(QStringLiteral("LOGLISTESI"));
    tDBG->setEColumns(columnList());
    tDBG->setEOrder(QStringLiteral("TARIH DESC,SAAT DESC"));
    // No update kinds are allowed and auto edit is off, so the log cannot be changed from the
    // grid.
    tDBG->setEAllowedUpdateKinds({});
    dsDBG->setAutoEdit(false);
    tDBG->afterOpen = [](TDDSet& ds) {
        for (const LogColumn& c : kColumns)
            if (TField* f = ds.findField(QString::fromLatin1(c.field))) {
                f->setDisplayLabel(QString::fromUtf8(c.label));
                // Fields are made read-only after every open, because reopening creates them
                // again.
                f->setReadOnly(true);
            }
    };

    // Record page: date, time, table, user and description, the content
    // in a memo.
    auto* box = new QWidget(Panel3);
    box->setObjectName(QStringLiteral("PLog"));
    auto* fl = new QFormLayout(box);
    const LogColumn edits[] = {{"TARIH", "Tarih"},
                               {"SAAT", "Saat"},
                               {"TABLOADI", "Table"},
                               {"KULLANICI", "Kullanıcı"},
                               {"DEGISIKLIK", "Değişiklik"}};
    for (const LogColumn& c : edits) {
        auto* e = new TDBEdit(box);
        e->setObjectName(QStringLiteral("E") + QString::fromLatin1(c.field));
        e->setDataSource(dsDBG);
        e->setDataField(QString::fromLatin1(c.field));
        e->setReadOnly(true);
        fl->addRow(QString::fromUtf8(c.label) + QStringLiteral(" :"), e);
    }
    auto* memo = new TDBMemo(box);
    memo->setObjectName(QStringLiteral("MICERIK1"));
    memo->setDataSource(dsDBG);
    memo->setDataField(QStringLiteral("ICERIK1"));
    memo->setReadOnly(true);
    fl->addRow(QStringLiteral("İçerik :"), memo);
    // Panel3 must already have a QVBoxLayout: the static_cast does not check. The record box goes
    // in at the top of it.
    static_cast<QVBoxLayout*>(Panel3->layout())->insertWidget(0, box);

    // The viewer's own commands; a refusal is shown as an error.
    auto command = [this](const QString& caption, const char* name, void (TFLog::*run)()) {
        auto* a = new QAction(caption, this);
        a->setObjectName(QString::fromLatin1(name));
        addAction(a);
        connect(a, &QAction::triggered, this, [this, run] {
            try {
                (this->*run)();
            } catch (const KjxError& e) {
                ShowError(e.text());
            }
        });
        if (auto* bar = findChild<QToolBar*>(QStringLiteral("Standart")))
            bar->addAction(a);
    };
    command(QStringLiteral("Silinen Kayıdı Geri Al"), "AGeriAl", &TFLog::RestoreDeletedRecord);
    command(QStringLiteral("SQL Rapor Tasarıma Gönder"), "ARaporTasarim",
            &TFLog::SendSqlToReportDesign);
    for (const char* name : {"AEkle", "ASil", "ACogalt"})
        if (QAction* a = action(QString::fromLatin1(name)))
            a->setVisible(false);
}

void TFLog::ASecExecute()
{
    // When the form was opened to pick a row, "Seç" keeps its normal choice; otherwise it opens
    // the record page.
    if (isPicker())
        TFStdDev::ASecExecute();
    else
        RecordShow();
}

QString LoggedStatement(const QString& operation, const QString& area, const QString& content,
                        const QString& change)
{
    // The comparisons trim but are case-sensitive. An "SQL" row gives its content with every
    // double quote changed to a single quote; an "UPDDEL" row whose area is "SQL" gives its change
    // text; any other row gives an empty string.
    if (operation.trimmed() == QLatin1String("SQL"))
        return QString(content).replace(QLatin1Char('"'), QLatin1Char('\''));
    if (operation.trimmed() == QLatin1String("UPDDEL") && area.trimmed() == QLatin1String("SQL"))
        return change;
    return {};
}

void TFLog::SendSqlToReportDesign()
{
    const auto text = [this](const char* name) {
        return tDBG->fieldByName(QString::fromLatin1(name))->asString();
    };
    const QString sql =
        tDBG->active() && !tDBG->isEmpty()
            ? LoggedStatement(text("ISLEM"), text("TABLOADI"), text("ICERIK1"), text("DEGISIKLIK"))
            : QString();
    // An empty or blank statement, including the empty dataset case, is refused before the
    // password is asked for.
    if (sql.trimmed().isEmpty())
        throw KjxError(QStringLiteral("Sadece SQL LOG kayıtları için kullanılabilir."));
    // A refused or cancelled password returns without a message.
    if (!AskOperationPassword(QStringLiteral("Rapor Tasarıma Giriş Şifresi")))
        return;
    OpenQueryReportDesigner(sql);
}

void TFLog::RestoreDeletedRecord()
{
    if (!tDBG->active() || tDBG->isEmpty() ||
        tDBG->fieldByName(QStringLiteral("ISLEM"))->asString().trimmed() != QLatin1String("SIL"))
        throw KjxError(QStringLiteral("Sadece Silinen LOG kayıtları için kullanılabilir."));
    const QString tableName = tDBG->fieldByName(QStringLiteral("TABLOADI"))->asString().trimmed();
    // Table names come from the log; only a plain name is looked at.
    static const QRegularExpression plainName(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    // A name that is not a single plain identifier, such as "dbo.T", ends the command silently.
    if (!plainName.match(tableName).hasMatch())
        return;
    const LoginState& login = Login();
    // The level is checked only while rights are enforced.
    if (login.rightsEnforced && login.level < RestoreLevel(tableName))
        throw KjxError(TranslateText(
            QStringLiteral("Silinen Kayıdı Geri Almak İçin Yetki Seviyeniz Yetersiz !")));
    TDDSet probe;
    // The zero-row query supplies only the table's field definitions, which DeletedRecordInsert
    // uses for types and auto-increment. A table that cannot be opened ends the command silently.
    probe.setCommandText(QStringLiteral("SELECT TOP 0 * FROM ") + tableName);
    try {
        probe.open();
    } catch (const KjxError&) {
        return;
    }
    const QString sql = DeletedRecordInsert(
        tableName, probe, tDBG->fieldByName(QStringLiteral("ICERIK1"))->asString());
    if (sql.isEmpty())
        return;
    // A failing INSERT is reported as information with its reason and is not raised further.
    try {
        RunSqlQ2(sql);
    } catch (const KjxError& e) {
        ShowInfoMessage(QStringLiteral("Silinen kayıt tabloya tekrar eklenemedi. Nedeni : ") +
                        e.text());
        return;
    }
    ShowInfoMessage(QStringLiteral("Silinen kayıt tabloya tekrar eklendi."));
}
