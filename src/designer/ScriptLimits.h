#pragma once

#include <QtGlobal>

// How long a script may run before it is stopped, in milliseconds (0: no
// limit), from CONFIG section "Tasarim". Form events ("onFormBeforeShow",
// a button's routine, ...) get a few seconds; a menu command, which may
// work through many rows on purpose, gets longer.
qint64 FormScriptTimeLimitMs();
qint64 MenuCommandTimeLimitMs();
