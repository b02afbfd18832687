// Switching monitoring on and off, the one-second clock driven by hand, the status and the stops.
#include "engine/StatusDisplay.h"
#include "support/EngineRig.h"

#include <QDir>
#include <QSignalSpy>
#include <QTest>

using namespace ladewart;
using namespace ladewart::test;

namespace {

// Its three lines are separated by carriage returns, which refusedActivation counts.
const QString ActivationMessage =
    QStringLiteral("Vor einer Aktivierung müssen Sie zunächst \r(a) Angaben über den "
                   "FTP-Server machen und \r(b) das zu überwachende lokale "
                   "Verzeichnis festlegen.");

} // namespace

// One FTP server runs for the whole test case. Each test uploads into a remote folder of its own,
// /aN with a sub folder, so no test sees another's files, and each test builds its own EngineRig.
class TestActivation : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void refreshStatus_data();
    void refreshStatus();
    void everyStopTellsReasonAndStatus_data();
    void everyStopTellsReasonAndStatus();
    void canActivate_data();
    void canActivate();
    void refusedActivation_data();
    void refusedActivation();
    void activationPrimesBaseline();
    void switchingOffStopsTheClockWithoutLogLine();
    void cycleOnEveryThirdTickWithSofort();
    void dueTickDuringCycleIsSkipped();
    void wrapRunsCycle_data();
    void wrapRunsCycle();
    void reactivationRestartsTheCount();
    void intervalChangeTakesEffectWithoutReset();
    void noSubDirTogglePrimesQuietly();
    void noSubDirToggleWaitsForRunningCycle();
    void noSubDirToggleWhileOffOnlyRefreshesStatus();
    void activationDuringCycleWaitsForIt();
    void failedPrimingScanIsRetriedBeforeAnyCycle();
    void subfolderSwitchDuringPrimingWaitsForIt();
    void folderChangeDuringPrimingWaitsForIt();

private:
    // Ticks count times; returns how many uploads were started meanwhile.
    static qsizetype tick(EngineRig& rig, int count)
    {
        // Uploads are counted as new start lines in the log, so the result is the difference
        // before and after the ticks.
        const qsizetype before = rig.startLines().size();
        for (int i = 0; i < count; ++i)
            rig.ticker.tick();
        return rig.startLines().size() - before;
    }

    FtpTestServer m_server;
    QString m_remote;
    // Incremented in init, so the third test uses "/a3".
    int m_testNumber = 0;
};

void TestActivation::initTestCase()
{
    QVERIFY2(m_server.start(), qPrintable(m_server.errorText()));
}

void TestActivation::init()
{
    m_remote = QStringLiteral("/a%1").arg(++m_testNumber);
    // Creates the remote folder and its sub folder directly in the server's local folder.
    QVERIFY(QDir().mkpath(m_server.localPath(m_remote + QStringLiteral("/sub"))));
}

void TestActivation::refreshStatus_data()
{
    QTest::addColumn<bool>("watching");
    QTest::addColumn<WatchStatus>("shown");
    QTest::newRow("on") << true << WatchStatus::Active;
    QTest::newRow("off") << false << WatchStatus::Stopped;
}

void TestActivation::refreshStatus()
{
    QFETCH(bool, watching);
    QFETCH(WatchStatus, shown);
    EngineRig rig;
    rig.useServer(m_server, m_remote);
    rig.settings.setSwitch(Switch::Watch, watching);
    // Clearing first leaves only the status reported by refreshStatus itself.
    rig.ui.clear();
    rig.engine.refreshStatus();
    QCOMPARE(rig.ui.statuses, QList<WatchStatus>({shown}));
    QCOMPARE(rig.engine.status(), shown);
}

void TestActivation::everyStopTellsReasonAndStatus_data()
{
    QTest::addColumn<QString>("stop");
    QTest::addColumn<StopReason>("reason");
    QTest::newRow("cleared by the user") << "cleared" << StopReason::SwitchCleared;
    QTest::newRow("activation refused") << "refused" << StopReason::CannotActivate;
    QTest::newRow("FTP error") << "ftp error" << StopReason::FtpError;
}

