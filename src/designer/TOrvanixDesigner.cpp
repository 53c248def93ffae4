/*
 * Loads a form's design from the FORMDETAY rows and its script from the FORMLAR row, edits that
 * design, and writes it back. LoadDesign creates or finds each stored control, places it, sets
 * parents in a second pass and then sets the tab order. It then compiles the script on the form
 * engine and binds the SCRIPTEVENTS lines to signals or event filters. Design mode is driven by a
 * TEDesigner and the tool windows. Edits are recorded in m_changed, m_deleted and m_scriptChanged,
 * and SaveDesign uses those records to update the database. A second, plain engine runs ad-hoc
 * script text apart from the form's compiled script.
 */
#include "TOrvanixDesigner.h"

#include "DBControls.h"
#include "DesignClasses.h"
#include "DesignControls.h"
#include "KjxError.h"
#include "Logs.h"
#include "Messages.h"
#include "ReadOnlyQuery.h"
#include "ScriptEngine.h"
#include "ScriptLimits.h"
#include "SqlHelpers.h"
#include "SqlLiterals.h"
#include "TDDSet.h"
#include "TDataSource.h"
#include "TEDesigner.h"
#include "TFDebugForm.h"
#include "TFDesignerWindows.h"
#include "TOrvanixDB.h"
#include "UiServices.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QSet>
#include <QSpinBox>

using kjx::script::ScriptEngine;

namespace {

// Stored coordinates beyond this are taken as damaged and kept inside it.
constexpr int kMaxExtent = 10000;

int clampCoord(int v)
{
    // Example: a stored top of 25000 becomes 10000, and -20000 becomes -10000.
    return qBound(-kMaxExtent, v, kMaxExtent);
}

int clampSize(int v)
{
    // A zero or negative stored size becomes 1, so placed controls never collapse to an empty
    // rectangle.
    return qBound(1, v, kMaxExtent);
}

QString lines(const QStringList& items)
{
    // Joins with CRLF, the reverse of splitLines, for lists stored in one text column.
    return items.join(QStringLiteral("\r\n"));
}

QStringList splitLines(const QString& text)
{
    // Example: "a\r\n\r\nb\r\n\r\n" gives ["a", "", "b"]. Trailing empty lines are dropped, but
    // empty lines in between are kept.
    QStringList out;
    for (QString line : text.split(QLatin1Char('\n'))) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        out << line;
    }
    while (!out.isEmpty() && out.last().isEmpty())
        out.removeLast();
    return out;
}

// Runs a routine when a Qt event arrives at a control (events that are no
// signals: focus, double click).
class EventRelay : public QObject
{
public:
    // The relay is a child of its target, so it is destroyed with the control it watches.
    EventRelay(QObject* target, QEvent::Type type, ScriptEngine* engine, const QString& routine)
        : QObject(target), m_type(type), m_engine(engine), m_routine(routine)
    {
        target->installEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The engine is held through a QPointer, so an event arriving after the engine has gone
        // runs nothing.
        if (event->type() == m_type && m_engine)
            m_engine->runEventRoutine(watched, m_routine);
        // Returning false lets the control still handle the event itself.
        return false;
    }

private:
    QEvent::Type m_type;
    QPointer<ScriptEngine> m_engine;
    QString m_routine;
};

// The change notification of a control, for "OnChange".
bool connectChange(QObject* c, const std::function<void()>& run, QObject* context)
{
    // Tried from the most specific type down, with QAbstractButton last. Buttons report through
    // toggled, so a button that is not checkable never runs the routine. Returns false for any
    // other type so the caller can log the binding as skipped.
    if (auto* e = qobject_cast<QLineEdit*>(c))
        return QObject::connect(e, &QLineEdit::textChanged, context, run), true;
    if (auto* m = qobject_cast<QPlainTextEdit*>(c))
        return QObject::connect(m, &QPlainTextEdit::textChanged, context, run), true;
    if (auto* b = qobject_cast<QComboBox*>(c))
        return QObject::connect(b, &QComboBox::currentTextChanged, context, run), true;
    if (auto* d = qobject_cast<QDateEdit*>(c))
        return QObject::connect(d, &QDateEdit::dateChanged, context, run), true;
    if (auto* s = qobject_cast<QSpinBox*>(c))
        return QObject::connect(s, &QSpinBox::valueChanged, context, run), true;
    if (auto* s = qobject_cast<QDoubleSpinBox*>(c))
        return QObject::connect(s, &QDoubleSpinBox::valueChanged, context, run), true;
    if (auto* a = qobject_cast<QAbstractButton*>(c))
        return QObject::connect(a, &QAbstractButton::toggled, context, run), true;
    return false;
}

} // namespace

TOrvanixDesigner::TOrvanixDesigner(QWidget* form) : QObject(form), m_form(form)
{
    // The designer is a child of the form and is destroyed with it.
    setObjectName(QStringLiteral("OrvanixDesigner"));
}

