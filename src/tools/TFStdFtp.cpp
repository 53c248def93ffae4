/*
 * Runs FTP transfers for the program: uploads and downloads of listed files, a recursive folder
 * download, and fetching and unpacking a checksummed update package. Settings come from the "ftp
 * params" section. Each run asks for a password and a confirmation (the update button asks
 * neither), connects through ConnectFtp and then marks the form busy. While busy, the action
 * buttons are disabled and Vazgeç, Esc and closing the window cancel the run. Scope guards clear
 * the busy state on every return. Successes are logged to mmGeldi and failures to mmGelmedi.
 * Downloads go to a temp file that replaces the target only after it has fully arrived.
 */
#include "TFStdFtp.h"

#include "FormHelp.h"
#include "FormOpeners.h"
#include "KjxError.h"
#include "Messages.h"
#include "Passwords.h"
#include "ProgramFolder.h"
#include "ProtectedSetting.h"
#include "SettingsStore.h"
#include "TFHelp.h"
#include "TFSendSMS.h"
#include "Translation.h"
#include "UpdatePackage.h"

#include <QCloseEvent>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryFile>
#include <QVBoxLayout>

namespace {

// Section of every setting read or written below.
const QString kSection = QStringLiteral("ftp params");
// Base name of the update package; local .exe and .rar copies with this name are backed up before
// a new package is fetched.
const QString kUpdateName = QStringLiteral("VersiyonUpgrade");
// Fixed names of the test buttons.
const QString kTestFolder = QStringLiteral("Test/");
const QString kTestFile = QStringLiteral("ftptest.txt");

// Plain concatenation with no normalisation, so callers vet the relative part first.
QString localPath(const QString& relative)
{
    return ProgramFolder::path() + relative;
}

} // namespace

// An empty prefix reads the keys of the report site, and "update " reads keys such as "update
// host" and "update username". TLS is on only when the stored value is exactly "1", and a missing
// key counts as "0".
FtpEndpoint FtpSettings(const QString& keyPrefix)
{
    FtpEndpoint e;
    e.host = ReadSetting(kSection, keyPrefix + QStringLiteral("host"), QString());
    e.user = ReadSetting(kSection, keyPrefix + QStringLiteral("username"), QString());
    e.password = ReadProtectedSetting(kSection, keyPrefix + QStringLiteral("password"));
    e.explicitTls = ReadSetting(kSection, keyPrefix + QStringLiteral("explicit tls"),
                                QStringLiteral("0")) == QLatin1String("1");
    e.caFile = ReadSetting(kSection, keyPrefix + QStringLiteral("tls ca file"), QString());
    return e;
}

bool StoreFtpPassword(const QString& plain, const QString& keyPrefix, QString* error)
{
    // Stored under the same prefixed key that FtpSettings reads back.
    return WriteProtectedSetting(kSection, keyPrefix + QStringLiteral("password"), plain, error);
}

QString UpdateFolderSetting()
{
    return ReadSetting(kSection, QStringLiteral("update folder"), QString());
}

// The value is in megabytes and converted to bytes. A value that is not a number, or is zero or
// negative, falls back to the default. For example, " 50 " is trimmed and gives 50 * 1024 * 1024 =
// 52428800.
qint64 UnpackLimitSetting()
{
    const QString text = ReadSetting(kSection, QStringLiteral("update unpack limit MB"),
                                     QString::number(kDefaultUnpackLimitMB));
    bool ok = false;
    const qint64 mb = text.trimmed().toLongLong(&ok);
    return (ok && mb > 0 ? mb : kDefaultUnpackLimitMB) * 1024 * 1024;
}

