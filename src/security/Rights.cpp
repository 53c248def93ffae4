/*
 * Every form check answers true and both rights readers return nothing, so no rights code or
 * caption is ever refused here.
 */
#include "Rights.h"

// Open until the rights tables are read.
bool CanListForm(const QString&, const QString&)
{
    return true;
}

bool CanRefreshForm(const QString&, const QString&)
{
    return true;
}

bool CanSelectForm(const QString&, const QString&)
{
    return true;
}

// No row is read; each code and caption gets an empty optional.
std::optional<ActionRights> ReadActionRights(const QString&, const QString&)
{
    return std::nullopt;
}

std::optional<ActionRights> ReadMenuRights(const QString&, const QString&)
{
    return std::nullopt;
}
