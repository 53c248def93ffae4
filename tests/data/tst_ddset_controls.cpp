/*
 * Qt Test case checking that data-aware editors, bound through a TDataSource to a TDDSet over
 * MISAFIR, show, edit and write guest records. init builds a fresh SQLite fixture, opens the guest
 * dataset ordered by MID and shows a card holding an edit, memo, check box and combo box, each
 * tied to one column. Each test drives these controls with simulated keys and clicks, then checks
 * dataset state, field values and rows read back through scalar. The ScriptedUi's shown list is
 * expected to stay empty throughout.
 */
#include "DBControls.h"
#include "DataFixture.h"
#include "DbProbe.h"
#include "ScriptedUi.h"
#include "TDDSet.h"
#include "TFSDM.h"

#include <QApplication>
#include <QSqlQuery>
#include <QVBoxLayout>
#include <QtTest>

// The data-aware editors on a guest card, offscreen.
class TstDDSetControls : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void typingEditsAndPostWrites();
    void controlsFollowTheRecord();
    void lookupAndRadioWriteValues();
    void refusedChangesPutValueBack();

private:
    std::unique_ptr<DataFixture> m_fx;
    std::unique_ptr<ScriptedUi> m_ui;
    TOrvanixDB* m_db = nullptr;
    std::unique_ptr<TDDSet> m_guests;
    std::unique_ptr<TDataSource> m_source;
    std::unique_ptr<QWidget> m_card;
    TDBEdit* m_name = nullptr;
    TDBMemo* m_notes = nullptr;
    TDBCheckBox* m_black = nullptr;
    TDBComboBox* m_gender = nullptr;
};

void TstDDSetControls::init()
{
    m_fx = std::make_unique<DataFixture>(SqlEngine::SQLite, true);
    // A failed setup aborts init with the fixture's error text, so no test runs against a
    // half-built database.
    QVERIFY2(m_fx->ok(), qPrintable(m_fx->error()));
    m_ui = std::make_unique<ScriptedUi>();
    m_db = m_fx->startSharedModule()->DB;
    m_guests = std::make_unique<TDDSet>();
    m_guests->setETableName("MISAFIR");
    // Ordering by MID gives the record sequence the tests rely on: "Ahmet" first, then "Ayşe"
    // after one next().
    m_guests->setEOrder("MID");
    m_guests->open();
    m_source = std::make_unique<TDataSource>(m_guests.get());

    m_card = std::make_unique<QWidget>();
    auto* lay = new QVBoxLayout(m_card.get());
    m_name = new TDBEdit(m_card.get());
    m_name->setDataSource(m_source.get());
    m_name->setDataField("AD");
    m_notes = new TDBMemo(m_card.get());
    m_notes->setDataSource(m_source.get());
    m_notes->setDataField("NOTLAR2");
    m_black = new TDBCheckBox(m_card.get());
    m_black->setText("Kara liste");
    m_black->setDataSource(m_source.get());
    m_black->setDataField("KARALISTE");
    m_gender = new TDBComboBox(m_card.get());
    m_gender->addItems({"Bay", "Bayan"});
    m_gender->setDataSource(m_source.get());
    m_gender->setDataField("CINSIYETI");
    for (QWidget* w : std::initializer_list<QWidget*>{m_name, m_notes, m_black, m_gender})
        lay->addWidget(w);
    m_card->show();
    // Waiting for exposure lets the simulated key and mouse events reach real, visible widgets.
    QVERIFY(QTest::qWaitForWindowExposed(m_card.get()));
}

void TstDDSetControls::cleanup()
{
    // The card goes first, deleting its child controls while the source and dataset they point to
    // still exist.
    m_card.reset();
    m_source.reset();
    m_guests.reset();
    m_ui.reset();
    m_fx.reset();
}

void TstDDSetControls::typingEditsAndPostWrites()
{
    QCOMPARE(m_name->text(), QStringLiteral("Ahmet"));
    m_name->setFocus();
    // Moving the cursor to the end without selecting makes typing append, so "Ahmet" plus "can"
    // gives "Ahmetcan".
    m_name->end(false);
    QTest::keyClicks(m_name, "can");
    // The first keystroke alone is enough to move the dataset into Edit.
    QCOMPARE(m_guests->state(), TDDSet::State::Edit);
    QCOMPARE(m_name->text(), QStringLiteral("Ahmetcan"));
    QCOMPARE(m_guests->fieldByName("AD")->asString(), QStringLiteral("Ahmetcan"));
    QTest::keyClicks(m_notes, "Sessiz oda ister.");
    // Clicking 6 pixels in at half height lands on the check indicator, not the label.
    QTest::mouseClick(m_black, Qt::LeftButton, {}, QPoint(6, m_black->height() / 2));
    m_gender->setFocus();
    // Selecting all first makes "Bay" replace the combo's current text instead of being appended
    // to it.
    m_gender->lineEdit()->selectAll();
    QTest::keyClicks(m_gender->lineEdit(), "Bay");
    // Text set by the program counts once the control is left.
    m_name->setText("Ahmet Can");
    emit m_name->editingFinished();
    QCOMPARE(m_guests->fieldByName("AD")->asString(), QStringLiteral("Ahmet Can"));
    // One post writes all four edited columns of row MID 1 at once.
    QVERIFY(m_guests->post());
    QCOMPARE(scalar(m_db, "SELECT AD FROM MISAFIR WHERE MID = 1").toString(),
             QStringLiteral("Ahmet Can"));
    QCOMPARE(scalar(m_db, "SELECT NOTLAR2 FROM MISAFIR WHERE MID = 1").toString(),
             QStringLiteral("Sessiz oda ister."));
    QCOMPARE(scalar(m_db, "SELECT KARALISTE FROM MISAFIR WHERE MID = 1").toInt(), 1);
    QCOMPARE(scalar(m_db, "SELECT CINSIYETI FROM MISAFIR WHERE MID = 1").toString(),
             QStringLiteral("Bay"));
    QVERIFY(m_ui->shown.isEmpty());
}

