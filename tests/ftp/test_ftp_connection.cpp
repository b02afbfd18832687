/*
 * Drives FtpConnection against FtpTestServer instances whose stored files sit in local folders,
 * checking stored bytes, error texts and the commands each server logged. Most tests run one
 * operation on a fresh connection through UploadOnce or DeleteOnce, reduced to 0 and "OK" or -1
 * and the error text; others keep one FtpConnection over many requests. As m_server serves the
 * whole run, tests note its command log length first and read only later commands. Operations that
 * may hang run under RunGuarded, and proxy tests set ftp_proxy through a ScopedEnvironment that
 * restores it afterwards. initTestCase starts the shared servers, makes their folders and does a
 * warm-up upload.
 */
#include "ftp/FtpConnection.h"
#include "support/FtpTestServer.h"
#include "support/RunGuarded.h"
#include "support/TempTree.h"
#include "transport/RemoteNames.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <functional>
#include <optional>
#include <vector>

using namespace ladewart;
using ladewart::test::FtpTestServer;
using ladewart::test::TempTree;

namespace {

// Generous for loopback; only a broken run ever waits this long.
const RemoteTimeouts testTimeouts{20, 20};
// Short limits for tests that expect a silent or stalled server, so the timeout comes within
// seconds and far inside guardSeconds.
const RemoteTimeouts stallTimeouts{2, 2};
// A backstop, not a measurement: an operation still running after this long counts as hung.
constexpr int guardSeconds = 120;

using Operation = std::function<int(QString&)>;

// One operation on a connection of its own, as 0 and "OK" or -1 and the error text.
int Reported(const TransportResult& result, QString& text)
{
    // A TransportResult tests true on success; on failure its errorText() becomes the text, which
    // the tests mostly match by its leading step name and code.
    text = result ? QStringLiteral("OK") : result.errorText();
    return result ? 0 : -1;
}

// active selects the data connection mode, which verifyDataMode checks as EPRT or PORT for active
// and EPSV or PASV for passive.
RemoteEndpoint Endpoint(const QString& server, const QString& user, const QString& password, bool active,
                        const RemoteTimeouts& timeouts)
{
    RemoteEndpoint endpoint;
    endpoint.server = server;
    endpoint.user = user;
    endpoint.password = password;
    endpoint.active = active;
    endpoint.timeouts = timeouts;
    return endpoint;
}

int UploadOnce(const QString& server, const QString& user, const QString& password, bool active, bool binary,
               const QString& localPath, const QString& folder, const QString& name, QString& text,
               const RemoteTimeouts& timeouts)
{
    // A new connection per call, so nothing of an earlier call's session is reused; each call logs
    // in on its own.
    FtpConnection connection;
    connection.setEndpoint(Endpoint(server, user, password, active, timeouts));
    UploadRequest request;
    request.localPath = localPath;
    request.remoteFolder = folder;
    request.remoteName = name;
    request.binary = binary;
    return Reported(connection.upload(request), text);
}

int DeleteOnce(const QString& server, const QString& user, const QString& password, bool active,
               const QString& folder, const QString& name, QString& text, const RemoteTimeouts& timeouts)
{
    FtpConnection connection;
    connection.setEndpoint(Endpoint(server, user, password, active, timeouts));
    // The request is built from folder and name in that order; an empty folder means the login
    // folder.
    return Reported(connection.remove({folder, name}), text);
}

struct Outcome
{
    int result = 0;
    QString text;
};

std::optional<Outcome> RunGuarded(const Operation& operation)
{
    // The operation is captured by copy; an empty optional means it had not returned after
    // guardSeconds.
    return ladewart::test::RunGuarded<Outcome>(
        [operation] {
            Outcome outcome;
            outcome.result = operation(outcome.text);
            return outcome;
        },
        std::chrono::seconds(guardSeconds));
}

QByteArray ReadFile(const QString& path)
{
    QFile f(path);
    // A missing or unreadable file reads as an empty array, so it compares unequal to any
    // non-empty expected content.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The TYPE in force when the file was stored.
QString TypeAtStore(const QStringList& commands)
{
    // Walks the log in order, keeping the last TYPE command seen, and returns it at the first
    // STOR. Example: "TYPE A", "TYPE I", "STOR x" yields "TYPE I"; a STOR before any TYPE yields
    // an empty string.
    QString type;
    for (const QString& command : commands) {
        if (command.startsWith(QStringLiteral("STOR ")))
            return type;
        if (command.startsWith(QStringLiteral("TYPE ")))
            type = command;
    }
    return QStringLiteral("no STOR");
}

// Sets environment variables for one test and puts the old values back afterwards.
class ScopedEnvironment
{
    // Neither copyable nor movable, so the saved values are put back by exactly one destructor.
    Q_DISABLE_COPY_MOVE(ScopedEnvironment)

public:
    ScopedEnvironment() = default;
    ~ScopedEnvironment()
    {
        // Each saved name gets its saved value back, or is removed again if it was unset before.
        for (const auto& [name, value] : m_saved) {
            if (value)
                qputenv(name, *value);
            else
                qunsetenv(name);
        }
    }
    void set(const char* name, const QByteArray& value)
    {
        remember(name);
        qputenv(name, value);
    }
    void unset(const char* name)
    {
        remember(name);
        qunsetenv(name);
    }

private:
    void remember(const char* name)
    {
        // An unset variable is saved as nullopt, not as an empty value, so the destructor can tell
        // "was unset" from "was empty".
        m_saved.emplace_back(name,
                             qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt);
    }
    // Holds the caller's name pointers, not copies, so the names must outlive this object; the
    // string literals used here do.
    std::vector<std::pair<const char*, std::optional<QByteArray>>> m_saved;
};

// The descriptors this process holds open: files, sockets, pipes.
qsizetype OpenDescriptors()
{
    // One entry per open descriptor; QDir::System is needed so links to sockets and pipes, which
    // point at no ordinary file, are counted too. Linux-only, as it reads /proc.
    return QDir(QStringLiteral("/proc/self/fd"))
        .entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)
        .size();
}

// FTP goes through the proxy for as long as the environment is kept.
void UseProxy(ScopedEnvironment& environment, const FtpTestServer& proxy)
{
    // Any of these could exclude the server from the proxy or name another one, so each is cleared
    // before ftp_proxy is set.
    for (const char* name : {"no_proxy", "NO_PROXY", "all_proxy", "ALL_PROXY", "FTP_PROXY"})
        environment.unset(name);
    // The test server acts as an HTTP proxy here, and a session through it shows up in its log as
    // a CONNECT request.
    environment.set("ftp_proxy", "http://" + proxy.serverAddress().toUtf8());
}

bool HasIpv6Loopback()
{
    // A throwaway TCP socket bound to ::1 with port 0, any free port; success means a server can
    // listen there. The descriptor is closed either way.
    const int fd = socket(AF_INET6, SOCK_STREAM, 0);
    if (fd < 0)
        return false;
    sockaddr_in6 address{};
    address.sin6_family = AF_INET6;
    address.sin6_addr = in6addr_loopback;
    const bool ok = bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    close(fd);
    return ok;
}

RemoteEndpoint EndpointOf(const FtpTestServer& server)
{
    // Passive mode and testTimeouts, like endpoint() but for a server other than m_server.
    return Endpoint(server.serverAddress(), FtpTestServer::user(), FtpTestServer::password(), false,
                    testTimeouts);
}

// Starts a server that refuses renames as asked, its "/web" holding "alt" under each of the old
// names; the local path of "/web", or none.
std::optional<QString> StartRefusingRenames(FtpTestServer& server, FtpTestServer::RenameRefusal refusal,
                                            const QStringList& oldNames)
{
    // Only refuseRename is set; the other quirks keep their defaults.
    server.setQuirks({.refuseRename = refusal});
    if (!server.start())
        return std::nullopt;
    // The server's "/web" maps to this local folder, so the test can seed it directly and read it
    // afterwards.
    const QString folder = server.localPath(QStringLiteral("/web"));
    if (!QDir().mkpath(folder))
        return std::nullopt;
    for (const QString& name : oldNames) {
        QFile old(folder + QLatin1Char('/') + name);
        // Each old copy holds "alt" so a later read shows whether it was replaced; a short write
        // counts as failure.
        if (!old.open(QIODevice::WriteOnly) || old.write("alt") != 3)
            return std::nullopt;
    }
    return folder;
}

} // namespace

// One FTP operation, as a column of a test table.
Q_DECLARE_METATYPE(Operation)

