// Start-up with its command line, the hidden start, and the ways the program is hidden or ended.
#include "ShellRig.h"

#include "desktop/TrayIcon.h"
#include "settings/WatchSettings.h"
#include "util/StopSignals.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <csignal>

using namespace ladewart;
using namespace ladewart::test;

// Each private slot is one Qt Test case, run in the order declared; initTestCase runs once before
// all of them, init runs before each one, and a slot ending in _data supplies the rows for the
// slot of the same name without that suffix.
class TestStartupShutdown : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void firstStartWithoutAnyFile();
    void firstStartCreatesTheDefinitionFileAtExit();
    void failedSaveIsShownAndLogged();
    void unusableValueOfALoadedFileIsLogged();
    void quotedDefinitionFileStartsHiddenAndMonitoring();
    void autostartSwitchInAnyCase_data();
    void autostartSwitchInAnyCase();
    void fileInAnAutostartFolderIsADefinitionFile_data();
    void fileInAnAutostartFolderIsADefinitionFile();
    void otherCommandLinesStartNormally_data();
    void otherCommandLinesStartNormally();
    void iniFileOnTheCommandLineIsRenamed();
    void iniFileOnTheCommandLineKeptWhenTheNewNameExists();
    void oldSettingsFileBesideTheProgramIsRenamed();
    void hiddenStartWithIncompleteSettingsShowsTheWindow();
    void closeBoxHidesAndLogsNothing();
    void firstCloseSaysOnceThatTheProgramRunsOn();
    void exitRunsTheShutDown();
    void quitRequestOfTheSessionRunsTheShutDown();
    void terminationSignalRequestsTheEnd();
    void exitDuringAPollCycleWaitsForIt();
    void endRequestedWhileStartingUpEndsTheProgram();
    void endRequestedWhileACycleAsksEndsWithoutAnAnswer();
    void withoutNotificationAreaTheWindowIsMinimised();

private:
    // Temporary folder created with the test object; its root goes to PrepareWindowTests once, so
    // all cases of this class share it.
    TempTree m_settingsFolder;
};

void TestStartupShutdown::initTestCase()
{
    // Runs a single time, before the first case, with the temporary folder's root as the place for
    // the settings the window tests use.
    PrepareWindowTests(m_settingsFolder.root());
}

void TestStartupShutdown::init()
{
    // Runs before each case, so what a case checks does not depend on the state an earlier case
    // left in what this helper resets.
    ResetWindowTestState();
}

void TestStartupShutdown::firstStartWithoutAnyFile()
{
    ShellRig rig;
    // An empty argument list means that no definition file and no switch were given on the command
    // line.
    rig->start({});
    QCOMPARE(ShownTitle(rig->window()), QStringLiteral("FTP-Ladewart - [Unbenannte FTP-Einstellung]"));
    QVERIFY(rig->window().isVisible());
    // With no argument, the current file is the rig's default definition file, even though that
    // file does not exist yet.
    QCOMPARE(rig->definitions().CurrentDefinitionFile(), rig.defaultDefinitionFile());
    // Each of the TextFieldCount text fields must show the default that WatchSettings::defaultText
    // gives for its index.
    for (int index = 0; index < TextFieldCount; ++index)
        QCOMPARE(rig->window().FtpTB(index)->text(), WatchSettings::defaultText(index));
    QVERIFY(!rig->settings().watchActive());
    QVERIFY(rig->definitions().SettingsReady());
    // Exactly one log line, the start message naming the default file; the missing file is not
    // reported as an error.
    QCOMPARE(rig.logLines().size(), 1);
    QVERIFY(rig.logged(QStringLiteral("FTP-Ladewart gestartet und verwendet Einstellungen aus ") +
                       rig.defaultDefinitionFile() + QLatin1Char('.')));
    // Nothing is written before the end.
    QVERIFY(!QFile::exists(rig.defaultDefinitionFile()));
    // takeShown hands over the message boxes recorded so far, so an empty list means no box came
    // up during the start.
    QVERIFY(MessageBoxes::takeShown().isEmpty());
}

