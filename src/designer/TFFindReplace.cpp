/*
 * Runs find and replace for a QsciScintilla editor from one reusable dialog, with a search text, a
 * replacement text and case and whole-word options. open() switches between find-only and replace
 * layouts and takes the search text from the editor's selection. Every search goes through
 * findFirst, which passes the dialog's options to the editor. replaceCurrent and replaceAll rely
 * on the editor's current selection or last match, so findNext or findFirst has to run before a
 * replacement can act.
 */
#include "TFFindReplace.h"

#include <Qsci/qsciscintilla.h>

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TFFindReplace::TFFindReplace(QsciScintilla* editor, QWidget* parent)
    : QDialog(parent), m_editor(editor)
{
    setObjectName(QStringLiteral("FindReplace"));
    auto* lay = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    m_find = new QLineEdit(this);
    m_find->setObjectName(QStringLiteral("FindText"));
    m_replace = new QLineEdit(this);
    m_replace->setObjectName(QStringLiteral("ReplaceText"));
    m_replaceLabel = new QLabel(QStringLiteral("Replace with:"), this);
    form->addRow(QStringLiteral("Text to find:"), m_find);
    form->addRow(m_replaceLabel, m_replace);
    lay->addLayout(form);
    m_case = new QCheckBox(QStringLiteral("Case sensitive"), this);
    m_word = new QCheckBox(QStringLiteral("Whole words only"), this);
    lay->addWidget(m_case);
    lay->addWidget(m_word);
    m_note = new QLabel(this);
    m_note->setObjectName(QStringLiteral("Note"));
    lay->addWidget(m_note);
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* next =
        buttons->addButton(QStringLiteral("Find next"), QDialogButtonBox::ActionRole);
    // As the default button, Find next runs when Enter is pressed in either text field.
    next->setDefault(true);
    m_replaceButton = buttons->addButton(QStringLiteral("Replace"), QDialogButtonBox::ActionRole);
    m_replaceAllButton =
        buttons->addButton(QStringLiteral("Replace all"), QDialogButtonBox::ActionRole);
    buttons->addButton(QDialogButtonBox::Close);
    lay->addWidget(buttons);
    connect(next, &QPushButton::clicked, this, [this] { findNext(); });
    connect(m_replaceButton, &QPushButton::clicked, this, [this] { replaceCurrent(); });
    connect(m_replaceAllButton, &QPushButton::clicked, this, [this] { replaceAll(); });
    // Close only hides the dialog, so the texts and check boxes keep their values for the next
    // open call.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::hide);
}

void TFFindReplace::open(bool replacing)
{
    setWindowTitle(replacing ? QStringLiteral("Replace") : QStringLiteral("Find"));
    // Find mode hides the replace row and both replace buttons, so the same window serves both
    // modes.
    m_replaceLabel->setVisible(replacing);
    m_replace->setVisible(replacing);
    m_replaceButton->setVisible(replacing);
    m_replaceAllButton->setVisible(replacing);
    const QString selected = m_editor->selectedText();
    // A selection that spans lines is not used as the search text, and the previous search text
    // stays.
    if (!selected.isEmpty() && !selected.contains(QLatin1Char('\n')))
        m_find->setText(selected);
    m_note->clear();
    show();
    raise();
    activateWindow();
    m_find->setFocus();
    // Selecting the whole field lets typing overwrite the old search text at once.
    m_find->selectAll();
}

bool TFFindReplace::findFirst(bool wrap, int line, int index)
{
    // An empty search text finds nothing and never reaches the editor. Otherwise the search is
    // literal (not a regular expression), uses the case and whole-word boxes, runs forward and
    // selects the match; the default line and index of -1 start from the current position.
    return m_find->text().isEmpty()
               ? false
               : m_editor->findFirst(m_find->text(), false, m_case->isChecked(),
                                     m_word->isChecked(), wrap, true, line, index, true);
}

bool TFFindReplace::findNext()
{
    const bool found = findFirst(true);
    m_note->setText(found ? QString()
                          : QStringLiteral("Search string '%1' not found").arg(m_find->text()));
    return found;
}

bool TFFindReplace::replaceCurrent()
{
    const QString selected = m_editor->selectedText();
    const Qt::CaseSensitivity cs = m_case->isChecked() ? Qt::CaseSensitive : Qt::CaseInsensitive;
    // The replacement happens only when the selection equals the search text under the chosen case
    // rule. When nothing matching is selected, a press just finds the next match.
    if (!m_find->text().isEmpty() && selected.compare(m_find->text(), cs) == 0)
        m_editor->replaceSelectedText(m_replace->text());
    return findNext();
}

int TFFindReplace::replaceAll()
{
    int count = 0;
    // One undo action groups every replacement, so a single undo restores them all.
    m_editor->beginUndoAction();
    // From the top, never wrapping, so replaced text is not searched again.
    bool found = findFirst(false, 0, 0);
    while (found) {
        // replace acts on the match that the last findFirst or findNext selected.
        m_editor->replace(m_replace->text());
        ++count;
        found = m_editor->findNext();
    }
    m_editor->endUndoAction();
    // With three matches the loop runs three times and the note reads "3 replaced".
    m_note->setText(QStringLiteral("%1 replaced").arg(count));
    return count;
}
