/*
 * Tests the path helpers against real files: each test that needs files makes them in a fresh
 * TempTree, and the table-driven ones feed QTest rows into a helper and compare. Expected paths
 * are written with "\" and Native() turns them into the platform's separator, so one table serves
 * every platform. The localFileState tests check both presence and error, which stays 0 except
 * beyond the path limit, where ENAMETOOLONG is expected.
 */
#include "support/TempTree.h"
#include "util/PathHelpers.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <cerrno>

using namespace ladewart;
using ladewart::test::TempTree;

// Needed so FilePresence can be a QTest column and be fetched.
Q_DECLARE_METATYPE(ladewart::FilePresence)

namespace {

// Writes a path with "\" standing for the platform separator.
QString Native(QString path)
{
    // On a platform whose separator is "/", "\data\" becomes "/data/".
    return path.replace(QLatin1Char('\\'), NativeSeparator());
}

} // namespace

class TestPathHelpers : public QObject
{
    Q_OBJECT

private slots:
    void splitPath_data();
    void splitPath();
    void separatorAppendedOnce_data();
    void separatorAppendedOnce();
    void convertSlashes_data();
    void convertSlashes();
    void appFolderIsTheProgramsFolder();
    void existence();
    void fileExistsWithWildcards();
    void localFileStateTakesTheNameAsItIs_data();
    void localFileStateTakesTheNameAsItIs();
    void localFileStateBeyondThePathLimit();
};

void TestPathHelpers::splitPath_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("name");
    // Without a separator the folder is not written: it keeps what the caller passed.
    QTest::newRow("bare name") << "readme.txt"
                               << "vorher"
                               << "readme.txt";
    // A path ending in a separator gives an empty name and keeps the separator on the folder.
    QTest::newRow("folder only") << Native("\\data\\") << Native("\\data\\") << "";
    QTest::newRow("folder and name") << Native("\\data\\sub\\a.htm") << Native("\\data\\sub\\") << "a.htm";
    // Empty input sets the name to empty but leaves the folder as passed.
    QTest::newRow("empty") << ""
                           << "vorher"
                           << "";
}

void TestPathHelpers::splitPath()
{
    QFETCH(QString, path);
    QFETCH(QString, folder);
    QFETCH(QString, name);
    // Both outputs start as "vorher" so a row can tell whether SplitPath wrote them.
    QString gotFolder = "vorher";
    QString gotName = "vorher";
    SplitPath(path, gotFolder, gotName);
    QCOMPARE(gotFolder, folder);
    QCOMPARE(gotName, name);
}

void TestPathHelpers::separatorAppendedOnce_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("expected");
    // Empty input gives the separator alone, and a path already ending in one is left unchanged.
    QTest::newRow("empty") << "" << Native("\\");
    QTest::newRow("root") << Native("\\") << Native("\\");
    QTest::newRow("without") << Native("\\data") << Native("\\data\\");
    QTest::newRow("with") << Native("\\data\\") << Native("\\data\\");
}

void TestPathHelpers::separatorAppendedOnce()
{
    QFETCH(QString, path);
    QFETCH(QString, expected);
    QCOMPARE(withTrailingSeparator(path), expected);
}

void TestPathHelpers::convertSlashes_data()
{
    QTest::addColumn<int>("direction");
    QTest::addColumn<QString>("expected");
    // Towards local paths "/" becomes the platform separator; a "\" stays on platforms where it is
    // an ordinary character of a name. Towards the server every "\" becomes "/".
    QTest::newRow("to local") << 0 << (NativeSeparator() == QLatin1Char('/') ? "a/b\\c" : "a\\b\\c");
    QTest::newRow("to remote") << 1 << "a/b/c";
    // Any other direction value returns the text unchanged.
    QTest::newRow("other direction") << 2 << "a/b\\c";
}

void TestPathHelpers::convertSlashes()
{
    QFETCH(int, direction);
    QFETCH(QString, expected);
    QCOMPARE(ConvertSlashes("a/b\\c", direction), expected);
}

void TestPathHelpers::appFolderIsTheProgramsFolder()
{
    const QString folder = AppFolder();
    QVERIFY(folder.endsWith(NativeSeparator()));
    // The test program's own file name must be found in that folder.
    QVERIFY(QFile::exists(folder + QFileInfo(QCoreApplication::applicationFilePath()).fileName()));
}

