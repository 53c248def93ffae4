/*
 * Data-driven checks of the rights model on each engine that testEngines() yields. Every test
 * builds a DataFixture for its engine, skips when that engine is unavailable, and installs a
 * ScriptedUi that records status, error and form texts. It then starts the shared module and seeds
 * USER or USERD rows through execAll before calling the rights functions. Results are compared
 * with the expected values and with the recorded UI texts. init clears the login before each test
 * because several tests set its level, user code or allowed branches.
 */
#include "Access.h"
#include "KjxError.h"
#include "ModalAnswer.h"
#include "Rights.h"
#include "ScriptedUi.h"
#include "SecurityFixture.h"
#include "TDDSet.h"
#include "TFLCSecim.h"

#include <QListWidget>
#include <QPushButton>

// The checks of the rights model against real USERD rows on both engines.
class TstRights : public QObject
{
    Q_OBJECT

private slots:
    // Tests write Login().level, userCode and allowedBranches, so the login must be reset or one
    // row's values would leak into the next.
    void init() { resetLogin(); }

    void foldMatchesStoredCaptions_data();
    void foldMatchesStoredCaptions();
    void accessChecks_data();
    void accessChecks();
    void actionAndMenuRights_data();
    void actionAndMenuRights();
    void failedCheckFallsBackToLevel_data();
    void failedCheckFallsBackToLevel();
    void deleteUserTakesRights_data();
    void deleteUserTakesRights();
    void branchPicker_data();
    void branchPicker();
    void accessRecord_data();
    void accessRecord();
};

// Each case is added once per engine, named "engine: case", and carries the engine as an int in
// the column addEngineColumn adds.
void TstRights::foldMatchesStoredCaptions_data()
{
    addEngineColumn();
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<bool>("matches");
    struct Case
    {
        const char* name;
        const char* stored;
        const char* caption;
        bool matches;
    };
    // stored is the FORM text written to USERD and caption is the text a form asks with; matches
    // says whether ReadActionRights should find the row despite the case and Turkish-letter
    // differences.
    const Case cases[] = {
        {"capitals without Turkish letters", "KULLANICI TANIMLARI", "Kullanıcı Tanımları", true},
        {"as typed", "Kullanıcı Tanımları", "Kullanıcı Tanımları", true},
        {"dotted i stored", "kullanici tanimlari", "Kullanıcı Tanımları", true},
        {"Turkish capitals stored", "ÇAĞRI ŞÜPHE İŞLERİ", "çağrı şüphe işleri", true},
        {"quote in caption", "O'BRIEN FORMU", "O'Brien Formu", true},
        {"other caption", "KULLANICI LISTESI", "Kullanıcı Tanımları", false},
        // Ö is outside the database-side chain: only a collation that
        // treats Ö as O would match, and neither engine here does.
        {"O with umlaut stored", "ÖDEME", "Ödeme", false},
        {"O with umlaut folded", "ODEME", "Ödeme", true},
    };
    for (SqlEngine e : testEngines())
        for (const Case& c : cases)
            QTest::addRow("%s: %s", engineName(e), c.name)
                << int(e) << QString::fromUtf8(c.stored) << QString::fromUtf8(c.caption)
                << c.matches;
}

// Seeds one all-ones USERD row for code G under the stored spelling and asks for it by caption;
// has_value() shows whether the fold found it.
void TstRights::foldMatchesStoredCaptions()
{
    QFETCH(int, engine);
    QFETCH(QString, stored);
    QFETCH(QString, caption);
    QFETCH(bool, matches);
    DataFixture fx{SqlEngine(engine)};
    KJX_FIXTURE_OR_SKIP(fx);
    ScriptedUi ui;
    fx.startSharedModule();
    QVERIFY(execAll({userdRow("G", stored, "1,1,1,1,1,1,1,1,1")}));
    QCOMPARE(ReadActionRights(QStringLiteral("G"), caption).has_value(), matches);
    // No error text may appear, including for the apostrophe case, so the caption must reach the
    // query without breaking its SQL.
    QVERIFY(ui.texts("error").isEmpty());
}

