#include "Translation.h"
#include "TranslationStore.h"

#include "KeyNumbering.h"
#include "Logs.h"
#include "Messages.h"
#include "SettingsStore.h"
#include "SqlHelpers.h"
#include "SqlLiterals.h"
#include "TDDSet.h"
#include "TFSDM.h"
#include "UiServices.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QDateTime>
#include <QGroupBox>
#include <QHash>
#include <QLabel>
#include <QMenu>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>

namespace {

// Longer texts are cut to the columns so that a row is written whole or
// not at all.
constexpr int kNameWidth = kLangNameWidth;
constexpr int kKeyWidth = kLangSourceWidth;
constexpr int kTranslationWidth = kLangTranslationWidth;

// After the setup database could not be opened, messages are shown
// untranslated for this long before it is tried again, so that a missing
// database costs one report a minute instead of one per message.
constexpr qint64 kSetupRetryMs = 60000;
const char* const kSetupFailedAt = "kjxSetupFailedAt";

} // namespace

TOrvanixDB* SetupConnection()
{
    if (!FSDM || !FSDM->DB->isServer())
        return nullptr;
    TOrvanixDB* db = FSDM->DBSetup;
    if (db->isOpen())
        return db;
    const QVariant failedAt = db->property(kSetupFailedAt);
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    if (failedAt.isValid() && now - failedAt.toLongLong() < kSetupRetryMs)
        return nullptr;
    QString error;
    if (db->ensureOpen(&error)) {
        db->setProperty(kSetupFailedAt, QVariant());
        return db;
    }
    db->setProperty(kSetupFailedAt, now);
    ReportError(error);
    return nullptr;
}

// The server compares LANGCODE without regard to case, and so must every
// engine.
QString StoredLanguageCode(const QString& code)
{
    return code.trimmed().toUpper();
}

bool LookUpRow(TOrvanixDB* db, const QString& sql, const QStringList& columns, QStringList* values,
               bool* found)
{
    bool rows = false;
    const std::unique_ptr<TDDSet> ds = OpenSqlDataSet(sql, &rows, db);
    if (!ds)
        return false;
    *found = rows;
    values->clear();
    if (rows)
        for (const QString& c : columns)
            *values << ds->fieldByName(c)->asString();
    return true;
}

bool InsertOrReadWinner(TOrvanixDB* db, const QString& insert, const QString& select,
                        const QStringList& columns, QStringList* values)
{
    QString error;
    const bool inserted = db->execCommand(insert, &error);
    bool found = false;
    if (!LookUpRow(db, select, columns, values, &found))
        return false;
    if (found)
        return true;
    if (!inserted)
        ReportError(error);
    return false;
}

QString SourceInsertStatement(qint64 number, const QString& formName, const QString& compName,
                              const QString& text)
{
    return QStringLiteral("INSERT INTO LANGSENT (LANGSENTID,FORMNAME,COMPNAME,LANGSENT) VALUES (") +
           QString::number(number) + QLatin1Char(',') + QuoteSql(formName) + QLatin1Char(',') +
           QuoteSql(compName) + QLatin1Char(',') + QuoteSql(text) + QLatin1Char(')');
}

QString SourceRowId(TOrvanixDB* db, const QString& findSource, const QString& formName,
                    const QString& compName, const QString& text)
{
    QStringList values;
    bool found = false;
    if (!LookUpRow(db, findSource, {QStringLiteral("LANGSENTID")}, &values, &found))
        return {};
    if (!found) {
        const qint64 number =
            NextNumber(*db, QStringLiteral("LANGSENT"), QStringLiteral("LANGSENTID"));
        if (number <= 0 ||
            !InsertOrReadWinner(db, SourceInsertStatement(number, formName, compName, text),
                                findSource, {QStringLiteral("LANGSENTID")}, &values))
            return {};
    }
    return values.value(0);
}

bool RunSqlStatement(TOrvanixDB* db, const QString& sql)
{
    QString error;
    if (db->execCommand(sql, &error))
        return true;
    ReportError(error);
    return false;
}