class TestFtpConnection : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void uploadBinaryIsByteExact_data();
    void uploadBinaryIsByteExact();
    void uploadAsciiSendsCrLf_data();
    void uploadAsciiSendsCrLf();
    void emptyFolderMeansLoginFolder_data();
    void emptyFolderMeansLoginFolder();
    void absoluteAndRelativeFoldersDiffer_data();
    void absoluteAndRelativeFoldersDiffer();
    void unusualNamesArriveUnchanged_data();
    void unusualNamesArriveUnchanged();
    void missingFolderIsReported_data();
    void missingFolderIsReported();
    void wrongPasswordIsReported();
    void deleteRemovesFile_data();
    void deleteRemovesFile();
    void deleteOfGoneFileCountsAsDone();
    void refusedDeletionIsReported();
    void unreadableLocalFileIsReported_data();
    void unreadableLocalFileIsReported();
    void refusedConnectionIsReported();
    void unresolvableHostIsReported();
    void invalidServerTextIsRefused_data();
    void invalidServerTextIsRefused();
    void silentServerEndsWithTimeout();
    void stalledTransferEndsWithTimeout_data();
    void stalledTransferEndsWithTimeout();
    void proxyFromEnvironmentIsUsed();
    void failuresThroughProxyNameTheirStep_data();
    void failuresThroughProxyNameTheirStep();
    void serverTextNamesHostAndPort_data();
    void serverTextNamesHostAndPort();
    void nothingStaysOpen_data();
    void nothingStaysOpen();
    void unsafeInputNeverReachesServer_data();
    void unsafeInputNeverReachesServer();
    void ipv6Literal_data();
    void ipv6Literal();
    void errorText_data();
    void errorText();

    void oneLoginServesManyFiles();
    void foldersFollowEachOther();
    void droppedConnectionIsOpenedAgain();
    void tooManyConnectionsShowsServerReply();
    void unreachableServerFailsTheRestAtOnce();
    void cancelEndsStalledTransfer();
    void temporaryNameReplacesTargetWhole();
    void failedTemporaryUploadKeepsTarget();
    void temporaryUploadIsListedOnlyWhole_data();
    void temporaryUploadIsListedOnlyWhole();
    void refusedRenameOverTargetDeletesFirst();
    void refusedRenameKeepsTheOnlyNewCopy_data();
    void refusedRenameKeepsTheOnlyNewCopy();
    void missingSubfoldersAreMade_data();
    void missingSubfoldersAreMade();
    void temporaryNames_data();
    void temporaryNames();

private:
    // The shared server in passive mode with its standard credentials; timeouts default to
    // testTimeouts.
    RemoteEndpoint endpoint(const RemoteTimeouts& timeouts = testTimeouts) const
    {
        return Endpoint(m_server.serverAddress(), FtpTestServer::user(), FtpTestServer::password(), false,
                        timeouts);
    }
    UploadRequest uploadOf(const QString& name, const QByteArray& content, const QString& folder)
    {
        UploadRequest request;
        // Writes the content to a local file of the same name; binary, createFolders and
        // viaTemporaryName keep the request's defaults unless the caller sets them.
        request.localPath = m_local.file(name, content);
        request.remoteFolder = folder;
        request.remoteName = name;
        return request;
    }
    static void addModes();
    // Commands the server received since the given count, for checking one operation's conversation.
    QStringList commandsSince(qsizetype count) const { return m_server.commandLog().mid(count); }
    static void verifyDataMode(const QStringList& commands, bool active);
    int upload(bool active, bool binary, const QString& localPath, const QString& folder, const QString& name,
               QString& text);

    // Serves every test of the run, so files and log entries from earlier tests stay; tests use
    // distinct names and log marks to keep apart.
    FtpTestServer m_server;
    // Started once, so the "silent server" row of nothingStaysOpen can reach it without starting a
    // server inside the measured span.
    FtpTestServer m_silent{FtpTestServer::Behaviour::Silent};
    // Temporary local tree holding the files that tests upload.
    TempTree m_local;
};

void TestFtpConnection::initTestCase()
{
    // Without the shared servers every test would fail, so a failed start stops the whole run
    // here.
    QVERIFY2(m_server.start(), qPrintable(m_server.errorText()));
    QVERIFY2(m_silent.start(), qPrintable(m_silent.errorText()));
    QVERIFY(m_local.isValid());
    // "/dir" lies at the server root, "dir" below the login folder, which
    // absoluteAndRelativeFoldersDiffer shows to be home/user; the third folder has a blank and
    // umlauts.
    for (const QString& folder :
         {QStringLiteral("/dir"), QStringLiteral("dir"), QStringLiteral("/ziel ordner/Grüße")})
        QVERIFY(QDir().mkpath(m_server.localPath(folder)));
    // libcurl's one-time set-up keeps what it needs for the whole run; done here, so that tests
    // counting open descriptors see only what one operation leaves behind.
    QString text;
    // Must succeed; a failure in initTestCase stops every test.
    QCOMPARE(upload(false, true, m_local.file(QStringLiteral("warm.txt")), QString(),
                    QStringLiteral("warm.txt"), text),
             0);
}

void TestFtpConnection::addModes()
{
    // The one column for tests that vary only the data connection mode: a passive row and an
    // active row.
    QTest::addColumn<bool>("active");
    QTest::newRow("passive") << false;
    QTest::newRow("active") << true;
}

void TestFtpConnection::verifyDataMode(const QStringList& commands, bool active)
{
    // Matches a command that is the verb alone or the verb followed by a blank, so a longer verb
    // that only begins with these letters does not count.
    const auto sent = [&](const char* verb) {
        return std::any_of(commands.begin(), commands.end(), [&](const QString& c) {
            return c.startsWith(QLatin1String(verb) + QLatin1Char(' ')) || c == QLatin1String(verb);
        });
    };
    // Active mode must send EPRT or PORT and no passive verb, passive mode the reverse; the
    // extended and the older verb both count.
    QCOMPARE(sent("EPRT") || sent("PORT"), active);
    QCOMPARE(sent("EPSV") || sent("PASV"), !active);
}

int TestFtpConnection::upload(bool active, bool binary, const QString& localPath, const QString& folder,
                              const QString& name, QString& text)
{
    // The shared server with its standard credentials and testTimeouts; only the mode, type, file
    // and target vary.
    return UploadOnce(m_server.serverAddress(), FtpTestServer::user(), FtpTestServer::password(), active,
                      binary, localPath, folder, name, text, testTimeouts);
}

void TestFtpConnection::uploadBinaryIsByteExact_data()
{
    addModes();
}

void TestFtpConnection::uploadBinaryIsByteExact()
{
    QFETCH(bool, active);
    QByteArray content;
    // 300 rounds of all 256 byte values plus CR LF, LF, CR: 300 * 260 = 78000 bytes, so any line
    // end conversion or lost byte changes the stored file.
    for (int round = 0; round < 300; ++round) {
        for (int byte = 0; byte < 256; ++byte)
            content.append(char(byte));
        content.append("\r\n\n\r");
    }
    // The data tag, "passive" or "active", keeps the two rows' files apart.
    const QString name = QStringLiteral("binary-%1.bin").arg(QTest::currentDataTag());
    const QString local = m_local.file(name, content);
    // Log mark: commandsSince(before) then holds only this upload's commands.
    const qsizetype before = m_server.commandLog().size();

    QString text;
    QCOMPARE(upload(active, true, local, QStringLiteral("/dir"), name, text), 0);
    QCOMPARE(text, QStringLiteral("OK"));
    QCOMPARE(ReadFile(m_server.localPath(QStringLiteral("/dir/") + name)), content);
    const QStringList commands = commandsSince(before);
    QCOMPARE(TypeAtStore(commands), QStringLiteral("TYPE I"));
    QVERIFY(commands.contains(QStringLiteral("CWD /dir")));
    verifyDataMode(commands, active);
}

void TestFtpConnection::uploadAsciiSendsCrLf_data()
{
    QTest::addColumn<bool>("active");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QByteArray>("expected");
    // 100000 lines of three bytes, 300000 in all; the LF form below, 200000 bytes, must grow to
    // exactly this.
    const QByteArray crLfLines = QByteArray("x\r\n").repeated(100000);
    const QList<std::tuple<const char*, QByteArray, QByteArray>> cases{
        {"LF becomes CR LF", "eins\nzwei\n", "eins\r\nzwei\r\n"},
        {"CR LF stays", "eins\r\nzwei\r\n", "eins\r\nzwei\r\n"},
        {"mixed", "a\nb\r\nc", "a\r\nb\r\nc"},
        {"lone CR stays", "a\rb\n", "a\rb\r\n"},
        {"CR LF across read chunks", crLfLines, crLfLines},
        {"LF across read chunks", QByteArray("x\n").repeated(100000), crLfLines},
    };
    // Each case runs in both modes, giving twelve rows.
    for (const auto& [name, content, expected] : cases) {
        for (const bool active : {false, true})
            QTest::addRow("%s, %s", name, active ? "active" : "passive") << active << content << expected;
    }
}

void TestFtpConnection::uploadAsciiSendsCrLf()
{
    QFETCH(bool, active);
    QFETCH(QByteArray, content);
    QFETCH(QByteArray, expected);
    // Commas in the data tag become underscores, so "mixed, active" gives "text-mixed_
    // active.txt".
    const QString name = QStringLiteral("text-%1.txt")
                             .arg(QTest::currentDataTag())
                             .replace(QLatin1Char(','), QLatin1Char('_'));
    const QString local = m_local.file(name, content);
    const qsizetype before = m_server.commandLog().size();

    QString text;
    // A relative folder, so the file lands below the login folder.
    QCOMPARE(upload(active, false, local, QStringLiteral("dir"), name, text), 0);
    QCOMPARE(text, QStringLiteral("OK"));
    // The test server stores what came over the wire.
    const QByteArray arrived = ReadFile(m_server.localPath(QStringLiteral("dir/") + name));
    // Sizes first, so a mismatch prints two numbers rather than arrays of up to 300000 bytes;
    // QVERIFY then compares the bytes without printing them.
    QCOMPARE(arrived.size(), expected.size());
    QVERIFY(arrived == expected);
    // The ASCII upload must be in TYPE A when STOR is sent.
    QCOMPARE(TypeAtStore(commandsSince(before)), QStringLiteral("TYPE A"));
    verifyDataMode(commandsSince(before), active);
}

