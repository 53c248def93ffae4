/*
 * A small dialog converting between TL and YTL amounts with two right-aligned edits. Convert takes
 * its direction from sourceEdit, which is the focused edit or, when neither has focus, the last of
 * the two that held it, tracked through the application's focus changes. A TL amount is read as a
 * whole number; a YTL amount is read at scale six, so both become the same integer TL value before
 * both edits are rewritten. The convert button takes no focus, so clicking it keeps the direction
 * of the edit the cursor was in.
 */
#include "TFYTLCevir.h"

#include "FormOpeners.h"
#include "Messages.h"
#include "Redenomination.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {
// Millionths of a YTL are whole TL; kuruş are hundredths.
constexpr int kTlScaleOfYtl = 6;
// Decimals shown for the YTL result of a TL conversion, i.e. kuruş.
constexpr int kKurusDecimals = 2;
} // namespace

TFYTLCevir::TFYTLCevir(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FYTLCevir"));
    setWindowTitle(QStringLiteral("TL-YTL Dönüsüm"));
    auto* lblTL = new QLabel(QStringLiteral("TL"), this);
    auto* lblYTL = new QLabel(QStringLiteral("YTL"), this);
    ETL = new QLineEdit(this);
    ETL->setObjectName(QStringLiteral("ETL"));
    EYTL = new QLineEdit(this);
    EYTL->setObjectName(QStringLiteral("EYTL"));
    for (QLineEdit* e : {ETL, EYTL}) {
        e->setAlignment(Qt::AlignRight);
        // Enter in either edit converts from that edit.
        connect(e, &QLineEdit::returnPressed, this, &TFYTLCevir::Convert);
    }
    lblTL->setBuddy(ETL);
    lblYTL->setBuddy(EYTL);
    btnCevir = new QPushButton(QStringLiteral("Çevir"), this);
    btnCevir->setObjectName(QStringLiteral("btnCevir"));
    // The click leaves the cursor in its edit, which gives the direction.
    btnCevir->setFocusPolicy(Qt::NoFocus);
    btnCevir->setAutoDefault(false);
    btnKapat = new QPushButton(QStringLiteral("&Kapat"), this);
    btnKapat->setObjectName(QStringLiteral("btnKapat"));
    btnKapat->setAutoDefault(false);

    auto* grid = new QGridLayout(this);
    grid->addWidget(lblTL, 0, 0);
    grid->addWidget(ETL, 0, 1);
    grid->addWidget(lblYTL, 1, 0);
    grid->addWidget(EYTL, 1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnCevir);
    buttons->addWidget(btnKapat);
    grid->addLayout(buttons, 2, 0, 1, 2);

    connect(btnCevir, &QPushButton::clicked, this, &TFYTLCevir::Convert);
    connect(btnKapat, &QPushButton::clicked, this, &QDialog::accept);
    // Focus changes anywhere in the application are watched, but only the two edits are recorded;
    // the connection is tied to this dialog and ends with it.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        if (now == ETL || now == EYTL)
            m_lastEdit = static_cast<QLineEdit*>(now);
    });
    ETL->setFocus();
    // ETL is the starting direction until the cursor moves to EYTL.
    m_lastEdit = ETL;
}

QLineEdit* TFYTLCevir::sourceEdit() const
{
    QWidget* focus = focusWidget();
    if (focus == ETL || focus == EYTL)
        return static_cast<QLineEdit*>(focus);
    return m_lastEdit ? m_lastEdit : ETL;
}

void TFYTLCevir::Convert()
{
    QLineEdit* from = sourceEdit();
    if (from == ETL) {
        // The TL edit is rewritten in its canonical whole-number form, and the YTL edit gets the
        // value returned by TlToKurus shown with two decimals.
        const std::optional<qint64> tl = ParseTurkishAmount(ETL->text(), 0);
        if (!tl) {
            ShowWarning(QStringLiteral("Geçerli bir TL tutarı giriniz: ") + ETL->text());
        } else {
            ETL->setText(FormatTurkishAmount(*tl, 0));
            EYTL->setText(FormatTurkishAmount(TlToKurus(*tl), kKurusDecimals));
        }
    } else {
        // Reading at scale 6 turns a YTL amount of 2.5 into 2,500,000 TL, which is then written
        // back to both edits.
        const std::optional<qint64> tl = ParseTurkishAmount(EYTL->text(), kTlScaleOfYtl);
        if (!tl) {
            ShowWarning(QStringLiteral("Geçerli bir YTL tutarı giriniz: ") + EYTL->text());
        } else {
            ETL->setText(FormatTurkishAmount(*tl, 0));
            // The YTL amount as typed (to the millionth that is one TL).
            EYTL->setText(FormatTurkishAmount(*tl, kTlScaleOfYtl));
        }
    }
    // Focus returns to the source edit with its text selected, so the next amount can be typed
    // over it in the same direction.
    from->setFocus();
    from->selectAll();
}

void OpenYTLCevir(QWidget* parent)
{
    TFYTLCevir form(parent);
    form.exec();
}

void RegisterYTLCevirForm()
{
    RegisterFormClass(QStringLiteral("TFYTLCevir"), [] { return new TFYTLCevir; });
}
