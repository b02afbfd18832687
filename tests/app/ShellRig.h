// The whole desktop program for the window tests: the real shell over a temporary data folder,
// with a hand-driven clock, recorded links, autostart entries and folder choices, and message
// boxes and file dialogs answered automatically, so no test ever waits for a person.
#pragma once

#include "app/ApplicationShell.h"
#include "desktop/DialogFolderPicker.h"
#include "desktop/FileDialogs.h"
#include "desktop/MessageBoxes.h"
#include "desktop/WavePlayer.h"
#include "settings/AutostartStore.h"
#include "settings/DefinitionFiles.h"
#include "settings/WatchSettings.h"
#include "support/CountingEventPump.h"
#include "support/ManualTicker.h"
#include "support/TempTree.h"

#include <QApplication>
#include <QEvent>
#include <QFile>
#include <QSet>
#include <QSettings>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <memory>

namespace ladewart::test {

// Every test program of the window calls this once: dialogs answer themselves, and the window
// position goes to a folder of the test's own instead of the user's settings.
inline void PrepareWindowTests(const QString& settingsFolder)
{
    MessageBoxes::setAnsweringAutomatically(true);
    FileDialogs::setAnsweringAutomatically(true);
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsFolder);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settingsFolder);
}

// Runs a window test program on an offscreen screen of this size in device pixels, shown at this
// scale factor; the screen is set up before the application is made.
template <typename Test> int RunOnScreen(int argc, char* argv[], QSize size, const char* scale)
{
    QTemporaryDir folder;
    const QString config = folder.filePath(QStringLiteral("screen.json"));
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(QStringLiteral(R"({"screens": [{"name": "S", "x": 0, "y": 0, "width": %1, "height": %2,
                                  "logicalDpi": 96, "logicalBaseDpi": 96}]})")
                       .arg(size.width())
                       .arg(size.height())
                       .toLatin1()) < 0)
        return 1;
    file.close();
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + config.toLocal8Bit());
    qputenv("QT_SCALE_FACTOR", scale);
    QApplication app(argc, argv);
    Test test;
    return QTest::qExec(&test, argc, argv);
}

// Forgets the stored window position and everything the dialog seams still hold.
inline void ResetWindowTestState()
{
    QSettings(QStringLiteral("Norvado Software"), QStringLiteral("FTP-Ladewart")).clear();
    MessageBoxes::takeShown();
    MessageBoxes::setWhenShown({});
    FileDialogs::takeRequests();
}

// The caption as the window shows it: "[*]" gives way to "*" while edits are unsaved.
inline QString ShownTitle(const QWidget& window)
{
    return window.windowTitle().replace(QStringLiteral("[*]"),
                                        window.isWindowModified() ? QStringLiteral("*") : QString());
}

class SilentWavePlayer final : public WavePlayer
{
public:
    void playWave(const QString&) override {}
};

class RecordingAutostartStore final : public AutostartStore
{
public:
    void AddAutostartEntry(const QString& name, const QString&) override
    {
        added.append(name);
        entries.insert(name);
    }
    void RemoveAutostartEntry(const QString& name) override
    {
        removed.append(name);
        entries.remove(name);
    }
    bool HasAutostartEntry(const QString& name) const override { return entries.contains(name); }

    QStringList added;
    QStringList removed;
    QSet<QString> entries;
};

// Counts how often a widget was shown.
class ShowCounter final : public QObject
{
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show)
            ++shows;
        return QObject::eventFilter(watched, event);
    }
    int shows = 0;
};

// Writes a definition file the way the program saves one.
inline void WriteDefinitionFile(const QString& path, const QString& serverName, const QString& localDir)
{
    WatchSettings settings;
    NoAutostartStore autostart;
    DefinitionFiles files(settings, autostart, path);
    settings.setText(ServerName, serverName);
    settings.setText(LocalDir, localDir);
    settings.setInterval(0);
    settings.setUlCase(0);
    files.setSettingsReady(true);
    files.save();
}

struct ShellRig
{
    explicit ShellRig(bool notificationArea = true) : hasNotificationArea(notificationArea)
    {
        ApplicationShell::Environment environment;
        environment.dataFolder = data.root();
        environment.resourceFolder = data.root();
        environment.documentsFolder = documentsFolder();
        environment.autostart = &autostart;
        environment.player = &player;
        environment.folderPicker = &folderPicker;
        environment.opener = [this](const QUrl& url) {
            opened.append(url);
            return true;
        };
        environment.ticker = &ticker;
        environment.pump = &pump;
        environment.trayAvailable = [this] { return hasNotificationArea; };
        shell = std::make_unique<ApplicationShell>(environment);
        shell->window().installEventFilter(&windowShows);
    }

    ApplicationShell& operator*() { return *shell; }
    ApplicationShell* operator->() { return shell.get(); }

    QString defaultDefinitionFile() const
    {
        return data.path(QStringLiteral("Unbenannte FTP-Einstellung.ftplw"));
    }
    QString documentsFolder() const { return data.path(QStringLiteral("Dokumente")); }
    QString logFile() const { return data.path(QStringLiteral("FTP-Ladewart-Protokoll.txt")); }

    QStringList logLines() const
    {
        QFile file(logFile());
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromLocal8Bit(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    // The line number of the first line for the event text (after date and time), or -1.
    qsizetype logIndex(const QString& event) const
    {
        const QStringList lines = logLines();
        for (qsizetype i = 0; i < lines.size(); ++i)
            if (lines[i].endsWith(QLatin1Char(' ') + event))
                return i;
        return -1;
    }
    bool logged(const QString& event) const { return logIndex(event) >= 0; }

    TempTree data;
    RecordingAutostartStore autostart;
    SilentWavePlayer player;
    DialogFolderPicker folderPicker;
    QList<QUrl> opened;
    ManualTicker ticker;
    CountingEventPump pump;
    bool hasNotificationArea;
    ShowCounter windowShows;
    std::unique_ptr<ApplicationShell> shell;
};

} // namespace ladewart::test
