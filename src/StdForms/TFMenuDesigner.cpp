/*
 * Implements the menu designer dialog. The form's menu is read into a tree; the user adds, moves,
 * renames and deletes stored nodes and edits their scripts; on Tamam the tree is saved as menu
 * rows. Items carrying a component name belong to the form and stay fixed, while items without one
 * are stored rows. Scripts come from the QMenu dataset, which is opened for the form before the
 * tree is filled. accept collects the tree as MenuDesignNode values, saves them together with the
 * remembered deleted ids, and writes the ids back into the tree.
 */
#include "TFMenuDesigner.h"

#include "FormMenus.h"
#include "KjxError.h"
#include "Messages.h"
#include "ScriptEngine.h"
#include "TDDSet.h"
#include "TFDebugForm.h"
#include "TFStdDev.h"
#include "TField.h"
#include "TOrvanixDesigner.h"
#include "UiServices.h"

#include <QAction>
#include <QDropEvent>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTableView>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// The tree: a node goes only onto nodes that are not items of the form
// without a row ("0"), and the form's own items are not dragged at all.
class MenuTreeWidget : public QTreeWidget
{
public:
    using QTreeWidget::QTreeWidget;

protected:
    void dropEvent(QDropEvent* event) override
    {
        // Only a drop onto an item whose id is "0" is refused. Drops above or below such an item
        // still go through.
        QTreeWidgetItem* target = itemAt(event->position().toPoint());
        if (target && dropIndicatorPosition() == OnItem &&
            target->text(TFMenuDesigner::ColMenuId) == QLatin1String("0")) {
            event->ignore();
            return;
        }
        QTreeWidget::dropEvent(event);
    }
};

// Waits, in a loop of its own, until the window is hidden or gone.
class HiddenWaiter : public QObject
{
public:
    // The window is held by a QPointer, so waiting ends when the window is destroyed as well as
    // when it is hidden.
    explicit HiddenWaiter(QWidget* window) : m_window(window) { window->installEventFilter(this); }
    void wait()
    {
        // Returns at once when the window is already hidden; otherwise a local event loop runs.
        if (m_window && m_window->isVisible())
            m_loop.exec();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Quitting is queued and visibility is checked again, so a refused close or a hide
        // followed by a show keeps the wait going. Returning false lets the window still receive
        // the event.
        if (watched == m_window &&
            (event->type() == QEvent::Hide || event->type() == QEvent::Close))
            QMetaObject::invokeMethod(
                &m_loop,
                [this] {
                    if (!m_window || !m_window->isVisible())
                        m_loop.quit();
                },
                Qt::QueuedConnection);
        return false;
    }

private:
    QPointer<QWidget> m_window;
    QEventLoop m_loop;
};

QString componentName(const QAction* a)
{
    // The action's own name comes first, then its submenu's name. An item with neither counts as
    // unnamed, that is, stored.
    if (!a->objectName().isEmpty())
        return a->objectName();
    return a->menu() ? a->menu()->objectName() : QString();
}

MenuDesignNode nodeOf(const QTreeWidgetItem* item)
{
    // Copies all four columns and recurses into children, so the nodes keep the tree's order.
    MenuDesignNode n;
    n.caption = item->text(TFMenuDesigner::ColCaption);
    n.componentName = item->text(TFMenuDesigner::ColName);
    n.menuId = item->text(TFMenuDesigner::ColMenuId);
    n.script = item->text(TFMenuDesigner::ColScript);
    for (int i = 0; i < item->childCount(); ++i)
        n.children.append(nodeOf(item->child(i)));
    return n;
}

// The stored ids back into the tree, node for node.
void takeIds(QTreeWidgetItem* item, const MenuDesignNode& node)
{
    item->setText(TFMenuDesigner::ColMenuId, node.menuId);
    // Walks the tree and the nodes in step and stops at the shorter child list.
    for (int i = 0; i < item->childCount() && i < node.children.size(); ++i)
        takeIds(item->child(i), node.children.at(i));
}

