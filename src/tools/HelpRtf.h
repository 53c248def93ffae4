#pragma once

#include <QByteArray>

class QTextDocument;

// The rich-text files of help texts and user notes. The family's files are
// RTF in code page 1254; Qt reads none, so this covers what those texts
// use: paragraphs, bold, italic, underline, font size, colour, "\'xx"
// bytes and "\uN" characters. Everything else (fonts, pictures, styles,
// unknown control words) is skipped, never shown as text.
namespace HelpRtf {

// Fills `document` from `rtf`. Bytes that are not RTF at all are taken as
// plain code page 1254 text, so a hand-written help file still shows.
void read(const QByteArray& rtf, QTextDocument* document);
// The RTF of `document`: characters of code page 1254 as "\'xx", others
// as "\uN".
QByteArray write(const QTextDocument& document);

} // namespace HelpRtf
