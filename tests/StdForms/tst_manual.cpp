/*
 * Exercises the manual form on SQLite and PostgreSQL the way a user would. openManual starts a
 * database, inserts three topics out of order, checks that the default menu row holds the expected
 * command, and opens the form through FCSR as that row would. The tests then walk the master
 * dataset to check the order of the topics and read pictures back from the MANUAL table. A
 * clipboard image is stored as BMP, clipboard text leaves the stored picture alone and shows a
 * message, and Delete clears the picture. PNG and JPEG bytes written straight into RESIM still
 * show in the picture box.
 */
#include "DBControls.h"
#include "DataFixture.h"
#include "DbProbe.h"
#include "FormMenus.h"
#include "FormOpeners.h"
#include "FormsOnDatabase.h"
#include "LoginState.h"
#include "ScriptedUi.h"
#include "TDDSet.h"
#include "TFManual.h"
#include "TFSDM.h"
#include "TFStdDev.h"
#include "TField.h"
#include "TestDatabases.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QKeyEvent>
#include <QMimeData>
#include <QTabWidget>
#include <QtTest>

#include <memory>

// Registers SqlEngine as a metatype, so it can serve as a QFETCH column.
Q_DECLARE_METATYPE(SqlEngine)

// The manual as a desk user meets it: opened from the menu, topics in index
// order, a picture pasted from the clipboard and cleared with Delete.
class TstManual : public QObject
{
    Q_OBJECT

private slots:
    // Registers the standard forms once, so FCSR can open FManual by name.
    void initTestCase() { RegisterStandardForms(); }
    void init()
    {
        // A fresh ScriptedUi per test, with login reset to its default and rights checks switched
        // off.
        m_ui = std::make_unique<ScriptedUi>();
        Login() = LoginState();
        Login().rightsEnforced = false;
    }
    void cleanup()
    {
        // Ends the forms and the database before dropping ScriptedUi.
        EndFormsOnDatabase(m_fx, m_main);
        m_ui.reset();
    }

    void engines_data();
    // Uses the same engine column as engines_data, so the test runs once for each engine.
    void pictureTakenFromTheClipboard_data() { engines_data(); }
    void pictureTakenFromTheClipboard();
    void picturesOfOtherProgramsShow();

private:
    // Returns null when the database cannot start or the menu row's command is not the expected
    // one; the caller's QVERIFY(form) then fails.
    TFManual* openManual(SqlEngine engine);
    QByteArray storedPicture(int id);

    std::unique_ptr<ScriptedUi> m_ui;
    std::unique_ptr<DataFixture> m_fx;
    std::unique_ptr<QMainWindow> m_main;
};

void TstManual::engines_data()
{
    QTest::addColumn<SqlEngine>("engine");
    QTest::newRow("sqlite") << SqlEngine::SQLite;
    QTest::newRow("postgresql") << SqlEngine::PostgreSQL;
}

TFManual* TstManual::openManual(SqlEngine engine)
{
    if (!StartFormsOnDatabase(engine, m_fx, m_main))
        return nullptr;
    // KONUNO is written as text, '2', '10' and '1', and topic 10 has no text (NULL).
    execOrFail(FSDM->DB, "INSERT INTO MANUAL (KONUNO,KONU,SAYFANO,METIN) VALUES "
                         "('2','Gelen arama',3,'Balon çıkar'),('10','Misafir kartı',7,NULL),"
                         "('1','Giriş',1,'Hoş geldiniz')");
    // The default menu's row opens it as any menu item does.
    const QStringList commands =
        column0(FSDM->DB, "SELECT KOMUT FROM TDMENU WHERE CAPTION='Manual'");
    // Exactly one menu row captioned Manual must hold this command; anything else is logged and no
    // form is opened.
    if (commands != QStringList{"FCSR('FManual',0)"}) {
        qWarning() << "menu command" << commands;
        return nullptr;
    }
    FCSR(QStringLiteral("FManual"), 0);
    return qobject_cast<TFManual*>(FindOpenForm(QStringLiteral("FManual")));
}

QByteArray TstManual::storedPicture(int id)
{
    // A NULL RESIM gives an empty byte array once converted by toByteArray.
    return scalar(FSDM->DB, QStringLiteral("SELECT RESIM FROM MANUAL WHERE KONUID=%1").arg(id))
        .toByteArray();
}

