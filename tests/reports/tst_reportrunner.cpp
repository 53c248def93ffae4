/*
 * Tests the report runners against a SQLite fixture: a REPTEST table with three rows, list
 * templates (*.LST) copied into the program folder's Tsr folder, and a local FTP server holding
 * downloadable designs. Before each case, init replaces the preview, print, design and prompt
 * hooks with lambdas that only count calls and keep the last design and bindings in m_rec, so
 * results are checked without any window opening. ScriptedUi records the messages shown and
 * answers yes/no questions from the formAnswers queue in order. Each case starts logged in at
 * level 7 in Turkish, with empty report folders, both setting switches off and no stored report
 * versions; cleanupTestCase puts the saved hooks back.
 */
#include "DataFixture.h"
#include "FormMenus.h"
#include "FtpTestServer.h"
#include "KjxError.h"
#include "ListDesignPlan.h"
#include "LoginState.h"
#include "Messages.h"
#include "ModalAnswer.h"
#include "Passwords.h"
#include "ProcessState.h"
#include "ProgramFolder.h"
#include "ReportLayout.h"
#include "ReportRunner.h"
#include "ReportScriptBindings.h"
#include "ScriptEngine.h"
#include "ScriptedUi.h"
#include "SettingsStore.h"
#include "SqlHelpers.h"
#include "TDDSet.h"
#include "TFRSor.h"
#include "TFSDM.h"
#include "TFStdFtp.h"
#include "TestDatabases.h"
#include "TestFiles.h"
#include "TextTemplate.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// The trailing slash lets callers append a file name directly.
QString fixtureDir()
{
    return qEnvironmentVariable("KJX_SOURCE_DIR") + QStringLiteral("/tests/reports/fixtures/");
}

// One column as the table below states it: name, alignment, number
// format, "S" summed, "G" group, width, value kind (T text, D date-time,
// H time, N number with its format), left edge and pixel width.
QString describe(const ListDesignColumn& c)
{
    // Encodes a planned column as one string so a whole plan compares as a string list. For
    // example, a summed number column with display format "%2.2f" gives kind "N%2.2f" and flags
    // "S". Summed and group flags are concatenated, so "SG" is possible.
    QString kind = QStringLiteral("T");
    if (c.kind == ListValueKind::DateTime)
        kind = QStringLiteral("D");
    else if (c.kind == ListValueKind::Time)
        kind = QStringLiteral("H");
    else if (c.kind == ListValueKind::Number)
        kind = QStringLiteral("N") + c.displayFormat;
    QString s = c.fieldName + QLatin1Char('|') + c.caption + QLatin1Char('|') +
                (c.alignRight ? QLatin1Char('R') : QLatin1Char('L')) + QLatin1Char('|') +
                c.numberFormat + QLatin1Char('|') + (c.summed ? QStringLiteral("S") : QString()) +
                (c.group ? QStringLiteral("G") : QString()) + QLatin1Char('|') +
                QString::number(c.width) + QLatin1Char('|') + kind;
    // A column without a field name gets no position part. That is why the out-of-range ".99"
    // column in the table ends at "|T".
    if (!c.fieldName.isEmpty())
        s += QStringLiteral("|@%1+%2").arg(c.left).arg(c.pixelWidth);
    return s;
}

// Filled by the hooks set in init and reset at the start of every case.
struct Recorded
{
    int previews = 0;
    int prints = 0;
    int prompts = 0;
    // File names only, without folder, in the order the design hook received them.
    QStringList designed;
    ReportDesign lastDesign;
    ReportBindings lastBindings;
};

// Returns the band's object texts joined by commas, or an empty string when the band does not
// exist. An endsWith check on a missing band therefore fails instead of crashing.
QString memoTexts(const ReportDesign& d, const QString& band)
{
    QStringList out;
    if (const ReportBand* b = d.findBand(band))
        for (const ReportObject& o : b->objects)
            out << o.text;
    return out.join(QLatin1Char(','));
}

} // namespace

class TstReportRunner : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void listDesignPlan_data();
    void listDesignPlan();
    void listDesignWithGroups();
    void listDesignWithoutGroupsAndUnvan();
    void listDesignPrepares();
    void buildListDesignSavesOnceAndClears();
    void reportNamesStayInTheFolder_data();
    void reportNamesStayInTheFolder();
    void linksInTheReportFolderLeadNowhere_data();
    void linksInTheReportFolderLeadNowhere();
    void ftpRefresh_data();
    void ftpRefresh();
    void runPrompt_data();
    void runPrompt();
    void designPasswordRefused();
    void missingDesignCreatesBuiltInLayout();
    void listRight();
    void languageCopy_data();
    void languageCopy();
    void languageCopyDoesNotReadThroughALink();
    void detailQueryVariables();
    void detailQueryOnlyReads_data();
    void detailQueryOnlyReads();
    void namedObjectsFilled();
    void scriptBindings();

private:
    // The has-rows flag is ignored. Callers own the returned data set and check it for null
    // themselves.
    std::unique_ptr<TDDSet> rows(const QString& sql);
    // Calls ReportFolder() each time, so the path follows whichever report folder is current.
    QString fr3(const QString& name) const { return ReportFolder() + name; }

    std::unique_ptr<DataFixture> m_fx;
    std::unique_ptr<ScriptedUi> m_ui;
    std::unique_ptr<QTemporaryDir> m_remote;
    std::unique_ptr<FtpTestServer> m_server;
    // The hooks in place before this test ran. They are restored at the end, and
    // designPasswordRefused takes the real prompt from here.
    ReportRunHooks m_savedHooks;
    Recorded m_rec;
};

