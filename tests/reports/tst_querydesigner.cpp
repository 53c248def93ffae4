/*
 * Exercises the query report designer TFRaporTas, and the helpers around it, against one SQLite
 * database that all tests share. initTestCase starts the shared module once and saves the file
 * hooks. Before each test, init resets the scripted UI answers and the login (user ADM, level 7),
 * rebuilds the tables ODA (three rows, key ODANO) and NOKEY (no key), empties LOG and clears the
 * system password setting. Tests replace QueryDesignerFileHooks to supply paths instead of file
 * dialogs, then put m_savedFiles back. ModalAnswer scripts the password and form-choice dialogs,
 * and refusals arrive as a thrown KjxError whose text is checked.
 */
#include "DataFixture.h"
#include "IniFile.h"
#include "KjxError.h"
#include "LoginState.h"
#include "ModalAnswer.h"
#include "Passwords.h"
#include "ProgramFolder.h"
#include "QueryReportDesign.h"
#include "ScriptedUi.h"
#include "SettingsStore.h"
#include "SqlHelpers.h"
#include "StartupSequence.h"
#include "TDDSet.h"
#include "TFLog.h"
#include "TFRPFSec.h"
#include "TFRaporTas.h"
#include "TFSDM.h"
#include "TOrvanixDB.h"
#include "TestDatabases.h"
#include "TestFiles.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QtTest>

#include <memory>

namespace {

// Counts the LOG rows whose ISLEM is 'UPDDEL', whose [TABLE] is 'SQL' and whose DEGISIKLIK starts
// with the given prefix. These are the statements the designer ran.
int logRows(const QString& statementStart)
{
    std::unique_ptr<TDDSet> rows = OpenReadOnlyDataSet(
        QStringLiteral("SELECT DEGISIKLIK FROM LOG WHERE ISLEM='UPDDEL' AND [TABLE]='SQL'"));
    int n = 0;
    for (rows->first(); !rows->eof(); rows->next())
        if (rows->fieldByName(QStringLiteral("DEGISIKLIK"))->asString().startsWith(statementStart))
            ++n;
    return n;
}

// Used below to read one ODA value back as text after a run.
QString lookup(const QString& sql)
{
    return SqlLookup(sql);
}

} // namespace

class TstQueryDesigner : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void statementKinds_data();
    void statementKinds();
    void runStatements_data();
    void runStatements();
    void templateFromTheGrid_data();
    void templateFromTheGrid();
    void templateNeedsAResult();
    void reportFileFormat();
    void reportFileRefusesForeignCharacters();
    void unreadableReportFile_data();
    void unreadableReportFile();
    void scratchNameStaysInTheFolder_data();
    void scratchNameStaysInTheFolder();
    void editingRefused_data();
    void editingRefused();
    void listDesignRoundTrip();
    void listDesignNameRefused_data();
    void listDesignNameRefused();
    void tableStructure();
    void loggedStatement_data();
    void loggedStatement();
    void printForms_data();
    void printForms();

private:
    std::unique_ptr<ScriptedUi> m_ui;
    std::unique_ptr<DataFixture> m_fx;
    // The file hooks as they were when the test case started. They are restored after each test
    // that replaces them, and again in cleanupTestCase.
    QueryDesignerFiles m_savedFiles;
};

void TstQueryDesigner::initTestCase()
{
    RegisterSecurityDialogs();
    m_ui = std::make_unique<ScriptedUi>();
    m_fx = std::make_unique<DataFixture>(SqlEngine::SQLite);
    KJX_FIXTURE_OR_SKIP(*m_fx);
    QVERIFY(m_fx->startSharedModule());
    m_savedFiles = QueryDesignerFileHooks();
}

void TstQueryDesigner::cleanupTestCase()
{
    QueryDesignerFileHooks() = m_savedFiles;
    m_fx.reset();
    m_ui.reset();
}

