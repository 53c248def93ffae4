/*
 * Tests SecretBox: values it protects carry an ENC2: prefix, differ on each call and come back
 * unchanged, while text without a prefix is handed back as it is. ENC1: values made with an older
 * key file still open. Values with one flipped byte, cut short or opened with another key are
 * refused, and the output argument is left untouched. Two tests start copies of this executable.
 * main routes --key-file-creator and --key-racer to helper functions before any QtTest setup, and
 * each child reports through its exit code and standard output.
 */
#include "SecretBox.h"
#include "WorkerCopies.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <fcntl.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// Number of child processes racing to create the key file; every one of their outputs must open
// with the single key left behind.
constexpr int kRacers = 4;
// Exit code a child returns when chmod cannot be forbidden or the ban does not hold; the parent
// turns it into a skip rather than a failure.
constexpr int kNoSeccomp = 77;

// A key file and a value protected with it by the earlier scheme.
const char kOldKey[] = "00112233445566778899aabbccddeeff0f1e2d3c4b5a69788796a5b4c3d2e1f0";
const char kOldValue[] =
    "ENC1:2NjJmrjUixyBR9OLJUCRriZRIipqk425aF9bcDFc1qqxoDwbK79J5SxVJWmqNkMYE8Il3iSaFfaKZXqrU9J4";

// Makes every chmod of this process fail, so a file keeps the mode it was
// created with: a key file that is only made private after its creation
// stays readable by others.
bool forbidChmod()
{
#if defined(__NR_chmod) && defined(__NR_fchmod) && defined(__NR_fchmodat)
    // On a match, each JEQ jumps to the last instruction, the errno return. From the chmod test at
    // index 1, a jump of 4 lands at 1+1+4 = 6; from index 4, a jump of 1 lands at 4+1+1 = 6. A
    // syscall that matches none falls through to the allow at index 5.
    sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_chmod, 4, 0),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_fchmod, 3, 0),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_fchmodat, 2, 0),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, 452 /* fchmodat2 */, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (EPERM & SECCOMP_RET_DATA)),
    };
    // The length counts instructions, not bytes: seven here.
    sock_fprog program{static_cast<unsigned short>(sizeof filter / sizeof filter[0]), filter};
    // The kernel installs a filter for an unprivileged process only after no_new_privs is set, so
    // that call comes first. If either prctl fails, the function returns false. The filter lasts
    // for the rest of the process, so only the child copy calls this.
    return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
           ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
#else
    // Without these syscall numbers no filter is built, and the caller treats the system as
    // unsupported.
    return false;
#endif
}

// Creates the key file with an open umask and no chmod; prints its mode.
int keyFileCreator(char** argv)
{
    // argv[2] is the parent's temporary folder; main has already checked that argc is at least 3.
    const QString folder = QString::fromLocal8Bit(argv[2]);
    if (!forbidChmod())
        return kNoSeccomp;
    const QByteArray probe = QFile::encodeName(folder + QStringLiteral("/probe"));
    // The probe checks that the ban really holds. If fchmod on a fresh file still succeeds, the
    // test would prove nothing, so the child reports that it cannot run.
    const int fd = ::open(probe.constData(), O_WRONLY | O_CREAT, 0644);
    if (fd < 0 || ::fchmod(fd, 0600) == 0)
        return kNoSeccomp;
    ::close(fd);
    ::umask(0);
    // With the umask cleared and chmod refused, the key file keeps exactly the mode SecretBox
    // creates it with, so any mode wider than 0600 shows in the output.
    QString error;
    if (SecretBox(folder + QStringLiteral("/Database.Key"))
            .protect(QStringLiteral("p"), &error)
            .isEmpty()) {
        fprintf(stderr, "%s\n", qPrintable(error));
        return 2;
    }
    struct stat st;
    if (::stat(QFile::encodeName(folder + QStringLiteral("/Database.Key")).constData(), &st) != 0)
        return 3;
    // Only the permission bits are printed, in octal, for the parent to compare with "600".
    printf("%o\n", unsigned(st.st_mode & 07777));
    return 0;
}