void TstReportRunner::initTestCase()
{
    RegisterSecurityDialogs();
    m_ui = std::make_unique<ScriptedUi>();
    m_fx = std::make_unique<DataFixture>(SqlEngine::SQLite);
    // Skips the whole test when the fixture database cannot be prepared.
    KJX_FIXTURE_OR_SKIP(*m_fx);
    QVERIFY(m_fx->startSharedModule());
    // The TUTAR values give group A 1234.5 + 10.25 = 1244.75, group B 2500.75 and a grand total of
    // 3745.50, which listDesignPrepares expects. Only the first row has TARIH and SAAT set.
    QVERIFY(FSDM->DB->execCommand(QStringLiteral(
        "CREATE TABLE REPTEST (ID INTEGER, AD VARCHAR(20), GRUP VARCHAR(5), ALT VARCHAR(5), "
        "TUTAR FLOAT, ADET INTEGER, TARIH DATETIME, SAAT DATETIME)")));
    QVERIFY(FSDM->DB->execCommand(QStringLiteral(
        "INSERT INTO REPTEST VALUES (1, 'Ayşe', 'A', 'x', 1234.5, 3, '2026-01-02 00:00:00', "
        "'2026-01-02 10:30:00'), (2, 'Çelik', 'A', 'y', 10.25, 1, NULL, NULL), (3, 'Ömer', "
        "'B', 'y', 2500.75, 2, NULL, NULL)")));
    // The list cases name templates by file name alone, such as "groups.LST", so the templates are
    // copied into this folder.
    QDir().mkpath(ProgramFolder::path() + QStringLiteral("Tsr"));
    for (const QString& f : QDir(fixtureDir()).entryList({QStringLiteral("*.LST")}, QDir::Files))
        QVERIFY(QFile::copy(fixtureDir() + f, ProgramFolder::path() + QStringLiteral("Tsr/") + f));
    m_remote = std::make_unique<QTemporaryDir>();
    m_server = std::make_unique<FtpTestServer>(m_remote->path());
    QVERIFY(m_server->ok());
    // Host, user name and password go into the settings the FTP refresh reads, pointing it at the
    // local test server.
    WriteSetting("ftp params", "host", m_server->host());
    WriteSetting("ftp params", "username", FtpTestServer::user());
    QVERIFY(StoreFtpPassword(FtpTestServer::password()));
    // The saved copy must be taken before init installs the recording hooks.
    m_savedHooks = ReportHooks();
}

void TstReportRunner::cleanupTestCase()
{
    // Hooks are restored before the server and database go away.
    ReportHooks() = m_savedHooks;
    m_server.reset();
    m_fx.reset();
    m_ui.reset();
}

void TstReportRunner::init()
{
    m_rec = Recorded();
    m_ui->clear();
    m_ui->formAnswers.clear();
    // Each hook records what it would have shown or printed, so no preview window or printer is
    // involved.
    ReportHooks().preview = [this](const ReportDesign& d, const ReportBindings& b) {
        ++m_rec.previews;
        m_rec.lastDesign = d;
        m_rec.lastBindings = b;
    };
    ReportHooks().print = [this](const ReportDesign& d, const ReportBindings& b) {
        ++m_rec.prints;
        m_rec.lastDesign = d;
        m_rec.lastBindings = b;
    };
    ReportHooks().design = [this](const QString& path, const ReportBindings& b) {
        m_rec.designed << QFileInfo(path).fileName();
        m_rec.lastBindings = b;
    };
    // The default prompt always answers Preview. Cases that reach the prompt therefore preview
    // unless runPrompt installs its own answer.
    ReportHooks().prompt = [this] {
        ++m_rec.prompts;
        return int(TFRSor::Preview);
    };
    // A fresh login state, so rights, level and language changes from one case do not leak into
    // the next.
    Login() = LoginState();
    Login().userCode = QStringLiteral("ADM");
    Login().rightsCode = QStringLiteral("ADM");
    Login().userName = QStringLiteral("Ayşe Yılmaz");
    Login().level = 7;
    Login().loggedIn = true;
    SetInterfaceLanguage(QStringLiteral("tr"));
    Startup().reportFolderFR3 = QStringLiteral("FR3");
    SharedReport() = SharedReportState();
    // Designs live in the program folder's report folders; each test
    // starts without any.
    for (const char* f : {"FR3", "FR3_en", "FR3_de"})
        QDir(ProgramFolder::path() + QString::fromLatin1(f)).removeRecursively();
    // The remote folder is emptied and recreated, so each FTP case starts with only the design it
    // saves itself.
    QDir(m_remote->path()).removeRecursively();
    QDir().mkpath(m_remote->path());
    WriteSetting("ftp", "Raporlari Otomatik ftp sitesinden guncelle", "0");
    WriteSetting("Raporlar", "Menudeki Raporlar Liste Yetkisi Ile Sinirli", "0");
    // Removing the stored report versions means no design counts as already up to date.
    FSDM->DB->execCommand(QStringLiteral("DELETE FROM CONFIG WHERE SECTIONSTR='Rapor Versiyon'"));
    // Clearing the cache makes the runner read the values just written instead of cached ones.
    ClearSettingsCache();
}

void TstReportRunner::cleanup()
{
    // languageCopy changes the interface language and report folder, and these must be back to
    // Turkish and FR3 whatever the outcome.
    SetInterfaceLanguage(QStringLiteral("tr"));
    Startup().reportFolderFR3 = QStringLiteral("FR3");
}

std::unique_ptr<TDDSet> TstReportRunner::rows(const QString& sql)
{
    bool hasRows = false;
    return OpenSqlDataSet(sql, &hasRows);
}

