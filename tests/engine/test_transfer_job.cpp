// The transfer job: remote mapping, texts, cues, confirmation and error policy, against a real
// loopback FTP server.
#include "engine/TransferJob.h"
#include "support/EngineRig.h"
#include "support/ServerChecks.h"
#include "support/VsftpdServer.h"

#include <QDir>
#include <QRegularExpression>
#include <QTest>

using namespace ladewart;
using namespace ladewart::test;

namespace {

// The remote folder used by most tests on the shared server; initTestCase creates it together with
// its sub folder.
const QString SiteFolder = QStringLiteral("/site");
// Stored, this name finds the server's disk full.
const QString DiskFullName = QStringLiteral("voll.htm");

// A local folder spelled natively; the job never touches the disk for the mapping.
QString Native(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

// An anonymous login at the FTPS test server, uploads into /pub.
void useFtps(EngineRig& rig, const VsftpdServer& server)
{
    // The key tests later look for uploaded files below /pub on this server, so RemoteDir must
    // match that folder.
    rig.settings.setText(ServerName, server.serverAddress());
    rig.settings.setText(UserName, VsftpdServer::user());
    rig.settings.setText(Password, QString());
    rig.settings.setText(RemoteDir, QStringLiteral("/pub"));
    rig.settings.setSwitch(Switch::Passiv, true);
    rig.settings.setTlsMode(1);
}

// Runs one full cycle for a single change: describe, handle, then end the cycle. The outcome is
// taken before EndCycle, which runs whatever the outcome.
JobOutcome Handle(EngineRig& rig, const QString& path, TransferKind kind, TransferMode mode)
{
    TransferJob& job = rig.engine.transferJob();
    const JobOutcome outcome = job.HandleChangedFile(job.DescribeChange(path, kind, mode));
    job.EndCycle();
    return outcome;
}

} // namespace

class TestTransferJob : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void mapping_data();
    void mapping();
    void deleteStartLine();
    void applyNameCase_data();
    void applyNameCase();
    void pathOutsideLocalFolderIsLeftAlone();
    void localFolderPrefixIgnoresLetterCase();
    void upload_data();
    void upload();
    void rootOrLoginFolderHoldsTheWholeTree_data();
    void rootOrLoginFolderHoldsTheWholeTree();
    void uploadInUpperCase();
    void deleteOnServer();
    void confirmedDeletion();
    void declinedDeletion();
    void failure_data();
    void failure();
    void fileGoneBeforeUploadIsSkipped();
    void silentServerDoesNotHang();
    void untrustedServerKeyIsAskedAbout_data();
    void untrustedServerKeyIsAskedAbout();
    void changedServerKeyIsAWarning_data();
    void changedServerKeyIsAWarning();

private:
    // Started once in initTestCase with its quirks and shared by the tests. Tests that need a
    // clean tree, an untouched command log or other behaviour start a server of their own.
    FtpTestServer m_server;
};

void TestTransferJob::initTestCase()
{
    FtpTestServer::Quirks quirks;
    // Storing a file of this name fails as if the disk were full; the disk-full failure rows rely
    // on this.
    quirks.diskFull = {DiskFullName};
    // A folder the user may not enter: a deletion there fails (one in a folder that is gone is done).
    quirks.refuseEnter = {QStringLiteral("gesperrt")};
    m_server.setQuirks(quirks);
    QVERIFY2(m_server.start(), qPrintable(m_server.errorText()));
    // The remote site and its sub folder exist up front, so uploads into sub/ succeed without the
    // MkDirs switch.
    QVERIFY(QDir().mkpath(m_server.localPath(SiteFolder + QStringLiteral("/sub"))));
    // gesperrt must exist on disk, so the refusal comes from the quirk and not from a missing
    // folder.
    QVERIFY(QDir().mkpath(m_server.localPath(QStringLiteral("/gesperrt"))));
}