// level is written to Login().level; list, refresh and select are the expected answers of the
// three Can*Form checks for the caption "Misafir Listesi".
void TstRights::accessChecks_data()
{
    addEngineColumn();
    QTest::addColumn<QStringList>("setup");
    QTest::addColumn<QString>("rightsCode");
    QTest::addColumn<int>("level");
    QTest::addColumn<bool>("list");
    QTest::addColumn<bool>("refresh");
    QTest::addColumn<bool>("select");
    const QString f = QStringLiteral("Misafir Listesi");
    struct Case
    {
        const char* name;
        QStringList setup;
        QString code;
        int level;
        bool list, refresh, select;
    };
    // Without rows the level decides: level 0 grants nothing, level 2 only listing, level 3 all
    // three. With a row for the code, the row decides at any level. For example, "0,1,1,..."
    // refuses listing at level 7, and "-1,0,-1,0,0,..." at level 0 gives list and refresh (-1
    // counts as granted) but not select (SEC is 0).
    const QList<Case> cases = {
        {"group level 2 without rows", {}, "G", 2, true, false, false},
        {"level 0 without rows", {}, "G", 0, false, false, false},
        {"level 3 without rows", {}, "G", 3, true, true, true},
        {"LISTE 0 refuses at level 7",
         {userdRow("G", f, "0,1,1,1,1,1,1,1,1")},
         "G",
         7,
         false,
         true,
         true},
        {"-1 grants as 1 does",
         {userdRow("G", f, "-1,0,-1,0,0,0,0,0,0")},
         "G",
         0,
         true,
         true,
         false},
        {"another group's row does not count",
         {userdRow("H", f, "0,0,0,0,0,0,0,0,0")},
         "G",
         3,
         true,
         true,
         true},
        {"empty rights code with rows",
         {userdRow("", f, "1,1,1,1,1,1,1,1,1")},
         "",
         7,
         false,
         true,
         true},
        {"quote in the rights code",
         {userdRow("O'G", f, "1,0,0,0,1,0,0,0,0")},
         "O'G",
         0,
         true,
         false,
         true},
    };
    for (SqlEngine e : testEngines())
        for (const Case& c : cases)
            QTest::addRow("%s: %s", engineName(e), c.name)
                << int(e) << c.setup << c.code << c.level << c.list << c.refresh << c.select;
}

// The caption is spelled the same as the one used by the data rows, so any seeded row is the one
// consulted.
void TstRights::accessChecks()
{
    QFETCH(int, engine);
    QFETCH(QStringList, setup);
    QFETCH(QString, rightsCode);
    QFETCH(int, level);
    QFETCH(bool, list);
    QFETCH(bool, refresh);
    QFETCH(bool, select);
    DataFixture fx{SqlEngine(engine)};
    KJX_FIXTURE_OR_SKIP(fx);
    ScriptedUi ui;
    fx.startSharedModule();
    QVERIFY(execAll(setup));
    Login().level = level;
    const QString caption = QStringLiteral("Misafir Listesi");
    QCOMPARE(CanListForm(rightsCode, caption), list);
    QCOMPARE(CanRefreshForm(rightsCode, caption), refresh);
    QCOMPARE(CanSelectForm(rightsCode, caption), select);
    // Only the list and refresh checks post a status line, in call order; the select check adds
    // none, so exactly two lines are expected.
    QCOMPARE(ui.texts("status"),
             QStringList({rightsCode + " İçin Misafir Listesi Formunda Listeleme Yetkisi Kontrol "
                                       "Edildi",
                          rightsCode + " İçin Misafir Listesi Formunda Yenileme Yetkisi Kontrol "
                                       "Edildi"}));
    QVERIFY(ui.texts("error").isEmpty());
}

// Only the engine varies here; the two later tests reuse these rows.
void TstRights::actionAndMenuRights_data()
{
    addEngineColumn();
    for (SqlEngine e : testEngines())
        QTest::addRow("%s", engineName(e)) << int(e);
}

