/*
 * Tests the grid model and the field link over the MISAFIR table on a SQLite fixture. Before each
 * test, init builds a fresh fixture, a scripted UI and a dataset of five columns ordered by MID,
 * then opens it; cleanup tears them down. Each test wraps that dataset in a TDDSetModel, or in a
 * data source with a field link, changes one side and checks the other: rows, columns, current
 * record, edit state, and what reached the table through scalar. Most tests attach
 * QAbstractItemModelTester, so every row and column change the model announces is also checked
 * against Qt's model rules.
 */
#include "DataFixture.h"
#include "DbProbe.h"
#include "ScriptedUi.h"
#include "TDDSet.h"
#include "TDDSetModel.h"
#include "TDataSource.h"
#include "TFSDM.h"
#include "TurkishText.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QtTest>

// The grid model and the field links over a dataset of the demo guests.
class TstDDSetModel : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void columnsAndValues();
    void requeryKeepsTheColumns();
    void sortingKeepsCurrentRecord_data();
    void sortingKeepsCurrentRecord();
    void selectionAndDatasetFollowEachOther();
    void editsThroughTheModel();
    void insertAndCancelChangeRows();
    void fieldLinkEditsAndRefuses();

private:
    // Rebuilt by init and released by cleanup around every test function, so each test starts on a
    // newly opened dataset at its first record.
    std::unique_ptr<DataFixture> m_fx;
    std::unique_ptr<ScriptedUi> m_ui;
    TOrvanixDB* m_db = nullptr;
    std::unique_ptr<TDDSet> m_ds;
};

void TstDDSetModel::init()
{
    m_fx = std::make_unique<DataFixture>(SqlEngine::SQLite, true);
    // If the fixture reports an error, QVERIFY2 ends init here and the test function is not run.
    QVERIFY2(m_fx->ok(), qPrintable(m_fx->error()));
    m_ui = std::make_unique<ScriptedUi>();
    m_db = m_fx->startSharedModule()->DB;
    m_ds = std::make_unique<TDDSet>();
    m_ds->setETableName("MISAFIR");
    m_ds->setEColumns("MID,AD,SOYAD,KARALISTE,SONFIYAT");
    m_ds->setEOrder("MID");
    m_ds->open();
}

void TstDDSetModel::cleanup()
{
    // Released in the reverse of init's order, so the dataset goes before the UI and the fixture
    // it was opened on.
    m_ds.reset();
    m_ui.reset();
    m_fx.reset();
}

void TstDDSetModel::columnsAndValues()
{
    TDDSetModel model(m_ds.get());
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    // One row per guest, and one column per name in EColumns in that order: column 2 is SOYAD, 3
    // is KARALISTE and 4 is SONFIYAT.
    QCOMPARE(model.rowCount(), 10);
    QCOMPARE(model.columnCount(), 5);
    m_ds->fieldByName("SOYAD")->setDisplayLabel("Soyadı");
    QCOMPARE(model.headerData(2, Qt::Horizontal).toString(), QStringLiteral("Soyadı"));
    QCOMPARE(model.data(model.index(1, 1)).toString(), QStringLiteral("Ayşe"));
    // KARALISTE appears as a check box, read through CheckStateRole, rather than as text.
    QCOMPARE(model.data(model.index(1, 3), Qt::CheckStateRole), QVariant(Qt::Unchecked));
    QVERIFY(model.flags(model.index(1, 3)).testFlag(Qt::ItemIsUserCheckable));
    // A hidden field leaves the grid.
    m_ds->fieldByName("SONFIYAT")->setVisible(false);
    // The columns are recomputed after the field is hidden, so SONFIYAT drops off the end and the
    // earlier columns keep their indexes.
    model.refreshColumns();
    QCOMPARE(model.columnCount(), 4);
    QCOMPARE(model.columnOf("KARALISTE"), 3);
    // Re-opening resets the model to the new rows.
    m_ds->setEFilter("MID <= 3");
    RefreshDataSet(m_ds.get());
    QCOMPARE(model.rowCount(), 3);
    // Five columns again after the refresh, so the hidden field is back in the grid.
    QCOMPARE(model.columnCount(), 5);
}