void TestTransferJob::mapping_data()
{
    QTest::addColumn<QString>("localDir");
    QTest::addColumn<QString>("remoteDir");
    QTest::addColumn<QString>("relativePath");
    QTest::addColumn<int>("ulCase");
    QTest::addColumn<QString>("remoteFolder");
    QTest::addColumn<QString>("remoteName");
    QTest::addColumn<QString>("url");

    // Ends in a native separator, so appending the relative path gives a full local path.
    const QString webs = Native(QStringLiteral("/c/Eigene Dateien/Meine Webs/"));
    const QString server = QStringLiteral("/verzeichnis/auf/dem/server");
    QTest::newRow("worked example") << webs << server << "sub/Index.htm" << 0 << server + "/sub/"
                                    << "Index.htm"
                                    << "ftp://srv/verzeichnis/auf/dem/server/sub/Index.htm";
    // A folder from a hand-edited definition file may lack its final separator.
    QTest::newRow("L without final separator")
        << webs.chopped(1) << server << "/sub/Index.htm" << 0 << server + "/sub/"
        << "Index.htm"
        << "ftp://srv/verzeichnis/auf/dem/server/sub/Index.htm";
    // A file directly in L maps to R itself without a trailing slash; the URL still puts one slash
    // before the name.
    QTest::newRow("file directly in L") << webs << server << "Index.htm" << 0 << server << "Index.htm"
                                        << "ftp://srv/verzeichnis/auf/dem/server/Index.htm";
    QTest::newRow("two levels deep") << webs << server << "sub/deeper/a.gif" << 0 << server + "/sub/deeper/"
                                     << "a.gif"
                                     << "ftp://srv/verzeichnis/auf/dem/server/sub/deeper/a.gif";
    // With R as /, the folder becomes /sub/ and no double slash appears in the URL.
    QTest::newRow("R slash, subfolder") << webs << "/"
                                        << "sub/Index.htm" << 0 << "/sub/"
                                        << "Index.htm"
                                        << "ftp://srv/sub/Index.htm";
    QTest::newRow("R slash, directly in L") << webs << "/"
                                            << "Index.htm" << 0 << "/"
                                            << "Index.htm"
                                            << "ftp://srv/Index.htm";
    // An empty R leaves the folder empty. The URL then shows two slashes, one after the host and
    // one before the name.
    QTest::newRow("R empty, directly in L") << webs << ""
                                            << "Index.htm" << 0 << ""
                                            << "Index.htm"
                                            << "ftp://srv//Index.htm";
    // With an empty R the folder is the relative sub/, and the URL has a single slash after the
    // host.
    QTest::newRow("R empty, subfolder") << webs << ""
                                        << "sub/Index.htm" << 0 << "sub/"
                                        << "Index.htm"
                                        << "ftp://srv/sub/Index.htm";
    // A relative R stays relative and is joined as html/sub/.
    QTest::newRow("R relative") << webs << "html"
                                << "sub/Index.htm" << 0 << "html/sub/"
                                << "Index.htm"
                                << "ftp://srv/html/sub/Index.htm";
    // The configured folder is the server's spelling; the case choice applies below it only.
    QTest::newRow("upper case below R") << webs << server << "sub/Index.htm" << 1 << server + "/SUB/"
                                        << "INDEX.HTM"
                                        << "ftp://srv/verzeichnis/auf/dem/server/SUB/INDEX.HTM";
    // Lower case (2) turns Ärger/Öl.HTM into ärger/öl.htm, umlauts included, while /Web/Über keeps
    // its capitals.
    QTest::newRow("lower case with umlauts") << webs << "/Web/Über"
                                             << "Ärger/Öl.HTM" << 2 << "/Web/Über/ärger/"
                                             << "öl.htm"
                                             << "ftp://srv/Web/Über/ärger/öl.htm";
    // Blanks and # appear in the URL as they are, unescaped.
    QTest::newRow("blanks and #") << webs << server << "mein ordner/a #1.htm" << 0 << server + "/mein ordner/"
                                  << "a #1.htm"
                                  << "ftp://srv/verzeichnis/auf/dem/server/mein ordner/a #1.htm";
}

void TestTransferJob::mapping()
{
    QFETCH(QString, localDir);
    QFETCH(QString, remoteDir);
    QFETCH(QString, relativePath);
    QFETCH(int, ulCase);
    // A fresh rig per row; MapToRemote and StartLine are only asked for texts, so no server is
    // needed.
    EngineRig rig;
    rig.settings.setText(ServerName, QStringLiteral("srv"));
    rig.settings.setText(LocalDir, localDir);
    rig.settings.setText(RemoteDir, remoteDir);
    rig.settings.setUlCase(ulCase);
    rig.settings.setSwitch(Switch::Passiv, true);
    // In the row without a final separator, the relative path starts with a slash, so the join
    // still has exactly one separator.
    const QString localPath = localDir + Native(relativePath);

    const RemoteTarget target = rig.engine.transferJob().MapToRemote(localPath);
    QTEST(target.remoteFolder, "remoteFolder");
    QTEST(target.remoteName, "remoteName");
    QTEST(target.displayUrl, "url");
    QFETCH(QString, url);
    // The start line is Starte Upload von, the local path, nach, the URL, then the mode and
    // connection; Passiv comes from the switch set above.
    QCOMPARE(
        rig.engine.transferJob().StartLine({localPath, TransferKind::Upload, TransferMode::Ascii, target}),
        QStringLiteral("Starte Upload von ") + localPath + QStringLiteral(" nach ") + url +
            QStringLiteral(" (Mode: Ascii/Passiv)"));
}

void TestTransferJob::deleteStartLine()
{
    EngineRig rig;
    rig.settings.setText(ServerName, QStringLiteral("srv"));
    rig.settings.setText(RemoteDir, QStringLiteral("/www"));
    const QString path = rig.watchedPath(QStringLiteral("a.gif"));
    TransferJob& job = rig.engine.transferJob();
    // A deletion's start line names only the URL. Binary reads as Binär, and with the Passiv
    // switch off the connection reads Aktiv.
    QCOMPARE(job.StartLine(job.DescribeChange(path, TransferKind::Delete, TransferMode::Binary)),
             QStringLiteral("Lösche Datei ftp://srv/www/a.gif (Mode: Binär/Aktiv)"));
}

void TestTransferJob::applyNameCase_data()
{
    QTest::addColumn<int>("ulCase");
    QTest::addColumn<QString>("expected");
    QTest::newRow("keep") << 0 << "Grüße/Äpfel.HTM";
    // Upper case turns ß into SS, so the result is longer than the input; lower case keeps ß as it
    // is.
    QTest::newRow("upper") << 1 << "GRÜSSE/ÄPFEL.HTM";
    QTest::newRow("lower") << 2 << "grüße/äpfel.htm";
}

