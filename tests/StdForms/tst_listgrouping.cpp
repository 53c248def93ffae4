/*
 * Drives the guest list form FMisafir on SQLite and, where a server is set up, on PostgreSQL. It
 * checks the footer totals, grouping by a field and filtering against totals worked out
 * independently in C++. start() fills MISAFIR with 250 generated guests and caps the unfiltered
 * list at 60 rows. expectedTotals() derives, from that same generated list, the counts and sums
 * that the footer and each group footer must show. checkFooter() and checkGroups() read the form's
 * footer labels and its grouped tree model and compare them with those figures, so each step of a
 * test changes the form and then runs the checks again.
 */
#include "DataFixture.h"
#include "FormOpeners.h"
#include "FormsOnDatabase.h"
#include "ListGrouping.h"
#include "LoginState.h"
#include "ScriptedUi.h"
#include "SqlLiterals.h"
#include "TDDSet.h"
#include "TDDSetModel.h"
#include "TFSDM.h"
#include "TFStdDev.h"
#include "TField.h"
#include "TestDatabases.h"
#include "TopLevels.h"

#include <QAction>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMap>
#include <QTableView>
#include <QTreeView>
#include <QtTest>

#include <functional>
#include <memory>
#include <optional>

// Lets SqlEngine serve as a data-driven test column.
Q_DECLARE_METATYPE(SqlEngine)

namespace {

// The generated guests, kept here as the oracle of the totals.
struct Guest
{
    int mid;
    QString ad;
    // An empty optional is inserted as SQL NULL.
    std::optional<QString> soyad;
    std::optional<double> gelir;
    int gelis;
};

constexpr int kGuests = 250;
// Rows the list shows unfiltered (the form's top count).
constexpr int kTop = 60;

// Guests are fixed by their index i. MID is i+1; even i is Ali and odd i is Veli. Every fifth
// guest (i%5==0) has no surname; the rest get Kaya, Demir or Şahin by i%3. Every seventh guest has
// no income; the rest earn i*1.25. GELISSAYISI is i%4. For example, i=0 is MID 1, Ali, no surname,
// no income, 0, and i=1 is MID 2, Veli, Demir, 1.25, 1.
QList<Guest> makeGuests()
{
    const QStringList surnames = {QStringLiteral("Kaya"), QStringLiteral("Demir"),
                                  QStringLiteral("Şahin")};
    QList<Guest> out;
    for (int i = 0; i < kGuests; ++i) {
        Guest g;
        g.mid = i + 1;
        g.ad = i % 2 == 0 ? QStringLiteral("Ali") : QStringLiteral("Veli");
        if (i % 5 != 0)
            g.soyad = surnames[i % 3];
        if (i % 7 != 0)
            g.gelir = i * 1.25;
        g.gelis = i % 4;
        out << g;
    }
    return out;
}

// anyGelir tells "no income at all", which is shown as an empty cell, apart from a real sum of
// 0.00.
struct Expected
{
    qint64 count = 0;
    double gelir = 0;
    bool anyGelir = false;
    qint64 gelis = 0;
};

// Two fixed decimals, as the footers show money: 1000.5 gives "1000.50".
QString money(double v)
{
    return QString::number(v, 'f', 2);
}

// Totals of the guests passing `keep`, in MID order, the first `limit`
// (0: all); the whole list under "" and each surname under its name
// ("(Boş)" for none).
QMap<QString, Expected> expectedTotals(const QList<Guest>& guests,
                                       const std::function<bool(const Guest&)>& keep, int limit)
{
    QMap<QString, Expected> out;
    int taken = 0;
    for (const Guest& g : guests) {
        if (!keep(g))
            continue;
        // taken counts only kept guests and is tested before it is increased, so a limit of 60
        // keeps exactly the first 60 and stops on the 61st.
        if (limit > 0 && taken++ >= limit)
            break;
        // Each guest counts twice: once in the whole-list entry under the empty key and once under
        // its surname.
        for (const QString& key : {QString(), g.soyad.value_or(QStringLiteral("(Boş)"))}) {
            Expected& e = out[key];
            ++e.count;
            e.gelis += g.gelis;
            if (g.gelir) {
                e.gelir += *g.gelir;
                e.anyGelir = true;
            }
        }
    }
    return out;
}

} // namespace

