/*
 * Drives TFReportDesigner through its own widgets and compares the design it holds, and the FR3
 * file it saves, with the expected result. It clicks its buttons, types into its text edit, drags
 * with the mouse in its graphics view and emits its field tree's signal. Each test first saves
 * BuiltInListLayout to its own file in a temporary directory, so no test sees another's edits.
 * initTestCase creates a ScriptedUi whose queued answers reply to the designer's questions, a
 * SQLite fixture whose shared module stays started until cleanupTestCase, and a dataset over
 * TDMENU that tests bind as frDB.
 */
#include "DataFixture.h"
#include "ReportDesigner.h"
#include "ReportPreview.h"
#include "ScriptedUi.h"
#include "SqlHelpers.h"
#include "TDDSet.h"
#include "TFSDM.h"
#include "TestDatabases.h"

#include <QComboBox>
#include <QGraphicsView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>

#include <memory>

class TstReportDesigner : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void addBandAndMemoSaveReload();
    void dragMovesAndSizes();
    void fieldPickInsertsExpression();
    void removeBandAndObject();
    void unsavedChangesAreAsked();
    void previewShowsTheDesignsPages();

private:
    // A file inside the temporary directory that all tests share.
    QString path(const QString& name) const { return m_dir.filePath(name); }
    std::unique_ptr<DataFixture> m_fx;
    std::unique_ptr<ScriptedUi> m_ui;
    QTemporaryDir m_dir;
    // Dataset of MENUID and CAPTION from TDMENU, handed to designers and previews as frDB.
    std::unique_ptr<TDDSet> m_data;
};

void TstReportDesigner::initTestCase()
{
    m_ui = std::make_unique<ScriptedUi>();
    m_fx = std::make_unique<DataFixture>(SqlEngine::SQLite);
    KJX_FIXTURE_OR_SKIP(*m_fx);
    QVERIFY(m_fx->startSharedModule());
    bool hasRows = false;
    // hasRows is filled in but not checked; only a dataset being returned is required.
    m_data = OpenSqlDataSet(QStringLiteral("SELECT MENUID, CAPTION FROM TDMENU"), &hasRows);
    QVERIFY(m_data);
}

void TstReportDesigner::cleanupTestCase()
{
    // The dataset is released before the fixture it was opened on, and the UI hooks last.
    m_data.reset();
    m_fx.reset();
    m_ui.reset();
}

void TstReportDesigner::addBandAndMemoSaveReload()
{
    SaveDesign(BuiltInListLayout(), path("a.FR3"));
    ReportBindings bindings;
    bindings.insert(QStringLiteral("frDB"), m_data.get());
    TFReportDesigner designer(path("a.FR3"), bindings);
    designer.show();
    QVERIFY(QTest::qWaitForWindowExposed(&designer));

    // The band selected here decides where the new band goes: directly below it, as checked
    // further down.
    designer.selectBand(QStringLiteral("Footer1"));
    designer.cbBandKind->setCurrentText(QStringLiteral("ReportSummary"));
    designer.btnAddBand->click();
    const QString added = designer.selectedBand();
    // The new band's name is its kind followed by 1.
    QCOMPARE(added, QStringLiteral("ReportSummary1"));
    designer.btnAddMemo->click();
    const QString memo = designer.selectedObject();
    QVERIFY(!memo.isEmpty());
    // Select-all makes the typed text replace whatever the new memo started with.
    designer.edText->selectAll();
    QTest::keyClicks(designer.edText, QStringLiteral("Toplam: "));
    designer.btnSave->click();
    // Saving clears the modified flag.
    QVERIFY(!designer.isModified());

    const ReportDesign reloaded = LoadDesign(path("a.FR3"));
    const QList<ReportBand>& bands = reloaded.pages.first().bands;
    // Index of Footer1 in the reloaded page; stays -1 if it is missing.
    int footer = -1;
    for (int i = 0; i < bands.size(); ++i)
        if (bands[i].name == QLatin1String("Footer1"))
            footer = i;
    QVERIFY(footer >= 0 && footer + 1 < bands.size());
    // The new band stands right below the band that was selected.
    QCOMPARE(bands[footer + 1].name, added);
    QCOMPARE(bands[footer + 1].kind, ReportBandKind::ReportSummary);
    QCOMPARE(bands[footer + 1].objects.size(), 1);
    QCOMPARE(bands[footer + 1].objects.first().name, memo);
    QCOMPARE(bands[footer + 1].objects.first().text, QStringLiteral("Toplam: "));

    // A second designer reads the file from scratch, so the text has to come from disk.
    TFReportDesigner again(path("a.FR3"), bindings);
    QCOMPARE(again.design().findObject(memo)->text, QStringLiteral("Toplam: "));
}