void TestFtpConnection::emptyFolderMeansLoginFolder_data()
{
    addModes();
}

void TestFtpConnection::emptyFolderMeansLoginFolder()
{
    QFETCH(bool, active);
    const QString name = QStringLiteral("login-%1.txt").arg(QTest::currentDataTag());
    const QString local = m_local.file(name, "daheim");
    const qsizetype before = m_server.commandLog().size();

    QString text;
    // An empty folder: the file should land in the login folder.
    QCOMPARE(upload(active, true, local, QString(), name, text), 0);
    QCOMPARE(ReadFile(m_server.localPath(name)), QByteArray("daheim"));
    // The same name at the server root must not exist, so an empty folder did not turn into "/".
    QVERIFY(!QFileInfo::exists(m_server.localPath(QStringLiteral("/") + name)));
    const QStringList commands = commandsSince(before);
    // No CWD at all: the session stays in the folder that login put it in.
    QVERIFY(std::none_of(commands.begin(), commands.end(),
                         [](const QString& c) { return c.startsWith(QStringLiteral("CWD")); }));

    // Deleting with an empty folder finds the file in the login folder too.
    QCOMPARE(DeleteOnce(m_server.serverAddress(), FtpTestServer::user(), FtpTestServer::password(), active,
                        QString(), name, text, testTimeouts),
             0);
    QVERIFY(!QFileInfo::exists(m_server.localPath(name)));
}

void TestFtpConnection::absoluteAndRelativeFoldersDiffer_data()
{
    addModes();
}

void TestFtpConnection::absoluteAndRelativeFoldersDiffer()
{
    QFETCH(bool, active);
    const QString name = QStringLiteral("where-%1.txt").arg(QTest::currentDataTag());
    QString text;
    // The same remote name goes once to "/dir" and once to "dir"; different contents show which
    // upload landed where.
    QCOMPARE(upload(active, true, m_local.file(QStringLiteral("abs"), "absolut"), QStringLiteral("/dir"),
                    name, text),
             0);
    QCOMPARE(upload(active, true, m_local.file(QStringLiteral("rel"), "relativ"), QStringLiteral("dir"), name,
                    text),
             0);
    // The absolute folder resolves from the server root, the relative one from the login folder
    // home/user.
    QCOMPARE(ReadFile(m_server.rootPath() + QStringLiteral("dir/") + name), QByteArray("absolut"));
    QCOMPARE(ReadFile(m_server.rootPath() + QStringLiteral("home/user/dir/") + name), QByteArray("relativ"));
}

void TestFtpConnection::unusualNamesArriveUnchanged_data()
{
    QTest::addColumn<bool>("active");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("name");
    // Each name holds characters a URL would treat specially, such as a blank, "#", "%25" or
    // ";type=a"; they must reach the server as literal characters, neither decoded nor read as
    // options.
    const QList<std::tuple<const char*, QString, QString>> cases{
        {"blank", QStringLiteral("/dir"), QStringLiteral("mit Leerzeichen.txt")},
        {"hash", QStringLiteral("/dir"), QStringLiteral("nummer#1.txt")},
        {"percent", QStringLiteral("/dir"), QStringLiteral("100%25 %.txt")},
        {"umlauts", QStringLiteral("/dir"), QStringLiteral("Grüße ÄÖÜß.txt")},
        {"type suffix", QStringLiteral("/dir"), QStringLiteral("x;type=a")},
        {"punctuation", QStringLiteral("/dir"), QStringLiteral("a+b&c=d,e'f!(g)~[h]{i}@$.txt")},
        {"other scripts", QStringLiteral("/dir"), QStringLiteral("日本語 файл.txt")},
        {"folder with blank and umlauts", QStringLiteral("/ziel ordner/Grüße"), QStringLiteral("a b.txt")},
    };
    // Each case runs in both modes, giving sixteen rows.
    for (const auto& [row, folder, name] : cases) {
        for (const bool active : {false, true})
            QTest::addRow("%s, %s", row, active ? "active" : "passive") << active << folder << name;
    }
}

void TestFtpConnection::unusualNamesArriveUnchanged()
{
    QFETCH(bool, active);
    QFETCH(QString, folder);
    QFETCH(QString, name);
    // The data tag as content, so each row's upload is told apart from an earlier row's.
    const QByteArray content = QTest::currentDataTag();
    const QString remote = m_server.localPath(folder + QLatin1Char('/') + name);
    // Both rows of a case use the same remote path, so an earlier copy is removed first.
    QFile::remove(remote);

    QString text;
    QCOMPARE(upload(active, true, m_local.file(QStringLiteral("unusual"), content), folder, name, text), 0);
    QCOMPARE(text, QStringLiteral("OK"));
    // Listing the folder checks the exact stored name; the message shows the expected path.
    QVERIFY2(QDir(m_server.localPath(folder)).entryList(QDir::Files).contains(name), qPrintable(remote));
    QCOMPARE(ReadFile(remote), content);

    // Deleting by the same unusual folder and name must find the file again.
    QCOMPARE(DeleteOnce(m_server.serverAddress(), FtpTestServer::user(), FtpTestServer::password(), active,
                        folder, name, text, testTimeouts),
             0);
    QVERIFY(!QFileInfo::exists(remote));
}

void TestFtpConnection::missingFolderIsReported_data()
{
    addModes();
}

void TestFtpConnection::missingFolderIsReported()
{
    QFETCH(bool, active);
    const qsizetype before = m_server.commandLog().size();
    QString text;
    QCOMPARE(upload(active, true, m_local.file(QStringLiteral("orphan.txt")), QStringLiteral("/fehlt"),
                    QStringLiteral("orphan.txt"), text),
             -1);
    // The text starts with the failing step and code, and the server's reply follows after CR LF,
    // here the 550 for the missing folder.
    QVERIFY2(text.startsWith(QStringLiteral("FtpSetCurrentDirectory error code: 12003 Message: ")),
             qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("\r\n550 ")), qPrintable(text));
    const QStringList commands = commandsSince(before);
    // No STOR after the failed folder change: the upload stops at that step.
    QVERIFY(std::none_of(commands.begin(), commands.end(),
                         [](const QString& c) { return c.startsWith(QStringLiteral("STOR")); }));
}

void TestFtpConnection::wrongPasswordIsReported()
{
    QString text;
    // A wrong password fails at the InternetConnect step with the server's 530 reply, and nothing
    // is stored.
    QCOMPARE(UploadOnce(m_server.serverAddress(), FtpTestServer::user(), QStringLiteral("falsch"), false,
                        true, m_local.file(QStringLiteral("pw.txt")), QStringLiteral("/dir"),
                        QStringLiteral("pw.txt"), text, testTimeouts),
             -1);
    QVERIFY2(text.startsWith(QStringLiteral("InternetConnect error code: 12003 Message: ")),
             qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("\r\n530 ")), qPrintable(text));
    QVERIFY(!QFileInfo::exists(m_server.localPath(QStringLiteral("/dir/pw.txt"))));
}

void TestFtpConnection::deleteRemovesFile_data()
{
    addModes();
}

void TestFtpConnection::deleteRemovesFile()
{
    QFETCH(bool, active);
    const QString name = QStringLiteral("weg-%1.txt").arg(QTest::currentDataTag());
    const QString remote = m_server.localPath(QStringLiteral("/dir/") + name);
    // An empty file in "/dir" for the delete to remove.
    QFile f(remote);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.close();
    const qsizetype before = m_server.commandLog().size();

    QString text;
    QCOMPARE(DeleteOnce(m_server.serverAddress(), FtpTestServer::user(), FtpTestServer::password(), active,
                        QStringLiteral("/dir"), name, text, testTimeouts),
             0);
    QCOMPARE(text, QStringLiteral("OK"));
    QVERIFY(!QFileInfo::exists(remote));
    const QStringList commands = commandsSince(before);
    // The delete changes into the folder and sends DELE with the bare name.
    QVERIFY(commands.contains(QStringLiteral("CWD /dir")));
    QVERIFY(commands.contains(QStringLiteral("DELE ") + name));
}

void TestFtpConnection::deleteOfGoneFileCountsAsDone()
{
    FtpConnection connection;
    connection.setEndpoint(endpoint());
    // This name never exists on the server.
    const TransportResult result =
        connection.remove({QStringLiteral("/dir"), QStringLiteral("gibtsnicht.txt")});
    QVERIFY2(result, qPrintable(result.errorText()));
    // A missing file counts as success, with a note rather than an error.
    QCOMPARE(result.note, QStringLiteral("Die Datei war auf dem Server nicht mehr vorhanden."));
}

void TestFtpConnection::refusedDeletionIsReported()
{
    // A folder is listed, so its refusal is no file that was gone already.
    QVERIFY(QDir().mkpath(m_server.localPath(QStringLiteral("/dir/ordner-bleibt"))));
    QString text;
    // The name is a folder, so DELE is refused with 550 and must be reported as a failure.
    QCOMPARE(DeleteOnce(m_server.serverAddress(), FtpTestServer::user(), FtpTestServer::password(), false,
                        QStringLiteral("/dir"), QStringLiteral("ordner-bleibt"), text, testTimeouts),
             -1);
    QVERIFY2(text.startsWith(QStringLiteral("FtpDeleteFile error code: 12003 Message: ")), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("\r\n550 ")), qPrintable(text));
}