void TstQueryDesigner::init()
{
    // Answers queued but not used by an earlier test would otherwise be consumed by the next one.
    m_ui->clear();
    m_ui->formAnswers.clear();
    m_ui->inputAnswers.clear();
    Login() = LoginState();
    Login().userCode = QStringLiteral("ADM");
    Login().level = 7;
    Login().loggedIn = true;
    // The result is not checked, because on the first run there is nothing to drop.
    FSDM->DB->execCommand(QStringLiteral("DROP TABLE IF EXISTS ODA"));
    FSDM->DB->execCommand(QStringLiteral("DROP TABLE IF EXISTS NOKEY"));
    QVERIFY(FSDM->DB->execCommand(
        QStringLiteral("CREATE TABLE ODA (ODANO INTEGER PRIMARY KEY, TIP VARCHAR(10), FIYAT FLOAT, "
                       "GIRIS DATETIME, ACIKLAMA VARCHAR(40))")));
    // Room 103 has a NULL GIRIS, so a filter on GIRIS lists only 101 and 102.
    QVERIFY(FSDM->DB->execCommand(QStringLiteral(
        "INSERT INTO ODA VALUES (101,'Tek',1500.5,'2026-01-02 00:00:00','Deniz'),"
        "(102,'Çift',2100,'2026-01-03 00:00:00','Bahçe'),(103,'Suit',4000,NULL,'Köşe')")));
    QVERIFY(FSDM->DB->execCommand(QStringLiteral("CREATE TABLE NOKEY (A INTEGER, B INTEGER)")));
    // LOG is emptied so that logRows counts only this test's statements.
    FSDM->DB->execCommand(QStringLiteral("DELETE FROM LOG"));
    WriteSetting(QStringLiteral("Sistem"), QStringLiteral("Sistem Şifresi"), QString());
}

void TstQueryDesigner::statementKinds_data()
{
    QTest::addColumn<QString>("statement");
    QTest::addColumn<bool>("refused");
    QTest::addColumn<bool>("query");

    QTest::newRow("select") << "SELECT * FROM ODA" << false << true;
    QTest::newRow("two blanks then select") << "  SELECT * FROM ODA" << false << true;
    QTest::newRow("lower-case select") << "select * from ODA" << false << true;
    // Two leading blanks still count as a query (row above), but four do not.
    QTest::newRow("select after four characters") << "    SELECT 1" << false << false;
    QTest::newRow("transform") << "  TRANSFORM SUM(A) SELECT B FROM T PIVOT C" << false << true;
    // A statement starting with WITH is not taken as a query, so it runs as a command.
    QTest::newRow("common table expression runs as a command")
        << "WITH X AS (SELECT 1 AS A) SELECT * FROM X" << false << false;
    QTest::newRow("update") << "UPDATE ODA SET TIP='X'" << false << false;
    // [USER] is refused even for a SELECT. FOLYOISL is refused for update and delete in any letter
    // case, yet a SELECT on it passes.
    QTest::newRow("users") << "SELECT * FROM [USER]" << true << true;
    QTest::newRow("settings") << "delete from config" << true << false;
    QTest::newRow("update of FOLYOISL, any case") << "update FolyoIsl set A=1" << true << false;
    QTest::newRow("delete from FOLYOISL") << "DELETE FROM FOLYOISL" << true << false;
    QTest::newRow("select on FOLYOISL") << "SELECT * FROM FOLYOISL" << false << true;
}

void TstQueryDesigner::statementKinds()
{
    QFETCH(QString, statement);
    QFETCH(bool, refused);
    QFETCH(bool, query);
    // An empty refusal text means the statement is allowed.
    QCOMPARE(!DesignerStatementRefusal(statement).isEmpty(), refused);
    QCOMPARE(IsDesignerQuery(statement), query);
}

