/*
 * Implements the query dialog for a text report file. The condition page has kRows rows (field,
 * value, second value, And/Or) plus sort, group, page lines and an extra condition; the design
 * page shows the file's raw lines for editing. readReportFile loads the file into m_file on first
 * show and after each save or refresh, fills the field lists and presets the branch and stock
 * count rows. runReport turns the rows into SQL with BuildReportSql and passes it, with the chosen
 * output type, to RunReport; designLayout opens the band designer on the same rows.
 * RunReportDialog checks the list right and password, traces SQL to file while the dialog is open,
 * then resets the shared report state.
 */
#include "TFFilitre.h"

#include "FormOpeners.h"
#include "KjxError.h"
#include "LoginState.h"
#include "Logs.h"
#include "Messages.h"
#include "Passwords.h"
#include "ProcessState.h"
#include "ProgramFolder.h"
#include "QueryReportOutput.h"
#include "ReportLayout.h"
#include "ReportRunner.h"
#include "SettingsStore.h"
#include "SqlHelpers.h"
#include "SqlLiterals.h"
#include "StartupSequence.h"
#include "TDDSet.h"
#include "TFSDM.h"
#include "TFStdFtp.h"
#include "TFormML.h"
#include "TOrvanixDB.h"
#include "TextOutput.h"
#include "TextTemplate.h"
#include "Translation.h"
#include "UiServices.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QTabWidget>
#include <QTextEdit>
#include <QVBoxLayout>

namespace {

// This settings key holds the page line count. It is read into ESS on first show and written back
// after every run.
const QString kLinesKey = QStringLiteral("Windows Çıktısında Satır Sayısı");

QString secondEditName(int n)
{
    // The first two second-value edits keep their historical spelling.
    return (n < 2 ? QStringLiteral("Edeger%1s") : QStringLiteral("EDeger%1s")).arg(n);
}

SqlEngine engineNow()
{
    // Without a connection, the SQL is built for SQLite.
    return FSDM && FSDM->DB ? FSDM->DB->engine() : SqlEngine::SQLite;
}

QString branchOfConnection()
{
    // This is empty when there is no database, which turns off the branch binding and makes the
    // stock count preset use "0".
    return FSDM && FSDM->DB ? FSDM->DB->eSUBEID().trimmed() : QString();
}

} // namespace

QString UserReportMenuPath()
{
    // The login name is preferred, and the user code is used when the name is empty.
    QString user = Login().userName.isEmpty() ? Login().userCode : Login().userName;
    if (ReadSetting(QStringLiteral("Menu"),
                    QStringLiteral("Kullanıcı Tanımlı Raporlar Network User Name Gore"),
                    QStringLiteral("0")) == QLatin1String("1"))
        user = qEnvironmentVariable("USER", user);
    // The name becomes a file name: nothing in it may lead elsewhere.
    for (const QChar c : {QLatin1Char('/'), QLatin1Char('\\'), QLatin1Char(':')})
        user.remove(c);
    // Separators are removed first and then "..", so "a/../b" becomes "a..b" and then "ab". A name
    // left blank falls back to "Kullanici".
    user.replace(QStringLiteral(".."), QString());
    if (user.trimmed().isEmpty())
        user = QStringLiteral("Kullanici");
    return ProgramFolder::folder(QStringLiteral("MNU")) + user + QStringLiteral(".MNU");
}