void TestTransferJob::applyNameCase()
{
    QFETCH(int, ulCase);
    EngineRig rig;
    rig.settings.setUlCase(ulCase);
    // ApplyNameCase works on the whole relative path, folder and name alike.
    QTEST(rig.engine.transferJob().ApplyNameCase(QStringLiteral("Grüße/Äpfel.HTM")), "expected");
}

void TestTransferJob::pathOutsideLocalFolderIsLeftAlone()
{
    EngineRig rig;
    rig.useServer(m_server, SiteFolder);
    // rig.tree.file makes a file outside the watched folder. Done with no event, cue or log line
    // shows the job returns before announcing anything.
    const QString outside = rig.tree.file(QStringLiteral("elsewhere/a.htm"));
    QCOMPARE(Handle(rig, outside, TransferKind::Upload, TransferMode::Ascii), JobOutcome::Done);
    QVERIFY(rig.ui.events.isEmpty());
    QVERIFY(rig.sounds.cues.isEmpty());
    QVERIFY(rig.logTexts().isEmpty());
}

void TestTransferJob::localFolderPrefixIgnoresLetterCase()
{
    EngineRig rig;
    rig.settings.setText(ServerName, QStringLiteral("srv"));
    rig.settings.setText(RemoteDir, QStringLiteral("/www"));
    // Only LocalDir is upper-cased; the path keeps its own spelling, yet the start line shows a
    // URL built from the part below the folder.
    rig.settings.setText(LocalDir, rig.watchedRoot().toUpper());
    // The file is gone, so nothing is sent; the start line shows the path was taken as inside.
    const QString path = rig.watchedPath(QStringLiteral("gone.htm"));
    // Done even though the file is gone: a vanished source is skipped, not treated as an error.
    QCOMPARE(Handle(rig, path, TransferKind::Upload, TransferMode::Ascii), JobOutcome::Done);
    QCOMPARE(rig.ui.statusBarTexts.value(0),
             QStringLiteral("Starte Upload von ") + path +
                 QStringLiteral(" nach ftp://srv/www/gone.htm (Mode: Ascii/Aktiv)"));
}

void TestTransferJob::upload_data()
{
    QTest::addColumn<bool>("passive");
    QTest::addColumn<QString>("relativePath");
    QTest::addColumn<TransferMode>("mode");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QByteArray>("stored");

    const QByteArray text("<p>\nzwei\n</p>\n");
    // In Ascii mode each LF reaches the server as CR LF, and this is what the server ends up
    // storing.
    const QByteArray textOnWire("<p>\r\nzwei\r\n</p>\r\n");
    // Nine bytes, including LF, CR LF, a NUL, 0xff and a lone CR. The explicit length keeps the
    // NUL from ending the array, and Binary mode must store every byte unchanged.
    const QByteArray bytes("GIF\n\r\n\0\xff\x0d", 9);
    // The text and binary rows each run over both a passive and an active connection.
    for (const bool passive : {true, false}) {
        const char* mode = passive ? "passive" : "active";
        QTest::addRow("%s, text into subfolder", mode)
            << passive << "sub/index.htm" << TransferMode::Ascii << text << textOnWire;
        QTest::addRow("%s, binary bytes kept", mode)
            << passive << "bild.gif" << TransferMode::Binary << bytes << bytes;
    }
    // Ascii mode does not double a CR that is already there.
    QTest::newRow("text that has CR LF already")
        << true << "dos.txt" << TransferMode::Ascii << textOnWire << textOnWire;
    // A name made only of an ending still travels in the mode given, here Ascii, with LF turned
    // into CR LF.
    QTest::newRow("dot file") << true << ".htaccess" << TransferMode::Ascii
                              << QByteArray("Options -Indexes\n") << QByteArray("Options -Indexes\r\n");
}

void TestTransferJob::upload()
{
    QFETCH(bool, passive);
    QFETCH(QString, relativePath);
    QFETCH(TransferMode, mode);
    QFETCH(QByteArray, content);
    EngineRig rig;
    rig.useServer(m_server, SiteFolder);
    rig.settings.setSwitch(Switch::Passiv, passive);
    const QString path = rig.watchedFile(relativePath, content);
    const QString remotePath = SiteFolder + QLatin1Char('/') + relativePath;
    // The shared server keeps files from earlier rows, so the target is removed first and the
    // comparison sees only this upload.
    QFile::remove(m_server.localPath(remotePath));

    QCOMPARE(Handle(rig, path, TransferKind::Upload, mode), JobOutcome::Done);

    QTEST(FileContent(m_server.localPath(remotePath)), "stored");
    const QString url = QStringLiteral("ftp://") + m_server.serverAddress() + remotePath;
    const QString startLine = QStringLiteral("Starte Upload von ") + path + QStringLiteral(" nach ") + url +
                              QStringLiteral(" (Mode: ") +
                              (mode == TransferMode::Binary ? "Binär" : "Ascii") + "/" +
                              (passive ? "Passiv" : "Aktiv") + ")";
    // Exactly two log lines: the start line and [OK].
    QCOMPARE(rig.logTexts(), QStringList({startLine, QStringLiteral("[OK]")}));
    // Two status texts: the start line, then a timed result line.
    QCOMPARE(rig.ui.statusBarTexts.size(), 2);
    QCOMPARE(rig.ui.statusBarTexts.at(0), startLine);
    QVERIFY2(
        IsTimedText(rig.ui.statusBarTexts.at(1), QStringLiteral("Upload von ") + url + QStringLiteral(" OK")),
        qPrintable(rig.ui.statusBarTexts.at(1)));
    // Cue order is hit, then upl for an upload; a deletion plays del instead.
    QCOMPARE(rig.sounds.cues, QStringList({QStringLiteral("hit"), QStringLiteral("upl")}));
    // Accessing the server while it works, then the state of the switch (off here).
    QCOMPARE(rig.ui.statuses, QList<WatchStatus>({WatchStatus::AccessingServer, WatchStatus::Stopped}));
    QVERIFY(rig.ui.messages.isEmpty());
}

