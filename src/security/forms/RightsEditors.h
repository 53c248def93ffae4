#pragma once

// Makes the user, group and per-form rights editors known to the form
// openers and to the forms' rights key.
void RegisterRightsEditors();
