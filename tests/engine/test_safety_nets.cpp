// What a poll cycle does when the watched folder looks emptied, when many files vanish at once and
// when parts of the tree cannot be read: counted by the files on a real loopback FTP server.
#include "engine/TransferredStateFile.h"
#include "support/EngineRig.h"
#include "support/RootRightsSuspended.h"
#include "support/TreeComparison.h"

#include <QDir>
#include <QDirIterator>
#include <QScopeGuard>
#include <QTest>

using namespace ladewart;
using namespace ladewart::test;

class TestSafetyNets : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void emptiedWatchedFolderIsHeld_data();
    void emptiedWatchedFolderIsHeld();
    void massDeletionAsksOnceAndStaysPending();
    void confirmedMassDeletionGoesAhead();
    void fewDeletionsAreNotHeld();
    void allowedMassDeletionIsNotHeld();
    void heldSetStaysHeldWhenFilesAreAdded();
    void heldSetStaysHeldAfterARestart();
    void unreadableSubfolderKeepsItsFiles_data();
    void unreadableSubfolderKeepsItsFiles();
    void unreadableWatchedFolderStandsStill();
    void folderTooDeepKeepsItsFiles();
    void unreadableFileStaysOwed_data();
    void unreadableFileStaysOwed();
    void defaultPatternsBelowTmp();

private:
    // Creates count files in the watched folder and the same files on the server.
    void mirror(EngineRig& rig, const QString& folder, int count)
    {
        for (int i = 0; i < count; ++i) {
            const QString relative = folder + QStringLiteral("f%1.htm").arg(i);
            rig.watchedFile(relative);
            QVERIFY(WriteFile(m_server.localPath(m_remote + QLatin1Char('/') + relative), "x"));
        }
    }
    int serverFiles() const
    {
        int count = 0;
        for (QDirIterator it(m_server.localPath(m_remote), QDir::Files, QDirIterator::Subdirectories);
             it.hasNext(); it.next())
            ++count;
        return count;
    }
    QStringList commands(const QString& verb) const { return m_server.commandsSince(m_commandMark, verb); }
    static QString question(int count, int total)
    {
        return QStringLiteral("Es würden %1 von %2 Dateien auf dem Server gelöscht. Wirklich löschen?")
            .arg(count)
            .arg(total);
    }
    static QString heldLine(int count, int total)
    {
        return QStringLiteral(
                   "[Löschen zurückgehalten: Es würden %1 von %2 Dateien auf dem Server gelöscht.]")
            .arg(count)
            .arg(total);
    }

    FtpTestServer m_server;
    QString m_remote;
    qsizetype m_commandMark = 0;
    int m_testNumber = 0;
};

void TestSafetyNets::initTestCase()
{
    QVERIFY2(m_server.start(), qPrintable(m_server.errorText()));
}

void TestSafetyNets::init()
{
    m_remote = QStringLiteral("/s%1").arg(++m_testNumber);
    QVERIFY(QDir().mkpath(m_server.localPath(m_remote)));
    m_commandMark = m_server.commandLog().size();
}

void TestSafetyNets::emptiedWatchedFolderIsHeld_data()
{
    QTest::addColumn<bool>("swapped");
    QTest::newRow("empty folder put in its place") << true;
    QTest::newRow("folder emptied") << false;
}

