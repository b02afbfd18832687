// Encrypted connections against a real FTPS server (vsftpd) with a certificate authority of the
// test's own, and the refusal of a server without encryption before anything secret is sent.
#include "ftp/FtpConnection.h"
#include "support/FtpTestServer.h"
#include "support/ServerChecks.h"
#include "support/TempTree.h"
#include "support/VsftpdServer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <pwd.h>
#include <unistd.h>

using namespace ladewart;
using ladewart::test::FtpTestServer;
using ladewart::test::TempTree;
using ladewart::test::VsftpdServer;

namespace {

// Every endpoint built by Endpoint() gets these two timeout values, so no test in this file can
// wait on the server for longer than they allow.
const RemoteTimeouts testTimeouts{20, 20};

// A file or folder the anonymous user of vsftpd may change, with its folders.
bool MakeForAnonymous(const QString& path, const QByteArray* content)
{
    const passwd* ftp = getpwnam("ftp");
    // With content, only the parent folder is made and the file is written below. Without content,
    // the path itself becomes the folder.
    if (!ftp || !QDir().mkpath(content ? QFileInfo(path).absolutePath() : path))
        return false;
    if (content) {
        QFile file(path);
        // A short write counts as a failure, so the caller never goes on with a file holding only
        // part of the content.
        if (!file.open(QIODevice::WriteOnly) || file.write(*content) != content->size())
            return false;
    }
    // Only the last path element changes owner. Folders that mkpath created on the way keep their
    // old owner.
    return chown(QFile::encodeName(path).constData(), ftp->pw_uid, ftp->pw_gid) == 0;
}

// A missing or unreadable file gives an empty array, so comparing it with non-empty expected
// content fails rather than throwing.
QByteArray ReadFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Builds an endpoint with neither a CA file nor a pinned key. Each test adds whichever trust
// setting it checks, so leaving both unset means the certificate cannot be verified.
RemoteEndpoint Endpoint(const QString& server, const QString& user, TlsMode tls)
{
    RemoteEndpoint endpoint;
    endpoint.server = server;
    endpoint.user = user;
    endpoint.tls = tls;
    endpoint.timeouts = testTimeouts;
    return endpoint;
}

} // namespace

// Each slot starts from an endpoint that differs in a single setting: TLS mode, trust source,
// certificate, key pin or active mode. It then checks both the transport result and what actually
// arrived in the server's folders.
class TestFtps : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void trustedAuthority_data();
    void trustedAuthority();
    void serverWithOnlyTls13();
    void serverWithoutTlsIsRefusedBeforeUser();
    void untrustedCertificateNamesTheKey();
    void refusedCertificateIsDescribed_data();
    void refusedCertificateIsDescribed();
    void pinnedKey_data();
    void pinnedKey();
    void activeModeNamesTheDataConnection();
    void refusedStoreLeavesNoFileInAnotherFolder();

private:
    // Writes the local source file into the temporary tree under the same name, then targets the
    // server's /pub folder with it.
    UploadRequest uploadOf(const QString& name, const QByteArray& content)
    {
        UploadRequest request;
        request.localPath = m_local.file(name, content);
        request.remoteFolder = QStringLiteral("/pub");
        request.remoteName = name;
        return request;
    }

    // Shared explicit-TLS server, started once in initTestCase and reused across tests and data
    // rows. Its files and login count therefore build up, so tests take a snapshot of the count
    // before they act.
    VsftpdServer m_explicit{VsftpdServer::Tls::Explicit};
    VsftpdServer m_implicit{VsftpdServer::Tls::Implicit};
    // Local temporary folder that holds the files each upload reads.
    TempTree m_local;
};

void TestFtps::initTestCase()
{
    // Skipping here skips every slot. The two shared servers start before any test uses them.
    if (!VsftpdServer::available())
        QSKIP("vsftpd is not installed or this is not root (scripts/install-deps installs it; CI runs as "
              "root)");
    QVERIFY2(m_explicit.start(), qPrintable(m_explicit.errorText()));
    QVERIFY2(m_implicit.start(), qPrintable(m_implicit.errorText()));
    QVERIFY(m_local.isValid());
}

