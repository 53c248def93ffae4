// The desk's first hour: numbers stored as people write them are found,
// the card comes forward with the call, a caller who is no guest can be
// noted and made one, and a caller in the phone book is named.

#include "CallerSearch.h"
#include "DBControls.h"
#include "DbProbe.h"
#include "PhoneFixture.h"
#include "SettingsStore.h"
#include "TFSDM.h"

#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSystemTrayIcon>
#include <QTabWidget>
#include <QtTest>

// Qt Test class that drives the phone window through its simulated line. Each test builds a Phone
// on SQLite, PostgreSQL or both, and seeds guests, contacts or settings in the beforeWindow hook.
// It then offers a call with sim()->offerCall and checks the tray balloon, the card, the widget
// state and the TAPILOG row the call leaves. The _data slots feed QFETCH rows to their test of the
// same name. digitsSearchUsesIndexes reads query plans instead of offering a call, and
// lastTenDigits checks LastTenDigits alone without a window.
class TstCallerDesk : public QObject
{
    Q_OBJECT

private slots:
    void formattedNumbers_data();
    void formattedNumbers();
    void digitsSearchUsesIndexes_data();
    void digitsSearchUsesIndexes();
    void callBringsTheCardForward_data();
    void callBringsTheCardForward();
    void balloonClickShowsTheCard();
    void callerWhoIsNoGuest_data();
    void callerWhoIsNoGuest();
    void lastTenDigits_data();
    void lastTenDigits();
    void callerFromPhoneBook_data();
    void callerFromPhoneBook();
};

void TstCallerDesk::formattedNumbers_data()
{
    QTest::addColumn<int>("engine");
    QTest::addColumn<QString>("guests");
    QTest::addColumn<QString>("confirmedMid");
    QTest::addColumn<QString>("fallback");
    QTest::addColumn<QString>("caller");
    QTest::addColumn<QString>("balloon");
    QTest::addColumn<int>("cardMid");
    struct Case
    {
        const char* name;
        // Extra guests, "MID|AD|SOYAD|TEL1|TEL3" separated by ";".
        const char* guests;
        // A guest for whom the number was confirmed by an earlier call.
        const char* confirmedMid;
        const char* fallback;
        const char* caller;
        const char* balloon;
        int cardMid;
    };
    // Each case's balloon names the guest the search picks, or the caller's last ten digits when
    // none matches or fallback is "0". Both "several guests" rows expect " (+1)" after the name.
    // Only the row with confirmedMid 53 expects "(ONAYLI)" and card MID 53 instead of 52.
    const Case cases[] = {
        // Mehmet Öztürk's TEL2 '0532 111 22 33' carries the same digits, but
        // the usual search answers first.
        {"usual search first", "", "", "1", "905321112233", "Çağrı Geldi | Ayşe Demir Arıyor", 2},
        {"plus, country code and blanks", "", "", "1", "905057654321",
         "Çağrı Geldi | Mehmet Öztürk Arıyor", 3},
        {"trunk zero and blanks", "50|Can|Ak|0532 111 22 99|", "", "1", "05321112299",
         "Çağrı Geldi | Can Ak Arıyor", 50},
        {"brackets, dashes and dots", "51|Deniz|Kaya||(0212) 555-12.34", "", "1", "02125551234",
         "Çağrı Geldi | Deniz Kaya Arıyor", 51},
        {"caller number with signs", "", "", "1", "+90 505 765 43 21",
         "Çağrı Geldi | Mehmet Öztürk Arıyor", 3},
        {"several guests, none confirmed",
         "52|Ali|Veli|0544 000 11 22|;53|Ayla|Veli||+90 (544) 000-11-22", "", "1", "905440001122",
         "Çağrı Geldi | Ali Veli (+1) Arıyor", 52},
        {"several guests, the confirmed one",
         "52|Ali|Veli|0544 000 11 22|;53|Ayla|Veli||+90 (544) 000-11-22", "53", "1", "905440001122",
         "Çağrı Geldi(ONAYLI) | Ayla Veli (+1) Arıyor", 53},
        {"no match", "", "", "1", "905550000000", "Çağrı Geldi | 5550000000 Arıyor", 0},
        {"digits search switched off", "", "", "0", "905057654321",
         "Çağrı Geldi | 5057654321 Arıyor", 0},
    };
    // Every case becomes two rows named "<engine> <case>", so a failure such as "postgresql no
    // match" reports both engine and case.
    for (int engine : {int(SqlEngine::SQLite), int(SqlEngine::PostgreSQL)})
        for (const Case& c : cases)
            QTest::addRow("%s %s", engine == int(SqlEngine::SQLite) ? "sqlite" : "postgresql",
                          c.name)
                << engine << QString::fromUtf8(c.guests) << QString::fromUtf8(c.confirmedMid)
                << QString::fromUtf8(c.fallback) << QString::fromUtf8(c.caller)
                << QString::fromUtf8(c.balloon) << c.cardMid;
}

