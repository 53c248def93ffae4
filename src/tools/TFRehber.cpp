/*
 * Phone book form on the REHBER table, built on the standard device form. It has a three-tab
 * record page of data-bound editors and choice lists for group and sex, loaded on first show. Menu
 * commands act on the selected rows: chosenRows and selectedValues turn the grid selection, or the
 * current record when nothing is selected, into the field values used by SMS, e-mail and printing.
 * Adding account cards closes the dataset, runs the import and reopens it whatever the outcome.
 * Every menu command runs through guardedRun.
 */
#include "TFRehber.h"

#include "DBControls.h"
#include "FormOpeners.h"
#include "KjxError.h"
#include "Messages.h"
#include "PhoneBookImport.h"
#include "ReportRunner.h"
#include "SmallRoutines.h"
#include "SmsDialog.h"
#include "TDDSet.h"
#include "TDataSource.h"
#include "TField.h"
#include "Translation.h"

#include <QAction>
#include <QDesktopServices>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// One data-bound text editor: the REHBER field it edits and its caption, a UTF-8 literal.
struct Editor
{
    const char* field;
    const char* label;
};

// Rows are added in array order, so the order here is the order on screen.
const Editor kSummary[] = {
    {"ADISOYADI", "Adı Soyadı"}, {"FIRMA", "Firma"},         {"GOREVI", "Görevi"},
    {"DTARIHI", "D. Tarihi"},    {"DYERI", "D.Yeri"},        {"BABAADI", "Baba Adı"},
    {"CEPTEL", "Cep Tel"},       {"EMAIL", "E Mail"},        {"WEB", "Web"},
    {"OzelKod1", "Özel Kod 1"},  {"OzelKod2", "Özel Kod 2"},
};
const Editor kWork[] = {
    {"ISADRES", "Adres"},      {"ISADRES2", "Adres 2"}, {"ISADRES3", "Adres 3"},
    {"ISPKODU", "Posta Kodu"}, {"ISTEL", "Tel"},        {"ISTEL2", "Tel 2"},
    {"ISTEL3", "Tel 3"},       {"ISFAXNO", "Fax"},      {"VD", "Vergi Dairesi"},
    {"VDNO", "Vergi No"},
};
const Editor kHome[] = {
    {"EVADRES", "Adres"},      {"EVADRES2", "Adres 2"}, {"EVADRES3", "Adres 3"},
    {"EVPKODU", "Posta Kodu"}, {"EVTEL", "Tel"},        {"EVFAX", "Fax"},
    {"ARACTEL", "Araç Tel"},
};

// Option files for the two lists; the group file can also be opened for editing from the ...
// button.
const QString kGroupFile = QStringLiteral("TelGrup.txt");
const QString kSexFile = QStringLiteral("Cins.txt");

QString label(const char* text)
{
    // Adds the colon every row label carries: Firma becomes Firma :.
    return QString::fromUtf8(text) + QStringLiteral(" :");
}

// A list's items replaced without the replacement reaching the row: the
// combo box writes into its field whenever its text changes.
void setItems(QComboBox* box, const QStringList& items)
{
    // Signals are blocked while the list is replaced, and the earlier text is put back afterwards,
    // so the current record's value shows unchanged.
    const QSignalBlocker quiet(box);
    const QString text = box->currentText();
    box->clear();
    box->addItems(items);
    box->setEditText(text);
}

// A mail field may hold several addresses.
QStringList splitAddresses(const QStringList& fields)
{
    QStringList out;
    for (const QString& f : fields)
        for (const QString& a : f.split(QRegularExpression(QStringLiteral("[;,]"))))
            if (!a.trimmed().isEmpty())
                out << a.trimmed();
    return out;
}

} // namespace

QStringList DefaultGroupList()
{
    // Passed to LoadOptionList as the group list's defaults, together with kGroupFile.
    return {QStringLiteral("VIP"),        QStringLiteral("TOP VIP"),  QStringLiteral("BASIN"),
            QStringLiteral("PROTOKOL"),   QStringLiteral("YURTDISI"), QStringLiteral("YONETICI"),
            QStringLiteral("BLACK"),      QStringLiteral("SAHIBI"),   QStringLiteral("ÖĞRENCİ"),
            QStringLiteral("ÖĞRETMEN"),   QStringLiteral("İŞADAMI"),  QStringLiteral("MÜHENDİS"),
            QStringLiteral("AKADEMISYEN")};
}

QStringList DefaultSexList()
{
    return {QStringLiteral("Bay"), QStringLiteral("Bayan")};
}

