#pragma once

#include <QString>

// The folder everything "beside the executable" lives in: $KJX_HOME when
// set, else the executable's folder when writable, else
// ~/.local/share/kjxphone. Resolved once at start; tests may point it
// elsewhere with setPath().
namespace ProgramFolder {

// Absolute path, always ending with "/".
QString path();
void setPath(const QString& folder);
// Resolves the folder from the environment and the executable's place.
QString resolve();

// The named sub-folder ("Errors", "Actions", "DB", ...), created when
// missing, ending with "/". An empty name gives path(). Each part of the
// name is found whatever its letter case, so an older installation's "TSR"
// serves where the program now says "Tsr"; a new folder gets the spelling
// asked for.
QString folder(const QString& name);

// Where `path` really lies (links of every existing part resolved) when
// that is inside the real place of `folder`; empty when it leads outside
// (a link in the folder pointing elsewhere, a dangling link, "..").
// Reading and writing the returned path keeps a file inside the folder
// even when a link inside it points out.
QString containedPath(const QString& folder, const QString& path);

// A path the user or a stored value wrote relative to the program folder,
// possibly with "\" separators, made absolute.
QString resolveFile(const QString& relativeOrAbsolute);

// Fills a new program folder from the bundled installation files: writes
// each file that is missing (Database.Ini, DB scripts). Never overwrites.
// Gives false with `error` when the folder cannot be written.
bool install(QString* error);

// The bundled schema script for an engine ("sqlite", "postgresql", "mssql").
QString bundledSchemaScript(const QString& engine);

} // namespace ProgramFolder
