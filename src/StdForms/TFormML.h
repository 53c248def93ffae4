#pragma once

#include <QDialog>
#include <functional>

class QLabel;

// The base of every non-list window of the framework: translated when
// shown, relabelling of its labels by double-click, Ctrl+Alt+L for the
// translation table of the form, Ctrl+Alt+Y for the form's rights (after
// the system password), and its tab removed from the main window when it
// closes.
class TFormML : public QDialog
{
    Q_OBJECT

public:
    explicit TFormML(QWidget* parent = nullptr);

    // The editors the hot keys open; they are installed by the parts that
    // own them (the translation editor, the per-form rights editor). Empty
    // hooks make the keys do nothing beyond their checks.
    static std::function<void(TFormML& form)> translationEditorHook;
    // Opens the per-form rights editor modally with `filter` on USERD.
    static std::function<void(TFormML& form, const QString& filter)> rightsEditorHook;

    // The USERD filter of the rights editor for this form's caption:
    // "(FORM='X' OR FORM='X Menu')".
    static QString RightsFilter(const QString& caption);

    // What the hot keys do (also reachable without the keys).
    void OpenTranslationEditor();
    void OpenRightsEditor();

    // Runs a handler the way the application runs event handlers: an error
    // it raises ends it and its text goes to the default exception box.
    template <typename F> static void guarded(F&& handler);

protected:
    // A double click on one of its labels: the label's translation, or in
    // Turkish its new text for everyone (LabelRelabel.h).
    virtual void relabel(QLabel* label);

    void showEvent(QShowEvent* event) override;
    // Every way a dialog ends (OK, Cancel, the close box) passes here.
    void done(int result) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void hookLabels();
    static void reportFailure(const QString& text);
};

#include "KjxError.h"

template <typename F> void TFormML::guarded(F&& handler)
{
    try {
        handler();
    } catch (const KjxError& e) {
        reportFailure(e.text());
    } catch (const std::exception& e) {
        reportFailure(QString::fromUtf8(e.what()));
    }
}
