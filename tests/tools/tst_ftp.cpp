/*
 * Tests the FTP transfer form TFStdFtp and its FtpSession against a local FtpTestServer that
 * serves a temporary folder, while a DataFixture supplies the settings database and the program
 * folder. ScriptedUi records every message the code shows and supplies queued answers to its
 * forms. Each test arranges files on both sides, runs one form operation, and then checks file
 * contents, the lines of mmGeldi (files that arrived or were sent) and mmGelmedi (failures), the
 * status text and the last message shown. init must run before each test because the server needs
 * the remote folder and the settings need the server's host. A few tests build archives with
 * python3 or certificates with openssl as external processes.
 */
#include "DataFixture.h"
#include "FtpSession.h"
#include "FtpTestServer.h"
#include "KjxError.h"
#include "ModalAnswer.h"
#include "Passwords.h"
#include "ScriptedUi.h"
#include "SecretBox.h"
#include "SettingsStore.h"
#include "TFSDM.h"
#include "TFStdFtp.h"
#include "UpdatePackage.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QSet>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// The credentials come from the test server, so the settings written by configure name the account
// it accepts.
const QString kUser = FtpTestServer::user();
const QString kPassword = FtpTestServer::password();
using FtpServer = FtpTestServer;

// Parent folders are created first, so callers can write "RPR/a.fr3" into an empty tree. A failing
// QVERIFY here fails the test but only returns from this helper, so the caller keeps running.
void writeFile(const QString& path, const QByteArray& data)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(data);
}

// A missing file yields the marker "<missing>" rather than an empty array, so a comparison cannot
// pass by accident against an expected empty or absent content.
QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Hidden files such as ".keep" are included and the relative paths are sorted, so whole trees
// compare with one QCOMPARE, for example {"Alt Klasör/b.fr3", "a.fr3"}.
QStringList filesBelow(const QString& root)
{
    QStringList files;
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << QDir(root).relativeFilePath(it.next());
    files.sort();
    return files;
}

// SkipEmptyParts drops the empty piece after a trailing newline, so a memo with one reported file
// gives exactly one line.
QStringList lines(QPlainTextEdit* memo)
{
    return memo->toPlainText().split('\n', Qt::SkipEmptyParts);
}

// Builds an archive with python's tarfile: entries "name=content", a
// "name->target" symbolic link.
QString makeTar(const QString& path, const QStringList& entries)
{
    // The archive is gzip-compressed and its path is read from sys.argv[1], which is passed as a
    // process argument.
    QString script = QStringLiteral("import io,sys,tarfile\nt=tarfile.open(sys.argv[1],'w:gz')\n");
    for (const QString& e : entries) {
        // "kacak->/etc/passwd" becomes a symbolic link entry named "kacak" with that target and no
        // data.
        if (e.contains("->")) {
            const QStringList p = e.split("->");
            script += QStringLiteral("i=tarfile.TarInfo(%1);i.type=tarfile.SYMTYPE;i.linkname=%2;"
                                     "t.addfile(i)\n")
                          .arg("'" + p[0] + "'", "'" + p[1] + "'");
        } else {
            // "RPR/Rapor.fr3=r2" becomes a file entry "RPR/Rapor.fr3" holding "r2". The size is
            // set from the encoded bytes before addfile, because tarfile reads exactly that many
            // bytes.
            const QStringList p = e.split('=');
            script += QStringLiteral("d=%1.encode();i=tarfile.TarInfo(%2);i.size=len(d);"
                                     "t.addfile(i,io.BytesIO(d))\n")
                          .arg("'" + p[1] + "'", "'" + p[0] + "'");
        }
    }
    script += "t.close()\n";
    QProcess p;
    p.start("/usr/bin/python3", {"-c", script, path});
    p.waitForFinished();
    // An empty result means the script succeeded; otherwise python's error output is returned for
    // QVERIFY2 to print.
    return p.exitCode() == 0 ? QString() : QString::fromUtf8(p.readAllStandardError());
}

} // namespace

// Each slot ending in _data supplies rows for the slot of the same name. Qt runs init before and
// cleanup after every test function and every data row.
class TstFtp : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void passwordStoredProtected();
    void wrongPasswordIsLogged();
    void connectionRefusalSaysWhy_data();
    void connectionRefusalSaysWhy();
    void explicitTls_data();
    void explicitTls();
    void refusedOperationPassword_data();
    void refusedOperationPassword();
    void downloadKeepsBackup_data();
    void downloadKeepsBackup();
    void missingRemoteFileKeepsOldFile();
    void uploadRenamesRemoteCopy_data();
    void uploadRenamesRemoteCopy();
    void folderTreeDownload();
    void onlyTwentyEntries();
    void entriesLeavingTheFolderAreRefused();
    void interruptedDownloadKeepsOldFile_data();
    void interruptedDownloadKeepsOldFile();
    void listingParses_data();
    void listingParses();
    void updatePackage_data();
    void updatePackage();
    void updatePackageContents_data();
    void updatePackageContents();
    void largeListingIsStreamedAndCapped();

