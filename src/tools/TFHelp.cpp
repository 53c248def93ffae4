/*
 * Keeps one shared, non-modal help window for the whole run. showFor creates it once, settles
 * unsaved edits of the previous form, then loads the new form's manual and notes from the Help
 * folder. Both texts are read and written through HelpRtf, and writes go through QSaveFile, which
 * replaces a file only on commit. The manual stays read-only until made writable from the context
 * menu. Closing by button or close box saves the notes, while Escape discards every edit;
 * m_closingWithoutSave tells closeEvent which closes to let through.
 */
#include "TFHelp.h"

#include "HelpRtf.h"
#include "Messages.h"
#include "ProgramFolder.h"

#include <QCloseEvent>
#include <QFile>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QSaveFile>
#include <QTabWidget>
#include <QTextCursor>
#include <QTextEdit>
#include <QVBoxLayout>

namespace {

// QPointer turns null if the window is ever destroyed, so showFor then builds a new one instead of
// using a dangling pointer.
QPointer<TFHelp> g_window;

const QString kSaveQuestion = QStringLiteral("Değişiklikler Kaydedilecektir; Emin misiniz ?");
const QString kNotesQuestion =
    QStringLiteral("Kullanıcı Notlarında Yaptığınız Değişiklikler Kaydedilecektir; Emin misiniz ?");

// Help files are small; a larger file is not a help text.
constexpr qint64 kLargestHelpFile = 16 * 1024 * 1024;

// A missing file or an empty path reads an empty buffer, which still replaces the editor's text.
// An oversized or unopenable file is reported and then handled the same way. Modified is reset
// afterwards so loading alone never counts as an edit.
void loadText(QTextEdit* edit, const QString& path)
{
    QByteArray bytes;
    QFile file(path);
    if (!path.isEmpty() && file.exists()) {
        if (file.size() > kLargestHelpFile || !file.open(QIODevice::ReadOnly))
            ShowError(QStringLiteral("Dosya okunamadı: %1").arg(path));
        else
            bytes = file.readAll();
    }
    HelpRtf::read(bytes, edit->document());
    edit->document()->setModified(false);
    edit->moveCursor(QTextCursor::Start);
}

} // namespace

TFHelp* TFHelp::instance()
{
    return g_window;
}

TFHelp* TFHelp::showFor(const QString& formName)
{
    // An existing window first asks about its current form's unsaved texts, since load()
    // overwrites both editors.
    if (!g_window)
        g_window = new TFHelp;
    else
        g_window->settle();
    g_window->load(formName);
    g_window->show();
    g_window->raise();
    g_window->activateWindow();
    return g_window;
}

QString TFHelp::fileNameOf(const QString& formName)
{
    QString out;
    // Keeps only letters, digits and underscores: F.Rehber-2 gives FRehber2, and a name with none
    // of them falls back to Form.
    for (const QChar c : formName)
        if (c.isLetterOrNumber() || c == QLatin1Char('_'))
            out.append(c);
    return out.isEmpty() ? QStringLiteral("Form") : out;
}

TFHelp::TFHelp(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FHelp"));
    setWindowTitle(QStringLiteral("Help"));
    // Closing only hides the window, so g_window stays valid and the next showFor reuses it with
    // its size and position.
    setAttribute(Qt::WA_DeleteOnClose, false);
    setModal(false);
    resize(560, 460);

    LblForm = new QLabel(this);
    LblForm->setObjectName(QStringLiteral("LblForm"));
    PageControl = new QTabWidget(this);
    PageControl->setObjectName(QStringLiteral("PageControl"));
    RichEditManual = new QTextEdit;
    RichEditManual->setObjectName(QStringLiteral("RichEditManual"));
    // Pasted rich text is inserted as plain text in both editors.
    RichEditManual->setAcceptRichText(false);
    RichEditNotes = new QTextEdit;
    RichEditNotes->setObjectName(QStringLiteral("RichEditNotes"));
    RichEditNotes->setAcceptRichText(false);
    PageControl->addTab(RichEditManual, QStringLiteral("Manual"));
    PageControl->addTab(RichEditNotes, QStringLiteral("User Notes"));

    PopupMenu = new QMenu(this);
    PopupMenu->setObjectName(QStringLiteral("PopupMenu"));
    connect(PopupMenu->addAction(QStringLiteral("Kaydet")), &QAction::triggered, this, [this] {
        if (AskConfirm(kSaveQuestion))
            saveAll();
    });
    connect(PopupMenu->addAction(QStringLiteral("Yazılabilir Yap")), &QAction::triggered, this,
            &TFHelp::makeWritable);
    // Both editors share one menu; each lambda captures its own editor so the popup appears at
    // that editor's click point.
    for (QTextEdit* edit : {RichEditManual, RichEditNotes}) {
        edit->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(edit, &QWidget::customContextMenuRequested, this,
                [this, edit](const QPoint& p) { PopupMenu->popup(edit->mapToGlobal(p)); });
    }

    BtnClose = new QPushButton(QStringLiteral("&Close"), this);
    BtnClose->setObjectName(QStringLiteral("BtnClose"));
    connect(BtnClose, &QPushButton::clicked, this, &TFHelp::closeClick);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(BtnClose);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(LblForm);
    layout->addWidget(PageControl, 1);
    layout->addLayout(buttons);
}