void TestStartupShutdown::firstStartCreatesTheDefinitionFileAtExit()
{
    ShellRig rig;
    rig->start({});
    // The spy counts emissions of finished from here on; &*rig is the shell object held by the
    // rig.
    QSignalSpy finished(&*rig, &ApplicationShell::finished);
    // Triggering toolbar button 10 is expected to run the whole end before trigger returns, so
    // finished is counted without waiting.
    rig->window().toolbarButton(10)->trigger();
    QCOMPARE(finished.count(), 1);
    QFile file(rig.defaultDefinitionFile());
    QVERIFY(file.open(QIODevice::ReadOnly));
    QStringList keys;
    // The file is read as Latin-1 and split on CRLF, dropping empty pieces; each key is the text
    // before the first '=', so the section header "[Common]" stays whole.
    const QStringList lines =
        QString::fromLatin1(file.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    for (const QString& line : lines)
        keys.append(line.section(QLatin1Char('='), 0, 0));
    // Both the names and their order are checked: the section header followed by fifteen keys.
    QCOMPARE(keys, (QStringList{"[Common]", "V", "FTP", "Intervall", "ULcase", "ConfDel", "Sound", "Passiv",
                                "Watch", "NoSubDir", "IgnoreErrors", "Resume", "TLS", "TLSPin", "TempUpload",
                                "MkDirs"}));
}

void TestStartupShutdown::failedSaveIsShownAndLogged()
{
    ShellRig rig;
    rig->start({});
    // The folder "fehlt" is never created, so writing a file inside it cannot succeed.
    const QString path = rig.data.path(QStringLiteral("fehlt/weg.ftplw"));
    rig->definitions().setCurrentDefinitionFile(path);
    rig->definitions().save();
    const QString text = QStringLiteral("Einstellungen konnten nicht gespeichert werden: ") + path;
    // Only the start of the status text is checked: the message, then " [" and further text;
    // QVERIFY2 prints the whole status text if the check fails.
    QVERIFY2(rig->window().statusBarText().startsWith(text + QStringLiteral(" [")),
             qPrintable(rig->window().statusBarText()));
    // A non-negative index means the same message also reached the log.
    QVERIFY(rig.logIndex(text) >= 0);
}

void TestStartupShutdown::unusableValueOfALoadedFileIsLogged()
{
    ShellRig rig;
    rig->start({});
    // A file written by hand with only one key, TLS set to 7, which the loader does not accept.
    const QString path = rig.data.file(QStringLiteral("von Hand.ftplw"), "[Common]\r\nTLS=7\r\n");
    rig->definitions().setCurrentDefinitionFile(path);
    rig->definitions().load();
    QVERIFY(rig.logged(
        QStringLiteral("Unbrauchbarer Wert in ") + path +
        QStringLiteral(": TLS=7. Die Verbindung wird mit FTPS explizit (AUTH TLS) verschlüsselt.")));
    // The unusable 7 is replaced by mode 1, the mode the log line announces.
    QCOMPARE(rig->settings().tlsMode(), 1);
}

void TestStartupShutdown::quotedDefinitionFileStartsHiddenAndMonitoring()
{
    ShellRig rig;
    const QString watched = rig.data.folder(QStringLiteral("Webseiten"));
    rig.data.file(QStringLiteral("Webseiten/index.htm"));
    const QString definition = rig.data.path(QStringLiteral("Kunde A.ftplw"));
    WriteDefinitionFile(definition, QStringLiteral("ftp.example.org"), watched);

    // The path is wrapped in double quotes; start must strip them, because the current file is
    // compared with the unquoted path.
    rig->start({QLatin1Char('"') + definition + QLatin1Char('"')});
    QCOMPARE(rig->definitions().CurrentDefinitionFile(), definition);
    QCOMPARE(ShownTitle(rig->window()), QStringLiteral("FTP-Ladewart - [Kunde A]"));
    QVERIFY(rig->settings().watchActive());
    QVERIFY(rig.ticker.isActive());
    // windowShows.shows counts how often the window was shown; zero means the hidden start never
    // showed it, not even for a moment.
    QCOMPARE(rig.windowShows.shows, 0);
    QVERIFY(!rig->window().isVisible());
    // The start line comes first, at index 0, and the activation line follows at index 1.
    QCOMPARE(rig.logIndex(QStringLiteral("FTP-Ladewart gestartet und verwendet Einstellungen aus ") +
                          definition + QLatin1Char('.')),
             0);
    QCOMPARE(rig.logIndex(QStringLiteral("FTP-Ladewart aktiviert.")), 1);
    QVERIFY(MessageBoxes::takeShown().isEmpty());
    // The tray tip joins the program name, the definition name in brackets and the state "aktiv".
    QCOMPARE(rig->tray().tip(), QStringLiteral("FTP-Ladewart - [Kunde A] - aktiv"));
}

void TestStartupShutdown::autostartSwitchInAnyCase_data()
{
    // Each row is a whole argument list: the switch must be found in any letter case and also
    // after a definition file.
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("upper case") << QStringList{"/AUTOSTART"};
    QTest::newRow("lower case") << QStringList{"/autostart"};
    QTest::newRow("after a definition file") << QStringList{"Kunde.ftplw", "/AutoStart"};
}

void TestStartupShutdown::autostartSwitchInAnyCase()
{
    QFETCH(QStringList, arguments);
    ShellRig rig;
    const QString watched = rig.data.folder(QStringLiteral("Webseiten"));
    WriteDefinitionFile(rig.defaultDefinitionFile(), QStringLiteral("ftp.example.org"), watched);
    WriteDefinitionFile(rig.data.path(QStringLiteral("Kunde.ftplw")), QStringLiteral("other"), watched);
    // Only the row with two arguments has a file name, which is turned into a full path inside the
    // temporary tree.
    if (arguments.size() > 1)
        arguments[0] = rig.data.path(arguments[0]);

    rig->start(arguments);
    // value(0) gives an empty string when nothing was removed, so this fails unless the
    // "FTP-Ladewart" entry was removed first.
    QCOMPARE(rig.autostart.removed.value(0), QStringLiteral("FTP-Ladewart"));
    // With the switch, only the default file is registered for autostart, even in the row that
    // names Kunde.ftplw before the switch.
    QCOMPARE(rig.autostart.added, QStringList{rig.defaultDefinitionFile()});
    QVERIFY(rig->settings().autoStart());
    QCOMPARE(rig->definitions().CurrentDefinitionFile(), rig.defaultDefinitionFile());
    // The server name of the default file, not "other" from Kunde.ftplw, shows that the default
    // file was loaded in every row.
    QCOMPARE(rig->settings().serverName(), QStringLiteral("ftp.example.org"));
    QVERIFY(rig->settings().watchActive());
    QCOMPARE(rig.windowShows.shows, 0);
}

void TestStartupShutdown::fileInAnAutostartFolderIsADefinitionFile_data()
{
    QTest::addColumn<QString>("relative");
    // The rows differ in the letter case of the folder name; both must count as an autostart
    // folder.
    QTest::newRow("lower case") << "autostart/site.ftplw";
    QTest::newRow("mixed case") << "AutoStart/Kunde.ftplw";
}

void TestStartupShutdown::fileInAnAutostartFolderIsADefinitionFile()
{
    QFETCH(QString, relative);
    ShellRig rig;
    const QString watched = rig.data.folder(QStringLiteral("Webseiten"));
    // Creates the first path component, the autostart folder, before the definition file is
    // written into it.
    rig.data.folder(relative.section(QLatin1Char('/'), 0, 0));
    const QString definition = rig.data.path(relative);
    WriteDefinitionFile(definition, QStringLiteral("ftp.example.org"), watched);

    rig->start({definition});
    QCOMPARE(rig->definitions().CurrentDefinitionFile(), definition);
    // A file from such a folder is loaded as an ordinary definition file: autostart is neither
    // changed nor switched on, yet monitoring starts.
    QVERIFY(rig.autostart.added.isEmpty());
    QVERIFY(rig.autostart.removed.isEmpty());
    QVERIFY(!rig->settings().autoStart());
    QVERIFY(rig->settings().watchActive());
}

void TestStartupShutdown::otherCommandLinesStartNormally_data()
{
    QTest::addColumn<QStringList>("arguments");
    // "FOLDER" is a marker replaced below by the path of a real folder; names ending in .ftplw
    // become full paths in the temporary tree.
    QTest::newRow("a folder") << QStringList{"FOLDER"};
    // Unlike a.ftplw and b.ftplw, this file is never created.
    QTest::newRow("a missing file") << QStringList{"fehlt.ftplw"};
    QTest::newRow("two paths") << QStringList{"a.ftplw", "b.ftplw"};
    QTest::newRow("blanks only") << QStringList{"   "};
}

void TestStartupShutdown::otherCommandLinesStartNormally()
{
    QFETCH(QStringList, arguments);
    ShellRig rig;
    rig.data.file(QStringLiteral("a.ftplw"));
    rig.data.file(QStringLiteral("b.ftplw"));
    // Taken by reference, so the replacements change the list that is handed to start.
    for (QString& argument : arguments) {
        if (argument == QStringLiteral("FOLDER"))
            argument = rig.data.folder(QStringLiteral("Ordner"));
        else if (argument.endsWith(QStringLiteral(".ftplw")))
            argument = rig.data.path(argument);
    }
    rig->start(arguments);
    // In each row the window is shown, the default file is current, monitoring is off and no
    // autostart entry is removed.
    QVERIFY(rig->window().isVisible());
    QCOMPARE(rig->definitions().CurrentDefinitionFile(), rig.defaultDefinitionFile());
    QVERIFY(!rig->settings().watchActive());
    QVERIFY(rig.autostart.removed.isEmpty());
}

void TestStartupShutdown::iniFileOnTheCommandLineIsRenamed()
{
    ShellRig rig;
    const QString watched = rig.data.folder(QStringLiteral("Webseiten"));
    // The extension in mixed case; the next case uses upper case.
    const QString oldStyle = rig.data.path(QStringLiteral("Alt.Ini"));
    WriteDefinitionFile(oldStyle, QStringLiteral("ftp.example.org"), watched);
    // The old file is renamed to the same base name with .ftplw before it is loaded, and the log
    // names the new path.
    rig->start({oldStyle});
    const QString renamed = rig.data.path(QStringLiteral("Alt.ftplw"));
    QVERIFY(!QFile::exists(oldStyle));
    QVERIFY(QFile::exists(renamed));
    QCOMPARE(rig->definitions().CurrentDefinitionFile(), renamed);
    QVERIFY(rig.logged(QStringLiteral("FTP-Ladewart gestartet und verwendet Einstellungen aus ") + renamed +
                       QLatin1Char('.')));
    QCOMPARE(rig->settings().serverName(), QStringLiteral("ftp.example.org"));
}

void TestStartupShutdown::iniFileOnTheCommandLineKeptWhenTheNewNameExists()
{
    ShellRig rig;
    const QString watched = rig.data.folder(QStringLiteral("Webseiten"));
    const QString oldStyle = rig.data.path(QStringLiteral("Alt.INI"));
    WriteDefinitionFile(oldStyle, QStringLiteral("ftp.old.example"), watched);
    WriteDefinitionFile(rig.data.path(QStringLiteral("Alt.ftplw")), QStringLiteral("ftp.new.example"),
                        watched);
    rig->start({oldStyle});
    // With a .ftplw file of that name already present, the old file is not renamed and its own
    // contents are loaded, as its server name shows.
    QVERIFY(QFile::exists(oldStyle));
    QCOMPARE(rig->definitions().CurrentDefinitionFile(), oldStyle);
    QCOMPARE(rig->settings().serverName(), QStringLiteral("ftp.old.example"));
}

void TestStartupShutdown::oldSettingsFileBesideTheProgramIsRenamed()
{
    ShellRig rig;
    // An old settings file in the test's data folder; its contents play no part in what is checked
    // here.
    const QString oldSettings = rig.data.file(QStringLiteral("FTP-Ladewart.INI"));
    rig->start({});
    // After the start the .INI file is gone and a .ftplw file with the same base name exists in
    // its place.
    QVERIFY(!QFile::exists(oldSettings));
    QVERIFY(QFile::exists(rig.data.path(QStringLiteral("FTP-Ladewart.ftplw"))));
    QCOMPARE(rig->definitions().CurrentDefinitionFile(), rig.defaultDefinitionFile());
    QVERIFY(rig->window().isVisible());
}

void TestStartupShutdown::hiddenStartWithIncompleteSettingsShowsTheWindow()
{
    ShellRig rig;
    const QString definition = rig.data.path(QStringLiteral("Kunde.ftplw"));
    // The local folder named here is never created, so the settings are incomplete and activation
    // must be refused.
    WriteDefinitionFile(definition, QStringLiteral("ftp.example.org"),
                        rig.data.path(QStringLiteral("fehlt")));
    rig->start({definition});
    QVERIFY(rig->window().isVisible());
    QVERIFY(!rig->settings().watchActive());
    QVERIFY(!rig.ticker.isActive());
    // The activation switch in the window stays unchecked as well.
    QVERIFY(!rig->window().findChild<QCheckBox*>(QStringLiteral("LadewartActiveChk"))->isChecked());
    const QList<MessageBoxes::Shown> shown = MessageBoxes::takeShown();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0].icon, MessageIcon::Information);
    // The information text is split on carriage returns into its three lines.
    QCOMPARE(shown[0].text.split(QLatin1Char('\r')),
             (QStringList{"Vor einer Aktivierung müssen Sie zunächst ",
                          "(a) Angaben über den FTP-Server machen und ",
                          "(b) das zu überwachende lokale Verzeichnis festlegen."}));
    QVERIFY(!rig.logged(QStringLiteral("FTP-Ladewart aktiviert.")));
    // Only the start line is logged; the refused activation adds no line.
    QCOMPARE(rig.logLines().size(), 1);
}