TFStdFtp::TFStdFtp(QWidget* parent) : TFormML(parent)
{
    setObjectName(QStringLiteral("FStdFtp"));
    setWindowTitle(QStringLiteral("ftp bağlantısı"));
    resize(640, 420);
    ftp = new FtpSession(this);
    ftp->setObjectName(QStringLiteral("ftp"));

    pnlStatus = new QLabel(this);
    pnlStatus->setObjectName(QStringLiteral("pnlStatus"));
    pnlStatus->setFrameShape(QFrame::Panel);
    pnlStatus->setFrameShadow(QFrame::Sunken);
    mmGeldi = new QPlainTextEdit(this);
    mmGeldi->setObjectName(QStringLiteral("mmGeldi"));
    mmGeldi->setReadOnly(true);
    mmGelmedi = new QPlainTextEdit(this);
    mmGelmedi->setObjectName(QStringLiteral("mmGelmedi"));
    mmGelmedi->setReadOnly(true);
    pbTransfer = new QProgressBar(this);
    pbTransfer->setObjectName(QStringLiteral("pbTransfer"));
    // The range 0..0 shows a busy indicator. The bar is hidden until setBusy shows it.
    pbTransfer->setRange(0, 0);
    pbTransfer->setVisible(false);

    auto button = [this](const char* name, const QString& text) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(false);
        return b;
    };
    btnVazgec = button("btnVazgec", QStringLiteral("&Vazgeç"));
    // Enabled only while a run is busy, by setBusy.
    btnVazgec->setEnabled(false);
    btnFtpdenSetupindir = button("btnFtpdenSetupindir", QStringLiteral("Versiyon Güncelle"));
    btnTestGonder = button("btnTestGonder", QStringLiteral("Gönder"));
    btnTestAl = button("btnTestAl", QStringLiteral("Al"));
    btnTestDizin = button("btnTestDizin", QStringLiteral("Retrieve Dir"));

    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {btnTestGonder, btnTestAl, btnTestDizin, btnFtpdenSetupindir})
        buttons->addWidget(b);
    buttons->addStretch();
    buttons->addWidget(btnVazgec);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(pnlStatus);
    layout->addWidget(pbTransfer);
    layout->addWidget(mmGeldi, 1);
    layout->addWidget(mmGelmedi, 1);
    layout->addLayout(buttons);

    // When the total is known, progress is shown in thousandths, so 250 of 1000 bytes sets 250.
    // The product is computed in qint64 before the cast. When the total is unknown, the bar goes
    // back to the busy indicator.
    connect(ftp, &FtpSession::progress, this, [this](qint64 done, qint64 total) {
        if (total > 0) {
            pbTransfer->setRange(0, 1000);
            pbTransfer->setValue(int(done * 1000 / total));
        } else {
            pbTransfer->setRange(0, 0);
        }
    });
    connect(btnVazgec, &QPushButton::clicked, this, [this] { cancelRun(); });
    connect(btnFtpdenSetupindir, &QPushButton::clicked, this,
            [this] { guarded([this] { DownloadUpdatePackage(); }); });
    connect(btnTestGonder, &QPushButton::clicked, this, [this] {
        guarded([this] {
            if (ConnectFtp())
                UploadOne(kTestFolder, kTestFile);
        });
    });
    connect(btnTestAl, &QPushButton::clicked, this, [this] {
        guarded([this] {
            if (ConnectFtp())
                DownloadOne(kTestFolder, kTestFile);
        });
    });
    connect(btnTestDizin, &QPushButton::clicked, this, [this] {
        guarded([this] {
            if (ConnectFtp())
                ShowListing(QString());
        });
    });
}

// Used as the suffix of backup names, in day_month_year__hour_minute_second form, to the second.
QString TFStdFtp::TimeStamp()
{
    return QDateTime::currentDateTime().toString(QStringLiteral("dd_MM_yyyy__hh_mm_ss"));
}

void TFStdFtp::setStatus(const QString& text)
{
    pnlStatus->setText(text);
    // repaint paints the label at once instead of scheduling it, so the text appears even if the
    // event loop does not run before the next step.
    pnlStatus->repaint();
}

void TFStdFtp::logOk(const QString& line)
{
    mmGeldi->appendPlainText(line);
}

void TFStdFtp::logFailed(const QString& line)
{
    mmGelmedi->appendPlainText(line);
}

void TFStdFtp::setBusy(bool busy)
{
    // m_busy decides whether closing or rejecting cancels the run instead. Vazgeç is enabled
    // exactly when the four action buttons are not.
    m_busy = busy;
    btnVazgec->setEnabled(busy);
    pbTransfer->setVisible(busy);
    for (QPushButton* b : {btnTestGonder, btnTestAl, btnTestDizin, btnFtpdenSetupindir})
        b->setEnabled(!busy);
}