namespace {

// The folded, upper-case key of a free message.
QString messageKey(const QString& text)
{
    QString key = FoldTurkishLetters(text);
    for (QChar& c : key)
        if (c.unicode() >= 'a' && c.unicode() <= 'z')
            c = QChar(c.unicode() - 'a' + 'A');
    return key.left(kKeyWidth);
}

// Set while a translation runs: a message shown on the way (an error of
// the setup connection) is shown as written rather than translated again.
bool s_translating = false;

QString translateText(const QString& text, const QString& formName, const QString& compName,
                      bool confirm)
{
    if (!FSDM || !FSDM->DB->isServer())
        return text;
    const QString language = StoredLanguageCode(InterfaceLanguage());
    if (language.isEmpty() || language == QLatin1String("TR") || s_translating)
        return text;
    s_translating = true;
    struct Done
    {
        ~Done() { s_translating = false; }
    } done;
    TOrvanixDB* db = SetupConnection();
    if (!db)
        return text;

    const QString form = formName.left(kNameWidth);
    const QString comp = compName.left(kNameWidth);
    const QString key = messageKey(text);
    const QString findSource = QStringLiteral("SELECT * FROM LANGSENT WHERE ISNULL(FORMNAME,'')=") +
                               QuoteSql(form) + QStringLiteral(" AND ISNULL(COMPNAME,'')=") +
                               QuoteSql(comp) + QStringLiteral(" AND  LANGSENT=") + QuoteSql(key);
    const QString sourceId = SourceRowId(db, findSource, form, comp, key);
    if (sourceId.isEmpty())
        return text;
    QStringList values;
    bool found = false;
    const QStringList columns{QStringLiteral("LANGSENTDID"), QStringLiteral("TRANSLATION")};
    // The leading 0 makes an empty number read as 0.
    const QString findTranslation = QStringLiteral("SELECT * FROM LANGSENTD WHERE LANGCODE=") +
                                    QuoteSql(language) + QStringLiteral(" AND LANGSENTID=0") +
                                    sourceId;
    if (!LookUpRow(db, findTranslation, columns, &values, &found))
        return text;
    if (!found) {
        const QString machine = TranslateByMachine(text, language).left(kTranslationWidth);
        // CTYPE 0 (a single text) rather than NULL: a unique key lets any
        // number of NULLs in on some engines, and only one row per text and
        // language may exist.
        const QString insert =
            QStringLiteral("INSERT INTO LANGSENTD (LANGSENTID,LANGCODE,TRANSLATION,CTYPE) VALUES "
                           "(0") +
            sourceId + QLatin1Char(',') + QuoteSql(language) + QLatin1Char(',') +
            QuoteSql(machine) + QStringLiteral(",0)");
        if (!InsertOrReadWinner(db, insert, findTranslation, columns, &values))
            return text;
    }
    QString translation = values.value(1);

    if (confirm ||
        ReadSetting(QStringLiteral("LANG"), QStringLiteral("Textlerin Tercumesini Onaylat"),
                    QStringLiteral("0")) == QLatin1String("1")) {
        QString answer = translation;
        if (UiServices::instance().inputQuery(QStringLiteral("Please Enter ") + language +
                                                  QStringLiteral(" Translation :"),
                                              text, answer) &&
            answer != translation) {
            answer = answer.left(kTranslationWidth);
            QString error;
            if (db->execCommand(QStringLiteral("UPDATE LANGSENTD SET TRANSLATION=") +
                                    QuoteSql(answer) + QStringLiteral(" WHERE LANGSENTDID=0") +
                                    values.value(0),
                                &error))
                translation = answer;
            else
                ReportError(error);
        }
    }
    return translation.isEmpty() ? text : translation;
}

// --- forms ------------------------------------------------------------------

// How a kind of component gives and takes its texts. A caption is set from
// a row of CTYPE 0; items are replaced one by one from the parts of a row
// of any other CTYPE; the grid texts are set when a row's translation is
// empty. The getters are what the harvest of the translation editors
// reads, so a kind translated here is harvested by the same entry.
struct TranslatableClass
{
    const char* className;
    void (*setCaption)(QObject*, const QString&);
    int (*itemCount)(QObject*);
    void (*setItem)(QObject*, int, const QString&);
    void (*setGridTexts)(QObject*);
    QString (*caption)(QObject*);
    QString (*item)(QObject*, int);
};

template <typename T> T* as(QObject* o)
{
    return static_cast<T*>(o);
}

QList<QRadioButton*> radioButtons(QObject* box)
{
    return box->findChildren<QRadioButton*>(Qt::FindDirectChildrenOnly);
}

void setGridTexts(QObject* grid)
{
    grid->setProperty("filterRowHint",
                      QStringLiteral("<") +
                          TranslateText(QStringLiteral("Filtrelemek için burayi kullaniniz")) +
                          QStringLiteral(">"));
    grid->setProperty("emptyText", QStringLiteral("<") +
                                       TranslateText(QStringLiteral("Listelenecek Kayıt Yok")) +
                                       QStringLiteral(">"));
}

// Every kind of component translation knows, the first match (by
// QObject::inherits) deciding; a new kind of form component is added here.
const TranslatableClass kTranslatableClasses[] = {
    // A dataset field: its display label.
    {"TField", [](QObject* o, const QString& t) { as<TField>(o)->setDisplayLabel(t); }, nullptr,
     nullptr, nullptr, [](QObject* o) { return as<TField>(o)->displayLabel(); }, nullptr},
    // Menu commands and menus.
    {"QAction", [](QObject* o, const QString& t) { as<QAction>(o)->setText(t); }, nullptr, nullptr,
     nullptr, [](QObject* o) { return as<QAction>(o)->text(); }, nullptr},
    {"QMenu", [](QObject* o, const QString& t) { as<QMenu>(o)->setTitle(t); }, nullptr, nullptr,
     nullptr, [](QObject* o) { return as<QMenu>(o)->title(); }, nullptr},
    // The data-aware radio group keeps its items: they are the values it
    // stores.
    {"TDBRadioGroup", [](QObject* o, const QString& t) { as<QGroupBox>(o)->setTitle(t); }, nullptr,
     nullptr, nullptr, [](QObject* o) { return as<QGroupBox>(o)->title(); }, nullptr},
    // A group box; holding radio buttons it is a radio group, whose items
    // are its buttons.
    {"QGroupBox", [](QObject* o, const QString& t) { as<QGroupBox>(o)->setTitle(t); },
     [](QObject* o) { return int(radioButtons(o).size()); },
     [](QObject* o, int i, const QString& t) { radioButtons(o).at(i)->setText(t); }, nullptr,
     [](QObject* o) { return as<QGroupBox>(o)->title(); },
     [](QObject* o, int i) { return radioButtons(o).at(i)->text(); }},
    // Push buttons, check boxes, radio buttons, tool buttons.
    {"QAbstractButton", [](QObject* o, const QString& t) { as<QAbstractButton>(o)->setText(t); },
     nullptr, nullptr, nullptr, [](QObject* o) { return as<QAbstractButton>(o)->text(); }, nullptr},
    {"QLabel", [](QObject* o, const QString& t) { as<QLabel>(o)->setText(t); }, nullptr, nullptr,
     nullptr, [](QObject* o) { return as<QLabel>(o)->text(); }, nullptr},
    // Combo boxes (data-aware ones too); the selected index is kept.
    {"QComboBox", nullptr, [](QObject* o) { return as<QComboBox>(o)->count(); },
     [](QObject* o, int i, const QString& t) { as<QComboBox>(o)->setItemText(i, t); }, nullptr,
     nullptr, [](QObject* o, int i) { return as<QComboBox>(o)->itemText(i); }},
    {"QTabWidget", nullptr, [](QObject* o) { return as<QTabWidget>(o)->count(); },
     [](QObject* o, int i, const QString& t) { as<QTabWidget>(o)->setTabText(i, t); }, nullptr,
     nullptr, [](QObject* o, int i) { return as<QTabWidget>(o)->tabText(i); }},
    {"QTabBar", nullptr, [](QObject* o) { return as<QTabBar>(o)->count(); },
     [](QObject* o, int i, const QString& t) { as<QTabBar>(o)->setTabText(i, t); }, nullptr,
     nullptr, [](QObject* o, int i) { return as<QTabBar>(o)->tabText(i); }},
    // Banded grid views take their band captions as items: add their class
    // here with the band count and a band caption getter and setter when
    // the banded grid exists. A plain grid has no text of its own to
    // harvest.
    {"QAbstractItemView", nullptr, nullptr, nullptr, setGridTexts, nullptr, nullptr},
};

const TranslatableClass* translatableClass(QObject* o)
{
    for (const TranslatableClass& c : kTranslatableClasses)
        if (o->inherits(c.className))
            return &c;
    return nullptr;
}

// The form's components by name. The first of a name wins.
QHash<QString, QObject*> componentsByName(QWidget* form)
{
    QHash<QString, QObject*> byName;
    for (QObject* o : FormComponents(form)) {
        const QString name = TranslatableName(o);
        if (!name.isEmpty() && !byName.contains(name))
            byName.insert(name, o);
    }
    return byName;
}

} // namespace

