// System error texts for the user: German for the common causes, the system's text otherwise.
#include "util/SystemErrorText.h"

#include <QTest>

#include <cerrno>

using namespace ladewart;

class TestSystemErrorText : public QObject
{
    Q_OBJECT

private slots:
    void commonCausesInGerman_data();
    void commonCausesInGerman();
    void otherCausesKeepTheSystemText();
};

// Each row pairs an errno value with the German text SystemErrorText must return for it; these
// five causes are the ones given German wording.
void TestSystemErrorText::commonCausesInGerman_data()
{
    QTest::addColumn<int>("error");
    QTest::addColumn<QString>("text");
    QTest::newRow("missing") << ENOENT << "Datei oder Verzeichnis nicht gefunden";
    QTest::newRow("no permission") << EACCES << "Keine Berechtigung";
    QTest::newRow("not a folder") << ENOTDIR << "Ist kein Verzeichnis";
    QTest::newRow("disk full") << ENOSPC << "Kein Platz mehr auf dem Datenträger";
    QTest::newRow("too many open files") << EMFILE << "Zu viele offene Dateien";
}

void TestSystemErrorText::commonCausesInGerman()
{
    QFETCH(int, error);
    // QTEST compares the result with the row's "text" column directly, so that column needs no
    // QFETCH.
    QTEST(SystemErrorText(error), "text");
}

// EDOM is not among the German causes, so its text must equal qt_error_string's; the emptiness
// check makes sure a real message comes out.
void TestSystemErrorText::otherCausesKeepTheSystemText()
{
    QCOMPARE(SystemErrorText(EDOM), qt_error_string(EDOM));
    QVERIFY(!SystemErrorText(EDOM).isEmpty());
}

QTEST_GUILESS_MAIN(TestSystemErrorText)
#include "test_system_error_text.moc"
