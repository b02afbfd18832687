// The poll cycle: what a cycle transfers, in which order, and what happens after failures,
// with a real watched folder and a real loopback FTP server.
#include "support/EngineRig.h"
#include "support/TreeComparison.h"

#include "transport/RemoteNames.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTest>

using namespace ladewart;
using namespace ladewart::test;

// Each test function drives an EngineRig against one loopback FTP server shared by the whole
// class. It then checks the server through its command log and the files on its disk. Because the
// server and its log outlive every test, init gives each test its own remote folder and records
// where the log stood, so every count below starts from zero for the current test.
class TestPollCycle : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before any test. A server that cannot start fails here with its own error text,
    // and the tests do not run.
    void initTestCase();
    // Runs before every test function, and once before each data row, so each row also gets a
    // fresh remote folder.
    void init();
    void unchangedFolderTransfersNothing();
    void roadOfOneChange();
    void touchedFileIsUploadedOnce();
    void renameUploadsThenDeletes_data();
    void renameUploadsThenDeletes();
    void caseOnlyRenameUnderNameCaseKeepsTheServerFile();
    void changesAmongManyFiles();
    void typeInNeitherListIsLeftAlone();
    void ignoredPathsAreLeftAlone();
    void errorStopEndsCycleAndKeepsTheRestOwed();
    void failedUploadsAreRetriedWithGrowingPauses();
    void changedFileStartsItsRetriesAfresh();
    void failedDeletionsAreRetriedWithGrowingPauses();
    void owedDeletionOfAFileThatCameBack_data();
    void owedDeletionOfAFileThatCameBack();
    void owedUploadOfAVanishedFile_data();
    void owedUploadOfAVanishedFile();
    void twoLocalNamesForOneServerName_data();
    void twoLocalNamesForOneServerName();
    void fileAndFolderOfOneName_data();
    void fileAndFolderOfOneName();
    void oneLoginPerCycle();
    void unreachableServerFailsTheCycleAtOnce();
    void stopCancelsStalledTransfer();
    void missingSubfoldersAreMadeWhenWanted_data();
    void missingSubfoldersAreMadeWhenWanted();
    void deletionInAFolderGoneIsDone_data();
    void deletionInAFolderGoneIsDone();
    void temporaryNamesArePassedOver();
    void declinedDeletionIsNotAskedAgain();
    void scanFailureDeletesNothing();
    void unlistableSubfolderDeletesNothing();
    void eventsRunDuringBothPhases();
    void pollBusyWhileCycleRuns();

private:
    // Maps a path below the test's remote folder to the file the server keeps on disk. Tests can
    // then prepare or inspect the server side directly, without any FTP command being logged.
    QString remoteFile(const QString& relative) const
    {
        return m_server.localPath(m_remote + QLatin1Char('/') + relative);
    }
    QString url(const QString& relative) const
    {
        return QStringLiteral("ftp://") + m_server.serverAddress() + m_remote + QLatin1Char('/') + relative;
    }
    // Server commands starting with verb ("STOR", "DELE") since the test began.
    QStringList commands(const QString& verb) const { return m_server.commandsSince(m_commandMark, verb); }
    // The server's folder of the test equals the watched folder.
    void expectSameTree(const EngineRig& rig) const
    {
        // Compares the whole remote folder of this test with the watched folder, so leftovers or
        // missing files on either side fail the test.
        ExpectSameTree(m_server.localPath(m_remote), rig.watchedRoot());
    }

    // Started in initTestCase and never restarted. Its command log keeps growing across all tests.
    FtpTestServer m_server;
    // "/t1", "/t2" and so on, set in init. Some tests pass "/fehlt" to the rig instead, and init
    // never creates that folder.
    QString m_remote;
    // Length of the server's command log when the test began. commands() and the direct log checks
    // only look past it.
    qsizetype m_commandMark = 0;
    // Counts init calls. It is incremented before use, so the first folder is "/t1".
    int m_testNumber = 0;
};

void TestPollCycle::initTestCase()
{
    QVERIFY2(m_server.start(), qPrintable(m_server.errorText()));
}

void TestPollCycle::init()
{
    // Each test gets a remote folder of its own.
    m_remote = QStringLiteral("/t%1").arg(++m_testNumber);
    // mkpath also creates the parent, so "/tN" and "/tN/sub" both exist before the test. Uploads
    // into sub/ therefore need no folder to be made on the server.
    QVERIFY(QDir().mkpath(m_server.localPath(m_remote + QStringLiteral("/sub"))));
    // Taken after the folder is made, so the mark covers only this test's commands.
    m_commandMark = m_server.commandLog().size();
}

// Two cycles over an unchanged tree must leave nothing behind: no log lines beyond activation, no
// status bar text and not one server command. Comparing the log length with the mark shows that
// not even a login is made when a cycle has no work.
void TestPollCycle::unchangedFolderTransfersNothing()
{
    EngineRig rig;
    rig.useServer(m_server, m_remote);
    rig.watchedFile(QStringLiteral("a.htm"));
    rig.watchedFile(QStringLiteral("sub/b.gif"));
    QVERIFY(rig.activate());

    // The second poll shows that the first one did not leave anything owed.
    rig.cycle().PollFileSystem();
    rig.cycle().PollFileSystem();

    QCOMPARE(rig.logTexts(), rig.activatedLines());
    QVERIFY(rig.ui.statusBarTexts.isEmpty());
    QVERIFY(m_server.commandLog().size() == m_commandMark);
}

// The file is written after activate, so the baseline taken there lacks it, and the first cycle
// treats it as new.
void TestPollCycle::roadOfOneChange()
{
    EngineRig rig;
    rig.useServer(m_server, m_remote);
    QVERIFY(rig.activate());
    const QString path = rig.watchedFile(QStringLiteral("sub/index.htm"), "<html>\n</html>\n");

    rig.cycle().PollFileSystem();

    // Ascii mode turns each line feed into carriage return plus line feed. The 15 bytes written
    // locally arrive as 17 bytes on the server.
    QCOMPARE(FileContent(remoteFile(QStringLiteral("sub/index.htm"))), QByteArray("<html>\r\n</html>\r\n"));
    // A transfer logs exactly two lines: the start line, with local path, URL and "Ascii/Aktiv",
    // and then "[OK]".
    QCOMPARE(rig.logTexts(), rig.activatedLines() + QStringList({QStringLiteral("Starte Upload von ") + path +
                                                                     QStringLiteral(" nach ") +
                                                                     url(QStringLiteral("sub/index.htm")) +
                                                                     QStringLiteral(" (Mode: Ascii/Aktiv)"),
                                                                 QStringLiteral("[OK]")}));
    // After a successful cycle the snapshot holds the uploaded file. The next poll compares
    // against it, which is why it adds no lines.
    QCOMPARE(rig.cycle().PreviousSnapshot().FilePaths, QStringList(path));

    rig.cycle().PollFileSystem();
    QCOMPARE(rig.logTexts().size(), rig.activatedLines().size() + 2);
}