void TstCallerDesk::formattedNumbers()
{
    QFETCH(int, engine);
    QFETCH(QString, guests);
    QFETCH(QString, confirmedMid);
    QFETCH(QString, fallback);
    QFETCH(QString, caller);
    QFETCH(QString, balloon);
    QFETCH(int, cardMid);
    Phone p{SqlEngine(engine)};
    KJX_FIXTURE_OR_SKIP(p.fx);
    QVERIFY(p.start(LineConfig{}, 1, [&] {
        // Each guest needs five '|'-separated fields. MID and the quoted AD and SOYAD are always
        // written, while an empty TEL1 or TEL3 becomes NULL, so "50|Can|Ak|0532 111 22 99|" leaves
        // TEL3 NULL. Values are pasted unescaped, so no field may hold a quote.
        for (const QString& g : guests.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            const QStringList v = g.split(QLatin1Char('|'));
            execOrFail(FSDM->DB, QStringLiteral("INSERT INTO MISAFIR (MID,AD,SOYAD,TEL1,TEL3) "
                                                "VALUES (%1,'%2','%3',%4,%5)")
                                     .arg(v[0], v[1], v[2],
                                          v[3].isEmpty() ? QStringLiteral("NULL")
                                                         : QLatin1Char('\'') + v[3] + '\'',
                                          v[4].isEmpty() ? QStringLiteral("NULL")
                                                         : QLatin1Char('\'') + v[4] + '\''));
        }
        // A fallback of "0" turns off the search by digits, so the caller found as Mehmet Öztürk
        // with "1" is shown only as 5057654321.
        WriteSetting("Tapi", "Numarayi Rakamlarla Da Ara", fallback);
    }));
    // The confirming call goes in after start, on the already open database, with ARAYANNO set to
    // LastTenDigits(caller). For 905440001122 that is 5440001122 with MID 53 and ONAYLANDI 1: the
    // earlier confirmed call that the balloon marks "(ONAYLI)".
    if (!confirmedMid.isEmpty())
        execOrFail(FSDM->DB, QStringLiteral("INSERT INTO TAPILOG (TARIH,ARAYANNO,MID,ONAYLANDI) "
                                            "VALUES (GETDATE(),'%1',%2,1)")
                                 .arg(LastTenDigits(caller), confirmedMid));
    p.sim()->offerCall(caller);
    QTRY_COMPARE(p.balloons().value(0), balloon);
    QCOMPARE(p.w->cardHasGuest(), cardMid > 0);
    if (cardMid > 0)
        QCOMPARE(p.w->TMISAFIR->fieldByName(QStringLiteral("MID"))->asInteger(), cardMid);
    // The call row names the guest the card shows.
    QCOMPARE(p.cell(QStringLiteral("SELECT ISNULL(MID,0) FROM TAPILOG WHERE ID=%1")
                        .arg(p.w->CurrentCallLogID)),
             QString::number(cardMid));
}

