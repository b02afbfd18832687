// Both programs keep the password out of core dumps; the watcher test checks the running program.
#include "util/CoreDumps.h"

#include <QTest>

#ifdef Q_OS_LINUX
#include <sys/prctl.h>
#include <sys/resource.h>
#endif

using namespace ladewart;

class TestCoreDumps : public QObject
{
    Q_OBJECT

private slots:
    void dumpsAreOff();
};

void TestCoreDumps::dumpsAreOff()
{
#ifdef Q_OS_LINUX
    QVERIFY(DisableCoreDumps());
    QCOMPARE(::prctl(PR_GET_DUMPABLE, 0, 0, 0, 0), 0);
    rlimit core{};
    QCOMPARE(::getrlimit(RLIMIT_CORE, &core), 0);
    QCOMPARE(core.rlim_cur, rlim_t(0));
    QCOMPARE(core.rlim_max, rlim_t(0));
#else
    QSKIP("core dumps are a Linux matter here");
#endif
}

QTEST_GUILESS_MAIN(TestCoreDumps)
#include "test_core_dumps.moc"