// The server already holds "alt". The file is rewritten to "neu" and touched after activation, and
// across two cycles it must go up exactly once, with no deletion.
void TestPollCycle::touchedFileIsUploadedOnce()
{
    EngineRig rig;
    rig.useServer(m_server, m_remote);
    rig.watchedFile(QStringLiteral("a.htm"), "alt");
    QVERIFY(WriteFile(remoteFile(QStringLiteral("a.htm")), "alt"));
    QVERIFY(rig.activate());
    rig.watchedFile(QStringLiteral("a.htm"), "neu");
    QVERIFY(rig.tree.touch(QStringLiteral("watched/a.htm")));

    rig.cycle().PollFileSystem();
    rig.cycle().PollFileSystem();

    // A second STOR here would mean the first cycle's snapshot did not record the new version.
    QCOMPARE(commands(QStringLiteral("STOR")).size(), 1);
    QVERIFY(commands(QStringLiteral("DELE")).isEmpty());
    QCOMPARE(FileContent(remoteFile(QStringLiteral("a.htm"))), QByteArray("neu"));
}

void TestPollCycle::renameUploadsThenDeletes_data()
{
    QTest::addColumn<QString>("newName");
    QTest::newRow("other name") << "b.htm";
    QTest::newRow("only the letter case") << "A.htm";
}

// A rename shows up as one new file and one vanished file. The start lines prove that the upload
// under the new name is logged before the deletion of the old one. The row differing only in
// letter case checks that the two names are treated as different files when no case folding is
// set.
void TestPollCycle::renameUploadsThenDeletes()
{
    QFETCH(QString, newName);
    EngineRig rig;
    rig.useServer(m_server, m_remote);
    const QString oldPath = rig.watchedFile(QStringLiteral("a.htm"));
    QVERIFY(WriteFile(remoteFile(QStringLiteral("a.htm")), "x"));
    QVERIFY(rig.activate());
    const QString newPath = rig.watchedPath(newName);
    QVERIFY(QFile::rename(oldPath, newPath));

    rig.cycle().PollFileSystem();

    QCOMPARE(rig.startLines(),
             QStringList({QStringLiteral("Starte Upload von ") + newPath + QStringLiteral(" nach ") +
                              url(newName) + QStringLiteral(" (Mode: Ascii/Aktiv)"),
                          QStringLiteral("Lösche Datei ") + url(QStringLiteral("a.htm")) +
                              QStringLiteral(" (Mode: Ascii/Aktiv)")}));
    QVERIFY(QFile::exists(remoteFile(newName)));
    QVERIFY(!QFile::exists(remoteFile(QStringLiteral("a.htm"))));
    QCOMPARE(rig.logTexts().filter(QStringLiteral("[OK]")).size(), 2);
}

// Letter-case setting 2 lowercases server names, so A.htm is stored as "STOR a.htm". The vanished
// a.htm would map to the same name, and no DELE is sent for it, since that would remove the file
// just stored. weg.htm is deleted in the same cycle to show that only the clashing deletion is
// dropped, giving two start lines.
void TestPollCycle::caseOnlyRenameUnderNameCaseKeepsTheServerFile()
{
    // With "ja, alles klein" both the new A.htm and the vanished a.htm map to a.htm on the server.
    EngineRig rig;
    rig.useServer(m_server, m_remote);
    rig.settings.setUlCase(2);
    const QString oldPath = rig.watchedFile(QStringLiteral("a.htm"));
    const QString otherPath = rig.watchedFile(QStringLiteral("weg.htm"));
    QVERIFY(WriteFile(remoteFile(QStringLiteral("a.htm")), "x"));
    QVERIFY(WriteFile(remoteFile(QStringLiteral("weg.htm")), "x"));
    QVERIFY(rig.activate());
    QVERIFY(QFile::rename(oldPath, rig.watchedPath(QStringLiteral("A.htm"))));
    QVERIFY(QFile::remove(otherPath));

    rig.cycle().PollFileSystem();

    QCOMPARE(rig.startLines().size(), 2); // the upload of A.htm and the deletion of weg.htm
    QCOMPARE(commands(QStringLiteral("STOR")), QStringList{QStringLiteral("STOR a.htm")});
    QCOMPARE(commands(QStringLiteral("DELE")), QStringList{QStringLiteral("DELE weg.htm")});
    QVERIFY(QFile::exists(remoteFile(QStringLiteral("a.htm"))));
    QVERIFY(!QFile::exists(remoteFile(QStringLiteral("weg.htm"))));

    // The next cycle has nothing left to do for either name.
    rig.cycle().PollFileSystem();
    // Neither the upload nor the dropped deletion is left owed, so the second cycle logs nothing
    // new.
    QCOMPARE(rig.startLines().size(), 2);
}

// Forty files f00 to f39 exist on both sides before activation. Then f05 and f31 are removed and
// a-neu and m-neu are added. a-neu sorts before every file and m-neu among them, so the two scans
// cannot be matched by position. The engine must find exactly the three uploads and two deletions.
void TestPollCycle::changesAmongManyFiles()
{
    EngineRig rig;
    rig.useServer(m_server, m_remote);
    for (int i = 0; i < 40; ++i) {
        // Width 2 with zero fill makes 7 into "f07.htm", so names sort in number order.
        const QString name = QStringLiteral("f%1.htm").arg(i, 2, 10, QLatin1Char('0'));
        rig.watchedFile(name);
        QVERIFY(WriteFile(remoteFile(name), "x"));
    }
    QVERIFY(rig.activate());
    // Positions shift both ways between the two scans.
    QVERIFY(rig.tree.remove(QStringLiteral("watched/f05.htm")));
    QVERIFY(rig.tree.remove(QStringLiteral("watched/f31.htm")));
    rig.watchedFile(QStringLiteral("a-neu.htm"));
    rig.watchedFile(QStringLiteral("m-neu.htm"));
    rig.watchedFile(QStringLiteral("f17.htm"), "geändert");
    QVERIFY(rig.tree.touch(QStringLiteral("watched/f17.htm")));

    rig.cycle().PollFileSystem();

    // Sorted because only the set of commands is checked here, not the order in which they were
    // sent.
    QStringList stored = commands(QStringLiteral("STOR"));
    stored.sort();
    QCOMPARE(stored, QStringList({QStringLiteral("STOR a-neu.htm"), QStringLiteral("STOR f17.htm"),
                                  QStringLiteral("STOR m-neu.htm")}));
    QStringList deleted = commands(QStringLiteral("DELE"));
    deleted.sort();
    QCOMPARE(deleted, QStringList({QStringLiteral("DELE f05.htm"), QStringLiteral("DELE f31.htm")}));
    // 40 files, minus the 2 removed, plus the 2 added, gives 40 again.
    QCOMPARE(rig.cycle().PreviousSnapshot().size(), 40);
}