// Logged for the record and also shown, since a refused connection ends the run.
void TFStdFtp::refuseConnection(const QString& reason)
{
    logFailed(reason);
    ShowInfoMessage(reason);
}

void TFStdFtp::cancelRun()
{
    // The flag is checked between entries by runFiles and DownloadTree, and the session is asked
    // to stop the transfer in progress.
    m_cancelled = true;
    ftp->cancel();
}

void TFStdFtp::closeEvent(QCloseEvent* event)
{
    if (m_busy) {
        // The running transfer is cancelled; the window stays until it has ended.
        cancelRun();
        // The close is ignored, so the window stays open until the busy run ends.
        event->ignore();
        return;
    }
    TFormML::closeEvent(event);
}

void TFStdFtp::reject()
{
    if (m_busy) {
        cancelRun();
        return;
    }
    TFormML::reject();
}

// Each non-empty argument overrides the matching setting, and an empty one keeps it. Busy lasts
// only for the connect, and the guard clears it on every return. With no network and a non-local
// host, the reply names the missing internet connection rather than the host. A failed login is
// logged but not shown in a box, and the result is the login's result.
bool TFStdFtp::ConnectFtp(const QString& host, const QString& user, const QString& password)
{
    const FtpEndpoint settings = FtpSettings();
    FtpEndpoint e = settings;
    if (!host.isEmpty())
        e.host = host;
    if (!user.isEmpty())
        e.user = user;
    if (!password.isEmpty())
        e.password = password;
    ftp->setEndpoint(e);

    setBusy(true);
    auto idle = qScopeGuard([this] { setBusy(false); });
    QString error;
    if (e.host.trimmed().isEmpty()) {
        refuseConnection(QStringLiteral("FTP sunucusu tanımlı değil (ayar: ftp params / host)."));
        return false;
    }
    if (!ftp->hostAnswers(&error)) {
        refuseConnection(
            FtpSession::hostIsLocal(e.host) || FtpSession::machineHasNetwork()
                ? QStringLiteral("FTP sunucusu cevap vermiyor: %1 (%2)").arg(e.host, error)
                : QStringLiteral("Internet bağlantısı yok."));
        return false;
    }
    setStatus(QStringLiteral("Ftp Server a bağlanılıyor. Srv=") + host);
    const bool ok = ftp->login(&error);
    if (!ok)
        logFailed(TranslateText(QStringLiteral("FTP ye bağlanılamadı....Nedeni: ")) + error);
    setStatus(e.host +
              (ok ? QStringLiteral(" FTP Server\"ına Bağlanıldı. Srv=")
                  : QStringLiteral(" FTP Server\"ına Bağlanılamadı.Srv=")) +
              host);
    return ok;
}

// Splits a list separated by ';'. Parts are trimmed, empty ones are skipped, and at most
// kMaxEntries are kept; the rest are dropped without notice. Refused entries stay in the result so
// the caller can log them. For example, "Raporlar\a.rpt" gives the name "a.rpt" in the folder
// "Raporlar/", while "b.txt" takes defaultFolder.
QList<TFStdFtp::Entry> TFStdFtp::splitList(const QString& fileList,
                                           const QString& defaultFolder) const
{
    QList<Entry> entries;
    for (const QString& raw : fileList.split(QLatin1Char(';'))) {
        const QString given = raw.trimmed();
        if (given.isEmpty())
            continue;
        if (entries.size() == kMaxEntries)
            break;
        Entry entry;
        entry.shown = given;
        QString path = given;
        // Backslashes become slashes first, so both separators split the name from the folder.
        path.replace(QLatin1Char('\\'), QLatin1Char('/'));
        const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
        entry.name = path.mid(slash + 1);
        // The folder keeps its trailing slash. A part with no slash takes defaultFolder.
        QString folder = slash >= 0 ? path.left(slash + 1) : defaultFolder;
        folder.replace(QLatin1Char('\\'), QLatin1Char('/'));
        QString safe;
        // A slash at position 0 gives the folder "/", which the folder test lets through, so the
        // last test refuses absolute paths such as "/x.txt". An empty folder or "/" otherwise
        // means the program folder itself.
        if (given.size() > kMaxEntryLength)
            entry.refusal = QStringLiteral("Dosya adı %1 karakterden uzun.").arg(kMaxEntryLength);
        else if (!SafeRelativePath(entry.name, &safe) || entry.name.contains(QLatin1Char('/')) ||
                 entry.name == QLatin1String(".") ||
                 (!folder.isEmpty() && folder != QLatin1String("/") &&
                  !SafeRelativePath(folder, &safe)) ||
                 (slash == 0))
            entry.refusal = QStringLiteral("Program klasörünün dışına çıkan yol kabul edilmez.");
        else
            entry.folder = (folder.isEmpty() || folder == QLatin1String("/"))
                               ? QString()
                               : (safe.endsWith(QLatin1Char('/')) ? safe : safe + '/');
        entries << entry;
    }
    return entries;
}