void TestFtpConnection::unreadableLocalFileIsReported_data()
{
    QTest::addColumn<QString>("local");
    QTest::addColumn<QString>("expected");
    // A missing path and a folder give different codes and messages.
    QTest::newRow("missing")
        << QStringLiteral("nie-da.txt")
        << QStringLiteral("FtpPutFile error code: 2 Message: Die lokale Datei wurde nicht gefunden.");
    QTest::newRow("a folder") << QStringLiteral("ein-ordner")
                              << QStringLiteral(
                                     "FtpPutFile error code: 5 Message: Auf die lokale Datei kann nicht "
                                     "zugegriffen werden.");
}

void TestFtpConnection::unreadableLocalFileIsReported()
{
    QFETCH(QString, local);
    QFETCH(QString, expected);
    // Makes the folder the second row points at; the first row's file is never made.
    m_local.folder(QStringLiteral("ein-ordner"));
    const qsizetype before = m_server.commandLog().size();
    QString text;
    // m_local.path gives the path without creating a file.
    QCOMPARE(upload(false, true, m_local.path(local), QStringLiteral("/dir"), local, text), -1);
    QCOMPARE(text, expected);
    QVERIFY(!QFileInfo::exists(m_server.localPath(QStringLiteral("/dir/") + local)));
    QCOMPARE(m_server.commandLog().size(), before); // no session, so no empty file on the server
}

void TestFtpConnection::refusedConnectionIsReported()
{
    // Started only to get an address, then stopped.
    FtpTestServer gone;
    QVERIFY2(gone.start(), qPrintable(gone.errorText()));
    const QString address = gone.serverAddress();
    gone.stop(); // nothing listens on its port any more

    QString text;
    // DeleteOnce only needs a server to fail at InternetConnect; folder and name never matter
    // here.
    QCOMPARE(DeleteOnce(address, FtpTestServer::user(), FtpTestServer::password(), false, QString(),
                        QStringLiteral("a.txt"), text, testTimeouts),
             -1);
    QVERIFY2(text.startsWith(QStringLiteral("InternetConnect error code: 12029 Message: ")),
             qPrintable(text));
}

void TestFtpConnection::unresolvableHostIsReported()
{
    QString text;
    // A name under the reserved .invalid domain, which never resolves.
    QCOMPARE(DeleteOnce(QStringLiteral("ladewart.invalid"), FtpTestServer::user(), FtpTestServer::password(),
                        false, QString(), QStringLiteral("a.txt"), text, testTimeouts),
             -1);
    QCOMPARE(text,
             QStringLiteral(
                 "InternetConnect error code: 12007 Message: Der Servername konnte nicht aufgelöst werden."));
}

// Each row breaks a rule that every accepted form in serverTextNamesHostAndPort_data keeps: a
// host, or an IPv6 address in brackets, then optionally ":" and a port in plain digits from 1 to
// 65535.
void TestFtpConnection::invalidServerTextIsRefused_data()
{
    QTest::addColumn<QString>("server");
    QTest::newRow("empty") << QString();
    QTest::newRow("port not a number") << QStringLiteral("127.0.0.1:abc");
    QTest::newRow("port missing after colon") << QStringLiteral("127.0.0.1:");
    QTest::newRow("port zero") << QStringLiteral("127.0.0.1:0");
    QTest::newRow("port too large") << QStringLiteral("127.0.0.1:70000");
    QTest::newRow("signed port") << QStringLiteral("127.0.0.1:+21");
    QTest::newRow("bracket not closed") << QStringLiteral("[::1");
    QTest::newRow("text after bracket") << QStringLiteral("[::1]x");
    QTest::newRow("path in host") << QStringLiteral("127.0.0.1/dir");
    QTest::newRow("user in host") << QStringLiteral("user@127.0.0.1");
    QTest::newRow("blank in host") << QStringLiteral("ftp .example");
}

void TestFtpConnection::invalidServerTextIsRefused()
{
    QFETCH(QString, server);
    QString text;
    QCOMPARE(DeleteOnce(server, FtpTestServer::user(), FtpTestServer::password(), false, QString(),
                        QStringLiteral("a.txt"), text, testTimeouts),
             -1);
    // Every row is rejected with the same code and message before any connection is tried.
    QCOMPARE(text,
             QStringLiteral("InternetConnect error code: 12005 Message: Die Serverangabe ist ungültig."));
}

void TestFtpConnection::silentServerEndsWithTimeout()
{
    // A server of its own, not m_silent, so this test's connection has no effect on the others.
    FtpTestServer silent(FtpTestServer::Behaviour::Silent);
    QVERIFY2(silent.start(), qPrintable(silent.errorText()));
    const QString address = silent.serverAddress();
    const QString local = m_local.file(QStringLiteral("silent.txt"));

    // Captures by copy, as the helper requires, and uses stallTimeouts so the wait ends within
    // seconds.
    const std::optional<Outcome> outcome = RunGuarded([=](QString& text) {
        return UploadOnce(address, FtpTestServer::user(), FtpTestServer::password(), false, true, local,
                          QStringLiteral("/dir"), QStringLiteral("silent.txt"), text, stallTimeouts);
    });
    QVERIFY2(outcome, "the upload to a silent server did not return");
    QCOMPARE(outcome->result, -1);
    // A silent server ends in a timeout at the login step.
    QVERIFY2(outcome->text.startsWith(QStringLiteral("InternetConnect error code: 12002 Message: ")),
             qPrintable(outcome->text));
}

void TestFtpConnection::stalledTransferEndsWithTimeout_data()
{
    QTest::addColumn<bool>("active");
    QTest::addColumn<int>("size");
    for (const bool active : {false, true}) {
        const char* mode = active ? "active" : "passive";
        // Small: all data fits the socket buffers and the wait for the final reply stalls.
        QTest::addRow("small, %s", mode) << active << 1000;
        // Large: more than the socket buffers hold, so the sending itself stalls.
        QTest::addRow("large, %s", mode) << active << 16 * 1024 * 1024;
    }
}

void TestFtpConnection::stalledTransferEndsWithTimeout()
{
    QFETCH(bool, active);
    QFETCH(int, size);
    // The stall marker in the name makes the test server stall this transfer; the size in the name
    // keeps the rows' files apart.
    const QString name = FtpTestServer::stallMarker() + QStringLiteral("-%1.bin").arg(size);
    const QString local = m_local.file(name, QByteArray(size, 'z'));
    const QString address = m_server.serverAddress();

    const std::optional<Outcome> outcome = RunGuarded([=](QString& text) {
        return UploadOnce(address, FtpTestServer::user(), FtpTestServer::password(), active, true, local,
                          QStringLiteral("/dir"), name, text, stallTimeouts);
    });
    QVERIFY2(outcome, "the stalled upload did not return");
    QCOMPARE(outcome->result, -1);
    // The timeout is reported at the transfer step, not at login.
    QVERIFY2(outcome->text.startsWith(QStringLiteral("FtpPutFile error code: 12002 Message: ")),
             qPrintable(outcome->text));
}

void TestFtpConnection::proxyFromEnvironmentIsUsed()
{
    FtpTestServer proxy(FtpTestServer::Behaviour::Proxy);
    QVERIFY2(proxy.start(), qPrintable(proxy.errorText()));
    ScopedEnvironment environment;
    UseProxy(environment, proxy);

    QString text;
    // An ASCII upload through the tunnel, so the "\n" must arrive as "\r\n" just as without the
    // proxy.
    QCOMPARE(upload(false, false, m_local.file(QStringLiteral("proxy.txt"), "über\n"), QStringLiteral("/dir"),
                    QStringLiteral("proxy.txt"), text),
             0);
    QCOMPARE(text, QStringLiteral("OK"));
    QCOMPARE(ReadFile(m_server.localPath(QStringLiteral("/dir/proxy.txt"))), QByteArray("über\r\n"));
    const QStringList requests = proxy.commandLog();
    // The proxy's first request must be a CONNECT naming the server's address, so the session
    // really went through it.
    QVERIFY2(!requests.isEmpty() &&
                 requests.first() == QStringLiteral("CONNECT %1 HTTP/1.1").arg(m_server.serverAddress()),
             qPrintable(requests.join(QLatin1Char('|'))));
}

void TestFtpConnection::failuresThroughProxyNameTheirStep_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("expected"); // the whole text up to the server's reply code
    QTest::addColumn<int>("lines");        // the reply, and the line naming a missing folder
    const QString refused =
        QStringLiteral(" error code: 12003 Message: Der Server hat die Anforderung abgelehnt.\r\n");
    QTest::newRow("wrong password") << QStringLiteral("falsch") << QStringLiteral("/dir")
                                    << QStringLiteral("InternetConnect") + refused + QStringLiteral("530 ")
                                    << 2;
    QTest::newRow("missing folder") << FtpTestServer::password() << QStringLiteral("/fehlt")
                                    << QStringLiteral("FtpSetCurrentDirectory") + refused +
                                           QStringLiteral("550 ")
                                    << 3;
}

