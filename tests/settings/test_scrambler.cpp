/*
 * Checks the text scrambler against its exact output and the rules it keeps. ScrambleText(text,
 * key, noise) writes each byte of the text's code-page form as four hex digits: a noise digit, the
 * byte XORed with a key byte, and another noise digit. When a character lies outside the code
 * page, it writes the UTF-8 form led by the three mark bytes instead, and it always ends with the
 * four-digit key. ScrambleText(text, false) reverses this, and ScrambleText(text, true) draws key
 * and noise itself. ScrambleKeyByte gives the key byte for each byte's position.
 */
#include "settings/Scrambler.h"

#include <QRandomGenerator>
#include <QSet>
#include <QTest>

#include <memory>

using namespace ladewart;

namespace {

// Hands out the given noise values in turn.
NoiseSource FixedNoise(const QList<int>& values)
{
    // The counter sits behind a shared pointer so every copy of the returned function advances the
    // same position; an empty list yields 0 on each call, and {1, 2} yields 1, 2, 1, 2 and so on.
    auto next = std::make_shared<qsizetype>(0);
    return [values, next] { return values.isEmpty() ? 0 : values[(*next)++ % values.size()]; };
}

// Returns text with the hex digit at index at moved up by step, wrapping past F; a digit that is
// not hex reads as 0. Example: 'E' with step 7 gives (14 + 7) % 16 = 5, written as '5'.
QString WithDigit(QString text, qsizetype at, int step)
{
    const int digit = QStringView(text).mid(at, 1).toInt(nullptr, 16);
    text[at] = QString::number((digit + step) % 16, 16).toUpper()[0];
    return text;
}

} // namespace

class TestScrambler : public QObject
{
    Q_OBJECT

private slots:
    void keyByteRoundsHalvesToEven_data();
    void keyByteRoundsHalvesToEven();
    void exactLayout_data();
    void exactLayout();
    void roundTrip_data();
    void roundTrip();
    void randomTextsRoundTrip();
    void emptyTextIsTheKeyAlone();
    void unscramble_data();
    void unscramble();
    void unscramblingArbitraryTextNeverFails();
    void sameTextScramblesDifferentlyEachTime();
    void positionsFromNineReuseTheKeyBytes();
    void noiseDigitsDoNotMatterKeyDigitsDo();
    void keyAndNoiseCoverTheirFullRanges();
};

// Position p divides the key by 2 to the power p mod 8, rounds halves to even and keeps the low
// byte; p mod 8 of 0 takes the key's low byte as it is. Example: 0x1234 = 4660 halved is 2330 =
// 0x91A, giving 0x1A; seven halvings give 36.4 rounded to 36 = 0x24; 300 at position 8 gives 300 -
// 256 = 44.
void TestScrambler::keyByteRoundsHalvesToEven_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("position");
    QTest::addColumn<int>("expected");
    QTest::newRow("1.5 goes up to 2") << 3 << 1 << 2;
    QTest::newRow("2.5 goes down to 2") << 5 << 1 << 2;
    QTest::newRow("3.5 goes up to 4") << 7 << 1 << 4;
    QTest::newRow("quarter 1.5 goes up") << 6 << 2 << 2;
    QTest::newRow("quarter 2.5 goes down") << 10 << 2 << 2;
    QTest::newRow("1.75 goes up") << 7 << 2 << 2;
    QTest::newRow("1.25 goes down") << 5 << 2 << 1;
    QTest::newRow("255.5 rounds to 256, low byte 0") << 0x1FF << 1 << 0x00;
    QTest::newRow("254.5 stays 254") << 0x1FD << 1 << 0xFE;
    QTest::newRow("top key halved") << 0xFFFF << 1 << 0x00;
    QTest::newRow("top key seven times halved") << 0xFFFF << 7 << 0x00;
    QTest::newRow("position 8 uses the key itself") << 300 << 8 << 44;
    QTest::newRow("position 16 too") << 300 << 16 << 44;
    QTest::newRow("position 9 like position 1") << 0x1234 << 9 << 0x1A;
    QTest::newRow("seven halvings of 0x1234") << 0x1234 << 7 << 0x24;
}

