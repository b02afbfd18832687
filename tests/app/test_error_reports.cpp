// What the window shows of an FTP error that stops monitoring: the error state in tray and window
// icon from the moment its message comes up, "gestoppt nach Fehler" apart from a deliberate stop,
// the time of the error in the status bar, and a tray notification while the window is hidden.
#include "ShellRig.h"

#include "app/Pictures.h"
#include "settings/WatchSettings.h"
#include "util/TextHelpers.h"
#include "util/TimeText.h"

#include <QCheckBox>
#include <QTest>
#include <QThread>

using namespace ladewart;
using namespace ladewart::test;

class TestErrorReports : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void errorShowsWhileItsMessageWaits();
    void messageLeadsWithWhatHappened();
    void statusTimeIsTheTimeOfTheError();
    void deliberateStopAfterAnErrorIsPlain();
    void notificationWhileTheWindowIsHidden_data();
    void notificationWhileTheWindowIsHidden();
    void clickOnTheNotificationShowsTheWindow();

private:
    static QImage image(const QIcon& icon) { return icon.pixmap(QSize(32, 32)).toImage(); }
    static QCheckBox* watchBox(ShellRig& rig)
    {
        return rig->window().findChild<QCheckBox*>(QStringLiteral("LadewartActiveChk"));
    }
    // A started program monitoring Web/ (with one file) for a server where nothing listens.
    static void startMonitoring(ShellRig& rig);
    // A new file, and the ticks until the cycle has tried to send it.
    static void failUpload(ShellRig& rig);
    TempTree m_settingsFolder;
};

void TestErrorReports::initTestCase()
{
    PrepareWindowTests(m_settingsFolder.root());
}

void TestErrorReports::init()
{
    ResetWindowTestState();
}

void TestErrorReports::startMonitoring(ShellRig& rig)
{
    rig->start({});
    rig.data.file(QStringLiteral("Web/index.htm"));
    rig->settings().setText(ServerName, QStringLiteral("127.0.0.1:1"));
    rig->settings().setText(LocalDir, rig.data.path(QStringLiteral("Web")) + QDir::separator());
    rig->settings().setInterval(0);
    // The default patterns would pass over everything below /tmp.
    rig->settings().setText(IgnorePatterns, QStringLiteral("\\ignoriert"));
    watchBox(rig)->click();
    QVERIFY(rig->settings().watchActive());
}

void TestErrorReports::failUpload(ShellRig& rig)
{
    rig.data.file(QStringLiteral("Web/neu.htm"));
    for (int second = 0; second < 3; ++second)
        rig.ticker.tick();
}

void TestErrorReports::errorShowsWhileItsMessageWaits()
{
    ShellRig rig;
    startMonitoring(rig);
    QString tipWhileWaiting;
    QImage trayWhileWaiting;
    QImage windowWhileWaiting;
    MessageBoxes::setWhenShown([&](const MessageBoxes::Shown&) {
        tipWhileWaiting = rig->tray().tip();
        trayWhileWaiting = image(rig->tray().icon());
        windowWhileWaiting = image(rig->window().windowIcon());
    });
    failUpload(rig);

    QCOMPARE(MessageBoxes::takeShown().size(), 1);
    const QString errorTip =
        QStringLiteral("FTP-Ladewart - [Unbenannte FTP-Einstell… - gestoppt nach Fehler");
    QCOMPARE(tipWhileWaiting, errorTip);
    QCOMPARE(trayWhileWaiting, image(ErrorStatusPicture()));
    QCOMPARE(windowWhileWaiting, image(ErrorStatusPicture()));
    QVERIFY(image(ErrorStatusPicture()) != image(StatusPicture(WatchStatus::Stopped)));
    // And after it, with monitoring off.
    QVERIFY(!watchBox(rig)->isChecked());
    QCOMPARE(rig->tray().tip(), errorTip);
    QCOMPARE(image(rig->tray().icon()), image(ErrorStatusPicture()));
}

