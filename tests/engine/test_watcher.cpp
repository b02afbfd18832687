// The headless watcher as a user runs it: a definition file, the real program, a real folder and
// a real loopback FTP server; stopped by SIGTERM.
#include "engine/TransferredState.h"
#include "engine/TransferredStateFile.h"
#include "settings/AutostartStore.h"
#include "settings/DefinitionFiles.h"
#include "settings/WatchSettings.h"
#include "support/EngineRig.h"
#include "support/VsftpdServer.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

#include <algorithm>
#include <functional>

#include <sys/stat.h>

using namespace ladewart;
using namespace ladewart::test;

namespace {

constexpr int WaitMs = 30000;

class Watcher
{
public:
    explicit Watcher(const QStringList& arguments, const QString& workingDirectory = {},
                     const QString& program = QStringLiteral(LADEWART_WATCH_BINARY))
    {
        m_process.setWorkingDirectory(workingDirectory);
        // The child starts here, inside the constructor. So a Watcher is already running once
        // constructed, and the process state a caller changes just before construction, such as
        // the umask, is what the child inherits.
        m_process.start(program, arguments);
    }
    // Kills the child only if it is still running. A test that leaves early through a failed
    // QVERIFY therefore does not leave a watcher behind, and the destructor waits up to WaitMs to
    // reap it.
    ~Watcher()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(WaitMs);
        }
    }

    QProcess& process() { return m_process; }
    // readAllStandardOutput drains the pipe, so each call appends only what arrived since the last
    // one. The returned text is all output so far, which lets polling loops such as
    // waitUntilWatching call this over and over without losing earlier lines.
    QString out()
    {
        m_out += QString::fromLocal8Bit(m_process.readAllStandardOutput());
        return m_out;
    }
    QString err()
    {
        m_err += QString::fromLocal8Bit(m_process.readAllStandardError());
        return m_err;
    }
    // Drains both pipes one last time after the wait, so out() and err() are complete afterwards.
    // The result is true only if the child ended within WaitMs with NormalExit. A child killed by
    // a signal, including an unhandled SIGTERM from terminate(), gives CrashExit and fails the
    // check.
    bool finish()
    {
        const bool finished = m_process.waitForFinished(WaitMs);
        out();
        err();
        return finished && m_process.exitStatus() == QProcess::NormalExit;
    }

private:
    // Owned by the Watcher. Its lifetime bounds the child's, because of the kill in the
    // destructor.
    QProcess m_process;
    // Accumulated stdout since start, extended by every out() call.
    QString m_out;
    QString m_err;
};

} // namespace

// Every test gets a fresh TempTree and its own remote folder /wN on one FTP server. That server is
// started once for the whole class, so remote folders from earlier tests stay on it.
class TestWatcher : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void helpExplainsItself();
    void trustServerKeyStoresTheConfirmedKey();
    void missingDefinitionFileEndsWithStatus2();
    void incompleteSettingsEndWithStatus2();
    void relativeLogNameMeansTheCurrentFolder();
    void changeArrivesAndSigtermEndsCleanly();
    void stopEndsTheCycleAfterTheFileInHand();
    void ftpErrorEndsWithStatus1();
    void deletionNeedingConfirmationIsDeclined();
    void massDeletionIsHeld_data();
    void massDeletionIsHeld();
    void onceAndDryRun();
    void closedOutputAndNoCoreDumps();
    void watchLimitMeansPolling();
    void fileBeyondPathLimitDoesNotStopMonitoring();
    void nameWithControlCharacterDoesNotStopMonitoring();
    void plainFtpHasNoKeyToTrust();
    void changedServerKeyIsNamed();
    void keyThatCannotBeSavedIsSaidSo();
    void pinThatIsAFifoIsNotUsed();
    void unknownTlsValueKeepsEncryption_data();
    void unknownTlsValueKeepsEncryption();
    void definitionThatIsNoFileIsRefused_data();
    void definitionThatIsNoFileIsRefused();
    void logThatIsAFifoDoesNotHoldTheWatcher();
    void stateFileInPlaceOfALinkOrFifo_data();
    void stateFileInPlaceOfALinkOrFifo();
    void ownFilesAreForTheOwnerOnly();
    void relativeLocalFolderIsRefused_data();
    void relativeLocalFolderIsRefused();

