#include "app/ApplicationShell.h"

#include "app/AboutDialog.h"
#include "app/CommandLine.h"
#include "app/LogView.h"
#include "app/Pictures.h"
#include "app/WindowPlacement.h"
#include "desktop/MessageBoxes.h"
#include "desktop/SingleInstance.h"
#include "engine/PollCycle.h"
#include "engine/StatusDisplay.h"
#include "engine/Ticker.h"
#include "engine/TransferredState.h"
#include "settings/AutostartStore.h"
#include "settings/ChoiceLists.h"
#include "util/PathHelpers.h"
#include "util/ProductInfo.h"
#include "util/TextHelpers.h"
#include "util/TimeText.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLineEdit>
#include <QScreen>

#include <array>
#include <utility>

namespace ladewart {

ApplicationShell::ApplicationShell(const Environment& environment, QObject* parent)
    : QObject(parent), m_environment(environment),
      m_log(ActivityLog::DefaultLogFileName(environment.dataFolder)),
      m_definitions(m_settings, *environment.autostart,
                    DefinitionFiles::DefaultDefinitionFileName(environment.dataFolder)),
      m_tray(environment.trayAvailable), m_window(std::make_unique<MainWindow>(m_settings, m_tray)),
      m_unsaved(m_settings, m_definitions, *m_window), m_engineUi(*m_window),
      m_sounds(m_settings, *environment.player, *environment.pump, environment.resourceFolder),
      m_engine(m_settings, m_engineUi, m_sounds, m_log, *environment.pump, *environment.ticker),
      m_help(m_window.get(), environment.opener, environment.resourceFolder),
      m_folderChooser(m_settings, *environment.folderPicker,
                      [this](std::function<void()> fn) { m_engine.runWhenIdle(std::move(fn)); }),
      m_entryChecks(m_settings, m_definitions, *m_window, *m_window),
      m_logCommands(m_log.LogFileName(), *m_window, [this](const QString& file) { m_help.ShellOpen(file); }),
      m_definitionDialog(m_definitions, m_unsaved, *m_window, m_window.get(), environment.documentsFolder,
                         [this](const QString& file) { return mayUse(file); }),
      m_logView(new LogView(
          m_log.LogFileName(), [this] { m_logCommands.ShowLogFile(); }, m_window.get()))
{
    connect(&m_definitions, &DefinitionFiles::captionUpdated, this, [this] {
        // "[*]" becomes "*" while edits are unsaved; a "[*]" of the file's own name is doubled to stay.
        m_window->setWindowTitle(ProductCaption(
            m_definitions.DefinitionName().replace(QStringLiteral("[*]"), QStringLiteral("[*][*]")) +
            QStringLiteral("[*]")));
        m_engine.pollCycle().setStateFile(
            StateFileFor(m_definitions.CurrentDefinitionFile(), StateFolder(m_environment.dataFolder)));
        ShowStatus(m_engine.status());
    });
    connect(&m_engine, &WatchEngine::statusChanged, this, &ApplicationShell::ShowStatus);
    // The box of an FTP error may wait for hours; the error shows from its first moment.
    connect(&m_engineUi, &EngineUserInterface::errorReported, this, &ApplicationShell::showErrorStop);
    connect(&m_engine, &WatchEngine::stopped, this, [this](StopReason reason) {
        if (reason == StopReason::FtpError)
            showErrorStop();
    });
    connect(&m_settings, &WatchSettings::switchChanged, this, [this](Switch which, bool on) {
        // The activation may have shown its status before this runs.
        if (which == Switch::Watch && on && std::exchange(m_stoppedByError, false))
            ShowStatus(m_engine.status());
    });
    connect(&m_engineUi, &EngineUserInterface::reportedWhileHidden, this,
            [this](MessageIcon icon, const QString& text) {
                m_tray.notify(m_definitions.Caption(), WithLineFeeds(text), icon);
            });
    connect(&m_tray, &TrayIcon::notificationClicked, m_window.get(), &MainWindow::showMainWindow);
    connect(&m_definitions, &DefinitionFiles::saveFailed, this, [this](const QString& file) {
        const QString text = QStringLiteral("Einstellungen konnten nicht gespeichert werden: ") + file;
        m_window->setStatusBarText(text + StatusTimeStamp());
        m_log.WriteLog(text);
    });
    connect(&m_definitions, &DefinitionFiles::unusableValue, this,
            [this](const QString& text) { m_log.WriteLog(text); });
    const std::array<std::pair<int, void (ApplicationShell::*)()>, 9> commands{{
        {1, &ApplicationShell::newDefinition},
        {2, &ApplicationShell::load},
        {3, &ApplicationShell::saveAs},
        {5, &ApplicationShell::showLog},
        {6, &ApplicationShell::deleteLog},
        {8, &ApplicationShell::showHelp},
        {9, &ApplicationShell::showAbout},
        {10, &ApplicationShell::endProgram},
        {12, &ApplicationShell::hideWindow},
    }};
    for (const auto& [position, command] : commands)
        connect(m_window->toolbarButton(position), &QAction::triggered, this, command);
    connect(m_window.get(), &MainWindow::fieldLeft, &m_entryChecks, &EntryChecks::onFieldLeft);
    // Every clearing stops the clock and refreshes the status at once; only a clearing by the user
    // logs "wieder DE-aktiviert.", after a running poll cycle, unless the user has ticked the box again.
    connect(m_window.get(), &MainWindow::watchClearedByUser, this, [this] {
        m_engine.runWhenIdle([this] {
            if (!m_settings.watchActive())
                m_engine.SetWatchActive(false);
        });
    });
    connect(m_window.get(), &MainWindow::folderButtonClicked, this,
            [this] { m_folderChooser.ChooseLocalFolder(m_window.get()); });
    connect(m_window.get(), &MainWindow::pictureClicked, this, [this] { m_help.OpenMakerSite(); });

    // The session manager's and the platform's requests to end the program arrive as a quit of
    // the application; they run the same shut-down as "Programm beenden".
    QCoreApplication::instance()->installEventFilter(this);
    connect(qApp, &QCoreApplication::aboutToQuit, this, &ApplicationShell::shutDown);
    if (auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        // The session may still be cancelled here, so only make sure nothing is lost.
        connect(gui, &QGuiApplication::commitDataRequest, this, [this] {
            if (!m_unloaded)
                m_definitions.save();
        });
    }
}

ApplicationShell::~ApplicationShell() = default;

void ApplicationShell::start(const QStringList& arguments)
{
    m_window->setWindowTitle(ProductTitle());
    // LogFileName and DefaultDefinitionFile (with CurrentDefinitionFile) were fixed when the log
    // and the definition files were made.
    m_window->FillIntervalList(IntervalTexts());
    m_window->FillCaseList(CaseTexts());

    bool startHidden = false;
    QString named = NamedDefinitionFile(arguments);
    if (HasAutostartSwitch(arguments)) {
        m_environment.autostart->RemoveAutostartEntry(ProductTitle());
        // Ticking the switch registers CurrentDefinitionFile, still the default one.
        m_settings.setSwitch(Switch::AutoStart, true);
        startHidden = true;
    } else if (!named.isEmpty()) {
        DefinitionFiles::MigrateIniFile(named);
        m_definitions.setCurrentDefinitionFile(named);
        startHidden = true;
    } else {
        // An old settings file beside the program becomes a definition file the user can load.
        QString oldSettings = m_environment.dataFolder + ProductTitle() + QStringLiteral(".INI");
        DefinitionFiles::MigrateIniFile(oldSettings);
    }

    // The tray icon's clicks reach the window through a signal, connected when both were made.
    m_tray.AddTrayIcon(m_window->windowIcon(), ProductTitle());
    m_definitions.load();
    m_log.WriteStarted(m_definitions.CurrentDefinitionFile());
    m_window->adjustSize();
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        m_window->fitTo(screen->availableGeometry());
    RestoreWindowPlacement(*m_window, 0, 0);
    m_definitions.setSettingsReady(true);

    // A hidden start never shows the window; a failed activation shows it with its message.
    if (startHidden)
        m_settings.setSwitch(Switch::Watch, true);
    else
        m_window->show();
}

int ApplicationShell::run(const QStringList& arguments)
{
    // Two programs on one file would transfer every file twice and log every line twice.
    const QString named = NamedDefinitionFile(arguments);
    const QString file = named.isEmpty() ? m_definitions.DefaultDefinitionFile() : named;
    auto instance = std::make_unique<SingleInstance>(file);
    if (!instance->claim()) {
        if (!instance->askHolderToShow())
            MessageBoxes::information(nullptr,
                                      QStringLiteral("Die Definitionsdatei\n\n") + file +
                                          QStringLiteral("\n\nwird bereits von einem anderen "
                                                         "FTP-Ladewart (ftp-ladewart-watch) überwacht."));
        return 0;
    }
    hold(std::move(instance));
    start(arguments);
    // The exit that ended the program then only left the message box's own loop.
    if (m_unloaded)
        return 0;
    return QCoreApplication::exec();
}

void ApplicationShell::shutDown()
{
    if (m_unloaded)
        return;
    m_unloaded = true;
    m_environment.ticker->stop();
    m_definitions.save();
    m_tray.DeleteTrayIcon();
    m_log.WriteEnded();
    SaveWindowPlacement(*m_window);
    m_window->setUnloading();
    m_window->close();
}

void ApplicationShell::endProgram()
{
    if (m_ending)
        return;
    m_ending = true;
    // A poll cycle waiting for an answer would hold the end until somebody came by; the question
    // counts as not answered, which deletes nothing.
    MessageBoxes::closeOpen();
    // Tearing the window down under a poll cycle that lets events through would leave the cycle
    // working on a dead window; the engine runs the shut-down once the cycle has returned.
    m_engine.Shutdown([this] {
        shutDown();
        emit finished();
    });
}

void ApplicationShell::load()
{
    if (m_definitionDialog.load())
        m_window->setStatusBarText(QString());
}

void ApplicationShell::saveAs()
{
    m_definitionDialog.saveAs();
}

void ApplicationShell::showLog()
{
    m_logView->showLog();
}

void ApplicationShell::deleteLog()
{
    m_logCommands.DeleteLogFile();
}

void ApplicationShell::showHelp()
{
    m_help.ShowHelp(QString(), false);
}

void ApplicationShell::hideWindow()
{
    m_window->HideMainWindow();
}

void ApplicationShell::newDefinition()
{
    if (!m_unsaved.mayReplace() || !mayUse(m_definitions.DefaultDefinitionFile()))
        return;
    // Monitoring goes on; the poll cycle takes the changed texts like any edit.
    m_definitions.setCurrentDefinitionFile(m_definitions.DefaultDefinitionFile());
    m_definitions.resetToDefaults();
    // What the status bar said belongs to the definition left behind.
    m_window->setStatusBarText(QString());
}

bool ApplicationShell::mayUse(const QString& file)
{
    if (file == m_definitions.CurrentDefinitionFile())
        return true;
    auto next = std::make_unique<SingleInstance>(file);
    if (!next->claim()) {
        m_window->showMessage(MessageIcon::Information,
                              QStringLiteral("Die Definitionsdatei\n\n") + file +
                                  QStringLiteral("\n\nwird bereits von einem anderen laufenden "
                                                 "FTP-Ladewart verwendet."));
        return false;
    }
    // The lock moves to the new file; before run() there is none to move.
    if (m_instance)
        hold(std::move(next));
    return true;
}

void ApplicationShell::hold(std::unique_ptr<SingleInstance> instance)
{
    connect(instance.get(), &SingleInstance::showRequested, m_window.get(), &MainWindow::showMainWindow);
    m_instance = std::move(instance);
}

void ApplicationShell::ShowStatus(WatchStatus status)
{
    const QString state =
        m_stoppedByError ? QStringLiteral("- gestoppt nach Fehler") : StatusDisplay::StatusText(status);
    m_window->showStatus(m_stoppedByError ? ErrorStatusPicture() : StatusPicture(status),
                         TrayIcon::StatusTip(m_definitions.Caption(), state));
}

void ApplicationShell::showErrorStop()
{
    m_stoppedByError = true;
    ShowStatus(m_engine.status());
}

void ApplicationShell::showAbout()
{
    auto* about = new AboutDialog([this] { m_help.OpenMakerSite(); }, [this] { m_help.OpenUpdateSearch(); },
                                  m_window.get());
    about->setAttribute(Qt::WA_DeleteOnClose);
    about->setWindowModality(Qt::ApplicationModal);
    about->adjustSize();
    CenterWindow(*about);
    about->show();
}

bool ApplicationShell::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == QCoreApplication::instance() && event->type() == QEvent::Quit) {
        endProgram();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace ladewart
