/*
 * Checks and installs a downloaded update package. ChecksumMatches compares a file's SHA-256 with
 * a sha256sum-style line, and SafeRelativePath cleans up archive entry names. UnpackInto opens the
 * archive with libarchive and stages every entry in a temporary folder below the destination.
 * While it does so, an UnpackBudget counts the bytes against both a cap and the free disk space.
 * Only after the whole archive has been staged without a refusal are the files moved into place.
 */
#include "UpdatePackage.h"

#include "ProgramFolder.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QStorageInfo>
#include <QTemporaryDir>

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <memory>

bool ChecksumMatches(const QString& file, const QByteArray& checksumText, QString* error)
{
    // Only the first token is kept, split first at a space and then at a tab. For example, "ab12…
    // pkg.rar" and "ab12…\tpkg.rar" both give "ab12…".
    const QByteArray expected = checksumText.trimmed().split(' ').value(0).split('\t').value(0);
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("%1 okunamıyor.").arg(file);
        return false;
    }
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(&f);
    // A digest that is not exactly 64 characters is refused whatever the file holds. Upper-case
    // hex is accepted because the expected text is lowered before the comparison.
    if (expected.size() != 64 || hash.result().toHex() != expected.toLower()) {
        *error = QStringLiteral("SHA-256 özeti tutmuyor.");
        return false;
    }
    return true;
}

bool SafeRelativePath(const QString& path, QString* normalised)
{
    QString p = path;
    // Backslashes become slashes first, so the later checks see Windows-style and Unix-style names
    // the same way.
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    static const QRegularExpression drive(QStringLiteral("^[A-Za-z]:"));
    if (p.isEmpty() || p.startsWith(QLatin1Char('/')) || drive.match(p).hasMatch())
        return false;
    for (const QChar ch : p) {
        if (ch.unicode() < 0x20 || ch.unicode() == 0x7f)
            return false;
    }
    QStringList parts;
    // Empty parts from doubled slashes are skipped and "." parts are dropped. For example,
    // "RPR\\.\\a.fr3" becomes "RPR/a.fr3". "./" leaves no parts, so it is refused below.
    for (const QString& part : p.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (part == QLatin1String(".."))
            return false;
        if (part != QLatin1String("."))
            parts << part;
    }
    if (parts.isEmpty())
        return false;
    *normalised = parts.join(QLatin1Char('/')) + (p.endsWith(QLatin1Char('/')) ? "/" : "");
    return true;
}

namespace {

using ArchivePtr = std::unique_ptr<archive, decltype(&archive_read_free)>;

QString megabytes(qint64 bytes)
{
    return QString::number(double(bytes) / (1024.0 * 1024.0), 'f', 1) + QStringLiteral(" MB");
}

// What unpacking may still write: the smaller of the configured cap and the
// free space of the disk, each named in the refusal.
class UnpackBudget
{
public:
    UnpackBudget(qint64 cap, qint64 freeOnDisk) : m_cap(cap), m_free(freeOnDisk) {}