void TstCallerDesk::digitsSearchUsesIndexes_data()
{
    QTest::addColumn<int>("engine");
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QStringList>("indexes");
    QTest::addColumn<QString>("marker");
    QStringList guests, book;
    // The guest search is expected to use one index per number column TEL1 to TEL4, named
    // IX_MISAFIR_TEL<n>_RAKAM10; the phone book gets one index per ContactPhoneColumns entry.
    for (int n = 1; n <= 4; ++n)
        guests << QStringLiteral("IX_MISAFIR_TEL%1_RAKAM10").arg(n);
    for (const QString& column : ContactPhoneColumns())
        book << QStringLiteral("IX_REHBER_%1_RAKAM10").arg(column);
    for (int engine : {int(SqlEngine::SQLite), int(SqlEngine::PostgreSQL)}) {
        const char* e = engine == int(SqlEngine::SQLite) ? "sqlite" : "postgresql";
        // Each engine gets a guests row and a phone book row; marker is the Guncelleme setting
        // that must read "1" once the window has made that row's indexes.
        QTest::addRow("%s guests", e)
            << engine << CallerDigitsSearchSql(QStringLiteral("5057654321")) << guests
            << QStringLiteral("MISAFIR Arayan Rakam Indeksleri Olusturuldu");
        QTest::addRow("%s phone book", e)
            << engine << ContactSearchSql(QStringLiteral("5329876543")) << book
            << QStringLiteral("REHBER Arayan Rakam Indeksleri Olusturuldu");
    }
}

// The digits searches of the guests and of the phone book are answered from
// indexes on exactly what they compare, on built-in functions only.
void TstCallerDesk::digitsSearchUsesIndexes()
{
    QFETCH(int, engine);
    QFETCH(QString, sql);
    QFETCH(QStringList, indexes);
    QFETCH(QString, marker);
    Phone p{SqlEngine(engine)};
    KJX_FIXTURE_OR_SKIP(p.fx);
    QVERIFY(p.start(LineConfig{}));
    const bool pg = SqlEngine(engine) == SqlEngine::PostgreSQL;
    // Sequential scans are switched off on PostgreSQL so the planner takes an index whenever one
    // fits, even on a table of a few rows.
    if (pg)
        QVERIFY(FSDM->DB->execNative(QStringLiteral("SET enable_seqscan = off")));
    const QString plan = queryPlan(FSDM->DB, sql);
    for (const QString& index : indexes)
        QVERIFY2(plan.contains(index, Qt::CaseInsensitive), qPrintable(plan));
    // Besides naming each index, the plan must hold the engine's node for serving an OR condition
    // from several indexes: BitmapOr on PostgreSQL, MULTI-INDEX OR on SQLite.
    QVERIFY2(plan.contains(pg ? QLatin1String("BitmapOr") : QLatin1String("MULTI-INDEX OR")),
             qPrintable(plan));
    QCOMPARE(ReadSetting("Guncelleme", marker, "0"), QStringLiteral("1"));
    if (!pg) {
        // No schema object calls one of the program's own functions.
        for (const QString& index : indexes) {
            // An index absent from sqlite_master must not pass as an empty definition: the isEmpty
            // check fails it before the kjx_ check runs.
            const QString schema = scalar(FSDM->DB, QStringLiteral("SELECT sql FROM sqlite_master "
                                                                   "WHERE name='%1'")
                                                        .arg(index))
                                       .toString();
            QVERIFY2(!schema.isEmpty(), qPrintable(index));
            QVERIFY2(!schema.contains(QLatin1String("kjx_"), Qt::CaseInsensitive),
                     qPrintable(schema));
        }
    }
}

void TstCallerDesk::callBringsTheCardForward_data()
{
    // setting is the machine setting "Cagrida Pencereyi One Getir"; comesForward is true exactly
    // when it is "1", whether the window was minimised or hidden to the tray.
    QTest::addColumn<QString>("setting");
    QTest::addColumn<bool>("minimised");
    QTest::addColumn<bool>("comesForward");
    QTest::newRow("hidden in the tray") << "1" << false << true;
    QTest::newRow("minimised") << "1" << true << true;
    QTest::newRow("switched off") << "0" << false << false;
}

void TstCallerDesk::callBringsTheCardForward()
{
    QFETCH(QString, setting);
    QFETCH(bool, minimised);
    QFETCH(bool, comesForward);
    Phone p{SqlEngine::SQLite};
    KJX_FIXTURE_OR_SKIP(p.fx);
    QVERIFY(p.start(LineConfig{}, 1,
                    [&] { WriteMachineSetting("Tapi", "Cagrida Pencereyi One Getir", setting); }));
    // The settings tab is made current first, so finding tbMisafir current afterwards shows that
    // the call switched tabs, and that the tab stays put when the setting is off.
    p.w->PC->setCurrentWidget(p.w->tbAyarlar);
    if (minimised)
        p.w->showMinimized();
    else
        p.w->Gizle1Click();
    // The hide or minimise must have taken effect before the call; otherwise a visible, normal
    // window afterwards would show nothing about the call.
    QTRY_VERIFY(!p.w->isVisible() || p.w->isMinimized());
    p.sim()->offerCall(kGuestCaller);
    QTRY_VERIFY(p.w->TMISAFIR->active());
    QCOMPARE(p.w->isVisible() && !p.w->isMinimized(), comesForward);
    QCOMPARE(p.w->PC->currentWidget() == p.w->tbMisafir, comesForward);
    // Demir is the surname of the demo guest behind kGuestCaller.
    if (comesForward)
        QCOMPARE(p.w->cardEditor("SOYAD")->text(), QStringLiteral("Demir"));
}

