/*
 * Builds the designer's helper windows around a TOrvanixDesigner owner: the tool window with its
 * palette and editing commands, the object inspector grid, the draggable field list, and three
 * small dialogs. Each window keeps the owner and reads or changes the designed form through it.
 * User commands go through guarded, so a KjxError is shown in an error box and does not leave the
 * slot. The inspector rebuilds its grid either from the selected control's meta-properties or from
 * the owner's script event lines. Each editor it creates writes back through setValue, which tells
 * the owner about the change and refills the grid.
 */
#include "TFDesignerWindows.h"

#include "DBControls.h"
#include "DesignClasses.h"
#include "KjxError.h"
#include "Messages.h"
#include "ScriptEngine.h"
#include "SqlHelpers.h"
#include "TDDSet.h"
#include "TDDSetModel.h"
#include "TDataSource.h"
#include "TEDesigner.h"
#include "TFDebugForm.h"
#include "TFSDM.h"
#include "TOrvanixDesigner.h"
#include "UiServices.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDataStream>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMetaProperty>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Sentinel entries in the value lists. When one is chosen, setValue opens the matching dialog
// instead of writing the text as a property value.
const QString kNewDataSource = QStringLiteral("<Yeni Veri Kaynağı>");
const QString kNewField = QStringLiteral("<Yeni Alan>");

// Runs a user command; an error is shown.
template <typename F> void guarded(F&& f)
{
    // Only a KjxError is caught and shown. Any other exception still reaches the caller.
    try {
        f();
    } catch (const KjxError& e) {
        ShowError(e.text());
    }
}

// Returns field names in the dataset's field order. The list is empty when the source or its
// dataset is null.
QStringList fieldNames(TDataSource* s)
{
    QStringList out;
    if (s && s->dataSet())
        for (TField* f : s->dataSet()->fields())
            out << f->name();
    return out;
}

} // namespace

// --- TFToolForm ----------------------------------------------------------------

TFToolForm::TFToolForm(TOrvanixDesigner* owner) : QWidget(nullptr, Qt::Tool), m_owner(owner)
{
    setObjectName(QStringLiteral("FToolForm"));
    setWindowTitle(QStringLiteral("Orvanix Form Designer"));
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(2, 2, 2, 2);
    TEDesigner* engine = owner->FormDesigner();
    auto* bar = new QToolBar(this);
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // Each action gets its caption as object name, so command() can find it later with findChild.
    // Its run function is wrapped in guarded.
    auto add = [&](const QString& caption, std::function<void()> run) {
        QAction* a = bar->addAction(caption);
        a->setObjectName(caption);
        connect(a, &QAction::triggered, this, [run] { guarded(run); });
        return a;
    };
    // The handler flips the engine's lock from its current state. It does not read the action's
    // check mark.
    QAction* lock =
        add(QStringLiteral("Lock/unlock"), [engine] { engine->setLocked(!engine->locked()); });
    lock->setCheckable(true);
    add(QStringLiteral("Align to grid"), [engine] { engine->alignToGrid(); });
    add(QStringLiteral("Align"), [engine] { engine->alignLefts(); });
    add(QStringLiteral("Size"), [engine] { engine->sameSize(); });
    add(QStringLiteral("Tab order"), [engine] { engine->tabOrder(); });
    add(QStringLiteral("Select All"), [engine] { engine->selectAll(); });
    add(QStringLiteral("Bring to Front"), [engine] { engine->bringToFront(); });
    add(QStringLiteral("Send to Back"), [engine] { engine->sendToBack(); });
    add(QStringLiteral("Cut"), [engine] { engine->cut(); });
    add(QStringLiteral("Copy"), [engine] { engine->copy(); });
    add(QStringLiteral("Paste"), [engine] { engine->paste(); });
    add(QStringLiteral("Delete (Del)"), [engine] { engine->deleteSelection(); });
    bar->addSeparator();
    add(QStringLiteral("Save to file"), [owner] { owner->SaveDesign(); });
    // Shows and raises the owner's script IDE window when the owner has one.
    add(QStringLiteral("Load from file"), [owner] {
        if (owner->scriptIDE()) {
            owner->scriptIDE()->show();
            owner->scriptIDE()->raise();
        }
    });
    // The field list is created once on first use and stored on the owner. It is reloaded on every
    // call, so data sources and fields added since then appear.
    add(QStringLiteral("Shows Field List"), [owner] {
        if (!owner->m_fieldList)
            owner->m_fieldList = new TFFieldList(owner);
        owner->m_fieldList->reload();
        owner->m_fieldList->show();
        owner->m_fieldList->raise();
    });
    lay->addWidget(bar);

    auto* pages = new QTabWidget(this);
    pages->setObjectName(QStringLiteral("PalettePages"));
    // The group is not exclusive because choosePaletteClass enforces one checked class itself. It
    // must also be able to uncheck every button to return to selecting, and an exclusive group
    // cannot uncheck its checked button.
    m_palette = new QButtonGroup(this);
    m_palette->setExclusive(false);
    for (const QString& page : DesignClasses::pages()) {
        auto* w = new QWidget;
        auto* row = new QHBoxLayout(w);
        row->setContentsMargins(2, 2, 2, 2);
        for (const DesignClass& c : DesignClasses::all()) {
            if (c.page != page)
                continue;
            auto* b = new QToolButton(w);
            b->setObjectName(QStringLiteral("btn") + c.name);
            // The button text drops the first character of the class name, so a class named TEdit
            // shows "Edit". The full name stays in the tooltip, which choosePaletteClass matches
            // on.
            b->setText(c.name.mid(1));
            b->setToolTip(c.name);
            b->setCheckable(true);
            m_palette->addButton(b);
            row->addWidget(b);
            const QString cls = c.name;
            // Unchecking a button passes "" and returns the designer to selecting.
            connect(b, &QToolButton::toggled, this,
                    [this, cls](bool on) { choosePaletteClass(on ? cls : QString()); });
        }
        row->addStretch();
        pages->addTab(w, page);
    }
    lay->addWidget(pages);
    // After an insert, the palette resets so the next click selects again.
    connect(engine, &TEDesigner::insertDone, this, [this] { choosePaletteClass(QString()); });
}

