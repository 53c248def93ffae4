/*
 * Builds three modal dialogs on shared helpers and the global Startup() state. TFLCTuru and
 * TFPrnSetup both read and write Startup().listOutputType, whose value is a radio button id.
 * ChooseTextPrinter matches a name against the installed printers and falls back to TFDosCikti
 * only when nothing matches. TFPrnSetup fills its fields through ReadPrinterSetting with defaults;
 * its save() writes the "Printer" machine settings and makes the open viewers pick them up.
 */
#include "OutputDialogs.h"

#include "RawPrint.h"
#include "SettingsStore.h"
#include "StartupSequence.h"
#include "TFCikti.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPrinterInfo>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// The machine-settings section that save() writes to.
const QString kPrinter = QStringLiteral("Printer");

// Each button's id is its index in `items`, which is how a stored output kind maps to a button.
// The group is owned by the box and handed back through `group`.
QGroupBox* radioGroup(QWidget* parent, const QString& title, const QStringList& items,
                      QButtonGroup*& group)
{
    auto* box = new QGroupBox(title, parent);
    auto* layout = new QVBoxLayout(box);
    group = new QButtonGroup(box);
    for (int i = 0; i < items.size(); ++i) {
        auto* b = new QRadioButton(items[i], box);
        group->addButton(b, i);
        layout->addWidget(b);
    }
    return box;
}

// The stretch pushes both buttons to the right edge.
QHBoxLayout* buttonRow(QPushButton* a, QPushButton* b)
{
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(a);
    row->addWidget(b);
    return row;
}

// The box is editable so a value outside the list can be typed. The text is set after the items,
// so a stored value that is not in the list still shows.
QComboBox* editableCombo(QWidget* parent, const QString& name, const QStringList& items,
                         const QString& value)
{
    auto* c = new QComboBox(parent);
    c->setObjectName(name);
    c->setEditable(true);
    c->addItems(items);
    c->setCurrentText(value);
    return c;
}

QStringList numbers(std::initializer_list<int> values)
{
    QStringList out;
    for (int v : values)
        out << QString::number(v);
    return out;
}

} // namespace

