// The tool bar's commands that the other tests do not cover: separators and unknown positions,
// help, the about dialog, hiding the window, and the folder button.
#include "ShellRig.h"

#include "app/AboutDialog.h"
#include "settings/WatchSettings.h"
#include "util/VersionText.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

using namespace ladewart;
using namespace ladewart::test;

// Each test starts a fresh ShellRig; the commands are reached by toolbar position through
// toolbarButton.
class TestCommands : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void separatorsDoNothing_data();
    void separatorsDoNothing();
    void helpOpensTheLocalHelpPage();
    void helpWithoutALocalPageOffersTheOnlineManual();
    void aboutDialog();
    void hideLeavesTheProgramRunning();
    void folderButtonPutsTheChosenFolderIntoTheBox();

private:
    TempTree m_settingsFolder;
};

void TestCommands::initTestCase()
{
    PrepareWindowTests(m_settingsFolder.root());
}

void TestCommands::init()
{
    ResetWindowTestState();
}

void TestCommands::separatorsDoNothing_data()
{
    QTest::addColumn<int>("position");
    // Rows are the toolbar positions this test treats as separators; each must leave every
    // observable state untouched.
    QTest::newRow("4") << 4;
    QTest::newRow("7") << 7;
    QTest::newRow("11") << 11;
}

void TestCommands::separatorsDoNothing()
{
    QFETCH(int, position);
    ShellRig rig;
    rig->start({});
    // Records the finished signal, so a separator that ended the program would show up as a count.
    QSignalSpy finished(&*rig, &ApplicationShell::finished);
    const QStringList logBefore = rig.logLines();
    rig->window().toolbarButton(position)->trigger();
    QVERIFY(rig->window().isVisible());
    QVERIFY(MessageBoxes::takeShown().isEmpty());
    QVERIFY(FileDialogs::takeRequests().isEmpty());
    QVERIFY(rig.opened.isEmpty());
    // No dialog may be left open, not even one that the seams do not record.
    QVERIFY(!QApplication::activeModalWidget());
    QCOMPARE(finished.count(), 0);
    QCOMPARE(rig.logLines(), logBefore);
    // The untitled default file must stay current.
    QCOMPARE(rig->definitions().CurrentDefinitionFile(), rig.defaultDefinitionFile());
}

void TestCommands::helpOpensTheLocalHelpPage()
{
    ShellRig rig;
    // Placed in the data folder, which also serves as the resource folder, before start, so the
    // shell finds the page.
    const QString page = rig.data.file(QStringLiteral("hilfe/index.htm"), "<html></html>");
    rig->start({});
    rig->window().toolbarButton(8)->trigger();
    QCOMPARE(rig.opened, QList<QUrl>{QUrl::fromLocalFile(page)});
    // No notice that the help went to the browser.
    QVERIFY(MessageBoxes::takeShown().isEmpty());
}

void TestCommands::helpWithoutALocalPageOffersTheOnlineManual()
{
    ShellRig rig;
    rig->start({});
    // The answer is queued before the trigger. Cancel must open nothing; the later Ok opens the
    // product page.
    MessageBoxes::enqueueAnswer(MessageBoxes::Answer::Cancel);
    rig->window().toolbarButton(8)->trigger();
    QCOMPARE(MessageBoxes::takeShown().size(), 1);
    QVERIFY(rig.opened.isEmpty());
    MessageBoxes::enqueueAnswer(MessageBoxes::Answer::Ok);
    rig->window().toolbarButton(8)->trigger();
    QCOMPARE(rig.opened, QList<QUrl>{QUrl(HelpLinks::ProductPageAddress())});
}

void TestCommands::aboutDialog()
{
    ShellRig rig;
    rig->start({});
    rig->window().toolbarButton(9)->trigger();
    // The about dialog is still open when trigger returns, so it is found as the active modal
    // widget.
    auto* about = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    QVERIFY(about);
    QCOMPARE(about->windowTitle(), QStringLiteral("Info über FTP-Ladewart"));
    QCOMPARE(about->findChild<QLabel*>(QStringLiteral("AboutTitle"))->text(),
             QStringLiteral("FTP-Ladewart") + VersionText(256));
    QCOMPARE(about->findChild<QLabel*>(QStringLiteral("AboutDescription"))->text(),
             AboutDialog::Description());
    // The description must be a single line.
    QVERIFY(!AboutDialog::Description().contains(QLatin1Char('\n')));
    auto* ok = about->findChild<QPushButton*>(QStringLiteral("AboutOk"));
    QCOMPARE(ok->text(), QStringLiteral("OK"));

    // The update search opens its link without closing the dialog, since OK is still clicked
    // afterwards.
    about->findChild<QPushButton*>(QStringLiteral("AboutUpdateSearch"))->click();
    QCOMPARE(rig.opened, QList<QUrl>{QUrl(HelpLinks::UpdateSearchAddress())});

    // QPointer turns null once the dialog is destroyed. Sending the deferred deletions then proves
    // the dialog deletes itself after OK.
    const QPointer<QDialog> closed(about);
    ok->click();
    QVERIFY(!QApplication::activeModalWidget());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(closed.isNull());
}

void TestCommands::hideLeavesTheProgramRunning()
{
    ShellRig rig;
    rig->start({});
    QSignalSpy finished(&*rig, &ApplicationShell::finished);
    rig->window().toolbarButton(12)->trigger();
    QVERIFY(!rig->window().isVisible());
    // The program goes on in the notification area: finished is not emitted, and no end line is
    // logged.
    QVERIFY(rig->tray().isInNotificationArea());
    QCOMPARE(finished.count(), 0);
    QVERIFY(!rig.logged(QStringLiteral("FTP-Ladewart beendet.")));
}

void TestCommands::folderButtonPutsTheChosenFolderIntoTheBox()
{
    ShellRig rig;
    rig->start({});
    const QString folder = rig.data.folder(QStringLiteral("Webseiten"));
    // The picker's answer must be set before the click, since the button asks the picker at once.
    rig.folderPicker.setNextAnswer(folder);
    rig->window().findChild<QToolButton*>(QStringLiteral("Command1_5"))->click();
    // The chosen folder is written with a trailing separator appended.
    QCOMPARE(rig->window().FtpTB(LocalDir)->text(), folder + QDir::separator());
    // Filling the box through the button counts as a change of the local folder.
    QVERIFY(rig->entryChecks().LocalDirChanged());
}

QTEST_MAIN(TestCommands)
#include "test_commands.moc"