TFFilitre::TFFilitre(const QString& reportName, QWidget* parent)
    : QDialog(parent), m_name(reportName)
{
    setObjectName(QStringLiteral("FFilitre"));
    setWindowTitle(QStringLiteral("Sorgu"));
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    auto* layout = new QVBoxLayout(this);
    PanelTop = new QLabel(QStringLiteral("Alinacak Rapor Adi"), this);
    PanelTop->setObjectName(QStringLiteral("PanelTop"));
    PanelTop->setAlignment(Qt::AlignCenter);
    QFont big = PanelTop->font();
    big.setBold(true);
    big.setPointSize(big.pointSize() + 3);
    PanelTop->setFont(big);
    layout->addWidget(PanelTop);

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    auto* page0 = new QWidget;
    page0->setObjectName(QStringLiteral("TabSheet1"));
    auto* page1 = new QWidget;
    page1->setObjectName(QStringLiteral("TabSheet2"));
    PageControl1->addTab(page0, QStringLiteral("&Sorgu"));
    PageControl1->addTab(page1, QStringLiteral("&Tasarım"));
    buildConditionPage(page0);
    buildDesignPage(page1);
    layout->addWidget(PageControl1, 1);

    auto* buttons = new QHBoxLayout;
    auto button = [&](const char* name, const QString& text) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QString::fromLatin1(name));
        // With auto-default off, pressing Enter inside an edit does not trigger one of these
        // buttons.
        b->setAutoDefault(false);
        buttons->addWidget(b);
        return b;
    };
    BtnRaporla = button("BtnRaporla", QStringLiteral("&Raporla"));
    BtnMenuyeEkle = button("BtnMenuyeEkle", QStringLiteral("&Menüye Ekle"));
    BtnDizayn = button("BtnDizayn", QStringLiteral("&Dizayn"));
    BtnYetkiler = button("BtnYetkiler", QStringLiteral("Yetkiler"));
    BtnGuncelle = button("BtnGuncelle", QStringLiteral("Güncelle"));
    BtnUpload = button("BtnUpload", QStringLiteral("&Upload"));
    buttons->addStretch();
    BtnKapat = button("BtnKapat", QStringLiteral("&Kapat"));
    layout->addLayout(buttons);

    // Raporla both runs and saves: actionClicked decides by the current page.
    connect(BtnRaporla, &QPushButton::clicked, this, &TFFilitre::actionClicked);
    connect(BtnKapat, &QPushButton::clicked, this, &QDialog::reject);
    connect(BtnMenuyeEkle, &QPushButton::clicked, this, &TFFilitre::addToMenu);
    connect(BtnDizayn, &QPushButton::clicked, this, &TFFilitre::designLayout);
    connect(BtnYetkiler, &QPushButton::clicked, this, &TFFilitre::openRights);
    connect(BtnGuncelle, &QPushButton::clicked, this, &TFFilitre::refreshFromServer);
    connect(BtnUpload, &QPushButton::clicked, this, &TFFilitre::upload);
    connect(PageControl1, &QTabWidget::currentChanged, this, &TFFilitre::pageChanged);
}

TFFilitre::~TFFilitre() = default;

