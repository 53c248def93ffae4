#include "SecretBox.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>

namespace {

const QLatin1String kPrefix("ENC1:");
constexpr int kNonceSize = 16;
constexpr int kMacSize = 32;

// Keystream: SHA-256(encKey || nonce || counter) blocks; integrity: HMAC-SHA-256
// over nonce and ciphertext with a second key derived from the same file.
QByteArray derive(const QByteArray& master, const char* label)
{
    return QMessageAuthenticationCode::hash(QByteArray(label), master, QCryptographicHash::Sha256);
}

QByteArray xorStream(const QByteArray& encKey, const QByteArray& nonce, const QByteArray& data)
{
    QByteArray out(data.size(), Qt::Uninitialized);
    quint32 counter = 0;
    QByteArray block;
    for (int i = 0; i < data.size(); ++i) {
        if (i % 32 == 0) {
            QCryptographicHash h(QCryptographicHash::Sha256);
            h.addData(encKey);
            h.addData(nonce);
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

} // namespace

SecretBox::SecretBox(QString keyFile) : m_keyFile(std::move(keyFile)) {}

bool SecretBox::isProtected(const QString& stored)
{
    return stored.startsWith(kPrefix);
}

QByteArray SecretBox::key(bool create, QString* error) const
{
    QFile f(m_keyFile);
    if (f.open(QIODevice::ReadOnly)) {
        const QByteArray k = QByteArray::fromHex(f.readAll().trimmed());
        if (k.size() == 32)
            return k;
        if (error)
            *error = QStringLiteral("key file %1 is damaged").arg(m_keyFile);
        return {};
    }
    if (!create) {
        if (error)
            *error = QStringLiteral("key file %1 is missing").arg(m_keyFile);
        return {};
    }
    QByteArray k(32, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(k.data()), 8);
    QDir().mkpath(QFileInfo(m_keyFile).absolutePath());
    if (!f.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        // Another process may have just created it: use theirs.
        QFile again(m_keyFile);
        if (again.open(QIODevice::ReadOnly)) {
            const QByteArray other = QByteArray::fromHex(again.readAll().trimmed());
            if (other.size() == 32)
                return other;
        }
        if (error)
            *error = QStringLiteral("cannot create key file %1").arg(m_keyFile);
        return {};
    }
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    f.write(k.toHex());
    return k;
}

QString SecretBox::protect(const QString& plain, QString* error) const
{
    if (plain.isEmpty())
        return {};
    const QByteArray master = key(true, error);
    if (master.isEmpty())
        return {};
    QByteArray nonce(kNonceSize, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(nonce.data()), kNonceSize / 4);
    const QByteArray cipher = xorStream(derive(master, "enc"), nonce, plain.toUtf8());
    const QByteArray mac = QMessageAuthenticationCode::hash(nonce + cipher, derive(master, "mac"),
                                                            QCryptographicHash::Sha256);
    return kPrefix + QString::fromLatin1((nonce + cipher + mac).toBase64());
}

bool SecretBox::unprotect(const QString& stored, QString* plain, QString* error) const
{
    if (!isProtected(stored)) {
        *plain = stored;
        return true;
    }
    const QByteArray raw = QByteArray::fromBase64(stored.mid(kPrefix.size()).toLatin1());
    if (raw.size() < kNonceSize + kMacSize) {
        if (error)
            *error = QStringLiteral("the stored password is damaged");
        return false;
    }
    const QByteArray master = key(false, error);
    if (master.isEmpty())
        return false;
    const QByteArray nonce = raw.left(kNonceSize);
    const QByteArray cipher = raw.mid(kNonceSize, raw.size() - kNonceSize - kMacSize);
    const QByteArray mac = raw.right(kMacSize);
    const QByteArray expected = QMessageAuthenticationCode::hash(
        nonce + cipher, derive(master, "mac"), QCryptographicHash::Sha256);
    if (mac != expected) {
        if (error)
            *error = QStringLiteral("the stored password does not match the key file");
        return false;
    }
    *plain = QString::fromUtf8(xorStream(derive(master, "enc"), nonce, cipher));
    return true;
}
