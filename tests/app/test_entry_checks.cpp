// Tidying a text field when the focus leaves it, and the check of the local folder.
#include "ShellRig.h"

#include "app/EntryChecks.h"
#include "settings/WatchSettings.h"

#include <QApplication>
#include <QFocusEvent>
#include <QLineEdit>
#include <QScopeGuard>
#include <QTest>

using namespace ladewart;
using namespace ladewart::test;

// Most tests fake leaving a field with a FocusOut event, while the realFocusMove and keyboard
// tests move focus for real in an active window.
class TestEntryChecks : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void leavingAFieldTidiesIt_data();
    void leavingAFieldTidiesIt();
    void switchingWindowsIsNoLeaving();
    void missingLocalFolderIsReportedAndFocusPutBack();
    void realFocusMoveOutOfAMissingLocalFolderComesBack();
    void existingLocalFolderGivesNoMessage();
    void relativeLocalFolderIsRefused_data();
    void relativeLocalFolderIsRefused();
    void unchangedLocalFolderIsNotCheckedAgain();
    void textsOfTheFirstLoadDoNotCountAsEdits();
    void tidyingIsNoChangeOfTheUser();
    void missingFolderIsReportedOncePerEdit();
    void tidiedLocalFolderCanBeTakenBack();

private:
    // Sends only a FocusOut event to the box and does not move the real focus; the Tab reason
    // counts as leaving the field.
    static void leave(QLineEdit* box, Qt::FocusReason reason = Qt::TabFocusReason);
    TempTree m_settingsFolder;
};

void TestEntryChecks::initTestCase()
{
    // Runs once for the whole run and sets up the settings folder the window tests use.
    PrepareWindowTests(m_settingsFolder.root());
}

void TestEntryChecks::init()
{
    // Runs before every test function, so queued answers and recorded boxes do not carry over
    // between rows.
    ResetWindowTestState();
}

void TestEntryChecks::leave(QLineEdit* box, Qt::FocusReason reason)
{
    QFocusEvent focusOut(QEvent::FocusOut, reason);
    QApplication::sendEvent(box, &focusOut);
}

void TestEntryChecks::leavingAFieldTidiesIt_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("tidied");
    QTest::newRow("server with prefix and slashes") << int(ServerName) << "  ftp://ftp.example.org/ "
                                                    << "ftp.example.org";
    // Only the slashes go; the prefix in capitals stays, giving "FTP:".
    QTest::newRow("server prefix in capitals stays") << int(ServerName) << "FTP://ftp.example.org"
                                                     << "FTP:ftp.example.org";
    // The slash is dropped and the folder part is joined onto the host name.
    QTest::newRow("server with a folder part") << int(ServerName) << "ftp.example.org/web"
                                               << "ftp.example.orgweb";
    // Backslashes become slashes and the trailing one is dropped.
    QTest::newRow("remote folder with backslashes") << int(RemoteDir) << "\\htdocs\\web\\"
                                                    << "/htdocs/web";
    // A remote folder of just one slash becomes empty.
    QTest::newRow("remote folder of one slash") << int(RemoteDir) << "/"
                                                << "";
    // After trimming, only one trailing slash is removed, so "/web//" ends as "/web/".
    QTest::newRow("remote folder ending in two slashes") << int(RemoteDir) << " /web// "
                                                         << "/web/";
    // Runs of blanks between the types collapse to one, and the ends are trimmed.
    QTest::newRow("text types with runs of blanks") << int(TextTypes) << "  .htm   .html  .php "
                                                    << ".htm .html .php";
    // These four fields are left exactly as typed, blanks included.
    QTest::newRow("user name untouched") << int(UserName) << "  anna  "
                                         << "  anna  ";
    QTest::newRow("password untouched") << int(Password) << " geheim "
                                        << " geheim ";
    QTest::newRow("ignore patterns untouched") << int(IgnorePatterns) << "\\temp  \\tmp"
                                               << "\\temp  \\tmp";
    QTest::newRow("binary types untouched") << int(BinaryTypes) << " .jpg  .png "
                                            << " .jpg  .png ";
}

void TestEntryChecks::leavingAFieldTidiesIt()
{
    QFETCH(int, index);
    QFETCH(QString, typed);
    QFETCH(QString, tidied);
    ShellRig rig;
    rig->start({});
    QLineEdit* box = rig->window().FtpTB(index);
    box->setText(typed);
    leave(box);
    // Both the box and the stored setting must hold the tidied text.
    QCOMPARE(box->text(), tidied);
    QCOMPARE(rig->settings().text(index), tidied);
    QVERIFY(MessageBoxes::takeShown().isEmpty());
}