void TestActivation::everyStopTellsReasonAndStatus()
{
    QFETCH(QString, stop);
    EngineRig rig;
    rig.useServer(m_server, m_remote);
    QSignalSpy stopped(&rig.engine, &WatchEngine::stopped);
    if (stop == QLatin1String("refused")) {
        rig.settings.setText(ServerName, QString());
        // An empty server name makes activation refuse.
        QVERIFY(!rig.activate());
    } else {
        QVERIFY(rig.activate());
        if (stop == QLatin1String("cleared")) {
            rig.settings.setSwitch(Switch::Watch, false);
        } else {
            // Nothing listens there, so the upload fails.
            rig.settings.setText(ServerName, QStringLiteral("127.0.0.1:1"));
            rig.watchedFile(QStringLiteral("neu.htm"));
            // The third tick is due with the interval left as the rig sets it, as
            // cycleOnEveryThirdTickWithSofort shows.
            tick(rig, 3);
        }
    }

    // Each of the three ways of stopping emits stopped exactly once.
    QCOMPARE(stopped.size(), 1);
    QTEST(stopped.at(0).at(0).value<StopReason>(), "reason");
    QVERIFY(!rig.settings.watchActive());
    QVERIFY(!rig.ticker.isActive());
    QCOMPARE(rig.ui.statuses.last(), WatchStatus::Stopped);
    QCOMPARE(rig.engine.status(), WatchStatus::Stopped);
}

void TestActivation::canActivate_data()
{
    QTest::addColumn<QString>("server");
    QTest::addColumn<QString>("localFolder"); // "*" stands for an existing folder
    QTest::addColumn<bool>("expected");
    QTest::newRow("complete") << "srv"
                              << "*" << true;
    // A server name of blanks only still counts as given.
    QTest::newRow("server of blanks only") << "   "
                                           << "*" << true;
    QTest::newRow("server empty") << ""
                                  << "*" << false;
    QTest::newRow("local folder empty") << "srv"
                                        << "" << false;
    QTest::newRow("local folder missing") << "srv"
                                          << "/gibt/es/nicht/" << false;
    QTest::newRow("local folder is a file") << "srv"
                                            << "file" << false;
}

void TestActivation::canActivate()
{
    QFETCH(QString, server);
    QFETCH(QString, localFolder);
    EngineRig rig;
    rig.settings.setText(ServerName, server);
    if (localFolder == QLatin1String("file"))
        localFolder = rig.tree.file(QStringLiteral("a.htm"));
    rig.settings.setText(LocalDir, localFolder == QLatin1String("*") ? rig.watchedRoot() : localFolder);
    QTEST(rig.engine.CanActivate(), "expected");
}

void TestActivation::refusedActivation_data()
{
    QTest::addColumn<QString>("server");
    QTest::addColumn<QString>("localFolder");
    QTest::newRow("server empty") << ""
                                  << "*";
    QTest::newRow("local folder empty") << "srv"
                                        << "";
    QTest::newRow("local folder missing") << "srv"
                                          << "/gibt/es/nicht/";
}

void TestActivation::refusedActivation()
{
    QFETCH(QString, server);
    QFETCH(QString, localFolder);
    EngineRig rig;
    rig.settings.setText(ServerName, server);
    // For "*", LocalDir stays as the rig set it.
    if (localFolder != QLatin1String("*"))
        rig.settings.setText(LocalDir, localFolder);

    QVERIFY(!rig.activate());

    QVERIFY(!rig.ticker.isActive());
    // The clock was never started, not merely stopped again.
    QCOMPARE(rig.ticker.starts, 0);
    QCOMPARE(rig.ui.messages.size(), 1);
    QCOMPARE(rig.ui.messages.at(0).icon, MessageIcon::Information);
    QCOMPARE(rig.ui.messages.at(0).text, ActivationMessage);
    QCOMPARE(rig.ui.messages.at(0).text.split(QLatin1Char('\r')).size(), 3);
    // Status refreshed to "stopped", then the window, then the message.
    QCOMPARE(rig.ui.events, QStringList({QStringLiteral("status Stopped"), QStringLiteral("showMainWindow"),
                                         QStringLiteral("message")}));
    QVERIFY(rig.logTexts().isEmpty());
}

