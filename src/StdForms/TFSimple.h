#pragma once

#include "TFormML.h"

#include <functional>

class QFrame;
class QLabel;
class QPushButton;
class QToolButton;
class TOrvanixDesigner;

namespace kjx::script {
class ScriptEngine;
}

// The base of simple record dialogs ("Dialog"): "&Kaydet" / "&Vazgeç", a
// help button, the design area Panel3 for the runtime designer, form script
// events, and optional rights on its data-aware editors.
class TFSimple : public TFormML
{
    Q_OBJECT

public:
    explicit TFSimple(QWidget* parent = nullptr);
    ~TFSimple() override;

    QFrame* Panel1;
    QPushButton* btnStartDesign;
    QFrame* Panel44;
    QPushButton* BtnPost;
    QPushButton* BtnVazgec;
    QFrame* Panel2;
    QLabel* Panel2Caption;
    QToolButton* SBHelp;
    // The design area: derived dialogs put their editors here.
    QFrame* Panel3;

    // The form's script: routines named after events run when those happen.
    kjx::script::ScriptEngine* script() const { return m_script; }
    // Compiles `source` as the form's script (the form is reachable as
    // Self and by its name). False with the error shown when it does not
    // compile.
    bool setFormScript(const QString& source);
    // Runs the event routine when the script defines it; false when it
    // failed (`errorText` then says why).
    bool runScriptEvent(const QString& routine, QString* errorText = nullptr);

    // The rights step of the show, also reachable on its own: BtnPost and
    // every data-aware editor follow EKLE of the form's USERD row (level
    // above 0 without one).
    void ApplyRights();

    // A help window of its own (the shared one otherwise) and the runtime
    // designer, installed by their owners.
    static std::function<void(TFSimple& form)> helpHook;
    static std::function<void(TFSimple& form)> designerHook;
    // The runtime designer on Panel3 (made on first use).
    TOrvanixDesigner* designer();

protected:
    // Loads the stored design of the form (its script from FORMLAR).
    virtual void prepareDesigner();
    // "&Kaydet": ends the modal run with OK unless a dialog does more.
    virtual void BtnPostClick();
    // Shift+Enter moves back a field (the password change form).
    bool shiftEnterMovesBack = false;

    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void done(int result) override;

private:
    kjx::script::ScriptEngine* m_script;
    TOrvanixDesigner* m_designer = nullptr;
};