void TestFtpConnection::failuresThroughProxyNameTheirStep()
{
    QFETCH(QString, password);
    QFETCH(QString, folder);
    QFETCH(QString, expected);
    FtpTestServer proxy(FtpTestServer::Behaviour::Proxy);
    QVERIFY2(proxy.start(), qPrintable(proxy.errorText()));
    ScopedEnvironment environment;
    UseProxy(environment, proxy);

    QString text;
    QCOMPARE(UploadOnce(m_server.serverAddress(), FtpTestServer::user(), password, false, true,
                        m_local.file(QStringLiteral("proxy.bin")), folder, QStringLiteral("proxy.bin"), text,
                        testTimeouts),
             -1);
    // One request at the proxy: a single tunnel for the whole session.
    QCOMPARE(proxy.commandLog().size(), 1);
    // Only the server's last reply follows, on one line; the proxy's answer is not part of it.
    QVERIFY2(text.startsWith(expected), qPrintable(text));
    // QTEST compares the number of CR LF-separated lines with the "lines" column.
    QTEST(int(text.split(QStringLiteral("\r\n")).size()), "lines");
    QVERIFY2(!text.contains(QStringLiteral("HTTP/")), qPrintable(text));
}

// A bare host gets port 21; a bare IPv6 address gets brackets as well, e.g. "2001:db8::7" becomes
// "[2001:db8::7]:21".
void TestFtpConnection::serverTextNamesHostAndPort_data()
{
    QTest::addColumn<QString>("server");
    QTest::addColumn<QString>("target");
    QTest::newRow("bare address") << "192.0.2.7"
                                  << "192.0.2.7:21";
    QTest::newRow("bare name") << "ftp.example.invalid"
                               << "ftp.example.invalid:21";
    QTest::newRow("name with port") << "ftp.example.invalid:2121"
                                    << "ftp.example.invalid:2121";
    QTest::newRow("v6 in brackets") << "[2001:db8::7]"
                                    << "[2001:db8::7]:21";
    QTest::newRow("v6 in brackets with port") << "[2001:db8::7]:990"
                                              << "[2001:db8::7]:990";
    QTest::newRow("bare v6") << "2001:db8::7"
                             << "[2001:db8::7]:21";
}

void TestFtpConnection::serverTextNamesHostAndPort()
{
    QFETCH(QString, server);
    // The proxy's tunnel request shows where the session would go, without a server on port 21.
    FtpTestServer proxy(FtpTestServer::Behaviour::Proxy);
    QVERIFY2(proxy.start(), qPrintable(proxy.errorText()));
    ScopedEnvironment environment;
    UseProxy(environment, proxy);

    QString text;
    QCOMPARE(DeleteOnce(server, FtpTestServer::user(), FtpTestServer::password(), false, QString(),
                        QStringLiteral("a.txt"), text, testTimeouts),
             -1);
    // Only the failing step is fixed here; the code is not checked.
    QVERIFY2(text.startsWith(QStringLiteral("InternetConnect error code: ")), qPrintable(text));
    QFETCH(QString, target);
    // Exactly one CONNECT, naming the host and port as the connection normalised them.
    QCOMPARE(proxy.commandLog(), QStringList(QStringLiteral("CONNECT %1 HTTP/1.1").arg(target)));
}

void TestFtpConnection::nothingStaysOpen_data()
{
    QTest::addColumn<int>("result");
    QTest::addColumn<Operation>("operation");
    const QString user = FtpTestServer::user();
    const QString password = FtpTestServer::password();
    const QString dir = QStringLiteral("/dir");
    const QString name = QStringLiteral("offen.txt");
    // Run later, when the servers are up; a lambda that outlives a hung test must copy what it uses.
    QTest::newRow("passive upload") << 0 << Operation([=, this](QString& t) {
        return upload(false, false, m_local.path(name), dir, name, t);
    });
    QTest::newRow("active upload") << 0 << Operation([=, this](QString& t) {
        return upload(true, true, m_local.path(name), dir, name, t);
    });
    // The delete runs in active mode, the uploads in both modes.
    QTest::newRow("delete") << 0 << Operation([=, this](QString& t) {
        return DeleteOnce(m_server.serverAddress(), user, password, true, dir, name, t, testTimeouts);
    });
    QTest::newRow("missing remote folder") << -1 << Operation([=, this](QString& t) {
        return upload(false, true, m_local.path(name), QStringLiteral("/fehlt"), name, t);
    });
    QTest::newRow("wrong password") << -1 << Operation([=, this](QString& t) {
        return UploadOnce(m_server.serverAddress(), user, QStringLiteral("falsch"), false, true,
                          m_local.path(name), dir, name, t, testTimeouts);
    });
    QTest::newRow("remote file gone already") << 0 << Operation([=, this](QString& t) {
        return DeleteOnce(m_server.serverAddress(), user, password, false, dir,
                          QStringLiteral("gibtsnicht.txt"), t, testTimeouts);
    });
    QTest::newRow("missing local file") << -1 << Operation([=, this](QString& t) {
        return upload(false, true, m_local.path(QStringLiteral("nie-da.txt")), dir, name, t);
    });
    // m_silent, started in initTestCase, so no server start lies inside the counted span.
    QTest::newRow("silent server") << -1 << Operation([=, this](QString& t) {
        return UploadOnce(m_silent.serverAddress(), user, password, false, true, m_local.path(name), dir,
                          name, t, stallTimeouts);
    });
    const QString stalled = FtpTestServer::stallMarker() + QStringLiteral("-offen.bin");
    // The stall marker in the name makes the server stall this active upload until stallTimeouts
    // end it.
    QTest::newRow("stalled transfer") << -1 << Operation([=, this](QString& t) {
        return UploadOnce(m_server.serverAddress(), user, password, true, true, m_local.path(stalled), dir,
                          stalled, t, stallTimeouts);
    });
}

void TestFtpConnection::nothingStaysOpen()
{
    QFETCH(int, result);
    QFETCH(Operation, operation);
    // Every row gets its local files back and an empty "/dir/offen.txt" on the server, since the
    // delete row removes it and the upload rows overwrite it.
    m_local.file(QStringLiteral("offen.txt"), "offen\n");
    m_local.file(FtpTestServer::stallMarker() + QStringLiteral("-offen.bin"));
    QFile remote(m_server.localPath(QStringLiteral("/dir/offen.txt")));
    QVERIFY(remote.open(QIODevice::WriteOnly));
    remote.close();
    // Counted after the set-up files are closed, so only what the operation leaves open changes
    // the count.
    const qsizetype before = OpenDescriptors();

    const std::optional<Outcome> outcome = RunGuarded(operation);

    QVERIFY2(outcome, "the operation did not return");
    QVERIFY2(outcome->result == result, qPrintable(outcome->text));
    // Equal counts: the operation left no socket, pipe or file open, whether it succeeded or
    // failed.
    QCOMPARE(OpenDescriptors(), before);
}

void TestFtpConnection::unsafeInputNeverReachesServer_data()
{
    QTest::addColumn<bool>("upload");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("step");
    const QString user = FtpTestServer::user();
    const QString pw = FtpTestServer::password();
    const QString dir = QStringLiteral("/dir");
    const QString ok = QStringLiteral("victim.txt");
    // A one-character string holding NUL, used in folder and name rows.
    const QString nul(QChar(0));
    for (const bool upload : {true, false}) {
        // Name checks fail at the final step of each operation: FtpPutFile for uploads,
        // FtpDeleteFile for deletions.
        const QString final = upload ? QStringLiteral("FtpPutFile") : QStringLiteral("FtpDeleteFile");
        const char* kind = upload ? "upload" : "delete";
        // Folder rows fail at FtpSetCurrentDirectory, user and password rows at InternetConnect;
        // eighteen rows in all.
        QTest::addRow("%s: folder with CR LF command", kind)
            << upload << user << pw << QStringLiteral("/dir\r\nDELE victim.txt") << ok
            << QStringLiteral("FtpSetCurrentDirectory");
        QTest::addRow("%s: folder with LF", kind) << upload << user << pw << QStringLiteral("/dir\nvictim")
                                                  << ok << QStringLiteral("FtpSetCurrentDirectory");
        QTest::addRow("%s: folder with NUL", kind)
            << upload << user << pw << dir + nul + QStringLiteral("victim") << ok
            << QStringLiteral("FtpSetCurrentDirectory");
        QTest::addRow("%s: name with CR LF command", kind)
            << upload << user << pw << dir << QStringLiteral("a.txt\r\nDELE victim.txt") << final;
        QTest::addRow("%s: name with CR", kind)
            << upload << user << pw << dir << QStringLiteral("victim\r.txt") << final;
        QTest::addRow("%s: name with NUL", kind) << upload << user << pw << dir << ok + nul << final;
        // An empty name is refused like the other unsafe names.
        QTest::addRow("%s: empty name", kind) << upload << user << pw << dir << QString() << final;
        QTest::addRow("%s: user with CR LF", kind) << upload << user + QStringLiteral("\r\nDELE victim.txt")
                                                   << pw << dir << ok << QStringLiteral("InternetConnect");
        QTest::addRow("%s: password with LF", kind)
            << upload << user << pw + QStringLiteral("\nDELE victim.txt") << dir << ok
            << QStringLiteral("InternetConnect");
    }
}

