/*
 * Checks the TL and YTL conversion form TFYTLCevir and the amount parser ParseTurkishAmount.
 * amounts gives the parser typed text and a scale, the count of decimal places kept, and expects a
 * whole number of those units. converts types into one edit of a shown form and converts by Enter
 * or by the button. It then checks both edits, the focus and the selection, and that neither SQL
 * nor a box results. refusesWhatIsNoAmount expects a single warning for bad input, and
 * registeredOnItsOwn checks creation by class name.
 */
#include "DataFixture.h"
#include "DbProbe.h"
#include "FormOpeners.h"
#include "Redenomination.h"
#include "ScriptedUi.h"
#include "TFSDM.h"
#include "TFYTLCevir.h"
#include "TestDatabases.h"

#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

class TstYtlCevir : public QObject
{
    Q_OBJECT

private slots:
    void amounts_data();
    void amounts();
    void converts_data();
    void converts();
    void refusesWhatIsNoAmount_data();
    void refusesWhatIsNoAmount();
    void registeredOnItsOwn();
};

void TstYtlCevir::amounts_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("scale");
    QTest::addColumn<qint64>("units");
    // Scale 0 keeps whole units: dots group thousands, the comma is the decimal mark, and decimals
    // are rounded by magnitude, so ,5 goes away from zero for negatives too.
    QTest::newRow("plain") << "1234567" << 0 << qint64(1234567);
    QTest::newRow("thousands") << "1.234.567" << 0 << qint64(1234567);
    QTest::newRow("decimals rounded up") << "1.234.567,5" << 0 << qint64(1234568);
    QTest::newRow("decimals rounded down") << "1.234.567,49" << 0 << qint64(1234567);
    QTest::newRow("negative rounded by magnitude") << "-1.234.567,5" << 0 << qint64(-1234568);
    QTest::newRow("above 32 bits") << "2.147.483.648" << 0 << qint64(2147483648LL);
    // Scale 6 keeps millionths: 2,5 is 2.5 × 1,000,000 = 2500000.
    QTest::newRow("YTL to millionths") << "2,5" << 6 << qint64(2500000);
    QTest::newRow("single dot is a decimal point") << "2.5" << 6 << qint64(2500000);
    // A dot followed by exactly three digits groups thousands, so 2.500 is 2500 × 1,000,000.
    QTest::newRow("three digits after a dot are thousands") << "2.500" << 6 << qint64(2500000000LL);
    QTest::newRow("blanks") << " 1 000 " << 0 << qint64(1000);
    // qint64's largest value still parses; one more is refused in refusesWhatIsNoAmount.
    QTest::newRow("largest TL") << "9223372036854775807" << 0
                                << qint64(std::numeric_limits<qint64>::max());
}

void TstYtlCevir::amounts()
{
    QFETCH(QString, typed);
    QFETCH(int, scale);
    QFETCH(qint64, units);
    const std::optional<qint64> parsed = ParseTurkishAmount(typed, scale);
    QVERIFY(parsed.has_value());
    QCOMPARE(*parsed, units);
}

void TstYtlCevir::converts_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("byEnter");
    QTest::addColumn<QString>("tl");
    QTest::addColumn<QString>("ytl");
    // TL to YTL divides by 1,000,000 and rounds to kuruş at the 5000 TL mark: 1.234.567 leaves
    // 4567 over 1,23 YTL and stays 1,23, while 1.235.000 rounds up to 1,24.
    QTest::newRow("rounded down below 5000") << "TL"
                                             << "1.234.567" << true << "1.234.567"
                                             << "1,23";
    QTest::newRow("rounded up from 5000") << "TL"
                                          << "1235000" << false << "1.235.000"
                                          << "1,24";
    // Results are shown with dot grouping and comma decimals and trailing zeros dropped, so no
    // kuruş shows as 0 and 2.5 YTL as 2,5.
    QTest::newRow("4999 is no kuruş") << "TL"
                                      << "4999" << true << "4.999"
                                      << "0";
    QTest::newRow("5000 is one kuruş") << "TL"
                                       << "5000" << false << "5.000"
                                       << "0,01";
    QTest::newRow("negative below 5000") << "TL"
                                         << "-1.234.999" << true << "-1.234.999"
                                         << "-1,23";
    QTest::newRow("negative from 5000") << "TL"
                                        << "-1.235.000" << false << "-1.235.000"
                                        << "-1,24";
    QTest::newRow("above 2^31 TL") << "TL"
                                   << "2.147.483.648" << true << "2.147.483.648"
                                   << "2.147,48";
    QTest::newRow("an ordinary bill in YTL") << "TL"
                                             << "9.000.000.000.000" << false << "9.000.000.000.000"
                                             << "9.000.000";
    // Decimals typed on the TL side are rounded to whole TL first: 1.234.999,5 becomes 1.235.000,
    // which then rounds up to 1,24.
    QTest::newRow("TL decimals rounded first") << "TL"
                                               << "1.234.999,5" << true << "1.235.000"
                                               << "1,24";
    // YTL to TL multiplies by 1,000,000, and the YTL edit is rewritten in the same format.
    QTest::newRow("2.5 YTL") << "YTL"
                             << "2,5" << true << "2.500.000"
                             << "2,5";
    QTest::newRow("2.5 YTL by the button") << "YTL"
                                           << "2,5" << false << "2.500.000"
                                           << "2,5";
    QTest::newRow("a kuruş back") << "YTL"
                                  << "-0,01" << true << "-10.000"
                                  << "-0,01";
    QTest::newRow("millions of YTL") << "YTL"
                                     << "3.000.000" << false << "3.000.000.000.000"
                                     << "3.000.000";
}

