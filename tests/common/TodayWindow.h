#pragma once

#include <QDate>

// A value the code under test stamps with "today" is the day the check began
// or a later one: a test that runs across midnight must not fail.
struct TodayWindow
{
    QDate first = QDate::currentDate();
    bool contains(QDate d) const { return d >= first && d <= QDate::currentDate(); }
};
