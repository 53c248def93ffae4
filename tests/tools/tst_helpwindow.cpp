#include "FormHelp.h"
#include "HelpRtf.h"
#include "ProgramFolder.h"
#include "ScriptedUi.h"
#include "TFHelp.h"
#include "TFSimple.h"

#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QToolButton>
#include <QtTest>

namespace {

QString helpFolder()
{
    return ProgramFolder::folder(QStringLiteral("Help"));
}

void writeRtf(const QString& name, const QString& text, bool bold = false)
{
    QTextDocument doc;
    QTextCharFormat format;
    format.setFontWeight(bold ? QFont::Bold : QFont::Normal);
    format.setFontPointSize(10);
    QTextCursor(&doc).insertText(text, format);
    QFile f(helpFolder() + name);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(HelpRtf::write(doc));
}

QString readRtf(const QString& name)
{
    QFile f(helpFolder() + name);
    if (!f.open(QIODevice::ReadOnly))
        return QStringLiteral("<missing>");
    QTextDocument doc;
    HelpRtf::read(f.readAll(), &doc);
    return doc.toPlainText();
}

void typeInto(QTextEdit* edit, const QString& text)
{
    edit->setFocus();
    edit->moveCursor(QTextCursor::End);
    QTest::keyClicks(edit, text);
}

int errorsShown(const ScriptedUi& ui)
{
    int n = 0;
    for (const auto& s : ui.shown)
        n += s.what == QLatin1String("error");
    return n;
}

} // namespace

class TestHelpWindow : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void missingFilesGiveEmptyPagesAndSavingCreatesThem();
    void showsTheFormsTextsReadOnly();
    void reopenForAnotherFormSettlesChanges_data();
    void reopenForAnotherFormSettlesChanges();
    void closeAsksAboutChangedNotes_data();
    void closeAsksAboutChangedNotes();
    void escapeDiscards();
    void fileErrorsAreReported();
    void formNamesBecomeSafeFileNames_data();
    void formNamesBecomeSafeFileNames();
    void formsOpenItThroughTheirHelpAction();
    void dialogHelpButtonOpensIt();
    void installedHelpPagesRead_data();
    void installedHelpPagesRead();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<ScriptedUi> m_ui;
};

void TestHelpWindow::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    ProgramFolder::setPath(m_dir->path());
    m_ui = std::make_unique<ScriptedUi>();
}

void TestHelpWindow::cleanup()
{
    delete TFHelp::instance();
    m_ui.reset();
    m_dir.reset();
}

void TestHelpWindow::missingFilesGiveEmptyPagesAndSavingCreatesThem()
{
    TFHelp* w = TFHelp::showFor(QStringLiteral("TFGuests"));
    QCOMPARE(w->windowTitle(), QStringLiteral("Help"));
    QCOMPARE(w->LblForm->text(), QStringLiteral("TFGuests"));
    QVERIFY(w->RichEditManual->toPlainText().isEmpty());
    QVERIFY(w->RichEditNotes->toPlainText().isEmpty());
    QVERIFY(w->saveAll());
    QVERIFY(QFile::exists(helpFolder() + QStringLiteral("TFGuests")));
    QVERIFY(QFile::exists(helpFolder() + QStringLiteral("TFGuestsEk")));
    QCOMPARE(errorsShown(*m_ui), 0);
}

void TestHelpWindow::showsTheFormsTextsReadOnly()
{
    writeRtf(QStringLiteral("TFGuests"), QStringLiteral("Misafir listesi: çıkış ğüşİ"), true);
    writeRtf(QStringLiteral("TFGuestsEk"), QStringLiteral("Gece vardiyası notu"));
    TFHelp* w = TFHelp::showFor(QStringLiteral("TFGuests"));
    QCOMPARE(w->RichEditManual->toPlainText(), QStringLiteral("Misafir listesi: çıkış ğüşİ"));
    QVERIFY(w->RichEditManual->isReadOnly());
    QCOMPARE(w->RichEditNotes->toPlainText(), QStringLiteral("Gece vardiyası notu"));
    QVERIFY(!w->RichEditNotes->document()->isModified());
    QCOMPARE(w->PageControl->currentIndex(), 0);
    QCOMPARE(w->PageControl->tabText(0), QStringLiteral("Manual"));
    QCOMPARE(w->PageControl->tabText(1), QStringLiteral("User Notes"));
    QVERIFY(!w->isModal());

    w->makeWritable();
    QVERIFY(!w->RichEditManual->isReadOnly());
}