void TstDDSetControls::controlsFollowTheRecord()
{
    m_guests->next();
    QCOMPARE(m_name->text(), QStringLiteral("Ayşe"));
    QVERIFY(!m_black->isChecked());
    // With edit succeeding, values set on fields show in the controls at once, without any user
    // input.
    QVERIFY(m_guests->edit());
    m_guests->fieldByName("KARALISTE")->setValue(true);
    m_guests->fieldByName("AD")->setValue("Ayşe Nur");
    QVERIFY(m_black->isChecked());
    QCOMPARE(m_name->text(), QStringLiteral("Ayşe Nur"));
    // Cancel drops the unposted values, and the controls return to the stored name and an
    // unchecked box.
    m_guests->cancel();
    QCOMPARE(m_name->text(), QStringLiteral("Ayşe"));
    QVERIFY(!m_black->isChecked());
    // Text longer than the column does not fit in.
    QCOMPARE(m_name->maxLength(), 30);
    // A disabled source blanks the bound controls, and so does closing the dataset.
    m_source->setEnabled(false);
    QCOMPARE(m_name->text(), QString());
    m_source->setEnabled(true);
    m_guests->close();
    QCOMPARE(m_name->text(), QString());
}

void TstDDSetControls::lookupAndRadioWriteValues()
{
    // The new call row points at guest MID 2, so the lookup should show "Ayşe".
    QVERIFY(m_db->execCommand("INSERT INTO TAPILOG (ARAYANNO, MID) VALUES ('0532', 2)"));
    TDDSet calls;
    calls.setETableName("TAPILOG");
    calls.open();
    TDataSource callSource(&calls);
    TDBLookupComboBox guest(m_card.get());
    guest.setDataSource(&callSource);
    guest.setDataField("MID");
    guest.setListSource(m_source.get());
    guest.setKeyField("MID");
    guest.setListField("AD");
    // The list holds one entry per guest row, ten in this fixture.
    QCOMPARE(guest.count(), 10);
    QCOMPARE(guest.currentText(), QStringLiteral("Ayşe"));
    // The list dataset did not move while the list was read.
    QCOMPARE(m_guests->recNo(), 1);
    guest.show();
    guest.setFocus();
    // Down arrow selects the next guest, MID 3, writing that key into the call's MID and starting
    // an edit.
    QTest::keyClick(&guest, Qt::Key_Down);
    QCOMPARE(calls.state(), TDDSet::State::Edit);
    QCOMPARE(calls.fieldByName("MID")->asInteger(), 3);

    TDBRadioGroup confirmed(m_card.get());
    confirmed.setItems({"Onaylanmadı", "Onaylandı"});
    confirmed.setValues({"False", "True"});
    confirmed.setDataSource(&callSource);
    confirmed.setDataField("ONAYLANDI");
    // The inserted row set no ONAYLANDI, so no button matches and the index is -1.
    QCOMPARE(confirmed.itemIndex(), -1);
    confirmed.show();
    QTest::mouseClick(confirmed.button(1), Qt::LeftButton);
    QCOMPARE(confirmed.itemIndex(), 1);
    QVERIFY(calls.post());
    QCOMPARE(scalar(m_db, "SELECT MID FROM TAPILOG").toInt(), 3);
    // Choosing index 1 stored "True", read back from the database as 1.
    QCOMPARE(scalar(m_db, "SELECT ONAYLANDI FROM TAPILOG").toInt(), 1);
    QTest::mouseClick(confirmed.button(0), Qt::LeftButton);
    QCOMPARE(confirmed.itemIndex(), 0);
    QVERIFY(!confirmed.button(1)->isChecked());
}

void TstDDSetControls::refusedChangesPutValueBack()
{
    // Allowing only inserts must make edits impossible: the edit turns read-only and the check box
    // click is undone.
    m_guests->setEAllowedUpdateKinds(TDDSet::ukInsert);
    m_guests->next();
    QVERIFY(m_name->isReadOnly());
    QTest::keyClicks(m_name, "x");
    QCOMPARE(m_name->text(), QStringLiteral("Ayşe"));
    QTest::mouseClick(m_black, Qt::LeftButton, {}, QPoint(6, m_black->height() / 2));
    QVERIFY(!m_black->isChecked());
    QCOMPARE(m_guests->state(), TDDSet::State::Browse);
    QVERIFY(m_ui->shown.isEmpty());
}

QTEST_MAIN(TstDDSetControls)
#include "tst_ddset_controls.moc"
