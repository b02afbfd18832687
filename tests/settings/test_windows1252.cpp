/*
 * Checks the Windows-1252 conversions. FromWindows1252 maps each byte to one character,
 * ToWindows1252 gives the bytes back or no value when a character has no byte, and
 * ToWindows1252Lossy writes '?' for such a character. The rows stress 0x80 to 0x9F, where the code
 * page differs from Latin-1.
 */
#include "settings/Windows1252.h"

#include <QTest>

using namespace ladewart;

class TestWindows1252 : public QObject
{
    Q_OBJECT

private slots:
    void decodes_data();
    void decodes();
    void everyByteSurvivesTheRoundTrip();
    void refusesWhatTheCodePageLacks_data();
    void refusesWhatTheCodePageLacks();
};

void TestWindows1252::decodes_data()
{
    QTest::addColumn<int>("byte");
    QTest::addColumn<int>("unicode");
    QTest::newRow("ASCII") << 0x41 << 0x41;
    QTest::newRow("NUL") << 0x00 << 0x00;
    QTest::newRow("euro sign, not a Latin-1 control") << 0x80 << 0x20AC;
    QTest::newRow("low double quote") << 0x84 << 0x201E;
    // An unassigned byte decodes to the control character of equal value and encodes back to the
    // same byte.
    QTest::newRow("unassigned 0x81 stays a control") << 0x81 << 0x81;
    QTest::newRow("unassigned 0x9D stays a control") << 0x9D << 0x9D;
    QTest::newRow("Y with diaeresis") << 0x9F << 0x0178;
    QTest::newRow("no-break space") << 0xA0 << 0xA0;
    QTest::newRow("a umlaut") << 0xE4 << 0xE4;
    QTest::newRow("sharp s") << 0xDF << 0xDF;
    QTest::newRow("y with diaeresis") << 0xFF << 0xFF;
}

void TestWindows1252::decodes()
{
    QFETCH(int, byte);
    QFETCH(int, unicode);
    const QString text = FromWindows1252(QByteArray(1, char(byte)));
    QCOMPARE(text.size(), 1);
    QCOMPARE(int(text[0].unicode()), unicode);
    QCOMPARE(ToWindows1252(text).value_or(QByteArray()), QByteArray(1, char(byte)));
}

void TestWindows1252::everyByteSurvivesTheRoundTrip()
{
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all.append(char(b));
    const QString text = FromWindows1252(all);
    QCOMPARE(text.size(), 256);
    QCOMPARE(ToWindows1252(text).value_or(QByteArray()), all);
    QCOMPARE(ToWindows1252Lossy(text), all);
}

void TestWindows1252::refusesWhatTheCodePageLacks_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("lossy");
    QTest::newRow("Greek omega") << QString::fromUtf8("aΩb") << QByteArray("a?b");
    // U+0080 has no byte, because 0x80 already stands for the euro sign.
    QTest::newRow("Latin-1 control 0x80") << (QStringLiteral("x") + QChar(0x80)) << QByteArray("x?");
    // Each UTF-16 unit of the emoji becomes its own '?'.
    QTest::newRow("emoji (two UTF-16 units)") << QString::fromUtf8("😀") << QByteArray("??");
}

void TestWindows1252::refusesWhatTheCodePageLacks()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, lossy);
    QVERIFY(!ToWindows1252(text).has_value());
    QCOMPARE(ToWindows1252Lossy(text), lossy);
}

QTEST_GUILESS_MAIN(TestWindows1252)
#include "test_windows1252.moc"
