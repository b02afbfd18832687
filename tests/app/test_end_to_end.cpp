// The real window against a real FTP server on loopback: settings typed into the boxes, the
// monitoring switch ticked, a file saved in the watched folder, and the file on the server.
#include "ShellRig.h"

#include "support/FtpTestServer.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTest>

using namespace ladewart;
using namespace ladewart::test;

// Both tests drive a ShellRig whose ticker is stepped by hand, so each monitoring cycle runs at a
// known point in the test and not on a real timer.
class TestEndToEnd : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void savedFileReachesTheServer();
    void massDeletionIsAskedOnce();

private:
    // Selecting and deleting first clears the old text. Real key events mimic the user, and the
    // closing FocusOut with a Tab reason runs the tidying that writes the field into the settings,
    // as the settings checks after the typing show.
    static void type(QLineEdit* box, const QString& text)
    {
        box->selectAll();
        QTest::keyClick(box, Qt::Key_Delete);
        QTest::keyClicks(box, text);
        QFocusEvent focusOut(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(box, &focusOut);
    }
    // Lives for the whole test run and is handed to PrepareWindowTests once.
    TempTree m_settingsFolder;
};

void TestEndToEnd::initTestCase()
{
    PrepareWindowTests(m_settingsFolder.root());
    // Resets the shared window test state once for both test functions.
    ResetWindowTestState();
}

void TestEndToEnd::savedFileReachesTheServer()
{
    FtpTestServer server;
    QVERIFY2(server.start(), qPrintable(server.errorText()));
    ShellRig rig;
    rig->start({});
    const QString watched = rig.data.folder(QStringLiteral("Web"));
    // Created before monitoring starts; the run later checks that this file never reaches the
    // server.
    rig.data.file(QStringLiteral("Web/alt.htm"), "schon da");

    MainWindow& window = rig->window();
    type(window.FtpTB(ServerName), QStringLiteral("ftp://") + server.serverAddress());
    type(window.FtpTB(UserName), FtpTestServer::user());
    type(window.FtpTB(Password), FtpTestServer::password());
    type(window.FtpTB(LocalDir), watched);
    type(window.FtpTB(RemoteDir), FtpTestServer::loginFolder() + QStringLiteral("\\"));
    // The default patterns would pass over everything below /tmp.
    type(window.FtpTB(IgnorePatterns), QStringLiteral("\\ignoriert"));
    // The test server speaks plain FTP; a new definition starts with FTPS.
    auto* encryption = window.findChild<QComboBox*>(QStringLiteral("TlsList"));
    QCOMPARE(encryption->currentText(), QStringLiteral("FTPS explizit (AUTH TLS)"));
    // Index 0 of the encryption list is plain FTP, and the settings read that back as tls mode 0.
    encryption->setCurrentIndex(0);
    QCOMPARE(rig->settings().tlsMode(), 0);
    QCOMPARE(rig->settings().serverName(), server.serverAddress());
    QCOMPARE(rig->settings().remoteDir(), FtpTestServer::loginFolder());
    QVERIFY(MessageBoxes::takeShown().isEmpty());

    // Each sound cue lets waiting events run, so the tip can be seen while the job works.
    window.findChild<QCheckBox*>(QStringLiteral("PlaySoundsChk"))->click();
    // Ticking the monitoring switch starts the ticker and puts the tip into its active state.
    window.findChild<QCheckBox*>(QStringLiteral("LadewartActiveChk"))->click();
    QVERIFY(rig.ticker.isActive());
    QCOMPARE(rig->tray().tip(), QStringLiteral("FTP-Ladewart - [Unbenannte FTP-Einstellung] - aktiv"));

    rig.data.file(QStringLiteral("Web/index.htm"), "<html>Hallo</html>\n");
    QStringList tipsDuringTheCycle;
    // The hook runs at each event pump during a cycle and records the tip shown at that moment.
    rig.pump.onProcessEvents = [&] { tipsDuringTheCycle.append(rig->tray().tip()); };
    // Each tick must report success; the new file is uploaded within these three.
    for (int second = 0; second < 3; ++second)
        QVERIFY(rig.ticker.tick());

    QFile uploaded(server.localPath(FtpTestServer::loginFolder() + QStringLiteral("/index.htm")));
    // If the upload is missing, the status bar text is printed as the reason.
    QVERIFY2(uploaded.open(QIODevice::ReadOnly), qPrintable(window.statusBarText()));
    QVERIFY(uploaded.readAll().startsWith("<html>Hallo</html>"));
    // What was there before monitoring started is not sent.
    QVERIFY(!QFile::exists(server.localPath(FtpTestServer::loginFolder() + QStringLiteral("/alt.htm"))));
    QVERIFY2(window.statusBarText().startsWith(QStringLiteral("Upload von ")),
             qPrintable(window.statusBarText()));
    QVERIFY(window.statusBarText().contains(QStringLiteral("index.htm OK [")));
    QVERIFY(rig.logged(QStringLiteral("[OK]")));
    QCOMPARE(rig->tray().tip(), QStringLiteral("FTP-Ladewart - [Unbenannte FTP-Einstellung] - aktiv"));
    QVERIFY(MessageBoxes::takeShown().isEmpty());
    // While the job talked to the server, the tip said so; within its 63 characters the name gives way.
    QVERIFY(tipsDuringTheCycle.contains(
        QStringLiteral("FTP-Ladewart - [Unbenannte FTP-Eins… - greift auf den Server zu")));
}