// F2 on line 1: what ran, what the operator saw, what LOG holds.
void TstQueryDesigner::runStatements_data()
{
    QTest::addColumn<QString>("statement");
    QTest::addColumn<QString>("password"); // "ok", "cancel" or "" (not asked)
    QTest::addColumn<bool>("ran");
    QTest::addColumn<QString>("status");
    QTest::addColumn<bool>("successShown");
    QTest::addColumn<int>("logged");
    QTest::addColumn<QString>("tipOf101");

    // Queries are logged too, so each successful run leaves one LOG row.
    QTest::newRow("query") << "SELECT ODANO,TIP FROM ODA"
                           << "" << true << " Listelenen  : 3" << false << 1 << "Tek";
    // BUGUN must be usable in the statement; row 103, with its NULL GIRIS, drops out, giving 2.
    QTest::newRow("query with BUGUN") << "SELECT ODANO FROM ODA WHERE GIRIS < BUGUN"
                                      << "" << true << " Listelenen  : 2" << false << 1 << "Tek";
    // A command asks for the system password. Once that is accepted it runs, shows the success
    // message, is logged once and changes 101 to Kral.
    QTest::newRow("command after the system password")
        << "UPDATE ODA SET TIP='Kral' WHERE ODANO=101"
        << "ok" << true << "" << true << 1 << "Kral";
    // Cancelling the password runs nothing and logs nothing.
    QTest::newRow("command, password cancelled") << "UPDATE ODA SET TIP='Kral' WHERE ODANO=101"
                                                 << "cancel" << false << "" << false << 0 << "Tek";
    // A command the database rejects after the password is still logged once, although the run
    // reports false.
    QTest::newRow("command the database refuses") << "UPDATE YOKTABLO SET A=1"
                                                  << "ok" << false << "" << false << 1 << "Tek";
    QTest::newRow("query the database refuses") << "SELECT NOPE FROM ODA"
                                                << "" << false << "" << false << 1 << "Tek";
    // A refused statement asks for no password and is not logged.
    QTest::newRow("refused statement") << "UPDATE FOLYOISL SET A=1"
                                       << "" << false << "" << false << 0 << "Tek";
}

void TstQueryDesigner::runStatements()
{
    QFETCH(QString, statement);
    QFETCH(QString, password);
    QFETCH(bool, ran);
    QFETCH(QString, status);
    QFETCH(bool, successShown);
    QFETCH(int, logged);
    QFETCH(QString, tipOf101);

    TFRaporTas designer;
    designer.MM->setPlainText(statement + QStringLiteral("\nikinci satır"));
    bool result = false;
    if (password.isEmpty()) {
        result = designer.RunSql();
    } else {
        // Clicks BtnPost for "ok" and BtnVazgec otherwise. It is set up before RunSql, which opens
        // the dialog.
        ModalAnswer<TFSifreGir> answer([&](TFSifreGir* d, QStringList&) {
            (password == QLatin1String("ok") ? d->BtnPost : d->BtnVazgec)->click();
        });
        result = designer.RunSql();
        QVERIFY(answer.answered());
    }
    QCOMPARE(result, ran);
    if (!status.isEmpty())
        QCOMPARE(designer.LblStatus->text(), status);
    const bool success = m_ui->beyondStatusBar()
                             .join(QLatin1Char('\n'))
                             .contains(QStringLiteral("İşlem Başarıyla Tamamlandı"));
    QCOMPARE(success, successShown);
    // LOG keeps statements without their quotes.
    QCOMPARE(logRows(QString(statement).remove(QLatin1Char('\'')).left(20)), logged);
    QCOMPARE(lookup(QStringLiteral("SELECT TIP FROM ODA WHERE ODANO=101")), tipOf101);
    // The text stays as it was.
    QCOMPARE(designer.MM->toPlainText(), statement + QStringLiteral("\nikinci satır"));
    // A successful query that reads TIP from ODA fills the title with "ODA Listesi".
    if (status.contains(QLatin1String("Listelenen")) && statement.contains(QLatin1String("TIP")))
        QCOMPARE(designer.EBaslik->text(), QStringLiteral("ODA Listesi"));
}

void TstQueryDesigner::templateFromTheGrid_data()
{
    QTest::addColumn<QString>("statement");
    QTest::addColumn<QList<int>>("widths");
    QTest::addColumn<QStringList>("tail");

    // 200 pixels give TIP a 20-dash column, while 64 and 80 both give 10. The 5-pixel GIRIS column
    // has no header and no field in the tail.
    QTest::newRow("types and widths")
        << "SELECT ODANO,TIP,FIYAT,GIRIS FROM ODA" << QList<int>{64, 200, 80, 5}
        << QStringList{" ODANO      TIP                  FIYAT     ",
                       " ---------- -------------------- ----------",
                       "{ [>ODANO:N] [TIP               ] [$FIYAT:N]}"};
    // With no rows the columns are still laid out; 100 pixels give TIP 12 dashes.
    QTest::newRow("zero rows still give the columns")
        << "SELECT TIP FROM ODA WHERE 1=0" << QList<int>{100}
        << QStringList{" TIP         ", " ------------", "{ [TIP       ]}"};
}

