#include "FormOpeners.h"

#include <QHash>

namespace {
QHash<QString, FormFactory>& formClasses()
{
    static QHash<QString, FormFactory> classes;
    return classes;
}
} // namespace

void RecordFormCaption(const QString&) {}

void CloseFormTab(const QString&) {}

void RegisterFormClass(const QString& className, FormFactory factory)
{
    formClasses().insert(className, std::move(factory));
}
