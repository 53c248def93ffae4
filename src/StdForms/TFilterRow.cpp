/*
 * Keeps one line editor per column of a QTableView, each laid over its column's header section,
 * and follows resizes, moved sections and horizontal scrolling. rebuild creates the editors from
 * the model's fields and stores the apply callback. texts and editFor read the editors back by
 * field name, and Enter in any editor runs the callback.
 */
#include "TFilterRow.h"

#include "TDDSet.h"
#include "TDDSetModel.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScrollBar>
#include <QTableView>

TFilterRow::TFilterRow(QTableView* view, QWidget* parent) : QWidget(parent), m_view(view)
{
    setObjectName(QStringLiteral("FilterRow"));
    // The row takes the height of a default line edit, so it fits its editors exactly.
    setFixedHeight(QLineEdit().sizeHint().height());
    setToolTip(QStringLiteral("Filtrelemek için burayi kullaniniz"));
    QHeaderView* h = view->horizontalHeader();
    connect(h, &QHeaderView::sectionResized, this, &TFilterRow::place);
    connect(h, &QHeaderView::sectionMoved, this, &TFilterRow::place);
    connect(view->horizontalScrollBar(), &QScrollBar::valueChanged, this, &TFilterRow::place);
}

void TFilterRow::rebuild(TDDSetModel* model, const QHash<QString, QString>& texts,
                         const std::function<void()>& apply)
{
    QStringList names;
    for (int c = 0; c < model->columnCount(); ++c)
        names << (model->fieldAt(c) ? model->fieldAt(c)->name() : QString());
    m_model = model;
    m_apply = apply;
    // A requery (closed, then open with the same columns) keeps the
    // editors: one of them may be the one whose Enter started it.
    const bool closed = !model->dataSet() || !model->dataSet()->active();
    // The editors are kept while the dataset is closed, has no columns or has the same field
    // names, which covers a requery; only their placement is redone.
    if (closed || names.isEmpty() || names == m_names) {
        place();
        return;
    }
    m_names = names;
    for (QLineEdit* e : m_edits) {
        e->hide();
        // Hiding and unparenting takes the old editor off the row at once, while deleteLater
        // defers its deletion, because it may be the editor whose Enter key is still being
        // handled.
        e->setParent(nullptr);
        e->deleteLater();
    }
    m_edits.clear();
    for (int c = 0; c < model->columnCount(); ++c) {
        TField* f = model->fieldAt(c);
        auto* e = new QLineEdit(this);
        e->setObjectName(QStringLiteral("Filter_") + (f ? f->name() : QString()));
        e->setPlaceholderText(QStringLiteral("Filtrelemek için burayi kullaniniz"));
        // A column without a field gets an empty editor and an object name of just "Filter_".
        if (f)
            e->setText(texts.value(f->name()));
        e->installEventFilter(this);
        e->show();
        m_edits << e;
    }
    place();
}

QHash<QString, QString> TFilterRow::texts() const
{
    QHash<QString, QString> out;
    // Editors at columns with no field are left out of the result.
    for (int c = 0; c < m_edits.size(); ++c)
        if (TField* f = m_model ? m_model->fieldAt(c) : nullptr)
            out.insert(f->name(), m_edits[c]->text());
    return out;
}

QLineEdit* TFilterRow::editFor(const QString& field) const
{
    // The index is found in m_names, whose positions match m_edits because both are built from the
    // same model columns.
    const int i = m_names.indexOf(field);
    return i >= 0 && i < m_edits.size() ? m_edits[i] : nullptr;
}

void TFilterRow::place()
{
    QHeaderView* h = m_view->horizontalHeader();
    // Editors start after the vertical header when it is shown, plus the view's frame.
    const int offset = m_view->verticalHeader()->isVisible()
                           ? m_view->verticalHeader()->width() + m_view->frameWidth()
                           : m_view->frameWidth();
    for (int c = 0; c < m_edits.size(); ++c) {
        // sectionViewportPosition already accounts for scrolling; with a 40-pixel vertical header,
        // a 1-pixel frame and a section at 100, the editor sits at x=141.
        const int x = h->sectionViewportPosition(c);
        m_edits[c]->setGeometry(offset + x, 0, h->sectionSize(c), height());
        m_edits[c]->setVisible(!h->isSectionHidden(c));
    }
}

bool TFilterRow::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && m_apply) {
            // The callback is copied before the call, so it stays alive even if applying leads
            // rebuild to replace m_apply.
            const auto apply = m_apply;
            apply();
            // Enter is consumed so the editor does not pass it on.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
