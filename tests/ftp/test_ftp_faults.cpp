// Faults a real server shows, injected by the loopback test server: after each one every command
// still acts on the path it names, nothing short is taken for a whole file, and the server's
// whole tree ends as expected.
#include "ftp/FtpConnection.h"
#include "support/FtpTestServer.h"
#include "support/RunGuarded.h"
#include "support/ServerChecks.h"
#include "support/TempTree.h"
#include "transport/RemoteNames.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTest>

#include <optional>

using namespace ladewart;
using ladewart::test::ConnectionsTo;
using ladewart::test::FtpTestServer;
using ladewart::test::TempTree;

using Tree = QMap<QString, QByteArray>;

namespace {

const RemoteTimeouts testTimeouts{20, 20};
// The stall test uses these much smaller timeouts so its stalled store ends well inside
// guardSeconds; every other test gets testTimeouts through endpoint()'s default.
const RemoteTimeouts stallTimeouts{2, 2};
// A backstop, not a measurement: an operation still running after this long counts as hung.
constexpr int guardSeconds = 120;
// Most tests build and compare their server tree under this folder. server.files(web) gives paths
// relative to it, with folders as keys ending in a slash and holding empty content.
const QString web = QStringLiteral("/web");

// Makes the parent folders first, so one call can seed a nested server path such as
// /web/sub/a.dat. It returns false if the open fails or fewer bytes are written than given, so a
// QVERIFY around it catches a half-seeded tree.
bool WriteFile(const QString& path, const QByteArray& content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(content) == content.size();
}

// Counts the USER commands in the whole command log from offset 0. Each login is counted once,
// including a fresh one after a connection is given up.
qsizetype Logins(const FtpTestServer& server)
{
    return server.commandsSince(0, QStringLiteral("USER")).size();
}

// These are compared only as prefixes with startsWith, since the text after "Message: " varies.
// shortCopyError is what an upload reports when the stored size is found short; folderError is
// what it reports when the remote folder cannot be entered.
const QString shortCopyError = QStringLiteral("FtpPutFile error code: 12111 Message: ");
const QString folderError = QStringLiteral("FtpSetCurrentDirectory error code: 12003 Message: ");

} // namespace

// Each slot starts its own FtpTestServer with its own quirks and seeded tree, so no server state
// carries from one test to the next. Only m_local, the local temporary tree, is shared between
// slots.
class TestFtpFaults : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void failureLeavesNoCommandInAnotherFolder_data();
    void failureLeavesNoCommandInAnotherFolder();
    void makingFoldersNeedsNoSecondLogin();
    void storedSizeIsChecked_data();
    void storedSizeIsChecked();
    void uploadNeedsFewRoundTrips();
    void temporaryNameWithoutLeadingDot();
    void refusedRenameFallsBackToDirectUpload();
    void fileInTheWayOfAFolder_data();
    void fileInTheWayOfAFolder();
    void folderInTheWayOfAFile_data();
    void folderInTheWayOfAFile();
    void deletedRemoteFolderIsMadeAgain_data();
    void deletedRemoteFolderIsMadeAgain();
    void deletionInAFolderGoneIsDone_data();
    void deletionInAFolderGoneIsDone();
    void stalledStoreIsTriedOnce();
    void passwordIsMaskedInReplies();

private:
    // Builds the login for the given server with the test server's fixed user and password.
    // Callers change fields afterwards, as passwordIsMaskedInReplies does with the password.
    RemoteEndpoint endpoint(const FtpTestServer& server, const RemoteTimeouts& timeouts = testTimeouts) const
    {
        RemoteEndpoint where;
        where.server = server.serverAddress();
        where.user = FtpTestServer::user();
        where.password = FtpTestServer::password();
        where.timeouts = timeouts;
        return where;
    }
    // Splits the remote path at its last slash: "/web/sub/x.dat" gives folder "/web/sub" and name
    // "x.dat". The local copy it uploads is written under upload/ with the remote name and the
    // given content.
    UploadRequest uploadOf(const QString& remotePath, const QByteArray& content, bool temporary = false)
    {
        UploadRequest request;
        const qsizetype slash = remotePath.lastIndexOf(QLatin1Char('/'));
        request.remoteFolder = remotePath.left(slash);
        request.remoteName = remotePath.mid(slash + 1);
        request.localPath = m_local.file(QStringLiteral("upload/") + request.remoteName, content);
        request.viaTemporaryName = temporary;
        // Folder creation is on by default. Tests that check behaviour without it turn it off on
        // the returned request.
        request.createFolders = true;
        return request;
    }

    // This is shared by all slots. initTestCase checks that it is valid before any test writes
    // local copies into it.
    TempTree m_local;
};

