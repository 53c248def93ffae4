#include "Translation.h"

// Until the translation tables are read, the interface stays as designed.
QString TranslateText(const QString& text, const QString&, const QString&)
{
    return text;
}

void TranslateForm(QWidget*, const QString&) {}
