#pragma once

#include <QString>
#include <functional>

// The framework's fixed ways of telling the operator something. All go
// through UiServices, so the data layer stays headless.

// The message form with only "&Evet".
void ShowInfoMessage(const QString& text);
// The message form with "&Evet" and "&Hayır"; true for "&Evet".
bool AskConfirm(const QString& text);
void ShowWarning(const QString& text);
void ShowError(const QString& text);
// Yes / No / Cancel; true only for Yes. The text is not translated.
bool AskYesNoCancel(const QString& text);
// Timed balloon over the main window; x, y -1 place it near the bottom right.
void ShowHintBalloon(int x, int y, const QString& title, const QString& text, const QString& kind,
                     int seconds, int maxWidth);
// True when the system's language is Turkish.
bool IsTurkishSystem();
// Whether a language name (as the system reports it) names Turkish.
bool IsTurkishLanguageName(const QString& name);

// The interface language ("tr" unless a login chose another); messages are
// translated when it is not Turkish.
QString InterfaceLanguage();
void SetInterfaceLanguage(const QString& code);
bool InterfaceIsTurkish();

// The translation every message text passes on its way to the screen. The
// translation library installs it at start; `confirm` asks the operator to
// confirm or enter the translation. Without one, texts are shown as written.
using MessageTranslator = std::function<QString(const QString& text, bool confirm)>;
void SetMessageTranslator(MessageTranslator translator);
// The text of the latest message form as it was given, before translation.
QString MessageFormText();
// The translator's entry on a shown message form: with a non-Turkish
// interface, translates the form's text again letting the operator confirm
// or enter its translation, and gives the text to show; otherwise empty.
QString RetranslateMessageFormText();