void TestFtpFaults::initTestCase()
{
    QVERIFY(m_local.isValid());
}

// Crosses two failure kinds with direct and temporary-name stores, giving four rows.
void TestFtpFaults::failureLeavesNoCommandInAnotherFolder_data()
{
    QTest::addColumn<bool>("temporary");
    QTest::addColumn<bool>("refused"); // the server refuses the store; else it aborts after the data
    for (const bool temporary : {false, true}) {
        const char* how = temporary ? "via temporary name" : "direct";
        QTest::addRow("426 after the data, %s", how) << temporary << false;
        QTest::addRow("553 refusal, %s", how) << temporary << true;
    }
}

void TestFtpFaults::failureLeavesNoCommandInAnotherFolder()
{
    QFETCH(bool, temporary);
    QFETCH(bool, refused);
    const QString failing = QStringLiteral("x.dat");
    // The quirk must name what the server actually receives in STOR. With a temporary name, the
    // failure is keyed to temporaryName(failing), not to x.dat.
    const QString stored = temporary ? temporaryName(failing) : failing;
    FtpTestServer server;
    FtpTestServer::Quirks quirks;
    (refused ? quirks.refuseStore : quirks.abortStore) = QStringList{stored};
    server.setQuirks(quirks);
    QVERIFY2(server.start(), qPrintable(server.errorText()));
    QVERIFY(WriteFile(server.localPath(QStringLiteral("/web/index.htm")), "site"));
    QVERIFY(WriteFile(server.localPath(QStringLiteral("/web/a.dat")), "oben"));
    QVERIFY(WriteFile(server.localPath(QStringLiteral("/web/sub/a.dat")), "unten"));

    // One cycle, errors ignored: the failure, then files in its folder, its parent and a new one.
    // A passing abort is met by the one fresh try an aborted connection gets.
    FtpConnection connection;
    connection.setEndpoint(endpoint(server));
    const TransportResult first =
        connection.upload(uploadOf(QStringLiteral("/web/sub/x.dat"), "x", temporary));
    // After an abort the data has arrived and the fresh try succeeds, so the upload reports
    // success. A refusal is reported as a failure.
    QCOMPARE(bool(first), !refused);
    // The failed store was in /web/sub, and this delete names /web. It must remove /web/a.dat and
    // not /web/sub/a.dat, which the expected tree keeps as "unten".
    const TransportResult removed = connection.remove({web, QStringLiteral("a.dat")});
    QVERIFY2(removed, qPrintable(removed.errorText()));
    for (const QString& path : {QStringLiteral("/web/sub/b.dat"), QStringLiteral("/web/neu/index.htm"),
                                QStringLiteral("/web/top.dat"), QStringLiteral("/web/sub/c.dat")}) {
        const TransportResult result = connection.upload(uploadOf(path, path.toUtf8(), temporary));
        QVERIFY2(result, qPrintable(path + QStringLiteral(": ") + result.errorText()));
    }
    // Taken before close, this must be 1. Giving up the aborted connection replaced it instead of
    // leaving a second one open.
    const int open = ConnectionsTo(server.port());
    connection.close();

    Tree expected{{QStringLiteral("index.htm"), "site"},
                  {QStringLiteral("top.dat"), "/web/top.dat"},
                  {QStringLiteral("sub/"), {}},
                  {QStringLiteral("sub/a.dat"), "unten"},
                  {QStringLiteral("sub/b.dat"), "/web/sub/b.dat"},
                  {QStringLiteral("sub/c.dat"), "/web/sub/c.dat"},
                  {QStringLiteral("neu/"), {}},
                  {QStringLiteral("neu/index.htm"), "/web/neu/index.htm"}};
    // Only the abort case stores x.dat, since its data arrived; a refused store leaves nothing.
    if (!refused)
        expected.insert(QStringLiteral("sub/x.dat"), "x");
    QCOMPARE(server.files(web), expected);
    QCOMPARE(open, 1);
    // A connection whose state is unknown after the abort is given up; a refusal leaves it usable.
    QCOMPARE(Logins(server), refused ? 1 : 2);
}

