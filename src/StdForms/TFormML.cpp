/*
 * Implements the dialog base declared in TFormML.h. The hot keys run through guarded so their
 * errors reach the exception box. showEvent hooks label double-clicks and translates the form each
 * time it is shown, and done removes the form's tab before the dialog ends. The two editor hooks
 * are static, one pair shared by all forms.
 */
#include "TFormML.h"

#include "FormOpeners.h"
#include "LabelRelabel.h"
#include "LoginState.h"
#include "Messages.h"
#include "PasswordChecks.h"
#include "SqlLiterals.h"
#include "Translation.h"
#include "UiServices.h"

#include <QEvent>
#include <QLabel>
#include <QShortcut>

std::function<void(TFormML&)> TFormML::translationEditorHook;
std::function<void(TFormML&, const QString&)> TFormML::rightsEditorHook;

TFormML::TFormML(QWidget* parent) : QDialog(parent)
{
    auto* l = new QShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_L), this);
    connect(l, &QShortcut::activated, this,
            [this] { guarded([this] { OpenTranslationEditor(); }); });
    auto* y = new QShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_Y), this);
    connect(y, &QShortcut::activated, this, [this] { guarded([this] { OpenRightsEditor(); }); });
}

QString TFormML::RightsFilter(const QString& caption)
{
    // For caption X both X and "X Menu" are passed through QuoteSql before being put into the
    // filter.
    return QStringLiteral("(FORM=") + QuoteSql(caption) + QStringLiteral(" OR FORM=") +
           QuoteSql(caption + QStringLiteral(" Menu")) + QLatin1Char(')');
}

void TFormML::OpenTranslationEditor()
{
    if (translationEditorHook)
        translationEditorHook(*this);
}

void TFormML::OpenRightsEditor()
{
    // Without the system password nothing is recorded and no editor opens.
    if (!AskSystemPassword())
        return;
    // The caption is stored in Login before the hook runs, so the hook can read it.
    Login().rightsFormCaption = windowTitle();
    if (rightsEditorHook)
        rightsEditorHook(*this, RightsFilter(windowTitle()));
}

void TFormML::relabel(QLabel* label)
{
    guarded([&] { RelabelLabel(this, label); });
}

void TFormML::hookLabels()
{
    HookLabelDoubleClicks(this, this);
}

bool TFormML::eventFilter(QObject* watched, QEvent* event)
{
    // Only double-clicks on QLabel objects are acted on; every event still goes on to QDialog's
    // filter.
    if (event->type() == QEvent::MouseButtonDblClick)
        if (auto* label = qobject_cast<QLabel*>(watched))
            relabel(label);
    return QDialog::eventFilter(watched, event);
}

void TFormML::showEvent(QShowEvent* event)
{
    hookLabels();
    TranslateForm(this, InterfaceLanguage());
    QDialog::showEvent(event);
}

void TFormML::done(int result)
{
    // The tab is removed before QDialog::done, for every way the dialog ends.
    CloseFormTab(objectName());
    QDialog::done(result);
}

void TFormML::reportFailure(const QString& text)
{
    UiServices::instance().exceptionBox(text);
}