private:
    // Writes the definition file the way the desktop program saves one.
    QString writeDefinition(const std::function<void(WatchSettings&)>& adjust = {})
    {
        // Baseline settings that every definition starts from. The adjust callback runs after them
        // and can therefore override any of them.
        WatchSettings settings;
        settings.setText(ServerName, m_server.serverAddress());
        settings.setText(UserName, FtpTestServer::user());
        settings.setText(Password, FtpTestServer::password());
        settings.setText(RemoteDir, m_remote);
        // The local folder is stored with a trailing separator, pointing at the watched folder
        // that init() creates in the fresh tree.
        settings.setText(LocalDir, m_tree->path(QStringLiteral("watched")) + QDir::separator());
        settings.setText(IgnorePatterns, QStringLiteral("\\ignoriert"));
        // Interval and UlCase are pinned here so that each test's definition file differs only in
        // what its adjust callback changes.
        settings.setInterval(0);
        settings.setUlCase(0);
        // For example, incompleteSettingsEndWithStatus2 passes a callback that empties ServerName
        // after the defaults above were set.
        if (adjust)
            adjust(settings);
        // The file is saved through DefinitionFiles, as the desktop program does. NoAutostartStore
        // is handed in as the autostart store for this save.
        NoAutostartStore autostart;
        DefinitionFiles definitions(settings, autostart, QString());
        // The fixed name "Kunde A.ftplw", with its space, is what cleanup() uses to find the state
        // file of the test's run.
        const QString path = m_tree->path(QStringLiteral("Kunde A.ftplw"));
        definitions.setCurrentDefinitionFile(path);
        definitions.setSettingsReady(true);
        definitions.save();
        return path;
    }
    // For an anonymous login at the FTPS test server, with this key trusted.
    QString writeFtpsDefinition(const VsftpdServer& server, const QString& pin = {})
    {
        // Password stays empty for the anonymous login. The pin defaults to empty, so a fresh FTPS
        // definition has no stored key until one is confirmed.
        return writeDefinition([&](WatchSettings& settings) {
            settings.setText(ServerName, server.serverAddress());
            settings.setText(UserName, VsftpdServer::user());
            settings.setText(Password, QString());
            settings.setTlsMode(1);
            settings.setTlsPin(pin);
        });
    }
    // The log sits inside the per-test tree, so each test starts with no log file, and every run
    // within one test appends to the same file.
    QString logFile() const { return m_tree->path(QStringLiteral("protokoll.txt")); }
    // The watcher of a build tree keeps its data, the transferred state too, beside itself.
    static QString stateFileOf(const QString& definition)
    {
        // The state folder is derived from the build-tree binary's folder, not from the temp tree.
        // State files therefore outlive the tree and must be removed by cleanup().
        return StateFileFor(
            definition,
            StateFolder(QFileInfo(QStringLiteral(LADEWART_WATCH_BINARY)).absolutePath() + QLatin1Char('/')));
    }
    QStringList arguments(const QString& definition) const
    {
        // The usual invocation: an explicit log file, then the definition file as the last
        // argument.
        return {QStringLiteral("--log"), logFile(), definition};
    }
    QString watched(const QString& relative, const QByteArray& content = QByteArrayLiteral("x"))
    {
        // Creates or overwrites a file below watched/ and returns its full path. The default
        // content is "x".
        return m_tree->file(QStringLiteral("watched/") + relative, content);
    }
    QString remoteFile(const QString& relative) const
    {
        // Maps a server-side path to where the test server keeps it on local disk, so uploads can
        // be checked by reading files directly.
        return m_server.localPath(m_remote + QLatin1Char('/') + relative);
    }
    QString url(const QString& relative) const
    {
        // The URL as the watcher writes it into log and console lines. Tests match these exact
        // strings, so the format here must follow the program's output.
        return QStringLiteral("ftp://") + m_server.serverAddress() + m_remote + QLatin1Char('/') + relative;
    }
    // A FIFO with nobody at its other end: opening it the usual way waits for good.
    QString fifo(const QString& relative) const
    {
        const QString path = m_tree->path(relative);
        // An empty string signals a failed mkfifo; callers check for it with QVERIFY before using
        // the path.
        return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0 ? path : QString();
    }
    // The watcher copied into a folder of its own, which thereby becomes its data folder.
    QString watcherIn(const QString& relative) const
    {
        // QFile::copy does not overwrite an existing target, so each test may copy the binary into
        // a given folder only once. The fresh tree per test makes that hold.
        const QString program = m_tree->folder(relative) + QStringLiteral("/ftp-ladewart-watch");
        return QFile::copy(QStringLiteral(LADEWART_WATCH_BINARY), program) ? program : QString();
    }
    // A definition file from writeDefinition with the TLS key's value replaced as by hand.
    QString definitionWithTls(const QByteArray& value)
    {
        // The replace below only matches if the saved file has CRLF line endings and contains
        // exactly the line TLS=0. If the default format changed, nothing would be replaced and the
        // test would silently run with the default value.
        const QString definition = writeDefinition();
        QByteArray content = FileContent(definition);
        content.replace("\r\nTLS=0\r\n", "\r\nTLS=" + value + "\r\n");
        // An empty return means writing the edited file failed; the caller checks for it.
        return WriteFile(definition, content) ? definition : QString();
    }
    // Waits until monitoring is on, that is until the baseline has been taken.
    static bool waitUntilWatching(Watcher& watcher)
    {
        // qWaitFor keeps the event loop running between polls, so QProcess can move stdout data
        // into its buffer while out() keeps checking for the text printed once monitoring begins.
        return QTest::qWaitFor(
            [&] { return watcher.out().contains(QStringLiteral(" eingeschaltet, Beenden mit Strg+C")); },
            WaitMs);
    }

    // Started once in initTestCase and shared by all tests; only the remote folder changes per
    // test.
    FtpTestServer m_server;
    // Recreated in init(), so each test's files, log and definition live in a new temporary
    // folder.
    std::unique_ptr<TempTree> m_tree;
    QString m_remote;
    // Counts up across tests so that each one gets a remote folder not used before on the shared
    // server.
    int m_testNumber = 0;
};

void TestWatcher::initTestCase()
{
    // A failure in initTestCase makes QtTest skip every test function, since none of them can run
    // without the server.
    QVERIFY2(m_server.start(), qPrintable(m_server.errorText()));
}

void TestWatcher::cleanup()
{
    // Every run keeps a state for its definition file; the test's file is gone after the test.
    const QString stateFile = stateFileOf(m_tree->path(QStringLiteral("Kunde A.ftplw")));
    // The state folder is beside the binary, outside the temp tree, so nothing else removes it.
    // QFile::remove just returns false when a test never produced a state file.
    QFile::remove(stateFile);
    // The journal lives next to the state file and is removed with it, so it does not outlast the
    // test either.
    QFile::remove(TransferredStateFile::journalFileFor(stateFile));
}

void TestWatcher::init()
{
    m_tree = std::make_unique<TempTree>();
    // The watched folder has to exist before writeDefinition points LocalDir at it.
    m_tree->folder(QStringLiteral("watched"));
    // The remote folder is made together with its sub folder. Uploads into sub/ therefore need no
    // folder creation, while ftpErrorEndsWithStatus1 points at a folder that init never creates.
    m_remote = QStringLiteral("/w%1").arg(++m_testNumber);
    QVERIFY(QDir().mkpath(m_server.localPath(m_remote + QStringLiteral("/sub"))));
}

void TestWatcher::helpExplainsItself()
{
    Watcher watcher({QStringLiteral("--help")});
    QVERIFY(watcher.finish());
    QCOMPARE(watcher.process().exitCode(), 0);
    // Each topic is passed as the failure message, so a failing run names the missing help topic.
    // fromUtf8 is needed because some topics contain umlauts.
    for (const char* topic : {"DEFINITIONSDATEI.ftplw", "--log", "SIGTERM", "Rückgabewerte", "gespeichert",
                              "keine gewöhnliche Datei", "vollständigen Pfad", "nicht gespeichert werden"})
        QVERIFY2(watcher.out().contains(QString::fromUtf8(topic)), topic);
}

void TestWatcher::missingDefinitionFileEndsWithStatus2()
{
    // The definition file is never created in the fresh tree.
    Watcher watcher({QStringLiteral("--log"), logFile(), m_tree->path(QStringLiteral("fehlt.ftplw"))});
    QVERIFY(watcher.finish());
    QCOMPARE(watcher.process().exitCode(), 2);
    QVERIFY2(watcher.err().contains(QStringLiteral("Definitionsdatei nicht gefunden")),
             qPrintable(watcher.err()));
    // With no definition file, not even the start line reaches the log. Compare the
    // incomplete-settings case, where the start and end lines are both written.
    QVERIFY(LogTexts(logFile()).isEmpty());
}

void TestWatcher::incompleteSettingsEndWithStatus2()
{
    // An empty server name makes the settings incomplete, so the watcher stops before monitoring.
    const QString definition =
        writeDefinition([](WatchSettings& settings) { settings.setText(ServerName, {}); });
    Watcher watcher(arguments(definition));
    QVERIFY(watcher.finish());
    QCOMPARE(watcher.process().exitCode(), 2);
    QVERIFY2(watcher.err().contains(
                 QStringLiteral("Vor einer Aktivierung müssen Sie zunächst \n(a) Angaben über den "
                                "FTP-Server machen und \n(b) das zu überwachende lokale "
                                "Verzeichnis festlegen.")),
             qPrintable(watcher.err()));
    // The log has exactly the start and end lines: the refusal goes to stderr only.
    QCOMPARE(LogTexts(logFile()),
             QStringList({QStringLiteral("FTP-Ladewart gestartet und verwendet Einstellungen aus ") +
                              definition + QLatin1Char('.'),
                          QStringLiteral("FTP-Ladewart beendet.")}));
}