private:
    // Maps a slash-separated relative path into the program folder the fixture created.
    QString local(const QString& rel) const
    {
        return QDir(m_fixture->programFolder()).filePath(rel);
    }
    // Names a sibling of the program folder. cleanPath removes the "..", so "/t/prog" and
    // "evil.txt" give "/t/evil.txt", a place no download may reach.
    QString outside(const QString& name) const
    {
        return QDir::cleanPath(m_fixture->programFolder() + "/../" + name);
    }
    // The same relative path inside the folder the test server serves, so the tests can check the
    // remote side directly on disk.
    QString remote(const QString& rel) const { return m_remote->path() + "/" + rel; }
    bool startServer(int rate = 0);
    // Publishes `archive` (already in the remote "Surum" folder) with its
    // checksum on the update server and fetches it through `form`.
    bool publishAndUpdate(TFStdFtp& form, const QString& archive, bool rightChecksum);
    void configure(const QString& prefix = QString());

    // Owns the database and the program folder for one test.
    std::unique_ptr<DataFixture> m_fixture;
    // The folder served over FTP.
    std::unique_ptr<QTemporaryDir> m_remote;
    std::unique_ptr<FtpServer> m_server;
    // Records the texts shown to the operator in shown and hands out queued formAnswers.
    std::unique_ptr<ScriptedUi> m_ui;
};

void TstFtp::init()
{
    // Security dialogs are registered first, before any form in the test can need them.
    RegisterSecurityDialogs();
    m_ui = std::make_unique<ScriptedUi>();
    m_fixture = std::make_unique<DataFixture>(SqlEngine::SQLite);
    QVERIFY2(m_fixture->ok(), qPrintable(m_fixture->error()));
    QVERIFY(m_fixture->startSharedModule());
    m_remote = std::make_unique<QTemporaryDir>();
    // The server can start only once the remote folder exists, and configure then reads its host.
    QVERIFY(startServer());
    configure();
}

void TstFtp::cleanup()
{
    // The server is stopped before its folder is deleted by the reset of m_remote below.
    m_server.reset();
    m_fixture.reset();
    m_remote.reset();
    m_ui.reset();
}

bool TstFtp::startServer(int rate)
{
    // Any earlier server is destroyed before the new one starts on the same folder. rate is passed
    // through unchanged and is 0 by default.
    m_server.reset();
    m_server = std::make_unique<FtpServer>(m_remote->path(), rate);
    return m_server->ok();
}

void TstFtp::configure(const QString& prefix)
{
    // prefix chooses the key set: an empty prefix writes "host", "username" and the password,
    // while "update " writes the update site's "update host" and so on.
    WriteSetting("ftp params", prefix + "host", m_server->host());
    WriteSetting("ftp params", prefix + "username", kUser);
    QVERIFY(StoreFtpPassword(kPassword, prefix));
}

void TstFtp::passwordStoredProtected()
{
    // A value typed into the table in the clear is protected on first use.
    WriteSetting("ftp params", "password", kPassword);
    // The first read of FtpSettings finds the clear value and must still return it unchanged.
    QCOMPARE(FtpSettings().password, kPassword);
    QSqlQuery q = FSDM->DB->newQuery();
    // The raw CONFIG row is read to show that the protected form replaced the clear text in
    // storage.
    QVERIFY(FSDM->DB->exec(q, "SELECT VALUESTR FROM CONFIG WHERE SECTIONSTR='ftp params' AND "
                              "KEYNAME='password'"));
    QVERIFY(q.next());
    const QString stored = q.value(0).toString();
    QVERIFY2(SecretBox::isProtected(stored), qPrintable(stored));
    QVERIFY(!stored.contains(kPassword));
    // A second read decrypts the stored, protected value back to the same password.
    QCOMPARE(FtpSettings().password, kPassword);

    TFStdFtp form;
    QVERIFY(form.ConnectFtp());
    // Connecting with the protected password must succeed.
    QVERIFY(form.pnlStatus->text().endsWith(" FTP Server\"ına Bağlanıldı. Srv="));
}

void TstFtp::wrongPasswordIsLogged()
{
    // Only the stored password is wrong; the host and user are still valid, so the server answers
    // with reply 530.
    QVERIFY(StoreFtpPassword("yanlis-parola"));
    TFStdFtp form;
    QVERIFY(!form.ConnectFtp());
    const QString failed = form.mmGelmedi->toPlainText();
    QVERIFY2(failed.startsWith("FTP ye bağlanılamadı....Nedeni: 530"), qPrintable(failed));
    // The failure text must not echo the password that was tried.
    QVERIFY(!failed.contains("yanlis-parola"));
    QCOMPARE(form.pnlStatus->text(), m_server->host() + " FTP Server\"ına Bağlanılamadı.Srv=");

    // A host that does not answer is named as such, not as a missing
    // internet connection.
    m_server->kill();
    // After the server is killed, the second attempt reaches no server at all, and the message
    // shown must name the host.
    QVERIFY(!form.ConnectFtp());
    QVERIFY(std::any_of(m_ui->shown.begin(), m_ui->shown.end(), [this](const auto& s) {
        return s.text.startsWith("FTP sunucusu cevap vermiyor: " + m_server->host());
    }));
}

