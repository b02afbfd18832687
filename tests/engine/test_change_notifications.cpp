// Change notifications on real folders: a due tick lists only the folders that changed, splices them
// into the snapshot so that it equals a whole scan, and falls back to a whole scan when notifications
// were lost.
#include "engine/FolderScanner.h"
#include "support/EngineRig.h"

#include <QDateTime>
#include <QDir>
#include <QProcess>
#include <QTest>

#include <fcntl.h>
#include <unistd.h>

using namespace ladewart;
using namespace ladewart::test;

class TestChangeNotifications : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void tickWithNothingChangedListsNothing();
    void inPlaceWriteIsUploaded();
    void newSubfolderWithFiles();
    void renameBetweenFolders();
    void removedFolder();
    void lostNotificationsMeanAWholeScan();
    void replacedWatchedFolderMeansAWholeScan();
    void wholeScanAtLeastEveryTenMinutes();

private:
    void fill(EngineRig& rig)
    {
        rig.useServer(m_server, m_remote);
        for (const QString& folder : {QStringLiteral("a/"), QStringLiteral("b/"), QStringLiteral("b/c/")}) {
            for (int i = 0; i < 3; ++i) {
                rig.watchedFile(folder + QStringLiteral("f%1.htm").arg(i));
                QVERIFY(WriteFile(m_server.localPath(m_remote + QLatin1Char('/') + folder +
                                                     QStringLiteral("f%1.htm").arg(i)),
                                  "x"));
            }
        }
        QVERIFY(rig.activate());
        // The first due tick after switching on settles what the baseline scan could not see.
        rig.cycle().PollFileSystem();
        rig.pump.runs = 0;
        m_listed = rig.cycle().FoldersListed();
    }
    qint64 listedSinceFill(EngineRig& rig) const { return rig.cycle().FoldersListed() - m_listed; }
    // The baseline the cycle keeps must be what a whole scan of the folder gives, in its order.
    static void expectWholeScan(EngineRig& rig)
    {
        FolderSnapshot whole;
        CountingEventPump pump;
        QVERIFY(scanFolderTree(whole, rig.watchedRoot(), false, pump).ok);
        QCOMPARE(rig.cycle().PreviousSnapshot().FilePaths, whole.FilePaths);
        QCOMPARE(rig.cycle().PreviousSnapshot().FileTimes, whole.FileTimes);
    }
    QStringList commands() const
    {
        return m_server.commandsSince(m_commandMark, QStringLiteral("STOR|DELE"));
    }

    FtpTestServer m_server;
    QString m_remote;
    qsizetype m_commandMark = 0;
    qint64 m_listed = 0;
    int m_testNumber = 0;
};

void TestChangeNotifications::initTestCase()
{
#ifndef Q_OS_LINUX
    QSKIP("change notifications exist on Linux only");
#endif
    QVERIFY2(m_server.start(), qPrintable(m_server.errorText()));
}

void TestChangeNotifications::init()
{
    m_remote = QStringLiteral("/n%1").arg(++m_testNumber);
    QVERIFY(QDir().mkpath(m_server.localPath(m_remote)));
    m_commandMark = m_server.commandLog().size();
}

void TestChangeNotifications::tickWithNothingChangedListsNothing()
{
    EngineRig rig;
    fill(rig);
    QVERIFY(!QTest::currentTestFailed());
    rig.cycle().PollFileSystem();
    rig.cycle().PollFileSystem();
    // No listing, no comparison, nothing let through the pump.
    QCOMPARE(listedSinceFill(rig), 0);
    QCOMPARE(rig.pump.runs, 0);
    QCOMPARE(rig.pump.pumpCounter(), 0);
    QVERIFY(commands().isEmpty());
    QCOMPARE(rig.cycle().PreviousSnapshot().size(), 9);
}

