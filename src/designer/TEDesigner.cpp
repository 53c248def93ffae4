/*
 * Turns mouse, keyboard, clipboard and drag input on a designed form into edits of its controls.
 * TEDesigner holds the designed root, the selection as guarded pointers, and an optional class
 * waiting to be inserted. setActive(true) lays a TDesignOverlay over the root; the overlay draws
 * the grid and handles and forwards clicks, drags, keys and field drops to the engine. Moves and
 * resizes first detach controls from layouts, and most changes are reported through changed(), so
 * the owning TOrvanixDesigner records them before controlChanged fires, while deletions go to
 * markDeleted. setRoot must come before setActive, because switching roots turns design mode off.
 */
#include "TEDesigner.h"

#include "DBControls.h"
#include "DesignClasses.h"
#include "TFDesignerWindows.h"
#include "TOrvanixDesigner.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QDataStream>
#include <QDropEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMimeData>
#include <QPainter>

namespace {

// Each copied control becomes one record: stored class name, geometry, data source name, data
// field and caption. paste reads them back in that order.
const char* const kClipboardMime = "application/x-kjx-design-controls";
// Handle squares are 6 pixels wide, centred on their points: a top-left corner at (10,10) gets the
// 6x6 square starting at (7,7).
constexpr int kHandle = 6;

// The eight handles of a rectangle: corners and edge middles, clockwise
// from the top left.
QList<QRect> handlesOf(const QRect& r)
{
    const int h = kHandle;
    const QList<QPoint> centres = {r.topLeft(),     QPoint(r.center().x(), r.top()),
                                   r.topRight(),    QPoint(r.right(), r.center().y()),
                                   r.bottomRight(), QPoint(r.center().x(), r.bottom()),
                                   r.bottomLeft(),  QPoint(r.left(), r.center().y())};
    QList<QRect> out;
    for (const QPoint& c : centres)
        out << QRect(c.x() - h / 2, c.y() - h / 2, h, h);
    return out;
}

} // namespace