void TestStartupShutdown::closeBoxHidesAndLogsNothing()
{
    ShellRig rig;
    rig->start({});
    QSignalSpy finished(&*rig, &ApplicationShell::finished);
    // close() returns false because the close is refused: the window is only hidden while the icon
    // stays in the notification area.
    QVERIFY(!rig->window().close());
    QVERIFY(!rig->window().isVisible());
    QVERIFY(rig->tray().isInNotificationArea());
    QCOMPARE(finished.count(), 0);
    QVERIFY(!rig.logged(QStringLiteral("FTP-Ladewart beendet.")));
    // Hiding neither ends nor saves anything: the default file still does not exist.
    QVERIFY(!QFile::exists(rig.defaultDefinitionFile()));

    // The tray icon brings it back.
    rig->tray().onActivated(QSystemTrayIcon::Trigger);
    QVERIFY(rig->window().isVisible());
}

void TestStartupShutdown::firstCloseSaysOnceThatTheProgramRunsOn()
{
    {
        ShellRig rig;
        rig->start({});
        rig->window().close();
        const QList<MessageBoxes::Shown> shown = MessageBoxes::takeShown();
        QCOMPARE(shown.size(), 1);
        // The hint text comes from MainWindow::TrayHint.
        QCOMPARE(shown[0].text, MainWindow::TrayHint());
        QCOMPARE(shown[0].icon, MessageIcon::Information);
        QVERIFY(!rig->window().isVisible());
        rig->window().show();
        rig->window().close();
        // A second close in the same run brings no further box.
        QVERIFY(MessageBoxes::takeShown().isEmpty());
    }
    // Once for good, not once per start.
    ShellRig next;
    next->start({});
    next->window().close();
    QVERIFY(MessageBoxes::takeShown().isEmpty());
    QVERIFY(!next->window().isVisible());
}