void TstRights::actionAndMenuRights()
{
    QFETCH(int, engine);
    DataFixture fx{SqlEngine(engine)};
    KJX_FIXTURE_OR_SKIP(fx);
    ScriptedUi ui;
    fx.startSharedModule();
    // Columns: LISTE,EKLE,YENILE,SIL,SEC,COGALT,YAZDIR,DETAY,RAPOR.
    QVERIFY(execAll({userdRow("G", "Misafir Kartı", "1,0,1,0,1,0,1,1,0"),
                     userdRow("G", "Misafir Kartı Menu", "0,1,0,0,0,0,0,0,1")}));
    // The nine values map in column order onto list, add, edit (YENILE), remove, select, copy,
    // print, detail and report. So "1,0,1,0,1,0,1,1,0" gives list, edit, select, print and detail,
    // and leaves out add, remove, copy and report.
    const auto row = ReadActionRights("G", "Misafir Kartı");
    QVERIFY(row);
    QVERIFY(row->list && !row->add && row->edit && !row->remove && row->select && !row->copy &&
            row->print && row->detail && !row->report);
    // The menu rights come from the row whose FORM is the caption plus " Menu", here
    // "0,1,0,0,0,0,0,0,1".
    const auto menu = ReadMenuRights("G", "Misafir Kartı");
    QVERIFY(menu);
    // Item 0 follows LISTE, which is 0 in the menu row, so it stays off even at level 7, while
    // item 1 (EKLE = 1) is on at level 0.
    QVERIFY(!MenuItemEnabled(menu, 0, 7));
    QVERIFY(MenuItemEnabled(menu, 1, 0));
    QVERIFY(MenuItemEnabled(menu, 7, 0));  // RAPOR
    QVERIFY(!MenuItemEnabled(menu, 8, 7)); // DETAY
    QVERIFY(MenuItemEnabled(menu, 9, 0));  // the tenth item on follows RAPOR
    QVERIFY(MenuItemEnabled(menu, 14, 0));

    // No rows: the level decides (a level-2 group adds, neither edits nor deletes).
    QVERIFY(!ReadActionRights("G", "Başka Form"));
    // With no row, the rights are derived from the level alone.
    const ActionRights byLevel = EffectiveActionRights(std::nullopt, 2);
    QVERIFY(byLevel.add && byLevel.select && byLevel.copy && byLevel.print && byLevel.report &&
            byLevel.detail && !byLevel.edit && !byLevel.remove);
    // With no menu row, item 0 needs level 2 or above: off at 1, on at 2.
    QVERIFY(!MenuItemEnabled(std::nullopt, 0, 1));
    QVERIFY(MenuItemEnabled(std::nullopt, 0, 2));
}

// Same rows as actionAndMenuRights: one per engine.
void TstRights::failedCheckFallsBackToLevel_data()
{
    actionAndMenuRights_data();
}

void TstRights::failedCheckFallsBackToLevel()
{
    QFETCH(int, engine);
    DataFixture fx{SqlEngine(engine)};
    KJX_FIXTURE_OR_SKIP(fx);
    ScriptedUi ui;
    fx.startSharedModule();
    // Dropping USERD makes every rights query fail, so the answers below show the fallback to the
    // level (1 here): listing yes, refresh no, no row read, and an error shown.
    QVERIFY(execAll({QStringLiteral("DROP TABLE USERD")}));
    Login().level = 1;
    QVERIFY(CanListForm("G", "Misafir Listesi"));
    QVERIFY(!CanRefreshForm("G", "Misafir Listesi"));
    QVERIFY(!ReadActionRights("G", "Misafir Listesi"));
    QVERIFY(!ui.texts("error").isEmpty());
}

// confirmed is the answer fed to the confirmation form that deleteRecord raises.
void TstRights::deleteUserTakesRights_data()
{
    addEngineColumn();
    QTest::addColumn<bool>("confirmed");
    for (SqlEngine e : testEngines()) {
        QTest::addRow("%s: yes", engineName(e)) << int(e) << true;
        QTest::addRow("%s: no", engineName(e)) << int(e) << false;
    }
}

