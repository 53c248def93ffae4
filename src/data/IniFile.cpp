#include "IniFile.h"

#include "Cp1254.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QScopeGuard>
#include <QSet>
#include <QStringConverter>
#include <QVarLengthArray>

#include <cerrno>
#include <fcntl.h>
#include <optional>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct Line
{
    QString text;
    QString section; // for section headers: the name
    QString key;     // for key lines: the key
    enum Kind
    {
        Other,
        Section,
        Key
    } kind = Other;
};

// Calls `f` with each line of the text (without its line break); a line
// break at the very end does not start another line.
template <typename F> void forEachLine(QStringView content, F&& f)
{
    qsizetype start = 0;
    for (;;) {
        qsizetype end = content.indexOf(QLatin1Char('\n'), start);
        const bool last = end < 0;
        if (last)
            end = content.size();
        QStringView t = content.mid(start, end - start);
        if (t.endsWith(QLatin1Char('\r')))
            t.chop(1);
        if (last && t.isEmpty())
            return;
        f(t);
        if (last)
            return;
        start = end + 1;
    }
}

// What a line is: a section header (with its name), a key line (with its
// key) or anything else.
Line::Kind shapeOf(QStringView t, QStringView* name)
{
    const QStringView trimmed = t.trimmed();
    if (trimmed.startsWith(QLatin1Char('[')) && trimmed.endsWith(QLatin1Char(']'))) {
        *name = trimmed.mid(1, trimmed.size() - 2);
        return Line::Section;
    }
    if (!trimmed.startsWith(QLatin1Char(';')) && t.contains(QLatin1Char('='))) {
        *name = t.left(t.indexOf(QLatin1Char('='))).trimmed();
        return Line::Key;
    }
    return Line::Other;
}

QList<Line> parse(const QString& content)
{
    QList<Line> lines;
    QString current;
    forEachLine(content, [&](QStringView t) {
        Line l;
        l.text = t.toString();
        QStringView name;
        l.kind = shapeOf(t, &name);
        if (l.kind == Line::Section) {
            current = name.toString();
            l.section = current;
        } else if (l.kind == Line::Key) {
            l.section = current;
            l.key = name.toString();
        }
        lines.append(l);
    });
    return lines;
}

// UTF-8 when the bytes are valid UTF-8 (`utf8` says so), else Windows-1254.
QString decodeBytes(QByteArrayView bytes, bool* utf8)
{
    auto toUtf16 = QStringDecoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString s = toUtf16(bytes);
    *utf8 = !toUtf16.hasError();
    return *utf8 ? s : DecodeCp1254(bytes);
}

QString keyValue(const Line& l)
{
    return l.text.mid(l.text.indexOf(QLatin1Char('=')) + 1);
}

// Section and key names compare case-insensitively, as the Windows INI
// functions the files come from do.
bool same(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

QByteArray readFd(int fd)
{
    QByteArray data;
    char buf[8192];
    ::lseek(fd, 0, SEEK_SET);
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n <= 0)
            break;
        data.append(buf, n);
    }
    return data;
}