void TstQueryDesigner::templateFromTheGrid()
{
    QFETCH(QString, statement);
    QFETCH(QList<int>, widths);
    QFETCH(QStringList, tail);

    TFRaporTas designer;
    designer.MM->setPlainText(statement);
    QVERIFY(designer.RunSql());
    // Lowers the minimum section size so that the 5-pixel width above is really applied.
    designer.DBG->horizontalHeader()->setMinimumSectionSize(1);
    for (int i = 0; i < widths.size(); ++i)
        designer.DBG->horizontalHeader()->resizeSection(i, widths[i]);
    QVERIFY(designer.BuildTemplate());
    const QStringList lines = designer.MM->toPlainText().split(QLatin1Char('\n'));
    QCOMPARE(lines.first(), statement);
    QCOMPARE(lines.mid(1, 2), (QStringList{QString(), QStringLiteral("Orvanix")}));
    QCOMPARE(lines[3], QString(78, QLatin1Char(' ')) + QStringLiteral("Tarih       : [BUGUN   ]"));
    QCOMPARE(lines[7],
             QString(25, QLatin1Char(' ')) + QStringLiteral("............      LİSTESİ  "));
    QCOMPARE(lines.mid(lines.size() - 3), tail);
}

void TstQueryDesigner::templateNeedsAResult()
{
    TFRaporTas designer;
    designer.MM->setPlainText(QStringLiteral("SELECT * FROM ODA"));
    try {
        // Building a template without a run result must throw, and it must leave the text as it
        // was.
        designer.BuildTemplate();
        QFAIL("a template was built without a result");
    } catch (const KjxError& e) {
        QCOMPARE(e.text(), QStringLiteral("Önce SQL i Yazıp, Çalıştırmalısınız."));
    }
    QCOMPARE(designer.MM->toPlainText(), QStringLiteral("SELECT * FROM ODA"));
}

void TstQueryDesigner::reportFileFormat()
{
    TFRaporTas designer;
    const QString sql =
        QStringLiteral("SELECT ODANO,TIP FROM ODA WHERE TIP<>'Çift' ORDER BY ODANO");
    designer.MM->setPlainText(sql);
    QVERIFY(designer.RunSql());
    designer.DBG->horizontalHeader()->resizeSection(0, 64);
    designer.DBG->horizontalHeader()->resizeSection(1, 100);
    QVERIFY(designer.BuildTemplate());
    const QString path = TFRaporTas::QueryFolder() + QStringLiteral("ODALAR.RPR");
    // Any earlier file is removed, so the checks read only this run's output.
    QFile::remove(path);
    QString offered;
    // Stands in for the save dialog. It records the folder offered and returns the fixed path.
    QueryDesignerFileHooks().askSavePath = [&](QWidget*, const QString& folder) {
        offered = folder;
        return path;
    };
    designer.AF5->trigger();
    QCOMPARE(offered, TFRaporTas::QueryFolder());
    const QByteArray bytes = ReadFileBytes(path);
    // Code page 1254, CR LF after every line, the statement on line 1.
    QVERIFY(bytes.startsWith(QByteArray("SELECT ODANO,TIP FROM ODA WHERE TIP<>'\xC7")));
    QVERIFY(bytes.contains("\xDDSTES\xDD"));
    QVERIFY(bytes.endsWith("\r\n"));
    // Every LF is preceded by CR, so there is no bare LF.
    QCOMPARE(bytes.count("\r\n"), bytes.count('\n'));
    // One CR LF per block means the last line also ends with CR LF.
    QCOMPARE(bytes.count("\r\n"), designer.MM->document()->blockCount());
    // What a report run does with it: line 1 reads the rows, the rest is
    // the template.
    const QStringList lines = ReadQueryReportFile(path).split(QLatin1Char('\n'));
    QCOMPARE(lines.first(), sql);
    QCOMPARE(lines.join(QLatin1Char('\n')), designer.MM->toPlainText());
    std::unique_ptr<TDDSet> rows = OpenReadOnlyDataSet(lines.first());
    QVERIFY(rows);
    // Two rows come back, because the 'Çift' row is excluded. That only happens if its letters
    // survived the write and the read.
    QCOMPARE(rows->recordCount(), 2);
    QCOMPARE(lines.last(), QStringLiteral("{ [>ODANO:N] [TIP       ]}"));
    // F1 brings it back.
    TFRaporTas again;
    // Stands in for the open dialog, so the F1 action loads the file just written.
    QueryDesignerFileHooks().askOpenPath = [&](QWidget*, const QString&) { return path; };
    again.AF1->trigger();
    QCOMPARE(again.MM->toPlainText(), designer.MM->toPlainText());
    QueryDesignerFileHooks() = m_savedFiles;
}

