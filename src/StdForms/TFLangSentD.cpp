/*
 * Implements the translation editor over LANGSENTD rows and the functions that open it for another
 * form. The constructor points the inherited grid dataset at LANGSENTD, adds lookups into LANGSENT
 * and builds the action toolbar. arrangeColumns runs after every open to show the columns that fit
 * the interface language. The harvest actions add translation rows from a form or the data modules
 * and then refresh the list. OpenTranslationEditor records the target form in s_translatedForm
 * before opening the editor, and "Tercüme et" harvests whatever TranslatedForm returns at that
 * moment.
 */
#include "TFLangSentD.h"

#include "FormOpeners.h"
#include "KjxError.h"
#include "Logs.h"
#include "Messages.h"
#include "SettingsStore.h"
#include "SqlHelpers.h"
#include "SqlLiterals.h"
#include "TDDSet.h"
#include "TDDSetModel.h"
#include "TFCevir.h"
#include "TFSDM.h"
#include "TFormML.h"
#include "Translation.h"
#include "TranslationStore.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QEvent>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QTableView>
#include <QToolBar>

namespace {

// A QPointer reads null once the recorded form is destroyed, so TranslatedForm never hands out a
// freed window.
QPointer<QWidget> s_translatedForm;

const QString kSystem = QStringLiteral("Sistem");
// The setting is stored as "1" or "0" in section kSystem. machineOn treats anything but "1" as
// off, with "0" as the default.
const QString kUseMachine = QStringLiteral("Use Google Translation");

// The English text of the same source row, for translators of a third
// language who read English better than Turkish.
const QString kColumns = QStringLiteral(
    "LANGSENTDID,LANGSENTID,LANGCODE,TRANSLATION,CTYPE,(SELECT MAX(E.TRANSLATION) FROM LANGSENTD "
    "E WHERE E.LANGSENTID=LANGSENTD.LANGSENTID AND E.LANGCODE='EN' AND "
    "ISNULL(E.CTYPE,0)=ISNULL(LANGSENTD.CTYPE,0)) AS ENGTRANSLATION");

bool machineOn()
{
    return ReadSetting(kSystem, kUseMachine, QStringLiteral("0")) == QLatin1String("1");
}

QString currentLanguage()
{
    return StoredLanguageCode(InterfaceLanguage());
}

// True when the field's visibility changed.
bool label(TDDSet& ds, const char* field, const QString& text, bool visible, bool readOnly)
{
    TField* f = ds.findField(QString::fromLatin1(field));
    if (!f)
        return false;
    f->setDisplayLabel(text);
    f->setReadOnly(readOnly);
    // Visibility is compared before it is set, so only a real change returns true. A missing field
    // returns false and cannot force a column reset.
    const bool changed = f->visible() != visible;
    f->setVisible(visible);
    return changed;
}

} // namespace