// A .css file is neither uploaded when it appears nor deleted on the server when it goes. It is
// not even kept in the snapshot, which stays empty.
void TestPollCycle::typeInNeitherListIsLeftAlone()
{
    EngineRig rig;
    rig.useServer(m_server, m_remote);
    QVERIFY(rig.activate());
    rig.watchedFile(QStringLiteral("stil.css"));
    rig.cycle().PollFileSystem();
    QVERIFY(!QFile::exists(remoteFile(QStringLiteral("stil.css"))));

    // The server copy is placed by hand before the local file is removed, so a deletion would have
    // something to act on.
    QVERIFY(WriteFile(remoteFile(QStringLiteral("stil.css")), "x"));
    QVERIFY(rig.tree.remove(QStringLiteral("watched/stil.css")));
    rig.cycle().PollFileSystem();

    QVERIFY(QFile::exists(remoteFile(QStringLiteral("stil.css"))));
    QCOMPARE(rig.logTexts(), rig.activatedLines());
    QVERIFY(rig.cycle().PreviousSnapshot().FilePaths.isEmpty());
}

// Everything under "ignoriert/" is passed over: the old file's removal and the new file's
// appearance. So is "Ignorierte-Liste.htm", whose name holds the pattern in another letter case.
// Only sub/genommen.htm goes up, and no DELE is sent.
void TestPollCycle::ignoredPathsAreLeftAlone()
{
    EngineRig rig;
    rig.useServer(m_server, m_remote);
    rig.watchedFile(QStringLiteral("ignoriert/alt.htm"));
    QVERIFY(WriteFile(remoteFile(QStringLiteral("ignoriert/alt.htm")), "x"));
    QVERIFY(rig.activate());
    rig.watchedFile(QStringLiteral("ignoriert/neu.htm"));
    // Patterns are plain substrings, compared without regard to letter case.
    rig.watchedFile(QStringLiteral("Ignorierte-Liste.htm"));
    const QString taken = rig.watchedFile(QStringLiteral("sub/genommen.htm"));
    QVERIFY(rig.tree.remove(QStringLiteral("watched/ignoriert/alt.htm")));

    rig.cycle().PollFileSystem();

    QCOMPARE(rig.startLines().size(), 1);
    QVERIFY(rig.startLines().at(0).startsWith(QStringLiteral("Starte Upload von ") + taken));
    QVERIFY(QFile::exists(remoteFile(QStringLiteral("ignoriert/alt.htm"))));
    QVERIFY(commands(QStringLiteral("DELE")).isEmpty());
}

// "/fehlt" does not exist on the server, so changing into it fails. Without the switch to ignore
// errors, that first failure ends the cycle after one start line. It shows one message, switches
// monitoring off, stops the ticker and leaves the poll idle.
void TestPollCycle::errorStopEndsCycleAndKeepsTheRestOwed()
{
    EngineRig rig;
    rig.useServer(m_server, QStringLiteral("/fehlt"));
    QVERIFY(rig.activate());
    for (const char* name : {"c1.htm", "c2.htm", "c3.htm"})
        rig.watchedFile(QString::fromLatin1(name));

    rig.cycle().PollFileSystem();

    QCOMPARE(rig.startLines().size(), 1);
    QCOMPARE(rig.ui.messages.size(), 1);
    QVERIFY(!rig.settings.watchActive());
    QVERIFY(!rig.ticker.isActive());
    QVERIFY(!rig.cycle().PollBusy());
    // The snapshot stays as taken at activation, which was empty because the files were made
    // afterwards. A failed cycle does not advance it.
    QVERIFY(rig.cycle().PreviousSnapshot().FilePaths.isEmpty());
    const QStringList log = rig.logTexts();
    QVERIFY(
        log.value(log.size() - 2).startsWith(QStringLiteral("[FEHLER: FtpSetCurrentDirectory error code: ")));
    QCOMPARE(log.last(), QStringLiteral("ABBRUCH WEGEN FTP-FEHLER - LADEWART DEAKTIVIERT"));

    // Switched on again with a good folder: the first cycle sends all three, though the new
    // baseline already holds them.
    rig.settings.setText(RemoteDir, m_remote);
    QVERIFY(rig.activate());
    rig.cycle().PollFileSystem();
    QCOMPARE(rig.startLines().size(), 4);
    QCOMPARE(commands(QStringLiteral("STOR")).size(), 3);
    // A further poll adds nothing, so the owed list was emptied by the successful sends.
    rig.cycle().PollFileSystem();
    QCOMPARE(rig.startLines().size(), 4);
    expectSameTree(rig);
}

// With errors ignored, monitoring stays on and each failed file is kept owed. Both files are tried
// together, so each attempt adds 2 start lines. Attempts happen at polls 1, 2, 4 and 8, giving the
// counts 2, 4, 4, 6, 6, 6, 6, 8, 8.
void TestPollCycle::failedUploadsAreRetriedWithGrowingPauses()
{
    EngineRig rig;
    rig.useServer(m_server, QStringLiteral("/fehlt"));
    rig.settings.setSwitch(Switch::IgnoreErrors, true);
    QVERIFY(rig.activate());
    rig.watchedFile(QStringLiteral("f1.htm"));
    rig.watchedFile(QStringLiteral("f2.gif"));

    // Tried at cycles 1, 2, 4 and 8: pauses of 0, 1 and 3 cycles.
    const QList<int> attemptsAfterCycle{2, 4, 4, 6, 6, 6, 6, 8, 8};
    for (qsizetype cycle = 0; cycle < attemptsAfterCycle.size(); ++cycle) {
        // The folder becomes valid before poll 5, but nothing is tried until the pause ends at
        // poll 8, where both files succeed.
        if (cycle == 4) // the folder is fixed; the retry due at cycle 8 succeeds
            rig.settings.setText(RemoteDir, m_remote);
        rig.cycle().PollFileSystem();
        QCOMPARE(rig.startLines().size(), attemptsAfterCycle.at(cycle));
    }
    // Three failed attempts for each of two files give 6 error lines. No message box appears,
    // since errors are ignored.
    QCOMPARE(rig.logTexts().filter(QStringLiteral("[FEHLER: ")).size(), 6);
    QVERIFY(rig.ui.messages.isEmpty());
    QVERIFY(rig.settings.watchActive());
    // The failed attempts never reached STOR, because changing into the folder failed first. The 2
    // STORs are the successful retries.
    QCOMPARE(commands(QStringLiteral("STOR")).size(), 2);
    QVERIFY(QFile::exists(remoteFile(QStringLiteral("f1.htm"))));
    QVERIFY(QFile::exists(remoteFile(QStringLiteral("f2.gif"))));
}

