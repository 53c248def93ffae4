#pragma once

#include <QString>

// A secret kept in the settings store (a service password), protected with
// the program folder's key file as the database password is. A clear value
// an administrator typed into CONFIG is protected on its first read.

// The plain secret, or empty when there is none or it cannot be opened.
QString ReadProtectedSetting(const QString& section, const QString& key);
// Stores `plain` protected (empty clears it). False, with `error`, when the
// key file cannot be written.
bool WriteProtectedSetting(const QString& section, const QString& key, const QString& plain,
                           QString* error = nullptr);