bool IsStandardListForm(const QObject* form)
{
    return form->inherits("TFStdDev");
}

QString FoldedFormName(const QString& name, bool keepThird)
{
    static const QStringList variants{
        QStringLiteral("FZUREDUB"), QStringLiteral("FZUREDUR"), QStringLiteral("FZUREDUI"),
        QStringLiteral("FZUREDUO"), QStringLiteral("FZUREDUP"), QStringLiteral("FZUREDUN"),
        QStringLiteral("FZUREDUX"), QStringLiteral("FZUREDU1"), QStringLiteral("FZUREDU3")};
    const QString upper = name.toUpper();
    if (keepThird && upper == QLatin1String("FZUREDU3"))
        return upper;
    return variants.contains(upper) ? QStringLiteral("FZUREDUR") : upper;
}

QString TranslatableName(QObject* component)
{
    if (auto* field = qobject_cast<TField*>(component))
        return field->dataSet() ? field->dataSet()->objectName() + field->name() : QString();
    return component->objectName();
}

QList<QObject*> FormComponents(QObject* form)
{
    return form->findChildren<QObject*>();
}

bool ReadTranslatableTexts(QObject* component, TranslatableTexts* texts)
{
    const TranslatableClass* kind = translatableClass(component);
    if (!kind || (!kind->caption && !kind->item))
        return false;
    *texts = TranslatableTexts();
    if (kind->caption) {
        texts->hasCaption = true;
        texts->caption = kind->caption(component);
    }
    if (kind->item && kind->itemCount) {
        texts->hasItems = true;
        const int count = kind->itemCount(component);
        for (int i = 0; i < count; ++i)
            texts->items << kind->item(component, i);
    }
    return true;
}

