// The standard form's side of the runtime designer: preparing it when the
// form opens, the design action and the form's script events.

#include "FormMenus.h"
#include "KjxError.h"
#include "LoginState.h"
#include "Messages.h"
#include "PasswordChecks.h"
#include "SettingsStore.h"
#include "TDDSet.h"
#include "TFSDM.h"
#include "TFStdDev.h"
#include "TOrvanixDesigner.h"
#include "Translation.h"

#include <QTabWidget>

namespace {

bool designSwitchedOn()
{
    return ReadSetting(QStringLiteral("Tasarim"), QStringLiteral("Form Tasarimi Aktif"),
                       QStringLiteral("1")) != QLatin1String("0");
}

// Chains a script event after the hook the dataset already has; the record
// events swallow their errors.
void chain(TDDSet::Hook& hook, TFStdDev* form, const QString& routine)
{
    TDDSet::Hook before = hook;
    hook = [before, form, routine](TDDSet& ds) {
        if (before)
            before(ds);
        form->RunScriptEvent(routine, false);
    };
}

} // namespace

bool MayDesignForms()
{
    const LoginState& login = Login();
    if (!login.rightsEnforced)
        return true;
    // A design carries scripts, and a script runs statements with the
    // rights of whoever opens the form: designing is for the level that
    // already manages users, behind the system password.
    if (login.level < kDesignLevel)
        throw KjxError(TranslateText(
            QStringLiteral("Yetki Seviyesi 5 ten küçük olduğu için form tasarımı yapılamaz.")));
    return AskSystemPassword();
}

void TFStdDev::hookRecordScriptEvents()
{
    OrvanixDesigner = new TOrvanixDesigner(this);
    chain(tDBG->beforePost, this, QStringLiteral("onRecordBeforePost"));
    chain(tDBG->afterPost, this, QStringLiteral("onRecordAfterPost"));
    chain(tDBG->beforeDelete, this, QStringLiteral("onRecordBeforeDelete"));
    chain(tDBG->afterDelete, this, QStringLiteral("onRecordAfterDelete"));
}

void TFStdDev::prepareDesigner()
{
    if (!designSwitchedOn() || !m_designAllowed || !FSDM)
        return;
    OrvanixDesigner->setConnection(FSDM->DB);
    OrvanixDesigner->setRoot(Panel3);
    OrvanixDesigner->setBindingsRegistrar(RegisterScriptBindings);
    OrvanixDesigner->LoadDesign();
    try {
        RunScriptEvent(QStringLiteral("onFormBeforeShow"), true);
    } catch (const KjxError& e) {
        ShowInfoMessage(e.text());
    }
}

void TFStdDev::RunScriptEvent(const QString& routine, bool raise)
{
    if (OrvanixDesigner)
        OrvanixDesigner->RunScriptEvent(routine, raise);
}

void TFStdDev::AFormDizaynExecute()
{
    if (!designSwitchedOn())
        throw KjxError(QStringLiteral("Konfigürasyon Tablosunda Form Tasarimi Aktif Değil"));
    if (!m_designAllowed) {
        ShowInfoMessage(QStringLiteral("Bu Form İçin Tasarim Aktif Değil !"));
        return;
    }
    if (!MayDesignForms())
        return;
    if (PC->indexOf(TSR) < 0)
        PC->insertTab(1, TSR, QStringLiteral("Kayit"));
    PC->setCurrentWidget(TSR);
    if (!OrvanixDesigner->Connection() && FSDM) {
        OrvanixDesigner->setConnection(FSDM->DB);
        OrvanixDesigner->setRoot(Panel3);
        OrvanixDesigner->setBindingsRegistrar(RegisterScriptBindings);
    }
    OrvanixDesigner->StartDesign(true);
}