TOrvanixDesigner::~TOrvanixDesigner()
{
    // The tool windows are top-level windows of their own.
    delete m_tool.data();
    // The inspector and field list are top-level windows too, so they are deleted explicitly.
    delete m_inspector.data();
    delete m_fieldList.data();
    if (m_scripter && m_scripter->isRunning()) {
        // Going while the script runs or waits at a breakpoint: its frames
        // (and the IDE's, when the IDE started it) are still on the stack.
        // Halt it, and free the engine and the IDE once the run has returned.
        ScriptEngine* engine = m_scripter;
        QPointer<TFDebugForm> ide = m_ide;
        // Detaching the engine from the designer keeps it alive after the designer's children are
        // destroyed at the end of this destructor.
        engine->setParent(nullptr);
        if (ide)
            ide->hide();
        // The engine is the connection context, so the cleanup runs once the halted run reports
        // finished, after its stack frames have unwound.
        connect(engine, &ScriptEngine::finished, engine, [engine, ide] {
            if (ide)
                ide->deleteLater();
            engine->deleteLater();
        });
        engine->halt();
        // Returning here leaves the IDE to the finished handler instead of deleting it under the
        // running script.
        return;
    }
    // With no script running, the IDE can be deleted at once.
    delete m_ide.data();
}

TFToolForm* TOrvanixDesigner::toolForm() const
{
    return m_tool;
}