void TestFtps::trustedAuthority_data()
{
    QTest::addColumn<bool>("implicit");
    QTest::newRow("explicit (AUTH TLS)") << false;
    QTest::newRow("implicit") << true;
}

void TestFtps::trustedAuthority()
{
    QFETCH(bool, implicit);
    // Row "implicit" uses the server where TLS begins at connect. The other row uses the one that
    // waits for AUTH TLS.
    VsftpdServer& server = implicit ? m_implicit : m_explicit;
    RemoteEndpoint endpoint = Endpoint(server.serverAddress(), VsftpdServer::user(),
                                       implicit ? TlsMode::Implicit : TlsMode::Explicit);
    endpoint.caFile = server.caFile();
    FtpConnection connection;
    connection.setEndpoint(endpoint);
    // The login count is taken before this row's work because the shared server keeps counting
    // across rows and tests.
    const int logins = server.logins();
    // Several files over one login: each data connection reuses the control connection's session.
    for (int i = 0; i < 3; ++i) {
        // Each name holds the row flag and the round number, so the two rows and three rounds
        // never write or delete each other's files.
        const QString name = QStringLiteral("geheim-%1-%2.txt").arg(implicit).arg(i);
        const QByteArray content = "verschlüsselt " + QByteArray::number(i) + '\n';
        const TransportResult result = connection.upload(uploadOf(name, content));
        QVERIFY2(result, qPrintable(result.errorText()));
        QCOMPARE(ReadFile(server.localPath(QStringLiteral("/pub/") + name)), content);
    }
    // Deletes the first file this row uploaded, on the same connection that uploaded it.
    const QString gone = QStringLiteral("geheim-%1-0.txt").arg(implicit);
    const TransportResult removed = connection.remove({QStringLiteral("/pub"), gone});
    QVERIFY2(removed, qPrintable(removed.errorText()));
    QVERIFY(!QFileInfo::exists(server.localPath(QStringLiteral("/pub/") + gone)));
    // Three uploads plus one delete add exactly one login: the connection keeps its session
    // between calls instead of logging in again.
    QCOMPARE(server.logins(), logins + 1);
}

void TestFtps::serverWithOnlyTls13()
{
    // A separate server restricted to TLS 1.3 shows the client can finish a handshake when no
    // older protocol version is offered.
    VsftpdServer server(VsftpdServer::Tls::Explicit, VsftpdServer::Versions::OnlyTls13);
    QVERIFY2(server.start(), qPrintable(server.errorText()));
    RemoteEndpoint endpoint = Endpoint(server.serverAddress(), VsftpdServer::user(), TlsMode::Explicit);
    endpoint.caFile = server.caFile();
    FtpConnection connection;
    connection.setEndpoint(endpoint);
    const TransportResult result = connection.upload(uploadOf(QStringLiteral("neu.txt"), "nur 1.3\n"));
    QVERIFY2(result, qPrintable(result.errorText()));
    QCOMPARE(ReadFile(server.localPath(QStringLiteral("/pub/neu.txt"))), QByteArray("nur 1.3\n"));
}

void TestFtps::serverWithoutTlsIsRefusedBeforeUser()
{
    // This server has no TLS at all. Asking for explicit TLS must stop the client after AUTH TLS
    // is refused.
    FtpTestServer plain;
    QVERIFY2(plain.start(), qPrintable(plain.errorText()));
    FtpConnection connection;
    connection.setEndpoint(Endpoint(plain.serverAddress(), FtpTestServer::user(), TlsMode::Explicit));
    const TransportResult result = connection.upload(uploadOf(QStringLiteral("klartext.txt"), "nie"));
    QCOMPARE(result.error, TransportError::TlsUnavailable);
    QVERIFY2(
        result.errorText().startsWith(QStringLiteral("InternetConnect error code: 12157 Message: Der Server "
                                                     "bietet keine Verschlüsselung (TLS) an")),
        qPrintable(result.errorText()));
    // The server's command log shows the client asked for TLS and sent no USER or PASS, so no
    // credential left in clear text.
    const QStringList commands = plain.commandLog();
    QVERIFY2(commands.contains(QStringLiteral("AUTH TLS")), qPrintable(commands.join(QLatin1Char('|'))));
    for (const QString& command : commands)
        QVERIFY2(!command.startsWith(QStringLiteral("USER")) && !command.startsWith(QStringLiteral("PASS")),
                 qPrintable(command));
}

