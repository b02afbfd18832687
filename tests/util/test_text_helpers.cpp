/*
 * Checks the text helpers from TextHelpers.h with data-driven Qt tests: QTest calls each _data
 * slot to build named rows, then runs the matching slot once per row, which fetches the columns
 * and compares the helper's result with the expected one. The rows cover range bounds, missing or
 * empty fields, the order in which placeholders are filled, backslash escapes in message texts,
 * and how control characters and invalid UTF-8 are made visible.
 */
#include "util/TextHelpers.h"

#include <QTest>

using namespace ladewart;

class TestTextHelpers : public QObject
{
    Q_OBJECT

private slots:
    void clampOrDefault_data();
    void clampOrDefault();
    void nthField_data();
    void nthField();
    void chooseText();
    void fillPlaceholders_data();
    void fillPlaceholders();
    void messageEscapes_data();
    void messageEscapes();
    void formatMessageTextDecodesInsertedValues();
    void hexPadded_data();
    void hexPadded();
    void cutAtNul_data();
    void cutAtNul();
    void withLineFeeds_data();
    void withLineFeeds();
    void escapeControlCharacters_data();
    void escapeControlCharacters();
    void escapeInvalidUtf8_data();
    void escapeInvalidUtf8();
};

// Both bounds are inclusive, so 0 and 18 pass through. Anything outside gives the fallback -7, not
// the nearer bound. When low is above high, as in 2..0, no value fits.
void TestTextHelpers::clampOrDefault_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("low");
    QTest::addColumn<int>("high");
    QTest::addColumn<int>("expected");
    QTest::newRow("inside") << 5 << 0 << 18 << 5;
    QTest::newRow("low bound") << 0 << 0 << 18 << 0;
    QTest::newRow("high bound") << 18 << 0 << 18 << 18;
    QTest::newRow("above") << 19 << 0 << 18 << -7;
    QTest::newRow("below") << -1 << 0 << 2 << -7;
    QTest::newRow("low above high") << 1 << 2 << 0 << -7;
}

void TestTextHelpers::clampOrDefault()
{
    QFETCH(int, value);
    QFETCH(int, low);
    QFETCH(int, high);
    QFETCH(int, expected);
    QCOMPARE(ClampOrDefault(value, low, high, -7), expected);
}

// Fields count from 1. Mode 0 matches case exactly and 1 ignores it. An empty separator returns
// the whole text as field 1. Adjacent, leading or trailing separators and a field number past the
// end all give an empty string.
void TestTextHelpers::nthField_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("n");
    QTest::addColumn<QString>("separator");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("expected");
    QTest::newRow("no separator in text") << "FTP-Ladewart" << 1 << "" << 0 << "FTP-Ladewart";
    QTest::newRow("empty field between blanks") << "a  b" << 2 << " " << 0 << "";
    QTest::newRow("empty text") << "" << 1 << " " << 0 << "";
    QTest::newRow("second field") << "a:b:c" << 2 << ":" << 0 << "b";
    QTest::newRow("last field") << "a:b:c" << 3 << ":" << 0 << "c";
    QTest::newRow("too few fields") << "a:b" << 3 << ":" << 0 << "";
    QTest::newRow("leading separator") << ":a" << 1 << ":" << 0 << "";
    QTest::newRow("trailing separator") << "a:" << 2 << ":" << 0 << "";
    QTest::newRow("multi-character separator") << "aXYbXYc" << 2 << "XY" << 0 << "b";
    QTest::newRow("binary compare respects case") << "aXb" << 2 << "x" << 0 << "";
    QTest::newRow("text compare ignores case") << "aXb" << 2 << "x" << 1 << "b";
}

void TestTextHelpers::nthField()
{
    QFETCH(QString, text);
    QFETCH(int, n);
    QFETCH(QString, separator);
    QFETCH(int, mode);
    QFETCH(QString, expected);
    QCOMPARE(NthField(text, n, separator, CompareMode(mode)), expected);
}

void TestTextHelpers::chooseText()
{
    QCOMPARE(ChooseText("ja", true, "nein"), QString("ja"));
    QCOMPARE(ChooseText("ja", false, "nein"), QString("nein"));
}