void TstQueryDesigner::reportFileRefusesForeignCharacters()
{
    TFRaporTas designer;
    // The check mark has no byte in code page 1254, so saving must throw and create no file.
    designer.MM->setPlainText(QStringLiteral("SELECT 1\n✓ işaret"));
    const QString path = TFRaporTas::QueryFolder() + QStringLiteral("ISARET.RPR");
    QFile::remove(path);
    QVERIFY_THROWS_EXCEPTION(KjxError, designer.SaveReportTo(path));
    QVERIFY(!QFileInfo::exists(path));
}

void TstQueryDesigner::unreadableReportFile_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("missing") << "YOK.RPR";
    QTest::newRow("a folder") << "KLASOR";
}

void TstQueryDesigner::unreadableReportFile()
{
    QFETCH(QString, name);
    // The folder is created so that the "a folder" row points at a directory rather than a file.
    QDir().mkpath(TFRaporTas::QueryFolder() + QStringLiteral("KLASOR"));
    TFRaporTas designer;
    designer.MM->setPlainText(QStringLiteral("SELECT 1"));
    // Returns the offered folder plus the row's name, so the designer is handed a missing file or
    // a folder.
    QueryDesignerFileHooks().askOpenPath = [&](QWidget*, const QString& folder) {
        return folder + name;
    };
    try {
        designer.ChooseReport();
        QFAIL("an unreadable file was taken");
    } catch (const KjxError& e) {
        QVERIFY2(e.text().contains(QStringLiteral("Rapor Dosyasi Bulunamadi")),
                 qPrintable(e.text()));
    }
    // Hooks are restored before the last check, so that a failure there does not leave them
    // replaced.
    QueryDesignerFileHooks() = m_savedFiles;
    QCOMPARE(designer.MM->toPlainText(), QStringLiteral("SELECT 1"));
}

void TstQueryDesigner::scratchNameStaysInTheFolder_data()
{
    QTest::addColumn<QString>("userCode");
    QTest::addColumn<QString>("refusal");

    // Each user code contains a separator or dots and must be refused with text containing "rapor
    // adı".
    QTest::newRow("separator") << "a/b"
                               << "rapor adı";
    QTest::newRow("dots") << ".."
                          << "rapor adı";
    QTest::newRow("backslash") << "..\\x"
                               << "rapor adı";
}

void TstQueryDesigner::scratchNameStaysInTheFolder()
{
    QFETCH(QString, userCode);
    QFETCH(QString, refusal);
    Login().userCode = userCode;
    TFRaporTas designer;
    designer.MM->setPlainText(QStringLiteral("SELECT 1"));
    // Snapshot of the program folder's files, used to show that the refused run wrote nothing.
    const QStringList before = QDir(ProgramFolder::path()).entryList(QDir::Files);
    try {
        designer.ShowReport();
        QFAIL("the scratch file was written");
    } catch (const KjxError& e) {
        QVERIFY2(e.text().contains(refusal), qPrintable(e.text()));
    }
    QCOMPARE(QDir(ProgramFolder::path()).entryList(QDir::Files), before);
}

