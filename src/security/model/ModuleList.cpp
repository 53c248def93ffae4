/*
 * Keeps Users.Cfg as a plain list of form captions, one per line. RecordFormCaption adds a caption
 * not yet listed while collection mode is on, and ReadModuleCaptions hands the list to the group
 * editor.
 */
#include "ModuleList.h"

#include "KjxError.h"
#include "ProgramFolder.h"
#include "SettingsStore.h"
#include "Translation.h"

#include <QFile>
#include <QSaveFile>
#include <QTextStream>

namespace {

QString listPath()
{
    return ProgramFolder::path() + QStringLiteral("Users.Cfg");
}

} // namespace

bool FormNameCollectionMode()
{
    return ReadSetting(QStringLiteral("Sistem"), QStringLiteral("Form Adı Kaydet Modu"),
                       QStringLiteral("0")) == QLatin1String("1");
}

void RecordFormCaption(const QString& caption)
{
    if (!FormNameCollectionMode())
        return;
    const QString path = listPath();
    QStringList lines;
    QFile in(path);
    if (in.open(QIODevice::ReadOnly | QIODevice::Text)) {
        QTextStream ts(&in);
        while (!ts.atEnd())
            lines << ts.readLine();
        in.close();
    } else if (!in.open(QIODevice::WriteOnly)) {
        // A missing file is first created empty.
        return;
    }
    // The match is exact and case-sensitive, so each caption is stored once.
    if (lines.contains(caption))
        return;
    lines << caption;
    // The whole list is written to a QSaveFile and committed, so the file is replaced only when
    // the full write succeeds.
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Text))
        return;
    QTextStream ts(&out);
    for (const QString& l : lines)
        ts << l << '\n';
    ts.flush();
    out.commit();
}

QStringList ReadModuleCaptions()
{
    QFile file(listPath());
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        throw KjxError(TranslateText(QStringLiteral(
            "Modül Tanımlama Dosyası Users.Cfg Bulunamıyor, Çalışma Parametrelerinden Form Adı "
            "Kaydet Modunu Aktif hale getiriniz.")));
    QStringList captions;
    QTextStream in(&file);
    while (!in.atEnd()) {
        const QString line = in.readLine();
        // Blank lines are skipped, but the lines that are kept are returned untrimmed.
        if (!line.trimmed().isEmpty())
            captions << line;
    }
    return captions;
}
