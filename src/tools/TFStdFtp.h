#pragma once

#include "FtpSession.h"
#include "TFormML.h"

#include <QString>

class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

// The connection settings of the report FTP site: section "ftp params",
// keys "host", "username", "password". `keyPrefix` "update " gives the
// second server of the version update package ("update host", ...). The
// password is stored protected with the program folder's key (as the
// database password is) and never shown or logged; a clear-text value
// found there is protected on its first read. "explicit tls" = "1"
// asks for FTPS with explicit TLS; "tls ca file" names the certificates
// trusted for it when they are not the system's.
FtpEndpoint FtpSettings(const QString& keyPrefix = QString());
// Stores an FTP password protected under "ftp params" / keyPrefix +
// "password". False (with `error`) when the key file cannot be written.
bool StoreFtpPassword(const QString& plain, const QString& keyPrefix = QString(),
                      QString* error = nullptr);
// The remote folder of the update package ("ftp params" / "update folder").
QString UpdateFolderSetting();
// How much an update package may unpack to, in bytes ("ftp params" /
// "update unpack limit MB"; not a positive number: the default).
constexpr qint64 kDefaultUnpackLimitMB = 512;
qint64 UnpackLimitSetting();

// The progress window of every FTP transfer ("ftp bağlantısı"): a status
// line, a log of what arrived or was sent (mmGeldi) and of what failed
// (mmGelmedi), a progress bar and a button that cancels the transfers.
class TFStdFtp : public TFormML
{
    Q_OBJECT

public:
    // Files lists hold at most this many entries; further ones are left out.
    static constexpr int kMaxEntries = 20;
    static constexpr int kMaxEntryLength = 100;

    explicit TFStdFtp(QWidget* parent = nullptr);

    QLabel* pnlStatus;
    QPlainTextEdit* mmGeldi;
    QPlainTextEdit* mmGelmedi;
    QProgressBar* pbTransfer;
    QPushButton* btnVazgec;
    QPushButton* btnFtpdenSetupindir;
    QPushButton* btnTestGonder;
    QPushButton* btnTestAl;
    QPushButton* btnTestDizin;
    FtpSession* ftp;

    // Connects with the given values; each empty one comes from the settings.
    bool ConnectFtp(const QString& host = QString(), const QString& user = QString(),
                    const QString& password = QString());

    // The whole operations (password, question, connection, transfers,
    // final message) on this window; the free functions below run them on a
    // window of their own.
    bool RunDownloadFiles(const QString& fileList, const QString& defaultFolder);
    bool RunUploadFiles(const QString& fileList, const QString& defaultFolder);
    bool RunDownloadFolder(const QString& remoteFolder, const QString& localFolder);
    // The version update package from the second server; true when it was
    // verified and unpacked into the program folder.
    bool DownloadUpdatePackage();

    // One file below the program folder and the remote root; `folder` ends
    // with "/" or is empty.
    bool DownloadOne(const QString& folder, const QString& name);
    bool UploadOne(const QString& folder, const QString& name);
    bool DownloadTree(const QString& remoteFolder, const QString& localFolder);
    // Lists a remote folder into the success log as it arrives: the first
    // kMaxShownEntries names, then one line with the count of the rest.
    static constexpr int kMaxShownEntries = 1000;
    bool ShowListing(const QString& remoteFolder);

    // The operator pressed "Vazgeç" (or closed the window) during a run.
    bool cancelled() const { return m_cancelled; }

    // "dd_mm_yyyy__hh_mm_ss" of now.
    static QString TimeStamp();

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    struct Entry
    {
        QString folder; // "RPR/" or empty
        QString name;
        QString refusal;
        QString shown; // the entry as given
    };
    QList<Entry> splitList(const QString& fileList, const QString& defaultFolder) const;
    bool runFiles(bool upload, const QString& fileList, const QString& defaultFolder);
    void setStatus(const QString& text);
    void logOk(const QString& line);
    void logFailed(const QString& line);
    void setBusy(bool busy);
    void cancelRun();
    // Why no connection was tried: in the failure log and in a message.
    void refuseConnection(const QString& reason);
    // Fetches into "temp_<name>" beside `target` and puts it in place only
    // when the whole file arrived; `backup` renames an older target first.
    bool fetchReplacing(const QString& remotePath, const QString& target, bool backup,
                        QString* error);

    bool m_cancelled = false;
    bool m_busy = false;
};

bool DownloadFiles(const QString& fileList, const QString& defaultFolder);
bool UploadFiles(const QString& fileList, const QString& defaultFolder);
bool DownloadFolder(const QString& remoteFolder, const QString& localFolder);

// Makes TFStdFtp known to the form openers by its class name.
void RegisterToolsForms();
