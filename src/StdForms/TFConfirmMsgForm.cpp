/*
 * Builds the framework's modal message dialog. It shows the text centred, with a default Yes
 * button that accepts and an optional No button that rejects, both labelled in Turkish or English
 * as the text's language decides. Its height grows with the text's length. A double-click on the
 * text is handed to onTextDoubleClick when one is set.
 */
#include "TFConfirmMsgForm.h"

#include "TextLanguage.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

// The window flags keep a title bar without the usual window buttons, so the dialog is answered
// through its own buttons.
TFConfirmMsgForm::TFConfirmMsgForm(const QString& text, bool withNo, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("FConfirmMsgForm"));
    setWindowTitle(QStringLiteral("Orvanix Hotel Management Software"));
    setModal(true);
    auto* l = new QVBoxLayout(this);
    LblMsg = new QLabel(text, this);
    LblMsg->setObjectName(QStringLiteral("LblMsg"));
    LblMsg->setAlignment(Qt::AlignCenter);
    LblMsg->setWordWrap(true);
    LblMsg->setTextInteractionFlags(Qt::TextSelectableByMouse);
    LblMsg->installEventFilter(this);
    l->addWidget(LblMsg, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    // The buttons speak the text's language.
    const bool turkish = TextIsTurkish(text);
    BtnPost = new QPushButton(turkish ? QStringLiteral("&Evet") : QStringLiteral("&Yes"), this);
    BtnPost->setObjectName(QStringLiteral("BtnPost"));
    BtnPost->setDefault(true);
    btnNo = new QPushButton(turkish ? QStringLiteral("&Hayır") : QStringLiteral("&No"), this);
    btnNo->setObjectName(QStringLiteral("btnNo"));
    btnNo->setVisible(withNo);
    buttons->addWidget(BtnPost);
    buttons->addWidget(btnNo);
    buttons->addStretch();
    l->addLayout(buttons);
    connect(BtnPost, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnNo, &QPushButton::clicked, this, &QDialog::reject);
    resize(420, heightFor(text));
}

int TFConfirmMsgForm::heightFor(const QString& text)
{
    // The division is on integers: 120 characters give 150 + 30·2 = 210 pixels, while 49
    // characters give 150.
    return kDesignedHeight + 30 * int(text.size() / 50);
}

bool TFConfirmMsgForm::eventFilter(QObject* watched, QEvent* event)
{
    // Without a hook, the double-click goes on to the label, so the text can still be selected.
    if (watched == LblMsg && event->type() == QEvent::MouseButtonDblClick && onTextDoubleClick) {
        onTextDoubleClick(*this);
        return true;
    }
    return QDialog::eventFilter(watched, event);
}