bool TFStdFtp::fetchReplacing(const QString& remotePath, const QString& target, bool backup,
                              QString* error)
{
    const QFileInfo info(target);
    // The temp file sits beside the target, so the final rename stays within one folder.
    const QString temp = info.path() + QStringLiteral("/temp_") + info.fileName();
    // A link standing in a folder of the program does not carry the file
    // elsewhere.
    if (!QDir().mkpath(info.path()) ||
        ProgramFolder::containedPath(ProgramFolder::path(), target).isEmpty()) {
        *error = QStringLiteral("Program klasörünün dışına çıkan yol kabul edilmez.");
        return false;
    }
    // A temp file left by an earlier run is cleared before the download.
    QFile::remove(temp);
    if (!ftp->download(remotePath, temp, error)) {
        // On a failed download the partial temp file goes away and the target is untouched.
        QFile::remove(temp);
        return false;
    }
    if (QFileInfo::exists(target)) {
        // An existing target is either kept under a time-stamped name or deleted. If that fails,
        // the temp file is removed and the old target stays.
        if (backup) {
            if (!QFile::rename(target, target + QLatin1Char('_') + TimeStamp())) {
                *error = QStringLiteral("%1 yedeklenemedi.").arg(target);
                QFile::remove(temp);
                return false;
            }
        } else if (!QFile::remove(target)) {
            *error = QStringLiteral("%1 değiştirilemiyor.").arg(target);
            QFile::remove(temp);
            return false;
        }
    }
    if (!QFile::rename(temp, target)) {
        *error = QStringLiteral("%1 yerine konamıyor.").arg(target);
        return false;
    }
    return true;
}

// Downloads always keep the previous local copy as a backup. A file missing on the server gets its
// own reason in the log.
bool TFStdFtp::DownloadOne(const QString& folder, const QString& name)
{
    const QString target = localPath(folder + name);
    setStatus(name + QStringLiteral(" ftp sitesinden indiriliyor."));
    QString error;
    if (fetchReplacing(folder + name, target, true, &error)) {
        logOk(target + QStringLiteral(" dosyasi indirildi."));
        return true;
    }
    if (ftp->lastMissingFile())
        logFailed(target + QStringLiteral(" alınamadı..Nedeni: FTP sitesinde bu dosya yok "));
    else
        logFailed(target + QStringLiteral(" alınamadı..Nedeni: ") + error);
    return false;
}

bool TFStdFtp::UploadOne(const QString& folder, const QString& name)
{
    const QString source = localPath(folder + name);
    setStatus(source + QStringLiteral(" internete gönderiliyor."));
    // The folder is made when missing and an older remote copy is kept
    // under a time-stamped name; both may fail without stopping the upload.
    QStringList prepare;
    QString made;
    // For the folder "a/b/" the list is "*MKD a", then "*MKD a/b", creating each level in turn. An
    // empty folder adds no MKD.
    for (const QString& part : folder.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        made += part;
        prepare << QStringLiteral("*MKD ") + made;
        made += QLatin1Char('/');
    }
    prepare << QStringLiteral("*RNFR ") + folder + name
            << QStringLiteral("*RNTO ") + folder + name + QLatin1Char('_') + TimeStamp();
    QString error;
    // The result of the preparation is not checked; the upload runs either way.
    ftp->commands(prepare, &error);
    if (ftp->upload(source, folder + name, &error)) {
        logOk(source + QStringLiteral(" dosyasi yüklendi."));
        return true;
    }
    logFailed(source + QStringLiteral(" gönderilemedi.Nedeni: ") + error);
    return false;
}