void TstFtp::connectionRefusalSaysWhy_data()
{
    // For the update row the server keeps running, so its host is valid, but the update keys were
    // never configured.
    QTest::addColumn<QString>("host"); // "@": the test server, stopped first
    QTest::addColumn<bool>("updatePackage");
    QTest::addColumn<QString>("message"); // "@": the server's host
    QTest::newRow("host not configured")
        << "" << false << "FTP sunucusu tanımlı değil (ayar: ftp params / host).";
    QTest::newRow("update host not configured")
        << "@" << true << "FTP sunucusu tanımlı değil (ayar: ftp params / update host).";
    QTest::newRow("host does not answer") << "@" << false << "FTP sunucusu cevap vermiyor: @ (";
}

void TstFtp::connectionRefusalSaysWhy()
{
    QFETCH(QString, host);
    QFETCH(bool, updatePackage);
    QFETCH(QString, message);
    const QString server = m_server->host();
    message.replace('@', server);
    // The report site is configured; the update package has its own server.
    WriteSetting("ftp params", "host", host.isEmpty() ? QString() : server);
    // In the update row the server stays up, so the only possible reason for the refusal is the
    // missing "update host" setting.
    if (!updatePackage)
        m_server->kill();
    TFStdFtp form;
    QVERIFY(!(updatePackage ? form.DownloadUpdatePackage() : form.ConnectFtp()));
    QVERIFY2(form.mmGelmedi->toPlainText().startsWith(message),
             qPrintable(form.mmGelmedi->toPlainText()));
    QStringList shown;
    for (const auto& s : m_ui->shown)
        shown << s.text;
    // filter matches substrings, so a shown text that only contains the expected reason still
    // counts.
    QVERIFY2(!shown.filter(message).isEmpty(), qPrintable(shown.join('\n')));
    QVERIFY(!shown.contains(QStringLiteral("Internet bağlantısı yok.")));
}

void TstFtp::explicitTls_data()
{
    QTest::addColumn<bool>("tls");
    QTest::addColumn<bool>("trusted");
    QTest::addColumn<bool>("connects");
    QTest::newRow("explicit TLS, trusted certificate") << true << true << true;
    QTest::newRow("explicit TLS, unknown certificate") << true << false << false;
    QTest::newRow("plain FTP to a TLS-only server") << false << true << false;
}

void TstFtp::explicitTls()
{
    QFETCH(bool, tls);
    QFETCH(bool, trusted);
    QFETCH(bool, connects);
    QTemporaryDir certDir;
    const QString key = certDir.filePath("key.pem");
    const QString cert = certDir.filePath("cert.pem");
    QProcess openssl;
    openssl.start("openssl", {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2",
                              "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1",
                              "-keyout", key, "-out", cert});
    QVERIFY(openssl.waitForFinished(60000) && openssl.exitCode() == 0);
    const QString both = certDir.filePath("server.pem");
    // The server takes the key and the certificate concatenated in one PEM file.
    writeFile(both, readFile(key) + readFile(cert));
    // This replaces the server started by init, which is destroyed here.
    m_server = std::make_unique<FtpServer>(m_remote->path(), 0, both);
    QVERIFY(m_server->ok());
    // configure runs again because the new server's host may differ from the old one.
    configure();
    WriteSetting("ftp params", "explicit tls", tls ? "1" : "0");
    // In trusted rows the CA file is the self-signed certificate itself; otherwise no CA file is
    // set, so the certificate cannot be verified.
    WriteSetting("ftp params", "tls ca file", trusted ? cert : QString());
    // Only the control connection is checked: this pyftpdlib resets the
    // TLS handshake of its data connections (also for the curl program).
    TFStdFtp form;
    QCOMPARE(form.ConnectFtp(), connects);
    if (!connects)
        QVERIFY(form.mmGelmedi->toPlainText().startsWith("FTP ye bağlanılamadı....Nedeni: "));
}

void TstFtp::refusedOperationPassword_data()
{
    // operation 0 runs RunDownloadFiles, 1 runs RunUploadFiles and 2 runs RunDownloadFolder.
    // passwordKey is the "Sistem" setting that holds the password for that operation.
    QTest::addColumn<int>("operation");
    QTest::addColumn<QString>("passwordKey");
    QTest::addColumn<QString>("refusal");
    QTest::newRow("download") << 0 << "İnternetten Güncelleme Şifreniz"
                              << "Tasarım Degistirme Yetkiniz Sistemde Bulunamadı.";
    QTest::newRow("upload") << 1 << "İnternete Yükleme Şifreniz"
                            << "Tasarım Degistirme Yetkiniz Sistemde Bulunamadı.";
    QTest::newRow("folder") << 2 << "İnternetten Güncelleme Şifreniz"
                            << "Dizin Indirme Yetkiniz Sistemde Bulunamadı.";
}

