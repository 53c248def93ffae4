/*
 * Encrypts and decrypts short stored strings with a 32-byte master key kept as hex in a key file.
 * protect() gets or creates that key through key(), derives a secretbox subkey with boxKey, and
 * returns "ENC2:" plus the base64 of nonce and box. unprotect() strips either prefix, decodes the
 * base64 and hands the bytes to openNew, or to openOld, which reproduces the earlier
 * hash-keystream and HMAC scheme. Key creation writes a mode-0600 temporary file and links it into
 * place, so concurrent processes settle on one key. Failures go through fail(), which fills the
 * optional error text.
 */
#include "SecretBox.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageAuthenticationCode>

#include <cerrno>
#include <fcntl.h>
#include <sodium.h>
#include <unistd.h>

namespace {

// Values written now: libsodium's secretbox (XSalsa20-Poly1305) with a key
// derived from the key file.
const QLatin1String kPrefix("ENC2:");
// Values written by earlier versions; still read.
const QLatin1String kOldPrefix("ENC1:");
constexpr int kOldNonceSize = 16;
constexpr int kOldMacSize = 32;
constexpr int kKeySize = 32;

// Always returns false, so callers can write `return fail(...)` or `x || fail(...)` and still have
// the error text filled when the pointer is given.
bool fail(QString* error, const QString& text)
{
    if (error)
        *error = text;
    return false;
}

bool sodiumReady()
{
    // The function-local static runs sodium_init once per process; sodium_init returns 1 when
    // already initialised, which is why the test is >= 0 and not == 0.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

QByteArray boxKey(const QByteArray& master)
{
    // Subkey number 1 under a fixed eight-byte context is derived from the master key, so the
    // file's key is never used directly as the cipher key. The master must be 32 bytes, and
    // readKey only returns keys of that size.
    static_assert(crypto_secretbox_KEYBYTES == kKeySize);
    QByteArray k(crypto_secretbox_KEYBYTES, Qt::Uninitialized);
    crypto_kdf_derive_from_key(reinterpret_cast<unsigned char*>(k.data()), size_t(k.size()), 1,
                               "KJXSECRT", reinterpret_cast<const unsigned char*>(master.data()));
    return k;
}

// The earlier scheme: SHA-256(encKey || nonce || counter) keystream and an
// HMAC-SHA-256 over nonce and ciphertext, keys derived from the key file.
QByteArray oldDerive(const QByteArray& master, const char* label)
{
    // The label is hashed with the master as HMAC key, so "enc" and "mac" give two independent
    // 32-byte keys from one file.
    return QMessageAuthenticationCode::hash(QByteArray(label), master, QCryptographicHash::Sha256);
}

QByteArray oldXorStream(const QByteArray& encKey, const QByteArray& nonce, const QByteArray& data)
{
    QByteArray out(data.size(), Qt::Uninitialized);
    quint32 counter = 0;
    QByteArray block;
    for (int i = 0; i < data.size(); ++i) {
        // Each 32-byte SHA-256 block covers 32 data bytes. For example, byte 40 uses the block
        // made with counter 1, at offset 8.
        if (i % 32 == 0) {
            QCryptographicHash h(QCryptographicHash::Sha256);
            h.addData(encKey);
            h.addData(nonce);
            // The counter is fed big-endian, so the bytes must stay in this order for values
            // written earlier to decrypt.
            const char c[4] = {char(counter >> 24), char(counter >> 16), char(counter >> 8),
                               char(counter)};
            h.addData(QByteArrayView(c, 4));
            block = h.result();
            ++counter;
        }
        out[i] = char(data[i] ^ block[i % 32]);
    }
    return out;
}

bool openOld(const QByteArray& master, const QByteArray& raw, QString* plain, QString* error)
{
    // The layout is nonce (16) | ciphertext | HMAC (32), so anything under 48 bytes cannot hold
    // even an empty value.
    if (raw.size() < kOldNonceSize + kOldMacSize)
        return fail(error, QStringLiteral("the stored password is damaged"));
    const QByteArray nonce = raw.left(kOldNonceSize);
    const QByteArray cipher = raw.mid(kOldNonceSize, raw.size() - kOldNonceSize - kOldMacSize);
    const QByteArray mac = raw.right(kOldMacSize);
    const QByteArray expected = QMessageAuthenticationCode::hash(
        nonce + cipher, oldDerive(master, "mac"), QCryptographicHash::Sha256);
    // The MAC is checked over nonce and ciphertext before any decryption, and sodium_memcmp
    // compares in time independent of where the bytes differ.
    if (sodium_memcmp(mac.constData(), expected.constData(), size_t(kOldMacSize)) != 0)
        return fail(error, QStringLiteral("the stored password does not match the key file"));
    *plain = QString::fromUtf8(oldXorStream(oldDerive(master, "enc"), nonce, cipher));
    return true;
}

bool openNew(const QByteArray& master, const QByteArray& raw, QString* plain, QString* error)
{
    // With libsodium's 24-byte nonce and 16-byte tag, 40 bytes is the smallest box, which holds an
    // empty message.
    constexpr int overhead = crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES;
    if (raw.size() < overhead)
        return fail(error, QStringLiteral("the stored password is damaged"));
    const QByteArray key = boxKey(master);
    const auto* nonce = reinterpret_cast<const unsigned char*>(raw.constData());
    const auto* boxed = nonce + crypto_secretbox_NONCEBYTES;
    const qsizetype boxedSize = raw.size() - crypto_secretbox_NONCEBYTES;
    // The tag is removed on opening, so a 48-byte raw value gives 8 bytes of plain text.
    QByteArray out(boxedSize - crypto_secretbox_MACBYTES, Qt::Uninitialized);
    if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(out.data()), boxed,
                                   (unsigned long long)boxedSize, nonce,
                                   reinterpret_cast<const unsigned char*>(key.constData())) != 0)
        return fail(error, QStringLiteral("the stored password does not match the key file"));
    *plain = QString::fromUtf8(out);
    // The decrypted bytes are wiped once copied into the QString.
    sodium_memzero(out.data(), size_t(out.size()));
    return true;
}

