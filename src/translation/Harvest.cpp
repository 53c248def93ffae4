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
// there are read with two statements at the start and the translations of
// the same texts made elsewhere with one more, so a repeated harvest
// writes only what is missing.
class Harvest
{
public:
    Harvest(TOrvanixDB* db, const QString& formName, const QString& condition,
            const QString& language)
        : m_db(db), m_form(formName), m_condition(condition), m_language(language),
          m_machine(MachineTranslationOn())
    {
    }

    bool readExisting();
    // One component (or the form itself), harvested by run(): its source
    // row, the translation of its caption, and of its items when it has a
    // list of them.
    void visit(const QString& name, const QString& text, const QStringList* items);
    void run();

private:
    struct Component
    {
        QString name, text, id;
        QStringList items;
    };
    QString sourceRow(const QString& name, const QString& text);
    bool needsTranslation(const QString& sourceId, int type) const;
    void readTranslationsElsewhere(const QStringList& texts);
    void ensureTranslation(const QString& sourceId, int type, const QString& text,
                           const QStringList& items);
    QString suggestion(int type, const QString& text, const QStringList& items);
    // Runs an INSERT another translator may be running at the same moment;
    // when the unique keys turn it away, `select` finds his row. Empty when
    // neither (reported).
    QString insertOrFind(const QString& insert, const QString& inserted, const QString& select,
                         const QString& column);

