#include "UpdatePackage.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <archive.h>
#include <archive_entry.h>

#include <memory>

bool ChecksumMatches(const QString& file, const QByteArray& checksumText, QString* error)
{
    const QByteArray expected = checksumText.trimmed().split(' ').value(0).split('\t').value(0);
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("%1 okunamıyor.").arg(file);
        return false;
    }
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(&f);
    if (expected.size() != 64 || hash.result().toHex() != expected.toLower()) {
        *error = QStringLiteral("SHA-256 özeti tutmuyor.");
        return false;
    }
    return true;
}

bool SafeRelativePath(const QString& path, QString* normalised)
{
    QString p = path;
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    static const QRegularExpression drive(QStringLiteral("^[A-Za-z]:"));
    if (p.isEmpty() || p.startsWith(QLatin1Char('/')) || drive.match(p).hasMatch())
        return false;
    for (const QChar ch : p) {
        if (ch.unicode() < 0x20 || ch.unicode() == 0x7f)
            return false;
    }
    QStringList parts;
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

bool extractEntries(archive* a, const QString& into, QStringList* files, QString* error)
{
    archive_entry* entry = nullptr;
    int rc;
    while ((rc = archive_read_next_header(a, &entry)) == ARCHIVE_OK) {
        const char* utf8 = archive_entry_pathname_utf8(entry);
        const QString name =
            utf8 ? QString::fromUtf8(utf8) : QString::fromLocal8Bit(archive_entry_pathname(entry));
        const auto type = archive_entry_filetype(entry);
        if (archive_entry_hardlink(entry) || archive_entry_symlink(entry) ||
            (type != AE_IFREG && type != AE_IFDIR)) {
            *error = QStringLiteral("%1: bağlantı ya da özel dosya kabul edilmez.").arg(name);
            return false;
        }
        QString rel;
        if (!SafeRelativePath(name, &rel)) {
            *error =
                QStringLiteral("%1: program klasörünün dışına çıkan yol kabul edilmez.").arg(name);
            return false;
        }
        const QString target = into + QLatin1Char('/') + rel;
        if (type == AE_IFDIR) {
            QDir().mkpath(target);
            continue;
        }
        QDir().mkpath(QFileInfo(target).path());
        QFile out(target);
        if (!out.open(QIODevice::WriteOnly)) {
            *error = QStringLiteral("%1 yazılamıyor.").arg(target);
            return false;
        }
        const void* block = nullptr;
        size_t size = 0;
        la_int64_t offset = 0;
        int r;
        while ((r = archive_read_data_block(a, &block, &size, &offset)) == ARCHIVE_OK) {
            out.seek(offset);
            out.write(static_cast<const char*>(block), qint64(size));
        }
        if (r != ARCHIVE_EOF) {
            *error = QString::fromUtf8(archive_error_string(a));
            return false;
        }
        if (archive_entry_perm(entry) & 0100)
            out.setPermissions(out.permissions() | QFileDevice::ExeOwner | QFileDevice::ExeGroup |
                               QFileDevice::ExeOther);
        files->append(rel);
    }
    if (rc != ARCHIVE_EOF) {
        *error = QString::fromUtf8(archive_error_string(a));
        return false;
    }
    return true;
}

} // namespace

bool UnpackInto(const QString& archivePath, const QString& destination, QString* error)
{
    ArchivePtr a(archive_read_new(), archive_read_free);
    archive_read_support_format_all(a.get());
    archive_read_support_filter_all(a.get());
    if (archive_read_open_filename(a.get(), QFile::encodeName(archivePath).constData(), 65536) !=
        ARCHIVE_OK) {
        *error = QString::fromUtf8(archive_error_string(a.get()));
        return false;
    }
    const QString dest = QDir(destination).absolutePath();
    QDir().mkpath(dest + QStringLiteral("/Temp"));
    QTemporaryDir staging(dest + QStringLiteral("/Temp/update-XXXXXX"));
    if (!staging.isValid()) {
        *error = staging.errorString();
        return false;
    }
    QStringList files;
    if (!extractEntries(a.get(), staging.path(), &files, error))
        return false;
    for (const QString& rel : files) {
        const QString target = dest + QLatin1Char('/') + rel;
        QDir().mkpath(QFileInfo(target).path());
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