void TestTransferJob::rootOrLoginFolderHoldsTheWholeTree_data()
{
    QTest::addColumn<QString>("remoteDir");
    QTest::addColumn<QString>("where"); // the server's folder that takes the watched tree
    // An empty RemoteDir puts the tree into the login folder, while / puts it at the server's
    // root.
    QTest::newRow("empty: the login folder") << "" << FtpTestServer::loginFolder();
    QTest::newRow("slash: the root") << "/"
                                     << "/";
}

void TestTransferJob::rootOrLoginFolderHoldsTheWholeTree()
{
    QFETCH(QString, remoteDir);
    QFETCH(QString, where);
    FtpTestServer server; // of its own: its tree is compared whole
    QVERIFY2(server.start(), qPrintable(server.errorText()));
    EngineRig rig;
    rig.useServer(server, remoteDir);
    // This fresh server has no sub folder, so MkDirs must create it for sub/s.dat.
    rig.settings.setSwitch(Switch::MkDirs, true);
    for (const QString& relative : {QStringLiteral("top.dat"), QStringLiteral("sub/s.dat")})
        QCOMPARE(Handle(rig, rig.watchedFile(relative, relative.toUtf8()), TransferKind::Upload,
                        TransferMode::Binary),
                 JobOutcome::Done);

    // FolderContents lists folders with a trailing slash and empty content, and files with their
    // bytes. Seen from the root, the login folder adds home/ and home/user/.
    QMap<QString, QByteArray> expected{{QStringLiteral("top.dat"), "top.dat"},
                                       {QStringLiteral("sub/"), {}},
                                       {QStringLiteral("sub/s.dat"), "sub/s.dat"}};
    if (where == QStringLiteral("/")) // the login folder lies below the root
        expected.insert({{QStringLiteral("home/"), {}}, {QStringLiteral("home/user/"), {}}});
    QCOMPARE(FolderContents(server.localPath(where)), expected);
}

void TestTransferJob::uploadInUpperCase()
{
    EngineRig rig;
    rig.useServer(m_server, QStringLiteral("/site"));
    rig.settings.setUlCase(1);
    // The upper-cased folder SUB must exist, because MkDirs is off and the mapping sends sub as
    // SUB.
    QVERIFY(QDir().mkpath(m_server.localPath(QStringLiteral("/site/SUB"))));
    const QString path = rig.watchedFile(QStringLiteral("sub/Klein.htm"));
    QCOMPARE(Handle(rig, path, TransferKind::Upload, TransferMode::Ascii), JobOutcome::Done);
    // Folder and name are both upper-cased: sub/Klein.htm arrives as SUB/KLEIN.HTM.
    QCOMPARE(FileContent(m_server.localPath(QStringLiteral("/site/SUB/KLEIN.HTM"))), QByteArray("x"));
}

void TestTransferJob::deleteOnServer()
{
    EngineRig rig;
    rig.useServer(m_server, SiteFolder);
    rig.settings.setSwitch(Switch::Passiv, true);
    // Only the server has the file; watchedPath names a local path without creating it, as after a
    // local removal.
    QVERIFY(WriteFile(m_server.localPath(QStringLiteral("/site/weg.gif")), "GIF"));
    const QString path = rig.watchedPath(QStringLiteral("weg.gif"));

    // A deletion also carries the mode it is given, which shows in the start line as Binär.
    QCOMPARE(Handle(rig, path, TransferKind::Delete, TransferMode::Binary), JobOutcome::Done);

    QVERIFY(!QFile::exists(m_server.localPath(QStringLiteral("/site/weg.gif"))));
    const QString url = QStringLiteral("ftp://") + m_server.serverAddress() + QStringLiteral("/site/weg.gif");
    QCOMPARE(rig.logTexts(),
             QStringList({QStringLiteral("Lösche Datei ") + url + QStringLiteral(" (Mode: Binär/Passiv)"),
                          QStringLiteral("[OK]")}));
    QVERIFY(IsTimedText(rig.ui.statusBarTexts.last(),
                        QStringLiteral("Löschen von ") + url + QStringLiteral(" OK")));
    QCOMPARE(rig.sounds.cues, QStringList({QStringLiteral("hit"), QStringLiteral("del")}));
    // With ConfDel off, nothing is asked.
    QVERIFY(rig.ui.questions.isEmpty());
}