// After two failures the file would rest for one cycle, skipping poll 3. A new modification time
// makes it go at poll 3 anyway, and after success nothing more is owed.
void TestPollCycle::changedFileStartsItsRetriesAfresh()
{
    EngineRig rig;
    rig.useServer(m_server, QStringLiteral("/fehlt"));
    rig.settings.setSwitch(Switch::IgnoreErrors, true);
    QVERIFY(rig.activate());
    rig.watchedFile(QStringLiteral("f.htm"));
    rig.cycle().PollFileSystem(); // fails; retried at once next time
    rig.cycle().PollFileSystem(); // fails; one cycle of pause
    QCOMPARE(rig.startLines().size(), 2);

    // A new version goes out at the next cycle, pause or not.
    rig.settings.setText(RemoteDir, m_remote);
    // A time 30 seconds in the past differs from what the last scan saw, so the file counts as
    // changed without new content.
    QVERIFY(rig.tree.setModified(QStringLiteral("watched/f.htm"), QDateTime::currentDateTime().addSecs(-30)));
    rig.cycle().PollFileSystem();
    QCOMPARE(rig.startLines().size(), 3);
    QCOMPARE(commands(QStringLiteral("STOR")).size(), 1);
    rig.cycle().PollFileSystem();
    QCOMPARE(rig.startLines().size(), 3);
}

// Three files exist on both sides; a.htm and b.gif are removed locally while the server refuses
// DELE. bleibt.htm keeps the folder from being emptied. The deletions follow the same pattern of
// attempts as failed uploads.
void TestPollCycle::failedDeletionsAreRetriedWithGrowingPauses()
{
    EngineRig rig;
    rig.useServer(m_server, m_remote);
    rig.settings.setSwitch(Switch::IgnoreErrors, true);
    for (const char* name : {"a.htm", "b.gif", "bleibt.htm"}) {
        rig.watchedFile(QString::fromLatin1(name));
        QVERIFY(WriteFile(remoteFile(QString::fromLatin1(name)), "x"));
    }
    QVERIFY(rig.activate());
    QVERIFY(rig.tree.remove(QStringLiteral("watched/a.htm")));
    QVERIFY(rig.tree.remove(QStringLiteral("watched/b.gif")));
    // refuse takes a list of verbs the server rejects. The empty list at poll 5 lifts the refusal,
    // but the retry waits until poll 8.
    QVERIFY(m_server.refuse({QStringLiteral("DELE")}));

    // Tried at cycles 1, 2, 4 and 8, as failed uploads are.
    const QList<int> attemptsAfterCycle{2, 4, 4, 6, 6, 6, 6, 8, 8};
    for (qsizetype cycle = 0; cycle < attemptsAfterCycle.size(); ++cycle) {
        if (cycle == 4)
            QVERIFY(m_server.refuse({}));
        rig.cycle().PollFileSystem();
        QCOMPARE(rig.startLines().size(), attemptsAfterCycle.at(cycle));
    }
    QCOMPARE(rig.logTexts().filter(QStringLiteral("[FEHLER: ")).size(), 6);
    QVERIFY(rig.settings.watchActive());
    // One more poll after the successful retries starts nothing, so both deletions were cleared
    // from the owed list.
    rig.cycle().PollFileSystem();
    QCOMPARE(rig.startLines().size(), 8);
    expectSameTree(rig);
}

void TestPollCycle::owedDeletionOfAFileThatCameBack_data()
{
    QTest::addColumn<bool>("sameVersion");
    QTest::newRow("the version the server holds: nothing to do") << true;
    QTest::newRow("another version: uploaded") << false;
}

// The deletion of a.gif is refused once, which leaves it owed. The file then returns before the
// retry. If it returns with the old content and exact old time, the owed deletion is simply
// dropped with no STOR. If it returns with new content 5 seconds newer, it is uploaded instead.
// Either way the server ends up matching the watched folder.
void TestPollCycle::owedDeletionOfAFileThatCameBack()
{
    QFETCH(bool, sameVersion);
    EngineRig rig;
    rig.useServer(m_server, m_remote);
    rig.settings.setSwitch(Switch::IgnoreErrors, true);
    // Whole seconds, so the file can come back with exactly this time.
    const QDateTime stamp = QDateTime::currentDateTime().addSecs(-60).addMSecs(-QTime::currentTime().msec());
    // Stays, so the folder is not emptied (that would be held as a mass deletion).
    rig.watchedFile(QStringLiteral("bleibt.gif"));
    QVERIFY(WriteFile(remoteFile(QStringLiteral("bleibt.gif")), "x"));
    rig.watchedFile(QStringLiteral("a.gif"), "alt");
    QVERIFY(rig.tree.setModified(QStringLiteral("watched/a.gif"), stamp));
    QVERIFY(WriteFile(remoteFile(QStringLiteral("a.gif")), "alt"));
    QVERIFY(rig.activate());
    QVERIFY(rig.tree.remove(QStringLiteral("watched/a.gif")));
    QVERIFY(m_server.refuse({QStringLiteral("DELE")}));
    rig.cycle().PollFileSystem();
    // Exactly one failure so far: the single refused DELE.
    QCOMPARE(rig.logTexts().filter(QStringLiteral("[FEHLER: ")).size(), 1);
    QVERIFY(m_server.refuse({}));

    // Back before the deletion got through.
    rig.watchedFile(QStringLiteral("a.gif"), sameVersion ? "alt" : "neu");
    // Using the stored stamp makes the returned file indistinguishable from the version the
    // baseline recorded.
    QVERIFY(rig.tree.setModified(QStringLiteral("watched/a.gif"), sameVersion ? stamp : stamp.addSecs(5)));
    rig.cycle().PollFileSystem();
    rig.cycle().PollFileSystem();

    // Only the refused DELE appears, so the owed deletion was never sent again after the file came
    // back.
    QCOMPARE(commands(QStringLiteral("DELE")).size(), 1); // the refused one
    QCOMPARE(commands(QStringLiteral("STOR")).size(), sameVersion ? 0 : 1);
    expectSameTree(rig);
}

