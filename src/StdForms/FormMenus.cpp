#include "FormMenus.h"

#include "FormOpeners.h"
#include "KjxError.h"
#include "Login.h"
#include "Messages.h"
#include "ScriptEngine.h"
#include "ScriptLimits.h"
#include "SqlHelpers.h"
#include "SqlLiterals.h"
#include "TDDSet.h"
#include "TFSDM.h"
#include "TField.h"
#include "TOrvanixDB.h"
#include "UiServices.h"

#include <QAction>
#include <QLayout>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QSet>
#include <QToolBar>
#include <QToolButton>

#include <memory>

using kjx::script::HostError;
using kjx::script::ScriptEngine;

namespace {

const char* const kFormProperty = "kjxMenuForm";

QString menuSelect(const QString& where)
{
    return QStringLiteral("SELECT *,   (select top 1 sm.ustmenu from tdmenu sm where sm.ustmenu= "
                          "TDMENU.MENUID) AS  HASSUBITEM   FROM TDMENU    WHERE ") +
           where;
}

QString childrenWhere(int parentId, const QString& formName)
{
    // The parent's id follows the "0" directly, as the menus have always
    // been read ("USTMENU=012" is 12).
    return QStringLiteral("USTMENU=0") + QString::number(parentId) +
           QStringLiteral(" AND  FORMADI=") + QuoteSql(formName);
}

QMenuBar* formMenuBar(QWidget* form)
{
    if (auto* main = qobject_cast<QMainWindow*>(form))
        return main->menuBar();
    if (auto* bar = form->findChild<QMenuBar*>())
        return bar;
    auto* bar = new QMenuBar(form);
    bar->setObjectName(QStringLiteral("MainMenu"));
    if (form->layout())
        form->layout()->setMenuBar(bar);
    return bar;
}

// The item of that caption among `container`'s actions, appended when
// there is none.
QAction* matchOrAppend(QWidget* container, const QString& caption)
{
    for (QAction* a : container->actions())
        if (a->text() == caption)
            return a;
    auto* a = new QAction(caption, container);
    container->addAction(a);
    return a;
}

void wireItem(QAction* item, QWidget* form, int menuId)
{
    item->setData(menuId);
    if (item->property(kFormProperty).isValid())
        return;
    item->setProperty(kFormProperty, QVariant::fromValue<QObject*>(form));
    QObject::connect(item, &QAction::triggered, item, [item] { RunMenuCommand(item); });
}

std::unique_ptr<TDDSet> readRows(const QString& sql)
{
    bool hasRows = false;
    std::unique_ptr<TDDSet> rows = OpenSqlDataSet(sql, &hasRows);
    if (!rows || !hasRows)
        return nullptr;
    return rows;
}

int intField(TDDSet* rows, const char* name)
{
    TField* f = rows->findField(QString::fromLatin1(name));
    return f ? f->value().toInt() : 0;
}

QString textField(TDDSet* rows, const char* name)
{
    TField* f = rows->findField(QString::fromLatin1(name));
    return f ? f->asString() : QString();
}

// Builds the rows of `sql` into `container` (a menu bar or a menu) and
// recurses into each row's children. `path` holds the ids from the top
// down to here: a row already on it would repeat the branch for ever.
void buildItems(QWidget* container, QWidget* form, const QString& sql, QSet<int>& path)
{
    std::unique_ptr<TDDSet> rows = readRows(sql);
    if (!rows)
        return;
    const QString formName = form->objectName();
    struct Row
    {
        int id;
        QString caption;
    };
    QList<Row> list;
    for (rows->first(); !rows->eof(); rows->next())
        list << Row{intField(rows.get(), "MENUID"), textField(rows.get(), "CAPTION")};
    rows.reset();
    for (const Row& r : list) {
        if (path.contains(r.id))
            continue;
        QAction* item = matchOrAppend(container, r.caption);
        item->setText(r.caption);
        wireItem(item, form, r.id);
        path.insert(r.id);
        QMenu* sub = item->menu();
        const bool madeHere = !sub;
        if (!sub) {
            sub = new QMenu(r.caption, container);
            item->setMenu(sub);
        }
        buildItems(sub, form, menuSelect(childrenWhere(r.id, formName)), path);
        if (madeHere && sub->actions().isEmpty()) {
            item->setMenu(nullptr);
            delete sub;
        }
        path.remove(r.id);
    }
}

// The toolbar form: drop-down buttons for rows with children, plain
// buttons for the others; the drop-downs are built as menus.
void buildToolBar(QToolBar* bar, QWidget* form)
{
    const QString formName = form->objectName();
    std::unique_ptr<TDDSet> rows = readRows(menuSelect(
        QStringLiteral("(USTMENU=0 OR USTMENU IS NULL) AND  FORMADI=") + QuoteSql(formName)));
    if (!rows)
        return;
    struct Row
    {
        int id;
        QString caption;
        bool hasChildren;
    };
    QList<Row> list;
    for (rows->first(); !rows->eof(); rows->next())
        list << Row{intField(rows.get(), "MENUID"), textField(rows.get(), "CAPTION"),
                    intField(rows.get(), "HASSUBITEM") > 0};
    rows.reset();
    for (const Row& r : list) {
        QAction* item = matchOrAppend(bar, r.caption);
        wireItem(item, form, r.id);
        if (!r.hasChildren)
            continue;
        QMenu* sub = item->menu();
        if (!sub) {
            sub = new QMenu(r.caption, bar);
            item->setMenu(sub);
            if (auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(item)))
                button->setPopupMode(QToolButton::InstantPopup);
        }
        QSet<int> path{r.id};
        buildItems(sub, form, menuSelect(childrenWhere(r.id, formName)), path);
    }
}