bool writeFd(int fd, const char* data, qsizetype size)
{
    qsizetype done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd, data + done, size_t(size - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

std::function<void()>& midWriteHook()
{
    static std::function<void()> hook;
    return hook;
}

// The file that is written: a symbolic link is followed, so that replacing
// the file keeps the link.
QString targetOf(const QString& path)
{
    const QFileInfo fi(path);
    return fi.isSymLink() ? fi.symLinkTarget() : fi.absoluteFilePath();
}

// Hidden siblings of the file: its lock and the replacement being written.
QString siblingPath(const QString& target, const char* suffix)
{
    const QFileInfo fi(target);
    return fi.absolutePath() + QStringLiteral("/.") + fi.fileName() + QLatin1String(suffix);
}

// An advisory lock on the file's lock sibling, held for the scope. The data
// file itself is replaced by each rewrite, so a lock on it would guard a
// file that is no longer there. Writers hold it exclusively; readers share
// it, so they never meet an append half done. A reader finding no lock file
// reads unlocked: no writer of ours has touched the file yet.
class FileLock
{
public:
    enum Mode
    {
        Shared,
        Exclusive
    };
    FileLock(const QString& target, Mode mode)
    {
        const QByteArray name = QFile::encodeName(siblingPath(target, ".lock"));
        if (mode == Exclusive)
            m_fd = ::open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        else
            m_fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
        if (m_fd < 0) {
            m_error = errno;
            m_ok = mode == Shared;
            return;
        }
        int rc;
        do
            rc = ::flock(m_fd, mode == Exclusive ? LOCK_EX : LOCK_SH);
        while (rc != 0 && errno == EINTR);
        m_ok = rc == 0;
    }
    ~FileLock()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    bool ok() const { return m_ok; }
    // Why the lock file could not be opened (errno), 0 when it was.
    int error() const { return m_error; }

private:
    int m_fd = -1;
    int m_error = 0;
    bool m_ok = false;
};

// Reads the whole file under a shared lock.
bool readAll(const QString& path, QString* out)
{
    out->clear();
    const QString target = targetOf(path);
    FileLock lock(target, FileLock::Shared);
    const int fd = ::open(QFile::encodeName(target).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT;
    *out = IniFile::decode(readFd(fd));
    ::close(fd);
    return true;
}

// What a writer of this process knows about a file it wrote, so that the
// next entry can be appended without reading the file again: the file's
// identity and size when last seen, its last bytes (to see that what was
// read is still its start), and the shape of its end. Another process's
// appends are read from where this one stopped; anything else (a rewrite,
// a shorter file, another end) sends the writer back to the whole file.
struct FileIndex
{
    bool known = false;
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = 0;
    timespec mtime{};
    QByteArray lastBytes;
    bool utf8 = true;
    bool endsWithNewline = true;
    bool lastLineBlank = true;
    bool hasSection = false;
    QString lastSection;
    bool lastSectionUnique = false;
    // Folded names of every section, and folded keys of the last one.
    QSet<size_t> sections;
    QSet<size_t> lastSectionKeys;

    // Names are folded per UTF-16 unit, as a case-insensitive comparison
    // folds letters of the basic plane. A name with characters beyond it gets
    // one shared value: the index may then think a name is there when it is
    // not, which only sends the writer the slow, exact way.
    static size_t hashOf(QStringView name)
    {
        QVarLengthArray<char16_t, 128> folded(name.size());
        for (qsizetype i = 0; i < name.size(); ++i) {
            if (name[i].isSurrogate())
                return 0;
            folded[i] = name[i].toCaseFolded().unicode();
        }
        return qHash(QStringView(folded.data(), folded.size()));
    }

    void scan(QStringView text)
    {
        forEachLine(text, [&](QStringView t) {
            QStringView name;
            const Line::Kind kind = shapeOf(t, &name);
            if (kind == Line::Section) {
                const size_t h = hashOf(name);
                lastSectionUnique = !sections.contains(h);
                sections.insert(h);
                hasSection = true;
                lastSection = name.toString();
                lastSectionKeys.clear();
            } else if (kind == Line::Key && hasSection && lastSectionUnique) {
                lastSectionKeys.insert(hashOf(name));
            }
            lastLineBlank = t.trimmed().isEmpty();
        });
    }

    // Takes in bytes added at the end of the file (whole lines).
    bool addBytes(const QByteArray& bytes)
    {
        bool valid = true;
        const QString text = utf8 ? decodeBytes(bytes, &valid) : DecodeCp1254(bytes);
        if (!valid)
            return false; // the file as a whole is now read as Windows-1254
        scan(text);
        return true;
    }

    void seen(const struct stat& st, const QByteArray& tail)
    {
        known = true;
        dev = st.st_dev;
        ino = st.st_ino;
        size = st.st_size;
        mtime = st.st_mtim;
        lastBytes = tail.right(32);
        endsWithNewline = tail.isEmpty() || tail.endsWith('\n');
    }

    // Brings the index up to date with the open file; false when it must be
    // built from the whole file.
    bool refresh(int fd, const struct stat& st)
    {
        if (!known || st.st_dev != dev || st.st_ino != ino || st.st_size < size)
            return false;
        if (st.st_size == size)
            return st.st_mtim.tv_sec == mtime.tv_sec && st.st_mtim.tv_nsec == mtime.tv_nsec;
        if (!endsWithNewline)
            return false;
        QByteArray head(lastBytes.size(), Qt::Uninitialized);
        if (::pread(fd, head.data(), size_t(head.size()), size - head.size()) != head.size() ||
            head != lastBytes)
            return false;
        QByteArray added(st.st_size - size, Qt::Uninitialized);
        if (::pread(fd, added.data(), size_t(added.size()), size) != added.size() ||
            !addBytes(added))
            return false;
        seen(st, lastBytes + added);
        return true;
    }

    void build(const QByteArray& content, const struct stat& st)
    {
        *this = FileIndex{};
        QByteArrayView b = content;
        if (b.startsWith("\xEF\xBB\xBF"))
            b = b.sliced(3);
        scan(decodeBytes(b, &utf8));
        seen(st, content.right(32));
    }
};

QMutex& indexMutex()
{
    static QMutex m;
    return m;
}

QHash<QString, FileIndex>& indexes()
{
    static QHash<QString, FileIndex> map;
    return map;
}

bool& appendingAllowed()
{
    static bool allowed = true;
    return allowed;
}

bool fail(QString* error, const QString& text)
{
    if (error)
        *error = text;
    return false;
}

// Replaces the file by `content`: the new text goes to a sibling, is synced,
// and takes the file's name in one rename, so a crash at any moment leaves
// either the old file or the new one, never a part of either.
bool replaceFile(const QString& target, const QByteArray& content, QString* error,
                 struct stat* written)
{
    const QByteArray name = QFile::encodeName(target);
    const QByteArray temp = QFile::encodeName(siblingPath(target, ".tmp"));
    struct stat old;
    const bool hadOld = ::stat(name.constData(), &old) == 0;
    // Left by a writer that died; the lock makes it ours.
    ::unlink(temp.constData());
    // Until it gets the old file's mode, the copy is private: the file may
    // be one its owner restricted.
    const int fd =
        ::open(temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, hadOld ? 0600 : 0666);
    if (fd < 0)
        return fail(error, QStringLiteral("cannot write %1").arg(target));
    const qsizetype half = content.size() / 2;
    bool ok = writeFd(fd, content.constData(), half);
    if (ok && midWriteHook())
        midWriteHook()();
    ok = ok && writeFd(fd, content.constData() + half, content.size() - half);
    ok = ok && (!hadOld || ::fchmod(fd, old.st_mode & 07777) == 0);
    ok = ok && ::fsync(fd) == 0 && ::fstat(fd, written) == 0;
    ok = ::close(fd) == 0 && ok;
    if (!ok || ::rename(temp.constData(), name.constData()) != 0) {
        ::unlink(temp.constData());
        return fail(error, QStringLiteral("cannot write %1").arg(target));
    }
    // The rename itself is durable only once the folder is synced.
    const int dir = ::open(QFile::encodeName(QFileInfo(target).absolutePath()).constData(),
                           O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

// Sets one key in parsed lines: replaced where the section holds it, else
// added after the section's last line (a new section goes at the end).
void setInLines(QList<Line>& lines, const QString& section, const QString& key,
                const QString& value)
{
    int sectionAt = -1;
    int lastInSection = -1;
    for (int i = 0; i < lines.size(); ++i) {
        const Line& l = lines[i];
        if (l.kind == Line::Section && same(l.section, section)) {
            sectionAt = i;
            lastInSection = i;
        } else if (l.kind == Line::Section) {
            if (sectionAt >= 0 && lastInSection >= sectionAt && i > sectionAt)
                break;
        } else if (sectionAt >= 0 && same(l.section, section)) {
            if (l.kind == Line::Key && same(l.key, key)) {
                lines[i].text = l.key + QLatin1Char('=') + value;
                return;
            }
            if (!l.text.trimmed().isEmpty())
                lastInSection = i;
        }
    }
    Line kl;
    kl.kind = Line::Key;
    kl.section = section;
    kl.key = key;
    kl.text = key + QLatin1Char('=') + value;
    if (sectionAt < 0) {
        if (!lines.isEmpty() && !lines.last().text.trimmed().isEmpty())
            lines.append(Line{});
        Line sl;
        sl.kind = Line::Section;
        sl.section = section;
        sl.text = QLatin1Char('[') + section + QLatin1Char(']');
        lines.append(sl);
        lines.append(kl);
    } else {
        lines.insert(lastInSection + 1, kl);
    }
}

// The folded keys a section holds, to test keys without a scan per test.
QSet<QString> keysOf(const QList<Line>& lines, const QString& section)
{
    QSet<QString> keys;
    for (const Line& l : lines)
        if (l.kind == Line::Key && same(l.section, section))
            keys.insert(l.key.toCaseFolded());
    return keys;
}

// Appends one entry when that leaves the file as a rewrite would: the
// section is the file's last one (and only there) and ends with the file's
// last line, or the file lacks the section; the key is new; the file ends
// with a line break and is UTF-8 (or the entry is ASCII). Gives false when
// the entry must go through a rewrite; `chosen` is then kept if set.
bool tryAppend(FileIndex& index, int fd, const struct stat& st, const QString& section,
               const IniFile::KeyChooser& chooseKey, const QString& value, QString* chosen,
               bool* failed)
{
    if (!appendingAllowed() || !index.endsWithNewline)
        return false;
    const bool intoLast = index.hasSection && index.lastSectionUnique &&
                          same(index.lastSection, section) && !index.lastLineBlank;
    const bool newSection = !index.sections.contains(FileIndex::hashOf(section));
    if (!intoLast && !newSection)
        return false;
    const auto taken = [&](const QString& k) {
        // Keys are read back trimmed: " a " and "a" are the same key.
        return intoLast && index.lastSectionKeys.contains(FileIndex::hashOf(k.trimmed()));
    };
    *chosen = chooseKey(taken);
    if (taken(*chosen))
        return false;
    QString text = *chosen + QLatin1Char('=') + value + QStringLiteral("\r\n");
    if (newSection)
        text.prepend((index.lastLineBlank ? QString() : QStringLiteral("\r\n")) + QLatin1Char('[') +
                     section + QStringLiteral("]\r\n"));
    const QByteArray bytes = text.toUtf8();
    if (!index.utf8 && bytes.size() != text.size())
        return false; // non-ASCII into a Windows-1254 file: the rewrite converts it
    struct stat after;
    if (!writeFd(fd, bytes.constData(), bytes.size()) || ::fstat(fd, &after) != 0 ||
        after.st_size != st.st_size + bytes.size() || !index.addBytes(bytes)) {
        // Nothing half-written stays behind.
        if (::ftruncate(fd, st.st_size) != 0)
            qWarning("cannot take back a failed append");
        index.known = false;
        *failed = true;
        return false;
    }
    index.seen(after, index.lastBytes + bytes);
    return true;
}

// One change of the file under its lock: the entry is appended when it can
// be, else the file is read, `edit` changes its lines and the new content
// replaces the file. `entry` is null for changes that never append.
struct Entry
{
    const QString& section;
    const IniFile::KeyChooser& chooseKey;
    const QString& value;
    QString chosen;
};

template <typename Edit> bool change(const QString& path, Entry* entry, Edit&& edit, QString* error)
{
    const QString target = targetOf(path);
    std::optional<FileLock> lock(std::in_place, target, FileLock::Exclusive);
    if (!lock->ok() && lock->error() == ENOENT) {
        // The folder is made when the first entry needs it (or again, when
        // it was removed), not looked for at every entry.
        const QString folder = QFileInfo(target).absolutePath();
        if (!QDir().mkpath(folder))
            return fail(error, QStringLiteral("cannot create folder %1").arg(folder));
        lock.emplace(target, FileLock::Exclusive);
    }
    if (!lock->ok())
        return fail(error, QStringLiteral("cannot lock %1 for writing").arg(target));
    QMutexLocker indexLock(&indexMutex());
    FileIndex& index = indexes()[target];
    const int fd = ::open(QFile::encodeName(target).constData(), O_RDWR | O_APPEND | O_CLOEXEC);
    if (fd < 0 && errno != ENOENT)
        return fail(error, QStringLiteral("cannot open %1").arg(target));
    const auto closeFd = qScopeGuard([fd] {
        if (fd >= 0)
            ::close(fd);
    });
    QByteArray content;
    if (fd >= 0) {
        struct stat st;
        if (::fstat(fd, &st) != 0)
            return fail(error, QStringLiteral("cannot read %1").arg(target));
        bool read = false;
        if (!index.refresh(fd, st)) {
            content = readFd(fd);
            index.build(content, st);
            read = true;
        }
        bool failed = false;
        if (entry && tryAppend(index, fd, st, entry->section, entry->chooseKey, entry->value,
                               &entry->chosen, &failed))
            return true;
        if (failed)
            return fail(error, QStringLiteral("cannot write %1").arg(target));
        if (!read)
            content = readFd(fd);
    }
    QList<Line> lines = parse(IniFile::decode(content));
    edit(lines);
    QByteArray out;
    for (const Line& l : lines) {
        out += l.text.toUtf8();
        out += "\r\n";
    }
    struct stat written;
    if (!replaceFile(target, out, error, &written)) {
        index.known = false;
        return false;
    }
    index.build(out, written);
    return true;
}

} // namespace

IniFile::IniFile(QString path) : m_path(std::move(path)) {}

void IniFile::setMidWriteHook(std::function<void()> hook)
{
    midWriteHook() = std::move(hook);
}

QString IniFile::decode(const QByteArray& bytes)
{
    QByteArrayView b = bytes;
    if (b.startsWith("\xEF\xBB\xBF"))
        b = b.sliced(3);
    bool utf8 = false;
    return decodeBytes(b, &utf8);
}

QString IniFile::value(const QString& section, const QString& key, const QString& fallback,
                       bool* found) const
{
    if (found)
        *found = false;
    QString content;
    if (!readAll(m_path, &content))
        return fallback;
    for (const Line& l : parse(content)) {
        if (l.kind == Line::Key && same(l.section, section) && same(l.key, key)) {
            if (found)
                *found = true;
            return keyValue(l);
        }
    }
    return fallback;
}

bool IniFile::setValue(const QString& section, const QString& key, const QString& value,
                       QString* error)
{
    const KeyChooser fixed = [&](const KeyTaken&) { return key; };
    Entry entry{section, fixed, value, QString()};
    return change(
        m_path, &entry, [&](QList<Line>& lines) { setInLines(lines, section, key, value); }, error);
}

QString IniFile::addValue(const QString& section, const KeyChooser& chooseKey, const QString& value,
                          QString* error)
{
    Entry entry{section, chooseKey, value, QString()};
    const bool ok = change(
        m_path, &entry,
        [&](QList<Line>& lines) {
            if (entry.chosen.isNull()) {
                const QSet<QString> used = keysOf(lines, section);
                entry.chosen = chooseKey(
                    [&](const QString& k) { return used.contains(k.trimmed().toCaseFolded()); });
            }
            setInLines(lines, section, entry.chosen, value);
        },
        error);
    return ok ? entry.chosen : QString();
}

bool IniFile::removeKey(const QString& section, const QString& key, QString* error)
{
    return change(
        m_path, nullptr,
        [&](QList<Line>& lines) {
            lines.removeIf([&](const Line& l) {
                return l.kind == Line::Key && same(l.section, section) && same(l.key, key);
            });
        },
        error);
}

bool IniFile::replaceSection(const QString& section, const QList<std::pair<QString, QString>>& keys,
                             QString* error)
{
    return change(
        m_path, nullptr,
        [&](QList<Line>& lines) {
            lines.removeIf(
                [&](const Line& l) { return l.kind == Line::Key && same(l.section, section); });
            for (const auto& [key, value] : keys)
                setInLines(lines, section, key, value);
        },
        error);
}

void IniFile::setAppending(bool allowed)
{
    appendingAllowed() = allowed;
}

QStringList IniFile::sections() const
{
    QString content;
    QStringList out;
    if (!readAll(m_path, &content))
        return out;
    for (const Line& l : parse(content))
        if (l.kind == Line::Section)
            out << l.section;
    return out;
}

QStringList IniFile::keys(const QString& section) const
{
    QString content;
    QStringList out;
    if (!readAll(m_path, &content))
        return out;
    for (const Line& l : parse(content))
        if (l.kind == Line::Key && same(l.section, section))
            out << l.key;
    return out;
}