QWidget* formMenu(QWidget* form)
{
    // Looks for a child named StdMenu, then MM, then a QMainWindow's menu bar, then any QMenuBar
    // child. It may return null.
    for (const char* name : {"StdMenu", "MM"})
        if (auto* w = form->findChild<QWidget*>(QString::fromLatin1(name)))
            return w;
    if (auto* main = qobject_cast<QMainWindow*>(form))
        return main->menuBar();
    return form->findChild<QMenuBar*>();
}

} // namespace

TFMenuDesigner::TFMenuDesigner(QWidget* form, QWidget* menu, QWidget* parent)
    : QDialog(parent), m_form(form), m_menu(menu)
{
    setObjectName(QStringLiteral("FMenuDesigner"));
    setWindowTitle(QStringLiteral("Menü Tasarım"));
    build();
    // The rows must be open before fillTree, because addItems reads scripts from m_qMenu.
    OpenFormMenuRows(*m_qMenu, form ? form->objectName() : QString());
    fillTree();
    updateCommands();
}

TFMenuDesigner::~TFMenuDesigner() = default;

void TFMenuDesigner::build()
{
    m_qMenu = new TDDSet(this);
    m_qMenu->setObjectName(QStringLiteral("QMenu"));
    OrvanixDesigner = new TOrvanixDesigner(this);
    OrvanixDesigner->setObjectName(QStringLiteral("OrvanixDesigner"));
    // The bindings registrar is given to the designer; editScript also registers the bindings
    // again after each engine reset.
    OrvanixDesigner->setBindingsRegistrar(RegisterScriptBindings);

    auto* root = new QVBoxLayout(this);
    Tree = new MenuTreeWidget(this);
    Tree->setObjectName(QStringLiteral("Tree"));
    Tree->setColumnCount(4);
    Tree->setHeaderLabels({QStringLiteral("Menü"), QStringLiteral("Bileşen"),
                           QStringLiteral("Menü No"), QStringLiteral("Komut")});
    Tree->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                          QAbstractItemView::SelectedClicked);
    Tree->setDragDropMode(QAbstractItemView::InternalMove);
    Tree->setContextMenuPolicy(Qt::CustomContextMenu);
    Tree->header()->setSectionResizeMode(ColCaption, QHeaderView::Stretch);
    root->addWidget(Tree);

    PopupMenu = new QMenu(this);
    PopupMenu->setObjectName(QStringLiteral("PopupMenu"));
    auto command = [this](const char* name, const QString& caption, const QKeySequence& key,
                          std::function<void()> run) {
        QAction* a = PopupMenu->addAction(caption);
        a->setObjectName(QString::fromLatin1(name));
        a->setShortcut(key);
        // The shortcuts act only while focus is in the tree, to which the actions are added.
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        Tree->addAction(a);
        // A KjxError from a command is shown as an error; other exceptions are not caught here.
        connect(a, &QAction::triggered, this, [run] {
            try {
                run();
            } catch (const KjxError& e) {
                ShowError(e.text());
            }
        });
    };
    command("mnuYeniMenu", QStringLiteral("Yeni Menü Ekle"), QKeySequence(Qt::Key_Insert),
            [this] { addMenu(); });
    command("mnuYeniAltMenu", QStringLiteral("Yeni Alt Menü Ekle"),
            QKeySequence(Qt::CTRL | Qt::Key_Insert), [this] { addSubMenu(); });
    command("mnuSil", QStringLiteral("Sil"), QKeySequence(Qt::Key_Delete),
            [this] { deleteNode(); });
    command("mnuKaynakKodu", QStringLiteral("Kaynak Kodunu Oluştur/Göster"),
            QKeySequence(Qt::CTRL | Qt::Key_E), [this] { editScript(); });
    connect(Tree, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        updateCommands();
        PopupMenu->popup(Tree->viewport()->mapToGlobal(pos));
    });
    connect(Tree, &QTreeWidget::currentItemChanged, this, [this] { updateCommands(); });

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    btnTamam = new QPushButton(QStringLiteral("Tamam"), this);
    btnTamam->setObjectName(QStringLiteral("btnTamam"));
    btnIptal = new QPushButton(QStringLiteral("İptal"), this);
    btnIptal->setObjectName(QStringLiteral("btnIptal"));
    // With auto-default off, Enter while editing a caption does not press Tamam or İptal.
    btnTamam->setAutoDefault(false);
    btnIptal->setAutoDefault(false);
    buttons->addWidget(btnTamam);
    buttons->addWidget(btnIptal);
    root->addLayout(buttons);
    // Tamam goes to the overriding accept, which can keep the dialog open.
    connect(btnTamam, &QPushButton::clicked, this, &TFMenuDesigner::accept);
    connect(btnIptal, &QPushButton::clicked, this, &TFMenuDesigner::reject);
    resize(560, 420);
}

