// The folder scanner on real trees: order, paths, times, links, skipped entries and failed listings.
#include "engine/FolderScanner.h"
#include "support/CountingEventPump.h"
#include "support/RootRightsSuspended.h"
#include "support/SnapshotChecks.h"
#include "support/TempTree.h"
#include "util/EventPump.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QSet>
#include <QTest>

#include <climits>
#include <functional>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace ladewart;
using ladewart::test::CountingEventPump;
using ladewart::test::ExpectSameSnapshot;
using ladewart::test::RootRightsSuspended;
using ladewart::test::TempTree;

namespace {

// An empty file made with the system's own call, for names Qt would not pass on unchanged.
bool MakeFile(const QByteArray& path)
{
    // The file is made from its raw bytes, so no name decoding happens. O_CLOEXEC keeps the
    // descriptor out of any child process. The result is true only if both the open and the close
    // succeed. An existing file is opened again without truncation and still counts as success.
    const int fd = ::open(path.constData(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
    return fd >= 0 && ::close(fd) == 0;
}

// The folder with the file "drin.htm" in it.
bool MakeFolderWithFile(const QByteArray& folder)
{
    // mkdir fails when the folder already exists, so this succeeds only on a fresh folder. The
    // file name is appended to the raw bytes, so the folder name never passes through decoding.
    return ::mkdir(folder.constData(), 0755) == 0 && MakeFile(folder + "/drin.htm");
}

// Remembers, at every call, how many files the snapshot held and whether a folder of the tree was
// open; it may also run one action, as a handler woken by the pump could.
class RecordingPump final : public EventPump
{
public:
    // The tree is canonicalised once because the targets read from /proc/self/fd are resolved
    // paths. Without that, a tree under a linked temporary folder would never match. The snapshot
    // is held by reference, so each call reads its live size while the scan fills it, and the pump
    // must not outlive it.
    RecordingPump(const FolderSnapshot& snapshot, const QString& tree)
        : m_snapshot(snapshot), m_tree(QFileInfo(tree).canonicalFilePath())
    {
    }

    // The scanner calls this between folders. The size and the open count are recorded before the
    // action runs, so they show the state the scanner left, not the state the action makes.
    void processEvents() override
    {
        m_sizes.append(m_snapshot.size());
        // The counts are summed over every call, so any nonzero total means a folder of the tree
        // was still open during at least one pump call.
        m_openFolders += OpenDescriptorsBelow(m_tree);
        if (m_action) {
            // The action is moved out and the member cleared before it runs. It therefore fires
            // once only, even if it causes another pump call, and a new action it sets with
            // runOnce is kept for the next call.
            auto action = std::move(m_action);
            m_action = nullptr;
            action();
        }
    }

    // This replaces any action that has not run yet; the next processEvents call runs it.
    void runOnce(std::function<void()> action) { m_action = std::move(action); }
    QList<qsizetype> sizes() const { return m_sizes; }
    int openFolders() const { return m_openFolders; }

private:
    // Each entry of /proc/self/fd is a link to what that descriptor refers to. Counting the
    // entries whose target starts with the tree path finds the folders and files of the tree that
    // this process still holds open.
    static int OpenDescriptorsBelow(const QString& tree)
    {
        int count = 0;
        const QDir fds(QStringLiteral("/proc/self/fd"));
        // QDir::System also lets through links whose targets are not files, such as pipes and
        // sockets, which the other filters would drop.
        for (const QFileInfo& fd :
             fds.entryInfoList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
            if (fd.symLinkTarget().startsWith(tree))
                ++count;
        }
        return count;
    }

    const FolderSnapshot& m_snapshot;
    QString m_tree;
    // Holds one entry per pump call: the snapshot's file count at that moment.
    QList<qsizetype> m_sizes;
    int m_openFolders = 0;
    // Empty means there is nothing to run at the next call.
    std::function<void()> m_action;
};

// The entries of a folder in the order the system's listing really delivers them.
QStringList ListingOrder(const QString& folder)
{
    QStringList names;
    // readdir returns entries unsorted, in the file system's own order, which is the order the
    // scanner must follow. A folder that cannot be opened yields an empty list, not a failure.
    DIR* dir = ::opendir(QFile::encodeName(folder).constData());
    if (!dir)
        return names;
    while (const dirent* entry = ::readdir(dir)) {
        const QString name = QFile::decodeName(entry->d_name);
        // readdir also returns the "." and ".." entries, and the snapshot never holds them.
        if (name != QLatin1String(".") && name != QLatin1String(".."))
            names.append(name);
    }
    ::closedir(dir);
    return names;
}

bool IsFolder(const QString& path)
{
    // QFileInfo::isDir follows symbolic links. The trees walked with it here hold no links, so
    // that makes no difference.
    return QFileInfo(path).isDir();
}

// The stated walk, written plainly: a folder's files in listing order, then each subfolder's whole
// subtree, last-listed subfolder first. Also collects the file count after each folder.
void ExpectedWalk(const QString& folder, QStringList& paths, QList<qsizetype>& sizesAfterFolder)
{
    // The folder must end in a separator, because names are appended to it directly.
    const QStringList names = ListingOrder(folder);
    QStringList subfolders;
    for (const QString& name : names) {
        const QString full = folder + name;
        if (IsFolder(full))
            subfolders.prepend(full + QLatin1Char('/'));
        else
            paths.append(full);
    }
    // The count is cumulative and taken once per folder after its own files. This matches
    // RecordingPump, which records one size per pump call, made after each folder's files are in.
    sizesAfterFolder.append(paths.size());
    for (const QString& subfolder : subfolders)
        ExpectedWalk(subfolder, paths, sizesAfterFolder);
}

bool SetTime(const QString& path, qint64 seconds, long nanoseconds, bool ofLinkItself = false)
{
    // Access and modification time are both set to the same seconds and nanoseconds.
    const timespec times[2] = {{seconds, nanoseconds}, {seconds, nanoseconds}};
    // With ofLinkItself, the link's own times change instead of its target's. This lets a test
    // give a link and its target different times.
    return ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times,
                       ofLinkItself ? AT_SYMLINK_NOFOLLOW : 0) == 0;
}

// While it lives, a test that runs as root acts as an ordinary user on the tree, so that access
// rights bind as they do for the program's users: the tree is handed to that user, and root's own
// rights come back at the end. Without root it changes nothing.
QString WithoutTrailingSeparator(QString path)
{
    // chop(1) always drops the last character. The callers pass tree.root(), which ends in a
    // separator, as the paths built like tree.root() + "a.htm" show.
    path.chop(1);
    return path;
}

} // namespace

// Each private slot is one test case. A slot ending in _data supplies rows for the slot of the
// same name, which then runs once per row.
class TestFolderScanner : public QObject
{
    Q_OBJECT

private slots:
    void orderOfTheExample();
    void orderFollowsListingOnDeeperTree();
    void trailingSeparatorMakesNoDifference();
    void emptyFolder();
    void onlySubfolders();
    void hiddenEntriesAreListed();
    void excludeSubfolders();
    void timesAreModificationTimes();
    void namesAreKeptAsListed();
    void namesWithQuestionMarkAreOrdinary();
    void undecodableNamesAreSkipped();
    void namesWithControlCharactersAreSkipped();
    void entriesGoneBeforeTheirQueryAreSkipped();
    void specialFilesAreSkipped();
    void linkToFileCountsWithTargetTime();
    void linkToFolderIsNotEntered();
    void startFolderMayBeALink();
    void startFolderRefusingQueriesFails();
    void missingStartFolderFails_data();
    void missingStartFolderFails();
    void subfolderGoneBeforeItsListingIsUnreadable();
    void unreadableSubfoldersLeaveTheRest_data();
    void unreadableSubfoldersLeaveTheRest();
    void folderTooDeepIsUnreadable();
    void foldersShowWhereTheirFilesStand();
    void rescanEqualsAWholeScan_data();
    void rescanEqualsAWholeScan();
    void rescanOfUnreadableFolderKeepsIt();
};

void TestFolderScanner::orderOfTheExample()
{
    TempTree tree;
    tree.file(QStringLiteral("a.htm"));
    tree.file(QStringLiteral("x/x1.htm"));
    tree.file(QStringLiteral("x/xx/xx1.htm"));
    tree.file(QStringLiteral("b.gif"));
    tree.file(QStringLiteral("y/y1.htm"));
    tree.file(QStringLiteral("y/z/z1.htm"));

    // Files in listing order, then the subfolders last-listed first, each subtree whole.
    const QString root = tree.root();
    // The expected order is built from the real listing, because readdir order depends on the file
    // system and cannot be written down in advance.
    const QStringList listing = ListingOrder(root);
    // There are four entries: a.htm, b.gif, x and y. This checks that nothing else sits in the
    // root, which would upset the expected list.
    QCOMPARE(listing.size(), 4);
    QStringList expected;
    for (const QString& name : listing) {
        if (!IsFolder(root + name))
            expected << root + name;
    }
    // Walking the listing backwards puts the last-listed subfolder first. Each subfolder holds one
    // file and at most one deeper folder, so within it the order is fixed: its own file, then the
    // deeper one.
    for (auto it = listing.crbegin(); it != listing.crend(); ++it) {
        if (*it == QLatin1String("x"))
            expected << tree.path(QStringLiteral("x/x1.htm")) << tree.path(QStringLiteral("x/xx/xx1.htm"));
        else if (*it == QLatin1String("y"))
            expected << tree.path(QStringLiteral("y/y1.htm")) << tree.path(QStringLiteral("y/z/z1.htm"));
    }

    FolderSnapshot snapshot;
    CountingEventPump pump;
    QVERIFY(scanFolderTree(snapshot, root, false, pump).ok);
    QCOMPARE(snapshot.FilePaths, expected);
    QCOMPARE(snapshot.FileTimes.size(), snapshot.FilePaths.size());
}

void TestFolderScanner::orderFollowsListingOnDeeperTree()
{
    TempTree tree;
    // "." is the root itself, so the root also gets six files.
    const QStringList folders{QStringLiteral("."),   QStringLiteral("k"),   QStringLiteral("m"),
                              QStringLiteral("k/p"), QStringLiteral("k/q"), QStringLiteral("k/q/r"),
                              QStringLiteral("m/s"), QStringLiteral("leer")};
    for (const QString& folder : folders) {
        tree.folder(folder);
        for (int i = 0; i < 6; ++i)
            tree.file(folder + QStringLiteral("/datei%1.htm").arg(i));
    }
    // This adds a folder without files. The walk still pumps once for it, and its size entry
    // repeats the previous count.
    tree.folder(QStringLiteral("leer/ganz leer"));

    QStringList expected;
    QList<qsizetype> expectedSizes;
    ExpectedWalk(tree.root(), expected, expectedSizes);

    FolderSnapshot snapshot;
    RecordingPump pump(snapshot, WithoutTrailingSeparator(tree.root()));
    QVERIFY(scanFolderTree(snapshot, tree.root(), false, pump).ok);
    QCOMPARE(snapshot.FilePaths, expected);
    // Six files in each of the eight folders make 48. The empty "ganz leer" adds none.
    QCOMPARE(snapshot.size(), 6 * folders.size());
    // One pump per folder, each after that folder's files are in and its listing is closed.
    QCOMPARE(pump.sizes(), expectedSizes);
    // A total of zero over all calls shows that the scanner closes each folder's listing before
    // the pump runs.
    QCOMPARE(pump.openFolders(), 0);
}

void TestFolderScanner::trailingSeparatorMakesNoDifference()
{
    TempTree tree;
    tree.file(QStringLiteral("a.htm"));
    tree.file(QStringLiteral("sub/b.htm"));
    CountingEventPump pump;

    FolderSnapshot withSeparator;
    QVERIFY(scanFolderTree(withSeparator, tree.root(), false, pump).ok);
    FolderSnapshot withoutSeparator;
    // One pump serves both scans. Paths must come out with a single separator either way, as the
    // set comparison against tree.root() + name checks.
    QVERIFY(scanFolderTree(withoutSeparator, WithoutTrailingSeparator(tree.root()), false, pump).ok);

    QCOMPARE(withoutSeparator.FilePaths, withSeparator.FilePaths);
    QCOMPARE(withoutSeparator.FileTimes, withSeparator.FileTimes);
    QCOMPARE(
        QSet<QString>(withSeparator.FilePaths.begin(), withSeparator.FilePaths.end()),
        QSet<QString>({tree.root() + QStringLiteral("a.htm"), tree.root() + QStringLiteral("sub/b.htm")}));
}

void TestFolderScanner::emptyFolder()
{
    TempTree tree;
    FolderSnapshot snapshot;
    // A stale entry is put in first to show that a successful scan replaces the snapshot's content
    // and does not append to it.
    snapshot.FilePaths << QStringLiteral("/alt/a.htm");
    snapshot.FileTimes << 1;
    RecordingPump pump(snapshot, WithoutTrailingSeparator(tree.root()));

    QVERIFY(scanFolderTree(snapshot, tree.root(), false, pump).ok);
    QVERIFY(snapshot.FilePaths.isEmpty());
    QVERIFY(snapshot.FileTimes.isEmpty());
    // The root alone is listed, so there is exactly one pump call, made with zero files.
    QCOMPARE(pump.sizes(), QList<qsizetype>{0});
}

void TestFolderScanner::onlySubfolders()
{
    TempTree tree;
    const QString a = tree.file(QStringLiteral("eins/a.htm"));
    const QString b = tree.file(QStringLiteral("zwei/drei/b.htm"));
    FolderSnapshot snapshot;
    CountingEventPump pump;
    QVERIFY(scanFolderTree(snapshot, tree.root(), false, pump).ok);
    QCOMPARE(QSet<QString>(snapshot.FilePaths.begin(), snapshot.FilePaths.end()), QSet<QString>({a, b}));
}

void TestFolderScanner::hiddenEntriesAreListed()
{
    TempTree tree;
    const QString hiddenFile = tree.file(QStringLiteral(".versteckt.htm"));
    const QString inHiddenFolder = tree.file(QStringLiteral(".verborgen/a.htm"));
    FolderSnapshot snapshot;
    CountingEventPump pump;
    QVERIFY(scanFolderTree(snapshot, tree.root(), false, pump).ok);
    QVERIFY(snapshot.FilePaths.contains(hiddenFile));
    QVERIFY(snapshot.FilePaths.contains(inHiddenFolder));
    QCOMPARE(snapshot.size(), 2);
}

void TestFolderScanner::excludeSubfolders()
{
    TempTree tree;
    const QString top = tree.file(QStringLiteral("oben.htm"));
    tree.file(QStringLiteral("sub/unten.htm"));
    tree.file(QStringLiteral("sub/tiefer/ganz.htm"));
    FolderSnapshot snapshot;
    RecordingPump pump(snapshot, WithoutTrailingSeparator(tree.root()));
    // Passing true leaves subfolders out. The files of sub and sub/tiefer must not appear, and
    // those folders are not even listed.
    QVERIFY(scanFolderTree(snapshot, tree.root(), true, pump).ok);
    QCOMPARE(snapshot.FilePaths, QStringList{top});
    // Only the start folder was listed.
    QCOMPARE(pump.sizes(), QList<qsizetype>{1});
}

void TestFolderScanner::timesAreModificationTimes()
{
    TempTree tree;
    const QString a = tree.file(QStringLiteral("a.htm"));
    const QString b = tree.file(QStringLiteral("sub/b.htm"));
    // 981158400 s and 123456789 ns are stored as 981158400 × 10^9 + 123456789 =
    // 981158400123456789. So times are nanoseconds at full precision.
    QVERIFY(SetTime(a, 981158400, 123456789));
    QVERIFY(SetTime(b, 1700000000, 0));

    FolderSnapshot snapshot;
    CountingEventPump pump;
    QVERIFY(scanFolderTree(snapshot, tree.root(), false, pump).ok);
    QCOMPARE(snapshot.FileTimes.size(), 2);
    QCOMPARE(snapshot.FileTimes.at(snapshot.FilePaths.indexOf(a)), Q_INT64_C(981158400123456789));
    QCOMPARE(snapshot.FileTimes.at(snapshot.FilePaths.indexOf(b)), Q_INT64_C(1700000000000000000));

    // An unchanged tree scans equal; a touched file does not.
    FolderSnapshot again;
    QVERIFY(scanFolderTree(again, tree.root(), false, pump).ok);
    QCOMPARE(again.FileTimes, snapshot.FileTimes);
    // Moving the time by one nanosecond moves the stored value by exactly one, which shows that
    // nothing is rounded to whole seconds.
    QVERIFY(SetTime(b, 1700000000, 1));
    QVERIFY(scanFolderTree(again, tree.root(), false, pump).ok);
    QCOMPARE(again.FileTimes.at(again.FilePaths.indexOf(b)), Q_INT64_C(1700000000000000001));
}

void TestFolderScanner::namesAreKeptAsListed()
{
    TempTree tree;
    const QString umlauts = tree.file(QStringLiteral("Übersicht Größe.HTM"));
    const QString blanks = tree.file(QStringLiteral("mit  zwei Blanks/ä.htm"));
    FolderSnapshot snapshot;
    CountingEventPump pump;
    QVERIFY(scanFolderTree(snapshot, tree.root(), false, pump).ok);
    QCOMPARE(QSet<QString>(snapshot.FilePaths.begin(), snapshot.FilePaths.end()),
             QSet<QString>({umlauts, blanks}));
    // Every stored path must name an existing file, so a name decoded from the listing leads back
    // to the same file.
    for (const QString& path : std::as_const(snapshot.FilePaths))
        QVERIFY2(QFileInfo::exists(path), qPrintable(path));
}

void TestFolderScanner::namesWithQuestionMarkAreOrdinary()
{
    // On this system "?" is a character like any other, not a stand-in for one the listing lost.
    TempTree tree;
    const QString question = tree.file(QStringLiteral("a?b.htm"));
    const QString inside = tree.file(QStringLiteral("frage?/innen.htm"));
    const QString plain = tree.file(QStringLiteral("ab.htm"));
    FolderSnapshot snapshot;
    CountingEventPump pump;
    QVERIFY(scanFolderTree(snapshot, tree.root(), false, pump).ok);
    QCOMPARE(QSet<QString>(snapshot.FilePaths.cbegin(), snapshot.FilePaths.cend()),
             QSet<QString>({question, inside, plain}));
    // "inside" is the only file in a subfolder, so it must follow both of the root's own files.
    QCOMPARE(snapshot.FilePaths.last(), inside); // the subfolder after the folder's own files
}

void TestFolderScanner::undecodableNamesAreSkipped()
{
    TempTree tree;
    const QString plain = tree.file(QStringLiteral("gut.htm"));
    const QString below = tree.file(QStringLiteral("sub/auch.htm"));
    // Bytes that are no valid UTF-8 cannot be named again through a decoded path.
    const QByteArray file = tree.rawPath(QString(), "kaputt\xff\xfe.htm");
    const QByteArray folder = tree.rawPath(QStringLiteral("sub"), "ordner\xe4");
    // Some file systems refuse such bytes. The test then has nothing to check and is skipped
    // instead of failing.
    if (!MakeFile(file))
        QSKIP("this file system refuses names that are not UTF-8");
    QVERIFY(MakeFolderWithFile(folder));

    FolderSnapshot snapshot;
    CountingEventPump pump;
    const ScanResult result = scanFolderTree(snapshot, tree.root(), false, pump);
    QVERIFY(result.ok);
    QCOMPARE(snapshot.FilePaths, QStringList({plain, below}));
    // Said, so the caller can tell: the file of the watched folder, then the folder below.
    QCOMPARE(result.undecodable.size(), 2);
    // The folder is reported as the listed folder's path with its trailing separator. The root
    // already ends in one.
    QCOMPARE(result.undecodable[0].folder, tree.root());
    QCOMPARE(result.undecodable[0].name, QByteArray("kaputt\xff\xfe.htm"));
    QVERIFY(!result.undecodable[0].isFolder);
    QCOMPARE(result.undecodable[0].fault, NameFault::NotUtf8);
    QCOMPARE(result.undecodable[1].folder, tree.path(QStringLiteral("sub")) + QDir::separator());
    QCOMPARE(result.undecodable[1].name, QByteArray("ordner\xe4"));
    QVERIFY(result.undecodable[1].isFolder);

    // A folder listed again says it again; without subfolders the folder is no concern.
    QStringList touched;
    // Only sub/ is listed again, so only the bad folder name inside it is reported. The root's bad
    // file name is not.
    const ScanResult again =
        RescanFolders(snapshot, tree.root(), {tree.path(QStringLiteral("sub")) + '/'}, false, pump, touched);
    QCOMPARE(again.undecodable.size(), 1);
    QCOMPARE(again.undecodable[0].name, QByteArray("ordner\xe4"));
    // A flat scan lists the root only, so only the file is reported, and the folder inside sub is
    // never reached.
    const ScanResult flat = scanFolderTree(snapshot, tree.root(), true, pump);
    QCOMPARE(flat.undecodable.size(), 1);
    QVERIFY(!flat.undecodable[0].isFolder);
}

void TestFolderScanner::namesWithControlCharactersAreSkipped()
{
    // No FTP command can carry these names; in the snapshot they would fail at the server every cycle.
    TempTree tree;
    const QString plain = tree.file(QStringLiteral("gut.htm"));
    const QString below = tree.file(QStringLiteral("sub/auch.htm"));
    // Each name holds one control character, in various positions, including a name made of
    // nothing but one.
    const QList<QByteArray> files{"zeilen\numbruch.htm", "wagen\rruecklauf.htm", "tab\tzeichen.htm",
                                  "klingel\x07.htm", "\x1b.htm"};
    for (const QByteArray& name : files)
        QVERIFY(MakeFile(tree.rawPath(QString(), name)));
    const QByteArray folder = tree.rawPath(QStringLiteral("sub"), "ordner\nzwei");
    QVERIFY(MakeFolderWithFile(folder));

    FolderSnapshot snapshot;
    CountingEventPump pump;
    const ScanResult result = scanFolderTree(snapshot, tree.root(), false, pump);
    QVERIFY(result.ok);
    QVERIFY(result.unreadable.isEmpty());
    QCOMPARE(snapshot.FilePaths, QStringList({plain, below}));
    // The folder of such a name is not entered either.
    QCOMPARE(snapshot.Folders.size(), 2);

    QSet<QByteArray> skipped;
    for (const UndecodableName& entry : result.undecodable) {
        QCOMPARE(entry.fault, NameFault::ControlCharacter);
        QCOMPARE(entry.isFolder, entry.name == "ordner\nzwei");
        QCOMPARE(entry.folder,
                 entry.isFolder ? tree.path(QStringLiteral("sub")) + QDir::separator() : tree.root());
        skipped.insert(entry.name);
    }
    // The five bad file names in the root plus the one bad folder name in sub make six reports.
    QCOMPARE(result.undecodable.size(), files.size() + 1);
    QCOMPARE(skipped, QSet<QByteArray>(files.cbegin(), files.cend()) + QSet<QByteArray>{"ordner\nzwei"});

    QStringList touched;
    const ScanResult again =
        RescanFolders(snapshot, tree.root(), {tree.path(QStringLiteral("sub")) + '/'}, false, pump, touched);
    QCOMPARE(again.undecodable.size(), 1);
    QCOMPARE(again.undecodable.at(0).name, QByteArray("ordner\nzwei"));
    // The rescan of sub leaves the snapshot as the whole scan left it; no bad name slips in on the
    // second listing.
    QCOMPARE(snapshot.FilePaths, QStringList({plain, below}));
}

void TestFolderScanner::entriesGoneBeforeTheirQueryAreSkipped()
{
    // A link whose target is gone is listed but cannot be queried, just like a file deleted between
    // the listing and its query; a link to itself cannot be queried either.
    TempTree tree;
    const QString before = tree.file(QStringLiteral("a.htm"));
    // QFile::link takes the target first. weg.htm is never made, so this link dangles.
    QVERIFY(QFile::link(tree.path(QStringLiteral("weg.htm")), tree.path(QStringLiteral("verwaist.htm"))));
    // A link pointing at its own name cannot be resolved: querying it fails with a loop error, and
    // the scan skips it.
    QVERIFY(
        QFile::link(tree.path(QStringLiteral("schleife.htm")), tree.path(QStringLiteral("schleife.htm"))));
    const QString after = tree.file(QStringLiteral("sub/z.htm"));

    FolderSnapshot snapshot;
    CountingEventPump pump;
    const ScanResult result = scanFolderTree(snapshot, tree.root(), false, pump);
    QVERIFY(result.ok);
    QCOMPARE(QSet<QString>(snapshot.FilePaths.begin(), snapshot.FilePaths.end()),
             QSet<QString>({before, after}));
}

void TestFolderScanner::specialFilesAreSkipped()
{
    TempTree tree;
    const QString plain = tree.file(QStringLiteral("a.htm"));
    // mkfifo returns 0 on success. A named pipe is neither a regular file nor a folder, and it
    // must not appear in the snapshot.
    QCOMPARE(::mkfifo(QFile::encodeName(tree.path(QStringLiteral("rohr.htm"))).constData(), 0600), 0);
    FolderSnapshot snapshot;
    CountingEventPump pump;
    QVERIFY(scanFolderTree(snapshot, tree.root(), false, pump).ok);
    QCOMPARE(snapshot.FilePaths, QStringList{plain});
}

void TestFolderScanner::linkToFileCountsWithTargetTime()
{
    TempTree tree;
    TempTree outside;
    const QString target = outside.file(QStringLiteral("ziel.htm"));
    QVERIFY(SetTime(target, 1000000000, 500));
    const QString link = tree.path(QStringLiteral("verweis.htm"));
    QVERIFY(QFile::link(target, link));
    // The link's own time is set apart from the target's. The stored 1000000000 s + 500 ns =
    // 1000000000000000500 proves that the target's time is used.
    QVERIFY(SetTime(link, 1600000000, 0, true));

    FolderSnapshot snapshot;
    CountingEventPump pump;
    QVERIFY(scanFolderTree(snapshot, tree.root(), false, pump).ok);
    QCOMPARE(snapshot.FilePaths, QStringList{link});
    QCOMPARE(snapshot.FileTimes, QList<qint64>{Q_INT64_C(1000000000000000500)});
}

void TestFolderScanner::linkToFolderIsNotEntered()
{
    TempTree tree;
    const QString inside = tree.file(QStringLiteral("echt/a.htm"));
    QVERIFY(QFile::link(tree.path(QStringLiteral("echt")), tree.path(QStringLiteral("verweis"))));
    // A link back to the start folder would loop forever if it were followed.
    QVERIFY(QFile::link(WithoutTrailingSeparator(tree.root()), tree.path(QStringLiteral("echt/zurueck"))));

    FolderSnapshot snapshot;
    CountingEventPump pump;
    QVERIFY(scanFolderTree(snapshot, tree.root(), false, pump).ok);
    // a.htm appears once, so neither link is followed. Following the link to echt would list a.htm
    // a second time, and following zurueck would never end.
    QCOMPARE(snapshot.FilePaths, QStringList{inside});
}

void TestFolderScanner::startFolderMayBeALink()
{
    TempTree tree;
    TempTree links;
    tree.file(QStringLiteral("a.htm"));
    const QString link = links.path(QStringLiteral("beobachtet"));
    QVERIFY(QFile::link(WithoutTrailingSeparator(tree.root()), link));

    FolderSnapshot snapshot;
    CountingEventPump pump;
    QVERIFY(scanFolderTree(snapshot, link, false, pump).ok);
    // The path keeps the link's name as given, with "/a.htm" appended, and is not resolved to the
    // real folder.
    QCOMPARE(snapshot.FilePaths, QStringList{link + QStringLiteral("/a.htm")});
}

void TestFolderScanner::startFolderRefusingQueriesFails()
{
    TempTree tree;
    tree.file(QStringLiteral("gesperrt/a.htm"));
    const QString locked = tree.path(QStringLiteral("gesperrt"));
    // Readable but not searchable: the names can be listed, their metadata cannot be read.
    QVERIFY(QFile::setPermissions(locked, QFileDevice::ReadOwner));
    const auto unlock = qScopeGuard([&] {
        QFile::setPermissions(locked,
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    });
    FolderSnapshot snapshot;
    CountingEventPump pump;
    // Root ignores access rights, so these rights are dropped while the scan runs; the scan would
    // otherwise succeed and the test would prove nothing.
    const RootRightsSuspended rights;
    QVERIFY(rights.active());
    const ScanResult result = scanFolderTree(snapshot, locked, false, pump);
    QVERIFY(!result.ok);
    // The reported path is the start folder with a separator added, although it was given without
    // one.
    QCOMPARE(result.failedPath, locked + QLatin1Char('/'));
    QVERIFY(snapshot.FilePaths.isEmpty());
}

void TestFolderScanner::missingStartFolderFails_data()
{
    QTest::addColumn<QString>("relative");
    QTest::addColumn<bool>("emptyText");
    QTest::newRow("missing folder") << "fehlt" << false;
    QTest::newRow("missing folder with separator") << "fehlt/" << false;
    QTest::newRow("a file, not a folder") << "datei.htm" << false;
    // Empty text yields no start path, so there is nothing for failedPath to begin with, and that
    // check is skipped.
    QTest::newRow("empty text") << "" << true;
}

void TestFolderScanner::missingStartFolderFails()
{
    QFETCH(QString, relative);
    QFETCH(bool, emptyText);
    TempTree tree;
    tree.file(QStringLiteral("datei.htm"));
    const QString start = emptyText ? QString() : tree.root() + relative;

    FolderSnapshot snapshot;
    snapshot.FilePaths << QStringLiteral("/alt/a.htm");
    snapshot.FileTimes << 1;
    CountingEventPump pump;
    const ScanResult result = scanFolderTree(snapshot, start, false, pump);
    QVERIFY(!result.ok);
    QVERIFY(!result.error.isEmpty());
    if (!emptyText)
        QVERIFY(result.failedPath.startsWith(start));
    // Even on failure the stale entry is removed, so a caller never keeps the old content by
    // mistake.
    QVERIFY(snapshot.FilePaths.isEmpty());
    QVERIFY(snapshot.FileTimes.isEmpty());
}

void TestFolderScanner::subfolderGoneBeforeItsListingIsUnreadable()
{
    TempTree tree;
    tree.file(QStringLiteral("oben.htm"));
    tree.file(QStringLiteral("sub/unten.htm"));
    FolderSnapshot snapshot;
    RecordingPump pump(snapshot, WithoutTrailingSeparator(tree.root()));
    // Runs after the start folder's listing, before the subfolder's: a share that drops out.
    pump.runOnce([&] { QVERIFY(tree.remove(QStringLiteral("sub"))); });

    const ScanResult result = scanFolderTree(snapshot, tree.root(), false, pump);
    QVERIFY(result.ok);
    QCOMPARE(result.unreadable.size(), 1);
    QCOMPARE(result.unreadable.at(0).path, tree.path(QStringLiteral("sub")) + QLatin1Char('/'));
    QCOMPARE(result.unreadable.at(0).error, QStringLiteral("Datei oder Verzeichnis nicht gefunden"));
    QCOMPARE(snapshot.FilePaths, QStringList{tree.path(QStringLiteral("oben.htm"))});
    // The gone folder still gets a record next to the root's, with zero files.
    QCOMPARE(snapshot.Folders.size(), 2);
    QCOMPARE(snapshot.Folders.at(1).fileCount, 0);
}

void TestFolderScanner::unreadableSubfoldersLeaveTheRest_data()
{
    QTest::addColumn<int>("mode");
    // Mode 0 allows neither listing nor entering. Read-only (0444) allows listing, but nothing
    // inside can be queried. Both must end as one unreadable folder.
    QTest::newRow("neither listed nor entered (000)") << 0;
    QTest::newRow("listed, not entered (444)") << int(QFileDevice::ReadOwner);
}

void TestFolderScanner::unreadableSubfoldersLeaveTheRest()
{
    QFETCH(int, mode);
    TempTree tree;
    tree.file(QStringLiteral("oben.htm"));
    tree.file(QStringLiteral("zu/a.htm"));
    tree.file(QStringLiteral("zu/tiefer/b.htm"));
    tree.file(QStringLiteral("offen/c.htm"));
    const QString locked = tree.path(QStringLiteral("zu"));
    QVERIFY(QFile::setPermissions(locked, QFileDevice::Permissions(mode)));
    const auto unlock = qScopeGuard([&] {
        QFile::setPermissions(locked,
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    });

    FolderSnapshot snapshot;
    CountingEventPump pump;
    ScanResult result;
    {
        const RootRightsSuspended rights;
        QVERIFY(rights.active());
        result = scanFolderTree(snapshot, tree.root(), false, pump);
    }
    QVERIFY(result.ok);
    QCOMPARE(result.unreadable.size(), 1);
    QCOMPARE(result.unreadable.at(0).path, locked + QLatin1Char('/'));
    // Sorting makes the comparison independent of the order in which the folders were visited.
    QStringList files = snapshot.FilePaths;
    files.sort();
    QCOMPARE(files,
             QStringList({tree.path(QStringLiteral("oben.htm")), tree.path(QStringLiteral("offen/c.htm"))}));
    // The locked folder keeps a record with zero files, and zu/tiefer beneath it is never reached.
    QCOMPARE(snapshot.Folders.at(snapshot.folderIndex(locked + QLatin1Char('/'))).fileCount, 0);
}

void TestFolderScanner::folderTooDeepIsUnreadable()
{
    TempTree tree;
    tree.file(QStringLiteral("oben.htm"));
    QVERIFY(tree.folderBeyondPathLimit(QStringLiteral("tief")));

    FolderSnapshot snapshot;
    CountingEventPump pump;
    const ScanResult result = scanFolderTree(snapshot, tree.root(), false, pump);
    QVERIFY(result.ok);
    QCOMPARE(result.unreadable.size(), 1);
    QVERIFY(result.unreadable.at(0).path.startsWith(tree.path(QStringLiteral("tief/"))));
    QVERIFY(result.unreadable.at(0).path.size() > PATH_MAX - 2 * 200);
    QCOMPARE(snapshot.FilePaths, QStringList{tree.path(QStringLiteral("oben.htm"))});
}

void TestFolderScanner::foldersShowWhereTheirFilesStand()
{
    TempTree tree;
    tree.file(QStringLiteral("a.htm"));
    tree.file(QStringLiteral("x/b.htm"));
    tree.file(QStringLiteral("x/y/c.htm"));
    tree.file(QStringLiteral("x/y/d.htm"));
    tree.folder(QStringLiteral("leer"));
    FolderSnapshot snapshot;
    CountingEventPump pump;
    QVERIFY(scanFolderTree(snapshot, tree.root(), false, pump).ok);

    // Every folder once, each at the position of its first own file, its own files following.
    QCOMPARE(snapshot.Folders.size(), 4);
    QCOMPARE(snapshot.Folders.at(0).path, tree.root());
    qsizetype files = 0;
    for (const ScannedFolder& folder : std::as_const(snapshot.Folders)) {
        // For each folder, every file in its range must have that folder as the part of its path
        // up to the last slash.
        for (qsizetype i = folder.firstFile; i < folder.firstFile + folder.fileCount; ++i)
            QCOMPARE(
                snapshot.FilePaths.at(i).left(snapshot.FilePaths.at(i).lastIndexOf(QLatin1Char('/')) + 1),
                folder.path);
        files += folder.fileCount;
    }
    // Summing the ranges gives the total, so no file lies outside a range and none is counted
    // twice.
    QCOMPARE(files, snapshot.size());
    const qsizetype x = snapshot.folderIndex(tree.path(QStringLiteral("x/")));
    // x's subtree covers b, c and d, and they lie next to each other: 3 positions from x's first
    // file.
    QCOMPARE(snapshot.subtreeFileEnd(x) - snapshot.Folders.at(x).firstFile, 3);
    // The extracted part renumbers positions from zero and keeps x and x/y as its two folders.
    const FolderSnapshot part = snapshot.subtree(tree.path(QStringLiteral("x/")));
    QCOMPARE(part.size(), 3);
    QCOMPARE(part.Folders.size(), 2);
    QCOMPARE(part.Folders.at(0).firstFile, 0);
}

void TestFolderScanner::rescanEqualsAWholeScan_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QStringList>("dirty");
    // Each row's list names the folders a notification would report as changed. A move reports
    // both sides, a removal only the parent, and "" stands for the start folder.
    QTest::newRow("file written in place") << "write" << QStringList{"x/y/"};
    QTest::newRow("new subfolder with files") << "new folder" << QStringList{"x/"};
    QTest::newRow("file moved between folders") << "move" << QStringList{"x/", "x/y/"};
    QTest::newRow("folder removed") << "remove" << QStringList{"x/"};
    QTest::newRow("file in the start folder") << "top" << QStringList{""};
}

void TestFolderScanner::rescanEqualsAWholeScan()
{
    QFETCH(QString, change);
    QFETCH(QStringList, dirty);
    TempTree tree;
    tree.file(QStringLiteral("a.htm"));
    // With a.htm, the four rounds give 1 + 4 × 4 = 17 files.
    for (int i = 0; i < 4; ++i) {
        tree.file(QStringLiteral("x/b%1.htm").arg(i));
        tree.file(QStringLiteral("x/y/c%1.htm").arg(i));
        tree.file(QStringLiteral("x/z/d%1.htm").arg(i));
        tree.file(QStringLiteral("w/e%1.htm").arg(i));
    }
    FolderSnapshot snapshot;
    CountingEventPump pump;
    QVERIFY(scanFolderTree(snapshot, tree.root(), false, pump).ok);

    QStringList expectedTouched;
    if (change == QLatin1String("write")) {
        // Touching changes the time only, so the rescan must update x/y's times without any change
        // to the listing.
        QVERIFY(tree.touch(QStringLiteral("x/y/c1.htm")));
        expectedTouched = {tree.path(QStringLiteral("x/y/"))};
    } else if (change == QLatin1String("new folder")) {
        tree.file(QStringLiteral("x/neu/f.htm"));
        tree.file(QStringLiteral("x/neu/tiefer/g.htm"));
        // Only x/ is reported dirty, yet the new folders found under it are listed and counted as
        // touched as well.
        expectedTouched = {tree.path(QStringLiteral("x/")), tree.path(QStringLiteral("x/neu/")),
                           tree.path(QStringLiteral("x/neu/tiefer/"))};
    } else if (change == QLatin1String("move")) {
        QVERIFY(
            QFile::rename(tree.path(QStringLiteral("x/y/c2.htm")), tree.path(QStringLiteral("x/c2.htm"))));
        expectedTouched = {tree.path(QStringLiteral("x/")), tree.path(QStringLiteral("x/y/"))};
    } else if (change == QLatin1String("remove")) {
        QVERIFY(tree.remove(QStringLiteral("x/z")));
        // The removed x/z/ counts as touched, although only x/ was reported dirty.
        expectedTouched = {tree.path(QStringLiteral("x/")), tree.path(QStringLiteral("x/z/"))};
    } else {
        tree.file(QStringLiteral("neu.htm"));
        expectedTouched = {tree.root()};
    }
    QStringList dirtyPaths;
    for (const QString& folder : std::as_const(dirty))
        dirtyPaths.append(folder.isEmpty() ? tree.root() : tree.path(folder));

    QStringList touched;
    // touched collects the folders whose entries in the snapshot changed.
    const ScanResult result = RescanFolders(snapshot, tree.root(), dirtyPaths, false, pump, touched);
    QVERIFY(result.ok);
    FolderSnapshot whole;
    QVERIFY(scanFolderTree(whole, tree.root(), false, pump).ok);
    // After the rescan, the snapshot must equal a fresh whole scan in files, times and folder
    // records.
    ExpectSameSnapshot(snapshot, whole);
    // If the snapshots already differ, comparing the touched folders would only add noise, so the
    // test stops here.
    if (QTest::currentTestFailed())
        return;
    // Both lists are sorted because the order in which folders are touched is not part of the
    // contract.
    touched.sort();
    expectedTouched.sort();
    QCOMPARE(touched, expectedTouched);
}

void TestFolderScanner::rescanOfUnreadableFolderKeepsIt()
{
    TempTree tree;
    tree.file(QStringLiteral("a.htm"));
    tree.file(QStringLiteral("zu/b.htm"));
    FolderSnapshot snapshot;
    CountingEventPump pump;
    QVERIFY(scanFolderTree(snapshot, tree.root(), false, pump).ok);
    const QStringList before = snapshot.FilePaths;
    const QString locked = tree.path(QStringLiteral("zu"));
    // Empty permissions mean mode 000: the folder can be neither listed nor entered.
    QVERIFY(QFile::setPermissions(locked, QFileDevice::Permissions()));
    const auto unlock = qScopeGuard([&] {
        QFile::setPermissions(locked,
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    });

    QStringList touched;
    ScanResult result;
    {
        const RootRightsSuspended rights;
        QVERIFY(rights.active());
        result = RescanFolders(snapshot, tree.root(), {locked + QLatin1Char('/')}, false, pump, touched);
    }
    QVERIFY(result.ok);
    QCOMPARE(result.unreadable.size(), 1);
    // The folder is reported unreadable but counts as untouched. Its earlier files stay in the
    // snapshot and are not treated as deleted.
    QVERIFY(touched.isEmpty());
    QCOMPARE(snapshot.FilePaths, before);
}

// QTEST_GUILESS_MAIN runs the cases under a QCoreApplication, without a GUI.
QTEST_GUILESS_MAIN(TestFolderScanner)
#include "test_folder_scanner.moc"