// The transparent surface over the designed root.
class TDesignOverlay : public QWidget
{
public:
    TDesignOverlay(TEDesigner* engine, QWidget* root) : QWidget(root), m_engine(engine)
    {
        // The "qt_" prefix matches the names that controlAt and deleteSelection skip among
        // descendants.
        setObjectName(QStringLiteral("qt_design_overlay"));
        // With no background of its own, the overlay leaves the designed controls visible under
        // the grid and the selection marks.
        setAttribute(Qt::WA_NoSystemBackground);
        setAcceptDrops(true);
        setFocusPolicy(Qt::StrongFocus);
        setMouseTracking(true);
        // The filter on the root keeps the overlay sized to the root and above any controls added
        // later.
        root->installEventFilter(this);
        setGeometry(root->rect());
        raise();
    }

    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (o == parentWidget()) {
            if (e->type() == QEvent::Resize)
                setGeometry(parentWidget()->rect());
            else if (e->type() == QEvent::ChildAdded || e->type() == QEvent::ChildPolished)
                raise();
        }
        // Returns false so the root still receives every event.
        return false;
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        // The grid, faintly.
        p.setPen(QColor(0, 0, 0, 40));
        // The overlay covers the root from its origin, so its coordinates are the root's; the grid
        // is a dot every g pixels.
        const int g = m_engine->gridSize();
        for (int x = 0; x < width(); x += g)
            for (int y = 0; y < height(); y += g)
                p.drawPoint(x, y);
        const QList<QWidget*> sel = m_engine->selection();
        for (QWidget* c : sel) {
            // Controls may sit inside group boxes, so their positions are mapped to root
            // coordinates.
            const QRect r = QRect(c->mapTo(parentWidget(), QPoint(0, 0)), c->size());
            p.setPen(QPen(Qt::darkBlue, 1, Qt::DashLine));
            p.setBrush(Qt::NoBrush);
            p.drawRect(r.adjusted(0, 0, -1, -1));
            p.setPen(Qt::black);
            // Black handles mark a single selection, the only kind that can be resized; gray ones
            // mark several controls.
            p.setBrush(sel.size() == 1 ? Qt::black : Qt::gray);
            for (const QRect& h : handlesOf(r))
                p.drawRect(h);
        }
    }

    void mousePressEvent(QMouseEvent* e) override
    {
        setFocus();
        const QPoint pos = e->position().toPoint();
        m_pressAt = pos;
        m_handle = -1;
        if (e->button() != Qt::LeftButton)
            return;
        if (!m_engine->insertClass().isEmpty()) {
            QWidget* target = m_engine->controlAt(pos);
            // A click on a group box puts the new control inside it; a click anywhere else puts it
            // on the root.
            QWidget* parent = target && target->inherits("QGroupBox") ? target : parentWidget();
            QPoint at = parent->mapFrom(parentWidget(), pos);
            const int g = m_engine->gridSize();
            // The point snaps down to the grid: with g 8, (21,13) becomes (16,8).
            at = QPoint(at.x() / g * g, at.y() / g * g);
            if (QWidget* c =
                    m_engine->owner()->insertControl(m_engine->insertClass(), parent, at)) {
                raise();
                m_engine->select(c);
                emit m_engine->controlChanged(c);
            }
            // Insert mode ends after one click, whether or not a control was made.
            m_engine->setInsertClass(QString());
            emit m_engine->insertDone();
            return;
        }
        const QList<QWidget*> sel = m_engine->selection();
        // Handles are tested only for a single selection, each widened by 2 pixels to a 10x10 hit
        // area; a hit starts a resize from the control's current geometry.
        if (sel.size() == 1) {
            QWidget* c = sel.first();
            const QRect r(c->mapTo(parentWidget(), QPoint(0, 0)), c->size());
            const QList<QRect> hs = handlesOf(r);
            for (int i = 0; i < hs.size(); ++i)
                if (hs[i].adjusted(-2, -2, 2, 2).contains(pos)) {
                    m_handle = i;
                    m_startGeometry = c->geometry();
                    return;
                }
        }
        QWidget* c = m_engine->controlAt(pos);
        const bool shift = e->modifiers() & Qt::ShiftModifier;
        if (!c) {
            if (!shift)
                m_engine->clearSelection();
            return;
        }
        // Shift toggles the control in the selection. A plain click on a control that is already
        // selected keeps the whole selection, so it can be dragged together.
        if (shift)
            m_engine->select(c, true);
        else if (!sel.contains(c))
            m_engine->select(c);
        // Only a plain click starts a move; m_moved holds the snapped offset already applied.
        m_moving = !shift;
        m_moved = QPoint();
    }

    void mouseMoveEvent(QMouseEvent* e) override
    {
        // Nothing moves or resizes while the designer is locked or the left button is up.
        if (!(e->buttons() & Qt::LeftButton) || m_engine->locked())
            return;
        const QPoint delta = e->position().toPoint() - m_pressAt;
        const int g = m_engine->gridSize();
        if (m_handle >= 0 && m_engine->selection().size() == 1) {
            QRect r = m_startGeometry;
            // Integer division snaps the offset toward zero: with g 8, a drag of (13,-5) gives
            // (8,0).
            const QPoint d(delta.x() / g * g, delta.y() / g * g);
            // Handles are numbered clockwise from the top left, as handlesOf builds them; corners
            // move two edges and edge middles move one.
            switch (m_handle) {
            case 0:
                r.setTopLeft(r.topLeft() + d);
                break;
            case 1:
                r.setTop(r.top() + d.y());
                break;
            case 2:
                r.setTopRight(r.topRight() + d);
                break;
            case 3:
                r.setRight(r.right() + d.x());
                break;
            case 4:
                r.setBottomRight(r.bottomRight() + d);
                break;
            case 5:
                r.setBottom(r.bottom() + d.y());
                break;
            case 6:
                r.setBottomLeft(r.bottomLeft() + d);
                break;
            case 7:
                r.setLeft(r.left() + d.x());
                break;
            }
            // A rectangle smaller than 4x4 is not applied, so the control keeps its last size.
            if (r.width() >= 4 && r.height() >= 4)
                m_engine->resizeSelected(m_engine->selection().first(), r);
            update();
            return;
        }
        if (m_moving) {
            // step is the total snapped offset since the press, and only its change is applied, so
            // a drag passing 0, 8, 16 moves by 8 twice rather than piling up.
            const QPoint step(delta.x() / g * g, delta.y() / g * g);
            if (step != m_moved) {
                m_engine->moveSelection(step - m_moved);
                m_moved = step;
                update();
            }
        }
    }

    void mouseReleaseEvent(QMouseEvent*) override
    {
        m_moving = false;
        m_handle = -1;
    }

    void keyPressEvent(QKeyEvent* e) override
    {
        const bool ctrl = e->modifiers() & Qt::ControlModifier;
        switch (e->key()) {
        // Delete returns at once because deleteSelection repaints on its own.
        case Qt::Key_Delete:
            m_engine->deleteSelection();
            return;
        case Qt::Key_Left:
            // Arrow keys move by one pixel, not by the grid.
            m_engine->moveSelection(QPoint(-1, 0));
            break;
        case Qt::Key_Right:
            m_engine->moveSelection(QPoint(1, 0));
            break;
        case Qt::Key_Up:
            m_engine->moveSelection(QPoint(0, -1));
            break;
        case Qt::Key_Down:
            m_engine->moveSelection(QPoint(0, 1));
            break;
        case Qt::Key_C:
            if (ctrl)
                m_engine->copy();
            break;
        case Qt::Key_X:
            if (ctrl)
                m_engine->cut();
            break;
        case Qt::Key_V:
            if (ctrl)
                m_engine->paste();
            break;
        case Qt::Key_Escape:
            m_engine->clearSelection();
            break;
        default:
            // Other keys go to the base class and skip the repaint.
            QWidget::keyPressEvent(e);
            return;
        }
        update();
    }

    void dragEnterEvent(QDragEnterEvent* e) override
    {
        // Only field drags are accepted; both enter and move must accept, or the drop is refused.
        if (e->mimeData()->hasFormat(QStringLiteral("application/x-kjx-field")))
            e->acceptProposedAction();
    }
    void dragMoveEvent(QDragMoveEvent* e) override
    {
        if (e->mimeData()->hasFormat(QStringLiteral("application/x-kjx-field")))
            e->acceptProposedAction();
    }
    void dropEvent(QDropEvent* e) override;

