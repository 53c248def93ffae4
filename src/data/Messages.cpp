#include "Messages.h"

#include <QRegularExpression>

#include <QSet>

#include "ProcessState.h"
#include "UiServices.h"

#include <QLocale>
#include <QStringList>

namespace {
QString translated(const QString& text, bool confirm = false)
{
    const MessageTranslator& translate = ProcessState().messageTranslator;
    return translate ? translate(text, confirm) : text;
}

QString formText(const QString& text)
{
    ProcessState().messageFormText = text;
    return translated(text);
}
} // namespace

void SetMessageTranslator(MessageTranslator translator)
{
    ProcessState().messageTranslator = std::move(translator);
}

QString MessageFormText()
{
    return ProcessState().messageFormText;
}

QString RetranslateMessageFormText()
{
    if (InterfaceIsTurkish())
        return {};
    // Asked of this translation only: a shared setting switched on for the
    // moment would ask every other workstation too.
    return translated(ProcessState().messageFormText, true);
}

QString InterfaceLanguage()
{
    return ProcessState().interfaceLanguage;
}

void SetInterfaceLanguage(const QString& code)
{
    ProcessState().interfaceLanguage = code.isEmpty() ? QStringLiteral("tr") : code.toLower();
}

bool InterfaceIsTurkish()
{
    return ProcessState().interfaceLanguage == QLatin1String("tr");
}

bool TextIsTurkish(const QString& text)
{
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
        QStringLiteral("ve"),         QStringLiteral("bir"),       QStringLiteral("ile"),
        QStringLiteral("icin"),       QStringLiteral("yok"),       QStringLiteral("var"),
        QStringLiteral("kayit"),      QStringLiteral("hata"),      QStringLiteral("dosya"),
        QStringLiteral("sifre"),      QStringLiteral("lutfen"),    QStringLiteral("calismadi"),
        QStringLiteral("bulunamadi"), QStringLiteral("yapilamadi"), QStringLiteral("olarak"),
        QStringLiteral("emin"),       QStringLiteral("misiniz"),   QStringLiteral("degil"),
        QStringLiteral("giriniz"),    QStringLiteral("silinemedi")};
    int en = 0, tr = 0;
    static const QRegularExpression words(QStringLiteral("[A-Za-z']+"));
    for (auto it = words.globalMatch(text); it.hasNext();) {
        const QString w = it.next().captured().toLower();
        en += english.contains(w) ? 1 : 0;
        tr += turkish.contains(w) ? 1 : 0;
    }
    if (en != tr)
        return tr > en;
    return InterfaceIsTurkish();
}

void ShowInfoMessage(const QString& text)
{
    UiServices::instance().messageForm(formText(text), false);
}

bool AskConfirm(const QString& text)
{
    return UiServices::instance().messageForm(formText(text), true);
}

void ShowWarning(const QString& text)
{
    UiServices::instance().messageBox(UiServices::BoxKind::Warning, translated(text));
}

void ShowError(const QString& text)
{
    UiServices::instance().messageBox(UiServices::BoxKind::Error, translated(text));
}

bool AskYesNoCancel(const QString& text)
{
    return UiServices::instance().askYesNoCancel(text) == UiServices::Answer::Yes;
}

void ShowHintBalloon(int x, int y, const QString& title, const QString& text, const QString& kind,
                     int seconds, int maxWidth)
{
    UiServices::instance().hintBalloon(x, y, translated(title), translated(text), kind, seconds,
                                       maxWidth);
}

bool IsTurkishLanguageName(const QString& name)
{
    static const QStringList marks{QStringLiteral("TURKISH"), QStringLiteral("TURKEY"),
                                   QStringLiteral("TÜRKİYE"), QStringLiteral("TÜRKÇE"),
                                   QStringLiteral("Turkish"), QStringLiteral("Turkey"),
                                   QStringLiteral("Türkiye"), QStringLiteral("Türkçe")};
    for (const QString& m : marks)
        if (name.contains(m))
            return true;
    return false;
}

bool IsTurkishSystem()
{
    const QLocale sys = QLocale::system();
    return IsTurkishLanguageName(QLocale::languageToString(sys.language()) + QLatin1Char(' ') +
                                 QLocale::territoryToString(sys.territory()) + QLatin1Char(' ') +
                                 sys.nativeLanguageName() + QLatin1Char(' ') +
                                 sys.nativeTerritoryName());
}