void TestWatcher::relativeLogNameMeansTheCurrentFolder()
{
    // This reuses the incomplete definition so the run ends at once with status 2, yet still
    // writes its first log line to wherever the relative name resolves.
    const QString definition =
        writeDefinition([](WatchSettings& settings) { settings.setText(ServerName, {}); });
    const QString folder = m_tree->folder(QStringLiteral("hier"));
    // The working directory is set to "hier". The relative log name must resolve against it, not
    // against the binary's folder, which the check further down rules out.
    Watcher watcher({QStringLiteral("--log"), QStringLiteral("mein-protokoll.txt"), definition}, folder);
    QVERIFY(watcher.finish());
    QCOMPARE(watcher.process().exitCode(), 2);
    QCOMPARE(LogTexts(folder + QStringLiteral("/mein-protokoll.txt")).value(0),
             QStringLiteral("FTP-Ladewart gestartet und verwendet Einstellungen aus ") + definition +
                 QLatin1Char('.'));
    QVERIFY(!QFile::exists(QFileInfo(QStringLiteral(LADEWART_WATCH_BINARY)).absolutePath() +
                           QStringLiteral("/mein-protokoll.txt")));
}

void TestWatcher::changeArrivesAndSigtermEndsCleanly()
{
    // alt.htm exists before monitoring starts, so it becomes part of the baseline and is expected
    // not to be uploaded.
    watched(QStringLiteral("alt.htm"));
    const QString definition = writeDefinition();
    const QByteArray definitionBytes = FileContent(definition);
    Watcher watcher(arguments(definition));
    QVERIFY(waitUntilWatching(watcher));

    // The file is written with LF endings and is expected on the server with CRLF, matching the
    // "Mode: Ascii/Aktiv" line in the log.
    const QString path = watched(QStringLiteral("sub/index.htm"), "<p>\nHallo\n</p>\n");
    QTRY_COMPARE_WITH_TIMEOUT(FileContent(remoteFile(QStringLiteral("sub/index.htm"))),
                              QByteArray("<p>\r\nHallo\r\n</p>\r\n"), WaitMs);
    const QString done =
        QStringLiteral("Upload von ") + url(QStringLiteral("sub/index.htm")) + QStringLiteral(" OK [");
    QTRY_VERIFY_WITH_TIMEOUT(watcher.out().contains(done), WaitMs);

    // terminate() sends SIGTERM. finish() then only succeeds if the watcher handles it and exits
    // normally, and the exit code must be 0.
    watcher.process().terminate();
    QVERIFY(watcher.finish());
    QCOMPARE(watcher.process().exitCode(), 0);
    // Every status text stands on a line of its own behind date and time.
    const QStringList lines = watcher.out().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    const QStringList doneLines = lines.filter(done);
    QCOMPARE(doneLines.size(), 1);
    // Two space-free tokens before "Upload von" at the start of the line: the date and time prefix
    // that every status text has.
    QVERIFY2(doneLines.at(0).contains(QRegularExpression(QStringLiteral("^\\S+ \\S+ Upload von "))),
             qPrintable(doneLines.at(0)));
    QCOMPARE(
        LogTexts(logFile()),
        QStringList({QStringLiteral("FTP-Ladewart gestartet und verwendet Einstellungen aus ") + definition +
                         QLatin1Char('.'),
                     QStringLiteral("FTP-Ladewart aktiviert."),
                     QStringLiteral("Hinweis: Die Verbindung zu ") + m_server.serverAddress() +
                         QStringLiteral(" ist unverschlüsselt; Passwort und Dateien gehen im Klartext über "
                                        "das Netz."),
                     QStringLiteral("Starte Upload von ") + path + QStringLiteral(" nach ") +
                         url(QStringLiteral("sub/index.htm")) + QStringLiteral(" (Mode: Ascii/Aktiv)"),
                     QStringLiteral("[OK]"), QStringLiteral("FTP-Ladewart beendet.")}));
    // The file that was there before is not mirrored, and the definition file is never written.
    QVERIFY(!QFile::exists(remoteFile(QStringLiteral("alt.htm"))));
    // The byte-for-byte comparison with the copy taken before the run shows the watcher did not
    // rewrite the definition file.
    QCOMPARE(FileContent(definition), definitionBytes);
}

void TestWatcher::stopEndsTheCycleAfterTheFileInHand()
{
    const QString definition = writeDefinition();
    Watcher watcher(arguments(definition));
    QVERIFY(waitUntilWatching(watcher));
    // 400 files make a cycle long enough that SIGTERM arrives while most of its work is still
    // pending.
    constexpr int files = 400;
    for (int i = 0; i < files; ++i)
        watched(QStringLiteral("f%1.htm").arg(i, 3, 10, QLatin1Char('0')));
    // Waits only for the first finished upload, so the watcher is in the middle of the cycle when
    // terminate() comes.
    QTRY_VERIFY_WITH_TIMEOUT(watcher.out().contains(QStringLiteral(" OK [")), WaitMs);

    watcher.process().terminate();
    QVERIFY(watcher.finish());
    QCOMPARE(watcher.process().exitCode(), 0);
    const QStringList log = LogTexts(logFile());
    // log.last() expects a non-empty log. The start line written at launch guarantees there is at
    // least one entry.
    QCOMPARE(log.last(), QStringLiteral("FTP-Ladewart beendet."));
    // The job in hand ended or was cancelled; the rest of the cycle was dropped.
    const QString& last = log.at(log.size() - 2);
    // Cancelled while sending or while connecting for the next cycle.
    QVERIFY2(last == QStringLiteral("[OK]") || (last.startsWith(QStringLiteral("[ABGEBROCHEN: ")) &&
                                                last.contains(QStringLiteral(" error code: 12017 "))),
             qPrintable(last));
    // Fewer than 400 upload starts shows the rest of the cycle was dropped rather than worked
    // through after SIGTERM.
    QVERIFY2(log.filter(QStringLiteral("Starte Upload")).size() < files,
             qPrintable(log.join(QLatin1Char('\n'))));
}