void TstReportRunner::listDesignPlan_data()
{
    // Each row gives template lines and the plan expected from them. Columns are written in
    // describe()'s form; pixelsPerCharacter is the page width in pixels divided by the template's
    // character width.
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QStringList>("columns");
    QTest::addColumn<QString>("groupField");
    QTest::addColumn<bool>("landscape");
    QTest::addColumn<double>("pixelsPerCharacter");

    // Reads a fixture template and splits it into decoded text lines.
    auto fixture = [](const char* name) {
        return DecodeTextLines(ReadFileBytes(fixtureDir() + QString::fromLatin1(name)));
    };
    // Markers: "$" two decimals summed, "~1" one decimal summed, "|2" two
    // decimals not summed, "+" and ">" whole numbers, ":" drops the letter
    // after it, "#" the line number. 68 characters on a portrait page.
    QTest::newRow("markers.LST") << fixture("markers.LST") << "Liste"
                                 << QStringList{"AD|Ad|L|||7|T|@0+72",
                                                "TUTAR|Tutar|R|###,###.##|S|11|N%2.2f|@75+113",
                                                "TUTAR||R|###,###.#|S|11|N%2.2f|@191+113",
                                                "TUTAR||R|###,###.##||12|N%2.2f|@307+123",
                                                "ADET||R|###,###|S|7|T|@433+72",
                                                "ADET||R|###,###||7|T|@508+72",
                                                "D||L|||9|T|@583+92",
                                                "#||L|||4|T|@678+41"}
                                 << "" << false << 697.0 / 68;
    // "^" the group field, "_" a sub-group mark; captions from the line two
    // above the detail line.
    QTest::newRow("groups.LST") << fixture("groups.LST") << ""
                                << QStringList{"GRUP|Ad|L||G|7|T|@0+155", "ALT||L|||6|T|@158+133",
                                               "AD||L|||8|T|@294+177",
                                               "TUTAR||R|###,###.##|S|11|N%2.2f|@474+244"}
                                << "GRUP" << false << 709.0 / 32;
    // The title scan stops at the SQL marker; the caption line is whatever
    // stands two lines above the detail line (here the statement).
    QTest::newRow("sql.LST")
        << fixture("sql.LST") << ""
        << QStringList{"AD|SELECT AD|L|||8|T|@0+301",
                       "TUTAR|AD, TUTAR FROM|R|###,###.##|S|11|N%2.2f|@304+414"}
        << "" << false << 715.0 / 19;

    // "[AD" plus 66 spaces plus "]" is 70 characters, the column width. Two of them make a
    // 140-character line, which comes out landscape at 1057/140 pixels per character.
    const QString wide = QStringLiteral("[AD") + QString(66, ' ') + QLatin1Char(']');
    QTest::newRow("140 characters: landscape")
        << QStringList{"x", "y", "z", "{" + wide + wide + "}"} << ""
        << QStringList{"AD||L|||70|T|@0+529", "AD||L|||70|T|@532+529"} << "" << true
        << 1057.0 / 140;
    // One space less gives 69 characters and a 139-character line, which stays portrait at
    // 715/139. The switch to landscape therefore lies between 139 and 140 characters.
    const QString narrower = QStringLiteral("[AD") + QString(65, ' ') + QLatin1Char(']');
    QTest::newRow("139 characters: portrait")
        << QStringList{"x", "y", "z", "{" + wide + narrower + "}"} << ""
        << QStringList{"AD||L|||70|T|@0+360", "AD||L|||69|T|@363+355"} << "" << false
        << 715.0 / 139;
    // The expected title is the second line with its leading space trimmed and its braces kept.
    // The "{[AD] LIST}" line is the detail line, giving one AD column four characters wide.
    QTest::newRow("title words, braces and the SQL marker")
        << QStringList{" Misafir listesi", " Gelir ANALİZİ {x}", "{[AD] LIST}",
                       ">>>>>>>>>>>>>",    " SATIS RAPORU",      " No  Ad"}
        << "Gelir ANALİZİ {x}" << QStringList{"AD||L|||4|T|@0+718"} << "" << false << 718.0 / 4;
    // The captions come from the line two above the detail line. ".01" selects the query's field
    // at index 1, AD, because the query lists ID first. ".99" is past the last field, so its
    // column has no name. TARIH comes out as date-time and SAAT as time, though both are DATETIME
    // in the table.
    QTest::newRow("field numbers and date-time kinds")
        << QStringList{" x", " Tarih     Saat      İsim", " ----",
                       "{[TARIH   ][SAAT    ][.01    ][.99]}"}
        << ""
        << QStringList{"TARIH|Tarih|L|||10|D|@0+246", "SAAT|Saat|L|||10|H|@249+246",
                       "AD|İsim|L|||9|T|@498+221", "||L|||5|T"}
        << "" << false << 712.0 / 29;
}

void TstReportRunner::listDesignPlan()
{
    QFETCH(QStringList, lines);
    QFETCH(QString, title);
    QFETCH(QStringList, columns);
    QFETCH(QString, groupField);
    QFETCH(bool, landscape);
    QFETCH(double, pixelsPerCharacter);
    // A fixed column order, so field numbers such as ".01" resolve the same way in every row.
    auto data = rows(QStringLiteral("SELECT ID, AD, GRUP, ALT, TUTAR, ADET, TARIH, SAAT FROM "
                                    "REPTEST ORDER BY ID"));
    QVERIFY(data);
    const ListDesignPlan plan = PlanListDesign(lines, data.get());
    QCOMPARE(plan.title, title);
    QStringList got;
    for (const ListDesignColumn& c : plan.columns)
        got << describe(c);
    QCOMPARE(got, columns);
    QCOMPARE(plan.groupField, groupField);
    QCOMPARE(plan.landscape, landscape);
    // The ratio is compared with a tolerance, and the message prints the actual value to 12 digits
    // when it differs.
    QVERIFY2(qAbs(plan.pixelsPerCharacter - pixelsPerCharacter) < 1e-9,
             qPrintable(QString::number(plan.pixelsPerCharacter, 'g', 12)));
}

void TstReportRunner::listDesignWithGroups()
{
    auto data = rows(QStringLiteral("SELECT * FROM REPTEST ORDER BY GRUP"));
    // The conditions text set here must show up in the Kosullar memo of the built design.
    SharedReport().conditions = QStringLiteral(" Koşullar : GRUP = A");
    const ReportDesign d = MakeListDesign(QStringLiteral("groups.LST"), data.get());
    const ReportBand* group = d.findBand(QStringLiteral("GroupHeader1"));
    QVERIFY(group);
    // The "^" mark on GRUP in groups.LST makes the group condition and the group memo refer to
    // frDB's GRUP field.
    QCOMPARE(group->condition, QStringLiteral("frDB.\"GRUP\""));
    QCOMPARE(d.findObject(QStringLiteral("GMemo"))->text, QStringLiteral("[frDB.\"GRUP\"]"));
    // MasterData1 starts with one object with empty text, followed by one memo per template
    // column.
    QCOMPARE(memoTexts(d, "MasterData1"),
             QStringLiteral(",[frDB.\"GRUP\"],[frDB.\"ALT\"],[frDB.\"AD\"],[frDB.\"TUTAR\"]"));
    const QString sum = QStringLiteral("[SUM(<frDB.\"TUTAR\">,MasterData1)]");
    QVERIFY(memoTexts(d, "Footer1").endsWith(sum));
    QVERIFY(memoTexts(d, "GroupFooter1").endsWith(sum));
    const ReportBand* groupFooter = d.findBand(QStringLiteral("GroupFooter1"));
    const ReportObject& groupSum = groupFooter->objects.last();
    // The group sum takes the TUTAR column's display format and the position and width planned for
    // it (474 and 244).
    QCOMPARE(groupSum.displayFormat.format, QStringLiteral("%2.2f"));
    QCOMPARE(groupSum.hAlign, ReportHAlign::Right);
    QCOMPARE(groupSum.left, 474.0);
    QCOMPARE(groupSum.width, 244.0);

    const ReportBand* header = d.findBand(QStringLiteral("Header1"));
    // The header holds one caption per column: four for groups.LST.
    QCOMPARE(header->objects.size(), 4);
    const ReportObject& caption = header->objects.first();
    QCOMPARE(caption.text, QStringLiteral("Ad"));
    QCOMPARE(caption.fill, QColor(0x80, 0, 0));
    QCOMPARE(caption.font.color, QColor(Qt::white));
    QCOMPARE(caption.top, 1.0);
    QCOMPARE(caption.height, 16.0);
    QCOMPARE(d.findObject(QStringLiteral("Kosullar"))->text,
             QStringLiteral(" Koşullar : GRUP = A"));
    // The list builder writes "Yetkili:" followed by the user code. The general runner in
    // namedObjectsFilled fills the same memo with the user name instead.
    QCOMPARE(d.findObject(QStringLiteral("Yetkili"))->text, QStringLiteral("Yetkili:ADM"));
    QCOMPARE(d.findObject(QStringLiteral("Unvan1"))->text, QStringLiteral("Orvanix \n"));
    QCOMPARE(d.pages.first().orientation, ReportOrientation::Portrait);
    // The layout came from the report folder, saved there on first use.
    QVERIFY(QFileInfo::exists(fr3("Sablon.FR3")));
}