QAction* TFToolForm::command(const QString& caption) const
{
    // Captions double as object names, set in the constructor's add helper.
    return findChild<QAction*>(caption);
}

void TFToolForm::choosePaletteClass(const QString& cls)
{
    // Pressing a class again returns to selecting; one class at a time.
    for (QAbstractButton* b : m_palette->buttons()) {
        // Buttons are matched by tooltip, which holds the full class name. An empty cls leaves
        // every button unchecked.
        const bool on = !cls.isEmpty() && b->toolTip() == cls;
        if (b->isChecked() != on) {
            // Blocking signals stops setChecked from re-entering this method through toggled.
            // Without it, unchecking the previous class would emit toggled(false) and call
            // choosePaletteClass(""), which clears the class just chosen.
            const QSignalBlocker block(b);
            b->setChecked(on);
        }
    }
    m_owner->FormDesigner()->setInsertClass(cls);
}

void TFToolForm::closeEvent(QCloseEvent* event)
{
    // Yes saves, and a failed save keeps the window open. No discards the changes. Cancel keeps
    // the window open. Design mode ends only after the close is accepted.
    if (m_owner->hasChanges()) {
        switch (UiServices::instance().askYesNoCancel(
            QStringLiteral("Değişiklikleri kaydetmek istiyor musunuz ?"))) {
        case UiServices::Answer::Yes:
            try {
                m_owner->SaveDesign();
            } catch (const KjxError& e) {
                ShowError(e.text());
                event->ignore();
                return;
            }
            break;
        case UiServices::Answer::No:
            m_owner->forgetChanges();
            break;
        case UiServices::Answer::Cancel:
            event->ignore();
            return;
        }
    }
    event->accept();
    m_owner->endDesign();
}

// --- TFObjectInspector ---------------------------------------------------------

