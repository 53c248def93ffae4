#pragma once

#include <QString>

// Whether a message text is written in Turkish, for the language of the
// buttons beside it: Turkish letters or Turkish words say so, English
// words say English; a text with neither follows the interface language.
bool TextIsTurkish(const QString& text);