TFLangSentD::TFLangSentD(QWidget* parent) : TFStdDev(parent)
{
    setObjectName(QStringLiteral("FLangSentD"));
    setWindowTitle(QStringLiteral("Translations"));
    tDBG->setETableName(QStringLiteral("LANGSENTD"));
    tDBG->setEColumns(kColumns);
    tDBG->setEOrder(QStringLiteral("LANGSENTDID"));
    // Lookup fields joined on LANGSENTID to LANGSENT show the form name, component name and
    // caption of each translation row. The caption comes from LANGSENT's own LANGSENT column.
    tDBG->addLookupField(QStringLiteral("FORMNAME"), QStringLiteral("LANGSENTID"),
                         QStringLiteral("LANGSENT"), QStringLiteral("LANGSENTID"),
                         QStringLiteral("FORMNAME"), QStringLiteral("Form Name"));
    tDBG->addLookupField(QStringLiteral("COMPNAME"), QStringLiteral("LANGSENTID"),
                         QStringLiteral("LANGSENT"), QStringLiteral("LANGSENTID"),
                         QStringLiteral("COMPNAME"), QStringLiteral("Comp Name"));
    tDBG->addLookupField(QStringLiteral("CAPTION"), QStringLiteral("LANGSENTID"),
                         QStringLiteral("LANGSENT"), QStringLiteral("LANGSENTID"),
                         QStringLiteral("LANGSENT"), QStringLiteral("Caption"));
    // The setup connection is given to the dataset only when FSDM exists.
    if (FSDM)
        tDBG->setConnection(FSDM->DBSetup);
    // Runs after every open, because labels and visibility can only be set once the fields exist.
    tDBG->afterOpen = [this](TDDSet&) { arrangeColumns(); };

    auto* panel = new QToolBar(QStringLiteral("PLang"), this);
    panel->setObjectName(QStringLiteral("PLang"));
    panel->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // Each action is run through guardedRun. It is also added to the form, the toolbar and the
    // grid, so its shortcut and context menu work from the grid too.
    auto add = [this, panel](const char* name, const QString& caption, void (TFLangSentD::*run)()) {
        auto* a = new QAction(caption, this);
        a->setObjectName(QString::fromLatin1(name));
        connect(a, &QAction::triggered, this,
                [this, run] { guardedRun([this, run] { (this->*run)(); }); });
        addAction(a);
        panel->addAction(a);
        DBG->addAction(a);
        return a;
    };
    add("mnuTercume", QStringLiteral("Tercüme et"), &TFLangSentD::ATercumeExecute);
    add("mnuDataModule", QStringLiteral("Data Module Tercüme Et"),
        &TFLangSentD::ADataModuleExecute);
    add("ATumFormlarda", QStringLiteral("&Tüm Formlarda Çevir"),
        &TFLangSentD::ATumFormlardaExecute);
    add("AMakine", QStringLiteral("Translate by Google"), &TFLangSentD::AMakineExecute);
    panel->addSeparator();
    cbGoogle = new QCheckBox(QStringLiteral("Google Translation Aktif"), panel);
    cbGoogle->setObjectName(QStringLiteral("cbGoogle"));
    // clicked fires only on user clicks, not on setChecked, so loading the box in showEvent does
    // not write the setting back.
    connect(cbGoogle, &QCheckBox::clicked, this, [this](bool on) { setGoogleSetting(on); });
    panel->addWidget(cbGoogle);
    PGoogleImg = new QLabel(panel);
    PGoogleImg->setObjectName(QStringLiteral("PGoogleImg"));
    PGoogleImg->setPixmap(style()->standardIcon(QStyle::SP_BrowserReload).pixmap(16, 16));
    PGoogleImg->setToolTip(QStringLiteral("Google Translation Aktif"));
    // The filter makes the image a second switch for the same setting; see eventFilter.
    PGoogleImg->installEventFilter(this);
    panel->addWidget(PGoogleImg);
    // The toolbar is put at position 2 only when the form's layout is a box layout; otherwise it
    // is left out of any layout.
    if (auto* root = qobject_cast<QBoxLayout*>(layout()))
        root->insertWidget(2, panel);
}

void TFLangSentD::arrangeColumns()
{
    const QString code = currentLanguage();
    // Any code but EN or TR counts as a third language. For "DE", FORMNAME, COMPNAME and CAPTION
    // are hidden and ENGTRANSLATION is shown; for "EN" or "TR" it is the other way round.
    const bool third = code != QLatin1String("EN") && code != QLatin1String("TR");
    bool changed = label(*tDBG, "FORMNAME", QStringLiteral("Form Name"), !third, true);
    changed |= label(*tDBG, "COMPNAME", QStringLiteral("Comp Name"), !third, true);
    changed |= label(*tDBG, "LANGCODE", QStringLiteral("Language"), true, true);
    changed |= label(*tDBG, "ENGTRANSLATION", QStringLiteral("English Translation"), third, true);
    // TRANSLATION and CTYPE are the only columns left editable.
    changed |= label(*tDBG, "TRANSLATION", QStringLiteral("Translation"), true, false);
    changed |= label(*tDBG, "CTYPE", QStringLiteral("Capt/Items(0/1)"), true, false);
    changed |= label(*tDBG, "CAPTION", QStringLiteral("Caption"), !third, true);
    // The grid and its filter row took their columns when the rows came;
    // they take them again with the columns this language shows.
    if (changed)
        emit tDBG->rowsReset();
}

void TFLangSentD::showEvent(QShowEvent* event)
{
    // Nothing to list without the setup database (the desktop database).
    if (!SetupConnection())
        tDBG->setETableName(QString());
    // The box is reloaded from the setting each time the form is shown, so a change written
    // elsewhere appears.
    cbGoogle->setChecked(machineOn());
    TFStdDev::showEvent(event);
}

