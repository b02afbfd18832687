// The window by keyboard: the commands' keys, Alt+letter to every field, Tab along the rows,
// Return on the folder button, and the focus kept on a switch ticked by keyboard.
#include "ShellRig.h"

#include <QAction>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

using namespace ladewart;
using namespace ladewart::test;

// Every test builds its own ShellRig, and init resets the shared window-test state, so no test
// depends on the keys or focus left by another.
class TestKeyboard : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void commandKeys_data();
    void commandKeys();
    void altLetterJumpsToItsField();
    void tabRunsDownTheFieldsThenTheSwitchesAndTheToolBarLast();
    void toolbarIsReachable();
    void returnPressesTheFolderButton();
    void tickingMonitoringByKeyboardKeepsTheFocus();
    void clickOnASwitchLabelFlipsTheSwitch_data();
    void clickOnASwitchLabelFlipsTheSwitch();

private:
    // A started program whose window has the keyboard, with settings that can be switched on.
    static void startActive(ShellRig& rig)
    {
        rig->start({});
        rig->settings().setText(ServerName, QStringLiteral("ftp.example.org"));
        rig->settings().setText(LocalDir, rig.data.folder(QStringLiteral("Web")) + QDir::separator());
        rig->window().activateWindow();
        // QTest sends key events to widgets in this window, and mnemonics and shortcuts only act
        // in the active window, so every test waits for it before pressing keys.
        QVERIFY(QTest::qWaitForWindowActive(&rig->window()));
    }
    // Looks the widget up by object name anywhere below the main window; the result is null when
    // no child of that type has the name.
    template <typename T> static T* child(ShellRig& rig, const QString& name)
    {
        return rig->window().findChild<T*>(name);
    }
    TempTree m_settingsFolder;
};

void TestKeyboard::initTestCase()
{
    PrepareWindowTests(m_settingsFolder.root());
}

void TestKeyboard::init()
{
    ResetWindowTestState();
}

void TestKeyboard::commandKeys_data()
{
    QTest::addColumn<QString>("keys");
    // toolbarButton takes positions that count separators too, as toolbarIsReachable shows, so
    // these numbers need not be consecutive.
    QTest::addColumn<int>("position");
    QTest::newRow("new") << "Ctrl+N" << 1;
    QTest::newRow("load") << "Ctrl+O" << 2;
    QTest::newRow("save") << "Ctrl+S" << 3;
    QTest::newRow("show log") << "Ctrl+L" << 5;
    QTest::newRow("help") << "F1" << 8;
    QTest::newRow("exit") << "Ctrl+Q" << 10;
    QTest::newRow("hide") << "Ctrl+W" << 12;
}

void TestKeyboard::commandKeys()
{
    QFETCH(QString, keys);
    QFETCH(int, position);
    ShellRig rig;
    startActive(rig);
    QSignalSpy triggered(rig->window().toolbarButton(position), &QAction::triggered);
    // The keys go to the server field, not the window, so each shortcut must work while a text
    // field has the focus; the spy expects exactly one trigger.
    QTest::keySequence(rig->window().FtpTB(ServerName), QKeySequence(keys));
    QCOMPARE(triggered.size(), 1);
}

void TestKeyboard::altLetterJumpsToItsField()
{
    ShellRig rig;
    startActive(rig);
    QLineEdit* server = rig->window().FtpTB(ServerName);
    QSet<QChar> letters;
    const QList<QLabel*> labels =
        rig->window().findChild<QGroupBox*>(QStringLiteral("Frame1"))->findChildren<QLabel*>();
    for (QLabel* label : labels) {
        // Labels without a buddy are plain captions; every other label must have a letter after
        // its first & that no other label uses.
        if (!label->buddy())
            continue;
        const QString text = label->text();
        const qsizetype mark = text.indexOf(QLatin1Char('&'));
        QVERIFY2(mark >= 0 && mark + 1 < text.size(), qPrintable(text));
        const QChar letter = text.at(mark + 1).toLower();
        QVERIFY2(!letters.contains(letter), qPrintable(text));
        letters.insert(letter);
        // Each round starts from the server field, and its text staying "ftp.example.org" shows
        // the Alt+letter moved the focus rather than typing a character.
        server->setFocus();
        QTest::keyClick(server, letter.toLatin1(), Qt::AltModifier);
        QVERIFY2(label->buddy()->hasFocus(), qPrintable(text));
        QCOMPARE(server->text(), QStringLiteral("ftp.example.org"));
    }
    // Twenty-one distinct letters means 21 labels with buddies; a new labelled field changes this
    // count.
    QCOMPARE(letters.size(), 21);
}