void TstRights::deleteUserTakesRights()
{
    QFETCH(int, engine);
    QFETCH(bool, confirmed);
    DataFixture fx{SqlEngine(engine)};
    KJX_FIXTURE_OR_SKIP(fx);
    ScriptedUi ui;
    fx.startSharedModule();
    // A group G'X (YGRUBU 1, level 3), a member A whose GRUBU names it, and a USERD row for each.
    // The apostrophe is doubled inside the SQL literals.
    QVERIFY(execAll({"INSERT INTO [USER] (KODU,ADI,YGRUBU,YETKISI) VALUES ('G''X','Grup',1,3)",
                     "INSERT INTO [USER] (KODU,ADI,GRUBU) VALUES ('A','Ali','G''X')",
                     userdRow("G'X", "Misafir Listesi", "1,1,1,1,1,1,1,1,1"),
                     userdRow("A", "Misafir Listesi", "1,1,1,1,1,1,1,1,1")}));
    TDDSet* users = SharedUserDataSet();
    users->open();
    // Puts the cursor on the group row so deleteRecord acts on it.
    QVERIFY(users->locate("KODU", "G'X"));
    // The queued answer is consumed by the "Emin misiniz ?" question; a no is expected to surface
    // as a KjxError carrying "İşlem iptal Edildi".
    ui.formAnswers.enqueue(confirmed);
    QString error;
    try {
        users->deleteRecord();
    } catch (const KjxError& e) {
        error = e.text();
    }
    users->close();
    QCOMPARE(ui.texts("form"),
             QStringList{"Kullanıcı Yetkileriyle Birlikte Silinecektir; Emin misiniz ?"});
    QCOMPARE(error, confirmed ? QString() : QStringLiteral("İşlem iptal Edildi"));
    // Yes removes both the USER row and its USERD rows; no leaves one of each.
    const int expected = confirmed ? 0 : 1;
    QCOMPARE(scalar("SELECT COUNT(*) FROM USERD WHERE KODU='G''X'").toInt(), expected);
    QCOMPARE(scalar("SELECT COUNT(*) FROM [USER] WHERE KODU='G''X'").toInt(), expected);
    // The group's members keep naming it; their own rights stay.
    QCOMPARE(scalar("SELECT GRUBU FROM [USER] WHERE KODU='A'").toString(), QStringLiteral("G'X"));
    QCOMPARE(scalar("SELECT COUNT(*) FROM USERD WHERE KODU='A'").toInt(), 1);

    // A new user row starts at level 7.
    users->open();
    users->append();
    // A fresh USER record defaults YETKISI to 7; cancel discards it so nothing is written.
    QCOMPARE(users->fieldByName("YETKISI")->asInteger(), 7);
    users->cancel();
    users->close();
}

// allowed goes to Login().allowedBranches and current is the text passed to PickBranches. offered
// and ticked are the sorted item texts the dialog must show and pre-check. toggle indexes offered,
// and result is the returned text.
void TstRights::branchPicker_data()
{
    addEngineColumn();
    QTest::addColumn<QString>("allowed");
    QTest::addColumn<QString>("current");
    QTest::addColumn<QStringList>("offered");
    QTest::addColumn<QStringList>("ticked");
    QTest::addColumn<int>("toggle"); // row to toggle before OK, -1 cancels
    QTest::addColumn<QString>("result");
    // Item texts are the branch code, a space, then the branch name.
    const QStringList all = {"A Alanya", "B Bodrum", "C Çeşme"};
    for (SqlEngine e : testEngines()) {
        const char* n = engineName(e);
        // Only A and C are offered; ",A," pre-ticks A, and toggling offered[1] (C) returns
        // ",A,C,".
        QTest::addRow("%s: allowed A and C", n) << int(e) << ",A,C,"
                                                << ",A," << QStringList{"A Alanya", "C Çeşme"}
                                                << QStringList{"A Alanya"} << 1 << ",A,C,";
        QTest::addRow("%s: no limit", n) << int(e) << ""
                                         << ",B," << all << QStringList{"B Bodrum"} << 1 << "";
        // Unticking the only ticked branch returns an empty string rather than ",,".
        QTest::addRow("%s: untick the only one", n)
            << int(e) << ""
            << ",A," << all << QStringList{"A Alanya"} << 0 << "";
        QTest::addRow("%s: cancel keeps the text", n)
            << int(e) << ""
            << ",A,B," << all << QStringList{"A Alanya", "B Bodrum"} << -1 << ",A,B,";
        // "A,B" without framing commas ticks nothing; ticking offered[2] (C) gives ",C,".
        QTest::addRow("%s: codes without framing commas", n)
            << int(e) << ""
            << "A,B" << all << QStringList{} << 2 << ",C,";
    }
}

