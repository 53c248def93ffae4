#pragma once

#include <QString>

// The setup database ORVANIXSETUP holds the interface translations. It is a
// second database on the working database's server (on PostgreSQL a real
// database of the same cluster), created and seeded here when missing.

// The setup database's name.
QString SetupDatabaseName();

// True when the server has the setup database (looked up through the
// server's catalogue database; any error counts as missing).
bool SetupDatabaseExists();

// Server engines only: when the setup database is missing, creates it,
// its tables LANGCODE (with the eight languages), LANGSENT, LANGSENTD and
// SAYACLAR, runs LANG/LANGSENT.sql from the program folder when present
// and sets the LANGSENT counter. Problems are shown and never stop the
// start.
void EnsureSetupDatabase();

// Registers the set-up library's steps of the shared data module's
// start-up (home currency, main currency rate, setup database, the sample
// company database of a server named without one). Call once
// before the shared data module is built.
void RegisterSetupStartupSteps();