void TestErrorReports::messageLeadsWithWhatHappened()
{
    ShellRig rig;
    startMonitoring(rig);
    failUpload(rig);

    const QList<MessageBoxes::Shown> shown = MessageBoxes::takeShown();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0].icon, MessageIcon::Error);
    QCOMPARE(shown[0].text,
             QStringLiteral("Der FTP-Server ist nicht erreichbar. Bitte den Namen des FTP-Servers "
                            "und die Internetverbindung prüfen oder es später noch einmal "
                            "versuchen."));
    // Below it, smaller, the technical line as the log keeps it.
    const QString technical = QStringLiteral("InternetConnect error code: 12029 Message: Es konnte keine "
                                             "Verbindung zum Server hergestellt werden.");
    QCOMPARE(shown[0].details, technical);
    QVERIFY(rig.logged(QStringLiteral("[FEHLER: ") + technical + QLatin1Char(']')));
}

void TestErrorReports::statusTimeIsTheTimeOfTheError()
{
    ShellRig rig;
    startMonitoring(rig);
    QString errorTime;
    MessageBoxes::setWhenShown([&](const MessageBoxes::Shown&) {
        // The box stays open until the clock shows another second.
        errorTime = CurrentTimeText();
        while (CurrentTimeText() == errorTime)
            QThread::msleep(20);
    });
    failUpload(rig);
    QVERIFY(!errorTime.isEmpty());
    QCOMPARE(rig->window().statusBarText(),
             QStringLiteral("ABBRUCH WEGEN FTP-FEHLER - LADEWART DEAKTIVIERT [") + errorTime +
                 QLatin1Char(']'));
}

void TestErrorReports::deliberateStopAfterAnErrorIsPlain()
{
    ShellRig rig;
    startMonitoring(rig);
    failUpload(rig);
    QVERIFY(rig->tray().tip().endsWith(QStringLiteral(" - gestoppt nach Fehler")));
    watchBox(rig)->click();
    QVERIFY2(rig->tray().tip().endsWith(QStringLiteral(" - aktiv")), qPrintable(rig->tray().tip()));
    watchBox(rig)->click();
    QVERIFY(rig->tray().tip().endsWith(QStringLiteral(" - gestoppt")));
    QCOMPARE(image(rig->tray().icon()), image(StatusPicture(WatchStatus::Stopped)));
}

void TestErrorReports::notificationWhileTheWindowIsHidden_data()
{
    QTest::addColumn<bool>("held"); // a held deletion, else an FTP error
    QTest::addColumn<bool>("hidden");
    QTest::newRow("error, window hidden") << false << true;
    QTest::newRow("error, window shown") << false << false;
    QTest::newRow("held deletion, window hidden") << true << true;
    QTest::newRow("held deletion, window shown") << true << false;
}

void TestErrorReports::notificationWhileTheWindowIsHidden()
{
    QFETCH(bool, held);
    QFETCH(bool, hidden);
    ShellRig rig;
    startMonitoring(rig);
    if (hidden)
        rig->window().hide();
    if (held) {
        // The watched folder emptied: its deletions are held and asked about.
        QVERIFY(rig.data.remove(QStringLiteral("Web/index.htm")));
        for (int second = 0; second < 3; ++second)
            rig.ticker.tick();
    } else {
        failUpload(rig);
    }
    const QList<MessageBoxes::Shown> shown = MessageBoxes::takeShown();
    QCOMPARE(shown.size(), 1);
    const TrayIcon::Notification notification = rig->tray().lastNotification();
    QCOMPARE(notification.title.isEmpty(), !hidden);
    if (hidden) {
        QCOMPARE(notification.title, QStringLiteral("FTP-Ladewart - [Unbenannte FTP-Einstellung]"));
        QCOMPARE(notification.text, WithLineFeeds(shown[0].text));
        QCOMPARE(notification.icon, held ? MessageIcon::Question : MessageIcon::Error);
    }
}

void TestErrorReports::clickOnTheNotificationShowsTheWindow()
{
    ShellRig rig;
    rig->start({});
    rig->window().hide();
    emit rig->tray().notificationClicked();
    QVERIFY(rig->window().isVisible());
}

QTEST_MAIN(TestErrorReports)
#include "test_error_reports.moc"
