// Files named by settings or the command line: a FIFO, a device or a link in their place never holds
// the program, and what the program makes is for its owner only.
#include "support/TempTree.h"
#include "util/SafeFiles.h"

#include <QFileInfo>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace ladewart;
using ladewart::test::TempTree;

Q_DECLARE_METATYPE(ladewart::FileKind)

namespace {

// The permissions the system shows (QFileInfo adds the user's own to the owner's).
mode_t ModeOf(const QString& path)
{
    struct stat info;
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 07777 : 0;
}

// A FIFO with nobody at its other end: opening it the usual way would wait for good.
QString MakeFifo(TempTree& tree, const QString& name)
{
    const QString path = tree.path(name);
    return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0 ? path : QString();
}

} // namespace

class TestSafeFiles : public QObject
{
    Q_OBJECT

private slots:
    void newFileIsForItsOwnerOnly();
    void existingFileKeepsItsMode();
    void fifoIsNotWaitedFor_data();
    void fifoIsNotWaitedFor();
    void fifoWithAReaderTakesTheLine();
    void deviceIsRegularOnlyWhenAnyKindWillDo();
    void linkIsFollowedUnlessTheFileIsTheProgramsOwn();
    void privateFolder();
};

void TestSafeFiles::newFileIsForItsOwnerOnly()
{
    TempTree tree;
    const mode_t oldMask = ::umask(022);
    QFile file(tree.path("neu.txt"));
    const bool opened = openWithoutWaiting(file, QIODevice::WriteOnly | QIODevice::Append, FileKind::Any);
    ::umask(oldMask);
    QVERIFY(opened);
    QCOMPARE(file.write("Zeile\n"), qint64(6));
    file.close();
    QCOMPARE(ModeOf(tree.path("neu.txt")), mode_t(0600));

    QFile again(tree.path("neu.txt"));
    QVERIFY(openWithoutWaiting(again, QIODevice::ReadOnly, FileKind::OwnRegular));
    QCOMPARE(again.readAll(), QByteArray("Zeile\n"));
}

void TestSafeFiles::existingFileKeepsItsMode()
{
    TempTree tree;
    const QString path = tree.file("alt.txt", "alt\n");
    QVERIFY(::chmod(QFile::encodeName(path).constData(), 0644) == 0);
    QFile file(path);
    QVERIFY(openWithoutWaiting(file, QIODevice::WriteOnly | QIODevice::Append, FileKind::Regular));
    file.write("neu\n");
    file.close();
    QCOMPARE(ModeOf(path), mode_t(0644));
    QFile read(path);
    QVERIFY(read.open(QIODevice::ReadOnly));
    QCOMPARE(read.readAll(), QByteArray("alt\nneu\n"));
}

void TestSafeFiles::fifoIsNotWaitedFor_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<FileKind>("kind");
    QTest::newRow("read, a regular file wanted") << int(QIODevice::ReadOnly) << FileKind::Regular;
    QTest::newRow("read, the program's own file") << int(QIODevice::ReadOnly) << FileKind::OwnRegular;
    QTest::newRow("append, a regular file wanted")
        << int(QIODevice::WriteOnly | QIODevice::Append) << FileKind::Regular;
    // Nobody reads: the line is lost rather than the program held.
    QTest::newRow("append, any kind") << int(QIODevice::WriteOnly | QIODevice::Append) << FileKind::Any;
}

void TestSafeFiles::fifoIsNotWaitedFor()
{
    QFETCH(int, mode);
    QFETCH(FileKind, kind);
    TempTree tree;
    const QString fifo = MakeFifo(tree, "fifo");
    QVERIFY(!fifo.isEmpty());
    QFile file(fifo);
    QVERIFY(!openWithoutWaiting(file, QIODevice::OpenMode(mode), kind));
    QVERIFY(!file.isOpen());
}

void TestSafeFiles::fifoWithAReaderTakesTheLine()
{
    TempTree tree;
    const QString fifo = MakeFifo(tree, "fifo");
    QVERIFY(!fifo.isEmpty());
    const int reader = ::open(QFile::encodeName(fifo).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    QVERIFY(reader >= 0);
    QFile file(fifo);
    QVERIFY(openWithoutWaiting(file, QIODevice::WriteOnly | QIODevice::Append, FileKind::Any));
    QCOMPARE(file.write("Zeile\n"), qint64(6));
    file.close();
    char buffer[16] = {};
    QCOMPARE(::read(reader, buffer, sizeof buffer), ssize_t(6));
    ::close(reader);
    QCOMPARE(QByteArray(buffer), QByteArray("Zeile\n"));
}

void TestSafeFiles::deviceIsRegularOnlyWhenAnyKindWillDo()
{
    // A device that never ends would fill the memory of a reader that reads it whole.
    QFile zero(QStringLiteral("/dev/zero"));
    QVERIFY(!openWithoutWaiting(zero, QIODevice::ReadOnly, FileKind::Regular));
    QFile null(QStringLiteral("/dev/null"));
    QVERIFY(openWithoutWaiting(null, QIODevice::WriteOnly | QIODevice::Append, FileKind::Any));
    QCOMPARE(null.write("x"), qint64(1));
}

void TestSafeFiles::linkIsFollowedUnlessTheFileIsTheProgramsOwn()
{
    TempTree tree;
    const QString target = tree.file("ziel.txt", "Ziel");
    const QString link = tree.path("verweis.txt");
    QVERIFY(QFile::link(target, link));
    QFile own(link);
    QVERIFY(!openWithoutWaiting(own, QIODevice::ReadOnly, FileKind::OwnRegular));
    QFile followed(link);
    QVERIFY(openWithoutWaiting(followed, QIODevice::ReadOnly, FileKind::Regular));
    QCOMPARE(followed.readAll(), QByteArray("Ziel"));
}

void TestSafeFiles::privateFolder()
{
    TempTree tree;
    const mode_t oldMask = ::umask(022);
    const bool made = makePrivateFolder(tree.path("daten/zustand/"));
    ::umask(oldMask);
    QVERIFY(made);
    QCOMPARE(ModeOf(tree.path("daten/zustand")), mode_t(0700));
    // Only the folder asked for is private; one that was there stays as it is.
    QCOMPARE(ModeOf(tree.path("daten")), mode_t(0755));
    const QString shared = tree.folder("geteilt");
    QVERIFY(::chmod(QFile::encodeName(shared).constData(), 0755) == 0);
    QVERIFY(makePrivateFolder(shared));
    QCOMPARE(ModeOf(shared), mode_t(0755));
    QVERIFY(!makePrivateFolder(tree.file("datei")));
}

QTEST_GUILESS_MAIN(TestSafeFiles)
#include "test_safe_files.moc"
