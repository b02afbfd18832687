// The transferred state between runs: the base file and its journal of changes (replayed after a
// crash, a cut last line passed over, folded into the base), and a restart with "Resume" that uploads
// and deletes what changed while the program was off, against a real loopback FTP server.
#include "engine/FolderScanner.h"
#include "engine/TransferredState.h"
#include "engine/TransferredStateFile.h"
#include "support/EngineRig.h"
#include "support/SnapshotChecks.h"
#include "support/TreeComparison.h"
#include "util/EventPump.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QTest>

#include <functional>
#include <memory>
#include <optional>

using namespace ladewart;
using namespace ladewart::test;

namespace {

// Compares every stored part of a read state with the expected one, so a read that drops or alters
// any field fails. The owed transfers are checked by count first and then each expected key's
// value, so an extra, a missing or a changed entry all fail.
void ExpectSameState(const std::optional<TransferredState>& actual, const TransferredState& expected)
{
    // An empty optional means the file could not be read; QVERIFY returns from this helper here,
    // before the dereferences below.
    QVERIFY(actual);
    QCOMPARE(actual->root, expected.root);
    QCOMPARE(actual->excludeSubfolders, expected.excludeSubfolders);
    ExpectSameSnapshot(actual->snapshot, expected.snapshot);
    QCOMPARE(actual->heldDeletions, expected.heldDeletions);
    QCOMPARE(actual->pending.keys().size(), expected.pending.size());
    // The key is passed as the failure message, so a mismatch names the file whose owed transfer
    // differs.
    for (auto it = expected.pending.cbegin(); it != expected.pending.cend(); ++it)
        QVERIFY2(actual->pending.value(it.key()) == it.value(), qPrintable(it.key()));
}

// Joins the folder paths of both snapshots, the set handed to save() with the new state. Between
// an earlier and a later state it covers folders that appeared and folders that vanished. Passing
// one state twice gives just its own folders.
QSet<QString> EveryFolder(const TransferredState& a, const TransferredState& b)
{
    QSet<QString> folders;
    for (const TransferredState* state : {&a, &b})
        for (const ScannedFolder& folder : state->snapshot.Folders)
            folders.insert(folder.path);
    return folders;
}

// A file that does not exist reports size 0 through QFileInfo, so comparisons against a started
// size still work after a removal.
qint64 SizeOf(const QString& file)
{
    return QFileInfo(file).size();
}

// Files in a folder "w" of a temporary tree, its scan as a state, saved whole into a state file
// beside that folder.
struct SavedScan
{
    // Each name becomes a file under w/, possibly in subfolders such as "x/c.htm". The scan result
    // is then saved whole. saved is false if either step fails; the save is not tried when the
    // scan fails.
    explicit SavedScan(const QStringList& files)
    {
        for (const QString& name : files)
            tree.file(QStringLiteral("w/") + name);
        // The root keeps a trailing separator, so tests build watched paths as root + name, e.g.
        // ".../w/" + "a.htm".
        state.root = tree.path(QStringLiteral("w")) + QDir::separator();
        // The state file lives in the folder zustand, outside w, so it never appears in the scan.
        stateFile.setFile(file);
        saved = scan(state) && stateFile.saveWhole(state);
    }
    // Scans the root of the given state into its snapshot and reports the scan's ok flag. It
    // writes into any state passed in, which is how a changed copy is rescanned while the saved
    // one stays as it was.
    bool scan(TransferredState& into) const
    {
        QtEventPump pump;
        return ScanDirExtSpecial(into.snapshot, into.root, false, pump).ok;
    }
    // A new time for the file at position index, saved.
    bool changeTime(qsizetype index)
    {
        // Only the stored time moves, by 1000, and the file on disk is untouched. The index must
        // lie inside FileTimes; callers take it modulo the snapshot size.
        state.snapshot.FileTimes[index] += 1000;
        // Saving against the state's own folders records just the changed time, which save()
        // appends to the journal.
        return stateFile.save(state, EveryFolder(state, state));
    }

    // The tree is declared first because the next two members are built from its paths during
    // construction, in declaration order.
    TempTree tree;
    const QString file = tree.path(QStringLiteral("zustand/k.zustand"));
    // The journal's path comes from the base file's path, so both belong together.
    const QString journal = TransferredStateFile::journalFileFor(file);
    TransferredState state;
    TransferredStateFile stateFile;
    bool saved = false;
};

} // namespace

// Runs against one loopback FTP server for the whole test case, each test using its own remote
// folder and its own state file. Data-driven tests run once per row of their _data function.
class TestTransferredState : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void fileKeepsEverything();
    void damagedFileIsNoState_data();
    void damagedFileIsNoState();
    void namesKeepDefinitionFilesApart();
    void resumeAfterRestart_data();
    void resumeAfterRestart();
    void idleTicksWriteNothing();
    void journalRecordsReplayToTheSavedState_data();
    void journalRecordsReplayToTheSavedState();
    void cutOrDamagedLastLineIsPassedOver_data();
    void cutOrDamagedLastLineIsPassedOver();
    void journalIsFoldedWhenItOutgrowsItsShare();
    void journalOfAnEarlierBaseIsPassedOver();
    void stateOfTheEarlierVersionStillReads();
    void cyclesAppendAndAResumeAfterACrashFindsNothingToDo();
    void stopFoldsTheJournal();
    void owedTransfersOutliveStopsRestartsAndCrashes_data();
    void owedTransfersOutliveStopsRestartsAndCrashes();
    void retryPausesGoOnAfterARestart();
    void unusableStateIsSaid_data();
    void unusableStateIsSaid();
    void dryRunShowsWhatIsOwedAndKeepsNoState();
    void nameWithAControlCharacterIsNoDeletion_data();
    void nameWithAControlCharacterIsNoDeletion();