void TestWatcher::ftpErrorEndsWithStatus1()
{
    // /fehlt is never created by init(), so changing to that remote folder fails.
    const QString definition = writeDefinition(
        [](WatchSettings& settings) { settings.setText(RemoteDir, QStringLiteral("/fehlt")); });
    Watcher watcher(arguments(definition));
    QVERIFY(waitUntilWatching(watcher));
    watched(QStringLiteral("a.htm"));
    watched(QStringLiteral("b.htm"));

    // No terminate() here: the FTP error must end the watcher on its own, and the test expects
    // exit code 1.
    QVERIFY(watcher.finish());
    QCOMPARE(watcher.process().exitCode(), 1);
    // What happened, then the technical line as the log keeps it.
    QVERIFY2(
        watcher.err().contains(QStringLiteral("FEHLER: Das FTP-Verzeichnis fehlt auf dem Server oder kann "
                                              "nicht geöffnet werden. Bitte das FTP-Verzeichnis prüfen oder "
                                              "„Fehlende Unterordner anlegen“ einschalten.\n"
                                              "FtpSetCurrentDirectory error code: 12003")),
        qPrintable(watcher.err()));
    QVERIFY(watcher.out().contains(QStringLiteral("ABBRUCH WEGEN FTP-FEHLER - LADEWART DEAKTIVIERT [")));
    const QStringList log = LogTexts(logFile());
    // Two files were changed but only one upload starts: the first failure ends the run before the
    // second file is attempted.
    QCOMPARE(log.filter(QStringLiteral("Starte Upload")).size(), 1);
    // Counted from the end: the error line, then the abort line, then the end line.
    QVERIFY(log.at(log.size() - 3)
                .startsWith(QStringLiteral("[FEHLER: FtpSetCurrentDirectory error code: 12003")));
    QCOMPARE(log.at(log.size() - 2), QStringLiteral("ABBRUCH WEGEN FTP-FEHLER - LADEWART DEAKTIVIERT"));
    QCOMPARE(log.last(), QStringLiteral("FTP-Ladewart beendet."));
}

void TestWatcher::deletionNeedingConfirmationIsDeclined()
{
    watched(QStringLiteral("a.htm"));
    // Stays, so the folder is not emptied (that would be held as a mass deletion).
    watched(QStringLiteral("bleibt.htm"));
    QVERIFY(WriteFile(remoteFile(QStringLiteral("a.htm")), "x"));
    const QString definition =
        writeDefinition([](WatchSettings& settings) { settings.setSwitch(Switch::ConfDel, true); });
    Watcher watcher(arguments(definition));
    QVERIFY(waitUntilWatching(watcher));

    QVERIFY(m_tree->remove(QStringLiteral("watched/a.htm")));
    const QString declined = QStringLiteral("[Abbruch durch Anwender: ") + url(QStringLiteral("a.htm")) +
                             QStringLiteral(" wurde nicht gelöscht.]");
    QTRY_VERIFY_WITH_TIMEOUT(LogTexts(logFile()).contains(declined), WaitMs);

    watcher.process().terminate();
    QVERIFY(watcher.finish());
    QCOMPARE(watcher.process().exitCode(), 0);
    // The remote copy still exists after the run, so the declined deletion really sent nothing to
    // the server.
    QVERIFY(QFile::exists(remoteFile(QStringLiteral("a.htm"))));
}

void TestWatcher::massDeletionIsHeld_data()
{
    QTest::addColumn<bool>("allowed");
    QTest::newRow("held") << false;
    QTest::newRow("--allow-mass-delete") << true;
}

void TestWatcher::massDeletionIsHeld()
{
    QFETCH(bool, allowed);
    // The 20 files exist both locally and remotely before the watcher starts, so all of them are
    // in the baseline.
    for (int i = 0; i < 20; ++i) {
        watched(QStringLiteral("sub/f%1.htm").arg(i));
        QVERIFY(WriteFile(remoteFile(QStringLiteral("sub/f%1.htm").arg(i)), "x"));
    }
    const QString definition = writeDefinition();
    QStringList args = arguments(definition);
    if (allowed)
        args.prepend(QStringLiteral("--allow-mass-delete"));
    Watcher watcher(args);
    QVERIFY(waitUntilWatching(watcher));
    // Counts only plain files in the remote sub folder, which is the number the deletion would
    // remove.
    const auto serverFiles = [&] {
        return QDir(remoteFile(QStringLiteral("sub"))).entryList(QDir::Files).size();
    };
    QCOMPARE(serverFiles(), 20);

    // Removing the whole local sub folder asks for 20 of 20 remote files to be deleted. That is
    // the case the expected held message reports.
    QVERIFY(m_tree->remove(QStringLiteral("watched/sub")));
    if (allowed) {
        QTRY_COMPARE_WITH_TIMEOUT(serverFiles(), 0, WaitMs);
    } else {
        const QString held =
            QStringLiteral("[Löschen zurückgehalten: Es würden 20 von 20 Dateien auf dem Server gelöscht.]");
        QTRY_VERIFY_WITH_TIMEOUT(LogTexts(logFile()).contains(held), WaitMs);
        // The console line may reach the pipe a moment after the log line.
        QTRY_VERIFY_WITH_TIMEOUT(
            watcher.err().contains(QStringLiteral("Es würden 20 von 20 Dateien auf dem Server gelöscht.")),
            WaitMs);
    }
    watcher.process().terminate();
    QVERIFY(watcher.finish());
    QCOMPARE(watcher.process().exitCode(), 0);
    // Held means all 20 files remain on the server; allowed means none remain.
    QCOMPARE(serverFiles(), allowed ? 0 : 20);
}

void TestWatcher::onceAndDryRun()
{
    watched(QStringLiteral("a.htm"));
    watched(QStringLiteral("weg.htm"));
    QVERIFY(WriteFile(remoteFile(QStringLiteral("a.htm")), "x"));
    QVERIFY(WriteFile(remoteFile(QStringLiteral("weg.htm")), "x"));
    const QString definition = writeDefinition();
    const QString stateFile = stateFileOf(definition);
    // Each call runs a separate watcher to completion. The first element is true only for a normal
    // exit with code 0; the second holds the collected stdout.
    const auto runOnce = [&](const QStringList& options) {
        Watcher watcher(options + arguments(definition));
        const bool finished = watcher.finish();
        return std::pair{finished && watcher.process().exitCode() == 0, watcher.out()};
    };

    // The first run has nothing to compare with: it keeps the folder as the state.
    QVERIFY(runOnce({QStringLiteral("--once")}).first);
    // The first --once run leaves a state file behind, which the later runs compare against.
    QVERIFY(QFile::exists(stateFile));
    QCOMPARE(FileContent(remoteFile(QStringLiteral("a.htm"))), QByteArray("x"));

    // Changed while nothing ran.
    watched(QStringLiteral("a.htm"), "neu");
    QVERIFY(m_tree->touch(QStringLiteral("watched/a.htm")));
    watched(QStringLiteral("neu.htm"), "neu");
    // a.htm changed, neu.htm is new and weg.htm is gone: three differences from the stored state.
    QVERIFY(m_tree->remove(QStringLiteral("watched/weg.htm")));
    const QByteArray stateBefore = FileContent(stateFile);

    const auto [dryOk, dryOut] = runOnce({QStringLiteral("--once"), QStringLiteral("--dry-run")});
    QVERIFY(dryOk);
    const QStringList shown =
        dryOut.split(QLatin1Char('\n')).filter(QStringLiteral("Probelauf, nicht ausgeführt: "));
    // One line per difference. The third line is the deletion, so deletions are listed after the
    // two uploads.
    QCOMPARE(shown.size(), 3);
    // The log also has exactly 3 dry-run lines, since the first run wrote none into the shared log
    // file.
    QCOMPARE(LogTexts(logFile()).filter(QStringLiteral("Probelauf, nicht ausgeführt: ")).size(), 3);
    QVERIFY(shown.at(2).contains(QStringLiteral("Lösche Datei ") + url(QStringLiteral("weg.htm"))));
    // A dry run leaves the state file as it was and sends nothing to the server, as the next
    // checks confirm.
    QCOMPARE(FileContent(stateFile), stateBefore);
    QCOMPARE(FileContent(remoteFile(QStringLiteral("a.htm"))), QByteArray("x"));
    QVERIFY(!QFile::exists(remoteFile(QStringLiteral("neu.htm"))));
    QVERIFY(QFile::exists(remoteFile(QStringLiteral("weg.htm"))));

    // The real --once run now applies the same three differences that the dry run only listed.
    QVERIFY(runOnce({QStringLiteral("--once")}).first);
    QCOMPARE(FileContent(remoteFile(QStringLiteral("a.htm"))), QByteArray("neu"));
    QCOMPARE(FileContent(remoteFile(QStringLiteral("neu.htm"))), QByteArray("neu"));
    QVERIFY(!QFile::exists(remoteFile(QStringLiteral("weg.htm"))));

    // Nothing changed since: nothing to do.
    const qsizetype uploads = LogTexts(logFile()).filter(QStringLiteral("Starte Upload")).size();
    // The log file grows across runs, so the upload count taken before this run must stay the same
    // afterwards.
    QVERIFY(runOnce({QStringLiteral("--once")}).first);
    QCOMPARE(LogTexts(logFile()).filter(QStringLiteral("Starte Upload")).size(), uploads);
}