// One of several processes that protect a value at the same moment in a
// folder without a key file.
int keyRacer(char** argv)
{
    // argv[3] is this racer's index and goes into the protected text so the parent can tell
    // outputs apart; argv[4] is the signal folder the parent also gives StartWorkerCopiesTogether.
    const QString folder = QString::fromLocal8Bit(argv[2]);
    WaitForStart(QString::fromLocal8Bit(argv[4]));
    QString error;
    const QString stored = SecretBox(folder + QStringLiteral("/Database.Key"))
                               .protect(QStringLiteral("parola %1").arg(argv[3]), &error);
    if (stored.isEmpty()) {
        fprintf(stderr, "%s\n", qPrintable(error));
        return 2;
    }
    // One line on standard output, which the parent reads back and opens with its own SecretBox.
    printf("%s\n", qPrintable(stored));
    return 0;
}

// Flips the lowest bit of one byte of the base64-decoded payload after the first colon, then
// re-encodes it behind the same prefix. A negative index counts from the end: for a 40-byte
// payload, -1 flips byte 39. For "ENC2:..." the colon is at 4, so the first five characters are
// kept. Without a colon, indexOf gives -1 and the whole text is decoded.
QString flipByte(const QString& stored, int at)
{
    const int colon = int(stored.indexOf(QLatin1Char(':'))) + 1;
    QByteArray raw = QByteArray::fromBase64(stored.mid(colon).toLatin1());
    if (at < 0)
        at += int(raw.size());
    raw[at] = char(raw[at] ^ 0x01);
    return stored.left(colon) + QString::fromLatin1(raw.toBase64());
}

} // namespace

class TstSecretBox : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void newValuesRoundTrip_data();
    void newValuesRoundTrip();
    void clearTextTakenUnchanged();
    void olderValuesStillRead();
    void tamperedValuesRefused_data();
    void tamperedValuesRefused();
    void keyFilePrivateFromCreation();
    void creationRaceGivesOneKey();

private:
    // Replaced before every test; the previous QTemporaryDir is destroyed and removes its folder,
    // so key files never carry over.
    std::unique_ptr<QTemporaryDir> m_dir;
    QString keyFile() const { return m_dir->path() + QStringLiteral("/Database.Key"); }
};

void TstSecretBox::init()
{
    // QtTest calls init() before each test function and before each data row.
    m_dir = std::make_unique<QTemporaryDir>();
}

void TstSecretBox::newValuesRoundTrip_data()
{
    QTest::addColumn<QString>("plain");
    QTest::newRow("turkish and separator") << "Şifre;123";
    QTest::newRow("one letter") << "x";
    QTest::newRow("long") << QString(300, QChar(0x011F));
}

void TstSecretBox::newValuesRoundTrip()
{
    QFETCH(QString, plain);
    SecretBox box(keyFile());
    const QString stored = box.protect(plain);
    QVERIFY(stored.startsWith(QLatin1String("ENC2:")));
    QVERIFY(SecretBox::isProtected(stored));
    // (A short password may turn up in base64 text by chance.)
    if (plain.size() >= 8)
        QVERIFY(!stored.contains(plain));
    // A fresh nonce each time: the same password never gives the same text.
    QVERIFY(box.protect(plain) != stored);
    QString back;
    QVERIFY(box.unprotect(stored, &back));
    QCOMPARE(back, plain);
}

void TstSecretBox::clearTextTakenUnchanged()
{
    QString plain;
    // A value without a protection prefix counts as clear text: unprotect succeeds and returns it
    // unchanged.
    QVERIFY(SecretBox(keyFile()).unprotect(QStringLiteral("eski"), &plain));
    QCOMPARE(plain, QStringLiteral("eski"));
}

void TstSecretBox::olderValuesStillRead()
{
    QFile f(keyFile());
    QVERIFY(f.open(QIODevice::WriteOnly));
    // QIODevice::write with a char pointer writes up to the terminating zero, so the file holds
    // only the key text.
    f.write(kOldKey);
    f.close();
    SecretBox box(keyFile());
    QString plain;
    QVERIFY(box.unprotect(QString::fromLatin1(kOldValue), &plain));
    QCOMPARE(plain, QStringLiteral("Şifre;123 eski"));
    // The same key file serves new values too.
    QVERIFY(box.unprotect(box.protect(QStringLiteral("yeni")), &plain));
    QCOMPARE(plain, QStringLiteral("yeni"));
}