private:
    // Only commands logged after m_commandMark count, so a test moves the mark to leave out what
    // an earlier phase sent.
    QStringList commands(const QString& verb) const { return m_server.commandsSince(m_commandMark, verb); }
    // Counts plain files in the remote folder on the server's disk; subfolders are not counted.
    int serverFiles() const { return QDir(m_server.localPath(m_remote)).entryList(QDir::Files).size(); }
    // Monitoring on over a watched folder holding files (each with its copy on the server), the
    // state kept in m_stateFile.
    void switchOnWithState(EngineRig& rig, const QStringList& files = {QStringLiteral("a.htm")}) const
    {
        // Each name gets both a watched file and a server copy with content "x", so the server
        // starts with one file per name.
        rig.useServer(m_server, m_remote);
        rig.cycle().setStateFile(m_stateFile);
        for (const QString& name : files) {
            rig.watchedFile(name);
            QVERIFY(WriteFile(m_server.localPath(m_remote + QLatin1Char('/') + name), "x"));
        }
        // QVERIFY here returns only from this helper; callers check currentTestFailed() right
        // after the call.
        QVERIFY(rig.activate());
    }
    // A program started later over the folder first watched, with the same state file, and its
    // first due tick.
    void startAgain(EngineRig& rig, const EngineRig& first, bool resume) const
    {
        rig.useServer(m_server, m_remote);
        // The second rig watches the first rig's folder, so it sees what changed there while no
        // program ran.
        rig.settings.setText(LocalDir, first.watchedRoot());
        rig.settings.setSwitch(Switch::Resume, resume);
        rig.cycle().setStateFile(m_stateFile);
        QVERIFY(rig.activate());
        // One poll right after activation is the first due tick, in which a resumed start does its
        // transfers.
        rig.cycle().PollFileSystem();
    }

    FtpTestServer m_server;
    QString m_remote;
    std::unique_ptr<TempTree> m_stateFolder;
    QString m_stateFile; // in m_stateFolder
    QString m_journal;
    // Index into the server's command log; commands() ignores everything before it.
    qsizetype m_commandMark = 0;
    // Counts runs so that each one gets a fresh remote folder such as /z1, /z2 and so on.
    int m_testNumber = 0;
};

void TestTransferredState::initTestCase()
{
    // The server is started once and shared by all tests; errorText() explains a failed start.
    QVERIFY2(m_server.start(), qPrintable(m_server.errorText()));
}

// Before each run, including each data row: a new remote folder, a new command mark and a new
// temporary folder holding the state file and its journal.
void TestTransferredState::init()
{
    m_remote = QStringLiteral("/z%1").arg(++m_testNumber);
    QVERIFY(QDir().mkpath(m_server.localPath(m_remote)));
    m_commandMark = m_server.commandLog().size();
    // Assigning a new TempTree replaces the previous run's one, so no state file is carried over.
    m_stateFolder = std::make_unique<TempTree>();
    m_stateFile = m_stateFolder->path(QStringLiteral("Kunde.zustand"));
    m_journal = TransferredStateFile::journalFileFor(m_stateFile);
}

// Sets every part of a state, including a subfolder exclusion, a held deletion and two owed
// transfers of different kinds. It then saves it whole and reads it back unchanged.
void TestTransferredState::fileKeepsEverything()
{
    TempTree tree;
    tree.file(QStringLiteral("a.htm"));
    tree.file(QStringLiteral("x/b.htm"));
    tree.file(QStringLiteral("x/y/c.htm"));
    TransferredState state;
    state.root = tree.root();
    state.excludeSubfolders = true;
    QtEventPump pump;
    QVERIFY(ScanDirExtSpecial(state.snapshot, tree.root(), false, pump).ok);
    state.heldDeletions = {tree.path(QStringLiteral("weg.htm"))};
    state.pending.insert(tree.path(QStringLiteral("x/b.htm")), {Owed::Upload, 3, true});
    state.pending.insert(tree.path(QStringLiteral("fort.htm")), {Owed::Deletion, 0, true, 1234567890});
    const QString file = tree.path(QStringLiteral("zustand/k.zustand"));

    TransferredStateFile stateFile;
    stateFile.setFile(file);
    QVERIFY(stateFile.saveWhole(state));
    // Both the base and its journal are checked: neither may be readable by group or others.
    for (const QString& written : {file, TransferredStateFile::journalFileFor(file)})
        QCOMPARE(QFile::permissions(written) & (QFileDevice::ReadOther | QFileDevice::ReadGroup),
                 QFileDevice::Permissions());
    ExpectSameState(TransferredStateFile::read(file), state);
}

void TestTransferredState::damagedFileIsNoState_data()
{
    // 0 stands for a file removed altogether, 40 keeps only the first 40 bytes, and -1 writes text
    // of another layout instead.
    QTest::addColumn<int>("keep"); // bytes kept of a good file; -1: other bytes altogether
    QTest::newRow("missing") << 0;
    QTest::newRow("cut short") << 40;
    QTest::newRow("not a state file") << -1;
}

void TestTransferredState::damagedFileIsNoState()
{
    QFETCH(int, keep);
    TempTree tree;
    tree.file(QStringLiteral("a.htm"));
    TransferredState state;
    state.root = tree.root();
    QtEventPump pump;
    QVERIFY(ScanDirExtSpecial(state.snapshot, tree.root(), false, pump).ok);
    const QString file = tree.path(QStringLiteral("k.zustand"));
    TransferredStateFile stateFile;
    stateFile.setFile(file);
    QVERIFY(stateFile.saveWhole(state));
    QByteArray bytes = FileContent(file);
    // For -1 the file gets a short text header in place of its content; otherwise the first keep
    // bytes stay.
    bytes = keep < 0 ? QByteArray("[Common]\r\nV=2\r\n") : bytes.left(keep);
    QVERIFY(WriteFile(file, bytes));
    // The "missing" row writes an empty file first and then removes it, so no base file exists at
    // all.
    if (keep == 0)
        QVERIFY(QFile::remove(file));
    // The journal written by saveWhole still lies beside the file, and yet no state comes back:
    // without a good base there is none.
    QVERIFY(!TransferredStateFile::read(file));
}