QString TFHelp::formName() const
{
    return LblForm->text();
}

QString TFHelp::helpPath() const
{
    const QString folder = ProgramFolder::folder(QStringLiteral("Help"));
    // Both paths are passed to containedPath with the Help folder as the first argument; the notes
    // file is the help file's name with Ek appended.
    return ProgramFolder::containedPath(folder, folder + fileNameOf(formName()));
}

QString TFHelp::notesPath() const
{
    const QString folder = ProgramFolder::folder(QStringLiteral("Help"));
    return ProgramFolder::containedPath(folder,
                                        folder + fileNameOf(formName()) + QStringLiteral("Ek"));
}

void TFHelp::load(const QString& name)
{
    LblForm->setText(name);
    loadText(RichEditManual, helpPath());
    // Read-only is set again on every load, so Yazılabilir Yap lasts only for the form shown.
    RichEditManual->setReadOnly(true);
    loadText(RichEditNotes, notesPath());
    PageControl->setCurrentIndex(0);
}

void TFHelp::makeWritable()
{
    RichEditManual->setReadOnly(false);
}

bool TFHelp::saveText(QTextEdit* edit, const QString& path)
{
    // An empty path fails before any file is opened, and the message then names the form. Modified
    // is cleared only after a successful commit, so a failed save still counts as unsaved.
    QSaveFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::WriteOnly) ||
        file.write(HelpRtf::write(*edit->document())) < 0 || !file.commit()) {
        ShowError(QStringLiteral("Dosya yazılamadı: %1").arg(path.isEmpty() ? formName() : path));
        return false;
    }
    edit->document()->setModified(false);
    return true;
}

bool TFHelp::saveAll()
{
    // Both files are tried even when the first fails; the result is true only when both were
    // written.
    const bool help = saveText(RichEditManual, helpPath());
    return saveText(RichEditNotes, notesPath()) && help;
}

void TFHelp::settle()
{
    // Both flags are read before any question, because saving clears them. A yes to the help
    // question saves both texts and skips the notes question. A no, or a change to the notes
    // alone, leads to the notes question only.
    const bool helpChanged = RichEditManual->document()->isModified();
    const bool notesChanged = RichEditNotes->document()->isModified();
    if (helpChanged && AskConfirm(kSaveQuestion)) {
        saveAll();
        return;
    }
    if (notesChanged && AskConfirm(kNotesQuestion))
        saveText(RichEditNotes, notesPath());
}

void TFHelp::closeClick()
{
    // Declining cancels the close and keeps the window open with its edits.
    if (RichEditNotes->document()->isModified() && !AskConfirm(kNotesQuestion))
        return;
    // Unchanged notes are written back too, which creates the file the
    // first time a form's help is closed.
    if (!saveText(RichEditNotes, notesPath()))
        return;
    // Set only around close() so that closeEvent passes this close through instead of sending it
    // back here.
    m_closingWithoutSave = true;
    close();
    m_closingWithoutSave = false;
}

void TFHelp::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        // Escape leaves without saving; the next open reloads the files.
        m_closingWithoutSave = true;
        // Clearing both flags means a later showFor's settle asks nothing about the discarded
        // edits.
        RichEditManual->document()->setModified(false);
        RichEditNotes->document()->setModified(false);
        close();
        m_closingWithoutSave = false;
        return;
    }
    QDialog::keyPressEvent(event);
}

void TFHelp::closeEvent(QCloseEvent* event)
{
    // Only changed notes are intercepted. With unchanged notes the close box closes without
    // writing, unlike &Close, which always writes the notes.
    if (!m_closingWithoutSave && RichEditNotes->document()->isModified()) {
        // The window's own close box acts like "&Close".
        event->ignore();
        closeClick();
        return;
    }
    QDialog::closeEvent(event);
}
