#include "WidgetUiServices.h"

#include "Logs.h"
#include "Messages.h"
#include "TFConfirmMsgForm.h"
#include "TextLanguage.h"

#include <QAbstractButton>
#include <QApplication>
#include <QInputDialog>
#include <QLabel>
#include <QMainWindow>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QStatusBar>
#include <QToolTip>
#include <algorithm>

namespace {
QWidget* mainWindow()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<QMainWindow*>(w))
            return w;
    return nullptr;
}

// A box belongs over the window the operator works in: a modal form (the
// box would otherwise open behind it, out of reach), else the main window.
QWidget* boxParent()
{
    if (QWidget* modal = QApplication::activeModalWidget())
        return modal;
    return mainWindow();
}

// A standard box whose buttons speak the language of its text.
QMessageBox::StandardButton showBox(QMessageBox::Icon icon, const QString& text,
                                    QMessageBox::StandardButtons buttons)
{
    QMessageBox box(icon, QApplication::applicationDisplayName(), text, buttons, boxParent());
    if (TextIsTurkish(text)) {
        const struct
        {
            QMessageBox::StandardButton which;
            const char* caption;
        } turkish[] = {{QMessageBox::Ok, "Tamam"},
                       {QMessageBox::Yes, "&Evet"},
                       {QMessageBox::No, "&Hayır"},
                       {QMessageBox::Cancel, "İptal"}};
        for (const auto& b : turkish)
            if (QAbstractButton* button = box.button(b.which))
                button->setText(QString::fromUtf8(b.caption));
    }
    return QMessageBox::StandardButton(box.exec());
}
} // namespace

bool WidgetUiServices::messageForm(const QString& text, bool withNo)
{
    // One message form at a time: a new message replaces the open one.
    if (m_form) {
        m_form->reject();
        m_form->deleteLater();
    }
    auto* form = new TFConfirmMsgForm(text, withNo, boxParent());
    form->setAttribute(Qt::WA_DeleteOnClose);
    // The translator's entry: double-clicking the text asks for its
    // translation on the spot.
    form->onTextDoubleClick = [](TFConfirmMsgForm& f) {
        const QString text = RetranslateMessageFormText();
        if (!text.isEmpty())
            f.LblMsg->setText(text);
    };
    m_form = form;
    return form->exec() == QDialog::Accepted;
}

void WidgetUiServices::messageBox(BoxKind kind, const QString& text)
{
    const QMessageBox::Icon icon = kind == BoxKind::Warning ? QMessageBox::Warning
                                   : kind == BoxKind::Error ? QMessageBox::Critical
                                                            : QMessageBox::Information;
    showBox(icon, text, QMessageBox::Ok);
}

UiServices::Answer WidgetUiServices::askYesNoCancel(const QString& text)
{
    const auto b = showBox(QMessageBox::Question, text,
                           QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    return b == QMessageBox::Yes ? Answer::Yes : b == QMessageBox::No ? Answer::No : Answer::Cancel;
}

void WidgetUiServices::statusText(const QString& text, int panel)
{
    Q_UNUSED(panel);
    auto* w = qobject_cast<QMainWindow*>(mainWindow());
    if (!w)
        return;
    // Only a window that has a status bar named "SB" shows these texts.
    if (auto* sb = w->findChild<QStatusBar*>(QStringLiteral("SB")))
        sb->showMessage(text);
}

void WidgetUiServices::hintBalloon(int x, int y, const QString& title, const QString& text,
                                   const QString&, int seconds, int)
{
    QWidget* w = mainWindow();
    if (!w)
        return;
    if (x == -1)
        x = w->width() - 220;
    if (y == -1)
        y = w->height() - 100;
    QToolTip::showText(
        w->mapToGlobal(QPoint(x, y)),
        QStringLiteral("<b>%1</b><br>%2").arg(title.toHtmlEscaped(), text.toHtmlEscaped()), w,
        QRect(), seconds * 1000);
}

void WidgetUiServices::trayBalloon(const QString& title, const QString& text, int seconds)
{
    if (trayBalloonSink)
        trayBalloonSink(title, text, seconds);
}

void WidgetUiServices::setWaitCursor(bool on)
{
    if (on)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

void WidgetUiServices::exceptionBox(const QString& text)
{
    // The box says every error is in the log: the first one too.
    WriteErrorLog(text);
    // Handlers go on running while the box waits (line events, timers); an
    // error of theirs joins the open box instead of opening one inside it,
    // which under a burst of failing events would stack boxes without end.
    if (m_exceptionBox) {
        ++m_laterErrors;
        m_latestErrors.append(text);
        while (m_latestErrors.size() > 3)
            m_latestErrors.removeFirst();
        m_exceptionBox->setInformativeText(
            QStringLiteral("Bu kutu açıkken %1 hata daha oldu (hepsi Errors/ErrorLog.Txt "
                           "dosyasında). Son hatalar:\n%2")
                .arg(m_laterErrors)
                .arg(m_latestErrors.join(QLatin1Char('\n'))));
        return;
    }
    QMessageBox box(QMessageBox::Critical, QApplication::applicationDisplayName(), text,
                    QMessageBox::Ok, boxParent());
    if (TextIsTurkish(text))
        box.button(QMessageBox::Ok)->setText(QStringLiteral("Tamam"));
    m_exceptionBox = &box;
    m_laterErrors = 0;
    m_latestErrors.clear();
    box.exec();
    m_exceptionBox = nullptr;
}

bool WidgetUiServices::traceToMemo(const QString& line)
{
    QWidget* w = mainWindow();
    auto* memo = w ? w->findChild<QPlainTextEdit*>(QStringLiteral("mmoSQL")) : nullptr;
    if (!memo)
        return false;
    if (memo->blockCount() > 200)
        memo->clear();
    if (memo->isVisible()) {
        QTextCursor c(memo->document());
        c.movePosition(QTextCursor::Start);
        c.insertText(line + QLatin1Char('\n'));
    }
    return true;
}

bool WidgetUiServices::isFormOpen(const QString& name)
{
    const auto windows = QApplication::topLevelWidgets();
    return std::any_of(windows.cbegin(), windows.cend(),
                       [&](const QWidget* w) { return w->objectName() == name; });
}

bool WidgetUiServices::inputQuery(const QString& title, const QString& prompt, QString& value)
{
    bool ok = false;
    const QString answer =
        QInputDialog::getText(boxParent(), title, prompt, QLineEdit::Normal, value, &ok);
    if (ok)
        value = answer;
    return ok;
}
