// Uploads 500 changed small files through the real path (poll cycle, jobs, log) and, against the
// same server in the same run, with `lftp mirror -R --parallel=1`; prints files per second and the
// ratio for plain loopback, for a server that delays every reply by 10 ms, and for FTPS (vsftpd,
// explicit TLS; needs root, as vsftpd does). The two sides take turns for a few rounds and each
// side's best round counts, so that other load on the machine does not decide the ratio.
#include "support/EngineRig.h"
#include "support/FtpTestServer.h"
#include "support/VsftpdServer.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <limits>
#include <optional>

using namespace ladewart;
using namespace ladewart::test;

namespace {

constexpr int fileCount = 500;
constexpr int fileSize = 2048;
constexpr int rounds = 3;

// Where both sides upload to.
struct Site
{
    QString address;
    quint16 port = 0;
    QString user;
    QString password;
    QString caFile;                                   // set: explicit FTPS trusting this authority
    QString oursFolder;                               // remote folder below which we upload (exists)
    QString lftpFolder;                               // remote folder lftp makes, plus the round
    std::function<QString(const QString&)> localPath; // of a remote path
};

int Fail(const QString& why)
{
    std::fprintf(stderr, "bench_upload: %s\n", qPrintable(why));
    return 1;
}

double FilesPerSecond(qint64 nanoseconds)
{
    return fileCount / (double(nanoseconds) / 1e9);
}

bool AllArrived(const Site& site, const QString& folder)
{
    return QDir(site.localPath(folder)).entryList(QDir::Files).size() == fileCount;
}

QString FileName(int i)
{
    return QStringLiteral("datei-%1.htm").arg(i, 3, 10, QLatin1Char('0'));
}

// Our side: a watched folder gains 500 files in a subfolder of the round, and one poll cycle sends
// them (making the remote subfolder). Nanoseconds, or none.
std::optional<qint64> Ours(const Site& site, int round, QString& error)
{
    EngineRig rig;
    rig.settings.setText(ServerName, site.address);
    rig.settings.setText(UserName, site.user);
    rig.settings.setText(Password, site.password);
    rig.settings.setText(RemoteDir, site.oursFolder);
    rig.settings.setSwitch(Switch::Passiv, true);
    rig.settings.setSwitch(Switch::MkDirs, true);
    rig.settings.setTlsMode(site.caFile.isEmpty() ? 0 : 1);
    rig.engine.transferJob().setCaFile(site.caFile);
    // Binary, as lftp sends them.
    rig.settings.setText(TextTypes, QStringLiteral(".txt"));
    rig.settings.setText(BinaryTypes, QStringLiteral(".htm"));
    if (!rig.activate()) {
        error = QStringLiteral("monitoring did not start");
        return std::nullopt;
    }
    const QString subfolder = QStringLiteral("runde-") + QString::number(round);
    for (int i = 0; i < fileCount; ++i)
        rig.watchedFile(subfolder + QLatin1Char('/') + FileName(i), QByteArray(fileSize, char('a' + i % 26)));
    QElapsedTimer clock;
    clock.start();
    rig.cycle().PollFileSystem();
    const qint64 elapsed = clock.nsecsElapsed();
    if (!AllArrived(site, site.oursFolder + QLatin1Char('/') + subfolder)) {
        error = QStringLiteral("not all files arrived: ") + rig.logTexts().join(QLatin1Char('\n')).right(500);
        return std::nullopt;
    }
    return elapsed;
}

// The reference: lftp mirrors the same kind of folder over one connection.
std::optional<qint64> Lftp(const Site& site, int round, QString& error)
{
    TempTree local;
    for (int i = 0; i < fileCount; ++i)
        local.file(QStringLiteral("quelle/") + FileName(i), QByteArray(fileSize, char('a' + i % 26)));
    const QString target = site.lftpFolder + QLatin1Char('-') + QString::number(round);
    const QString tls = site.caFile.isEmpty()
                            ? QStringLiteral("set ftp:ssl-allow no; ")
                            : QStringLiteral("set ftp:ssl-force true; set ftp:ssl-protect-data true; "
                                             "set ssl:ca-file \"%1\"; ")
                                  .arg(site.caFile);
    const QString script =
        tls + QStringLiteral("set net:max-retries 1; mirror -R --parallel=1 \"%1\" %2; quit")
                  .arg(local.path(QStringLiteral("quelle")), target);
    QElapsedTimer clock;
    clock.start();
    QProcess lftp;
    lftp.start(QStringLiteral("lftp"),
               {QStringLiteral("-u"), site.user + QLatin1Char(',') + site.password, QStringLiteral("-p"),
                QString::number(site.port), QStringLiteral("-e"), script, QStringLiteral("127.0.0.1")});
    if (!lftp.waitForFinished(600000) || lftp.exitStatus() != QProcess::NormalExit || lftp.exitCode() != 0) {
        error = QStringLiteral("lftp failed: ") + QString::fromLocal8Bit(lftp.readAllStandardError());
        return std::nullopt;
    }
    const qint64 elapsed = clock.nsecsElapsed();
    if (!AllArrived(site, target)) {
        error = QStringLiteral("not all of lftp's files arrived");
        return std::nullopt;
    }
    return elapsed;
}

// Both sides against one site, taking turns; false when either failed.
bool Compare(const char* condition, const Site& site, bool& met)
{
    std::printf("%s, best of %d rounds each:\n", condition, rounds);
    qint64 oursBest = std::numeric_limits<qint64>::max();
    qint64 lftpBest = std::numeric_limits<qint64>::max();
    for (int round = 1; round <= rounds; ++round) {
        QString error;
        const std::optional<qint64> ours = Ours(site, round, error);
        const std::optional<qint64> lftp = ours ? Lftp(site, round, error) : std::nullopt;
        if (!ours || !lftp) {
            Fail(error);
            return false;
        }
        std::printf("  round %d: ours %.1f, lftp %.1f files/s\n", round, FilesPerSecond(*ours),
                    FilesPerSecond(*lftp));
        oursBest = std::min(oursBest, *ours);
        lftpBest = std::min(lftpBest, *lftp);
    }
    const double oursRate = FilesPerSecond(oursBest);
    const double lftpRate = FilesPerSecond(lftpBest);
    met = met && oursRate >= lftpRate;
    std::printf("  ours (poll cycle, jobs, log): %8.1f files/s\n", oursRate);
    std::printf("  lftp mirror -R --parallel=1:  %8.1f files/s\n", lftpRate);
    std::printf("  ratio ours / lftp: %.2f (target: at least 1.00) %s\n", oursRate / lftpRate,
                oursRate >= lftpRate ? "met" : "MISSED");
    std::fflush(stdout);
    return true;
}

Site PlainSite(const FtpTestServer& server)
{
    QDir().mkpath(server.localPath(QStringLiteral("/ours")));
    return {server.serverAddress(),
            server.port(),
            FtpTestServer::user(),
            FtpTestServer::password(),
            QString(),
            QStringLiteral("/ours"),
            QStringLiteral("/lftp"),
            [&server](const QString& remote) { return server.localPath(remote); }};
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (QStandardPaths::findExecutable(QStringLiteral("lftp")).isEmpty())
        return Fail(QStringLiteral("lftp is not installed (scripts/install-deps installs it)"));

    std::printf("upload of %d changed files of %d bytes, one connection, passive\n", fileCount, fileSize);
    bool met = true;
    const std::pair<const char*, FtpTestServer::Quirks> plainConditions[] = {
        {"plain loopback", {}},
        {"every reply 10 ms late", {.replyDelayMilliseconds = 10}},
    };
    for (const auto& [name, quirks] : plainConditions) {
        FtpTestServer server;
        server.setQuirks(quirks);
        if (!server.start())
            return Fail(server.errorText());
        if (!Compare(name, PlainSite(server), met))
            return 1;
    }
    if (!VsftpdServer::available()) {
        std::printf("FTPS: skipped (vsftpd missing or not root)\n");
    } else {
        VsftpdServer server(VsftpdServer::Tls::Explicit);
        if (!server.start())
            return Fail(server.errorText());
        const Site site{server.serverAddress(),
                        server.serverAddress().section(QLatin1Char(':'), 1).toUShort(),
                        VsftpdServer::user(),
                        QString(),
                        server.caFile(),
                        QStringLiteral("/pub"),
                        QStringLiteral("/pub/lftp"),
                        [&server](const QString& remote) { return server.localPath(remote); }};
        if (!Compare("FTPS (vsftpd, explicit TLS)", site, met))
            return 1;
    }
    return met ? 0 : 2;
}