void TestTransferJob::confirmedDeletion()
{
    EngineRig rig;
    rig.useServer(m_server, SiteFolder);
    rig.settings.setSwitch(Switch::ConfDel, true);
    // The single queued answer is Yes, so the deletion goes ahead after one question.
    rig.ui.answers = {true};
    QVERIFY(WriteFile(m_server.localPath(QStringLiteral("/site/ja.htm")), "x"));

    QCOMPARE(
        Handle(rig, rig.watchedPath(QStringLiteral("ja.htm")), TransferKind::Delete, TransferMode::Ascii),
        JobOutcome::Done);
    // Exactly one question; after the Yes, the file is gone and [OK] is logged.
    QCOMPARE(rig.ui.questions.size(), 1);
    QVERIFY(!QFile::exists(m_server.localPath(QStringLiteral("/site/ja.htm"))));
    QCOMPARE(rig.logTexts().value(1), QStringLiteral("[OK]"));
}

void TestTransferJob::declinedDeletion()
{
    // A server of its own, so its command log holds only what this test sends.
    FtpTestServer server;
    QVERIFY2(server.start(), qPrintable(server.errorText()));
    QVERIFY(QDir().mkpath(server.localPath(SiteFolder)));
    QVERIFY(WriteFile(server.localPath(QStringLiteral("/site/bleibt.htm")), "x"));
    EngineRig rig;
    rig.useServer(server, SiteFolder);
    rig.settings.setSwitch(Switch::ConfDel, true);
    // Activating first lets the final status show Active; clearing afterwards keeps only what
    // Handle produces.
    QVERIFY(rig.activate());
    rig.ui.clear();
    const QString url =
        QStringLiteral("ftp://") + server.serverAddress() + QStringLiteral("/site/bleibt.htm");

    QCOMPARE(
        Handle(rig, rig.watchedPath(QStringLiteral("bleibt.htm")), TransferKind::Delete, TransferMode::Ascii),
        JobOutcome::Done);

    QCOMPARE(rig.ui.questions, QStringList(QStringLiteral("Soll die Datei ") + url +
                                           QStringLiteral("\r\nwirklich gelöscht werden?")));
    // No is the default answer, so a deletion needs an explicit Yes.
    QCOMPARE(rig.ui.questionDefaults, QList<bool>({false}));
    const QString declined =
        QStringLiteral("Abbruch durch Anwender: ") + url + QStringLiteral(" wurde nicht gelöscht.");
    // The decline is shown in the status bar and logged in brackets, and no cue plays.
    QCOMPARE(rig.ui.statusBarTexts.last(), declined);
    QCOMPARE(rig.logTexts().last(), QLatin1Char('[') + declined + QLatin1Char(']'));
    QVERIFY(rig.sounds.cues.isEmpty());
    QVERIFY(QFile::exists(server.localPath(QStringLiteral("/site/bleibt.htm"))));
    // The command log stays empty: on a No the job never contacts the server.
    QVERIFY2(server.commandLog().isEmpty(), qPrintable(server.commandLog().join(QLatin1Char('|'))));
    // The icons show monitoring again.
    QCOMPARE(rig.ui.statuses, QList<WatchStatus>({WatchStatus::AccessingServer, WatchStatus::Active}));
}

void TestTransferJob::failure_data()
{
    QTest::addColumn<bool>("ignoreErrors");
    QTest::addColumn<QString>("remoteDir");
    QTest::addColumn<QString>("password");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("errorStart");
    QTest::addColumn<QString>("sentence"); // leads the message
    QTest::addColumn<QStringList>("cues");

    // Each failing case plays hit, the cue of its kind, then err.
    const QStringList uploadCues{QStringLiteral("hit"), QStringLiteral("upl"), QStringLiteral("err")};
    const QStringList deleteCues{QStringLiteral("hit"), QStringLiteral("del"), QStringLiteral("err")};
    const QString folder = QStringLiteral("FtpSetCurrentDirectory error code: 12003 Message: ");
    const QString login = QStringLiteral("InternetConnect error code: 12003 Message: ");
    const QString folderMissing = QStringLiteral(
        "Das FTP-Verzeichnis fehlt auf dem Server oder kann nicht geöffnet werden. Bitte das FTP-Verzeichnis "
        "prüfen oder „Fehlende Unterordner anlegen“ einschalten.");
    const QString fileName = QStringLiteral("fehler.htm");
    // Every case runs twice, with IgnoreErrors off and on.
    for (const bool ignore : {false, true}) {
        const char* policy = ignore ? "ignored" : "stop";
        // The folder text serves both a missing folder and one that may not be entered, and both
        // carry the hint about creating missing subfolders.
        QTest::addRow("missing remote folder, %s", policy)
            << ignore << "/fehlt" << FtpTestServer::password() << int(TransferKind::Upload) << fileName
            << folder << folderMissing << uploadCues;
        QTest::addRow("wrong password, %s", policy)
            << ignore << "/site"
            << "falsch" << int(TransferKind::Upload) << fileName << login
            << "Der FTP-Server hat die Anmeldung abgelehnt. Bitte FTP-Benutzername und FTP-Passwort prüfen."
            << uploadCues;
        // The deletion row expects the same folder error and message as the missing folder, but
        // with del as the cue.
        QTest::addRow("deletion in a remote folder that may not be entered, %s", policy)
            << ignore << "/gesperrt" << FtpTestServer::password() << int(TransferKind::Delete) << fileName
            << folder << folderMissing << deleteCues;
        // The file name alone triggers the quirk, so the error arises when the file is stored.
        QTest::addRow("disk full on the server, %s", policy)
            << ignore << "/site" << FtpTestServer::password() << int(TransferKind::Upload) << DiskFullName
            << "FtpPutFile error code: 12003 Message: "
            << "Auf dem FTP-Server ist kein Platz mehr frei. Bitte dort Platz schaffen oder beim Anbieter "
               "des "
               "Servers nachfragen."
            << uploadCues;
    }
}

