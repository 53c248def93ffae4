/*
 * Builds the simple record dialog: a caption strip with a help button on top, the design area
 * Panel3 in the middle, and a bottom strip with the design button and BtnPost/BtnVazgec. A show
 * that the program itself asks for loads the stored design and script when design is switched on,
 * runs the script's onFormBeforeShow routine, copies the title into the caption strip and may
 * apply rights. Closing by either button runs onFormBeforeClose first. The form owns its script
 * engine, which setFormScript resets and recompiles; the designer on Panel3 is made only when it
 * is first asked for.
 */
#include "TFSimple.h"

#include "FormHelp.h"
#include "FormMenus.h"
#include "FormOpeners.h"
#include "KjxError.h"
#include "LoginState.h"
#include "Messages.h"
#include "Rights.h"
#include "ScriptEngine.h"
#include "ScriptLimits.h"
#include "SettingsStore.h"
#include "SqlHelpers.h"
#include "SqlLiterals.h"
#include "TDDSetModel.h"
#include "TFSDM.h"
#include "TFStdDev.h"
#include "TOrvanixDesigner.h"
#include "UiServices.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

using kjx::script::ScriptEngine;

// Both hooks are empty until their owners set them; each button checks its hook on every click and
// otherwise falls back to FormHelp::show or the form's own designer.
std::function<void(TFSimple&)> TFSimple::helpHook;
std::function<void(TFSimple&)> TFSimple::designerHook;

namespace {

// The classic grid: it keeps Enter for itself and follows the rights by
// its editing, not by being disabled.
bool isClassicGrid(const QWidget* w)
{
    // Any item view counts, whatever its model, so keyPressEvent leaves Enter to every grid or
    // list.
    return qobject_cast<const QAbstractItemView*>(w) != nullptr;
}

// Our data-aware editors, and grids showing a dataset.
bool isDataAware(const QWidget* w)
{
    // A view counts only when its model is a TDDSetModel. Other widgets count by a class name
    // starting with "TDB": a class named TDBEdit matches, a plain QLineEdit does not.
    if (auto* view = qobject_cast<const QAbstractItemView*>(w))
        return qobject_cast<const TDDSetModel*>(view->model()) != nullptr;
    return QString::fromLatin1(w->metaObject()->className()).startsWith(QLatin1String("TDB"));
}

// The setting defaults to "1", so design stays on unless the stored value is exactly "0"; any
// other text still reads as on.
bool designSwitchedOn()
{
    return ReadSetting(QStringLiteral("Tasarim"), QStringLiteral("Form Tasarimi Aktif"),
                       QStringLiteral("1")) != QLatin1String("0");
}

} // namespace