TFRehber::TFRehber(QWidget* parent) : TFStdDev(parent)
{
    setObjectName(QStringLiteral("FRehber"));
    setWindowTitle(QStringLiteral("Rehber"));
    resize(980, 680);
    // The grid's dataset reads REHBER sorted by ADISOYADI.
    tDBG->setETableName(QStringLiteral("REHBER"));
    tDBG->setEOrder(QStringLiteral("ADISOYADI"));
    // Runs on every construction; it widens only a column found narrower and never narrows one.
    WidenPhoneBookColumns();
    // The book does not open itself again over itself.
    delete findChild<QAction*>(QStringLiteral("ATelefonRehberi"));
    buildRecordPage();
    buildMenu();
}

void TFRehber::buildRecordPage()
{
    auto* top = new QWidget(Panel3);
    top->setObjectName(QStringLiteral("PRehber"));
    auto* tl = new QVBoxLayout(top);
    tl->setContentsMargins(0, 0, 0, 0);
    m_pages = new QTabWidget(top);
    m_pages->setObjectName(QStringLiteral("PCRehber"));
    tl->addWidget(m_pages);

    // Each editor is named E plus its field, for example EADISOYADI, and bound to dsDBG like every
    // editor on the page.
    auto edit = [this](QWidget* parent, const char* field) {
        auto* e = new TDBEdit(parent);
        e->setObjectName(QStringLiteral("E") + QLatin1String(field));
        e->setDataSource(dsDBG);
        e->setDataField(QLatin1String(field));
        return e;
    };
    auto combo = [this](QWidget* parent, const QString& name, const char* field) {
        auto* c = new TDBComboBox(parent);
        c->setObjectName(name);
        c->setDataSource(dsDBG);
        c->setDataField(QLatin1String(field));
        return c;
    };
    // Generic over the three Editor arrays, whose sizes differ; each entry becomes one labelled
    // row.
    auto fill = [&](QFormLayout* layout, QWidget* parent, const auto& editors) {
        for (const Editor& e : editors)
            layout->addRow(label(e.label), edit(parent, e.field));
    };

    // Özet Bilgi.
    auto* summary = new QWidget;
    summary->setObjectName(QStringLiteral("TSOzet"));
    auto* sl = new QFormLayout(summary);
    fill(sl, summary, kSummary);
    auto* groupRow = new QHBoxLayout;
    m_group = combo(summary, QStringLiteral("cbGrubu"), "GRUBU");
    groupRow->addWidget(m_group, 1);
    auto* editList = new QPushButton(QStringLiteral("..."), summary);
    editList->setObjectName(QStringLiteral("btnTelGrup"));
    editList->setToolTip(QStringLiteral("Grup listesini düzenle"));
    // The group list is reloaded after OpenInEditor returns, so edits saved to the file appear in
    // the combo box.
    connect(editList, &QPushButton::clicked, this, [this] {
        guardedRun([this] {
            OpenInEditor(OptFolder() + kGroupFile);
            reloadGroupList();
        });
    });
    groupRow->addWidget(editList);
    sl->addRow(label("Grubu"), groupRow);
    m_sex = combo(summary, QStringLiteral("cbCins"), "CINSIYETI");
    sl->addRow(label("Cins."), m_sex);
    TDBComboBox* mail = combo(summary, QStringLiteral("cbYazisma"), "YAZISMA");
    // The correspondence choices are fixed here, not loaded from a file.
    mail->addItems({QStringLiteral("EV"), QStringLiteral("IS"), QStringLiteral("EMAIL")});
    sl->addRow(label("Yazış Adr."), mail);
    m_pages->addTab(summary, QStringLiteral("Özet Bilgi"));

    // Adresler.
    auto* addresses = new QWidget;
    addresses->setObjectName(QStringLiteral("TSAdresler"));
    auto* al = new QHBoxLayout(addresses);
    auto* work = new QGroupBox(QStringLiteral("İş Adresi"), addresses);
    work->setObjectName(QStringLiteral("GBIsAdresi"));
    auto* wl = new QFormLayout(work);
    fill(wl, work, kWork);
    al->addWidget(work);
    auto* home = new QGroupBox(QStringLiteral("Ev Adresi"), addresses);
    home->setObjectName(QStringLiteral("GBEvAdresi"));
    auto* hl = new QFormLayout(home);
    fill(hl, home, kHome);
    al->addWidget(home);
    m_pages->addTab(addresses, QStringLiteral("Adresler"));

    // Notlar.
    auto* notes = new QWidget;
    notes->setObjectName(QStringLiteral("TSNotlar"));
    auto* nl = new QHBoxLayout(notes);
    // NOT is captioned Notlar and NOTLAR Görüşmeler; each gets a group box named GB plus the field
    // and a memo named M plus the field.
    for (const auto& [title, field] :
         {std::pair{"Notlar", "NOT"}, std::pair{"Görüşmeler", "NOTLAR"}}) {
        auto* box = new QGroupBox(QString::fromUtf8(title), notes);
        box->setObjectName(QStringLiteral("GB") + QLatin1String(field));
        auto* bl = new QVBoxLayout(box);
        auto* memo = new TDBMemo(box);
        memo->setObjectName(QStringLiteral("M") + QLatin1String(field));
        memo->setDataSource(dsDBG);
        memo->setDataField(QLatin1String(field));
        bl->addWidget(memo);
        nl->addWidget(box);
    }
    m_pages->addTab(notes, QStringLiteral("Notlar"));
}