void TestScrambler::keyByteRoundsHalvesToEven()
{
    QFETCH(int, key);
    QFETCH(int, position);
    QFETCH(int, expected);
    QCOMPARE(int(ScrambleKeyByte(quint16(key), position)), expected);
}

void TestScrambler::exactLayout_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("key");
    QTest::addColumn<QList<int>>("noise");
    QTest::addColumn<QString>("expected");
    // 'a' 61 ^ round(511/2)=256 -> 00; 'b' 62 ^ round(511/4)=128 -> 80 gives E2.
    QTest::newRow("key byte with a half") << "ab" << 0x01FF << QList<int>{1, 2, 3, 4} << "16123E2401FF";
    // 'A' 41 ^ 1A = 5B; 'ä' E4 ^ 8D = 69; '€' is 80 in the code page, ^ round(582.5)=582 -> 46 gives C6.
    QTest::newRow("code page characters") << QString::fromUtf8("Aä€") << 0x1234
                                          << QList<int>{0xF, 0x0, 0x3, 0xC, 0x0, 0x0} << "F5B0369C0C601234";
    // 0x1F keeps F and 0x22 keeps 2 around the byte 61, which key 0 leaves unchanged, so the
    // groups read F612 and then the key 0000.
    QTest::newRow("noise values use their low four bits only")
        << "a" << 0 << QList<int>{0x1F, 0x22} << "F6120000";
    // Ω is CE A9 in UTF-8; key 0 leaves the bytes as they are.
    QTest::newRow("character outside the code page goes as marked UTF-8")
        << QString::fromUtf8("Ω") << 0 << QList<int>{0} << "0EF00BB00BF00CE00A900000";
    // ï»¿ alone would read back as the mark, so such a text takes the UTF-8 form: C3AF C2BB C2BF 78.
    QTest::newRow("code page text that starts like the mark")
        << QString::fromUtf8("ï»¿x") << 0 << QList<int>{0} << "0EF00BB00BF00C300AF00C200BB00C200BF007800000";
}

void TestScrambler::exactLayout()
{
    QFETCH(QString, text);
    QFETCH(int, key);
    QFETCH(QList<int>, noise);
    QFETCH(QString, expected);
    // The digits are fixed by key and noise; decoding needs the scrambled text alone, because the
    // key travels as its last four digits.
    const QString scrambled = ScrambleText(text, quint16(key), FixedNoise(noise));
    QCOMPARE(scrambled, expected);
    QCOMPARE(ScrambleText(scrambled, false), text);
}

void TestScrambler::roundTrip_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("bytes");
    // bytes counts encoded bytes: one per character inside the code page, otherwise the three mark
    // bytes plus the UTF-8 length.
    QTest::newRow("packed fields") << "ftp.example.org\t/htdocs\tBenutzer\tmOntag9e\t\t" << 43;
    QTest::newRow("umlauts and sharp s") << QString::fromUtf8("Größe Äpfel über") << 16;
    QTest::newRow("euro and typographic quotes") << QString::fromUtf8("„5 €“ – ok…") << 11;
    QTest::newRow("control characters") << QStringLiteral("a\tb\rc\nd") + QChar(0) << 8;
    // Outside the code page: three mark bytes plus the UTF-8 bytes.
    QTest::newRow("Cyrillic") << QString::fromUtf8("пароль") << 3 + 12;
    QTest::newRow("emoji") << QString::fromUtf8("a😀") << 3 + 1 + 4;
    // One character outside the code page switches the whole text to UTF-8, so ä takes two bytes
    // here rather than one.
    QTest::newRow("mixed with umlauts") << QString::fromUtf8("ä Ω") << 3 + 2 + 1 + 2;
}

