// The lock that keeps a second program off a definition file: taken once, and for its owner only.
#include "support/TempTree.h"
#include "util/InstanceLock.h"

#include <QDir>
#include <QTest>

#include <sys/stat.h>

using namespace ladewart;
using ladewart::test::TempTree;

class TestInstanceLock : public QObject
{
    Q_OBJECT

private slots:
    void lockIsHeldOnceAndForItsOwnerOnly();
};

void TestInstanceLock::lockIsHeldOnceAndForItsOwnerOnly()
{
    TempTree tree;
    const QString definition = tree.file("Kunde.ftplw");
    const mode_t oldMask = ::umask(022);
    InstanceLock lock(definition);
    const bool taken = lock.tryLock();
    ::umask(oldMask);
    QVERIFY(taken);
    InstanceLock second(definition);
    QVERIFY(!second.tryLock());

    // Beside the meeting point, named alike.
    const QString file = lock.meetingPoint().chopped(int(qstrlen(".socket"))) + QStringLiteral(".lock");
    struct stat info;
    QCOMPARE(::stat(QFile::encodeName(file).constData(), &info), 0);
    QCOMPARE(info.st_mode & 0777, mode_t(0600));
}

QTEST_GUILESS_MAIN(TestInstanceLock)
#include "test_instance_lock.moc"