void TFRehber::buildMenu()
{
    // A null menu puts the action on StdMenu. The window shortcut context lets F2 to F4 work from
    // any widget in this window, and each handler is wrapped in guardedRun.
    auto item = [this](QMenu* menu, const QString& name, const QString& caption,
                       const QKeySequence& key, std::function<void()> handler) {
        auto* a = new QAction(caption, this);
        a->setObjectName(name);
        a->setShortcut(key);
        a->setShortcutContext(Qt::WindowShortcut);
        connect(a, &QAction::triggered, this, [handler] { guardedRun(handler); });
        if (menu)
            menu->addAction(a);
        else
            StdMenu->addAction(a);
        return a;
    };
    item(nullptr, QStringLiteral("ASmsGonder"), QStringLiteral("F2 SMS Gönder"), Qt::Key_F2,
         [this] { SendSms(); });
    item(nullptr, QStringLiteral("ACariEkle"), QStringLiteral("F3 Cari Kartları Ekle"), Qt::Key_F3,
         [this] { AddAccountCards(); });
    item(nullptr, QStringLiteral("AEmailAt"), QStringLiteral("F4 EMail At"), Qt::Key_F4,
         [this] { SendEmail(); });
    auto* print = StdMenu->addMenu(QStringLiteral("&1 Adres Yazdır"));
    print->setObjectName(QStringLiteral("mnuAdresYazdir"));
    item(print, QStringLiteral("AEtiketBas"), QStringLiteral("Etiket Bas"), {},
         [this] { PrintAddresses(QStringLiteral("Etiket")); });
    item(print, QStringLiteral("AKZarfBas"), QStringLiteral("Küçük Zarf Bas"), {},
         [this] { PrintAddresses(QStringLiteral("KZarf")); });
    item(print, QStringLiteral("ABZarfBas"), QStringLiteral("Büyük Zarf Bas"), {},
         [this] { PrintAddresses(QStringLiteral("BZarf")); });
}

void TFRehber::showEvent(QShowEvent* event)
{
    // The lists load once, on the first show; later group file edits arrive through
    // reloadGroupList.
    if (!m_listsLoaded) {
        m_listsLoaded = true;
        loadChoiceLists();
    }
    TFStdDev::showEvent(event);
}

void TFRehber::loadChoiceLists()
{
    setItems(m_group, LoadOptionList(m_group->objectName(), DefaultGroupList(), kGroupFile));
    setItems(m_sex, LoadOptionList(m_sex->objectName(), DefaultSexList(), kSexFile));
}

void TFRehber::reloadGroupList()
{
    setItems(m_group, LoadOptionList(m_group->objectName(), DefaultGroupList(), kGroupFile));
}

// Selected grid rows in ascending order. With no selection the current record's row, recNo() - 1,
// is used, and an inactive or empty dataset gives none.
QList<int> TFRehber::chosenRows() const
{
    QList<int> rows;
    for (const QModelIndex& i : DBG->selectionModel()->selectedRows())
        rows << i.row();
    std::sort(rows.begin(), rows.end());
    if (rows.isEmpty() && tDBG->active() && !tDBG->isEmpty())
        rows << tDBG->recNo() - 1;
    return rows;
}