void TstFtp::refusedOperationPassword()
{
    QFETCH(int, operation);
    QFETCH(QString, passwordKey);
    QFETCH(QString, refusal);
    // The stored password is "doğru", while the dialog below enters "yanlış", so every row expects
    // a refusal.
    WriteSetting("Sistem", passwordKey, "doğru");
    writeFile(remote("RPR/a.fr3"), "uzak");
    writeFile(local("RPR/a.fr3"), "yerel");
    m_ui->formAnswers.enqueue(true);
    // When the password dialog opens, the callback types the wrong password and confirms it.
    // answer.ok() afterwards checks that the dialog really appeared.
    ModalAnswer<TFSifreGir> answer([](TFSifreGir* d, QStringList&) {
        d->ESifre->setText("yanlış");
        d->BtnPost->click();
    });
    QString raised;
    TFStdFtp form;
    try {
        if (operation == 0)
            form.RunDownloadFiles("RPR\\a.fr3", "");
        else if (operation == 1)
            form.RunUploadFiles("RPR\\a.fr3", "");
        else
            form.RunDownloadFolder("RPR", "RPR");
    } catch (const KjxError& e) {
        // The refusal reaches the test as a KjxError thrown out of the Run method, not as a false
        // return.
        raised = e.text();
    }
    QVERIFY(answer.ok());
    QCOMPARE(raised, refusal);
    // Neither side may change: the local and remote contents stay as written, and no backup copy
    // appears on the server.
    QCOMPARE(readFile(local("RPR/a.fr3")), QByteArray("yerel"));
    QCOMPARE(readFile(remote("RPR/a.fr3")), QByteArray("uzak"));
    QCOMPARE(filesBelow(remote("RPR")), QStringList{"a.fr3"});
}

void TstFtp::downloadKeepsBackup_data()
{
    QTest::addColumn<QString>("list");
    QTest::addColumn<QString>("defaultFolder");
    QTest::addColumn<QString>("file");
    // Entries use backslash separators; file is the same path with slashes that the test checks on
    // disk.
    QTest::newRow("folder in entry") << "RPR\\Rapor.fr3"
                                     << ""
                                     << "RPR/Rapor.fr3";
    // An entry without a folder is placed in defaultFolder, so "Rapor.fr3" with "RPR" gives
    // "RPR/Rapor.fr3".
    QTest::newRow("default folder") << "Rapor.fr3"
                                    << "RPR"
                                    << "RPR/Rapor.fr3";
    QTest::newRow("blanks, Turkish letters") << "Özel Raporlar\\Müşteri Listesi ğüşıöç.fr3"
                                             << ""
                                             << "Özel Raporlar/Müşteri Listesi ğüşıöç.fr3";
    QTest::newRow("top folder") << "Kök.txt"
                                << ""
                                << "Kök.txt";
}

void TstFtp::downloadKeepsBackup()
{
    QFETCH(QString, list);
    QFETCH(QString, defaultFolder);
    QFETCH(QString, file);
    writeFile(remote(file), "yeni");
    writeFile(local(file), "eski");
    m_ui->formAnswers.enqueue(true);

    TFStdFtp form;
    QVERIFY(form.RunDownloadFiles(list, defaultFolder));
    QCOMPARE(readFile(local(file)), QByteArray("yeni"));
    QCOMPARE(lines(form.mmGeldi), QStringList{local(file) + " dosyasi indirildi."});
    QVERIFY(form.mmGelmedi->toPlainText().isEmpty());
    const QFileInfo info(local(file));
    // The old file is kept beside the new one as its name plus "_" and a time stamp, and exactly
    // one such copy must exist.
    const QStringList backups = QDir(info.path()).entryList({info.fileName() + "_*"}, QDir::Files);
    QCOMPARE(backups.size(), 1);
    // The suffix is two digits, two digits, four digits, a double underscore and then three
    // two-digit groups.
    QVERIFY(QRegularExpression("_\\d\\d_\\d\\d_\\d{4}__\\d\\d_\\d\\d_\\d\\d$")
                .match(backups[0])
                .hasMatch());
    // The backup keeps the old content "eski".
    QCOMPARE(readFile(info.path() + "/" + backups[0]), QByteArray("eski"));
    QCOMPARE(form.pnlStatus->text(), QStringLiteral("İşlem Tamamlandı."));
    QCOMPARE(m_ui->shown.last().text, QStringLiteral("Dosyalar başarı ile güncellendi."));
}

void TstFtp::missingRemoteFileKeepsOldFile()
{
    // Only a local file exists; the server has no copy of it.
    writeFile(local("RPR/Yok.fr3"), "eski");
    m_ui->formAnswers.enqueue(true);
    TFStdFtp form;
    // The call still returns true even though its single file failed.
    QVERIFY(form.RunDownloadFiles("RPR\\Yok.fr3", ""));
    QCOMPARE(lines(form.mmGelmedi),
             QStringList{local("RPR/Yok.fr3") + " alınamadı..Nedeni: FTP sitesinde bu dosya yok "});
    // No backup is made when nothing arrives, so "Yok.fr3" stays alone and unchanged.
    QCOMPARE(filesBelow(local("RPR")), QStringList{"Yok.fr3"});
    QCOMPARE(readFile(local("RPR/Yok.fr3")), QByteArray("eski"));
    // The final message does not depend on the single results.
    QCOMPARE(m_ui->shown.last().text, QStringLiteral("Dosyalar başarı ile güncellendi."));
}

