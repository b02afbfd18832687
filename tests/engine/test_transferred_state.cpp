// The transferred state between runs: the file itself, and a restart with "Resume" that uploads and
// deletes what changed while the program was off, against a real loopback FTP server.
#include "engine/FolderScanner.h"
#include "engine/TransferredState.h"
#include "support/EngineRig.h"
#include "util/EventPump.h"

#include <QDir>
#include <QTest>

using namespace ladewart;
using namespace ladewart::test;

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

private:
    QStringList commands(const QString& verb) const { return m_server.commandsSince(m_commandMark, verb); }
    int serverFiles() const { return QDir(m_server.localPath(m_remote)).entryList(QDir::Files).size(); }

    FtpTestServer m_server;
    QString m_remote;
    qsizetype m_commandMark = 0;
    int m_testNumber = 0;
};

void TestTransferredState::initTestCase()
{
    QVERIFY2(m_server.start(), qPrintable(m_server.errorText()));
}

void TestTransferredState::init()
{
    m_remote = QStringLiteral("/z%1").arg(++m_testNumber);
    QVERIFY(QDir().mkpath(m_server.localPath(m_remote)));
    m_commandMark = m_server.commandLog().size();
}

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
    const QString file = tree.path(QStringLiteral("zustand/k.zustand"));

    QVERIFY(SaveTransferredState(file, state));
    QCOMPARE(QFile::permissions(file) & (QFileDevice::ReadOther | QFileDevice::ReadGroup),
             QFileDevice::Permissions());
    const std::optional<TransferredState> loaded = LoadTransferredState(file);
    QVERIFY(loaded);
    QCOMPARE(loaded->root, state.root);
    QVERIFY(loaded->excludeSubfolders);
    QCOMPARE(loaded->snapshot.FilePaths, state.snapshot.FilePaths);
    QCOMPARE(loaded->snapshot.FileTimes, state.snapshot.FileTimes);
    QCOMPARE(loaded->snapshot.Folders.size(), state.snapshot.Folders.size());
    for (qsizetype i = 0; i < state.snapshot.Folders.size(); ++i) {
        QCOMPARE(loaded->snapshot.Folders.at(i).path, state.snapshot.Folders.at(i).path);
        QCOMPARE(loaded->snapshot.Folders.at(i).firstFile, state.snapshot.Folders.at(i).firstFile);
        QCOMPARE(loaded->snapshot.Folders.at(i).fileCount, state.snapshot.Folders.at(i).fileCount);
    }
    QCOMPARE(loaded->heldDeletions, state.heldDeletions);
}

void TestTransferredState::damagedFileIsNoState_data()
{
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
    QVERIFY(SaveTransferredState(file, state));
    QByteArray bytes = FileContent(file);
    bytes = keep < 0 ? QByteArray("[Common]\r\nV=2\r\n") : bytes.left(keep);
    QVERIFY(WriteFile(file, bytes));
    if (keep == 0)
        QVERIFY(QFile::remove(file));
    QVERIFY(!LoadTransferredState(file));
}

void TestTransferredState::namesKeepDefinitionFilesApart()
{
    const QString first = StateFileFor(QStringLiteral("/home/a/Kunde.ftplw"), QStringLiteral("/d/zustand/"));
    const QString second = StateFileFor(QStringLiteral("/home/b/Kunde.ftplw"), QStringLiteral("/d/zustand/"));
    QVERIFY(first != second);
    QVERIFY(first.startsWith(QStringLiteral("/d/zustand/Kunde-")));
    QCOMPARE(first, StateFileFor(QStringLiteral("/home/a/Kunde.ftplw"), QStringLiteral("/d/zustand/")));
    QCOMPARE(StateFolder(QStringLiteral("/d/")), QStringLiteral("/d/zustand/"));
}

void TestTransferredState::resumeAfterRestart_data()
{
    QTest::addColumn<bool>("resume");
    QTest::newRow("resume on: the changes are transferred") << true;
    QTest::newRow("resume off: the folder is the new baseline") << false;
}

void TestTransferredState::resumeAfterRestart()
{
    QFETCH(bool, resume);
    TempTree state;
    const QString stateFile = state.path(QStringLiteral("Kunde-1.zustand"));
    EngineRig first;
    first.useServer(m_server, m_remote);
    first.cycle().setStateFile(stateFile);
    for (const QString& name :
         {QStringLiteral("bleibt.htm"), QStringLiteral("aendert.htm"), QStringLiteral("weg.htm")}) {
        first.watchedFile(name);
        QVERIFY(WriteFile(m_server.localPath(m_remote + QLatin1Char('/') + name), "alt"));
    }
    QVERIFY(first.activate());
    first.cycle().PollFileSystem();
    QVERIFY(QFile::exists(stateFile));
    first.settings.setSwitch(Switch::Watch, false);

    // While no program runs.
    first.watchedFile(QStringLiteral("aendert.htm"), "neu");
    QVERIFY(first.tree.touch(QStringLiteral("watched/aendert.htm")));
    first.watchedFile(QStringLiteral("neu.htm"), "neu");
    QVERIFY(first.tree.remove(QStringLiteral("watched/weg.htm")));

    EngineRig second;
    second.useServer(m_server, m_remote);
    second.settings.setText(LocalDir, first.watchedRoot());
    second.settings.setSwitch(Switch::Resume, resume);
    second.cycle().setStateFile(stateFile);
    QVERIFY(second.activate());
    second.cycle().PollFileSystem();

    if (resume) {
        QCOMPARE(commands(QStringLiteral("STOR")).size(), 2);
        QCOMPARE(commands(QStringLiteral("DELE")).size(), 1);
        QCOMPARE(FileContent(m_server.localPath(m_remote + QStringLiteral("/aendert.htm"))),
                 QByteArray("neu"));
        QVERIFY(!QFile::exists(m_server.localPath(m_remote + QStringLiteral("/weg.htm"))));
        QCOMPARE(serverFiles(), 3);
    } else {
        QVERIFY(commands(QStringLiteral("STOR")).isEmpty());
        QVERIFY(commands(QStringLiteral("DELE")).isEmpty());
        QCOMPARE(serverFiles(), 3);
    }
    // Either way the state now is the folder as it is.
    const std::optional<TransferredState> kept = LoadTransferredState(stateFile);
    QVERIFY(kept);
    QCOMPARE(kept->snapshot.FilePaths, second.cycle().PreviousSnapshot().FilePaths);
}

void TestTransferredState::idleTicksWriteNothing()
{
    TempTree state;
    const QString stateFile = state.path(QStringLiteral("Kunde-2.zustand"));
    EngineRig rig;
    rig.useServer(m_server, m_remote);
    rig.cycle().setStateFile(stateFile);
    rig.watchedFile(QStringLiteral("a.htm"));
    QVERIFY(rig.activate());
    QVERIFY(QFile::remove(stateFile));
    rig.cycle().PollFileSystem();
    rig.cycle().PollFileSystem();
    QVERIFY(!QFile::exists(stateFile));
    rig.watchedFile(QStringLiteral("b.htm"));
    rig.cycle().PollFileSystem();
    QVERIFY(QFile::exists(stateFile));
    QCOMPARE(LoadTransferredState(stateFile)->snapshot.size(), 2);
}

QTEST_GUILESS_MAIN(TestTransferredState)
#include "test_transferred_state.moc"