void TestFtpFaults::makingFoldersNeedsNoSecondLogin()
{
    FtpTestServer server;
    QVERIFY2(server.start(), qPrintable(server.errorText()));
    QVERIFY(QDir().mkpath(server.localPath(web)));
    FtpConnection connection;
    connection.setEndpoint(endpoint(server));
    // The order leaves a new folder two levels deep, returns to /web, enters an existing folder
    // and makes a new sibling. Each folder change has to happen on the one login checked at the
    // end.
    for (const QString& path :
         {QStringLiteral("/web/a.htm"), QStringLiteral("/web/neu/tief/b.htm"), QStringLiteral("/web/c.htm"),
          QStringLiteral("/web/neu/d.htm"), QStringLiteral("/web/zwei/e.htm")}) {
        const TransportResult result = connection.upload(uploadOf(path, path.toUtf8()));
        QVERIFY2(result, qPrintable(path + QStringLiteral(": ") + result.errorText()));
    }
    connection.close();
    QCOMPARE(server.files(web), Tree({{QStringLiteral("a.htm"), "/web/a.htm"},
                                      {QStringLiteral("c.htm"), "/web/c.htm"},
                                      {QStringLiteral("neu/"), {}},
                                      {QStringLiteral("neu/d.htm"), "/web/neu/d.htm"},
                                      {QStringLiteral("neu/tief/"), {}},
                                      {QStringLiteral("neu/tief/b.htm"), "/web/neu/tief/b.htm"},
                                      {QStringLiteral("zwei/"), {}},
                                      {QStringLiteral("zwei/e.htm"), "/web/zwei/e.htm"}}));
    QCOMPARE(Logins(server), 1);
}

// Seven rows per storage mode, fourteen in all. The last row of each mode has a server without
// SIZE.
void TestFtpFaults::storedSizeIsChecked_data()
{
    QTest::addColumn<bool>("binary");
    QTest::addColumn<bool>("temporary");
    QTest::addColumn<bool>("truncated");  // the server keeps half and still answers 226
    QTest::addColumn<bool>("textWithLf"); // the server stores text with LF line ends
    QTest::addColumn<bool>("offersSize");
    for (const bool temporary : {false, true}) {
        const char* how = temporary ? "via temporary name" : "direct";
        QTest::addRow("binary, short copy, %s", how) << true << temporary << true << false << true;
        QTest::addRow("text, short copy, server keeps CR LF, %s", how)
            << false << temporary << true << false << true;
        QTest::addRow("text, short copy, server stores LF, %s", how)
            << false << temporary << true << true << true;
        QTest::addRow("binary, whole, %s", how) << true << temporary << false << false << true;
        QTest::addRow("text, whole, server keeps CR LF, %s", how)
            << false << temporary << false << false << true;
        QTest::addRow("text, whole, server stores LF, %s", how)
            << false << temporary << false << true << true;
        QTest::addRow("short copy, server without SIZE, %s", how)
            << true << temporary << true << false << false;
    }
}