// Two definition files with the same base name in different folders must get different state
// files. The name must start with the state folder, the base name and "-", and must come out the
// same on every call.
void TestTransferredState::namesKeepDefinitionFilesApart()
{
    const QString first = StateFileFor(QStringLiteral("/home/a/Kunde.ftplw"), QStringLiteral("/d/zustand/"));
    const QString second = StateFileFor(QStringLiteral("/home/b/Kunde.ftplw"), QStringLiteral("/d/zustand/"));
    QVERIFY(first != second);
    QVERIFY(first.startsWith(QStringLiteral("/d/zustand/Kunde-")));
    QCOMPARE(first, StateFileFor(QStringLiteral("/home/a/Kunde.ftplw"), QStringLiteral("/d/zustand/")));
    // The state folder is the given folder with "zustand/" appended.
    QCOMPARE(StateFolder(QStringLiteral("/d/")), QStringLiteral("/d/zustand/"));
}

void TestTransferredState::resumeAfterRestart_data()
{
    QTest::addColumn<bool>("resume");
    QTest::newRow("resume on: the changes are transferred") << true;
    QTest::newRow("resume off: the folder is the new baseline") << false;
}

// The first program watches three files, writes its state in one poll and is switched off. While
// nothing runs, one file changes, one is added and one is removed. A second program then starts
// with Resume on or off.
void TestTransferredState::resumeAfterRestart()
{
    QFETCH(bool, resume);
    EngineRig first;
    switchOnWithState(
        first, {QStringLiteral("bleibt.htm"), QStringLiteral("aendert.htm"), QStringLiteral("weg.htm")});
    // switchOnWithState uses QVERIFY inside a helper, which only returns from that helper, so the
    // failure is checked here.
    QVERIFY(!QTest::currentTestFailed());
    first.cycle().PollFileSystem();
    QVERIFY(QFile::exists(m_stateFile));
    first.settings.setSwitch(Switch::Watch, false);

    // While no program runs.
    first.watchedFile(QStringLiteral("aendert.htm"), "neu");
    // Touching makes the stored time differ, besides the new content written just before.
    QVERIFY(first.tree.touch(QStringLiteral("watched/aendert.htm")));
    first.watchedFile(QStringLiteral("neu.htm"), "neu");
    QVERIFY(first.tree.remove(QStringLiteral("watched/weg.htm")));

    EngineRig second;
    startAgain(second, first, resume);
    QVERIFY(!QTest::currentTestFailed());

    if (resume) {
        // With Resume on: two uploads (aendert.htm, neu.htm) and one deletion (weg.htm). The
        // server then holds bleibt, aendert and neu: 3 files.
        QCOMPARE(commands(QStringLiteral("STOR")).size(), 2);
        QCOMPARE(commands(QStringLiteral("DELE")).size(), 1);
        QCOMPARE(FileContent(m_server.localPath(m_remote + QStringLiteral("/aendert.htm"))),
                 QByteArray("neu"));
        QVERIFY(!QFile::exists(m_server.localPath(m_remote + QStringLiteral("/weg.htm"))));
        QCOMPARE(serverFiles(), 3);
    } else {
        // With Resume off nothing is sent. The server keeps its 3 files: bleibt, the old aendert
        // and weg.
        QVERIFY(commands(QStringLiteral("STOR")).isEmpty());
        QVERIFY(commands(QStringLiteral("DELE")).isEmpty());
        QCOMPARE(serverFiles(), 3);
    }
    // Either way the state now is the folder as it is.
    const std::optional<TransferredState> kept = TransferredStateFile::read(m_stateFile);
    QVERIFY(kept);
    // In both rows the saved snapshot equals the one the second program now compares against.
    QCOMPARE(kept->snapshot.FilePaths, second.cycle().PreviousSnapshot().FilePaths);
}

// Polls without changes must leave base and journal byte for byte as activation wrote them. A new
// file must only append to the journal.
void TestTransferredState::idleTicksWriteNothing()
{
    EngineRig rig;
    switchOnWithState(rig);
    QVERIFY(!QTest::currentTestFailed());
    const QByteArray base = FileContent(m_stateFile);
    const QByteArray started = FileContent(m_journal);
    // Activation has already written both the base and a journal with at least one line.
    QVERIFY(!base.isEmpty() && !started.isEmpty());
    rig.cycle().PollFileSystem();
    rig.cycle().PollFileSystem();
    QCOMPARE(FileContent(m_stateFile), base);
    QCOMPARE(FileContent(m_journal), started);
    rig.watchedFile(QStringLiteral("b.htm"));
    rig.cycle().PollFileSystem();
    // Only the change, appended.
    QCOMPARE(FileContent(m_stateFile), base);
    QVERIFY(FileContent(m_journal).startsWith(started));
    QVERIFY(SizeOf(m_journal) > started.size());
    // Replaying the journal gives the two files a.htm and b.htm.
    QCOMPARE(TransferredStateFile::read(m_stateFile)->snapshot.size(), 2);
}

