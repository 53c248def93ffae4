#pragma once

#include "UiServices.h"

#include <QList>

// While one exists, the boxes that only tell something (the message form
// without a question, message boxes, the exception box) wait, and are shown
// in their order once it ends. A handler that must finish its work before a
// box runs its own event loop (and with it the next event's handler) holds
// one. Questions and everything else pass through at once.
class DeferredBoxes final : public UiServices
{
public:
    DeferredBoxes();
    // Puts the previous implementation back, then shows what waited.
    ~DeferredBoxes() override;
    DeferredBoxes(const DeferredBoxes&) = delete;
    DeferredBoxes& operator=(const DeferredBoxes&) = delete;

    bool messageForm(const QString& text, bool withNo) override;
    void messageBox(BoxKind kind, const QString& text) override;
    Answer askYesNoCancel(const QString& text) override;
    void statusText(const QString& text, int panel) override;
    void hintBalloon(int x, int y, const QString& title, const QString& text, const QString& kind,
                     int seconds, int maxWidth) override;
    void trayBalloon(const QString& title, const QString& text, int seconds) override;
    void setWaitCursor(bool on) override;
    void exceptionBox(const QString& text) override;
    bool traceToMemo(const QString& line) override;
    bool inputQuery(const QString& title, const QString& prompt, QString& value) override;
    bool isFormOpen(const QString& name) override;

private:
    UiServices* m_previous;
    struct Box
    {
        enum class Kind
        {
            Form,
            MessageBox,
            Exception
        } kind;
        BoxKind boxKind;
        QString text;
    };
    QList<Box> m_waiting;
};