void TestScrambler::roundTrip()
{
    QFETCH(QString, text);
    QFETCH(int, bytes);
    const QString scrambled = ScrambleText(text, true);
    // Four digits per byte plus four key digits, all upper-case hex.
    QCOMPARE(scrambled.size(), 4 * bytes + 4);
    for (const QChar c : scrambled)
        QVERIFY2(QStringLiteral("0123456789ABCDEF").contains(c), qPrintable(scrambled));
    QCOMPARE(ScrambleText(scrambled, false), text);
}

void TestScrambler::randomTextsRoundTrip()
{
    // The fixed seed makes a failing round repeat on the next run.
    QRandomGenerator random(20240611);
    for (int round = 0; round < 500; ++round) {
        QString text;
        const int length = random.bounded(40);
        for (int i = 0; i < length; ++i) {
            // Mostly the code page's range, now and then anything up to the supplementary planes.
            const char32_t code =
                random.bounded(4) ? char32_t(random.bounded(256)) : char32_t(random.bounded(0x20000));
            if (code >= 0xD800 && code <= 0xDFFF)
                continue; // lone surrogates are no characters
            text += QString::fromUcs4(&code, 1);
        }
        QCOMPARE(ScrambleText(ScrambleText(text, true), false), text);
    }
}

void TestScrambler::emptyTextIsTheKeyAlone()
{
    const QString scrambled = ScrambleText(QString(), true);
    // Nothing remains but the four key digits.
    QCOMPARE(scrambled.size(), 4);
    QCOMPARE(ScrambleText(scrambled, false), QString());
}

void TestScrambler::unscramble_data()
{
    QTest::addColumn<QString>("scrambled");
    QTest::addColumn<QString>("expected");
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("one digit") << "A"
                               << "";
    QTest::newRow("four digits: key only") << "1234"
                                           << "";
    // Group 0410 holds noise 0, byte 41 and noise 0; key 0000 leaves 41, which is 'A'.
    QTest::newRow("one group, key 0") << "04100000"
                                      << "A";
    QTest::newRow("lower-case digits") << "0e400000" << QString::fromUtf8("ä");
    // Length 6: the only group overlaps the key "1000", whose first key byte is 0.
    QTest::newRow("six digits") << "041000"
                                << "A";
    // Length 9: groups start at 1 and 5; the second is the key "0000" itself.
    QTest::newRow("nine digits") << "041000000" << (QStringLiteral("A") + QChar(0));
    // Length 10: key "2000" has key bytes 0 at positions 1 and 2.
    QTest::newRow("ten digits") << "0410042000"
                                << "AB";
    // X and Q read as 0, so the key is 0 and byte 41 stays 'A'.
    QTest::newRow("non-hex digits count as 0") << "X41XQQQQ"
                                               << "A";
    QTest::newRow("non-ASCII digits count as 0") << QString::fromUtf8("ä41ä") + "0000"
                                                 << "A";
    // After the mark, FF is not valid UTF-8 and decodes to the replacement character U+FFFD.
    QTest::newRow("mark followed by broken UTF-8") << "0EF00BB00BF00FF00000" << QString(QChar(0xFFFD));
    // The mark with nothing after it decodes to an empty text, not to a visible mark.
    QTest::newRow("mark alone") << "0EF00BB00BF00000"
                                << "";
}

void TestScrambler::unscramble()
{
    QFETCH(QString, scrambled);
    QFETCH(QString, expected);
    QCOMPARE(ScrambleText(scrambled, false), expected);
}

void TestScrambler::unscramblingArbitraryTextNeverFails()
{
    QRandomGenerator random(7);
    const QString alphabet = QString::fromUtf8("0123456789ABCDEFabcdefXYZ -\t\xC3\xA4€😀");
    for (int round = 0; round < 2000; ++round) {
        QString text;
        const int length = random.bounded(30);
        for (int i = 0; i < length; ++i)
            text += alphabet[random.bounded(int(alphabet.size()))];
        // A length under 5 has no group, and each further four digits add one: 9 gives (9 - 5) / 4
        // + 1 = 2 groups, and 12 gives 2 as well.
        const qsizetype groups = text.size() < 5 ? 0 : (text.size() - 5) / 4 + 1;
        // One character per group at most (UTF-8 only ever shrinks it).
        QVERIFY(ScrambleText(text, false).size() <= groups);
    }
}