void TestSafetyNets::emptiedWatchedFolderIsHeld()
{
    QFETCH(bool, swapped);
    EngineRig rig;
    rig.useServer(m_server, m_remote);
    mirror(rig, QStringLiteral("sub/"), 3);
    QVERIFY(!QTest::currentTestFailed());
    QVERIFY(rig.activate());
    QCOMPARE(serverFiles(), 3);
    const QString watched = rig.tree.path(QStringLiteral("watched"));
    const QString away = rig.tree.path(QStringLiteral("weg"));
    if (swapped) {
        // What an unmounted share or a mount race leaves: an empty folder of the same name.
        QVERIFY(QDir().rename(watched, away));
        QVERIFY(QDir().mkdir(watched));
    } else {
        QVERIFY(rig.tree.remove(QStringLiteral("watched/sub")));
    }

    rig.cycle().PollFileSystem();
    rig.cycle().PollFileSystem();

    // Even three files are held when nothing is left; the question comes once.
    QCOMPARE(serverFiles(), 3);
    QVERIFY(commands(QStringLiteral("DELE")).isEmpty());
    QCOMPARE(rig.ui.questions, QStringList{question(3, 3)});
    QCOMPARE(rig.logTexts().filter(QStringLiteral("zurückgehalten")), QStringList{heldLine(3, 3)});
    QCOMPARE(rig.cycle().HeldDeletions().size(), 3);
    QVERIFY(rig.settings.watchActive());

    // The files come back: nothing is deleted and nothing is held any more.
    if (swapped) {
        QVERIFY(QDir(watched).removeRecursively());
        QVERIFY(QDir().rename(away, watched));
    } else {
        mirror(rig, QStringLiteral("sub/"), 3);
    }
    rig.cycle().PollFileSystem();
    QCOMPARE(serverFiles(), 3);
    QVERIFY(commands(QStringLiteral("DELE")).isEmpty());
    QVERIFY(rig.cycle().HeldDeletions().isEmpty());
}

void TestSafetyNets::massDeletionAsksOnceAndStaysPending()
{
    EngineRig rig;
    rig.useServer(m_server, m_remote);
    mirror(rig, QString(), 30);
    QVERIFY(rig.activate());
    for (int i = 0; i < 20; ++i)
        QVERIFY(rig.tree.remove(QStringLiteral("watched/f%1.htm").arg(i)));

    rig.cycle().PollFileSystem();
    rig.cycle().PollFileSystem();
    QCOMPARE(rig.ui.questions, QStringList{question(20, 30)});
    QCOMPARE(serverFiles(), 30);
    QCOMPARE(rig.cycle().HeldDeletions().size(), 20);

    // One more vanishes: the held ones come up with it, and the question is asked anew.
    QVERIFY(rig.tree.remove(QStringLiteral("watched/f20.htm")));
    rig.ui.answers = {true};
    rig.cycle().PollFileSystem();
    QCOMPARE(rig.ui.questions, QStringList({question(20, 30), question(21, 30)}));
    QCOMPARE(commands(QStringLiteral("DELE")).size(), 21);
    QCOMPARE(serverFiles(), 9);
    QVERIFY(rig.cycle().HeldDeletions().isEmpty());
}

void TestSafetyNets::confirmedMassDeletionGoesAhead()
{
    EngineRig rig;
    rig.useServer(m_server, m_remote);
    mirror(rig, QStringLiteral("a/"), 25);
    QVERIFY(rig.activate());
    QVERIFY(rig.tree.remove(QStringLiteral("watched/a")));
    rig.ui.answers = {true};

    rig.cycle().PollFileSystem();

    QCOMPARE(rig.ui.questions, QStringList{question(25, 25)});
    QCOMPARE(serverFiles(), 0);
    rig.cycle().PollFileSystem();
    QCOMPARE(rig.ui.questions.size(), 1);
    QCOMPARE(commands(QStringLiteral("DELE")).size(), 25);
}

void TestSafetyNets::fewDeletionsAreNotHeld()
{
    EngineRig rig;
    rig.useServer(m_server, m_remote);
    mirror(rig, QString(), 30);
    QVERIFY(rig.activate());
    // 19 of 30: more than half, but fewer than 20.
    for (int i = 0; i < 19; ++i)
        QVERIFY(rig.tree.remove(QStringLiteral("watched/f%1.htm").arg(i)));

    rig.cycle().PollFileSystem();

    QVERIFY(rig.ui.questions.isEmpty());
    QCOMPARE(serverFiles(), 11);
}