void TestFtps::untrustedCertificateNamesTheKey()
{
    // Without the test's authority the certificate cannot be verified.
    FtpConnection connection;
    // No caFile and no pin are set, so the certificate signed by the test's authority cannot be
    // verified.
    connection.setEndpoint(Endpoint(m_explicit.serverAddress(), VsftpdServer::user(), TlsMode::Explicit));
    const QString name = QStringLiteral("unbestaetigt.txt");
    const TransportResult result = connection.upload(uploadOf(name, "nie"));
    QCOMPARE(result.error, TransportError::CertificateRefused);
    // Even when refused, the result reports the server key's pin, so a user could decide to trust
    // it. It must match what the server itself computes.
    QCOMPARE(result.serverKey, m_explicit.serverKeyPin());
    QVERIFY2(result.errorText().startsWith(QStringLiteral("InternetConnect error code: 12045 ")),
             qPrintable(result.errorText()));
    QVERIFY2(result.errorText().contains(QStringLiteral("SHA-256 des Serverschlüssels: ") +
                                         m_explicit.serverKeyPin()),
             qPrintable(result.errorText()));
    // A refused certificate ends the transfer before any file is stored.
    QVERIFY(!QFileInfo::exists(m_explicit.localPath(QStringLiteral("/pub/") + name)));
}

void TestFtps::refusedCertificateIsDescribed_data()
{
    QTest::addColumn<VsftpdServer::Certificate>("certificate");
    // For the self-signed and unknown-issuer rows the authority is left out. For the expired and
    // wrong-name rows it is trusted, so the issuer checks out and only the intended problem
    // remains.
    QTest::addColumn<bool>("withAuthority"); // the test's authority trusted
    QTest::addColumn<CertificateProblem>("problem");
    using C = VsftpdServer::Certificate;
    QTest::newRow("self-signed") << C::SelfSigned << false << CertificateProblem::SelfSigned;
    QTest::newRow("unknown authority") << C::SignedByTestCa << false << CertificateProblem::UnknownIssuer;
    QTest::newRow("expired") << C::Expired << true << CertificateProblem::Expired;
    QTest::newRow("another name") << C::ForAnotherName << true << CertificateProblem::WrongName;
}

void TestFtps::refusedCertificateIsDescribed()
{
    QFETCH(VsftpdServer::Certificate, certificate);
    QFETCH(bool, withAuthority);
    QFETCH(CertificateProblem, problem);
    VsftpdServer server(VsftpdServer::Tls::Explicit);
    server.setCertificate(certificate);
    QVERIFY2(server.start(), qPrintable(server.errorText()));
    RemoteEndpoint endpoint = Endpoint(server.serverAddress(), VsftpdServer::user(), TlsMode::Explicit);
    if (withAuthority)
        endpoint.caFile = server.caFile();
    FtpConnection connection;
    connection.setEndpoint(endpoint);

    // Only a login is attempted, so the refusal must come from the handshake alone.
    const TransportResult result = connection.logIn();

    QCOMPARE(result.error, TransportError::CertificateRefused);
    QCOMPARE(result.serverKey, server.serverKeyPin());
    const ServerCertificate& shown = result.certificate;
    QCOMPARE(shown.problem, problem);
    // The expected values come from openssl reading the server's certificate, so the client's
    // parsed fields are checked against an independent tool.
    const QString fingerprint =
        server.opensslSays({QStringLiteral("-fingerprint"), QStringLiteral("-sha256")});
    // A SHA-256 digest is 32 bytes. That gives 64 hex digits plus 31 colons between the pairs, 95
    // characters in all.
    QCOMPARE(fingerprint.size(), 95); // 32 bytes, a pair of hex digits each, with colons between
    QCOMPARE(shown.fingerprint, fingerprint);
    QCOMPARE(shown.subject, server.opensslSays({QStringLiteral("-subject")}));
    QCOMPARE(shown.issuer, server.opensslSays({QStringLiteral("-issuer")}));
    // Checked for validity first, because an invalid date on both sides would also compare equal.
    QVERIFY(shown.validFrom.isValid());
    QCOMPARE(shown.validFrom, server.opensslDate(QStringLiteral("-startdate")));
    QCOMPARE(shown.validUntil, server.opensslDate(QStringLiteral("-enddate")));
    // Nothing was sent but the handshake: no login.
    QCOMPARE(server.logins(), 0);
}