private:
    TEDesigner* m_engine;
    QPoint m_pressAt, m_moved;
    QRect m_startGeometry;
    int m_handle = -1;
    bool m_moving = false;
};

TEDesigner::TEDesigner(TOrvanixDesigner* owner) : QObject(owner), m_owner(owner)
{
    setObjectName(QStringLiteral("FormDesigner"));
}

TEDesigner::~TEDesigner()
{
    delete m_overlay.data();
}

void TEDesigner::setRoot(QWidget* root)
{
    // Switching roots first turns design mode off, which removes the overlay from the old root;
    // the caller must switch it on again for the new one.
    if (m_root == root)
        return;
    setActive(false);
    m_root = root;
}

void TEDesigner::setActive(bool on)
{
    if (on == m_active)
        return;
    m_active = on;
    // Without a root there is nothing to cover, so switching on also takes the other branch and
    // only clears state.
    if (on && m_root) {
        m_overlay = new TDesignOverlay(this, m_root);
        m_overlay->show();
        m_overlay->setFocus();
    } else {
        // Leaving design mode drops the overlay, the selection and any waiting insert class.
        delete m_overlay.data();
        m_selection.clear();
        m_insertClass.clear();
        emit selectionChanged();
    }
}

bool TEDesigner::isOverlay(const QWidget* w) const
{
    return w && w == m_overlay.data();
}

