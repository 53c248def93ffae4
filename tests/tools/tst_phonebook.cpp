// The phone book on a real database: the record page and its choice lists,
// the account cards copied in, e-mail to the selection, and labels and
// envelopes printed over the list.

#include "Cp1254.h"
#include "DbProbe.h"
#include "FormMenus.h"
#include "FormOpeners.h"
#include "FormsOnDatabase.h"
#include "LoginState.h"
#include "MenuItems.h"
#include "ModalAnswer.h"
#include "PhoneBookImport.h"
#include "ProgramFolder.h"
#include "ReportLayout.h"
#include "ReportRender.h"
#include "ReportRunner.h"
#include "ScriptedUi.h"
#include "SettingsStore.h"
#include "SmallRoutines.h"
#include "StartupSequence.h"
#include "TDDSet.h"
#include "TFRSor.h"
#include "TFRehber.h"
#include "TFSDM.h"
#include "TFStdDev.h"
#include "TestDatabases.h"

#include <QAction>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QItemSelectionModel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QSet>
#include <QTabWidget>
#include <QTableView>
#include <QtTest>

#include <memory>

Q_DECLARE_METATYPE(SqlEngine)

namespace {

QString text(const QString& sql)
{
    return scalar(FSDM->DB, sql).toString().trimmed();
}

QStringList fileLines(const QString& path, bool cp1254 = false)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {QStringLiteral("<missing>")};
    const QByteArray bytes = f.readAll();
    const QString all = cp1254 ? DecodeCp1254(bytes) : QString::fromUtf8(bytes);
    return all.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// The account cards of the hotel system, as its own table has them.
const char* kCariTable =
    "CREATE TABLE CARI (UNVANI NVARCHAR(100), ADRES1 NVARCHAR(100), ADRES2 NVARCHAR(100), "
    "EMAIL NVARCHAR(100), GSM NVARCHAR(30), FAX NVARCHAR(30), TEL1 NVARCHAR(30), "
    "TEL2 NVARCHAR(30), GRUBU NVARCHAR(30), STATUSU NVARCHAR(100))";

void addContact(const QString& name, const QString& mobile, const QString& email,
                const QString& address = QStringLiteral("Cumhuriyet Cad. 1"))
{
    auto lit = [](const QString& v) {
        return v.isNull() ? QStringLiteral("NULL") : QLatin1Char('\'') + v + QLatin1Char('\'');
    };
    execOrFail(FSDM->DB, QStringLiteral("INSERT INTO REHBER (ADISOYADI,CEPTEL,EMAIL,ISADRES,"
                                        "ISPKODU) VALUES (%1,%2,%3,%4,'07100')")
                             .arg(lit(name), lit(mobile), lit(email), lit(address)));
}

// The message forms shown: the questions (with "Hayır") or the notices.
QStringList said(const ScriptedUi& ui, bool questions)
{
    QStringList out;
    for (const auto& s : ui.shown)
        if (s.what == QLatin1String("form") && (s.title == QLatin1String("confirm")) == questions)
            out << s.text;
    return out;
}

} // namespace

class TstPhoneBook : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void engines_data();
    void menuOpensThePhoneBook_data() { engines_data(); }
    void menuOpensThePhoneBook();
    void choiceLists_data();
    void choiceLists();
    void accountCards_data() { engines_data(); }
    void accountCards();
    void accountCardsWithoutTable_data() { engines_data(); }
    void accountCardsWithoutTable();
    void mailtoUrl_data();
    void mailtoUrl();
    void emailToSelection_data() { engines_data(); }
    void emailToSelection();
    void smsNumbersOfSelection_data() { engines_data(); }
    void smsNumbersOfSelection();
    void addressPrints_data();
    void addressPrints();
    void shortcutFromStandardForm();

private:
    bool start(SqlEngine engine);
    TFRehber* openBook();
    void selectRows(TFRehber* form, const QList<int>& rows);
    std::unique_ptr<DataFixture> m_fx;
    std::unique_ptr<ScriptedUi> m_ui;
    std::unique_ptr<QMainWindow> m_main;
};

void TstPhoneBook::initTestCase()
{
    RegisterStandardForms();
    RegisterPhoneBookForms();
}