void TestFtps::pinnedKey_data()
{
    QTest::addColumn<bool>("sameKey");
    QTest::newRow("the server's key is accepted") << true;
    QTest::newRow("another key is refused") << false;
}

// No caFile is set, so a pin alone decides trust: the matching pin must let the upload through,
// and another pin must refuse it.
void TestFtps::pinnedKey()
{
    QFETCH(bool, sameKey);
    RemoteEndpoint endpoint = Endpoint(m_explicit.serverAddress(), VsftpdServer::user(), TlsMode::Explicit);
    endpoint.pinnedKey = sameKey ? m_explicit.serverKeyPin() : m_explicit.otherKeyPin();
    // Both pins must use the "sha256//" prefix form that the endpoint expects.
    QVERIFY(endpoint.pinnedKey.startsWith(QStringLiteral("sha256//")));
    FtpConnection connection;
    connection.setEndpoint(endpoint);
    // The name holds the row flag, so the refused row's absence check cannot be met or spoiled by
    // the accepted row's file.
    const QString name = QStringLiteral("gepinnt-%1.txt").arg(sameKey);
    const TransportResult result = connection.upload(uploadOf(name, "angeheftet"));
    if (sameKey) {
        QVERIFY2(result, qPrintable(result.errorText()));
        QCOMPARE(ReadFile(m_explicit.localPath(QStringLiteral("/pub/") + name)), QByteArray("angeheftet"));
    } else {
        QCOMPARE(result.error, TransportError::CertificateRefused);
        QCOMPARE(result.serverKey, m_explicit.serverKeyPin());
        // Another key than the one trusted, and the certificate that carries it.
        QCOMPARE(result.certificate.problem, CertificateProblem::KeyChanged);
        QCOMPARE(result.certificate.fingerprint,
                 m_explicit.opensslSays({QStringLiteral("-fingerprint"), QStringLiteral("-sha256")}));
        QVERIFY(!QFileInfo::exists(m_explicit.localPath(QStringLiteral("/pub/") + name)));
    }
}

void TestFtps::activeModeNamesTheDataConnection()
{
    RemoteEndpoint endpoint = Endpoint(m_explicit.serverAddress(), VsftpdServer::user(), TlsMode::Explicit);
    endpoint.caFile = m_explicit.caFile();
    // Active mode makes the server open the data connection back to the client, rather than the
    // client connecting to the server.
    endpoint.active = true;
    FtpConnection connection;
    connection.setEndpoint(endpoint);
    // Snapshot of the shared server's login count, so only this test's logins are measured.
    const int logins = m_explicit.logins();
    const QString name = QStringLiteral("aktiv.txt");
    const TransportResult result = connection.upload(uploadOf(name, "aktiv"));
    // libcurl 7.88 takes the server's data connection but never starts TLS on it; where a later
    // one does, the file arrives.
    if (result) {
        QCOMPARE(ReadFile(m_explicit.localPath(QStringLiteral("/pub/") + name)), QByteArray("aktiv"));
        return;
    }
    const QString text = result.errorText();
    QVERIFY2(text.startsWith(QStringLiteral("FtpPutFile error code: ")), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("Datenverbindung")) &&
                 text.contains(QStringLiteral("passiven Modus")),
             qPrintable(text));
    // Not tried again over a second login: it would fail the same way.
    QCOMPARE(m_explicit.logins(), logins + 1);
}

