#pragma once

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QsciScintilla;

// "&Find" and "&Replace" of the script editor: one small window that
// searches the editor from the cursor, wrapping at the end.
class TFFindReplace : public QDialog
{
    Q_OBJECT
public:
    TFFindReplace(QsciScintilla* editor, QWidget* parent);
    // Shows the window for finding only, or for replacing too, with the
    // editor's selection as the text to find.
    void open(bool replacing);
    QLineEdit* findEdit() const { return m_find; }
    QLineEdit* replaceEdit() const { return m_replace; }
    // The next match from the cursor; false (and a note) when there is none.
    bool findNext();
    // Replaces the current match and finds the next one.
    bool replaceCurrent();
    // Replaces every match; how many.
    int replaceAll();

private:
    bool findFirst(bool wrap, int line = -1, int index = -1);
    QsciScintilla* m_editor;
    QLineEdit* m_find;
    QLineEdit* m_replace;
    QLabel* m_replaceLabel;
    QCheckBox* m_case;
    QCheckBox* m_word;
    QPushButton* m_replaceButton;
    QPushButton* m_replaceAllButton;
    QLabel* m_note;
};