QString JoinItemList(const QStringList& items)
{
    QStringList parts;
    for (const QString& item : items) {
        if (item.contains(QLatin1Char(' ')) || item.contains(QLatin1Char(',')) ||
            item.contains(QLatin1Char('"'))) {
            QString quoted = item;
            quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
            parts << QLatin1Char('"') + quoted + QLatin1Char('"');
        } else {
            parts << item;
        }
    }
    return parts.join(QLatin1Char(','));
}

QStringList SplitItemList(const QString& text)
{
    QStringList parts;
    if (text.isEmpty())
        return parts;
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (true) {
        QString part;
        if (i < n && text[i] == QLatin1Char('"')) {
            ++i;
            while (i < n) {
                if (text[i] == QLatin1Char('"')) {
                    if (i + 1 < n && text[i + 1] == QLatin1Char('"')) {
                        part += QLatin1Char('"');
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                part += text[i++];
            }
            // Whatever stands between the closing quote and the comma
            // belongs to the item (a translator's stray text is kept).
            while (i < n && text[i] != QLatin1Char(','))
                part += text[i++];
        } else {
            while (i < n && text[i] != QLatin1Char(','))
                part += text[i++];
        }
        parts << part;
        if (i >= n)
            break;
        ++i; // the comma
    }
    return parts;
}

namespace {

struct FormRow
{
    QString component;
    QString translation;
    int type = 0;
};

void applyRow(QWidget* form, const QHash<QString, QObject*>& components, const FormRow& row)
{
    if (row.component == form->objectName()) {
        // A text recorded but not translated yet keeps the designed caption.
        if (row.translation.isEmpty())
            return;
        form->setWindowTitle(row.translation);
        if (IsStandardListForm(form))
            if (QObject* item = components.value(QStringLiteral("mnuFormCaption")))
                if (const TranslatableClass* kind = translatableClass(item);
                    kind && kind->setCaption)
                    kind->setCaption(item, row.translation);
        return;
    }
    QObject* component = components.value(row.component);
    if (!component)
        return;
    const TranslatableClass* kind = translatableClass(component);
    if (!kind)
        return;
    if (row.translation.isEmpty()) {
        if (kind->setGridTexts)
            kind->setGridTexts(component);
    } else if (row.type == 0) {
        if (kind->setCaption)
            kind->setCaption(component, row.translation);
    } else if (kind->itemCount && kind->setItem) {
        const QStringList parts = SplitItemList(row.translation);
        const int count = kind->itemCount(component);
        for (int i = 0; i < parts.size() && i < count; ++i)
            kind->setItem(component, i, parts[i]);
    }
}

} // namespace

QString TranslateText(const QString& text, const QString& formName, const QString& compName)
{
    return translateText(text, formName, compName, false);
}

void TranslateForm(QWidget* form, const QString& languageCode)
{
    if (!form || InterfaceIsTurkish())
        return;
    if (InterfaceLanguage() == QLatin1String("ka"))
        ApplyLanguageFont(form,
                          ReadSetting(QStringLiteral("Font"),
                                      InterfaceLanguage() + QStringLiteral(" language Font Name"),
                                      QStringLiteral("AcadNusx")));
    TOrvanixDB* db = SetupConnection();
    if (!db)
        return;
    const QString base = IsStandardListForm(form)
                             ? QStringLiteral("FORMNAME=") + QuoteSql(QStringLiteral("FSTDDEV"))
                             : QStringLiteral("1=0");
    const QString sql =
        QStringLiteral("SELECT COMPNAME,LANGSENT AS CAPTION,TRANSLATION,ISNULL(CTYPE,0) AS "
                       "CTYPE,FORMNAME FROM LANGSENTD INNER JOIN LANGSENT ON "
                       "LANGSENT.LANGSENTID=LANGSENTD.LANGSENTID WHERE (") +
        base + QStringLiteral(" or FORMNAME=") + QuoteSql(FoldedFormName(form->objectName())) +
        QStringLiteral(") AND LANGCODE=") + QuoteSql(StoredLanguageCode(languageCode));
    bool rows = false;
    const std::unique_ptr<TDDSet> ds = OpenSqlDataSet(sql, &rows, db);
    if (!ds || !rows)
        return;
    // The shared base form's rows first, so that the form's own translation
    // of a component wins over the base form's whatever order the server
    // returns them in.
    QList<FormRow> baseRows, ownRows;
    TField* formName = ds->fieldByName(QStringLiteral("FORMNAME"));
    TField* component = ds->fieldByName(QStringLiteral("COMPNAME"));
    TField* translation = ds->fieldByName(QStringLiteral("TRANSLATION"));
    TField* type = ds->fieldByName(QStringLiteral("CTYPE"));
    for (ds->first(); !ds->eof(); ds->next()) {
        FormRow row{component->asString(), translation->asString(), type->asString().toInt()};
        (formName->asString() == QLatin1String("FSTDDEV") ? baseRows : ownRows) << row;
    }
    const QHash<QString, QObject*> components = componentsByName(form);
    for (const QList<FormRow>* list : {&baseRows, &ownRows})
        for (const FormRow& row : *list)
            applyRow(form, components, row);
}

void ApplyLanguageFont(QWidget* form, const QString& fontName)
{
    if (!form)
        return;
    // The second translation editor keeps its Latin-text grid readable.
    QList<QWidget*> keep;
    if (form->objectName() == QLatin1String("FLangSentD2"))
        for (QWidget* w : form->findChildren<QWidget*>())
            if (w->objectName() == QLatin1String("DBGEng") ||
                w->objectName().startsWith(QLatin1String("cxGridDBBandedColumn")))
                keep << w;
    // Kept controls hold their own font, so the form's does not reach them.
    for (QWidget* w : keep) {
        QFont f = w->font();
        f.setFamily(f.family());
        w->setFont(f);
    }
    const auto kept = [&keep](QWidget* w) {
        for (QWidget* k : keep)
            if (k == w || k->isAncestorOf(w))
                return true;
        return false;
    };
    QList<QWidget*> all{form};
    all += form->findChildren<QWidget*>();
    for (QWidget* w : all) {
        if (kept(w))
            continue;
        QFont f = w->font();
        f.setFamily(fontName);
        w->setFont(f);
    }
}

void InstallMessageTranslation()
{
    SetMessageTranslator([](const QString& text, bool confirm) {
        return translateText(text, QString(), QString(), confirm);
    });
}
