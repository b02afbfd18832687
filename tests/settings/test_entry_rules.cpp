/*
 * Checks the text-tidying helpers from EntryRules with Qt's data-driven tests. Each `_data` slot
 * builds a table of typed input and expected output, and the matching slot fetches one row at a
 * time and compares the helper's result. The tables fix which whitespace counts: in the trimming
 * and type-list helpers only the space character is trimmed or collapsed, and tabs are kept. Local
 * folder rows are written with backslashes and passed through Native, so the same expectations
 * hold whatever separator the platform uses.
 */
#include "settings/EntryRules.h"

#include <QDir>
#include <QTest>

using namespace ladewart;

namespace {

// Writes "\" for the native separator, so one table serves every platform.
QString Native(QString path)
{
    // Only backslashes are replaced and forward slashes pass through, so any expected value that
    // needs the native separator must be written with "\\".
    return path.replace(QLatin1Char('\\'), QDir::separator());
}

} // namespace

class TestEntryRules : public QObject
{
    Q_OBJECT

private slots:
    void trimBlanks_data();
    void trimBlanks();
    void serverName_data();
    void serverName();
    void remoteDir_data();
    void remoteDir();
    void localDir_data();
    void localDir();
    void textTypes_data();
    void textTypes();
};

// Only the space character counts as a blank: "\ta\t" comes back unchanged, and a string of spaces
// alone trims to empty.
void TestEntryRules::trimBlanks_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("blanks around") << "  a b  "
                                   << "a b";
    QTest::newRow("tabs stay") << "\ta\t"
                               << "\ta\t";
    QTest::newRow("only blanks") << "   "
                                 << "";
    QTest::newRow("empty") << ""
                           << "";
}

void TestEntryRules::trimBlanks()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(TrimBlanks(text), expected);
}

void TestEntryRules::serverName_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("expected");
    QTest::newRow("prefix, slashes and blanks") << "  ftp://ftp.example.org/  "
                                                << "ftp.example.org";
    QTest::newRow("upper-case prefix stays") << "FTP://ftp.example.org/"
                                             << "FTP:ftp.example.org";
    QTest::newRow("folder part joins the name") << "example.org/web"
                                                << "example.orgweb";
    QTest::newRow("backslashes go too") << "\\\\server\\"
                                        << "server";
    QTest::newRow("prefix anywhere") << "aftp:b"
                                     << "ab";
    QTest::newRow("bare name unchanged") << "ftp.example.org"
                                         << "ftp.example.org";
    QTest::newRow("blanks inside stay") << " a  b "
                                        << "a  b";
}

void TestEntryRules::serverName()
{
    QFETCH(QString, typed);
    QFETCH(QString, expected);
    QCOMPARE(TidyServerName(typed), expected);
}

// Backslashes are turned into slashes, outer spaces are trimmed, and then exactly one final slash
// is removed. "/a//" keeps one slash, and " /a/ " gives "/a" only because trimming comes before
// the slash is removed. A lone "/" becomes empty.
void TestEntryRules::remoteDir_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("expected");
    QTest::newRow("backslashes and a final one") << "\\htdocs\\web\\"
                                                 << "/htdocs/web";
    QTest::newRow("single slash becomes empty") << "/"
                                                << "";
    QTest::newRow("two final slashes lose one") << "/a//"
                                                << "/a/";
    QTest::newRow("trimmed before the final slash goes") << " /a/ "
                                                         << "/a";
    QTest::newRow("no final slash") << "/a"
                                    << "/a";
    QTest::newRow("empty") << ""
                           << "";
}

void TestEntryRules::remoteDir()
{
    QFETCH(QString, typed);
    QFETCH(QString, expected);
    QCOMPARE(TidyRemoteDir(typed), expected);
}

// In every row the result ends in one native separator, which is added only when it is missing,
// and an empty entry becomes the separator alone. Leading spaces are dropped, but a trailing space
// survives in front of the added separator, so "/srv/www " gives "\srv\www \".
void TestEntryRules::localDir_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("expected");
    QTest::newRow("forward slashes") << "/home/web/site" << Native("\\home\\web\\site\\");
    QTest::newRow("already ends in a separator") << Native("\\srv\\www\\") << Native("\\srv\\www\\");
    QTest::newRow("empty becomes the root") << "" << Native("\\");
    QTest::newRow("blank at the end stays before the separator") << "/srv/www " << Native("\\srv\\www \\");
    QTest::newRow("blanks in front go") << "  /srv" << Native("\\srv\\");
}

void TestEntryRules::localDir()
{
    QFETCH(QString, typed);
    QFETCH(QString, expected);
    QCOMPARE(TidyLocalDir(typed), expected);
}

// Runs of spaces collapse to a single space and outer spaces are trimmed. Tabs, even two in a row,
// are left as typed, so a list separated by tabs is not normalized.
void TestEntryRules::textTypes_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("expected");
    QTest::newRow("blanks around and between") << "  .htm    .html  .php "
                                               << ".htm .html .php";
    QTest::newRow("odd run of blanks") << ".a   .b"
                                       << ".a .b";
    QTest::newRow("tabs stay") << ".a\t\t.b"
                               << ".a\t\t.b";
    QTest::newRow("single blanks unchanged") << ".htm .txt"
                                             << ".htm .txt";
}

void TestEntryRules::textTypes()
{
    QFETCH(QString, typed);
    QFETCH(QString, expected);
    QCOMPARE(TidyTextTypes(typed), expected);
}

// QTEST_GUILESS_MAIN generates a main that runs the private slots without a GUI application
// object. The .moc include is needed because this .cpp file declares a Q_OBJECT class.
QTEST_GUILESS_MAIN(TestEntryRules)
#include "test_entry_rules.moc"
