// The watch engine wired to recording fakes, a hand-driven clock, a temporary watched folder and
// a temporary log, for the engine tests. Header-only: it is built into tests that link the engine.
#pragma once

#include "engine/Activation.h"
#include "engine/PollCycle.h"
#include "engine/TransferJob.h"
#include "engine/WatchEngine.h"
#include "log/ActivityLog.h"
#include "settings/AutostartStore.h"
#include "settings/DefinitionFiles.h"
#include "settings/WatchSettings.h"
#include "support/CountingEventPump.h"
#include "support/FtpTestServer.h"
#include "support/ManualTicker.h"
#include "support/RecordingSoundCues.h"
#include "support/RecordingUserInterface.h"
#include "support/TempTree.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace ladewart::test {

// The event texts of a log file, without date and time.
inline QStringList LogTexts(const QString& logFile)
{
    QFile file(logFile);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList texts;
    for (const QString& line :
         QString::fromLocal8Bit(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        // date, blank, time, blank, text
        const qsizetype afterDate = line.indexOf(QLatin1Char(' '));
        texts.append(line.mid(line.indexOf(QLatin1Char(' '), afterDate + 1) + 1));
    }
    return texts;
}

class EngineRig
{
public:
    // The watched folder is a subfolder of the tree, so a test can take it away and bring it back.
    EngineRig()
        : definitions(settings, autostart, QString()), log(logDir.filePath(QStringLiteral("protokoll.txt"))),
          engine(settings, ui, sounds, log, pump, ticker)
    {
        QObject::connect(&engine, &WatchEngine::statusChanged,
                         [this](WatchStatus status) { ui.recordStatus(status); });
        tree.folder(QStringLiteral("watched"));
        settings.setText(LocalDir, watchedRoot());
        // The default patterns would pass over everything below /tmp.
        settings.setText(IgnorePatterns, QStringLiteral("\\ignoriert \\backups"));
        settings.setInterval(0);
        settings.setUlCase(0);
        // With SettingsReady still false a save only sets the caption of the untitled definition.
        definitions.setCurrentDefinitionFile(
            logDir.filePath(QStringLiteral("Unbenannte FTP-Einstellung.ftplw")));
        definitions.save();
        engine.transferJob().setTimeouts(RemoteTimeouts{10, 10});
    }

    // The watched folder with its trailing separator.
    QString watchedRoot() const { return tree.path(QStringLiteral("watched")) + QDir::separator(); }
    // A file in the watched folder ("sub/a.htm").
    QString watchedFile(const QString& relative, const QByteArray& content = QByteArrayLiteral("x"))
    {
        return tree.file(QStringLiteral("watched/") + relative, content);
    }
    QString watchedPath(const QString& relative) const
    {
        return tree.path(QStringLiteral("watched/") + relative);
    }

    void useServer(const FtpTestServer& server, const QString& remoteDir)
    {
        settings.setText(ServerName, server.serverAddress());
        settings.setText(UserName, FtpTestServer::user());
        settings.setText(Password, FtpTestServer::password());
        settings.setText(RemoteDir, remoteDir);
    }

    // Ticks the monitoring switch; true when monitoring is on afterwards.
    bool activate()
    {
        settings.setSwitch(Switch::Watch, true);
        return settings.watchActive();
    }

    PollCycle& cycle() { return engine.pollCycle(); }
    Activation& activation() { return engine.activation(); }

    // What an activation over plain FTP logs.
    QStringList activatedLines() const
    {
        return {QStringLiteral("FTP-Ladewart aktiviert."),
                QStringLiteral("Hinweis: Die Verbindung zu ") + settings.serverName() +
                    QStringLiteral(
                        " ist unverschlüsselt; Passwort und Dateien gehen im Klartext über das Netz.")};
    }

    // The log's event texts, without date and time.
    QStringList logTexts() const { return LogTexts(log.LogFileName()); }

    // The start lines of the transfers shown so far.
    QStringList startLines() const
    {
        QStringList lines;
        for (const QString& text : ui.statusBarTexts)
            if (text.startsWith(QStringLiteral("Starte Upload von ")) ||
                text.startsWith(QStringLiteral("Lösche Datei ")))
                lines.append(text);
        return lines;
    }

    TempTree tree;
    QTemporaryDir logDir;
    WatchSettings settings;
    NoAutostartStore autostart;
    DefinitionFiles definitions;
    RecordingUserInterface ui;
    RecordingSoundCues sounds;
    ActivityLog log;
    CountingEventPump pump;
    ManualTicker ticker;
    WatchEngine engine;
};

// The content of a file, or a null array when it cannot be read.
inline QByteArray FileContent(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Writes a file outside the watched tree (a server's folder), with its folders.
inline bool WriteFile(const QString& path, const QByteArray& content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(content) == content.size();
}

// True for "prefix [time]", the form of the status texts that end with the time of day.
inline bool IsTimedText(const QString& text, const QString& prefix)
{
    return text.startsWith(prefix + QStringLiteral(" [")) && text.endsWith(QLatin1Char(']')) &&
           text.size() > prefix.size() + 3;
}

} // namespace ladewart::test