void TstYtlCevir::converts()
{
    QFETCH(QString, from);
    QFETCH(QString, typed);
    QFETCH(bool, byEnter);
    QFETCH(QString, tl);
    QFETCH(QString, ytl);
    // A database is open, as in the program: the conversion must not touch it.
    DataFixture fx{SqlEngine::SQLite};
    KJX_FIXTURE_OR_SKIP(fx);
    ScriptedUi ui;
    TFSDM* fsdm = fx.startSharedModule();
    ui.clear();
    // Recording from before the form opens lets the check at the end prove that no statement was
    // sent.
    StatementRecorder sent(fsdm->DB);

    TFYTLCevir form;
    form.show();
    form.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    // The form opens with the focus on the TL edit.
    QCOMPARE(form.focusWidget(), form.ETL);
    QLineEdit* edit = from == QLatin1String("TL") ? form.ETL : form.EYTL;
    edit->setFocus();
    // Focus moves through events, so the check waits for it.
    QTRY_COMPARE(form.focusWidget(), edit);
    edit->setText(typed);
    if (byEnter)
        QTest::keyClick(edit, Qt::Key_Return);
    else
        QTest::mouseClick(form.btnCevir, Qt::LeftButton);
    QCOMPARE(form.ETL->text(), tl);
    QCOMPARE(form.EYTL->text(), ytl);
    // The focus stays where the amount came from, its text selected for the
    // next one.
    QCOMPARE(form.focusWidget(), edit);
    QCOMPARE(edit->selectedText(), edit->text());
    form.btnKapat->click();
    QVERIFY(!form.isVisible());
    QCOMPARE(sent.statements, QStringList());
    QVERIFY(ui.shown.isEmpty());
}

void TstYtlCevir::refusesWhatIsNoAmount_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("typed");
    QTest::newRow("letters") << "TL"
                             << "abc";
    QTest::newRow("empty") << "TL"
                           << "";
    QTest::newRow("two commas") << "YTL"
                                << "1,2,3";
    QTest::newRow("dots in the wrong places") << "TL"
                                              << "12.34.567";
    QTest::newRow("beyond 64 bits") << "TL"
                                    << "9223372036854775808";
    // 9.300.000.000.000 YTL is 9.3 × 10^18 TL, past qint64's largest value of about 9.22 × 10^18.
    QTest::newRow("YTL beyond 64-bit TL") << "YTL"
                                          << "9.300.000.000.000";
}

void TstYtlCevir::refusesWhatIsNoAmount()
{
    QFETCH(QString, from);
    QFETCH(QString, typed);
    ScriptedUi ui;
    TFYTLCevir form;
    form.show();
    form.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    // Both edits hold 7 first, so the check at the end can see that the other edit was not cleared
    // or overwritten.
    form.EYTL->setText(QStringLiteral("7"));
    form.ETL->setText(QStringLiteral("7"));
    QLineEdit* edit = from == QLatin1String("TL") ? form.ETL : form.EYTL;
    edit->setFocus();
    QTRY_COMPARE(form.focusWidget(), edit);
    edit->setText(typed);
    QTest::keyClick(edit, Qt::Key_Return);
    // Exactly one box, and it is a warning.
    QCOMPARE(ui.shown.size(), 1);
    QCOMPARE(ui.shown[0].what, QStringLiteral("warning"));
    // The other edit keeps what it showed.
    QCOMPARE((edit == form.ETL ? form.EYTL : form.ETL)->text(), QStringLiteral("7"));
}

void TstYtlCevir::registeredOnItsOwn()
{
    // Registration makes the form creatable by its class name through CreateFormOfClass; the
    // unique_ptr owns what comes back.
    RegisterYTLCevirForm();
    QVERIFY(IsFormClassRegistered(QStringLiteral("TFYTLCevir")));
    std::unique_ptr<QWidget> form(CreateFormOfClass(QStringLiteral("TFYTLCevir")));
    QVERIFY(qobject_cast<TFYTLCevir*>(form.get()));
    QCOMPARE(form->windowTitle(), QStringLiteral("TL-YTL Dönüsüm"));
}

// QTEST_MAIN, unlike the other two test programs here, since these tests create and show a widget.
QTEST_MAIN(TstYtlCevir)
#include "tst_ytlcevir.moc"