bool TFLangSentD::eventFilter(QObject* watched, QEvent* event)
{
    // setChecked does not emit clicked, so the press writes the setting itself. Returning true
    // keeps the label from handling the press.
    if (watched == PGoogleImg && event->type() == QEvent::MouseButtonPress) {
        cbGoogle->setChecked(!cbGoogle->isChecked());
        setGoogleSetting(cbGoogle->isChecked());
        return true;
    }
    return TFStdDev::eventFilter(watched, event);
}

void TFLangSentD::setGoogleSetting(bool on)
{
    WriteSetting(kSystem, kUseMachine, on ? QStringLiteral("1") : QStringLiteral("0"));
}

void TFLangSentD::refuseTurkish() const
{
    // The throw ends the calling action before anything is harvested.
    if (InterfaceIsTurkish())
        throw KjxError(QStringLiteral("Türkçe olduğu için çevrilmez."));
}

void TFLangSentD::harvestBaseFormOnce()
{
    TOrvanixDB* db = SetupConnection();
    if (!db)
        return;
    bool rows = false;
    // Looks for any LANGSENTD row of the base form FSTDDEV in the current language.
    const std::unique_ptr<TDDSet> found = OpenSqlDataSet(
        QStringLiteral("SELECT TOP 1 LANGSENT.LANGSENTID FROM LANGSENT INNER JOIN LANGSENTD ON "
                       "LANGSENT.LANGSENTID = LANGSENTD.LANGSENTID WHERE "
                       "LANGSENT.FORMNAME='FSTDDEV' AND LANGSENTD.LANGCODE = ") +
            QuoteSql(currentLanguage()),
        &rows, db);
    // The base form is harvested only when the query opened and reported no row, so it happens
    // once per language.
    if (!found || rows)
        return;
    ShowStatusText(QStringLiteral("StdForm Cevriliyor..."));
    // This bare form is created only so that its controls' texts are harvested under the name
    // FSTDDEV.
    TFStdDev bare;
    bare.setObjectName(QStringLiteral("FSTDDEV"));
    HarvestFormTexts(&bare);
}

void TFLangSentD::refresh()
{
    // An open list is queried again in place; a closed one is opened through ListeyiYenile.
    if (tDBG->active())
        tDBG->requery();
    else
        ListeyiYenile();
    RecordNoShow();
}

void TFLangSentD::ATercumeExecute()
{
    refuseTurkish();
    harvestBaseFormOnce();
    // When the translated form is gone, only the base form is harvested.
    if (QWidget* form = TranslatedForm())
        HarvestFormTexts(form);
    refresh();
}

void TFLangSentD::ADataModuleExecute()
{
    refuseTurkish();
    if (FSDM) {
        HarvestModuleTexts(FSDM);
        // The second module is looked up by the object name FDM among FSDM's children and is
        // harvested only when found.
        if (QObject* second = FSDM->findChild<QObject*>(QStringLiteral("FDM")))
            HarvestModuleTexts(second);
    }
    refresh();
}

void TFLangSentD::ATumFormlardaExecute()
{
    // Does nothing on a closed or empty list.
    if (!tDBG->active() || tDBG->isEmpty())
        return;
    tDBG->checkBrowseMode();
    const QString translation = tDBG->fieldByName(QStringLiteral("TRANSLATION"))->asString();
    if (translation.isEmpty())
        throw KjxError(QStringLiteral("Çevirisi yapılmamış. Önce çevirisini giriniz."));
    const QString caption = tDBG->fieldByName(QStringLiteral("CAPTION"))->asString();
    if (!AskConfirm(QStringLiteral("Tüm Formlarda ") + caption +
                    QStringLiteral("  Çevrilecektir. Onaylayınız")))
        return;
    TOrvanixDB* db = SetupConnection();
    if (!db)
        return;
    // The row number is kept so that the cursor returns to the same row after the refresh.
    const int row = tDBG->recNo();
    // Written with a sub-select rather than UPDATE ... FROM, which the
    // engines spell differently.
    RunSqlStatement(db, QStringLiteral(" UPDATE LANGSENTD SET TRANSLATION = ") +
                            QuoteSql(translation.left(kLangTranslationWidth)) +
                            QStringLiteral(" WHERE ISNULL(CTYPE,0)=0 AND LANGCODE=") +
                            QuoteSql(tDBG->fieldByName(QStringLiteral("LANGCODE"))->asString()) +
                            QStringLiteral(" AND LANGSENTID IN (SELECT LANGSENTID FROM LANGSENT "
                                           "WHERE LANGSENT=") +
                            QuoteSql(caption) + QLatin1Char(')'));
    refresh();
    tDBG->setRecNo(row);
}