void TstSecretBox::tamperedValuesRefused_data()
{
    QTest::addColumn<bool>("old");
    QTest::addColumn<int>("byte");
    // Each row names where the flipped byte should fall. The offset is into the decoded payload,
    // and -1 is its last byte. Rows marked old tamper with kOldValue, the others with a fresh ENC2
    // value.
    QTest::newRow("nonce") << false << 3;
    QTest::newRow("tag") << false << 30;
    QTest::newRow("ciphertext") << false << -1;
    QTest::newRow("earlier scheme, nonce") << true << 3;
    QTest::newRow("earlier scheme, ciphertext") << true << 20;
    QTest::newRow("earlier scheme, mac") << true << -1;
}

void TstSecretBox::tamperedValuesRefused()
{
    QFETCH(bool, old);
    QFETCH(int, byte);
    QFile f(keyFile());
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(kOldKey);
    f.close();
    SecretBox box(keyFile());
    const QString stored =
        old ? QString::fromLatin1(kOldValue) : box.protect(QStringLiteral("Şifre;123 eski"));
    // Seeded with a marker to prove that a refused value leaves the output argument as it was.
    QString plain = QStringLiteral("unchanged");
    QString error;
    QVERIFY(!box.unprotect(flipByte(stored, byte), &plain, &error));
    QVERIFY(!error.isEmpty());
    QCOMPARE(plain, QStringLiteral("unchanged"));
    // Cut short, or opened with another installation's key: refused too.
    QVERIFY(!box.unprotect(stored.left(12), &plain));
    QTemporaryDir other;
    // A fresh folder has no key file, so this box works with a different key, and the stored value
    // must not open with it.
    QVERIFY(!SecretBox(other.path() + QStringLiteral("/Database.Key")).unprotect(stored, &plain));
    QCOMPARE(plain, QStringLiteral("unchanged"));
}

void TstSecretBox::keyFilePrivateFromCreation()
{
    // Runs this executable as a child so the chmod ban stays out of the test runner.
    auto creator = StartWorkerCopy({QStringLiteral("--key-file-creator"), m_dir->path()});
    QVERIFY(creator->waitForFinished(60000));
    if (creator->exitCode() == kNoSeccomp)
        QSKIP("this system does not let a test forbid chmod");
    QCOMPARE(creator->exitCode(), 0);
    // "600" shows the key file was owner-only from the moment it was created.
    QCOMPARE(creator->readAllStandardOutput().trimmed(), QByteArray("600"));
}

void TstSecretBox::creationRaceGivesOneKey()
{
    QTemporaryDir signal;
    // All racers start together on the signal folder, so their first protect calls in a folder
    // without a key file overlap.
    const auto racers = StartWorkerCopiesTogether(
        kRacers,
        [&](int i) {
            return QStringList{QStringLiteral("--key-racer"), m_dir->path(), QString::number(i),
                               signal.path()};
        },
        signal.path(), 60000);
    SecretBox box(keyFile());
    for (int i = 0; i < kRacers; ++i) {
        QVERIFY(racers[i]->waitForFinished(60000));
        QCOMPARE(racers[i]->exitCode(), 0);
        QString plain;
        // One box opens every racer's output, which holds only if all of them ended up using the
        // same key.
        QVERIFY(box.unprotect(QString::fromLatin1(racers[i]->readAllStandardOutput().trimmed()),
                              &plain));
        QCOMPARE(plain, QStringLiteral("parola %1").arg(i));
    }
    // Only the key file is left behind.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden),
             QStringList{"Database.Key"});
}

int main(int argc, char** argv)
{
    // Child modes are picked before any QCoreApplication exists; each argc check guarantees the
    // argv entries its helper reads.
    if (argc >= 3 && qstrcmp(argv[1], "--key-file-creator") == 0)
        return keyFileCreator(argv);
    if (argc >= 5 && qstrcmp(argv[1], "--key-racer") == 0)
        return keyRacer(argv);
    QCoreApplication app(argc, argv);
    TstSecretBox t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_secretbox.moc"
