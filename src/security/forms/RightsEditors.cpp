#include "RightsEditors.h"

void RegisterRightsEditors() {}
