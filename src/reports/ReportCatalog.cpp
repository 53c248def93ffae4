/*
 * Keeps the report design files of each data form in a folder of their own under the program
 * folder, one root per login language, and lets the operator list, copy, rename and move them into
 * a SIL/ bin. Every name goes through CheckDesignFileName and then ProgramFolder::containedPath,
 * so a name or a link that resolves outside the folder raises KjxError before any file is touched.
 * A folder for a language other than Turkish is seeded once, when it is first created, with copies
 * of the Turkish designs. The upload code is stored in the settings as "tag$iterations$salt$key"
 * text. A clear value found there is turned into that form on the first read, and a typed code is
 * checked by deriving a key with the stored salt and count.
 */
#include "ReportCatalog.h"

#include "KjxError.h"
#include "LoginState.h"
#include "Passwords.h"
#include "ProgramFolder.h"
#include "SettingsStore.h"
#include "Translation.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPasswordDigestor>
#include <QRandomGenerator>

namespace {

// Section and key in the settings that hold the upload code.
const QString kFtpSection = QStringLiteral("ftp params");
const QString kUploadKey = QStringLiteral("upload code");
// First field of a stored digest; together with '$' it tells a digest from a clear code that was
// typed in by hand.
const QString kDigestTag = QStringLiteral("pbkdf2-sha256");
// Rounds used for new digests only; ReportUploadCodeMatches takes the count from the stored
// string, so digests made with another count still verify.
constexpr int kIterations = 120000;

QString catalogRoot()
{
    const LoginState& login = Login();
    // A login in another language gets its own root, for example a language code "EN" gives
    // "RPRTSR_en".
    return login.nonTurkish ? QStringLiteral("RPRTSR_") + login.languageCode.toLower()
                            : QStringLiteral("RPRTSR");
}

// `name` inside `folder`, or KjxError when the name (or a link in the
// folder) would lead elsewhere.
QString pathIn(const QString& folder, const QString& name)
{
    CheckDesignFileName(name);
    // containedPath gives an empty string when the joined path lands outside `folder`;
    // RefuseDesignFileName throws, so the return below is reached only with a contained path.
    const QString path = ProgramFolder::containedPath(folder, folder + name);
    if (path.isEmpty())
        RefuseDesignFileName(name);
    return path;
}

// The first "base + N" from 1 that no file in `folder` has.
QString firstFree(const QString& folder, const QString& base)
{
    // Fills gaps: with "A Kopya 1" and "A Kopya 3" present, the result is "A Kopya 2". The loop
    // ends only when a free name is found.
    for (int n = 1;; ++n) {
        const QString candidate = base + QString::number(n);
        if (!QFileInfo::exists(folder + candidate))
            return candidate;
    }
}

QString existingPath(const QString& folder, const QString& name)
{
    // Same containment check as pathIn, and the path must also be an existing regular file, so a
    // folder of that name is reported as missing.
    const QString path = pathIn(folder, name);
    if (!QFileInfo(path).isFile())
        throw KjxError(folder + name + QStringLiteral(" ") +
                       TranslateText(QStringLiteral("Dosyası Bulunamadı")));
    return path;
}

QByteArray derive(const QString& code, const QByteArray& salt, int iterations)
{
    // A 32-byte PBKDF2-HMAC-SHA256 key over the UTF-8 bytes of the code.
    return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, code.toUtf8(), salt,
                                              iterations, 32);
}

QString digestOf(const QString& code)
{
    QByteArray salt(16, Qt::Uninitialized);
    // The 16 bytes are filled as four 32-bit words, so the salt size must stay a multiple of 4 or
    // the trailing bytes stay uninitialized.
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(salt.data()),
                                          salt.size() / int(sizeof(quint32)));
    // Base64 never contains '$', so ReportUploadCodeMatches can split this text into exactly four
    // parts: tag, count, salt, key.
    return kDigestTag + QLatin1Char('$') + QString::number(kIterations) + QLatin1Char('$') +
           QString::fromLatin1(salt.toBase64()) + QLatin1Char('$') +
           QString::fromLatin1(derive(code, salt, kIterations).toBase64());
}

QString storedUploadValue()
{
    QString stored = ReadSetting(kFtpSection, kUploadKey, QString());
    // An empty value means no code and is left alone; any other value without the tag prefix is
    // hashed and written back, so reading can change the settings.
    if (!stored.isEmpty() && !stored.startsWith(kDigestTag + QLatin1Char('$'))) {
        // A code typed into the settings by hand is kept no longer in clear.
        stored = digestOf(stored);
        WriteSetting(kFtpSection, kUploadKey, stored);
    }
    return stored;
}

} // namespace