void TstPhoneBook::init()
{
    m_ui = std::make_unique<ScriptedUi>();
    Login() = LoginState();
    Login().loggedIn = true;
    Login().level = 5;
}

void TstPhoneBook::cleanup()
{
    TFRehber::MailOpener() = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
    EndFormsOnDatabase(m_fx, m_main);
    m_ui.reset();
}

void TstPhoneBook::engines_data()
{
    QTest::addColumn<SqlEngine>("engine");
    QTest::newRow("sqlite") << SqlEngine::SQLite;
    QTest::newRow("postgresql") << SqlEngine::PostgreSQL;
}

bool TstPhoneBook::start(SqlEngine engine)
{
    return StartFormsOnDatabase(engine, m_fx, m_main);
}

// Through the phone window's default menu, "Listeler" → "Telefon Rehberi".
TFRehber* TstPhoneBook::openBook()
{
    LoadFormMenus(m_main.get());
    QAction* item = FindMenuItem(m_main->menuBar()->actions(), QStringLiteral("Telefon Rehberi"));
    if (!item)
        return nullptr;
    item->trigger();
    return qobject_cast<TFRehber*>(FindOpenForm(QStringLiteral("FRehber")));
}

void TstPhoneBook::selectRows(TFRehber* form, const QList<int>& rows)
{
    QItemSelectionModel* s = form->listView()->selectionModel();
    s->clearSelection();
    for (int r : rows)
        s->select(form->listView()->model()->index(r, 0),
                  QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

#define START_OR_SKIP(engine)                                                                      \
    do {                                                                                           \
        if ((engine) == SqlEngine::PostgreSQL)                                                     \
            KJX_REQUIRE_PG_OR_SKIP();                                                              \
        QVERIFY(start(engine));                                                                    \
    } while (0)

void TstPhoneBook::menuOpensThePhoneBook()
{
    QFETCH(SqlEngine, engine);
    START_OR_SKIP(engine);
    addContact(QStringLiteral("Ayşe Kara"), QStringLiteral("0532 111 22 33"), {});
    TFRehber* form = openBook();
    QVERIFY2(form, qPrintable(m_ui->beyondStatusBar().join('\n')));
    QCOMPARE(form->windowTitle(), QStringLiteral("Rehber"));
    QCOMPARE(form->master()->recordCount(), 1);
    QStringList pages;
    for (int i = 0; i < form->recordPages()->count(); ++i)
        pages << form->recordPages()->tabText(i);
    QCOMPARE(pages.join(QLatin1Char(',')), QStringLiteral("Özet Bilgi,Adresler,Notlar"));
    QStringList menu;
    for (QAction* a : form->findChild<QMenuBar*>(QStringLiteral("StdMenu"))->actions())
        menu << a->text();
    for (const char* item :
         {"F2 SMS Gönder", "F3 Cari Kartları Ekle", "F4 EMail At", "&1 Adres Yazdır"})
        QVERIFY2(menu.contains(QString::fromUtf8(item)), qPrintable(menu.join(QLatin1Char('|'))));
    QCOMPARE(form->findChild<QAction*>(QStringLiteral("ASmsGonder"))->shortcut(),
             QKeySequence(Qt::Key_F2));

    // "Bayan" from the sex list is stored whole, on a server too.
    form->trigger(QStringLiteral("AYenile"));
    form->sexList()->setCurrentText(QStringLiteral("Bayan"));
    auto* notes = form->findChild<QPlainTextEdit*>(QStringLiteral("MNOT"));
    QVERIFY(notes);
    notes->setPlainText(QStringLiteral("Basın toplantısı"));
    form->trigger(QStringLiteral("AKaydet"));
    QVERIFY2(m_ui->texts(QStringLiteral("error")).isEmpty(),
             qPrintable(m_ui->texts(QStringLiteral("error")).join('\n')));
    QCOMPARE(text(QStringLiteral("SELECT CINSIYETI FROM REHBER")), QStringLiteral("Bayan"));
    QCOMPARE(text(QStringLiteral("SELECT [NOT] FROM REHBER")), QStringLiteral("Basın toplantısı"));
    // The book does not offer to open itself again.
    QVERIFY(!form->findChild<QAction*>(QStringLiteral("ATelefonRehberi")));
}

void TstPhoneBook::choiceLists_data()
{
    QTest::addColumn<QByteArray>("groupFile"); // "-": none
    QTest::addColumn<QStringList>("groups");
    const QStringList defaults = DefaultGroupList();
    QTest::newRow("created on first show") << QByteArray("-") << defaults;
    QTest::newRow("UTF-8 file") << QByteArray("ÖĞRENCİ\r\nBASIN\r\n")
                                << QStringList{QStringLiteral("ÖĞRENCİ"), QStringLiteral("BASIN")};
    QByteArray old;
    QVERIFY(EncodeCp1254(QStringLiteral("İŞADAMI\r\nMÜHENDİS\r\n"), &old));
    QTest::newRow("file of an older installation")
        << old << QStringList{QStringLiteral("İŞADAMI"), QStringLiteral("MÜHENDİS")};
}

void TstPhoneBook::choiceLists()
{
    QFETCH(QByteArray, groupFile);
    QFETCH(QStringList, groups);
    QVERIFY(start(SqlEngine::SQLite));
    if (groupFile != "-") {
        QFile f(OptFolder() + QStringLiteral("TelGrup.txt"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(groupFile);
    }
    QVERIFY(!QFile::exists(OptFolder() + QStringLiteral("Cins.txt")));
    TFRehber* form = openBook();
    QVERIFY(form);
    QStringList items;
    for (int i = 0; i < form->groupList()->count(); ++i)
        items << form->groupList()->itemText(i);
    QCOMPARE(items, groups);
    QCOMPARE(fileLines(OptFolder() + QStringLiteral("Cins.txt")), DefaultSexList());
    if (groupFile == "-")
        QCOMPARE(fileLines(OptFolder() + QStringLiteral("TelGrup.txt")), DefaultGroupList());
    // Filling the lists leaves the row as it was.
    QCOMPARE(form->master()->state(), TDDSet::State::Browse);
}

// The copy skips cards already in the book and cards without a title;
// a contact without a name does not stop it; a card with a value too wide
// for the book is named and left out instead of failing the whole copy;
// a second run adds nothing.
void TstPhoneBook::accountCards()
{
    QFETCH(SqlEngine, engine);
    START_OR_SKIP(engine);
    execOrFail(FSDM->DB, QString::fromLatin1(kCariTable));
    execOrFail(
        FSDM->DB,
        QStringLiteral("INSERT INTO CARI (UNVANI,ADRES1,EMAIL,GSM,TEL1,GRUBU,STATUSU) VALUES "
                       "('Akdeniz Turizm','Liman Cad. 3','info@akdeniz.example','0532 000 00 01',"
                       "'0242 111 11 11','ACENTA','Aktif'),"
                       "('Bora Gıda','Sanayi Sit. 9',NULL,'05320000002',NULL,NULL,NULL),"
                       "('Ceylan Ltd',NULL,NULL,NULL,NULL,NULL,NULL),"
                       "(NULL,'Adsız kart',NULL,NULL,NULL,NULL,NULL),"
                       "('Zaten Var',NULL,NULL,NULL,NULL,NULL,NULL),"
                       "('Uzun Numara',NULL,NULL,'+90 (532) 000-00-03 dahili 12',NULL,NULL,NULL)"));
    addContact(QStringLiteral("Zaten Var"), {}, {});
    addContact(QString(), QStringLiteral("05320000009"), {});
    TFRehber* form = openBook();
    QVERIFY(form);
    QCOMPARE(form->master()->recordCount(), 2);

    m_ui->formAnswers.enqueue(true);
    form->findChild<QAction*>(QStringLiteral("ACariEkle"))->trigger();
    const QStringList info = said(*m_ui, false);
    QVERIFY2(m_ui->texts(QStringLiteral("error")).isEmpty(),
             qPrintable(m_ui->texts(QStringLiteral("error")).join('\n')));
    QCOMPARE(info.size(), 1);
    QVERIFY2(info[0].startsWith(QStringLiteral("3 cari kart rehbere eklendi.")),
             qPrintable(info[0]));
    const int wide = int(QStringLiteral("+90 (532) 000-00-03 dahili 12").size());
    QVERIFY2(info[0].contains(QStringLiteral("Uzun Numara: CEPTEL (%1 > 14)").arg(wide)),
             qPrintable(info[0]));
    QCOMPARE(form->master()->recordCount(), 5);
    QCOMPARE(column0(FSDM->DB, QStringLiteral("SELECT ADISOYADI FROM REHBER WHERE ADISOYADI IS "
                                              "NOT NULL ORDER BY ADISOYADI")),
             (QStringList{QStringLiteral("Akdeniz Turizm"), QStringLiteral("Bora Gıda"),
                          QStringLiteral("Ceylan Ltd"), QStringLiteral("Zaten Var")}));
    QCOMPARE(text(QStringLiteral("SELECT ISADRES3 FROM REHBER WHERE ADISOYADI='Akdeniz Turizm'")),
             QStringLiteral("Aktif"));
    QCOMPARE(text(QStringLiteral("SELECT CEPTEL FROM REHBER WHERE ADISOYADI='Bora Gıda'")),
             QStringLiteral("05320000002"));

    m_ui->clear();
    m_ui->formAnswers.enqueue(true);
    form->findChild<QAction*>(QStringLiteral("ACariEkle"))->trigger();
    QVERIFY(said(*m_ui, false).value(0).startsWith(QStringLiteral("0 cari kart rehbere eklendi.")));
    QCOMPARE(text(QStringLiteral("SELECT COUNT(*) FROM REHBER")), QStringLiteral("5"));

    // Not confirmed: nothing is copied.
    execOrFail(FSDM->DB, QStringLiteral("INSERT INTO CARI (UNVANI) VALUES ('Yeni Kart')"));
    m_ui->clear();
    m_ui->formAnswers.enqueue(false);
    form->findChild<QAction*>(QStringLiteral("ACariEkle"))->trigger();
    QCOMPARE(text(QStringLiteral("SELECT COUNT(*) FROM REHBER")), QStringLiteral("5"));
}

void TstPhoneBook::accountCardsWithoutTable()
{
    QFETCH(SqlEngine, engine);
    START_OR_SKIP(engine);
    addContact(QStringLiteral("Ayşe Kara"), {}, {});
    TFRehber* form = openBook();
    QVERIFY(form);
    m_ui->formAnswers.enqueue(true);
    form->findChild<QAction*>(QStringLiteral("ACariEkle"))->trigger();
    const QStringList errors = m_ui->texts(QStringLiteral("error"));
    QCOMPARE(errors.size(), 1);
    QVERIFY2(errors[0].contains(QStringLiteral("CARI tablosu yok")), qPrintable(errors[0]));
    // The list is open again.
    QCOMPARE(form->master()->recordCount(), 1);
}

void TstPhoneBook::mailtoUrl_data()
{
    QTest::addColumn<QStringList>("addresses");
    QTest::addColumn<QString>("url");
    QTest::newRow("none") << QStringList() << "mailto:";
    QTest::newRow("two") << QStringList{"a@x.example", "b@y.example"}
                         << "mailto:a@x.example;b@y.example;";
    QTest::newRow("several in one field") << QStringList{"a@x.example; b@y.example,c@z.example"}
                                          << "mailto:a@x.example;b@y.example;c@z.example;";
    QTest::newRow("a subject and an attachment typed into an address")
        << QStringList{"a@x.example?subject=x&attach=/etc/passwd"}
        << "mailto:a@x.example%3Fsubject%3Dx%26attach%3D%2Fetc%2Fpasswd;";
    QTest::newRow("Turkish letters and blanks")
        << QStringList{"şule öz@x.example"} << "mailto:%C5%9Fule%20%C3%B6z@x.example;";
}

void TstPhoneBook::mailtoUrl()
{
    QFETCH(QStringList, addresses);
    QFETCH(QString, url);
    const QUrl made = TFRehber::MailtoUrl(addresses);
    QCOMPARE(QString::fromLatin1(made.toEncoded()), url);
    QCOMPARE(made.scheme(), QStringLiteral("mailto"));
    QVERIFY(!made.hasQuery());
}

// The selected rows' addresses, the last selected first, empty ones
// skipped, all in one message.
void TstPhoneBook::emailToSelection()
{
    QFETCH(SqlEngine, engine);
    START_OR_SKIP(engine);
    addContact(QStringLiteral("A Kişi"), {}, QStringLiteral("a@x.example"));
    addContact(QStringLiteral("B Kişi"), {}, QString());
    addContact(QStringLiteral("C Kişi"), {}, QStringLiteral("c@x.example"));
    addContact(QStringLiteral("D Kişi"), {}, QStringLiteral("d@x.example"));
    TFRehber* form = openBook();
    QVERIFY(form);
    QList<QUrl> opened;
    TFRehber::MailOpener() = [&](const QUrl& u) {
        opened << u;
        return true;
    };
    selectRows(form, {0, 1, 2});
    form->findChild<QAction*>(QStringLiteral("AEmailAt"))->trigger();
    QCOMPARE(opened.size(), 1);
    QCOMPARE(QString::fromLatin1(opened[0].toEncoded()),
             QStringLiteral("mailto:c@x.example;a@x.example;"));
    // Nobody with an address: the bare address.
    selectRows(form, {1});
    form->findChild<QAction*>(QStringLiteral("AEmailAt"))->trigger();
    QCOMPARE(QString::fromLatin1(opened.value(1).toEncoded()), QStringLiteral("mailto:"));
}

void TstPhoneBook::smsNumbersOfSelection()
{
    QFETCH(SqlEngine, engine);
    START_OR_SKIP(engine);
    addContact(QStringLiteral("A Kişi"), QStringLiteral("05320000001"), {});
    addContact(QStringLiteral("B Kişi"), QStringLiteral("   "), {});
    addContact(QStringLiteral("C Kişi"), QStringLiteral("05320000003"), {});
    addContact(QStringLiteral("D Kişi"), QStringLiteral("05320000004"), {});
    TFRehber* form = openBook();
    QVERIFY(form);
    selectRows(form, {0, 1, 2});
    QCOMPARE(form->selectedValues(QStringLiteral("CEPTEL")),
             (QStringList{QStringLiteral("05320000001"), QStringLiteral("05320000003")}));
    // The question counts the selected rows; refused, nothing is sent.
    m_ui->formAnswers.enqueue(false);
    form->findChild<QAction*>(QStringLiteral("ASmsGonder"))->trigger();
    QCOMPARE(said(*m_ui, true).value(0).left(47),
             QStringLiteral("3 Adet Seçili Kayıda SMS Gönderilecektir. Emin "));
    QCOMPARE(said(*m_ui, false).size(), 0);
    // Only contacts without a mobile number: said so, nothing opened.
    m_ui->clear();
    selectRows(form, {1});
    m_ui->formAnswers.enqueue(true);
    form->findChild<QAction*>(QStringLiteral("ASmsGonder"))->trigger();
    QVERIFY2(m_ui->texts(QStringLiteral("error")).value(0).contains(QStringLiteral("cep telefonu")),
             qPrintable(m_ui->beyondStatusBar().join('\n')));
}

void TstPhoneBook::addressPrints_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("question");
    QTest::addColumn<int>("perRow");
    QTest::addColumn<int>("pages");
    QTest::addColumn<bool>("landscape");
    // Seven contacts: three labels across, three rows on one sheet; one
    // envelope each.
    QTest::newRow("labels") << "AEtiketBas"
                            << "Listedeki Kayıtlara Etiket Basılacaktır ; Onaylar mısınız ?" << 3
                            << 1 << false;
    QTest::newRow("small envelopes")
        << "AKZarfBas"
        << "Listedeki Kayıtlara Küçük Zarf Basılacaktır ; Onaylar mısınız ?" << 1 << 7 << true;
    QTest::newRow("big envelopes")
        << "ABZarfBas"
        << "Listedeki Kayıtlara Büyük Zarf Basılacaktır ; Onaylar mısınız ?" << 1 << 7 << true;
}

// The shipped designs over the phone book list, to a PDF.
void TstPhoneBook::addressPrints()
{
    QFETCH(QString, action);
    QFETCH(QString, question);
    QFETCH(int, perRow);
    QFETCH(int, pages);
    QFETCH(bool, landscape);
    QVERIFY(start(SqlEngine::SQLite));
    QString error;
    QVERIFY2(ProgramFolder::install(&error), qPrintable(error));
    WriteSetting("ftp", "Raporlari Otomatik ftp sitesinden guncelle", "0");
    for (int i = 1; i <= 7; ++i)
        addContact(QStringLiteral("Kişi %1").arg(i), {}, {}, QStringLiteral("Sokak %1").arg(i));
    execOrFail(FSDM->DB, QStringLiteral("UPDATE REHBER SET YAZISMA='EV', EVADRES='Ev Yolu 5' "
                                        "WHERE ADISOYADI='Kişi 2'"));
    const ReportRunHooks saved = ReportHooks();
    PreparedReport prepared;
    const QString pdf = m_fx->programFolder() + QStringLiteral("/adres.pdf");
    QStringList designed;
    ReportHooks().prompt = [] { return int(TFRSor::Print); };
    ReportHooks().design = [&](const QString& path, const ReportBindings&) { designed << path; };
    Startup().reportFolderFR3 = QStringLiteral("FR3");
    ReportHooks().print = [&](const ReportDesign& d, const ReportBindings& b) {
        prepared = PrepareReport(d, ReportDataOf(b));
        WriteReportPdf(prepared, pdf);
    };
    auto restore = qScopeGuard([&] { ReportHooks() = saved; });
    Login().level = 7;
    TFRehber* form = openBook();
    QVERIFY(form);
    m_ui->formAnswers.enqueue(true);
    form->findChild<QAction*>(action)->trigger();
    QVERIFY2(m_ui->texts(QStringLiteral("error")).isEmpty(),
             qPrintable(m_ui->texts(QStringLiteral("error")).join('\n')));
    QCOMPARE(said(*m_ui, true).value(0), question);
    QVERIFY2(designed.isEmpty(), qPrintable(designed.join(QLatin1Char(' '))));
    QCOMPARE(prepared.pages.size(), pages);
    QCOMPARE(prepared.pages[0].width > prepared.pages[0].height, landscape);
    int labels = 0;
    for (const PreparedPage& p : prepared.pages)
        labels += int(p.findAll(QStringLiteral("Adres")).size());
    QCOMPARE(labels, 7);
    // Labels of the first row side by side at one height, left to right.
    const QList<const PreparedObject*> first = prepared.pages[0].findAll(QStringLiteral("Adres"));
    QSet<double> lefts;
    for (int i = 0; i < perRow && i < first.size(); ++i) {
        QCOMPARE(first[i]->rect.top(), first[0]->rect.top());
        lefts << first[i]->rect.left();
    }
    QCOMPARE(int(lefts.size()), perRow);
    if (perRow > 1)
        QVERIFY(first[perRow]->rect.top() > first[0]->rect.bottom() - 1);
    QVERIFY2(first[0]->text.startsWith(QStringLiteral("Kişi 1\n")), qPrintable(first[0]->text));
    QVERIFY2(first[0]->text.contains(QStringLiteral("Sokak 1")), qPrintable(first[0]->text));
    // The address for mail is the home one where the contact says so.
    const PreparedObject* second = perRow > 1 ? first[1] : prepared.pages[1].find("Adres");
    QVERIFY2(second->text.contains(QStringLiteral("Ev Yolu 5")), qPrintable(second->text));
    QFile out(pdf);
    QVERIFY(out.open(QIODevice::ReadOnly));
    QVERIFY(out.read(5) == "%PDF-");
}

// Ctrl+Shift+F11 on a standard form opens the phone book as a dialog.
void TstPhoneBook::shortcutFromStandardForm()
{
    QVERIFY(start(SqlEngine::SQLite));
    addContact(QStringLiteral("Ayşe Kara"), {}, {});
    OpenFormByName(QStringLiteral("FMisafir"), 0, false);
    auto* guests = qobject_cast<TFStdDev*>(FindOpenForm(QStringLiteral("FMisafir")));
    QVERIFY(guests);
    guests->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(guests));
    guests->listView()->setFocus();
    ModalAnswer<TFRehber> answer([](TFRehber* book, QStringList& failures) {
        ModalAnswer<TFRehber>::expect(failures, book->master()->recordCount() == 1,
                                      QStringLiteral("the contact is listed"));
        book->close();
    });
    QTest::keyClick(guests->listView(), Qt::Key_F11, Qt::ControlModifier | Qt::ShiftModifier);
    QTRY_VERIFY(answer.answered());
    QVERIFY2(answer.ok(), qPrintable(answer.failures()));
}

QTEST_MAIN(TstPhoneBook)
#include "tst_phonebook.moc"