void TFFilitre::buildConditionPage(QWidget* page)
{
    auto* grid = new QGridLayout(page);
    int r = 0;
    grid->addWidget(new QLabel(QStringLiteral("Alan"), page), r, 0);
    grid->addWidget(new QLabel(QStringLiteral("Değer"), page), r, 1);
    grid->addWidget(new QLabel(QStringLiteral("İkinci Değer"), page), r, 3);
    ++r;
    // Each condition row uses two grid rows: the widgets sit on r and the two name labels sit
    // under the values on r + 1, so r advances by 2.
    for (int n = 0; n < kRows; ++n, r += 2) {
        TableCB[n] = new QComboBox(page);
        TableCB[n]->setObjectName(QStringLiteral("TableCB%1").arg(n));
        EDeger[n] = new QLineEdit(page);
        EDeger[n]->setObjectName(QStringLiteral("EDeger%1").arg(n));
        BtnCopy[n] = new QPushButton(QStringLiteral(">"), page);
        BtnCopy[n]->setObjectName(QStringLiteral("BtnCopy%1").arg(n));
        BtnCopy[n]->setAutoDefault(false);
        BtnCopy[n]->setFixedWidth(28);
        EDegerS[n] = new QLineEdit(page);
        EDegerS[n]->setObjectName(secondEditName(n));
        auto* connector = new QWidget(page);
        connector->setObjectName(QStringLiteral("RGBaglac%1").arg(n));
        auto* cl = new QHBoxLayout(connector);
        cl->setContentsMargins(0, 0, 0, 0);
        RGBaglac[n] = new QButtonGroup(connector);
        for (int b = 0; b < 2; ++b) {
            auto* radio =
                new QRadioButton(b == 0 ? QStringLiteral("Ve") : QStringLiteral("Veya"), connector);
            radio->setObjectName(QStringLiteral("RGBaglac%1_%2").arg(n).arg(b));
            // Id 0 is "Ve" and id 1 is "Veya". request reads id 1 as an Or link.
            RGBaglac[n]->addButton(radio, b);
            cl->addWidget(radio);
        }
        RGBaglac[n]->button(0)->setChecked(true);
        EDegerAdi[n] = new QLabel(page);
        // The label names follow the edit names, for example "EDeger0adi" and "Edeger0sadi".
        EDegerAdi[n]->setObjectName(EDeger[n]->objectName() + QStringLiteral("adi"));
        EDegerSAdi[n] = new QLabel(page);
        EDegerSAdi[n]->setObjectName(EDegerS[n]->objectName() + QStringLiteral("adi"));
        for (QLabel* l : {EDegerAdi[n], EDegerSAdi[n]}) {
            QFont f = l->font();
            f.setPointSize(f.pointSize() - 1);
            l->setFont(f);
            l->setStyleSheet(QStringLiteral("color: #1f4e99"));
        }
        grid->addWidget(TableCB[n], r, 0);
        grid->addWidget(EDeger[n], r, 1);
        grid->addWidget(BtnCopy[n], r, 2);
        grid->addWidget(EDegerS[n], r, 3);
        grid->addWidget(connector, r, 4);
        grid->addWidget(EDegerAdi[n], r + 1, 1);
        grid->addWidget(EDegerSAdi[n], r + 1, 3);
        // The filter sends arrow keys in these edits to valueKey, which steps dates and values.
        EDeger[n]->installEventFilter(this);
        EDegerS[n]->installEventFilter(this);
        connect(BtnCopy[n], &QPushButton::clicked, this, [this, n] {
            EDegerS[n]->setText(EDeger[n]->text());
            EDegerS[n]->setFocus();
        });
    }

    auto* other = new QGridLayout;
    OrderByEdit = new QComboBox(page);
    OrderByEdit->setObjectName(QStringLiteral("OrderByEdit"));
    GruplaE = new QComboBox(page);
    GruplaE->setObjectName(QStringLiteral("GruplaE"));
    ESS = new QLineEdit(page);
    ESS->setObjectName(QStringLiteral("ESS"));
    ESS->setMaximumWidth(60);
    EkWhere = new QLineEdit(page);
    EkWhere->setObjectName(QStringLiteral("EkWhere"));
    other->addWidget(new QLabel(QStringLiteral("Sıralama"), page), 0, 0);
    other->addWidget(OrderByEdit, 0, 1);
    other->addWidget(new QLabel(QStringLiteral("Grupla"), page), 0, 2);
    other->addWidget(GruplaE, 0, 3);
    other->addWidget(new QLabel(QStringLiteral("Sayfa Satır"), page), 0, 4);
    other->addWidget(ESS, 0, 5);
    other->addWidget(new QLabel(QStringLiteral("Ek Koşul"), page), 1, 0);
    other->addWidget(EkWhere, 1, 1, 1, 5);
    auto* hint = new QLabel(QStringLiteral("Örnek : AND KODU LIKE 'AHMET*' AND YASI>21"), page);
    hint->setObjectName(QStringLiteral("LblEkWhere"));
    other->addWidget(hint, 2, 1, 1, 5);
    grid->addLayout(other, r, 0, 1, 5);
    ++r;

    auto* box = new QGroupBox(QStringLiteral("Çıktı Şekli"), page);
    box->setObjectName(QStringLiteral("RGCiktiTuru"));
    auto* bl = new QGridLayout(box);
    RGCiktiTuru = new QButtonGroup(box);
    const char* const types[] = {"&1 Ekran I",      "&2 Ekran II",    "&3 Excele Gönder",
                                 "&4 Dosyaya Ekle", "&5 Grafik Çiz",  "&6 XML Oluştur",
                                 "&7 Fast Report",  "&8 Fast Report3"};
    // Button ids 0 to 7 follow the list order and are compared with m_file.outputType and
    // ReportToBanded3. The buttons are laid out four per row.
    for (int t = 0; t < 8; ++t) {
        auto* radio = new QRadioButton(QString::fromUtf8(types[t]), box);
        radio->setObjectName(QStringLiteral("RGCiktiTuru_%1").arg(t));
        RGCiktiTuru->addButton(radio, t);
        bl->addWidget(radio, t / 4, t % 4);
    }
    RGCiktiTuru->button(0)->setChecked(true);
    connect(RGCiktiTuru, &QButtonGroup::idClicked, this, &TFFilitre::outputTypeChanged);
    grid->addWidget(box, r, 0, 1, 5);
}

