/*
 * Builds and runs a dialog that sends SMS through a gateway, either to one typed number or in bulk
 * to the numbers given at construction. queryAccount fills txtCredit and cmbOriginator from the
 * gateway, and sendRefusal requires both to be filled, so no send can start before a successful
 * account query. The bulk path loads the stored account into the fields, queries it, checks again,
 * and then sendBulk sends to each number in turn. Each reply goes to a time-named action file,
 * which is opened in an editor at the end. A single send appends to that file only once a bulk
 * send in the same dialog has set its name.
 */
#include "TFSendSMS.h"

#include "FormOpeners.h"
#include "KjxError.h"
#include "Logs.h"
#include "Messages.h"
#include "ProgramFolder.h"
#include "SmallRoutines.h"
#include "SmsDialog.h"
#include "TFMesaj.h"
#include "Translation.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Shared by sendRefusal and the early check in BitBtn1Click, so both paths show the same text for
// a missing message.
const QString kNoMessage = QStringLiteral("Lütfen mesajınızı giriniz");
// The summary box names this many refused numbers; the action file has them all.
constexpr int kListedRefusals = 10;

// Gives the text before the first newline, or the whole text when it has none. This keeps each
// failure entry in the action file to one line.
QString firstLine(const QString& text)
{
    return text.section(QLatin1Char('\n'), 0, 0);
}

} // namespace

TFSendSMS::TFSendSMS(const QStringList& numbers, QWidget* parent)
    : QDialog(parent), m_numbers(numbers)
{
    setObjectName(QStringLiteral("FSendSMS"));
    setWindowTitle(QStringLiteral("Mobilus SMS"));
    // Each control gets an object name equal to its member name.
    auto named = [](QWidget* w, const char* name) {
        w->setObjectName(QString::fromLatin1(name));
        return w;
    };
    auto button = [this, &named](const char* name, const QString& text) {
        auto* b = new QPushButton(text, this);
        named(b, name);
        // Not auto-default, so pressing Enter in a line edit does not click one of these buttons.
        b->setAutoDefault(false);
        return b;
    };
    memMsg = new QPlainTextEdit(this);
    named(memMsg, "memMsg");
    txtUser = new QLineEdit(this);
    named(txtUser, "txtUser");
    txtPw = new QLineEdit(this);
    named(txtPw, "txtPw");
    txtPw->setEchoMode(QLineEdit::Password);
    txtCompany = new QLineEdit(this);
    named(txtCompany, "txtCompany");
    txtCredit = new QLineEdit(this);
    named(txtCredit, "txtCredit");
    txtCredit->setReadOnly(true);
    cmbOriginator = new QComboBox(this);
    named(cmbOriginator, "cmbOriginator");
    txtGSMNu = new QLineEdit(this);
    named(txtGSMNu, "txtGSMNu");
    btnGetCreditOriginator = button("btnGetCreditOriginator", QStringLiteral("Bilgileri İste"));
    btnSend = button("btnSend", QStringLiteral("Gönder"));
    BitBtn1 = button("BitBtn1", QStringLiteral("&Mesajı Gönder"));
    BtnVazgec = button("BtnVazgec", QStringLiteral("&Vazgeç"));
    // The bulk send needs the phone book's recipients.
    BitBtn1->setEnabled(!m_numbers.isEmpty());

    auto* message = new QGroupBox(QStringLiteral("Mesajınız"), this);
    (new QVBoxLayout(message))->addWidget(memMsg);
    auto* account = new QGroupBox(QStringLiteral("Kullanıcı Bilgileri"), this);
    auto* accountForm = new QFormLayout(account);
    accountForm->addRow(QStringLiteral("Kullanıcı"), txtUser);
    accountForm->addRow(QStringLiteral("Şifre"), txtPw);
    accountForm->addRow(QStringLiteral("Şirket"), txtCompany);
    auto* credit = new QGroupBox(QStringLiteral("Kredi - Originator Bilgileri"), this);
    auto* creditForm = new QFormLayout(credit);
    creditForm->addRow(txtCredit);
    creditForm->addRow(cmbOriginator);
    creditForm->addRow(btnGetCreditOriginator);
    auto* single = new QGroupBox(QStringLiteral("Özel Mesaj"), this);
    auto* singleForm = new QFormLayout(single);
    singleForm->addRow(QStringLiteral("GSM Numarası"), txtGSMNu);
    singleForm->addRow(btnSend);
    auto* right = new QVBoxLayout;
    right->addWidget(account);
    right->addWidget(credit);
    right->addWidget(single);
    auto* top = new QHBoxLayout;
    top->addWidget(message, 1);
    top->addLayout(right);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BtnVazgec);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(buttons);
    resize(640, 380);

    connect(btnGetCreditOriginator, &QPushButton::clicked, this,
            &TFSendSMS::btnGetCreditOriginatorClick);
    connect(btnSend, &QPushButton::clicked, this, &TFSendSMS::btnSendClick);
    connect(BitBtn1, &QPushButton::clicked, this, &TFSendSMS::BitBtn1Click);
    connect(BtnVazgec, &QPushButton::clicked, this, &QDialog::reject);
}