void TestEntryChecks::switchingWindowsIsNoLeaving()
{
    ShellRig rig;
    rig->start({});
    QLineEdit* box = rig->window().FtpTB(ServerName);
    box->setText(QStringLiteral(" ftp.example.org "));
    // Focus lost to another window or to a popup is no leaving, so nothing is tidied; a mouse move
    // away does tidy.
    leave(box, Qt::ActiveWindowFocusReason);
    leave(box, Qt::PopupFocusReason);
    QCOMPARE(box->text(), QStringLiteral(" ftp.example.org "));
    leave(box, Qt::MouseFocusReason);
    QCOMPARE(box->text(), QStringLiteral("ftp.example.org"));
}

void TestEntryChecks::missingLocalFolderIsReportedAndFocusPutBack()
{
    ShellRig rig;
    rig->start({});
    // The window is hidden first; the later visibility check proves the error brings it back.
    rig->window().hide();
    QLineEdit* box = rig->window().FtpTB(LocalDir);
    const QString missing = rig.data.path(QStringLiteral("fehlt"));
    box->setText(missing);
    // Focus is put on the next field, so the check on the focus widget shows the box took the
    // focus back.
    rig->window().FtpTB(RemoteDir)->setFocus();
    leave(box);
    // The separator is appended even though the folder does not exist.
    QCOMPARE(box->text(), missing + QDir::separator());
    const QList<MessageBoxes::Shown> shown = MessageBoxes::takeShown();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0].icon, MessageIcon::Error);
    QCOMPARE(shown[0].text, QStringLiteral("Das lokale Verzeichnis\n\n") + missing + QDir::separator() +
                                QStringLiteral("\n\nwurde nicht gefunden, bitte korrigieren"));
    QVERIFY(rig->window().isVisible());
    QCOMPARE(rig->window().focusWidget(), box);
    // The text is kept; nothing else is blocked.
    QCOMPARE(rig->settings().localDir(), missing + QDir::separator());
}

void TestEntryChecks::realFocusMoveOutOfAMissingLocalFolderComesBack()
{
    ShellRig rig;
    rig->start({});
    // The window must really be active for setFocus to move focus, so that Qt itself sends the
    // FocusOut.
    QApplication::setActiveWindow(&rig->window());
    QVERIFY(QTest::qWaitForWindowActive(&rig->window()));
    QLineEdit* box = rig->window().FtpTB(LocalDir);
    box->setFocus(Qt::MouseFocusReason);
    QVERIFY(box->hasFocus());
    box->setText(rig.data.path(QStringLiteral("fehlt")));
    // The user tabs on to the next field.
    rig->window().FtpTB(RemoteDir)->setFocus(Qt::TabFocusReason);
    QCOMPARE(MessageBoxes::takeShown().size(), 1);
    // The check puts the focus back into the box after the user's tab.
    QCOMPARE(QApplication::focusWidget(), box);
    QVERIFY(box->hasFocus());
}

void TestEntryChecks::existingLocalFolderGivesNoMessage()
{
    ShellRig rig;
    rig->start({});
    const QString folder = rig.data.folder(QStringLiteral("Webseiten"));
    QLineEdit* box = rig->window().FtpTB(LocalDir);
    box->setText(folder);
    leave(box);
    // An existing folder gets the separator appended and raises no message.
    QCOMPARE(box->text(), folder + QDir::separator());
    QVERIFY(MessageBoxes::takeShown().isEmpty());
}

void TestEntryChecks::relativeLocalFolderIsRefused_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("tidied");
    // Each row has the relative text typed and the tidied form with separator that the message
    // quotes.
    QTest::newRow("the current folder") << "."
                                        << "./";
    QTest::newRow("a folder below it") << "Webseiten/neu"
                                       << "Webseiten/neu/";
}

void TestEntryChecks::relativeLocalFolderIsRefused()
{
    QFETCH(QString, typed);
    QFETCH(QString, tidied);
    ShellRig rig;
    rig->start({});
    rig->window().hide();
    // It exists where the test runs, and still would be wherever the program was started.
    const QString before = QDir::currentPath();
    // The guard restores the current folder even when a check ends the test early.
    const auto back = qScopeGuard([&] { QDir::setCurrent(before); });
    // With the current folder at the data root, both relative paths exist, yet they are still
    // refused.
    QVERIFY(QDir::setCurrent(rig.data.root()));
    rig.data.folder(QStringLiteral("Webseiten/neu"));
    QLineEdit* box = rig->window().FtpTB(LocalDir);
    box->setText(typed);
    rig->window().FtpTB(RemoteDir)->setFocus();
    leave(box);
    const QList<MessageBoxes::Shown> shown = MessageBoxes::takeShown();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0].icon, MessageIcon::Error);
    QCOMPARE(shown[0].text,
             QStringLiteral("Das lokale Verzeichnis \"") + tidied +
                 QStringLiteral("\" ist kein vollständiger Pfad: Es hinge davon ab, aus welchem "
                                "Ordner das Programm gestartet wird. Bitte das Verzeichnis mit "
                                "vollständigem Pfad angeben."));
    QCOMPARE(rig->window().focusWidget(), box);
}

