#include "engine/TransferJob.h"

#include "engine/SoundCues.h"
#include "engine/StatusDisplay.h"
#include "engine/UserInterface.h"
#include "log/ActivityLog.h"
#include "settings/WatchSettings.h"
#include "util/PathHelpers.h"
#include "util/TextHelpers.h"
#include "util/TimeText.h"

namespace ladewart {

namespace {

const QString CrLf = QStringLiteral("\r\n");

} // namespace

TransferJob::TransferJob(const WatchSettings& settings, UserInterface& ui, SoundCues& sounds,
                         ActivityLog& log, StatusDisplay& status)
    : m_settings(settings), m_ui(ui), m_sounds(sounds), m_log(log), m_status(status)
{
}

QString TransferJob::ApplyNameCase(const QString& text) const
{
    switch (m_settings.ulCase()) {
    case 1:
        return text.toUpper();
    case 2:
        return text.toLower();
    default:
        return text;
    }
}

RemoteTarget TransferJob::MapToRemote(const QString& localPath) const
{
    // The folder entry adds the final separator on leaving the field; a folder that came from a
    // hand-edited file without it must not put a "/" in front of every relative folder.
    const QString localDir = WithTrailingBackslash(m_settings.localDir());
    const QString remoteDir = m_settings.remoteDir();
    QString folder;
    QString name;
    SplitPath(localPath, folder, name);

    RemoteTarget target;
    target.remoteName = ApplyNameCase(name);
    const QString relative = folder.mid(localDir.size());
    const QString separator =
        remoteDir != QLatin1String("/") && !relative.isEmpty() ? QStringLiteral("/") : QString();
    target.remoteFolder =
        ApplyNameCase(ConvertSlashes(remoteDir + separator + relative, int(SlashDirection::ToRemote)));
    const QLatin1Char slash('/');
    target.displayUrl =
        QStringLiteral("ftp://") + m_settings.serverName() +
        (target.remoteFolder.startsWith(slash) ? QString() : QString(slash)) + target.remoteFolder +
        (target.remoteFolder.endsWith(slash) ? QString() : QString(slash)) + target.remoteName;
    return target;
}

QString TransferJob::StartLine(const QString& localPath, TransferKind kind, bool binary,
                               const RemoteTarget& target) const
{
    const QString action = kind == TransferKind::Upload ? QStringLiteral("Starte Upload von ") + localPath +
                                                              QStringLiteral(" nach ") + target.displayUrl
                                                        : QStringLiteral("Lösche Datei ") + target.displayUrl;
    return action + QStringLiteral(" (Mode: ") +
           ChooseText(QStringLiteral("Binär"), binary, QStringLiteral("Ascii")) + QLatin1Char('/') +
           ChooseText(QStringLiteral("Passiv"), m_settings.passive(), QStringLiteral("Aktiv")) +
           QLatin1Char(')');
}

int TransferJob::HandleChangedFile(const QString& localPath, TransferKind kind, bool binary)
{
    const QString localDir = m_settings.localDir();
    if (localPath.left(localDir.size()).compare(localDir, Qt::CaseInsensitive) != 0)
        return 0;

    m_status.showServerAccess();
    const RemoteTarget target = MapToRemote(localPath);
    const QString startLine = StartLine(localPath, kind, binary, target);
    m_ui.setStatusBarText(startLine);
    m_log.WriteLog(startLine);

    const bool active = !m_settings.passive();
    QString errorText;
    int result = 0;
    if (kind == TransferKind::Upload) {
        // A file gone since the scan was not sent, so it must not be reported as sent.
        if (!FileExists(localPath)) {
            m_ui.setStatusBarText(QStringLiteral("Upload von ") + target.displayUrl +
                                  QStringLiteral(" übersprungen: Datei nicht mehr vorhanden") +
                                  StatusTimeStamp());
            m_log.WriteLog(QStringLiteral("[ÜBERSPRUNGEN: Datei nicht mehr vorhanden]"));
            m_status.refresh();
            return 0;
        }
        m_sounds.PlaySoundCue(QStringLiteral("hit"));
        result = ZQFTPSingleFileUpload(m_settings.serverName(), m_settings.userName(), m_settings.password(),
                                       active, binary, localPath, target.remoteFolder, target.remoteName,
                                       errorText, m_timeouts);
        m_sounds.PlaySoundCue(QStringLiteral("upl"));
    } else {
        if (m_settings.confirmDelete() && !ConfirmDeletion(target.displayUrl))
            return 0;
        m_sounds.PlaySoundCue(QStringLiteral("hit"));
        result = ZQFTPSingleFileDelete(m_settings.serverName(), m_settings.userName(), m_settings.password(),
                                       active, target.remoteFolder, target.remoteName, errorText, m_timeouts);
        m_sounds.PlaySoundCue(QStringLiteral("del"));
    }

    if (result != 0) {
        ReportFailure(errorText);
    } else {
        m_ui.setStatusBarText(
            ChooseText(QStringLiteral("Upload"), kind == TransferKind::Upload, QStringLiteral("Löschen")) +
            QStringLiteral(" von ") + target.displayUrl + QStringLiteral(" OK") + StatusTimeStamp());
        m_log.WriteLog(QStringLiteral("[OK]"));
    }
    m_status.refresh();
    return result;
}

bool TransferJob::ConfirmDeletion(const QString& displayUrl)
{
    if (m_ui.askYesNo(QStringLiteral("Soll die Datei ") + displayUrl + CrLf +
                          QStringLiteral("wirklich gelöscht werden?"),
                      false))
        return true;
    const QString declined =
        QStringLiteral("Abbruch durch Anwender: ") + displayUrl + QStringLiteral(" wurde nicht gelöscht.");
    m_ui.setStatusBarText(declined);
    m_log.WriteLog(QLatin1Char('[') + declined + QLatin1Char(']'));
    m_status.refresh();
    return false;
}

void TransferJob::ReportFailure(const QString& errorText)
{
    m_sounds.PlaySoundCue(QStringLiteral("err"));
    QString statusText;
    if (m_settings.ignoreErrors()) {
        statusText = QStringLiteral("FTP-FEHLER -> siehe Protokoll") + StatusTimeStamp();
    } else {
        m_ui.showMainWindow();
        m_ui.showMessage(MessageIcon::Error,
                         QStringLiteral("Bei der letzten FTP-Aktion kam es zu folgendem Problem:") + CrLf +
                             CrLf + errorText);
        statusText = QStringLiteral("ABBRUCH WEGEN FTP-FEHLER - LADEWART DEAKTIVIERT") + StatusTimeStamp();
    }
    m_ui.setStatusBarText(statusText);
    m_log.WriteLog(QStringLiteral("[FEHLER: ") + QString(errorText).replace(CrLf, QStringLiteral(" ")) +
                   QLatin1Char(']'));
}

} // namespace ladewart
