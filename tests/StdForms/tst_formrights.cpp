// A user's rights on a form hold where the data changes: in the form's
// datasets and editors, not only on its buttons.

#include "DBControls.h"
#include "DataFixture.h"
#include "DbProbe.h"
#include "FormOpeners.h"
#include "FormsOnDatabase.h"
#include "KjxError.h"
#include "LoginState.h"
#include "ModalAnswer.h"
#include "Passwords.h"
#include "ScriptedUi.h"
#include "SqlLiterals.h"
#include "TDDSet.h"
#include "TDDSetModel.h"
#include "TFLog.h"
#include "TFSDM.h"
#include "TFStdDev.h"
#include "TOrvanixDesigner.h"
#include "TestDatabases.h"

#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QtTest>

#include <memory>

// Lets SqlEngine be a data column in savingOneFieldKeepsNulls_data.
Q_DECLARE_METATYPE(SqlEngine)

namespace {

// Reads one value and trims it, so stored text compares without surrounding spaces.
QString text(const QString& sql)
{
    return scalar(FSDM->DB, sql).toString().trimmed();
}

// These captions are the FORM values in USERD rows, and the refusal messages quote them.
const QString kGuests = QStringLiteral("Misafir Listesi");
const QString kRegistry = QStringLiteral("Form Listesi");

// The two forms of the walk: the guest list (built from its registry row)
// and the registry editor.
TFStdDev* openForm(const QString& form, int mode = OpenList, const QString& filter = {})
{
    if (form == QLatin1String("FMisafir")) {
        OpenFormByName(form, mode, false);
        return qobject_cast<TFStdDev*>(FindOpenForm(form));
    }
    OpenForm(QStringLiteral("TFFormList"), nullptr, mode, false, filter);
    return qobject_cast<TFStdDev*>(FindOpenForm(QStringLiteral("FFormList")));
}

} // namespace

class TstFormRights : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void recordPageFollowsEditRight_data();
    void recordPageFollowsEditRight();
    void registryScriptsNeedDesignLevel_data();
    void registryScriptsNeedDesignLevel();
    void datasetRefusesWhatRightsDeny_data();
    void datasetRefusesWhatRightsDeny();
    void recordOpenedByOpenerFollowsRights_data();
    void recordOpenedByOpenerFollowsRights();
    void keyColumnsReadOnlyOnRecordPage_data();
    void keyColumnsReadOnlyOnRecordPage();
    void savingOneFieldKeepsNulls_data();
    void savingOneFieldKeepsNulls();
    void designerNeedsDesignRight_data();
    void designerNeedsDesignRight();
    void restoreFromLogNeedsLevel_data();
    void restoreFromLogNeedsLevel();

private:
    // Builds the database and main window through StartFormsOnDatabase, then adds guests with MID
    // 1 and 2, which the tests locate.
    bool start(SqlEngine engine = SqlEngine::SQLite);
    // A user of group G at `level`, with a rights row for `caption` that
    // grants listing and selecting, and editing, adding and deleting as
    // given.
    void loginAs(int level);
    void grant(const QString& caption, bool edit, bool add = false, bool remove = false);
    // Owned here but created and torn down by StartFormsOnDatabase and EndFormsOnDatabase, which
    // take them by reference.
    std::unique_ptr<DataFixture> m_fx;
    std::unique_ptr<ScriptedUi> m_ui;
    std::unique_ptr<QMainWindow> m_main;
};

void TstFormRights::initTestCase()
{
    RegisterStandardForms();
    RegisterSecurityDialogs();
}

void TstFormRights::init()
{
    m_ui = std::make_unique<ScriptedUi>();
    // Tests that need another level call loginAs again after start; tests that don't run at level
    // 7 with no rights rows for G.
    loginAs(7);
}

void TstFormRights::cleanup()
{
    // The forms and database go first. The login is reset last, so no rights carry into the next
    // test.
    EndFormsOnDatabase(m_fx, m_main);
    m_ui.reset();
    Login() = LoginState();
}

