/*
 * Decides whether a message reads as Turkish. Any Turkish-only letter settles it at once;
 * otherwise the text's ASCII words are counted against a short English list and a short Turkish
 * list, and the larger count wins. A tie, including a text with no listed words, follows
 * InterfaceIsTurkish().
 */
#include "TextLanguage.h"

#include "Messages.h"

#include <QRegularExpression>
#include <QSet>

bool TextIsTurkish(const QString& text)
{
    // Holds dotless ı and dotted İ, so a single such letter makes even a mostly English text
    // Turkish.
    static const QString turkishLetters = QStringLiteral("çğıİöşüÇĞÖŞÜ");
    for (const QChar c : text)
        if (turkishLetters.contains(c))
            return true;
    // Frequent words of the program's messages, Turkish ones also as they
    // are written without Turkish letters.
    static const QSet<QString> english = {
        QStringLiteral("the"),      QStringLiteral("is"),     QStringLiteral("are"),
        QStringLiteral("not"),      QStringLiteral("no"),     QStringLiteral("cannot"),
        QStringLiteral("could"),    QStringLiteral("added"),  QStringLiteral("as"),
        QStringLiteral("first"),    QStringLiteral("of"),     QStringLiteral("to"),
        QStringLiteral("and"),      QStringLiteral("with"),   QStringLiteral("file"),
        QStringLiteral("error"),    QStringLiteral("please"), QStringLiteral("wrong"),
        QStringLiteral("failed"),   QStringLiteral("open"),   QStringLiteral("user"),
        QStringLiteral("password"), QStringLiteral("this"),   QStringLiteral("was"),
        QStringLiteral("has"),      QStringLiteral("be"),     QStringLiteral("do"),
        QStringLiteral("you"),      QStringLiteral("want"),   QStringLiteral("an"),
        QStringLiteral("save"),     QStringLiteral("delete"), QStringLiteral("record"),
        QStringLiteral("code"),     QStringLiteral("device"), QStringLiteral("opening"),
        QStringLiteral("line"),     QStringLiteral("for"),    QStringLiteral("database")};
    static const QSet<QString> turkish = {
        QStringLiteral("ve"),         QStringLiteral("bir"),        QStringLiteral("ile"),
        QStringLiteral("icin"),       QStringLiteral("yok"),        QStringLiteral("var"),
        QStringLiteral("kayit"),      QStringLiteral("hata"),       QStringLiteral("dosya"),
        QStringLiteral("sifre"),      QStringLiteral("lutfen"),     QStringLiteral("calismadi"),
        QStringLiteral("bulunamadi"), QStringLiteral("yapilamadi"), QStringLiteral("olarak"),
        QStringLiteral("emin"),       QStringLiteral("misiniz"),    QStringLiteral("degil"),
        QStringLiteral("giriniz"),    QStringLiteral("silinemedi")};
    int en = 0, tr = 0;
    // Words are ASCII letters and apostrophes only, so "can't" stays one word and matches neither
    // list.
    static const QRegularExpression words(QStringLiteral("[A-Za-z']+"));
    for (auto it = words.globalMatch(text); it.hasNext();) {
        // Lowercased so "Error" and "ERROR" both count as "error".
        const QString w = it.next().captured().toLower();
        en += english.contains(w) ? 1 : 0;
        tr += turkish.contains(w) ? 1 : 0;
    }
    // Example: "Kayit bulunamadi, please retry" gives tr 2 ("kayit", "bulunamadi") and en 1
    // ("please"), so the text counts as Turkish.
    if (en != tr)
        return tr > en;
    // Reached on equal counts, such as "OK" with 0 and 0.
    return InterfaceIsTurkish();
}