void TestFtpConnection::unsafeInputNeverReachesServer()
{
    QFETCH(bool, upload);
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(QString, folder);
    QFETCH(QString, name);
    QFETCH(QString, step);
    // A file whose removal would show that an injected DELE reached the server.
    const QString victim = m_server.localPath(QStringLiteral("/dir/victim.txt"));
    QFile f(victim);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("bleibt");
    f.close();
    const qsizetype before = m_server.commandLog().size();

    QString text;
    const int result =
        upload
            ? UploadOnce(m_server.serverAddress(), user, password, false, true,
                         m_local.file(QStringLiteral("unsafe.txt")), folder, name, text, testTimeouts)
            : DeleteOnce(m_server.serverAddress(), user, password, false, folder, name, text, testTimeouts);
    QCOMPARE(result, -1);
    // Every unsafe row is refused with code 87, named after the step given in the data row.
    QVERIFY2(text.startsWith(step + QStringLiteral(" error code: 87 Message: ")), qPrintable(text));
    QCOMPARE(m_server.commandLog().size(), before); // not even a connection was made
    // The victim file still holds its content, so no injected command ran.
    QCOMPARE(ReadFile(victim), QByteArray("bleibt"));
}

void TestFtpConnection::ipv6Literal_data()
{
    addModes();
}

void TestFtpConnection::ipv6Literal()
{
    QFETCH(bool, active);
    // Skips instead of failing where ::1 cannot be bound.
    if (!HasIpv6Loopback())
        QSKIP("this machine has no IPv6 loopback");
    // A server bound to ::1, whose address comes back in brackets with its port.
    FtpTestServer server6(FtpTestServer::Behaviour::Ftp, QStringLiteral("::1"));
    QVERIFY2(server6.start(), qPrintable(server6.errorText()));
    QVERIFY(server6.serverAddress().startsWith(QStringLiteral("[::1]:")));
    QVERIFY(QDir().mkpath(server6.localPath(QStringLiteral("/v6"))));

    QString text;
    QCOMPARE(UploadOnce(server6.serverAddress(), FtpTestServer::user(), FtpTestServer::password(), active,
                        true, m_local.file(QStringLiteral("v6.txt"), "sechs"), QStringLiteral("/v6"),
                        QStringLiteral("v6.txt"), text, testTimeouts),
             0);
    QCOMPARE(text, QStringLiteral("OK"));
    QCOMPARE(ReadFile(server6.localPath(QStringLiteral("/v6/v6.txt"))), QByteArray("sechs"));
    // This server is new, so its whole log belongs to this upload.
    verifyDataMode(server6.commandLog(), active);
}

void TestFtpConnection::errorText_data()
{
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("response");
    QTest::addColumn<QString>("expected");
    // The reply is appended after CR LF only for 12003; other numbers drop it, and unknown
    // numbers, like 0, have an empty message.
    QTest::newRow("server refusal carries the reply")
        << 12003 << "FtpSetCurrentDirectory"
        << "550 No such file or directory."
        << "FtpSetCurrentDirectory error code: 12003 Message: Der Server hat die Anforderung abgelehnt.\r\n"
           "550 No such file or directory.";
    // An empty reply still leaves the trailing CR LF.
    QTest::newRow("refusal without a reply still breaks the line")
        << 12003 << "FtpPutFile"
        << ""
        << "FtpPutFile error code: 12003 Message: Der Server hat die Anforderung abgelehnt.\r\n";
    // The NUL is added as a QChar so it stays inside the QString with "Rest" after it; the text
    // ends at the NUL.
    QTest::newRow("reply cut at NUL")
        << 12003 << "FtpDeleteFile" << QStringLiteral("550 weg") + QChar(0) + "Rest"
        << "FtpDeleteFile error code: 12003 Message: Der Server hat die Anforderung "
           "abgelehnt.\r\n550 weg";
    QTest::newRow("reply only for 12003")
        << 12029 << "InternetConnect"
        << "421 ignored"
        << "InternetConnect error code: 12029 Message: Es konnte keine Verbindung "
           "zum Server hergestellt werden.";
    QTest::newRow("timeout")
        << 12002 << "InternetConnect"
        << ""
        << "InternetConnect error code: 12002 Message: Zeitüberschreitung: Der Server hat nicht "
           "rechtzeitig geantwortet.";
    QTest::newRow("connection aborted")
        << 12030 << "FtpPutFile"
        << ""
        << "FtpPutFile error code: 12030 Message: Die Verbindung zum Server wurde "
           "abgebrochen.";
    QTest::newRow("short copy on the server")
        << 12111 << "FtpPutFile"
        << ""
        << "FtpPutFile error code: 12111 Message: Der Server hat die Datei nur unvollständig gespeichert.";
    QTest::newRow("unknown number has no message") << 4711 << "InternetOpen"
                                                   << "x"
                                                   << "InternetOpen error code: 4711 Message: ";
    QTest::newRow("zero") << 0 << "FtpPutFile"
                          << ""
                          << "FtpPutFile error code: 0 Message: ";
}

void TestFtpConnection::errorText()
{
    QFETCH(int, number);
    QFETCH(QString, operation);
    QFETCH(QString, response);
    QFETCH(QString, expected);
    // transportErrorText builds the text from number, step and reply alone, with no connection
    // involved.
    QCOMPARE(transportErrorText(number, operation, response), expected);
}

namespace {

qsizetype CountVerb(const QStringList& commands, const QString& verb)
{
    // Counts commands that start with verb and a blank, so "USER x" counts but a bare "QUIT" would
    // not.
    return std::count_if(commands.begin(), commands.end(),
                         [&](const QString& c) { return c.startsWith(verb + QLatin1Char(' ')); });
}

} // namespace

void TestFtpConnection::oneLoginServesManyFiles()
{
    const qsizetype before = m_server.commandLog().size();
    FtpConnection connection;
    connection.setEndpoint(endpoint());
    for (int i = 0; i < 20; ++i) {
        // Even rounds go to "/dir", odd rounds to the folder with blank and umlauts, so every
        // upload changes folder.
        const QString folder = i % 2 == 0 ? QStringLiteral("/dir") : QStringLiteral("/ziel ordner/Grüße");
        const QString name = QStringLiteral("viele-%1.txt").arg(i);
        const TransportResult result = connection.upload(uploadOf(name, QByteArray::number(i), folder));
        QVERIFY2(result, qPrintable(result.errorText()));
        QCOMPARE(ReadFile(m_server.localPath(folder + QLatin1Char('/') + name)), QByteArray::number(i));
    }
    const TransportResult removed =
        connection.remove({QStringLiteral("/dir"), QStringLiteral("viele-0.txt")});
    QVERIFY2(removed, qPrintable(removed.errorText()));
    // Ends the session, which logs QUIT as the last command.
    connection.close();

    const QStringList commands = commandsSince(before);
    // One login for all 20 uploads and the delete.
    QCOMPARE(CountVerb(commands, QStringLiteral("USER")), 1);
    QCOMPARE(CountVerb(commands, QStringLiteral("STOR")), 20);
    // A folder change only where the folder changes.
    QCOMPARE(CountVerb(commands, QStringLiteral("CWD")), 21);
    QCOMPARE(commands.last(), QStringLiteral("QUIT"));
}

void TestFtpConnection::foldersFollowEachOther()
{
    // Absolute, login folder and relative in turn over one login: each lands where it belongs.
    FtpConnection connection;
    connection.setEndpoint(endpoint());
    // Each pair is the request folder and the path where the file must land; neighbouring steps
    // always differ, so relative and empty folders must resolve from the login folder, not from
    // where the last step left the session.
    const QList<std::pair<QString, QString>> steps{
        {QStringLiteral("/dir"), QStringLiteral("/dir/folge.txt")},
        {QString(), QStringLiteral("/home/user/folge.txt")},
        {QStringLiteral("dir"), QStringLiteral("/home/user/dir/folge.txt")},
        {QStringLiteral("/dir"), QStringLiteral("/dir/folge.txt")},
        {QStringLiteral("dir"), QStringLiteral("/home/user/dir/folge.txt")},
        {QString(), QStringLiteral("/home/user/folge.txt")},
    };
    int round = 0;
    for (const auto& [folder, where] : steps) {
        // Each round writes new content, so a stale file from an earlier round would fail the
        // comparison.
        const QByteArray content = QByteArray::number(++round);
        const TransportResult result =
            connection.upload(uploadOf(QStringLiteral("folge.txt"), content, folder));
        QVERIFY2(result, qPrintable(result.errorText()));
        QCOMPARE(ReadFile(m_server.localPath(where)), content);
    }
}

void TestFtpConnection::droppedConnectionIsOpenedAgain()
{
    FtpTestServer dropping;
    // The server ends the session after each job, so every request must reconnect.
    dropping.setQuirks({.dropAfterJob = true});
    QVERIFY2(dropping.start(), qPrintable(dropping.errorText()));
    QVERIFY(QDir().mkpath(dropping.localPath(QStringLiteral("/dir"))));
    FtpConnection connection;
    connection.setEndpoint(Endpoint(dropping.serverAddress(), FtpTestServer::user(),
                                    FtpTestServer::password(), false, testTimeouts));
    for (int i = 0; i < 5; ++i) {
        const QString name = QStringLiteral("wieder-%1.txt").arg(i);
        const TransportResult result = connection.upload(uploadOf(name, "neu", QStringLiteral("/dir")));
        QVERIFY2(result, qPrintable(result.errorText()));
        QCOMPARE(ReadFile(dropping.localPath(QStringLiteral("/dir/") + name)), QByteArray("neu"));
    }
    const TransportResult removed =
        connection.remove({QStringLiteral("/dir"), QStringLiteral("wieder-0.txt")});
    QVERIFY2(removed, qPrintable(removed.errorText()));
    QVERIFY(!QFileInfo::exists(dropping.localPath(QStringLiteral("/dir/wieder-0.txt"))));
    // Five uploads and one delete, each after a dropped session: 6 logins.
    QCOMPARE(CountVerb(dropping.commandLog(), QStringLiteral("USER")), 6);
}

