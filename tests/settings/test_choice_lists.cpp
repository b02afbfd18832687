/*
 * Tests the fixed choice lists: the interval list's display texts and seconds at each of its
 * nineteen positions, FillIntervalList's parsing of a "text:seconds|…" table, and the
 * upper/lower-case choices in CaseTexts.
 */
#include "settings/ChoiceLists.h"

#include <QTest>

using namespace ladewart;

class TestChoiceLists : public QObject
{
    Q_OBJECT

private slots:
    void intervalList_data();
    void intervalList();
    void intervalListHasNineteenEntries();
    void everyIntervalDividesTheTickCounterRestart();
    void fillingAppendsAndParsesEachEntry_data();
    void fillingAppendsAndParsesEachEntry();
    void caseList();
};

void TestChoiceLists::intervalList_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("seconds");
    // Index 0 reads "sofort" but stands for 3 seconds, not 0.
    QTest::newRow("first") << 0 << "sofort" << 3;
    QTest::newRow("ten seconds") << 1 << "10 Sekunden" << 10;
    QTest::newRow("one minute") << 4 << "1 Minute" << 60;
    QTest::newRow("fifteen minutes") << 9 << "15 Minuten" << 900;
    QTest::newRow("one hour") << 11 << "1 Stunde" << 3600;
    QTest::newRow("ten hours") << 15 << "10 Stunden" << 36000;
    QTest::newRow("one day") << 16 << "1 Tag" << 86400;
    QTest::newRow("last") << 18 << "3 Tage" << 259200;
}

void TestChoiceLists::intervalList()
{
    QFETCH(int, index);
    QFETCH(QString, text);
    QFETCH(int, seconds);
    QCOMPARE(IntervalTexts().at(index), text);
    QCOMPARE(IntervalSeconds().at(index), seconds);
}

void TestChoiceLists::intervalListHasNineteenEntries()
{
    QCOMPARE(IntervalTexts().size(), 19);
    QCOMPARE(IntervalSeconds().size(), 19);
    const QList<int> expected{3,    10,   20,   30,    60,    120,   180,   300,    600,   900,
                              1800, 3600, 7200, 10800, 18000, 36000, 86400, 172800, 259200};
    QCOMPARE(IntervalSeconds(), expected);
}

void TestChoiceLists::everyIntervalDividesTheTickCounterRestart()
{
    // Each value must divide 25920000 with no remainder; for example, 259200 × 100 and 86400 × 300
    // both give 25920000.
    for (const int seconds : IntervalSeconds())
        QCOMPARE(25920000 % seconds, 0);
}

void TestChoiceLists::fillingAppendsAndParsesEachEntry_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QList<int>>("seconds");
    QTest::newRow("one entry") << "x:5" << QStringList{"vorher", "x"} << QList<int>{5};
    // Rounding is half to even: 2.5 gives 2, 3.5 gives 4 and 1.4 gives 1.
    QTest::newRow("fraction rounds, half to even")
        << "a:2.5|b:3.5|c:1.4" << QStringList{"vorher", "a", "b", "c"} << QList<int>{2, 4, 1};
    QTest::newRow("only the part after the first colon")
        << "a:7:9" << QStringList{"vorher", "a"} << QList<int>{7};
    // A missing colon, an empty number or a word all give 0 seconds.
    QTest::newRow("no number gives 0")
        << "a|b:|c:zehn" << QStringList{"vorher", "a", "b", "c"} << QList<int>{0, 0, 0};
}

void TestChoiceLists::fillingAppendsAndParsesEachEntry()
{
    QFETCH(QString, table);
    QFETCH(QStringList, texts);
    QFETCH(QList<int>, seconds);
    // The text list keeps its old entry and gets the table's texts appended, while the five old
    // seconds must all be gone, leaving only the table's values.
    QStringList filledTexts{"vorher"};
    QList<int> filledSeconds{99, 98, 97, 96, 95};
    FillIntervalList(table, filledTexts, filledSeconds);
    QCOMPARE(filledTexts, texts);
    QCOMPARE(filledSeconds, seconds);
}

void TestChoiceLists::caseList()
{
    QCOMPARE(CaseTexts(), (QStringList{"Nein: Beibehalten", "JA, ALLES GROSS", "ja, alles klein"}));
}

QTEST_GUILESS_MAIN(TestChoiceLists)
#include "test_choice_lists.moc"