void TestPollCycle::owedUploadOfAVanishedFile_data()
{
    QTest::addColumn<bool>("onServer");
    QTest::newRow("an earlier version on the server: deleted") << true;
    QTest::newRow("never on the server: nothing to delete") << false;
}

// The upload of a changed a.gif is refused once and stays owed. The file is then removed locally.
// If an older version was on the server, the owed upload becomes one DELE a.gif. If it never was,
// nothing is sent, and no further error is logged.
void TestPollCycle::owedUploadOfAVanishedFile()
{
    QFETCH(bool, onServer);
    EngineRig rig;
    rig.useServer(m_server, m_remote);
    rig.settings.setSwitch(Switch::IgnoreErrors, true);
    rig.watchedFile(QStringLiteral("bleibt.gif"));
    QVERIFY(WriteFile(remoteFile(QStringLiteral("bleibt.gif")), "x"));
    // Without this branch, a.gif appears only after activation, so it is new to the baseline and
    // absent on the server.
    if (onServer) {
        rig.watchedFile(QStringLiteral("a.gif"), "alt");
        QVERIFY(WriteFile(remoteFile(QStringLiteral("a.gif")), "alt"));
    }
    QVERIFY(rig.activate());
    rig.watchedFile(QStringLiteral("a.gif"), "neu");
    QVERIFY(rig.tree.touch(QStringLiteral("watched/a.gif")));
    QVERIFY(m_server.refuse({QStringLiteral("STOR")}));
    rig.cycle().PollFileSystem();
    QCOMPARE(rig.logTexts().filter(QStringLiteral("[FEHLER: ")).size(), 1);
    QVERIFY(m_server.refuse({}));

    QVERIFY(rig.tree.remove(QStringLiteral("watched/a.gif")));
    rig.cycle().PollFileSystem();
    rig.cycle().PollFileSystem();

    QCOMPARE(commands(QStringLiteral("DELE")),
             onServer ? QStringList{QStringLiteral("DELE a.gif")} : QStringList());
    // The count stays at the one refused STOR, so removing the file produced no failed deletion.
    QCOMPARE(rig.logTexts().filter(QStringLiteral("[FEHLER: ")).size(), 1);
    expectSameTree(rig);
}

void TestPollCycle::twoLocalNamesForOneServerName_data()
{
    QTest::addColumn<int>("ulCase");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::addColumn<QString>("serverName"); // below the test's remote folder
    QTest::newRow("letter case folded") << 2 << "Seite.htm"
                                        << "seite.htm"
                                        << "seite.htm";
    // The first name is the folder "a\b" holding f.htm. Its backslash maps to a slash on the
    // server, so it meets "a/b/f.htm" from the second name. Making folders is switched on so that
    // a/b can be created.
    QTest::newRow("backslash in a folder name") << 0 << "a\\b/f.htm"
                                                << "a/b/f.htm"
                                                << "a/b/f.htm";
}

void TestPollCycle::twoLocalNamesForOneServerName()
{
    QFETCH(int, ulCase);
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(QString, serverName);
    EngineRig rig;
    rig.useServer(m_server, m_remote);
    rig.settings.setUlCase(ulCase);
    rig.settings.setSwitch(Switch::MkDirs, true);
    QVERIFY(rig.activate());
    rig.watchedFile(first, "eins");
    rig.watchedFile(second, "zwei");
    // The engine changes into the target folder before storing, so the command carries only the
    // last part. For "a/b/f.htm" it reads "STOR f.htm".
    const QString storeName =
        QStringLiteral("STOR ") + serverName.mid(serverName.lastIndexOf(QLatin1Char('/')) + 1);

    rig.cycle().PollFileSystem();

    // The first in scan order holds the name; the other is passed over, and said so once.
    const QStringList scanned = rig.cycle().PreviousSnapshot().FilePaths;
    QCOMPARE(scanned.size(), 2);
    // Which local file holds the name follows the snapshot's scan order, not the order of the data
    // columns.
    const QString& holder = scanned.at(0);
    const QString& other = scanned.at(1);
    const QString skipped = QStringLiteral("Übersprungen (gleicher Name auf dem Server wie ") + holder +
                            QStringLiteral("): ") + other;
    QCOMPARE(commands(QStringLiteral("STOR")), QStringList{storeName});
    QCOMPARE(FileContent(remoteFile(serverName)), FileContent(holder));
    QCOMPARE(rig.logTexts().filter(QStringLiteral("Übersprungen (gleicher Name")), QStringList{skipped});
    // Touching the passed-over file must neither upload it nor repeat the skip line.
    QVERIFY(rig.tree.touch(QStringLiteral("watched/") + QDir(rig.watchedRoot()).relativeFilePath(other)));
    rig.cycle().PollFileSystem();
    QCOMPARE(commands(QStringLiteral("STOR")).size(), 1);
    QCOMPARE(rig.logTexts().filter(QStringLiteral("Übersprungen (gleicher Name")).size(), 1);

    // The holder goes: its name is not deleted, the other takes it over.
    QVERIFY(QFile::remove(holder));
    rig.cycle().PollFileSystem();
    QVERIFY(commands(QStringLiteral("DELE")).isEmpty());
    QCOMPARE(commands(QStringLiteral("STOR")), QStringList({storeName, storeName}));
    QCOMPARE(FileContent(remoteFile(serverName)), FileContent(other));
    QCOMPARE(rig.logTexts().filter(QStringLiteral("[FEHLER")), QStringList());
}

void TestPollCycle::fileAndFolderOfOneName_data()
{
    QTest::addColumn<bool>("fileToFolder");
    QTest::newRow("a file replaced by a folder") << true;
    QTest::newRow("a folder replaced by a file") << false;
}