void TestStartupShutdown::exitRunsTheShutDown()
{
    ShellRig rig;
    rig->start({});
    // Moving the window and setting the Passiv switch give the end something to store, read back
    // below.
    rig->window().move(150, 100);
    rig->settings().setSwitch(Switch::Passiv, true);
    QSignalSpy finished(&*rig, &ApplicationShell::finished);
    rig->window().toolbarButton(10)->trigger();
    QCOMPARE(finished.count(), 1);
    QVERIFY(!rig->window().isVisible());
    QVERIFY(!rig->tray().isInNotificationArea());
    // Two lines only: the start line and, at index 1, the end line.
    QCOMPARE(rig.logLines().size(), 2);
    QCOMPARE(rig.logIndex(QStringLiteral("FTP-Ladewart beendet.")), 1);
    QVERIFY(QFile::exists(rig.defaultDefinitionFile()));
    // A separate WatchSettings with an autostart store that does nothing reads the saved file
    // back, showing that Passiv was written.
    WatchSettings reloaded;
    NoAutostartStore none;
    DefinitionFiles files(reloaded, none, rig.defaultDefinitionFile());
    files.load();
    QVERIFY(reloaded.passive());
    // The window position is kept in QSettings under organisation and application name, apart from
    // the definition file.
    QSettings placement(QStringLiteral("Norvado Software"), QStringLiteral("FTP-Ladewart"));
    QVERIFY(placement.contains(QStringLiteral("_Top")));
    QVERIFY(placement.contains(QStringLiteral("_Left")));
    // Only once, whatever asks again.
    rig->endProgram();
    rig->shutDown();
    QCOMPARE(finished.count(), 1);
    QCOMPARE(rig.logLines().size(), 2);
}