void TFFilitre::buildDesignPage(QWidget* page)
{
    auto* l = new QVBoxLayout(page);
    LblDosya = new QLabel(page);
    LblDosya->setObjectName(QStringLiteral("LblDosya"));
    RichEdit1 = new QTextEdit(page);
    RichEdit1->setObjectName(QStringLiteral("RichEdit1"));
    RichEdit1->setAcceptRichText(false);
    RichEdit1->setFont(QFont(QStringLiteral("Monospace")));
    CBWordWrap = new QCheckBox(QStringLiteral("Satır Kaydır"), page);
    CBWordWrap->setObjectName(QStringLiteral("CBWordWrap"));
    CBWordWrap->setChecked(true);
    // The wrap check box stays hidden until pageChanged shows the design page.
    CBWordWrap->setVisible(false);
    connect(CBWordWrap, &QCheckBox::toggled, this, [this](bool on) {
        RichEdit1->setLineWrapMode(on ? QTextEdit::WidgetWidth : QTextEdit::NoWrap);
    });
    l->addWidget(LblDosya);
    l->addWidget(RichEdit1, 1);
    l->addWidget(CBWordWrap);
}

void TFFilitre::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Setup runs only on the first show, so later shows keep the user's entries.
    if (m_shownOnce)
        return;
    m_shownOnce = true;
    setWindowState(windowState() & ~Qt::WindowMaximized);
    ESS->setText(ReadSetting(QStringLiteral("Printer"), kLinesKey, QStringLiteral("75")));
    readReportFile();
    for (QComboBox* cb : TableCB)
        if (cb->isEnabled()) {
            cb->setFocus();
            break;
        }
    // Translation runs last, after the titles and field lists are filled.
    TranslateForm(this, Login().languageCode);
}

void TFFilitre::closeEvent(QCloseEvent* event)
{
    // Closing resets the shared report state that runs may have left behind.
    SharedReport() = SharedReportState();
    QDialog::closeEvent(event);
}

void TFFilitre::readReportFile()
{
    m_file = ReadReportFile(m_name);
    // On load, the designer button depends only on the file's output type. outputTypeChanged adds
    // a login level check when the user picks a type.
    BtnDizayn->setVisible(m_file.outputType == ReportToBanded3);
    PanelTop->setText(m_file.title.isEmpty() ? QStringLiteral("Alinacak Rapor Adi") : m_file.title);
    QStringList fields = m_file.fields;
    // A condition is bound to the branch only when the statement mentions SUBEID and the
    // connection has a branch. SUBEID is then added to the condition fields only; sort and group
    // keep m_file.fields.
    const bool branchBound = m_file.statement.toUpper().contains(QLatin1String("SUBEID")) &&
                             !branchOfConnection().isEmpty();
    if (branchBound && !fields.contains(QStringLiteral("SUBEID"), Qt::CaseInsensitive))
        fields << QStringLiteral("SUBEID");
    for (int n = 0; n < kRows; ++n) {
        const QString keep = TableCB[n]->currentText();
        TableCB[n]->clear();
        TableCB[n]->addItem(QString());
        TableCB[n]->addItems(fields);
        // The previous choice survives a reload when its field still exists. Otherwise findText
        // gives -1, and qMax turns that into index 0, the blank entry.
        TableCB[n]->setCurrentIndex(qMax(0, TableCB[n]->findText(keep)));
    }
    for (QComboBox* cb : {OrderByEdit, GruplaE}) {
        const QString keep = cb->currentText();
        cb->clear();
        cb->addItem(QString());
        cb->addItems(m_file.fields);
        cb->setCurrentIndex(qMax(0, cb->findText(keep)));
    }
    if (branchBound)
        bindBranchRow();
    presetStockCount();
    LblDosya->setText(m_file.path);
    RichEdit1->setPlainText(m_file.rawLines.join(QLatin1Char('\n')));
    PageControl1->setCurrentIndex(0);
    // An output type with no matching button leaves the current radio checked.
    if (QAbstractButton* b = RGCiktiTuru->button(m_file.outputType))
        b->setChecked(true);
}

