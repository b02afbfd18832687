// The icon in the notification area: its tip, the clicks that show and hide the window, its menu,
// and the retries while the notification area is not there yet.
#include "ShellRig.h"

#include "desktop/TrayIcon.h"

#include <QCheckBox>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>

using namespace ladewart;
using namespace ladewart::test;

// Cases for TrayIcon used alone and through ShellRig; one temporary settings folder serves the
// class, and the window test state is reset before each case.
class TestTrayIcon : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void tipIsCutAt63Characters_data();
    void tipIsCutAt63Characters();
    void longDefinitionNameGivesWayToTheStatus();
    void mouseEventsThatToggle_data();
    void mouseEventsThatToggle();
    void menuOffersWindowMonitoringAndEnd();
    void menuSwitchIsInStepWithTheWindow();
    void menuShowsTheWindowAndEndsTheProgram();
    void doubleClickLeavesTheWindowAsItWas_data();
    void doubleClickLeavesTheWindowAsItWas();
    void lateNotificationAreaGetsTheIcon();
    void missingNotificationAreaIsGivenUpAfterAMinute();
    void deletingTheIconEndsTheRetries();
    void hiddenStart_data();
    void hiddenStart();

private:
    TempTree m_settingsFolder;
};

void TestTrayIcon::initTestCase()
{
    PrepareWindowTests(m_settingsFolder.root());
}

void TestTrayIcon::init()
{
    ResetWindowTestState();
}

void TestTrayIcon::tipIsCutAt63Characters_data()
{
    // length is the size of the tip built, shown the number of characters expected to remain: 64
    // and 70 lose their ends, while 63, 12 and 0 stay whole.
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("shown");
    QTest::newRow("70") << 70 << 63;
    QTest::newRow("64") << 64 << 63;
    QTest::newRow("63") << 63 << 63;
    QTest::newRow("12") << 12 << 12;
    QTest::newRow("empty") << 0 << 0;
}

void TestTrayIcon::tipIsCutAt63Characters()
{
    QFETCH(int, length);
    QFETCH(int, shown);
    QString tip;
    // The letters a to z repeat, so every cut leaves a prefix that tip.left can predict.
    for (int i = 0; i < length; ++i)
        tip += QChar(u'a' + i % 26);
    // The lambda reports the notification area as present, so AddTrayIcon places the icon at once.
    TrayIcon tray([] { return true; });
    tray.AddTrayIcon(QIcon(), tip);
    QCOMPARE(tray.tip(), tip.left(shown));
    // Changing to another tip and back checks that ModifyTrayIcon cuts exactly like AddTrayIcon.
    tray.ModifyTrayIcon(QIcon(), QStringLiteral("FTP-Ladewart"));
    tray.ModifyTrayIcon(QIcon(), tip);
    QCOMPARE(tray.tip(), tip.left(shown));
    // CutTip applies the same rule without any icon.
    QCOMPARE(TrayIcon::CutTip(tip), tip.left(shown));
}

void TestTrayIcon::longDefinitionNameGivesWayToTheStatus()
{
    ShellRig rig;
    const QString definition =
        rig.data.path(QStringLiteral("Kunde mit einem sehr langen Namen für die Webseite.ftplw"));
    WriteDefinitionFile(definition, QStringLiteral("ftp.example.org"), rig.data.root());
    rig->start({definition});
    const QString full =
        QStringLiteral("FTP-Ladewart - [Kunde mit einem sehr langen Namen für die Webseite] - aktiv");
    // The full tip would exceed 63 characters.
    QVERIFY(full.size() > 63);
    // The state stays whole; the name is cut.
    QCOMPARE(rig->tray().tip(),
             QStringLiteral("FTP-Ladewart - [Kunde mit einem sehr langen Namen für … - aktiv"));
    // The name is shortened with an ellipsis so that " - aktiv" survives and the tip is exactly 63
    // characters long.
    QCOMPARE(rig->tray().tip().size(), 63);
}

void TestTrayIcon::mouseEventsThatToggle_data()
{
    // The reason is kept as int so the enum can pass through the data table.
    QTest::addColumn<int>("reason");
    QTest::addColumn<bool>("toggles");
    QTest::newRow("left button") << int(QSystemTrayIcon::Trigger) << true;
    // The right button opens the menu.
    QTest::newRow("right button") << int(QSystemTrayIcon::Context) << false;
    QTest::newRow("double click") << int(QSystemTrayIcon::DoubleClick) << true;
    QTest::newRow("middle button") << int(QSystemTrayIcon::MiddleClick) << false;
    QTest::newRow("anything else") << int(QSystemTrayIcon::Unknown) << false;
}

