// The desktop program as a whole: the live settings, the main window, the tray icon and the watch
// engine, wired together; start-up, shut-down and the window's commands.
#pragma once

#include "app/DefinitionFileDialog.h"
#include "app/EngineUserInterface.h"
#include "app/EntryChecks.h"
#include "app/LogCommands.h"
#include "app/MainWindow.h"
#include "app/UnsavedChanges.h"
#include "desktop/HelpLinks.h"
#include "desktop/LocalFolderChooser.h"
#include "desktop/TrayIcon.h"
#include "desktop/WaveSoundCues.h"
#include "engine/WatchEngine.h"
#include "log/ActivityLog.h"
#include "settings/DefinitionFiles.h"
#include "settings/WatchSettings.h"

#include <QObject>
#include <QStringList>

#include <memory>

namespace ladewart {

class AutostartStore;
class EventPump;
class FolderPicker;
class LogView;
class SingleInstance;
class Ticker;
class WavePlayer;

class ApplicationShell : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ApplicationShell)

public:
    // What the shell is built over: the program passes the real pieces, tests their own. Every
    // pointer is required and must outlive the shell.
    struct Environment
    {
        QString dataFolder;      // log, default definition file, old ".INI"; with a trailing separator
        QString resourceFolder;  // local help pages; with a trailing separator
        QString documentsFolder; // where the file dialogs start for the untitled definition
        AutostartStore* autostart = nullptr;
        WavePlayer* player = nullptr;
        FolderPicker* folderPicker = nullptr;
        HelpLinks::UrlOpener opener;
        Ticker* ticker = nullptr;
        EventPump* pump = nullptr;
        TrayIcon::AvailabilityProbe trayAvailable; // empty: ask the platform
    };

    explicit ApplicationShell(const Environment& environment, QObject* parent = nullptr);
    ~ApplicationShell() override;

    // The start-up. arguments: the command line after the program's own path.
    void start(const QStringList& arguments);

    // The start-up, then the application's event loop until the program ends. An end requested
    // while starting up (a stop signal during the activation message) has already run the
    // shut-down, and the event loop is not entered at all. When another program holds the
    // definition file, it is asked to show its window (or the user is told) and 0 comes back at once.
    int run(const QStringList& arguments);

    // The shut-down: settings saved, tray icon removed, end line logged, position saved, window
    // closed. Runs once.
    void shutDown();

    // The tool bar's commands.
    // "Neue Überwachungseinstellungen beginnen": the untitled definition, texts at their defaults;
    // unsaved edits are asked about first.
    void newDefinition();
    void load();
    void saveAs();
    void showLog();
    void deleteLog();
    void showHelp();
    // The about dialog, modal and centred on the screen; it deletes itself when closed.
    void showAbout();
    // The program's own end ("Programm beenden", the session ending, SIGTERM): a running poll cycle
    // returns first, then the shut-down runs and finished() follows.
    void endProgram();
    void hideWindow();

    MainWindow& window() { return *m_window; }
    WatchSettings& settings() { return m_settings; }
    DefinitionFiles& definitions() { return m_definitions; }
    WatchEngine& engine() { return m_engine; }
    ActivityLog& log() { return m_log; }
    TrayIcon& tray() { return m_tray; }
    LogView& logView() { return *m_logView; }
    EntryChecks& entryChecks() { return m_entryChecks; }
    UnsavedChanges& unsavedChanges() { return m_unsaved; }

signals:
    // The shut-down has run; the program ends now.
    void finished();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // One program per definition file: false, with a message, while another program runs on file.
    bool mayUse(const QString& file);
    // Keeps the lock on the current file; a second start on it brings the window forward.
    void hold(std::unique_ptr<SingleInstance> instance);
    // Window icon, tray picture and the tip of caption and status; after an error, from the moment
    // its message comes up until monitoring is switched on again, the error state.
    void ShowStatus(WatchStatus status);
    void showErrorStop();

    Environment m_environment;
    WatchSettings m_settings;
    ActivityLog m_log;
    DefinitionFiles m_definitions;
    TrayIcon m_tray;
    std::unique_ptr<MainWindow> m_window;
    UnsavedChanges m_unsaved;
    EngineUserInterface m_engineUi;
    WaveSoundCues m_sounds;
    WatchEngine m_engine;
    HelpLinks m_help;
    LocalFolderChooser m_folderChooser;
    EntryChecks m_entryChecks;
    LogCommands m_logCommands;
    DefinitionFileDialog m_definitionDialog;
    LogView* m_logView; // owned by the window
    std::unique_ptr<SingleInstance> m_instance;
    bool m_stoppedByError = false;
    bool m_ending = false;
    bool m_unloaded = false;
};

} // namespace ladewart