void TstDDSetModel::requeryKeepsTheColumns()
{
    TDDSetModel model(m_ds.get());
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    // Counts model resets: a refresh with the same columns must cause none, and reopening with
    // other columns exactly one.
    QSignalSpy resets(&model, &QAbstractItemModel::modelAboutToBeReset);
    // The same columns with other rows: the rows change, the columns (and
    // with them a view's header) stay.
    m_ds->setEFilter("MID <= 3");
    RefreshDataSet(m_ds.get());
    QCOMPARE(resets.count(), 0);
    QCOMPARE(model.rowCount(), 3);
    QCOMPARE(model.columnCount(), 5);
    QCOMPARE(model.data(model.index(1, 1)).toString(), QStringLiteral("Ayşe"));
    QCOMPARE(model.headerData(2, Qt::Horizontal, TDDSetModel::FieldNameRole).toString(),
             QStringLiteral("SOYAD"));
    // Other columns: the model starts over.
    m_ds->close();
    // The column list can only change while the dataset is closed, so the next open is the one
    // that resets the model.
    m_ds->setEColumns("MID,AD");
    m_ds->open();
    QCOMPARE(resets.count(), 1);
    QCOMPARE(model.columnCount(), 2);
    QCOMPARE(model.rowCount(), 3);
}

void TstDDSetModel::sortingKeepsCurrentRecord_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("order");
    QTest::newRow("name ascending") << 1 << int(Qt::AscendingOrder);
    QTest::newRow("name descending") << 1 << int(Qt::DescendingOrder);
    QTest::newRow("key descending") << 0 << int(Qt::DescendingOrder);
}

void TstDDSetModel::sortingKeepsCurrentRecord()
{
    QFETCH(int, column);
    QFETCH(int, order);
    TDDSetModel model(m_ds.get());
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    // A record in the middle is made current first, so the test can see whether sorting moves the
    // record along with it or leaves the row number in place.
    QVERIFY(m_ds->locate("MID", 4));
    const QString name = m_ds->fieldByName("AD")->asString();
    model.sort(column, Qt::SortOrder(order));
    // The dataset's own order changed and the record stayed current.
    QCOMPARE(m_ds->fieldByName("MID")->asInteger(), 4);
    QCOMPARE(m_ds->fieldByName("AD")->asString(), name);
    // The selection model's current index has followed the record to its new row.
    QCOMPARE(model.selectionModel()->currentIndex().row(), m_ds->currentRow());
    QStringList shown;
    for (m_ds->first(); !m_ds->eof(); m_ds->next())
        shown << model.data(model.index(m_ds->currentRow(), column), TDDSetModel::ValueRole)
                     .toString();
    QCOMPARE(shown.size(), 10);
    for (int i = 1; i < shown.size(); ++i) {
        // Neighbouring rows are compared straight from the dataset, in its new order; for the key
        // column only the descending case is listed, so IDs must strictly fall.
        const QVariant a = m_ds->rowValue(i - 1, column), b = m_ds->rowValue(i, column);
        // Names in Turkish alphabetical order (Ömer after Mustafa, Şule
        // before Zeynep), whatever the machine's locale.
        const bool inOrder = column == 1 ? (order == Qt::AscendingOrder
                                                ? CompareTurkish(a.toString(), b.toString()) <= 0
                                                : CompareTurkish(a.toString(), b.toString()) >= 0)
                                         : a.toInt() > b.toInt();
        QVERIFY2(inOrder, qPrintable(shown.join(',')));
    }
}

void TstDDSetModel::selectionAndDatasetFollowEachOther()
{
    TDDSetModel model(m_ds.get());
    QItemSelectionModel* sel = model.selectionModel();
    QCOMPARE(sel->currentIndex().row(), 0);
    sel->setCurrentIndex(model.index(5, 1), QItemSelectionModel::ClearAndSelect);
    // recNo counts from 1, so model row 5 is record 6.
    QCOMPARE(m_ds->recNo(), 6);
    m_ds->last();
    QCOMPARE(sel->currentIndex().row(), 9);
    // Leaving an edited row posts it.
    QVERIFY(m_ds->edit());
    m_ds->fieldByName("SOYAD")->setValue("Son");
    // Moving to another row while editing posts the edit, which is why the table already holds the
    // new surname for MID 10.
    sel->setCurrentIndex(model.index(2, 1), QItemSelectionModel::ClearAndSelect);
    QCOMPARE(m_ds->state(), TDDSet::State::Browse);
    QCOMPARE(m_ds->recNo(), 3);
    QCOMPARE(scalar(m_db, "SELECT SOYAD FROM MISAFIR WHERE MID = 10").toString(),
             QStringLiteral("Son"));
}