// Each row changes one kind of stored content: files, folders, held deletions or owed transfers.
void TestTransferredState::journalRecordsReplayToTheSavedState_data()
{
    QTest::addColumn<QString>("change");
    QTest::newRow("a file's time") << "time";
    QTest::newRow("a new file") << "new file";
    QTest::newRow("a file gone") << "file gone";
    QTest::newRow("a new folder with files") << "new folder";
    QTest::newRow("a new empty folder") << "empty folder";
    QTest::newRow("a folder gone") << "folder gone";
    QTest::newRow("deletions held") << "held";
    QTest::newRow("transfers owed") << "owed";
    QTest::newRow("transfers owed, one done") << "owed, one done";
}

// Five files in three folder levels are saved whole. The folder is then changed as the row says
// and the rescanned state is saved incrementally. The base must not change, and reading must
// replay the journal to the new state.
void TestTransferredState::journalRecordsReplayToTheSavedState()
{
    QFETCH(QString, change);
    SavedScan saved({QStringLiteral("a.htm"), QStringLiteral("b.htm"), QStringLiteral("x/c.htm"),
                     QStringLiteral("x/y/d.htm"), QStringLiteral("z/e.htm")});
    QVERIFY(saved.saved);
    if (change == QLatin1String("owed, one done")) {
        // For this row the starting state already owes two transfers. The change then removes one
        // and alters the other, so removals and changed entries must replay too.
        saved.state.pending.insert(saved.state.root + QStringLiteral("a.htm"), {Owed::Upload, 1, false});
        saved.state.pending.insert(saved.state.root + QStringLiteral("weg.htm"),
                                   {Owed::Deletion, 2, true, 5});
        // No folders are given, as only the owed transfers differ from what was saved whole.
        QVERIFY(saved.stateFile.save(saved.state, {}));
    }
    TempTree& tree = saved.tree;
    const TransferredState& before = saved.state;
    const QByteArray base = FileContent(saved.file);

    if (change == QLatin1String("time"))
        QVERIFY(tree.touch(QStringLiteral("w/x/c.htm")));
    else if (change == QLatin1String("new file"))
        tree.file(QStringLiteral("w/x/neu.htm"));
    else if (change == QLatin1String("file gone"))
        QVERIFY(tree.remove(QStringLiteral("w/b.htm")));
    else if (change == QLatin1String("new folder"))
        tree.file(QStringLiteral("w/x/neu/tiefer/f.htm"));
    else if (change == QLatin1String("empty folder"))
        tree.folder(QStringLiteral("w/leer"));
    else if (change == QLatin1String("folder gone"))
        QVERIFY(tree.remove(QStringLiteral("w/x")));
    // The copy keeps root, held deletions and owed transfers; only its snapshot is filled from the
    // new scan.
    TransferredState after = before;
    QVERIFY(saved.scan(after));
    if (change == QLatin1String("held"))
        after.heldDeletions = {before.root + QStringLiteral("weg.htm")};
    if (change == QLatin1String("owed")) {
        after.pending.insert(before.root + QStringLiteral("b.htm"), {Owed::Upload, 2, true});
        after.pending.insert(before.root + QStringLiteral("fort.htm"), {Owed::Deletion, 0, true, 42});
    }
    if (change == QLatin1String("owed, one done")) {
        after.pending.remove(before.root + QStringLiteral("a.htm"));
        // The deletion stays owed but with a different failure count, 3 instead of the 2 saved
        // before.
        after.pending[before.root + QStringLiteral("weg.htm")].failures = 3;
    }
    // Guards against a row that changes nothing, which would let the replay check pass without
    // recording anything.
    QVERIFY(after.snapshot.FilePaths != before.snapshot.FilePaths ||
            after.snapshot.FileTimes != before.snapshot.FileTimes ||
            after.snapshot.Folders.size() != before.snapshot.Folders.size() ||
            after.heldDeletions != before.heldDeletions || after.pending != before.pending);

    // The folder union lets save() see folders that were added ("new folder", "empty folder") as
    // well as ones removed ("folder gone").
    QVERIFY(saved.stateFile.save(after, EveryFolder(before, after)));

    // An incremental save leaves the base untouched; everything new is in the journal.
    QCOMPARE(FileContent(saved.file), base);
    ExpectSameState(TransferredStateFile::read(saved.file), after);
}

void TestTransferredState::cutOrDamagedLastLineIsPassedOver_data()
{
    QTest::addColumn<QString>("damage");
    QTest::newRow("cut in the middle") << "cut";
    QTest::newRow("line end missing") << "no line end";
    QTest::newRow("one character changed") << "changed";
}

// Two journal lines are appended, and the state after the first is kept as the complete one. The
// last line is then damaged as a crash might leave it. Reading must drop only that line. The next
// save after loading must not append behind it.
void TestTransferredState::cutOrDamagedLastLineIsPassedOver()
{
    QFETCH(QString, damage);
    SavedScan saved({QStringLiteral("a.htm"), QStringLiteral("x/b.htm")});
    QVERIFY(saved.saved);
    QVERIFY(saved.changeTime(0));
    const TransferredState complete = saved.state;
    const qint64 completeBytes = SizeOf(saved.journal);
    QVERIFY(saved.changeTime(1));
    const qint64 lastLineBytes = SizeOf(saved.journal) - completeBytes;
    // A last line over 20 bytes makes sure that cutting it in half leaves a partial line rather
    // than nothing. For example, 300 complete bytes and a 60-byte line truncate to 330.
    QVERIFY(lastLineBytes > 20);

    // What a crash while the last line was written can leave.
    QByteArray bytes = FileContent(saved.journal);
    if (damage == QLatin1String("cut"))
        bytes.truncate(completeBytes + lastLineBytes / 2);
    else if (damage == QLatin1String("no line end"))
        bytes.chop(1);
    else
        bytes[bytes.size() - 8] = bytes.at(bytes.size() - 8) == 'A' ? 'B' : 'A'; // in the last file's time
    QVERIFY(WriteFile(saved.journal, bytes));

    // The damaged last line is passed over, while the line before it still applies.
    ExpectSameState(TransferredStateFile::read(saved.file), complete);
    // Loaded again, nothing is appended behind the damaged line: the next save writes the whole.
    std::optional<TransferredState> loaded = saved.stateFile.load().state;
    QVERIFY(loaded);
    saved.state = *loaded;
    QVERIFY(saved.changeTime(0));
    ExpectSameState(TransferredStateFile::read(saved.file), saved.state);
    // The journal on disk is exactly as long as the state file object counts it. The damaged bytes
    // were not kept with new lines appended behind them.
    QCOMPARE(SizeOf(saved.journal), saved.stateFile.journalBytes());
}