void TFLangSentD::AMakineExecute()
{
    // One TFCevir window per editor is reused. The QPointer turns null if that window is deleted,
    // and a new one is then made.
    if (!m_machine)
        m_machine = new TFCevir(this);
    // The translation always runs from "tr" into the interface language.
    m_machine->setLanguages(QStringLiteral("tr"), InterfaceLanguage());
    if (tDBG->active() && !tDBG->isEmpty())
        m_machine->edtFrom->setText(tDBG->fieldByName(QStringLiteral("CAPTION"))->asString());
    // The target text is cleared so that no result from a previous row remains.
    m_machine->edtTo->clear();
    m_machine->show();
    m_machine->raise();
}

TFLangSentD2::TFLangSentD2(QWidget* parent) : TFLangSentD(parent)
{
    // The Latin grid uses the inherited list model m_listModel, so it shows the same rows as the
    // main grid, read-only and selected by whole rows.
    setObjectName(QStringLiteral("FLangSentD2"));
    // The source texts and the English ones are Latin text, which the
    // Georgian font would show as Georgian letters.
    DBGEng = new QTableView(TSG);
    DBGEng->setObjectName(QStringLiteral("DBGEng"));
    DBGEng->setModel(m_listModel);
    DBGEng->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGEng->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGEng->setMaximumHeight(160);
    QFont arial = DBGEng->font();
    arial.setFamily(QStringLiteral("Arial"));
    DBGEng->setFont(arial);
    if (auto* l = qobject_cast<QBoxLayout*>(TSG->layout()))
        l->addWidget(DBGEng);
}

// --- opening -------------------------------------------------------------------

QString TranslationEditorFilter(const QString& formName, const QString& languageCode)
{
    // For form "FMAIN" this gives LANGSENTID IN (SELECT LANGSENTID FROM LANGSENT WHERE
    // (FORMNAME=<quoted FMAIN>)) AND LANGCODE=<quoted stored code of the language>.
    return QStringLiteral("LANGSENTID IN (SELECT LANGSENTID FROM LANGSENT WHERE (FORMNAME=") +
           QuoteSql(formName) + QStringLiteral(")) AND LANGCODE=") +
           QuoteSql(StoredLanguageCode(languageCode));
}

QWidget* TranslatedForm()
{
    return s_translatedForm;
}

void OpenTranslationEditor(QWidget* form)
{
    // The editor's own texts are translated from another form's editor:
    // opening one from itself would free the window it runs in.
    if (!form || qobject_cast<TFLangSentD*>(form))
        return;
    // The editor opens only with FSDM present and its database on a server engine.
    if (!FSDM || !FSDM->DB->isServer()) {
        ShowInfoMessage(QStringLiteral("Çeviri tabloları yalnız sunucu veritabanında kullanılır."));
        return;
    }
    // Set before OpenForm, because the editor's actions read the target through TranslatedForm.
    s_translatedForm = form;
    // A separate guard lets the re-translation be skipped when the form was destroyed while the
    // editor was open.
    QPointer<QWidget> translated(form);
    const bool georgian =
        InterfaceLanguage().compare(QLatin1String("ka"), Qt::CaseInsensitive) == 0;
    // "ka" (case-insensitive) selects TFLangSentD2. The filter uses the form's name as
    // FoldedFormName gives it.
    OpenForm(
        georgian ? QStringLiteral("TFLangSentD2") : QStringLiteral("TFLangSentD"), nullptr,
        OpenList, true,
        TranslationEditorFilter(FoldedFormName(form->objectName(), true), InterfaceLanguage()));
    // The form is translated again so that the edited texts take effect on it.
    if (translated)
        TranslateForm(translated, InterfaceLanguage());
}

void RegisterTranslationEditors()
{
    // Each class is registered by name with a factory, so OpenForm can build it from the name
    // alone.
    RegisterFormClass(QStringLiteral("TFLangSentD"), [] { return new TFLangSentD; });
    RegisterFormClass(QStringLiteral("TFLangSentD2"), [] { return new TFLangSentD2; });
    RegisterFormClass(QStringLiteral("TFCevir"), [] { return new TFCevir; });
    // The TFormML hook sends every request for a translation editor to OpenTranslationEditor.
    TFormML::translationEditorHook = [](TFormML& form) { OpenTranslationEditor(&form); };
}