void TestTransferJob::failure()
{
    QFETCH(bool, ignoreErrors);
    QFETCH(QString, remoteDir);
    QFETCH(QString, password);
    QFETCH(int, kind);
    QFETCH(QString, fileName);
    QFETCH(QString, errorStart);
    EngineRig rig;
    rig.useServer(m_server, remoteDir);
    rig.settings.setText(Password, password);
    rig.settings.setSwitch(Switch::IgnoreErrors, ignoreErrors);
    // watchedFile writes the local file, so each failure comes from the server and not from a
    // missing source.
    const QString path = rig.watchedFile(fileName);
    // What the log holds while the message box is open: the error is logged when it happens.
    QStringList logAtMessage;
    rig.ui.onMessage = [&] { logAtMessage = rig.logTexts(); };

    // Every row fails whether IgnoreErrors is on or off; the switch changes only how the failure
    // is reported.
    QCOMPARE(Handle(rig, path, TransferKind(kind), TransferMode::Ascii), JobOutcome::Failed);

    QTEST(rig.sounds.cues, "cues");
    const QStringList log = rig.logTexts();
    // The log holds the start line and the error; without IgnoreErrors the stop line ABBRUCH WEGEN
    // FTP-FEHLER follows as a third line.
    QCOMPARE(log.size(), ignoreErrors ? 2 : 3);
    QVERIFY2(log.at(1).startsWith(QStringLiteral("[FEHLER: ") + errorStart), qPrintable(log.at(1)));
    QVERIFY(log.at(1).endsWith(QLatin1Char(']')));
    // The server's reply follows on the same line.
    QVERIFY2(log.at(1).contains(QRegularExpression(QStringLiteral(" 5[35]0 | 452 "))), qPrintable(log.at(1)));
    if (ignoreErrors) {
        QVERIFY(rig.ui.messages.isEmpty());
        // With IgnoreErrors on, the main window is not brought up and no box opens; only a timed
        // status text points to the log.
        QCOMPARE(rig.ui.mainWindowShown, 0);
        QVERIFY(IsTimedText(rig.ui.statusBarTexts.last(), QStringLiteral("FTP-FEHLER -> siehe Protokoll")));
    } else {
        QCOMPARE(rig.ui.messages.size(), 1);
        QCOMPARE(rig.ui.messages.at(0).icon, MessageIcon::Error);
        // What happened and what to do, then the technical text as the log has it.
        QTEST(rig.ui.messages.at(0).text, "sentence");
        const QString technical = rig.ui.messages.at(0).details;
        QVERIFY2(technical.startsWith(errorStart), qPrintable(technical));
        // mid(9) cuts the nine characters of "[FEHLER: " and chopped(1) the closing bracket. With
        // its line breaks turned into blanks, the message details equal that log text.
        QCOMPARE(QString(technical).replace(QStringLiteral("\r\n"), QStringLiteral(" ")),
                 log.at(1).mid(9).chopped(1));
        // The server's reply stays on a line of its own.
        QVERIFY(technical.contains(QRegularExpression(QStringLiteral("\r\n5[35]0 |\r\n452 "))));
        // The window comes up before the message, the status text after it is closed.
        const qsizetype shown = rig.ui.events.indexOf(QStringLiteral("showMainWindow"));
        QVERIFY(shown >= 0);
        QCOMPARE(rig.ui.events.at(shown + 1), QStringLiteral("message"));
        QCOMPARE(rig.ui.events.at(shown + 2), QStringLiteral("statusBar"));
        QVERIFY(IsTimedText(rig.ui.statusBarTexts.last(),
                            QStringLiteral("ABBRUCH WEGEN FTP-FEHLER - LADEWART DEAKTIVIERT")));
        QCOMPARE(log.at(2), QStringLiteral("ABBRUCH WEGEN FTP-FEHLER - LADEWART DEAKTIVIERT"));
        // The log was already complete while the message box was open, stop line included.
        QCOMPARE(logAtMessage, log);
    }
    // The job only announces the stop; switching off is the poll cycle's business.
    QCOMPARE(rig.ui.statuses.last(), WatchStatus::Stopped);
}

