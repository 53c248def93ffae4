#pragma once

#include <QString>

class QWidget;

// Run-time translation of the interface. The interface is designed in
// Turkish; in another language forms are translated when shown and message
// texts on their way to the screen.

// The translation of a message text (form and component name empty for a
// free message); the text itself when there is none.
QString TranslateText(const QString& text, const QString& formName = QString(),
                      const QString& compName = QString());

// Translates the captions, labels and item lists of one form into the
// language `languageCode`.
void TranslateForm(QWidget* form, const QString& languageCode);