void TestWatcher::closedOutputAndNoCoreDumps()
{
    const QString definition = writeDefinition();
    const QString stateFile = stateFileOf(definition);
    Watcher watcher(arguments(definition));
    QVERIFY(waitUntilWatching(watcher));
    // /proc/<pid>/limits shows the running watcher's resource limits. Linux writes it as plain
    // text with one row per limit.
    QFile limits(QStringLiteral("/proc/%1/limits").arg(watcher.process().processId()));
    QVERIFY(limits.open(QIODevice::ReadOnly));
    const QStringList core = QString::fromLatin1(limits.readAll())
                                 .split(QLatin1Char('\n'))
                                 .filter(QStringLiteral("Max core file size"));
    QCOMPARE(core.size(), 1);
    // simplified() collapses the column padding. Both the soft and the hard core size must be 0.
    QCOMPARE(core.at(0).simplified(), QStringLiteral("Max core file size 0 0 bytes"));
    watcher.process().terminate();
    QVERIFY(watcher.finish());

    // Its output read by a program that goes away at once: the run still ends normally. A file new
    // since the state the watcher kept gives it something to print.
    QVERIFY(QFile::exists(stateFile));
    watched(QStringLiteral("a.htm"));
    QProcess piped;
    // The extra "bash" argument becomes $0, so "$@" is the watcher and its arguments. The reader
    // `true` exits at once. With pipefail, bash's exit status is the last non-zero status in the
    // pipeline, so code 0 shows the watcher also exited with 0 after writing into the closed pipe.
    piped.start(QStringLiteral("bash"),
                {QStringLiteral("-c"), QStringLiteral("set -o pipefail; \"$@\" | true"),
                 QStringLiteral("bash"), QStringLiteral(LADEWART_WATCH_BINARY), QStringLiteral("--once"),
                 QStringLiteral("--dry-run"), QStringLiteral("--log"), logFile(), definition});
    QVERIFY(piped.waitForFinished(WaitMs));
    QCOMPARE(piped.exitCode(), 0);
    const QStringList log = LogTexts(logFile());
    QCOMPARE(log.last(), QStringLiteral("FTP-Ladewart beendet."));
    QCOMPARE(log.filter(QStringLiteral("Probelauf, nicht ausgeführt: Starte Upload von ")).size(), 1);
}

void TestWatcher::watchLimitMeansPolling()
{
    // A user namespace has a watch limit of its own, so a low one there leaves the machine alone.
    QProcess probe;
    // unshare -U -r maps the caller to root in a new user namespace. If even `true` cannot run
    // that way here, the test is skipped.
    probe.start(QStringLiteral("unshare"),
                {QStringLiteral("-U"), QStringLiteral("-r"), QStringLiteral("true")});
    if (!probe.waitForFinished(WaitMs) || probe.exitStatus() != QProcess::NormalExit || probe.exitCode() != 0)
        QSKIP("no user namespaces here");
    // Five subfolders d0 to d4 plus watched itself give six folders, more than the limit of 3 set
    // below.
    for (int i = 0; i < 5; ++i) {
        const QString relative = QStringLiteral("d%1/a.htm").arg(i);
        watched(relative);
        QVERIFY(WriteFile(remoteFile(relative), "x"));
    }
    const QString definition = writeDefinition();
    // Inside the namespace, sh lowers the namespace's own watch limit and then execs the watcher.
    // $0 is the binary path and "$@" the rest of the arguments, so only the watcher runs past that
    // point.
    Watcher watcher({QStringLiteral("-U"), QStringLiteral("-r"), QStringLiteral("sh"), QStringLiteral("-c"),
                     QStringLiteral("echo 3 > /proc/sys/user/max_inotify_watches && exec \"$0\" \"$@\""),
                     QStringLiteral(LADEWART_WATCH_BINARY), QStringLiteral("--log"), logFile(), definition},
                    {}, QStringLiteral("unshare"));
    QVERIFY2(waitUntilWatching(watcher), qPrintable(watcher.err()));

    // Changes still arrive, found by scanning the whole folder at every tick.
    watched(QStringLiteral("d4/a.htm"), "neu");
    QVERIFY(m_tree->touch(QStringLiteral("watched/d4/a.htm")));
    // The changed file must still reach the server with only 3 watches allowed. The same is
    // checked for d3/a.htm.
    QTRY_COMPARE_WITH_TIMEOUT(FileContent(remoteFile(QStringLiteral("d4/a.htm"))), QByteArray("neu"), WaitMs);
    watched(QStringLiteral("d3/a.htm"), "neu");
    QVERIFY(m_tree->touch(QStringLiteral("watched/d3/a.htm")));
    QTRY_COMPARE_WITH_TIMEOUT(FileContent(remoteFile(QStringLiteral("d3/a.htm"))), QByteArray("neu"), WaitMs);
    watcher.process().terminate();
    QVERIFY(watcher.finish());
    QCOMPARE(watcher.process().exitCode(), 0);
    // Said once, with the setting that raises the limit.
    const QStringList said = LogTexts(logFile()).filter(QStringLiteral("fs.inotify.max_user_watches"));
    // The limit warning appears exactly once in the whole run, however many ticks pass.
    QCOMPARE(said.size(), 1);
    QVERIFY(said.at(0).startsWith(QStringLiteral("Änderungsmeldungen unvollständig: ")));
}