TFObjectInspector::TFObjectInspector(TOrvanixDesigner* owner)
    : QWidget(nullptr, Qt::Tool), m_owner(owner)
{
    setObjectName(QStringLiteral("FObjectInspector"));
    setWindowTitle(QStringLiteral("Object Inspector"));
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(2, 2, 2, 2);
    m_tabs = new QTabBar(this);
    m_tabs->addTab(QStringLiteral("Properties"));
    m_tabs->addTab(QStringLiteral("Events"));
    lay->addWidget(m_tabs);
    // Two columns: a read-only name item and a cell widget that edits the value.
    m_grid = new QTableWidget(0, 2, this);
    m_grid->setObjectName(QStringLiteral("Inspector"));
    m_grid->horizontalHeader()->setStretchLastSection(true);
    m_grid->verticalHeader()->hide();
    m_grid->setHorizontalHeaderLabels({QStringLiteral("Property"), QStringLiteral("Value")});
    lay->addWidget(m_grid);
    resize(300, 460);
    // The grid is refilled on a tab switch, a selection change and a control change.
    connect(m_tabs, &QTabBar::currentChanged, this, [this] { fill(); });
    connect(owner->FormDesigner(), &TEDesigner::selectionChanged, this, [this] { fill(); });
    connect(owner->FormDesigner(), &TEDesigner::controlChanged, this, [this] { fill(); });
}

bool TFObjectInspector::eventsMode() const
{
    // Tab index 1 is "Events"; index 0 is "Properties".
    return m_tabs->currentIndex() == 1;
}

QWidget* TFObjectInspector::inspected() const
{
    const QList<QWidget*> sel = m_owner->FormDesigner()->selection();
    // Only a single selection is inspected. With none or several selected, the result is null and
    // the grid is empty.
    return sel.size() == 1 ? sel.first() : nullptr;
}

void TFObjectInspector::refresh()
{
    fill();
}

static const QStringList& eventNames()
{
    // The same fixed event list is offered for every control, whatever its class.
    static const QStringList names = {QStringLiteral("OnClick"), QStringLiteral("OnChange"),
                                      QStringLiteral("OnEnter"), QStringLiteral("OnExit"),
                                      QStringLiteral("OnDblClick")};
    return names;
}

QStringList TFObjectInspector::valueList(const QString& property) const
{
    QWidget* c = inspected();
    QStringList out;
    if (!c)
        return out;
    // Data source properties list the new-source sentinel first, then the owner's data sources by
    // name.
    if (property == QLatin1String("dataSource") || property == QLatin1String("listSource")) {
        out << kNewDataSource;
        for (TDataSource* s : m_owner->dataSources())
            out << s->objectName();
    } else if (property == QLatin1String("dataField")) {
        // The field names come from the control's bound source, when the control is a
        // TDataFieldBinding. The new-field sentinel is always last.
        if (auto* b = dynamic_cast<TDataFieldBinding*>(c))
            out << fieldNames(b->dataSource());
        out << kNewField;
    } else if (property == QLatin1String("keyField") || property == QLatin1String("listField")) {
        // Key and list fields come from a lookup combo's list source. Any other property gets an
        // empty list, meaning free text.
        if (auto* l = qobject_cast<TDBLookupComboBox*>(c))
            out << fieldNames(l->listSource());
    }
    return out;
}