void TFFilitre::bindBranchRow()
{
    // The first row already on SUBEID is chosen, or else the first row with a blank field. With
    // neither, nothing is bound. The chosen row gets the branch in both values and is disabled,
    // and request reports it as fixed.
    int row = -1;
    for (int n = 0; n < kRows && row < 0; ++n)
        if (TableCB[n]->currentText().compare(QLatin1String("SUBEID"), Qt::CaseInsensitive) == 0)
            row = n;
    for (int n = 0; n < kRows && row < 0; ++n)
        if (TableCB[n]->currentText().isEmpty())
            row = n;
    if (row < 0)
        return;
    const QString branch = branchOfConnection();
    TableCB[row]->setCurrentIndex(TableCB[row]->findText(QStringLiteral("SUBEID")));
    EDeger[row]->setText(branch);
    EDegerS[row]->setText(branch);
    for (QWidget* w : {static_cast<QWidget*>(TableCB[row]), static_cast<QWidget*>(EDeger[row]),
                       static_cast<QWidget*>(EDegerS[row])})
        w->setEnabled(false);
}

void TFFilitre::presetStockCount()
{
    // The preset needs a statement using QQMB_SAYIM2, a TARIH field in row 1's list, and a numeric
    // branch ("0" when there is none).
    if (!m_file.statement.toUpper().contains(QLatin1String("QQMB_SAYIM2")) ||
        TableCB[1]->findText(QStringLiteral("TARIH")) < 0)
        return;
    const QString branch =
        branchOfConnection().isEmpty() ? QStringLiteral("0") : branchOfConnection();
    bool isNumber = false;
    branch.toInt(&isNumber);
    if (!isNumber)
        return;
    const QString latest = SqlLookup(
        QStringLiteral("SELECT MAX(TARIH) AS MAXTAR FROM SAYIM2 WHERE SUBEID=0") + branch);
    // The lookup result is parsed as ISO date-time text. An empty or non-ISO result gives an
    // invalid date and leaves the row untouched.
    const QDate date = QDateTime::fromString(latest, Qt::ISODate).date();
    if (!date.isValid())
        return;
    // Row 1 (the second row) gets TARIH with the latest date, in dd.MM.yyyy form, in both values.
    TableCB[1]->setCurrentIndex(TableCB[1]->findText(QStringLiteral("TARIH")));
    EDeger[1]->setText(date.toString(QStringLiteral("dd.MM.yyyy")));
    EDegerS[1]->setText(EDeger[1]->text());
}

ReportRequest TFFilitre::request() const
{
    ReportRequest r;
    for (int n = 0; n < kRows; ++n)
        r.rows << ReportCondition{TableCB[n]->currentText(), EDeger[n]->text(), EDegerS[n]->text(),
                                  RGBaglac[n]->checkedId() == 1, !TableCB[n]->isEnabled()};
    r.extraWhere = EkWhere->text();
    r.orderBy = OrderByEdit->currentText();
    r.groupBy = GruplaE->currentText();
    return r;
}

void TFFilitre::runReport()
{
    const ReportRequest req = request();
    const ReportSql sql = BuildReportSql(m_file, req, engineNow());
    // The grouping marker moves in the layout copy the output reads, and
    // goes back where the file has it when no group is chosen.
    const QString group = req.groupBy.trimmed();
    // The layout copy is written before RunReport so the output reads this run's grouping.
    SaveLayoutCopy(m_file.fileName(),
                   group.isEmpty() ? m_file.layout : GroupedLayout(m_file.layout, group));
    const int type = RGCiktiTuru->checkedId();
    // The guard puts the saved page line count back into ESS after RunReport, even if it throws,
    // so a count typed for one run does not carry over.
    auto restore = qScopeGuard([this] {
        ESS->setText(ReadSetting(QStringLiteral("Printer"), kLinesKey, QStringLiteral("75")));
    });
    RunReport(m_file, sql, type, ESS->text().trimmed(), this);
}

void TFFilitre::actionClicked()
{
    // Index 1 is the design page, where the same button saves the edited file.
    if (PageControl1->currentIndex() == 1)
        saveFile();
    else
        runReport();
}

void TFFilitre::saveFile()
{
    if (!AskConfirm(TranslateText(
            QStringLiteral("Rapor Tasarımında Değişiklikleri kaydetmek İstiyor musunuz"))))
        return;
    CBWordWrap->setChecked(false);
    SaveTextLines(RichEdit1->toPlainText().split(QLatin1Char('\n')), m_file.path);
    ShowInfoMessage(TranslateText(QStringLiteral("Yaptığınız Değişiklikler Kaydedildi.")));
    // Reloading makes the saved text drive the titles, fields and output type at once.
    readReportFile();
}