class TstListGrouping : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void groupsAndTotalsFollowTheList_data();
    void groupsAndTotalsFollowTheList();
    void typedFilterKeepsColumnWidths();
    void groupsInTurkishOrder_data();
    void groupsInTurkishOrder();

private:
    bool start(SqlEngine engine);
    void checkFooter(TFStdDev* form, const Expected& e);
    void checkGroups(TFStdDev* form, const QMap<QString, Expected>& expected);

    std::unique_ptr<DataFixture> m_fx;
    std::unique_ptr<ScriptedUi> m_ui;
    std::unique_ptr<QMainWindow> m_main;
    QList<Guest> m_guests;
};

void TstListGrouping::initTestCase()
{
    RegisterStandardForms();
}

void TstListGrouping::init()
{
    m_ui = std::make_unique<ScriptedUi>();
    // A fresh login with rights enforcement off, so the form's actions are not refused.
    Login() = LoginState();
    Login().rightsEnforced = false;
}

void TstListGrouping::cleanup()
{
    // Ends the forms and the database even when a test stopped early.
    EndFormsOnDatabase(m_fx, m_main);
    m_ui.reset();
}

bool TstListGrouping::start(SqlEngine engine)
{
    if (!StartFormsOnDatabase(engine, m_fx, m_main))
        return false;
    m_guests = makeGuests();
    QString error;
    for (const Guest& g : m_guests) {
        // .arg(g.mid) fills %1, the three-string arg then fills %2, %3 and %4 in order, and the
        // last arg fills %5.
        const QString sql =
            QStringLiteral("INSERT INTO MISAFIR (MID,AD,SOYAD,GELIR,GELISSAYISI) VALUES "
                           "(%1,%2,%3,%4,%5)")
                .arg(g.mid)
                .arg(QuoteSql(g.ad), g.soyad ? QuoteSql(*g.soyad) : QStringLiteral("NULL"),
                     g.gelir ? QString::number(*g.gelir) : QStringLiteral("NULL"))
                .arg(g.gelis);
        // Stops at the first failing insert and logs the statement with the database's error.
        if (!FSDM->DB->execCommand(sql, &error)) {
            qWarning("%s: %s", qPrintable(sql), qPrintable(error));
            return false;
        }
    }
    // MAXKAYIT is the form's top count, which makes the unfiltered list show kTop rows.
    return FSDM->DB->execCommand(
        QStringLiteral("UPDATE FORMLAR SET MAXKAYIT=%1 WHERE FORMADI='FMisafir'").arg(kTop),
        &error);
}

void TstListGrouping::checkFooter(TFStdDev* form, const Expected& e)
{
    // Footer cells are labels named Footer_<field>; a missing one yields a text that fails the
    // comparison instead of a null dereference.
    auto cell = [&](const char* field) {
        auto* l = form->findChild<QLabel*>(QStringLiteral("Footer_") + QLatin1String(field));
        return l ? l->text() : QStringLiteral("<no cell>");
    };
    QCOMPARE(cell("MID"), QStringLiteral("Adet : %1").arg(e.count));
    // When every income is NULL, the footer stays empty instead of showing 0.00.
    QCOMPARE(cell("GELIR"), e.anyGelir ? money(e.gelir) : QString());
    QCOMPARE(cell("GELISSAYISI"), QString::number(e.gelis));
}