void TstFtp::uploadRenamesRemoteCopy_data()
{
    QTest::addColumn<QString>("list");
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("remoteExists");
    QTest::newRow("over a remote copy") << "RPR\\Gönder Bunu.fr3"
                                        << "RPR/Gönder Bunu.fr3" << true;
    // The nested remote folders "Yeni/Alt" do not exist yet, so the upload has to create them.
    QTest::newRow("into a new folder") << "Yeni\\Alt\\b.fr3"
                                       << "Yeni/Alt/b.fr3" << false;
}

void TstFtp::uploadRenamesRemoteCopy()
{
    QFETCH(QString, list);
    QFETCH(QString, file);
    QFETCH(bool, remoteExists);
    writeFile(local(file), "yerel");
    if (remoteExists)
        writeFile(remote(file), "uzak");
    m_ui->formAnswers.enqueue(true);

    TFStdFtp form;
    QVERIFY(form.RunUploadFiles(list, ""));
    QCOMPARE(lines(form.mmGeldi), QStringList{local(file) + " dosyasi yüklendi."});
    QCOMPARE(readFile(remote(file)), QByteArray("yerel"));
    const QFileInfo info(remote(file));
    const QStringList copies = QDir(info.path()).entryList({info.fileName() + "_*"}, QDir::Files);
    // The earlier remote file is renamed to a "_" copy only when one existed.
    QCOMPARE(copies.size(), remoteExists ? 1 : 0);
    if (remoteExists)
        QCOMPARE(readFile(info.path() + "/" + copies[0]), QByteArray("uzak"));
    QCOMPARE(m_ui->shown.last().text, QStringLiteral("Dosyalar başarı ile yüklendi."));
}

void TstFtp::folderTreeDownload()
{
    // "Boş/.keep" keeps a folder that holds only a hidden file in the tree, and filesBelow counts
    // hidden files.
    const QStringList tree{"a.fr3", "Alt Klasör/b.fr3", "Alt Klasör/Derin/ç.fr3", "Boş/.keep"};
    for (const QString& f : tree)
        writeFile(remote("RPR/" + f), f.toUtf8());
    // An older local a.fr3 exists before the download.
    writeFile(local("RPR/a.fr3"), "eski");
    m_ui->formAnswers.enqueue(true);

    TFStdFtp form;
    QVERIFY(form.RunDownloadFolder("RPR", "RPR"));
    // Equal trees also mean that downloading a folder leaves no "_" backup beside the replaced
    // a.fr3.
    QCOMPARE(filesBelow(local("RPR")), filesBelow(remote("RPR")));
    for (const QString& f : tree)
        QCOMPARE(readFile(local("RPR/" + f)), f.toUtf8());
    QVERIFY(form.mmGelmedi->toPlainText().isEmpty());
    QCOMPARE(m_ui->shown.last().text,
             QStringLiteral("Dosyalar başarı ile ftp sitesinden indirildi."));
}

void TstFtp::onlyTwentyEntries()
{
    QStringList list;
    for (int i = 1; i <= 21; ++i) {
        // Names are zero-padded to two digits ("f01" to "f21"), so the sorted order matches the
        // numeric order.
        const QString name = QStringLiteral("f%1.txt").arg(i, 2, 10, QLatin1Char('0'));
        writeFile(remote("RPR/" + name), name.toUtf8());
        list << "RPR\\" + name;
    }
    m_ui->formAnswers.enqueue(true);
    TFStdFtp form;
    QVERIFY(form.RunDownloadFiles(list.join(';'), ""));
    const QStringList got = filesBelow(local("RPR"));
    // Only 20 of the 21 entries arrive, and the last file being "f20.txt" shows that "f21.txt" is
    // the one dropped.
    QCOMPARE(got.size(), 20);
    QCOMPARE(got.last(), QStringLiteral("f20.txt"));
}

void TstFtp::entriesLeavingTheFolderAreRefused()
{
    // The remote account holds a file of the same name at its root, so only
    // the refusal keeps it from arriving.
    writeFile(remote("evil.txt"), "kötü");
    writeFile(remote("RPR/iyi.txt"), "iyi");
    // A link in the program's report folder leads outside it.
    writeFile(remote("RPR/lnk/evil.txt"), "kötü");
    QVERIFY(QDir().mkpath(outside("disari")));
    QVERIFY(QDir().mkpath(local("RPR")));
    // RPR/lnk is a symbolic link to a folder outside the program folder, so a path through it
    // would write outside even though it looks local.
    QVERIFY(QFile::link(outside("disari"), local("RPR/lnk")));
    // The list covers, in order, a parent step, a climb out of RPR, a rooted path, a drive letter,
    // a CR LF that would inject a DELE command, and a path through the link.
    const QStringList bad{"..\\evil.txt", "RPR\\..\\..\\evil.txt",     "\\evil.txt",
                          "C:\\evil.txt", "RPR\\evil\r\nDELE iyi.txt", "RPR\\lnk\\evil.txt"};
    m_ui->formAnswers.enqueue(true);
    TFStdFtp form;
    // The valid entry comes last and must still be processed after all six refusals.
    QVERIFY(form.RunDownloadFiles(bad.join(';') + ";RPR\\iyi.txt", ""));
    QVERIFY(!QFileInfo::exists(outside("evil.txt")));
    QCOMPARE(filesBelow(outside("disari")), QStringList());
    QDir(outside("disari")).removeRecursively();
    QCOMPARE(filesBelow(m_fixture->programFolder()).filter("evil"), QStringList());
    QCOMPARE(lines(form.mmGeldi), QStringList{local("RPR/iyi.txt") + " dosyasi indirildi."});
    // Each refused entry produces exactly one failure line.
    QCOMPARE(lines(form.mmGelmedi).filter(" alınamadı..Nedeni: ").size(), bad.size());
    // The remote file survives, so the injected DELE was never sent.
    QVERIFY(QFileInfo::exists(remote("RPR/iyi.txt")));

    // Nor can a default folder lead outside.
    m_ui->formAnswers.enqueue(true);
    TFStdFtp other;
    // The default folder ".." is refused in the same way as a folder inside an entry.
    QVERIFY(other.RunDownloadFiles("evil.txt", ".."));
    QVERIFY(!QFileInfo::exists(outside("evil.txt")));
}