// x.htm is a file on one side of the change and a folder holding a.htm and b.htm on the other.
// a-vorher.htm sorts before x.htm and is changed too, so its STOR comes first. Every DELE of the
// old entries must come before the first STOR of the new ones.
void TestPollCycle::fileAndFolderOfOneName()
{
    QFETCH(bool, fileToFolder);
    EngineRig rig;
    rig.useServer(m_server, m_remote);
    rig.settings.setSwitch(Switch::MkDirs, true);
    rig.settings.setSwitch(Switch::IgnoreErrors, true);
    const QStringList inFolder{QStringLiteral("x.htm/a.htm"), QStringLiteral("x.htm/b.htm")};
    const QStringList before = fileToFolder ? QStringList{QStringLiteral("x.htm")} : inFolder;
    const QStringList after = fileToFolder ? inFolder : QStringList{QStringLiteral("x.htm")};
    for (const QString& name : before) {
        rig.watchedFile(name);
        QVERIFY(WriteFile(remoteFile(name), "x"));
    }
    rig.watchedFile(QStringLiteral("a-vorher.htm"));
    QVERIFY(rig.activate());
    QVERIFY(rig.tree.remove(QStringLiteral("watched/x.htm")));
    for (const QString& name : after)
        rig.watchedFile(name, "neu");
    rig.watchedFile(QStringLiteral("a-vorher.htm"), "neu");
    QVERIFY(rig.tree.touch(QStringLiteral("watched/a-vorher.htm")));

    rig.cycle().PollFileSystem();

    // What does not meet the old name goes first as always; the old name is deleted before the new
    // file or folder goes up.
    const auto names = [](const QString& verb, const QStringList& paths) {
        QStringList lines;
        for (const QString& path : paths)
            lines.append(verb + path.mid(path.lastIndexOf(QLatin1Char('/')) + 1));
        return lines;
    };
    // A folder in the way of a file is removed once it is empty, and the store is sent again.
    const QStringList sent = commands(QStringLiteral("STOR|DELE|RMD"));
    QCOMPARE(sent.first(), QStringLiteral("STOR a-vorher.htm"));
    QStringList deleted = sent.filter(QRegularExpression(QStringLiteral("^DELE ")));
    deleted.sort();
    QCOMPARE(deleted, names(QStringLiteral("DELE "), before));
    const QStringList expectedStores = names(QStringLiteral("STOR "), after);
    // Starts beyond the last index and shrinks to the earliest position at which any expected
    // store appears.
    qsizetype firstStore = sent.size();
    for (const QString& store : expectedStores)
        firstStore = qMin(firstStore, sent.indexOf(store));
    QVERIFY(firstStore < sent.size());
    // The latest deletion must come before the earliest store, so the old name is cleared before
    // the new file or folder is written.
    QVERIFY(sent.lastIndexOf(QRegularExpression(QStringLiteral("^DELE "))) < firstStore);
    QVERIFY(rig.logTexts().filter(QStringLiteral("[FEHLER")).isEmpty());
    expectSameTree(rig);
}

// Twelve files are spread between sub/ (even i) and the watched root (odd i, written as
// "./n1.htm"), plus weg.htm. The first cycle stores all 13 and the second deletes weg.htm. Each
// cycle logs in once and quits once, however many folders it visits.
void TestPollCycle::oneLoginPerCycle()
{
    EngineRig rig;
    rig.useServer(m_server, m_remote);
    QVERIFY(rig.activate());
    for (int i = 0; i < 12; ++i)
        rig.watchedFile(QStringLiteral("%1/n%2.htm").arg(i % 2 == 0 ? "sub" : ".").arg(i));
    rig.watchedFile(QStringLiteral("weg.htm"));
    rig.cycle().PollFileSystem();
    QVERIFY(rig.tree.remove(QStringLiteral("watched/weg.htm")));
    rig.cycle().PollFileSystem();

    QCOMPARE(commands(QStringLiteral("STOR")).size(), 13);
    QCOMPARE(commands(QStringLiteral("DELE")).size(), 1);
    // One login per cycle that had work, and the connection closed at its end.
    QCOMPARE(commands(QStringLiteral("USER")).size(), 2);
    QCOMPARE(m_server.commandLog().mid(m_commandMark).filter(QStringLiteral("QUIT")).size(), 2);
}

void TestPollCycle::unreachableServerFailsTheCycleAtOnce()
{
    // A server that accepts connections but never answers.
    FtpTestServer silent(FtpTestServer::Behaviour::Silent);
    QVERIFY2(silent.start(), qPrintable(silent.errorText()));
    EngineRig rig;
    rig.useServer(silent, m_remote);
    // Short timeouts keep the wait for the silent server brief.
    rig.engine.transferJob().setTimeouts(RemoteTimeouts{2, 2});
    rig.settings.setSwitch(Switch::IgnoreErrors, true);
    QVERIFY(rig.activate());
    for (const char* name : {"a.htm", "b.htm", "c.htm"})
        rig.watchedFile(QString::fromLatin1(name));

    // The first connection attempt times out. The other two transfers of the cycle fail with the
    // identical error line instead of waiting again, and the silent server records only one entry.
    rig.cycle().PollFileSystem();

    const QStringList errors = rig.logTexts().filter(QStringLiteral("[FEHLER: "));
    QCOMPARE(errors.size(), 3);
    QVERIFY2(errors.at(0).startsWith(QStringLiteral("[FEHLER: InternetConnect error code: 12002 ")),
             qPrintable(errors.at(0)));
    QCOMPARE(errors.at(1), errors.at(0));
    QCOMPARE(errors.at(2), errors.at(0));
    QCOMPARE(silent.commandLog().size(), 1); // one wait for the server, not three
}

void TestPollCycle::stopCancelsStalledTransfer()
{
    EngineRig rig;
    rig.useServer(m_server, m_remote);
    // Temporary uploads store under temporaryName first. That store is the one that stalls.
    rig.settings.setSwitch(Switch::TempUpload, true);
    // Long timeouts: only the stop can end the transfer in time.
    rig.engine.transferJob().setTimeouts(RemoteTimeouts{600, 600});
    QVERIFY(rig.activate());
    const QString name = FtpTestServer::stallMarker() + QStringLiteral(".gif");
    QVERIFY(WriteFile(remoteFile(name), "alt"));
    // 16 * 1024 * 1024 = 16,777,216 bytes, enough that the stalled store cannot finish on its own.
    rig.watchedFile(name, QByteArray(16 * 1024 * 1024, 'g'));
    const QString stalledStore = QStringLiteral("STOR ") + temporaryName(name);
    bool ended = false;
    // Called whenever the engine lets events run. Once the server has logged the temporary STOR,
    // it asks the engine to shut down, and the callback records that the shutdown ended.
    rig.pump.onProcessEvents = [&] {
        if (commands(QStringLiteral("STOR")).contains(stalledStore) && !ended)
            rig.engine.Shutdown([&] { ended = true; });
    };

    // Returns only after the shutdown has cancelled the stalled transfer.
    rig.cycle().PollFileSystem();

    QVERIFY(ended);
    QVERIFY(!rig.cycle().PollBusy());
    const QStringList log = rig.logTexts();
    // A cancelled transfer is logged as "[ABGEBROCHEN: ...]" rather than as an error, and no
    // message box is shown.
    QVERIFY2(log.last().startsWith(QStringLiteral("[ABGEBROCHEN: FtpPutFile error code: 12017 ")),
             qPrintable(log.last()));
    QVERIFY(rig.ui.messages.isEmpty());
    // The server keeps its old "alt" content, and the partial temporary file is removed.
    QCOMPARE(FileContent(remoteFile(name)), QByteArray("alt"));
    QVERIFY(!QFile::exists(remoteFile(temporaryName(name))));
}

