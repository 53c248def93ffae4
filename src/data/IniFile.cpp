#include "IniFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringConverter>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

// Windows-1254 upper half; the lower half is ASCII.
const char16_t kCp1254High[128] = {
    0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039,
    0x0152, 0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0xFFFD, 0x0178, 0x00A0, 0x00A1, 0x00A2, 0x00A3,
    0x00A4, 0x00A5, 0x00A6, 0x00A7, 0x00A8, 0x00A9, 0x00AA, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x00AF,
    0x00B0, 0x00B1, 0x00B2, 0x00B3, 0x00B4, 0x00B5, 0x00B6, 0x00B7, 0x00B8, 0x00B9, 0x00BA, 0x00BB,
    0x00BC, 0x00BD, 0x00BE, 0x00BF, 0x00C0, 0x00C1, 0x00C2, 0x00C3, 0x00C4, 0x00C5, 0x00C6, 0x00C7,
    0x00C8, 0x00C9, 0x00CA, 0x00CB, 0x00CC, 0x00CD, 0x00CE, 0x00CF, 0x011E, 0x00D1, 0x00D2, 0x00D3,
    0x00D4, 0x00D5, 0x00D6, 0x00D7, 0x00D8, 0x00D9, 0x00DA, 0x00DB, 0x00DC, 0x0130, 0x015E, 0x00DF,
    0x00E0, 0x00E1, 0x00E2, 0x00E3, 0x00E4, 0x00E5, 0x00E6, 0x00E7, 0x00E8, 0x00E9, 0x00EA, 0x00EB,
    0x00EC, 0x00ED, 0x00EE, 0x00EF, 0x011F, 0x00F1, 0x00F2, 0x00F3, 0x00F4, 0x00F5, 0x00F6, 0x00F7,
    0x00F8, 0x00F9, 0x00FA, 0x00FB, 0x00FC, 0x0131, 0x015F, 0x00FF};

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

QList<Line> parse(const QString& content)
{
    QList<Line> lines;
    QString current;
    const QStringList raw = content.split(QLatin1Char('\n'));
    for (int i = 0; i < raw.size(); ++i) {
        QString t = raw[i];
        if (t.endsWith(QLatin1Char('\r')))
            t.chop(1);
        if (i == raw.size() - 1 && t.isEmpty())
            break; // the final newline
        Line l;
        l.text = t;
        const QString trimmed = t.trimmed();
        if (trimmed.startsWith(QLatin1Char('[')) && trimmed.endsWith(QLatin1Char(']'))) {
            l.kind = Line::Section;
            current = trimmed.mid(1, trimmed.size() - 2);
            l.section = current;
        } else if (!trimmed.startsWith(QLatin1Char(';')) && t.contains(QLatin1Char('='))) {
            l.kind = Line::Key;
            l.section = current;
            l.key = t.left(t.indexOf(QLatin1Char('='))).trimmed();
        }
        lines.append(l);
    }
    return lines;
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

// Reads under a shared lock, so that a reader never sees a file another
// process is in the middle of rewriting.
bool readAll(const QString& path, QString* out)
{
    out->clear();
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT;
    ::flock(fd, LOCK_SH);
    *out = IniFile::decode(readFd(fd));
    ::flock(fd, LOCK_UN);
    ::close(fd);
    return true;
}

// Holds an exclusive advisory lock on the file for the scope.
class FileLock
{
public:
    explicit FileLock(const QString& path)
    {
        m_fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0664);
        if (m_fd >= 0 && ::flock(m_fd, LOCK_EX) != 0) {
            ::close(m_fd);
            m_fd = -1;
        }
    }
    ~FileLock()
    {
        if (m_fd >= 0) {
            ::flock(m_fd, LOCK_UN);
            ::close(m_fd);
        }
    }
    bool ok() const { return m_fd >= 0; }
    int fd() const { return m_fd; }

private:
    int m_fd = -1;
};

template <typename Edit> bool rewrite(const QString& path, Edit&& edit, QString* error)
{
    QFileInfo fi(path);
    if (!fi.absoluteDir().exists() && !QDir().mkpath(fi.absolutePath())) {
        if (error)
            *error = QStringLiteral("cannot create folder %1").arg(fi.absolutePath());
        return false;
    }
    FileLock lock(path);
    if (!lock.ok()) {
        if (error)
            *error = QStringLiteral("cannot open %1 for writing").arg(path);
        return false;
    }
    QList<Line> lines = parse(IniFile::decode(readFd(lock.fd())));
    edit(lines);
    QByteArray out;
    for (const Line& l : lines) {
        out += l.text.toUtf8();
        out += "\r\n";
    }
    // Rewrite in place through the locked descriptor so that other writers,
    // queued on the same lock, see the whole new content.
    if (::ftruncate(lock.fd(), 0) != 0 || ::lseek(lock.fd(), 0, SEEK_SET) != 0) {
        if (error)
            *error = QStringLiteral("cannot write %1").arg(path);
        return false;
    }
    qsizetype done = 0;
    while (done < out.size()) {
        const ssize_t n = ::write(lock.fd(), out.constData() + done, size_t(out.size() - done));
        if (n <= 0) {
            if (error)
                *error = QStringLiteral("cannot write %1").arg(path);
            return false;
        }
        done += n;
    }
    ::fsync(lock.fd());
    return true;
}

} // namespace

IniFile::IniFile(QString path) : m_path(std::move(path)) {}

QString IniFile::decode(const QByteArray& bytes)
{
    QByteArray b = bytes;
    if (b.startsWith("\xEF\xBB\xBF"))
        b.remove(0, 3);
    auto toUtf16 = QStringDecoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString s = toUtf16(b);
    if (!toUtf16.hasError())
        return s;
    s.clear();
    s.reserve(b.size());
    for (char c : b) {
        const auto u = static_cast<unsigned char>(c);
        s.append(u < 0x80 ? QChar(u) : QChar(kCp1254High[u - 0x80]));
    }
    return s;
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
    return rewrite(
        m_path,
        [&](QList<Line>& lines) {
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
        },
        error);
}

bool IniFile::removeKey(const QString& section, const QString& key, QString* error)
{
    return rewrite(
        m_path,
        [&](QList<Line>& lines) {
            lines.removeIf([&](const Line& l) {
                return l.kind == Line::Key && same(l.section, section) && same(l.key, key);
            });
        },
        error);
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