void TstRights::branchPicker()
{
    QFETCH(int, engine);
    QFETCH(QString, allowed);
    QFETCH(QString, current);
    QFETCH(QStringList, offered);
    QFETCH(QStringList, ticked);
    QFETCH(int, toggle);
    QFETCH(QString, result);
    DataFixture fx{SqlEngine(engine)};
    KJX_FIXTURE_OR_SKIP(fx);
    ScriptedUi ui;
    fx.startSharedModule();
    QVERIFY(execAll({"INSERT INTO SUBELER (SUBEID,SUBEKODU,SUBEADI) VALUES (1,'A','Alanya')",
                     "INSERT INTO SUBELER (SUBEID,SUBEKODU,SUBEADI) VALUES (2,'B','Bodrum')",
                     "INSERT INTO SUBELER (SUBEID,SUBEKODU,SUBEADI) VALUES (3,'C','Çeşme')"}));
    // An empty allowed list offers every branch; ",A,C," limits the dialog to A and C.
    Login().allowedBranches = allowed;
    using Answer = ModalAnswer<TFLCSecim>;
    // The callback runs when the TFLCSecim dialog opens inside PickBranches. Mismatches are
    // collected into failed through Answer::expect and reported after the call returns.
    Answer answer([&](TFLCSecim* d, QStringList& failed) {
        QStringList items;
        for (int i = 0; i < d->count(); ++i)
            items << d->CLB->item(i)->text();
        // Sorting lets the comparison ignore the order in which the dialog fills its list.
        items.sort();
        Answer::expect(failed, items == offered, "offered: " + items.join('|'));
        QStringList now = d->checkedItems();
        now.sort();
        Answer::expect(failed, now == ticked, "ticked: " + now.join('|'));
        Answer::expect(failed, d->windowTitle() == QStringLiteral("Liste"), "caption");
        if (toggle < 0) {
            d->BtnCancel->click();
            return;
        }
        // Rows are found by text, not by index, because offered is sorted and the dialog's order
        // is not assumed.
        for (int i = 0; i < d->count(); ++i)
            if (d->CLB->item(i)->text() == offered.value(toggle))
                d->setChecked(i, d->CLB->item(i)->checkState() != Qt::Checked);
        d->BtnOk->click();
    });
    const QString got = PickBranches(current);
    // The dialog's own checks are reported only now, after PickBranches has returned.
    QVERIFY2(answer.ok(), qPrintable(answer.failures()));
    QCOMPARE(got, result);
}

// Same rows as actionAndMenuRights: one per engine.
void TstRights::accessRecord_data()
{
    actionAndMenuRights_data();
}

void TstRights::accessRecord()
{
    QFETCH(int, engine);
    DataFixture fx{SqlEngine(engine)};
    KJX_FIXTURE_OR_SKIP(fx);
    ScriptedUi ui;
    fx.startSharedModule();
    // The user code holds a Turkish letter and a quote, so the lookup of USERID must handle both.
    QVERIFY(execAll({"INSERT INTO [USER] (KODU,ADI) VALUES ('Ş''A','Şule')"}));
    Login().userCode = QStringLiteral("Ş'A");
    // Taken before the calls; the stored TARIH date must fall within it.
    const TodayWindow today;
    // Two calls for the same user leave one ERISIM row, holding the later STATU "P".
    RecordAccess("A");
    RecordAccess("P");
    // A code that is no user is kept under number 0.
    RecordAccessOf("yok", "A");
    QVERIFY2(ui.texts("error").isEmpty(), qPrintable(ui.texts("error").join('\n')));
    // On SQLite no ERISIM row is written at all, so only the empty table is checked.
    if (SqlEngine(engine) == SqlEngine::SQLite) {
        QCOMPARE(scalar("SELECT COUNT(*) FROM ERISIM").toInt(), 0);
        return;
    }
    const int id = scalar("SELECT USERID FROM [USER] WHERE KODU='Ş''A'").toInt();
    QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM ERISIM WHERE USERID=%1").arg(id)).toInt(),
             1);
    QCOMPARE(scalar(QStringLiteral("SELECT STATU FROM ERISIM WHERE USERID=%1").arg(id)).toString(),
             QStringLiteral("P"));
    QCOMPARE(scalar("SELECT STATU FROM ERISIM WHERE USERID=0").toString(), QStringLiteral("A"));
    QVERIFY(
        today.contains(scalar(QStringLiteral("SELECT TARIH FROM ERISIM WHERE USERID=%1").arg(id))
                           .toDateTime()
                           .date()));
}

QTEST_MAIN(TstRights)
#include "tst_rights.moc"