void TestPollCycle::missingSubfoldersAreMadeWhenWanted_data()
{
    QTest::addColumn<bool>("makeFolders");
    QTest::newRow("wanted") << true;
    QTest::newRow("not wanted") << false;
}

// With folder making on, neu/tiefer is created and the file lands there. With it off, changing
// into the missing folder fails once, and because errors are ignored the cycle goes on.
void TestPollCycle::missingSubfoldersAreMadeWhenWanted()
{
    QFETCH(bool, makeFolders);
    EngineRig rig;
    rig.useServer(m_server, m_remote);
    rig.settings.setSwitch(Switch::MkDirs, makeFolders);
    rig.settings.setSwitch(Switch::IgnoreErrors, true);
    QVERIFY(rig.activate());
    rig.watchedFile(QStringLiteral("neu/tiefer/seite.htm"), "da");

    rig.cycle().PollFileSystem();

    QCOMPARE(QFile::exists(remoteFile(QStringLiteral("neu/tiefer/seite.htm"))), makeFolders);
    QCOMPARE(rig.logTexts().filter(QStringLiteral("[FEHLER: FtpSetCurrentDirectory ")).size(),
             makeFolders ? 0 : 1);
}

void TestPollCycle::deletionInAFolderGoneIsDone_data()
{
    QTest::addColumn<bool>("makeFolders");
    QTest::addColumn<bool>("owed"); // failed once and stopped monitoring before the folder went
    for (const bool make : {true, false}) {
        const char* folders = make ? "missing folders made" : "missing folders not made";
        // Two rows for each setting of folder making, four rows in all, each named after its case.
        QTest::addRow("deletion, %s", folders) << make << false;
        QTest::addRow("owed deletion, %s", folders) << make << true;
    }
}

// weg/a.htm is removed locally. Its folder is then removed on the server before the deletion runs.
// The deletion counts as done with an OK line, whether or not folder making is on, and no folder
// is created for it. In the owed case the refused DELE first switches monitoring off, since errors
// are not ignored, and shows one message.
void TestPollCycle::deletionInAFolderGoneIsDone()
{
    QFETCH(bool, makeFolders);
    QFETCH(bool, owed);
    EngineRig rig;
    rig.useServer(m_server, m_remote);
    rig.settings.setSwitch(Switch::MkDirs, makeFolders);
    for (const QString& name : {QStringLiteral("bleibt.htm"), QStringLiteral("weg/a.htm")}) {
        rig.watchedFile(name);
        QVERIFY(WriteFile(remoteFile(name), "x"));
    }
    QVERIFY(rig.activate());
    QVERIFY(rig.tree.remove(QStringLiteral("watched/weg/a.htm")));
    if (owed) {
        QVERIFY(m_server.refuse({QStringLiteral("DELE")}));
        rig.cycle().PollFileSystem();
        QVERIFY(!rig.settings.watchActive());
        QVERIFY(m_server.refuse({}));
    }

    // Removed on the server meanwhile, folder and all.
    QVERIFY(QDir(remoteFile(QStringLiteral("weg"))).removeRecursively());
    if (owed)
        QVERIFY(rig.activate());
    // Two polls, so a deletion left owed would show up as another start line.
    rig.cycle().PollFileSystem();
    rig.cycle().PollFileSystem();

    QVERIFY(rig.settings.watchActive());
    QCOMPARE(rig.startLines().size(), owed ? 2 : 1);
    QCOMPARE(rig.logTexts().last(),
             QStringLiteral("[OK: Die Datei war auf dem Server nicht mehr vorhanden.]"));
    QCOMPARE(rig.ui.messages.size(), owed ? 1 : 0);
    // Only the DELE refused in the owed case is ever sent. A deletion in a missing folder ends
    // without a DELE.
    QCOMPARE(commands(QStringLiteral("DELE")).size(), owed ? 1 : 0); // the refused one
    QVERIFY(commands(QStringLiteral("MKD")).isEmpty());
    expectSameTree(rig);
}

void TestPollCycle::temporaryNamesArePassedOver()
{
    // A watched folder that the server serves back shows our temporary names for a moment.
    EngineRig rig;
    rig.useServer(m_server, m_remote);
    QVERIFY(rig.activate());
    // A file bearing the temporary form of a name is skipped. Only the real index.htm is stored.
    rig.watchedFile(temporaryName(QStringLiteral("index.htm")));
    rig.watchedFile(QStringLiteral("index.htm"));

    rig.cycle().PollFileSystem();

    QCOMPARE(commands(QStringLiteral("STOR")), QStringList(QStringLiteral("STOR index.htm")));
}

// With confirmation on, the deletion of a.htm asks the UI once. It is declined, since the server
// file stays, and it is not asked again at the next cycle. Monitoring stays on.
void TestPollCycle::declinedDeletionIsNotAskedAgain()
{
    EngineRig rig;
    rig.useServer(m_server, m_remote);
    rig.settings.setSwitch(Switch::ConfDel, true);
    rig.watchedFile(QStringLiteral("a.htm"));
    QVERIFY(WriteFile(remoteFile(QStringLiteral("a.htm")), "x"));
    QVERIFY(rig.activate());
    QVERIFY(rig.tree.remove(QStringLiteral("watched/a.htm")));

    rig.cycle().PollFileSystem();
    rig.cycle().PollFileSystem();

    QCOMPARE(rig.ui.questions.size(), 1);
    QVERIFY(QFile::exists(remoteFile(QStringLiteral("a.htm"))));
    QVERIFY(rig.settings.watchActive());
}

