/*
 * Implements a text output viewer that shows lines in a plain text editor. Keys F1 to F9 and the
 * toolbar dispatch to save, font, open, Windows printing, raw text printing, mail, settings and
 * close. Each instance adds itself to a file-wide list when built and removes itself when
 * destroyed, so openViewers returns every live viewer. applySettings reads the screen font and the
 * two printing edits from printer settings, and chooseFont writes the font back. A KjxError raised
 * by a key action or the toolbar double click is shown in an exception box and does not propagate.
 */
#include "TFCikti.h"

#include "KjxError.h"
#include "LinePrint.h"
#include "Messages.h"
#include "OutputDialogs.h"
#include "ProgramFolder.h"
#include "RawPrint.h"
#include "SettingsStore.h"
#include "StartupSequence.h"
#include "TextOutput.h"
#include "TextTemplate.h"
#include "Translation.h"
#include "UiServices.h"

#include <QAction>
#include <QDesktopServices>
#include <QFile>
#include <QFileDialog>
#include <QFontDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QToolBar>
#include <QUrl>
#include <QUrlQuery>
#include <QVBoxLayout>

namespace {

QList<TFCikti*>& viewers()
{
    // This is a function-local static, so the list exists before the first viewer is built. It
    // holds raw pointers, and the destructor removes each one.
    static QList<TFCikti*> list;
    return list;
}

} // namespace

PrinterSetup& ViewerPrinterSetup()
{
    // The default set-up shows the platform print dialog on the given printer and returns true
    // only when the dialog is accepted. It is returned by reference so callers can replace it.
    static PrinterSetup setup = [](QPrinter& printer) {
        QPrintDialog dialog(&printer);
        return dialog.exec() == QDialog::Accepted;
    };
    return setup;
}

TFCikti::TFCikti(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FCikti"));
    setWindowTitle(QStringLiteral("Rapor Çiktisi"));
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    auto* layout = new QVBoxLayout(this);
    ToolBar = new QToolBar(this);
    ToolBar->setObjectName(QStringLiteral("ToolBar"));
    // This filter lets eventFilter catch a double click on the toolbar and show the page estimate.
    ToolBar->installEventFilter(this);
    const QList<QPair<QString, int>> buttons = {
        {QStringLiteral("F1 : Kaydet"), Qt::Key_F1},  {QStringLiteral("F2 : Büyüt"), Qt::Key_F2},
        {QStringLiteral("F3 : Aç"), Qt::Key_F3},      {QStringLiteral("F4 : Grafik"), Qt::Key_F4},
        {QStringLiteral("F5 : Text"), Qt::Key_F5},    {QStringLiteral("F7 EMail..."), -1},
        {QStringLiteral("F8 : Ayarlar"), Qt::Key_F8}, {QStringLiteral("F9 : Kapat"), Qt::Key_F9}};
    // Each action is named from the first two characters of its text: "F1 : Kaydet" gives "BtnF1"
    // and "F7 EMail..." gives "BtnF7". The toolbar entry with key -1 mails with the text included,
    // while the F7 key goes through runKey and mails without it.
    for (const auto& [text, key] : buttons) {
        QAction* a = ToolBar->addAction(text);
        a->setObjectName(QStringLiteral("Btn") + text.left(2).trimmed());
        if (key < 0)
            connect(a, &QAction::triggered, this, [this] { mail(true); });
        else
            connect(a, &QAction::triggered, this, [this, key = key] { runKey(key); });
    }
    layout->addWidget(ToolBar);

    auto* print = new QGroupBox(QStringLiteral("Windowsta Yazdirirken"), this);
    auto* pl = new QHBoxLayout(print);
    ESS = new QLineEdit(print);
    ESS->setObjectName(QStringLiteral("ESS"));
    EFB = new QLineEdit(print);
    EFB->setObjectName(QStringLiteral("EFB"));
    pl->addWidget(new QLabel(QStringLiteral("Satir"), print));
    pl->addWidget(ESS);
    pl->addWidget(new QLabel(QStringLiteral("Font"), print));
    pl->addWidget(EFB);
    pl->addStretch();
    layout->addWidget(print);

    M = new QPlainTextEdit(this);
    M->setObjectName(QStringLiteral("M"));
    M->setLineWrapMode(QPlainTextEdit::NoWrap);
    M->setToolTip(QStringLiteral("Sag tus menüsü ile fontu degistirebilirsiniz."));
    M->setReadOnly(Startup().screenOutputReadOnly);
    M->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(M, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        QMenu menu;
        menu.addAction(QStringLiteral("Fontu Degistir"), this, [this] { chooseFont(); });
        menu.exec(M->mapToGlobal(at));
    });
    layout->addWidget(M, 1);
    resize(900, 650);
    // applySettings needs M, ESS and EFB, so it runs after all three exist. Only then does the
    // viewer join the open list.
    applySettings();
    viewers().append(this);
}