void TstReportDesigner::dragMovesAndSizes()
{
    SaveDesign(BuiltInListLayout(), path("b.FR3"));
    TFReportDesigner designer(path("b.FR3"), {});
    designer.show();
    QVERIFY(QTest::qWaitForWindowExposed(&designer));
    const ReportObject before = *designer.design().findObject(QStringLiteral("Yetkili"));
    QWidget* viewport = designer.view->viewport();
    // Object positions are relative to their band, so the scene y is the band top plus the
    // object's top.
    const double bandTop = designer.bandTopInScene(QStringLiteral("PageFooter1"));
    // Pressing 20 units in and 5 down, well away from the lower-right corner, moves the object
    // instead of sizing it.
    const QPoint grab = designer.view->mapFromScene(before.left + 20, bandTop + before.top + 5);
    QTest::mousePress(viewport, Qt::LeftButton, {}, grab);
    QTest::mouseMove(viewport, grab + QPoint(15, 0));
    QTest::mouseMove(viewport, grab + QPoint(40, 0));
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, grab + QPoint(40, 0));
    // 40 view pixels must equal 40 scene units, so this check holds only while the view is
    // unscaled.
    QTRY_COMPARE(designer.design().findObject(QStringLiteral("Yetkili"))->left, before.left + 40);
    QCOMPARE(designer.selectedObject(), QStringLiteral("Yetkili"));

    // The lower right corner sizes it.
    const ReportObject moved = *designer.design().findObject(QStringLiteral("Yetkili"));
    // Two units inside the lower-right corner, where pressing sizes the object.
    const QPoint corner = designer.view->mapFromScene(moved.left + moved.width - 2,
                                                      bandTop + moved.top + moved.height - 2);
    QTest::mousePress(viewport, Qt::LeftButton, {}, corner);
    QTest::mouseMove(viewport, corner + QPoint(10, 0));
    QTest::mouseMove(viewport, corner + QPoint(30, 0));
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, corner + QPoint(30, 0));
    QTRY_COMPARE(designer.design().findObject(QStringLiteral("Yetkili"))->width, moved.width + 30);
    // Sizing from the corner keeps the left edge where it was.
    QCOMPARE(designer.design().findObject(QStringLiteral("Yetkili"))->left, moved.left);

    // Dropped on another band, it belongs to that band.
    const double masterTop = designer.bandTopInScene(QStringLiteral("MasterData1"));
    // y is taken relative to PageFooter1: masterTop - bandTop + 2 lands 2 units inside
    // MasterData1, which then owns the object with top 2.
    designer.placeObject(QStringLiteral("Yetkili"), 10, masterTop - bandTop + 2, 100, 15);
    ReportDesign placed = designer.design();
    QCOMPARE(placed.bandOfObject(QStringLiteral("Yetkili"))->name, QStringLiteral("MasterData1"));
    QCOMPARE(designer.design().findObject(QStringLiteral("Yetkili"))->top, 2.0);
    QVERIFY(designer.isModified());
    designer.btnSave->click();
}

void TstReportDesigner::fieldPickInsertsExpression()
{
    SaveDesign(BuiltInListLayout(), path("c.FR3"));
    ReportBindings bindings;
    bindings.insert(QStringLiteral("frDB"), m_data.get());
    TFReportDesigner designer(path("c.FR3"), bindings);
    designer.show();
    // The first top-level item is the frDB source; its children are the dataset's fields.
    QTreeWidgetItem* source = designer.fieldTree->topLevelItem(0);
    QCOMPARE(source->text(0), QStringLiteral("frDB"));
    QTreeWidgetItem* caption = nullptr;
    for (int i = 0; i < source->childCount(); ++i)
        if (source->child(i)->text(0).compare("CAPTION", Qt::CaseInsensitive) == 0)
            caption = source->child(i);
    QVERIFY(caption);
    // A double click adds a memo showing the field beside the band's
    // objects, also when a memo is selected (the band's shading memo
    // covers the whole band).
    designer.selectObject(QStringLiteral("Memo4"));
    emit designer.fieldTree->itemDoubleClicked(caption, 0);
    const QString memo = designer.selectedObject();
    QVERIFY(memo != QLatin1String("Memo4"));
    QCOMPARE(designer.design().findObject(memo)->text,
             QStringLiteral("[frDB.\"") + caption->text(0) + QStringLiteral("\"]"));
    QCOMPARE(designer.design().findObject(QStringLiteral("Memo4"))->text, QString());
    emit designer.fieldTree->itemDoubleClicked(caption, 0);
    const QString second = designer.selectedObject();
    // A second pick goes to the right of the first memo, not on top of it.
    QVERIFY(designer.design().findObject(second)->left >=
            designer.design().findObject(memo)->left + designer.design().findObject(memo)->width);
    // The button puts the chosen field into the selected memo's text.
    designer.fieldTree->setCurrentItem(caption);
    // With the cursor at the end, the inserted field is appended after the existing expression.
    designer.edText->moveCursor(QTextCursor::End);
    designer.btnInsertField->click();
    QCOMPARE(designer.design().findObject(second)->text,
             QStringLiteral("[frDB.\"%1\"][frDB.\"%1\"]").arg(caption->text(0)));
    designer.btnSave->click();
}