bool TFObjectInspector::setValue(const QString& property, const QString& value)
{
    QWidget* c = inspected();
    // While fill builds the grid, calls are ignored, so setting an editor's initial value writes
    // nothing back.
    if (!c || m_filling)
        return false;
    bool ok = false;
    guarded([&] {
        if (eventsMode()) {
            // One binding line per component and event.
            QStringList lines = m_owner->scriptEvents();
            // Event bindings are lines of the form "component,event,routine". For example,
            // Button1's OnClick set to DoSave gives "Button1,OnClick,DoSave".
            const QString prefix = c->objectName() + QLatin1Char(',') + property + QLatin1Char(',');
            // Every line for this component and event is removed first, matched
            // case-insensitively. Adding at most one line afterwards keeps a single binding, and
            // an empty value just removes it.
            lines.erase(std::remove_if(lines.begin(), lines.end(),
                                       [&](const QString& l) {
                                           return l.startsWith(prefix, Qt::CaseInsensitive);
                                       }),
                        lines.end());
            if (!value.trimmed().isEmpty())
                lines << prefix + value.trimmed();
            m_owner->setScriptEvents(lines);
            // The owner re-applies the script so the changed binding takes effect.
            m_owner->applyScript();
            ok = true;
            return;
        }
        // The property is looked up by its Latin-1 name. An unknown name returns false with
        // nothing changed.
        const int idx = c->metaObject()->indexOfProperty(property.toLatin1().constData());
        if (idx < 0)
            return;
        QMetaProperty mp = c->metaObject()->property(idx);
        if (property == QLatin1String("dataSource") || property == QLatin1String("listSource")) {
            TDataSource* src = nullptr;
            // If the new-source dialog is cancelled, the property is left as it was and the result
            // stays false.
            if (value == kNewDataSource) {
                TfrmNewDataSource dialog(this);
                if (dialog.exec() != QDialog::Accepted)
                    return;
                src = m_owner->addNewDataSource(dialog.sql());
            } else {
                src = m_owner->dataSourceNamed(value);
            }
            ok = mp.write(c, QVariant::fromValue(src));
        } else if (property == QLatin1String("dataField") && value == kNewField) {
            // A new field needs a control bound to a source. The field is added to that source
            // before the control's dataField is set to its name.
            auto* b = dynamic_cast<TDataFieldBinding*>(c);
            TfrmNewField dialog(this);
            if (!b || dialog.exec() != QDialog::Accepted)
                return;
            m_owner->addNewField(b->dataSource(), dialog.fieldName(), dialog.typeIndex());
            ok = mp.write(c, dialog.fieldName());
        } else if (property == QLatin1String("objectName")) {
            const QString old = c->objectName();
            // Renaming to the same name, or to a name that is not an identifier, quietly returns
            // false.
            if (value == old || !TOrvanixDesigner::IsIdentifier(value))
                return;
            // A name already used anywhere on the form throws, and guarded shows the message.
            if (m_owner->form()->findChild<QObject*>(value))
                throw KjxError(QStringLiteral("Bu isim kullanılıyor : ") + value);
            // The row under the old name goes at the next save.
            m_owner->markDeleted(old);
            c->setObjectName(value);
            ok = true;
        } else if (mp.metaType().id() == QMetaType::QRect) {
            // The text is "x,y,width,height". For example, "10, 20, 100, 25" gives
            // QRect(10,20,100,25). Any other part count returns false, and a non-numeric part
            // becomes 0.
            const QStringList p = value.split(QLatin1Char(','));
            if (p.size() != 4)
                return;
            ok = mp.write(c, QRect(p[0].trimmed().toInt(), p[1].trimmed().toInt(),
                                   p[2].trimmed().toInt(), p[3].trimmed().toInt()));
        } else if (mp.isEnumType()) {
            bool known = false;
            // The text must be a known key of the enumerator. An unknown key gives false and
            // nothing is written.
            const int v = mp.enumerator().keyToValue(value.toLatin1().constData(), &known);
            ok = known && mp.write(c, v);
        } else if (mp.metaType().id() == QMetaType::QStringList) {
            // Lists are split on ';', matching the join that fill uses to display them.
            ok = mp.write(c, value.split(QLatin1Char(';')));
        } else {
            // Other types are written as text, and QMetaProperty::write converts the text to the
            // property's type.
            ok = mp.write(c, value);
        }
    });
    // On success the owner marks the control changed, and the grid is refilled to show the stored
    // value.
    if (ok) {
        m_owner->markChanged(c);
        fill();
    }
    return ok;
}