void TestHelpWindow::reopenForAnotherFormSettlesChanges_data()
{
    QTest::addColumn<bool>("answer");
    QTest::addColumn<QString>("notesOfA");
    QTest::newRow("saved on yes") << true << QStringLiteral("A notu");
    QTest::newRow("dropped on no") << false << QStringLiteral("<missing>");
}

void TestHelpWindow::reopenForAnotherFormSettlesChanges()
{
    QFETCH(bool, answer);
    QFETCH(QString, notesOfA);
    writeRtf(QStringLiteral("TFB"), QStringLiteral("B yardımı"));
    writeRtf(QStringLiteral("TFBEk"), QStringLiteral("B notu"));

    TFHelp* w = TFHelp::showFor(QStringLiteral("TFA"));
    typeInto(w->RichEditNotes, QStringLiteral("A notu"));
    m_ui->formAnswers.enqueue(answer);
    QCOMPARE(TFHelp::showFor(QStringLiteral("TFB")), w);

    QCOMPARE(readRtf(QStringLiteral("TFAEk")), notesOfA);
    QCOMPARE(w->LblForm->text(), QStringLiteral("TFB"));
    QCOMPARE(w->RichEditManual->toPlainText(), QStringLiteral("B yardımı"));
    QCOMPARE(w->RichEditNotes->toPlainText(), QStringLiteral("B notu"));
    QVERIFY(!w->RichEditNotes->document()->isModified());
    // Saving now writes B's own texts into B's files, never A's.
    QVERIFY(w->saveAll());
    QCOMPARE(readRtf(QStringLiteral("TFBEk")), QStringLiteral("B notu"));
    QCOMPARE(readRtf(QStringLiteral("TFB")), QStringLiteral("B yardımı"));
}

void TestHelpWindow::closeAsksAboutChangedNotes_data()
{
    QTest::addColumn<bool>("answer");
    QTest::addColumn<bool>("stillOpen");
    QTest::addColumn<QString>("saved");
    QTest::newRow("yes saves and closes") << true << false << QStringLiteral("yeni not");
    QTest::newRow("no keeps it open") << false << true << QStringLiteral("<missing>");
}

void TestHelpWindow::closeAsksAboutChangedNotes()
{
    QFETCH(bool, answer);
    QFETCH(bool, stillOpen);
    QFETCH(QString, saved);
    TFHelp* w = TFHelp::showFor(QStringLiteral("TFMain"));
    typeInto(w->RichEditNotes, QStringLiteral("yeni not"));
    m_ui->formAnswers.enqueue(answer);
    w->BtnClose->click();
    QCOMPARE(m_ui->shown.size(), 1);
    QCOMPARE(m_ui->shown.first().text,
             QStringLiteral(
                 "Kullanıcı Notlarında Yaptığınız Değişiklikler Kaydedilecektir; Emin misiniz ?"));
    QCOMPARE(w->isVisible(), stillOpen);
    QCOMPARE(readRtf(QStringLiteral("TFMainEk")), saved);
}

void TestHelpWindow::escapeDiscards()
{
    TFHelp* w = TFHelp::showFor(QStringLiteral("TFMain"));
    typeInto(w->RichEditNotes, QStringLiteral("silinecek"));
    QTest::keyClick(w, Qt::Key_Escape);
    QVERIFY(!w->isVisible());
    QVERIFY(m_ui->shown.isEmpty());
    QCOMPARE(readRtf(QStringLiteral("TFMainEk")), QStringLiteral("<missing>"));
    TFHelp::showFor(QStringLiteral("TFMain"));
    QVERIFY(w->RichEditNotes->toPlainText().isEmpty());
}

void TestHelpWindow::fileErrorsAreReported()
{
    // A folder where the notes file belongs: no one, not even root, can
    // write the file.
    QVERIFY(QDir().mkpath(helpFolder() + QStringLiteral("TFMainEk")));
    TFHelp* w = TFHelp::showFor(QStringLiteral("TFMain"));
    // Reading it already failed, and said so.
    QCOMPARE(errorsShown(*m_ui), 1);
    typeInto(w->RichEditNotes, QStringLiteral("not"));
    QVERIFY(!w->saveAll());
    QCOMPARE(errorsShown(*m_ui), 2);
    QVERIFY(w->RichEditNotes->document()->isModified());
    m_ui->formAnswers.enqueue(true);
    w->BtnClose->click();
    QVERIFY2(w->isVisible(), "a failed save must not close as if saved");
}