void TstReportDesigner::removeBandAndObject()
{
    SaveDesign(BuiltInListLayout(), path("d.FR3"));
    TFReportDesigner designer(path("d.FR3"), {});
    designer.selectObject(QStringLiteral("Memo34"));
    designer.btnRemoveObject->click();
    QVERIFY(!designer.design().findObject(QStringLiteral("Memo34")));
    designer.selectBand(QStringLiteral("GroupHeader1"));
    // Removing a band removes its objects too (GMemo); Memo36 sits in another band and is kept.
    designer.btnRemoveBand->click();
    QVERIFY(!designer.design().findBand(QStringLiteral("GroupHeader1")));
    QVERIFY(!designer.design().findObject(QStringLiteral("GMemo")));
    designer.btnSave->click();
    const ReportDesign saved = LoadDesign(path("d.FR3"));
    QVERIFY(!saved.findBand(QStringLiteral("GroupHeader1")));
    QVERIFY(saved.findObject(QStringLiteral("Memo36")));
}

void TstReportDesigner::unsavedChangesAreAsked()
{
    SaveDesign(BuiltInListLayout(), path("e.FR3"));
    TFReportDesigner designer(path("e.FR3"), {});
    designer.show();
    designer.selectBand(QStringLiteral("Header1"));
    designer.btnAddMemo->click();
    // Cancel keeps the designer open; "no" closes without saving.
    m_ui->questionAnswers.enqueue(UiServices::Answer::Cancel);
    designer.btnClose->click();
    QVERIFY(designer.isVisible());
    m_ui->questionAnswers.enqueue(UiServices::Answer::No);
    designer.btnClose->click();
    QVERIFY(!designer.isVisible());
    // The memo added to the empty Header1 never reached the file.
    QCOMPARE(LoadDesign(path("e.FR3")).findBand(QStringLiteral("Header1"))->objects.size(), 0);
}

// The preview opened from the designer (a modal window) prepares the design
// on the run's rows and shows its pages, counted in the page label.
void TstReportDesigner::previewShowsTheDesignsPages()
{
    SaveDesign(BuiltInListLayout(), path("f.FR3"));
    ReportBindings bindings;
    bindings.insert(QStringLiteral("frDB"), m_data.get());
    TFReportDesigner designer(path("f.FR3"), bindings);
    // Modal, so the preview must open and work over a modal window.
    designer.setWindowModality(Qt::ApplicationModal);
    designer.show();
    QVERIFY(QTest::qWaitForWindowExposed(&designer));
    designer.btnPreview->click();
    QPointer<ReportPreview> preview;
    // The preview is located as a visible top-level widget after the click.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* p = qobject_cast<ReportPreview*>(w); p && p->isVisible())
            preview = p;
    QVERIFY(preview);
    // Preparation runs in the background; waits up to 20 seconds for it to finish.
    QTRY_VERIFY_WITH_TIMEOUT(!preview->isPreparing(), 20000);
    QVERIFY2(preview->lastError().isEmpty(), qPrintable(preview->lastError()));
    QVERIFY(preview->pageCount() >= 1);
    QStringList labels;
    for (QLabel* l : preview->findChildren<QLabel*>())
        labels << l->text();
    // The page label shows "/ N", where N is the page count.
    QVERIFY2(labels.contains(QStringLiteral("/ %1").arg(preview->pageCount())),
             qPrintable(labels.join(QLatin1Char('|'))));
    // Every row printed its data band.
    int dataBands = 0;
    // Memo4 belongs to the data band, so it is counted once for each record printed.
    for (const PreparedPage& page : preview->report().pages)
        for (const PreparedObject& o : page.objects)
            dataBands += o.name == QLatin1String("Memo4");
    QVERIFY(m_data->recordCount() > 0);
    QCOMPARE(dataBands, m_data->recordCount());
    preview->close();
    // The null QPointer shows the preview was deleted after closing.
    QTRY_VERIFY(preview.isNull());
    designer.close();
}

QTEST_MAIN(TstReportDesigner)
#include "tst_reportdesigner.moc"