void TestFtpFaults::storedSizeIsChecked()
{
    QFETCH(bool, binary);
    QFETCH(bool, temporary);
    QFETCH(bool, truncated);
    QFETCH(bool, textWithLf);
    QFETCH(bool, offersSize);
    const QString name = QStringLiteral("seite.htm");
    FtpTestServer server;
    FtpTestServer::Quirks quirks;
    // The truncation is keyed to the name actually stored, so a temporary-name upload is cut while
    // it is still under its temporary name.
    if (truncated)
        quirks.truncateStore = {temporary ? temporaryName(name) : name};
    quirks.textWithLf = textWithLf;
    quirks.withoutSize = !offersSize;
    server.setQuirks(quirks);
    QVERIFY2(server.start(), qPrintable(server.errorText()));
    QVERIFY(WriteFile(server.localPath(QStringLiteral("/web/") + name), "alt"));
    // Each line is 22 bytes, so content is 8800 bytes. A text transfer turns every LF into CR LF,
    // so onWire is 9200 bytes. A textWithLf server turns them back, so it keeps the 8800 bytes of
    // content.
    const QByteArray content = QByteArray("<p>Zeile mit Text</p>\n").repeated(400);
    const QByteArray onWire = binary ? content : QByteArray(content).replace("\n", "\r\n");
    const QByteArray onServer = textWithLf ? content : onWire;

    FtpConnection connection;
    connection.setEndpoint(endpoint(server));
    UploadRequest request = uploadOf(QStringLiteral("/web/") + name, content, temporary);
    request.binary = binary;
    const TransportResult first = connection.upload(request);
    // The short copy can only be seen when the server answers SIZE. Without SIZE, the truncated
    // upload is reported as a success.
    const bool noticed = truncated && offersSize;
    if (noticed) {
        QVERIFY2(first.errorText().startsWith(shortCopyError), qPrintable(first.errorText()));
        // A short copy never takes the place of the old one; stored directly, it is all there is.
        const Tree left = temporary ? Tree{{name, "alt"}} : Tree{{name, onServer.left(onWire.size() / 2)}};
        QCOMPARE(server.files(web), left);
        // The next try, as the retry of the next cycle makes it, stores it whole.
        const TransportResult again = connection.upload(request);
        QVERIFY2(again, qPrintable(again.errorText()));
    } else {
        QVERIFY2(first, qPrintable(first.errorText()));
    }
    connection.close();
    // The whole tree is compared only when nothing was cut. A truncated upload on a server without
    // SIZE leaves a short file that nothing re-sends.
    if (!truncated)
        QCOMPARE(server.files(web), Tree({{name, onServer}}));
    const QString stored = temporary ? temporaryName(name) : name;
    // SIZE is sent on the stored name exactly when the server offers it, and never otherwise.
    QCOMPARE(server.commandsSince(0, QStringLiteral("SIZE")).contains(QStringLiteral("SIZE ") + stored),
             offersSize);
}

// The first upload sets up the connection and its folder. The mark taken after it limits the
// comparison to the second upload, which must need only data-channel setup, the store, the size
// check and the two rename commands: no login, no folder change and no type command.
void TestFtpFaults::uploadNeedsFewRoundTrips()
{
    FtpTestServer server;
    QVERIFY2(server.start(), qPrintable(server.errorText()));
    QVERIFY(QDir().mkpath(server.localPath(web)));
    FtpConnection connection;
    connection.setEndpoint(endpoint(server));
    QVERIFY(connection.upload(uploadOf(QStringLiteral("/web/erste.bin"), "1", true)));
    const qsizetype mark = server.commandLog().size();
    QVERIFY(connection.upload(uploadOf(QStringLiteral("/web/zweite.bin"), "2", true)));
    const QString temporary = temporaryName(QStringLiteral("zweite.bin"));
    QCOMPARE(server.commandLog().mid(mark),
             QStringList({QStringLiteral("EPSV"), QStringLiteral("STOR ") + temporary,
                          QStringLiteral("SIZE ") + temporary, QStringLiteral("RNFR ") + temporary,
                          QStringLiteral("RNTO zweite.bin")}));
}

// The server refuses names that start with a dot. Both an existing and a new file must still be
// replaced or made through a temporary name, and the STOR log must show the temporary name for
// neu.htm.
void TestFtpFaults::temporaryNameWithoutLeadingDot()
{
    FtpTestServer server;
    server.setQuirks({.refuseDotNames = true});
    QVERIFY2(server.start(), qPrintable(server.errorText()));
    QVERIFY(WriteFile(server.localPath(QStringLiteral("/web/alt.htm")), "alt"));
    FtpConnection connection;
    connection.setEndpoint(endpoint(server));
    for (const QString& path : {QStringLiteral("/web/alt.htm"), QStringLiteral("/web/neu.htm")}) {
        const TransportResult result = connection.upload(uploadOf(path, path.toUtf8(), true));
        QVERIFY2(result, qPrintable(result.errorText()));
    }
    connection.close();
    QCOMPARE(server.files(web), Tree({{QStringLiteral("alt.htm"), "/web/alt.htm"},
                                      {QStringLiteral("neu.htm"), "/web/neu.htm"}}));
    QVERIFY(server.commandsSince(0, QStringLiteral("STOR"))
                .contains(QStringLiteral("STOR ") + temporaryName(QStringLiteral("neu.htm"))));
}