void TestStartupShutdown::quitRequestOfTheSessionRunsTheShutDown()
{
    ShellRig rig;
    rig->start({});
    QSignalSpy finished(&*rig, &ApplicationShell::finished);
    // A Quit event sent straight to the application object stands for the session asking the
    // program to end, and runs the same end as the toolbar action.
    QEvent quit(QEvent::Quit);
    QCoreApplication::sendEvent(QCoreApplication::instance(), &quit);
    QCOMPARE(finished.count(), 1);
    QVERIFY(rig.logged(QStringLiteral("FTP-Ladewart beendet.")));
    QVERIFY(QFile::exists(rig.defaultDefinitionFile()));
}

void TestStartupShutdown::terminationSignalRequestsTheEnd()
{
    ShellRig rig;
    rig->start({});
    StopSignals stopSignals;
    // StopSignals turns the signal into stopRequested, which is connected here to endProgram.
    connect(&stopSignals, &StopSignals::stopRequested, &*rig, &ApplicationShell::endProgram);
    QSignalSpy finished(&*rig, &ApplicationShell::finished);
    // std::raise delivers SIGTERM to this process; the end arrives through the event loop, so the
    // spy waits up to ten seconds for it.
    std::raise(SIGTERM);
    QVERIFY(finished.wait(10000));
    QVERIFY(rig.logged(QStringLiteral("FTP-Ladewart beendet.")));
}