void TestTransferJob::fileGoneBeforeUploadIsSkipped()
{
    EngineRig rig;
    // Nothing may be sent, so a server that cannot be reached shows any attempt as an error.
    rig.settings.setText(ServerName, QStringLiteral("127.0.0.1:1"));
    rig.settings.setText(RemoteDir, QStringLiteral("/www"));
    const QString path = rig.watchedPath(QStringLiteral("sub/weg.htm"));

    // Done, not Failed: the missing local file is noticed before any connection, so the
    // unreachable server is never tried.
    QCOMPARE(Handle(rig, path, TransferKind::Upload, TransferMode::Ascii), JobOutcome::Done);

    const QString url = QStringLiteral("ftp://127.0.0.1:1/www/sub/weg.htm");
    const QString startLine = QStringLiteral("Starte Upload von ") + path + QStringLiteral(" nach ") + url +
                              QStringLiteral(" (Mode: Ascii/Aktiv)");
    // The skip is logged as a bracketed second line after the start line.
    QCOMPARE(rig.logTexts(),
             QStringList({startLine, QStringLiteral("[ÜBERSPRUNGEN: Datei nicht mehr vorhanden]")}));
    QCOMPARE(rig.ui.statusBarTexts.size(), 2);
    QVERIFY2(IsTimedText(rig.ui.statusBarTexts.at(1),
                         QStringLiteral("Upload von ") + url +
                             QStringLiteral(" übersprungen: Datei nicht mehr vorhanden")),
             qPrintable(rig.ui.statusBarTexts.at(1)));
    // A skipped upload plays no cue, not even hit.
    QVERIFY(rig.sounds.cues.isEmpty());
    // AccessingServer is still announced, then Stopped, because the switch is off.
    QCOMPARE(rig.ui.statuses, QList<WatchStatus>({WatchStatus::AccessingServer, WatchStatus::Stopped}));
}

void TestTransferJob::silentServerDoesNotHang()
{
    FtpTestServer silent(FtpTestServer::Behaviour::Silent);
    QVERIFY2(silent.start(), qPrintable(silent.errorText()));
    EngineRig rig;
    rig.useServer(silent, SiteFolder);
    rig.settings.setSwitch(Switch::IgnoreErrors, true);
    // Short timeouts make the connection to the silent server fail within the test run instead of
    // hanging.
    rig.engine.transferJob().setTimeouts(RemoteTimeouts{2, 2});
    const QString path = rig.watchedFile(QStringLiteral("still.htm"));

    QCOMPARE(Handle(rig, path, TransferKind::Upload, TransferMode::Ascii), JobOutcome::Failed);
    // A server that never answers is reported as a connection error, just like a refused login.
    QVERIFY2(rig.logTexts().value(1).startsWith(QStringLiteral("[FEHLER: InternetConnect error code: ")),
             qPrintable(rig.logTexts().value(1)));
}

void TestTransferJob::untrustedServerKeyIsAskedAbout_data()
{
    QTest::addColumn<bool>("trusted");
    QTest::newRow("yes: the key is stored and the upload goes through") << true;
    QTest::newRow("no: the question was the error's one box") << false;
}

void TestTransferJob::untrustedServerKeyIsAskedAbout()
{
    QFETCH(bool, trusted);
    // Needs an installed vsftpd and root; without them the test is skipped, not failed.
    if (!VsftpdServer::available())
        QSKIP("vsftpd is not installed or this is not root (scripts/install-deps installs it; CI runs as "
              "root)");
    VsftpdServer server(VsftpdServer::Tls::Explicit);
    // A self-signed certificate is what makes the connection untrusted and brings up the question.
    server.setCertificate(VsftpdServer::Certificate::SelfSigned);
    QVERIFY2(server.start(), qPrintable(server.errorText()));
    EngineRig rig;
    useFtps(rig, server);
    // One answer is queued: Yes stores the key, No ends the cycle as failed.
    rig.ui.answers = {trusted};
    const QString path = rig.watchedFile(QStringLiteral("index.htm"), "sicher\n");

    QCOMPARE(Handle(rig, path, TransferKind::Upload, TransferMode::Ascii),
             trusted ? JobOutcome::Done : JobOutcome::Failed);

    QCOMPARE(rig.ui.questions.size(), 1);
    QCOMPARE(rig.ui.questionIcons, QList<MessageIcon>({MessageIcon::Question}));
    QCOMPARE(rig.ui.questionDefaults, QList<bool>({false}));
    // The host, why the certificate is not trusted, the certificate as openssl shows it, and the key
    // as it is stored below, for the expert; all in German.
    const QString question = rig.ui.questions.at(0);
    // Validity dates come from openssl, are converted to local time and are shown as
    // day.month.year.
    const QString date = QStringLiteral("dd.MM.yyyy");
    const QStringList lines{
        QStringLiteral("Die Verbindung zu ") + server.serverAddress() +
            QStringLiteral(" ist nicht vertrauenswürdig: Das Zertifikat ist selbst ausgestellt; keine "
                           "bekannte Zertifizierungsstelle bestätigt es."),
        QStringLiteral("Fingerabdruck (SHA-256): ") +
            server.opensslSays({QStringLiteral("-fingerprint"), QStringLiteral("-sha256")}),
        QStringLiteral("Ausgestellt für: CN = localhost"), QStringLiteral("Ausgestellt von: CN = localhost"),
        QStringLiteral("Gültig vom ") +
            server.opensslDate(QStringLiteral("-startdate")).toLocalTime().toString(date) +
            QStringLiteral(" bis ") +
            server.opensslDate(QStringLiteral("-enddate")).toLocalTime().toString(date)};
    // Each expected text must be a whole line of the question, split at CR LF.
    for (const QString& line : lines)
        QVERIFY2(question.split(QStringLiteral("\r\n")).contains(line), qPrintable(line + "\n\n" + question));
    // Technical terms stay out of the question; the key as stored goes into the details instead.
    QVERIFY2(!question.contains(QStringLiteral("SSL")) && !question.contains(QStringLiteral("error code")),
             qPrintable(question));
    // The details carry only the key as it is stored, the same value tlsPin holds after a Yes.
    QCOMPARE(rig.ui.questionDetails,
             QStringList({QStringLiteral("Schlüssel des Servers, wie er gespeichert wird (TLSPin): ") +
                          server.serverKeyPin()}));

    // The refusal is logged before the question.
    QVERIFY2(
        rig.logTexts().value(1).startsWith(QStringLiteral("[FEHLER: InternetConnect error code: 12045 ")),
        qPrintable(rig.logTexts().value(1)));
    // The key is stored only on a Yes, and only then does the file arrive, converted to CR LF.
    QCOMPARE(rig.settings.tlsPin(), trusted ? server.serverKeyPin() : QString());
    QCOMPARE(FileContent(server.localPath(QStringLiteral("/pub/index.htm"))),
             trusted ? QByteArray("sicher\r\n") : QByteArray());
    // One box, not two: no error message follows a No.
    QVERIFY(rig.ui.messages.isEmpty());
    if (!trusted) {
        // After the start line and the error, a No leaves only the stop line in the log.
        QCOMPARE(rig.logTexts().mid(2),
                 QStringList({QStringLiteral("ABBRUCH WEGEN FTP-FEHLER - LADEWART DEAKTIVIERT")}));
        QVERIFY(IsTimedText(rig.ui.statusBarTexts.last(),
                            QStringLiteral("ABBRUCH WEGEN FTP-FEHLER - LADEWART DEAKTIVIERT")));
    }
}