// Placeholders left without a value become empty. %10 is replaced before %1, so "[%10|%1]" gives
// "[Z|A]" rather than "[A0|A]". %1 is replaced before %2, so a %2 inside the first value is
// filled, but a %1 inside the second value stays.
void TestTextHelpers::fillPlaceholders_data()
{
    QTest::addColumn<QString>("templ");
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("expected");
    QTest::newRow("unused placeholder removed")
        << "app=%1&ver=%2&win=%3" << QStringList{"x", "1.0"} << "app=x&ver=1.0&win=";
    QTest::newRow("%10 before %1") << "[%10|%1]" << QStringList{"A", "", "", "", "", "", "", "", "", "Z"}
                                   << "[Z|A]";
    QTest::newRow("value holding a later placeholder is filled")
        << "%1" << QStringList{"<%2>", "two"} << "<two>";
    QTest::newRow("value holding an earlier placeholder stays")
        << "%2" << QStringList{"one", "<%1>"} << "<%1>";
    QTest::newRow("every occurrence") << "%1-%1" << QStringList{"x"} << "x-x";
}

// Rows give at most ten values, so the rest are padded with empty strings before args[0] to
// args[9] are read.
void TestTextHelpers::fillPlaceholders()
{
    QFETCH(QString, templ);
    QFETCH(QStringList, args);
    QFETCH(QString, expected);
    while (args.size() < 10)
        args.append(QString());
    QCOMPARE(FillPlaceholders(templ, args[0], args[1], args[2], args[3], args[4], args[5], args[6], args[7],
                              args[8], args[9]),
             expected);
}

void TestTextHelpers::messageEscapes_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("tab") << "a\\tb"
                         << "a\tb";
    QTest::newRow("upper-case N is CR") << "a\\Nb"
                                        << "a\rb";
    QTest::newRow("n is CR, not LF") << "a\\nb"
                                     << "a\rb";
    QTest::newRow("l is LF") << "a\\lb"
                             << "a\nb";
    QTest::newRow("h is quote") << "\\hx\\H"
                                << "\"x\"";
    QTest::newRow("double backslash") << "\\\\"
                                      << "\\";
    QTest::newRow("other character") << "\\x"
                                     << "x";
    QTest::newRow("trailing backslash dropped") << "abc\\"
                                                << "abc";
    QTest::newRow("escaped backslash starts no escape") << "\\\\n"
                                                        << "\\n";
}

void TestTextHelpers::messageEscapes()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(decodeMessageEscapes(text), expected);
}

void TestTextHelpers::formatMessageTextDecodesInsertedValues()
{
    // The \n in the template and the \t in the inserted value both come out decoded, as CR and as
    // a tab.
    QCOMPARE(FormatMessageText("Zeile %1\\nEnde", "a\\tb"), QString("Zeile a\tb\rEnde"));
}

// Digits are upper case and zero-padded on the left up to the width. A longer value is never cut:
// 4096 at width 2 gives "1000". A width of zero or below adds no padding, and -1 shows as its
// 32-bit two's complement.
void TestTextHelpers::hexPadded_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("expected");
    QTest::newRow("padded") << 255 << 4 << "00FF";
    QTest::newRow("negative") << -1 << 4 << "FFFFFFFF";
    QTest::newRow("never cut") << 4096 << 2 << "1000";
    QTest::newRow("zero width") << 10 << 0 << "A";
    QTest::newRow("negative width") << 10 << -3 << "A";
}

void TestTextHelpers::hexPadded()
{
    QFETCH(int, value);
    QFETCH(int, width);
    QFETCH(QString, expected);
    QCOMPARE(HexPadded(value, width), expected);
}

void TestTextHelpers::cutAtNul_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("no NUL") << "abc"
                            << "abc";
    QTest::newRow("NUL inside") << QString("ab") + QChar(0) + "cd"
                                << "ab";
    QTest::newRow("NUL first") << QString(QChar(0)) + "cd"
                               << "";
}

void TestTextHelpers::cutAtNul()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(CutAtNul(text), expected);
}