void TestActivation::activationPrimesBaseline()
{
    EngineRig rig;
    rig.useServer(m_server, m_remote);
    const QString a = rig.watchedFile(QStringLiteral("a.htm"));
    const QString b = rig.watchedFile(QStringLiteral("sub/b.gif"));
    // The counter is set to a nonzero value first, so the reset to 0 is visible.
    rig.activation().setTickCounter(17);

    QVERIFY(rig.activate());

    QCOMPARE(rig.logTexts(), rig.activatedLines());
    QVERIFY(rig.ticker.isActive());
    QCOMPARE(rig.activation().TickCounter(), 0);
    // The baseline holds both files, the one in the subfolder included.
    QStringList primed = rig.cycle().PreviousSnapshot().FilePaths;
    primed.sort();
    QCOMPARE(primed, QStringList({a, b}));
    // The controls are disabled during priming and enabled again afterwards.
    QCOMPARE(rig.ui.controlsEnabled, QList<bool>({false, true}));
    QCOMPARE(rig.ui.statuses, QList<WatchStatus>({WatchStatus::Active}));

    // The files that were there are not uploaded by the cycles that follow.
    QCOMPARE(tick(rig, 6), 0);
    QVERIFY(!QFile::exists(m_server.localPath(m_remote + QStringLiteral("/a.htm"))));
}

void TestActivation::switchingOffStopsTheClockWithoutLogLine()
{
    EngineRig rig;
    rig.useServer(m_server, m_remote);
    QVERIFY(rig.activate());
    rig.ui.clear();

    rig.settings.setSwitch(Switch::Watch, false);

    QVERIFY(!rig.ticker.isActive());
    // Switching off changes only the status; no log line is added.
    QCOMPARE(rig.ui.events, QStringList(QStringLiteral("status Stopped")));
    QCOMPARE(rig.logTexts(), rig.activatedLines());
}

void TestActivation::cycleOnEveryThirdTickWithSofort()
{
    EngineRig rig;
    rig.useServer(m_server, m_remote);
    QVERIFY(rig.activate());
    rig.watchedFile(QStringLiteral("t1.htm"));

    // Ticks 1 and 2 start nothing, tick 3 uploads t1; after six ticks the counter stands at 6.
    QCOMPARE(tick(rig, 2), 0);
    QCOMPARE(tick(rig, 1), 1);
    rig.watchedFile(QStringLiteral("t2.htm"));
    QCOMPARE(tick(rig, 2), 0);
    QCOMPARE(tick(rig, 1), 1);
    QCOMPARE(rig.activation().TickCounter(), 6);
}

void TestActivation::dueTickDuringCycleIsSkipped()
{
    EngineRig rig;
    rig.useServer(m_server, m_remote);
    QVERIFY(rig.activate());
    rig.watchedFile(QStringLiteral("t1.htm"));
    QList<int> nestedCounts;
    bool nested = false;
    // Fires while the cycle of tick 3 announces its upload. The nested flag keeps the later upload
    // at tick 9 from running the block again.
    rig.ui.onStatusBarText = [&](const QString& text) {
        if (nested || !text.startsWith(QStringLiteral("Starte Upload")))
            return;
        nested = true;
        // Ticks 4 to 8 arrive while the cycle of tick 3 is busy; 6 is due but must start nothing.
        for (int i = 4; i <= 8; ++i) {
            if (i == 6)
                rig.watchedFile(QStringLiteral("t2.htm"));
            rig.ticker.tick();
            // The counter advances even while the cycle is busy.
            nestedCounts.append(rig.activation().TickCounter());
            QVERIFY(rig.activation().TickBusy());
        }
    };

    QCOMPARE(tick(rig, 3), 1);
    // Tick 6 was due but skipped, since it arrived while tick 3's cycle was busy.
    QCOMPARE(nestedCounts, QList<int>({4, 5, 6, 7, 8}));
    QVERIFY(!rig.activation().TickBusy());
    QCOMPARE(rig.startLines().size(), 1);

    // Not caught up: the next cycle comes on tick 9 and takes the file then.
    QCOMPARE(tick(rig, 1), 1);
    QVERIFY(rig.startLines().last().contains(QStringLiteral("t2.htm")));
}