void TstReportRunner::listDesignWithoutGroupsAndUnvan()
{
    // An installation's own layout without Unvan1 gets one.
    ReportDesign layout = BuiltInListLayout();
    // Saving this layout as Sablon.FR3 makes MakeListDesign start from it. The check below shows
    // Unvan1 is put back into ReportTitle1 at 0,0 with size 400×32.
    QVERIFY(layout.removeObject(QStringLiteral("Unvan1")));
    SaveDesign(layout, fr3("Sablon.FR3"));
    auto data = rows(QStringLiteral("SELECT * FROM REPTEST ORDER BY ID"));
    ReportDesign d = MakeListDesign(QStringLiteral("markers.LST"), data.get());
    QVERIFY(!d.findBand(QStringLiteral("GroupHeader1")));
    QVERIFY(!d.findBand(QStringLiteral("GroupFooter1")));
    // The "#" marker becomes a line-number memo at the end of the data band.
    QVERIFY(memoTexts(d, "MasterData1").endsWith(QStringLiteral(",[LINE#]")));
    QCOMPARE(d.findObject(QStringLiteral("Memo1"))->text, QStringLiteral("Liste"));
    const ReportObject* unvan = d.findObject(QStringLiteral("Unvan1"));
    QVERIFY(unvan);
    QCOMPARE(d.bandOfObject(QStringLiteral("Unvan1"))->name, QStringLiteral("ReportTitle1"));
    QCOMPARE(QRectF(unvan->left, unvan->top, unvan->width, unvan->height), QRectF(0, 0, 400, 32));
    QCOMPARE(unvan->font.size, 8.0);
    QVERIFY(!unvan->wordWrap);
    // Three summed columns: "$", "~" and "+"; "|" and ">" are not summed.
    QCOMPARE(d.findBand(QStringLiteral("Footer1"))->objects.size(), 1 + 3);
}

void TstReportRunner::listDesignPrepares()
{
    // The built design runs on the engine: rows, group sums, grand total.
    auto data = rows(QStringLiteral("SELECT * FROM REPTEST ORDER BY GRUP, ID"));
    const ReportDesign d = MakeListDesign(QStringLiteral("groups.LST"), data.get());
    ReportBindings bindings;
    bindings.insert(QStringLiteral("frDB"), data.get());
    // Running the design on the same data set as frDB gives group sums 1244.75 and 2500.75 and a
    // total of 3745.50.
    const PreparedReport report = PrepareReport(d, ReportDataOf(bindings));
    QCOMPARE(report.pages.size(), 1);
    QStringList sums;
    QStringList groups;
    for (const PreparedObject& o : report.pages.first().objects) {
        // Only footer texts containing a '.' are collected, which the formatted sums do.
        if (o.text.contains(QLatin1Char('.')) &&
            (o.band == QLatin1String("GroupFooter1") || o.band == QLatin1String("Footer1")))
            sums << o.band + QLatin1Char(':') + o.text;
        if (o.name == QLatin1String("GMemo"))
            groups << o.text;
    }
    QCOMPARE(groups, (QStringList{"A", "B"}));
    QCOMPARE(sums,
             (QStringList{"GroupFooter1:1244.75", "GroupFooter1:2500.75", "Footer1:3745.50"}));
}

void TstReportRunner::buildListDesignSavesOnceAndClears()
{
    auto data = rows(QStringLiteral("SELECT * FROM REPTEST ORDER BY ID"));
    SharedReport().conditions = QStringLiteral(" Koşullar : x");
    SharedReport().title = QStringLiteral("Misafirler");
    // A single call previews once with the data set bound as frDB, saves markers.FR3 into the
    // report folder, and clears the shared conditions and title afterwards.
    BuildListDesign(QStringLiteral("markers.LST"), data.get());
    QCOMPARE(m_rec.previews, 1);
    QCOMPARE(m_rec.lastBindings.value("frDB"), data.get());
    QCOMPARE(m_rec.lastDesign.findObject("Kosullar")->text, QStringLiteral(" Koşullar : x"));
    QVERIFY(SharedReport().conditions.isEmpty());
    QVERIFY(SharedReport().title.isEmpty());
    // The saved file holds the same data band as the design that was previewed.
    QCOMPARE(LoadDesign(fr3("markers.FR3")).findBand("MasterData1")->objects,
             m_rec.lastDesign.findBand("MasterData1")->objects);

    // A design already there is kept as it is.
    WriteFileBytes(fr3("markers.FR3"), "kendi tasarımım");
    // The existing file is left byte for byte, even though its content is not a design.
    BuildListDesign(QStringLiteral("markers.LST"), data.get());
    QCOMPARE(ReadFileBytes(fr3("markers.FR3")), QByteArray("kendi tasarımım"));

    // A missing template raises its path, and the shared state is still
    // cleared.
    SharedReport().title = QStringLiteral("x");
    // A template that does not exist throws KjxError, and the shared title is cleared on that path
    // too.
    QVERIFY_THROWS_EXCEPTION(KjxError, BuildListDesign(QStringLiteral("YOK.LST"), data.get()));
    QVERIFY(SharedReport().title.isEmpty());
}

