#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

// The framework's own message form: the text centred, "&Evet" and, for
// questions, "&Hayır". Grows 30 pixels for every full 50 characters of text.
class TFConfirmMsgForm : public QDialog
{
    Q_OBJECT

public:
    explicit TFConfirmMsgForm(const QString& text, bool withNo, QWidget* parent = nullptr);

    static constexpr int kDesignedHeight = 150;
    static int heightFor(const QString& text);

    QLabel* LblMsg;
    QPushButton* BtnPost;
    QPushButton* btnNo;

    // Double-click on the text; the translation editor hooks in here.
    std::function<void(TFConfirmMsgForm&)> onTextDoubleClick;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};