void TstManual::pictureTakenFromTheClipboard()
{
    QFETCH(SqlEngine, engine);
    if (engine == SqlEngine::PostgreSQL)
        KJX_REQUIRE_PG_OR_SKIP();
    TFManual* form = openManual(engine);
    QVERIFY(form);
    TDDSet* ds = form->master();
    // Index order is the order of the texts, as the topics are numbered.
    QStringList order;
    // Walks the master from first to eof, collecting KONUNO as strings.
    for (ds->first(); !ds->eof(); ds->next())
        order << ds->fieldByName("KONUNO")->asString();
    // The texts sort as text, not as numbers: "1" < "10" < "2".
    QCOMPARE(order, (QStringList{"1", "10", "2"}));
    auto* pages = form->findChild<QTabWidget*>("PCKonu");
    QVERIFY(pages);
    QCOMPARE(pages->tabText(0), QStringLiteral("Metin"));
    QCOMPARE(pages->tabText(1), QStringLiteral("Resim"));

    ds->first();
    // The first topic's KONUID is kept, so its stored picture can be read back from the table.
    const int id = ds->fieldByName("KONUID")->asInteger();
    // A 40x30 image filled red, whose size and colour are checked after the round trip.
    QImage red(40, 30, QImage::Format_ARGB32);
    red.fill(Qt::red);
    QGuiApplication::clipboard()->setImage(red);
    form->pastePicture();
    // A browsed topic goes into editing by itself.
    QCOMPARE(ds->state(), TDDSet::State::Edit);
    // Posting writes the pasted picture to the database.
    QVERIFY(ds->post());
    QByteArray stored = storedPicture(id);
    // "BM" is the BMP signature, so the picture was stored as BMP whatever the clipboard held.
    QVERIFY(stored.startsWith("BM"));
    QImage back = QImage::fromData(stored, "BMP");
    QCOMPARE(back.size(), QSize(40, 30));
    QCOMPARE(back.pixelColor(5, 5), QColor(Qt::red));
    QCOMPARE(form->pictureBox()->picture().size(), QSize(40, 30));

    // Text on the clipboard is no picture: the stored one stays.
    QGuiApplication::clipboard()->setText(QStringLiteral("yazı"));
    // Earlier messages are cleared, so exactly one new one can be counted.
    m_ui->shown.clear();
    form->pastePicture();
    // No picture on the clipboard, so the dataset stays in Browse.
    QCOMPARE(ds->state(), TDDSet::State::Browse);
    QCOMPARE(m_ui->shown.size(), 1);
    QCOMPARE(m_ui->shown.first().text, QStringLiteral("Hafızada resim yok"));
    QCOMPARE(storedPicture(id), stored);
    QVERIFY(!form->pictureBox()->picture().isNull());

    // Delete on the picture clears it.
    QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    QApplication::sendEvent(form->pictureBox(), &del);
    QCOMPARE(ds->state(), TDDSet::State::Edit);
    QVERIFY(ds->post());
    // The cleared picture is stored as NULL, not as an empty value.
    QVERIFY(scalar(FSDM->DB, QStringLiteral("SELECT RESIM FROM MANUAL WHERE KONUID=%1").arg(id))
                .isNull());
    QVERIFY(form->pictureBox()->picture().isNull());
}

void TstManual::picturesOfOtherProgramsShow()
{
    TFManual* form = openManual(SqlEngine::SQLite);
    QVERIFY(form);
    TDDSet* ds = form->master();
    ds->first();
    // A 12x9 blue image, saved below in two formats in turn.
    QImage blue(12, 9, QImage::Format_RGB32);
    blue.fill(Qt::blue);
    // JPEG loses detail, so only the size is compared after each post.
    for (const char* format : {"PNG", "JPEG"}) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QVERIFY(blue.save(&buffer, format));
        // Each format goes in through edit, setValue and post on the RESIM field, bypassing
        // pastePicture.
        QVERIFY(ds->edit());
        ds->fieldByName("RESIM")->setValue(bytes);
        QVERIFY(ds->post());
        QCOMPARE(form->pictureBox()->picture().size(), QSize(12, 9));
    }
}

QTEST_MAIN(TstManual)
#include "tst_manual.moc"