void TstCallerDesk::balloonClickShowsTheCard()
{
    Phone p{SqlEngine::SQLite};
    KJX_FIXTURE_OR_SKIP(p.fx);
    // With the setting off, the call itself leaves the window where it is, so only the balloon
    // click below can show it.
    QVERIFY(p.start(LineConfig{}, 1,
                    [] { WriteMachineSetting("Tapi", "Cagrida Pencereyi One Getir", "0"); }));
    p.sim()->offerCall(kGuestCaller);
    QTRY_VERIFY(p.w->TMISAFIR->active());
    // Another tab is made current before hiding, so the click must switch back to the card's tab.
    p.w->PC->setCurrentWidget(p.w->tbGelenArama);
    p.w->Gizle1Click();
    QTRY_VERIFY(!p.w->isVisible());
    // Emitting the tray icon's messageClicked stands for the user clicking the balloon; the checks
    // that follow use no QTRY, so the window is expected to react before emit returns.
    emit p.w->clTRY->messageClicked();
    QVERIFY(p.w->isVisible());
    QCOMPARE(p.w->PC->currentWidget(), p.w->tbMisafir);
}

void TstCallerDesk::callerWhoIsNoGuest_data()
{
    addEngines();
}

// With no guest on the card nothing typed there is silently lost and no
// number is confirmed for nobody; the caller can be made a guest.
void TstCallerDesk::callerWhoIsNoGuest()
{
    QFETCH(int, engine);
    Phone p{SqlEngine(engine)};
    KJX_FIXTURE_OR_SKIP(p.fx);
    QVERIFY(p.start(LineConfig{}));
    // No demo guest holds this number, and no contact was added.
    p.sim()->offerCall(QStringLiteral("905550001122"));
    QTRY_VERIFY(p.w->CurrentCallLogID > 0);
    const int call = p.w->CurrentCallLogID;
    QVERIFY(!p.w->cardHasGuest());
    // Every card editor is read-only while no guest is loaded, so nothing can be typed onto an
    // empty card.
    for (TDBEdit* e : p.w->cardEditors)
        QVERIFY2(e->isReadOnly(), qPrintable(e->objectName()));
    QVERIFY(!p.w->rgOnayla->isEnabled());
    QVERIFY(p.w->btnYeniMisafir->isEnabled());

    // The note is saved without a choice, and "Onaylıyorum" (set here past
    // the disabled buttons) is not stored for a number with no guest.
    p.w->setRgOnaylaIndex(1);
    p.w->mAramaNotu->setPlainText(QStringLiteral("oda sordu"));
    p.w->Button2->click();
    // ui.shown may be empty; otherwise the last thing the scripted UI recorded must not be an
    // exception, meaning saving the note raised no error.
    QVERIFY(p.ui.shown.isEmpty() || p.ui.shown.last().what != QLatin1String("exception"));
    QCOMPARE(p.cell(QStringLiteral("SELECT ARAMANOTU FROM TAPILOG WHERE ID=%1").arg(call)),
             QStringLiteral("oda sordu"));
    QCOMPARE(
        p.cell(QStringLiteral("SELECT ISNULL(ONAYLANDI,0) FROM TAPILOG WHERE ID=%1").arg(call)),
        QStringLiteral("0"));

    // "Yeni Misafir": the typed name, the caller's number, the call linked.
    p.ui.inputAnswers.enqueue(QStringLiteral("  Deniz  Su Arslan "));
    // The queued answer feeds the name prompt: "  Deniz  Su Arslan " is trimmed, its last word
    // becomes SOYAD "Arslan" and the rest, blanks collapsed, becomes AD "Deniz Su". TAPILOG's
    // MISAFIRADI joins them as "Deniz Su Arslan".
    p.w->btnYeniMisafir->click();
    QVERIFY(p.w->cardHasGuest());
    // The new guest's TEL1 is the caller's last ten digits, 5550001122 from 905550001122.
    const QString mid = p.cell(QStringLiteral("SELECT MID FROM MISAFIR WHERE TEL1='5550001122'"));
    QVERIFY(mid.toInt() > 0);
    QCOMPARE(p.cell(QStringLiteral("SELECT AD FROM MISAFIR WHERE MID=") + mid),
             QStringLiteral("Deniz Su"));
    QCOMPARE(p.cell(QStringLiteral("SELECT SOYAD FROM MISAFIR WHERE MID=") + mid),
             QStringLiteral("Arslan"));
    QCOMPARE(p.cell(QStringLiteral("SELECT MID FROM TAPILOG WHERE ID=%1").arg(call)), mid);
    QCOMPARE(p.cell(QStringLiteral("SELECT MISAFIRADI FROM TAPILOG WHERE ID=%1").arg(call)),
             QStringLiteral("Deniz Su Arslan"));
    // Once a guest exists, the card turns editable, the confirmation choice opens and the
    // new-guest button closes, the reverse of the state checked above.
    QVERIFY(!p.w->cardEditor("SOYAD")->isReadOnly());
    QVERIFY(p.w->rgOnayla->isEnabled());
    QVERIFY(!p.w->btnYeniMisafir->isEnabled());

    // The next call from that number finds the new guest.
    p.sim()->hangup();
    p.ui.clear();
    p.sim()->offerCall(QStringLiteral("905550001122"));
    QTRY_COMPARE(p.balloons().value(0), QStringLiteral("Çağrı Geldi | Deniz Su Arslan Arıyor"));
}

