#pragma once

#include <QString>

// First start: fills a new program folder from the installation files and
// creates the desktop demo database. The database is complete before
// Database.Ini, which points at it, is written, so an interrupted first
// start leaves no configuration naming a half-made file.
bool SetUpProgramFolder(QString* error);