bool TstFormRights::start(SqlEngine engine)
{
    if (!StartFormsOnDatabase(engine, m_fx, m_main))
        return false;
    execOrFail(FSDM->DB, QStringLiteral("INSERT INTO MISAFIR (MID,AD,SOYAD) VALUES "
                                        "(1,'Ali','Kaya'),(2,'Veli','Şahin')"));
    return true;
}

// Resets the whole state first. rightsEnforced makes USERD rows for group G decide what the user
// may do.
void TstFormRights::loginAs(int level)
{
    Login() = LoginState();
    Login().loggedIn = true;
    Login().rightsEnforced = true;
    Login().userCode = QStringLiteral("U1");
    Login().rightsCode = QStringLiteral("G");
    Login().level = level;
}

// %2, %3 and %4 fill EKLE, YENILE and SIL, so add, edit and remove map to those columns. LISTE,
// SEC, YAZDIR, RAPOR and DETAY are always 1 and COGALT is 0. For example, grant(kGuests, true)
// stores ('G','Misafir Listesi',1,0,1,0,1,0,1,1,1).
void TstFormRights::grant(const QString& caption, bool edit, bool add, bool remove)
{
    execOrFail(FSDM->DB,
               QStringLiteral("INSERT INTO USERD (KODU,FORM,LISTE,EKLE,YENILE,SIL,SEC,COGALT,"
                              "YAZDIR,RAPOR,DETAY) VALUES ('G',%1,1,%2,%3,%4,1,0,1,1,1)")
                   .arg(QuoteSql(caption), QString::number(int(add)), QString::number(int(edit)),
                        QString::number(int(remove))));
}

// Each row gives the record's key column and value to locate, the field whose editor ("E" plus its
// name) is typed into, the text typed and whether the edit right is granted. For TABSQL the typed
// text is an SQL statement, which must not reach the row without the right.
void TstFormRights::recordPageFollowsEditRight_data()
{
    QTest::addColumn<QString>("form");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("keyField");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("edit");
    const QString update = QStringLiteral("UPDATE [USER] SET YETKISI=7");
    // A level-1 user who may list and select, but not change.
    QTest::newRow("guest surname, no edit right") << "FMisafir" << kGuests << "MID"
                                                  << "1"
                                                  << "SOYAD"
                                                  << "Yeni" << false;
    QTest::newRow("registry tab query, no edit right") << "FFormList" << kRegistry << "FORMADI"
                                                       << "FMisafir"
                                                       << "TABSQL" << update << false;
    QTest::newRow("registry class name, no edit right") << "FFormList" << kRegistry << "FORMADI"
                                                        << "FMisafir"
                                                        << "CLASSNAME"
                                                        << "TFBozuk" << false;
    // The same user with the edit right changes the same fields.
    QTest::newRow("guest surname, edit right") << "FMisafir" << kGuests << "MID"
                                               << "1"
                                               << "SOYAD"
                                               << "Yeni" << true;
    QTest::newRow("registry class name, edit right") << "FFormList" << kRegistry << "FORMADI"
                                                     << "FMisafir"
                                                     << "CLASSNAME"
                                                     << "TFBozuk" << true;
}

