/*
 * Gathers small file, folder, process and connection-name services. The named folders all go
 * through ProgramSubFolder, and the option-list and language-copy routines build their paths on
 * them, using CopyFileContent to seed a missing file from another folder. File writes go through
 * QSaveFile, which writes beside the target and replaces it only on commit. External programs
 * start through two replaceable launchers held as function-local statics, so a test can assign its
 * own function before OpenInEditor or OpenDocument runs.
 */
#include "SmallRoutines.h"

#include "ConnectionString.h"
#include "Cp1254.h"
#include "Messages.h"
#include "ProgramFolder.h"
#include "TOrvanixDB.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMetaObject>
#include <QObject>
#include <QProcess>
#include <QSaveFile>
#include <QStringDecoder>

QString ProgramSubFolder(const QString& name)
{
    return ProgramFolder::folder(name);
}

// Each named folder is ProgramSubFolder of a fixed name, and callers append a file name directly
// to the result.
QString RprFolder()
{
    return ProgramSubFolder(QStringLiteral("RPR"));
}
QString Fr3Folder()
{
    return ProgramSubFolder(QStringLiteral("FR3"));
}
QString FrfFolder()
{
    return ProgramSubFolder(QStringLiteral("FRF"));
}
QString LangFolder()
{
    return ProgramSubFolder(QStringLiteral("LANG"));
}
QString RprTsrFolder()
{
    return ProgramSubFolder(QStringLiteral("RPRTSR"));
}
QString TsrFolder()
{
    return ProgramSubFolder(QStringLiteral("Tsr"));
}
QString DbSqlFolder()
{
    return ProgramSubFolder(QStringLiteral("DBSQL"));
}
QString OptFolder()
{
    return ProgramSubFolder(QStringLiteral("OPT"));
}
QString ExportFolder()
{
    return ProgramSubFolder(QStringLiteral("EXPORT"));
}

bool CopyFileContent(const QString& from, const QString& to)
{
    QFile in(from);
    QSaveFile out(to);
    QString error;
    // The checks stop at the first failure, so error holds the message of the first step that
    // failed; out is then never committed and QSaveFile discards its temporary file, leaving `to`
    // as it was.
    if (!in.open(QIODevice::ReadOnly))
        error = in.errorString();
    else if (!out.open(QIODevice::WriteOnly))
        error = out.errorString();
    else if (out.write(in.readAll()) < 0 || !out.commit())
        error = out.errorString();
    if (error.isEmpty())
        return true;
    // The message reads "<from> -> <to> : <reason>".
    ShowInfoMessage(from + QStringLiteral(" -> ") + to + QStringLiteral(" : ") + error);
    return false;
}

bool WriteWholeFile(const QString& path, const QByteArray& bytes, QString* error)
{
    const QFileInfo info(path);
    QString reason;
    // A folder, a file its owner cannot write, or a parent folder that mkpath cannot create each
    // gives a fixed reason; mkpath also succeeds when the folder already exists.
    if (info.isDir())
        reason = QStringLiteral("is a folder");
    else if (info.exists() && !(info.permissions() & QFileDevice::WriteOwner))
        reason = QStringLiteral("is read-only");
    else if (!QDir().mkpath(info.absolutePath()))
        reason = QStringLiteral("its folder cannot be made");
    if (reason.isEmpty()) {
        QSaveFile out(path);
        // A short write fails just like an open or commit error, and without commit the old file
        // stays untouched.
        if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit())
            reason = out.errorString();
    }
    if (reason.isEmpty())
        return true;
    // error may be null when the caller only needs the result.
    if (error)
        *error = QDir::toNativeSeparators(path) + QStringLiteral(": ") + reason;
    return false;
}

QStringList LoadOptionList(const QString& componentName, const QStringList& currentItems,
                           const QString& listName)
{
    // With no list name the file is the component name plus ".txt", so component "cbKind" reads
    // OPT's "cbKind.txt".
    const QString name = listName.isEmpty() ? componentName + QStringLiteral(".txt") : listName;
    const QString path = OptFolder() + name;
    const QString beside = ProgramFolder::path() + name;
    // The copy beside the program only seeds OPT. An existing OPT file always wins, and a failed
    // copy just leaves the load below to fail.
    if (!QFileInfo::exists(path) && QFileInfo::exists(beside))
        CopyFileContent(beside, path);
    QFile file(path);
    if (file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        const QByteArray bytes = file.readAll();
        // Lists written by older installations are in the Windows Turkish
        // code page; bytes that are not UTF-8 are read as such.
        QStringDecoder utf8(QStringDecoder::Utf8);
        QString text = utf8(bytes);
        if (utf8.hasError())
            text = DecodeCp1254(bytes);
        // Splitting on \n and dropping a trailing \r gives the same items for either line ending.
        // The empty piece after a final newline is dropped, so "a\nb\n" gives two items, and an
        // empty file gives an empty list rather than currentItems.
        QStringList items = text.split(QLatin1Char('\n'));
        for (QString& item : items) {
            if (item.endsWith(QLatin1Char('\r')))
                item.chop(1);
        }
        if (!items.isEmpty() && items.last().isEmpty())
            items.removeLast();
        return items;
    }
    // This is reached only when OPT's file cannot be opened: currentItems are written one per line
    // in UTF-8 and given back whether or not the save succeeded.
    QSaveFile save(path);
    if (save.open(QIODevice::WriteOnly | QIODevice::Text)) {
        for (const QString& item : currentItems)
            save.write((item + QLatin1Char('\n')).toUtf8());
        save.commit();
    }
    return currentItems;
}