void TestFtpConnection::tooManyConnectionsShowsServerReply()
{
    FtpTestServer limited;
    // One session per client address, so the second connection is turned away while the first
    // still holds its session.
    limited.setQuirks({.maxPerAddress = 1});
    QVERIFY2(limited.start(), qPrintable(limited.errorText()));
    const RemoteEndpoint where = Endpoint(limited.serverAddress(), FtpTestServer::user(),
                                          FtpTestServer::password(), false, testTimeouts);
    FtpConnection first;
    first.setEndpoint(where);
    // The first connection logs in and keeps its session open.
    QVERIFY(first.upload(uploadOf(QStringLiteral("eins.txt"), "1", QString())));

    FtpConnection second;
    second.setEndpoint(where);
    const TransportResult refused = second.upload(uploadOf(QStringLiteral("zwei.txt"), "2", QString()));
    // The refusal comes at login with code 12003, and lastReply keeps the server's 421 text.
    QCOMPARE(refused.errorNumber(), 12003);
    QVERIFY2(refused.errorText().startsWith(QStringLiteral("InternetConnect error code: 12003 ")),
             qPrintable(refused.errorText()));
    QVERIFY2(refused.lastReply.startsWith(QStringLiteral("421 Too many connections")),
             qPrintable(refused.lastReply));

    // The one connection allowed serves the rest.
    QVERIFY(first.upload(uploadOf(QStringLiteral("drei.txt"), "3", QString())));
    QCOMPARE(ReadFile(limited.localPath(QStringLiteral("drei.txt"))), QByteArray("3"));
}

void TestFtpConnection::unreachableServerFailsTheRestAtOnce()
{
    FtpTestServer silent(FtpTestServer::Behaviour::Silent);
    QVERIFY2(silent.start(), qPrintable(silent.errorText()));
    FtpConnection connection;
    connection.setEndpoint(Endpoint(silent.serverAddress(), FtpTestServer::user(), FtpTestServer::password(),
                                    false, stallTimeouts));
    const TransportResult first =
        connection.upload(uploadOf(QStringLiteral("a.txt"), "a", QStringLiteral("/dir")));
    // The first request waits out stallTimeouts at login.
    QVERIFY2(first.errorText().startsWith(QStringLiteral("InternetConnect error code: 12002 ")),
             qPrintable(first.errorText()));
    const TransportResult second = connection.remove({QStringLiteral("/dir"), QStringLiteral("b.txt")});
    // The delete fails at once with the same text, without a new connection attempt.
    QCOMPARE(second.errorText(), first.errorText());
    QCOMPARE(silent.commandLog().size(), 1); // one connection for both

    connection.close(); // the next cycle tries again
    // After close, a new attempt connects again, so the log grows to 2.
    QVERIFY(!connection.remove({QStringLiteral("/dir"), QStringLiteral("b.txt")}));
    QCOMPARE(silent.commandLog().size(), 2);
}

void TestFtpConnection::cancelEndsStalledTransfer()
{
    const QString name = FtpTestServer::stallMarker() + QStringLiteral("-abbruch.bin");
    const QString target = m_server.localPath(QStringLiteral("/dir/") + name);
    // Passes if an earlier run's file was removed or there was none.
    QVERIFY(QFile::remove(target) || !QFileInfo::exists(target));
    QFile old(target);
    QVERIFY(old.open(QIODevice::WriteOnly));
    // The old target content, which the cancelled upload must leave alone.
    old.write("alt");
    old.close();

    FtpConnection connection;
    // Long timeouts: only the cancel can end this transfer in time.
    connection.setEndpoint(endpoint(RemoteTimeouts{600, 600}));
    // The pump is called while the upload runs; it cancels once STOR is the last logged command,
    // so the cancel falls inside the transfer.
    connection.setEventPump([&] {
        const QStringList commands = m_server.commandLog();
        if (!commands.isEmpty() && commands.last().startsWith(QStringLiteral("STOR ")))
            connection.cancel();
    });
    // 16 MiB, 16777216 bytes, with the stall marker in the name, so the transfer cannot finish
    // before the cancel.
    UploadRequest request = uploadOf(name, QByteArray(16 * 1024 * 1024, 'z'), QStringLiteral("/dir"));
    request.viaTemporaryName = true;
    const std::optional<Outcome> outcome =
        RunGuarded([&](QString& text) { return Reported(connection.upload(request), text); });
    QVERIFY2(outcome, "the cancelled upload did not return");
    // A cancelled transfer is reported at the transfer step with code 12017.
    QVERIFY2(outcome->text.startsWith(QStringLiteral("FtpPutFile error code: 12017 ")),
             qPrintable(outcome->text));
    // The target keeps its old content, and the temporary copy was deleted.
    QCOMPARE(ReadFile(target), QByteArray("alt"));
    const QStringList commands = m_server.commandLog();
    QVERIFY2(commands.contains(QStringLiteral("DELE ") + temporaryName(name)),
             qPrintable(commands.join(QLatin1Char('|'))));
    // Cancelled stays cancelled until the cycle's connection is closed.
    QCOMPARE(connection.remove({QStringLiteral("/dir"), name}).error, TransportError::Cancelled);
    QCOMPARE(ReadFile(target), QByteArray("alt"));
}

void TestFtpConnection::temporaryNameReplacesTargetWhole()
{
    const QString name = QStringLiteral("ganz.txt");
    FtpConnection connection;
    connection.setEndpoint(endpoint());
    // The first round creates the file, the second replaces an existing one.
    for (const QByteArray& content : {QByteArray("erste Fassung"), QByteArray("zweite Fassung")}) {
        const qsizetype before = m_server.commandLog().size();
        UploadRequest request = uploadOf(name, content, QStringLiteral("/dir"));
        request.viaTemporaryName = true;
        const TransportResult result = connection.upload(request);
        QVERIFY2(result, qPrintable(result.errorText()));
        QCOMPARE(ReadFile(m_server.localPath(QStringLiteral("/dir/") + name)), content);
        const QString temporary = temporaryName(name);
        // After each round no file is left under the temporary name.
        QVERIFY(!QFileInfo::exists(m_server.localPath(QStringLiteral("/dir/") + temporary)));
        const QStringList commands = commandsSince(before);
        // Data goes only to the temporary name, never straight to the target.
        QVERIFY2(commands.contains(QStringLiteral("STOR ") + temporary), qPrintable(commands.join('|')));
        QVERIFY(!commands.contains(QStringLiteral("STOR ") + name));
        const qsizetype from = commands.indexOf(QStringLiteral("RNFR ") + temporary);
        QVERIFY(from > 0);
        // RNFR of the temporary name must be followed directly by RNTO of the target; from > 0
        // also fails when RNFR is missing, as indexOf then gives -1.
        QCOMPARE(commands.value(from + 1), QStringLiteral("RNTO ") + name);
    }
}

void TestFtpConnection::failedTemporaryUploadKeepsTarget()
{
    // The stall marker makes the server stall this upload until stallTimeouts end it.
    const QString name = FtpTestServer::stallMarker() + QStringLiteral("-bleibt.bin");
    const QString target = m_server.localPath(QStringLiteral("/dir/") + name);
    QFile old(target);
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("vollständig");
    old.close();

    FtpConnection connection;
    connection.setEndpoint(endpoint(stallTimeouts));
    UploadRequest request = uploadOf(name, QByteArray(1000, 'n'), QStringLiteral("/dir"));
    request.viaTemporaryName = true;
    const std::optional<Outcome> outcome =
        RunGuarded([&](QString& text) { return Reported(connection.upload(request), text); });
    QVERIFY2(outcome, "the stalled upload did not return");
    QVERIFY2(outcome->text.startsWith(QStringLiteral("FtpPutFile error code: 12002 ")),
             qPrintable(outcome->text));
    // The target keeps its full old content, and no temporary copy is left.
    QCOMPARE(ReadFile(target), QByteArray("vollständig"));
    QVERIFY(!QFileInfo::exists(m_server.localPath(QStringLiteral("/dir/") + temporaryName(name))));
}

void TestFtpConnection::temporaryUploadIsListedOnlyWhole_data()
{
    // A null array is new, an empty one would not be; rows use isNull to tell them apart.
    QTest::addColumn<QByteArray>("old"); // null: the file is new
    QTest::newRow("new file") << QByteArray();
    QTest::newRow("changed file") << QByteArray("alte Fassung, vollständig");
}