// Entries arrive in chunks. Every entry is counted, but only the first kMaxShownEntries are
// logged. With total = kMaxShownEntries + 5, the final line reports 5 more out of the total. The
// status label is updated after each chunk.
bool TFStdFtp::ShowListing(const QString& remoteFolder)
{
    m_cancelled = false;
    setBusy(true);
    auto idle = qScopeGuard([this] { setBusy(false); });
    qint64 total = 0;
    QString error;
    const bool ok = ftp->list(
        remoteFolder,
        [this, &total](const QList<FtpEntry>& chunk) {
            for (const FtpEntry& e : chunk) {
                if (total++ < kMaxShownEntries)
                    logOk(e.isDir ? e.name + QLatin1Char('/') : e.name);
            }
            pnlStatus->setText(QStringLiteral("%1 kayıt alındı.").arg(total));
        },
        &error);
    if (total > kMaxShownEntries)
        logOk(QStringLiteral("... %1 kayıt daha gösterilmedi (toplam %2).")
                  .arg(total - kMaxShownEntries)
                  .arg(total));
    if (!ok)
        logFailed(error);
    return ok;
}

bool TFStdFtp::DownloadTree(const QString& remoteFolder, const QString& localFolder)
{
    QString error;
    QList<FtpEntry> entries;
    // The remote folder must be both enterable and listable before anything is written locally.
    if (!ftp->changeDir(remoteFolder, &error) || !ftp->list(remoteFolder, &entries, &error)) {
        logFailed(remoteFolder + QStringLiteral(" alınamadı...Nedeni: ") + error);
        return false;
    }
    setStatus(remoteFolder + QStringLiteral(" dizini indiriliyor."));
    QDir().mkpath(localPath(localFolder));
    bool ok = true;
    // A cancel ends the walk at once with false. Any other failure makes the result false but the
    // remaining entries still run.
    for (const FtpEntry& e : entries) {
        if (m_cancelled)
            return false;
        QString safe;
        // A name from the server never leads out of the folder.
        if (!SafeRelativePath(e.name, &safe) || safe.contains(QLatin1Char('/'))) {
            logFailed(e.name + QStringLiteral(" indirilemedi"));
            ok = false;
            continue;
        }
        const QString remote = remoteFolder + QLatin1Char('/') + e.name;
        const QString local = localFolder + QLatin1Char('/') + e.name;
        if (e.isDir) {
            // The recursion is called before ok is read, so a failure earlier in this loop does
            // not skip a subfolder.
            ok = DownloadTree(remote, local) && ok;
            continue;
        }
        const QString target = localPath(local);
        // No backup here: a folder download replaces existing files.
        if (fetchReplacing(remote, target, false, &error)) {
            logOk(target + QStringLiteral(" dosyasi indirildi."));
        } else {
            logFailed(e.name + QStringLiteral(" indirilemedi"));
            logFailed(target + QStringLiteral(" alınamadı...Nedeni: ") + error);
            ok = false;
        }
    }
    return ok;
}