// The stored value is read before the form opens. The test then locates the record and moves to
// the record page with ASec, checks that the editors follow the right, types and saves. The row
// changes only with the right, and the dataset ends in Browse either way.
void TstFormRights::recordPageFollowsEditRight()
{
    QFETCH(QString, form);
    QFETCH(QString, caption);
    QFETCH(QString, keyField);
    QFETCH(QString, key);
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QFETCH(bool, edit);
    QVERIFY(start());
    loginAs(1);
    grant(caption, edit);
    // The table comes from the form: the guest form edits MISAFIR, the registry editor FORMLAR.
    const QString table = form == QLatin1String("FMisafir") ? "MISAFIR" : "FORMLAR";
    const QString stored =
        QStringLiteral("SELECT %1 FROM %2 WHERE %3=%4").arg(field, table, keyField, QuoteSql(key));
    const QString before = text(stored);

    TFStdDev* f = openForm(form);
    QVERIFY2(f, qPrintable(m_ui->beyondStatusBar().join('\n')));
    QVERIFY(f->master()->locate(keyField, key));
    f->trigger(QStringLiteral("ASec"));
    // TSR is the record page's object name.
    QCOMPARE(f->pages()->currentWidget()->objectName(), QStringLiteral("TSR"));
    auto* editor = f->findChild<QLineEdit*>(QStringLiteral("E") + field);
    QVERIFY(editor);
    QCOMPARE(editor->isReadOnly(), !edit);
    // Check boxes have no read-only mode: they take no clicks instead.
    for (auto* box : f->recordPanel()->findChildren<TDBCheckBox*>())
        QVERIFY2(box->testAttribute(Qt::WA_TransparentForMouseEvents) == !edit,
                 qPrintable(box->objectName()));
    // Selecting all first makes the typed text replace the value, so a successful save stores
    // exactly typed.
    editor->selectAll();
    QTest::keyClicks(editor, typed);
    f->trigger(QStringLiteral("AKaydet"));
    QCOMPARE(text(stored), edit ? typed : before);
    QCOMPARE(f->master()->state(), TDDSet::State::Browse);
}

// The edit right on the registry is level 3; a form's scripts run with the
// rights of whoever opens the form, so writing them needs the design level.
void TstFormRights::registryScriptsNeedDesignLevel_data()
{
    QTest::addColumn<int>("level");
    QTest::addColumn<QString>("field");
    QTest::addColumn<bool>("writable");
    QTest::newRow("level 3, form script") << 3 << "FSCRIPT" << false;
    QTest::newRow("level 4, script events") << 4 << "SCRIPTEVENTS" << false;
    QTest::newRow("level 5, form script") << 5 << "FSCRIPT" << true;
}

// Scripts are edited in memos named "M" plus the field. With the edit right granted, levels 3 and
// 4 still get a read-only memo, and only level 5 may store the typed script call.
void TstFormRights::registryScriptsNeedDesignLevel()
{
    QFETCH(int, level);
    QFETCH(QString, field);
    QFETCH(bool, writable);
    QVERIFY(start());
    loginAs(level);
    grant(kRegistry, true);
    const QString stored =
        QStringLiteral("SELECT %1 FROM FORMLAR WHERE FORMADI='FMisafir'").arg(field);
    const QString before = text(stored);

    TFStdDev* f = openForm(QStringLiteral("FFormList"));
    QVERIFY2(f, qPrintable(m_ui->beyondStatusBar().join('\n')));
    QVERIFY(f->master()->locate(QStringLiteral("FORMADI"), QStringLiteral("FMisafir")));
    f->trigger(QStringLiteral("ASec"));
    auto* memo = f->findChild<TDBMemo*>(QStringLiteral("M") + field);
    QVERIFY(memo);
    QCOMPARE(memo->isReadOnly(), !writable);
    memo->selectAll();
    QTest::keyClicks(memo, QStringLiteral("RunSql('x');"));
    f->trigger(QStringLiteral("AKaydet"));
    QCOMPARE(text(stored), writable ? QStringLiteral("RunSql('x');") : before);
}