QStringList TFRehber::selectedValues(const QString& field) const
{
    QStringList values;
    const TField* f = tDBG->active() ? tDBG->findField(field) : nullptr;
    if (!f)
        return values;
    // Values are trimmed and blanks dropped, so the list can be shorter than the rows: three rows
    // with one empty CEPTEL give two numbers.
    for (int row : chosenRows()) {
        const QString v = tDBG->rowValue(row, f->index()).toString().trimmed();
        if (!v.isEmpty())
            values << v;
    }
    return values;
}

void TFRehber::SendSms()
{
    const QList<int> rows = chosenRows();
    if (rows.isEmpty())
        throw KjxError(QStringLiteral("Seçili kayıt yok"));
    // The count in the question is the number of rows, which includes rows whose CEPTEL turns out
    // empty.
    if (!AskConfirm(QString::number(rows.size()) +
                    TranslateText(QStringLiteral(
                        " Adet Seçili Kayıda SMS Gönderilecektir. Emin misiniz ? "))))
        return;
    const QStringList numbers = selectedValues(QStringLiteral("CEPTEL"));
    if (numbers.isEmpty())
        throw KjxError(QStringLiteral("Seçili kayıtların cep telefonu numarası yok"));
    ShowSmsDialog(this, numbers);
}

void TFRehber::AddAccountCards()
{
    if (!AskConfirm(QStringLiteral("Rehberde Olmayan Cari Kartlar Eklenecektir; Emin misiniz ?")))
        return;
    // The dataset is closed before the import writes to REHBER and is reopened by ListeyiYenile on
    // success and on failure alike. The error is then rethrown.
    tDBG->close();
    AccountCardImport result;
    try {
        result = ImportAccountCards();
    } catch (const KjxError&) {
        ListeyiYenile();
        throw;
    }
    ListeyiYenile();
    QString text = QStringLiteral("%1 cari kart rehbere eklendi.").arg(result.added);
    if (!result.tooWide.isEmpty()) {
        // At most 20 too-wide cards are listed: with 25, the first 20 show, followed by a line of
        // dots.
        constexpr int kShown = 20;
        text += QStringLiteral("\n\nDeğerleri rehberin alanlarına sığmayan %1 kart eklenmedi:\n")
                    .arg(result.tooWide.size()) +
                result.tooWide.mid(0, kShown).join(QLatin1Char('\n'));
        if (result.tooWide.size() > kShown)
            text += QStringLiteral("\n...");
    }
    ShowInfoMessage(text);
}

QUrl TFRehber::MailtoUrl(const QStringList& addresses)
{
    QByteArray encoded = "mailto:";
    for (const QString& a : splitAddresses(addresses))
        encoded += QUrl::toPercentEncoding(a, "@") + ';';
    return QUrl::fromEncoded(encoded, QUrl::StrictMode);
}

std::function<bool(const QUrl&)>& TFRehber::MailOpener()
{
    // A static opener returned by reference, so callers can assign another function. By default it
    // hands the URL to QDesktopServices, and its result decides whether SendEmail throws.
    static std::function<bool(const QUrl&)> opener = [](const QUrl& url) {
        return QDesktopServices::openUrl(url);
    };
    return opener;
}

void TFRehber::SendEmail()
{
    // Before reversing, addresses follow chosenRows order, so afterwards the highest selected row
    // comes first.
    QStringList addresses = selectedValues(QStringLiteral("EMAIL"));
    // The last selected first, as the message has always listed them.
    std::reverse(addresses.begin(), addresses.end());
    if (!MailOpener()(MailtoUrl(addresses)))
        throw KjxError(QStringLiteral("E-posta programı açılamadı"));
}

void TFRehber::PrintAddresses(const QString& reportName)
{
    // Any name other than Etiket or KZarf is described as Büyük Zarf in the question.
    const QString what = reportName == QLatin1String("Etiket")  ? QStringLiteral("Etiket")
                         : reportName == QLatin1String("KZarf") ? QStringLiteral("Küçük Zarf")
                                                                : QStringLiteral("Büyük Zarf");
    if (!AskConfirm(QStringLiteral("Listedeki Kayıtlara ") + what +
                    QStringLiteral(" Basılacaktır ; Onaylar mısınız ?")))
        return;
    // Reopens a closed dataset so the report has rows. The report file is the name plus .FR3, for
    // example KZarf.FR3.
    if (!tDBG->active())
        ListeyiYenile();
    RunFR3Report(reportName + QStringLiteral(".FR3"), tDBG);
}

void RegisterPhoneBookForms()
{
    // Registers a factory under the class name; each call of it creates a new form.
    RegisterFormClass(QStringLiteral("TFRehber"), [] { return new TFRehber; });
}