void TstDDSetModel::editsThroughTheModel()
{
    TDDSetModel model(m_ds.get());
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    // setData on a row moves the dataset to that record and puts it in Edit state; the second
    // setData works on the same edit.
    QVERIFY(model.setData(model.index(2, 2), QStringLiteral("Yeni")));
    QCOMPARE(m_ds->recNo(), 3);
    QCOMPARE(m_ds->state(), TDDSet::State::Edit);
    QVERIFY(model.setData(model.index(2, 3), Qt::Checked, Qt::CheckStateRole));
    // At least one dataChanged for each of the two cells set.
    QVERIFY(changed.count() >= 2);
    QVERIFY(m_ds->post());
    QCOMPARE(scalar(m_db, "SELECT SOYAD FROM MISAFIR WHERE MID = 3").toString(),
             QStringLiteral("Yeni"));
    QCOMPARE(scalar(m_db, "SELECT KARALISTE FROM MISAFIR WHERE MID = 3").toInt(), 1);
    // A dataset that allows no change offers no editing.
    m_ds->setEAllowedUpdateKinds(TDDSet::ukInsert);
    QVERIFY(!model.flags(model.index(2, 2)).testFlag(Qt::ItemIsEditable));
    QVERIFY(!model.setData(model.index(2, 2), QStringLiteral("Olmaz")));
    QCOMPARE(m_ds->state(), TDDSet::State::Browse);
    // A value that does not fit the field is refused with a message.
    m_ds->setEAllowedUpdateKinds(TDDSet::ukModify);
    // Column 4 is SONFIYAT; "abc" does not fit it, so setData fails and one exception message
    // reaches the scripted UI; cancel then drops the pending edit.
    QVERIFY(!model.setData(model.index(2, 4), QStringLiteral("abc")));
    QCOMPARE(m_ui->texts("exception").size(), 1);
    m_ds->cancel();
}

void TstDDSetModel::insertAndCancelChangeRows()
{
    TDDSetModel model(m_ds.get());
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    m_ds->setRecNo(3);
    QVERIFY(m_ds->insert());
    // Inserting at record 3 adds a model row at index 2 and makes it current.
    QCOMPARE(model.rowCount(), 11);
    QCOMPARE(model.selectionModel()->currentIndex().row(), 2);
    // The new record got its number (demo counter at 11).
    QCOMPARE(model.data(model.index(2, 0)).toString(), QStringLiteral("11"));
    m_ds->cancel();
    // Cancelling removes the inserted row and returns to record 3, and the table still holds ten
    // rows.
    QCOMPARE(model.rowCount(), 10);
    QCOMPARE(m_ds->state(), TDDSet::State::Browse);
    QCOMPARE(m_ds->recNo(), 3);
    QCOMPARE(scalar(m_db, "SELECT COUNT(*) FROM MISAFIR").toInt(), 10);
    QVERIFY(m_ds->append());
    m_ds->fieldByName("AD")->setValue("Yeni Misafir");
    QVERIFY(m_ds->post());
    QCOMPARE(model.rowCount(), 11);
    QCOMPARE(model.data(model.index(10, 1)).toString(), QStringLiteral("Yeni Misafir"));
    QVERIFY(m_ds->deleteRecord());
    // The appended record was posted and then deleted, so both the model and the table are back to
    // ten rows.
    QCOMPARE(model.rowCount(), 10);
    QCOMPARE(scalar(m_db, "SELECT COUNT(*) FROM MISAFIR").toInt(), 10);
}

void TstDDSetModel::fieldLinkEditsAndRefuses()
{
    // The link follows the dataset's current record through the source, and fieldChanged fires as
    // the record moves.
    TDataSource source(m_ds.get());
    TFieldDataLink link;
    link.setDataSource(&source);
    link.setFieldName("AD");
    QSignalSpy repaint(&link, &TFieldDataLink::fieldChanged);
    QCOMPARE(link.text(), QStringLiteral("Ahmet"));
    m_ds->next();
    QVERIFY(repaint.count() >= 1);
    QCOMPARE(link.text(), QStringLiteral("Ayşe"));
    QVERIFY(link.canModify());
    QVERIFY(link.setValue(QStringLiteral("Ayşegül")));
    QCOMPARE(m_ds->state(), TDDSet::State::Edit);
    QVERIFY(m_ds->post());
    QCOMPARE(scalar(m_db, "SELECT AD FROM MISAFIR WHERE MID = 2").toString(),
             QStringLiteral("Ayşegül"));
    // Not allowed: the link refuses and the dataset stays in browse state.
    m_ds->setEAllowedUpdateKinds(TDDSet::ukInsert);
    QVERIFY(!link.canModify());
    QVERIFY(!link.setValue(QStringLiteral("x")));
    QCOMPARE(m_ds->state(), TDDSet::State::Browse);
    // A switched-off source shows nothing.
    source.setEnabled(false);
    QVERIFY(!link.active());
    QCOMPARE(link.text(), QString());
    source.setEnabled(true);
    m_ds->close();
    QVERIFY(!link.active());
}

QTEST_GUILESS_MAIN(TstDDSetModel)
#include "tst_ddset_model.moc"