void TstReportRunner::reportNamesStayInTheFolder_data()
{
    // Each name either leaves the report folder, holds a separator used for file lists, or is
    // empty. Both runners must throw for every one of them.
    QTest::addColumn<QString>("name");
    QTest::newRow("parent folder") << "../Database.Ini";
    QTest::newRow("backslash") << "..\\x.FR3";
    QTest::newRow("absolute") << "/tmp/x.FR3";
    QTest::newRow("two files for the FTP list") << "a.FR3;b.FR3";
    QTest::newRow("dot dot") << "..";
    QTest::newRow("empty") << "";
}

void TstReportRunner::reportNamesStayInTheFolder()
{
    QFETCH(QString, name);
    auto data = rows(QStringLiteral("SELECT * FROM REPTEST"));
    // A yes is queued, so a runner that reached the offer to create a design would accept it.
    // Nothing being designed shows the name was refused before that point.
    m_ui->formAnswers.enqueue(true);
    QVERIFY_THROWS_EXCEPTION(KjxError, RunFR3List(name, data.get()));
    QVERIFY_THROWS_EXCEPTION(KjxError, RunFR3Report(name, data.get()));
    QVERIFY(m_rec.designed.isEmpty());
    QCOMPARE(m_rec.previews, 0);
    // x.FR3 must not appear in the program folder, the parent of the report folder.
    QVERIFY(!QFileInfo::exists(ProgramFolder::path() + QStringLiteral("x.FR3")));
}

// A link standing in the report folder is neither read nor written
// through: the outside file stays as it was (or missing), nothing runs.
void TstReportRunner::linksInTheReportFolderLeadNowhere_data()
{
    QTest::addColumn<bool>("outsideExists");
    QTest::addColumn<bool>("listRunner");
    QTest::newRow("general runner, design linked outside") << true << false;
    QTest::newRow("list runner, design linked outside") << true << true;
    QTest::newRow("general runner, dangling link saved through") << false << false;
    QTest::newRow("list runner, dangling link saved through") << false << true;
}

void TstReportRunner::linksInTheReportFolderLeadNowhere()
{
    QFETCH(bool, outsideExists);
    QFETCH(bool, listRunner);
    QTemporaryDir outside;
    const QString target = outside.filePath(QStringLiteral("hedef.FR3"));
    // Without the outside file the link dangles, and saving a new design through it would create
    // the target.
    if (outsideExists)
        SaveDesign(BuiltInListLayout(), target);
    // Whatever reading gives here, including for a missing file, must be unchanged after the run.
    const QByteArray before = ReadFileBytes(target);
    QVERIFY(QFile::link(target, fr3(QStringLiteral("Bag.FR3"))));
    auto data = rows(QStringLiteral("SELECT * FROM REPTEST"));
    // The queued yes lets the runner try to create a design through the dangling link if it were
    // going to.
    m_ui->formAnswers.enqueue(true);
    if (listRunner)
        QVERIFY_THROWS_EXCEPTION(KjxError, RunFR3List(QStringLiteral("Bag.FR3"), data.get()));
    else
        QVERIFY_THROWS_EXCEPTION(KjxError, RunFR3Report(QStringLiteral("Bag.FR3"), data.get()));
    QCOMPARE(ReadFileBytes(target), before);
    QCOMPARE(QFileInfo::exists(target), outsideExists);
    QVERIFY(m_rec.designed.isEmpty());
    QCOMPARE(m_rec.previews, 0);
}

void TstReportRunner::ftpRefresh_data()
{
    // A download is expected only with the switch on, and only when the local design is missing or
    // its stored version differs from the one last downloaded. A local design with no stored
    // version is kept.
    QTest::addColumn<QString>("switchValue");
    QTest::addColumn<bool>("localFirst");
    QTest::addColumn<QString>("storedVersion");
    QTest::addColumn<bool>("downloaded");
    QTest::newRow("switched off, design missing") << "0" << false << "" << false;
    QTest::newRow("on, design missing") << "1" << false << "" << true;
    QTest::newRow("on, local design without a stored version") << "1" << true << "" << false;
    QTest::newRow("on, local design of the same version") << "1" << true << "1.0" << false;
    QTest::newRow("on, local design of another version") << "1" << true << "0.9" << true;
    QTest::newRow("switched off, local design of another version") << "0" << true << "0.9" << false;
}

void TstReportRunner::ftpRefresh()
{
    QFETCH(QString, switchValue);
    QFETCH(bool, localFirst);
    QFETCH(QString, storedVersion);
    QFETCH(bool, downloaded);
    WriteSetting("ftp", "Raporlari Otomatik ftp sitesinden guncelle", switchValue);
    ReportDesign remote = BuiltInListLayout();
    // KAYNAK marks the copy the shown design came from: "ftp" for the remote one, "yerel" for the
    // local one.
    remote.setVariable(QStringLiteral("KAYNAK"), QStringLiteral("ftp"));
    QDir().mkpath(m_remote->path() + "/FR3");
    SaveDesign(remote, m_remote->path() + "/FR3/Liste.FR3");
    if (localFirst) {
        ReportDesign local = BuiltInListLayout();
        local.setVariable(QStringLiteral("KAYNAK"), QStringLiteral("yerel"));
        SaveDesign(local, fr3("Liste.FR3"));
    }
    if (!storedVersion.isEmpty())
        WriteSetting("Rapor Versiyon", "Liste.FR3", storedVersion);
    // The transfer asks before it downloads: yes.
    m_ui->formAnswers.enqueue(true);
    auto data = rows(QStringLiteral("SELECT * FROM REPTEST"));
    RunFR3Report(QStringLiteral("Liste.FR3"), data.get());

    // Whether a download happened is read from the question the transfer shows before fetching.
    const bool asked =
        m_ui->texts("form").join('\n').contains("ftp sitesinden dosyalar indirilecek");
    QCOMPARE(asked, downloaded);
    // With no local design and nothing fetched, the general runner saves the built-in layout and
    // opens it in the designer instead of previewing.
    if (!localFirst && !downloaded) {
        // Nothing fetched: the built-in layout was saved and designed.
        QCOMPARE(m_rec.designed, QStringList{"Liste.FR3"});
        QVERIFY(!LoadDesign(fr3("Liste.FR3")).hasVariable("KAYNAK"));
        return;
    }
    QCOMPARE(m_rec.previews, 1);
    QCOMPARE(m_rec.lastDesign.variable("KAYNAK"),
             downloaded ? QStringLiteral("ftp") : QStringLiteral("yerel"));
    if (downloaded)
        QCOMPARE(ReadSetting("Rapor Versiyon", "Liste.FR3", "yok"), QStringLiteral("1.0"));
}

