#include "FormOpeners.h"

void RecordFormCaption(const QString&) {}

void CloseFormTab(const QString&) {}