// Five files in one subfolder get one time change per save, round robin. The journal grows line by
// line until it is folded into a new base and starts over at its initial size. The test waits for
// two folds and checks the size the journal reached in between.
void TestTransferredState::journalIsFoldedWhenItOutgrowsItsShare()
{
    QStringList files;
    for (int i = 0; i < 5; ++i)
        files.append(QStringLiteral("ordner/seite_%1.htm").arg(i));
    SavedScan saved(files);
    QVERIFY(saved.saved);
    const qint64 started = SizeOf(saved.journal);
    QByteArray base = FileContent(saved.file);
    qint64 longest = started;
    int folded = 0;
    // At most 2000 saves; if no second fold comes by then, the count check below fails.
    for (int save = 0; save < 2000 && folded < 2; ++save) {
        // The modulo cycles through the five stored times: 0, 1, 2, 3, 4, 0 and so on.
        QVERIFY(saved.changeTime(save % saved.state.snapshot.size()));
        const qint64 bytes = SizeOf(saved.journal);
        // A journal back at its started size marks a fold; the base then must have changed and
        // becomes the new reference.
        if (bytes == started) {
            // Folded: the new base holds everything so far, the journal only its first line.
            ++folded;
            QVERIFY(FileContent(saved.file) != base);
            base = FileContent(saved.file);
        } else {
            QCOMPARE(FileContent(saved.file), base);
            longest = qMax(longest, bytes);
        }
        ExpectSameState(TransferredStateFile::read(saved.file), saved.state);
        // Stops at the first failing save rather than repeating the failure for every save left.
        if (QTest::currentTestFailed())
            return;
    }
    QCOMPARE(folded, 2);
    // Grown well beyond one line, and not beyond its share.
    QVERIFY(longest > 10 * 1024);
    QVERIFY(longest <= 64 * 1024);
}

// A journal written against an earlier base must not be applied to the base that replaced it.
void TestTransferredState::journalOfAnEarlierBaseIsPassedOver()
{
    SavedScan saved({QStringLiteral("a.htm")});
    QVERIFY(saved.saved);
    QVERIFY(saved.changeTime(0));
    const QByteArray earlier = FileContent(saved.journal);
    QVERIFY(saved.changeTime(0));

    // compact() folds the journal into the base right away; afterwards the journal is exactly as
    // long as counted.
    QVERIFY(saved.stateFile.compact());
    QCOMPARE(SizeOf(saved.journal), saved.stateFile.journalBytes());
    // A crash after the new base was in place, before the journal was started anew: the earlier
    // journal would set the file's time back.
    QVERIFY(WriteFile(saved.journal, earlier));
    // The earlier journal would set the file's time back; the read still gives the latest state.
    ExpectSameState(TransferredStateFile::read(saved.file), saved.state);
}

// Writes a base by hand in the earlier layout with no journal beside it. Reading it must give the
// same state, with no owed transfers.
void TestTransferredState::stateOfTheEarlierVersionStillReads()
{
    TempTree tree;
    tree.file(QStringLiteral("a.htm"));
    tree.file(QStringLiteral("x/b.htm"));
    TransferredState state;
    state.root = tree.root();
    QtEventPump pump;
    QVERIFY(ScanDirExtSpecial(state.snapshot, tree.root(), false, pump).ok);
    state.heldDeletions = {tree.path(QStringLiteral("weg.htm"))};
    // The layout of the earlier version: the same, without the transfers owed at its end.
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    // The stream version is fixed so that the byte layout of the strings and lists stays the same.
    out.setVersion(QDataStream::Qt_6_0);
    // The header values, the root, a false flag, then paths and times in snapshot order, and the
    // number of folders that follow.
    out << quint32(0x464C5A53) << quint32(2) << quint64(7) << state.root << false << state.snapshot.FilePaths
        << state.snapshot.FileTimes << qint64(state.snapshot.Folders.size());
    // Each folder is written as its path, the index of its first file and its file count.
    for (const ScannedFolder& folder : std::as_const(state.snapshot.Folders))
        out << folder.path << qint64(folder.firstFile) << qint64(folder.fileCount);
    // The held deletions end this layout; owed transfers, which come after them in the current
    // one, are left out.
    out << state.heldDeletions;
    const QString file = tree.path(QStringLiteral("k.zustand"));
    QVERIFY(WriteFile(file, bytes));

    ExpectSameState(TransferredStateFile::read(file), state);
}

