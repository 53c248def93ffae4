#pragma once

#include <QByteArray>
#include <QString>

// The checks a downloaded update package passes before anything of it is
// put into the program folder.

// True when `checksumText` (the "sha256sum" format: the hexadecimal digest,
// optionally followed by blanks and the file name) names the SHA-256 of
// `file`.
bool ChecksumMatches(const QString& file, const QByteArray& checksumText, QString* error);

// A relative path ("RPR\a.fr3" or "RPR/a.fr3") that stays below the folder
// it is taken from: not empty, not absolute (no leading slash, no drive
// letter), no ".." part, no control characters. Gives the path with "/".
bool SafeRelativePath(const QString& path, QString* normalised);

// Unpacks `archive` (any format libarchive reads: RAR, ZIP, tar, ...) into a
// new temporary folder below `destination` first; refuses the whole archive
// when an entry would leave the folder ("..", absolute paths, a link already
// standing in the folder) or is a link or a device, when the file is empty
// or holds no file, and when what it unpacks to passes `maxUnpackedBytes`
// or the free space of the disk. Sparse entries get their whole size, the
// holes as zeros. Every write is checked. Then moves every file into place
// below `destination`, replacing older ones. Nothing is moved when the
// archive is refused.
bool UnpackInto(const QString& archive, const QString& destination, qint64 maxUnpackedBytes,
                QString* error);