bool TOrvanixDesigner::eventFilter(QObject* watched, QEvent* event)
{
    // The filter is installed on the form by EnsureScripter, so only forms that have a form
    // scripter get this protection.
    if (watched == m_form && event->type() == QEvent::Close && m_scripter &&
        m_scripter->isPaused()) {
        // Closing now would free the form and its engine under the paused
        // script's nested loop: halt it, and close after it has returned.
        event->ignore();
        // The finished handler in EnsureScripter reads this flag and posts the close once the
        // halted run has returned.
        m_closeAfterRun = true;
        m_scripter->halt();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

TFObjectInspector* TOrvanixDesigner::inspector() const
{
    return m_inspector;
}

TFDebugForm* TOrvanixDesigner::scriptIDE() const
{
    return m_ide;
}

TFFieldList* TOrvanixDesigner::fieldList() const
{
    return m_fieldList;
}

QString TOrvanixDesigner::formName() const
{
    return m_form ? m_form->objectName() : QString();
}

QWidget* TOrvanixDesigner::Root() const
{
    // Without a separate root, controls are created and designed directly on the form.
    return m_root ? m_root.data() : m_form;
}

void TOrvanixDesigner::setBindingsRegistrar(std::function<void(ScriptEngine*)> r)
{
    m_bindings = std::move(r);
    // The registrar is applied at once to any engine that already exists. EnsureScripter applies
    // it to engines created later, so every engine receives the bindings whichever is called
    // first.
    if (m_bindings) {
        if (m_scripter)
            m_bindings(m_scripter);
        if (m_plain)
            m_bindings(m_plain);
    }
}

void TOrvanixDesigner::EnsureScripter()
{
    // The form engine is only created when there is a form, but the plain engine is created in
    // every case.
    if (!m_scripter && m_form) {
        m_scripter = new ScriptEngine(this);
        m_scripter->setObjectName(QStringLiteral("Scripter"));
        // The form scripter evaluates boolean expressions completely.
        m_scripter->setCompleteBooleanEval(true);
        m_scripter->setTimeLimit(FormScriptTimeLimitMs(), formName());
        connect(m_scripter, &ScriptEngine::finished, this, [this] {
            // std::exchange clears the flag while reading it, so one halt gives one close. The
            // queued call makes the close happen after the run's frames have returned.
            if (std::exchange(m_closeAfterRun, false) && m_form)
                QMetaObject::invokeMethod(m_form, "close", Qt::QueuedConnection);
        });
        // This sits inside the creation branch, so the close filter is installed once per form.
        m_form->installEventFilter(this);
        connect(
            m_scripter, &ScriptEngine::eventFailed, this,
            [](const QString& routine, const QString& message, int line) {
                UiServices::instance().exceptionBox(
                    QStringLiteral("%1: Error at line %2: %3").arg(routine).arg(line).arg(message));
            });
        if (m_bindings)
            m_bindings(m_scripter);
    }
    if (!m_plain) {
        m_plain = new ScriptEngine(this);
        m_plain->setObjectName(QStringLiteral("PlainScripter"));
        m_plain->setTimeLimit(FormScriptTimeLimitMs(), formName());
        if (m_bindings)
            m_bindings(m_plain);
    }
}

void TOrvanixDesigner::RegisterDesignClasses()
{
    // The class table is built once for the program (DesignClasses::all);
    // asking for it here makes sure it exists before rows are read.
    DesignClasses::all();
}

bool TOrvanixDesigner::RunScriptText(const QString& text)
{
    EnsureScripter();
    // Ad-hoc text runs on the plain engine, so it neither replaces nor recompiles the form's
    // compiled script and event routines.
    if (m_plain->execute(text))
        return true;
    ShowError(m_plain->lastError().text());
    return false;
}

// --- loading ---------------------------------------------------------------

bool TOrvanixDesigner::designable(const QWidget* control) const
{
    // The form itself is never designable. A control counts as designable if it carries a stored
    // class or if it lies under the design root.
    if (!control || control == m_form)
        return false;
    if (control->property("kjxStoredClass").isValid())
        return true;
    const QWidget* root = Root();
    return root && root->isAncestorOf(control);
}

void TOrvanixDesigner::LoadDesign()
{
    // Without a connection nothing is loaded, and the form keeps its current controls and script.
    if (!m_connection) {
        ShowInfoMessage(QStringLiteral("Connection not defined."));
        return;
    }
    RegisterDesignClasses();
    EnsureScripter();
    bool hasRows = false;
    // hasRows is filled by the call, and both passes below run only when the query returned rows.
    std::unique_ptr<TDDSet> rows = OpenSqlDataSet(
        QStringLiteral("SELECT * FROM FORMDETAY WHERE FORMADI=") + QuoteSql(formName()), &hasRows,
        m_connection);
    QHash<QString, QWidget*> built;
    QList<QPair<QWidget*, QString>> parents;
    if (rows && hasRows) {
        // First pass: find or create every control, bind it and place it.
        for (rows->first(); !rows->eof(); rows->next()) {
            try {
                loadRow(*rows, built);
            } catch (const KjxError& e) {
                ShowError(e.text());
            }
        }
        // Second pass: parents, now that every stored control exists.
        for (rows->first(); !rows->eof(); rows->next()) {
            // Only controls placed by the first pass are found here, so rows that were skipped
            // there are skipped again.
            QWidget* c =
                built.value(rows->fieldByName(QStringLiteral("OBJEADI"))->asString().trimmed());
            if (!c)
                continue;
            const QString parentName =
                rows->fieldByName(QStringLiteral("PARENT"))->asString().trimmed();
            // An empty PARENT gives no target, and the check below then makes the form the parent.
            QWidget* target = parentName.isEmpty()       ? nullptr
                              : parentName == formName() ? m_form
                                                         : m_form->findChild<QWidget*>(parentName);
            // No such control, or one that would put the control inside itself.
            if (!target || target == c || c->isAncestorOf(target))
                target = m_form;
            if (c->parentWidget() != target) {
                // setParent hides a widget, so visibility and geometry are saved first and
                // restored after the move.
                const bool visible = !c->isHidden();
                DesignClasses::detachFromLayout(c);
                const QRect g = c->geometry();
                c->setParent(target);
                c->setGeometry(g);
                c->setVisible(visible);
            }
            // Raising in row order makes later rows draw over earlier ones.
            c->raise();
        }
        // Tab order within each parent, by SIRALAMA.
        QHash<QWidget*, QList<QWidget*>> byParent;
        for (QWidget* c : std::as_const(built))
            if (c->property("TabOrder").toInt() > 0)
                byParent[c->parentWidget()] << c;
        for (QList<QWidget*>& list : byParent) {
            std::sort(list.begin(), list.end(), [](QWidget* a, QWidget* b) {
                return a->property("TabOrder").toInt() < b->property("TabOrder").toInt();
            });
            // Example: orders 3, 1 and 2 in one parent sort to 1, 2, 3, and the controls are
            // chained in that order.
            for (int i = 1; i < list.size(); ++i)
                QWidget::setTabOrder(list[i - 1], list[i]);
        }
    }
    // The detail dataset is closed before the script query opens.
    rows.reset();
    // A root under a layout grows to hold the placed controls (the record
    // page scrolls); a set minimum replaces the layout's own, so it takes
    // that in too.
    if (QWidget* root = Root(); root && root->layout()) {
        QRect area;
        for (QWidget* c : std::as_const(built))
            if (c->parentWidget() == root && !c->isHidden())
                area |= c->geometry();
        // Example: visible controls reaching right() 399 and bottom() 299 give a minimum of at
        // least 407 by 307, or the layout's own minimum if that is larger.
        if (area.isValid())
            root->setMinimumSize(root->layout()->totalMinimumSize().expandedTo(
                QSize(area.right() + 8, area.bottom() + 8)));
    }

    // The script and its event bindings.
    bool hasForm = false;
    std::unique_ptr<TDDSet> f =
        OpenSqlDataSet(QStringLiteral("SELECT FSCRIPT, SCRIPTEVENTS FROM FORMLAR WHERE FORMADI=") +
                           QuoteSql(formName()),
                       &hasForm, m_connection);
    // With no FORMLAR row, the previous script and event lines are left unchanged.
    if (f && hasForm) {
        m_source = f->fieldByName(QStringLiteral("FSCRIPT"))->asString();
        m_events = splitLines(f->fieldByName(QStringLiteral("SCRIPTEVENTS"))->asString());
    }
    f.reset();
    // What was just read matches the database, so it does not count as an unsaved change.
    m_scriptChanged = false;
    QString error;
    // An empty script is not compiled, so the form runs with no event bindings from this load.
    if (!m_source.trimmed().isEmpty() && !applyScript(&error))
        ShowError(error);
}

void TOrvanixDesigner::loadRow(TDDSet& row, QHash<QString, QWidget*>& built)
{
    // A missing column reads as an empty string instead of throwing.
    auto text = [&](const char* col) {
        TField* fld = row.findField(QString::fromLatin1(col));
        return fld ? fld->asString().trimmed() : QString();
    };
    // A value counts as present only if the column exists and is neither null nor blank. Values
    // outside the int range are clamped to INT_MIN or INT_MAX.
    auto number = [&](const char* col, bool* present) {
        TField* fld = row.findField(QString::fromLatin1(col));
        *present = fld && !fld->isNull() && !fld->asString().trimmed().isEmpty();
        return *present ? int(qBound<qint64>(qint64(INT_MIN), fld->asLargeInt(), qint64(INT_MAX)))
                        : 0;
    };
    const QString name = text("OBJEADI");
    if (name.isEmpty())
        return;
    QObject* existing = m_form->findChild<QObject*>(name);
    QWidget* c = qobject_cast<QWidget*>(existing);
    // A non-widget object with this name casts to null, fails designable and also stops the row.
    if (existing && !designable(c))
        throw KjxError(QStringLiteral("%1 : %2").arg(
            name, QStringLiteral("Bu isimde tasarlanamayan bir obje var, satır yüklenmedi")));
    // Only newly created controls are bound to data from the row. An existing control keeps its
    // own binding.
    if (!c) {
        const DesignClass* cls = DesignClasses::find(text("CLASSNAME"));
        if (!cls)
            return; // not a registered class: the row is skipped
        c = DesignClasses::create(cls->name, Root());
        c->setObjectName(name);
        bindControl(c, row);
    }
    // Taking the control out of any layout stops the layout from overriding the stored geometry.
    DesignClasses::detachFromLayout(c);
    bool has = false;
    // Any column that is absent keeps the control's current value. Moving the top or left keeps
    // the size, and setting the size keeps the position.
    QRect g = c->geometry();
    const int top = number("UST", &has);
    if (has)
        g.moveTop(clampCoord(top));
    const int left = number("SOL", &has);
    if (has)
        g.moveLeft(clampCoord(left));
    const int height = number("YUKSEKLIK", &has);
    if (has)
        g.setHeight(clampSize(height));
    const int width = number("GENISLIK", &has);
    if (has)
        g.setWidth(clampSize(width));
    c->setGeometry(g);
    const int visible = number("GORUNUR", &has);
    // A missing GORUNUR value leaves the control visible, and any stored value other than 0 does
    // the same.
    c->setVisible(!has || visible != 0);
    const QString caption = text("CAPTION");
    const DesignClass* cls = DesignClasses::find(DesignClasses::storedNameOf(c));
    // Only classes of the Label kind take the stored caption, and an empty caption leaves the
    // current text.
    if (cls && cls->kind == DesignClass::Kind::Label && !caption.isEmpty()) {
        if (auto* l = qobject_cast<QLabel*>(c))
            l->setText(caption);
        else if (auto* b = qobject_cast<QAbstractButton*>(c))
            b->setText(caption);
    }
    const int tab = number("SIRALAMA", &has);
    // A tab order of 0 leaves the TabOrder property unset.
    if (has && tab != 0)
        c->setProperty("TabOrder", tab);
    built.insert(name, c);
}

void TOrvanixDesigner::bindControl(QWidget* c, TDDSet& row)
{
    auto text = [&](const char* col) {
        TField* fld = row.findField(QString::fromLatin1(col));
        return fld ? fld->asString().trimmed() : QString();
    };
    // Controls that do not bind to data fields keep no data settings from the row.
    auto* binding = dynamic_cast<TDataFieldBinding*>(c);
    if (!binding)
        return;
    const QString fieldName = text("ALANADI");
    if (TDataSource* src = dataSourceNamed(text("TABLOADI"))) {
        TDDSet* ds = src->dataSet();
        QMetaType::Type type;
        // A field the dataset lacks is added to it (a closed dataset only:
        // an open one keeps the columns its query gave).
        if (ds && !fieldName.isEmpty() && !ds->findField(fieldName) && !ds->active() &&
            DesignClasses::fieldType(text("ALANTIPI"), &type)) {
            TField* nf = ds->addPersistentField(
                fieldName, type,
                row.findField(QStringLiteral("ALANUZUNLUK"))
                    ? row.fieldByName(QStringLiteral("ALANUZUNLUK"))->asInteger()
                    : 0);
            if (!text("ALANETIKETI").isEmpty())
                nf->setDisplayLabel(text("ALANETIKETI"));
            // Example: dataset "Query1" and field "Tutar" give the field object name
            // "Query1Tutar".
            nf->setObjectName(ds->objectName() + fieldName);
        }
        binding->setDataSource(src);
    }
    // The field name is set even when no data source was found.
    binding->setDataField(fieldName);
    if (auto* combo = qobject_cast<TDBComboBox*>(c)) {
        combo->clear();
        // Each line of SECIMLISTESI becomes one item, with trailing empty lines dropped.
        combo->addItems(splitLines(text("SECIMLISTESI")));
    }
    if (auto* lookup = qobject_cast<TDBLookupComboBox*>(c)) {
        TDataSource* list = dataSourceNamed(text("LVERIKAYNAGI"));
        const QString sql = text("LTABLOSQL");
        // A named list source is preferred. Otherwise a new read-only source is created from
        // LTABLOSQL, and that call can return null.
        if (!list && !sql.isEmpty())
            list = addNewDataSource(sql);
        lookup->setListSource(list);
        // List and key fields are set only when the list source has a dataset.
        if (list && list->dataSet()) {
            lookup->setListField(text("LLISTEALANI"));
            lookup->setKeyField(text("LKEYALANI"));
        }
    }
}

QList<TDataSource*> TOrvanixDesigner::dataSources() const
{
    QList<TDataSource*> out;
    if (m_form)
        for (TDataSource* s : m_form->findChildren<TDataSource*>())
            if (s->dataSet() && !s->objectName().isEmpty())
                out << s;
    return out;
}

TDataSource* TOrvanixDesigner::dataSourceNamed(const QString& name) const
{
    if (name.isEmpty() || !m_form)
        return nullptr;
    return m_form->findChild<TDataSource*>(name);
}

// --- scripts ---------------------------------------------------------------

void TOrvanixDesigner::setScriptSource(const QString& source)
{
    // The flag is raised only by a real difference, so setting the same text again does not mark
    // the design changed.
    if (source != m_source)
        m_scriptChanged = true;
    m_source = source;
    // The editor always holds the form's script: SaveDesign stores its text.
    if (m_ide && m_ide->text() != source)
        m_ide->setText(source);
}

void TOrvanixDesigner::setScriptEvents(const QStringList& lines)
{
    // As with the script text, the flag is raised only when the list actually differs.
    if (lines != m_events)
        m_scriptChanged = true;
    m_events = lines;
}

void TOrvanixDesigner::registerComponents(ScriptEngine* engine)
{
    // The form can be reached from the script both as Self and under its own name.
    engine->registerObject(QStringLiteral("Self"), m_form);
    engine->registerObject(formName(), m_form);
    QSet<QString> seen;
    for (QObject* o : m_form->findChildren<QObject*>()) {
        const QString n = o->objectName();
        // Qt's internal "qt_" objects are skipped. Names are compared case-insensitively, so of
        // "Edit1" and "EDIT1" only the first in findChildren order is registered.
        if (n.isEmpty() || n.startsWith(QLatin1String("qt_")) || seen.contains(n.toLower()))
            continue;
        seen.insert(n.toLower());
        engine->registerObject(n, o);
    }
}

bool TOrvanixDesigner::applyScript(QString* error)
{
    EnsureScripter();
    // Old bindings and relays are removed first, so routines from an earlier compile are never
    // fired alongside the new ones.
    m_scripter->unbindEvents();
    qDeleteAll(m_relays);
    m_relays.clear();
    // An empty script counts as success, with every event left unbound.
    if (m_source.trimmed().isEmpty())
        return true;
    // Components are registered before compiling so the script can refer to them.
    registerComponents(m_scripter);
    // On a compile failure the events stay unbound and the error text is handed back to the
    // caller.
    if (!m_scripter->compile(m_source)) {
        if (error)
            *error = m_scripter->lastError().text();
        return false;
    }
    bindEvents();
    return true;
}

void TOrvanixDesigner::bindEvents()
{
    for (const QString& line : std::as_const(m_events)) {
        // Each line has the form "component,event,routine", for example
        // "Button1,OnClick,Button1Click".
        const QStringList parts = line.split(QLatin1Char(','));
        if (line.trimmed().isEmpty())
            continue;
        const QString component = parts.value(0).trimmed(), event = parts.value(1).trimmed(),
                      routine = parts.value(2).trimmed();
        QObject* target = component == formName() ? m_form : m_form->findChild<QObject*>(component);
        // A line with other than three parts, an unknown component or a routine the compiled
        // script lacks is only logged.
        if (parts.size() != 3 || !target || !m_scripter->hasRoutine(routine)) {
            WriteErrorLog(formName() + QStringLiteral(" : ") + line +
                          QStringLiteral(" : event binding skipped"));
            continue;
        }
        // Both pointers are guarded, so a signal arriving after the engine or the control is gone
        // does nothing.
        QPointer<ScriptEngine> engine = m_scripter;
        QPointer<QObject> sender = target;
        auto run = [engine, sender, routine] {
            if (engine && sender)
                engine->runEventRoutine(sender, routine);
        };
        // The known event names are compared case-insensitively. Any other name goes to bindEvent
        // with its original spelling.
        const QString ev = event.toLower();
        bool bound = false;
        if (ev == QLatin1String("onclick")) {
            if (auto* b = qobject_cast<QAbstractButton*>(target)) {
                // With the engine as the context, the connection ends when the engine is
                // destroyed.
                connect(b, &QAbstractButton::clicked, m_scripter, run);
                bound = true;
            } else {
                // For controls that are not buttons, a click is taken as the mouse button release.
                m_relays << new EventRelay(target, QEvent::MouseButtonRelease, m_scripter, routine);
                bound = true;
            }
        } else if (ev == QLatin1String("onchange")) {
            bound = connectChange(target, run, m_scripter);
        } else if (ev == QLatin1String("onenter")) {
            m_relays << new EventRelay(target, QEvent::FocusIn, m_scripter, routine);
            bound = true;
        } else if (ev == QLatin1String("onexit")) {
            m_relays << new EventRelay(target, QEvent::FocusOut, m_scripter, routine);
            bound = true;
        } else if (ev == QLatin1String("ondblclick")) {
            m_relays << new EventRelay(target, QEvent::MouseButtonDblClick, m_scripter, routine);
            bound = true;
        } else {
            // Any other name is taken as the Qt signal of that name.
            bound = m_scripter->bindEvent(target, event.toLatin1(), routine);
        }
        if (!bound)
            WriteErrorLog(formName() + QStringLiteral(" : ") + line +
                          QStringLiteral(" : event binding skipped"));
    }
}

void TOrvanixDesigner::RunScriptEvent(const QString& routine, bool raise)
{
    // A missing engine, an uncompiled script or an unknown routine returns silently, even when
    // raise is set.
    if (!m_scripter || !m_scripter->isCompiled() || !m_scripter->hasRoutine(routine))
        return;
    bool ok = false;
    m_scripter->callRoutine(routine, {}, &ok);
    // When raise is set, a failed call becomes a KjxError carrying the engine's last error.
    if (!ok && raise)
        throw KjxError(m_scripter->lastError().text());
}

// --- names -----------------------------------------------------------------

void TOrvanixDesigner::MakeUniqueName(QObject* component, const QString& className)
{
    if (!m_form || !component)
        return;
    const QString current = component->objectName();
    // A current name is kept when no other object uses it, so only empty or clashing names are
    // replaced.
    if (!current.isEmpty()) {
        QObject* other = current == formName() ? m_form : m_form->findChild<QObject*>(current);
        if (!other || other == component)
            return;
    }
    QString cls = className.isEmpty() ? DesignClasses::storedNameOf(component) : className;
    // The first character of the class name is dropped. Example: "TcxLabel" gives "cxLabel1", or
    // the first free number after that.
    const QString base = cls.mid(1);
    // If all 32768 candidates are taken, the component keeps its current name.
    for (int n = 1; n <= 32768; ++n) {
        const QString candidate = base + QString::number(n);
        if (candidate != formName() && !m_form->findChild<QObject*>(candidate)) {
            component->setObjectName(candidate);
            return;
        }
    }
}

bool TOrvanixDesigner::IsIdentifier(const QString& name)
{
    // The name must start with a letter or underscore and continue with letters, digits or
    // underscores, 1 to 50 characters in all. Example: "Tutar_2" passes and "2Tutar" does not.
    static const QRegularExpression re(QStringLiteral("^[\\p{L}_][\\p{L}\\p{N}_]{0,49}$"));
    return re.match(name).hasMatch();
}

// --- design mode -----------------------------------------------------------

bool TOrvanixDesigner::IsDesigning() const
{
    return m_engine && m_engine->active();
}

void TOrvanixDesigner::StartDesign(bool show)
{
    // The design engine is created on first use and then reused for later sessions.
    if (!m_engine)
        m_engine = new TEDesigner(this);
    // A second call while design mode is already on changes nothing.
    if (m_engine->active())
        return;
    EnsureScripter();
    if (!m_tool)
        m_tool = new TFToolForm(this);
    if (!m_inspector)
        m_inspector = new TFObjectInspector(this);
    if (!m_ide)
        m_ide = new TFDebugForm(this);
    // The IDE starts from the form's current script, which SaveDesign later reads back.
    if (m_ide->text() != m_source)
        m_ide->setText(m_source);
    // The root is set before activation so the engine works on the right widget tree.
    m_engine->setRoot(Root());
    m_engine->setActive(true);
    // With show false, the tool windows are created but stay hidden.
    if (show) {
        m_tool->show();
        m_inspector->show();
    }
    emit designStarted();
}

void TOrvanixDesigner::CloseDesigner()
{
    endDesign();
    // Only the tool form is destroyed, and the inspector and IDE are kept for the next session.
    delete m_tool.data();
}

void TOrvanixDesigner::endDesign()
{
    if (m_engine)
        m_engine->setActive(false);
    if (m_inspector)
        m_inspector->hide();
    if (m_fieldList)
        m_fieldList->hide();
    // A script waiting at a breakpoint keeps its IDE: it is the only way on.
    if (m_ide && !(m_scripter && m_scripter->isRunning()))
        m_ide->hide();
    emit designEnded();
}

void TOrvanixDesigner::markChanged(QWidget* control)
{
    // Panel3 and the root are never recorded as changed, matching the skip rules in saveControl.
    if (!control || control->objectName() == QLatin1String("Panel3") || control == Root())
        return;
    // Each control is recorded once. QPointer entries become null when their control is destroyed.
    for (const QPointer<QWidget>& p : std::as_const(m_changed))
        if (p == control)
            return;
    m_changed << control;
}

void TOrvanixDesigner::markDeleted(const QString& name)
{
    if (name.isEmpty())
        return;
    // Builds a comma-separated list of quoted names for the SQL IN clause that SaveDesign runs.
    if (!m_deleted.isEmpty())
        m_deleted += QLatin1Char(',');
    m_deleted += QuoteSql(name);
}

bool TOrvanixDesigner::hasChanges() const
{
    // Entries for controls that have since been destroyed do not count as changes.
    for (const QPointer<QWidget>& p : m_changed)
        if (p)
            return true;
    return !m_deleted.isEmpty() || m_scriptChanged;
}

QList<QWidget*> TOrvanixDesigner::changedControls() const
{
    QList<QWidget*> out;
    for (const QPointer<QWidget>& p : m_changed)
        if (p)
            out << p;
    return out;
}

void TOrvanixDesigner::forgetChanges()
{
    m_changed.clear();
    m_deleted.clear();
    m_scriptChanged = false;
}

QWidget* TOrvanixDesigner::insertControl(const QString& className, QWidget* parent,
                                         const QPoint& pos)
{
    // Without an explicit parent, the control is placed on the design root. A class that cannot be
    // created gives null.
    QWidget* c = DesignClasses::create(className, parent ? parent : Root());
    if (!c)
        return nullptr;
    MakeUniqueName(c, className);
    // An empty label that is not data-bound shows its new name. Buttons always show their name.
    if (auto* l = qobject_cast<QLabel*>(c);
        l && l->text().isEmpty() && !dynamic_cast<TDataFieldBinding*>(c))
        l->setText(c->objectName());
    if (auto* b = qobject_cast<QAbstractButton*>(c))
        b->setText(c->objectName());
    c->move(pos);
    c->show();
    c->raise();
    markChanged(c);
    return c;
}

QWidget* TOrvanixDesigner::dropField(TDataSource* source, const QString& fieldName,
                                     const QPoint& pos, bool caption, const QString& className)
{
    if (!source || !source->dataSet())
        return nullptr;
    TField* f = source->dataSet()->findField(fieldName);
    // An explicit class name wins. Otherwise the class comes from the field, and an unknown field
    // with no class name gives null.
    const QString cls = !className.isEmpty() ? className
                        : f                  ? DesignClasses::classForField(f)
                                             : QString();
    if (cls.isEmpty())
        return nullptr;
    QWidget* c = DesignClasses::create(cls, Root());
    if (!c)
        return nullptr;
    // Binding happens before naming, so the control already refers to its source and field when it
    // is named.
    if (auto* b = dynamic_cast<TDataFieldBinding*>(c)) {
        b->setDataSource(source);
        b->setDataField(fieldName);
    }
    MakeUniqueName(c, cls);
    c->move(pos);
    c->show();
    c->raise();
    markChanged(c);
    if (caption) {
        auto* label =
            static_cast<QLabel*>(DesignClasses::create(QStringLiteral("TcxLabel"), Root()));
        MakeUniqueName(label, QStringLiteral("TcxLabel"));
        // The caption is the field's display label, or the raw field name when the dataset has no
        // such field.
        label->setText(f ? f->displayLabel() : fieldName);
        label->adjustSize();
        // Its right edge at the drop point.
        label->move(pos.x() - label->width(), pos.y() + (c->height() - label->height()) / 2);
        label->show();
        markChanged(label);
    }
    return c;
}

void TOrvanixDesigner::addNewField(TDataSource* source, const QString& name, int typeIndex)
{
    static const char* const columnTypes[] = {"NVARCHAR (100)", "INTEGER", "FLOAT", "DATETIME",
                                              "NTEXT"};
    if (!source || !source->dataSet())
        throw KjxError(QStringLiteral("Veri kaynağı seçilmemiş"));
    // The column name is checked as an identifier because it is put into the SQL text, not passed
    // as a parameter.
    if (!IsIdentifier(name))
        throw KjxError(QStringLiteral("Geçersiz alan adı : ") + name);
    // Valid indexes are 0 to 4, each naming one entry of columnTypes.
    if (typeIndex < 0 || typeIndex > 4)
        throw KjxError(QStringLiteral("Geçersiz alan tipi"));
    TDDSet* ds = source->dataSet();
    QString table = ds->TableNameFind().trimmed();
    table.remove(QLatin1Char('['));
    table.remove(QLatin1Char(']'));
    // Example: "[dbo].[Orders]" becomes "dbo.Orders", and each part is checked and then bracketed
    // again.
    const QStringList parts = table.split(QLatin1Char('.'));
    for (const QString& p : parts)
        if (!IsIdentifier(p))
            throw KjxError(QStringLiteral("Geçersiz tablo adı : ") + table);
    QStringList quoted;
    for (const QString& p : parts)
        quoted << QLatin1Char('[') + p + QLatin1Char(']');
    // The dataset's own connection is preferred, and the designer's connection is the fallback.
    TOrvanixDB* db = ds->connection() ? ds->connection() : m_connection.data();
    if (!db)
        throw KjxError(QStringLiteral("Connection not defined"));
    db->Execute(QStringLiteral("ALTER TABLE ") + quoted.join(QLatin1Char('.')) +
                QStringLiteral(" ADD [") + name + QStringLiteral("] ") +
                QString::fromLatin1(columnTypes[typeIndex]));
    // Cached table information is dropped so that the next read sees the new column.
    db->forgetTableInfo();
    // The dataset reads its columns again, keeping its place.
    if (ds->active()) {
        const int at = ds->recNo();
        // A pending edit or insert is posted first so that reopening does not lose it.
        if (ds->state() == TDDSet::State::Edit || ds->state() == TDDSet::State::Insert)
            ds->post();
        ds->close();
        ds->open();
        // The current record number is restored after reopening.
        ds->setRecNo(at);
    }
    if (TField* nf = ds->findField(name))
        nf->setDisplayLabel(name);
}

TDataSource* TOrvanixDesigner::addNewDataSource(const QString& sql)
{
    // The dataset and the source are both children of the form, so they are saved and found like
    // other components.
    auto* ds = new TDDSet(m_form);
    ds->setConnection(m_connection);
    ds->setCommandText(sql);
    ds->setENotClrCT(true);
    // Stored with the form's design, where every designer may write: it
    // reads, at this opening and at every later one.
    ds->setOnlyReads(true);
    MakeUniqueName(ds, QStringLiteral("TADODataSet"));
    auto* src = new TDataSource(ds, m_form);
    MakeUniqueName(src, QStringLiteral("TDataSource"));
    try {
        ds->open();
    } catch (const KjxError& e) {
        ShowError(e.text());
        // A statement that would write gives no data source at all.
        if (ds->lastError().startsWith(ReadOnlyRefusalText())) {
            delete src;
            delete ds;
            return nullptr;
        }
    }
    return src;
}

// --- saving ----------------------------------------------------------------

void TOrvanixDesigner::SaveDesign()
{
    if (!m_connection) {
        ShowInfoMessage(QStringLiteral("Connection not defined"));
        return;
    }
    const QString form = formName();
    // Deletions run first, using the quoted name list built by markDeleted.
    if (!m_deleted.isEmpty())
        m_connection->Execute(QStringLiteral("DELETE FROM FORMDETAY WHERE FORMADI=") +
                              QuoteSql(form) + QStringLiteral(" AND OBJEADI IN (") + m_deleted +
                              QStringLiteral(") "));
    m_deleted.clear();
    // One parameterized row dataset is reopened for each control to find or create that control's
    // FORMDETAY row.
    TDDSet row;
    row.setConnection(m_connection);
    row.setCommandText(
        QStringLiteral("SELECT * FROM FORMDETAY WHERE FORMADI=:FORMADI AND OBJEADI=:OBJEADI"));
    row.setENotClrCT(true);
    // done stops a control that is reached both as a changed control and as a container's child
    // from being saved twice.
    QSet<QWidget*> done;
    for (QWidget* c : changedControls())
        saveControl(c, row, done);
    m_changed.clear();

    // What the script editor holds is the form's script.
    if (m_ide)
        m_source = m_ide->text();
    QSqlQuery q = m_connection->newQuery();
    // These updates use bound parameters, and a failure throws DataError carrying the connection's
    // error text.
    auto update = [&](const QString& sql, const QVariantList& values) {
        if (!m_connection->exec(q, sql, values))
            throw DataError(m_connection->errorText(q.lastError()));
    };
    update(QStringLiteral("UPDATE FORMLAR SET FSCRIPT=? WHERE FORMADI=?"), {m_source, form});
    update(QStringLiteral("UPDATE FORMLAR SET SCRIPTEVENTS=? WHERE FORMADI=?"),
           {lines(m_events), form});
    // A maximized form stores WSTATE 2 and no size. Otherwise it stores WSTATE 1 with the current
    // width and height.
    if (m_form->isMaximized())
        m_connection->Execute(QStringLiteral("UPDATE FORMLAR SET WSTATE=2 WHERE FORMADI=") +
                              QuoteSql(form));
    else
        m_connection->Execute(QStringLiteral("UPDATE FORMLAR SET WSTATE=1,WIDTH=%1,HEIGHT=%2 "
                                             "WHERE FORMADI=")
                                  .arg(m_form->width())
                                  .arg(m_form->height()) +
                              QuoteSql(form));
    m_scriptChanged = false;
}

void TOrvanixDesigner::saveControl(QWidget* c, TDDSet& row, QSet<QWidget*>& done)
{
    if (!c || done.contains(c))
        return;
    done.insert(c);
    const QString name = c->objectName();
    // Skipped controls write no row, but their children are still visited below.
    const bool skip = name.isEmpty() || c->property("kjxDeleted").toBool() ||
                      name.startsWith(QLatin1String("qt_")) || c == m_form ||
                      name == QLatin1String("Panel3") || !c->parentWidget() ||
                      (m_engine && m_engine->isOverlay(c));
    if (!skip) {
        row.close();
        row.setParamValue(QStringLiteral("FORMADI"), formName());
        row.setParamValue(QStringLiteral("OBJEADI"), name);
        row.open();
        // A control with no stored row gets a new one, and an existing row is edited in place.
        if (row.isEmpty())
            row.append();
        else
            row.edit();
        auto set = [&](const char* col, const QVariant& v) {
            if (TField* f = row.findField(QString::fromLatin1(col)))
                f->setValue(v);
        };
        // Empty text is stored as NULL, and longer text is cut to the column size. Example: a
        // 120-character caption stores its first 100 characters.
        auto setText = [&](const char* col, const QString& v, int size) {
            set(col, v.isEmpty() ? QVariant() : QVariant(v.left(size)));
        };
        set("FORMADI", formName());
        set("OBJEADI", name);
        setText("CLASSNAME", DesignClasses::storedNameOf(c), 100);
        QWidget* p = c->parentWidget();
        setText("PARENT", p == m_form ? formName() : p->objectName(), 100);
        auto* binding = dynamic_cast<TDataFieldBinding*>(c);
        TDataSource* src = binding ? binding->dataSource() : nullptr;
        // Field details are filled only when the bound source's dataset has the field. Otherwise
        // those columns become NULL.
        TField* fld =
            src && src->dataSet() ? src->dataSet()->findField(binding->dataField()) : nullptr;
        setText("ALANADI", binding ? binding->dataField() : QString(), 50);
        setText("TABLOADI", src ? src->objectName() : QString(), 50);
        setText("ALANTIPI", fld ? DesignClasses::fieldClassOf(fld) : QString(), 25);
        set("ALANUZUNLUK", fld ? QVariant(fld->size()) : QVariant());
        setText("ALANETIKETI", fld ? fld->displayLabel() : QString(), 100);
        if (auto* combo = qobject_cast<TDBComboBox*>(c)) {
            QStringList items;
            for (int i = 0; i < combo->count(); ++i)
                items << combo->itemText(i);
            setText("SECIMLISTESI", lines(items), 255);
        }
        if (auto* lookup = qobject_cast<TDBLookupComboBox*>(c)) {
            setText("LLISTEALANI", lookup->listField(), 50);
            setText("LKEYALANI", lookup->keyField(), 50);
            TDataSource* list = lookup->listSource();
            setText("LVERIKAYNAGI", list ? list->objectName() : QString(), 100);
            setText("LTABLOSQL",
                    list && list->dataSet() ? list->dataSet()->commandText() : QString(), 255);
        }
        set("UST", c->y());
        set("SOL", c->x());
        set("YUKSEKLIK", c->height());
        set("GENISLIK", c->width());
        set("GORUNUR", !c->isHidden());
        set("SIRALAMA", c->property("TabOrder").toInt());
        QString caption;
        // Only labels and buttons that are not data-bound store a caption, because bound ones show
        // data instead.
        if (auto* l = qobject_cast<QLabel*>(c); l && !binding)
            caption = l->text();
        else if (auto* b = qobject_cast<QAbstractButton*>(c); b && !binding)
            caption = b->text();
        setText("CAPTION", caption, 100);
        row.post();
    }
    // The children of a container are saved with it; the inner parts of a
    // compound control are not controls of the form.
    if (!dynamic_cast<TDataFieldBinding*>(c) && !qobject_cast<QAbstractSpinBox*>(c) &&
        !qobject_cast<QComboBox*>(c))
        for (QObject* child : c->children())
            if (auto* w = qobject_cast<QWidget*>(child); w && !w->isWindow())
                if (!(m_engine && m_engine->isOverlay(w)))
                    saveControl(w, row, done);
}
