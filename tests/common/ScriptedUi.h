#pragma once

#include "UiServices.h"

#include <QList>
#include <QQueue>
#include <QString>
#include <QStringList>

// Test double for UiServices: records everything shown, answers questions
// from queues (default: "&Evet" not pressed, Cancel), and installs itself for
// its lifetime.
class ScriptedUi : public UiServices
{
public:
    struct Shown
    {
        QString what; // "form", "info", "warning", "error", "box", "question", "status",
                      // "hint", "balloon", "exception", "input"
        QString title;
        QString text;
    };

    ScriptedUi() { UiServices::install(this); }
    ~ScriptedUi() override { UiServices::install(nullptr); }

    QList<Shown> shown;
    QQueue<bool> formAnswers;
    QQueue<Answer> questionAnswers;
    // Answers of input boxes; an empty queue cancels.
    QQueue<QString> inputAnswers;
    int waitCursorDepth = 0;
    int waitCursorMaxDepth = 0;

    bool messageForm(const QString& text, bool withNo) override
    {
        shown.append(
            {QStringLiteral("form"), withNo ? QStringLiteral("confirm") : QString(), text});
        return formAnswers.isEmpty() ? false : formAnswers.dequeue();
    }
    void messageBox(BoxKind kind, const QString& text) override
    {
        static const char* names[] = {"box", "info", "warning", "error"};
        shown.append({QString::fromLatin1(names[int(kind)]), QString(), text});
    }
    Answer askYesNoCancel(const QString& text) override
    {
        shown.append({QStringLiteral("question"), QString(), text});
        return questionAnswers.isEmpty() ? Answer::Cancel : questionAnswers.dequeue();
    }
    void statusText(const QString& text, int) override
    {
        shown.append({QStringLiteral("status"), QString(), text});
    }
    void hintBalloon(int, int, const QString& title, const QString& text, const QString&, int,
                     int) override
    {
        shown.append({QStringLiteral("hint"), title, text});
    }
    void trayBalloon(const QString& title, const QString& text, int) override
    {
        shown.append({QStringLiteral("balloon"), title, text});
    }
    void setWaitCursor(bool on) override
    {
        waitCursorDepth += on ? 1 : -1;
        waitCursorMaxDepth = std::max(waitCursorMaxDepth, waitCursorDepth);
    }
    void exceptionBox(const QString& text) override
    {
        shown.append({QStringLiteral("exception"), QString(), text});
    }
    bool inputQuery(const QString& title, const QString& prompt, QString& value) override
    {
        shown.append({QStringLiteral("input"), title, prompt + QLatin1Char('|') + value});
        if (inputAnswers.isEmpty())
            return false;
        value = inputAnswers.dequeue();
        return true;
    }
    // Names of the forms that count as open.
    QStringList openForms;
    bool isFormOpen(const QString& name) override { return openForms.contains(name); }

    // Texts of everything shown of one kind, in order.
    QStringList texts(const QString& what) const
    {
        QStringList out;
        for (const auto& s : shown)
            if (s.what == what)
                out << s.text;
        return out;
    }
    // What reached the operator beyond the status bar (checks and traces
    // write their status texts there as a matter of course), as
    // "what: text" lines.
    QStringList beyondStatusBar() const
    {
        QStringList out;
        for (const auto& s : shown)
            if (s.what != QLatin1String("status"))
                out << s.what + QLatin1String(": ") + s.text;
        return out;
    }
    void clear() { shown.clear(); }
};