void TestSafetyNets::allowedMassDeletionIsNotHeld()
{
    EngineRig rig;
    rig.useServer(m_server, m_remote);
    mirror(rig, QString(), 20);
    QVERIFY(rig.activate());
    rig.cycle().setAllowMassDeletion(true);
    for (int i = 0; i < 20; ++i)
        QVERIFY(rig.tree.remove(QStringLiteral("watched/f%1.htm").arg(i)));

    rig.cycle().PollFileSystem();

    QVERIFY(rig.ui.questions.isEmpty());
    QCOMPARE(serverFiles(), 0);
}

void TestSafetyNets::heldSetStaysHeldWhenFilesAreAdded()
{
    EngineRig rig;
    rig.useServer(m_server, m_remote);
    rig.settings.setSwitch(Switch::MkDirs, true);
    mirror(rig, QStringLiteral("alt/"), 30);
    mirror(rig, QString(), 10);
    QVERIFY(rig.activate());
    // A folder renamed: its files are new under the new name and gone under the old one.
    QVERIFY(QDir().rename(rig.watchedPath(QStringLiteral("alt")), rig.watchedPath(QStringLiteral("neu"))));

    rig.cycle().PollFileSystem();
    QCOMPARE(commands(QStringLiteral("STOR")).size(), 30);
    QCOMPARE(rig.ui.questions, QStringList{question(30, 40)});

    // The new files are in the baseline now, so the held ones are a smaller share of it; they stay
    // held all the same, and are not asked about again.
    rig.cycle().PollFileSystem();
    rig.cycle().PollFileSystem();
    QVERIFY(commands(QStringLiteral("DELE")).isEmpty());
    QCOMPARE(rig.ui.questions.size(), 1);
    QCOMPARE(rig.cycle().HeldDeletions().size(), 30);
    QCOMPARE(serverFiles(), 70);

    // Confirmed: they go.
    rig.cycle().setAllowMassDeletion(true);
    rig.cycle().PollFileSystem();
    QCOMPARE(commands(QStringLiteral("DELE")).size(), 30);
    QVERIFY(rig.cycle().HeldDeletions().isEmpty());
    ExpectSameTree(m_server.localPath(m_remote), rig.watchedRoot());
}

void TestSafetyNets::heldSetStaysHeldAfterARestart()
{
    const TempTree stateFolder;
    const QString stateFile = stateFolder.path(QStringLiteral("k.zustand"));
    EngineRig first;
    first.useServer(m_server, m_remote);
    first.settings.setSwitch(Switch::Resume, false);
    first.cycle().setStateFile(stateFile);
    mirror(first, QString(), 25);
    QVERIFY(first.activate());
    for (int i = 0; i < 20; ++i)
        QVERIFY(first.tree.remove(QStringLiteral("watched/f%1.htm").arg(i)));
    first.cycle().PollFileSystem();
    QCOMPARE(first.ui.questions, QStringList{question(20, 25)});
    first.settings.setSwitch(Switch::Watch, false);

    // Started again without "Resume": the folder as it is is the baseline, and the held set is still
    // held; now a person confirms it.
    EngineRig second;
    second.useServer(m_server, m_remote);
    second.settings.setText(LocalDir, first.watchedRoot());
    second.settings.setSwitch(Switch::Resume, false);
    second.cycle().setStateFile(stateFile);
    second.ui.answers = {true};
    QVERIFY(second.activate());
    second.cycle().PollFileSystem();

    QCOMPARE(second.ui.questions, QStringList{question(20, 25)});
    QCOMPARE(commands(QStringLiteral("DELE")).size(), 20);
    ExpectSameTree(m_server.localPath(m_remote), first.watchedRoot());
}

void TestSafetyNets::unreadableSubfolderKeepsItsFiles_data()
{
    QTest::addColumn<int>("mode");
    QTest::newRow("neither listed nor entered (000)") << 0;
    QTest::newRow("listed, not entered (444)")
        << int(QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther);
}