void TestStartupShutdown::exitDuringAPollCycleWaitsForIt()
{
    ShellRig rig;
    const QString watched = rig.data.folder(QStringLiteral("Webseiten"));
    rig.data.file(QStringLiteral("Webseiten/index.htm"));
    const QString definition = rig.data.path(QStringLiteral("Kunde.ftplw"));
    WriteDefinitionFile(definition, QStringLiteral("ftp.example.org"), watched);
    rig->start({definition});
    // Monitoring runs because the definition file names an existing folder with a file in it.
    QVERIFY(rig.ticker.isActive());
    // A change gives the cycle a folder to list (a type that is never sent).
    rig.data.file(QStringLiteral("Webseiten/notiz.css"));

    QSignalSpy finished(&*rig, &ApplicationShell::finished);
    bool exitChosen = false;
    bool endedInsideTheCycle = false;
    // Called whenever the cycle lets events be processed; the first call while PollBusy is true
    // triggers toolbar button 10, and exitChosen keeps it from being triggered twice.
    rig.pump.onProcessEvents = [&] {
        if (!rig->engine().PollBusy() || exitChosen)
            return;
        exitChosen = true;
        rig->window().toolbarButton(10)->trigger();
        // Records whether the end already ran inside that trigger, which it must not do while the
        // cycle is still busy.
        endedInsideTheCycle = finished.count() > 0 || rig.logged(QStringLiteral("FTP-Ladewart beendet."));
    };
    // "sofort": the third second is due.
    rig.ticker.tick();
    rig.ticker.tick();
    rig.ticker.tick();
    QVERIFY(exitChosen);
    // The end was held back until the cycle was over; afterwards PollBusy is false, finished came
    // once and the ticker stopped.
    QVERIFY(!endedInsideTheCycle);
    QVERIFY(!rig->engine().PollBusy());
    QCOMPARE(finished.count(), 1);
    QVERIFY(rig.logged(QStringLiteral("FTP-Ladewart beendet.")));
    QVERIFY(!rig.ticker.isActive());
}

