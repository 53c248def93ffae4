#pragma once

#include "TFStdDev.h"

#include <QPointer>

class QCheckBox;
class QLabel;
class QTableView;
class TFCevir;

// "Translations": the texts of one form in the interface language, on the
// setup connection. "Tercüme et" harvests the form (and the shared base
// form once per language), "Data Module Tercüme Et" the data modules;
// "&Tüm Formlarda Çevir" gives one translation to the same text on every
// form.
class TFLangSentD : public TFStdDev
{
    Q_OBJECT

public:
    explicit TFLangSentD(QWidget* parent = nullptr);

    QCheckBox* googleBox() const { return cbGoogle; }
    QLabel* googleImage() const { return PGoogleImg; }

    void ATercumeExecute();
    void ADataModuleExecute();
    void ATumFormlardaExecute();
    // Opens "Translate by Google" on the current row's text.
    void AMakineExecute();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refuseTurkish() const;
    void harvestBaseFormOnce();
    void refresh();
    void setGoogleSetting(bool on);
    void arrangeColumns();

    QCheckBox* cbGoogle = nullptr;
    QLabel* PGoogleImg = nullptr;
    QPointer<TFCevir> m_machine;
};

// The editor for the language "ka": its Latin-text grid DBGEng keeps the
// font "Arial" while the form takes the language's font.
class TFLangSentD2 : public TFLangSentD
{
    Q_OBJECT

public:
    explicit TFLangSentD2(QWidget* parent = nullptr);
    QTableView* latinGrid() const { return DBGEng; }

private:
    QTableView* DBGEng = nullptr;
};

// Opens the translation editor for `form` modally (on the server engines
// only) and translates the form again when it closes.
void OpenTranslationEditor(QWidget* form);
// The form whose texts the open editor shows.
QWidget* TranslatedForm();
// The editor's list filter for a form name and language code.
QString TranslationEditorFilter(const QString& formName, const QString& languageCode);

// Makes the translation editors and "Translate by Google" known to the
// openers and installs them behind Ctrl+Alt+L of the dialogs.
void RegisterTranslationEditors();
