/*
 * Lets the user choose one of several print form designs listed in a .tnm INI file.
 * ChoosePrintForm finds the file from the form name, makes sure the "Yazdır" flag is present, and
 * reports whether it is on. When the "Raporlar" section has no entry or one entry, it returns a
 * name without asking the user; only with two or more entries does it show this dialog. The dialog
 * lists that section's keys, and preparing keeps the chosen key's value and closes with Prepare.
 * The "+" button opens the file in an editor once the system password is given.
 */
#include "TFRPFSec.h"

#include "IniFile.h"
#include "KjxError.h"
#include "Passwords.h"
#include "ProgramFolder.h"
#include "ReportCatalog.h"
#include "SmallRoutines.h"
#include "Translation.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// Section and key names in the .tnm file: captions are keys of "Raporlar", and each caption's
// value is a design name.
const QString kForms = QStringLiteral("Raporlar");
const QString kPrint = QStringLiteral("Yazdır");
const QString kBanded = QStringLiteral("FRF Dizaynı Kullan");
} // namespace

TFRPFSec::TFRPFSec(const QString& tnmPath, QWidget* parent) : TFormML(parent), m_path(tnmPath)
{
    setObjectName(QStringLiteral("FRPFSec"));
    setWindowTitle(QStringLiteral("Formu Seçiniz"));
    resize(360, 320);
    LBForms = new QListWidget(this);
    LBForms->setObjectName(QStringLiteral("LBForms"));
    BtnHazirla = new QPushButton(QStringLiteral("Seçili Olanı &Hazırla"), this);
    BtnVazgec = new QPushButton(QStringLiteral("&Vazgeç"), this);
    BtnEkle = new QPushButton(QStringLiteral("+"), this);
    BtnEkle->setToolTip(QStringLiteral("Yeni Rapor Ekle"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(LBForms, 1);
    auto* row = new QHBoxLayout;
    row->addWidget(BtnEkle);
    row->addStretch();
    row->addWidget(BtnHazirla);
    row->addWidget(BtnVazgec);
    layout->addLayout(row);
    connect(BtnHazirla, &QPushButton::clicked, this,
            [this] { guarded([this] { PrepareChosen(); }); });
    connect(LBForms, &QListWidget::itemDoubleClicked, this,
            [this] { guarded([this] { PrepareChosen(); }); });
    connect(BtnVazgec, &QPushButton::clicked, this, &QDialog::reject);
    connect(BtnEkle, &QPushButton::clicked, this, [this] { guarded([this] { AddForm(); }); });
    reload();
}

void TFRPFSec::reload()
{
    LBForms->clear();
    LBForms->addItems(IniFile(m_path).keys(kForms));
    // The first row is preselected so Hazırla works without a click. An empty file leaves no
    // current item, and PrepareChosen then throws.
    if (LBForms->count() > 0)
        LBForms->setCurrentRow(0);
}

void TFRPFSec::PrepareChosen()
{
    const QListWidgetItem* item = LBForms->currentItem();
    if (!item)
        throw KjxError(TranslateText(QStringLiteral("Lütfen Bir Rapor Seçiniz !")));
    // The value is trimmed before it becomes chosenDesign.
    m_chosen = IniFile(m_path).value(kForms, item->text()).trimmed();
    done(Prepare);
}

void TFRPFSec::AddForm()
{
    if (!AskSystemPassword())
        return;
    OpenInEditor(m_path);
}

QString PrintFormFile(const QString& formName)
{
    // Names are cut to eight characters: "FATURALAR" gives "FATURALA.tnm".
    const QString name = formName.left(8) + QStringLiteral(".tnm");
    CheckDesignFileName(name);
    return ProgramSubFolder(QStringLiteral("Tnm")) + name;
}

QString ChoosePrintForm(const QString& formName, bool* banded)
{
    const QString path = PrintFormFile(formName);
    IniFile ini(path);
    QString error;
    bool found = false;
    const QString flag = ini.value(kPrint, kBanded, QString(), &found);
    // A missing flag is written as "1", so the file then records the default that the flag is on.
    if (!found && !ini.setValue(kPrint, kBanded, QStringLiteral("1"), &error))
        throw KjxError(path + QStringLiteral(": ") + error);
    if (banded)
        *banded = !found || flag == QLatin1String("1");
    const QStringList captions = ini.keys(kForms);
    if (captions.isEmpty()) {
        // An empty section gets one entry, so a form "Fatura" adds "Fatura Formu=Fatura" and
        // returns "Fatura".
        if (!ini.setValue(kForms, formName + QStringLiteral(" Formu"), formName, &error))
            throw KjxError(path + QStringLiteral(": ") + error);
        return formName;
    }
    // With a single entry the form name itself is returned, without reading that entry's value.
    if (captions.size() == 1)
        return formName;
    TFRPFSec chooser(path);
    // Cancelling the dialog returns an empty name.
    if (chooser.exec() != TFRPFSec::Prepare)
        return {};
    return chooser.chosenDesign();
}