void TestWatcher::trustServerKeyStoresTheConfirmedKey()
{
    // Skipped rather than failed where vsftpd is missing or the process is not root.
    if (!VsftpdServer::available())
        QSKIP("vsftpd is not installed or this is not root (scripts/install-deps installs it; CI runs as "
              "root)");
    VsftpdServer server(VsftpdServer::Tls::Explicit);
    QVERIFY2(server.start(), qPrintable(server.errorText()));
    const QString definition = writeFtpsDefinition(server);
    const QStringList args{QStringLiteral("--trust-server-key"), definition};

    // Declined: nothing is stored.
    Watcher declined(args);
    // The answer is written to stdin right away. It stays in the pipe until the watcher reads it
    // at the question.
    declined.process().write("n\n");
    QVERIFY(declined.finish());
    QCOMPARE(declined.process().exitCode(), 1);
    QVERIFY2(declined.out().contains(server.serverKeyPin()), qPrintable(declined.out()));
    // Why it is not trusted and the certificate as its hoster publishes it, before the question.
    QVERIFY2(
        declined.out().contains(
            QStringLiteral("Das Zertifikat stammt von einer Zertifizierungsstelle, die diesem Rechner nicht "
                           "bekannt ist.\nFingerabdruck (SHA-256): ") +
            server.opensslSays({QStringLiteral("-fingerprint"), QStringLiteral("-sha256")}) +
            QStringLiteral("\nAusgestellt für: CN = localhost\nAusgestellt von: CN = Ladewart Test CA\n")),
        qPrintable(declined.out()));
    // After the refusal, no sha256 pin has been added to the definition file.
    QVERIFY(!FileContent(definition).contains("TLSPin=sha256//"));

    Watcher confirmed(args);
    confirmed.process().write("j\n");
    QVERIFY(confirmed.finish());
    QCOMPARE(confirmed.process().exitCode(), 0);
    // The confirmed pin is stored with the CRLF line ending that the definition file format uses.
    QVERIFY2(FileContent(definition).contains("TLSPin=" + server.serverKeyPin().toLatin1() + "\r\n"),
             FileContent(definition).constData());

    // From now on exactly that key is accepted.
    Watcher again(args);
    // No answer is written: with the stored pin matching, no question is asked, and the run ends
    // with code 0.
    QVERIFY(again.finish());
    QCOMPARE(again.process().exitCode(), 0);
    QVERIFY2(again.out().contains(QStringLiteral("vertrauenswürdig")), qPrintable(again.out()));
}

void TestWatcher::fileBeyondPathLimitDoesNotStopMonitoring()
{
    const QString definition = writeDefinition();
    Watcher watcher(arguments(definition));
    QVERIFY(waitUntilWatching(watcher));
    // An empty path means this file system could not build a path that deep, so the test is
    // skipped.
    const QString path = m_tree->fileBeyondPathLimit(QStringLiteral("watched/tief"));
    if (path.isEmpty())
        QSKIP("no folders this deep here");

    // The file is there, only not to be read by its path: neither "gone" nor an FTP error. It is
    // said, and later changes go up as ever.
    const QString unreadable = QStringLiteral("Lokale Datei konnte nicht gelesen werden: ") + path +
                               QStringLiteral(" (Dateiname zu lang)");
    QTRY_VERIFY_WITH_TIMEOUT(LogTexts(logFile()).contains(unreadable), WaitMs);
    watched(QStringLiteral("danach.htm"), "danach");
    QTRY_COMPARE_WITH_TIMEOUT(FileContent(remoteFile(QStringLiteral("danach.htm"))), QByteArray("danach"),
                              WaitMs);

    watcher.process().terminate();
    QVERIFY(watcher.finish());
    QCOMPARE(watcher.process().exitCode(), 0);
    const QStringList log = LogTexts(logFile());
    // The unreadable file is reported once, not once per cycle, and it is never counted as an
    // error, a skip or an upload.
    QCOMPARE(log.count(unreadable), 1);
    QVERIFY2(log.filter(QStringLiteral("ÜBERSPRUNGEN")).isEmpty() &&
                 log.filter(QStringLiteral("FEHLER")).isEmpty(),
             qPrintable(log.join(QLatin1Char('\n'))));
    QVERIFY2(log.filter(QStringLiteral("Starte Upload von ") + path).isEmpty(),
             qPrintable(log.join(QLatin1Char('\n'))));
}

void TestWatcher::nameWithControlCharacterDoesNotStopMonitoring()
{
    const QString definition = writeDefinition();
    Watcher watcher(arguments(definition));
    QVERIFY(waitUntilWatching(watcher));
    // rawPath is used because the name contains a newline, which the QString helpers would not
    // pass through unchanged. decodeName then gives QFile a path that maps back to the same bytes.
    const QByteArray raw = m_tree->rawPath(QStringLiteral("watched"), "zeilen\numbruch.htm");
    QFile broken(QFile::decodeName(raw));
    QVERIFY(broken.open(QIODevice::WriteOnly));
    broken.close();
    watched(QStringLiteral("gut.htm"), "gut");
    QTRY_COMPARE_WITH_TIMEOUT(FileContent(remoteFile(QStringLiteral("gut.htm"))), QByteArray("gut"), WaitMs);
    // The log shows the newline escaped as backslash-n, so the expected line holds the two
    // characters, not a line break.
    const QString skipped = QStringLiteral("Übersprungen (Name enthält ein Steuerzeichen, etwa einen "
                                           "Zeilenumbruch, und kann nicht gesendet werden): ") +
                            m_tree->path(QStringLiteral("watched")) + QStringLiteral("/zeilen\\numbruch.htm");
    QTRY_VERIFY_WITH_TIMEOUT(LogTexts(logFile()).contains(skipped), WaitMs);
    // A later change goes up as ever.
    watched(QStringLiteral("danach.htm"), "danach");
    QTRY_COMPARE_WITH_TIMEOUT(FileContent(remoteFile(QStringLiteral("danach.htm"))), QByteArray("danach"),
                              WaitMs);

    watcher.process().terminate();
    QVERIFY(watcher.finish());
    QCOMPARE(watcher.process().exitCode(), 0);
    const QStringList log = LogTexts(logFile());
    QCOMPARE(log.count(skipped), 1);
    QVERIFY2(log.filter(QStringLiteral("FEHLER")).isEmpty(), qPrintable(log.join(QLatin1Char('\n'))));
    // QDir sorts by name by default. Only the two good files reached the server; the name with the
    // newline was never sent.
    QCOMPARE(QDir(remoteFile(QString())).entryList(QDir::Files), QStringList({"danach.htm", "gut.htm"}));
}

