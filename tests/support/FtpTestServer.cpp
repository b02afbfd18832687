/*
 * Runs the FTP test server script under python3 as a child process and lets a test steer and
 * inspect it through one temporary folder. That folder holds the served root tree, the command
 * log, the server's stderr and the release and refuse files. start() builds the command line from
 * the behaviour and quirks, then takes the first stdout line as the port. Tests later create or
 * write the release and refuse files to change the running server. They read what it did from the
 * root tree on disk, from the log, or through nameList's own client. stop(), also run by the
 * destructor, closes stdin and resets the port to 0.
 */
#include "support/FtpTestServer.h"

#include "support/ServerChecks.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QRegularExpression>

namespace ladewart::test {

namespace {

// One budget for the whole start: waitForStarted and the wait for the port line share it.
constexpr int startSeconds = 20;
constexpr int stopMilliseconds = 5000;
constexpr int listingMilliseconds = 20000;

// NLST of one folder with Python's own FTP client: host, port, user, password, folder.
const char* const nameListScript = R"(import ftplib, sys
ftp = ftplib.FTP()
ftp.connect(sys.argv[1], int(sys.argv[2]), timeout=20)
ftp.login(sys.argv[3], sys.argv[4])
sys.stdout.write("\n".join(ftp.nlst(sys.argv[5])))
ftp.quit()
)";

// Empty when the file cannot be opened, so a failure message then just ends without stderr text.
QString readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// A normal exit without a QProcess error reports its exit code; a crash, a failed launch or a
// timeout reports Qt's error text instead.
QString HowItEnded(const QProcess& process)
{
    if (process.exitStatus() == QProcess::NormalExit && process.error() == QProcess::UnknownError)
        return QStringLiteral("exit code %1").arg(process.exitCode());
    return process.errorString();
}

// None maps to empty text, but start() only asks for the other values.
QString RefusalArgument(FtpTestServer::RenameRefusal refusal)
{
    switch (refusal) {
    case FtpTestServer::RenameRefusal::OntoExisting:
        return QStringLiteral("onto-existing");
    case FtpTestServer::RenameRefusal::Every:
        return QStringLiteral("every");
    case FtpTestServer::RenameRefusal::From:
        return QStringLiteral("from");
    case FtpTestServer::RenameRefusal::None:
        break;
    }
    return {};
}

} // namespace

FtpTestServer::FtpTestServer(Behaviour behaviour, const QString& listenAddress)
    : m_behaviour(behaviour), m_listenAddress(listenAddress)
{
}

FtpTestServer::~FtpTestServer()
{
    stop();
}

bool FtpTestServer::start()
{
    if (!m_dir.isValid()) {
        m_error = QStringLiteral("no temporary folder for the FTP test server: ") + m_dir.errorString();
        return false;
    }
    // Creates root/home/user, so the login folder exists before the server serves it.
    QDir(m_dir.path()).mkpath(QStringLiteral("root") + loginFolder());

    const QString stderrFile = m_dir.filePath(QStringLiteral("server-stderr.txt"));
    QStringList args{QStringLiteral(LADEWART_FTP_TEST_SERVER), QStringLiteral("--host"), m_listenAddress};
    const QString log = m_dir.filePath(QStringLiteral("commands.log"));
    // Silent and Proxy get only a mode and a log; every quirk is ignored for them.
    if (m_behaviour == Behaviour::Silent) {
        args << QStringLiteral("--mode") << QStringLiteral("silent") << QStringLiteral("--log") << log;
    } else if (m_behaviour == Behaviour::Proxy) {
        args << QStringLiteral("--mode") << QStringLiteral("proxy") << QStringLiteral("--log") << log;
    } else {
        args << QStringLiteral("--mode") << QStringLiteral("ftp") << QStringLiteral("--root")
             << m_dir.filePath(QStringLiteral("root")) << QStringLiteral("--login") << loginFolder()
             << QStringLiteral("--user") << user() << QStringLiteral("--password") << password()
             << QStringLiteral("--log") << log;
        if (m_quirks.maxPerAddress > 0)
            args << QStringLiteral("--max-per-address") << QString::number(m_quirks.maxPerAddress);
        if (m_quirks.refuseRename != RenameRefusal::None)
            args << QStringLiteral("--refuse-rename") << RefusalArgument(m_quirks.refuseRename);
        // Each name becomes its own option pair, e.g. abortStore {"a.txt","b.txt"} gives
        // --abort-store a.txt --abort-store b.txt.
        for (const auto& [option, names] :
             {std::pair{QStringLiteral("--abort-store"), m_quirks.abortStore},
              std::pair{QStringLiteral("--truncate-store"), m_quirks.truncateStore},
              std::pair{QStringLiteral("--refuse-store"), m_quirks.refuseStore},
              std::pair{QStringLiteral("--disk-full"), m_quirks.diskFull},
              std::pair{QStringLiteral("--refuse-enter"), m_quirks.refuseEnter}})
            for (const QString& name : names)
                args << option << name;
        for (const auto& [on, option] : {std::pair{m_quirks.dropAfterJob, "--drop-after-job"},
                                         std::pair{m_quirks.refuseDotNames, "--refuse-dot-names"},
                                         std::pair{m_quirks.withoutSize, "--without-size"},
                                         std::pair{m_quirks.echoPassword, "--echo-password"},
                                         std::pair{m_quirks.textWithLf, "--text-with-lf"}})
            if (on)
                args << QString::fromLatin1(option);
        // Both paths are always passed, even though neither file exists yet, so
        // releaseHeldUpload() and refuse() can act on the server later.
        args << QStringLiteral("--release-file") << releaseFile();
        args << QStringLiteral("--refuse-file") << refuseFile();
        args << QStringLiteral("--login-delay") << QString::number(m_quirks.loginDelaySeconds)
             << QStringLiteral("--reply-delay") << QString::number(m_quirks.replyDelayMilliseconds);
    }
    // Kept in a file so a failed start can quote it.
    m_process.setStandardErrorFile(stderrFile);
    m_process.start(QStringLiteral("/usr/bin/python3"), args);

    // Started before waitForStarted, so the read loop only gets what is left of the 20 s.
    const QDeadlineTimer deadline(startSeconds * 1000);
    if (m_process.waitForStarted(startSeconds * 1000)) {
        // Ends on a complete line, on the process exiting or on expiry; qMax keeps the wait at 1
        // ms or more once little time remains.
        while (!m_process.canReadLine() && m_process.state() == QProcess::Running && !deadline.hasExpired())
            m_process.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime())));
    }
    bool ok = false;
    // Only a first line holding a number from 1 to 65535 counts; "abc", "0" or "70000" fail.
    const uint port =
        m_process.canReadLine() ? QString::fromUtf8(m_process.readLine()).trimmed().toUInt(&ok) : 0;
    if (ok && port > 0 && port <= 0xFFFF) {
        m_port = quint16(port);
        return true;
    }

    // Still running means it gave no port in time; otherwise say how it ended.
    const QString state = m_process.state() == QProcess::Running
                              ? QStringLiteral("no port within %1 s").arg(startSeconds)
                              : HowItEnded(m_process);
    // Stops the child before recording the error; stop() leaves m_error alone.
    stop();
    m_error = QStringLiteral("FTP test server did not start (%1): %2").arg(state, readAll(stderrFile));
    return false;
}