void TstReportRunner::runPrompt_data()
{
    // Level 5 is never prompted. Level 6 is prompted and the answer decides what happens.
    // printDirect prints at once without a prompt. In the list runner a Print answer still
    // previews.
    QTest::addColumn<int>("level");
    QTest::addColumn<bool>("printDirect");
    QTest::addColumn<bool>("listRunner");
    QTest::addColumn<int>("answer");
    QTest::addColumn<int>("prompts");
    QTest::addColumn<int>("previews");
    QTest::addColumn<int>("prints");
    QTest::newRow("level 5 never sees the prompt") << 5 << false << false << 0 << 0 << 1 << 0;
    QTest::newRow("level 5, list runner") << 5 << false << true << 0 << 0 << 1 << 0;
    QTest::newRow("level 6 previews") << 6 << false << false << int(TFRSor::Preview) << 1 << 1 << 0;
    QTest::newRow("level 6 prints") << 6 << false << false << int(TFRSor::Print) << 1 << 0 << 1;
    QTest::newRow("level 6 gives up") << 6 << false << false << int(TFRSor::Cancel) << 1 << 0 << 0;
    QTest::newRow("print directly, no prompt") << 7 << true << false << 0 << 0 << 0 << 1;
    QTest::newRow("list runner: print previews")
        << 6 << false << true << int(TFRSor::Print) << 1 << 1 << 0;
    QTest::newRow("list runner gives up")
        << 6 << false << true << int(TFRSor::Cancel) << 1 << 0 << 0;
}

void TstReportRunner::runPrompt()
{
    QFETCH(int, level);
    QFETCH(bool, printDirect);
    QFETCH(bool, listRunner);
    QFETCH(int, answer);
    QFETCH(int, prompts);
    QFETCH(int, previews);
    QFETCH(int, prints);
    Login().level = level;
    SaveDesign(BuiltInListLayout(), fr3("Liste.FR3"));
    // The prompt is replaced per row so it returns that row's answer.
    ReportHooks().prompt = [this, answer] {
        ++m_rec.prompts;
        return answer;
    };
    auto data = rows(QStringLiteral("SELECT * FROM REPTEST"));
    SharedReport().title = QStringLiteral("Başlık");
    if (listRunner)
        RunFR3List(QStringLiteral("Liste.FR3"), data.get());
    else
        RunFR3Report(QStringLiteral("Liste.FR3"), data.get(), nullptr, nullptr, nullptr, nullptr,
                     nullptr, printDirect);
    QCOMPARE(m_rec.prompts, prompts);
    QCOMPARE(m_rec.previews, previews);
    QCOMPARE(m_rec.prints, prints);
    // The list runner clears the shared title whatever the outcome; the
    // general runner leaves it.
    QCOMPARE(SharedReport().title.isEmpty(), listRunner);
}

void TstReportRunner::designPasswordRefused()
{
    // The real prompt: "Dizayn Et", then a wrong design password.
    ReportHooks().prompt = m_savedHooks.prompt;
    // Sets the design password to "doğru" so the wrong entry "yanlış" is refused.
    WriteSetting("Sistem", "FR Rapor Tasarım", "doğru");
    SaveDesign(BuiltInListLayout(), fr3("Liste.FR3"));
    // ModalAnswer drives the real dialogs: the prompt's design button, then the password dialog
    // with a wrong password.
    ModalAnswer<TFRSor> prompt([](TFRSor* d, QStringList&) { d->BtnDizayn->click(); });
    ModalAnswer<TFSifreGir> password([](TFSifreGir* d, QStringList&) {
        d->ESifre->setText("yanlış");
        d->BtnPost->click();
    });
    QString raised;
    try {
        RunFR3Report(QStringLiteral("Liste.FR3"));
    } catch (const KjxError& e) {
        raised = e.text();
    }
    QVERIFY2(prompt.ok(), qPrintable(prompt.failures()));
    QVERIFY2(password.ok(), qPrintable(password.failures()));
    QCOMPARE(raised, QStringLiteral("Tasarım Degistirme Yetkiniz Sistemde Bulunamadı."));
    QVERIFY(m_rec.designed.isEmpty());
    QCOMPARE(m_rec.previews, 0);
    // The design password is cleared so later cases are not asked for it.
    WriteSetting("Sistem", "FR Rapor Tasarım", "");
}

void TstReportRunner::missingDesignCreatesBuiltInLayout()
{
    auto data = rows(QStringLiteral("SELECT * FROM REPTEST"));
    // The list runner asks first; "no" ends the run with nothing written.
    m_ui->formAnswers.enqueue(false);
    // A "no" answer to the offer leaves no file and no designer call.
    RunFR3List(QStringLiteral("Yeni.FR3"), data.get());
    QVERIFY(!QFileInfo::exists(fr3("Yeni.FR3")));
    QVERIFY(m_rec.designed.isEmpty());
    QCOMPARE(m_ui->texts("form").first(),
             QStringLiteral("FR3 dizaynı bulunmadı; şimdi siz oluşturmak ister misiniz ? "));

    m_ui->clear();
    m_ui->formAnswers.enqueue(true);
    RunFR3List(QStringLiteral("Yeni.FR3"), data.get());
    QCOMPARE(m_rec.designed, QStringList{"Yeni.FR3"});
    QCOMPARE(m_rec.lastBindings.value("frDB"), data.get());
    QVERIFY(m_ui->texts("form").contains(
        QStringLiteral("Dizayn Dosyası Yaratıldı ; Rapor İçin FSDM.q tablosunu kullanınız...")));
    // The design created is the built-in layout. Only the name is made equal before the serialized
    // forms are compared.
    ReportDesign saved = LoadDesign(fr3("Yeni.FR3"));
    saved.name = BuiltInListLayout().name;
    QCOMPARE(SerializeDesign(saved), SerializeDesign(BuiltInListLayout()));

    // The general runner opens the designer without asking.
    m_ui->clear();
    // "Etiket" has no extension, and the general runner creates and designs a file with exactly
    // that name.
    RunFR3Report(QStringLiteral("Etiket"), data.get());
    QVERIFY(m_ui->texts("form").isEmpty());
    QCOMPARE(m_rec.designed.last(), QStringLiteral("Etiket"));
    QVERIFY(QFileInfo::exists(fr3("Etiket")));
}

