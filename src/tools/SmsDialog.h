#pragma once

#include <QStringList>

class QWidget;

// The SMS form "Mobilus SMS", modal over `parent`, sending one message to
// each of `numbers` (mobile numbers in the order to send; empty ones are
// skipped). Without numbers only the single send is offered.
void ShowSmsDialog(QWidget* parent, const QStringList& numbers);