QWidget* TEDesigner::overlay() const
{
    return m_overlay;
}

QList<QWidget*> TEDesigner::designedChildren() const
{
    QList<QWidget*> out;
    if (!m_root)
        return out;
    // Only direct children of the root count, and only visible, named, non-window widgets; the
    // overlay and hidden controls, including deleted ones, drop out.
    for (QObject* o : m_root->children())
        if (auto* w = qobject_cast<QWidget*>(o);
            w && !isOverlay(w) && !w->isWindow() && !w->isHidden() && !w->objectName().isEmpty())
            out << w;
    return out;
}

QWidget* TEDesigner::controlAt(const QPoint& pos) const
{
    if (!m_root)
        return nullptr;
    // The innermost named control whose class the designer knows, else
    // the outermost named one under the root.
    QWidget* best = nullptr;
    const QList<QWidget*> top = designedChildren();
    // Scanning from the last child back, the first control containing the point wins.
    for (int i = top.size() - 1; i >= 0 && !best; --i)
        if (top[i]->geometry().contains(pos))
            best = top[i];
    if (!best)
        return nullptr;
    QWidget* inner = best;
    for (;;) {
        QWidget* next = nullptr;
        const QPoint local = inner->mapFrom(m_root, pos);
        const QObjectList kids = inner->children();
        // Descent stops at a data-bound control, so the pieces inside an editor are never picked;
        // unnamed and "qt_" children are passed over.
        for (int i = kids.size() - 1; i >= 0 && !next; --i)
            if (auto* w = qobject_cast<QWidget*>(kids[i]);
                w && !w->isHidden() && !w->objectName().isEmpty() &&
                !w->objectName().startsWith(QLatin1String("qt_")) && w->geometry().contains(local))
                next = w;
        if (!next || dynamic_cast<TDataFieldBinding*>(inner))
            break;
        inner = next;
    }
    return inner;
}

QList<QWidget*> TEDesigner::selection() const
{
    QList<QWidget*> out;
    // Controls destroyed since they were selected drop out here.
    for (const QPointer<QWidget>& p : m_selection)
        if (p)
            out << p;
    return out;
}

void TEDesigner::select(QWidget* control, bool add)
{
    // Without add, the list is emptied first and the control is simply selected. With add, a
    // control already present is removed instead, which makes shift-click a toggle. A null control
    // is never added.
    if (!add)
        m_selection.clear();
    bool removed = false;
    for (int i = 0; i < m_selection.size(); ++i)
        if (m_selection[i] == control) {
            m_selection.removeAt(i);
            removed = true;
            break;
        }
    if (!removed && control)
        m_selection << control;
    if (m_overlay)
        m_overlay->update();
    emit selectionChanged();
}

void TEDesigner::clearSelection()
{
    m_selection.clear();
    if (m_overlay)
        m_overlay->update();
    emit selectionChanged();
}

void TEDesigner::selectAll()
{
    m_selection.clear();
    for (QWidget* w : designedChildren())
        m_selection << w;
    if (m_overlay)
        m_overlay->update();
    emit selectionChanged();
}

void TEDesigner::setInsertClass(const QString& cls)
{
    m_insertClass = cls;
    // A cross cursor shows that the next click inserts.
    if (m_overlay)
        m_overlay->setCursor(cls.isEmpty() ? Qt::ArrowCursor : Qt::CrossCursor);
}

void TEDesigner::changed(QWidget* c)
{
    // Changes go through here so the owner records them before listeners hear of them.
    m_owner->markChanged(c);
    emit controlChanged(c);
}

static void detach(QWidget* w)
{
    DesignClasses::detachFromLayout(w);
}

