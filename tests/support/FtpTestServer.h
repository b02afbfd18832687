// A real FTP server (pyftpdlib) on loopback for the FTP tests and benchmarks, started on a free port.
#pragma once

#include <QByteArray>
#include <QMap>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace ladewart::test {

class FtpTestServer
{
    Q_DISABLE_COPY_MOVE(FtpTestServer)

public:
    enum class Behaviour
    {
        Ftp,    // a working server: one user, login folder below the root
        Silent, // accepts connections and never says a word (its log counts them)
        Proxy   // an HTTP proxy that only tunnels (CONNECT)
    };

    explicit FtpTestServer(Behaviour behaviour = Behaviour::Ftp,
                           const QString& listenAddress = QStringLiteral("127.0.0.1"));
    ~FtpTestServer();

    // Ways a real server behaves, set before start(); see ftp_test_server.py.
    enum class RenameRefusal
    {
        None,
        OntoExisting, // RNTO onto an existing file gets 550, as some servers do
        Every,        // every RNTO gets 550
        From          // every RNFR gets 550: the server renames nothing
    };
    struct Quirks
    {
        int maxPerAddress = 0; // 0: no limit
        // The next command after an upload or deletion gets "421 Timeout." (those that finish an
        // upload, SIZE, TYPE, RNFR and RNTO, still pass).
        bool dropAfterJob = false;
        double loginDelaySeconds = 0;
        int replyDelayMilliseconds = 0;
        RenameRefusal refuseRename = RenameRefusal::None;
        QStringList abortStore = {};    // the first STOR of each name takes the data, then answers 426
        QStringList truncateStore = {}; // the first STOR of each name keeps half the data, answers 226
        QStringList refuseStore = {};   // every STOR of these names gets 553
        QStringList diskFull = {};      // every STOR of these names gets 452, the disk being full
        QStringList refuseEnter = {};   // every CWD into a folder of these names gets 550 (no right)
        bool refuseDotNames = false;    // STOR, RNTO, MKD of a name starting with "." get 550 (pure-ftpd -x)
        bool withoutSize = false;       // SIZE neither in FEAT nor understood
        bool echoPassword = false;      // a failed login's 530 reply repeats the password
        bool textWithLf = false;        // ASCII-mode data is stored with LF line ends, as on Unix servers
    };
    void setQuirks(const Quirks& quirks) { m_quirks = quirks; }

    // False, with errorText(), when the server did not come up in time; never waits longer than that.
    bool start();
    void stop();
    QString errorText() const { return m_error; }

    quint16 port() const { return m_port; }
    // The address as a server setting writes it: "127.0.0.1:port", "[::1]:port".
    QString serverAddress() const;

    static QString user() { return QStringLiteral("ladewart"); }
    static QString password() { return QStringLiteral("ge:heim@1#"); }

    // The folder the user is in after login, as the server shows it.
    static QString loginFolder() { return QStringLiteral("/home/user"); }

    // Local folder of the server's root "/", with a trailing separator.
    QString rootPath() const;
    // Local path of a remote path: absolute ("/dir/a.txt") from the root, relative from the login folder.
    QString localPath(const QString& remotePath) const;

    // Everything below remoteFolder as it lies on the server's disk: each file's path relative to it
    // with its content, each folder's path with a final "/" and no content; hidden names included.
    QMap<QString, QByteArray> files(const QString& remoteFolder) const;

    // Every command the server received so far (for a proxy: every request line), one per entry,
    // passwords masked; CR, LF, NUL and backslash are written as \r, \n, \0 and \\.
    QStringList commandLog() const;
    // The commands from entry mark of commandLog() on whose verb matches verbs ("STOR", "STOR|DELE").
    QStringList commandsSince(qsizetype mark, const QString& verbs) const;

    // A STOR of a name holding this is answered with 150 and then neither read nor answered.
    static QString stallMarker() { return QStringLiteral("stall"); }

    // A STOR of a name holding this stores the first piece of data, then reads no more until
    // releaseHeldUpload().
    static QString holdMarker() { return QStringLiteral("hold"); }
    // Lets one held upload go on (the one held now, or else the next one).
    [[nodiscard]] bool releaseHeldUpload();

    // From now on refuses the commands with these verbs: "USER" as a server that is down (421, the
    // connection closed), any other with 450. An empty list refuses nothing.
    [[nodiscard]] bool refuse(const QStringList& verbs);

    // The names the server lists in remoteFolder (NLST), asked over a login of its own as a visitor
    // of the site would; empty when the server could not be asked.
    QStringList nameList(const QString& remoteFolder) const;

private:
    QString releaseFile() const;
    QString refuseFile() const;

    Behaviour m_behaviour;
    Quirks m_quirks;
    QString m_listenAddress;
    QTemporaryDir m_dir;
    QProcess m_process;
    quint16 m_port = 0;
    QString m_error;
};

} // namespace ladewart::test
