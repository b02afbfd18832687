// Local names that are no valid UTF-8: left out of every transfer, logged once each, and again
// only after one has gone and come back; the other files go up as ever.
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
    QTest::addColumn<bool>("isFolder");
    QTest::addColumn<bool>("notifications");
    QTest::newRow("file, changes notified") << false << true;
    QTest::newRow("file, whole scans") << false << false;
    QTest::newRow("folder, changes notified") << true << true;
    QTest::newRow("folder, whole scans") << true << false;
}

void TestUndecodableNames::loggedOnceUntilGoneAndBack()
{
    QFETCH(bool, isFolder);
    QFETCH(bool, notifications);
    const QString remote = QStringLiteral("/u%1").arg(++m_testNumber);
    QVERIFY(QDir().mkpath(m_server.localPath(remote)));
    EngineRig rig;
    rig.useServer(m_server, remote);
    rig.cycle().setUseChangeNotifications(notifications);
    rig.watchedFile(QStringLiteral("alt.htm"), "alt");
    const QByteArray name("kaputt\xff.htm");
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
        QSKIP("this file system refuses names that are not UTF-8");
    const QString line = QStringLiteral("Übersprungen (Name ist kein gültiges UTF-8): ") + rig.watchedRoot() +
                         QStringLiteral("kaputt\\xff.htm") + (isFolder ? QStringLiteral("/") : QString());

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
    QVERIFY(rig.settings.watchActive());
}

QTEST_GUILESS_MAIN(TestUndecodableNames)
#include "test_undecodable_names.moc"
