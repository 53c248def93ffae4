#pragma once

#include <QString>

// Everything the data layer shows to a person goes through this interface.
// The application installs a widget implementation; tests install a scripted
// one that records what was shown and answers questions from a queue. With
// none installed, messages go to the debug log and questions answer "no".
class UiServices
{
public:
    enum class BoxKind
    {
        Plain,
        Information,
        Warning,
        Error
    };
    enum class Answer
    {
        Yes,
        No,
        Cancel
    };

    virtual ~UiServices() = default;

    // The framework's own modal message form; `withNo` adds "&Hayır".
    // True when "&Evet" was pressed.
    virtual bool messageForm(const QString& text, bool withNo) = 0;
    // A standard message box with one OK button.
    virtual void messageBox(BoxKind kind, const QString& text) = 0;
    // Yes / No / Cancel question.
    virtual Answer askYesNoCancel(const QString& text) = 0;
    // Text for the main window's status bar panel (ignored when there is none).
    virtual void statusText(const QString& text, int panel) = 0;
    // Timed hint balloon over the main window (x, y: -1 means default corner).
    virtual void hintBalloon(int x, int y, const QString& title, const QString& text,
                             const QString& kind, int seconds, int maxWidth) = 0;
    // Balloon over the notification-area icon.
    virtual void trayBalloon(const QString& title, const QString& text, int seconds) = 0;
    // The SQL-wait cursor while a statement runs.
    virtual void setWaitCursor(bool on) = 0;
    // The application's default exception box (an unhandled error in a handler).
    virtual void exceptionBox(const QString& text) = 0;
    // One line of the live statement trace into the main window's "mmoSQL"
    // memo; false when there is no such memo (the caller then uses the
    // status bar).
    virtual bool traceToMemo(const QString& line)
    {
        Q_UNUSED(line);
        return false;
    }
    // An input box titled `title` asking for `prompt`, pre-filled with
    // `value`; true with `value` set when confirmed.
    virtual bool inputQuery(const QString& title, const QString& prompt, QString& value)
    {
        Q_UNUSED(title);
        Q_UNUSED(prompt);
        Q_UNUSED(value);
        return false;
    }
    // True while a form (a top-level window) of this object name exists.
    virtual bool isFormOpen(const QString& name)
    {
        Q_UNUSED(name);
        return false;
    }

    // The implementation in force; never null.
    static UiServices& instance();
    // Installs `ui` (not owned); nullptr restores the headless default.
    static void install(UiServices* ui);
};

// Sets the wait cursor for the lifetime of the guard, also when an error
// leaves the scope.
class WaitCursorGuard
{
public:
    WaitCursorGuard() { UiServices::instance().setWaitCursor(true); }
    ~WaitCursorGuard() { UiServices::instance().setWaitCursor(false); }
    WaitCursorGuard(const WaitCursorGuard&) = delete;
    WaitCursorGuard& operator=(const WaitCursorGuard&) = delete;
};
