#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

// Windows code page 1254 (Turkish), the byte format of the family's text
// files. Qt 6.4 offers no converter for it without ICU names, so the table
// is our own. The five bytes the code page leaves undefined decode to the
// control character of the same value, so any byte read encodes back to
// itself (printer codes in templates may use any byte).

QString DecodeCp1254(QByteArrayView bytes);
// The bytes of `text`; false (and `badIndex` set to the first character
// the code page cannot hold) when a character is not in the code page.
bool EncodeCp1254(QStringView text, QByteArray* bytes, qsizetype* badIndex = nullptr);
// The character of one byte.
QChar Cp1254Char(unsigned char byte);
