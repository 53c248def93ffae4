// The translation editors' harvest: every translatable text of a form (or
// a data module) becomes a LANGSENT row with one LANGSENTD row for the
// working language, ready for a translator to fill in.

#include "Translation.h"
#include "TranslationStore.h"

#include "KeyNumbering.h"
#include "KjxError.h"
#include "Logs.h"
#include "Messages.h"
#include "SqlHelpers.h"
#include "SqlLiterals.h"
#include "TDDSet.h"
#include "TOrvanixDB.h"

#include <QHash>
#include <QWidget>

namespace {

const QString kBaseForm = QStringLiteral("FSTDDEV");

// Kept out of translation by its tag.
constexpr int kUntranslatedTag = 7;

QString languageToHarvest()
{
    const QString code = StoredLanguageCode(InterfaceLanguage());
    if (code.isEmpty() || code == QLatin1String("TR"))
        throw KjxError(QStringLiteral("Lütfen Önce Bir Dil Seçiniz."));
    return code;
}

// A number read back from the database, safe to write into a statement.
bool isNumber(const QString& text)
{
    bool ok = false;
    text.toLongLong(&ok);
    return ok;
}

QString typeCondition(int type)
{
    return type == 0 ? QStringLiteral("ISNULL(CTYPE,0)=0") : QStringLiteral("ISNULL(CTYPE,0)<>0");
}

// One harvest of one form or module into one language. The rows already
// there are read with two statements at the start, so a repeated harvest
// writes only what is missing.
class Harvest
{
public:
    Harvest(TOrvanixDB* db, const QString& formName, const QString& condition,
            const QString& language)
        : m_db(db), m_form(formName), m_condition(condition), m_language(language)
    {
    }

    bool readExisting();
    // One component (or the form itself): its source row, the translation
    // of its caption, and of its items when it has a list of them.
    void visit(const QString& name, const QString& text, const QStringList* items);

private:
    QString sourceRow(const QString& name, const QString& text);
    void ensureTranslation(const QString& sourceId, int type, const QString& text,
                           const QStringList& items);
    QString suggestion(int type, const QString& text, const QStringList& items);

