#include "Messages.h"

#include "ProcessState.h"
#include "UiServices.h"

#include <QLocale>
#include <QStringList>

namespace {
// Translation of message texts hooks in here once the translation tables
// exist; until then texts are shown as written.
QString translated(const QString& text)
{
    return text;
}
} // namespace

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

void ShowInfoMessage(const QString& text)
{
    UiServices::instance().messageForm(translated(text), false);
}

bool AskConfirm(const QString& text)
{
    return UiServices::instance().messageForm(translated(text), true);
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
