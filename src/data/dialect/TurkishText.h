#pragma once

#include "SqlEngine.h"

#include <QString>

// Turkish text compared and ordered as the hotel's SQL Server (Turkish_CI_AS)
// does it, for the engines that have no such collation of their own.

// Lower case by Turkish rules (I -> ı, İ -> i).
QString TurkishLower(const QString& text);
// Orders two texts as the Turkish alphabet does (a b c ç d e f g ğ h ı i
// j ... o ö ... s ş t u ü ...), case counting only between texts otherwise
// equal (the lower-case letter first). Negative, 0 or positive.
int CompareTurkish(const QString& a, const QString& b);

// The collation the program's statements order Turkish text by on SQLite
// and PostgreSQL: registered on each SQLite connection, created once per
// PostgreSQL database, never named in a schema.
inline constexpr const char* kTurkishCollation = "kjx_turkce";
// " COLLATE kjx_turkce" where the engine needs it, else empty.
QString TurkishCollateClause(SqlEngine engine);