QWidget* TFObjectInspector::editorFor(const QString& property, const QVariant& value, int type,
                                      bool isEnum)
{
    QStringList list = valueList(property);
    // For enum properties, the enumerator's keys are appended to the value list.
    if (isEnum)
        if (QWidget* c = inspected()) {
            const QMetaProperty p =
                c->metaObject()->property(c->metaObject()->indexOfProperty(property.toLatin1()));
            for (int k = 0; k < p.enumerator().keyCount(); ++k)
                list << QString::fromLatin1(p.enumerator().key(k));
        }
    // A bool property gets a check box that writes "true" or "false".
    if (!eventsMode() && type == QMetaType::Bool) {
        auto* b = new QCheckBox;
        b->setChecked(value.toBool());
        connect(b, &QCheckBox::toggled, this, [this, property](bool on) {
            setValue(property, on ? QStringLiteral("true") : QStringLiteral("false"));
        });
        return b;
    }
    if (!list.isEmpty() || isEnum || eventsMode()) {
        auto* box = new QComboBox;
        // Enum combos are not editable, so only a listed key can be chosen.
        box->setEditable(!isEnum);
        QStringList items = list;
        // On the events tab the items become a blank entry plus the scripter's routine names.
        // Choosing the blank removes the binding.
        if (eventsMode() && m_owner->Scripter())
            items = QStringList{QString()} + m_owner->Scripter()->routineNames();
        box->addItems(items);
        // The current text is set before the connection is made. textActivated fires only when the
        // user activates an item.
        box->setCurrentText(value.toString());
        connect(box, &QComboBox::textActivated, this,
                [this, property](const QString& t) { setValue(property, t); });
        return box;
    }
    auto* e = new QLineEdit(value.toString());
    connect(e, &QLineEdit::editingFinished, this, [this, e, property] {
        // Only user edits are written. Leaving the field without typing does not rewrite the
        // property.
        if (e->isModified())
            setValue(property, e->text());
    });
    return e;
}