// The engine is parented to the form and is deleted with it, which is why the destructor can be
// defaulted.
TFSimple::TFSimple(QWidget* parent) : TFormML(parent), m_script(new ScriptEngine(this))
{
    setObjectName(QStringLiteral("FSimple"));
    setWindowTitle(QStringLiteral("Dialog"));

    Panel2 = new QFrame(this);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    Panel2Caption = new QLabel(QStringLiteral("Adı"), Panel2);
    Panel2Caption->setObjectName(QStringLiteral("Panel2Caption"));
    QFont bold = Panel2Caption->font();
    bold.setBold(true);
    Panel2Caption->setFont(bold);
    SBHelp = new QToolButton(Panel2);
    SBHelp->setObjectName(QStringLiteral("SBHelp"));
    SBHelp->setText(QStringLiteral("&Help"));
    auto* top = new QHBoxLayout(Panel2);
    top->setContentsMargins(6, 4, 6, 4);
    top->addWidget(Panel2Caption, 1);
    top->addWidget(SBHelp);

    Panel3 = new QFrame(this);
    Panel3->setObjectName(QStringLiteral("Panel3"));

    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    btnStartDesign = new QPushButton(Panel1);
    btnStartDesign->setObjectName(QStringLiteral("btnStartDesign"));
    btnStartDesign->setAutoDefault(false);
    btnStartDesign->setToolTip(QStringLiteral("Tasarım"));
    btnStartDesign->setText(QStringLiteral("..."));
    Panel44 = new QFrame(Panel1);
    Panel44->setObjectName(QStringLiteral("Panel44"));
    BtnPost = new QPushButton(QStringLiteral("&Kaydet"), Panel44);
    BtnPost->setObjectName(QStringLiteral("BtnPost"));
    BtnVazgec = new QPushButton(QStringLiteral("&Vazgeç"), Panel44);
    BtnVazgec->setObjectName(QStringLiteral("BtnVazgec"));
    auto* buttons = new QHBoxLayout(Panel44);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->addWidget(BtnPost);
    buttons->addWidget(BtnVazgec);
    auto* bottom = new QHBoxLayout(Panel1);
    bottom->setContentsMargins(6, 4, 6, 4);
    bottom->addWidget(btnStartDesign);
    bottom->addStretch();
    bottom->addWidget(Panel44);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(Panel2);
    layout->addWidget(Panel3, 1);
    layout->addWidget(Panel1);

    // BtnPost goes through the virtual BtnPostClick so that a derived dialog can check or store
    // before closing; BtnVazgec rejects directly.
    connect(BtnPost, &QPushButton::clicked, this, [this] { guarded([this] { BtnPostClick(); }); });
    connect(BtnVazgec, &QPushButton::clicked, this, &QDialog::reject);
    connect(SBHelp, &QToolButton::clicked, this, [this] {
        guarded([this] {
            if (helpHook)
                helpHook(*this);
            else
                FormHelp::show(*this);
        });
    });
    connect(btnStartDesign, &QPushButton::clicked, this, [this] {
        guarded([this] {
            // The configuration check throws, so the user is told why nothing happens; a missing
            // design right just returns.
            if (!designSwitchedOn())
                throw KjxError(
                    QStringLiteral("Konfigürasyon Tablosunda Form Tasarimi Aktif Değil"));
            if (!MayDesignForms())
                return;
            if (designerHook)
                designerHook(*this);
            else
                designer()->StartDesign(true);
        });
    });
    // A routine that fails at run time shows only its message in the exception box; the other two
    // arguments are ignored.
    connect(m_script, &ScriptEngine::eventFailed, this,
            [](const QString&, const QString& message, int) {
                UiServices::instance().exceptionBox(message);
            });
}

TFSimple::~TFSimple() = default;

void TFSimple::BtnPostClick()
{
    accept();
}

bool TFSimple::setFormScript(const QString& source)
{
    // Each call starts from a reset engine and registers the form again before compiling, so the
    // compiled source can refer to Self.
    m_script->reset();
    m_script->registerObject(QStringLiteral("Self"), this);
    m_script->setTimeLimit(FormScriptTimeLimitMs(), objectName());
    // Only a named form is also reachable by its name; Self is registered in every case.
    if (!objectName().isEmpty())
        m_script->registerObject(objectName(), this);
    if (m_script->compile(source))
        return true;
    ShowError(m_script->lastError().text());
    return false;
}

bool TFSimple::runScriptEvent(const QString& routine, QString* errorText)
{
    // No compiled script, or no routine of that name, counts as success, so callers such as done()
    // can call this without checking first.
    if (!m_script->isCompiled() || !m_script->hasRoutine(routine))
        return true;
    bool ok = false;
    m_script->callRoutine(routine, {}, &ok);
    // errorText is written only on failure and only when it is given; on success it keeps its old
    // text.
    if (!ok && errorText)
        *errorText = m_script->lastError().text();
    return ok;
}

TOrvanixDesigner* TFSimple::designer()
{
    // The designer is parented to the form. It gets a connection only when FSDM exists, and it
    // always works on Panel3.
    if (!m_designer) {
        m_designer = new TOrvanixDesigner(this);
        if (FSDM)
            m_designer->setConnection(FSDM->DB);
        m_designer->setRoot(Panel3);
        m_designer->setBindingsRegistrar(RegisterScriptBindings);
    }
    return m_designer;
}