void TstCallerDesk::lastTenDigits_data()
{
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("digits");
    // LastTenDigits drops every non-digit and keeps at most the last ten: "+90 (532) 111-22.33"
    // gives 905321112233 and then 5321112233, "4060" stays whole, and "anonymous" yields an empty
    // string.
    QTest::newRow("plain") << "905321112233"
                           << "5321112233";
    QTest::newRow("signs and blanks") << "+90 (532) 111-22.33"
                                      << "5321112233";
    QTest::newRow("short") << "4060"
                           << "4060";
    QTest::newRow("no digits") << "anonymous"
                               << "";
}

void TstCallerDesk::lastTenDigits()
{
    QFETCH(QString, number);
    QFETCH(QString, digits);
    QCOMPARE(LastTenDigits(number), digits);
}

void TstCallerDesk::callerFromPhoneBook_data()
{
    QTest::addColumn<int>("engine");
    QTest::addColumn<QString>("contacts");
    QTest::addColumn<QString>("lookup");
    QTest::addColumn<QString>("caller");
    QTest::addColumn<QString>("balloon");
    QTest::addColumn<int>("mid");
    QTest::addColumn<QString>("guestName");
    struct Case
    {
        const char* name;
        // Contacts, "ADISOYADI|FIRMA|CEPTEL|ISTEL|EVTEL" separated by ";".
        const char* contacts;
        const char* lookup;
        const char* caller;
        const char* balloon;
        int mid;
        const char* guestName;
    };
    // A contact is named with the suffix " (Rehber)". In "a guest goes first", the guest wins over
    // the contact with the same number, so the balloon, mid and guestName all name Ayşe Demir.
    const Case cases[] = {
        {"mobile written with blanks", "Selin Ak||0532 987 65 43||", "1", "905329876543",
         "Çağrı Geldi | Selin Ak (Rehber) Arıyor", 0, ""},
        {"work phone with brackets, a firm without a person", "|Liman Ltd||(0216) 444-55.67|", "1",
         "02164445567", "Çağrı Geldi | Liman Ltd (Rehber) Arıyor", 0, ""},
        {"home phone, caller number with signs", "Deniz Su||||0242 333 22 11", "1",
         "+90 242 333 22 11", "Çağrı Geldi | Deniz Su (Rehber) Arıyor", 0, ""},
        {"two contacts, the earlier one",
         "Önce Giren||0533 000 00 07||;Sonra Giren||533-000-00-07||", "1", "905330000007",
         "Çağrı Geldi | Önce Giren (Rehber) Arıyor", 0, ""},
        // Ayşe Demir (MID 2) has this number as a guest.
        {"a guest goes first", "Rehberdeki Ayşe||0532 111 22 33||", "1", "905321112233",
         "Çağrı Geldi | Ayşe Demir Arıyor", 2, "Ayşe Demir"},
        {"nobody has the number", "Selin Ak||0532 987 65 43||", "1", "905559998877",
         "Çağrı Geldi | 5559998877 Arıyor", 0, ""},
        {"switched off", "Selin Ak||0532 987 65 43||", "0", "905329876543",
         "Çağrı Geldi | 5329876543 Arıyor", 0, ""},
    };
    for (int engine : {int(SqlEngine::SQLite), int(SqlEngine::PostgreSQL)})
        for (const Case& c : cases)
            QTest::addRow("%s %s", engine == int(SqlEngine::SQLite) ? "sqlite" : "postgresql",
                          c.name)
                << engine << QString::fromUtf8(c.contacts) << QString::fromUtf8(c.lookup)
                << QString::fromUtf8(c.caller) << QString::fromUtf8(c.balloon) << c.mid
                << QString::fromUtf8(c.guestName);
}