void TestEndToEnd::massDeletionIsAskedOnce()
{
    FtpTestServer server;
    QVERIFY2(server.start(), qPrintable(server.errorText()));
    ShellRig rig;
    rig->start({});
    const QString watched = rig.data.folder(QStringLiteral("Web"));
    // The server's own folder for the login folder; the files put in it stand in directly for
    // files already uploaded.
    const QString remote = server.localPath(FtpTestServer::loginFolder()) + QLatin1Char('/');
    QVERIFY(QDir().mkpath(remote));
    // f0 to f24 are created both locally and on the server, so monitoring starts with the two
    // sides in step.
    for (int i = 0; i < 25; ++i) {
        const QString name = QStringLiteral("f%1.htm").arg(i);
        rig.data.file(QStringLiteral("Web/") + name);
        QFile copy(remote + name);
        QVERIFY(copy.open(QIODevice::WriteOnly));
    }
    WatchSettings& settings = rig->settings();
    settings.setText(ServerName, server.serverAddress());
    settings.setText(UserName, FtpTestServer::user());
    settings.setText(Password, FtpTestServer::password());
    // Set through the settings rather than typed, so no tidying runs and the separator is added by
    // hand.
    settings.setText(LocalDir, watched + QDir::separator());
    settings.setText(RemoteDir, FtpTestServer::loginFolder());
    settings.setText(IgnorePatterns, QStringLiteral("\\ignoriert"));
    settings.setTlsMode(0); // the test server speaks plain FTP
    rig->window().findChild<QCheckBox*>(QStringLiteral("LadewartActiveChk"))->click();
    QVERIFY(rig.ticker.isActive());
    QVERIFY(MessageBoxes::takeShown().isEmpty());
    // Removing f0 to f19 means 20 of the 25 server files would have to be deleted.
    for (int i = 0; i < 20; ++i)
        QVERIFY(QFile::remove(rig.data.path(QStringLiteral("Web/f%1.htm").arg(i))));
    const auto serverFiles = [&] { return QDir(remote).entryList(QDir::Files).size(); };

    // The queued No answers the deletion question; over six ticks it is asked exactly once and all
    // 25 server files remain.
    MessageBoxes::enqueueAnswer(MessageBoxes::Answer::No);
    for (int second = 0; second < 6; ++second)
        QVERIFY(rig.ticker.tick());
    const QList<MessageBoxes::Shown> shown = MessageBoxes::takeShown();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.at(0).text,
             QStringLiteral("Es würden 20 von 25 Dateien auf dem Server gelöscht. Wirklich löschen?"));
    QCOMPARE(shown.at(0).buttons, MessageBoxes::Buttons::YesNo);
    QCOMPARE(serverFiles(), 25);

    // One more removal makes 21 of 25. With Yes queued, the question is asked once more and the
    // deletion leaves 4 files, f21 to f24.
    MessageBoxes::enqueueAnswer(MessageBoxes::Answer::Yes);
    QVERIFY(QFile::remove(rig.data.path(QStringLiteral("Web/f20.htm"))));
    for (int second = 0; second < 3; ++second)
        QVERIFY(rig.ticker.tick());
    QCOMPARE(MessageBoxes::takeShown().size(), 1);
    QCOMPARE(serverFiles(), 4);
}

QTEST_MAIN(TestEndToEnd)
#include "test_end_to_end.moc"