    struct Translation
    {
        QString rowId;
        QString text;
    };
    TOrvanixDB* m_db;
    QString m_form, m_condition, m_language;
    QHash<QString, QString> m_sources;
    QHash<QString, Translation> m_translations;
};

QString translationKey(const QString& sourceId, int type)
{
    return sourceId + (type == 0 ? QStringLiteral("/0") : QStringLiteral("/1"));
}

bool Harvest::readExisting()
{
    bool rows = false;
    std::unique_ptr<TDDSet> sources =
        OpenSqlDataSet(QStringLiteral("SELECT LANGSENTID,FORMNAME,COMPNAME FROM LANGSENT WHERE (") +
                           m_condition + QLatin1Char(')'),
                       &rows, m_db);
    if (!sources)
        return false;
    if (rows) {
        // The form's own row of a component wins over the base form's.
        QHash<QString, QString> own;
        for (sources->first(); !sources->eof(); sources->next()) {
            const QString comp = sources->fieldByName(QStringLiteral("COMPNAME"))->asString();
            const QString id = sources->fieldByName(QStringLiteral("LANGSENTID"))->asString();
            const bool base =
                sources->fieldByName(QStringLiteral("FORMNAME"))->asString() == kBaseForm &&
                m_form != kBaseForm;
            QHash<QString, QString>& into = base ? m_sources : own;
            if (!into.contains(comp))
                into.insert(comp, id);
        }
        for (auto it = own.cbegin(); it != own.cend(); ++it)
            m_sources.insert(it.key(), it.value());
    }
    std::unique_ptr<TDDSet> translations = OpenSqlDataSet(
        QStringLiteral("SELECT LANGSENTDID,LANGSENTID,TRANSLATION,ISNULL(CTYPE,0) AS CTYPE FROM "
                       "LANGSENTD WHERE LANGCODE=") +
            QuoteSql(m_language) +
            QStringLiteral(" AND LANGSENTID IN (SELECT LANGSENTID FROM LANGSENT WHERE (") +
            m_condition + QStringLiteral("))"),
        &rows, m_db);
    if (!translations)
        return false;
    if (rows)
        for (translations->first(); !translations->eof(); translations->next()) {
            const QString key = translationKey(
                translations->fieldByName(QStringLiteral("LANGSENTID"))->asString(),
                translations->fieldByName(QStringLiteral("CTYPE"))->asString().toInt());
            const Translation t{
                translations->fieldByName(QStringLiteral("LANGSENTDID"))->asString(),
                translations->fieldByName(QStringLiteral("TRANSLATION"))->asString()};
            // A filled row of a text wins over an empty one.
            if (!m_translations.contains(key) || m_translations.value(key).text.isEmpty())
                m_translations.insert(key, t);
        }
    return true;
}

void Harvest::visit(const QString& name, const QString& text, const QStringList* items)
{
    // A component without a name cannot be found again when the form is
    // translated (nor one whose name does not fit the column); the record
    // counter shows numbers, not words; "qt_" names are the toolkit's own
    // parts of a control, whose texts the control itself carries.
    if (name.isEmpty() || name.size() > kLangNameWidth || name == QLatin1String("mnuRecInfo") ||
        name.startsWith(QLatin1String("qt_")))
        return;
    const QString id = sourceRow(name, text.left(kLangSourceWidth));
    if (!isNumber(id))
        return;
    ensureTranslation(id, 0, text, {});
    if (items && !items->isEmpty())
        ensureTranslation(id, 1, QString(), *items);
}

QString Harvest::sourceRow(const QString& name, const QString& text)
{
    const auto found = m_sources.constFind(name);
    if (found != m_sources.cend())
        return found.value();
    const qint64 number =
        NextNumber(*m_db, QStringLiteral("LANGSENT"), QStringLiteral("LANGSENTID"));
    if (number <= 0)
        return {};
    const QString insert =
        QStringLiteral("INSERT INTO LANGSENT (LANGSENTID,FORMNAME, COMPNAME, LANGSENT) VALUES (") +
        QString::number(number) + QLatin1Char(',') + QuoteSql(m_form) + QLatin1Char(',') +
        QuoteSql(name) + QLatin1Char(',') + QuoteSql(text) + QLatin1Char(')');
    // Another translator harvesting the same form at the same moment may
    // have stored it first: then his row is the one.
    const QString select = QStringLiteral("SELECT LANGSENTID FROM LANGSENT WHERE FORMNAME=") +
                           QuoteSql(m_form) + QStringLiteral(" AND COMPNAME=") + QuoteSql(name) +
                           QStringLiteral(" AND LANGSENT=") + QuoteSql(text);
    QStringList values;
    if (!InsertOrReadWinner(m_db, insert, select, {QStringLiteral("LANGSENTID")}, &values))
        return {};
    m_sources.insert(name, values.value(0));
    return values.value(0);
}

QString Harvest::suggestion(int type, const QString& text, const QStringList& items)
{
    if (type != 0) {
        // Item by item, so that the service never sees the list's quotes;
        // one item it cannot translate leaves the whole list to the
        // translator.
        QStringList translated;
        for (const QString& item : items) {
            const QString t = item.isEmpty() ? QString() : TranslateByMachine(item, m_language);
            if (t.isEmpty() && !item.isEmpty())
                return {};
            translated << t;
        }
        return JoinItemList(translated);
    }
    if (text.isEmpty())
        return {};
    // The same text translated on another form.
    QStringList values;
    bool found = false;
    if (LookUpRow(
            m_db,
            QStringLiteral("SELECT TRANSLATION FROM LANGSENT,LANGSENTD WHERE LANGCODE=") +
                QuoteSql(m_language) +
                QStringLiteral(" AND LANGSENT.LANGSENTID=LANGSENTD.LANGSENTID AND "
                               "ISNULL(TRANSLATION,'')<>'' AND ISNULL(CTYPE,0)=0 AND LANGSENT=") +
                QuoteSql(text.left(kLangSourceWidth)),
            {QStringLiteral("TRANSLATION")}, &values, &found) &&
        found)
        return values.value(0);
    return TranslateByMachine(text, m_language);
}

void Harvest::ensureTranslation(const QString& sourceId, int type, const QString& text,
                                const QStringList& items)
{
    const QString key = translationKey(sourceId, type);
    const auto existing = m_translations.constFind(key);
    if (existing != m_translations.cend() && !existing.value().text.isEmpty())
        return;
    const QString proposed = suggestion(type, text, items).left(kLangTranslationWidth);
    if (existing != m_translations.cend()) {
        // An empty row stays as it is until there is something to put in
        // it; one a translator filled meanwhile is left alone.
        if (!proposed.isEmpty() && isNumber(existing.value().rowId))
            RunSqlStatement(m_db, QStringLiteral("UPDATE LANGSENTD SET TRANSLATION=") +
                                      QuoteSql(proposed) +
                                      QStringLiteral(" WHERE ISNULL(TRANSLATION,'')='' AND "
                                                     "LANGSENTDID=") +
                                      existing.value().rowId);
        return;
    }
    const QString insert =
        QStringLiteral("INSERT INTO LANGSENTD (LANGSENTID, LANGCODE, TRANSLATION,CTYPE) VALUES (") +
        sourceId + QLatin1Char(',') + QuoteSql(m_language) + QLatin1Char(',') + QuoteSql(proposed) +
        QLatin1Char(',') + QString::number(type == 0 ? 0 : 1) + QLatin1Char(')');
    const QString select = QStringLiteral("SELECT LANGSENTDID,TRANSLATION FROM LANGSENTD WHERE "
                                          "LANGSENTID=") +
                           sourceId + QStringLiteral(" AND LANGCODE=") + QuoteSql(m_language) +
                           QStringLiteral(" AND ") + typeCondition(type);
    QStringList values;
    if (InsertOrReadWinner(m_db, insert, select,
                           {QStringLiteral("LANGSENTDID"), QStringLiteral("TRANSLATION")}, &values))
        m_translations.insert(key, {values.value(0), values.value(1)});
}

bool untranslatedByTag(const QObject* component)
{
    bool ok = false;
    return component->property("Tag").toInt(&ok) == kUntranslatedTag && ok;
}

void harvest(QObject* owner, const QString& formName, const QString& condition,
             const QString& language, const QString* ownCaption, bool withItems)
{
    TOrvanixDB* db = SetupConnection();
    if (!db)
        return;
    ShowStatusText(formName + QStringLiteral(" Cevriliyor..."));
    Harvest h(db, formName, condition, language);
    if (!h.readExisting())
        return;
    if (ownCaption)
        h.visit(owner->objectName(), *ownCaption, nullptr);
    for (QObject* component : FormComponents(owner)) {
        if (untranslatedByTag(component))
            continue;
        TranslatableTexts texts;
        if (!ReadTranslatableTexts(component, &texts))
            continue;
        h.visit(TranslatableName(component), texts.caption,
                withItems && texts.hasItems ? &texts.items : nullptr);
    }
}

} // namespace

