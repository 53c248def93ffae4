// A caller no guest has is named from the phone book, and only in the
// balloon: the stored call stays a call of nobody.

#include "CallerSearch.h"
#include "DbProbe.h"
#include "PhoneFixture.h"
#include "SettingsStore.h"
#include "TFSDM.h"

#include <QtTest>

// Qt Test class whose data-driven tests each build a Phone per engine row. contactNamed seeds
// REHBER and the lookup setting in the beforeWindow hook, offers one simulated call, and checks
// the balloon and the TAPILOG row the call leaves. contactSearchUsesIndexes reads the query plan
// of ContactSearchSql instead. Every _data slot feeds QFETCH in the test of the same name, and
// each case runs once on SQLite and once on PostgreSQL.
class TstCallerContacts : public QObject
{
    Q_OBJECT

private slots:
    void contactNamed_data();
    void contactNamed();
    void contactSearchUsesIndexes_data();
    void contactSearchUsesIndexes();
};

void TstCallerContacts::contactNamed_data()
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
    // When neither a guest nor, with lookup "1", a contact holds the number, the balloon shows the
    // caller's last ten characters instead of a name, e.g. 905559998877 is shown as 5559998877;
    // mid and guestName stay 0 and empty unless a guest matches.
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

void TstCallerContacts::contactNamed()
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
        // Empty fields become SQL NULL rather than ''; values are pasted in unescaped, so case
        // data must hold no single quote.
        auto lit = [](const QString& v) {
            return v.isEmpty() ? QStringLiteral("NULL") : QLatin1Char('\'') + v + '\'';
        };
        for (const QString& c : contacts.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            // Each contact needs exactly five '|'-separated fields for v[0] to v[4]: "|Liman
            // Ltd||(0216) 444-55.67|" gives NULL ADISOYADI, CEPTEL and EVTEL.
            const QStringList v = c.split(QLatin1Char('|'));
            execOrFail(FSDM->DB, QStringLiteral("INSERT INTO REHBER (ADISOYADI,FIRMA,CEPTEL,ISTEL,"
                                                "EVTEL) VALUES (%1,%2,%3,%4,%5)")
                                     .arg(lit(v[0]), lit(v[1]), lit(v[2]), lit(v[3]), lit(v[4])));
        }
        WriteSetting("Tapi", "Rehberde De Ara", lookup);
    }));
    p.sim()->offerCall(caller);
    // The call is handled after offerCall returns, so the balloon is polled; value(0) is an empty
    // string while no balloon exists, which makes the compare wait or fail rather than index out
    // of range.
    QTRY_COMPARE(p.balloons().value(0), balloon);
    QTRY_VERIFY(p.w->CurrentCallLogID > 0);
    QCOMPARE(p.w->cardHasGuest(), mid > 0);
    // The stored call as the hotel system reads it: the number's last ten
    // characters, the guest or nobody, no contact's name anywhere.
    const QString id = QString::number(p.w->CurrentCallLogID);
    // ARAYANNO keeps characters, not digits: for "+90 242 333 22 11" the expected value is " 333
    // 22 11", blanks included.
    QCOMPARE(p.cell(QStringLiteral("SELECT ARAYANNO FROM TAPILOG WHERE ID=") + id),
             caller.right(10));
    QCOMPARE(p.cell(QStringLiteral("SELECT ISNULL(MID,0) FROM TAPILOG WHERE ID=") + id),
             QString::number(mid));
    QCOMPARE(p.cell(QStringLiteral("SELECT ISNULL(MISAFIRADI,'') FROM TAPILOG WHERE ID=") + id),
             guestName);
    QCOMPARE(p.cell(QStringLiteral("SELECT COUNT(*) FROM TAPILOG")), QStringLiteral("1"));
}

void TstCallerContacts::contactSearchUsesIndexes_data()
{
    addEngines();
}

// The phone book search is answered from an index per number column, on
// built-in functions only, made at the window's first activation.
void TstCallerContacts::contactSearchUsesIndexes()
{
    QFETCH(int, engine);
    Phone p{SqlEngine(engine)};
    KJX_FIXTURE_OR_SKIP(p.fx);
    QVERIFY(p.start(LineConfig{}));
    const bool pg = SqlEngine(engine) == SqlEngine::PostgreSQL;
    // With sequential scans disabled, PostgreSQL's planner chooses a usable index even on the few
    // rows of a test table, so the plan check turns on whether the index exists.
    if (pg)
        QVERIFY(FSDM->DB->execNative(QStringLiteral("SET enable_seqscan = off")));
    const QString plan = queryPlan(FSDM->DB, ContactSearchSql(QStringLiteral("5329876543")));
    for (const QString& column : ContactPhoneColumns())
        QVERIFY2(
            plan.contains(QStringLiteral("ix_rehber_%1_rakam10").arg(column), Qt::CaseInsensitive),
            qPrintable(plan));
    QCOMPARE(ReadSetting("Guncelleme", "REHBER Arayan Rakam Indeksleri Olusturuldu", "0"),
             QStringLiteral("1"));
    if (!pg) {
        // On SQLite the index definitions are read back from sqlite_master; their count must match
        // ContactPhoneColumns, so a missing or extra index fails, and no definition may name a
        // kjx_ function.
        const QStringList schema =
            column0(FSDM->DB, QStringLiteral("SELECT sql FROM sqlite_master WHERE name LIKE "
                                             "'IX_REHBER_%_RAKAM10'"));
        QCOMPARE(schema.size(), int(ContactPhoneColumns().size()));
        for (const QString& sql : schema)
            QVERIFY2(!sql.contains(QLatin1String("kjx_"), Qt::CaseInsensitive), qPrintable(sql));
    }
}

QTEST_MAIN(TstCallerContacts)
#include "tst_callercontacts.moc"