void TstReportRunner::listRight()
{
    SaveDesign(BuiltInListLayout(), fr3("Liste.FR3"));
    // A rights code whose USERD row has LISTE 0 for this report, at level 5 so no prompt comes up,
    // with the list-right switch on. The runner refuses with a message naming the report.
    Login().rightsCode = QStringLiteral("KIMSE");
    Login().level = 5;
    WriteSetting("Raporlar", "Menudeki Raporlar Liste Yetkisi Ile Sinirli", "1");
    QVERIFY(FSDM->DB->execCommand(
        QStringLiteral("INSERT INTO USERD (KODU, FORM, LISTE) VALUES ('KIMSE', 'Liste.FR3', 0)")));
    auto data = rows(QStringLiteral("SELECT * FROM REPTEST"));
    QString raised;
    try {
        RunFR3List(QStringLiteral("Liste.FR3"), data.get());
    } catch (const KjxError& e) {
        raised = e.text();
    }
    QCOMPARE(raised, QStringLiteral("Liste.FR3 raporunu almaya yetkili degilsiniz."));
    QCOMPARE(m_rec.previews, 0);

    // With the switch off the same user may run the report.
    WriteSetting("Raporlar", "Menudeki Raporlar Liste Yetkisi Ile Sinirli", "0");
    RunFR3List(QStringLiteral("Liste.FR3"), data.get());
    QCOMPARE(m_rec.previews, 1);
}

void TstReportRunner::languageCopy_data()
{
    // copiedFrom is the folder whose design ends up in the language folder. German prefers FR3_en
    // when it has a copy and otherwise falls back to FR3. English takes FR3, since its own folder
    // is never written here.
    QTest::addColumn<QString>("language");
    QTest::addColumn<bool>("inEnglishFolder");
    QTest::addColumn<QString>("copiedFrom");
    QTest::newRow("German, English copy there") << "de" << true << "FR3_en";
    QTest::newRow("German, only the Turkish design") << "de" << false << "FR3";
    QTest::newRow("English, from the Turkish design") << "en" << true << "FR3";
}

void TstReportRunner::languageCopy()
{
    QFETCH(QString, language);
    QFETCH(bool, inEnglishFolder);
    QFETCH(QString, copiedFrom);
    // Every design is marked with the folder it was saved in, so the previewed design shows where
    // the copy came from.
    for (const QString& folder : {QStringLiteral("FR3"), QStringLiteral("FR3_en")}) {
        if (folder == QLatin1String("FR3_en") && !inEnglishFolder)
            continue;
        ReportDesign d = BuiltInListLayout();
        d.setVariable(QStringLiteral("KAYNAK"), folder);
        if (language == QLatin1String("en") && folder == QLatin1String("FR3_en"))
            continue; // English reads its own folder, filled from FR3
        SaveDesign(d, ProgramFolder::path() + folder + QStringLiteral("/Liste.FR3"));
    }
    SetInterfaceLanguage(language);
    Login().languageCode = language;
    Login().nonTurkish = true;
    // The report folder is switched to the language folder, which init left empty. The runner must
    // fill it with a copy.
    Startup().reportFolderFR3 = QStringLiteral("FR3_") + language;
    auto data = rows(QStringLiteral("SELECT * FROM REPTEST"));
    RunFR3List(QStringLiteral("Liste.FR3"), data.get());
    QCOMPARE(m_rec.previews, 1);
    QCOMPARE(m_rec.lastDesign.variable("KAYNAK"), copiedFrom);
    QVERIFY(QFileInfo::exists(ProgramFolder::path() + "FR3_" + language + "/Liste.FR3"));
}

// The language copy is not made from a design a link in the report
// folder points to outside it.
void TstReportRunner::languageCopyDoesNotReadThroughALink()
{
    QTemporaryDir outside;
    ReportDesign d = BuiltInListLayout();
    d.setVariable(QStringLiteral("KAYNAK"), QStringLiteral("DISARI"));
    SaveDesign(d, outside.filePath(QStringLiteral("Liste.FR3")));
    QVERIFY(QDir().mkpath(ProgramFolder::path() + QStringLiteral("FR3")));
    QVERIFY(QFile::link(outside.filePath(QStringLiteral("Liste.FR3")),
                        ProgramFolder::path() + QStringLiteral("FR3/Liste.FR3")));
    SetInterfaceLanguage(QStringLiteral("de"));
    Login().languageCode = QStringLiteral("de");
    Login().nonTurkish = true;
    Startup().reportFolderFR3 = QStringLiteral("FR3_de");
    auto data = rows(QStringLiteral("SELECT * FROM REPTEST"));
    // Declining the new-design offer means any preview could only come from a copy read through
    // the link.
    m_ui->formAnswers.enqueue(false); // no new design either
    RunFR3List(QStringLiteral("Liste.FR3"), data.get());
    QCOMPARE(m_rec.previews, 0);
    QVERIFY(!QFileInfo::exists(ProgramFolder::path() + QStringLiteral("FR3_de/Liste.FR3")));
}

void TstReportRunner::detailQueryVariables()
{
    ReportDesign d = BuiltInListLayout();
    // Two detail queries, SQLD and SQLD2, are set; they are bound as frDB2 and frDB3 with frDB as
    // their master through the MFIELD fields.
    d.setVariable(QStringLiteral("SQLD"), QStringLiteral("SELECT GRUP, AD FROM REPTEST"));
    d.setVariable(QStringLiteral("MFIELD"), QStringLiteral("GRUP"));
    d.setVariable(QStringLiteral("SQLD2"), QStringLiteral("SELECT ALT FROM REPTEST"));
    SaveDesign(d, fr3("Detay.FR3"));
    auto data = rows(QStringLiteral("SELECT * FROM REPTEST"));
    RunFR3List(QStringLiteral("Detay.FR3"), data.get());
    // DFIELD is missing: a warning for each detail query, and the run goes on.
    QCOMPARE(m_ui->texts("warning"),
             QStringList(2, QStringLiteral("Detay SQL İçin Detay Field Tanımlayınız  : DFIELD ?")));
    QCOMPARE(m_rec.previews, 1);
    QVERIFY(m_rec.lastBindings.sources.contains("frDB2"));
    QVERIFY(m_rec.lastBindings.sources.contains("frDB3"));
    QCOMPARE(m_rec.lastBindings.details.value("frDB2").masterFields, QStringLiteral("GRUP"));
    QCOMPARE(m_rec.lastBindings.details.value("frDB2").master, QStringLiteral("frDB"));
    // The detail queries live only for the run.
    QVERIFY(!m_rec.lastBindings.value("frDB2"));
}