void HarvestFormTexts(QWidget* form)
{
    if (!form)
        return;
    const QString language = languageToHarvest();
    const QString name = FoldedFormName(form->objectName(), true);
    const QString base = IsStandardListForm(form)
                             ? QStringLiteral("FORMNAME=") + QuoteSql(kBaseForm)
                             : QStringLiteral("1=0");
    const QString condition = base + QStringLiteral(" OR FORMNAME=") + QuoteSql(name);
    const QString caption = form->windowTitle();
    harvest(form, name, condition, language, &caption, true);
}

void HarvestModuleTexts(QObject* module)
{
    if (!module)
        return;
    const QString language = languageToHarvest();
    const QString name = module->objectName().toUpper();
    harvest(module, name, QStringLiteral("FORMNAME=") + QuoteSql(name), language, nullptr, false);
}

bool StoreComponentTranslation(const QString& formName, bool acceptBaseForm,
                               const QString& compName, const QString& sourceText,
                               const QString& languageCode, const QString& translation)
{
    TOrvanixDB* db = SetupConnection();
    const QString language = StoredLanguageCode(languageCode);
    if (!db || compName.isEmpty() || compName.size() > kLangNameWidth || language.isEmpty())
        return false;
    const QString form = formName.toUpper().left(kLangNameWidth);
    QString condition = QStringLiteral("(FORMNAME=") + QuoteSql(form);
    if (acceptBaseForm)
        condition += QStringLiteral(" OR  FORMNAME=") + QuoteSql(kBaseForm);
    const QString findSource = QStringLiteral("SELECT * FROM LANGSENT WHERE ") + condition +
                               QStringLiteral(") AND COMPNAME=") + QuoteSql(compName);
    QStringList values;
    bool found = false;
    if (!LookUpRow(db, findSource, {QStringLiteral("LANGSENTID")}, &values, &found))
        return false;
    if (!found) {
        const qint64 number =
            NextNumber(*db, QStringLiteral("LANGSENT"), QStringLiteral("LANGSENTID"));
        if (number <= 0)
            return false;
        const QString insert =
            QStringLiteral(
                "INSERT INTO LANGSENT (LANGSENTID,FORMNAME,COMPNAME,LANGSENT) VALUES (") +
            QString::number(number) + QLatin1Char(',') + QuoteSql(form) + QLatin1Char(',') +
            QuoteSql(compName) + QLatin1Char(',') + QuoteSql(sourceText.left(kLangSourceWidth)) +
            QLatin1Char(')');
        if (!InsertOrReadWinner(db, insert, findSource, {QStringLiteral("LANGSENTID")}, &values))
            return false;
    }
    const QString sourceId = values.value(0);
    if (!isNumber(sourceId))
        return false;
    const QString text = QuoteSql(translation.left(kLangTranslationWidth));
    const QString findTranslation = QStringLiteral("SELECT * FROM LANGSENTD WHERE LANGSENTID=") +
                                    sourceId + QStringLiteral(" AND LANGCODE=") +
                                    QuoteSql(language) + QStringLiteral(" AND ") + typeCondition(0);
    if (!LookUpRow(db, findTranslation, {QStringLiteral("LANGSENTDID")}, &values, &found))
        return false;
    if (found)
        return RunSqlStatement(db, QStringLiteral("UPDATE LANGSENTD SET TRANSLATION=") + text +
                                       QStringLiteral(" WHERE LANGSENTDID=") + values.value(0));
    return InsertOrReadWinner(
        db,
        QStringLiteral("INSERT INTO LANGSENTD (LANGSENTID,LANGCODE,TRANSLATION,CTYPE) VALUES (") +
            sourceId + QLatin1Char(',') + QuoteSql(language) + QLatin1Char(',') + text +
            QStringLiteral(",0)"),
        findTranslation, {QStringLiteral("LANGSENTDID")}, &values);
}
