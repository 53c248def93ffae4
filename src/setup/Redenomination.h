#pragma once

#include <QString>
#include <QtGlobal>
#include <optional>

// The 2005 redenomination of the Turkish lira: 1 YTL (new lira) = 1,000,000
// TL (old lira), and 1 YTL = 100 kuruş. Amounts are whole numbers (TL, or
// kuruş of YTL) in 64 bits, so a bill of billions of old lira neither wraps
// nor loses a digit; nothing is stored anywhere.

// A typed amount in Turkish writing ("1.234.567,89": "." between thousands,
// "," before the decimals; "2.5" with a single non-thousands "." is read as
// 2,5) times 10^`scale`, rounded half away from zero. Empty when the text is
// no amount or the result does not fit.
std::optional<qint64> ParseTurkishAmount(const QString& typed, int scale);

// Old lira to kuruş: the last four digits of the whole TL amount are dropped
// and count as one kuruş more from 5,000 on; a negative amount is rounded by
// its magnitude.
qint64 TlToKurus(qint64 tl);
// (A YTL amount read with scale 6 is its whole TL: YTL × 1,000,000.)

// "#,###.##" in Turkish writing: thousands separated by ".", up to two
// decimals after "," (trailing zeros left off); zero is "0".
QString FormatTurkishAmount(qint64 units, int decimals);
