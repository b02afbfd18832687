// Uploads 500 changed small files through the real path (poll cycle, jobs, log) and, against the
// same server in the same run, with `lftp mirror -R --parallel=1`; prints files per second and the
// ratio for plain loopback and for a server that delays every reply by 10 ms.
#include "support/EngineRig.h"
#include "support/FtpTestServer.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>

#include <cstdio>
#include <optional>

using namespace ladewart;
using namespace ladewart::test;

namespace {

constexpr int fileCount = 500;
constexpr int fileSize = 2048;

struct Condition
{
    const char* name;
    FtpTestServer::Quirks quirks;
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

bool AllArrived(const FtpTestServer& server, const QString& folder)
{
    return QDir(server.localPath(folder)).entryList(QDir::Files).size() == fileCount;
}

// Our side: a watched folder gains 500 files, and one poll cycle sends them. Nanoseconds, or none.
std::optional<qint64> Ours(const FtpTestServer& server, QString& error)
{
    EngineRig rig;
    rig.useServer(server, QStringLiteral("/ours"));
    rig.settings.setSwitch(Switch::Passiv, true);
    // Binary, as lftp sends them.
    rig.settings.setText(TextTypes, QStringLiteral(".txt"));
    rig.settings.setText(BinaryTypes, QStringLiteral(".htm"));
    if (!rig.activate()) {
        error = QStringLiteral("monitoring did not start");
        return std::nullopt;
    }
    for (int i = 0; i < fileCount; ++i)
        rig.watchedFile(QStringLiteral("datei-%1.htm").arg(i, 3, 10, QLatin1Char('0')),
                        QByteArray(fileSize, char('a' + i % 26)));
    QElapsedTimer clock;
    clock.start();
    rig.cycle().PollFileSystem();
    const qint64 elapsed = clock.nsecsElapsed();
    if (!AllArrived(server, QStringLiteral("/ours"))) {
        error = QStringLiteral("not all files arrived: ") + rig.logTexts().join(QLatin1Char('\n')).right(500);
        return std::nullopt;
    }
    return elapsed;
}

// The reference: lftp mirrors the same kind of folder over one connection.
std::optional<qint64> Lftp(const FtpTestServer& server, QString& error)
{
    TempTree local;
    for (int i = 0; i < fileCount; ++i)
        local.file(QStringLiteral("quelle/datei-%1.htm").arg(i, 3, 10, QLatin1Char('0')),
                   QByteArray(fileSize, char('a' + i % 26)));
    const QString script = QStringLiteral("set ftp:ssl-allow no; set net:max-retries 1; "
                                          "mirror -R --parallel=1 \"%1\" /lftp; quit")
                               .arg(local.path(QStringLiteral("quelle")));
    QElapsedTimer clock;
    clock.start();
    QProcess lftp;
    lftp.start(QStringLiteral("lftp"),
               {QStringLiteral("-u"), FtpTestServer::user() + QLatin1Char(',') + FtpTestServer::password(),
                QStringLiteral("-p"), QString::number(server.port()), QStringLiteral("-e"), script,
                QStringLiteral("127.0.0.1")});
    if (!lftp.waitForFinished(600000) || lftp.exitStatus() != QProcess::NormalExit || lftp.exitCode() != 0) {
        error = QStringLiteral("lftp failed: ") + QString::fromLocal8Bit(lftp.readAllStandardError());
        return std::nullopt;
    }
    const qint64 elapsed = clock.nsecsElapsed();
    if (!AllArrived(server, QStringLiteral("/lftp"))) {
        error = QStringLiteral("not all of lftp's files arrived");
        return std::nullopt;
    }
    return elapsed;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (QStandardPaths::findExecutable(QStringLiteral("lftp")).isEmpty())
        return Fail(QStringLiteral("lftp is not installed (scripts/install-deps installs it)"));

    const Condition conditions[] = {
        {"plain loopback", {}},
        {"every reply 10 ms late", {.replyDelayMilliseconds = 10}},
    };
    std::printf("upload of %d changed files of %d bytes, one connection, passive\n", fileCount, fileSize);
    bool met = true;
    for (const Condition& condition : conditions) {
        FtpTestServer server;
        server.setQuirks(condition.quirks);
        if (!server.start())
            return Fail(server.errorText());
        QString error;
        const std::optional<qint64> ours = Ours(server, error);
        if (!ours)
            return Fail(error);
        const std::optional<qint64> lftp = Lftp(server, error);
        if (!lftp)
            return Fail(error);
        const double oursRate = FilesPerSecond(*ours);
        const double lftpRate = FilesPerSecond(*lftp);
        met = met && oursRate >= lftpRate;
        std::printf("%s:\n", condition.name);
        std::printf("  ours (poll cycle, jobs, log): %8.1f files/s\n", oursRate);
        std::printf("  lftp mirror -R --parallel=1:  %8.1f files/s\n", lftpRate);
        std::printf("  ratio ours / lftp: %.2f (target: at least 1.00) %s\n", oursRate / lftpRate,
                    oursRate >= lftpRate ? "met" : "MISSED");
    }
    return met ? 0 : 2;
}
