// Uploads small files one session per file to the loopback server, with our operation and with a
// loop of the system curl (one process per file), and prints files per second and the ratio.
#include "ftp/FtpOperations.h"
#include "support/FtpTestServer.h"
#include "support/TempTree.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QStringList>

#include <cstdio>

using namespace ladewart;
using ladewart::test::FtpTestServer;
using ladewart::test::TempTree;

namespace {

constexpr int fileCount = 200;
constexpr int fileSize = 2048;

int Fail(const QString& why)
{
    std::fprintf(stderr, "bench_upload: %s\n", qPrintable(why));
    return 1;
}

double FilesPerSecond(qint64 nanoseconds)
{
    return fileCount / (double(nanoseconds) / 1e9);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);

    FtpTestServer server;
    if (!server.start())
        return Fail(server.errorText());
    TempTree local;
    QStringList names;
    for (int i = 0; i < fileCount; ++i) {
        names << QStringLiteral("datei-%1.htm").arg(i, 3, 10, QLatin1Char('0'));
        local.file(names.last(), QByteArray(fileSize, char('a' + i % 26)));
    }
    for (const QString& folder : {QStringLiteral("/ours"), QStringLiteral("/curl")})
        QDir().mkpath(server.localPath(folder));

    QElapsedTimer clock;
    clock.start();
    for (const QString& name : names) {
        QString text;
        if (ZQFTPSingleFileUpload(server.serverAddress(), FtpTestServer::user(), FtpTestServer::password(),
                                  false, true, local.path(name), QStringLiteral("/ours"), name, text) != 0)
            return Fail(text);
    }
    const qint64 oursNs = clock.nsecsElapsed();

    // %2F makes the folder absolute; singlecwd gives the same one folder change ours makes.
    const QString url = QStringLiteral("ftp://127.0.0.1:%1/%2Fcurl/").arg(server.port());
    const QString credentials = FtpTestServer::user() + QLatin1Char(':') + FtpTestServer::password();
    clock.restart();
    for (const QString& name : names) {
        QProcess curl;
        curl.start(QStringLiteral("curl"),
                   {QStringLiteral("-s"), QStringLiteral("-S"), QStringLiteral("--ftp-method"),
                    QStringLiteral("singlecwd"), QStringLiteral("--user"), credentials, QStringLiteral("-T"),
                    local.path(name), url});
        if (!curl.waitForFinished(60000) || curl.exitStatus() != QProcess::NormalExit || curl.exitCode() != 0)
            return Fail(QStringLiteral("curl failed on %1: %2")
                            .arg(name, QString::fromLocal8Bit(curl.readAllStandardError())));
    }
    const qint64 curlNs = clock.nsecsElapsed();

    for (const QString& folder : {QStringLiteral("/ours"), QStringLiteral("/curl")}) {
        const qsizetype arrived = QDir(server.localPath(folder)).entryList(QDir::Files).size();
        if (arrived != fileCount)
            return Fail(
                QStringLiteral("%1 of %2 files arrived in %3").arg(arrived).arg(fileCount).arg(folder));
    }

    const double ours = FilesPerSecond(oursNs);
    const double reference = FilesPerSecond(curlNs);
    std::printf("upload of %d files of %d bytes, one session per file, loopback, passive\n", fileCount,
                fileSize);
    std::printf("  ours (ZQFTPSingleFileUpload): %8.1f files/s\n", ours);
    std::printf("  curl (one process per file):  %8.1f files/s\n", reference);
    std::printf("  ratio ours / curl: %.2f (target: at least 1.00) %s\n", ours / reference,
                ours >= reference ? "met" : "MISSED");
    return 0;
}