TFCikti::~TFCikti()
{
    viewers().removeAll(this);
}

QList<TFCikti*> TFCikti::openViewers()
{
    return viewers();
}

void TFCikti::setLines(const QStringList& lines)
{
    M->setPlainText(lines.join(QLatin1Char('\n')));
}

QStringList TFCikti::lines() const
{
    // This is the inverse of setLines: joining with '\n' and then splitting gives the lines back.
    // An empty editor yields one empty string.
    return M->toPlainText().split(QLatin1Char('\n'));
}

void TFCikti::applySettings()
{
    QFont font(
        ReadPrinterSetting(QStringLiteral("Ekran Çıktı Font Adı"), QStringLiteral("Courier")));
    font.setStyleHint(QFont::TypeWriter);
    bool ok = false;
    const int size =
        ReadPrinterSetting(QStringLiteral("Ekran Çıktı Font Büyüklüğü"), QStringLiteral("9"))
            .toInt(&ok);
    // A size that is not a number, or is not positive, falls back to 9 points. For example, "0"
    // and "abc" both give 9.
    font.setPointSize(ok && size > 0 ? size : 9);
    M->setFont(font);
    ESS->setText(ReadPrinterSetting(QStringLiteral("Windows Çıktısında Satır Sayısı"),
                                    QStringLiteral("75")));
    EFB->setText(ReadPrinterSetting(QStringLiteral("Windows Çıktısındaki Font Büyüklüğü"),
                                    QStringLiteral("9")));
}

void TFCikti::keyPressEvent(QKeyEvent* event)
{
    // F1 to F9 without Alt are handled here, including F6, which has no toolbar button. Keys
    // pressed with Alt go on to QDialog.
    if (!(event->modifiers() & Qt::AltModifier) && event->key() >= Qt::Key_F1 &&
        event->key() <= Qt::Key_F9) {
        runKey(event->key());
        return;
    }
    QDialog::keyPressEvent(event);
}