void TstQueryDesigner::editingRefused_data()
{
    QTest::addColumn<QString>("statement");
    QTest::addColumn<int>("level");
    QTest::addColumn<QString>("refusal"); // empty: editing allowed after the password

    // Only a keyed single table at level 7 may be edited. Grouping is refused with the same text
    // as joins.
    QTest::newRow("one table with a key") << "SELECT ODANO,TIP FROM ODA" << 7 << "";
    QTest::newRow("a join") << "SELECT O.ODANO,N.A FROM ODA O JOIN NOKEY N ON N.A=O.ODANO" << 7
                            << "Birden fazla tablodan";
    QTest::newRow("a list of tables")
        << "SELECT ODA.ODANO FROM ODA, NOKEY" << 7 << "Birden fazla tablodan";
    QTest::newRow("grouped") << "SELECT TIP, COUNT(*) AS N FROM ODA GROUP BY TIP" << 7
                             << "Birden fazla tablodan";
    QTest::newRow("no key") << "SELECT A,B FROM NOKEY" << 7 << "Anahtarı olmayan";
    QTest::newRow("level too low") << "SELECT ODANO,TIP FROM ODA" << 6 << "Yetki Seviyeni Yetersiz";
}

void TstQueryDesigner::editingRefused()
{
    QFETCH(QString, statement);
    QFETCH(int, level);
    QFETCH(QString, refusal);

    Login().level = level;
    TFRaporTas designer;
    designer.MM->setPlainText(statement);
    // The run comes first so that result() holds a data set for ToggleEditing to check.
    QVERIFY(designer.RunSql());
    if (!refusal.isEmpty()) {
        try {
            designer.ToggleEditing();
            QFAIL("editing was allowed");
        } catch (const KjxError& e) {
            QVERIFY2(e.text().contains(refusal), qPrintable(e.text()));
        }
        // After a refusal, the toggle stays unchecked and the data set still refuses modification.
        QVERIFY(!designer.AEditable->isChecked());
        QVERIFY(!designer.result()->permits(TDDSet::ukModify));
        return;
    }
    // Before the toggle, the result is read-only even when editing would be allowed.
    QVERIFY(!designer.result()->permits(TDDSet::ukModify));
    ModalAnswer<TFSifreGir> ok([](TFSifreGir* d, QStringList&) { d->BtnPost->click(); });
    designer.ToggleEditing();
    QVERIFY(ok.answered());
    QVERIFY(designer.AEditable->isChecked());
    // An edit in the grid reaches exactly the row shown.
    TDDSet* rows = designer.result();
    QVERIFY(rows->locate(QStringLiteral("ODANO"), 102));
    rows->edit();
    rows->fieldByName(QStringLiteral("TIP"))->setAsString(QStringLiteral("Aile"));
    rows->post();
    QCOMPARE(lookup(QStringLiteral("SELECT TIP FROM ODA WHERE ODANO=102")), QStringLiteral("Aile"));
    QCOMPARE(lookup(QStringLiteral("SELECT TIP FROM ODA WHERE ODANO=101")), QStringLiteral("Tek"));
}