// Each form gets one row per kind of change. The refusal is the caption in double quotes followed
// by the kind's phrase, for example "Misafir Listesi" formunda kayıt silme yetkiniz yok.
void TstFormRights::datasetRefusesWhatRightsDeny_data()
{
    QTest::addColumn<QString>("form");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("refusal");
    const QString change = QStringLiteral(" formunda kayıt değiştirme yetkiniz yok.");
    const QString add = QStringLiteral(" formunda yeni kayıt ekleme yetkiniz yok.");
    const QString remove = QStringLiteral(" formunda kayıt silme yetkiniz yok.");
    for (const auto& [form, caption] : {std::pair{QStringLiteral("FMisafir"), kGuests},
                                        std::pair{QStringLiteral("FFormList"), kRegistry}}) {
        const QString quoted = QLatin1Char('"') + caption + QLatin1Char('"');
        QTest::addRow("%s: edit", qPrintable(form))
            << form << caption << int(TDDSet::ukModify) << quoted + change;
        QTest::addRow("%s: insert", qPrintable(form))
            << form << caption << int(TDDSet::ukInsert) << quoted + add;
        QTest::addRow("%s: delete", qPrintable(form))
            << form << caption << int(TDDSet::ukDelete) << quoted + remove;
    }
}

// What a script, a key or the grid would do, straight on the datasets.
void TstFormRights::datasetRefusesWhatRightsDeny()
{
    QFETCH(QString, form);
    QFETCH(QString, caption);
    QFETCH(int, kind);
    QFETCH(QString, refusal);
    QVERIFY(start());
    loginAs(1);
    grant(caption, false);
    TFStdDev* f = openForm(form);
    QVERIFY(f);
    TDDSet* ds = f->master();
    // The row count is taken first, so a refused insert or delete shows as an unchanged count.
    const int rows = ds->recordCount();
    QVERIFY(!ds->permits(TDDSet::UpdateKind(kind)));
    // Each kind calls the matching dataset method, which must throw KjxError with exactly the
    // refusal text; QFAIL runs only when nothing is thrown.
    try {
        if (kind == TDDSet::ukModify)
            ds->edit();
        else if (kind == TDDSet::ukInsert)
            ds->append();
        else
            ds->deleteRecord();
        QFAIL("the dataset let the change through");
    } catch (const KjxError& e) {
        QCOMPARE(e.text(), refusal);
    }
    QCOMPARE(ds->state(), TDDSet::State::Browse);
    QCOMPARE(ds->recordCount(), rows);
    // The list grid offers no cell for typing, and a cell written anyway
    // changes nothing.
    auto* model = qobject_cast<TDDSetModel*>(f->listView()->model());
    QVERIFY(model);
    // Row 0, column 1 is a plain data cell. It must not be editable, setData must return false and
    // the shown value must stay as it was.
    const QModelIndex cell = model->index(0, 1);
    QVERIFY(!(model->flags(cell) & Qt::ItemIsEditable));
    const QVariant shown = model->data(cell);
    QVERIFY(!model->setData(cell, QStringLiteral("x")));
    QCOMPARE(model->data(cell), shown);
    // The record page's Ctrl+Ins, which saves and starts a new record
    // whatever the buttons show, says the same when the user may not add.
    if (kind == TDDSet::ukInsert) {
        f->trigger(QStringLiteral("ASec"));
        QCOMPARE(f->pages()->currentWidget()->objectName(), QStringLiteral("TSR"));
        // Cleared so that only the message raised by the key press is compared.
        m_ui->clear();
        QTest::keyClick(f, Qt::Key_Insert, Qt::ControlModifier);
        // The refusal is shown as an error message here rather than thrown out of keyClick, and
        // the dataset stays in Browse.
        QCOMPARE(m_ui->texts(QStringLiteral("error")), QStringList{refusal});
        QCOMPARE(ds->state(), TDDSet::State::Browse);
    }
}