void TestHelpWindow::formNamesBecomeSafeFileNames_data()
{
    QTest::addColumn<QString>("formName");
    QTest::addColumn<QString>("fileName");
    QTest::newRow("plain") << QStringLiteral("TFGuests") << QStringLiteral("TFGuests");
    QTest::newRow("turkish letters")
        << QStringLiteral("TFMüşteri_1") << QStringLiteral("TFMüşteri_1");
    QTest::newRow("parent folder")
        << QStringLiteral("../../etc/passwd") << QStringLiteral("etcpasswd");
    QTest::newRow("backslashes") << QStringLiteral("..\\Windows\\x") << QStringLiteral("Windowsx");
    QTest::newRow("absolute") << QStringLiteral("/tmp/x") << QStringLiteral("tmpx");
    QTest::newRow("empty") << QString() << QStringLiteral("Form");
    QTest::newRow("only dots") << QStringLiteral("..") << QStringLiteral("Form");
}

void TestHelpWindow::formNamesBecomeSafeFileNames()
{
    QFETCH(QString, formName);
    QFETCH(QString, fileName);
    QCOMPARE(TFHelp::fileNameOf(formName), fileName);
    TFHelp* w = TFHelp::showFor(formName);
    QCOMPARE(w->helpPath(), QDir(helpFolder()).canonicalPath() + QLatin1Char('/') + fileName);
    QVERIFY(w->saveAll());
    QVERIFY(QFile::exists(helpFolder() + fileName + QStringLiteral("Ek")));
}

void TestHelpWindow::formsOpenItThroughTheirHelpAction()
{
    FormHelp::install([](const QString& name) { TFHelp::showFor(name); });
    QWidget form;
    form.setObjectName(QStringLiteral("TFRooms"));
    QAction* help = FormHelp::addAction(&form);
    QCOMPARE(help->shortcut(), QKeySequence(QKeySequence::HelpContents));
    help->trigger();
    QVERIFY(TFHelp::instance());
    QCOMPARE(TFHelp::instance()->LblForm->text(), QStringLiteral("TFRooms"));
    FormHelp::install({});
}

void TestHelpWindow::dialogHelpButtonOpensIt()
{
    FormHelp::install([](const QString& name) { TFHelp::showFor(name); });
    TFSimple dialog;
    dialog.setObjectName(QStringLiteral("FSifreDegistir"));
    dialog.SBHelp->click();
    FormHelp::install({});
    QVERIFY(TFHelp::instance());
    QCOMPARE(TFHelp::instance()->LblForm->text(), QStringLiteral("FSifreDegistir"));
    QVERIFY(TFHelp::instance()->isVisible());
}

void TestHelpWindow::installedHelpPagesRead_data()
{
    QTest::addColumn<QString>("formName");
    QTest::addColumn<QString>("title");
    QTest::newRow("phone window") << QStringLiteral("FMain") << QStringLiteral("Telefon Penceresi");
    QTest::newRow("guest list") << QStringLiteral("FMisafir") << QStringLiteral("Misafir Listesi");
}

void TestHelpWindow::installedHelpPagesRead()
{
    QFETCH(QString, formName);
    QFETCH(QString, title);
    QString error;
    QVERIFY2(ProgramFolder::install(&error), qPrintable(error));
    TFHelp* w = TFHelp::showFor(formName);
    const QString text = w->RichEditManual->toPlainText();
    QVERIFY(text.startsWith(title));
    QVERIFY(text.contains(QStringLiteral("ş")));
    QVERIFY2(!text.contains(QLatin1Char('\\')) && !text.contains(QLatin1Char('{')),
             qPrintable(text));
    QVERIFY(text.count(QLatin1Char('\n')) > 5);
    // The heading is bold, the body is not.
    QTextCursor c(w->RichEditManual->document());
    c.movePosition(QTextCursor::NextCharacter);
    QVERIFY(c.charFormat().fontWeight() >= QFont::Bold);
    c.movePosition(QTextCursor::NextBlock);
    c.movePosition(QTextCursor::NextCharacter);
    QVERIFY(c.charFormat().fontWeight() < QFont::Bold);
}

QTEST_MAIN(TestHelpWindow)
#include "tst_helpwindow.moc"
