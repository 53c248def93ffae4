#pragma once

#include <QList>
#include <QString>

#include "IniFile.h"

// One column of a grid as the form design file keeps it: "caption,width"
// under the field's name.
struct DesignColumn
{
    QString field;
    QString caption;
    int width = 30;
};

// The classic form's design file: program folder + "Tnm/" + the first eight
// characters of the form's name + ".tnm", an ini file of sections such as
// "Genel", "Alanlar", "Başlık". Forms whose names start alike share one file.
class TFormDesignFile
{
public:
    static constexpr int kDefaultWidth = 30;

    explicit TFormDesignFile(const QString& formName);
    static QString PathFor(const QString& formName);

    QString path() const { return m_ini.path(); }
    bool exists() const;
    // Whether the file reads as an ini file: no NUL bytes, and every line a
    // section, a key, a comment or blank.
    bool readable() const;
    // Moves the file aside (".bak", numbered when taken); the path it went
    // to, or empty when it could not be moved.
    QString keepAside();

    // The value; a missing key is written back with `fallback`.
    QString value(const QString& section, const QString& key, const QString& fallback);
    // Reads without writing anything back.
    QString peek(const QString& section, const QString& key, const QString& fallback = {}) const;
    bool setValue(const QString& section, const QString& key, const QString& value);
    bool removeKey(const QString& section, const QString& key);
    QStringList keys(const QString& section) const;

    // The columns of a section in file order.
    QList<DesignColumn> columns(const QString& section) const;
    // Rewrites a section's keys to exactly `columns`, in their order.
    bool setColumns(const QString& section, const QList<DesignColumn>& columns);

    // "caption,width" (the width after the last comma; 30 when missing or
    // not a whole number above 0).
    static DesignColumn ParseEntry(const QString& field, const QString& text);
    static QString EntryText(const QString& caption, int width);

private:
    IniFile m_ini;
};

// Section names of the design file.
namespace DesignSections {
inline const QString Genel = QStringLiteral("Genel");
inline const QString ZorunluAlanlar = QStringLiteral("Zorunlu Alanlar");
inline const QString Alanlar = QStringLiteral("Alanlar");
inline const QString Baslik = QStringLiteral("Başlık");
inline const QString DetayAlanlar = QStringLiteral("Detay Alanlar");
inline const QString RecordAlanlar = QStringLiteral("Record Form Detay Alanlar");
inline const QString RecordParametreleri = QStringLiteral("Record Form Detay Parametreleri");
inline const QString TabAyarlari = QStringLiteral("Ilk Formdaki Tab Ayarlari");
inline const QString Gorunum = QStringLiteral("Gorunum");
inline const QString Max = QStringLiteral("Max");
} // namespace DesignSections
