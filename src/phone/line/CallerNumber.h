#pragma once

#include <QString>

// The caller's identity as a person could dial it: percent-decoded text with the
// invisible characters (Unicode control and format characters, such as a
// right-to-left mark) and the visual separators of a telephone number removed.
// What is left must be an optional "+" and at most MaxDialableDigits digits, "*"
// or "#"; anything else (a name such as "anonymous", a run of digits no exchange
// dials) is no number, and the empty text is returned.
QString dialableCallerNumber(const QString& identity);

// E.164 numbers have at most 15 digits; an outside-line, carrier-select and
// international prefix in front take up to 5 more. A longer identity was not
// dialled by anyone, and its last ten digits would name a guest at random.
inline constexpr int MaxDialableDigits = 20;