QByteArray readKey(const QString& keyFile, bool* exists, QString* error)
{
    QFile f(keyFile);
    *exists = f.open(QIODevice::ReadOnly);
    if (!*exists)
        return {};
    const QByteArray k = QByteArray::fromHex(f.readAll().trimmed());
    if (k.size() == kKeySize)
        return k;
    fail(error, QStringLiteral("key file %1 is damaged").arg(keyFile));
    return {};
}

// Creates the key file holding `key` as hex, or leaves one that another
// process made first. The key is written to a private sibling (mode 0600
// from its creation) that is linked to the final name when complete, so
// the key file never exists readable by others or half written.
bool createKeyFile(const QString& keyFile, const QByteArray& key, QString* error)
{
    const QByteArray name = QFile::encodeName(keyFile);
    // The process id in the temporary name keeps workstations or processes racing on a shared key
    // file from writing the same temporary.
    const QByteArray temp =
        QFile::encodeName(keyFile + QStringLiteral(".%1.new").arg(QString::number(::getpid())));
    ::unlink(temp.constData());
    const int fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return fail(error, QStringLiteral("cannot create key file %1").arg(keyFile));
    const QByteArray hex = key.toHex();
    // Each step is combined with `&& ok` after the call, so fsync and close still run after a
    // failed write.
    bool ok = ::write(fd, hex.constData(), size_t(hex.size())) == hex.size();
    ok = ::fsync(fd) == 0 && ok;
    ok = ::close(fd) == 0 && ok;
    // link() never replaces: the first process to link wins and every other
    // uses its key.
    const int linked = ok ? ::link(temp.constData(), name.constData()) : -1;
    // errno is saved before the following unlink, which could overwrite it.
    const int linkError = errno;
    ::unlink(temp.constData());
    if (!ok)
        return fail(error, QStringLiteral("cannot write key file %1").arg(keyFile));
    // EEXIST means another process linked its key first; returning true lets key() read that key
    // back instead of the one generated here.
    if (linked == 0 || linkError == EEXIST)
        return true;
    // A file system without hard links: create the file itself, private from
    // the start.
    const int direct = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (direct < 0)
        return errno == EEXIST ||
               fail(error, QStringLiteral("cannot create key file %1").arg(keyFile));
    ok = ::write(direct, hex.constData(), size_t(hex.size())) == hex.size();
    ok = ::fsync(direct) == 0 && ok;
    ok = ::close(direct) == 0 && ok;
    return ok || fail(error, QStringLiteral("cannot write key file %1").arg(keyFile));
}

} // namespace