// Three cycles each append one change to the journal while the base stays as activation wrote it.
// A second program then starts over the same folder, as after a crash, and finds nothing left to
// send.
void TestTransferredState::cyclesAppendAndAResumeAfterACrashFindsNothingToDo()
{
    // The server already has the subfolder neu, so uploading neu/e.htm goes into an existing
    // folder.
    QVERIFY(QDir().mkpath(m_server.localPath(m_remote + QStringLiteral("/neu"))));
    EngineRig first;
    switchOnWithState(first, {QStringLiteral("a.htm"), QStringLiteral("b.htm"), QStringLiteral("alt/d.htm")});
    QVERIFY(!QTest::currentTestFailed());
    const QByteArray base = FileContent(m_stateFile);
    const qint64 started = SizeOf(m_journal);
    // A QVERIFY inside a lambda returns only from the lambda, so failures are checked after each
    // step.
    const std::function<void()> changes[] = {
        [&] { QVERIFY(first.tree.touch(QStringLiteral("watched/a.htm"))); },
        [&] {
            first.watchedFile(QStringLiteral("neu.htm"));
            first.watchedFile(QStringLiteral("neu/e.htm"));
        },
        [&] {
            QVERIFY(first.tree.remove(QStringLiteral("watched/alt")));
            QVERIFY(first.tree.remove(QStringLiteral("watched/b.htm")));
        },
    };
    for (const auto& change : changes) {
        change();
        first.cycle().PollFileSystem();
        // Appended to the journal; the base stays as the activation wrote it.
        QCOMPARE(FileContent(m_stateFile), base);
        ExpectSameSnapshot(TransferredStateFile::read(m_stateFile)->snapshot,
                           first.cycle().PreviousSnapshot());
        // Ends at the first failing change instead of repeating the failure.
        if (QTest::currentTestFailed())
            return;
    }
    // Three uploads: a.htm touched, neu.htm and neu/e.htm new. Two deletions: alt/d.htm with its
    // folder, and b.htm.
    QCOMPARE(commands(QStringLiteral("STOR")).size(), 3);
    QCOMPARE(commands(QStringLiteral("DELE")).size(), 2);
    QVERIFY(SizeOf(m_journal) > started);

    // The first program is never switched off nor shut down, as in a crash; another starts.
    m_commandMark = m_server.commandLog().size();
    EngineRig second;
    startAgain(second, first, true);
    QVERIFY(!QTest::currentTestFailed());
    QVERIFY(commands(QStringLiteral("STOR")).isEmpty());
    QVERIFY(commands(QStringLiteral("DELE")).isEmpty());
    // The second program's snapshot holds a.htm, neu.htm and neu/e.htm: 3 files, taken from base
    // plus journal.
    QCOMPARE(second.cycle().PreviousSnapshot().size(), 3);
}

// Switching monitoring off folds the journal into the base, so the journal shrinks back to its
// started size.
void TestTransferredState::stopFoldsTheJournal()
{
    EngineRig rig;
    switchOnWithState(rig);
    QVERIFY(!QTest::currentTestFailed());
    const qint64 started = SizeOf(m_journal);
    rig.watchedFile(QStringLiteral("b.htm"));
    rig.cycle().PollFileSystem();
    QVERIFY(SizeOf(m_journal) > started);

    rig.settings.setSwitch(Switch::Watch, false);

    QCOMPARE(SizeOf(m_journal), started);
    // The base alone holds the state now.
    QVERIFY(QFile::remove(m_journal));
    ExpectSameSnapshot(TransferredStateFile::read(m_stateFile)->snapshot, rig.cycle().PreviousSnapshot());
    QCOMPARE(rig.cycle().PreviousSnapshot().size(), 2);
}

void TestTransferredState::owedTransfersOutliveStopsRestartsAndCrashes_data()
{
    QTest::addColumn<bool>("ignoreErrors");
    QTest::addColumn<bool>("resume");
    // Each row pairs whether errors are ignored, the Resume switch, and what follows the failed
    // cycle.
    QTest::addColumn<QString>("after"); // "on again", "restart" or "crash"
    // Rows with Resume off check that owed transfers are still done after a restart.
    QTest::newRow("stopped by the error, switched on again") << false << false << "on again";
    QTest::newRow("stopped by the error, started again") << false << false << "restart";
    QTest::newRow("errors ignored, switched off and on (Resume)") << true << true << "on again";
    QTest::newRow("errors ignored, started again") << true << false << "restart";
    QTest::newRow("errors ignored, crashed with the journal written") << true << false << "crash";
    QTest::newRow("errors ignored, crashed with the journal written (Resume)") << true << true << "crash";
}

void TestTransferredState::owedTransfersOutliveStopsRestartsAndCrashes()
{
    QFETCH(bool, ignoreErrors);
    QFETCH(bool, resume);
    QFETCH(QString, after);
    EngineRig first;
    first.settings.setSwitch(Switch::IgnoreErrors, ignoreErrors);
    first.settings.setSwitch(Switch::Resume, resume);
    switchOnWithState(
        first, {QStringLiteral("bleibt.htm"), QStringLiteral("aendert.htm"), QStringLiteral("weg.htm")});
    QVERIFY(!QTest::currentTestFailed());
    first.watchedFile(QStringLiteral("aendert.htm"), "neu");
    QVERIFY(first.tree.touch(QStringLiteral("watched/aendert.htm")));
    first.watchedFile(QStringLiteral("neu.htm"), "neu");
    QVERIFY(first.tree.remove(QStringLiteral("watched/weg.htm")));

    // The server is down for a cycle.
    QVERIFY(m_server.refuse({QStringLiteral("USER")}));
    first.cycle().PollFileSystem();
    QVERIFY(m_server.refuse({}));
    // Unless errors are ignored, the failure switches monitoring off.
    QCOMPARE(first.settings.watchActive(), ignoreErrors);
    // Nothing was sent, so the two uploads and one deletion are owed and must be in the state.
    QVERIFY(commands(QStringLiteral("STOR|DELE")).isEmpty());

    m_commandMark = m_server.commandLog().size();
    if (after == QLatin1String("on again")) {
        first.settings.setSwitch(Switch::Watch, false);
        QVERIFY(first.activate());
        // "on again" reuses the first rig: switched off, activated again and polled once.
        first.cycle().PollFileSystem();
    } else {
        if (after == QLatin1String("restart"))
            first.settings.setSwitch(Switch::Watch, false);
        EngineRig second;
        second.settings.setSwitch(Switch::IgnoreErrors, ignoreErrors);
        startAgain(second, first, resume);
        QVERIFY(!QTest::currentTestFailed());
    }

    QStringList stored = commands(QStringLiteral("STOR"));
    // Sorted because the order of the two uploads is not fixed.
    stored.sort();
    QCOMPARE(stored, QStringList({QStringLiteral("STOR aendert.htm"), QStringLiteral("STOR neu.htm")}));
    QCOMPARE(commands(QStringLiteral("DELE")), QStringList{QStringLiteral("DELE weg.htm")});
    // The server's folder now matches the watched folder file for file.
    ExpectSameTree(m_server.localPath(m_remote), first.watchedRoot());
    // Nothing is owed any more.
    QVERIFY(TransferredStateFile::read(m_stateFile)->pending.isEmpty());
}