void TFObjectInspector::fill()
{
    m_filling = true;
    // The grid is cleared first, so an uninspected state shows an empty grid.
    m_grid->setRowCount(0);
    QWidget* c = inspected();
    if (!c) {
        m_filling = false;
        return;
    }
    auto addRow = [&](const QString& name, QWidget* editor) {
        const int r = m_grid->rowCount();
        m_grid->insertRow(r);
        auto* item = new QTableWidgetItem(name);
        item->setFlags(Qt::ItemIsEnabled);
        m_grid->setItem(r, 0, item);
        m_grid->setCellWidget(r, 1, editor);
    };
    if (eventsMode()) {
        for (const QString& ev : eventNames()) {
            QString routine;
            const QString prefix = c->objectName() + QLatin1Char(',') + ev + QLatin1Char(',');
            // If several lines match, the last one wins.
            for (const QString& l : m_owner->scriptEvents())
                if (l.startsWith(prefix, Qt::CaseInsensitive))
                    routine = l.mid(prefix.size());
            addRow(ev, editorFor(ev, routine, QMetaType::QString, false));
        }
        m_filling = false;
        return;
    }
    // The filter: the name, place and state every control has, then what
    // its own classes add.
    const QMetaObject* mo = c->metaObject();
    // This is the number of properties a plain QWidget has, including QObject's. Properties below
    // that index are inherited from those classes and are shown only if listed in common. Every
    // property the control's own classes add passes.
    const int own = QWidget::staticMetaObject.propertyCount();
    const QStringList common = {QStringLiteral("objectName"), QStringLiteral("geometry"),
                                QStringLiteral("enabled"), QStringLiteral("visible"),
                                QStringLiteral("toolTip")};
    for (int i = 0; i < mo->propertyCount(); ++i) {
        const QMetaProperty p = mo->property(i);
        const QString name = QString::fromLatin1(p.name());
        if (i < own && !common.contains(name))
            continue;
        // Read-only and non-designable properties are skipped.
        if (!p.isWritable() || !p.isDesignable())
            continue;
        const int type = p.metaType().id();
        QVariant v = p.read(c);
        // Each conversion mirrors the parsing in setValue, so the text shown can be written back
        // unchanged.
        if (name == QLatin1String("dataSource") || name == QLatin1String("listSource")) {
            auto* src = v.value<TDataSource*>();
            v = src ? src->objectName() : QString();
        } else if (type == QMetaType::QRect) {
            const QRect r = v.toRect();
            v = QStringLiteral("%1,%2,%3,%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
        } else if (p.isEnumType()) {
            v = QString::fromLatin1(p.enumerator().valueToKey(v.toInt()));
        } else if (type == QMetaType::QStringList) {
            v = v.toStringList().join(QLatin1Char(';'));
        } else if (!v.canConvert<QString>() || type == QMetaType::QFont ||
                   type == QMetaType::QPalette || type == QMetaType::QIcon ||
                   type == QMetaType::QPixmap || type == QMetaType::QCursor) {
            // Types with no usable text form get no row.
            continue;
        }
        if (name == QLatin1String("visible"))
            v = !c->isHidden();
        // Flag types are not offered as a fixed key list.
        addRow(name, editorFor(name, v, type, p.isEnumType() && !p.isFlagType()));
    }
    m_filling = false;
}

// --- TFFieldList ---------------------------------------------------------------

QStringList TFieldTree::mimeTypes() const
{
    // Drags carry only this application-specific type.
    return {QStringLiteral("application/x-kjx-field")};
}

QMimeData* TFieldTree::mimeData(const QList<QTreeWidgetItem*>& items) const
{
    // Group items have no parent and do not start a drag. Only the first dragged item is encoded.
    if (items.isEmpty() || !items.first()->parent())
        return nullptr;
    QByteArray data;
    QDataStream out(&data, QIODevice::WriteOnly);
    // The stream order is source name, field name, captions flag and then an empty string. The
    // reader must read them in the same order.
    out << items.first()->parent()->text(0) << items.first()->text(0) << captions << QString();
    auto* mime = new QMimeData;
    mime->setData(QStringLiteral("application/x-kjx-field"), data);
    return mime;
}

TFFieldList::TFFieldList(TOrvanixDesigner* owner) : QWidget(nullptr, Qt::Tool), m_owner(owner)
{
    setObjectName(QStringLiteral("FFieldList"));
    setWindowTitle(QStringLiteral("Alan Listesi"));
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(2, 2, 2, 2);
    m_search = new QLineEdit(this);
    m_search->setObjectName(QStringLiteral("edAra"));
    m_search->setPlaceholderText(QStringLiteral("Ara"));
    lay->addWidget(m_search);
    m_captions = new QCheckBox(QStringLiteral("Başlıkları Oluştur"), this);
    m_captions->setObjectName(QStringLiteral("cbBasliklar"));
    lay->addWidget(m_captions);
    m_tree = new TFieldTree(this);
    m_tree->setObjectName(QStringLiteral("Alanlar"));
    m_tree->setHeaderHidden(true);
    m_tree->setDragEnabled(true);
    // The tree is a drag source only and accepts no drops.
    m_tree->setDragDropMode(QAbstractItemView::DragOnly);
    lay->addWidget(m_tree, 1);
    connect(m_search, &QLineEdit::textChanged, this, &TFFieldList::setSearchText);
    // The tree keeps its own copy of the check state, so mimeData can read it at drag time.
    connect(m_captions, &QCheckBox::toggled, this, [this](bool on) { m_tree->captions = on; });
    resize(220, 400);
}

bool TFFieldList::captions() const
{
    return m_captions->isChecked();
}

void TFFieldList::reload()
{
    // The whole tree is rebuilt from the owner's current data sources. Group rows can be neither
    // selected nor dragged.
    m_tree->clear();
    for (TDataSource* s : m_owner->dataSources()) {
        auto* group = new QTreeWidgetItem(m_tree, {s->objectName()});
        group->setFlags(Qt::ItemIsEnabled);
        for (const QString& f : fieldNames(s)) {
            auto* item = new QTreeWidgetItem(group, {f});
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled);
        }
        group->setExpanded(true);
    }
    // The current filter is applied again to the new items.
    setSearchText(m_search->text());
}

void TFFieldList::setSearchText(const QString& text)
{
    // Text is set only when it differs, because setText would emit textChanged and call this
    // method a second time.
    if (m_search->text() != text)
        m_search->setText(text);
    for (int g = 0; g < m_tree->topLevelItemCount(); ++g) {
        QTreeWidgetItem* group = m_tree->topLevelItem(g);
        // Only field rows are hidden, never groups. An empty filter shows every field, since every
        // text contains "".
        for (int i = 0; i < group->childCount(); ++i)
            group->child(i)->setHidden(
                !group->child(i)->text(0).contains(text, Qt::CaseInsensitive));
    }
}