void TstListGrouping::checkGroups(TFStdDev* form, const QMap<QString, Expected>& expected)
{
    TListGrouping* grouping = form->listGrouping();
    TGroupedListModel* model = grouping->groupedModel();
    QTreeView* tree = grouping->groupedView();
    // While grouping is on, the tree replaces the list, and the grouping column is hidden in it
    // because each group's heading already shows the value.
    QVERIFY(tree->isVisible());
    QVERIFY(!form->listView()->isVisible());
    auto* list = qobject_cast<TDDSetModel*>(form->listView()->model());
    const int gelirCol = list->columnOf(QStringLiteral("GELIR"));
    const int gelisCol = list->columnOf(QStringLiteral("GELISSAYISI"));
    const int soyadCol = list->columnOf(QStringLiteral("SOYAD"));
    QVERIFY(tree->isColumnHidden(soyadCol));
    QStringList seen;
    for (int g = 0; g < model->groupCount(); ++g) {
        const QModelIndex group = model->index(g, 0);
        const QVariant value = model->groupValue(g);
        // NULL group values are named (Boş), matching expectedTotals.
        const QString key = value.isNull() ? QStringLiteral("(Boş)") : value.toString();
        seen << key;
        QVERIFY2(expected.contains(key), qPrintable(key));
        const Expected& e = expected[key];
        QCOMPARE(group.data().toString(), QStringLiteral("SOYAD : %1 (%2)").arg(key).arg(e.count));
        // The group's footer is its last row, right from the start.
        tree->expand(group);
        // The footer can be read before any rows are fetched, so group totals do not depend on
        // what has been loaded.
        const int last = model->rowCount(group) - 1;
        QCOMPARE(model->index(last, gelirCol, group).data().toString(),
                 e.anyGelir ? money(e.gelir) : QString());
        QCOMPARE(model->index(last, gelisCol, group).data().toString(), QString::number(e.gelis));
        // The group's own rows, read as the group is scrolled.
        while (model->canFetchMore(group))
            model->fetchMore(group);
        // Once everything is fetched, the rows are the group's records plus the single footer row.
        QCOMPARE(model->rowCount(group) - 1, int(e.count));
        for (int r = 0; r < e.count; ++r) {
            const QVariant s = model->index(r, soyadCol, group).data(TDDSetModel::ValueRole);
            QCOMPARE(s.isNull() ? QStringLiteral("(Boş)") : s.toString(), key);
        }
    }
    // QMap keys come sorted, and the empty whole-list key is no group; sorting seen makes this a
    // comparison of sets, since the order is checked in groupsInTurkishOrder.
    QStringList want = expected.keys();
    want.removeAll(QString());
    seen.sort();
    QCOMPARE(seen, want);
}

void TstListGrouping::groupsAndTotalsFollowTheList_data()
{
    QTest::addColumn<SqlEngine>("engine");
    QTest::newRow("sqlite") << SqlEngine::SQLite;
    QTest::newRow("postgresql") << SqlEngine::PostgreSQL;
}