void TestScrambler::sameTextScramblesDifferentlyEachTime()
{
    const QString text = QStringLiteral("mOntag9e");
    const QString first = ScrambleText(text, true);
    const QString second = ScrambleText(text, true);
    // Relies on a fresh key or fresh noise on each call; only equal key and noise could make the
    // two outputs match.
    QVERIFY(first != second);
    QCOMPARE(ScrambleText(first, false), text);
    QCOMPARE(ScrambleText(second, false), text);
}

void TestScrambler::positionsFromNineReuseTheKeyBytes()
{
    const QString text(17, QLatin1Char('a'));
    const QString scrambled = ScrambleText(text, quint16(0xB6C5), FixedNoise({0}));
    QSet<QString> firstEight;
    for (int i = 0; i < 9; ++i) {
        // With noise fixed at 0, bytes i and i + 8 share a key byte because positions repeat every
        // eight, so their four-digit groups must be equal.
        QCOMPARE(scrambled.mid(4 * (i + 8), 4), scrambled.mid(4 * i, 4));
        if (i < 8)
            firstEight.insert(scrambled.mid(4 * i, 4));
    }
    QVERIFY(firstEight.size() > 1); // the eight positions do use different key bytes
}

void TestScrambler::noiseDigitsDoNotMatterKeyDigitsDo()
{
    const QString text = QString::fromUtf8("Paßwort9");
    const QString scrambled = ScrambleText(text, true);
    // The key is the last four digits; within each group, digits 0 and 3 are noise and digits 1
    // and 2 carry the byte.
    const qsizetype keyAt = scrambled.size() - 4;
    for (qsizetype group = 0; group < keyAt; group += 4) {
        // Steps 1, 8 and 15 move a digit up by one, by half the range, and back by one.
        for (int step = 1; step < 16; step += 7) {
            QCOMPARE(ScrambleText(WithDigit(scrambled, group, step), false), text);
            QCOMPARE(ScrambleText(WithDigit(scrambled, group + 3, step), false), text);
            QVERIFY(ScrambleText(WithDigit(scrambled, group + 1, step), false) != text);
            QVERIFY(ScrambleText(WithDigit(scrambled, group + 2, step), false) != text);
        }
    }
    for (qsizetype digit = keyAt; digit < scrambled.size(); ++digit)
        QVERIFY2(ScrambleText(WithDigit(scrambled, digit, 1), false) != text, qPrintable(scrambled));
}

void TestScrambler::keyAndNoiseCoverTheirFullRanges()
{
    QSet<QChar> high;
    QSet<QChar> low;
    int smallestKey = 65536;
    int largestKey = -1;
    for (int round = 0; round < 5000; ++round) {
        // A one-character text gives one group and the key: digits 0 and 3 are noise, and the last
        // four are the key.
        const QString scrambled = ScrambleText(QStringLiteral("x"), true);
        high.insert(scrambled[0]);
        low.insert(scrambled[3]);
        const int key = scrambled.right(4).toInt(nullptr, 16);
        smallestKey = std::min(smallestKey, key);
        largestKey = std::max(largestKey, key);
    }
    // Every one of the sixteen digit values must turn up in both noise places, and the keys must
    // come within 256 of both ends of the 16-bit range.
    QCOMPARE(high.size(), 16);
    QCOMPARE(low.size(), 16);
    QVERIFY2(smallestKey < 256, qPrintable(QString::number(smallestKey)));
    QVERIFY2(largestKey > 65535 - 256, qPrintable(QString::number(largestKey)));
}

QTEST_GUILESS_MAIN(TestScrambler)
#include "test_scrambler.moc"