SecretBox::SecretBox(QString keyFile) : m_keyFile(std::move(keyFile)) {}

bool SecretBox::isProtected(const QString& stored)
{
    return stored.startsWith(kPrefix) || stored.startsWith(kOldPrefix);
}

QByteArray SecretBox::key(bool create, QString* error) const
{
    bool exists = false;
    // A key file that exists but is damaged returns the empty key with the error set; it is never
    // replaced by a new key.
    QByteArray k = readKey(m_keyFile, &exists, error);
    if (exists)
        return k;
    if (!create) {
        fail(error, QStringLiteral("key file %1 is missing").arg(m_keyFile));
        return {};
    }
    k.resize(kKeySize);
    randombytes_buf(k.data(), size_t(k.size()));
    // The key file's folder is created first, since createKeyFile opens inside it with O_CREAT
    // only.
    QDir().mkpath(QFileInfo(m_keyFile).absolutePath());
    if (!createKeyFile(m_keyFile, k, error))
        return {};
    // Read back: when another process was first, its key is the one.
    k = readKey(m_keyFile, &exists, error);
    if (!exists)
        fail(error, QStringLiteral("key file %1 is missing").arg(m_keyFile));
    return k;
}

QString SecretBox::protect(const QString& plain, QString* error) const
{
    // Empty text is returned empty, without prefix, so unprotect gives it back unchanged as clear
    // text.
    if (plain.isEmpty())
        return {};
    if (!sodiumReady()) {
        fail(error, QStringLiteral("the cryptography library cannot start"));
        return {};
    }
    const QByteArray master = key(true, error);
    if (master.isEmpty())
        return {};
    const QByteArray message = plain.toUtf8();
    // For example, an 8-byte password gives 24 + 16 + 8 = 48 bytes, 64 base64 characters, and 69
    // characters with the prefix.
    QByteArray raw(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + message.size(),
                   Qt::Uninitialized);
    auto* nonce = reinterpret_cast<unsigned char*>(raw.data());
    // A fresh random nonce per call means protecting the same password twice gives different
    // stored strings.
    randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
    const QByteArray k = boxKey(master);
    crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES,
                          reinterpret_cast<const unsigned char*>(message.constData()),
                          (unsigned long long)message.size(), nonce,
                          reinterpret_cast<const unsigned char*>(k.constData()));
    return kPrefix + QString::fromLatin1(raw.toBase64());
}

bool SecretBox::unprotect(const QString& stored, QString* plain, QString* error) const
{
    const bool isNew = stored.startsWith(kPrefix);
    if (!isNew && !stored.startsWith(kOldPrefix)) {
        *plain = stored;
        return true;
    }
    if (!sodiumReady())
        return fail(error, QStringLiteral("the cryptography library cannot start"));
    // Both prefixes are five characters long, so stripping kPrefix's length serves old and new
    // values alike.
    const QByteArray raw = QByteArray::fromBase64(stored.mid(kPrefix.size()).toLatin1());
    // Reading never creates a key file: a missing one makes the value unreadable instead of
    // silently generating a key that cannot open it.
    const QByteArray master = key(false, error);
    if (master.isEmpty())
        return false;
    return isNew ? openNew(master, raw, plain, error) : openOld(master, raw, plain, error);
}