TFLCTuru::TFLCTuru(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FLCTuru"));
    setWindowTitle(QStringLiteral("Çıktı Türünü Seçiniz"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(
        radioGroup(this, QStringLiteral("Çıktı Şekli"),
                   {QStringLiteral("&1-Ekran I"), QStringLiteral("&2-Ekran II"),
                    QStringLiteral("&3-Excel Çıktısı"), QStringLiteral("&4-Dosyaya Ekle"),
                    QStringLiteral("&5-Tasarımı Göster"), QStringLiteral("&6-Fast Report 3")},
                   RGCikti));
    const int kind = Startup().listOutputType;
    // A stored kind outside 0 to 5 matches no button and leaves nothing checked.
    if (QAbstractButton* b = RGCikti->button(kind))
        b->setChecked(true);
    BtnRaporla = new QPushButton(QStringLiteral("&Raporla"), this);
    BtnRaporla->setDefault(true);
    BtnKapat = new QPushButton(QStringLiteral("&Kapat"), this);
    layout->addLayout(buttonRow(BtnRaporla, BtnKapat));
    // With nothing checked the click does nothing and the dialog stays open. Otherwise the kind is
    // stored globally before accepting.
    connect(BtnRaporla, &QPushButton::clicked, this, [this] {
        if (RGCikti->checkedId() < 0)
            return;
        Startup().listOutputType = RGCikti->checkedId();
        accept();
    });
    connect(BtnKapat, &QPushButton::clicked, this, &QDialog::reject);
}

bool ChooseListOutputKind(QWidget* parent)
{
    TFLCTuru dialog(parent);
    return dialog.exec() == QDialog::Accepted;
}

TFDosCikti::TFDosCikti(const QStringList& printers, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FDosCikti"));
    setWindowTitle(QStringLiteral("Yazici Seçimi"));
    auto* layout = new QVBoxLayout(this);
    auto* label = new QLabel(QStringLiteral("Lütfen &Yaziciyi Seçiniz :"), this);
    CBPrinter = new QComboBox(this);
    CBPrinter->setObjectName(QStringLiteral("CBPrinter"));
    CBPrinter->addItems(printers);
    // Nothing is selected at first, so Yazdir closes the dialog only after a printer is picked;
    // with no printers it never accepts.
    CBPrinter->setCurrentIndex(-1);
    label->setBuddy(CBPrinter);
    layout->addWidget(label);
    layout->addWidget(CBPrinter);
    BtnYazdir = new QPushButton(QStringLiteral("Ya&zdir"), this);
    BtnYazdir->setDefault(true);
    BtnVazgec = new QPushButton(QStringLiteral("&Vazgeç"), this);
    layout->addLayout(buttonRow(BtnYazdir, BtnVazgec));
    connect(BtnYazdir, &QPushButton::clicked, this, [this] {
        if (CBPrinter->currentIndex() >= 0)
            accept();
    });
    connect(BtnVazgec, &QPushButton::clicked, this, &QDialog::reject);
}

int MatchPrinter(const QStringList& printers, const QString& name)
{
    if (name.isEmpty())
        return -1;
    const int exact = int(printers.indexOf(name));
    if (exact >= 0)
        return exact;
    // The search runs from the end and is case-sensitive. Example: with printers "HP", "HP Laser"
    // and "Ofis HP", the name "HP" gives 0 by exact match, and "H" gives 2.
    for (int i = int(printers.size()) - 1; i >= 0; --i)
        if (printers[i].contains(name))
            return i;
    return -1;
}

QStringList InstalledPrinters()
{
    return QPrinterInfo::availablePrinterNames();
}

QString ChooseTextPrinter(const QString& name)
{
    const QStringList printers = InstalledPrinters();
    const int match = MatchPrinter(printers, name);
    if (match >= 0)
        return printers[match];
    // The dialog opens only when no installed printer matches; on Yazdir its selected name is
    // returned.
    TFDosCikti dialog(printers);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.CBPrinter->currentText();
}

TFPrnSetup::TFPrnSetup(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FPrnSetup"));
    setWindowTitle(QStringLiteral("Ekran ve Yazici Ayarlari"));
    // The installed font families fill both font lists.
    const QStringList families = QFontDatabase::families();
    auto read = [](const QString& key, const QString& def) { return ReadPrinterSetting(key, def); };
    auto* layout = new QVBoxLayout(this);

    auto* screen = new QGroupBox(QStringLiteral("Ekran Ayarlari"), this);
    auto* sf = new QFormLayout(screen);
    EkranFontName =
        editableCombo(screen, QStringLiteral("EkranFontName"), families,
                      read(QStringLiteral("Ekran Çıktı Font Adı"), QStringLiteral("Courier New")));
    EkranFontSize = editableCombo(
        screen, QStringLiteral("EkranFontSize"), numbers({7, 8, 9, 10, 11, 12, 14, 16}),
        read(QStringLiteral("Ekran Çıktı Font Büyüklüğü"), QStringLiteral("9")));
    sf->addRow(QStringLiteral("Font"), EkranFontName);
    sf->addRow(QStringLiteral("Büyüklük"), EkranFontSize);
    layout->addWidget(screen);

    auto* win = new QGroupBox(QStringLiteral("Windows Yazici Çiktisi"), this);
    auto* wf = new QFormLayout(win);
    WinSatS = editableCombo(
        win, QStringLiteral("WinSatS"), numbers({45, 50, 55, 60, 65, 70, 75, 80, 85}),
        read(QStringLiteral("Windows Çıktısında Satır Sayısı"), QStringLiteral("75")));
    WinFontName = editableCombo(
        win, QStringLiteral("WinFontName"), families,
        read(QStringLiteral("Windows Çıktısındaki Font Adı"), QStringLiteral("Courier New")));
    WinFontSize = editableCombo(
        win, QStringLiteral("WinFontSize"), numbers({7, 8, 9, 10, 11, 12, 14, 16}),
        read(QStringLiteral("Windows Çıktısındaki Font Büyüklüğü"), QStringLiteral("8")));
    wf->addRow(QStringLiteral("Satır"), WinSatS);
    wf->addRow(QStringLiteral("Font"), WinFontName);
    wf->addRow(QStringLiteral("Büyüklük"), WinFontSize);
    layout->addWidget(win);

    auto* dos = new QGroupBox(QStringLiteral("Dos Yazici Çiktisi"), this);
    auto* df = new QFormLayout(dos);
    DosSatS = editableCombo(dos, QStringLiteral("DosSatS"), numbers({45, 47, 50, 52, 55, 57, 60}),
                            read(QStringLiteral("DOS Çıktı Satır Sayısı"), QStringLiteral("55")));
    DosDar = new QLineEdit(
        read(QStringLiteral("DOS Çıktı Dar Yazı Modu"), QStringLiteral("027015")), dos);
    DosDar->setObjectName(QStringLiteral("DosDar"));
    DosKoyu = new QLineEdit(
        read(QStringLiteral("DOS Çıktı Koyu Yazı Komutu"), QStringLiteral("027014")), dos);
    DosKoyu->setObjectName(QStringLiteral("DosKoyu"));
    df->addRow(QStringLiteral("Satır"), DosSatS);
    df->addRow(QStringLiteral("Dar"), DosDar);
    df->addRow(QStringLiteral("Koyu"), DosKoyu);
    layout->addWidget(dos);

    // This group offers ids 0 to 3 only. A stored kind of 4 or 5 set through TFLCTuru leaves no
    // button checked, and save() then keeps that kind.
    layout->addWidget(radioGroup(this, QStringLiteral("Standart Çikti Türü"),
                                 {QStringLiteral("Ekran I"), QStringLiteral("Ekran II"),
                                  QStringLiteral("Excel"), QStringLiteral("Dosya")},
                                 RGStdCikti));
    if (QAbstractButton* b = RGStdCikti->button(Startup().listOutputType))
        b->setChecked(true);

    BtnKaydet = new QPushButton(QStringLiteral("&Kaydet"), this);
    BtnKaydet->setDefault(true);
    BtnVazgec = new QPushButton(QStringLiteral("&Vazgeç"), this);
    layout->addLayout(buttonRow(BtnKaydet, BtnVazgec));
    connect(BtnKaydet, &QPushButton::clicked, this, [this] {
        save();
        accept();
    });
    connect(BtnVazgec, &QPushButton::clicked, this, &QDialog::reject);
}

void TFPrnSetup::save()
{
    // A blank combo text is skipped, so the stored value stays; other texts are written trimmed.
    auto write = [](const QString& key, const QString& value) {
        if (!value.trimmed().isEmpty())
            WriteMachineSetting(kPrinter, key, value.trimmed());
    };
    write(QStringLiteral("Ekran Çıktı Font Adı"), EkranFontName->currentText());
    write(QStringLiteral("Ekran Çıktı Font Büyüklüğü"), EkranFontSize->currentText());
    write(QStringLiteral("Windows Çıktısında Satır Sayısı"), WinSatS->currentText());
    write(QStringLiteral("Windows Çıktısındaki Font Adı"), WinFontName->currentText());
    write(QStringLiteral("Windows Çıktısındaki Font Büyüklüğü"), WinFontSize->currentText());
    write(QStringLiteral("DOS Çıktı Satır Sayısı"), DosSatS->currentText());
    // The two command fields are written as typed, empty included.
    WriteMachineSetting(kPrinter, QStringLiteral("DOS Çıktı Dar Yazı Modu"), DosDar->text());
    WriteMachineSetting(kPrinter, QStringLiteral("DOS Çıktı Koyu Yazı Komutu"), DosKoyu->text());
    // Without a checked button the stored kind is left as it was.
    if (RGStdCikti->checkedId() >= 0)
        Startup().listOutputType = RGStdCikti->checkedId();
    // The cache is emptied before the viewers re-apply, so they read the values just written.
    ClearSettingsCache();
    for (TFCikti* viewer : TFCikti::openViewers())
        viewer->applySettings();
}
