#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class QWidget;
class TDDSet;
class TDataSource;
class TEDesigner;
class TFFieldList;
class TFObjectInspector;
class TFDebugForm;
class TFToolForm;
#include "TOrvanixDB.h"

namespace kjx::script {
class ScriptEngine;
}

// The runtime designer and script host every standard form carries
// (component name "OrvanixDesigner"). It rebuilds the controls a user added
// to the form at run time from FORMDETAY and the form's script and event
// bindings from FORMLAR, lets an authorised user design the record page
// (selection overlay, tool window, inspector, field list, script editor)
// and writes it all back.
class TOrvanixDesigner : public QObject
{
    Q_OBJECT

public:
    // `form` owns the designer; its object name is the form name (FORMADI).
    explicit TOrvanixDesigner(QWidget* form);
    ~TOrvanixDesigner() override;

    QWidget* form() const { return m_form; }
    QString formName() const;
    TOrvanixDB* Connection() const { return m_connection; }
    void setConnection(TOrvanixDB* db) { m_connection = db; }
    // The control whose children are designed; the form when not set.
    QWidget* Root() const;
    void setRoot(QWidget* root) { m_root = root; }
    // Called on every script engine the designer makes (the framework's
    // objects and functions).
    void setBindingsRegistrar(std::function<void(kjx::script::ScriptEngine*)> r);

    // The form scripter (created by EnsureScripter).
    kjx::script::ScriptEngine* Scripter() const { return m_scripter; }
    TEDesigner* FormDesigner() const { return m_engine; }
    TFToolForm* toolForm() const;
    TFObjectInspector* inspector() const;
    // The script IDE "Orvanix Designer IDE" (made by StartDesign).
    TFDebugForm* scriptIDE() const;
    TFFieldList* fieldList() const;

    void EnsureScripter();
    void RegisterDesignClasses();
    void LoadDesign();
    void StartDesign(bool show = true);
    // Runs free script text on the plain engine; false (with the error
    // shown) when it fails.
    bool RunScriptText(const QString& text);
    void CloseDesigner();
    bool IsDesigning() const;
    void SaveDesign();
    // A component without a free name gets the class name without its
    // first letter and the first number from 1 not taken on the form.
    void MakeUniqueName(QObject* component, const QString& className = QString());

    // The form's script events ("onFormBeforeShow", ...): runs the routine
    // of that name when the script defines it. Errors raise KjxError
    // when `raise` is set, otherwise they are dropped.
    void RunScriptEvent(const QString& routine, bool raise);

    // The script text and the event bindings ("Component,Event,Routine" lines).
    QString scriptSource() const { return m_source; }
    void setScriptSource(const QString& source);
    QStringList scriptEvents() const { return m_events; }
    void setScriptEvents(const QStringList& lines);
    // Compiles the script and binds the events again (the components must
    // exist); false with the error in `error` when it does not compile.
    bool applyScript(QString* error = nullptr);

    // Unsaved state of design mode.
    void markChanged(QWidget* control);
    void markDeleted(const QString& name);
    QString deletedNames() const { return m_deleted; }
    bool hasChanges() const;
    QList<QWidget*> changedControls() const;
    void forgetChanges();

    // The data sources of the form that have a dataset.
    QList<TDataSource*> dataSources() const;
    TDataSource* dataSourceNamed(const QString& name) const;

    // Creates a control for `fieldName` of `source` at `pos` of the designed
    // root (the class by the field's type unless `className` is given), with
    // a caption label ending at `pos` when asked. Null for a field type that
    // gets no control.
    QWidget* dropField(TDataSource* source, const QString& fieldName, const QPoint& pos,
                       bool caption, const QString& className = QString());
    // A new control of a stored class at `pos` of `parent` (inserted by the
    // palette), uniquely named and counted as changed.
    QWidget* insertControl(const QString& className, QWidget* parent, const QPoint& pos);

    // Adds a column to the table under `source`'s dataset and a field for
    // it (the "<Yeni Alan>" helper). `typeIndex` 0 text, 1 integer, 2
    // float, 3 date-time, 4 memo. Raises KjxError on a name that is not an
    // identifier and on database errors.
    void addNewField(TDataSource* source, const QString& name, int typeIndex);
    // A dataset with `sql` on the designer's connection and a data source
    // over it, both uniquely named on the form (the "<Yeni Veri Kaynağı>"
    // helper); returns the data source.
    TDataSource* addNewDataSource(const QString& sql);

    // Whether `name` may be used as a column or table name.
    static bool IsIdentifier(const QString& name);

signals:
    void designStarted();
    void designEnded();

protected:
    // A form closed while its script waits at a breakpoint closes once the
    // halted script has left the stack.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void loadRow(TDDSet& row, QHash<QString, QWidget*>& built);
    void bindControl(QWidget* control, TDDSet& row);
    void bindEvents();
    void saveControl(QWidget* control, TDDSet& row, QSet<QWidget*>& done);
    void registerComponents(kjx::script::ScriptEngine* engine);
    void endDesign();
    bool designable(const QWidget* control) const;

    QWidget* m_form;
    QPointer<QWidget> m_root;
    QPointer<TOrvanixDB> m_connection;
    std::function<void(kjx::script::ScriptEngine*)> m_bindings;
    kjx::script::ScriptEngine* m_scripter = nullptr;
    kjx::script::ScriptEngine* m_plain = nullptr;
    QString m_source;
    QStringList m_events;
    bool m_scriptChanged = false;
    bool m_closeAfterRun = false;
    QList<QPointer<QWidget>> m_changed;
    QString m_deleted;
    QList<QObject*> m_relays;

    TEDesigner* m_engine = nullptr;
    QPointer<TFToolForm> m_tool;
    QPointer<TFObjectInspector> m_inspector;
    QPointer<TFDebugForm> m_ide;
    QPointer<TFFieldList> m_fieldList;

    friend class TFToolForm;
};