QAction* TFMenuDesigner::command(const QString& name) const
{
    return PopupMenu->findChild<QAction*>(name);
}

void TFMenuDesigner::fillTree()
{
    Tree->clear();
    if (!m_menu)
        return;
    QList<QAction*> top;
    // Hidden top-level actions, and everything below them, stay out of the tree.
    for (QAction* a : m_menu->actions())
        if (a->isVisible())
            top.append(a);
    addItems(nullptr, top);
    Tree->expandAll();
}

void TFMenuDesigner::addItems(QTreeWidgetItem* parent, const QList<QAction*>& actions)
{
    for (QAction* a : actions) {
        if (a->isSeparator())
            continue;
        const QString name = componentName(a);
        // A named item without sub-items is one of the form's commands.
        if (!name.isEmpty() && (!a->menu() || a->menu()->actions().isEmpty()))
            continue;
        // The menu id is the action's data, which gives 0 when there is none. Only non-zero ids
        // are looked up for a script.
        const int tag = a->data().toInt();
        auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(Tree);
        item->setText(ColCaption, a->text());
        item->setText(ColName, name);
        item->setText(ColMenuId, QString::number(tag));
        if (tag != 0 && m_qMenu->locate(QStringLiteral("MENUID"), tag))
            item->setText(ColScript, m_qMenu->fieldByName(QStringLiteral("KOMUT"))->asString());
        // Every item accepts drops; only unnamed items can be edited and dragged.
        Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDropEnabled;
        if (name.isEmpty())
            flags |= Qt::ItemIsEditable | Qt::ItemIsDragEnabled;
        item->setFlags(flags);
        if (a->menu())
            addItems(item, a->menu()->actions());
    }
}

QList<MenuDesignNode> TFMenuDesigner::nodes() const
{
    QList<MenuDesignNode> out;
    for (int i = 0; i < Tree->topLevelItemCount(); ++i)
        out.append(nodeOf(Tree->topLevelItem(i)));
    return out;
}

void TFMenuDesigner::updateCommands()
{
    QTreeWidgetItem* focused = Tree->currentItem();
    const bool stored = focused && focused->text(ColName).isEmpty();
    // A sub-menu can be added under any current item, including the form's own items.
    command(QStringLiteral("mnuYeniAltMenu"))->setEnabled(focused);
    command(QStringLiteral("mnuSil"))->setEnabled(stored);
    command(QStringLiteral("mnuKaynakKodu"))->setEnabled(stored);
}

QTreeWidgetItem* TFMenuDesigner::newNode(QTreeWidgetItem* parent, int index, const QString& caption)
{
    auto* item = new QTreeWidgetItem;
    item->setText(ColCaption, caption);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable |
                   Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled);
    // The node is placed at the given index, and its parent is expanded so that it is visible.
    if (parent) {
        parent->insertChild(index, item);
        parent->setExpanded(true);
    } else {
        Tree->insertTopLevelItem(index, item);
    }
    Tree->setCurrentItem(item);
    // The caption editor opens only on a visible tree, so calls made before the dialog is shown
    // just add the node.
    if (Tree->isVisible())
        Tree->editItem(item, ColCaption);
    return item;
}

QTreeWidgetItem* TFMenuDesigner::addMenu()
{
    QTreeWidgetItem* focused = Tree->currentItem();
    QTreeWidgetItem* parent = focused ? focused->parent() : nullptr;
    // With the second top-level item current (index 1), the new node goes to index 2 at the same
    // level. With no current item, it is appended at the top level.
    const int index = !focused ? Tree->topLevelItemCount()
                      : parent ? parent->indexOfChild(focused) + 1
                               : Tree->indexOfTopLevelItem(focused) + 1;
    return newNode(parent, index, QStringLiteral("Yeni Menü"));
}