void TestStartupShutdown::endRequestedWhileStartingUpEndsTheProgram()
{
    ShellRig rig;
    const QString watched = rig.data.folder(QStringLiteral("Webseiten"));
    rig.data.file(QStringLiteral("Webseiten/index.htm"));
    const QString definition = rig.data.path(QStringLiteral("Kunde.ftplw"));
    WriteDefinitionFile(definition, QStringLiteral("ftp.example.org"), watched);
    QSignalSpy finished(&*rig, &ApplicationShell::finished);
    // A stop signal handled while the hidden start still takes its baseline.
    rig.pump.onProcessEvents = [&] {
        if (finished.isEmpty())
            rig->endProgram();
    };
    // Should the event loop be entered after all, this ends it with a failure instead of a hang.
    QTimer hang;
    hang.setSingleShot(true);
    // QCoreApplication::exit(1) makes run return 1, so the comparison with 0 below fails instead
    // of the test hanging.
    connect(&hang, &QTimer::timeout, qApp, [] { QCoreApplication::exit(1); });
    hang.start(10000);

    // run returns 0 only when the end requested during the hidden start closes the program by
    // itself.
    QCOMPARE(rig->run({definition}), 0);
    QCOMPARE(finished.count(), 1);
    // Started, activated with the plain-FTP note, ended.
    QCOMPARE(rig.logLines().size(), 4);
    QCOMPARE(rig.logIndex(QStringLiteral("FTP-Ladewart beendet.")), 3);
}