bool TFStdFtp::runFiles(bool upload, const QString& fileList, const QString& defaultFolder)
{
    // A missing password throws rather than returning false, so the caller receives the exception.
    if (!AskOperationPassword(upload ? QStringLiteral("İnternete Yükleme Şifreniz")
                                     : QStringLiteral("İnternetten Güncelleme Şifreniz")))
        throw KjxError(
            TranslateText(QStringLiteral("Tasarım Degistirme Yetkiniz Sistemde Bulunamadı.")));
    const QList<Entry> entries = splitList(fileList, defaultFolder);
    QStringList shown;
    for (const Entry& e : entries)
        shown << e.shown;
    const QString question =
        upload ? QStringLiteral("ftp sitesine dosyalar yüklecek. Emin misiniz?")
               : QStringLiteral("ftp sitesinden dosyalar indirilecek. Emin misiniz?");
    // The question lists every entry, including refused ones. Declining returns true, so a refusal
    // by the user is not reported as a failure.
    if (!AskConfirm(question + QLatin1Char('\n') + shown.join(QLatin1Char(';'))))
        return true;
    m_cancelled = false;
    // Shown so the logs are visible during the run.
    show();
    if (!ConnectFtp()) {
        ShowInfoMessage(QStringLiteral("ftp sitesine bağlanılamadı."));
        return false;
    }
    // Set again because ConnectFtp's guard cleared busy when it returned.
    setBusy(true);
    {
        auto idle = qScopeGuard([this] { setBusy(false); });
        for (const Entry& e : entries) {
            if (m_cancelled)
                break;
            // A refused entry is logged with its reason and never sent to the server.
            if (!e.refusal.isEmpty()) {
                logFailed(e.shown +
                          (upload ? QStringLiteral(" gönderilemedi.Nedeni: ")
                                  : QStringLiteral(" alınamadı..Nedeni: ")) +
                          e.refusal);
                continue;
            }
            if (upload)
                UploadOne(e.folder, e.name);
            else
                DownloadOne(e.folder, e.name);
        }
    }
    // The closing message and the true result do not depend on individual files; their outcome is
    // in the two logs.
    ShowInfoMessage(upload ? QStringLiteral("Dosyalar başarı ile yüklendi.")
                           : QStringLiteral("Dosyalar başarı ile güncellendi."));
    setStatus(QStringLiteral("İşlem Tamamlandı."));
    return true;
}

bool TFStdFtp::RunDownloadFiles(const QString& fileList, const QString& defaultFolder)
{
    return runFiles(false, fileList, defaultFolder);
}

bool TFStdFtp::RunUploadFiles(const QString& fileList, const QString& defaultFolder)
{
    return runFiles(true, fileList, defaultFolder);
}

bool TFStdFtp::RunDownloadFolder(const QString& remoteFolder, const QString& localFolder)
{
    if (!AskOperationPassword(QStringLiteral("İnternetten Güncelleme Şifreniz")))
        throw KjxError(
            TranslateText(QStringLiteral("Dizin Indirme Yetkiniz Sistemde Bulunamadı.")));
    if (!AskConfirm(QStringLiteral("ftp sitesinden ") + remoteFolder +
                    QStringLiteral(" dizini indirilecek. Emin misiniz?")))
        return true;
    m_cancelled = false;
    QString remote, local;
    // Both paths are vetted after the confirmation, and the vetted forms are the ones used below.
    if (!SafeRelativePath(remoteFolder, &remote) || !SafeRelativePath(localFolder, &local)) {
        logFailed(remoteFolder + QStringLiteral(" alınamadı...Nedeni: ") +
                  QStringLiteral("Program klasörünün dışına çıkan yol kabul edilmez."));
        return false;
    }
    show();
    if (!ConnectFtp()) {
        ShowInfoMessage(QStringLiteral("ftp sitesine bağlanılamadı."));
        return false;
    }
    setBusy(true);
    {
        auto idle = qScopeGuard([this] { setBusy(false); });
        // Trailing slashes are trimmed because DownloadTree joins with '/', so "Raporlar/" becomes
        // "Raporlar" and its children become "Raporlar/x".
        while (remote.endsWith(QLatin1Char('/')))
            remote.chop(1);
        while (local.endsWith(QLatin1Char('/')))
            local.chop(1);
        // The tree result is not used; failures show only in the log.
        DownloadTree(remote, local);
    }
    ShowInfoMessage(QStringLiteral("Dosyalar başarı ile ftp sitesinden indirildi."));
    setStatus(QStringLiteral("İşlem Tamamlandı."));
    return true;
}