void TFSimple::prepareDesigner()
{
    // Both lookups below are keyed on FORMADI, so without FSDM or an object name there is nothing
    // to load.
    if (!FSDM || objectName().isEmpty())
        return;
    // Controls a user added to the dialog come back as stored.
    if (SqlHasRows(QStringLiteral("SELECT FORMDETAYID FROM FORMDETAY WHERE FORMADI=") +
                   QuoteSql(objectName())))
        designer()->LoadDesign();
    const QString source = SqlLookup(QStringLiteral("SELECT FSCRIPT FROM FORMLAR WHERE FORMADI=") +
                                     QuoteSql(objectName()));
    // A blank stored script is not compiled, so the form keeps whatever script it already had.
    if (!source.trimmed().isEmpty())
        setFormScript(source);
}

void TFSimple::ApplyRights()
{
    // When rights are not enforced nothing here changes, and every editor keeps its current
    // enabled state.
    if (!Login().rightsEnforced)
        return;
    const QString caption = windowTitle();
    ShowRightsStatus(Login().rightsCode, caption);
    const auto row = ReadActionRights(Login().rightsCode, caption);
    // With a USERD row whose add is false, BtnPost and the editors are disabled even at level 5.
    // With no row, level 0 disables them and level 1 enables them.
    const bool enabled = row ? row->add : Login().level > 0;
    BtnPost->setEnabled(enabled);
    const auto widgets = findChildren<QWidget*>();
    for (QWidget* w : widgets) {
        // Grids are never disabled, so they can still be scrolled and read; only their edit
        // triggers follow the right, and grids that are not data-aware are left alone.
        if (auto* grid = qobject_cast<QAbstractItemView*>(w)) {
            if (isDataAware(w))
                grid->setEditTriggers(enabled ? QAbstractItemView::DoubleClicked |
                                                    QAbstractItemView::EditKeyPressed |
                                                    QAbstractItemView::AnyKeyPressed
                                              : QAbstractItemView::NoEditTriggers);
        } else if (isDataAware(w)) {
            w->setEnabled(enabled);
        }
    }
    // BtnVazgec is re-enabled whatever the rights, so a user without the right can still leave the
    // dialog.
    BtnVazgec->setEnabled(true);
}

void TFSimple::showEvent(QShowEvent* event)
{
    // A show from the window system, such as a restore, is handled by the base class only.
    TFormML::showEvent(event);
    // A window restored by the window system is not shown anew.
    if (event->spontaneous())
        return;
    if (designSwitchedOn())
        prepareDesigner();
    // The design button as the standard form's design action: for a user
    // who may design, while design is switched on.
    btnStartDesign->setEnabled(designSwitchedOn() &&
                               (!Login().rightsEnforced || Login().level >= kDesignLevel));
    // An error in onFormBeforeShow is shown, but the show goes on.
    QString error;
    if (!runScriptEvent(QStringLiteral("onFormBeforeShow"), &error))
        ShowError(error);
    Panel2Caption->setText(windowTitle());
    // Rights are applied here only when this setting is "1"; its default of "0" leaves them off.
    if (ReadSetting(QStringLiteral("Sipmle Formlar"), QStringLiteral("Yetkilendirme"),
                    QStringLiteral("0")) == QLatin1String("1"))
        ApplyRights();
    RecordFormCaption(windowTitle());
}

void TFSimple::keyPressEvent(QKeyEvent* event)
{
    // On plain editors Enter moves focus like Tab. Grids, buttons and multi-line editors still
    // receive Enter, so a button is pressed and a text edit gets a new line.
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    QWidget* focus = focusWidget();
    if (enter && focus && !isClassicGrid(focus) && !qobject_cast<QAbstractButton*>(focus) &&
        !qobject_cast<QPlainTextEdit*>(focus) && !qobject_cast<QTextEdit*>(focus)) {
        if (shiftEnterMovesBack && (event->modifiers() & Qt::ShiftModifier))
            focusPreviousChild();
        else
            focusNextChild();
        // Returning before the base class keeps QDialog from taking Enter as a press of its
        // default button.
        event->accept();
        return;
    }
    TFormML::keyPressEvent(event);
}

void TFSimple::done(int result)
{
    // The close routine runs for accept and reject alike, before the base class ends the modal
    // run. Its result is ignored, so a failing routine does not keep the form open.
    runScriptEvent(QStringLiteral("onFormBeforeClose"));
    TFormML::done(result);
}