void TestPathHelpers::existence()
{
    TempTree tree;
    const QString file = tree.file("a.htm");
    const QString hidden = tree.file(".htaccess");
    const QString folder = tree.folder("sub");

    QVERIFY(FileExists(file));
    QVERIFY(FileExists(hidden)); // dot files are ordinary files here
    QVERIFY(!FileExists(folder));
    QVERIFY(!FileExists(tree.path("missing.htm")));
    // An empty path counts as neither file nor folder.
    QVERIFY(!FileExists(""));

    QVERIFY(FolderExists(folder));
    QVERIFY(FolderExists(withTrailingSeparator(folder)));
    QVERIFY(!FolderExists(file));
    QVERIFY(!FolderExists(tree.path("missing")));
    QVERIFY(!FolderExists(""));
}

void TestPathHelpers::fileExistsWithWildcards()
{
    TempTree tree;
    tree.file("index.htm");
    tree.folder("folder.dir");
    QVERIFY(FileExists(tree.path("*.htm")));
    QVERIFY(FileExists(tree.path("ind?x.htm")));
    QVERIFY(!FileExists(tree.path("*.gif")));
    QVERIFY(!FileExists(tree.path("*.dir"))); // only a folder matches
    // A wildcard below a missing folder finds nothing.
    QVERIFY(!FileExists(tree.path("fehlt/*.htm")));
    // As with the system's lookup, wildcards stand only in the last part of the path.
    tree.file("folder.dir/inner.htm");
    // A pattern in the last part matches inside a real folder; a pattern in an earlier part does
    // not expand.
    QVERIFY(FileExists(tree.path("folder.dir/inn*")));
    QVERIFY(!FileExists(tree.path("*.dir/inner.htm")));
}

void TestPathHelpers::localFileStateTakesTheNameAsItIs_data()
{
    QTest::addColumn<QString>("relative");
    QTest::addColumn<FilePresence>("presence");
    // The tree holds ab.htm, c?.htm, *.txt and the folder sub; names with ? or * that exist are
    // found by their literal name.
    QTest::newRow("a file") << "ab.htm" << FilePresence::Present;
    QTest::newRow("a file named with a question mark") << "c?.htm" << FilePresence::Present;
    QTest::newRow("a file named with an asterisk") << "*.txt" << FilePresence::Present;
    // Another file matching as a pattern would make a vanished file count as still there.
    QTest::newRow("question mark, only another name matching") << "a?.htm" << FilePresence::Missing;
    QTest::newRow("asterisk, only other names matching") << "*.htm" << FilePresence::Missing;
    QTest::newRow("missing") << "fehlt.htm" << FilePresence::Missing;
    // Folders and paths below a file count as missing, not as errors.
    QTest::newRow("a folder") << "sub" << FilePresence::Missing;
    QTest::newRow("below a file") << "ab.htm/x.htm" << FilePresence::Missing;
    QTest::newRow("empty") << "" << FilePresence::Missing;
}

void TestPathHelpers::localFileStateTakesTheNameAsItIs()
{
    QFETCH(QString, relative);
    TempTree tree;
    tree.file("ab.htm");
    tree.file("c?.htm");
    tree.file("*.txt");
    tree.folder("sub");
    // An empty row passes an empty path, not the tree's root, which is a folder.
    const LocalFileState state = localFileState(relative.isEmpty() ? QString() : tree.path(relative));
    QTEST(state.presence, "presence");
    // Every row here expects error 0: missing is a plain answer, not a failure.
    QCOMPARE(state.error, 0);
}

void TestPathHelpers::localFileStateBeyondThePathLimit()
{
    TempTree tree;
    const QString path = tree.fileBeyondPathLimit("tief");
    // fileBeyondPathLimit gives an empty path when no folder that deep can be made here.
    if (path.isEmpty())
        QSKIP("no folders this deep here");
    // The file is there; the system only cannot reach it by this path.
    const LocalFileState state = localFileState(path);
    QCOMPARE(state.presence, FilePresence::Unreadable);
    QCOMPARE(state.error, ENAMETOOLONG);
}

QTEST_GUILESS_MAIN(TestPathHelpers)
#include "test_path_helpers.moc"