void TstListGrouping::groupsAndTotalsFollowTheList()
{
    QFETCH(SqlEngine, engine);
    // PostgreSQL rows are skipped when no server is set up.
    if (engine == SqlEngine::PostgreSQL)
        KJX_REQUIRE_PG_OR_SKIP();
    QVERIFY(start(engine));
    OpenFormByName(QStringLiteral("FMisafir"), OpenList, false);
    auto* form = qobject_cast<TFStdDev*>(FindOpenForm(QStringLiteral("FMisafir")));
    QVERIFY(form);
    TListGrouping* grouping = form->listGrouping();
    QVERIFY(grouping);
    TDDSet* master = form->master();
    auto all = [](const Guest&) { return true; };

    // The footer of the unfiltered list counts the top rows only.
    form->action(QStringLiteral("AAltBilgi"))->trigger();
    QVERIFY(grouping->footer()->isVisible());
    QCOMPARE(master->eTop(), QString::number(kTop));
    checkFooter(form, expectedTotals(m_guests, all, kTop).value(QString()));

    // Grouped by the surname from the group-by box: the groups of the top
    // rows.
    form->action(QStringLiteral("AGruplama"))->trigger();
    QComboBox* box = grouping->groupFieldBox();
    QVERIFY(box->isVisible());
    // Picking the item whose data is the field name selects the group field.
    box->setCurrentIndex(box->findData(QStringLiteral("SOYAD")));
    QCOMPARE(grouping->groupField(), QStringLiteral("SOYAD"));
    checkGroups(form, expectedTotals(m_guests, all, kTop));

    // Filtered: the whole result, read on demand, is counted without
    // being read.
    auto* adFilter = form->findChild<QLineEdit*>(QStringLiteral("Filter_AD"));
    QVERIFY(adFilter);
    adFilter->setText(QStringLiteral("Ali"));
    // Return applies the typed filter.
    QTest::keyClick(adFilter, Qt::Key_Return);
    auto ali = [](const Guest& g) { return g.ad == QLatin1String("Ali"); };
    // Fewer than half of the 125 Ali guests (every even index) have been read, yet the footer must
    // total all of them.
    QVERIFY(master->canFetchMore());
    QVERIFY(master->fetchedCount() < kGuests / 2);
    checkFooter(form, expectedTotals(m_guests, ali, 0).value(QString()));

    checkGroups(form, expectedTotals(m_guests, ali, 0));

    // Another filter: groups, group footers and the footer follow.
    adFilter->setText(QStringLiteral("Veli"));
    QTest::keyClick(adFilter, Qt::Key_Return);
    auto veli = [](const Guest& g) { return g.ad == QLatin1String("Veli"); };
    checkGroups(form, expectedTotals(m_guests, veli, 0));
    checkFooter(form, expectedTotals(m_guests, veli, 0).value(QString()));

    // A change posted through the form is in the totals at once.
    QVERIFY(master->locate(QStringLiteral("MID"), 2));
    QVERIFY(master->edit());
    master->fieldByName(QStringLiteral("GELIR"))->setValue(1000.5);
    QVERIFY(master->post());
    m_guests[1].gelir = 1000.5;
    checkFooter(form, expectedTotals(m_guests, veli, 0).value(QString()));
    checkGroups(form, expectedTotals(m_guests, veli, 0));

    // Opening a grouped row puts the master on it and edits it.
    const QModelIndex firstGroup = grouping->groupedModel()->index(0, 0);
    grouping->groupedView()->expand(firstGroup);
    // The fourth record of the first group; activating it must move the master there and open it
    // for editing, which AVazgec then cancels.
    const QModelIndex row = grouping->groupedModel()->index(3, 0, firstGroup);
    const QString mid = row.data(TDDSetModel::ValueRole).toString();
    emit grouping->groupedView()->activated(row);
    QCOMPARE(master->fieldByName(QStringLiteral("MID"))->asString(), mid);
    QCOMPARE(master->state(), TDDSet::State::Edit);
    form->trigger(QStringLiteral("AVazgec"));

    // Closing the box ends the grouping; the group footers' toggle is kept.
    form->action(QStringLiteral("AGrupAltBilgi"))->trigger();
    QVERIFY(!grouping->groupFootersVisible());
    form->action(QStringLiteral("AGruplama"))->trigger();
    QCOMPARE(grouping->groupField(), QString());
    QVERIFY(form->listView()->isVisible());
    QVERIFY(!grouping->groupedView()->isVisible());
    // No error text was shown at any point in the run.
    QVERIFY(m_ui->texts(QStringLiteral("error")).isEmpty());
}

void TstListGrouping::typedFilterKeepsColumnWidths()
{
    QVERIFY(start(SqlEngine::SQLite));
    OpenFormByName(QStringLiteral("FMisafir"), OpenList, false);
    auto* form = qobject_cast<TFStdDev*>(FindOpenForm(QStringLiteral("FMisafir")));
    QVERIFY(form);
    QHeaderView* header = form->listView()->horizontalHeader();
    auto* list = qobject_cast<TDDSetModel*>(form->listView()->model());
    const int soyad = list->columnOf(QStringLiteral("SOYAD"));
    // A width unlike any default, so a header rebuilt by the filter would show.
    header->resizeSection(soyad, 231);
    auto* adFilter = form->findChild<QLineEdit*>(QStringLiteral("Filter_AD"));
    adFilter->setText(QStringLiteral("Veli"));
    QTest::keyClick(adFilter, Qt::Key_Return);
    // The typed text becomes a prefix LIKE on AD.
    QCOMPARE(form->master()->eFilterUser(), QStringLiteral(" (AD LIKE 'Veli%')"));
    QCOMPARE(header->sectionSize(soyad), 231);
    // The first Veli row is MID 2, whose surname is Demir, so the filtered data is what is shown.
    QCOMPARE(list->data(list->index(0, soyad)).toString(), QStringLiteral("Demir"));
}

