#pragma once

#include <QByteArray>
#include <QString>

// Protects a stored secret (the server password in Database.Ini) with a key
// kept in a file of its own, readable by the owner only (created so from its
// first instant). New values carry the prefix "ENC2:" (libsodium secretbox);
// "ENC1:" values of earlier versions are still read; anything else is taken
// as an older clear-text value and given back unchanged.
class SecretBox
{
public:
    // `keyFile` is created with a fresh random key on first protect().
    explicit SecretBox(QString keyFile);

    QString protect(const QString& plain, QString* error = nullptr) const;
    // The plain text; false when a protected value cannot be opened (wrong
    // key file, damaged text).
    bool unprotect(const QString& stored, QString* plain, QString* error = nullptr) const;

    static bool isProtected(const QString& stored);

private:
    QByteArray key(bool create, QString* error) const;
    QString m_keyFile;
};