    // Takes `bytes` more; false (with the reason) when that passes a limit.
    bool take(qint64 bytes, const QString& name, QString* error)
    {
        // The total only grows across entries. The cap is checked before the disk limit. For
        // example, with a cap of 512 MB and 300 MB free, a running total of 400 MB fails with the
        // disk message.
        m_used += bytes;
        if (m_used > m_cap) {
            *error =
                QStringLiteral("%1: açılan paket %2 sınırını aşıyor.").arg(name, megabytes(m_cap));
            return false;
        }
        if (m_used > m_free) {
            *error = QStringLiteral("%1: diskte yer yok (boş %2).").arg(name, megabytes(m_free));
            return false;
        }
        return true;
    }

private:
    qint64 m_cap;
    qint64 m_free;
    qint64 m_used = 0;
};

bool refuseEntry(archive_entry* entry, const QString& name, QString* rel, QString* error)
{
    const auto type = archive_entry_filetype(entry);
    // Hard links and symlinks are refused even when the entry's type is regular, and so is every
    // type other than a file or a folder.
    if (archive_entry_hardlink(entry) || archive_entry_symlink(entry) ||
        (type != AE_IFREG && type != AE_IFDIR)) {
        *error = QStringLiteral("%1: bağlantı ya da özel dosya kabul edilmez.").arg(name);
        return true;
    }
    if (!SafeRelativePath(name, rel)) {
        *error = QStringLiteral("%1: program klasörünün dışına çıkan yol kabul edilmez.").arg(name);
        return true;
    }
    return false;
}

// Writes the data of the current entry into `out`. A sparse entry comes as
// blocks at their offsets; the holes between and after them read as zeros,
// and the file gets the entry's whole size.
bool writeEntryData(archive* a, archive_entry* entry, const QString& name, QFile& out,
                    UnpackBudget& budget, QString* error)
{
    const qint64 declared = archive_entry_size_is_set(entry) ? archive_entry_size(entry) : -1;
    // A declared size is charged in full before any data is read, so an oversized entry fails
    // without writing anything.
    if (declared > 0 && !budget.take(declared, name, error))
        return false;
    const void* block = nullptr;
    size_t size = 0;
    la_int64_t offset = 0;
    qint64 end = 0;
    int r;
    while ((r = archive_read_data_block(a, &block, &size, &offset)) == ARCHIVE_OK) {
        const qint64 blockEnd = qint64(offset) + qint64(size);
        // A block reaching past the declared size stops the entry. For example, with a declared
        // size of 10, a block at offset 8 of size 4 ends at 12 and is refused.
        if (declared >= 0 && blockEnd > declared) {
            *error = QStringLiteral("%1: paketteki boyutundan uzun.").arg(name);
            return false;
        }
        // Without a declared size the data itself is counted as it comes.
        if (declared < 0 && blockEnd > end && !budget.take(blockEnd - end, name, error))
            return false;
        end = std::max(end, blockEnd);
        // An empty block still moves `end` forward, but it is not written.
        if (size == 0)
            continue;
        if (!out.seek(offset) ||
            out.write(static_cast<const char*>(block), qint64(size)) != qint64(size)) {
            *error = QStringLiteral("%1 yazılamıyor: %2").arg(out.fileName(), out.errorString());
            return false;
        }
    }
    if (r != ARCHIVE_EOF) {
        *error = QString::fromUtf8(archive_error_string(a));
        return false;
    }
    // The resize sets the final length, including a hole after the last block. For example, a
    // declared size of 10 with data only up to 6 leaves bytes 6–9 as zeros.
    if (!out.resize(declared >= 0 ? declared : end) || !out.flush()) {
        *error = QStringLiteral("%1 yazılamıyor: %2").arg(out.fileName(), out.errorString());
        return false;
    }
    return true;
}

bool extractEntries(archive* a, const QString& into, UnpackBudget& budget, QStringList* files,
                    QString* error)
{
    archive_entry* entry = nullptr;
    int rc;
    while ((rc = archive_read_next_header(a, &entry)) == ARCHIVE_OK) {
        const char* utf8 = archive_entry_pathname_utf8(entry);
        // When the archive has no UTF-8 name for an entry, its raw name is read in the local 8-bit
        // encoding.
        const QString name =
            utf8 ? QString::fromUtf8(utf8) : QString::fromLocal8Bit(archive_entry_pathname(entry));
        QString rel;
        if (refuseEntry(entry, name, &rel, error))
            return false;
        const QString target = into + QLatin1Char('/') + rel;
        const bool folder = archive_entry_filetype(entry) == AE_IFDIR;
        // A folder entry creates the folder itself; a file entry creates only its parent folder.
        if (!QDir().mkpath(folder ? target : QFileInfo(target).path())) {
            *error = QStringLiteral("%1 yazılamıyor.").arg(target);
            return false;
        }
        if (folder)
            continue;
        QFile out(target);
        if (!out.open(QIODevice::WriteOnly)) {
            *error = QStringLiteral("%1 yazılamıyor.").arg(target);
            return false;
        }
        if (!writeEntryData(a, entry, name, out, budget, error))
            return false;
        // If the owner execute bit is set in the archive, execute is granted to owner, group and
        // others.
        if ((archive_entry_perm(entry) & 0100) &&
            !out.setPermissions(out.permissions() | QFileDevice::ExeOwner | QFileDevice::ExeGroup |
                                QFileDevice::ExeOther)) {
            *error = QStringLiteral("%1 yazılamıyor.").arg(target);
            return false;
        }
        // Errors during close are caught here, so a short final write fails the whole unpack.
        out.close();
        if (out.error() != QFileDevice::NoError) {
            *error = QStringLiteral("%1 yazılamıyor: %2").arg(target, out.errorString());
            return false;
        }
        // Only regular files are recorded. Folders are recreated by the mkpath calls of the move
        // loop.
        files->append(rel);
    }
    if (rc != ARCHIVE_EOF) {
        *error = QString::fromUtf8(archive_error_string(a));
        return false;
    }
    return true;
}

} // namespace