// Read from the fields on every call. BitBtn1Click writes the stored account into them just before
// querying and sending, so the bulk send uses those values.
SmsAccount TFSendSMS::account() const
{
    return {txtUser->text(), txtCompany->text(), txtPw->text()};
}

// A transport failure is rethrown with a fixed first line and the original text appended. A
// refused reply returns before any control is touched, so the previous credit and sender names
// stay. Only an accepted reply is parsed into the controls.
SmsGatewayReply TFSendSMS::queryAccount()
{
    SmsGatewayReply reply;
    try {
        reply = SendGatewayRequest(SmsAccountQueryXml(account()));
    } catch (const KjxError& e) {
        throw KjxError(QStringLiteral("Sunucudan bilgi alınamıyor. (393)\n") + e.text());
    }
    if (reply.refused())
        return reply;
    const SmsAccountInfo info = ParseSmsAccountAnswer(reply.result);
    txtCredit->setText(info.credit);
    cmbOriginator->clear();
    cmbOriginator->addItems(info.originators);
    // With no sender names the combo is left with no current item. sendRefusal then sees empty
    // text and refuses the send.
    cmbOriginator->setCurrentIndex(info.originators.isEmpty() ? -1 : 0);
    return reply;
}

void TFSendSMS::btnGetCreditOriginatorClick()
{
    // Checked first, so no request goes out with missing connection parameters. A gateway refusal
    // is shown as information and a transport error as an error.
    if (!account().complete()) {
        ShowInfoMessage(
            QStringLiteral("Bağlantı parametreleri eksik.Lütfen bilgilerinizi kontrol ediniz"));
        return;
    }
    try {
        const SmsGatewayReply reply = queryAccount();
        if (reply.refused())
            ShowInfoMessage(reply.message);
    } catch (const KjxError& e) {
        ShowError(e.text());
    }
}

// The checks run in a fixed order: account fields, then credit and sender name, then message. The
// first one that fails is reported, and an empty result means a send may start. The message is
// tested untrimmed here, so text of only spaces passes this check.
QString TFSendSMS::sendRefusal() const
{
    if (!account().complete())
        return QStringLiteral("Lütfen kullanıcı bilgilerinizi tam olarak giriniz");
    if (txtCredit->text().isEmpty() || cmbOriginator->currentText().isEmpty())
        return QStringLiteral("Lütfen \"Bilgileri İste\" butonuna basarak\n"
                              "Kredi ve Originator bilgilerinizi ayarlayınız");
    if (memMsg->toPlainText().isEmpty())
        return kNoMessage;
    return {};
}

void TFSendSMS::btnSendClick()
{
    QString refusal = sendRefusal();
    // The number is asked for only when everything else is ready, so the user sees one missing
    // item at a time.
    if (refusal.isEmpty() && txtGSMNu->text().trimmed().isEmpty())
        refusal = QStringLiteral("Lütfen telefon numarasını giriniz");
    if (!refusal.isEmpty()) {
        ShowInfoMessage(refusal);
        return;
    }
    const QString number = txtGSMNu->text().trimmed();
    try {
        const SmsGatewayReply reply =
            SendGatewayRequest(SmsSendXml(account(), memMsg->toPlainText(), number));
        // Empty until a bulk send has run in this dialog, so a single send on its own leaves no
        // action file.
        if (!m_actionFile.isEmpty())
            WriteActionLog(m_actionFile, SmsActionEntry(number, reply));
        if (reply.refused())
            ShowInfoMessage(reply.message);
    } catch (const KjxError& e) {
        ShowError(e.text());
    }
}

bool TFSendSMS::askPassword()
{
    QInputDialog box(this);
    box.setObjectName(QStringLiteral("dlgSmsSifre"));
    box.setWindowTitle(TranslateText(QStringLiteral("Şifre")));
    box.setLabelText(TranslateText(QStringLiteral("Şifre")));
    box.setTextEchoMode(QLineEdit::Password);
    // Both a cancelled box and an empty password give false, and txtPw is then left as it was.
    if (box.exec() != QDialog::Accepted || box.textValue().isEmpty())
        return false;
    txtPw->setText(box.textValue());
    return true;
}

