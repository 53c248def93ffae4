#pragma once

#include "SqlEngine.h"

#include <QString>

// Statements that are only meant to read (group-tab SQL, a text template's
// SQL line, a banded design's detail queries, lookup SQL of designed
// controls, the command line's report SQL) come from stored rows and files
// that others edit. Two things must agree before a row is read: the text
// the engine receives is one statement that begins as a query, and the
// engine itself refuses every write while it runs (TOrvanixDB's read-only
// mode). A dataset does both on every opening when its onlyReads() is on.
//
// The text check reads the statement as its engine will: quotes, quoted
// names and comments by that engine's rules, so that no quote the engine
// reads differently can hide a second statement (PostgreSQL runs every
// statement of a message, and a COMMIT among them would end the read-only
// transaction). What it cannot read with certainty it refuses: on
// PostgreSQL a backslash inside a string or a dollar quote. SQL Server has
// no read-only mode, so there the check is stricter: a single SELECT,
// without INTO, a pass-through to another server, or a second statement
// (T-SQL needs no ";" between two).

// The text shown when a statement is refused, before or while it runs.
QString ReadOnlyRefusalText();
// That text followed by the statement (shortened).
QString ReadOnlyRefusal(const QString& sql);

// True when `sent`, the statement as `engine` receives it (after the
// dialect's translation), is one query that may be sent under the
// engine's read-only mode.
bool IsSingleQuery(const QString& sent, SqlEngine engine);
