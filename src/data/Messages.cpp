/*
 * Routes every operator message through UiServices. Most texts first pass the translator held in
 * ProcessState. Form messages also record their untranslated text, so RetranslateMessageFormText
 * can translate it again later and let the operator confirm it. The interface language is kept
 * lower-case, and an empty code falls back to "tr".
 */
#include "Messages.h"

#include "ProcessState.h"
#include "UiServices.h"

#include <QLocale>
#include <QStringList>

namespace {
QString translated(const QString& text, bool confirm = false)
{
    // Without an installed translator the function object is empty and the text comes back
    // unchanged.
    const MessageTranslator& translate = ProcessState().messageTranslator;
    return translate ? translate(text, confirm) : text;
}

QString formText(const QString& text)
{
    // Stored before translating, so a later retranslation starts from the text as written, not
    // from an earlier translation.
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
    // Lower-casing makes "TR" count as Turkish. InterfaceIsTurkish compares the whole value, so
    // "tr_TR" does not.
    ProcessState().interfaceLanguage = code.isEmpty() ? QStringLiteral("tr") : code.toLower();
}

bool InterfaceIsTurkish()
{
    return ProcessState().interfaceLanguage == QLatin1String("tr");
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
    // No and Cancel both give false.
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
    // contains() is case-sensitive here, hence the upper- and mixed-case forms. A name written as
    // "turkish" in lower case matches none of them.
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
    // All four names are joined with spaces, so one of them holding a mark is enough. An English
    // language name "Turkish" matches on its own.
    return IsTurkishLanguageName(QLocale::languageToString(sys.language()) + QLatin1Char(' ') +
                                 QLocale::territoryToString(sys.territory()) + QLatin1Char(' ') +
                                 sys.nativeLanguageName() + QLatin1Char(' ') +
                                 sys.nativeTerritoryName());
}
