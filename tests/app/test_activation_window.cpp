// The monitoring switch in the window: the activation message, the switches disabled while the
// baseline is taken, and a clearing by the user told from one by the program.
#include "ShellRig.h"

#include "app/Pictures.h"
#include "settings/WatchSettings.h"

#include <QCheckBox>
#include <QTest>

using namespace ladewart;
using namespace ladewart::test;

// Each test builds its own ShellRig over a fresh data folder. Only the settings folder and the
// static dialog seams outlive a test, and init() resets those.
class TestActivationWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void activationRefused_data();
    void activationRefused();
    void tickingStartsMonitoringAndDisablesTheSwitchesMeanwhile();
    void clearingByTheUserLogsAndShowsStopped();
    void clearingByTheProgramStopsWithoutLogLine();
    void clearingDuringAPollCycle_data();
    void clearingDuringAPollCycle();
    void subfolderSwitchReprimesQuietly();
    void errorStopShowsTheErrorStateInIconAndTip();

private:
    // Looks the switch up by object name on every call, so a renamed widget yields a null pointer
    // and the test crashes rather than failing cleanly.
    QCheckBox* watchBox(ShellRig& rig)
    {
        return rig->window().findChild<QCheckBox*>(QStringLiteral("LadewartActiveChk"));
    }
    // A started program whose settings can be switched on.
    void startReady(ShellRig& rig)
    {
        // Starts with no arguments, so the untitled default definition is current. The index file
        // makes the Web folder exist with something in it before it becomes the local folder,
        // which ends in a separator.
        rig->start({});
        rig.data.file(QStringLiteral("Web/index.htm"));
        rig->settings().setText(ServerName, QStringLiteral("ftp.example.org"));
        rig->settings().setText(LocalDir, rig.data.path(QStringLiteral("Web")) + QDir::separator());
    }
    TempTree m_settingsFolder;
};

void TestActivationWindow::initTestCase()
{
    // Runs once before all tests, so every message box and file dialog in this program is answered
    // by the seams.
    PrepareWindowTests(m_settingsFolder.root());
}

void TestActivationWindow::init()
{
    // Runs before each test function and each data row, so no stored window position or recorded
    // dialog carries over.
    ResetWindowTestState();
}

void TestActivationWindow::activationRefused_data()
{
    QTest::addColumn<QString>("server");
    QTest::addColumn<QString>("folder"); // relative to the data folder; "" for an empty box
    QTest::newRow("no server") << ""
                               << "Web";
    QTest::newRow("no local folder") << "ftp.example.org"
                                     << "";
    // "fehlt" is never created, so the box names a folder that does not exist.
    QTest::newRow("missing local folder") << "ftp.example.org"
                                          << "fehlt";
}

void TestActivationWindow::activationRefused()
{
    QFETCH(QString, server);
    QFETCH(QString, folder);
    ShellRig rig;
    rig->start({});
    rig.data.folder(QStringLiteral("Web"));
    rig->settings().setText(ServerName, server);
    rig->settings().setText(LocalDir, folder.isEmpty() ? QString() : rig.data.path(folder));
    // Hidden first, so the visibility check after the click proves that a refused activation
    // brings the window back.
    rig->window().hide();
    // Counted after start, so the lines written by starting up do not count.
    const int linesBefore = int(rig.logLines().size());

    watchBox(rig)->click();
    QVERIFY(!watchBox(rig)->isChecked());
    QVERIFY(!rig->settings().watchActive());
    QVERIFY(!rig.ticker.isActive());
    QVERIFY(rig->window().isVisible());
    // takeShown also empties the record, so the count is exactly the boxes shown by this click.
    const QList<MessageBoxes::Shown> shown = MessageBoxes::takeShown();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0].icon, MessageIcon::Information);
    QVERIFY(shown[0].text.startsWith(QStringLiteral("Vor einer Aktivierung müssen Sie zunächst ")));
    QCOMPARE(rig.logLines().size(), linesBefore);
    QVERIFY(rig->tray().tip().endsWith(QStringLiteral(" - gestoppt")));
}

void TestActivationWindow::tickingStartsMonitoringAndDisablesTheSwitchesMeanwhile()
{
    ShellRig rig;
    startReady(rig);
    QList<bool> enabledDuringScan;
    // The pump calls this hook whenever the shell processes events during the baseline scan. Each
    // call records the state of both switches at that moment.
    rig.pump.onProcessEvents = [&] {
        enabledDuringScan.append(watchBox(rig)->isEnabled());
        enabledDuringScan.append(
            rig->window().findChild<QCheckBox*>(QStringLiteral("NoSubDirChk"))->isEnabled());
    };
    watchBox(rig)->click();
    // Proves the scan pumped events at least once; otherwise the next check would pass on an empty
    // list.
    QVERIFY(!enabledDuringScan.isEmpty());
    QVERIFY(!enabledDuringScan.contains(true));
    QVERIFY(watchBox(rig)->isEnabled());
    QVERIFY(rig.ticker.isActive());
    QVERIFY(rig.logged(QStringLiteral("FTP-Ladewart aktiviert.")));
    QCOMPARE(rig->tray().tip(), QStringLiteral("FTP-Ladewart - [Unbenannte FTP-Einstellung] - aktiv"));
    QVERIFY(MessageBoxes::takeShown().isEmpty());
}