void TestChangeNotifications::inPlaceWriteIsUploaded()
{
    EngineRig rig;
    fill(rig);
    QVERIFY(!QTest::currentTestFailed());
    // Written into the existing file without replacing it.
    QFile file(rig.watchedPath(QStringLiteral("b/c/f1.htm")));
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.write("neu") == 3);
    file.close();

    rig.cycle().PollFileSystem();

    QCOMPARE(commands().size(), 1);
    QVERIFY(commands().at(0).startsWith(QStringLiteral("STOR ")));
    QCOMPARE(FileContent(m_server.localPath(m_remote + QStringLiteral("/b/c/f1.htm"))), QByteArray("neu"));
    // One folder listed, and only its three files looked at in each phase (one pump step per
    // position), not the nine of the whole tree.
    QCOMPARE(listedSinceFill(rig), 1);
    QCOMPARE(rig.pump.pumpCounter(), 2 * 3);
    expectWholeScan(rig);
}

void TestChangeNotifications::newSubfolderWithFiles()
{
    EngineRig rig;
    fill(rig);
    QVERIFY(!QTest::currentTestFailed());
    // Remote folders are never made by the program.
    QVERIFY(QDir().mkpath(m_server.localPath(m_remote + QStringLiteral("/a/neu/tiefer"))));
    rig.watchedFile(QStringLiteral("a/neu/g.htm"));
    rig.watchedFile(QStringLiteral("a/neu/tiefer/h.htm"));

    rig.cycle().PollFileSystem();

    QCOMPARE(commands().size(), 2);
    QVERIFY(QFile::exists(m_server.localPath(m_remote + QStringLiteral("/a/neu/tiefer/h.htm"))));
    QCOMPARE(listedSinceFill(rig), 3);
    expectWholeScan(rig);
    // The new folders are watched from now on.
    rig.watchedFile(QStringLiteral("a/neu/tiefer/i.htm"));
    rig.cycle().PollFileSystem();
    QCOMPARE(commands().size(), 3);
    expectWholeScan(rig);
}

void TestChangeNotifications::renameBetweenFolders()
{
    EngineRig rig;
    fill(rig);
    QVERIFY(!QTest::currentTestFailed());
    QVERIFY(QFile::rename(rig.watchedPath(QStringLiteral("a/f0.htm")),
                          rig.watchedPath(QStringLiteral("b/c/x.htm"))));

    rig.cycle().PollFileSystem();

    const QStringList done = commands();
    QCOMPARE(done.size(), 2);
    QVERIFY2(done.at(0).startsWith(QStringLiteral("STOR ")) && done.at(1) == QStringLiteral("DELE f0.htm"),
             qPrintable(done.join(QLatin1Char('|'))));
    expectWholeScan(rig);
}

void TestChangeNotifications::removedFolder()
{
    EngineRig rig;
    fill(rig);
    QVERIFY(!QTest::currentTestFailed());
    QVERIFY(rig.tree.remove(QStringLiteral("watched/b/c")));

    rig.cycle().PollFileSystem();

    QCOMPARE(commands().filter(QStringLiteral("DELE ")).size(), 3);
    QVERIFY(!QFile::exists(m_server.localPath(m_remote + QStringLiteral("/b/c/f0.htm"))));
    expectWholeScan(rig);
    // Made again under the same name: watched anew.
    rig.watchedFile(QStringLiteral("b/c/wieder.htm"));
    rig.cycle().PollFileSystem();
    QCOMPARE(commands().filter(QStringLiteral("STOR ")).size(), 1);
    expectWholeScan(rig);
}

