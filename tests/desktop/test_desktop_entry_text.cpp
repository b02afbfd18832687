// Escaped string values and the Exec value of desktop entry files.
#include "desktop/DesktopEntryText.h"

#include <QTest>

using namespace ladewart;

class TestDesktopEntryText : public QObject
{
    Q_OBJECT

private slots:
    void escapesStringValues_data();
    void escapesStringValues();
    void unknownEscapesStay();
    void execValueQuotesEveryArgument();
};

void TestDesktopEntryText::escapesStringValues_data()
{
    // Each row runs both ways: escaping the text gives the value, and unescaping the value gives
    // the text back.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("value");

    QTest::newRow("plain") << QStringLiteral("/home/a/x.ftplw") << QStringLiteral("/home/a/x.ftplw");
    QTest::newRow("empty") << QString() << QString();
    QTest::newRow("backslash") << QStringLiteral("a\\b") << QStringLiteral("a\\\\b");
    QTest::newRow("controls") << QStringLiteral("a\nb\tc\rd") << QStringLiteral("a\\nb\\tc\\rd");
    // Only a leading blank becomes \s; inner and trailing blanks stay as they are.
    QTest::newRow("leading blank kept") << QStringLiteral(" a b ") << QStringLiteral("\\sa b ");
    QTest::newRow("quotes and percent untouched") << QStringLiteral("\"%$`'") << QStringLiteral("\"%$`'");
}

void TestDesktopEntryText::escapesStringValues()
{
    QFETCH(QString, text);
    QFETCH(QString, value);

    QCOMPARE(EscapeDesktopValue(text), value);
    QCOMPARE(UnescapeDesktopValue(value), text);
}

void TestDesktopEntryText::unknownEscapesStay()
{
    // An unknown escape such as \q and a lone trailing backslash are left unchanged.
    QCOMPARE(UnescapeDesktopValue(QStringLiteral("a\\qb\\")), QStringLiteral("a\\qb\\"));
}

void TestDesktopEntryText::execValueQuotesEveryArgument()
{
    // Every argument is quoted, even one without blanks, and the quoted arguments are joined by
    // single spaces.
    QCOMPARE(
        DesktopExecValue({QStringLiteral("/usr/bin/ftp-ladewart"), QStringLiteral("/home/a/Kunde A.ftplw")}),
        QStringLiteral("\"/usr/bin/ftp-ladewart\" \"/home/a/Kunde A.ftplw\""));
    // Inside quotes: \" \` \$ \\ ; then every backslash doubled once more as a string value.
    QCOMPARE(DesktopExecValue({QStringLiteral("p"), QStringLiteral("\"`$\\%")}),
             QStringLiteral("\"p\" \"\\\\\"\\\\`\\\\$\\\\\\\\%%\""));
}

// Runs without a GUI, since only text functions are tested.
QTEST_GUILESS_MAIN(TestDesktopEntryText)
#include "test_desktop_entry_text.moc"