void TestActivation::wrapRunsCycle_data()
{
    QTest::addColumn<int>("interval");
    QTest::newRow("sofort") << 0;
    // 18 is the longest interval in these tests, so the wrap has to run a cycle even then.
    QTest::newRow("3 Tage") << 18;
}

void TestActivation::wrapRunsCycle()
{
    QFETCH(int, interval);
    EngineRig rig;
    rig.useServer(m_server, m_remote);
    rig.settings.setInterval(interval);
    QVERIFY(rig.activate());
    // One tick from the wrap value: the counter wraps to 0 and a cycle runs whatever the interval.
    rig.activation().setTickCounter(Activation::TickWrap - 1);
    rig.watchedFile(QStringLiteral("w.htm"));

    QCOMPARE(tick(rig, 1), 1);
    QCOMPARE(rig.activation().TickCounter(), 0);
}

void TestActivation::reactivationRestartsTheCount()
{
    EngineRig rig;
    rig.useServer(m_server, m_remote);
    // At one tick per second this interval is due every 60 ticks: 59 ticks start nothing and the
    // 60th uploads.
    rig.settings.setInterval(4); // "1 Minute"
    QVERIFY(rig.activate());
    QCOMPARE(tick(rig, 50), 0);
    rig.settings.setSwitch(Switch::Watch, false);
    // Reactivation restarts the count at 0. The old count would have reached 60 only ten ticks
    // later.
    QVERIFY(rig.activate());
    QCOMPARE(rig.activation().TickCounter(), 0);
    rig.watchedFile(QStringLiteral("m.htm"));

    QCOMPARE(tick(rig, 59), 0);
    QCOMPARE(tick(rig, 1), 1);
    QCOMPARE(rig.logTexts().filter(QStringLiteral("FTP-Ladewart aktiviert.")).size(), 2);
}

void TestActivation::intervalChangeTakesEffectWithoutReset()
{
    EngineRig rig;
    rig.useServer(m_server, m_remote);
    rig.settings.setInterval(4); // "1 Minute"
    QVERIFY(rig.activate());
    QCOMPARE(tick(rig, 10), 0);
    // The interval changes without resetting the counter, which stays at 10.
    rig.settings.setInterval(0); // "sofort"
    rig.watchedFile(QStringLiteral("i.htm"));

    // Tick 11 is not a multiple of 3; tick 12 is and uploads.
    QCOMPARE(tick(rig, 1), 0); // 11
    QCOMPARE(tick(rig, 1), 1); // 12, a multiple of 3
    QCOMPARE(rig.activation().TickCounter(), 12);
}

void TestActivation::noSubDirTogglePrimesQuietly()
{
    EngineRig rig;
    rig.useServer(m_server, m_remote);
    const QString top = rig.watchedFile(QStringLiteral("a.htm"));
    QVERIFY(rig.activate());
    tick(rig, 2);
    // Turning subfolders off while watching re-primes the baseline and resets the counter.
    rig.settings.setSwitch(Switch::NoSubDir, true);
    // A file in a subfolder appears while subfolders are left out.
    rig.watchedFile(QStringLiteral("sub/b.htm"));
    QCOMPARE(rig.cycle().PreviousSnapshot().FilePaths, QStringList(top));
    QCOMPARE(rig.activation().TickCounter(), 0);
    rig.ui.clear();

    // Turning subfolders back on re-primes again, this time with the subfolder file, and adds no
    // log line.
    rig.settings.setSwitch(Switch::NoSubDir, false);

    QCOMPARE(rig.cycle().PreviousSnapshot().size(), 2);
    QCOMPARE(rig.logTexts(), rig.activatedLines());
    QCOMPARE(rig.ui.statuses, QList<WatchStatus>({WatchStatus::Active}));
    QVERIFY(rig.ticker.isActive());
    // The file in the subfolder was taken into the baseline, not uploaded.
    QCOMPARE(tick(rig, 3), 0);
}