void TestWatcher::plainFtpHasNoKeyToTrust()
{
    const QString definition = writeDefinition();
    const QByteArray before = FileContent(definition);
    // With plain FTP there is no server key to fetch, so no question is asked and nothing is
    // written to stdin.
    Watcher watcher({QStringLiteral("--trust-server-key"), definition});
    QVERIFY(watcher.finish());
    QCOMPARE(watcher.process().exitCode(), 2);
    QVERIFY2(watcher.err().contains(QStringLiteral("Die Verbindung zu ") + m_server.serverAddress() +
                                    QStringLiteral(" ist unverschlüsselt (Verschlüsselung: Keine): Ohne "
                                                   "Verschlüsselung zeigt der Server keinen Schlüssel, dem "
                                                   "vertraut werden könnte.")),
             qPrintable(watcher.err()));
    QVERIFY2(!watcher.out().contains(QStringLiteral("vertrauenswürdig")), qPrintable(watcher.out()));
    // The definition bytes are unchanged, so a refused --trust-server-key leaves the file as it
    // was.
    QCOMPARE(FileContent(definition), before);
}

void TestWatcher::changedServerKeyIsNamed()
{
    if (!VsftpdServer::available())
        QSKIP("vsftpd is not installed or this is not root");
    VsftpdServer server(VsftpdServer::Tls::Explicit);
    QVERIFY2(server.start(), qPrintable(server.errorText()));
    // The stored pin belongs to a different key, so the key the server shows does not match it.
    const QString definition = writeFtpsDefinition(server, server.otherKeyPin());
    Watcher watcher({QStringLiteral("--trust-server-key"), definition});
    watcher.process().write("n\n");
    QVERIFY(watcher.finish());
    QCOMPARE(watcher.process().exitCode(), 1);
    // The output names the key the server shows and the stored key it differs from, both on the
    // lines before the question.
    QVERIFY2(watcher.out().contains(QStringLiteral("Schlüssel des Servers ") + server.serverAddress() +
                                    QStringLiteral(": ") + server.serverKeyPin() +
                                    QStringLiteral("\nDer Schlüssel des Servers hat sich geändert: Er weicht "
                                                   "vom gespeicherten Schlüssel ") +
                                    server.otherKeyPin() + QStringLiteral(" ab.\n")),
             qPrintable(watcher.out()));
    // After the declined question, the old stored pin is still in the file.
    QVERIFY(FileContent(definition).contains("TLSPin=" + server.otherKeyPin().toLatin1() + "\r\n"));
}

void TestWatcher::keyThatCannotBeSavedIsSaidSo()
{
    if (!VsftpdServer::available())
        QSKIP("vsftpd is not installed or this is not root");
    VsftpdServer server(VsftpdServer::Tls::Explicit);
    QVERIFY2(server.start(), qPrintable(server.errorText()));
    const QString definition = writeFtpsDefinition(server);
    Watcher watcher({QStringLiteral("--trust-server-key"), definition});
    // Waits for the question so that the definition can be swapped out after the key was fetched
    // and before the answer is given.
    QTRY_VERIFY_WITH_TIMEOUT(watcher.out().contains(QStringLiteral("Diesem Schlüssel vertrauen? [j/N] ")),
                             WaitMs);
    // Where the file was, a folder now stands: no save can go there, not even root's.
    QVERIFY(QFile::remove(definition));
    // A folder at the file's path makes the save fail whatever the process's permissions.
    QVERIFY(QDir().mkdir(definition));
    watcher.process().write("j\n");
    QVERIFY(watcher.finish());
    QCOMPARE(watcher.process().exitCode(), 1);
    QVERIFY2(watcher.err().contains(QStringLiteral("Einstellungen konnten nicht gespeichert werden: ") +
                                    definition + QStringLiteral("\nDer Schlüssel wurde nicht gespeichert.")),
             qPrintable(watcher.err()));
    QVERIFY2(!watcher.out().contains(QStringLiteral("Gespeichert in")), qPrintable(watcher.out()));
    // rmdir only succeeds on an empty folder, so it also shows the failed save created nothing
    // inside it.
    QVERIFY(QDir().rmdir(definition));
}

void TestWatcher::pinThatIsAFifoIsNotUsed()
{
    if (!VsftpdServer::available())
        QSKIP("vsftpd is not installed or this is not root");
    VsftpdServer server(VsftpdServer::Tls::Explicit);
    QVERIFY2(server.start(), qPrintable(server.errorText()));
    // libcurl opens a pin that is no "sha256//..." as a key file; a FIFO there would wait for good.
    const QString pin = fifo(QStringLiteral("schluessel"));
    // The FIFO has no writer, so anything that opened it for reading would block.
    QVERIFY(!pin.isEmpty());
    const QString definition = writeFtpsDefinition(server, pin);
    Watcher watcher({QStringLiteral("--trust-server-key"), definition});
    watcher.process().write("n\n");
    QVERIFY(watcher.finish());
    QCOMPARE(watcher.process().exitCode(), 1);
    // The pin value is reported as unusable, and the run goes on instead of hanging on the FIFO.
    QVERIFY2(watcher.err().contains(QStringLiteral("Unbrauchbarer Wert in ") + definition +
                                    QStringLiteral(": TLSPin=") + pin + QStringLiteral(". Er ist weder")),
             qPrintable(watcher.err()));
    // The certificate is checked instead, and its key shown for trusting.
    QVERIFY2(watcher.out().contains(server.serverKeyPin()), qPrintable(watcher.out()));
}

void TestWatcher::unknownTlsValueKeepsEncryption_data()
{
    QTest::addColumn<QByteArray>("value");
    // 7 is out of range, -1 is negative and 1x is not a number. All three are values that cannot
    // be used.
    QTest::newRow("7") << QByteArray("7");
    QTest::newRow("-1") << QByteArray("-1");
    QTest::newRow("1x") << QByteArray("1x");
}

void TestWatcher::unknownTlsValueKeepsEncryption()
{
    QFETCH(QByteArray, value);
    // The value is put in by hand, since WatchSettings would only write values it accepts.
    const QString definition = definitionWithTls(value);
    QVERIFY(!definition.isEmpty());
    Watcher watcher(arguments(definition));
    QVERIFY(waitUntilWatching(watcher));
    watched(QStringLiteral("a.htm"));

    // The test server offers no TLS: nothing is sent in clear text, and the run ends with the error.
    QVERIFY(watcher.finish());
    QCOMPARE(watcher.process().exitCode(), 1);
    QVERIFY2(watcher.err().contains(QStringLiteral("error code: 12157")), qPrintable(watcher.err()));
    QVERIFY(!QFile::exists(remoteFile(QStringLiteral("a.htm"))));
    const QStringList log = LogTexts(logFile());
    // Index 0 is the start line. The warning about the unusable value comes before the activation
    // line at index 2.
    QCOMPARE(log.value(1),
             QStringLiteral("Unbrauchbarer Wert in ") + definition + QStringLiteral(": TLS=") +
                 QString::fromLatin1(value) +
                 QStringLiteral(". Die Verbindung wird mit FTPS explizit (AUTH TLS) verschlüsselt."));
    QCOMPARE(log.value(2), QStringLiteral("FTP-Ladewart aktiviert."));
    // No unencrypted-connection note in the log confirms that the unknown value never fell back to
    // plain FTP.
    QVERIFY(log.filter(QStringLiteral("unverschlüsselt")).isEmpty());
}