// Three failed uploads in the first program set a retry pause. A second program started from the
// same state must keep that pause instead of trying every cycle.
void TestTransferredState::retryPausesGoOnAfterARestart()
{
    EngineRig first;
    first.settings.setSwitch(Switch::IgnoreErrors, true);
    switchOnWithState(first);
    QVERIFY(!QTest::currentTestFailed());
    first.watchedFile(QStringLiteral("neu.gif"), "neu");
    // Every upload is refused until the refusal is lifted below.
    QVERIFY(m_server.refuse({QStringLiteral("STOR")}));
    // Tried at cycles 1, 2 and 4: three failures.
    for (int cycle = 0; cycle < 4; ++cycle)
        first.cycle().PollFileSystem();
    // Four polls give three attempts, per the comment above: at cycles 1, 2 and 4.
    QCOMPARE(first.startLines().size(), 3);

    // Another program, after a crash: tried at once, then after a pause of seven cycles, as the
    // fourth failure of the first program would have been.
    EngineRig second;
    second.settings.setSwitch(Switch::IgnoreErrors, true);
    second.useServer(m_server, m_remote);
    second.settings.setText(LocalDir, first.watchedRoot());
    second.cycle().setStateFile(m_stateFile);
    QVERIFY(second.activate());
    // Cumulative attempts after each poll: one at once, none during the next seven polls, then the
    // second at poll 9, which succeeds.
    const QList<int> attemptsAfterCycle{1, 1, 1, 1, 1, 1, 1, 1, 2, 2};
    for (qsizetype cycle = 0; cycle < attemptsAfterCycle.size(); ++cycle) {
        if (cycle == 8)
            QVERIFY(m_server.refuse({}));
        second.cycle().PollFileSystem();
        QCOMPARE(second.startLines().size(), attemptsAfterCycle.at(cycle));
    }
    // Only the first, failed attempt of the second program logs an error.
    QCOMPARE(second.logTexts().filter(QStringLiteral("[FEHLER: ")).size(), 1);
    ExpectSameTree(m_server.localPath(m_remote), first.watchedRoot());
}

void TestTransferredState::unusableStateIsSaid_data()
{
    QTest::addColumn<QString>("damage");
    // The text expected after the state file's name in the log line; empty means no such line.
    QTest::addColumn<QString>("said"); // after the file's name; empty: nothing
    QTest::newRow("none yet at the first start") << "first start"
                                                 << "";
    QTest::newRow("gone after it was written") << "gone"
                                               << " fehlt, neuer Stand wird angelegt";
    QTest::newRow("only its journal left") << "journal left"
                                           << " fehlt, neuer Stand wird angelegt";
    QTest::newRow("damaged") << "damaged"
                             << " nicht lesbar, neuer Stand wird angelegt";
    QTest::newRow("of another version")
        << "other version"
        << " stammt von einer anderen Programmversion, neuer Stand wird angelegt";
}

// Breaks the state file of a first run in one of several ways, switches on again with Resume, and
// checks which single line is logged. A fresh state must be written and later read without any
// further line.
void TestTransferredState::unusableStateIsSaid()
{
    QFETCH(QString, damage);
    QFETCH(QString, said);
    EngineRig rig;
    rig.settings.setSwitch(Switch::Resume, true);
    if (damage != QLatin1String("first start")) {
        switchOnWithState(rig);
        QVERIFY(!QTest::currentTestFailed());
        rig.settings.setSwitch(Switch::Watch, false);
        QByteArray base = FileContent(m_stateFile);
        // The base is removed in every row but the first start. The "damaged" and "other version"
        // rows then write it again, altered; "journal left" leaves the journal alone.
        QVERIFY(QFile::remove(m_stateFile));
        if (damage == QLatin1String("gone"))
            QVERIFY(QFile::remove(m_journal));
        else if (damage == QLatin1String("damaged"))
            QVERIFY(WriteFile(m_stateFile, base.left(base.size() / 2)));
        else if (damage == QLatin1String("other version"))
            QVERIFY(WriteFile(m_stateFile, base.left(4) + QByteArray::fromHex("00000063") + base.mid(8)));
    }

    switchOnWithState(rig);
    QVERIFY(!QTest::currentTestFailed());

    const QStringList lines = rig.logTexts().filter(QStringLiteral("Übertragungsstand"));
    // Exactly one line, the fixed words, the state file's path and the row's text, or no line at
    // all on a first start.
    QCOMPARE(lines, said.isEmpty() ? QStringList()
                                   : QStringList{QStringLiteral("Übertragungsstand ") + m_stateFile + said});
    // A new one is in its place, and is read without a word.
    QVERIFY(TransferredStateFile::read(m_stateFile));
    rig.settings.setSwitch(Switch::Watch, false);
    QVERIFY(rig.activate());
    // A second switch-on reads the new state and adds no line.
    QCOMPARE(rig.logTexts().filter(QStringLiteral("Übertragungsstand")), lines);
}