void TestSafetyNets::unreadableSubfolderKeepsItsFiles()
{
    QFETCH(int, mode);
    EngineRig rig;
    rig.useServer(m_server, m_remote);
    mirror(rig, QStringLiteral("offen/"), 10);
    mirror(rig, QStringLiteral("zu/"), 10);
    QVERIFY(rig.activate());
    const QString locked = rig.watchedPath(QStringLiteral("zu"));
    QVERIFY(QFile::setPermissions(locked, QFileDevice::Permissions(mode)));
    auto unlock = qScopeGuard([&] {
        QFile::setPermissions(locked,
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    });
    // The readable rest goes on as usual.
    QVERIFY(rig.tree.remove(QStringLiteral("watched/offen/f0.htm")));
    QVERIFY(rig.tree.touch(QStringLiteral("watched/offen/f1.htm")));
    QCOMPARE(serverFiles(), 20);

    {
        const RootRightsSuspended rights;
        QVERIFY(rights.active());
        rig.cycle().PollFileSystem();
        rig.cycle().PollFileSystem();
    }

    QCOMPARE(serverFiles(), 19);
    QCOMPARE(commands(QStringLiteral("DELE")).size(), 1);
    QCOMPARE(commands(QStringLiteral("STOR")).size(), 1);
    const QString unreadable =
        QStringLiteral("Lokales Verzeichnis konnte nicht gelesen werden: ") + locked + QStringLiteral("/ (");
    QCOMPARE(rig.logTexts().filter(unreadable).size(), 1);
    QVERIFY(rig.settings.watchActive());

    // Readable again: said once, and its unchanged files are not sent again.
    unlock.dismiss();
    QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    rig.cycle().PollFileSystem();
    rig.cycle().PollFileSystem();
    QCOMPARE(
        rig.logTexts()
            .filter(QStringLiteral("Lokales Verzeichnis ist wieder lesbar: ") + locked + QLatin1Char('/'))
            .size(),
        1);
    QCOMPARE(commands(QStringLiteral("STOR")).size(), 1);
    QCOMPARE(serverFiles(), 19);
}

void TestSafetyNets::unreadableWatchedFolderStandsStill()
{
    EngineRig rig;
    rig.useServer(m_server, m_remote);
    mirror(rig, QString(), 20);
    QVERIFY(rig.activate());
    const QString watched = rig.tree.path(QStringLiteral("watched"));
    QVERIFY(QFile::setPermissions(watched,
                                  QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther));
    const auto unlock = qScopeGuard([&] {
        QFile::setPermissions(watched,
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    });

    {
        const RootRightsSuspended rights;
        QVERIFY(rights.active());
        rig.cycle().PollFileSystem();
    }

    QCOMPARE(serverFiles(), 20);
    QVERIFY(commands(QStringLiteral("DELE")).isEmpty());
    QCOMPARE(rig.logTexts()
                 .filter(QStringLiteral("Lokales Verzeichnis konnte nicht gelesen werden: ") + watched +
                         QStringLiteral("/ ("))
                 .size(),
             1);
}

void TestSafetyNets::folderTooDeepKeepsItsFiles()
{
    EngineRig rig;
    rig.useServer(m_server, m_remote);
    mirror(rig, QString(), 2);
    QVERIFY(rig.activate());
    QVERIFY(rig.tree.folderBeyondPathLimit(QStringLiteral("watched/tief")));
    QVERIFY(rig.tree.touch(QStringLiteral("watched/f1.htm")));

    rig.cycle().PollFileSystem();
    rig.cycle().PollFileSystem();

    // The rest of the tree is still transferred; the deep folder is logged once.
    QCOMPARE(commands(QStringLiteral("STOR")).size(), 1);
    QCOMPARE(serverFiles(), 2);
    QCOMPARE(
        rig.logTexts().filter(QStringLiteral("Lokales Verzeichnis konnte nicht gelesen werden: ")).size(), 1);
    QVERIFY(rig.settings.watchActive());
}

void TestSafetyNets::unreadableFileStaysOwed_data()
{
    QTest::addColumn<bool>("ignoreErrors");
    QTest::newRow("errors not ignored") << false;
    QTest::newRow("errors ignored") << true;
}

void TestSafetyNets::unreadableFileStaysOwed()
{
    QFETCH(bool, ignoreErrors);
    EngineRig rig;
    rig.useServer(m_server, m_remote);
    rig.settings.setSwitch(Switch::IgnoreErrors, ignoreErrors);
    const QString stateFile = rig.tree.path(QStringLiteral("zustand/Kunde.zustand"));
    rig.cycle().setStateFile(stateFile);
    QVERIFY(rig.activate());
    const QString path = rig.tree.fileBeyondPathLimit(QStringLiteral("watched/tief"));
    if (path.isEmpty())
        QSKIP("no folders this deep here");
    rig.watchedFile(QStringLiteral("gut.htm"));
    const QString unreadable = QStringLiteral("Lokale Datei konnte nicht gelesen werden: ") + path +
                               QStringLiteral(" (Dateiname zu lang)");

    // Looked at in cycles 1, 2, 4 and 8, as a failed upload is tried again; logged once. The rest
    // goes up, and monitoring goes on.
    const QList<int> looksAfterCycle{1, 2, 2, 3, 3, 3, 3, 4};
    for (qsizetype cycle = 0; cycle < looksAfterCycle.size(); ++cycle) {
        rig.cycle().PollFileSystem();
        QCOMPARE(rig.ui.statusBarTexts.filter(unreadable).size(), looksAfterCycle.at(cycle));
    }
    QVERIFY(rig.settings.watchActive());
    QVERIFY(rig.ui.messages.isEmpty());
    QCOMPARE(rig.logTexts().count(unreadable), 1);
    const QStringList log = rig.logTexts();
    QVERIFY2(log.filter(QStringLiteral("FEHLER")).isEmpty() &&
                 log.filter(QStringLiteral("ÜBERSPRUNGEN")).isEmpty(),
             qPrintable(log.join(QLatin1Char('\n'))));
    QCOMPARE(commands(QStringLiteral("STOR")), QStringList(QStringLiteral("STOR gut.htm")));
    const std::optional<TransferredState> kept = TransferredStateFile::read(stateFile);
    QVERIFY(kept);
    QCOMPARE(kept->pending.keys(), QStringList(path));
    QCOMPARE(kept->pending.value(path).what, Owed::Upload);

    // Gone in between, then back: said again.
    const QString aside = rig.tree.path(QStringLiteral("beiseite"));
    QVERIFY(QDir().rename(rig.tree.path(QStringLiteral("watched/tief")), aside));
    rig.cycle().PollFileSystem();
    QVERIFY(QDir().rename(aside, rig.tree.path(QStringLiteral("watched/tief"))));
    rig.cycle().PollFileSystem();
    QCOMPARE(rig.logTexts().count(unreadable), 2);
    QVERIFY(rig.settings.watchActive());
    QCOMPARE(FilesBelow(m_server.localPath(m_remote)).keys(), QStringList(QStringLiteral("gut.htm")));
}

void TestSafetyNets::defaultPatternsBelowTmp()
{
    EngineRig rig;
    QVERIFY(rig.watchedRoot().startsWith(QDir::tempPath()));
    rig.useServer(m_server, m_remote);
    rig.settings.setText(IgnorePatterns, WatchSettings::defaultText(IgnorePatterns));
    QVERIFY(rig.activate());
    rig.watchedFile(QStringLiteral("index.htm"));
    rig.watchedFile(QStringLiteral("tmp/zwischen.htm"));

    rig.cycle().PollFileSystem();

    // The watched folder's own place below the temporary folder passes no file over; a tmp
    // folder inside it still does.
    QCOMPARE(commands(QStringLiteral("STOR")).size(), 1);
    QCOMPARE(serverFiles(), 1);
    QVERIFY(QFile::exists(m_server.localPath(m_remote + QStringLiteral("/index.htm"))));
}

QTEST_GUILESS_MAIN(TestSafetyNets)
#include "test_safety_nets.moc"