void CheckDesignFileName(const QString& name)
{
    // A name made only of spaces counts as empty.
    bool bad =
        name.trimmed().isEmpty() || name == QLatin1String(".") || name == QLatin1String("..");
    for (const QChar c : name)
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char(';') ||
            c == QLatin1Char(':') || c.category() == QChar::Other_Control)
            bad = true;
    if (bad)
        RefuseDesignFileName(name);
}

void RefuseDesignFileName(const QString& name)
{
    throw KjxError(QStringLiteral("\"") + name +
                   QStringLiteral("\": rapor adı rapor klasörünün içinde bir dosya olmalı"));
}

QString ReportCatalogFolder(const QString& formName)
{
    // The form name becomes a path segment, so it must pass the same checks as a design name.
    CheckDesignFileName(formName);
    const QString root = catalogRoot();
    const QString folder =
        ProgramFolder::path() + root + QLatin1Char('/') + formName + QLatin1Char('/');
    // An existing folder is returned as it is; seeding happens only on the call that creates the
    // folder, so Turkish designs added later are not copied into it.
    if (QFileInfo(folder).isDir())
        return folder;
    QDir().mkpath(folder);
    if (root != QLatin1String("RPRTSR")) {
        const QString turkish =
            ProgramFolder::path() + QStringLiteral("RPRTSR/") + formName + QLatin1Char('/');
        for (const QString& name : ReportCatalogFiles(turkish))
            QFile::copy(turkish + name, folder + name);
    }
    return folder;
}

QStringList ReportCatalogFiles(const QString& folder)
{
    QStringList names =
        QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    // Names that start with a dot are dropped; QDir::Hidden still lets other hidden files be
    // listed.
    names.removeIf([](const QString& n) { return n.startsWith(QLatin1Char('.')); });
    return names;
}

QString CopyCatalogReport(const QString& folder, const QString& name)
{
    const QString from = existingPath(folder, name);
    // For "Fatura" the first copy is "Fatura Kopya 1". The suffix adds only letters, spaces and
    // digits to a name that has already been checked.
    const QString copy = firstFree(folder, name + QStringLiteral(" Kopya "));
    if (!QFile::copy(from, folder + copy))
        throw KjxError(folder + copy + QStringLiteral(": ") +
                       TranslateText(QStringLiteral("Dosya kopyalanamadı")));
    return copy;
}

QString DeleteCatalogReport(const QString& folder, const QString& name)
{
    const QString from = existingPath(folder, name);
    // SIL/ is a sub-folder, so ReportCatalogFiles (files only) does not list what was deleted.
    const QString bin = folder + QStringLiteral("SIL/");
    QDir().mkpath(bin);
    // Deleting "A" twice gives SIL/"A Sil-1" and then SIL/"A Sil-2"; nothing is overwritten.
    const QString target = bin + firstFree(bin, name + QStringLiteral(" Sil-"));
    if (!QFile::rename(from, target))
        throw KjxError(from + QStringLiteral(": ") +
                       TranslateText(QStringLiteral("Dosya silinemedi")));
    return target;
}

void RenameCatalogReport(const QString& folder, const QString& name, const QString& newName)
{
    const QString from = existingPath(folder, name);
    const QString to = pathIn(folder, newName);
    // QFileInfo::exists follows links and reports false for a dangling one, so a link at the
    // target name is refused on its own.
    if (QFileInfo::exists(to) || QFileInfo(to).isSymLink())
        throw KjxError(newName + QStringLiteral(" ") +
                       TranslateText(QStringLiteral("adlı rapor zaten var")));
    if (!QFile::rename(from, to))
        throw KjxError(from + QStringLiteral(": ") +
                       TranslateText(QStringLiteral("Dosya adı değiştirilemedi")));
}

bool ReportUploadCodeSet()
{
    // Reading may convert a clear code into a digest first.
    return !storedUploadValue().isEmpty();
}

bool ReportUploadCodeMatches(const QString& typed)
{
    const QStringList parts = storedUploadValue().split(QLatin1Char('$'));
    // An empty setting splits into one part, so no stored code gives false here.
    if (parts.size() != 4 || parts[0] != kDigestTag)
        return false;
    bool ok = false;
    const int iterations = parts[1].toInt(&ok);
    if (!ok || iterations < 1)
        return false;
    const QByteArray salt = QByteArray::fromBase64(parts[2].toLatin1());
    const QString expected = parts[3];
    const QString given = QString::fromLatin1(derive(typed, salt, iterations).toBase64());
    return SecretsEqual(given, expected);
}

void StoreReportUploadCode(const QString& code)
{
    // An empty code writes an empty string, which ReportUploadCodeSet reads as no code.
    WriteSetting(kFtpSection, kUploadKey, code.isEmpty() ? QString() : digestOf(code));
}