// Opening one record with only the select right shows it in Browse, and with the edit right starts
// Edit. A new record without the add right is refused with a message, and with it opens in Insert.
void TstFormRights::recordOpenedByOpenerFollowsRights_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("edit");
    QTest::addColumn<bool>("add");
    QTest::addColumn<bool>("opens");
    QTest::addColumn<int>("state");
    QTest::newRow("record, select only: viewed")
        << int(OpenRecord) << false << false << true << int(TDDSet::State::Browse);
    QTest::newRow("record, edit right: edited")
        << int(OpenRecord) << true << false << true << int(TDDSet::State::Edit);
    QTest::newRow("new record, no add right: refused")
        << int(OpenNewRecord) << true << false << false << int(TDDSet::State::Inactive);
    QTest::newRow("new record, add right: inserted")
        << int(OpenNewRecord) << true << true << true << int(TDDSet::State::Insert);
}

void TstFormRights::recordOpenedByOpenerFollowsRights()
{
    QFETCH(int, mode);
    QFETCH(bool, edit);
    QFETCH(bool, add);
    QFETCH(bool, opens);
    QFETCH(int, state);
    QVERIFY(start());
    loginAs(1);
    grant(kRegistry, edit, add);
    // The filter picks the FMisafir registry row, and f is null when the open was refused.
    TFStdDev* f = openForm(QStringLiteral("FFormList"), mode, QStringLiteral("FORMADI='FMisafir'"));
    QCOMPARE(f != nullptr, opens);
    if (!opens) {
        QCOMPARE(m_ui->texts(QStringLiteral("form")),
                 QStringList{QStringLiteral("\"Form Listesi\" formunda yeni kayıt ekleme yetkiniz "
                                            "yok.")});
        return;
    }
    QCOMPARE(int(f->master()->state()), state);
    auto* editor = f->findChild<QLineEdit*>(QStringLiteral("ECLASSNAME"));
    QVERIFY(editor);
    // The class name editor is writable only when the edit right is granted, in every mode that
    // opens.
    QCOMPARE(editor->isReadOnly(), !edit);
}

void TstFormRights::keyColumnsReadOnlyOnRecordPage_data()
{
    QTest::addColumn<QString>("form");
    QTest::addColumn<QString>("keyField");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("field");
    // Typed on a new record: the registry's key is the form's name; the
    // guests' is numbered by the program.
    QTest::addColumn<bool>("keyTypedWhenNew");
    QTest::newRow("guest MID") << "FMisafir"
                               << "MID"
                               << "1"
                               << "SOYAD" << false;
    QTest::newRow("registry FORMADI") << "FFormList"
                                      << "FORMADI"
                                      << "FMisafir"
                                      << "CLASSNAME" << true;
}

// Runs as init's level-7 user with no rights rows, so only the key rule limits editing. The key
// cell is not editable in the grid, and in Edit the key editor is read-only while other fields are
// not. Typing into the key and saving keeps the old key in the dataset and in the table.
void TstFormRights::keyColumnsReadOnlyOnRecordPage()
{
    QFETCH(QString, form);
    QFETCH(QString, keyField);
    QFETCH(QString, key);
    QFETCH(QString, field);
    QFETCH(bool, keyTypedWhenNew);
    QVERIFY(start());
    TFStdDev* f = openForm(form);
    QVERIFY(f);
    QVERIFY(f->master()->locate(keyField, key));
    // The grid does not offer the key for typing either.
    auto* model = qobject_cast<TDDSetModel*>(f->listView()->model());
    QVERIFY(model);
    // columnOf finds the key's column, so the check does not depend on column order.
    QVERIFY(!(model->flags(model->index(0, model->columnOf(keyField))) & Qt::ItemIsEditable));
    f->trigger(QStringLiteral("AYenile"));
    QCOMPARE(f->master()->state(), TDDSet::State::Edit);
    auto* keyEditor = f->findChild<QLineEdit*>(QStringLiteral("E") + keyField);
    auto* other = f->findChild<QLineEdit*>(QStringLiteral("E") + field);
    QVERIFY(keyEditor && other);
    QVERIFY(keyEditor->isReadOnly());
    QVERIFY(!other->isReadOnly());
    keyEditor->selectAll();
    QTest::keyClicks(keyEditor, QStringLiteral("99"));
    f->trigger(QStringLiteral("AKaydet"));
    QCOMPARE(f->master()->fieldByName(keyField)->asString(), key);
    QCOMPARE(text(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2=%3")
                      .arg(form == QLatin1String("FMisafir") ? "MISAFIR" : "FORMLAR", keyField,
                           QuoteSql(key))),
             QStringLiteral("1"));
    f->trigger(QStringLiteral("AEkle"));
    QCOMPARE(f->master()->state(), TDDSet::State::Insert);
    // On a new record the key editor is writable only where the key is typed by the user, which is
    // the registry's FORMADI.
    QCOMPARE(keyEditor->isReadOnly(), !keyTypedWhenNew);
    // Cancelled so no pending insert is left when cleanup closes the form.
    f->master()->cancel();
}

