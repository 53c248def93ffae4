/*
 * Keeps one list of watchers for the whole process, each tied to an owner object. refusal asks
 * them in the order they registered until one refuses, and announceSwitched calls every live one.
 * Entries whose owner is gone are dropped whenever the list is reached.
 */
#include "DatabaseSwitch.h"

#include <QList>
#include <QPointer>

namespace {

struct Watcher
{
    QPointer<QObject> owner;
    std::function<QString()> whyNot;
    std::function<void()> switched;
};

QList<Watcher>& watchers()
{
    static QList<Watcher> list;
    // Pruning here means watch needs no matching call to stop watching.
    list.removeIf([](const Watcher& w) { return w.owner.isNull(); });
    return list;
}

} // namespace

namespace DatabaseSwitch {

void watch(QObject* owner, std::function<QString()> whyNot, std::function<void()> switched)
{
    watchers().append({owner, std::move(whyNot), std::move(switched)});
}

QString refusal()
{
    // A copy: a watcher may add or end watchers while it answers.
    const QList<Watcher> list = watchers();
    for (const Watcher& w : list) {
        if (!w.owner || !w.whyNot)
            continue;
        const QString text = w.whyNot();
        if (!text.isEmpty())
            return text;
    }
    return {};
}

void announceSwitched()
{
    // A copy, for the same reason as in refusal.
    const QList<Watcher> list = watchers();
    for (const Watcher& w : list)
        if (w.owner && w.switched)
            w.switched();
}

} // namespace DatabaseSwitch