// The server refuses RNFR. The first upload must still succeed and explain why in its note; later
// uploads on the same connection go straight to a direct store.
void TestFtpFaults::refusedRenameFallsBackToDirectUpload()
{
    FtpTestServer server;
    server.setQuirks({.refuseRename = FtpTestServer::RenameRefusal::From});
    QVERIFY2(server.start(), qPrintable(server.errorText()));
    QVERIFY(WriteFile(server.localPath(QStringLiteral("/web/a.htm")), "alt"));
    FtpConnection connection;
    connection.setEndpoint(endpoint(server));
    const TransportResult first = connection.upload(uploadOf(QStringLiteral("/web/a.htm"), "neu a", true));
    QVERIFY2(first, qPrintable(first.errorText()));
    // Said once, with what the user can do about it.
    QVERIFY2(first.note.contains(QStringLiteral("Sicher hochladen")), qPrintable(first.note));
    const qsizetype mark = server.commandLog().size();
    const TransportResult second = connection.upload(uploadOf(QStringLiteral("/web/b.htm"), "neu b", true));
    QVERIFY2(second, qPrintable(second.errorText()));
    QCOMPARE(second.note, QString());
    // The second argument is a pattern matching both commands. Exactly one direct STOR and no
    // rename attempt may follow the mark.
    QCOMPARE(server.commandsSince(mark, QStringLiteral("STOR|RNFR")),
             QStringList(QStringLiteral("STOR b.htm")));
    connection.close();
    QCOMPARE(server.files(web),
             Tree({{QStringLiteral("a.htm"), "neu a"}, {QStringLiteral("b.htm"), "neu b"}}));
    QCOMPARE(Logins(server), 1);
}

// A plain file named x stands where the upload needs a folder x.
void TestFtpFaults::fileInTheWayOfAFolder_data()
{
    QTest::addColumn<bool>("createFolders");
    QTest::newRow("folders are made: the file goes") << true;
    QTest::newRow("folders are not made: the file stays") << false;
}

void TestFtpFaults::fileInTheWayOfAFolder()
{
    QFETCH(bool, createFolders);
    FtpTestServer server;
    QVERIFY2(server.start(), qPrintable(server.errorText()));
    QVERIFY(WriteFile(server.localPath(QStringLiteral("/web/x")), "alte Datei"));
    FtpConnection connection;
    connection.setEndpoint(endpoint(server));
    UploadRequest request = uploadOf(QStringLiteral("/web/x/a.htm"), "im Ordner");
    request.createFolders = createFolders;
    const TransportResult result = connection.upload(request);
    connection.close();
    if (createFolders) {
        QVERIFY2(result, qPrintable(result.errorText()));
        QCOMPARE(server.files(web),
                 Tree({{QStringLiteral("x/"), {}}, {QStringLiteral("x/a.htm"), "im Ordner"}}));
    } else {
        // Without folder creation, entering x fails and the old file is left untouched.
        QVERIFY2(result.errorText().startsWith(folderError), qPrintable(result.errorText()));
        QCOMPARE(server.files(web), Tree({{QStringLiteral("x"), "alte Datei"}}));
    }
}

// Crosses direct and temporary-name stores with an empty and a non-empty folder in the way, giving
// four rows.
void TestFtpFaults::folderInTheWayOfAFile_data()
{
    QTest::addColumn<bool>("temporary");
    QTest::addColumn<bool>("empty");
    for (const bool temporary : {false, true}) {
        const char* how = temporary ? "via temporary name" : "direct";
        QTest::addRow("empty folder goes, %s", how) << temporary << true;
        QTest::addRow("folder with a file stays, %s", how) << temporary << false;
    }
}

void TestFtpFaults::folderInTheWayOfAFile()
{
    QFETCH(bool, temporary);
    QFETCH(bool, empty);
    FtpTestServer server;
    QVERIFY2(server.start(), qPrintable(server.errorText()));
    // Seeds /web/x as a folder where the upload wants to store a file named x.
    QVERIFY(QDir().mkpath(server.localPath(QStringLiteral("/web/x"))));
    if (!empty)
        QVERIFY(WriteFile(server.localPath(QStringLiteral("/web/x/bleibt.htm")), "bleibt"));
    FtpConnection connection;
    connection.setEndpoint(endpoint(server));
    const TransportResult result =
        connection.upload(uploadOf(QStringLiteral("/web/x"), "eine Datei", temporary));
    connection.close();
    if (empty) {
        QVERIFY2(result, qPrintable(result.errorText()));
        QCOMPARE(server.files(web), Tree({{QStringLiteral("x"), "eine Datei"}}));
    } else {
        // A folder that still holds a file is not removed. The store fails, and the folder and its
        // file stay.
        QVERIFY2(result.errorText().startsWith(QStringLiteral("FtpPutFile error code: 12003 ")),
                 qPrintable(result.errorText()));
        QCOMPARE(server.files(web),
                 Tree({{QStringLiteral("x/"), {}}, {QStringLiteral("x/bleibt.htm"), "bleibt"}}));
    }
}

