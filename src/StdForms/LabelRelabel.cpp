/*
 * Lets a user change a label of a form by double-clicking it. HookLabelDoubleClicks installs the
 * given event filter on each label once. RelabelLabel then chooses between two paths. One stores a
 * translation, pre-filled by machine translation, through StoreComponentTranslation. The other
 * writes a new text into the form's FORMLAR.ETIKETLER entry through ReplaceLabelEntry.
 */
#include "LabelRelabel.h"

#include "KjxError.h"
#include "Messages.h"
#include "SettingsStore.h"
#include "SqlHelpers.h"
#include "SqlLiterals.h"
#include "TDDSet.h"
#include "Translation.h"
#include "TranslationStore.h"
#include "UiServices.h"

#include <QLabel>
#include <QWidget>

QString ReplaceLabelEntry(const QString& labels, const QString& name, const QString& text)
{
    QStringList entries;
    // An entry is dropped only when its part before the first '=' equals name after trimming, so
    // "XLabel1=..." survives for name "Label1"; entries without '=' are kept.
    for (const QString& entry : labels.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const int eq = entry.indexOf(QLatin1Char('='));
        if (eq > 0 && entry.left(eq).trimmed() == name)
            continue;
        if (!entry.trimmed().isEmpty())
            entries << entry;
    }
    QString clean = text;
    clean.remove(QLatin1Char(';'));
    // The new entry always goes last: "A=x;B=y;" with name A and text z gives "B=y;A=z;".
    entries << name + QLatin1Char('=') + clean;
    const QString result = entries.join(QLatin1Char(';')) + QLatin1Char(';');
    // The length is checked with the closing ';' counted.
    if (result.size() > kLabelsWidth)
        throw KjxError(QStringLiteral("Etiketler alanı dolu; yeni etiket kaydedilemedi."));
    return result;
}

namespace {

bool translatesOnDoubleClick()
{
    return !InterfaceIsTurkish() &&
           ReadSetting(QStringLiteral("Language"),
                       QStringLiteral("Etikete DblClick Ile Translation Gir"),
                       QStringLiteral("1")) == QLatin1String("1");
}

void enterTranslation(QWidget* form, QLabel* label)
{
    const QString code = StoredLanguageCode(InterfaceLanguage());
    const QString shown = label->text();
    // The machine translation only pre-fills the dialog; when it gives nothing, the shown text is
    // offered.
    QString answer = TranslateByMachine(shown, code);
    if (answer.isEmpty())
        answer = shown;
    // Cancelling, or leaving the text as it was, stores nothing.
    if (!UiServices::instance().inputQuery(code + QStringLiteral(" Translation"), shown, answer) ||
        answer == shown)
        return;
    // The label shows the translation only when storing it succeeded.
    if (StoreComponentTranslation(form->objectName(), IsStandardListForm(form), label->objectName(),
                                  shown, code, answer))
        label->setText(answer);
}

void giveNewText(QWidget* form, QLabel* label)
{
    QString answer = label->text();
    if (!UiServices::instance().inputQuery(TranslateText(QStringLiteral("Yeni Etiket")),
                                           label->text(), answer) ||
        answer.isEmpty())
        return;
    answer.remove(QLatin1Char(';'));
    bool hasRow = false;
    std::unique_ptr<TDDSet> row = OpenSqlDataSet(
        QStringLiteral("SELECT * FROM FORMLAR WHERE FORMADI=") + QuoteSql(form->objectName()),
        &hasRow);
    // Without a FORMLAR row for the form, the new text is only shown, not stored. A failed UPDATE
    // leaves the label as it was, and a full ETIKETLER raises from ReplaceLabelEntry before
    // anything changes.
    if (row && hasRow) {
        TField* labels = row->findField(QStringLiteral("ETIKETLER"));
        const QString stored =
            ReplaceLabelEntry(labels ? labels->asString() : QString(), label->objectName(), answer);
        if (!RunSqlQ(QStringLiteral("UPDATE FORMLAR SET ETIKETLER=") + QuoteSql(stored) +
                     QStringLiteral(" WHERE FORMADI=") + QuoteSql(form->objectName())))
            return;
    }
    label->setText(answer);
}

} // namespace

void RelabelLabel(QWidget* form, QLabel* label)
{
    if (!form || !label || label->objectName().isEmpty())
        return;
    if (translatesOnDoubleClick())
        enterTranslation(form, label);
    else
        giveNewText(form, label);
}

void HookLabelDoubleClicks(QWidget* form, QObject* filter)
{
    // Labels are made by the derived form after its base, so they are
    // found when the form is shown.
    const auto labels = form->findChildren<QLabel*>();
    for (QLabel* label : labels) {
        // The property marks a hooked label, so repeated calls install the filter once per label.
        if (label->property("kjxRelabelHooked").toBool())
            continue;
        label->setProperty("kjxRelabelHooked", true);
        label->installEventFilter(filter);
    }
}