    TOrvanixDB* m_db;
    QString m_form, m_condition, m_language;
    bool m_machine;
    QList<Component> m_components;
    QHash<QString, QString> m_sources;
    // Translations of the form's rows by source row and kind.
    QHash<QString, QString> m_translations;
    QHash<QString, QString> m_elsewhere;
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
        QStringLiteral("SELECT LANGSENTID,TRANSLATION,ISNULL(CTYPE,0) AS CTYPE FROM "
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
            const QString text =
                translations->fieldByName(QStringLiteral("TRANSLATION"))->asString();
            // A filled row of a text wins over an empty one.
            if (m_translations.value(key).isEmpty())
                m_translations.insert(key, text);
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
    m_components << Component{name, text, QString(), items ? *items : QStringList()};
}

void Harvest::run()
{
    QStringList untranslated;
    for (Component& c : m_components) {
        c.id = sourceRow(c.name, c.text.left(kLangSourceWidth));
        if (isNumber(c.id) && needsTranslation(c.id, 0) && !c.text.isEmpty())
            untranslated << c.text.left(kLangSourceWidth);
    }
    readTranslationsElsewhere(untranslated);
    for (const Component& c : std::as_const(m_components)) {
        if (!isNumber(c.id))
            continue;
        ensureTranslation(c.id, 0, c.text, {});
        if (!c.items.isEmpty())
            ensureTranslation(c.id, 1, QString(), c.items);
    }
}

QString Harvest::insertOrFind(const QString& insert, const QString& inserted, const QString& select,
                              const QString& column)
{
    QString error;
    if (m_db->execCommand(insert, &error))
        return inserted;
    QStringList values;
    bool found = false;
    if (LookUpRow(m_db, select, {column}, &values, &found) && found)
        return values.value(0);
    ReportError(error);
    return {};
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
    const QString insert = SourceInsertStatement(number, m_form, name, text);
    const QString select = QStringLiteral("SELECT LANGSENTID FROM LANGSENT WHERE FORMNAME=") +
                           QuoteSql(m_form) + QStringLiteral(" AND COMPNAME=") + QuoteSql(name) +
                           QStringLiteral(" AND LANGSENT=") + QuoteSql(text);
    const QString id =
        insertOrFind(insert, QString::number(number), select, QStringLiteral("LANGSENTID"));
    if (!id.isEmpty())
        m_sources.insert(name, id);
    return id;
}

bool Harvest::needsTranslation(const QString& sourceId, int type) const
{
    return m_translations.value(translationKey(sourceId, type)).isEmpty();
}

void Harvest::readTranslationsElsewhere(const QStringList& texts)
{
    // In portions, so that a statement stays of a reasonable length.
    constexpr int kPortion = 100;
    for (qsizetype from = 0; from < texts.size(); from += kPortion) {
        QStringList quoted;
        for (const QString& t : texts.mid(from, kPortion))
            quoted << QuoteSql(t);
        bool rows = false;
        const std::unique_ptr<TDDSet> ds = OpenSqlDataSet(
            QStringLiteral("SELECT LANGSENT,TRANSLATION FROM LANGSENT,LANGSENTD WHERE LANGCODE=") +
                QuoteSql(m_language) +
                QStringLiteral(
                    " AND LANGSENT.LANGSENTID=LANGSENTD.LANGSENTID AND "
                    "ISNULL(TRANSLATION,'')<>'' AND ISNULL(CTYPE,0)=0 AND LANGSENT IN (") +
                quoted.join(QLatin1Char(',')) + QLatin1Char(')'),
            &rows, m_db);
        if (!ds || !rows)
            continue;
        for (ds->first(); !ds->eof(); ds->next()) {
            const QString text = ds->fieldByName(QStringLiteral("LANGSENT"))->asString();
            if (!m_elsewhere.contains(text))
                m_elsewhere.insert(text,
                                   ds->fieldByName(QStringLiteral("TRANSLATION"))->asString());
        }
    }
}

QString Harvest::suggestion(int type, const QString& text, const QStringList& items)
{
    if (type != 0) {
        if (!m_machine)
            return {};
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
    const QString elsewhere = m_elsewhere.value(text.left(kLangSourceWidth));
    if (!elsewhere.isEmpty() || !m_machine)
        return elsewhere;
    return TranslateByMachine(text, m_language);
}

void Harvest::ensureTranslation(const QString& sourceId, int type, const QString& text,
                                const QStringList& items)
{
    const QString key = translationKey(sourceId, type);
    const bool exists = m_translations.contains(key);
    if (!needsTranslation(sourceId, type))
        return;
    const QString proposed = suggestion(type, text, items).left(kLangTranslationWidth);
    const QString ofThisRow = QStringLiteral("LANGSENTID=") + sourceId +
                              QStringLiteral(" AND LANGCODE=") + QuoteSql(m_language) +
                              QStringLiteral(" AND ") + typeCondition(type);
    if (exists) {
        // An empty row stays as it is until there is something to put in
        // it; one a translator filled meanwhile is left alone.
        if (!proposed.isEmpty() &&
            RunSqlStatement(
                m_db, QStringLiteral("UPDATE LANGSENTD SET TRANSLATION=") + QuoteSql(proposed) +
                          QStringLiteral(" WHERE ISNULL(TRANSLATION,'')='' AND ") + ofThisRow))
            m_translations.insert(key, proposed);
        return;
    }
    const QString insert =
        QStringLiteral("INSERT INTO LANGSENTD (LANGSENTID, LANGCODE, TRANSLATION,CTYPE) VALUES (") +
        sourceId + QLatin1Char(',') + QuoteSql(m_language) + QLatin1Char(',') + QuoteSql(proposed) +
        QLatin1Char(',') + QString::number(type == 0 ? 0 : 1) + QLatin1Char(')');
    // Another translator's row, found when the unique key turns this one
    // away, counts as there.
    if (!insertOrFind(insert, QStringLiteral("1"),
                      QStringLiteral("SELECT 1 AS FOUND FROM LANGSENTD WHERE ") + ofThisRow,
                      QStringLiteral("FOUND"))
             .isEmpty())
        m_translations.insert(key, proposed);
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
    h.run();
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
    const QString sourceId =
        SourceRowId(db, findSource, form, compName, sourceText.left(kLangSourceWidth));
    if (!isNumber(sourceId))
        return false;
    const QString text = QuoteSql(translation.left(kLangTranslationWidth));
    QStringList values;
    bool found = false;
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
