#pragma once

#include <QString>
#include <QStringList>
#include <functional>

class QObject;
class TOrvanixDB;

// Small services of the shared data module used across the framework.

// The program folder + `name` + "/", created when missing; the program
// folder itself for an empty name.
QString ProgramSubFolder(const QString& name = {});
// The framework's named folders.
QString RprFolder();
QString Fr3Folder();
QString FrfFolder();
QString LangFolder();
QString RprTsrFolder();
QString TsrFolder();
QString DbSqlFolder();
QString OptFolder();
QString ExportFolder();

// Copies the whole file to `to` (created or overwritten). A failure is
// shown with ShowInfoMessage and gives false.
bool CopyFileContent(const QString& from, const QString& to);

// Writes `bytes` as the whole new content of `path` (its folder created),
// aside first and renamed into place, so a failure leaves the old file as
// it was. A directory, or an existing file without its owner's write
// permission (a file the operator protected; the superuser could write it
// anyway), is refused. False with `error` naming the file and the reason.
bool WriteWholeFile(const QString& path, const QByteArray& bytes, QString* error);

// The items of a combo box's option list: the file `listName`, or the
// component name + ".txt", in OPT (copied there from the program folder
// when only that has it). When the file cannot be loaded `currentItems` are
// saved into it and given back.
QStringList LoadOptionList(const QString& componentName, const QStringList& currentItems,
                           const QString& listName = {});

// The path of `fileName` in the interface language's copy of folder
// `folderName` (folderName + "_" + language): when translation is active
// and the file is missing there, it is copied from folderName + "_en"
// (non-English languages) or else from folderName. Without translation,
// the file in folderName.
QString LanguageCopyOfFile(const QString& folderName, const QString& fileName);

// Opens a file in the user's editor ($VISUAL, else $EDITOR, else the
// desktop's opener). The launcher is replaceable (tests); the file name is
// passed as one argument, never through a shell.
using ProgramLauncher = std::function<bool(const QString& program, const QStringList& arguments)>;
ProgramLauncher& EditorLauncher();
bool OpenInEditor(const QString& fileName);
// Opens a file with the program the desktop associates with its kind
// ("xdg-open FILE", no shell); the launcher is replaceable (tests).
ProgramLauncher& DocumentLauncher();
bool OpenDocument(const QString& fileName);

// The connection's database: its Initial Catalog when set, else the file
// name in its Data Source; empty for an empty connection string.
QString DatabaseNameOf(const QString& connectionString);
QString DatabaseNameOf(const TOrvanixDB* connection);

// True when the object's class declares a property of that name.
bool HasProperty(const QObject* object, const QString& name);
