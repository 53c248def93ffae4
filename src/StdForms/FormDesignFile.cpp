/*
 * Wraps the classic form's design ini file. The constructor fixes the path from the form name, and
 * every read and write goes through the IniFile member. It can also check the file before use,
 * move a bad file aside, and read or rewrite a section as a list of columns stored as
 * "caption,width". value differs from peek in that it writes a missing key back with its fallback.
 */
#include "FormDesignFile.h"

#include "ProgramFolder.h"

#include <QFile>
#include <QFileInfo>

TFormDesignFile::TFormDesignFile(const QString& formName) : m_ini(PathFor(formName)) {}

QString TFormDesignFile::PathFor(const QString& formName)
{
    // The name goes into a path: only its own letters, no separators.
    QString name = formName.left(8);
    // Separators, dots and control characters become "_", so "../x" gives "___x" and the name
    // cannot leave the Tnm folder or add an extension.
    for (QChar& c : name)
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char('.') ||
            c.category() == QChar::Other_Control)
            c = QLatin1Char('_');
    return ProgramFolder::folder(QStringLiteral("Tnm")) + name + QStringLiteral(".tnm");
}

bool TFormDesignFile::exists() const
{
    return QFileInfo::exists(path());
}

bool TFormDesignFile::readable() const
{
    QFile f(path());
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = f.readAll();
    // A NUL byte marks the content as binary rather than ini text.
    if (bytes.contains('\0'))
        return false;
    const QString text = IniFile::decode(bytes);
    for (const QString& raw : text.split(QLatin1Char('\n'))) {
        // Lines split at '\n' only; trimming drops a trailing '\r'.
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')) ||
            line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']')))
            continue;
        // A key needs at least one character before '=', so "=x" fails.
        if (line.indexOf(QLatin1Char('=')) > 0)
            continue;
        return false;
    }
    return true;
}

QString TFormDesignFile::keepAside()
{
    QString target = path() + QStringLiteral(".bak");
    // The first free name among ".bak", ".bak1", ".bak2"… is used.
    for (int n = 1; QFileInfo::exists(target); ++n)
        target = path() + QStringLiteral(".bak") + QString::number(n);
    return QFile::rename(path(), target) ? target : QString();
}

QString TFormDesignFile::value(const QString& section, const QString& key, const QString& fallback)
{
    bool found = false;
    // found tells a missing key apart from an empty value, so only a missing one is written back.
    const QString v = m_ini.value(section, key, fallback, &found);
    if (!found)
        m_ini.setValue(section, key, fallback);
    return v;
}

QString TFormDesignFile::peek(const QString& section, const QString& key,
                              const QString& fallback) const
{
    return m_ini.value(section, key, fallback);
}

bool TFormDesignFile::setValue(const QString& section, const QString& key, const QString& value)
{
    return m_ini.setValue(section, key, value);
}

bool TFormDesignFile::removeKey(const QString& section, const QString& key)
{
    return m_ini.removeKey(section, key);
}

QStringList TFormDesignFile::keys(const QString& section) const
{
    return m_ini.keys(section);
}

QList<DesignColumn> TFormDesignFile::columns(const QString& section) const
{
    QList<DesignColumn> out;
    for (const QString& key : m_ini.keys(section))
        out << ParseEntry(key, m_ini.value(section, key));
    return out;
}

bool TFormDesignFile::setColumns(const QString& section, const QList<DesignColumn>& columns)
{
    bool ok = true;
    // Every key is removed first, so fields not in columns vanish. Putting ok last in each &&
    // keeps any call from being skipped after a failure.
    for (const QString& key : m_ini.keys(section))
        ok = m_ini.removeKey(section, key) && ok;
    for (const DesignColumn& c : columns)
        ok = m_ini.setValue(section, c.field, EntryText(c.caption, c.width)) && ok;
    return ok;
}

DesignColumn TFormDesignFile::ParseEntry(const QString& field, const QString& text)
{
    DesignColumn c;
    c.field = field.trimmed();
    // The last comma separates the width, so "Net, gross,80" gives caption "Net, gross" and width
    // 80; with no comma the whole text is the caption.
    const int comma = text.lastIndexOf(QLatin1Char(','));
    c.caption = comma >= 0 ? text.left(comma) : text;
    bool ok = false;
    const int w = comma >= 0 ? text.mid(comma + 1).trimmed().toInt(&ok) : 0;
    c.width = ok && w > 0 ? w : kDefaultWidth;
    if (c.caption.isEmpty())
        c.caption = c.field;
    return c;
}

QString TFormDesignFile::EntryText(const QString& caption, int width)
{
    // Builds the text that ParseEntry reads back.
    return caption + QLatin1Char(',') + QString::number(width);
}
