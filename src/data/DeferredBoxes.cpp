/*
 * Makes itself the current UiServices implementation when constructed and remembers the one it
 * replaced. Boxes that only inform are queued in m_waiting; questions and every other call go
 * straight to the remembered implementation. The destructor puts that implementation back first
 * and then replays the queue in order.
 */
#include "DeferredBoxes.h"

DeferredBoxes::DeferredBoxes() : m_previous(&UiServices::instance())
{
    install(this);
}

DeferredBoxes::~DeferredBoxes()
{
    // Reinstalled before the replay, so that anything a replayed box triggers through UiServices
    // reaches the previous implementation, not this object as it ends.
    install(m_previous);
    for (const Box& box : std::as_const(m_waiting)) {
        switch (box.kind) {
        case Box::Kind::Form:
            m_previous->messageForm(box.text, false);
            break;
        case Box::Kind::MessageBox:
            m_previous->messageBox(box.boxKind, box.text);
            break;
        case Box::Kind::Exception:
            m_previous->exceptionBox(box.text);
            break;
        }
    }
}

bool DeferredBoxes::messageForm(const QString& text, bool withNo)
{
    // A form with a No button needs its answer now, so it is not queued. A queued form answers
    // true at once.
    if (withNo)
        return m_previous->messageForm(text, withNo);
    m_waiting.append({Box::Kind::Form, BoxKind::Plain, text});
    return true;
}

void DeferredBoxes::messageBox(BoxKind kind, const QString& text)
{
    m_waiting.append({Box::Kind::MessageBox, kind, text});
}

UiServices::Answer DeferredBoxes::askYesNoCancel(const QString& text)
{
    return m_previous->askYesNoCancel(text);
}

void DeferredBoxes::statusText(const QString& text, int panel)
{
    m_previous->statusText(text, panel);
}

void DeferredBoxes::hintBalloon(int x, int y, const QString& title, const QString& text,
                                const QString& kind, int seconds, int maxWidth)
{
    m_previous->hintBalloon(x, y, title, text, kind, seconds, maxWidth);
}

void DeferredBoxes::trayBalloon(const QString& title, const QString& text, int seconds)
{
    m_previous->trayBalloon(title, text, seconds);
}

void DeferredBoxes::setWaitCursor(bool on)
{
    m_previous->setWaitCursor(on);
}

void DeferredBoxes::exceptionBox(const QString& text)
{
    m_waiting.append({Box::Kind::Exception, BoxKind::Error, text});
}

bool DeferredBoxes::traceToMemo(const QString& line)
{
    return m_previous->traceToMemo(line);
}

bool DeferredBoxes::inputQuery(const QString& title, const QString& prompt, QString& value)
{
    return m_previous->inputQuery(title, prompt, value);
}

bool DeferredBoxes::isFormOpen(const QString& name)
{
    return m_previous->isFormOpen(name);
}
