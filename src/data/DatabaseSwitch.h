#pragma once

#include <QObject>
#include <QString>
#include <functional>

// The parts of the running program that keep rows of the working database
// (the phone window's datasets, its waiting calls) take part when the
// operator moves the program to another company database: each may refuse
// the move while it holds something that belongs to the current database,
// and each is told once the new database is open, so that nothing it holds
// is written into the wrong hotel's database.
namespace DatabaseSwitch {

// `whyNot` gives a text saying why the move cannot happen now, or an empty
// text; `switched` runs once the new database is open. Both end with
// `owner`.
void watch(QObject* owner, std::function<QString()> whyNot, std::function<void()> switched);

// The first refusal of a watcher, or an empty text.
QString refusal();
// Tells every watcher that the working database is another one now.
void announceSwitched();

} // namespace DatabaseSwitch