void TestTrayIcon::mouseEventsThatToggle()
{
    QFETCH(int, reason);
    QFETCH(bool, toggles);
    ShellRig rig;
    rig->start({});
    QVERIFY(rig->window().isVisible());
    // Each reason is applied twice: a toggling one hides and then shows again, any other leaves
    // the window shown both times.
    rig->tray().onActivated(QSystemTrayIcon::ActivationReason(reason));
    QCOMPARE(rig->window().isVisible(), !toggles);
    rig->tray().onActivated(QSystemTrayIcon::ActivationReason(reason));
    QVERIFY(rig->window().isVisible());
}

void TestTrayIcon::menuOffersWindowMonitoringAndEnd()
{
    ShellRig rig;
    QMenu* menu = rig->tray().menu();
    QVERIFY(menu);
    // The tray menu is the very object the window holds.
    QCOMPARE(menu, rig->window().trayMenu());
    QStringList entries;
    for (const QAction* action : menu->actions())
        entries << (action->isSeparator() ? QStringLiteral("-") : action->text().remove(QLatin1Char('&')));
    QCOMPARE(entries, (QStringList{"Fenster anzeigen", "Ladewart aktiv", "-", "Beenden"}));
    QVERIFY(menu->findChild<QAction*>(QStringLiteral("TrayWatch"))->isCheckable());
}

void TestTrayIcon::menuSwitchIsInStepWithTheWindow()
{
    ShellRig rig;
    rig->start({});
    rig.data.file(QStringLiteral("Web/index.htm"));
    // A server name and an existing local folder make the settings complete, so monitoring can
    // start.
    rig->settings().setText(ServerName, QStringLiteral("ftp.example.org"));
    rig->settings().setText(LocalDir, rig.data.path(QStringLiteral("Web")) + QDir::separator());
    auto* watch = rig->window().findChild<QCheckBox*>(QStringLiteral("LadewartActiveChk"));
    auto* item = rig->tray().menu()->findChild<QAction*>(QStringLiteral("TrayWatch"));
    QVERIFY(!item->isChecked());

    // From the menu, as a click on the switch: monitoring starts, and its clearing is the user's.
    item->trigger();
    QVERIFY(watch->isChecked());
    QVERIFY(item->isChecked());
    QVERIFY(rig.ticker.isActive());
    item->trigger();
    QVERIFY(!watch->isChecked());
    // Switching off from the menu writes the deactivation line to the log.
    QVERIFY(rig.logged(QStringLiteral("FTP-Ladewart wieder DE-aktiviert.")));

    // From the window, and from the program.
    watch->click();
    // The window's checkbox and the settings both drive the menu entry's check mark.
    QVERIFY(item->isChecked());
    rig->settings().setSwitch(Switch::Watch, false);
    QVERIFY(!item->isChecked());

    // Disabled with the switch while the first scan runs.
    rig->window().setWatchControlsEnabled(false);
    QVERIFY(!item->isEnabled());
    rig->window().setWatchControlsEnabled(true);
    QVERIFY(item->isEnabled());
}

void TestTrayIcon::menuShowsTheWindowAndEndsTheProgram()
{
    ShellRig rig;
    rig->start({});
    rig->window().hide();
    // The entries are found by object name, TrayShow and TrayExit.
    rig->tray().menu()->findChild<QAction*>(QStringLiteral("TrayShow"))->trigger();
    QVERIFY(rig->window().isVisible());
    QSignalSpy finished(&*rig, &ApplicationShell::finished);
    rig->tray().menu()->findChild<QAction*>(QStringLiteral("TrayExit"))->trigger();
    QCOMPARE(finished.count(), 1);
    QVERIFY(rig.logged(QStringLiteral("FTP-Ladewart beendet.")));
}

void TestTrayIcon::doubleClickLeavesTheWindowAsItWas_data()
{
    QTest::addColumn<bool>("visible");
    QTest::newRow("shown") << true;
    QTest::newRow("hidden") << false;
}

void TestTrayIcon::doubleClickLeavesTheWindowAsItWas()
{
    QFETCH(bool, visible);
    ShellRig rig;
    rig->start({});
    rig->window().setVisible(visible);
    // What the platform reports for one double click: the first press, then the double click.
    rig->tray().onActivated(QSystemTrayIcon::Trigger);
    rig->tray().onActivated(QSystemTrayIcon::DoubleClick);
    // The press toggles and the double click toggles back, so the window ends as it began.
    QCOMPARE(rig->window().isVisible(), visible);
}

