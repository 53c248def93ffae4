/*
 * Builds the banded report's run prompt as one row of four buttons, each closing the dialog with
 * its own result code, so the caller reads the operator's choice from the exec() result; the
 * preview button is the default.
 */
#include "TFRSor.h"

#include <QHBoxLayout>
#include <QPushButton>

TFRSor::TFRSor(QWidget* parent) : TFormML(parent)
{
    setObjectName(QStringLiteral("FRSor"));
    setWindowTitle(QStringLiteral("Rapor"));
    auto* layout = new QHBoxLayout(this);
    // Each button only calls done(result), so the modal loop ends with that button's code and
    // nothing else runs.
    auto button = [this, layout](const char* name, const QString& caption, int result) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(QString::fromLatin1(name));
        layout->addWidget(b);
        connect(b, &QPushButton::clicked, this, [this, result] { done(result); });
        return b;
    };
    BtnGoster = button("BtnGoster", QStringLiteral("Raporu Ekranda &Göster"), Preview);
    BtnYazdir = button("BtnYazdir", QStringLiteral("&Yazdır"), Print);
    BtnDizayn = button("BtnDizayn", QStringLiteral("&Dizayn Et"), Design);
    BtnVazgec = button("BtnVazgec", QStringLiteral("&Vazgeç"), Cancel);
    BtnGoster->setDefault(true);
}
