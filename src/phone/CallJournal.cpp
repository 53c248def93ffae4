#include "CallJournal.h"

#include "ProgramFolder.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

const QString kTimeFormat = QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz");
// A file with nothing waiting is emptied once it is this long.
constexpr qint64 kEmptyAtBytes = 256 * 1024;

QByteArray encoded(const QString& text)
{
    // Tabs and line breaks of a caller's identity must not split the line.
    return QUrl::toPercentEncoding(text);
}

QString decoded(const QByteArray& field)
{
    return QUrl::fromPercentEncoding(field);
}

// A new file's name is only durable once its folder is synced too.
void syncFolderOf(const QString& path)
{
    const int fd = ::open(QFile::encodeName(QFileInfo(path).absolutePath()).constData(),
                          O_RDONLY | O_DIRECTORY);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

} // namespace

CallJournal::CallJournal(const QString& path) : m_path(path), m_file(path)
{
    load();
}

QString CallJournal::defaultPath()
{
    return ProgramFolder::folder(QStringLiteral("Actions")) + QStringLiteral("CallJournal.txt");
}

void CallJournal::load()
{
    QFile in(m_path);
    if (!in.open(QIODevice::ReadOnly))
        return;
    const QByteArray all = in.readAll();
    // A last line without its line break was cut by a crash while written.
    const int end = int(all.lastIndexOf('\n')) + 1;
    // The next line must not be glued to that piece.
    m_cutLine = end < all.size();
    const QList<QByteArray> lines = all.left(end).split('\n');
    for (const QByteArray& line : lines) {
        const QList<QByteArray> f = line.split('\t');
        const qint64 id = f.value(1).toLongLong();
        if (id <= 0)
            continue;
        m_nextId = std::max(m_nextId, id + 1);
        const auto it = std::find_if(m_pending.begin(), m_pending.end(),
                                     [id](const Entry& e) { return e.id == id; });
        if (f[0] == "CALL" && f.size() >= 5) {
            Entry e;
            e.id = id;
            e.when = QDateTime::fromString(QString::fromLatin1(f[2]), kTimeFormat);
            e.number = decoded(f[3]);
            e.extension = decoded(f[4]);
            if (e.when.isValid() && it == m_pending.end())
                m_pending.append(e);
        } else if (f[0] == "GUEST" && f.size() >= 4 && it != m_pending.end()) {
            it->mid = f[2].toInt();
            it->guestName = decoded(f[3]);
        } else if (f[0] == "DONE" && it != m_pending.end()) {
            m_pending.erase(it);
        }
    }
}

bool CallJournal::sync(QString* error)
{
    if (!m_unsynced)
        return true;
    if (!m_file.isOpen() || ::fdatasync(m_file.handle()) != 0) {
        if (error)
            *error = m_file.isOpen() ? QString::fromLocal8Bit(std::strerror(errno))
                                     : QStringLiteral("the journal is not open");
        return false;
    }
    m_unsynced = false;
    return true;
}

bool CallJournal::append(const QByteArray& line, QString* error)
{
    if (!m_file.isOpen()) {
        QDir().mkpath(QFileInfo(m_path).absolutePath());
        const bool created = !m_file.exists();
        if (!m_file.open(QIODevice::WriteOnly | QIODevice::Append)) {
            if (error)
                *error = m_file.errorString();
            return false;
        }
        if (created)
            syncFolderOf(m_path);
    }
    const QByteArray lead = m_cutLine ? QByteArray("\n") : QByteArray();
    m_cutLine = false;
    if (m_file.write(lead + line + '\n') != lead.size() + line.size() + 1 || !m_file.flush()) {
        if (error)
            *error = m_file.errorString();
        // Reopened at the next entry: a disk that was full may have room then.
        m_file.close();
        return false;
    }
    m_unsynced = true;
    return true;
}

bool CallJournal::add(Entry& entry, QString* error)
{
    entry.id = m_nextId++;
    m_pending.append(entry);
    return append("CALL\t" + QByteArray::number(entry.id) + '\t' +
                      entry.when.toString(kTimeFormat).toLatin1() + '\t' + encoded(entry.number) +
                      '\t' + encoded(entry.extension),
                  error);
}

void CallJournal::setGuest(qint64 id, int mid, const QString& guestName)
{
    const auto it = std::find_if(m_pending.begin(), m_pending.end(),
                                 [id](const Entry& e) { return e.id == id; });
    if (it == m_pending.end())
        return;
    it->mid = mid;
    it->guestName = guestName;
    // Not synced: lost with a crash, the call is still stored, only without
    // its guest.
    append("GUEST\t" + QByteArray::number(id) + '\t' + QByteArray::number(mid) + '\t' +
               encoded(guestName),
           nullptr);
}

void CallJournal::markStored(qint64 id)
{
    const auto it = std::find_if(m_pending.begin(), m_pending.end(),
                                 [id](const Entry& e) { return e.id == id; });
    if (it == m_pending.end())
        return;
    m_pending.erase(it);
    if (m_pending.isEmpty() && m_file.isOpen() && m_file.size() > kEmptyAtBytes) {
        // Nothing waits: start afresh. A mark lost with a crash only costs
        // a look at the database at the replay.
        m_file.resize(0);
        return;
    }
    append("DONE\t" + QByteArray::number(id), nullptr);
}
