#pragma once

#include <QStringList>

class QWidget;

// The SMS window for a bulk send to `numbers`, shown modally over `parent`.
void ShowSmsDialog(QWidget* parent, const QStringList& numbers);