void TestActivationWindow::clearingByTheUserLogsAndShowsStopped()
{
    ShellRig rig;
    startReady(rig);
    watchBox(rig)->click();
    QVERIFY(rig.ticker.isActive());
    watchBox(rig)->click();
    QVERIFY(!rig.ticker.isActive());
    QVERIFY(!rig->settings().watchActive());
    // The deactivation line must directly follow the activation line, so nothing else is logged in
    // between.
    QCOMPARE(rig.logIndex(QStringLiteral("FTP-Ladewart wieder DE-aktiviert.")),
             rig.logIndex(QStringLiteral("FTP-Ladewart aktiviert.")) + 1);
    QCOMPARE(rig->tray().tip(), QStringLiteral("FTP-Ladewart - [Unbenannte FTP-Einstellung] - gestoppt"));
}

void TestActivationWindow::clearingByTheProgramStopsWithoutLogLine()
{
    ShellRig rig;
    startReady(rig);
    watchBox(rig)->click();
    // As the poll cycle after an error, or the folder picker, does it.
    rig->settings().setSwitch(Switch::Watch, false);
    QVERIFY(!watchBox(rig)->isChecked());
    QVERIFY(!rig.ticker.isActive());
    QVERIFY(!rig.logged(QStringLiteral("FTP-Ladewart wieder DE-aktiviert.")));
    QVERIFY(rig->tray().tip().endsWith(QStringLiteral(" - gestoppt")));
}

void TestActivationWindow::clearingDuringAPollCycle_data()
{
    QTest::addColumn<bool>("tickedAgain");
    QTest::newRow("cleared") << false;
    QTest::newRow("cleared and ticked again") << true;
}

void TestActivationWindow::clearingDuringAPollCycle()
{
    QFETCH(bool, tickedAgain);
    ShellRig rig;
    startReady(rig);
    watchBox(rig)->click();
    // A change gives the cycle a folder to list (a type that is never sent).
    rig.data.file(QStringLiteral("Web/notiz.css"));
    bool clicked = false;
    // Clicks only once, and only when events are pumped while a poll cycle is busy, so the
    // clearing lands inside the cycle.
    rig.pump.onProcessEvents = [&] {
        if (!rig->engine().PollBusy() || clicked)
            return;
        clicked = true;
        watchBox(rig)->click();
        if (tickedAgain)
            watchBox(rig)->click();
        // Nothing is logged under the running cycle.
        QVERIFY(!rig.logged(QStringLiteral("FTP-Ladewart wieder DE-aktiviert.")));
    };
    for (int second = 0; second < 3; ++second)
        rig.ticker.tick();
    QVERIFY(clicked);
    const auto count = [&rig](const QString& event) {
        int lines = 0;
        for (const QString& line : rig.logLines())
            lines += line.endsWith(QLatin1Char(' ') + event) ? 1 : 0;
        return lines;
    };
    // With a second click the monitoring is switched on again inside the cycle: there is no
    // deactivation line, and a second activation line appears. A single click leaves exactly one
    // deactivation line, written after the cycle.
    QCOMPARE(count(QStringLiteral("FTP-Ladewart wieder DE-aktiviert.")), tickedAgain ? 0 : 1);
    QCOMPARE(count(QStringLiteral("FTP-Ladewart aktiviert.")), tickedAgain ? 2 : 1);
    QCOMPARE(rig.ticker.isActive(), tickedAgain);
    QCOMPARE(rig->tray().tip().endsWith(QStringLiteral(" - aktiv")), tickedAgain);
}

void TestActivationWindow::subfolderSwitchReprimesQuietly()
{
    ShellRig rig;
    startReady(rig);
    auto* noSubDir = rig->window().findChild<QCheckBox*>(QStringLiteral("NoSubDirChk"));
    noSubDir->click();
    // starts counts timer starts. Toggling the subfolder switch while monitoring is off starts
    // nothing.
    QCOMPARE(rig.ticker.starts, 0);
    watchBox(rig)->click();
    const int lines = int(rig.logLines().size());
    noSubDir->click();
    // One start comes from the activation and one from re-priming after the subfolder switch.
    QCOMPARE(rig.ticker.starts, 2);
    QVERIFY(rig.ticker.isActive());
    // The re-priming writes no log line.
    QCOMPARE(rig.logLines().size(), lines);
    QVERIFY(rig->tray().tip().endsWith(QStringLiteral(" - aktiv")));
}

void TestActivationWindow::errorStopShowsTheErrorStateInIconAndTip()
{
    ShellRig rig;
    startReady(rig);
    // Nothing listens there, so the upload fails.
    rig->settings().setText(ServerName, QStringLiteral("127.0.0.1:1"));
    rig->settings().setInterval(0);
    // The default patterns would pass over everything below /tmp.
    rig->settings().setText(IgnorePatterns, QStringLiteral("\\ignoriert"));
    watchBox(rig)->click();
    // Created after activation, so the poll finds it as a change and tries to upload it.
    rig.data.file(QStringLiteral("Web/neu.htm"));
    for (int second = 0; second < 3; ++second)
        rig.ticker.tick();

    QCOMPARE(MessageBoxes::takeShown().size(), 1);
    QVERIFY(!watchBox(rig)->isChecked());
    QVERIFY(!rig.ticker.isActive());
    QVERIFY(rig->window().statusBarText().startsWith(QStringLiteral("ABBRUCH WEGEN FTP-FEHLER")));
    // Told apart from a deliberate stop.
    QCOMPARE(rig->tray().tip(),
             QStringLiteral("FTP-Ladewart - [Unbenannte FTP-Einstell… - gestoppt nach Fehler"));
    // QIcon cannot be compared directly, so both icons are rendered at 32 by 32 and the images are
    // compared.
    const auto image = [](const QIcon& icon) { return icon.pixmap(QSize(32, 32)).toImage(); };
    QCOMPARE(image(rig->tray().icon()), image(ErrorStatusPicture()));
    QCOMPARE(image(rig->window().windowIcon()), image(ErrorStatusPicture()));
}

QTEST_MAIN(TestActivationWindow)
#include "test_activation_window.moc"
