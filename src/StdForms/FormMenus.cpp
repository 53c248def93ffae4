#include "FormMenus.h"

#include "FormOpeners.h"
#include "KjxError.h"
#include "LoginState.h"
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
#include <QHash>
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
// Marks the items and sub-menus made from TDMENU rows (not the form's own).
const char* const kBuiltProperty = "kjxMenuBuilt";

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

// A form's TDMENU rows, read in one statement and kept by parent in the
// order the table gives them. A query per item (and an item looked up by
// caption among all its siblings) made a long menu cost the square of its
// length at every start.
struct MenuTree
{
    struct Row
    {
        int id;
        QString caption;
    };
    // By USTMENU; 0 holds the top level (0 or NULL).
    QHash<int, QList<Row>> children;

    bool isEmpty() const { return children.isEmpty(); }
    QList<Row> rowsUnder(int parentId) const { return children.value(parentId); }
};

MenuTree readMenuTree(const QString& formName)
{
    MenuTree tree;
    bool hasRows = false;
    std::unique_ptr<TDDSet> rows = OpenSqlDataSet(
        QStringLiteral("SELECT MENUID, CAPTION, USTMENU FROM TDMENU WHERE FORMADI=") +
            QuoteSql(formName),
        &hasRows);
    if (!rows || !hasRows)
        return tree;
    TField* id = rows->findField(QStringLiteral("MENUID"));
    TField* caption = rows->findField(QStringLiteral("CAPTION"));
    TField* parent = rows->findField(QStringLiteral("USTMENU"));
    if (!id || !caption || !parent)
        return tree;
    for (rows->first(); !rows->eof(); rows->next())
        tree.children[parent->value().toInt()].append({id->value().toInt(), caption->asString()});
    return tree;
}

// The items of a menu bar, menu or toolbar by caption: an item with the
// row's caption is reused, else one is appended (and found again by the
// next row of that caption).
class CaptionIndex
{
public:
    explicit CaptionIndex(QWidget* container) : m_container(container)
    {
        for (QAction* a : container->actions())
            if (!m_items.contains(a->text()))
                m_items.insert(a->text(), a);
    }
    QAction* matchOrAppend(const QString& caption)
    {
        if (QAction* a = m_items.value(caption))
            return a;
        auto* a = new QAction(caption, m_container);
        a->setProperty(kBuiltProperty, true);
        m_container->addAction(a);
        m_items.insert(caption, a);
        return a;
    }

private:
    QWidget* m_container;
    QHash<QString, QAction*> m_items;
};

void wireItem(QAction* item, QWidget* form, int menuId)
{
    item->setData(menuId);
    if (item->property(kFormProperty).isValid())
        return;
    item->setProperty(kFormProperty, QVariant::fromValue<QObject*>(form));
    QObject::connect(item, &QAction::triggered, item, [item] { RunMenuCommand(item); });
}

// Builds the rows under `parentId` into `container` (a menu bar or a menu)
// and recurses into each row's children. `path` holds the ids from the top
// down to here: a row already on it would repeat the branch for ever.
void buildItems(QWidget* container, QWidget* form, const MenuTree& tree, int parentId,
                QSet<int>& path)
{
    const QList<MenuTree::Row> rows = tree.rowsUnder(parentId);
    if (rows.isEmpty())
        return;
    CaptionIndex items(container);
    for (const MenuTree::Row& r : rows) {
        if (path.contains(r.id))
            continue;
        QAction* item = items.matchOrAppend(r.caption);
        item->setText(r.caption);
        wireItem(item, form, r.id);
        if (!tree.children.contains(r.id))
            continue;
        path.insert(r.id);
        QMenu* sub = item->menu();
        const bool madeHere = !sub;
        if (!sub) {
            sub = new QMenu(r.caption, container);
            sub->setProperty(kBuiltProperty, true);
            item->setMenu(sub);
        }
        buildItems(sub, form, tree, r.id, path);
        if (madeHere && sub->actions().isEmpty()) {
            item->setMenu(nullptr);
            delete sub;
        }
        path.remove(r.id);
    }
}

// The toolbar form: drop-down buttons for rows with children, plain
// buttons for the others; the drop-downs are built as menus. A row
// numbered 0 is never a drop-down (its children are the top level).
void buildToolBar(QToolBar* bar, QWidget* form, const MenuTree& tree)
{
    CaptionIndex items(bar);
    for (const MenuTree::Row& r : tree.rowsUnder(0)) {
        QAction* item = items.matchOrAppend(r.caption);
        wireItem(item, form, r.id);
        if (r.id <= 0 || !tree.children.contains(r.id))
            continue;
        QMenu* sub = item->menu();
        if (!sub) {
            sub = new QMenu(r.caption, bar);
            sub->setProperty(kBuiltProperty, true);
            item->setMenu(sub);
            if (auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(item)))
                button->setPopupMode(QToolButton::InstantPopup);
        }
        QSet<int> path{r.id};
        buildItems(sub, form, tree, r.id, path);
    }
}

bool built(const QObject* o)
{
    return o->property(kBuiltProperty).toBool();
}

// Takes out what earlier loads built into `container`; the form's own items
// stay, with the sub-menus a load gave them removed again.
void removeBuiltItems(QWidget* container)
{
    for (QAction* a : container->actions()) {
        QMenu* sub = a->menu();
        if (built(a)) {
            container->removeAction(a);
            if (sub && built(sub))
                sub->deleteLater();
            a->deleteLater();
            continue;
        }
        if (!sub)
            continue;
        removeBuiltItems(sub);
        if (built(sub) && sub->actions().isEmpty()) {
            a->setMenu(nullptr);
            sub->deleteLater();
        }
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
    const MenuTree tree = readMenuTree(form->objectName());
    // A form without top-level rows gets no menu bar.
    if (tree.rowsUnder(0).isEmpty())
        return;
    if (toolBar) {
        buildToolBar(toolBar, form, tree);
        return;
    }
    QSet<int> path;
    buildItems(formMenuBar(form), form, tree, 0, path);
}

std::function<bool(QWidget*)> loginPromptHook;

void ReloadFormMenus(QWidget* form, QToolBar* toolBar)
{
    if (!form)
        return;
    if (toolBar)
        removeBuiltItems(toolBar);
    else if (QMenuBar* bar = qobject_cast<QMainWindow*>(form)
                                 ? qobject_cast<QMainWindow*>(form)->menuBar()
                                 : form->findChild<QMenuBar*>())
        removeBuiltItems(bar);
    LoadFormMenus(form, toolBar);
}

void RunMenuCommand(QAction* item)
{
    if (!item)
        return;
    // The phone needs nobody logged in; the framework's forms do.
    auto* form = qobject_cast<QWidget*>(item->property(kFormProperty).value<QObject*>());
    if (form && form == FormsMainWindow() &&
        !(loginPromptHook ? loginPromptHook(form) : Login().loggedIn))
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