// --- dialogs ---------------------------------------------------------------

TfrmNewDataSource::TfrmNewDataSource(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmNewDataSource"));
    setWindowTitle(QStringLiteral("Yeni Veri Kaynağı"));
    auto* lay = new QVBoxLayout(this);
    m_memo = new QPlainTextEdit(this);
    m_memo->setObjectName(QStringLiteral("Memo"));
    lay->addWidget(m_memo);
    m_rows = new QTableView(this);
    lay->addWidget(m_rows, 1);
    auto* buttons = new QHBoxLayout;
    auto* run = new QPushButton(QStringLiteral("Çalıştır"), this);
    auto* cancel = new QPushButton(QStringLiteral("İptal"), this);
    auto* ok = new QPushButton(QStringLiteral("Tamam"), this);
    buttons->addWidget(run);
    buttons->addStretch();
    buttons->addWidget(cancel);
    buttons->addWidget(ok);
    lay->addLayout(buttons);
    connect(run, &QPushButton::clicked, this, [this] { guarded([this] { this->run(); }); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    resize(560, 420);
}

TfrmNewDataSource::~TfrmNewDataSource() = default;

QString TfrmNewDataSource::sql() const
{
    return m_memo->toPlainText().trimmed();
}

void TfrmNewDataSource::setSql(const QString& sql)
{
    m_memo->setPlainText(sql);
}

void TfrmNewDataSource::run()
{
    // The preview only reads; anything else is refused with its reason.
    m_rows->setModel(nullptr);
    // A null result leaves the preview empty. Thrown errors are shown by the guarded call in the
    // constructor.
    m_data = OpenReadOnlyDataSet(sql());
    if (m_data)
        m_rows->setModel(new TDDSetModel(m_data.get(), m_rows));
}

TfrmNewField::TfrmNewField(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmNewField"));
    setWindowTitle(QStringLiteral("Yeni Alan"));
    auto* lay = new QFormLayout(this);
    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("edAlanAdi"));
    m_type = new QComboBox(this);
    m_type->setObjectName(QStringLiteral("cbAlanTipi"));
    m_type->addItems({QStringLiteral("String"), QStringLiteral("Integer"), QStringLiteral("Float"),
                      QStringLiteral("DateTime"), QStringLiteral("Memo")});
    lay->addRow(QStringLiteral("Alan Adı :"), m_name);
    lay->addRow(QStringLiteral("Alan Tipi :"), m_type);
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    box->button(QDialogButtonBox::Ok)->setText(QStringLiteral("Tamam"));
    box->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Vazgeç"));
    lay->addRow(box);
    connect(box, &QDialogButtonBox::accepted, this, [this] {
        // Only a plain identifier becomes a column name.
        if (!TOrvanixDesigner::IsIdentifier(fieldName())) {
            ShowError(QStringLiteral("Geçersiz alan adı : ") + fieldName());
            return;
        }
        accept();
    });
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

QString TfrmNewField::fieldName() const
{
    // Surrounding spaces are dropped, so " Amount " checks and returns as "Amount".
    return m_name->text().trimmed();
}

int TfrmNewField::typeIndex() const
{
    return m_type->currentIndex();
}

TFFieldProperty::TFFieldProperty(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FFieldProperty"));
    setWindowTitle(QStringLiteral("Kontrol Özellikleri"));
    auto* lay = new QFormLayout(this);
    m_class = new QComboBox(this);
    // Only classes whose bound() is true can be chosen for a dropped field.
    for (const DesignClass& c : DesignClasses::all())
        if (c.bound())
            m_class->addItem(c.name);
    lay->addRow(QStringLiteral("Obje Tipi"), m_class);
    m_caption = new QCheckBox(QStringLiteral("Başlık Oluştur"), this);
    lay->addRow(m_caption);
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    box->button(QDialogButtonBox::Ok)->setText(QStringLiteral("Tamam"));
    box->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Vazgeç"));
    lay->addRow(box);
    connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

QString TFFieldProperty::className() const
{
    return m_class->currentText();
}

bool TFFieldProperty::caption() const
{
    return m_caption->isChecked();
}