void TestStartupShutdown::endRequestedWhileACycleAsksEndsWithoutAnAnswer()
{
    ShellRig rig;
    const QString watched = rig.data.folder(QStringLiteral("Webseiten"));
    const QString page = rig.data.file(QStringLiteral("Webseiten/alt.htm"));
    // A file that stays, so the folder is not emptied (that would be held as a mass deletion).
    rig.data.file(QStringLiteral("Webseiten/bleibt.htm"));
    const QString definition = rig.data.path(QStringLiteral("Kunde.ftplw"));
    // The folder is given with a trailing separator.
    WriteDefinitionFile(definition, QStringLiteral("ftp.example.org"), watched + QDir::separator());
    rig->start({definition});
    // ConfDel, switched on after the start, makes each deletion on the server wait for a
    // confirmation.
    rig->settings().setSwitch(Switch::ConfDel, true);
    rig->settings().setText(RemoteDir, QStringLiteral("/web"));
    // The default patterns would pass over everything below /tmp.
    rig->settings().setText(IgnorePatterns, QStringLiteral("\\ignoriert"));
    // Removing alt.htm gives the next cycle a deletion that needs that confirmation.
    QVERIFY(QFile::remove(page));
    QSignalSpy finished(&*rig, &ApplicationShell::finished);

    // A real question box this time: the deletion waits for an answer that nobody gives.
    MessageBoxes::setAnsweringAutomatically(false);
    // The open question is the active modal widget, if that widget is a QMessageBox.
    const auto openBox = [] { return qobject_cast<QMessageBox*>(QApplication::activeModalWidget()); };
    QTimer stopSignal;
    // Every 10 ms the timer looks for the box; once it is open, the timer stops itself and
    // requests the end, as a stop signal would.
    connect(&stopSignal, &QTimer::timeout, &*rig, [&] {
        if (openBox()) {
            stopSignal.stop();
            rig->endProgram();
        }
    });
    stopSignal.start(10);
    // Should the box stay open after all, this answers it, with a failure instead of a hang.
    bool boxStayedOpen = false;
    QTimer hang;
    hang.setSingleShot(true);
    // After ten seconds a box still open is answered No and boxStayedOpen is set, so the check
    // below fails.
    connect(&hang, &QTimer::timeout, &*rig, [&] {
        if (QMessageBox* box = openBox()) {
            boxStayedOpen = true;
            box->done(QMessageBox::No);
        }
    });
    hang.start(10000);
    // Three ticks let the cycle start and reach the question; the box runs its own event loop, in
    // which both timers fire.
    for (int second = 0; second < 3; ++second)
        rig.ticker.tick();
    // Restores automatic answers so the boxes of later cases are answered again.
    MessageBoxes::setAnsweringAutomatically(true);

    // The stop timer found the box, and the end request closed it without the ten-second answer.
    QVERIFY(!stopSignal.isActive());
    QVERIFY(!boxStayedOpen);
    QCOMPARE(finished.count(), 1);
    const QStringList lines = rig.logLines();
    // The end line is the last line of the log, after the line about the deletion that was not
    // done.
    QVERIFY(lines.last().endsWith(QStringLiteral(" FTP-Ladewart beendet.")));
    // Nothing was deleted on the server: the question counts as not answered.
    QVERIFY(rig.logged(QStringLiteral("[Abbruch durch Anwender: ftp://ftp.example.org/web/alt.htm wurde "
                                      "nicht gelöscht.]")));
}

void TestStartupShutdown::withoutNotificationAreaTheWindowIsMinimised()
{
    // ShellRig(false) starts with no notification area, so the tray icon is never placed.
    ShellRig rig(false);
    rig->start({});
    // Waits for the window system to expose the window before its minimised state is checked.
    QVERIFY(QTest::qWaitForWindowExposed(&rig->window()));
    QVERIFY(!rig->tray().isInNotificationArea());
    // Without a tray icon the close is refused and the window is minimised instead of hidden, so
    // it stays reachable.
    QVERIFY(!rig->window().close());
    QVERIFY(rig->window().isVisible());
    QVERIFY(rig->window().isMinimized());

    rig->window().showMainWindow();
    QVERIFY(!rig->window().isMinimized());
    // Toolbar button 12 also leaves the window visible but minimised when there is no icon.
    rig->window().toolbarButton(12)->trigger();
    QVERIFY(rig->window().isVisible());
    QVERIFY(rig->window().isMinimized());
}

QTEST_MAIN(TestStartupShutdown)
#include "test_startup_shutdown.moc"
