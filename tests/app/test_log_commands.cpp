// "Protokoll anzeigen" and "Protokoll löschen" from the tool bar.
#include "ShellRig.h"

#include <QFile>
#include <QTest>

#include <unistd.h>

using namespace ladewart;
using namespace ladewart::test;

class TestLogCommands : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void withoutALogBothOnlySaySo_data();
    void withoutALogBothOnlySaySo();
    void showOpensTheLogInTheViewer();
    void deleteAsksFirstAndNoKeepsTheLog();
    void deleteRemovesAReadOnlyLog();
    void deleteFailureIsReported();

private:
    TempTree m_settingsFolder;
};

void TestLogCommands::initTestCase()
{
    PrepareWindowTests(m_settingsFolder.root());
}

void TestLogCommands::init()
{
    ResetWindowTestState();
}

void TestLogCommands::withoutALogBothOnlySaySo_data()
{
    QTest::addColumn<int>("position");
    QTest::newRow("show") << 5;
    QTest::newRow("delete") << 6;
}

void TestLogCommands::withoutALogBothOnlySaySo()
{
    QFETCH(int, position);
    ShellRig rig;
    rig->Form_Load({});
    QVERIFY(QFile::remove(rig.logFile()));
    rig->window().toolbarButton(position)->trigger();
    const QList<MessageBoxes::Shown> shown = MessageBoxes::takeShown();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0].icon, MessageIcon::Information);
    QCOMPARE(shown[0].buttons, MessageBoxes::Buttons::Ok);
    QCOMPARE(shown[0].text, QStringLiteral("Zur Zeit liegen noch keine Protokolldaten vor."));
    QVERIFY(rig.opened.isEmpty());
}

void TestLogCommands::showOpensTheLogInTheViewer()
{
    ShellRig rig;
    rig->Form_Load({});
    rig->Toolbar1_ButtonClick(5);
    QCOMPARE(rig.opened, QList<QUrl>{QUrl::fromLocalFile(rig.logFile())});
    QVERIFY(MessageBoxes::takeShown().isEmpty());
}

void TestLogCommands::deleteAsksFirstAndNoKeepsTheLog()
{
    ShellRig rig;
    rig->Form_Load({});
    MessageBoxes::enqueueAnswer(MessageBoxes::Answer::No);
    rig->Toolbar1_ButtonClick(6);
    const QList<MessageBoxes::Shown> shown = MessageBoxes::takeShown();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0].icon, MessageIcon::Question);
    QCOMPARE(shown[0].buttons, MessageBoxes::Buttons::YesNo);
    QCOMPARE(shown[0].text, QStringLiteral("Soll die Protokolldatei wirklich gelöscht werden?"));
    QVERIFY(QFile::exists(rig.logFile()));
}

void TestLogCommands::deleteRemovesAReadOnlyLog()
{
    ShellRig rig;
    rig->Form_Load({});
    QVERIFY(QFile::setPermissions(rig.logFile(), QFile::ReadOwner));
    MessageBoxes::enqueueAnswer(MessageBoxes::Answer::Yes);
    rig->Toolbar1_ButtonClick(6);
    QVERIFY(!QFile::exists(rig.logFile()));
    QCOMPARE(MessageBoxes::takeShown().size(), 1);
    // The next entry starts a new log.
    rig->Toolbar1_ButtonClick(10);
    QCOMPARE(rig.logLines().size(), 1);
    QVERIFY(rig.logged(QStringLiteral("FTP-Ladewart beendet.")));
}

void TestLogCommands::deleteFailureIsReported()
{
    if (::geteuid() == 0)
        QSKIP("The super-user deletes files in folders nobody may write to.");
    ShellRig rig;
    rig->Form_Load({});
    QFile::Permissions folderPermissions = QFile::permissions(rig.data.root());
    QVERIFY(QFile::setPermissions(rig.data.root(), QFile::ReadOwner | QFile::ExeOwner));
    MessageBoxes::enqueueAnswer(MessageBoxes::Answer::Yes);
    rig->Toolbar1_ButtonClick(6);
    QVERIFY(QFile::setPermissions(rig.data.root(), folderPermissions));
    const QList<MessageBoxes::Shown> shown = MessageBoxes::takeShown();
    QCOMPARE(shown.size(), 2);
    QCOMPARE(shown[1].icon, MessageIcon::Error);
    QCOMPARE(shown[1].text, QStringLiteral("Die Datei »") + rig.logFile() +
                                QStringLiteral("« konnte nicht gelöscht werden."));
    QVERIFY(QFile::exists(rig.logFile()));
}

QTEST_MAIN(TestLogCommands)
#include "test_log_commands.moc"