void TestTransferJob::changedServerKeyIsAWarning_data()
{
    QTest::addColumn<bool>("trusted");
    QTest::newRow("yes: the new key replaces the old one") << true;
    QTest::newRow("no: the old key stays") << false;
}

void TestTransferJob::changedServerKeyIsAWarning()
{
    QFETCH(bool, trusted);
    if (!VsftpdServer::available())
        QSKIP("vsftpd is not installed or this is not root");
    VsftpdServer server(VsftpdServer::Tls::Explicit);
    QVERIFY2(server.start(), qPrintable(server.errorText()));
    EngineRig rig;
    useFtps(rig, server);
    // Trusted before: a key the server does not have (any more).
    rig.settings.setTlsPin(server.otherKeyPin());
    rig.ui.answers = {trusted};
    const QString path = rig.watchedFile(QStringLiteral("neu.htm"), "neu\n");

    QCOMPARE(Handle(rig, path, TransferKind::Upload, TransferMode::Ascii),
             trusted ? JobOutcome::Done : JobOutcome::Failed);

    // A changed key is asked about with a warning icon, unlike the question icon for an untrusted
    // certificate; No is again the default.
    QCOMPARE(rig.ui.questionIcons, QList<MessageIcon>({MessageIcon::Warning}));
    QCOMPARE(rig.ui.questionDefaults, QList<bool>({false}));
    const QString warning = rig.ui.questions.at(0);
    // The warning names the stored key first and ends that sentence with a blank line before the
    // details.
    QVERIFY2(warning.startsWith(QStringLiteral("Der Schlüssel des Servers hat sich geändert: Er weicht vom "
                                               "gespeicherten Schlüssel ") +
                                server.otherKeyPin() + QStringLiteral(" ab.\r\n\r\n")),
             qPrintable(warning));
    const QStringList lines = warning.split(QStringLiteral("\r\n"));
    // The server address, the new key and the fingerprint each stand on a line of their own.
    QVERIFY2(lines.contains(QStringLiteral("Server: ") + server.serverAddress()), qPrintable(warning));
    QVERIFY2(lines.contains(QStringLiteral("Neuer Schlüssel: ") + server.serverKeyPin()),
             qPrintable(warning));
    QVERIFY2(lines.contains(QStringLiteral("Fingerabdruck (SHA-256): ") +
                            server.opensslSays({QStringLiteral("-fingerprint"), QStringLiteral("-sha256")})),
             qPrintable(warning));
    // As with the untrusted certificate, the question is the only box; no error message follows.
    QVERIFY(rig.ui.messages.isEmpty());
    // Yes replaces the stored key with the server's; No keeps the old one, and nothing is
    // uploaded.
    QCOMPARE(rig.settings.tlsPin(), trusted ? server.serverKeyPin() : server.otherKeyPin());
    QCOMPARE(FileContent(server.localPath(QStringLiteral("/pub/neu.htm"))),
             trusted ? QByteArray("neu\r\n") : QByteArray());
}

QTEST_GUILESS_MAIN(TestTransferJob)
#include "test_transfer_job.moc"
