#pragma once

#include "MenuDesignStore.h"

#include <QDialog>
#include <QList>
#include <QPointer>

class QAction;
class QMenu;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class TDDSet;
class TOrvanixDesigner;

// "Menü Tasarım": the entries of a form's menu as a tree. Entries stored
// in TDMENU can be added, nested, renamed, given a script and removed; the
// form's own items are shown so that entries can go among or under them,
// but keep their captions and stay. Nothing is written before "Tamam".
class TFMenuDesigner : public QDialog
{
    Q_OBJECT
public:
    // Tree columns.
    enum Column
    {
        ColCaption = 0,
        ColName = 1,
        ColMenuId = 2,
        ColScript = 3
    };

    // `menu` is the menu bar (or tool bar) whose items are shown.
    TFMenuDesigner(QWidget* form, QWidget* menu, QWidget* parent = nullptr);
    ~TFMenuDesigner() override;

    QTreeWidget* tree() const { return Tree; }
    // The popup's commands by object name: "mnuYeniMenu", "mnuYeniAltMenu",
    // "mnuSil", "mnuKaynakKodu".
    QAction* command(const QString& name) const;
    QList<int> deletedIds() const { return m_deleted; }
    // The tree as it would be stored.
    QList<MenuDesignNode> nodes() const;
    // The popup's enabled states for the focused node.
    void updateCommands();

    // "Yeni Menü Ekle", "Yeni Alt Menü Ekle", "Sil" and "Kaynak Kodunu
    // Oluştur/Göster" on the focused node; each returns the node it made
    // or worked on (null when it did nothing).
    QTreeWidgetItem* addMenu();
    QTreeWidgetItem* addSubMenu();
    void deleteNode();
    void editScript();

    // "Tamam": asks, stores and closes; stays open when the user says no
    // or the entries cannot be stored.
    void accept() override;

private:
    void build();
    void fillTree();
    void addItems(QTreeWidgetItem* parent, const QList<QAction*>& actions);
    QTreeWidgetItem* newNode(QTreeWidgetItem* parent, int index, const QString& caption);
    void rememberIds(QTreeWidgetItem* item);

    QPointer<QWidget> m_form;
    QPointer<QWidget> m_menu;
    QTreeWidget* Tree = nullptr;
    TDDSet* m_qMenu = nullptr; // "QMenu": the form's TDMENU rows
    QMenu* PopupMenu = nullptr;
    QPushButton* btnTamam = nullptr;
    QPushButton* btnIptal = nullptr;
    TOrvanixDesigner* OrvanixDesigner = nullptr;
    QList<int> m_deleted;
};

// Opens the menu designer on `form`'s menu ("StdMenu", else "MM", else a
// main window's menu bar, when `menu` is null). Designing is for whoever
// may design forms. True when the user closed it with "Tamam" and the
// changes were stored.
bool DesignFormMenu(QWidget* form, QWidget* menu = nullptr);

// Loads the form's menus, runs the designer on them and reloads them when
// it stored changes: what "Menu Olustur" does on any form.
void RunMenuDesign(QWidget* form, QWidget* menu = nullptr);
