#pragma once

#include <QString>

#include <functional>

class QAction;
class QWidget;

// The help window every form opens for itself. The window lives in a
// later library, which installs itself here at start; until then the help
// actions do nothing.
namespace FormHelp {

using Shower = std::function<void(const QString& formName)>;
void install(Shower shower);
// Shows the help of `form` (its object name).
void show(const QWidget& form);
// A "Help" action (F1, active in the whole form) added to `form`.
QAction* addAction(QWidget* form);
// The "Manual" item: opens the manual's topics as the menu opens forms.
QAction* addManualAction(QWidget* form);

} // namespace FormHelp