void TstQueryDesigner::listDesignRoundTrip()
{
    // The design file is named after the title in ListDesignFolder. The old one is removed so the
    // reopen reads this run's save.
    QFile::remove(TFRaporTas::ListDesignFolder() + QStringLiteral("Oda Listesi"));
    {
        TFRaporTas designer;
        designer.MM->setPlainText(QStringLiteral("SELECT ODANO,TIP,FIYAT FROM ODA"));
        QVERIFY(designer.RunSql());
        designer.EBaslik->setText(QStringLiteral("Oda Listesi"));
        QHeaderView* header = designer.DBG->horizontalHeader();
        // Logical column 2 (FIYAT) goes to visual position 0, which is why logicalIndex(0) must
        // later be 2.
        header->moveSection(2, 0); // FIYAT first
        // Column 1 is TIP and column 0 is ODANO; only ODANO is hidden.
        header->resizeSection(1, 150);
        header->setSectionHidden(0, true);
        // Queues the one true answer that the scripted UI gives during the save.
        m_ui->formAnswers.enqueue(true);
        // The designer is destroyed at the end of this block, so the reopened layout can only come
        // from the file.
        designer.SaveListDesign();
    }
    const QString path = TFRaporTas::ListDesignFolder() + QStringLiteral("Oda Listesi");
    // The statement is stored under the "Rapor Tasarim" section, key SQL.
    QCOMPARE(IniFile(path).value(QStringLiteral("Rapor Tasarim"), QStringLiteral("SQL")),
             QStringLiteral("SELECT ODANO,TIP,FIYAT FROM ODA"));
    TFRaporTas again;
    again.OpenListDesign(QStringLiteral("Oda Listesi"));
    QCOMPARE(again.MM->toPlainText(), QStringLiteral("SELECT ODANO,TIP,FIYAT FROM ODA"));
    QCOMPARE(again.EBaslik->text(), QStringLiteral("Oda Listesi"));
    QHeaderView* header = again.DBG->horizontalHeader();
    QCOMPARE(header->logicalIndex(0), 2);
    QCOMPARE(header->sectionSize(1), 150);
    QVERIFY(header->isSectionHidden(0));
    QVERIFY(!header->isSectionHidden(1));
}

void TstQueryDesigner::listDesignNameRefused_data()
{
    QTest::addColumn<QString>("title");
    // Each title must make the save throw. The last check confirms that no file named Oda appeared
    // in the program folder.
    QTest::newRow("out of the folder") << "../Oda";
    QTest::newRow("separator") << "a/b";
    QTest::newRow("empty") << "  ";
}

void TstQueryDesigner::listDesignNameRefused()
{
    QFETCH(QString, title);
    TFRaporTas designer;
    designer.MM->setPlainText(QStringLiteral("SELECT ODANO FROM ODA"));
    QVERIFY(designer.RunSql());
    designer.EBaslik->setText(title);
    m_ui->formAnswers.enqueue(true);
    QVERIFY_THROWS_EXCEPTION(KjxError, designer.SaveListDesign());
    QVERIFY(!QFileInfo::exists(ProgramFolder::path() + QStringLiteral("Oda")));
}

void TstQueryDesigner::tableStructure()
{
    TFRaporTas designer;
    // Picks ODA; the queued true answer is used while the structure is shown.
    designer.CBTablo->setCurrentText(QStringLiteral("ODA"));
    m_ui->formAnswers.enqueue(true);
    designer.ShowTableStructure();
    const QStringList lines = designer.MM->toPlainText().split(QLatin1Char('\n'));
    QCOMPARE(lines.mid(0, 5), (QStringList{"ODA", "", "", "Field Name          Field Type ",
                                           "---------------     ------------"}));
    // VARCHAR(10) is listed as String(10), DATETIME as Date and FLOAT as Float.
    QVERIFY(lines.contains(QStringLiteral("TIP             :  String(10)")));
    QVERIFY(lines.contains(QStringLiteral("GIRIS           :  Date")));
    QVERIFY(lines.contains(QStringLiteral("FIYAT           :  Float")));
}

void TstQueryDesigner::loggedStatement_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("area");
    QTest::addColumn<QString>("content");
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("statement");

    // For an SQL row, the content is returned with its double quotes turned into single quotes.
    QTest::newRow("SQL row") << "SQL"
                             << "MISAFIR"
                             << "SELECT * FROM X WHERE A=\"b\""
                             << ""
                             << "SELECT * FROM X WHERE A='b'";
    // For UPDDEL on SQL, the statement comes from the change column. A deletion, or any other
    // operation, gives an empty string.
    QTest::newRow("statement the designer ran") << "UPDDEL"
                                                << "SQL"
                                                << ""
                                                << "SELECT ODANO FROM ODA"
                                                << "SELECT ODANO FROM ODA";
    QTest::newRow("deleted record") << "SIL"
                                    << "ODA"
                                    << "ODANO : 1"
                                    << ""
                                    << "";
    QTest::newRow("other operation on SQL") << "SETPROGDATE"
                                            << "SQL"
                                            << ""
                                            << "x"
                                            << "";
}