// CR LF becomes one LF and a lone CR becomes LF. In "a\r\r\nb" the first CR stands alone and the
// second pairs with the LF, giving two line feeds.
void TestTextHelpers::withLineFeeds_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("CR LF") << "a\r\nb"
                           << "a\nb";
    QTest::newRow("lone CR") << "a\rb"
                             << "a\nb";
    QTest::newRow("LF kept") << "a\nb"
                             << "a\nb";
    QTest::newRow("CR CR LF") << "a\r\r\nb"
                              << "a\n\nb";
    QTest::newRow("no break") << "abc"
                              << "abc";
}

void TestTextHelpers::withLineFeeds()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(WithLineFeeds(text), expected);
}

void TestTextHelpers::escapeControlCharacters_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");
    QTest::newRow("plain") << "Starte Upload von /w/a.htm"
                           << "Starte Upload von /w/a.htm";
    QTest::newRow("umlauts stay") << "Lösche Datei /w/Grüße.htm"
                                  << "Lösche Datei /w/Grüße.htm";
    QTest::newRow("a forged log line") << "/w/a\n2026-01-01 00:00:00 [OK].htm"
                                       << "/w/a\\n2026-01-01 00:00:00 [OK].htm";
    QTest::newRow("carriage return and tab") << "a\rb\tc"
                                             << "a\\rb\\tc";
    QTest::newRow("escape and delete") << QString::fromUtf8("a\x1b[2Jb\x7f") << "a\\x1b[2Jb\\x7f";
    QTest::newRow("C1 and line separator") << QString(QChar(0x85)) + QChar(0x2028) << "\\x85\\u2028";
    QTest::newRow("empty") << ""
                           << "";
}

void TestTextHelpers::escapeControlCharacters()
{
    QFETCH(QString, text);
    QFETCH(QString, shown);
    QCOMPARE(EscapeControlCharacters(text), shown);
}

// Valid UTF-8 is decoded, including four-byte sequences and an encoded U+FFFD. Every byte outside
// a valid sequence is shown as \x with two lower-case hex digits. Overlong forms, surrogates and
// code points above U+10FFFF count as invalid. A sequence that is cut short is escaped byte by
// byte, and the ASCII byte after it is kept.
void TestTextHelpers::escapeInvalidUtf8_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("shown");
    QTest::newRow("plain") << QByteArray("index.htm") << "index.htm";
    // The literal is split so that the "e" is not read as part of the \x9f escape.
    QTest::newRow("valid umlauts") << QByteArray("Gr\xc3\xbc\xc3\x9f"
                                                 "e.htm")
                                   << "Grüße.htm";
    QTest::newRow("four bytes") << QByteArray("\xf0\x9f\x98\x80") << QString::fromUtf8("\xf0\x9f\x98\x80");
    QTest::newRow("a real replacement character") << QByteArray("\xef\xbf\xbd") << QString(QChar(0xFFFD));
    QTest::newRow("latin-1 umlaut") << QByteArray("M\xfcller.htm") << "M\\xfcller.htm";
    QTest::newRow("two stray bytes") << QByteArray("a\xff\xfe") << "a\\xff\\xfe";
    QTest::newRow("cut at the end") << QByteArray("ab\xc3") << "ab\\xc3";
    QTest::newRow("cut before ascii") << QByteArray("\xe2\x82z") << "\\xe2\\x82z";
    QTest::newRow("overlong slash") << QByteArray("\xc0\xaf") << "\\xc0\\xaf";
    QTest::newRow("encoded surrogate") << QByteArray("\xed\xa0\x80") << "\\xed\\xa0\\x80";
    QTest::newRow("beyond unicode") << QByteArray("\xf4\x90\x80\x80") << "\\xf4\\x90\\x80\\x80";
    QTest::newRow("empty") << QByteArray() << "";
}

void TestTextHelpers::escapeInvalidUtf8()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, shown);
    QCOMPARE(EscapeInvalidUtf8(bytes), shown);
}

QTEST_GUILESS_MAIN(TestTextHelpers)
#include "test_text_helpers.moc"
