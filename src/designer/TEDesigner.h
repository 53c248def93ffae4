#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QWidget>

class TOrvanixDesigner;
class TDesignOverlay;

// The designer engine: while active, a transparent overlay over the root
// takes the mouse and the keyboard. A click selects the control under it
// (Shift adds to or removes from the selection), dragging moves the
// selection, the eight handles of a single selection size it, a click with
// a palette class chosen inserts a control of that class. Fields dragged
// from the field list are dropped here.
class TEDesigner : public QObject
{
    Q_OBJECT

public:
    explicit TEDesigner(TOrvanixDesigner* owner);
    ~TEDesigner() override;

    TOrvanixDesigner* owner() const { return m_owner; }
    QWidget* root() const { return m_root; }
    void setRoot(QWidget* root);
    bool active() const { return m_active; }
    void setActive(bool on);
    bool isOverlay(const QWidget* w) const;
    QWidget* overlay() const;

    QList<QWidget*> selection() const;
    void select(QWidget* control, bool add = false);
    void clearSelection();
    void selectAll();
    // The class the next click inserts (empty: selecting).
    QString insertClass() const { return m_insertClass; }
    void setInsertClass(const QString& cls);
    bool locked() const { return m_locked; }
    void setLocked(bool on) { m_locked = on; }
    int gridSize() const { return m_grid; }

    // The control of the root under `pos` (root coordinates), or null.
    QWidget* controlAt(const QPoint& pos) const;

    // Editing commands on the selection.
    void moveSelection(const QPoint& delta);
    void resizeSelected(QWidget* control, const QRect& geometry);
    void alignToGrid();
    void alignLefts();
    void sameSize();
    void bringToFront();
    void sendToBack();
    // Tab order of the selection (all controls when nothing is selected):
    // top to bottom, left to right.
    void tabOrder();
    void copy();
    void cut();
    void paste();
    void deleteSelection();

signals:
    void selectionChanged();
    // A control was added, moved or sized.
    void controlChanged(QWidget* control);
    void insertDone();

private:
    friend class TDesignOverlay;
    QList<QWidget*> designedChildren() const;
    void changed(QWidget* c);

    TOrvanixDesigner* m_owner;
    QPointer<QWidget> m_root;
    QPointer<TDesignOverlay> m_overlay;
    QList<QPointer<QWidget>> m_selection;
    QString m_insertClass;
    bool m_active = false;
    bool m_locked = false;
    int m_grid = 8;
};