bool UnpackInto(const QString& archivePath, const QString& destination, qint64 maxUnpackedBytes,
                QString* error)
{
    // A missing file has size 0 too, so it is refused here with the same message as an empty one.
    if (QFileInfo(archivePath).size() <= 0) {
        *error = QStringLiteral("%1: paket boş.").arg(QFileInfo(archivePath).fileName());
        return false;
    }
    ArchivePtr a(archive_read_new(), archive_read_free);
    archive_read_support_format_all(a.get());
    archive_read_support_filter_all(a.get());
    if (archive_read_open_filename(a.get(), QFile::encodeName(archivePath).constData(), 65536) !=
        ARCHIVE_OK) {
        *error = QString::fromUtf8(archive_error_string(a.get()));
        return false;
    }
    const QString dest = QDir(destination).absolutePath();
    if (!QDir().mkpath(dest + QStringLiteral("/Temp"))) {
        *error = QStringLiteral("%1 yazılamıyor.").arg(dest + QStringLiteral("/Temp"));
        return false;
    }
    // The QTemporaryDir removes the staging folder and everything in it when it goes out of scope,
    // including on each early return.
    QTemporaryDir staging(dest + QStringLiteral("/Temp/update-XXXXXX"));
    if (!staging.isValid()) {
        *error = staging.errorString();
        return false;
    }
    // The staged copy and the files it replaces live on the same disk; what
    // is free there now bounds what may be unpacked.
    UnpackBudget budget(maxUnpackedBytes, QStorageInfo(staging.path()).bytesAvailable());
    QStringList files;
    if (!extractEntries(a.get(), staging.path(), budget, &files, error))
        return false;
    if (files.isEmpty()) {
        *error = QStringLiteral("%1: pakette dosya yok.").arg(QFileInfo(archivePath).fileName());
        return false;
    }
    for (const QString& rel : files) {
        const QString target = dest + QLatin1Char('/') + rel;
        // A link already standing in the program folder must not carry a
        // file of the package elsewhere.
        if (!QDir().mkpath(QFileInfo(target).path()) ||
            ProgramFolder::containedPath(dest, target).isEmpty()) {
            *error =
                QStringLiteral("%1: program klasörünün dışına çıkan yol kabul edilmez.").arg(rel);
            return false;
        }
        // An existing target is removed first, because QFile::rename does not overwrite.
        if (QFileInfo::exists(target) && !QFile::remove(target)) {
            *error = QStringLiteral("%1 değiştirilemiyor.").arg(target);
            return false;
        }
        if (!QFile::rename(staging.path() + QLatin1Char('/') + rel, target)) {
            *error = QStringLiteral("%1 yerine konamıyor.").arg(target);
            return false;
        }
    }
    return true;
}
