/*
 * Runs vsftpd as a child process on loopback so the FTPS tests talk to a real server. start()
 * first makes keys and certificates with the openssl command inside the temporary folder, derives
 * the two key pins, lays out the anonymous root, writes the configuration and then polls the
 * chosen port until the server accepts connections. run() is the shared helper for those one-shot
 * commands and fills m_error when one fails. setCertificate() must come before start(); the
 * accessors afterwards read files from the same folder, and the destructor stops the process.
 */
#include "support/VsftpdServer.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace ladewart::test {

namespace {

// One budget for bringing the server up: it bounds waitForStarted and also the deadline of the
// accept polling, which starts counting just before waitForStarted, so the polling only gets what
// the start left over.
constexpr int startMilliseconds = 20000;
const QString vsftpd = QStringLiteral("/usr/sbin/vsftpd");

// A port nothing listens on right now, chosen by the system.
quint16 FreePort()
{
    // Binding to port 0 (sin_port stays zero from the value-initialisation) lets the system pick a
    // free port, and getsockname reads back which one. The socket is closed again before vsftpd
    // binds that port; any failing call gives 0.
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return 0;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    quint16 port = 0;
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    close(fd);
    return port;
}

bool Accepts(quint16 port)
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return false;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    close(fd);
    return ok;
}

} // namespace

VsftpdServer::VsftpdServer(Tls tls, Versions versions) : m_tls(tls), m_versions(versions) {}

// Stops a running server in two stages: terminate with up to 5 s to end, then kill with up to 5 s
// more, so the process does not outlive the object.
VsftpdServer::~VsftpdServer()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.terminate();
        if (!m_process.waitForFinished(5000)) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
}

bool VsftpdServer::available()
{
    // Both must hold: the program is executable at its fixed path, and the effective user id is 0.
    return QFileInfo(vsftpd).isExecutable() && geteuid() == 0;
}

bool VsftpdServer::run(const QString& program, const QStringList& arguments, const QByteArray& input,
                       QByteArray* output)
{
    QProcess process;
    // Relative names such as "ca.key" in the commands of start() resolve against the temporary
    // folder.
    process.setWorkingDirectory(m_dir.path());
    process.start(program, arguments);
    // The input is written at once and the write channel closed, so a command reading standard
    // input, like the digest step of pinOf(), sees its end; left open, it would wait until the 30
    // s timeout.
    process.write(input);
    process.closeWriteChannel();
    // Success needs all three: finished within 30 s, no crash, exit code 0.
    const bool ok = process.waitForFinished(30000) && process.exitStatus() == QProcess::NormalExit &&
                    process.exitCode() == 0;
    // Standard output is handed back even when the command failed.
    if (output)
        *output = process.readAllStandardOutput();
    // The error names the whole command line followed by its standard error, as in "openssl req
    // ...: <message>".
    if (!ok)
        m_error = program + QLatin1Char(' ') + arguments.join(QLatin1Char(' ')) + QStringLiteral(": ") +
                  QString::fromLocal8Bit(process.readAllStandardError());
    return ok;
}

// Turns a key file into a pin in two openssl runs: the public half exported as DER, then its
// SHA-256 digest in binary, which is base64-encoded behind "sha256//". Either run failing gives an
// empty string, with m_error naming the command.
QString VsftpdServer::pinOf(const QString& keyFile)
{
    QByteArray der;
    if (!run(QStringLiteral("openssl"),
             {QStringLiteral("pkey"), QStringLiteral("-in"), keyFile, QStringLiteral("-pubout"),
              QStringLiteral("-outform"), QStringLiteral("DER")},
             {}, &der))
        return {};
    QByteArray digest;
    if (!run(QStringLiteral("openssl"),
             {QStringLiteral("dgst"), QStringLiteral("-sha256"), QStringLiteral("-binary")}, der, &digest))
        return {};
    return QStringLiteral("sha256//") + QString::fromLatin1(digest.toBase64());
}