void TestTrayIcon::lateNotificationAreaGetsTheIcon()
{
    bool available = false;
    // The lambda reads available by reference, so changing it later changes what the next retry
    // sees.
    TrayIcon tray([&available] { return available; });
    tray.AddTrayIcon(QIcon(), QStringLiteral("FTP-Ladewart"));
    QVERIFY(!tray.isInNotificationArea());
    // With no area present, AddTrayIcon starts retrying instead of giving up.
    QVERIFY(tray.isRetrying());
    tray.retryAdd();
    tray.retryAdd();
    QVERIFY(!tray.isInNotificationArea());
    available = true;
    tray.retryAdd();
    // The third retry succeeds, ends the retrying and keeps the tip given to AddTrayIcon.
    QVERIFY(tray.isInNotificationArea());
    QVERIFY(!tray.isRetrying());
    QCOMPARE(tray.tip(), QStringLiteral("FTP-Ladewart"));
}

void TestTrayIcon::missingNotificationAreaIsGivenUpAfterAMinute()
{
    int asked = 0;
    TrayIcon tray([&asked] {
        ++asked;
        return false;
    });
    QSignalSpy missing(&tray, &TrayIcon::notificationAreaMissing);
    tray.AddTrayIcon(QIcon(), QStringLiteral("FTP-Ladewart"));
    // Interval times attempts is one minute; the test calls retryAdd directly instead of waiting.
    QCOMPARE(TrayIcon::RetryIntervalMs * TrayIcon::RetryAttempts, 60000);
    for (int i = 0; i < TrayIcon::RetryAttempts; ++i) {
        QVERIFY(tray.isRetrying());
        QCOMPARE(missing.count(), 0);
        tray.retryAdd();
    }
    QVERIFY(!tray.isRetrying());
    QCOMPARE(missing.count(), 1);
    // The area is asked once by AddTrayIcon and once per retry; notificationAreaMissing is emitted
    // once, when the attempts run out.
    QCOMPARE(asked, 1 + TrayIcon::RetryAttempts);
    // A retry after giving up asks nothing and emits nothing.
    tray.retryAdd();
    QCOMPARE(asked, 1 + TrayIcon::RetryAttempts);
    QCOMPARE(missing.count(), 1);
    QVERIFY(!tray.isInNotificationArea());
}

void TestTrayIcon::hiddenStart_data()
{
    QTest::addColumn<int>("attemptsUntilTheAreaAppears"); // -1: it never does
    QTest::newRow("area there at once") << 0;
    QTest::newRow("area after half a minute") << TrayIcon::RetryAttempts / 2;
    QTest::newRow("no area at all") << -1;
}

void TestTrayIcon::hiddenStart()
{
    QFETCH(int, attemptsUntilTheAreaAppears);
    // Only the first row starts with a notification area present.
    ShellRig rig(attemptsUntilTheAreaAppears == 0);
    const QString definition = rig.data.path(QStringLiteral("Kunde.ftplw"));
    WriteDefinitionFile(definition, QStringLiteral("ftp.example.org"), rig.data.root());
    rig->start({definition});
    QVERIFY(rig->settings().watchActive());
    // The loop stops at the attempt where the area appears, because isRetrying turns false; with
    // -1 no attempt matches and all of them run.
    for (int attempt = 1; attempt <= TrayIcon::RetryAttempts && rig->tray().isRetrying(); ++attempt) {
        QVERIFY(!rig->window().isVisible());
        rig.hasNotificationArea = attempt == attemptsUntilTheAreaAppears;
        rig->tray().retryAdd();
    }
    QVERIFY(!rig->tray().isRetrying());
    const bool iconShown = attemptsUntilTheAreaAppears >= 0;
    QCOMPARE(rig->tray().isInNotificationArea(), iconShown);
    // With the icon the window stays hidden; without it, it comes up minimised as the way back.
    QCOMPARE(rig->window().isVisible(), !iconShown);
    QCOMPARE(rig->window().isMinimized(), !iconShown);
    QVERIFY(rig->settings().watchActive());
}

void TestTrayIcon::deletingTheIconEndsTheRetries()
{
    bool available = false;
    TrayIcon tray([&available] { return available; });
    tray.AddTrayIcon(QIcon(), QStringLiteral("FTP-Ladewart"));
    // Deleting the icon while it retries ends the retries, so a later retryAdd places nothing even
    // with the area present.
    tray.DeleteTrayIcon();
    QVERIFY(!tray.isRetrying());
    available = true;
    tray.retryAdd();
    QVERIFY(!tray.isInNotificationArea());
}

QTEST_MAIN(TestTrayIcon)
#include "test_tray_icon.moc"
