// What the transfer job takes from the disk and the settings before it talks to a server: a file
// gone is skipped, a file that cannot be read fails (it is not gone), and an encryption setting it
// does not know keeps the connection encrypted.
#include "engine/TransferJob.h"
#include "support/EngineRig.h"

#include <QTest>

using namespace ladewart;
using namespace ladewart::test;

namespace {

// Nothing may be sent, so a server that cannot be reached shows any attempt as an error.
void UseUnreachableServer(EngineRig& rig)
{
    rig.settings.setText(ServerName, QStringLiteral("127.0.0.1:1"));
    rig.settings.setText(RemoteDir, QStringLiteral("/www"));
}

JobOutcome Upload(EngineRig& rig, const QString& path)
{
    TransferJob& job = rig.engine.transferJob();
    const JobOutcome outcome =
        job.HandleChangedFile(job.DescribeChange(path, TransferKind::Upload, TransferMode::Ascii));
    job.EndCycle();
    return outcome;
}

} // namespace

class TestJobInputs : public QObject
{
    Q_OBJECT

private slots:
    void nameIsNoPattern_data();
    void nameIsNoPattern();
    void pathBeyondTheLimitFailsAndIsNotGone();
    void unknownEncryptionIsExplicitFtps_data();
    void unknownEncryptionIsExplicitFtps();
};

void TestJobInputs::nameIsNoPattern_data()
{
    QTest::addColumn<QString>("gone");
    QTest::addColumn<QString>("present");
    QTest::newRow("question mark") << "a?.htm"
                                   << "ab.htm";
    QTest::newRow("asterisk") << "*.htm"
                              << "index.htm";
}

void TestJobInputs::nameIsNoPattern()
{
    QFETCH(QString, gone);
    QFETCH(QString, present);
    EngineRig rig;
    UseUnreachableServer(rig);
    // Another file would match the vanished one's name read as a pattern.
    rig.watchedFile(present);

    QCOMPARE(Upload(rig, rig.watchedPath(gone)), JobOutcome::Done);
    QCOMPARE(rig.logTexts().value(1), QStringLiteral("[ÜBERSPRUNGEN: Datei nicht mehr vorhanden]"));
    QCOMPARE(rig.logTexts().size(), 2);
    QVERIFY(rig.ui.messages.isEmpty());
}

void TestJobInputs::pathBeyondTheLimitFailsAndIsNotGone()
{
    EngineRig rig;
    UseUnreachableServer(rig);
    const QString path = rig.tree.fileBeyondPathLimit(QStringLiteral("watched/tief"));
    if (path.isEmpty())
        QSKIP("no folders this deep here");

    // A file that became unreadable after the cycle looked: the FTP layer refuses it before the
    // server is asked, so it fails and is tried again.
    QCOMPARE(Upload(rig, path), JobOutcome::Failed);
    const QString error = QStringLiteral("FtpPutFile error code: 5 Message: Auf die lokale Datei kann nicht "
                                         "zugegriffen werden.");
    QCOMPARE(rig.logTexts().mid(1),
             QStringList({QStringLiteral("[FEHLER: ") + error + QStringLiteral(" Dateiname zu lang]"),
                          QStringLiteral("ABBRUCH WEGEN FTP-FEHLER - LADEWART DEAKTIVIERT")}));
    QCOMPARE(rig.ui.messages.size(), 1);
    QCOMPARE(
        rig.ui.messages.at(0).text,
        QStringLiteral("Die lokale Datei kann nicht gelesen werden. Bitte ihre Zugriffsrechte und die Länge "
                       "ihres Pfads prüfen."));
    QCOMPARE(rig.ui.messages.at(0).details, error + QStringLiteral("\r\nDateiname zu lang"));
    QCOMPARE(rig.sounds.cues.count(QStringLiteral("err")), 1);
}

void TestJobInputs::unknownEncryptionIsExplicitFtps_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("tls"); // TlsMode
    QTest::newRow("none") << 0 << int(TlsMode::None);
    QTest::newRow("explicit") << 1 << int(TlsMode::Explicit);
    QTest::newRow("implicit") << 2 << int(TlsMode::Implicit);
    // Whatever was meant, it was not "no encryption".
    QTest::newRow("nothing chosen") << -1 << int(TlsMode::Explicit);
    QTest::newRow("unknown") << 7 << int(TlsMode::Explicit);
}

void TestJobInputs::unknownEncryptionIsExplicitFtps()
{
    QFETCH(int, mode);
    WatchSettings settings;
    settings.setTlsMode(mode);
    QTEST(int(EndpointFor(settings).tls), "tls");
}

QTEST_GUILESS_MAIN(TestJobInputs)
#include "test_job_inputs.moc"
