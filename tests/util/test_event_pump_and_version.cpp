/*
 * Checks two small utilities: the event pumps, whose throttling shows as counts through
 * CountingEventPump's runs and pumpCounter(), and whether QtEventPump delivers queued events; and
 * VersionText, which formats a version number by its flags, with a revision in the hundreds shown
 * as a letter.
 */
#include "support/CountingEventPump.h"
#include "util/EventPump.h"
#include "util/VersionText.h"

#include <QTest>
#include <QThread>
#include <QTimer>

using namespace ladewart;
using ladewart::test::CountingEventPump;

class TestEventPumpAndVersion : public QObject
{
    Q_OBJECT

private slots:
    void pumpRunsEventsOnThe101stCall();
    void pumpHonoursItsLimit();
    void qtPumpDeliversWaitingEvents();
    void versionText_data();
    void versionText();
};

void TestEventPumpAndVersion::pumpRunsEventsOnThe101stCall()
{
    CountingEventPump pump;
    // With limit 0 the default applies: 100 calls run nothing, the 101st runs a pass and resets
    // the counter to 0.
    for (int i = 0; i < 100; ++i)
        pump.PumpEvents(0);
    QCOMPARE(pump.runs, 0);
    QCOMPARE(pump.pumpCounter(), 100);
    pump.PumpEvents(0);
    QCOMPARE(pump.runs, 1);
    QCOMPARE(pump.pumpCounter(), 0);
    for (int i = 0; i < 101; ++i)
        pump.PumpEvents(-5); // negative limits mean the default, too
    QCOMPARE(pump.runs, 2);
}

void TestEventPumpAndVersion::pumpHonoursItsLimit()
{
    CountingEventPump pump;
    // Limit 3 means a pass on every 4th call: calls 4 and 8 of the 9.
    for (int i = 0; i < 9; ++i)
        pump.PumpEvents(3);
    QCOMPARE(pump.runs, 2); // on the 4th and 8th call
}

void TestEventPumpAndVersion::qtPumpDeliversWaitingEvents()
{
    QtEventPump pump;
    int delivered = 0;
    QTimer::singleShot(0, this, [&] { ++delivered; });
    pump.processEvents();
    QCOMPARE(delivered, 1);

    // After a pause longer than its throttle the next call runs a pass again.
    QTimer::singleShot(0, this, [&] { ++delivered; });
    // The sleep lets the second processEvents() call run a pass; right after the first one the
    // throttle could skip it.
    QThread::msleep(3);
    pump.processEvents();
    QCOMPARE(delivered, 2);
}

void TestEventPumpAndVersion::versionText_data()
{
    QTest::addColumn<int>("flags");
    QTest::addColumn<int>("revision");
    QTest::addColumn<QString>("expected");
    QTest::newRow("setting files") << 257 << 5 << "2.0";
    QTest::newRow("update search") << 1 << 5 << "2.0.5";
    QTest::newRow("about dialog") << 256 << 5 << " (V2.0)";
    QTest::newRow("brackets") << 2 << 5 << " [V2.0.5]";
    QTest::newRow("unknown frame") << 3 << 5 << "";
    // The revision divided by 100 gives the letter, 1 as a, 2 as b; 250 and 350 show the half
    // rounded to even: 2.5 to 2 (b), 3.5 to 4 (d).
    QTest::newRow("revision 100 is a") << 257 << 100 << "2.0a";
    QTest::newRow("revision 200 is b") << 257 << 200 << "2.0b";
    QTest::newRow("250 rounds half to even") << 257 << 250 << "2.0b";
    QTest::newRow("350 rounds half to even") << 257 << 350 << "2.0d";
    QTest::newRow("long form keeps the number") << 1 << 250 << "2.0.250";
}

void TestEventPumpAndVersion::versionText()
{
    QFETCH(int, flags);
    QFETCH(int, revision);
    QFETCH(QString, expected);
    QCOMPARE(VersionText(flags, ProgramVersion{2, 0, revision}), expected);
    // Only revision 5 matches the build's own numbers, so only those rows check the one-argument
    // form.
    if (revision == 5)
        QCOMPARE(VersionText(flags), expected); // the build's own numbers are 2.0.5
}

QTEST_GUILESS_MAIN(TestEventPumpAndVersion)
#include "test_event_pump_and_version.moc"