// Four rows cross absolute and relative paths with creation on and off, after the connection has
// been in the folder. Two more rows cover a folder never entered, with creation on.
void TestFtpFaults::deletedRemoteFolderIsMadeAgain_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<bool>("createFolders");
    QTest::addColumn<bool>("wasThere");   // the connection has been in the folder before it went
    QTest::addColumn<QString>("missing"); // the first folder of the chain the error names
    for (const bool create : {true, false}) {
        const char* made = create ? "made again" : "named in the error";
        QTest::addRow("absolute, %s", made) << "/web/site" << create << true << "/web";
        QTest::addRow("relative, %s", made) << "web/site" << create << true << "web";
    }
    // A folder never seen may be a typo: making it would send the whole site elsewhere.
    QTest::addRow("absolute, never there") << "/web/site" << true << false << "/web";
    QTest::addRow("relative, never there") << "web/site" << true << false << "web";
}

void TestFtpFaults::deletedRemoteFolderIsMadeAgain()
{
    QFETCH(QString, folder);
    QFETCH(bool, createFolders);
    QFETCH(bool, wasThere);
    QFETCH(QString, missing);
    FtpTestServer server;
    QVERIFY2(server.start(), qPrintable(server.errorText()));
    FtpConnection connection;
    connection.setEndpoint(endpoint(server));
    // Every request also names the folder as configuredFolder, the same value in each call, with
    // the path below it varying.
    const auto upload = [&](const QString& below) {
        UploadRequest request = uploadOf(folder + QLatin1Char('/') + below, below.toUtf8());
        request.createFolders = createFolders;
        request.configuredFolder = folder;
        return connection.upload(request);
    };
    if (wasThere) {
        QVERIFY(QDir().mkpath(server.localPath(folder)));
        // This first upload puts the connection in the folder before the chain is deleted under
        // it.
        QVERIFY(upload(QStringLiteral("a.htm")));
        // Deleted on the server while monitoring runs: the whole chain is gone.
        QVERIFY(QDir(server.localPath(missing)).removeRecursively());
    }

    // Folders are made again only when creation is allowed and the connection has been in them
    // before. Every other row must fail each upload.
    const bool made = createFolders && wasThere;
    for (const QString& below : {QStringLiteral("b.htm"), QStringLiteral("sub/c.htm")}) {
        const TransportResult result = upload(below);
        if (made) {
            QVERIFY2(result, qPrintable(result.errorText()));
        } else {
            QVERIFY2(result.errorText().startsWith(folderError), qPrintable(result.errorText()));
            // The error names, in quotes, the first missing folder of the chain. For "/web/site"
            // with the whole chain gone, that is "/web"; for "web/site" it is "web".
            QVERIFY2(result.errorText().contains(QStringLiteral("„") + missing +
                                                 QStringLiteral("“ fehlt auf "
                                                                "dem Server oder")),
                     qPrintable(result.errorText()));
        }
    }
    connection.close();
    if (made)
        QCOMPARE(server.files(folder), Tree({{QStringLiteral("b.htm"), "b.htm"},
                                             {QStringLiteral("sub/"), {}},
                                             {QStringLiteral("sub/c.htm"), "sub/c.htm"}}));
    else
        QVERIFY(!QFileInfo::exists(server.localPath(missing)));
    QCOMPARE(Logins(server), 1);
}

// Three rows remove a folder under a connection that stands in it. The last row removes nothing
// but points at a folder the server refuses to enter.
void TestFtpFaults::deletionInAFolderGoneIsDone_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("removed"); // the folder removed on the server; empty: none
    QTest::addColumn<bool>("done");
    QTest::newRow("absolute, its folder gone") << "/web/site/sub"
                                               << "/web/site/sub" << true;
    QTest::newRow("absolute, the whole chain gone") << "/web/site/sub"
                                                    << "/web" << true;
    QTest::newRow("relative, the whole chain gone") << "web/site"
                                                    << "web" << true;
    QTest::newRow("a folder that may not be entered") << "/web/site/gesperrt"
                                                      << "" << false;
}