void TestEntryChecks::unchangedLocalFolderIsNotCheckedAgain()
{
    ShellRig rig;
    rig->start({});
    QLineEdit* box = rig->window().FtpTB(LocalDir);
    // Typed with the separator already at its end, so tidying changes nothing and the second
    // leave, with no edit in between, checks nothing.
    box->setText(rig.data.path(QStringLiteral("fehlt")) + QDir::separator());
    leave(box);
    QCOMPARE(MessageBoxes::takeShown().size(), 1);
    leave(box);
    QVERIFY(MessageBoxes::takeShown().isEmpty());
}

void TestEntryChecks::textsOfTheFirstLoadDoNotCountAsEdits()
{
    ShellRig rig;
    rig->start({});
    // The default local folder does not exist, but it was set by the start-up, not typed.
    QVERIFY(!rig->entryChecks().LocalDirChanged());
    leave(rig->window().FtpTB(LocalDir));
    QVERIFY(MessageBoxes::takeShown().isEmpty());
    // A later load is a change like typing.
    rig->window().toolbarButton(1)->trigger();
    // Set through the settings rather than typed into the box, and it still counts as a change.
    rig->settings().setText(LocalDir, QStringLiteral("anders"));
    QVERIFY(rig->entryChecks().LocalDirChanged());
}

void TestEntryChecks::tidyingIsNoChangeOfTheUser()
{
    ShellRig rig;
    rig->start({});
    const QString folder = rig.data.folder(QStringLiteral("Web"));
    QLineEdit* box = rig->window().FtpTB(LocalDir);
    box->setText(folder);
    leave(box);
    // The separator is appended, yet the field does not count as changed.
    QCOMPARE(box->text(), folder + QDir::separator());
    // The added separator was the program's, so the next leave checks nothing.
    QVERIFY(!rig->entryChecks().LocalDirChanged());
}

void TestEntryChecks::missingFolderIsReportedOncePerEdit()
{
    ShellRig rig;
    rig->start({});
    rig->window().activateWindow();
    // The active window lets the Tab keys below move real focus between the fields.
    QVERIFY(QTest::qWaitForWindowActive(&rig->window()));
    QLineEdit* box = rig->window().FtpTB(LocalDir);
    box->setFocus(Qt::MouseFocusReason);
    // Selecting everything lets the typed path replace the loaded text.
    box->selectAll();
    QTest::keyClicks(box, rig.data.path(QStringLiteral("fehlt")));
    // The first Tab after the edit shows the message and keeps the focus in the box.
    QTest::keyClick(box, Qt::Key_Tab);
    QCOMPARE(MessageBoxes::takeShown().size(), 1);
    QVERIFY(box->hasFocus());
    // Tab on without a change: no message again, and the focus moves on.
    QTest::keyClick(box, Qt::Key_Tab);
    QVERIFY(MessageBoxes::takeShown().isEmpty());
    QVERIFY(!box->hasFocus());
    // Changed again, it is checked again.
    box->setFocus(Qt::MouseFocusReason);
    // One more typed character counts as an edit, so the next Tab checks again.
    QTest::keyClicks(box, QStringLiteral("x"));
    QTest::keyClick(box, Qt::Key_Tab);
    QCOMPARE(MessageBoxes::takeShown().size(), 1);
}

void TestEntryChecks::tidiedLocalFolderCanBeTakenBack()
{
    ShellRig rig;
    const QString before = rig.data.folder(QStringLiteral("Web")) + QDir::separator();
    // The definition written here is loaded at start, so before is the box's text and no edit has
    // been made yet.
    WriteDefinitionFile(rig.defaultDefinitionFile(), QStringLiteral("ftp.example.org"), before);
    rig->start({});
    rig->window().activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&rig->window()));
    QLineEdit* box = rig->window().FtpTB(LocalDir);
    QCOMPARE(box->text(), before);
    box->setFocus(Qt::MouseFocusReason);
    box->selectAll();
    QTest::keyClicks(box, rig.data.path(QStringLiteral("fehlt")));
    QTest::keyClick(box, Qt::Key_Tab);
    QCOMPARE(MessageBoxes::takeShown().size(), 1);
    QCOMPARE(box->text(), rig.data.path(QStringLiteral("fehlt")) + QDir::separator());
    // Ctrl+Z takes back the separator added, then the typing.
    for (int step = 0; step < 10 && box->isUndoAvailable(); ++step)
        QTest::keySequence(box, QKeySequence::Undo);
    QCOMPARE(box->text(), before);
    // The undone text reached the settings as well, not only the box.
    QCOMPARE(rig->settings().localDir(), before);
}

QTEST_MAIN(TestEntryChecks)
#include "test_entry_checks.moc"
