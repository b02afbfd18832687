// Local names that cannot be sent (no valid UTF-8, a control character in them): left out of every
// transfer, logged once each, and again only after one has gone and come back; the other files go up
// as ever, and monitoring goes on.
#include "support/EngineRig.h"

#include <QDir>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace ladewart;
using namespace ladewart::test;

namespace {

bool MakeFile(const QByteArray& path)
{
    const int fd = ::open(path.constData(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
    return fd >= 0 && ::close(fd) == 0;
}

} // namespace

class TestUndecodableNames : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void loggedOnceUntilGoneAndBack_data();
    void loggedOnceUntilGoneAndBack();

private:
    FtpTestServer m_server;
    int m_testNumber = 0;
};

void TestUndecodableNames::initTestCase()
{
    QVERIFY2(m_server.start(), qPrintable(m_server.errorText()));
}

void TestUndecodableNames::loggedOnceUntilGoneAndBack_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QString>("reason"); // the log line up to the watched folder
    QTest::addColumn<QString>("shown");  // the name as the log shows it
    QTest::addColumn<bool>("isFolder");
    QTest::addColumn<bool>("notifications");
    const QString notUtf8 = QStringLiteral("Übersprungen (Name ist kein gültiges UTF-8): ");
    // The log writes control characters escaped, so a name cannot start a line of its own.
    const QString control = QStringLiteral("Übersprungen (Name enthält ein Steuerzeichen, etwa einen "
                                           "Zeilenumbruch, und kann nicht gesendet werden): ");
    for (const bool isFolder : {false, true}) {
        for (const bool notifications : {true, false}) {
            const char* kind = isFolder ? "folder" : "file";
            const char* scans = notifications ? "changes notified" : "whole scans";
            QTest::addRow("no UTF-8, %s, %s", kind, scans)
                << QByteArray("kaputt\xff.htm") << notUtf8 << QStringLiteral("kaputt\\xff.htm") << isFolder
                << notifications;
            QTest::addRow("line break, %s, %s", kind, scans)
                << QByteArray("zeilen\numbruch.htm") << control << QStringLiteral("zeilen\\numbruch.htm")
                << isFolder << notifications;
        }
    }
    QTest::newRow("carriage return, file") << QByteArray("wagen\rruecklauf.htm") << control
                                           << QStringLiteral("wagen\\rruecklauf.htm") << false << true;
    QTest::newRow("TAB, file") << QByteArray("tab\tzeichen.htm") << control
                               << QStringLiteral("tab\\tzeichen.htm") << false << true;
    QTest::newRow("bell, file") << QByteArray("klingel\x07.htm") << control
                                << QStringLiteral("klingel\\x07.htm") << false << true;
}

void TestUndecodableNames::loggedOnceUntilGoneAndBack()
{
    QFETCH(QByteArray, name);
    QFETCH(QString, reason);
    QFETCH(QString, shown);
    QFETCH(bool, isFolder);
    QFETCH(bool, notifications);
    const QString remote = QStringLiteral("/u%1").arg(++m_testNumber);
    QVERIFY(QDir().mkpath(m_server.localPath(remote)));
    EngineRig rig;
    rig.useServer(m_server, remote);
    rig.cycle().setUseChangeNotifications(notifications);
    rig.watchedFile(QStringLiteral("alt.htm"), "alt");
    const QByteArray raw = rig.tree.rawPath(QStringLiteral("watched"), name);
    const QByteArray inner = raw + "/drin.htm";
    const auto make = [&] {
        return isFolder ? ::mkdir(raw.constData(), 0755) == 0 && MakeFile(inner) : MakeFile(raw);
    };
    const auto remove = [&] {
        return isFolder ? ::unlink(inner.constData()) == 0 && ::rmdir(raw.constData()) == 0
                        : ::unlink(raw.constData()) == 0;
    };
    if (!make())
        QSKIP("this file system refuses such names");
    const QString line = reason + rig.watchedRoot() + shown + (isFolder ? QStringLiteral("/") : QString());

    QVERIFY(rig.activate());
    QCOMPARE(rig.logTexts().count(line), 1);
    rig.watchedFile(QStringLiteral("neu.htm"), "neu");
    for (int cycle = 0; cycle < 3; ++cycle)
        rig.cycle().PollFileSystem();

    QCOMPARE(rig.logTexts().count(line), 1);
    QCOMPARE(FileContent(m_server.localPath(remote + QStringLiteral("/neu.htm"))), QByteArray("neu"));
    QCOMPARE(QDir(m_server.localPath(remote)).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
             QStringList(QStringLiteral("neu.htm")));

    // Gone for a cycle and back: said once more.
    QVERIFY(remove());
    rig.cycle().PollFileSystem();
    QVERIFY(make());
    for (int cycle = 0; cycle < 2; ++cycle)
        rig.cycle().PollFileSystem();
    QCOMPARE(rig.logTexts().count(line), 2);
    // Nothing failed at the server, so monitoring goes on.
    QVERIFY(rig.settings.watchActive());
}

QTEST_GUILESS_MAIN(TestUndecodableNames)
#include "test_undecodable_names.moc"