void TestFtps::refusedStoreLeavesNoFileInAnotherFolder()
{
    // The anonymous root is not writable: vsftpd refuses the store there with 553.
    VsftpdServer server(VsftpdServer::Tls::Explicit);
    QVERIFY2(server.start(), qPrintable(server.errorText()));
    const QByteArray site("site");
    const QByteArray top("oben");
    const QByteArray below("unten");
    // /pub/sub, /pub/index.htm, /pub/a.dat and /pub/sub/a.dat exist beforehand. They show whether
    // a later upload overwrites, misplaces or leaves a file where it should not.
    QVERIFY(MakeForAnonymous(server.localPath(QStringLiteral("/pub/sub")), nullptr));
    QVERIFY(MakeForAnonymous(server.localPath(QStringLiteral("/pub/index.htm")), &site));
    QVERIFY(MakeForAnonymous(server.localPath(QStringLiteral("/pub/a.dat")), &top));
    QVERIFY(MakeForAnonymous(server.localPath(QStringLiteral("/pub/sub/a.dat")), &below));
    RemoteEndpoint endpoint = Endpoint(server.serverAddress(), VsftpdServer::user(), TlsMode::Explicit);
    endpoint.caFile = server.caFile();
    FtpConnection connection;
    connection.setEndpoint(endpoint);
    // Each upload goes through a temporary name and creates missing folders. Its content is folder
    // plus name, e.g. "/pub/sub" + "b.dat" gives "/pub/subb.dat", so the final check shows where
    // each file came from.
    const auto upload = [&](const QString& folder, const QString& name) {
        UploadRequest request;
        request.localPath = m_local.file(name, (folder + name).toUtf8());
        request.remoteFolder = folder;
        request.remoteName = name;
        request.viaTemporaryName = true;
        request.createFolders = true;
        return connection.upload(request);
    };

    // The store into "/" is refused, and the connection must stay usable for the following remove
    // and uploads.
    QCOMPARE(upload(QStringLiteral("/"), QStringLiteral("x.dat")).error, TransportError::Refused);
    const TransportResult removed = connection.remove({QStringLiteral("/pub"), QStringLiteral("a.dat")});
    QVERIFY2(removed, qPrintable(removed.errorText()));
    // Three uploads: one into an existing subfolder, one into a folder that does not exist yet,
    // and one back in /pub. The second reuses the name index.htm already in /pub, which must stay
    // untouched.
    for (const auto& [folder, name] : {std::pair{QStringLiteral("/pub/sub"), QStringLiteral("b.dat")},
                                       std::pair{QStringLiteral("/pub/neu"), QStringLiteral("index.htm")},
                                       std::pair{QStringLiteral("/pub"), QStringLiteral("neu.dat")}}) {
        const TransportResult result = upload(folder, name);
        QVERIFY2(result, qPrintable(folder + name + QStringLiteral(": ") + result.errorText()));
    }
    // The port is the part after the first colon of the server address. Connections are counted
    // before close(), while the client still holds its control connection.
    const int open =
        ladewart::test::ConnectionsTo(server.serverAddress().section(QLatin1Char(':'), 1).toUShort());
    connection.close();

    // Nothing from the refused x.dat and no leftover temporary name appears in /pub. a.dat is gone
    // only from /pub, and each new file sits in its own folder.
    QCOMPARE(ladewart::test::FolderContents(server.localPath(QStringLiteral("/pub"))),
             (QMap<QString, QByteArray>{{QStringLiteral("index.htm"), site},
                                        {QStringLiteral("neu.dat"), "/pubneu.dat"},
                                        {QStringLiteral("sub/"), {}},
                                        {QStringLiteral("sub/a.dat"), below},
                                        {QStringLiteral("sub/b.dat"), "/pub/subb.dat"},
                                        {QStringLiteral("neu/"), {}},
                                        {QStringLiteral("neu/index.htm"), "/pub/neuindex.htm"}}));
    // One open connection and one login: the refusal, the remove and the three uploads all ran
    // over a single session.
    QCOMPARE(open, 1);
    QCOMPARE(server.logins(), 1);
}

// QTEST_GUILESS_MAIN runs the test without a GUI application object.
QTEST_GUILESS_MAIN(TestFtps)
#include "test_ftps.moc"