void TFSendSMS::BitBtn1Click()
{
    // Trimmed here, unlike the check in sendRefusal, so a message of only spaces is refused before
    // the confirmation is asked.
    if (memMsg->toPlainText().trimmed().isEmpty()) {
        ShowInfoMessage(kNoMessage);
        return;
    }
    if (!AskConfirm(QStringLiteral("Mesaj Seçili Tüm Kişilere Gönderilecektir")))
        return;
    // The stored account replaces whatever was typed in the fields, so the bulk send always uses
    // the saved credentials or the password just entered.
    const SmsAccount stored = SmsAccountFromSettings();
    txtUser->setText(stored.user);
    txtCompany->setText(stored.company);
    txtPw->setText(stored.password);
    if (stored.password.isEmpty() && !askPassword())
        return;
    try {
        // A refused account fails every number the same way: one box says
        // why, and nothing is sent.
        const SmsGatewayReply reply = queryAccount();
        if (reply.refused()) {
            ShowInfoMessage(reply.message + QStringLiteral("\nMesaj gönderilmedi."));
            return;
        }
    } catch (const KjxError& e) {
        ShowError(e.text() + QStringLiteral("\nMesaj gönderilmedi."));
        return;
    }
    // The query has just refilled credit and sender names, so this fails only if the gateway
    // returned an empty credit or no sender name, or if account fields are empty.
    if (const QString refusal = sendRefusal(); !refusal.isEmpty()) {
        ShowInfoMessage(refusal);
        return;
    }
    sendBulk();
}

void TFSendSMS::sendBulk()
{
    // The action file name comes from the current time, and the first entry written to it is the
    // message text.
    m_actionFile = SmsActionFileName(QDateTime::currentDateTime());
    WriteActionLog(m_actionFile, memMsg->toPlainText());
    QProgressDialog progress(QStringLiteral("SMS gönderiliyor..."), QStringLiteral("&Vazgeç"), 0,
                             int(m_numbers.size()), this);
    progress.setObjectName(QStringLiteral("pdSmsGonderim"));
    progress.setWindowModality(Qt::ApplicationModal);
    progress.setMinimumDuration(0);
    // With autoClose and autoReset off, the setValue to the maximum after the loop neither hides
    // nor resets the box, so wasCanceled still reports a cancel.
    progress.setAutoClose(false);
    progress.setAutoReset(false);
    progress.show();
    SmsWait wait;
    wait.acceptUserInput = true;
    // The request wait is given a callback that reports whether the progress box was cancelled.
    wait.cancelled = [&progress] { return progress.wasCanceled(); };
    int sent = 0;
    QStringList refusals;
    QString failure;
    // Blank numbers are skipped and not counted. A refusal is recorded and the loop goes on, while
    // an exception ends it. For three numbers with the second refused, sent is 2 and refusals
    // holds one entry.
    for (int i = 0; i < m_numbers.size() && !progress.wasCanceled(); ++i) {
        progress.setValue(i);
        const QString number = m_numbers.at(i).trimmed();
        if (number.isEmpty())
            continue;
        txtGSMNu->setText(number);
        try {
            const SmsGatewayReply reply =
                SendGatewayRequest(SmsSendXml(account(), memMsg->toPlainText(), number), wait);
            WriteActionLog(m_actionFile, SmsActionEntry(number, reply));
            if (reply.refused())
                refusals << number + QStringLiteral(": ") + reply.message;
            else
                ++sent;
        } catch (const KjxError& e) {
            // The gateway is gone (or the user gave up): the file keeps what
            // was sent, and names the number that was not.
            WriteActionLog(m_actionFile,
                           number + QStringLiteral(" Gönderilmedi: ") + firstLine(e.text()));
            // A failure caused by the user cancelling is not shown as an error. The cancellation
            // line added after the loop records it instead.
            if (!progress.wasCanceled())
                failure = e.text();
            break;
        }
    }
    // Closing the progress box counts as cancelling it: asked first.
    const bool cancelled = progress.wasCanceled();
    progress.setValue(int(m_numbers.size()));
    progress.close();
    if (cancelled)
        WriteActionLog(m_actionFile, SmsCancelledText());
    if (!failure.isEmpty())
        ShowError(failure);
    // A box appears only when some number was refused, and it lists at most kListedRefusals of
    // them. With 14 refusals it lists the first 10, then "...".
    if (!refusals.isEmpty())
        ShowInfoMessage(QStringLiteral("%1 numaraya gönderildi, %2 numara reddedildi:\n")
                            .arg(sent)
                            .arg(refusals.size()) +
                        refusals.mid(0, kListedRefusals).join(QLatin1Char('\n')) +
                        (refusals.size() > kListedRefusals ? QStringLiteral("\n...") : QString()));
    // The action file is opened and the dialog closes after every bulk run, whether it finished,
    // was cancelled or failed.
    OpenInEditor(ProgramFolder::folder(QStringLiteral("Actions")) + m_actionFile);
    accept();
}

void ShowSmsDialog(QWidget* parent, const QStringList& numbers)
{
    // Modal, and lives only for the exec call.
    TFSendSMS form(numbers, parent);
    form.exec();
}

void RegisterMessageAndSmsForms()
{
    // Each factory creates a new form on each call; the SMS form gets no numbers, so its bulk
    // button is disabled.
    RegisterFormClass(QStringLiteral("TFSendSMS"), [] { return new TFSendSMS; });
    RegisterFormClass(QStringLiteral("TFMesaj"), [] { return new TFMesaj; });
}