void TestKeyboard::tabRunsDownTheFieldsThenTheSwitchesAndTheToolBarLast()
{
    ShellRig rig;
    startActive(rig);
    const QStringList expected = {// The text fields, top down (the folder button beside its field).
                                  "FtpTB_0", "FtpTB_2", "FtpTB_3", "FtpTB_4", "Command1_5", "FtpTB_1",
                                  "FtpTB_5", "FtpTB_7", "FtpTB_6",
                                  // The connection's switches beside them.
                                  "PassivFtpChk", "TlsList", "TempUploadChk", "NoSubDirChk", "MkDirsChk",
                                  // The switches below, column by column.
                                  "LadewartActiveChk", "IgnoreErrorsChk", "PlaySoundsChk", "AutoStartChk",
                                  "ULcaseList", "IntervallList", "ConfirmDeleteChk", "ResumeChk",
                                  // The tool bar.
                                  "Toolbar1_1", "Toolbar1_2", "Toolbar1_3", "Toolbar1_5", "Toolbar1_6",
                                  "Toolbar1_8", "Toolbar1_9", "Toolbar1_10", "Toolbar1_12"};
    // Tab by Tab from the first field until it comes round again.
    QStringList order;
    QWidget* first = rig->window().FtpTB(ServerName);
    QCOMPARE(QApplication::focusWidget(), first);
    // The loop ends when focus returns to the first field or after one step more than expected, so
    // a cycle that never comes back still ends and the comparison shows the surplus widget.
    do {
        order << QApplication::focusWidget()->objectName();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    } while (QApplication::focusWidget() != first && order.size() <= expected.size());
    QCOMPARE(order, expected);
}

void TestKeyboard::toolbarIsReachable()
{
    ShellRig rig;
    startActive(rig);
    auto* bar = child<QToolBar>(rig, QStringLiteral("Toolbar1"));
    // Positions run from 1 through ToolbarPositions; separators have no button to focus, every
    // other action's widget must accept Tab focus.
    for (int position = 1; position <= MainWindow::ToolbarPositions; ++position) {
        QAction* action = rig->window().toolbarButton(position);
        if (!action->isSeparator())
            QVERIFY(bar->widgetForAction(action)->focusPolicy() & Qt::TabFocus);
    }
}

void TestKeyboard::returnPressesTheFolderButton()
{
    ShellRig rig;
    startActive(rig);
    QSignalSpy clicked(&rig->window(), &MainWindow::folderButtonClicked);
    // The button asks the folder picker for a folder, so an empty answer is set up beforehand for
    // it to take.
    rig.folderPicker.setNextAnswer(QString());
    auto* button = child<QToolButton>(rig, QStringLiteral("Command1_5"));
    button->setFocus();
    QTest::keyClick(button, Qt::Key_Return);
    QCOMPARE(clicked.size(), 1);
}

void TestKeyboard::tickingMonitoringByKeyboardKeepsTheFocus()
{
    ShellRig rig;
    startActive(rig);
    auto* watch = child<QCheckBox>(rig, QStringLiteral("LadewartActiveChk"));
    watch->setFocus();
    // Space toggles a focused check box like a click; switching monitoring on must also start the
    // ticker and leave the focus where it was.
    QTest::keyClick(watch, Qt::Key_Space);
    QVERIFY(rig->settings().watchActive());
    QVERIFY(rig.ticker.isActive());
    QCOMPARE(QApplication::focusWidget(), watch);
}

void TestKeyboard::clickOnASwitchLabelFlipsTheSwitch_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("passive") << "PassivFtpChk";
    QTest::newRow("sounds") << "PlaySoundsChk";
    QTest::newRow("confirm deletions") << "ConfirmDeleteChk";
}

void TestKeyboard::clickOnASwitchLabelFlipsTheSwitch()
{
    QFETCH(QString, name);
    ShellRig rig;
    startActive(rig);
    auto* box = child<QCheckBox>(rig, name);
    const bool before = box->isChecked();
    // Each switch has a label named "Label_" plus its own name; two clicks show the label toggles
    // the switch and does not only set it.
    QTest::mouseClick(child<QLabel>(rig, QStringLiteral("Label_") + name), Qt::LeftButton);
    QCOMPARE(box->isChecked(), !before);
    QTest::mouseClick(child<QLabel>(rig, QStringLiteral("Label_") + name), Qt::LeftButton);
    QCOMPARE(box->isChecked(), before);
}

QTEST_MAIN(TestKeyboard)
#include "test_keyboard.moc"
