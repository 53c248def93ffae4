#pragma once

#include <QString>

// True for a database name that may stand in a statement, a bracketed name
// and a file name as it is: a letter, then letters, digits and "_" (at most
// 63 characters, PostgreSQL's limit). Anything else could change what a
// statement, a connection string or a path does.
bool IsPlainDatabaseName(const QString& name);
