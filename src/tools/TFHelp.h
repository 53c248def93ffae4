#pragma once

#include <QDialog>

class QLabel;
class QMenu;
class QPushButton;
class QTabWidget;
class QTextEdit;

// "Help": the help text of a form and the operator's own notes on it, one
// window for the whole program, shown beside the form (not modal). The
// texts live in the program folder's Help folder as "<FormName>" and
// "<FormName>Ek".
class TFHelp : public QDialog
{
    Q_OBJECT

public:
    // Shows the shared window for `formName`, creating it the first time.
    // A window already showing another form settles that form's changes
    // first, then loads this one's texts.
    static TFHelp* showFor(const QString& formName);
    // The shared window when it exists.
    static TFHelp* instance();

    // The file name a form name gives: letters, digits and "_" only, so a
    // name from the editable registry cannot point outside Help.
    static QString fileNameOf(const QString& formName);

    QString formName() const;
    // The two files of the form shown.
    QString helpPath() const;
    QString notesPath() const;

    // "Yazılabilir Yap".
    void makeWritable();
    // "Kaydet" after the question; false when a file could not be written
    // (the operator was told).
    bool saveAll();

    QLabel* LblForm;
    QTabWidget* PageControl;
    QTextEdit* RichEditManual;
    QTextEdit* RichEditNotes;
    QMenu* PopupMenu;
    QPushButton* BtnClose;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    explicit TFHelp(QWidget* parent = nullptr);
    void load(const QString& formName);
    // Before another form's texts replace these: asks to save changed
    // texts and saves them on yes.
    void settle();
    void closeClick();
    bool saveText(QTextEdit* edit, const QString& path);
    bool m_closingWithoutSave = false;
};