// Every failure returns false; failing openssl or chown runs leave their message in m_error, while
// a failed write of ext.cnf, vsftpd.conf or openssl.cnf returns false with m_error unchanged.
bool VsftpdServer::start()
{
    if (!m_dir.isValid()) {
        m_error = QStringLiteral("no temporary folder: ") + m_dir.errorString();
        return false;
    }
    const QString openssl = QStringLiteral("openssl");
    const QString subject = QStringLiteral("-subj");
    // ForAnotherName only changes the name in the subject and subjectAltName; SignedByTestCa,
    // SelfSigned and Expired all name localhost and 127.0.0.1.
    const bool anotherName = m_certificate == Certificate::ForAnotherName;
    const QString name = anotherName ? QStringLiteral("ftp.example.org") : QStringLiteral("localhost");
    const QString altNames = anotherName ? QStringLiteral("subjectAltName=DNS:ftp.example.org")
                                         : QStringLiteral("subjectAltName=DNS:localhost,IP:127.0.0.1");
    // The authority is made for every certificate kind, SelfSigned included, so caFile() and
    // otherKeyPin() have a key and certificate behind them whenever start() gets past this step.
    if (!run(openssl,
             {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
              QStringLiteral("rsa:2048"), QStringLiteral("-nodes"), QStringLiteral("-keyout"),
              QStringLiteral("ca.key"), QStringLiteral("-out"), QStringLiteral("ca.pem"),
              QStringLiteral("-days"), QStringLiteral("2"), subject, QStringLiteral("/CN=Ladewart Test CA")}))
        return false;
    // Self-signed: one req -x509 run makes key and certificate together, with the names added
    // through -addext.
    if (m_certificate == Certificate::SelfSigned) {
        if (!run(openssl, {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                           QStringLiteral("rsa:2048"), QStringLiteral("-nodes"), QStringLiteral("-keyout"),
                           QStringLiteral("server.key"), QStringLiteral("-out"), QStringLiteral("server.pem"),
                           QStringLiteral("-days"), QStringLiteral("2"), subject,
                           QStringLiteral("/CN=") + name, QStringLiteral("-addext"), altNames}))
            return false;
    } else {
        // Every other kind: a request for a new key, which the authority signs below.
        if (!run(openssl, {QStringLiteral("req"), QStringLiteral("-newkey"), QStringLiteral("rsa:2048"),
                           QStringLiteral("-nodes"), QStringLiteral("-keyout"), QStringLiteral("server.key"),
                           QStringLiteral("-out"), QStringLiteral("server.csr"), subject,
                           QStringLiteral("/CN=") + name}))
            return false;
        // x509 -req takes the subjectAltName line from an extension file, hence ext.cnf.
        QFile extensions(m_dir.filePath(QStringLiteral("ext.cnf")));
        if (!extensions.open(QIODevice::WriteOnly) || extensions.write(altNames.toLatin1() + '\n') < 0)
            return false;
        extensions.close();
        // A negative count of days ends the certificate before it begins: expired from the start.
        const QString days =
            m_certificate == Certificate::Expired ? QStringLiteral("-1") : QStringLiteral("2");
        // -CAcreateserial lets openssl create the serial file the authority needs when it first
        // signs.
        if (!run(openssl,
                 {QStringLiteral("x509"), QStringLiteral("-req"), QStringLiteral("-in"),
                  QStringLiteral("server.csr"), QStringLiteral("-CA"), QStringLiteral("ca.pem"),
                  QStringLiteral("-CAkey"), QStringLiteral("ca.key"), QStringLiteral("-CAcreateserial"),
                  QStringLiteral("-out"), QStringLiteral("server.pem"), QStringLiteral("-days"), days,
                  QStringLiteral("-extfile"), QStringLiteral("ext.cnf")}))
            return false;
    }
    // A failed pin leaves the string empty without stopping start().
    m_serverPin = pinOf(QStringLiteral("server.key"));
    // The server never offers the authority's key, so its pin serves as one the server does not
    // have.
    m_otherPin = pinOf(QStringLiteral("ca.key"));

    // vsftpd wants the anonymous root not writable, and the upload folder owned by its ftp user.
    const QString root = m_dir.filePath(QStringLiteral("root"));
    QDir().mkpath(root + QStringLiteral("/pub"));
    // The temporary folder is opened to 0755 and root made 0555, so vsftpd's unprivileged side can
    // reach the root while the root itself stays read-only; only pub, handed to ftp, takes
    // uploads.
    QFile::setPermissions(m_dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                            QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther |
                                            QFile::ExeOther);
    QFile::setPermissions(root, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup |
                                    QFile::ReadOther | QFile::ExeOther);
    if (!run(QStringLiteral("chown"), {QStringLiteral("ftp"), root + QStringLiteral("/pub")}))
        return false;

    // The port is chosen before the configuration is written, since listen_port names it.
    m_port = FreePort();
    // background=NO keeps vsftpd in the foreground so m_process follows the real server;
    // implicit_ssl follows the Tls choice, pasv_address keeps data connections on loopback, and
    // the log file is what logins() reads.
    const QString config =
        QStringLiteral("listen=YES\nlisten_address=127.0.0.1\nlisten_port=%1\nbackground=NO\n"
                       "anonymous_enable=YES\nlocal_enable=NO\nwrite_enable=YES\n"
                       "anon_upload_enable=YES\nanon_mkdir_write_enable=YES\n"
                       "anon_other_write_enable=YES\nanon_umask=022\nanon_root=%2\n"
                       "no_anon_password=YES\nallow_anon_ssl=YES\nssl_enable=YES\n"
                       "force_anon_logins_ssl=YES\nforce_anon_data_ssl=YES\n"
                       "rsa_cert_file=%3\nrsa_private_key_file=%4\nrequire_ssl_reuse=YES\n"
                       "implicit_ssl=%5\npasv_enable=YES\npasv_address=127.0.0.1\n"
                       "seccomp_sandbox=NO\nsecure_chroot_dir=/var/run/vsftpd/empty\n"
                       "xferlog_enable=YES\nvsftpd_log_file=%6\nlog_ftp_protocol=YES\n")
            .arg(m_port)
            .arg(root, m_dir.filePath(QStringLiteral("server.pem")),
                 m_dir.filePath(QStringLiteral("server.key")),
                 m_tls == Tls::Implicit ? QStringLiteral("YES") : QStringLiteral("NO"),
                 m_dir.filePath(QStringLiteral("vsftpd.log")));
    QFile configFile(m_dir.filePath(QStringLiteral("vsftpd.conf")));
    if (!configFile.open(QIODevice::WriteOnly) || configFile.write(config.toUtf8()) < 0)
        return false;
    configFile.close();
    // secure_chroot_dir must exist for vsftpd to start; mkpath does nothing when it is already
    // there.
    QDir().mkpath(QStringLiteral("/var/run/vsftpd/empty"));

    // The environment goes only into m_process, so only vsftpd sees OPENSSL_CONF; the openssl runs
    // above keep the default configuration.
    if (m_versions == Versions::OnlyTls13) {
        // vsftpd has no switch for it; OpenSSL's own configuration sets the floor.
        QFile openssl(m_dir.filePath(QStringLiteral("openssl.cnf")));
        if (!openssl.open(QIODevice::WriteOnly) ||
            openssl.write("openssl_conf = init\n[init]\nssl_conf = ssl\n[ssl]\nsystem_default = floor\n"
                          "[floor]\nMinProtocol = TLSv1.3\n") < 0)
            return false;
        openssl.close();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("OPENSSL_CONF"), openssl.fileName());
        m_process.setProcessEnvironment(environment);
    }
    // Merged channels let the error text below carry both standard output and standard error of
    // vsftpd.
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    m_process.start(vsftpd, {configFile.fileName()});
    const QDeadlineTimer deadline(startMilliseconds);
    // Polls in 20 ms steps: waitForFinished returns true only once vsftpd has exited, which ends
    // the loop early.
    if (m_process.waitForStarted(startMilliseconds)) {
        // Waiting for it to end doubles as the pause between tries, and notices an early exit.
        while (!Accepts(m_port) && !deadline.hasExpired())
            if (m_process.waitForFinished(20))
                break;
        // Checked once more because the loop also ends on the deadline or on an exit; success
        // needs the process still running and the port accepting.
        if (m_process.state() == QProcess::Running && Accepts(m_port))
            return true;
    }
    m_error = QStringLiteral("vsftpd did not start: ") + QString::fromLocal8Bit(m_process.readAll());
    return false;
}

