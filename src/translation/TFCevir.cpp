/*
 * Builds a window that sends a word or phrase to the machine translation service, from one
 * language of the LANGCODE table into another. The constructor lays out the widgets, connects the
 * buttons and reads the language list. readLanguages runs again each time the window becomes
 * active, and setLanguages keeps the current choices by code. Translate checks both choices, calls
 * RequestMachineTranslation, keeps the result in m_translation and shows that result or, on
 * failure, the source text.
 */
#include "TFCevir.h"

#include "KjxError.h"
#include "Messages.h"
#include "SettingsStore.h"
#include "SqlHelpers.h"
#include "TDDSet.h"
#include "TranslationStore.h"
#include "UiServices.h"

#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

TFCevir::TFCevir(QWidget* parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("FCevir"));
    setWindowTitle(QStringLiteral("Translate by Google"));
    auto* root = new QVBoxLayout(this);
    auto* fields = new QFormLayout;
    edtFrom = new QLineEdit(this);
    edtFrom->setObjectName(QStringLiteral("edtFrom"));
    edtTo = new QLineEdit(this);
    edtTo->setObjectName(QStringLiteral("edtTo"));
    cbFrom = new QComboBox(this);
    cbFrom->setObjectName(QStringLiteral("cbFrom"));
    cbTo = new QComboBox(this);
    cbTo->setObjectName(QStringLiteral("cbTo"));
    fields->addRow(QStringLiteral("Word or Phrase"), edtFrom);
    fields->addRow(QStringLiteral("From"), cbFrom);
    fields->addRow(QStringLiteral("To"), cbTo);
    fields->addRow(QStringLiteral("Translation"), edtTo);
    root->addLayout(fields);
    PB = new QProgressBar(this);
    PB->setObjectName(QStringLiteral("PB"));
    // The bar has no real steps: Translate sets it to 0 before the request and to its maximum
    // after, so it only shows that a request finished.
    PB->setRange(0, 1000);
    PB->setValue(0);
    root->addWidget(PB);
    auto* buttons = new QHBoxLayout;
    PGoogle = new QLabel(QStringLiteral("<b><font color='#4285f4'>G</font><font "
                                        "color='#ea4335'>o</font><font color='#fbbc05'>o</font>"
                                        "<font color='#4285f4'>g</font><font "
                                        "color='#34a853'>l</font><font "
                                        "color='#ea4335'>e</font></b>"),
                         this);
    PGoogle->setObjectName(QStringLiteral("PGoogle"));
    buttons->addWidget(PGoogle);
    buttons->addStretch();
    btnTranslate = new QPushButton(QStringLiteral("Translate ->"), this);
    btnTranslate->setObjectName(QStringLiteral("btnTranslate"));
    btnClose = new QPushButton(QStringLiteral("Close"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    buttons->addWidget(btnTranslate);
    buttons->addWidget(btnClose);
    root->addLayout(buttons);
    connect(btnTranslate, &QPushButton::clicked, this, [this] {
        // A KjxError from Translate (a language not chosen) is shown in a message box instead of
        // leaving the slot.
        try {
            Translate();
        } catch (const KjxError& e) {
            UiServices::instance().exceptionBox(e.text());
        }
    });
    // Close only hides the window, so the widget and its chosen languages remain for the next
    // show.
    connect(btnClose, &QPushButton::clicked, this, &QWidget::hide);
    readLanguages();
}

QString TFCevir::codeOf(const QComboBox* box)
{
    // Index -1 means nothing is chosen; the code comes from the item data (upper-case), not from
    // the shown name.
    return box->currentIndex() < 0 ? QString() : box->currentData().toString();
}

void TFCevir::selectCode(QComboBox* box, const QString& code)
{
    const QString stored = StoredLanguageCode(code);
    if (stored.isEmpty()) {
        box->setCurrentIndex(-1);
        return;
    }
    // A code the list lacks, e.g. "de" stored as "DE", is added with "DE" as both name and data,
    // then selected.
    int i = box->findData(stored);
    if (i < 0) {
        box->addItem(stored, stored);
        i = box->count() - 1;
    }
    box->setCurrentIndex(i);
}

void TFCevir::setLanguages(const QString& fromCode, const QString& toCode)
{
    selectCode(cbFrom, fromCode);
    selectCode(cbTo, toCode);
}

void TFCevir::readLanguages()
{
    TOrvanixDB* db = SetupConnection();
    if (!db)
        return;
    bool rows = false;
    const std::unique_ptr<TDDSet> ds =
        OpenSqlDataSet(QStringLiteral("SELECT LANGCODE,LANGNAME FROM LANGCODE"), &rows, db);
    // With no rows, or a failed query, the existing list is left as it was.
    if (!ds || !rows)
        return;
    // The choices are read before clearing, so a refresh keeps them; one whose code left the table
    // is added back by selectCode.
    const QString from = codeOf(cbFrom), to = codeOf(cbTo);
    cbFrom->clear();
    cbTo->clear();
    for (ds->first(); !ds->eof(); ds->next()) {
        const QString code =
            StoredLanguageCode(ds->fieldByName(QStringLiteral("LANGCODE"))->asString());
        QString name = ds->fieldByName(QStringLiteral("LANGNAME"))->asString();
        // A language without a name is listed under its code.
        if (name.trimmed().isEmpty())
            name = code;
        cbFrom->addItem(name, code);
        cbTo->addItem(name, code);
    }
    setLanguages(from, to);
}

void TFCevir::Translate()
{
    const QString source = edtFrom->text();
    if (source.isEmpty())
        return;
    if (codeOf(cbFrom).isEmpty())
        throw KjxError(QStringLiteral("Hangi Dilden Çevirileceğini Seçiniz!"));
    if (codeOf(cbTo).isEmpty())
        throw KjxError(QStringLiteral("Hangi Dile Çevirileceğini Seçiniz!"));
    PB->setValue(0);
    // On failure this is empty, so translation() tells callers there is nothing to store, even
    // though edtTo shows the source text.
    m_translation = RequestMachineTranslation(source, codeOf(cbFrom), codeOf(cbTo));
    PB->setValue(PB->maximum());
    edtTo->setText(m_translation.isEmpty() ? source : m_translation);
}

void TFCevir::showEvent(QShowEvent* event)
{
    PGoogle->setVisible(ReadSetting(QStringLiteral("Sistem"),
                                    QStringLiteral("Use Google Translation"),
                                    QStringLiteral("0")) == QLatin1String("1"));
    // Only the Translation field gets the font from the settings; the source field keeps the
    // form's font.
    if (InterfaceLanguage() == QLatin1String("ka")) {
        QFont f = edtTo->font();
        f.setFamily(ReadSetting(QStringLiteral("Font"),
                                QStringLiteral("ka") + QStringLiteral(" language Font Name"),
                                QStringLiteral("AcadNusx")));
        edtTo->setFont(f);
    }
    QWidget::showEvent(event);
}

void TFCevir::changeEvent(QEvent* event)
{
    // Re-read on every activation, so languages added elsewhere meanwhile appear in both lists.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        readLanguages();
    QWidget::changeEvent(event);
}
