#pragma once

// Answers the next modal window of type T from inside the event loop that
// window runs. Checks made there are collected, not asserted: a failing
// QVERIFY inside that loop returns from the callback and leaves the window
// open, and the test then waits forever. Whatever the callback does, the
// window is closed afterwards, and when none appears in time any modal window
// is closed, so the call under test always returns.

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <functional>

template <typename T> class ModalAnswer
{
public:
    using Act = std::function<void(T*, QStringList& failures)>;

    explicit ModalAnswer(Act act, int timeoutMs = 10000) : m_act(std::move(act))
    {
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, [this, timeoutMs] { poll(timeoutMs); });
        m_timer.start();
    }

    bool answered() const { return m_answered; }
    // Empty when the window came and every check held.
    QString failures() const { return m_failures.join(QLatin1Char('\n')); }
    bool ok() const { return m_answered && m_failures.isEmpty(); }

    static void expect(QStringList& failures, bool condition, const QString& what)
    {
        if (!condition)
            failures << what;
    }

private:
    static void closeWindow(QWidget* w)
    {
        if (auto* d = qobject_cast<QDialog*>(w))
            d->reject();
        else
            w->close();
    }

    void poll(int timeoutMs)
    {
        m_waited += m_timer.interval();
        QWidget* modal = QApplication::activeModalWidget();
        if (T* window = qobject_cast<T*>(modal)) {
            m_timer.stop();
            m_answered = true;
            QPointer<QWidget> guard(window);
            m_act(window, m_failures);
            if (guard && guard->isVisible() && QApplication::activeModalWidget() == guard) {
                m_failures << QStringLiteral("the window was left open");
                closeWindow(guard);
            }
            return;
        }
        if (m_waited >= timeoutMs) {
            m_timer.stop();
            m_failures << QStringLiteral("no such modal window within %1 ms").arg(timeoutMs);
            if (modal)
                closeWindow(modal);
        }
    }

    Act m_act;
    QTimer m_timer;
    QStringList m_failures;
    int m_waited = 0;
    bool m_answered = false;
};