QTreeWidgetItem* TFMenuDesigner::addSubMenu()
{
    QTreeWidgetItem* focused = Tree->currentItem();
    if (!focused)
        return nullptr;
    // The new node is appended as the focused item's last child.
    return newNode(focused, focused->childCount(), QStringLiteral("Yeni Alt Menü"));
}

void TFMenuDesigner::rememberIds(QTreeWidgetItem* item)
{
    bool ok = false;
    // New nodes have no id text, so toInt fails and nothing is recorded for them. Form items are
    // skipped, and each id is recorded once.
    const int id = item->text(ColMenuId).toInt(&ok);
    if (ok && item->text(ColName).isEmpty() && !m_deleted.contains(id))
        m_deleted.append(id);
    for (int i = 0; i < item->childCount(); ++i)
        rememberIds(item->child(i));
}

void TFMenuDesigner::deleteNode()
{
    QTreeWidgetItem* focused = Tree->currentItem();
    if (!focused || !focused->text(ColName).isEmpty())
        return;
    // Rows below it go with it: left behind they would be rows no menu shows.
    rememberIds(focused);
    // Deleting an item also deletes its children from the tree.
    delete focused;
    updateCommands();
}

void TFMenuDesigner::editScript()
{
    QTreeWidgetItem* focused = Tree->currentItem();
    if (!focused || !focused->text(ColName).isEmpty())
        return;
    OrvanixDesigner->EnsureScripter();
    kjx::script::ScriptEngine* engine = OrvanixDesigner->Scripter();
    // While a script is running, the editor is not opened.
    if (engine->isRunning())
        return;
    // The engine is reset and given its bindings afresh before each edit.
    engine->reset();
    RegisterScriptBindings(engine);
    TFDebugForm ide(OrvanixDesigner);
    ide.setText(focused->text(ColScript));
    ide.setWindowModality(Qt::ApplicationModal);
    // The waiter is installed before show, so the hide that ends the wait cannot be missed.
    HiddenWaiter waiter(&ide);
    ide.show();
    waiter.wait();
    // The tree may have lost the node meanwhile only through this window.
    if (Tree->currentItem() == focused)
        focused->setText(ColScript, ide.text());
}

void TFMenuDesigner::accept()
{
    QList<MenuDesignNode> roots = nodes();
    // A non-empty refusal blocks the save and leaves the dialog open.
    const QString refusal = MenuDesignRefusal(roots);
    if (!refusal.isEmpty()) {
        ShowError(refusal);
        return;
    }
    if (!AskConfirm(QStringLiteral("Yaptığınız Değişiklikler Kaydedilecek ; Emin misiniz ?")))
        return;
    // The second confirmation is asked only when there are deletions pending.
    if (!m_deleted.isEmpty() &&
        !AskConfirm(
            QStringLiteral("Kaldırılan menüler kalıcı olarak silinecektir. Devam edilsin mi ?")))
        return;
    try {
        SaveMenuDesign(*m_qMenu, m_form ? m_form->objectName() : QString(), roots, m_deleted);
    } catch (const KjxError& e) {
        // Nothing was stored: the designer stays open with the user's work.
        ShowError(e.text());
        return;
    }
    // Deleted ids are cleared only after a successful save, so a failed save keeps them for the
    // next try.
    m_deleted.clear();
    // The ids held in roots after the save are written back into the tree node for node.
    for (int i = 0; i < Tree->topLevelItemCount() && i < roots.size(); ++i)
        takeIds(Tree->topLevelItem(i), roots.at(i));
    QDialog::accept();
}

bool DesignFormMenu(QWidget* form, QWidget* menu)
{
    // Returns false when there is no form or the user may not design forms.
    if (!form || !MayDesignForms())
        return false;
    if (!menu)
        menu = formMenu(form);
    // The designer is a child of the form and runs modally.
    TFMenuDesigner designer(form, menu, form);
    return designer.exec() == QDialog::Accepted;
}

void RunMenuDesign(QWidget* form, QWidget* menu)
{
    if (!form)
        return;
    // Menus are loaded before the design, and reloaded only when the design was accepted.
    LoadFormMenus(form);
    if (DesignFormMenu(form, menu))
        ReloadFormMenus(form);
}