void TestFtpConnection::temporaryUploadIsListedOnlyWhole()
{
    QFETCH(QByteArray, old);
    // holdMarker in the name makes the server hold the upload until releaseHeldUpload is called;
    // "neu" or "alt" keeps the rows apart.
    const QString name =
        FtpTestServer::holdMarker() + QStringLiteral("-%1.bin").arg(old.isNull() ? "neu" : "alt");
    const QString temporary = temporaryName(name);
    const QString target = m_server.localPath(QStringLiteral("/dir/") + name);
    // Passes if an earlier run's file was removed or there was none.
    QVERIFY(QFile::remove(target) || !QFileInfo::exists(target));
    if (!old.isNull()) {
        QFile file(target);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(old);
    }
    // 1 MiB, so the upload is still running when the server holds it.
    const QByteArray content(1024 * 1024, 'g');

    // What a visitor sees while the server holds the upload halfway.
    struct Halfway
    {
        // Set once the snapshot is taken, so later pump calls do nothing.
        bool seen = false;
        qint64 storedSoFar = 0;
        QStringList listed;
        QByteArray target;
        bool released = false;
    } halfway;
    FtpConnection connection;
    connection.setEndpoint(endpoint());
    connection.setEventPump([&] {
        const QFileInfo stored(m_server.localPath(QStringLiteral("/dir/") + temporary));
        // Waits until the temporary file on the server holds some bytes, then takes one snapshot.
        if (halfway.seen || !stored.exists() || stored.size() == 0)
            return;
        halfway.seen = true;
        halfway.storedSoFar = stored.size();
        halfway.listed = m_server.nameList(QStringLiteral("/dir"));
        halfway.target = ReadFile(target);
        // Releasing last lets the upload finish only after listing and target were read.
        halfway.released = m_server.releaseHeldUpload();
    });
    UploadRequest request = uploadOf(name, content, QStringLiteral("/dir"));
    request.viaTemporaryName = true;
    const std::optional<Outcome> outcome =
        RunGuarded([&](QString& text) { return Reported(connection.upload(request), text); });
    QVERIFY2(outcome, "the held upload did not return");
    QCOMPARE(outcome->text, QStringLiteral("OK"));

    QVERIFY(halfway.seen);
    QVERIFY(halfway.released);
    // Fewer bytes than the whole, so the snapshot was taken while the upload was still going.
    QVERIFY(halfway.storedSoFar < content.size());
    QVERIFY2(halfway.listed.contains(temporary), qPrintable(halfway.listed.join(QLatin1Char('|'))));
    // During the upload the target is listed only if it existed before, and then with its old
    // content.
    QCOMPARE(halfway.listed.contains(name), !old.isNull());
    QCOMPARE(halfway.target, old.isNull() ? QByteArray() : old);
    QCOMPARE(ReadFile(target), content);
    // After the rename the temporary name is gone from the listing.
    QVERIFY(!m_server.nameList(QStringLiteral("/dir")).contains(temporary));
}

void TestFtpConnection::refusedRenameOverTargetDeletesFirst()
{
    FtpTestServer refusing;
    const QStringList names{QStringLiteral("eins.htm"), QStringLiteral("zwei.htm"),
                            QStringLiteral("drei.htm")};
    // "eins.htm" and "zwei.htm" exist on the server; "drei.htm" is new, and renaming onto an
    // existing file is refused.
    const std::optional<QString> web =
        StartRefusingRenames(refusing, FtpTestServer::RenameRefusal::OntoExisting, names.first(2));
    QVERIFY2(web, qPrintable(refusing.errorText()));
    const QString& folder = *web;

    // One cycle: two changed files, then a new one, over one connection.
    FtpConnection connection;
    connection.setEndpoint(EndpointOf(refusing));
    QList<qsizetype> marks;
    for (const QString& name : names) {
        // A mark before each upload; a last mark after the loop closes the third span.
        marks.append(refusing.commandLog().size());
        UploadRequest request = uploadOf(name, "neu: " + name.toUtf8(), QStringLiteral("/web"));
        request.viaTemporaryName = true;
        const TransportResult result = connection.upload(request);
        QVERIFY2(result, qPrintable(result.errorText()));
    }

    // Hidden is listed too, so a leftover temporary copy would show up.
    QStringList stored = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    stored.sort();
    QCOMPARE(stored, QStringList({QStringLiteral("drei.htm"), QStringLiteral("eins.htm"),
                                  QStringLiteral("zwei.htm")}));
    for (const QString& name : names)
        QCOMPARE(ReadFile(folder + QLatin1Char('/') + name), "neu: " + name.toUtf8());
    marks.append(refusing.commandLog().size());
    // The renaming commands each upload sent.
    const auto renaming = [&](qsizetype i) {
        // The DELE, RNFR and RNTO commands between mark i and mark i + 1.
        return refusing.commandLog()
            .mid(marks[i], marks[i + 1] - marks[i])
            .filter(QRegularExpression(QStringLiteral("^(DELE|RNFR|RNTO) ")));
    };
    // The first learns that the server will not rename over a file ...
    const QString first = temporaryName(names[0]);
    // A refused rename, then DELE of the target and a second RNFR and RNTO.
    QCOMPARE(renaming(0), QStringList({QStringLiteral("RNFR ") + first, QStringLiteral("RNTO eins.htm"),
                                       QStringLiteral("DELE eins.htm"), QStringLiteral("RNFR ") + first,
                                       QStringLiteral("RNTO eins.htm")}));
    // ... the second deletes at once, and so does the new one, whose target is not there to delete.
    for (qsizetype i : {1, 2}) {
        QCOMPARE(renaming(i), QStringList({QStringLiteral("DELE ") + names[i],
                                           QStringLiteral("RNFR ") + temporaryName(names[i]),
                                           QStringLiteral("RNTO ") + names[i]}));
    }
    // Learnt for the connection: the later files need no login of their own.
    QVERIFY(refusing.commandsSince(marks[1], QStringLiteral("USER")).isEmpty());
}

void TestFtpConnection::refusedRenameKeepsTheOnlyNewCopy_data()
{
    QTest::addColumn<bool>("targetExisted");
    QTest::newRow("changed file: deleted on the way") << true;
    QTest::newRow("new file") << false;
}

void TestFtpConnection::refusedRenameKeepsTheOnlyNewCopy()
{
    QFETCH(bool, targetExisted);
    FtpTestServer refusing;
    const QString name = QStringLiteral("seite.htm");
    const std::optional<QString> web = StartRefusingRenames(
        refusing, FtpTestServer::RenameRefusal::Every, targetExisted ? QStringList{name} : QStringList());
    QVERIFY2(web, qPrintable(refusing.errorText()));
    const QString& folder = *web;

    FtpConnection connection;
    connection.setEndpoint(EndpointOf(refusing));
    UploadRequest request = uploadOf(name, "neu", QStringLiteral("/web"));
    request.viaTemporaryName = true;
    const TransportResult result = connection.upload(request);
    // The refused rename is reported as TransportError::Refused.
    QCOMPARE(result.error, TransportError::Refused);

    // The old copy went while the server was asked to delete before renaming; the new one then
    // stays under its temporary name for the next try, instead of the server holding neither.
    const QStringList expected = targetExisted ? QStringList{temporaryName(name)} : QStringList();
    // For a new file the folder is empty, the temporary copy included.
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), expected);
    if (targetExisted)
        QCOMPARE(ReadFile(folder + QLatin1Char('/') + expected.first()), QByteArray("neu"));
}

void TestFtpConnection::missingSubfoldersAreMade_data()
{
    QTest::addColumn<bool>("create");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("expected"); // the error text's start, or empty for success
    // Only the start of the error text is compared for the failing row.
    const QString folderError = QStringLiteral("FtpSetCurrentDirectory error code: 12003 ");
    QTest::newRow("made below an absolute folder") << true << "/dir/neu/tief drin" << QString();
    QTest::newRow("made below the login folder") << true << "daheim" << QString();
    QTest::newRow("made below a relative folder") << true << "dir/neu/tief drin" << QString();
    // The whole chain, as a configured remote folder deleted on the server needs it.
    QTest::newRow("missing top made too") << true << "/vertippt/neu/tief drin" << QString();
    QTest::newRow("not asked for") << false << "/dir/nie" << folderError;
}

void TestFtpConnection::missingSubfoldersAreMade()
{
    QFETCH(bool, create);
    QFETCH(QString, folder);
    QFETCH(QString, expected);
    FtpConnection connection;
    connection.setEndpoint(endpoint());
    // Somewhere else first, so the way back to the login folder is taken too.
    QVERIFY(connection.upload(uploadOf(QStringLiteral("vorher.txt"), "v", QStringLiteral("/dir"))));
    UploadRequest request = uploadOf(QStringLiteral("neu.txt"), "angelegt", folder);
    // Only rows with create set may make missing folders.
    request.createFolders = create;
    const TransportResult result = connection.upload(request);
    if (expected.isEmpty()) {
        QVERIFY2(result, qPrintable(result.errorText()));
        // Success means the whole chain of folders exists and holds the file.
        QCOMPARE(ReadFile(m_server.localPath(folder + QStringLiteral("/neu.txt"))), QByteArray("angelegt"));
    } else {
        QVERIFY2(result.errorText().startsWith(expected), qPrintable(result.errorText()));
        // Without createFolders the upload fails at the folder step and makes nothing.
        QVERIFY(!QFileInfo::exists(m_server.localPath(folder)));
    }
}

void TestFtpConnection::temporaryNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("temporary");
    // The name temporaryName gives must be recognised.
    QTest::newRow("made by us") << temporaryName(QStringLiteral("index.htm")) << true;
    // A fixed literal name is recognised as temporary too.
    QTest::newRow("made by an earlier version") << ".index.htm.ladewart-tmp" << true;
    QTest::newRow("an ordinary name") << "index.htm" << false;
    QTest::newRow("a dot file") << ".htaccess" << false;
    // The suffix alone, with no name in front, does not count.
    QTest::newRow("the bare suffix") << ".ladewart-tmp" << false;
}

void TestFtpConnection::temporaryNames()
{
    QFETCH(QString, name);
    QTEST(isTemporaryName(name), "temporary");
}

// Runs the tests without a GUI application.
QTEST_GUILESS_MAIN(TestFtpConnection)
#include "test_ftp_connection.moc"