void TstFormRights::savingOneFieldKeepsNulls_data()
{
    QTest::addColumn<SqlEngine>("engine");
    QTest::newRow("sqlite") << SqlEngine::SQLite;
    QTest::newRow("postgresql") << SqlEngine::PostgreSQL;
}

// Only SOYAD of guest 2 is typed. Every other editor is entered and left, then the record is
// saved. The four other columns must still be NULL, so an untouched field must not take a value
// from its editor.
void TstFormRights::savingOneFieldKeepsNulls()
{
    QFETCH(SqlEngine, engine);
    // The PostgreSQL row runs only past KJX_REQUIRE_PG_OR_SKIP.
    if (engine == SqlEngine::PostgreSQL)
        KJX_REQUIRE_PG_OR_SKIP();
    QVERIFY(start(engine));
    TFStdDev* f = openForm(QStringLiteral("FMisafir"));
    QVERIFY(f);
    QVERIFY(f->master()->locate(QStringLiteral("MID"), 2));
    f->trigger(QStringLiteral("AYenile"));
    auto* surname = f->findChild<QLineEdit*>(QStringLiteral("ESOYAD"));
    QVERIFY(surname);
    surname->selectAll();
    QTest::keyClicks(surname, QStringLiteral("Yilmaz"));
    // Moving through the other editors changes nothing by itself.
    for (auto* e : f->recordPanel()->findChildren<QLineEdit*>()) {
        e->setFocus();
        // Emitting editingFinished by hand stands for leaving each editor, since no real focus
        // change happens without user input.
        emit e->editingFinished();
    }
    f->trigger(QStringLiteral("AKaydet"));
    QVERIFY2(m_ui->beyondStatusBar().isEmpty(), qPrintable(m_ui->beyondStatusBar().join('\n')));
    QCOMPARE(text(QStringLiteral("SELECT SOYAD FROM MISAFIR WHERE MID=2")),
             QStringLiteral("Yilmaz"));
    for (const char* column : {"SONFIYAT", "KARALISTE", "GELISSAYISI", "NOSHOWSAYISI"})
        QVERIFY2(scalar(FSDM->DB, QStringLiteral("SELECT %1 FROM MISAFIR WHERE MID=2")
                                      .arg(QString::fromLatin1(column)))
                     .isNull(),
                 column);
}

// Levels below kDesignLevel get an error and no password prompt. At level 5 the prompt appears,
// and designing starts only when the password is given.
void TstFormRights::designerNeedsDesignRight_data()
{
    QTest::addColumn<int>("level");
    QTest::addColumn<bool>("passwordGiven");
    QTest::addColumn<bool>("designing");
    QTest::newRow("level 1") << 1 << true << false;
    QTest::newRow("level 4") << 4 << true << false;
    QTest::newRow("level 5, password refused") << 5 << false << false;
    QTest::newRow("level 5, password given") << 5 << true << true;
}