bool TFCikti::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ToolBar && event->type() == QEvent::MouseButtonDblClick) {
        try {
            ShowInfoMessage(pageEstimate());
        } catch (const KjxError& e) {
            UiServices::instance().exceptionBox(e.text());
        }
        // Returning true consumes the double click after the message, so the toolbar does not
        // process it further.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

QString TFCikti::pageEstimate() const
{
    // The estimate combines the editor's block count (its line count) with the DOS lines-per-page
    // setting, which defaults to "55".
    return PageEstimateText(
        M->blockCount(),
        ReadPrinterSetting(QStringLiteral("DOS Çıktı Satır Sayısı"), QStringLiteral("55")));
}

void TFCikti::runKey(int key)
{
    try {
        switch (key) {
        case Qt::Key_F1:
            saveToFile();
            break;
        case Qt::Key_F2:
            chooseFont();
            break;
        case Qt::Key_F3:
            openFile();
            break;
        case Qt::Key_F4:
            printOnOfficePrinter();
            break;
        case Qt::Key_F5:
            printOnTextPrinter();
            break;
        case Qt::Key_F6:
            // F6 only shows a hint; it produces no output.
            ShowInfoMessage(TranslateText(
                QStringLiteral("Filitreleme Ekranindayken Cikti Turu Olarak Excel Seciniz")));
            break;
        case Qt::Key_F7:
            mail(false);
            break;
        case Qt::Key_F8: {
            // This settings dialog runs modally on the stack and is destroyed when runKey leaves
            // this case.
            TFPrnSetup setup(this);
            setup.exec();
            break;
        }
        case Qt::Key_F9:
            close();
            break;
        default:
            break;
        }
    } catch (const KjxError& e) {
        UiServices::instance().exceptionBox(e.text());
    }
}

void TFCikti::saveToFile()
{
    // The file chooser comes from OutputHooks. An empty name means the user cancelled, and nothing
    // is asked or written.
    const QString file = OutputHooks().chooseFile(ProgramFolder::folder(QStringLiteral("Text")));
    if (file.isEmpty())
        return;
    if (!AskConfirm(file + QLatin1Char(' ') + TranslateText(QStringLiteral("Kaydedilsin mi ?"))))
        return;
    SaveTextLines(lines(), file);
}

void TFCikti::chooseFont()
{
    bool ok = false;
    const QFont font = QFontDialog::getFont(&ok, M->font(), this);
    if (!ok)
        return;
    M->setFont(font);
    WriteMachineSetting(QStringLiteral("Printer"), QStringLiteral("Ekran Çıktı Font Adı"),
                        font.family());
    WriteMachineSetting(QStringLiteral("Printer"), QStringLiteral("Ekran Çıktı Font Büyüklüğü"),
                        QString::number(font.pointSize()));
}

void TFCikti::openFile()
{
    const QString file =
        QFileDialog::getOpenFileName(this, QString(), ProgramFolder::folder(QStringLiteral("Text")),
                                     QStringLiteral("Text (*.txt)"));
    if (file.isEmpty())
        return;
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        throw KjxError(QStringLiteral("%1 okunamadı: %2").arg(file, f.errorString()));
    setLines(DecodeTextLines(f.readAll()));
}

bool TFCikti::printOnOfficePrinter()
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(QStringLiteral("Ekrandan Yazıcıya"));
    // When the set-up is cancelled, the method returns false before any edit or setting is read.
    if (!ViewerPrinterSetup()(printer))
        return false;
    // The line count and font size come from the edits as they stand now, so values typed after
    // opening apply to this print only.
    LinePrintSettings settings = LinePrintSettings::read(ESS->text(), EFB->text());
    const QStringList shown = lines();
    const int width = ReportWidth(shown);
    bool ok = false;
    const int limit =
        ReadPrinterSetting(QStringLiteral("Windows Çıktısında Yatay Baskıya Geçiş Sınırı"),
                           QStringLiteral("105"))
            .toInt(&ok);
    // A setting that is not a number gives the default limit of 105 columns.
    const int widthLimit = ok ? limit : 105;
    settings.landscape = printer.pageLayout().orientation() == QPageLayout::Landscape;
    // The orientation chosen in the dialog is the starting point, and the user is asked only when
    // it fits badly. For example, a 130-column report on portrait with limit 105 asks about
    // landscape. An 80-column report on landscape with font size 8 asks about portrait. At font
    // size 10 or more, landscape is kept without asking.
    if (!settings.landscape && width > widthLimit) {
        if (AskConfirm(QString::number(width) + QStringLiteral(" : ") +
                       TranslateText(
                           QStringLiteral("Rapor genişliği çok fazla, yatay baskı yapılsın mı ?"))))
            settings.landscape = true;
    } else if (settings.landscape && width < widthLimit && settings.fontSize < 10) {
        if (AskConfirm(QString::number(width) + QStringLiteral(" : ") +
                       TranslateText(QStringLiteral(
                           "Rapor genişliği dikey baskı için uygun , dikey baskı yapılsın mı ? "))))
            settings.landscape = false;
    }
    printer.setPageOrientation(settings.landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    // With this setting at "1", the editor's own document is printed directly. The line layout and
    // the ESS and EFB values are skipped, and only the orientation applies.
    if (ReadPrinterSetting(QStringLiteral("Rich Editten Direk Yazdır"), QStringLiteral("0")) ==
        QLatin1String("1")) {
        M->print(&printer);
        return true;
    }
    PrintPages(printer, LayOutPrintedPages(shown, settings), settings);
    return true;
}

void TFCikti::printOnTextPrinter()
{
    // An empty printer name means no printer was chosen. The raw output carries the two last page
    // headers.
    const QString printer = OutputHooks().choosePrinter(QString());
    if (printer.isEmpty())
        return;
    OutputHooks().printRaw(lines(), LastPageHeader1(), LastPageHeader2(), printer);
}

void TFCikti::mail(bool withText)
{
    // Without text, a bare mailto: URL opens the mail client. With text, the window title becomes
    // the subject and the whole shown text becomes the body, both as query items of the URL.
    QUrl url(QStringLiteral("mailto:"));
    if (withText) {
        QUrlQuery query;
        query.addQueryItem(QStringLiteral("subject"), windowTitle());
        query.addQueryItem(QStringLiteral("body"), M->toPlainText());
        url.setQuery(query);
    }
    QDesktopServices::openUrl(url);
}
