// ftp-ladewart-watch: monitors the folder of one definition file without a window, for machines
// without a desktop. Same engine, same log lines as the desktop program.
#include "engine/PollCycle.h"
#include "engine/SoundCues.h"
#include "engine/Ticker.h"
#include "engine/TransferJob.h"
#include "engine/TransferredState.h"
#include "engine/TrustTexts.h"
#include "engine/UserInterface.h"
#include "engine/WatchEngine.h"
#include "log/ActivityLog.h"
#include "settings/AutostartStore.h"
#include "settings/DefinitionFiles.h"
#include "settings/EntryRules.h"
#include "settings/WatchSettings.h"
#include "transport/RemoteSession.h"
#include "util/AppLocations.h"
#include "util/CoreDumps.h"
#include "util/EventPump.h"
#include "util/InstanceLock.h"
#include "util/StopSignals.h"
#include "util/TextHelpers.h"
#include "watch/ConsoleUserInterface.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTextStream>
#include <QTimer>

#include <csignal>
#include <cstdio>

using namespace ladewart;

namespace {

// The process's return values, as the help text lists them: 0 for an orderly end, 1 after an FTP
// error, 2 when monitoring cannot start or the call is wrong.
enum ExitCode : int
{
    ExitStopped = 0,
    ExitFtpError = 1,
    ExitCannotWatch = 2,
};

// The default log name is filled in at run time, so the help shows the path this machine would
// use.
QString HelpText()
{
    return QStringLiteral(
               "Aufruf: ftp-ladewart-watch [OPTIONEN] DEFINITIONSDATEI.ftplw\n"
               "\n"
               "Überwacht ohne Fenster das lokale Verzeichnis, das in der Definitionsdatei von\n"
               "FTP-Ladewart eingetragen ist, und überträgt seine Änderungen auf den FTP-Server:\n"
               "neue und geänderte Dateien werden hochgeladen, verschwundene auf dem Server\n"
               "gelöscht. Die Überwachung wird beim Start eingeschaltet wie mit \"Ladewart aktiv\"\n"
               "im Programmfenster; Dateien, die schon da sind, werden erst nach einer Änderung\n"
               "übertragen. Alle Einstellungen kommen aus der Definitionsdatei; sie wird nur\n"
               "gelesen, nie gespeichert.\n"
               "\n"
               "Jeder Text der Statuszeile erscheint mit Datum und Uhrzeit auf der Standard-\n"
               "ausgabe, Meldungen und Fehler auf der Standardfehlerausgabe. Das Protokoll\n"
               "erhält dieselben Zeilen wie beim Programm mit Fenster.\n"
               "\n"
               "Rückfragen sind nicht möglich: Ist \"Löschen von Dateien auf FTP-Server\n"
               "bestätigen\" eingeschaltet, wird keine Datei auf dem Server gelöscht; das\n"
               "Protokoll vermerkt jede Löschung als abgelehnt. Würde ein Durchlauf mehr als\n"
               "die Hälfte der Dateien (und mindestens 20) oder alle Dateien eines nun leeren\n"
               "Verzeichnisses löschen, werden diese Löschungen zurückgehalten und im Protokoll\n"
               "vermerkt; sie bleiben offen, bis die Dateien wieder da sind oder das Programm\n"
               "mit --allow-mass-delete läuft.\n"
               "\n"
               "Was übertragen wurde, wird nach jedem Durchlauf als Übertragungsstand gespeichert\n"
               "(im Ordner \"zustand\" neben dem Protokoll). Ist \"Änderungen seit dem letzten\n"
               "Lauf übertragen\" eingeschaltet, werden beim Start auch die Änderungen übertragen,\n"
               "die gemacht wurden, während das Programm nicht lief.\n"
               "\n"
               "Beenden mit Strg+C (SIGINT) oder SIGTERM: Eine laufende Übertragung oder ein\n"
               "Warten auf den Server wird binnen zwei Sekunden abgebrochen und protokolliert,\n"
               "weitere Dateien werden nicht mehr übertragen; dann endet das Programm mit\n"
               "\"FTP-Ladewart beendet.\" im Protokoll.\n"
               "\n"
               "Optionen:\n"
               "  --log DATEI   das Protokoll in DATEI schreiben statt in\n"
               "                ") +
           ActivityLog::DefaultLogFileName(DataFolder()) +
           QStringLiteral("\n"
                          "  --once        ein Durchlauf gegen den gespeicherten Übertragungsstand, dann\n"
                          "                Ende (für cron und systemd-Timer); ohne gespeicherten Stand\n"
                          "                wird nur der Stand gespeichert\n"
                          "  --dry-run     nur anzeigen und protokollieren, was hochgeladen und gelöscht\n"
                          "                würde; weder Server noch Übertragungsstand werden verändert\n"
                          "  --allow-mass-delete\n"
                          "                auch viele Dateien auf einmal ohne Rückhalt löschen\n"
                          "  --trust-server-key\n"
                          "                einmal verbinden; wird dem Zertifikat des Servers nicht\n"
                          "                vertraut, seinen Schlüssel (SHA-256) zeigen und nach\n"
                          "                Bestätigung mit \"j\" in der Definitionsdatei speichern;\n"
                          "                danach wird genau dieser Schlüssel angenommen\n"
                          "  -h, --help    diese Hilfe anzeigen\n"
                          "\n"
                          "Rückgabewerte:\n"
                          "  0  nach SIGINT oder SIGTERM beendet, mit --once nach dem Durchlauf; mit\n"
                          "     --trust-server-key: der Schlüssel wurde gespeichert, oder der Server war\n"
                          "     schon vertrauenswürdig\n"
                          "  1  wegen eines FTP-Fehlers beendet (\"Fehler ignorieren\" ist aus); mit\n"
                          "     --trust-server-key: die Verbindung scheiterte, der Schlüssel wurde nicht\n"
                          "     bestätigt oder konnte nicht gespeichert werden\n"
                          "  2  Überwachung nicht möglich: Angaben über den FTP-Server oder das lokale\n"
                          "     Verzeichnis fehlen, das Verzeichnis existiert nicht oder ist ohne\n"
                          "     vollständigen Pfad angegeben (etwa \".\"), die Definitionsdatei wurde\n"
                          "     nicht gefunden oder ist keine gewöhnliche Datei, ein anderes\n"
                          "     FTP-Ladewart verwendet sie schon oder der Aufruf ist fehlerhaft, auch\n"
                          "     --trust-server-key bei einer unverschlüsselten Verbindung\n");
}

// Writes the text as it is, with no line feed added, and flushes. A prompt without a line end
// therefore appears before stdin is read.
void Print(std::FILE* stream, const QString& text)
{
    std::fputs(text.toLocal8Bit().constData(), stream);
    std::fflush(stream);
}

// Every refusal of the call or of the file points to --help and ends with exit code 2.
int Refuse(const QString& reason)
{
    Print(stderr, reason + QStringLiteral("\nHilfe: ftp-ladewart-watch --help\n"));
    return ExitCannotWatch;
}

// Connects once; a key the certificate check refused is shown and, confirmed at the terminal,
// stored as the one key to accept from now on.
int TrustServerKey(WatchSettings& settings, DefinitionFiles& definitions)
{
    // Only an encrypted connection shows a key; "trusted" would be a false comfort here.
    if (settings.tlsMode() == 0)
        return Refuse(QStringLiteral("Die Verbindung zu ") + settings.serverName() +
                      QStringLiteral(" ist unverschlüsselt (Verschlüsselung: Keine): Ohne Verschlüsselung "
                                     "zeigt der Server keinen Schlüssel, dem vertraut werden könnte."));
    // A single log-in, not a watch. A session that succeeds means the certificate, or a key stored
    // before, is already accepted.
    const std::unique_ptr<RemoteSession> session = newRemoteSession();
    session->setEndpoint(EndpointFor(settings));
    const TransportResult result = session->logIn();
    if (result) {
        Print(stdout, QStringLiteral("Die Verbindung zu ") + settings.serverName() +
                          QStringLiteral(" ist vertrauenswürdig; nichts zu tun.\n"));
        return ExitStopped;
    }
    Print(stderr, WithLineFeeds(result.errorText()) + QLatin1Char('\n'));
    // Only a refused certificate that came with a server key can be trusted here; every other
    // failure gives exit code 1.
    if (result.error != TransportError::CertificateRefused || result.serverKey.isEmpty())
        return ExitFtpError;
    // A key stored before and refused now is another key: the server's, or someone's in between.
    const QString stored = settings.tlsPin();
    // With no stored key, the certificate's own problem is explained; with one, the text says the
    // key has changed.
    const QString why =
        stored.isEmpty() ? certificateProblemText(result.certificate.problem) : keyChangedText(stored);
    // The certificate as its hoster publishes it, to compare with.
    const QString certificate = certificateText(result.certificate);
    Print(stdout, QStringLiteral("Schlüssel des Servers ") + settings.serverName() + QStringLiteral(": ") +
                      result.serverKey + QStringLiteral("\n") + why + QLatin1Char('\n') +
                      (certificate.isEmpty() ? QString() : WithLineFeeds(certificate) + QLatin1Char('\n')) +
                      QStringLiteral("Diesem Schlüssel vertrauen? [j/N] "));
    // The answer is trimmed and lower-cased, so "J", " ja " and "JA" all confirm. An empty line or
    // end of input counts as No.
    const QByteArray answer = QTextStream(stdin).readLine().trimmed().toLower().toUtf8();
    if (answer != "j" && answer != "ja")
        return ExitFtpError;
    settings.setTlsPin(result.serverKey);
    bool saved = true;
    // The connection has no context object, so the signal reaches the lambda directly during
    // save(). saved is therefore false by the time save returns if saving failed.
    QObject::connect(&definitions, &DefinitionFiles::saveFailed, [&saved] { saved = false; });
    definitions.save();
    if (!saved) {
        Print(stderr, QStringLiteral("Einstellungen konnten nicht gespeichert werden: ") +
                          definitions.CurrentDefinitionFile() +
                          QStringLiteral("\nDer Schlüssel wurde nicht gespeichert.\n"));
        return ExitFtpError;
    }
    Print(stdout,
          QStringLiteral("Gespeichert in ") + definitions.CurrentDefinitionFile() + QLatin1Char('\n'));
    return ExitStopped;
}

} // namespace