void TstQueryDesigner::loggedStatement()
{
    QFETCH(QString, operation);
    QFETCH(QString, area);
    QFETCH(QString, content);
    QFETCH(QString, change);
    QFETCH(QString, statement);
    QCOMPARE(LoggedStatement(operation, area, content, change), statement);
}

void TstQueryDesigner::printForms_data()
{
    QTest::addColumn<QString>("fileText");
    QTest::addColumn<int>("choose"); // row chosen in the dialog, -1: cancelled
    QTest::addColumn<QString>("design");
    QTest::addColumn<bool>("banded");
    QTest::addColumn<QStringList>("captions");

    // A missing file opens no dialog and returns the form's own name as banded. Afterwards, the
    // file holds a single entry "FKonukRaporu Formu".
    QTest::newRow("empty file") << "" << -1 << "FKonukRaporu" << true
                                << QStringList{"FKonukRaporu Formu"};
    // A single entry opens no dialog either. The form name comes back rather than FaturaX, and
    // "FRF Dizaynı Kullan=0" makes it not banded.
    QTest::newRow("one entry") << "[Raporlar]\nFatura=FaturaX\n[Yazdır]\nFRF Dizaynı Kullan=0\n"
                               << -1 << "FKonukRaporu" << false << QStringList{"Fatura"};
    // With two entries the dialog lists both captions, and choosing row 1 returns ZarfY.
    QTest::newRow("two entries, second chosen")
        << "[Raporlar]\nFatura=FaturaX\nZarf=ZarfY\n"
        << 1 << "ZarfY" << true << QStringList{"Fatura", "Zarf"};
    // Cancelling returns an empty name, while banded still comes back true.
    QTest::newRow("two entries, cancelled") << "[Raporlar]\nFatura=FaturaX\nZarf=ZarfY\n"
                                            << -1 << "" << true << QStringList{"Fatura", "Zarf"};
}

void TstQueryDesigner::printForms()
{
    QFETCH(QString, fileText);
    QFETCH(int, choose);
    QFETCH(QString, design);
    QFETCH(bool, banded);
    QFETCH(QStringList, captions);

    const QString form = QStringLiteral("FKonukRaporu");
    const QString path = PrintFormFile(form);
    // The file name keeps only the first eight characters of the form name: "FKonukRaporu" gives
    // "FKonukRa.tnm".
    QCOMPARE(QFileInfo(path).fileName(), QStringLiteral("FKonukRa.tnm"));
    QFile::remove(path);
    // The empty row writes no file, so that case covers a missing file.
    if (!fileText.isEmpty())
        WriteFileBytes(path, fileText.toUtf8());
    bool isBanded = false;
    QString chosen;
    // The choice dialog is expected only when more than one caption is listed.
    if (captions.size() > 1) {
        ModalAnswer<TFRPFSec> answer([&](TFRPFSec* d, QStringList& failures) {
            QStringList shown;
            for (int i = 0; i < d->LBForms->count(); ++i)
                shown << d->LBForms->item(i)->text();
            ModalAnswer<TFRPFSec>::expect(failures, shown == captions, shown.join(','));
            if (choose < 0) {
                d->BtnVazgec->click();
                return;
            }
            d->LBForms->setCurrentRow(choose);
            d->BtnHazirla->click();
        });
        chosen = ChoosePrintForm(form, &isBanded);
        QVERIFY2(answer.ok(), qPrintable(answer.failures()));
    } else {
        chosen = ChoosePrintForm(form, &isBanded);
    }
    QCOMPARE(chosen, design);
    QCOMPARE(isBanded, banded);
    // After each call the file's Raporlar keys equal the captions. A missing file therefore gets
    // its default entry written.
    QCOMPARE(IniFile(path).keys(QStringLiteral("Raporlar")), captions);
    // Every row must leave a non-empty "FRF Dizaynı Kullan" value in the Yazdır section.
    QVERIFY(!IniFile(path)
                 .value(QStringLiteral("Yazdır"), QStringLiteral("FRF Dizaynı Kullan"))
                 .isEmpty());
}

QTEST_MAIN(TstQueryDesigner)
#include "tst_querydesigner.moc"