void TEDesigner::moveSelection(const QPoint& delta)
{
    // The lock blocks keyboard and mouse moves alike.
    if (m_locked)
        return;
    for (QWidget* c : selection()) {
        // The control is taken out of any layout first, or the layout would put it back.
        detach(c);
        c->move(c->pos() + delta);
        changed(c);
    }
    if (m_overlay)
        m_overlay->update();
}

void TEDesigner::resizeSelected(QWidget* control, const QRect& geometry)
{
    // The mouse handler checks the lock; this method does not.
    detach(control);
    control->setGeometry(geometry);
    changed(control);
    if (m_overlay)
        m_overlay->update();
}

void TEDesigner::alignToGrid()
{
    for (QWidget* c : selection()) {
        detach(c);
        const int g = m_grid;
        // Each control rounds to the nearest grid line: with g 8, x 13 becomes 16 and x 11 becomes
        // 8.
        c->move((c->x() + g / 2) / g * g, (c->y() + g / 2) / g * g);
        changed(c);
    }
    if (m_overlay)
        m_overlay->update();
}

void TEDesigner::alignLefts()
{
    const QList<QWidget*> sel = selection();
    // The first selected control is the reference; the selection keeps click order, so this is the
    // one picked first.
    if (sel.size() < 2)
        return;
    for (QWidget* c : sel.mid(1)) {
        detach(c);
        c->move(sel.first()->x(), c->y());
        changed(c);
    }
    if (m_overlay)
        m_overlay->update();
}

void TEDesigner::sameSize()
{
    const QList<QWidget*> sel = selection();
    if (sel.size() < 2)
        return;
    for (QWidget* c : sel.mid(1)) {
        detach(c);
        c->resize(sel.first()->size());
        changed(c);
    }
    if (m_overlay)
        m_overlay->update();
}

void TEDesigner::bringToFront()
{
    for (QWidget* c : selection()) {
        c->raise();
        changed(c);
    }
    // The overlay goes back on top so it keeps catching the mouse.
    if (m_overlay)
        m_overlay->raise();
}

void TEDesigner::sendToBack()
{
    for (QWidget* c : selection()) {
        c->lower();
        changed(c);
    }
}

void TEDesigner::tabOrder()
{
    QList<QWidget*> list = selection();
    // With nothing selected, all designed children are ordered.
    if (list.isEmpty())
        list = designedChildren();
    // Rows come before columns: controls at (10,40), (50,10) and (5,10) are ordered (5,10),
    // (50,10), (10,40).
    std::sort(list.begin(), list.end(), [](QWidget* a, QWidget* b) {
        return a->y() != b->y() ? a->y() < b->y() : a->x() < b->x();
    });
    for (int i = 0; i < list.size(); ++i) {
        // The 1-based number is stored as a property and also set on Qt's focus chain.
        list[i]->setProperty("TabOrder", i + 1);
        if (i > 0)
            QWidget::setTabOrder(list[i - 1], list[i]);
        changed(list[i]);
    }
}

void TEDesigner::copy()
{
    QByteArray data;
    QDataStream out(&data, QIODevice::WriteOnly);
    for (QWidget* c : selection()) {
        QString source, field, caption;
        // Bound controls keep their source and field, labels and buttons keep their text, and
        // other controls keep only their class and geometry.
        if (auto* b = dynamic_cast<TDataFieldBinding*>(c)) {
            source = b->dataSource() ? b->dataSource()->objectName() : QString();
            field = b->dataField();
        } else if (auto* l = qobject_cast<QLabel*>(c)) {
            caption = l->text();
        } else if (auto* btn = qobject_cast<QAbstractButton*>(c)) {
            caption = btn->text();
        }
        out << DesignClasses::storedNameOf(c) << c->geometry() << source << field << caption;
    }
    auto* mime = new QMimeData;
    mime->setData(QString::fromLatin1(kClipboardMime), data);
    // The clipboard takes ownership of the mime data.
    QApplication::clipboard()->setMimeData(mime);
}

void TEDesigner::cut()
{
    // Copy runs first because deleteSelection empties the selection.
    copy();
    deleteSelection();
}