void TestActivation::noSubDirToggleWaitsForRunningCycle()
{
    EngineRig rig;
    rig.useServer(m_server, m_remote);
    // This file exists before activation, so it is in the first baseline.
    const QString deep = rig.watchedFile(QStringLiteral("sub/b.htm"));
    QVERIFY(rig.activate());
    const QString top = rig.watchedFile(QStringLiteral("neu.htm"));
    QStringList baselineDuringCycle;
    rig.ui.onStatusBarText = [&](const QString& text) {
        if (!text.startsWith(QStringLiteral("Starte Upload")))
            return;
        // The switch is set in the middle of the upload; the baseline read right after it is still
        // the old one.
        rig.settings.setSwitch(Switch::NoSubDir, true);
        baselineDuringCycle = rig.cycle().PreviousSnapshot().FilePaths;
    };

    QCOMPARE(tick(rig, 3), 1);

    // The baseline is not re-primed while the cycle runs.
    QCOMPARE(baselineDuringCycle, QStringList(deep));
    // Re-primed after the cycle, without subfolders.
    QCOMPARE(rig.cycle().PreviousSnapshot().FilePaths, QStringList(top));
    QCOMPARE(rig.activation().TickCounter(), 0);
    QVERIFY(rig.ticker.isActive());
    // Re-priming logs no second activation.
    QCOMPARE(rig.logTexts().filter(QStringLiteral("aktiviert")).size(), 1);
}

void TestActivation::noSubDirToggleWhileOffOnlyRefreshesStatus()
{
    EngineRig rig;
    rig.useServer(m_server, m_remote);

    rig.settings.setSwitch(Switch::NoSubDir, true);

    QVERIFY(!rig.ticker.isActive());
    // While watching is off the switch only refreshes the status; it starts no clock and takes no
    // baseline.
    QCOMPARE(rig.ui.statuses, QList<WatchStatus>({WatchStatus::Stopped}));
    QVERIFY(rig.logTexts().isEmpty());
    QVERIFY(rig.cycle().PreviousSnapshot().FilePaths.isEmpty());
}

void TestActivation::activationDuringCycleWaitsForIt()
{
    EngineRig rig;
    rig.useServer(m_server, m_remote);
    QVERIFY(rig.activate());
    rig.watchedFile(QStringLiteral("a.htm"));
    rig.watchedFile(QStringLiteral("b.htm"));
    QStringList baselineDuringCycle;
    bool toggled = false;
    // Triggers on the first upload only: watching is switched off and on again inside the running
    // cycle.
    rig.ui.onStatusBarText = [&](const QString& text) {
        if (toggled || !text.startsWith(QStringLiteral("Starte Upload")))
            return;
        toggled = true;
        // Off and on again by hand while the cycle runs.
        rig.settings.setSwitch(Switch::Watch, false);
        rig.settings.setSwitch(Switch::Watch, true);
        baselineDuringCycle = rig.cycle().PreviousSnapshot().FilePaths;
    };

    // Both new files are still uploaded by the running cycle.
    QCOMPARE(tick(rig, 3), 2);

    // The baseline from the first activation, taken from an empty folder, is still in place while
    // the cycle runs.
    QVERIFY(baselineDuringCycle.isEmpty());
    QCOMPARE(rig.logTexts().filter(QStringLiteral("FTP-Ladewart aktiviert.")).size(), 2);
    // Priming after the cycle takes both files and resets the counter.
    QCOMPARE(rig.cycle().PreviousSnapshot().size(), 2);
    QVERIFY(rig.ticker.isActive());
    QCOMPARE(rig.activation().TickCounter(), 0);
}

void TestActivation::failedPrimingScanIsRetriedBeforeAnyCycle()
{
    EngineRig rig;
    rig.useServer(m_server, m_remote);
    rig.watchedFile(QStringLiteral("alt.htm"));
    // The folder goes away between the check and the baseline scan.
    rig.ui.onWatchControlsEnabled = [&](bool enabled) {
        if (!enabled)
            rig.tree.remove(QStringLiteral("watched"));
    };

    QVERIFY(rig.activate());
    rig.ui.onWatchControlsEnabled = nullptr;

    // Activation still succeeds, but without a baseline.
    QVERIFY(!rig.cycle().HasBaseline());
    QVERIFY(rig.ticker.isActive());
    const QStringList log = rig.logTexts();
    // The two activation lines are followed by the read error.
    QCOMPARE(log.size(), 3);
    QCOMPARE(log.mid(0, 2), rig.activatedLines());
    QVERIFY(log.at(2).startsWith(QStringLiteral("Lokales Verzeichnis konnte nicht gelesen werden: ")));

    // Back with files: the next due tick takes the baseline instead of uploading them.
    rig.watchedFile(QStringLiteral("alt.htm"));
    // The first due tick takes the baseline, so alt.htm is not uploaded.
    QCOMPARE(tick(rig, 3), 0);
    QVERIFY(rig.cycle().HasBaseline());
    QCOMPARE(rig.cycle().PreviousSnapshot().size(), 1);
    rig.watchedFile(QStringLiteral("neu.htm"));
    // Only the file added after the baseline is uploaded.
    QCOMPARE(tick(rig, 3), 1);
    QVERIFY(rig.startLines().last().contains(QStringLiteral("neu.htm")));
}