void TFFilitre::addToMenu()
{
    if (!AskConfirm(TranslateText(
            QStringLiteral("Seçtiğiniz Rapor Raporlar Menüsüne Eklenecek ; Emin misiniz ?"))))
        return;
    const QString path = UserReportMenuPath();
    QStringList lines;
    QFile in(path);
    // A missing or unreadable menu file starts an empty list, so the first entry creates the file.
    if (in.open(QIODevice::ReadOnly))
        lines = DecodeTextLines(in.readAll());
    in.close();
    // Trailing blank lines are dropped so the new entry follows the last real line.
    while (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    // "=" separates the title from the file: a title keeps none.
    QString title = m_file.title.isEmpty() ? m_file.fileName() : m_file.title;
    // For example, the title "A=B" is stored as "A-B".
    title.replace(QLatin1Char('='), QLatin1Char('-'));
    lines << title + QLatin1Char('=') + m_file.fileName();
    SaveTextLines(lines, path);
    ShowInfoMessage(TranslateText(QStringLiteral("Seçtiğiniz Rapor Raporlar Menüsüne Eklendi.")));
}

void TFFilitre::upload()
{
    QString code;
    if (!UiServices::instance().inputQuery(
            QStringLiteral("Orvanix"), TranslateText(QStringLiteral("ftp upload şifresi")), code))
        return;
    // A cancelled prompt returns silently, but a refused code shows a warning.
    if (!UploadCodeAccepted(code)) {
        ShowWarning(TranslateText(QStringLiteral("Bu İşlemi Yapmak İçin Yetkiniz Yok !")));
        return;
    }
    // The upload list is comma-separated with backslash paths: the report file, plus its .FR3
    // design only when that design exists locally. For example, "ABC.RPR" pairs with "ABC.FR3".
    const QString folder = Startup().reportFolderRPR + QLatin1Char('\\');
    QString list = folder + m_file.fileName();
    const QString fr3 = QFileInfo(m_file.fileName()).completeBaseName() + QStringLiteral(".FR3");
    if (QFileInfo::exists(ProgramFolder::folder(Startup().reportFolderFR3) + fr3))
        list += QLatin1Char(',') + Startup().reportFolderFR3 + QLatin1Char('\\') + fr3;
    UploadFiles(list, QString());
}

void TFFilitre::refreshFromServer()
{
    if (!AskConfirm(TranslateText(
            QStringLiteral("Dosya Orvanix Bilişim sitesinden güncellenecek. Emin misiniz?"))))
        return;
    const QString fr3 = QFileInfo(m_file.fileName()).completeBaseName() + QStringLiteral(".FR3");
    // The refresh asks for both files whether or not they exist locally, then reloads the dialog
    // from the result.
    DownloadFiles(Startup().reportFolderRPR + QLatin1Char('\\') + m_file.fileName() +
                      QLatin1Char(',') + Startup().reportFolderFR3 + QLatin1Char('\\') + fr3,
                  QString());
    readReportFile();
}

void TFFilitre::openRights()
{
    // Rights editing needs the system password first. A missing editor form class then raises
    // KjxError.
    if (!AskSystemPassword())
        return;
    const QString editor = QStringLiteral("TFYetkiTDev");
    if (!IsFormClassRegistered(editor))
        throw KjxError(
            TranslateText(QStringLiteral("Form yetki tanımlama ekranı bu sürümde yok; yetkiler "
                                         "kullanıcı ve grup tanımlarından verilir.")));
    // The caption is set before the form opens, and the form is filtered to this report's rights.
    Login().rightsFormCaption = m_file.fileName();
    OpenForm(editor, nullptr, OpenList, true, TFormML::RightsFilter(m_file.fileName()));
}

void TFFilitre::designLayout()
{
    const QString fr3 = QFileInfo(m_file.fileName()).completeBaseName() + QStringLiteral(".FR3");
    // The list right is checked against the design name, so a missing right stops the method
    // before any file is created.
    CheckReportListRight(fr3);
    const QString path = ReportDesignPath(fr3);
    // A missing design is created from the built-in layout, which binds rows to frDB.
    if (!QFileInfo::exists(path)) {
        SaveDesign(BuiltInListLayout(), path);
        ShowInfoMessage(TranslateText(QStringLiteral(
            "Dizayn Dosyası Yaratıldı ; Rapor İçin FSDM.q tablosunu kullanınız...")));
    }
    const ReportSql sql = BuildReportSql(m_file, request(), engineNow());
    // The rows live in a local dataset bound as frDB. The default designer returns only when it
    // closes, so the rows stay valid while it runs.
    TDDSet rows;
    OpenReportRows(rows, sql.sql);
    ReportBindings bindings;
    bindings.insert(QStringLiteral("frDB"), &rows);
    ReportHooks().design(path, bindings);
}

void TFFilitre::outputTypeChanged(int type)
{
    // When the user picks a type, the designer button also requires a login level above 5.
    BtnDizayn->setVisible(type == ReportToBanded3 && Login().level > 5);
}

void TFFilitre::pageChanged(int index)
{
    // Page index 1 is the design page: the title shows the file name, Raporla becomes the save
    // button, and the window is maximized.
    const bool design = index == 1;
    setWindowTitle(design ? m_file.fileName() : QStringLiteral("Sorgu"));
    BtnRaporla->setText(design ? QStringLiteral("Kayde&t") : QStringLiteral("&Raporla"));
    CBWordWrap->setVisible(design);
    if (design)
        showMaximized();
    else
        showNormal();
}

bool TFFilitre::valueKey(int row, bool second, int key)
{
    QLineEdit* edit = second ? EDegerS[row] : EDeger[row];
    QLabel* label = second ? EDegerSAdi[row] : EDegerAdi[row];
    const QString field = TableCB[row]->currentText();
    if (field.isEmpty())
        return false;
    // In date fields, Up moves one day earlier and Down one day later; invalid text starts from
    // today. Left and Right pass through and keep the day-name label, while other keys clear it
    // and pass through.
    if (m_file.dateFields.contains(field.toUpper())) {
        if (key == Qt::Key_Left || key == Qt::Key_Right)
            return false;
        if (key != Qt::Key_Up && key != Qt::Key_Down) {
            label->clear();
            return false;
        }
        QDate date = ParseDateText(edit->text());
        if (!date.isValid())
            date = QDate::currentDate();
        else
            date = date.addDays(key == Qt::Key_Up ? -1 : 1);
        edit->setText(date.toString(QStringLiteral("dd.MM.yyyy")));
        label->setText(edit->text() + QLatin1Char(' ') + TurkishDayName(date));
        return true;
    }
    if (key != Qt::Key_Up && key != Qt::Key_Down) {
        label->clear();
        return false;
    }
    ValueStep step;
    // For other fields, StepReportValue supplies the next or previous value and its name. Up and
    // Down are consumed even when no step is found, leaving the edit unchanged.
    if (StepReportValue(m_file, field, edit->text(), key == Qt::Key_Up, &step)) {
        edit->setText(step.value);
        label->setText(step.name);
    }
    return true;
}

bool TFFilitre::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        for (int n = 0; n < kRows; ++n) {
            if (watched != EDeger[n] && watched != EDegerS[n])
                continue;
            try {
                // valueKey returns true when it consumed the key. Unhandled keys go to
                // QDialog::eventFilter. A KjxError from a lookup is shown and the key is consumed.
                return valueKey(n, watched == EDegerS[n], key) ||
                       QDialog::eventFilter(watched, event);
            } catch (const KjxError& e) {
                UiServices::instance().exceptionBox(e.text());
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

void RunReportDialog(const QString& name)
{
    // The list right is checked before the password. The missing-file message names the RPR folder
    // even when the server path was used.
    CheckReportListRight(name);
    if (!AskOperationPassword(QStringLiteral("Raporlama Şifresi")))
        return;
    const bool server = FSDM && FSDM->DB && FSDM->DB->isServer();
    const QString path = ReportFilePath(name, server);
    if (!QFileInfo::exists(path))
        throw KjxError(ProgramFolder::folder(Startup().reportFolderRPR) + name +
                       QStringLiteral(" ") + TranslateText(QStringLiteral("Dosyası Bulunamadı")));
    const bool traced = Logging().sqlTraceToFile;
    // SQL tracing to file is forced on for the dialog's life. The guard restores the earlier
    // value, even when opening the dialog throws.
    Logging().sqlTraceToFile = true;
    auto restore = qScopeGuard([traced] { Logging().sqlTraceToFile = traced; });
    TFFilitre dialog(name);
    dialog.exec();
    // The shared state is reset again after exec, in case closeEvent did not run.
    SharedReport() = SharedReportState();
}