void TEDesigner::paste()
{
    const QMimeData* mime = QApplication::clipboard()->mimeData();
    if (!mime || !mime->hasFormat(QString::fromLatin1(kClipboardMime)) || !m_root)
        return;
    QByteArray data = mime->data(QString::fromLatin1(kClipboardMime));
    QDataStream in(&data, QIODevice::ReadOnly);
    QList<QPointer<QWidget>> pasted;
    while (!in.atEnd()) {
        QString cls, source, field, caption;
        QRect g;
        in >> cls >> g >> source >> field >> caption;
        // A short or damaged record ends the paste; controls made from earlier records stay.
        if (in.status() != QDataStream::Ok)
            break;
        // Each copy lands one grid step right of and below its copied position, always on the
        // root, even if it came from a group box.
        QWidget* c = m_owner->insertControl(cls, m_root, g.topLeft() + QPoint(m_grid, m_grid));
        // A class that cannot be created is skipped.
        if (!c)
            continue;
        c->resize(g.size());
        if (auto* b = dynamic_cast<TDataFieldBinding*>(c)) {
            b->setDataSource(m_owner->dataSourceNamed(source));
            b->setDataField(field);
        } else if (auto* l = qobject_cast<QLabel*>(c); l && !caption.isEmpty()) {
            l->setText(caption);
        } else if (auto* btn = qobject_cast<QAbstractButton*>(c); btn && !caption.isEmpty()) {
            btn->setText(caption);
        }
        pasted << c;
        changed(c);
    }
    // The pasted controls replace the old selection, and the overlay is raised above them.
    m_selection = pasted;
    if (m_overlay) {
        m_overlay->raise();
        m_overlay->update();
    }
    emit selectionChanged();
}

void TEDesigner::deleteSelection()
{
    const QList<QWidget*> sel = selection();
    // The selection is cleared before deleting, so it refers to none of the controls about to go.
    m_selection.clear();
    for (QWidget* c : sel) {
        m_owner->markDeleted(c->objectName());
        // Its named children go with it, and so do their rows.
        for (QWidget* child : c->findChildren<QWidget*>())
            if (!child->objectName().isEmpty() &&
                !child->objectName().startsWith(QLatin1String("qt_")))
                m_owner->markDeleted(child->objectName());
        // Each control is marked and hidden at once because deleteLater frees it only later;
        // hidden controls no longer count as designed children.
        c->setProperty("kjxDeleted", true);
        c->hide();
        c->deleteLater();
    }
    if (m_overlay)
        m_overlay->update();
    emit selectionChanged();
}

void TDesignOverlay::dropEvent(QDropEvent* e)
{
    // The drag data holds the source name, field, caption flag and class, in that order.
    QByteArray data = e->mimeData()->data(QStringLiteral("application/x-kjx-field"));
    QDataStream in(&data, QIODevice::ReadOnly);
    QString source, field, cls;
    bool caption = false;
    in >> source >> field >> caption >> cls;
    TOrvanixDesigner* owner = m_engine->owner();
    // With Ctrl held the user picks the control class first.
    if (e->modifiers() & Qt::ControlModifier) {
        // Ctrl lets the user choose class and caption in a dialog; cancelling it drops nothing.
        TFFieldProperty dialog(this);
        if (dialog.exec() != QDialog::Accepted) {
            e->ignore();
            return;
        }
        cls = dialog.className();
        caption = dialog.caption();
    }
    // Overlay coordinates are root coordinates, so the drop point is used unchanged.
    const QPoint at = e->position().toPoint();
    // dropField builds the control from the named source and field; when it succeeds, the control
    // is selected and announced.
    if (QWidget* c = owner->dropField(owner->dataSourceNamed(source), field, at, caption, cls)) {
        raise();
        m_engine->select(c);
        emit m_engine->controlChanged(c);
    }
    e->acceptProposedAction();
}