// A design may come from the FTP site: its detail query reads, or the run
// stops with the reason before anything is shown.
void TstReportRunner::detailQueryOnlyReads_data()
{
    // Only a single SELECT, in any letter case, may run. A second statement, or a write behind
    // WITH, stops the run with the reason.
    QTest::addColumn<QString>("sql");
    QTest::addColumn<bool>("reads");
    QTest::newRow("lower-case select") << "select GRUP, AD from REPTEST" << true;
    QTest::newRow("delete") << "DELETE FROM REPTEST" << false;
    QTest::newRow("second statement") << "SELECT AD FROM REPTEST; DELETE FROM REPTEST" << false;
    QTest::newRow("write behind a common table expression")
        << "WITH X AS (SELECT 1 AS A) DELETE FROM REPTEST" << false;
}

void TstReportRunner::detailQueryOnlyReads()
{
    QFETCH(QString, sql);
    QFETCH(bool, reads);
    ReportDesign d = BuiltInListLayout();
    d.setVariable(QStringLiteral("SQLD"), sql);
    d.setVariable(QStringLiteral("MFIELD"), QStringLiteral("GRUP"));
    d.setVariable(QStringLiteral("DFIELD"), QStringLiteral("GRUP"));
    SaveDesign(d, fr3("Okur.FR3"));
    auto data = rows(QStringLiteral("SELECT * FROM REPTEST"));
    // A run that passes must be a reading row and preview once. A throw must be a refusing row
    // whose message starts with the design name and the variable.
    try {
        RunFR3List(QStringLiteral("Okur.FR3"), data.get());
        QVERIFY(reads);
        QCOMPARE(m_rec.previews, 1);
    } catch (const KjxError& e) {
        QVERIFY2(!reads, qPrintable(e.text()));
        QVERIFY2(
            e.text().startsWith(QStringLiteral("Okur.FR3: SQLD: Sadece okuyan tek bir SELECT")),
            qPrintable(e.text()));
        QCOMPARE(m_rec.previews, 0);
    }
    // All three rows still being there shows no write ran, whichever branch was taken.
    QCOMPARE(rows(QStringLiteral("SELECT * FROM REPTEST"))->recordCount(), 3);
}

void TstReportRunner::namedObjectsFilled()
{
    ReportDesign d = BuiltInListLayout();
    ReportObject baslik;
    baslik.name = QStringLiteral("Baslik");
    baslik.text = QStringLiteral("eski");
    ReportObject logo;
    logo.kind = ReportObjectKind::Picture;
    logo.name = QStringLiteral("PictureLogo");
    // The named objects are added to the first band of the first page, then the design is saved
    // for the general runner.
    d.pages[0].bands[0].objects << baslik << logo;
    SaveDesign(d, fr3("Adli.FR3"));
    QDir().mkpath(ProgramFolder::path() + "LOGO");
    // The logo file only needs to exist; its content is not an image and only the path is checked.
    WriteFileBytes(ProgramFolder::path() + "LOGO/LOGO.JPG", "jpeg");
    SharedReport().title = QStringLiteral("Misafir Listesi");
    RunFR3Report(QStringLiteral("Adli.FR3"));
    const ReportDesign& shown = m_rec.lastDesign;
    // The Baslik memo takes the shared title, Yetkili takes the user name, and PictureLogo takes
    // the LOGO/LOGO.JPG path in the program folder.
    QCOMPARE(shown.findObject("Baslik")->text, QStringLiteral("Misafir Listesi"));
    QCOMPARE(shown.findObject("Yetkili")->text, QStringLiteral("Ayşe Yılmaz"));
    QCOMPARE(shown.findObject("PictureLogo")->pictureFile, ProgramFolder::path() + "LOGO/LOGO.JPG");
    // Without shared conditions the memo keeps its design text.
    QCOMPARE(shown.findObject("Kosullar")->text, QString());
    QFile::remove(ProgramFolder::path() + "LOGO/LOGO.JPG");
}

void TstReportRunner::scriptBindings()
{
    // Registers the report functions such as FRYazdir before an engine is given the script
    // bindings.
    RegisterReportScriptBindings();
    SaveDesign(BuiltInListLayout(), fr3("Misafirler.FR3"));
    kjx::script::ScriptEngine engine;
    RegisterScriptBindings(&engine);
    // The script reopens FSDM.q on its own query and passes it to FRYazdir. The preview must then
    // bind exactly that data set as frDB.
    QVERIFY2(engine.execute(QStringLiteral(
                 "FSDM.q.Active := False; FSDM.q.CommandText := 'SELECT AD FROM REPTEST'; "
                 "FSDM.q.Active := True; FRYazdir('Misafirler.FR3', FSDM.q)")),
             qPrintable(engine.lastError().text()));
    QCOMPARE(m_rec.previews, 1);
    QCOMPARE(m_rec.lastBindings.value("frDB"), FSDM->q);
    // The built-in layout as a new design has stood: it prepares on the
    // rows, its condition-less group around all of them.
    const PreparedReport report = PrepareReport(m_rec.lastDesign, ReportDataOf(m_rec.lastBindings));
    QCOMPARE(report.pages.size(), 1);
    // One Memo4 per row gives three. The group without a condition wraps all rows, so there is one
    // GMemo.
    QCOMPARE(report.pages.first().findAll(QStringLiteral("Memo4")).size(), 3);
    QCOMPARE(report.pages.first().findAll(QStringLiteral("GMemo")).size(), 1);

    // Errors of a run are script exceptions.
    QVERIFY(!engine.execute(QStringLiteral("FRYazdir('../x.FR3', FSDM.q)")));
    QVERIFY(!engine.execute(QStringLiteral("FRYazdir('Misafirler.FR3', 5)")));
}

QTEST_MAIN(TstReportRunner)
#include "tst_reportrunner.moc"
