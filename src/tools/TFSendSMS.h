#pragma once

#include "SmsGateway.h"

#include <QDialog>
#include <QStringList>

class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// "Mobilus SMS": the account's credit and sender names, a message to one
// typed number, and the bulk send to the numbers the phone book hands over.
// Every bulk send leaves an action file listing the message and each
// number with the gateway's answer.
class TFSendSMS : public QDialog
{
    Q_OBJECT

public:
    explicit TFSendSMS(const QStringList& numbers = {}, QWidget* parent = nullptr);

    QPlainTextEdit* memMsg;
    QPushButton* BitBtn1;
    QPushButton* BtnVazgec;
    QLineEdit* txtUser;
    QLineEdit* txtPw;
    QLineEdit* txtCompany;
    QLineEdit* txtCredit;
    QComboBox* cmbOriginator;
    QPushButton* btnGetCreditOriginator;
    QLineEdit* txtGSMNu;
    QPushButton* btnSend;

    // The button handlers; each reports its own failures.
    void btnGetCreditOriginatorClick();
    void btnSendClick();
    void BitBtn1Click();

    // The action file of the last bulk send (a name in Actions), or empty.
    QString actionFileName() const { return m_actionFile; }

private:
    SmsAccount account() const;
    // The credit and sender names into their controls; the gateway's
    // refusal (code and message) is given back, not shown.
    SmsGatewayReply queryAccount();
    // Why a send cannot start (the checks of the single send), or empty.
    QString sendRefusal() const;
    bool askPassword();
    void sendBulk();

    QStringList m_numbers;
    QString m_actionFile;
};

// Registers the form classes of the SMS form and of the users' messages.
void RegisterMessageAndSmsForms();