bool TFStdFtp::DownloadUpdatePackage()
{
    m_cancelled = false;
    // The update server has its own prefixed settings. Since ConnectFtp overrides only with
    // non-empty arguments, an empty update user or password falls back to the report site's value.
    const FtpEndpoint server = FtpSettings(QStringLiteral("update "));
    // An empty host would fall back to the report site, which does not
    // publish the package.
    if (server.host.trimmed().isEmpty()) {
        refuseConnection(
            QStringLiteral("FTP sunucusu tanımlı değil (ayar: ftp params / update host)."));
        return false;
    }
    if (!ConnectFtp(server.host, server.user, server.password))
        return false;
    setBusy(true);
    auto idle = qScopeGuard([this] { setBusy(false); });
    QString folder = UpdateFolderSetting();
    folder.replace(QLatin1Char('\\'), QLatin1Char('/'));
    QString error;
    if (!ftp->changeDir(folder, &error)) {
        logFailed(QStringLiteral("FTP de dizin bulunamadı.....Nedeni: ") + error);
        return false;
    }
    // One stamp serves both backups, so the old .exe and .rar get the same suffix. A failed backup
    // stops the run before any download.
    const QString stamp = TimeStamp();
    for (const char* ext : {".exe", ".rar"}) {
        const QString existing = localPath(kUpdateName + QLatin1String(ext));
        if (QFileInfo::exists(existing) &&
            !QFile::rename(existing, existing + QLatin1Char('_') + stamp)) {
            logFailed(QStringLiteral("%1 yedeklenemedi.").arg(existing));
            return false;
        }
    }
    const QString archiveName = kUpdateName + QStringLiteral(".rar");
    const QString archive = localPath(archiveName);
    // With no folder setting, the package is fetched from the current directory under its bare
    // name.
    const QString remote = folder.isEmpty() ? archiveName : folder + QLatin1Char('/') + archiveName;
    setStatus(archiveName + QStringLiteral(" ftp sitesinden indiriliyor."));
    if (!ftp->download(remote, archive, &error)) {
        // A partial archive is removed so it cannot be taken for a complete one later.
        QFile::remove(archive);
        logFailed(archiveName + QStringLiteral(" alınamadı"));
        return false;
    }
    // The archive is unpacked only when it matches the checksum published
    // beside it, and only below the program folder.
    QTemporaryFile sum(ProgramFolder::folder(QStringLiteral("Temp")) +
                       QStringLiteral("sha256-XXXXXX"));
    if (!sum.open() || !ftp->download(remote + QStringLiteral(".sha256"), sum.fileName(), &error)) {
        logFailed(archiveName + QStringLiteral(".sha256 alınamadı"));
        return false;
    }
    // The download wrote through the file name, so the open handle is moved back to the start
    // before reading the checksum.
    sum.seek(0);
    // The checks short-circuit, so the archive is unpacked only after its checksum matches, into
    // the program folder, with the byte limit from the settings.
    if (!ChecksumMatches(archive, sum.readAll(), &error) ||
        !UnpackInto(archive, ProgramFolder::path(), UnpackLimitSetting(), &error)) {
        logFailed(archiveName + QStringLiteral(" açılamadı..Nedeni: ") + error);
        return false;
    }
    logOk(archive + QStringLiteral(" dosyasi indirildi."));
    setStatus(QStringLiteral("İşlem Tamamlandı."));
    return true;
}

bool DownloadFiles(const QString& fileList, const QString& defaultFolder)
{
    // Each call uses a new form on the stack, visible only while the run lasts. An exception from
    // the password check passes on to the caller.
    TFStdFtp form;
    return form.RunDownloadFiles(fileList, defaultFolder);
}

bool UploadFiles(const QString& fileList, const QString& defaultFolder)
{
    TFStdFtp form;
    return form.RunUploadFiles(fileList, defaultFolder);
}

bool DownloadFolder(const QString& remoteFolder, const QString& localFolder)
{
    TFStdFtp form;
    return form.RunDownloadFolder(remoteFolder, localFolder);
}

void RegisterToolsForms()
{
    // Also registers the SMS and message forms and sets the help handler that opens help for a
    // form by its name.
    RegisterFormClass(QStringLiteral("TFStdFtp"), [] { return new TFStdFtp; });
    RegisterMessageAndSmsForms();
    FormHelp::install([](const QString& formName) { TFHelp::showFor(formName); });
}