// The first program fails one upload with errors ignored, so the upload is owed when it stops. A
// second program in dry-run mode must log that upload as not done, send nothing, and leave base
// and journal byte for byte as they were.
void TestTransferredState::dryRunShowsWhatIsOwedAndKeepsNoState()
{
    EngineRig first;
    first.settings.setSwitch(Switch::IgnoreErrors, true);
    switchOnWithState(first);
    QVERIFY(!QTest::currentTestFailed());
    const QString path = first.watchedFile(QStringLiteral("neu.gif"), "neu");
    QVERIFY(m_server.refuse({QStringLiteral("STOR")}));
    first.cycle().PollFileSystem();
    QVERIFY(m_server.refuse({}));
    first.settings.setSwitch(Switch::Watch, false);
    // Captured after switching off, so base and journal are the folded state the dry run must not
    // touch.
    const QByteArray base = FileContent(m_stateFile);
    const QByteArray journal = FileContent(m_journal);
    m_commandMark = m_server.commandLog().size();

    EngineRig second;
    second.useServer(m_server, m_remote);
    second.settings.setText(LocalDir, first.watchedRoot());
    second.cycle().setStateFile(m_stateFile);
    second.cycle().setDryRun(true);
    QVERIFY(second.activate());
    second.cycle().PollFileSystem();

    // Exactly one dry-run line: the owed upload with local path, target URL and transfer mode.
    QCOMPARE(second.logTexts().filter(QStringLiteral("Probelauf")),
             QStringList{QStringLiteral("Probelauf, nicht ausgeführt: Starte Upload von ") + path +
                         QStringLiteral(" nach ftp://") + m_server.serverAddress() + m_remote +
                         QStringLiteral("/neu.gif (Mode: Binär/Aktiv)")});
    // Not a single command reached the server, not even a login.
    QVERIFY(m_server.commandLog().size() == m_commandMark);
    QCOMPARE(FileContent(m_stateFile), base);
    QCOMPARE(FileContent(m_journal), journal);
}

void TestTransferredState::nameWithAControlCharacterIsNoDeletion_data()
{
    // The broken name either still exists on disk or is gone.
    QTest::addColumn<bool>("stillThere");
    QTest::newRow("the file still there, left out of the scan") << true;
    QTest::newRow("the file gone") << false;
}

// A state saved by an earlier version lists a file name with a line break, though that file never
// reached the server. Whether the file still exists or not, monitoring must keep running without
// messages, transfers or deletions. The name must leave the saved state.
void TestTransferredState::nameWithAControlCharacterIsNoDeletion()
{
    QFETCH(bool, stillThere);
    EngineRig rig;
    rig.useServer(m_server, m_remote);
    // Resume makes activation compare against the saved snapshot, which holds the broken name.
    rig.settings.setSwitch(Switch::Resume, true);
    rig.cycle().setStateFile(m_stateFile);
    rig.watchedFile(QStringLiteral("bleibt.htm"));
    QVERIFY(WriteFile(m_server.localPath(m_remote + QStringLiteral("/bleibt.htm")), "x"));
    // The state an earlier version kept: the name with a line break in its snapshot, though the
    // file never reached the server.
    const QString stand = rig.watchedFile(QStringLiteral("zeilen_umbruch.htm"));
    TransferredState earlier;
    earlier.root = rig.watchedRoot();
    QtEventPump pump;
    QVERIFY(ScanDirExtSpecial(earlier.snapshot, earlier.root, false, pump).ok);
    const QByteArray raw = rig.tree.rawPath(QStringLiteral("watched"), "zeilen\numbruch.htm");
    const qsizetype at = earlier.snapshot.FilePaths.indexOf(stand);
    QVERIFY(at >= 0);
    // The raw bytes with a line break are decoded into the path stored in the snapshot.
    earlier.snapshot.FilePaths[at] = QFile::decodeName(raw);
    TransferredStateFile written;
    written.setFile(m_stateFile);
    QVERIFY(written.saveWhole(earlier));
    // The regular file is removed, so only the broken name is left to account for.
    QVERIFY(QFile::remove(stand));
    QFile broken(QFile::decodeName(raw));
    if (stillThere)
        QVERIFY(broken.open(QIODevice::WriteOnly));
    broken.close();

    QVERIFY(rig.activate());
    rig.cycle().PollFileSystem();
    // Two polls: the first due tick after activation, and one more with nothing new.
    rig.cycle().PollFileSystem();

    QVERIFY(rig.settings.watchActive());
    QVERIFY(rig.ui.messages.isEmpty());
    QVERIFY(rig.startLines().isEmpty());
    QVERIFY(commands(QStringLiteral("DELE")).isEmpty());
    const std::optional<TransferredState> kept = TransferredStateFile::read(m_stateFile);
    QVERIFY(kept);
    // Only bleibt.htm is kept; the broken name is dropped in both rows.
    QCOMPARE(kept->snapshot.FilePaths, QStringList(rig.watchedPath(QStringLiteral("bleibt.htm"))));
    QVERIFY(kept->pending.isEmpty());
    // Only the name that cannot be sent is not on the server.
    if (stillThere)
        QVERIFY(broken.remove());
    ExpectSameTree(m_server.localPath(m_remote), rig.watchedRoot());
}

// Runs the test class under a core application without a GUI.
QTEST_GUILESS_MAIN(TestTransferredState)
#include "test_transferred_state.moc"