void TestWatcher::definitionThatIsNoFileIsRefused_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("FIFO") << "fifo";
    QTest::newRow("device") << "device";
    QTest::newRow("folder") << "folder";
}

void TestWatcher::definitionThatIsNoFileIsRefused()
{
    QFETCH(QString, kind);
    // A FIFO would block on open, /dev/zero gives endless bytes, and a folder cannot be read as a
    // file. All three must be refused with code 2 before any reading.
    const QString definition = kind == QLatin1String("fifo") ? fifo(QStringLiteral("fifo.ftplw"))
                               : kind == QLatin1String("device")
                                   ? QStringLiteral("/dev/zero")
                                   : m_tree->folder(QStringLiteral("ordner.ftplw"));
    QVERIFY(!definition.isEmpty());
    Watcher watcher(arguments(definition));
    QVERIFY(watcher.finish());
    QCOMPARE(watcher.process().exitCode(), 2);
    QVERIFY2(watcher.err().contains(QStringLiteral("Die Definitionsdatei ist keine gewöhnliche Datei: ") +
                                    definition),
             qPrintable(watcher.err()));
}

void TestWatcher::logThatIsAFifoDoesNotHoldTheWatcher()
{
    const QString definition = writeDefinition();
    const QString log = fifo(QStringLiteral("protokoll.fifo"));
    QVERIFY(!log.isEmpty());
    // Nobody reads the log: its lines are lost, the watcher goes on and ends when asked.
    Watcher watcher({QStringLiteral("--log"), log, definition});
    QVERIFY2(waitUntilWatching(watcher), qPrintable(watcher.err()));
    watched(QStringLiteral("a.htm"), "a");
    QTRY_COMPARE_WITH_TIMEOUT(FileContent(remoteFile(QStringLiteral("a.htm"))), QByteArray("a"), WaitMs);
    watcher.process().terminate();
    QVERIFY(watcher.finish());
    QCOMPARE(watcher.process().exitCode(), 0);
}

void TestWatcher::stateFileInPlaceOfALinkOrFifo_data()
{
    QTest::addColumn<bool>("link");
    QTest::newRow("link") << true;
    QTest::newRow("FIFO") << false;
}

void TestWatcher::stateFileInPlaceOfALinkOrFifo()
{
    QFETCH(bool, link);
    // Running a copy gives a data folder inside the temp tree, so the planted link or FIFO does
    // not touch the shared folder beside the build binary.
    const QString program = watcherIn(QStringLiteral("programm"));
    QVERIFY(!program.isEmpty());
    watched(QStringLiteral("a.htm"));
    const QString definition = writeDefinition();
    const QString state =
        StateFileFor(definition, StateFolder(QFileInfo(program).absolutePath() + QLatin1Char('/')));
    // The state folder does not exist yet beside a fresh copy, so it is created first to plant
    // something at the state file's path.
    QVERIFY(QDir().mkpath(QFileInfo(state).absolutePath()));
    // The link target, with content that must survive the run unchanged.
    const QString target = m_tree->file(QStringLiteral("anderswo.txt"), "bleibt");
    if (link)
        QVERIFY(QFile::link(target, state));
    else
        QVERIFY(::mkfifo(QFile::encodeName(state).constData(), 0600) == 0);

    // The state is read and written only as the program's own regular file.
    Watcher watcher({QStringLiteral("--once"), QStringLiteral("--log"), logFile(), definition}, {}, program);
    QVERIFY(watcher.finish());
    QCOMPARE(watcher.process().exitCode(), 0);
    // After the run, the state path is a regular file and not a link, and the link's target still
    // holds "bleibt".
    const QFileInfo written(state);
    QVERIFY(written.isFile());
    QVERIFY(!written.isSymLink());
    QCOMPARE(FileContent(target), QByteArray("bleibt"));
}

void TestWatcher::ownFilesAreForTheOwnerOnly()
{
    const QString program = watcherIn(QStringLiteral("programm"));
    QVERIFY(!program.isEmpty());
    const QString definition = writeDefinition();
    // With umask 022, an ordinary new file would get mode 0644. The 0600 and 0700 expected below
    // must therefore come from the program itself.
    const mode_t oldMask = ::umask(022);
    // Without --log the log goes into the data folder, which is the program's own here.
    Watcher watcher({QStringLiteral("--once"), definition}, {}, program);
    ::umask(oldMask);
    QVERIFY(watcher.finish());
    QCOMPARE(watcher.process().exitCode(), 0);
    const QString folder = QFileInfo(program).absolutePath() + QLatin1Char('/');
    // Keeps only the permission bits. A failed stat gives 0777, so a missing file fails the
    // comparison instead of matching it.
    const auto mode = [](const QString& path) {
        struct stat info;
        return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 0777 : 0777;
    };
    QCOMPARE(mode(folder + QStringLiteral("FTP-Ladewart-Protokoll.txt")), mode_t(0600));
    // The state folder in the data folder is only accessible to its owner.
    QCOMPARE(mode(folder + QStringLiteral("zustand")), mode_t(0700));
    QCOMPARE(mode(StateFileFor(definition, StateFolder(folder))), mode_t(0600));
}

void TestWatcher::relativeLocalFolderIsRefused_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("shown"); // as tidied on loading
    QTest::newRow("the current folder") << "."
                                        << "./";
    QTest::newRow("a folder below it") << "watched"
                                       << "watched/";
}

void TestWatcher::relativeLocalFolderIsRefused()
{
    QFETCH(QString, folder);
    QFETCH(QString, shown);
    // Creating a file in watched makes sure the relative folder really exists from where the
    // watcher starts, so the refusal cannot be due to a missing folder.
    watched(QStringLiteral("a.htm"));
    const QString definition =
        writeDefinition([&](WatchSettings& settings) { settings.setText(LocalDir, folder); });
    // Started where that folder would exist.
    Watcher watcher(arguments(definition), m_tree->root());
    QVERIFY(watcher.finish());
    QCOMPARE(watcher.process().exitCode(), 2);
    QVERIFY2(watcher.err().contains(QStringLiteral("FEHLER: Das lokale Verzeichnis \"") + shown +
                                    QStringLiteral("\" ist kein vollständiger Pfad")),
             qPrintable(watcher.err()));
    // Only the start and end lines reach the log: the refusal comes before activation and is
    // written to stderr.
    QCOMPARE(LogTexts(logFile()),
             QStringList({QStringLiteral("FTP-Ladewart gestartet und verwendet Einstellungen aus ") +
                              definition + QLatin1Char('.'),
                          QStringLiteral("FTP-Ladewart beendet.")}));
}

// QTEST_GUILESS_MAIN gives the tests a QCoreApplication without any GUI, enough for QProcess and
// the event loop that the QTRY macros run.
QTEST_GUILESS_MAIN(TestWatcher)
#include "test_watcher.moc"