void TstListGrouping::groupsInTurkishOrder_data()
{
    QTest::addColumn<SqlEngine>("engine");
    // Unfiltered the list is its top rows (a derived table); filtered, its
    // own statement.
    QTest::addColumn<bool>("filtered");
    QTest::newRow("sqlite, top rows") << SqlEngine::SQLite << false;
    QTest::newRow("sqlite, filtered") << SqlEngine::SQLite << true;
    QTest::newRow("postgresql, top rows") << SqlEngine::PostgreSQL << false;
    QTest::newRow("postgresql, filtered") << SqlEngine::PostgreSQL << true;
}

// Groups of Turkish text follow the Turkish alphabet, as the list's own
// order does.
void TstListGrouping::groupsInTurkishOrder()
{
    QFETCH(SqlEngine, engine);
    QFETCH(bool, filtered);
    if (engine == SqlEngine::PostgreSQL)
        KJX_REQUIRE_PG_OR_SKIP();
    QVERIFY(start(engine));
    const QStringList words = {QStringLiteral("Çelik"),  QStringLiteral("Doğan"),
                               QStringLiteral("Işık"),   QStringLiteral("İbrahim"),
                               QStringLiteral("Öztürk"), QStringLiteral("Şahin"),
                               QStringLiteral("Ümit"),   QStringLiteral("Zeki")};
    // Handed out backwards, so that neither the key nor the byte order
    // gives the alphabet's.
    QString cases;
    // (MID / 2) % 8 picks a word from the reversed list: MID 1 gives 0, which is Zeki, and MID 14
    // gives 7, which is Çelik. Both the top rows (MID 1 to 60) and the Ali rows (odd MID) reach
    // all eight values, so each word forms a group.
    for (int i = 0; i < words.size(); ++i)
        cases +=
            QStringLiteral(" WHEN %1 THEN %2").arg(i).arg(QuoteSql(words[words.size() - 1 - i]));
    QString error;
    QVERIFY2(
        FSDM->DB->execCommand(QStringLiteral("UPDATE MISAFIR SET SOYAD = CASE (MID / 2) % %1%2 END")
                                  .arg(words.size())
                                  .arg(cases),
                              &error),
        qPrintable(error));
    OpenFormByName(QStringLiteral("FMisafir"), OpenList, false);
    auto* form = qobject_cast<TFStdDev*>(FindOpenForm(QStringLiteral("FMisafir")));
    QVERIFY(form);
    if (filtered) {
        auto* adFilter = form->findChild<QLineEdit*>(QStringLiteral("Filter_AD"));
        QVERIFY(adFilter);
        adFilter->setText(QStringLiteral("Ali"));
        QTest::keyClick(adFilter, Qt::Key_Return);
    }
    TListGrouping* grouping = form->listGrouping();
    form->action(QStringLiteral("AGruplama"))->trigger();
    QComboBox* box = grouping->groupFieldBox();
    box->setCurrentIndex(box->findData(QStringLiteral("SOYAD")));
    QCOMPARE(grouping->groupField(), QStringLiteral("SOYAD"));
    TGroupedListModel* model = grouping->groupedModel();
    QStringList groups;
    for (int g = 0; g < model->groupCount(); ++g)
        groups << model->groupValue(g).toString();
    // The groups must come exactly in the words' order, e.g. Işık before İbrahim, as the Turkish
    // alphabet puts ı before i.
    QCOMPARE(groups, words);
    QVERIFY(m_ui->texts(QStringLiteral("error")).isEmpty());
}

QTEST_MAIN(TstListGrouping)
#include "tst_listgrouping.moc"