// Removing the whole watched folder makes the scan fail. Nothing is deleted, the snapshot keeps
// the old file, and the failure is logged once over two cycles. The status bar shows it at both
// cycles, with a time appended in brackets.
void TestPollCycle::scanFailureDeletesNothing()
{
    EngineRig rig;
    rig.useServer(m_server, m_remote);
    // Whole seconds, so the file can come back with exactly this time.
    const QDateTime stamp = QDateTime::currentDateTime().addSecs(-60).addMSecs(-QTime::currentTime().msec());
    const QString path = rig.watchedFile(QStringLiteral("a.htm"));
    QVERIFY(rig.tree.setModified(QStringLiteral("watched/a.htm"), stamp));
    QVERIFY(WriteFile(remoteFile(QStringLiteral("a.htm")), "x"));
    QVERIFY(rig.activate());
    // Removes the watched root itself, not just its contents.
    QVERIFY(rig.tree.remove(QStringLiteral("watched")));

    rig.cycle().PollFileSystem();
    rig.cycle().PollFileSystem();

    QVERIFY(QFile::exists(remoteFile(QStringLiteral("a.htm"))));
    QVERIFY(commands(QStringLiteral("DELE")).isEmpty());
    QCOMPARE(rig.cycle().PreviousSnapshot().FilePaths, QStringList(path));
    const QString failure = QStringLiteral("Lokales Verzeichnis konnte nicht gelesen werden: ") +
                            rig.watchedRoot() + QStringLiteral(" (");
    const QStringList log = rig.logTexts().mid(rig.activatedLines().size());
    QCOMPARE(log.size(), 1);
    QVERIFY2(log.at(0).startsWith(failure) && log.at(0).endsWith(QLatin1Char(')')), qPrintable(log.at(0)));
    // Shown at every failed cycle, with the time.
    QCOMPARE(rig.ui.statusBarTexts.size(), 2);
    QVERIFY2(rig.ui.statusBarTexts.at(1).startsWith(log.at(0) + QStringLiteral(" [")),
             qPrintable(rig.ui.statusBarTexts.at(1)));
    QVERIFY(rig.settings.watchActive());

    // The folder comes back as it was: nothing to transfer, and the log says it is readable again.
    rig.watchedFile(QStringLiteral("a.htm"));
    QVERIFY(rig.tree.setModified(QStringLiteral("watched/a.htm"), stamp));
    rig.cycle().PollFileSystem();
    // The line right after the single failure line tells that the folder is readable again. The
    // restored file matches the kept snapshot, so nothing is transferred.
    QCOMPARE(rig.logTexts().value(rig.activatedLines().size() + 1),
             QStringLiteral("Lokales Verzeichnis ist wieder lesbar: ") + rig.watchedRoot());
    QVERIFY(rig.startLines().isEmpty());

    // A genuinely new file after recovery is uploaded normally.
    rig.watchedFile(QStringLiteral("b.htm"));
    rig.cycle().PollFileSystem();
    QVERIFY(QFile::exists(remoteFile(QStringLiteral("b.htm"))));
}

// A full scan lists the root and then lets events run, and at that moment sub/ is moved away. The
// scan cannot list it, so the cycle transfers and deletes nothing and keeps the old snapshot. It
// logs the unreadable subfolder.
void TestPollCycle::unlistableSubfolderDeletesNothing()
{
    EngineRig rig;
    rig.useServer(m_server, m_remote);
    // The race lies inside a scan of the whole tree.
    rig.cycle().setUseChangeNotifications(false);
    rig.watchedFile(QStringLiteral("oben.htm"));
    rig.watchedFile(QStringLiteral("sub/tief.htm"));
    QVERIFY(WriteFile(remoteFile(QStringLiteral("sub/tief.htm")), "x"));
    QVERIFY(rig.activate());
    const QStringList baseline = rig.cycle().PreviousSnapshot().FilePaths;
    const QString away = rig.tree.path(QStringLiteral("weg"));
    bool moved = false;
    // The scan lets events run after the watched folder's own listing: the subfolder is taken away
    // before it is listed, as a share that drops out or a folder that refuses access would be.
    rig.pump.onProcessEvents = [&] {
        // QDir::rename returns true on success, so the move happens at the first pump only.
        if (!moved)
            moved = QDir().rename(rig.watchedPath(QStringLiteral("sub")), away);
    };

    rig.cycle().PollFileSystem();
    // Cleared so the later poll scans an undisturbed tree.
    rig.pump.onProcessEvents = nullptr;

    QVERIFY(moved);
    QVERIFY(rig.startLines().isEmpty());
    QVERIFY(QFile::exists(remoteFile(QStringLiteral("sub/tief.htm"))));
    QCOMPARE(rig.cycle().PreviousSnapshot().FilePaths, baseline);
    QVERIFY2(rig.logTexts()
                 .value(rig.activatedLines().size())
                 .startsWith(QStringLiteral("Lokales Verzeichnis konnte nicht gelesen werden: ") +
                             rig.watchedPath(QStringLiteral("sub"))),
             qPrintable(rig.logTexts().value(1)));

    // Back again: nothing has changed, so nothing is transferred.
    QVERIFY(QDir().rename(away, rig.watchedPath(QStringLiteral("sub"))));
    rig.cycle().PollFileSystem();
    QVERIFY(rig.startLines().isEmpty());
    QVERIFY(commands(QStringLiteral("DELE")).isEmpty());
}

void TestPollCycle::eventsRunDuringBothPhases()
{
    EngineRig rig;
    rig.useServer(m_server, m_remote);
    // A cycle over the whole tree, as without change notifications.
    rig.cycle().setUseChangeNotifications(false);
    // 250 unchanged files give a long upload comparison and a long delete comparison, with no
    // transfers to muddy the count.
    constexpr int files = 250;
    for (int i = 0; i < files; ++i)
        rig.watchedFile(QStringLiteral("f%1.htm").arg(i));
    QVERIFY(rig.activate());
    // Reset after activation, so only the cycle's own event runs are counted.
    rig.pump.runs = 0;

    rig.cycle().PollFileSystem();

    // Events run after the listing of the one folder, and again at least once per 101 positions
    // looked at in each phase: the upload comparison and the delete comparison both walk all files.
    QVERIFY2(rig.pump.runs >= 1 + (2 * files) / 101, qPrintable(QString::number(rig.pump.runs)));
    QVERIFY(rig.startLines().isEmpty());
}

void TestPollCycle::pollBusyWhileCycleRuns()
{
    EngineRig rig;
    rig.useServer(m_server, m_remote);
    QVERIFY(rig.activate());
    rig.watchedFile(QStringLiteral("a.htm"));
    QList<bool> busy;
    // Records the engine's busy state each time the UI gets status bar text during the cycle.
    rig.ui.onStatusBarText = [&](const QString&) { busy.append(rig.engine.PollBusy()); };

    QVERIFY(!rig.engine.PollBusy());
    rig.cycle().PollFileSystem();

    // Both status texts of the cycle arrive while the poll is busy. Before and after the cycle it
    // is idle.
    QCOMPARE(busy, QList<bool>({true, true}));
    QVERIFY(!rig.engine.PollBusy());
}

QTEST_GUILESS_MAIN(TestPollCycle)
#include "test_poll_cycle.moc"