void TstFtp::interruptedDownloadKeepsOldFile_data()
{
    QTest::addColumn<bool>("cancel");
    QTest::newRow("server dies") << false;
    QTest::newRow("operator cancels") << true;
}

void TstFtp::interruptedDownloadKeepsOldFile()
{
    QFETCH(bool, cancel);
    // The remote file is 4 MiB of 'x' (4 << 20 bytes).
    writeFile(remote("RPR/Büyük.bin"), QByteArray(4 << 20, 'x'));
    writeFile(local("RPR/Büyük.bin"), "eski");
    // The server is restarted with a rate of 256 * 1024, and configure follows because the new
    // server's host may differ.
    QVERIFY(startServer(256 * 1024));
    configure();
    m_ui->formAnswers.enqueue(true);

    TFStdFtp form;
    bool interrupted = false;
    // The window keeps working while the file flows: progress arrives and
    // the cancel button can be pressed.
    connect(form.ftp, &FtpSession::progress, &form, [&](qint64 done, qint64) {
        if (done > 0 && !interrupted) {
            interrupted = true;
            if (cancel)
                form.btnVazgec->click();
            else
                m_server->kill();
        }
    });
    // The run still reports true; the failure shows up only as a line in mmGelmedi.
    QVERIFY(form.RunDownloadFiles("RPR\\Büyük.bin", ""));
    QVERIFY(interrupted);
    QCOMPARE(readFile(local("RPR/Büyük.bin")), QByteArray("eski"));
    // No partial download and no backup file are left behind.
    QCOMPARE(filesBelow(local("RPR")), QStringList{"Büyük.bin"});
    const QStringList failed = lines(form.mmGelmedi);
    QCOMPARE(failed.size(), 1);
    QVERIFY2(failed[0].startsWith(local("RPR/Büyük.bin") + " alınamadı..Nedeni: "),
             qPrintable(failed[0]));
    QVERIFY(form.mmGeldi->toPlainText().isEmpty());
}

void TstFtp::listingParses_data()
{
    QTest::addColumn<QByteArray>("listing");
    QTest::addColumn<bool>("mlsd");
    QTest::addColumn<QStringList>("expected");
    // MLSD facts come before "; name". The cdir and pdir entries and the symbolic link are
    // expected to be dropped.
    QTest::newRow("mlsd") << QByteArray("type=cdir;perm=el; .\r\ntype=pdir; ..\r\n"
                                        "type=file;size=3; Ad Soyad.txt\r\n"
                                        "type=dir;modify=1; Alt\r\n"
                                        "type=OS.unix=slink:/etc; bag\r\n")
                          << true << QStringList{"Ad Soyad.txt", "Alt/"};
    // The Unix rows use both the time form and the year form of the date column. The double blank
    // inside "Ad  Soyad.txt" must be kept, and the link line dropped.
    QTest::newRow("unix list") << QByteArray("drwxr-xr-x 2 o g 4096 Jan 01 12:00 Alt\r\n"
                                             "-rw-r--r-- 1 o g 3 Jan 01  2024 Ad  Soyad.txt\r\n"
                                             "lrwxrwxrwx 1 o g 3 Jan 01 12:00 bag -> /etc\r\n")
                               << false << QStringList{"Alt/", "Ad  Soyad.txt"};
}

void TstFtp::listingParses()
{
    QFETCH(QByteArray, listing);
    QFETCH(bool, mlsd);
    QFETCH(QStringList, expected);
    QStringList got;
    for (const FtpEntry& e : FtpSession::parseListing(listing, mlsd))
        got << (e.isDir ? e.name + "/" : e.name);
    QCOMPARE(got, expected);
}