QList<std::function<void(ScriptEngine*)>>& extraBindings()
{
    static QList<std::function<void(ScriptEngine*)>> registrars;
    return registrars;
}

} // namespace

ScriptEngine* FormScriptEngine()
{
    static ScriptEngine* engine = new ScriptEngine;
    return engine;
}

void LoadFormMenus(QWidget* form, QToolBar* toolBar)
{
    if (!form || !FSDM)
        return;
    if (toolBar) {
        buildToolBar(toolBar, form);
        return;
    }
    const QString top = menuSelect(QStringLiteral("(USTMENU=0 OR USTMENU IS NULL) AND  FORMADI=") +
                                   QuoteSql(form->objectName()));
    // Read first: a form without rows gets no menu bar.
    if (!readRows(top))
        return;
    QSet<int> path;
    buildItems(formMenuBar(form), form, top, path);
}

void RunMenuCommand(QAction* item)
{
    if (!item)
        return;
    // The phone needs nobody logged in; the framework's forms do.
    auto* form = qobject_cast<QWidget*>(item->property(kFormProperty).value<QObject*>());
    if (form && form == FormsMainWindow() && !EnsureLoggedIn(form))
        return;
    const QString sql = QStringLiteral("SELECT KOMUT FROM TDMENU WHERE MENUID = ") +
                        QString::number(item->data().toInt());
    const QString command = SqlLookup(sql);
    if (command.trimmed().isEmpty())
        return;
    // A command run from a form that a running command opened gets an
    // engine of its own: the shared one is busy below it.
    std::unique_ptr<ScriptEngine> own;
    ScriptEngine* engine = FormScriptEngine();
    if (engine->isRunning()) {
        own = std::make_unique<ScriptEngine>();
        engine = own.get();
    }
    engine->reset();
    RegisterScriptBindings(engine);
    engine->setTimeLimit(MenuCommandTimeLimitMs(),
                         (form ? form->objectName() : QString()) + QStringLiteral(" \"") +
                             item->text().remove(QLatin1Char('&')) + QLatin1Char('"'));
    if (!engine->execute(command))
        UiServices::instance().exceptionBox(engine->lastError().text());
}

void RegisterScriptBindings(ScriptEngine* engine)
{
    if (QMainWindow* main = FormsMainWindow()) {
        engine->registerObject(QStringLiteral("FMain"), main);
        engine->registerClass(QStringLiteral("TFMain"), main->metaObject());
    }
    if (FSDM) {
        engine->registerObject(QStringLiteral("FSDM"), FSDM);
        engine->registerClass(QStringLiteral("TFSDM"), &TFSDM::staticMetaObject);
    }
    // FieldByName, Execute and Value are members of these classes.
    engine->registerClass(QStringLiteral("TDDSet"), &TDDSet::staticMetaObject);
    engine->registerClass(QStringLiteral("TOrvanixDB"), &TOrvanixDB::staticMetaObject);
    engine->registerClass(QStringLiteral("TField"), &TField::staticMetaObject);
    engine->registerProcedure(QStringLiteral("inherited"), {},
                              [](const QVariantList&) { return QVariant(); });
    engine->registerProcedure(
        QStringLiteral("FCSR"), {QMetaType::fromType<QString>(), QMetaType::fromType<int>()},
        [](const QVariantList& a) {
            try {
                FCSR(a.value(0).toString(), a.value(1).toInt());
            } catch (const KjxError& e) {
                throw HostError(e.text());
            }
            return QVariant();
        },
        1);
    engine->registerFunction(
        QStringLiteral("Confirm"), {QMetaType::fromType<QString>()}, QMetaType::fromType<bool>(),
        [](const QVariantList& a) { return QVariant(AskConfirm(a.value(0).toString())); });
    for (const auto& add : extraBindings())
        add(engine);
}

void AddScriptBindings(std::function<void(ScriptEngine*)> registrar)
{
    extraBindings().append(std::move(registrar));
}

void FCSR(const QString& formName, int mode)
{
    bool hasRow = false;
    std::unique_ptr<TDDSet> row = OpenSqlDataSet(
        QStringLiteral("SELECT ISNULL(CLASSNAME,'T' + FORMADI)  FROM FORMLAR WHERE FORMADI = ") +
            QuoteSql(formName),
        &hasRow);
    const QString className =
        row && hasRow && row->fieldCount() > 0 ? row->field(0)->asString() : QString();
    row.reset();
    if (!className.isEmpty() && className != QLatin1String("TFStdDev")) {
        // Tabbed like any other open from the main window: a modal form
        // would hold the phone window and the shared script engine.
        QPointer<QWidget> form;
        OpenForm(className, &form, mode, false, QString());
        return;
    }
    OpenFormByName(formName, mode, true);
}