void TstFormRights::designerNeedsDesignRight()
{
    QFETCH(int, level);
    QFETCH(bool, passwordGiven);
    QFETCH(bool, designing);
    QVERIFY(start());
    loginAs(level);
    TFStdDev* f = openForm(QStringLiteral("FMisafir"));
    QVERIFY(f);
    const bool asked = level >= kDesignLevel;
    // BtnPost gives the password and BtnVazgec refuses it.
    ModalAnswer<TFSifreGir> password([passwordGiven](TFSifreGir* d, QStringList&) {
        (passwordGiven ? d->BtnPost : d->BtnVazgec)->click();
    });
    f->trigger(QStringLiteral("AFormDizayn"));
    QCOMPARE(password.answered(), asked);
    QCOMPARE(f->designer()->IsDesigning(), designing);
    if (!asked)
        QCOMPARE(m_ui->texts(QStringLiteral("error")),
                 QStringList{QStringLiteral(
                     "Yetki Seviyesi 5 ten küçük olduğu için form tasarımı yapılamaz.")});
    // The designer is closed so cleanup does not meet a form still being designed.
    if (designing)
        f->designer()->CloseDesigner();
}

// A deleted guest can be restored from level 2 up, while a deleted USER row needs level 5.
void TstFormRights::restoreFromLogNeedsLevel_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<int>("level");
    QTest::addColumn<bool>("restored");
    QTest::newRow("guest, level 1") << "MISAFIR" << 1 << false;
    QTest::newRow("guest, level 2") << "MISAFIR" << 2 << true;
    QTest::newRow("user, level 4") << "USER" << 4 << false;
    QTest::newRow("user, level 5") << "USER" << 5 << true;
}

// The row is deleted while init's level-7 login is still active. loginAs is called afterwards, so
// the tested level affects only the restore from the log form.
void TstFormRights::restoreFromLogNeedsLevel()
{
    QFETCH(QString, table);
    QFETCH(int, level);
    QFETCH(bool, restored);
    QVERIFY(start());
    FSDM->DB->setEUserCode(QStringLiteral("S (test)"));
    const bool users = table == QLatin1String("USER");
    if (users)
        execOrFail(FSDM->DB, QStringLiteral("INSERT INTO [USER] (KODU,ADI,YETKISI) VALUES "
                                            "('ESKI','Eski Yonetici',7)"));
    // The row is deleted through a dataset, which logs it.
    TDDSet ds;
    ds.setETableName(table);
    ds.setEFilter(users ? QStringLiteral("KODU='ESKI'") : QStringLiteral("MID=1"));
    ds.open();
    QVERIFY(ds.deleteRecord());
    const QString count = users ? QStringLiteral("SELECT COUNT(*) FROM [USER] WHERE KODU='ESKI'")
                                : QStringLiteral("SELECT COUNT(*) FROM MISAFIR WHERE MID=1");
    QCOMPARE(text(count), QStringLiteral("0"));

    loginAs(level);
    QPointer<QWidget> ref;
    OpenForm(QStringLiteral("TFLog"), &ref, OpenList, false, QString());
    auto* log = qobject_cast<TFLog*>(ref.data());
    QVERIFY2(log, qPrintable(m_ui->beyondStatusBar().join('\n')));
    // The log row with ISLEM SIL is the deletion made above.
    QVERIFY(log->master()->locate(QStringLiteral("ISLEM"), QStringLiteral("SIL")));
    // Cleared so only messages raised by the restore are compared.
    m_ui->clear();
    log->trigger(QStringLiteral("AGeriAl"));
    // The count is back to 1 only when the level is high enough; otherwise an error message is
    // shown instead.
    QCOMPARE(text(count), restored ? QStringLiteral("1") : QStringLiteral("0"));
    if (!restored)
        QCOMPARE(m_ui->texts(QStringLiteral("error")),
                 QStringList{
                     QStringLiteral("Silinen Kayıdı Geri Almak İçin Yetki Seviyeniz Yetersiz !")});
}

QTEST_MAIN(TstFormRights)
#include "tst_formrights.moc"