void TstFtp::updatePackage_data()
{
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<bool>("rightChecksum");
    QTest::addColumn<bool>("unpacked");
    const QStringList good{"Yeni/program.txt=v2", "RPR/Rapor.fr3=r2"};
    QTest::newRow("verified") << good << true << true;
    QTest::newRow("checksum differs") << good << false << false;
    // One bad entry is added to otherwise good entries, and the whole package must be refused: the
    // good files must not be unpacked either.
    QTest::newRow("parent path") << (QStringList(good) << "../kacak.txt=x") << true << false;
    QTest::newRow("absolute path") << (QStringList(good) << "/tmp/kacak.txt=x") << true << false;
    QTest::newRow("link") << (QStringList(good) << "kacak->/etc/passwd") << true << false;
}

bool TstFtp::publishAndUpdate(TFStdFtp& form, const QString& archive, bool rightChecksum)
{
    QFile f(archive);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    // The checksum is the SHA-256 of the archive, written as hex.
    QByteArray digest = QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256).toHex();
    if (!rightChecksum)
        digest[0] = digest[0] == '0' ? '1' : '0';
    // The checksum file uses the "digest, two blanks, file name" line form of sha256sum.
    writeFile(archive + ".sha256", digest + "  VersiyonUpgrade.rar\n");
    // The update site's credentials are written under the "update " keys and point to the same
    // test server.
    configure("update ");
    WriteSetting("ftp params", "update folder", "Surum");
    // The main site points elsewhere: the package comes from the second one.
    WriteSetting("ftp params", "host", "127.0.0.1:1");
    return form.DownloadUpdatePackage();
}

void TstFtp::updatePackage()
{
    QFETCH(QStringList, entries);
    QFETCH(bool, rightChecksum);
    QFETCH(bool, unpacked);
    const QString archive = remote("Surum/VersiyonUpgrade.rar");
    QDir().mkpath(remote("Surum"));
    const QString made = makeTar(archive, entries);
    QVERIFY2(made.isEmpty(), qPrintable(made));
    // The old report "r1" must survive every refused package.
    writeFile(local("RPR/Rapor.fr3"), "r1");
    writeFile(local("VersiyonUpgrade.rar"), "eski paket");

    TFStdFtp form;
    QCOMPARE(publishAndUpdate(form, archive, rightChecksum), unpacked);
    QCOMPARE(readFile(local("RPR/Rapor.fr3")), QByteArray(unpacked ? "r2" : "r1"));
    QCOMPARE(QFileInfo::exists(local("Yeni/program.txt")), unpacked);
    QVERIFY(!QFileInfo::exists(outside("kacak.txt")));
    QVERIFY(!QFileInfo::exists(local("kacak")));
    // The old local package is kept as exactly one "_" copy, whether the new package is unpacked
    // or refused.
    QCOMPARE(QDir(m_fixture->programFolder()).entryList({"VersiyonUpgrade.rar_*"}).size(), 1);
    // The Temp folder must be empty afterwards, in every row.
    QCOMPARE(filesBelow(local("Temp")), QStringList());
    if (!unpacked)
        QVERIFY2(
            form.mmGelmedi->toPlainText().startsWith("VersiyonUpgrade.rar açılamadı..Nedeni: "),
            qPrintable(form.mmGelmedi->toPlainText()));
}

// Packages whose unpacking used to be reported as done although it was
// not: a sparse entry is unpacked whole, a package that unpacks to more
// than the cap, an empty file and an archive without files are refused.
void TstFtp::updatePackageContents_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("capMB");
    // capMB, when set, is written as "update unpack limit MB". refusal is matched against the end
    // of the failure line.
    QTest::addColumn<QString>("refusal"); // empty: unpacked
    QTest::newRow("sparse entries, GNU tar") << "sparse gnu"
                                             << ""
                                             << "";
    QTest::newRow("sparse entries, POSIX tar") << "sparse pax"
                                               << ""
                                               << "";
    QTest::newRow("zip that unpacks past the cap")
        << "zip bomb"
        << "1"
        << "Yeni/bomba.bin: açılan paket 1.0 MB sınırını aşıyor.";
    QTest::newRow("sparse entries past the cap") << "sparse gnu"
                                                 << "1"
                                                 << "açılan paket 1.0 MB sınırını aşıyor.";
    QTest::newRow("empty file") << "empty"
                                << ""
                                << "VersiyonUpgrade.rar: paket boş.";
    QTest::newRow("archive without files") << "no files"
                                           << ""
                                           << "VersiyonUpgrade.rar: pakette dosya yok.";
}