QString LanguageCopyOfFile(const QString& folderName, const QString& fileName)
{
    const QString base = ProgramSubFolder(folderName);
    // The language may change at login, after the start-up values were set.
    if (InterfaceIsTurkish())
        return base + fileName;
    // Example: folderName "RPR" and language "DE" give the file in the program folder's "RPR_de".
    const QString language = InterfaceLanguage().toLower();
    const QString target = ProgramSubFolder(folderName + QLatin1Char('_') + language) + fileName;
    // An existing language copy is used as it is and never refreshed from its sources.
    if (QFileInfo::exists(target))
        return target;
    // A link inside either folder that points elsewhere is neither read
    // nor written through.
    const QString targetFolder = QFileInfo(target).path();
    if (ProgramFolder::containedPath(targetFolder, target).isEmpty())
        return target;
    // English is the source for every other language. For "en" itself, or when no English copy
    // exists, the untranslated file in folderName is used.
    const QString englishFolder = ProgramFolder::path() + folderName + QStringLiteral("_en");
    const QString english = englishFolder + QLatin1Char('/') + fileName;
    if (language != QLatin1String("en") && QFileInfo::exists(english)) {
        if (!ProgramFolder::containedPath(englishFolder, english).isEmpty())
            CopyFileContent(english, target);
    } else if (QFileInfo::exists(base + fileName) &&
               !ProgramFolder::containedPath(base, base + fileName).isEmpty()) {
        CopyFileContent(base + fileName, target);
    }
    // target is given back even when no source existed or the copy failed, so the path may not
    // exist.
    return target;
}

namespace {
// The program starts detached, with each argument passed as a separate word and no shell, so a
// file name with spaces reaches it unchanged.
bool startDetached(const QString& program, const QStringList& arguments)
{
    return QProcess::startDetached(program, arguments);
}
} // namespace

ProgramLauncher& EditorLauncher()
{
    // It is initialised once on first use; a test replaces it by assigning to the returned
    // reference, and that function stays in effect for the rest of the process.
    static ProgramLauncher launcher = startDetached;
    return launcher;
}

ProgramLauncher& DocumentLauncher()
{
    static ProgramLauncher launcher = startDetached;
    return launcher;
}

bool OpenDocument(const QString& fileName)
{
    return DocumentLauncher()(QStringLiteral("xdg-open"), {fileName});
}

bool OpenInEditor(const QString& fileName)
{
    // Example: a blank VISUAL and EDITOR "code --wait" give program "code" with "--wait" and the
    // file. A VISUAL of only spaces counts as unset, and when both are empty xdg-open is used.
    QString command = qEnvironmentVariable("VISUAL");
    if (command.trimmed().isEmpty())
        command = qEnvironmentVariable("EDITOR");
    QStringList words = QProcess::splitCommand(command);
    if (words.isEmpty())
        words << QStringLiteral("xdg-open");
    const QString program = words.takeFirst();
    return EditorLauncher()(program, words << fileName);
}

QString DatabaseNameOf(const QString& connectionString)
{
    // Initial Catalog wins when present; otherwise the Data Source is read as a file path.
    if (connectionString.isEmpty())
        return {};
    const QString catalog =
        ConnectionStringPart(connectionString, QStringLiteral("Initial Catalog"));
    if (!catalog.isEmpty())
        return catalog;
    QString source = ConnectionStringPart(connectionString, QStringLiteral("Data Source"));
    // Backslashes become slashes so that a Windows-style "dir\sub\x.fdb" still yields "x.fdb".
    source.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return QFileInfo(source).fileName();
}

QString DatabaseNameOf(const TOrvanixDB* connection)
{
    return connection ? DatabaseNameOf(connection->connectionString()) : QString();
}

bool HasProperty(const QObject* object, const QString& name)
{
    // The Latin-1 name is looked up in the meta-object, which also finds inherited properties but
    // not dynamic ones set with setProperty; a null object gives false.
    return object && object->metaObject()->indexOfProperty(name.toLatin1().constData()) >= 0;
}
