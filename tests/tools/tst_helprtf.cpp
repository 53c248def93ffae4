#include "HelpRtf.h"

#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QtTest>

namespace {

QByteArray roundTripThroughFile(const QTextDocument& doc, QTextDocument* back)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("TFGuests"));
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly))
        return {};
    out.write(HelpRtf::write(doc));
    out.close();
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = in.readAll();
    HelpRtf::read(bytes, back);
    return bytes;
}

} // namespace

class TestHelpRtf : public QObject
{
    Q_OBJECT

private slots:
    void roundTrip_data();
    void roundTrip();
    void paragraphsSurvive();
    void reads_data();
    void reads();
};

void TestHelpRtf::roundTrip_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("bold");
    QTest::addColumn<bool>("italic");
    QTest::addColumn<bool>("underline");
    QTest::addColumn<double>("points");
    QTest::addColumn<QColor>("colour");

    const QColor none;
    QTest::newRow("turkish letters")
        << QStringLiteral("ĞÜŞİÖÇ ğüşıöç") << false << false << false << 10.0 << none;
    QTest::newRow("bold") << QStringLiteral("Oda numarası") << true << false << false << 10.0
                          << none;
    QTest::newRow("italic underline")
        << QStringLiteral("Misafir") << false << true << true << 10.0 << none;
    QTest::newRow("large size") << QStringLiteral("Başlık") << true << false << false << 18.0
                                << none;
    QTest::newRow("half point size")
        << QStringLiteral("küçük") << false << false << false << 7.5 << none;
    QTest::newRow("colour") << QStringLiteral("Uyarı") << false << false << false << 12.0
                            << QColor(200, 10, 30);
    QTest::newRow("outside code page")
        << QStringLiteral("€ → ✓ 漢") << false << false << false << 10.0 << none;
    QTest::newRow("rtf specials") << QStringLiteral(R"(a\b {c} \par d)") << false << false << false
                                  << 10.0 << none;
}

void TestHelpRtf::roundTrip()
{
    QFETCH(QString, text);
    QFETCH(bool, bold);
    QFETCH(bool, italic);
    QFETCH(bool, underline);
    QFETCH(double, points);
    QFETCH(QColor, colour);

    QTextDocument doc;
    QTextCursor cursor(&doc);
    QTextCharFormat plain;
    plain.setFontPointSize(10);
    cursor.insertText(QStringLiteral("Önce "), plain);
    QTextCharFormat format;
    format.setFontWeight(bold ? QFont::Bold : QFont::Normal);
    format.setFontItalic(italic);
    format.setFontUnderline(underline);
    format.setFontPointSize(points);
    if (colour.isValid())
        format.setForeground(colour);
    cursor.insertText(text, format);

    QTextDocument back;
    const QByteArray bytes = roundTripThroughFile(doc, &back);
    QVERIFY(bytes.startsWith("{\\rtf1"));
    // Code page 1254 files: every byte is 7-bit, letters as escapes.
    for (char c : bytes)
        QVERIFY2(uchar(c) < 0x80, bytes.constData());

    const QString before = QStringLiteral("Önce ");
    QCOMPARE(back.toPlainText(), before + text);
    // The format of the last character of `text`, and of the plain text
    // before it.
    QTextCursor at(&back);
    at.setPosition(int(before.size() + text.size()));
    const QTextCharFormat f = at.charFormat();
    at.setPosition(int(before.size()));
    const QTextCharFormat plainBack = at.charFormat();
    QCOMPARE(f.fontWeight() >= QFont::Bold, bold);
    QCOMPARE(f.fontItalic(), italic);
    QCOMPARE(f.fontUnderline(), underline);
    QCOMPARE(f.fontPointSize(), points);
    if (colour.isValid())
        QCOMPARE(f.foreground().color(), colour);
    else
        QVERIFY(!f.hasProperty(QTextFormat::ForegroundBrush));
    QCOMPARE(plainBack.fontWeight() >= QFont::Bold, false);
    QCOMPARE(plainBack.fontPointSize(), 10.0);
}

void TestHelpRtf::paragraphsSurvive()
{
    QTextDocument doc;
    doc.setPlainText(QStringLiteral("Birinci satır\n\nÜçüncü satır\tsekme"));
    QTextDocument back;
    roundTripThroughFile(doc, &back);
    QCOMPARE(back.toPlainText(), doc.toPlainText());
}

void TestHelpRtf::reads_data()
{
    QTest::addColumn<QByteArray>("rtf");
    QTest::addColumn<QString>("text");

    QTest::newRow("cp1254 escapes")
        << QByteArray(R"({\rtf1\ansi\ansicpg1254 \'d0\'dd\'de\'fd\'f0\'fe})")
        << QStringLiteral("ĞİŞığş");
    QTest::newRow("unicode with fallback")
        << QByteArray(R"({\rtf1\uc1 \u287?\u-3851?x})") << QStringLiteral("ğ\uF0F5x");
    QTest::newRow("wordpad header skipped")
        << QByteArray("{\\rtf1\\ansi\\ansicpg1254\\deff0{\\fonttbl{\\f0\\fnil\\fcharset162 "
                      "Tahoma;}}\n{\\*\\generator Msftedit 5.41;}\\viewkind4\\uc1\\pard\\lang1055"
                      "\\f0\\fs16 Merhaba\\par\n}")
        << QStringLiteral("Merhaba\n");
    QTest::newRow("unknown starred group")
        << QByteArray(R"({\rtf1 a{\*\foo secret}b})") << QStringLiteral("ab");
    QTest::newRow("unknown words dropped")
        << QByteArray(R"({\rtf1\zzz12 a\qqq b\sl-240 c})") << QStringLiteral("abc");
    QTest::newRow("picture skipped")
        << QByteArray(R"({\rtf1 x{\pict\wmetafile8 0102abcdef}y})") << QStringLiteral("xy");
    QTest::newRow("unbalanced close") << QByteArray(R"({\rtf1 a}}}b)") << QStringLiteral("ab");
    QTest::newRow("truncated") << QByteArray(R"({\rtf1 {\b kal\'d)") << QStringLiteral("kal");
    QTest::newRow("dangling backslash") << QByteArray("{\\rtf1 son\\") << QStringLiteral("son");
    QTest::newRow("plain text file")
        << QByteArray("D\xfc\xfcz metin") << QStringLiteral("Düüz metin");
    QTest::newRow("empty") << QByteArray() << QString();
    QTest::newRow("escaped braces") << QByteArray(R"({\rtf1 \{x\}\\})") << QStringLiteral("{x}\\");
}

void TestHelpRtf::reads()
{
    QFETCH(QByteArray, rtf);
    QFETCH(QString, text);
    QTextDocument doc;
    HelpRtf::read(rtf, &doc);
    QCOMPARE(doc.toPlainText(), text);
    QVERIFY(!doc.toPlainText().contains(QLatin1Char('\\')) || text.contains(QLatin1Char('\\')));
}

QTEST_MAIN(TestHelpRtf)
#include "tst_helprtf.moc"