void TstFtp::updatePackageContents()
{
    QFETCH(QString, kind);
    QFETCH(QString, capMB);
    QFETCH(QString, refusal);
    const QString archive = remote("Surum/VersiyonUpgrade.rar");
    QDir().mkpath(remote("Surum"));
    // The script builds one archive per kind: an empty file, a tar holding only a folder, a zip
    // that inflates to 32 MiB of zeros, or a tar made by the tar program with --sparse in GNU or
    // POSIX format. The final assert checks that the file entries really are sparse.
    const char* script = R"(
import os,subprocess,sys,tarfile,tempfile,zipfile
kind,path=sys.argv[1],sys.argv[2]
if kind=='empty':
    open(path,'wb').close()
elif kind=='no files':
    with tarfile.open(path,'w:gz') as t:
        i=tarfile.TarInfo('Yeni'); i.type=tarfile.DIRTYPE; t.addfile(i)
elif kind=='zip bomb':
    with zipfile.ZipFile(path,'w',zipfile.ZIP_DEFLATED) as z:
        with z.open('Yeni/bomba.bin','w') as f:
            for _ in range(32): f.write(bytes(1<<20))
else:
    d=tempfile.mkdtemp(); os.makedirs(d+'/Yeni')
    with open(d+'/Yeni/seyrek.bin','wb') as f: f.write('başla'.encode()); f.truncate(1<<20)
    with open(d+'/Yeni/bos.bin','wb') as f: f.truncate(1<<20)
    fmt='gnu' if kind=='sparse gnu' else 'posix'
    subprocess.check_call(['tar','--sparse','--format='+fmt,'-czf',path,'-C',d,'Yeni'])
    assert all(m.issparse() for m in tarfile.open(path) if m.isfile()), 'the entries are not sparse'
)";
    QProcess p;
    // kind and the archive path are passed to the script as sys.argv[1] and sys.argv[2].
    p.start("/usr/bin/python3", {"-c", QString::fromUtf8(script), kind, archive});
    QVERIFY(p.waitForFinished(60000));
    QVERIFY2(p.exitCode() == 0, p.readAllStandardError().constData());
    // The limit is written only for rows that set one, so the other rows run with whatever the
    // code uses when the setting is absent.
    if (!capMB.isEmpty())
        WriteSetting("ftp params", "update unpack limit MB", capMB);

    TFStdFtp form;
    QCOMPARE(publishAndUpdate(form, archive, true), refusal.isEmpty());
    QCOMPARE(filesBelow(local("Temp")), QStringList());
    if (!refusal.isEmpty()) {
        const QString failed = form.mmGelmedi->toPlainText().trimmed();
        QVERIFY2(failed.startsWith("VersiyonUpgrade.rar açılamadı..Nedeni: ") &&
                     failed.endsWith(refusal),
                 qPrintable(failed));
        // A refused package leaves no partly unpacked files in "Yeni".
        QCOMPARE(filesBelow(local("Yeni")), QStringList());
        return;
    }
    // bos.bin was only truncated to 1 MiB, so it must unpack as 1 << 20 zero bytes.
    QByteArray expected(1 << 20, '\0');
    QCOMPARE(readFile(local("Yeni/bos.bin")), expected);
    // seyrek.bin holds the UTF-8 bytes of "başla" followed by zeros up to 1 MiB, so its hole must
    // unpack filled with zeros.
    expected.replace(0, QByteArray("başla").size(), "başla");
    QCOMPARE(readFile(local("Yeni/seyrek.bin")), expected);
}

// A folder of many entries reaches the window in bounded chunks as it
// arrives; the window shows the first ones and counts the rest.
void TstFtp::largeListingIsStreamedAndCapped()
{
    // Three times the display cap makes sure the listing exceeds what the window shows.
    const int total = 3 * TFStdFtp::kMaxShownEntries;
    QDir().mkpath(remote("Cok"));
    for (int i = 0; i < total; ++i)
        writeFile(remote(QStringLiteral("Cok/k%1.txt").arg(i, 5, 10, QLatin1Char('0'))), {});

    FtpSession session;
    // The endpoint comes from the settings that init wrote through configure.
    session.setEndpoint(FtpSettings());
    QList<qsizetype> chunks;
    QSet<QString> names;
    QString error;
    QVERIFY2(session.list(
                 "Cok",
                 [&](const QList<FtpEntry>& chunk) {
                     // Each call delivers one chunk, and its size is recorded so the chunking can
                     // be checked below.
                     chunks << chunk.size();
                     for (const FtpEntry& e : chunk)
                         names.insert(e.name);
                 },
                 &error),
             qPrintable(error));
    // Every distinct name arrives once, with none lost across chunks.
    QCOMPARE(names.size(), total);
    // There are at least total / kListChunk chunks and none is larger than kListChunk, so the
    // listing was delivered in pieces rather than all at once.
    QVERIFY(chunks.size() >= total / FtpSession::kListChunk);
    QVERIFY(*std::max_element(chunks.begin(), chunks.end()) <= FtpSession::kListChunk);

    TFStdFtp form;
    QVERIFY(form.ConnectFtp());
    QVERIFY(form.ShowListing("Cok"));
    const QStringList shown = lines(form.mmGeldi);
    // The window shows kMaxShownEntries names plus one summary line that counts the rest, for
    // example 2 × kMaxShownEntries not shown out of 3 × kMaxShownEntries.
    QCOMPARE(shown.size(), TFStdFtp::kMaxShownEntries + 1);
    QCOMPARE(shown.last(), QStringLiteral("... %1 kayıt daha gösterilmedi (toplam %2).")
                               .arg(total - TFStdFtp::kMaxShownEntries)
                               .arg(total));
    // The status line reports the full count, not the shown count.
    QCOMPARE(form.pnlStatus->text(), QStringLiteral("%1 kayıt alındı.").arg(total));
}

// The moc output is included because TstFtp declares Q_OBJECT inside this source file.
QTEST_MAIN(TstFtp)
#include "tst_ftp.moc"