// A caller no guest has is named from the phone book, and only in the
// balloon: the stored call stays a call of nobody.
void TstCallerDesk::callerFromPhoneBook()
{
    QFETCH(int, engine);
    QFETCH(QString, contacts);
    QFETCH(QString, lookup);
    QFETCH(QString, caller);
    QFETCH(QString, balloon);
    QFETCH(int, mid);
    QFETCH(QString, guestName);
    Phone p{SqlEngine(engine)};
    KJX_FIXTURE_OR_SKIP(p.fx);
    QVERIFY(p.start(LineConfig{}, 1, [&] {
        // Empty fields go in as NULL, so "Deniz Su||||0242 333 22 11" stores only ADISOYADI and
        // EVTEL; no field may hold a quote.
        auto lit = [](const QString& v) {
            return v.isEmpty() ? QStringLiteral("NULL") : QLatin1Char('\'') + v + '\'';
        };
        for (const QString& c : contacts.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            const QStringList v = c.split(QLatin1Char('|'));
            execOrFail(FSDM->DB, QStringLiteral("INSERT INTO REHBER (ADISOYADI,FIRMA,CEPTEL,ISTEL,"
                                                "EVTEL) VALUES (%1,%2,%3,%4,%5)")
                                     .arg(lit(v[0]), lit(v[1]), lit(v[2]), lit(v[3]), lit(v[4])));
        }
        // Rehberde De Ara set to "0" must leave a phone book match unnamed, as the "switched off"
        // row expects.
        WriteSetting("Tapi", "Rehberde De Ara", lookup);
    }));
    p.sim()->offerCall(caller);
    QTRY_COMPARE(p.balloons().value(0), balloon);
    QTRY_VERIFY(p.w->CurrentCallLogID > 0);
    QCOMPARE(p.w->cardHasGuest(), mid > 0);
    // The stored call as the hotel system reads it: the number's last ten
    // characters, the guest or nobody, no contact's name anywhere.
    const QString id = QString::number(p.w->CurrentCallLogID);
    // ARAYANNO holds caller.right(10), the last ten characters, so "02164445567" is stored as
    // 2164445567, while a caller written with blanks keeps them.
    QCOMPARE(p.cell(QStringLiteral("SELECT ARAYANNO FROM TAPILOG WHERE ID=") + id),
             caller.right(10));
    QCOMPARE(p.cell(QStringLiteral("SELECT ISNULL(MID,0) FROM TAPILOG WHERE ID=") + id),
             QString::number(mid));
    QCOMPARE(p.cell(QStringLiteral("SELECT ISNULL(MISAFIRADI,'') FROM TAPILOG WHERE ID=") + id),
             guestName);
    // The database starts fresh and one call was offered, so exactly one TAPILOG row may exist.
    QCOMPARE(p.cell(QStringLiteral("SELECT COUNT(*) FROM TAPILOG")), QStringLiteral("1"));
}

QTEST_MAIN(TstCallerDesk)
#include "tst_callerdesk.moc"