void TestActivation::subfolderSwitchDuringPrimingWaitsForIt()
{
    EngineRig rig;
    rig.useServer(m_server, m_remote);
    const QString top = rig.watchedFile(QStringLiteral("a.htm"));
    rig.watchedFile(QStringLiteral("sub/b.htm"));
    const QString remoteDeep = m_server.localPath(m_remote + QStringLiteral("/sub/b.htm"));
    // A remote copy of the subfolder file makes a wrongful deletion on the server visible.
    QVERIFY(WriteFile(remoteDeep, "x"));
    bool switched = false;
    // Starts with a marker value, so an empty list later proves that the callback ran.
    QStringList baselineWhenSwitched{QStringLiteral("not switched")};
    // The baseline scan lets events run after each folder; a definition file loaded from the tool bar
    // then turns subfolders off.
    rig.pump.onProcessEvents = [&] {
        if (switched)
            return;
        switched = true;
        rig.settings.setSwitch(Switch::NoSubDir, true);
        baselineWhenSwitched = rig.cycle().PreviousSnapshot().FilePaths;
    };

    QVERIFY(rig.activate());
    rig.pump.onProcessEvents = nullptr;

    QVERIFY(switched);
    // Not re-primed under the running scan, but after it, with the new setting.
    QVERIFY(baselineWhenSwitched.isEmpty());
    QCOMPARE(rig.cycle().PreviousSnapshot().FilePaths, QStringList(top));
    QCOMPARE(rig.logTexts(), rig.activatedLines());
    QCOMPARE(rig.ui.controlsEnabled.last(), true);
    QVERIFY(rig.ticker.isActive());
    // The file left out now is not taken for vanished: it stays on the server.
    QCOMPARE(tick(rig, 3), 0);
    QVERIFY(rig.startLines().isEmpty());
    QVERIFY(QFile::exists(remoteDeep));
}

void TestActivation::folderChangeDuringPrimingWaitsForIt()
{
    EngineRig rig;
    rig.useServer(m_server, m_remote);
    rig.watchedFile(QStringLiteral("sub/alt.htm"));
    const QString newFolder = rig.tree.folder(QStringLiteral("neu")) + QDir::separator();
    const QString present = rig.tree.file(QStringLiteral("neu/schon-da.htm"));
    bool clicked = false;
    // The folder button during the baseline scan: handed to the idle runner, as the window does.
    rig.pump.onProcessEvents = [&] {
        if (clicked)
            return;
        clicked = true;
        // runWhenIdle holds the folder change until the baseline scan has ended.
        rig.engine.runWhenIdle([&] {
            rig.settings.setSwitch(Switch::Watch, false);
            rig.settings.setText(LocalDir, newFolder);
            rig.settings.setSwitch(Switch::Watch, true);
        });
    };

    QVERIFY(rig.activate());
    rig.pump.onProcessEvents = nullptr;

    QVERIFY(clicked);
    // The baseline holds only what the new folder contains.
    QCOMPARE(rig.cycle().PreviousSnapshot().FilePaths, QStringList(present));
    QVERIFY(rig.ticker.isActive());
    // What the new folder already held is not uploaded.
    QCOMPARE(tick(rig, 3), 0);
    // The file that was already in the new folder does not appear on the server.
    QVERIFY(!QFile::exists(m_server.localPath(m_remote + QStringLiteral("/schon-da.htm"))));
}

QTEST_GUILESS_MAIN(TestActivation)
#include "test_activation.moc"