// Checks the call and the definition file, takes the lock and loads the settings. It then either
// trusts a key and returns, or builds the engine and runs the event loop until a stop signal, an
// engine stop or the single --once cycle ends it.
int main(int argc, char* argv[])
{
    // The definition file's password must not end up in a core file.
    DisableCoreDumps();
#ifdef Q_OS_UNIX
    // Output that goes away (a closed pipe, "| head") must not end the watcher: writes just fail.
    std::signal(SIGPIPE, SIG_IGN);
#endif
    QCoreApplication app(argc, argv);

    QCommandLineParser parser;
    // The descriptions stay empty because HelpText is printed instead of the parser's generated
    // help.
    const QCommandLineOption helpOption({QStringLiteral("h"), QStringLiteral("help")}, {});
    // Giving a value name makes --log take an argument.
    const QCommandLineOption logOption(QStringLiteral("log"), {}, QStringLiteral("DATEI"));
    const QCommandLineOption allowMassDeleteOption(QStringLiteral("allow-mass-delete"));
    const QCommandLineOption onceOption(QStringLiteral("once"));
    const QCommandLineOption dryRunOption(QStringLiteral("dry-run"));
    parser.addOption(helpOption);
    parser.addOption(logOption);
    parser.addOption(allowMassDeleteOption);
    parser.addOption(onceOption);
    parser.addOption(dryRunOption);
    const QCommandLineOption trustOption(QStringLiteral("trust-server-key"));
    parser.addOption(trustOption);
    // parse, unlike process, neither prints nor exits on its own, so a wrong call goes through
    // Refuse and exit code 2.
    if (!parser.parse(app.arguments()))
        return Refuse(QStringLiteral("Fehlerhafter Aufruf: ") + parser.errorText());
    // Checked before the count of file names, so --help works without a definition file.
    if (parser.isSet(helpOption)) {
        Print(stdout, HelpText());
        return ExitStopped;
    }
    if (parser.positionalArguments().size() != 1)
        return Refuse(QStringLiteral("Bitte genau eine Definitionsdatei angeben."));
    const QFileInfo definitionFile(parser.positionalArguments().constFirst());
    // Tells an existing folder or other non-file apart from a path that does not exist, so each
    // gets its own message.
    if (definitionFile.exists() && !definitionFile.isFile())
        return Refuse(QStringLiteral("Die Definitionsdatei ist keine gewöhnliche Datei: ") +
                      parser.positionalArguments().constFirst());
    if (!definitionFile.isFile())
        return Refuse(QStringLiteral("Definitionsdatei nicht gefunden: ") +
                      parser.positionalArguments().constFirst());
    // One absolute, native spelling of the path serves the lock, the settings, the log and the
    // state file. A relative name and the full path therefore give the same text.
    const QString definitionPath = QDir::toNativeSeparators(definitionFile.absoluteFilePath());
    // Two programs on one file would transfer every file twice and log every line twice.
    InstanceLock lock(definitionPath);
    if (!lock.tryLock())
        return Refuse(QStringLiteral("Die Definitionsdatei wird bereits von einem anderen laufenden "
                                     "FTP-Ladewart verwendet: ") +
                      definitionPath);

    WatchSettings settings;
    NoAutostartStore autostart;
    DefinitionFiles definitions(settings, autostart,
                                DefinitionFiles::DefaultDefinitionFileName(DataFolder()));
    definitions.setCurrentDefinitionFile(definitionPath);
    // Said once the log is open, which a call to trust a key never opens.
    QStringList unusable;
    QObject::connect(&definitions, &DefinitionFiles::unusableValue,
                     [&unusable](const QString& text) { unusable.append(text); });
    definitions.load();
    definitions.setSettingsReady(true);
    // The key is trusted before any log, engine or signal handler exists, so this branch never
    // writes the log or the state file.
    if (parser.isSet(trustOption)) {
        for (const QString& text : std::as_const(unusable))
            Print(stderr, text + QLatin1Char('\n'));
        return TrustServerKey(settings, definitions);
    }

    // A relative log name means the current folder, as everywhere on a command line; the log itself
    // would take it as a name beside the program, where an installed program cannot write.
    const QString logFile = parser.value(logOption);
    // Only a given name is made absolute; without --log an empty name is passed on.
    ActivityLog log(logFile.isEmpty() ? QString()
                                      : QDir::toNativeSeparators(QFileInfo(logFile).absoluteFilePath()));
    ConsoleUserInterface ui;
    SilentSoundCues sounds;
    QtEventPump pump;
    QtTicker ticker;
    // Everything the engine is given is declared before it, so C++ destroys the engine first and
    // those objects after it.
    WatchEngine engine(settings, ui, sounds, log, pump, ticker);
    PollCycle& cycle = engine.pollCycle();
    // The command-line choices reach the poll cycle before the event loop can start any cycle.
    cycle.setAllowMassDeletion(parser.isSet(allowMassDeleteOption));
    cycle.setStateFile(StateFileFor(definitionPath, StateFolder(DataFolder())));
    cycle.setDryRun(parser.isSet(dryRunOption));
    const bool once = parser.isSet(onceOption);
    // One run compares with what the last run transferred, whatever the definition file says.
    if (once)
        settings.setSwitch(Switch::Resume, true);
    // Created once the engine exists, so a stop request always has an engine to shut down; it
    // lives until main returns.
    StopSignals stopSignals;

    // The start line and any texts from loading the settings are logged before the event loop
    // runs.
    log.WriteStarted(definitionPath);
    for (const QString& text : std::as_const(unusable))
        log.WriteLog(text);

    // The first reason to end wins; the event loop ends once the running cycle has returned.
    bool ending = false;
    // A later call, such as SIGTERM after an FTP error, is ignored, so exit code 1 stays.
    // Shutdown's callback is what ends app.exec with the code.
    const auto end = [&](int code) {
        if (ending)
            return;
        ending = true;
        engine.Shutdown([code] { QCoreApplication::exit(code); });
    };
    QObject::connect(&stopSignals, &StopSignals::stopRequested, [&] { end(ExitStopped); });

    // Started from inside the event loop, so that a stop during the baseline scan is not lost.
    QTimer::singleShot(0, [&] {
        // A stop that arrived before this timer fired has already begun the shut-down, so
        // monitoring is never switched on.
        if (ending)
            return;
        // Monitoring would not start anyway; this says why.
        if (settings.hasRelativeLocalDir()) {
            ui.showMessage(MessageIcon::Error, relativeLocalDirText(settings.localDir()));
            end(ExitCannotWatch);
            return;
        }
        // Switching Watch on is what starts monitoring. If the switch does not take effect,
        // watchActive stays false and the exit code is 2.
        settings.setSwitch(Switch::Watch, true);
        if (!settings.watchActive()) {
            end(ExitCannotWatch);
            return;
        }
        // Connected only now, so an engine stop maps to a code: an FTP error gives 1, any other
        // reason gives 2.
        QObject::connect(&engine, &WatchEngine::stopped, [&](StopReason reason) {
            end(reason == StopReason::FtpError ? ExitFtpError : ExitCannotWatch);
        });
        if (once) {
            // The clock would start a second cycle inside this one.
            ticker.stop();
            // The whole cycle runs inside this call. If the engine stops during it, end has
            // already taken that code, and the end(ExitStopped) below is ignored.
            cycle.PollFileSystem();
            end(ExitStopped);
            return;
        }
        // Without --once nothing more happens here; the program stays in app.exec until end is
        // called.
        ui.showNote(QStringLiteral("Überwachung von ") + settings.localDir() +
                    QStringLiteral(" eingeschaltet, Beenden mit Strg+C"));
    });

    // Returns the code that end's Shutdown callback passed to QCoreApplication::exit.
    const int code = app.exec();
    // Written only after the loop, once the engine has shut down; the early refusals above write
    // no log line at all.
    log.WriteEnded();
    return code;
}