void TestChangeNotifications::lostNotificationsMeanAWholeScan()
{
    EngineRig rig;
    fill(rig);
    QVERIFY(!QTest::currentTestFailed());
    // More events than the system's queue holds (each new file sends at least two).
    QFile limit(QStringLiteral("/proc/sys/fs/inotify/max_queued_events"));
    QVERIFY(limit.open(QIODevice::ReadOnly));
    const int queued = limit.readAll().trimmed().toInt();
    QVERIFY(queued > 0);
    const QByteArray folder = QFile::encodeName(rig.watchedPath(QStringLiteral("a"))) + '/';
    for (int i = 0; i < queued / 2 + 100; ++i) {
        const int fd =
            ::open((folder + "v" + QByteArray::number(i) + ".dat").constData(), O_CREAT | O_WRONLY, 0600);
        QVERIFY(fd >= 0);
        ::close(fd);
    }
    rig.watchedFile(QStringLiteral("b/c/neu.htm"));

    rig.cycle().PollFileSystem();

    // Every folder listed: the watched one, a, b and b/c.
    QCOMPARE(listedSinceFill(rig), 4);
    QCOMPARE(commands().size(), 1);
    expectWholeScan(rig);
    // Trusted again afterwards.
    rig.cycle().PollFileSystem();
    QCOMPARE(listedSinceFill(rig), 4);
}

void TestChangeNotifications::replacedWatchedFolderMeansAWholeScan()
{
    EngineRig rig;
    fill(rig);
    QVERIFY(!QTest::currentTestFailed());
    // The watched folder swapped for a copy of itself with one file more: no notification tells of it.
    const QString watched = rig.tree.path(QStringLiteral("watched"));
    QVERIFY(QDir().rename(watched, rig.tree.path(QStringLiteral("alt"))));
    QVERIFY(QProcess::execute(QStringLiteral("cp"),
                              {QStringLiteral("-a"), rig.tree.path(QStringLiteral("alt")), watched}) == 0);
    rig.watchedFile(QStringLiteral("b/neu.htm"));

    rig.cycle().PollFileSystem();

    QCOMPARE(listedSinceFill(rig), 4);
    QCOMPARE(commands().size(), 1);
    expectWholeScan(rig);
}

void TestChangeNotifications::wholeScanAtLeastEveryTenMinutes()
{
    constexpr qint64 TenMinutes = 10 * 60 * 1000;
    EngineRig rig;
    qint64 now = 0;
    rig.cycle().setClock([&now] { return now; });
    // A write through a second name outside the watched tree sends no notification for the watched
    // folder: the kind of change only a whole scan finds.
    rig.watchedFile(QStringLiteral("a/verlinkt.htm"), "alt");
    QVERIFY(rig.tree.setModified(QStringLiteral("watched/a/verlinkt.htm"),
                                 QDateTime::currentDateTime().addSecs(-3600)));
    const QString secondName = rig.tree.path(QStringLiteral("zweiter-name.htm"));
    QCOMPARE(::link(QFile::encodeName(rig.watchedPath(QStringLiteral("a/verlinkt.htm"))).constData(),
                    QFile::encodeName(secondName).constData()),
             0);
    fill(rig);
    QVERIFY(!QTest::currentTestFailed());
    QFile file(secondName);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QVERIFY(file.write("neu") == 3);
    file.close();

    now += TenMinutes - 1;
    rig.cycle().PollFileSystem();
    QCOMPARE(listedSinceFill(rig), 0);
    QVERIFY(commands().isEmpty());

    now += 1;
    rig.cycle().PollFileSystem();
    // Every folder listed: the watched one, a, b and b/c.
    QCOMPARE(listedSinceFill(rig), 4);
    QCOMPARE(commands(), QStringList{QStringLiteral("STOR verlinkt.htm")});
    QCOMPARE(FileContent(m_server.localPath(m_remote + QStringLiteral("/a/verlinkt.htm"))),
             QByteArray("neu"));
    expectWholeScan(rig);

    // The next one is due ten minutes after this one.
    now += TenMinutes - 1;
    rig.cycle().PollFileSystem();
    QCOMPARE(listedSinceFill(rig), 4);
    now += 1;
    rig.cycle().PollFileSystem();
    QCOMPARE(listedSinceFill(rig), 8);
}

QTEST_GUILESS_MAIN(TestChangeNotifications)
#include "test_change_notifications.moc"