void TestFtpFaults::deletionInAFolderGoneIsDone()
{
    QFETCH(QString, folder);
    QFETCH(QString, removed);
    QFETCH(bool, done);
    FtpTestServer server;
    // The quirk is set on every row, but only the "gesperrt" path reaches it.
    server.setQuirks({.refuseEnter = {QStringLiteral("gesperrt")}});
    QVERIFY2(server.start(), qPrintable(server.errorText()));
    QVERIFY(WriteFile(server.localPath(folder + QStringLiteral("/a.htm")), "a"));
    QVERIFY(WriteFile(server.localPath(folder + QStringLiteral("/b.htm")), "b"));
    FtpConnection connection;
    connection.setEndpoint(endpoint(server));
    // The connection stands in the folder, as in the middle of a cycle, when it goes.
    if (done)
        QVERIFY(connection.remove({folder, QStringLiteral("a.htm")}));
    if (!removed.isEmpty())
        QVERIFY(QDir(server.localPath(removed)).removeRecursively());

    const TransportResult result = connection.remove({folder, QStringLiteral("b.htm")});
    connection.close();
    if (done) {
        QVERIFY2(result, qPrintable(result.errorText()));
        // Deleting in a folder that no longer exists counts as done, with a note that the file was
        // already gone.
        QCOMPARE(result.note, QStringLiteral("Die Datei war auf dem Server nicht mehr vorhanden."));
    } else {
        // A folder that exists but cannot be entered is an error, not a finished delete, and both
        // files stay.
        QVERIFY2(result.errorText().startsWith(folderError), qPrintable(result.errorText()));
        QCOMPARE(server.files(folder),
                 Tree({{QStringLiteral("a.htm"), "a"}, {QStringLiteral("b.htm"), "b"}}));
    }
    QCOMPARE(Logins(server), 1);
}

void TestFtpFaults::stalledStoreIsTriedOnce()
{
    FtpTestServer server;
    QVERIFY2(server.start(), qPrintable(server.errorText()));
    QVERIFY(QDir().mkpath(server.localPath(web)));
    // The marker in the name is what the test server reacts to for this upload. A normal upload
    // runs first, and the stall comes on the held connection.
    const QString name = FtpTestServer::stallMarker() + QStringLiteral(".bin");
    FtpConnection connection;
    connection.setEndpoint(endpoint(server, stallTimeouts));
    // The connection is held when the stall comes, as in the middle of a cycle.
    QVERIFY(connection.upload(uploadOf(QStringLiteral("/web/vorher.htm"), "vorher")));
    const UploadRequest request = uploadOf(QStringLiteral("/web/") + name, QByteArray(4 * 1024 * 1024, 's'));
    // RunGuarded returns an empty optional if the call has not returned within guardSeconds. A
    // hang therefore fails the test instead of blocking it.
    const std::optional<TransportResult> result = ladewart::test::RunGuarded<TransportResult>(
        [&] { return connection.upload(request); }, std::chrono::seconds(guardSeconds));
    QVERIFY2(result, "the stalled upload did not return");
    QVERIFY2(result->errorText().startsWith(QStringLiteral("FtpPutFile error code: 12002 ")),
             qPrintable(result->errorText()));
    // One wait for the stall timeout, not one per connection.
    QCOMPARE(server.commandsSince(0, QStringLiteral("STOR")).filter(name).size(), 1);
}

// The server echoes the password in its reply to a wrong login. The error text must keep the 530
// reply line but show the password as ***.
void TestFtpFaults::passwordIsMaskedInReplies()
{
    FtpTestServer server;
    server.setQuirks({.echoPassword = true});
    QVERIFY2(server.start(), qPrintable(server.errorText()));
    RemoteEndpoint wrong = endpoint(server);
    wrong.password = QStringLiteral("Falsch#Geheim9");
    FtpConnection connection;
    connection.setEndpoint(wrong);
    const TransportResult result = connection.upload(uploadOf(QStringLiteral("/web/a.htm"), "a"));
    const QString text = result.errorText();
    QVERIFY2(text.startsWith(QStringLiteral("InternetConnect error code: 12003 ")), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("\r\n530 ")) && text.contains(QStringLiteral("password ***")),
             qPrintable(text));
    // Neither the error text nor the last raw reply may contain the password as given.
    QVERIFY2(!text.contains(wrong.password) && !result.lastReply.contains(wrong.password), qPrintable(text));
}

QTEST_GUILESS_MAIN(TestFtpFaults)
#include "test_ftp_faults.moc"