QString VsftpdServer::serverAddress() const
{
    return QStringLiteral("127.0.0.1:") + QString::number(m_port);
}

QString VsftpdServer::caFile() const
{
    return m_dir.filePath(QStringLiteral("ca.pem"));
}

QString VsftpdServer::certificateFile() const
{
    return m_dir.filePath(QStringLiteral("server.pem"));
}

// Runs openssl x509 on server.pem with -noout and the given options; a failure or nonzero exit
// gives an empty string. The text after the first "=" is returned, so "subject=CN = localhost"
// becomes "CN = localhost"; without any "=" indexOf gives -1 and the whole trimmed output comes
// back.
QString VsftpdServer::opensslSays(const QStringList& options) const
{
    QProcess openssl;
    openssl.start(QStringLiteral("openssl"), QStringList{QStringLiteral("x509"), QStringLiteral("-in"),
                                                         certificateFile(), QStringLiteral("-noout")} +
                                                 options);
    if (!openssl.waitForFinished(30000) || openssl.exitCode() != 0)
        return {};
    const QString output = QString::fromUtf8(openssl.readAllStandardOutput()).trimmed();
    return output.mid(output.indexOf(QLatin1Char('=')) + 1);
}

// openssl parts the date from the time with a space; turning it into "T" gives ISO 8601 text that
// Qt::ISODate parses. An empty answer gives an invalid QDateTime.
QDateTime VsftpdServer::opensslDate(const QString& option) const
{
    // "2026-12-13 11:54:07Z"
    return QDateTime::fromString(opensslSays({option, QStringLiteral("-dateopt"), QStringLiteral("iso_8601")})
                                     .replace(QLatin1Char(' '), QLatin1Char('T')),
                                 Qt::ISODate);
}

QString VsftpdServer::serverKeyPin() const
{
    return m_serverPin;
}

QString VsftpdServer::otherKeyPin() const
{
    return m_otherPin;
}

// The remote path is appended to the anonymous root and cleaned, so "/pub/a.txt" maps to
// root/pub/a.txt inside the temporary folder.
QString VsftpdServer::localPath(const QString& remotePath) const
{
    return QDir::cleanPath(m_dir.filePath(QStringLiteral("root")) + remotePath);
}

// Counts each "] OK LOGIN: " the protocol log holds; a log that cannot be opened, as before the
// first connection, counts 0.
int VsftpdServer::logins() const
{
    QFile log(m_dir.filePath(QStringLiteral("vsftpd.log")));
    return log.open(QIODevice::ReadOnly) ? int(log.readAll().count("] OK LOGIN: ")) : 0;
}

} // namespace ladewart::test