void FtpTestServer::stop()
{
    // Returns at once after a failed or never-made start, so the destructor can always call this.
    if (m_process.state() == QProcess::NotRunning)
        return;
    // The server ends itself when its stdin closes.
    m_process.closeWriteChannel();
    // Waits up to 5 s for the server to quit, then kills it and waits up to 5 s more.
    if (!m_process.waitForFinished(stopMilliseconds)) {
        m_process.kill();
        m_process.waitForFinished(stopMilliseconds);
    }
    m_port = 0;
}

QString FtpTestServer::serverAddress() const
{
    // IPv6 literals get brackets: "::1" with port 2121 gives "[::1]:2121".
    const QString host = m_listenAddress.contains(QLatin1Char(':'))
                             ? QLatin1Char('[') + m_listenAddress + QLatin1Char(']')
                             : m_listenAddress;
    return host + QLatin1Char(':') + QString::number(m_port);
}

QString FtpTestServer::rootPath() const
{
    return QDir::toNativeSeparators(m_dir.filePath(QStringLiteral("root"))) + QDir::separator();
}

QString FtpTestServer::localPath(const QString& remotePath) const
{
    // "a.txt" becomes "/home/user/a.txt" and "/dir/a.txt" stays as it is; cleanPath then tidies
    // the joined path.
    const QString absolute =
        remotePath.startsWith(QLatin1Char('/')) ? remotePath : loginFolder() + QLatin1Char('/') + remotePath;
    return QDir::toNativeSeparators(QDir::cleanPath(m_dir.filePath(QStringLiteral("root")) + absolute));
}

QString FtpTestServer::releaseFile() const
{
    return m_dir.filePath(QStringLiteral("release"));
}

bool FtpTestServer::releaseHeldUpload()
{
    QFile release(releaseFile());
    // Creates the file, or empties it if it already exists; the result is only whether it could be
    // opened.
    return release.open(QIODevice::WriteOnly);
}

QString FtpTestServer::refuseFile() const
{
    return m_dir.filePath(QStringLiteral("refuse"));
}

bool FtpTestServer::refuse(const QStringList& verbs)
{
    // True when there is no refuse file, either because there was none or because it was removed.
    if (verbs.isEmpty())
        return !QFile::exists(refuseFile()) || QFile::remove(refuseFile());
    QFile file(refuseFile());
    const QByteArray listing = verbs.join(QLatin1Char(' ')).toUtf8();
    // {"USER","STOR"} is written as "USER STOR"; true only when every byte was written.
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(listing) == listing.size();
}

QStringList FtpTestServer::nameList(const QString& remoteFolder) const
{
    QProcess client;
    client.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral("-c"), QString::fromUtf8(nameListScript), m_listenAddress,
                  QString::number(m_port), user(), password(), remoteFolder});
    // A timeout, a crash or a nonzero exit of the client all give the empty list.
    if (!client.waitForFinished(listingMilliseconds) || client.exitStatus() != QProcess::NormalExit ||
        client.exitCode() != 0)
        return {};
    // SkipEmptyParts makes an empty folder an empty list rather than one empty name.
    return QString::fromUtf8(client.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QMap<QString, QByteArray> FtpTestServer::files(const QString& remoteFolder) const
{
    // Reads the server's disk directly, not over FTP.
    return FolderContents(localPath(remoteFolder));
}

QStringList FtpTestServer::commandLog() const
{
    // Rereads the whole log file on each call; empty when it does not exist yet.
    return readAll(m_dir.filePath(QStringLiteral("commands.log")))
        .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QStringList FtpTestServer::commandsSince(qsizetype mark, const QString& verbs) const
{
    // mark is an earlier commandLog().size(); verbs is used as an unescaped regex alternation that
    // must be followed by a space, so "STOR|DELE" matches "STOR a.txt" but not "STORE x".
    return commandLog().mid(mark).filter(QRegularExpression(QStringLiteral("^(%1) ").arg(verbs)));
}

} // namespace ladewart::test
