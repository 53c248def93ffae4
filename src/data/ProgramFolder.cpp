#include "ProgramFolder.h"

#include "ProcessState.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace {

QString withSlash(QString p)
{
    p = QDir::cleanPath(p);
    if (!p.endsWith(QLatin1Char('/')))
        p += QLatin1Char('/');
    return p;
}

// The entry of `parent` named `name` in any letter case; `name` itself
// when there is none or when that exact spelling exists.
QString existingSpelling(const QString& parent, const QString& name)
{
    if (QFileInfo::exists(parent + name))
        return name;
    const QStringList entries = QDir(parent).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& entry : entries)
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return entry;
    return name;
}

} // namespace

// Resources compiled into a static library must be registered by hand.
static void ensureResources()
{
    Q_INIT_RESOURCE(kjx_install);
}

namespace ProgramFolder {

QString resolve()
{
    const QString env = qEnvironmentVariable("KJX_HOME");
    if (!env.isEmpty())
        return withSlash(QDir(env).absolutePath());
    const QString exeDir = QCoreApplication::applicationDirPath();
    QFileInfo fi(exeDir);
    if (!exeDir.isEmpty() && fi.isDir() && fi.isWritable())
        return withSlash(exeDir);
    return withSlash(QDir::homePath() + QStringLiteral("/.local/share/kjxphone"));
}

QString path()
{
    if (ProcessState().programFolder.isEmpty())
        ProcessState().programFolder = resolve();
    return ProcessState().programFolder;
}

void setPath(const QString& folder)
{
    ProcessState().programFolder =
        folder.isEmpty() ? QString() : withSlash(QDir(folder).absolutePath());
}

QString folder(const QString& name)
{
    if (name.isEmpty())
        return path();
    QString n = name;
    n.replace(QLatin1Char('\\'), QLatin1Char('/'));
    QString full = path();
    for (const QString& part : n.split(QLatin1Char('/'), Qt::SkipEmptyParts))
        full = withSlash(full + existingSpelling(full, part));
    QDir().mkpath(full);
    return full;
}

QString containedPath(const QString& folder, const QString& path)
{
    const QString root = QFileInfo(folder).canonicalFilePath();
    if (root.isEmpty())
        return {};
    // The deepest part that exists (a link counts even when it dangles)
    // is resolved by the system; the rest does not exist yet and is taken
    // as written. cleanPath has already folded "..", so the rest holds none.
    QString head = QDir::cleanPath(QDir(folder).absoluteFilePath(path));
    QString tail;
    while (!QFileInfo::exists(head) && !QFileInfo(head).isSymLink()) {
        const qsizetype slash = head.lastIndexOf(QLatin1Char('/'));
        if (slash <= 0)
            return {};
        tail = head.mid(slash) + tail;
        head.truncate(slash);
    }
    const QString real = QFileInfo(head).canonicalFilePath();
    if (real.isEmpty())
        return {};
    const QString result = real + tail;
    if (result != root && !result.startsWith(withSlash(root)))
        return {};
    return result;
}

QString resolveFile(const QString& relativeOrAbsolute)
{
    QString p = relativeOrAbsolute;
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (QDir::isAbsolutePath(p))
        return QDir::cleanPath(p);
    return QDir::cleanPath(path() + p);
}

bool install(QString* error)
{
    ensureResources();
    const QString root = path();
    if (!QDir().mkpath(root)) {
        if (error)
            *error = QStringLiteral("Cannot create the program folder %1").arg(root);
        return false;
    }
    QDirIterator it(QStringLiteral(":/install"), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString src = it.next();
        const QString rel = src.mid(QStringLiteral(":/install/").size());
        const QString dst = root + rel;
        if (QFileInfo::exists(dst))
            continue;
        QDir().mkpath(QFileInfo(dst).absolutePath());
        // Written aside and renamed into place: a start that dies half-way
        // must not leave a cut Database.Ini that the next start takes as
        // installed.
        QFile in(src);
        QSaveFile out(dst);
        if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly) ||
            out.write(in.readAll()) < 0 || !out.commit()) {
            if (error)
                *error = QStringLiteral("Cannot write %1: %2").arg(dst, out.errorString());
            return false;
        }
    }
    return true;
}

QString bundledSchemaScript(const QString& engine)
{
    ensureResources();
    QFile f(QStringLiteral(":/install/DB/%1/dbscript.sql").arg(engine));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll());
}

} // namespace ProgramFolder
