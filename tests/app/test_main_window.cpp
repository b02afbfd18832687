// The main window's controls: names, labels, tips, layout, pictures and the binding to the settings.
#include "ShellRig.h"

#include "app/MainWindow.h"
#include "app/Pictures.h"
#include "desktop/TrayIcon.h"
#include "engine/UserInterface.h"
#include "settings/WatchSettings.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QStatusBar>
#include <QStyle>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

using namespace ladewart;
using namespace ladewart::test;

// Slots that check geometry call start() and wait for the window to be exposed; the others inspect
// the widgets of a window that was never shown.
class TestMainWindow : public QObject
{
    Q_OBJECT

private slots:
    // Runs once and points every window built in this test case at the temporary settings folder.
    void initTestCase();
    // Resets the shared window test state before each slot, so slots do not depend on their order.
    void init();
    void labelledControls_data();
    void labelledControls();
    void layoutRows_data();
    void layoutRows();
    void toolbarButtons_data();
    void toolbarButtons();
    void frameAndSubfolderTips();
    void passwordShowsStars();
    void picturesOnTheLeft();
    void choiceListsFilled();
    void textsLabelsAndBoxesAreNotCut();
    void textBoxesBindBothWays();
    void checkBoxesBindBothWays();
    void listsBindBothWays();
    void statusShowsInWindowIconAndTray();
    void statusBarShowsTheText();
    void watchControlsDisabledAndEnabled();
    void pictureClickOpensMakerSite();

private:
    TempTree m_settingsFolder;
};

void TestMainWindow::initTestCase()
{
    PrepareWindowTests(m_settingsFolder.root());
}

void TestMainWindow::init()
{
    ResetWindowTestState();
}

// Each row gives a control's object name, its Qt class name and the exact text of its label,
// including the trailing colon and space.
void TestMainWindow::labelledControls_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("label"); // "&" before the letter that Alt jumps with
    QTest::newRow("server") << "FtpTB_0"
                            << "QLineEdit"
                            << "&Name des FTP-Servers: ";
    QTest::newRow("remote folder") << "FtpTB_1"
                                   << "QLineEdit"
                                   << "FTP-&Verzeichnis: ";
    QTest::newRow("user") << "FtpTB_2"
                          << "QLineEdit"
                          << "FTP-&Benutzername: ";
    QTest::newRow("password") << "FtpTB_3"
                              << "QLineEdit"
                              << "FTP-&Passwort: ";
    QTest::newRow("local folder") << "FtpTB_4"
                                  << "QLineEdit"
                                  << "&Lokales Verzeichnis: ";
    QTest::newRow("text types") << "FtpTB_5"
                                << "QLineEdit"
                                << "&Textdateitypen: ";
    QTest::newRow("ignore patterns") << "FtpTB_6"
                                     << "QLineEdit"
                                     << "Zu ignorierende &Muster: ";
    QTest::newRow("binary types") << "FtpTB_7"
                                  << "QLineEdit"
                                  << "Binärdateit&ypen: ";
    QTest::newRow("passive") << "PassivFtpChk"
                             << "QCheckBox"
                             << "Passives &FTP: ";
    QTest::newRow("one level") << "NoSubDirChk"
                               << "QCheckBox"
                               << "Nur 1 &Ebene: ";
    QTest::newRow("monitoring") << "LadewartActiveChk"
                                << "QCheckBox"
                                << "Ladewart &aktiv: ";
    QTest::newRow("case list") << "ULcaseList"
                               << "QComboBox"
                               << "Dateinamen &wandeln: ";
    QTest::newRow("ignore errors") << "IgnoreErrorsChk"
                                   << "QCheckBox"
                                   << "Fehler i&gnorieren: ";
    QTest::newRow("interval list") << "IntervallList"
                                   << "QComboBox"
                                   << "Upload-&Intervall: ";
    QTest::newRow("sounds") << "PlaySoundsChk"
                            << "QCheckBox"
                            << "&Sounds abspielen: ";
    QTest::newRow("confirm deletions") << "ConfirmDeleteChk"
                                       << "QCheckBox"
                                       << "Löschen von Dateien auf FTP-Se&rver bestätigen: ";
    QTest::newRow("autostart") << "AutoStartChk"
                               << "QCheckBox"
                               << "A&utostart aktiv: ";
    // This label alone has no trailing colon and space.
    QTest::newRow("resume") << "ResumeChk"
                            << "QCheckBox"
                            << "Än&derungen seit dem letzten Lauf übertragen";
}

// The control must sit inside Frame1 and be named by a label whose object name is "Label_" plus
// its own. The label's buddy is the control, so its Alt letter moves focus there.
void TestMainWindow::labelledControls()
{
    QFETCH(QString, name);
    QFETCH(QString, kind);
    QFETCH(QString, label);
    ShellRig rig;
    QWidget* control = rig->window().findChild<QWidget*>(name);
    QVERIFY2(control, qPrintable(name));
    // inherits() takes a plain char string, so the class name is converted to Latin-1 first.
    QVERIFY(control->inherits(kind.toLatin1()));
    auto* frame = rig->window().findChild<QGroupBox*>(QStringLiteral("Frame1"));
    QVERIFY(frame->isAncestorOf(control));
    auto* text = rig->window().findChild<QLabel*>(QStringLiteral("Label_") + name);
    QVERIFY(text);
    QCOMPARE(text->text(), label);
    QCOMPARE(text->buddy(), control);
    // A check box carries no text of its own, because its label beside it holds the words.
    if (auto* box = qobject_cast<QCheckBox*>(control))
        QVERIFY(box->text().isEmpty());
}

void TestMainWindow::layoutRows_data()
{
    // Row (1-based) and side of each control in the frame.
    QTest::addColumn<QString>("name");
    // Row numbers are 1-based and are turned into the grid's 0-based rows below.
    QTest::addColumn<int>("row");
    QTest::addColumn<bool>("right");
    QTest::newRow("server") << "FtpTB_0" << 1 << false;
    QTest::newRow("passive") << "PassivFtpChk" << 1 << true;
    QTest::newRow("user") << "FtpTB_2" << 2 << false;
    QTest::newRow("password") << "FtpTB_3" << 3 << false;
    QTest::newRow("local folder") << "FtpTB_4" << 4 << false;
    QTest::newRow("folder button") << "Command1_5" << 4 << false;
    QTest::newRow("one level") << "NoSubDirChk" << 4 << true;
    QTest::newRow("remote folder") << "FtpTB_1" << 5 << false;
    QTest::newRow("text types") << "FtpTB_5" << 6 << false;
    QTest::newRow("binary types") << "FtpTB_7" << 7 << false;
    QTest::newRow("ignore patterns") << "FtpTB_6" << 8 << false;
    QTest::newRow("monitoring") << "LadewartActiveChk" << 9 << false;
    QTest::newRow("case list") << "ULcaseList" << 9 << true;
    QTest::newRow("ignore errors") << "IgnoreErrorsChk" << 10 << false;
    QTest::newRow("interval list") << "IntervallList" << 10 << true;
    QTest::newRow("sounds") << "PlaySoundsChk" << 11 << false;
    QTest::newRow("confirm deletions") << "ConfirmDeleteChk" << 11 << true;
    QTest::newRow("autostart") << "AutoStartChk" << 12 << false;
    QTest::newRow("resume") << "ResumeChk" << 12 << true;
}

// Geometry is real only once the window is exposed, so the slot starts the rig and waits for that
// before measuring.
void TestMainWindow::layoutRows()
{
    QFETCH(QString, name);
    QFETCH(int, row);
    QFETCH(bool, right);
    ShellRig rig;
    rig->start({});
    QVERIFY(QTest::qWaitForWindowExposed(&rig->window()));
    auto* frame = rig->window().findChild<QGroupBox*>(QStringLiteral("Frame1"));
    auto* grid = qobject_cast<QGridLayout*>(frame->layout());
    QVERIFY(grid);
    QWidget* control = rig->window().findChild<QWidget*>(name);
    QVERIFY(control);
    // The control's left middle point lies in the row, left or right of the gap between the columns.
    const QRect cell = grid->cellRect(row - 1, 0);
    // The point halfway down the control's left edge is mapped into frame coordinates, the same
    // coordinates that cellRect uses.
    const QPoint leftMiddle = control->mapTo(frame, QPoint(0, control->height() / 2));
    QVERIFY2(leftMiddle.y() >= cell.top() && leftMiddle.y() <= cell.bottom(), qPrintable(name));
    // The center of grid column 2 marks the gap. A left-middle x beyond it means the right side:
    // PassivFtpChk in row 1 expects true, and FtpTB_0 beside it expects false.
    const int gap = grid->cellRect(0, 2).center().x();
    QCOMPARE(leftMiddle.x() > gap, right);
}

// Positions are 1-based. Positions 4, 7 and 11 are separators and have an empty tip.
void TestMainWindow::toolbarButtons_data()
{
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("tip");
    // The tips name the key, as a German keyboard names it.
    QTest::newRow("1 new") << 1 << "Neue Überwachungseinstellungen beginnen (Strg+N)";
    QTest::newRow("2 load") << 2 << "Vorhandene FTP-Definition laden (Strg+O)";
    QTest::newRow("3 save") << 3 << "Aktuelle Einstellungen sichern unter ... (Strg+S)";
    QTest::newRow("4 separator") << 4 << "";
    QTest::newRow("5 show log") << 5 << "Protokoll anzeigen (Strg+L)";
    QTest::newRow("6 delete log") << 6 << "Protokoll löschen";
    QTest::newRow("7 separator") << 7 << "";
    QTest::newRow("8 help") << 8 << "Hilfe (F1)";
    QTest::newRow("9 info") << 9 << "Info";
    QTest::newRow("10 exit") << 10 << "Programm beenden (Strg+Q)";
    QTest::newRow("11 separator") << 11 << "";
    QTest::newRow("12 hide") << 12 << "Dialog ausblenden (Strg+W)";
}

void TestMainWindow::toolbarButtons()
{
    QFETCH(int, position);
    QFETCH(QString, tip);
    ShellRig rig;
    auto* bar = rig->window().findChild<QToolBar*>(QStringLiteral("Toolbar1"));
    QVERIFY(bar);
    // The tool bar holds exactly 12 actions, separators included, so the positions in the data map
    // one to one.
    QCOMPARE(bar->actions().size(), 12);
    // actions() counts from 0, so position 1 is index 0.
    QAction* action = bar->actions().at(position - 1);
    // toolbarButton(position) must return the very action at that place on the bar, since other
    // tests trigger commands through it.
    QCOMPARE(action, rig->window().toolbarButton(position));
    // An empty tip in the data stands for a separator, and any other entry must not be one.
    QCOMPARE(action->isSeparator(), tip.isEmpty());
    if (!tip.isEmpty()) {
        QCOMPARE(action->toolTip(), tip);
        QVERIFY(!action->icon().isNull());
    }
}

// The subfolder tip sits on both the check box and its label, so hovering either shows it. The
// folder button shows only an icon.
void TestMainWindow::frameAndSubfolderTips()
{
    ShellRig rig;
    QCOMPARE(rig->window().findChild<QGroupBox*>(QStringLiteral("Frame1"))->title(),
             QStringLiteral("Konfiguration"));
    const QString tip = QStringLiteral("Unterverzeichnisse ausschliessen");
    QCOMPARE(rig->window().findChild<QCheckBox*>(QStringLiteral("NoSubDirChk"))->toolTip(), tip);
    QCOMPARE(rig->window().findChild<QLabel*>(QStringLiteral("Label_NoSubDirChk"))->toolTip(), tip);
    auto* folderButton = rig->window().findChild<QToolButton*>(QStringLiteral("Command1_5"));
    QVERIFY(folderButton->text().isEmpty());
    QVERIFY(!folderButton->icon().isNull());
    QVERIFY(rig->window().findChild<QStatusBar*>(QStringLiteral("SBar")));
}

void TestMainWindow::passwordShowsStars()
{
    ShellRig rig;
    QLineEdit* password = rig->window().FtpTB(Password);
    QCOMPARE(password->echoMode(), QLineEdit::Password);
    // The style's password character comes back as an int, so it is compared with the code of '*'.
    QCOMPARE(password->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr, password),
             int('*'));
    // The other boxes show their text.
    QCOMPARE(rig->window().FtpTB(UserName)->echoMode(), QLineEdit::Normal);
}

// Both pictures must show after start. The tall Image3 sits above Image1, and both lie left of the
// frame.
void TestMainWindow::picturesOnTheLeft()
{
    ShellRig rig;
    rig->start({});
    QVERIFY(QTest::qWaitForWindowExposed(&rig->window()));
    auto* image1 = rig->window().findChild<QLabel*>(QStringLiteral("Image1"));
    auto* image3 = rig->window().findChild<QLabel*>(QStringLiteral("Image3"));
    QVERIFY(image1 && image3);
    QVERIFY(image1->isVisible());
    QVERIFY(image3->isVisible());
    // Image3 (tall) on top, Image1 below, both left of the frame.
    QVERIFY(image3->height() > image1->height());
    QVERIFY(image3->mapTo(&rig->window(), QPoint()).y() < image1->mapTo(&rig->window(), QPoint()).y());
    auto* frame = rig->window().findChild<QGroupBox*>(QStringLiteral("Frame1"));
    // The right edge of Image1, mapped into window coordinates, may not pass the frame's left
    // edge.
    QVERIFY(image1->mapTo(&rig->window(), QPoint(image1->width(), 0)).x() <=
            frame->mapTo(&rig->window(), QPoint()).x());
    // A pointing hand and a tip mark the picture as clickable, the click that
    // pictureClickOpensMakerSite tests.
    QCOMPARE(image1->cursor().shape(), Qt::PointingHandCursor);
    QVERIFY(!image1->toolTip().isEmpty());
}

void TestMainWindow::choiceListsFilled()
{
    ShellRig rig;
    rig->start({});
    auto* intervals = rig->window().findChild<QComboBox*>(QStringLiteral("IntervallList"));
    // Nineteen intervals run from "sofort" at index 0 through "1 Minute" at 4 to "3 Tage" at 18,
    // and a fresh start selects index 0.
    QCOMPARE(intervals->count(), 19);
    QCOMPARE(intervals->itemText(0), QStringLiteral("sofort"));
    QCOMPARE(intervals->itemText(4), QStringLiteral("1 Minute"));
    QCOMPARE(intervals->itemText(18), QStringLiteral("3 Tage"));
    QCOMPARE(intervals->currentIndex(), 0);
    auto* cases = rig->window().findChild<QComboBox*>(QStringLiteral("ULcaseList"));
    // Three case choices: keep, all upper case, all lower case, with "keep" selected at start.
    QCOMPARE(cases->count(), 3);
    QCOMPARE(cases->itemText(0), QStringLiteral("Nein: Beibehalten"));
    QCOMPARE(cases->itemText(1), QStringLiteral("JA, ALLES GROSS"));
    QCOMPARE(cases->itemText(2), QStringLiteral("ja, alles klein"));
    QCOMPARE(cases->currentIndex(), 0);
}

// Checks every visible label, every combo box and the local folder box for room enough to show
// their text after the window is laid out on the screen that main chooses.
void TestMainWindow::textsLabelsAndBoxesAreNotCut()
{
    ShellRig rig;
    rig->start({});
    QVERIFY(QTest::qWaitForWindowExposed(&rig->window()));
    const QList<QLabel*> labels = rig->window().findChildren<QLabel*>();
    for (QLabel* label : labels) {
        // Hidden and empty labels need no room, so they are skipped.
        if (!label->isVisible() || label->text().isEmpty())
            continue;
        // A label that wraps needs its height for its width; one that does not, its whole width.
        if (label->wordWrap())
            QVERIFY2(label->height() >= label->heightForWidth(label->width()), qPrintable(label->text()));
        else
            QVERIFY2(label->width() >= label->sizeHint().width(), qPrintable(label->text()));
        // Only non-wrapping labels must reach their hinted height; wrapping ones were checked
        // through heightForWidth above.
        QVERIFY2(label->wordWrap() || label->height() >= label->sizeHint().height(),
                 qPrintable(label->text()));
    }
    const QList<QComboBox*> lists = rig->window().findChildren<QComboBox*>();
    for (QComboBox* list : lists)
        QVERIFY2(list->width() >= list->sizeHint().width(), qPrintable(list->objectName()));
    // The default local folder shows whole in its box.
    QLineEdit* localFolder = rig->window().FtpTB(LocalDir);
    // horizontalAdvance gives the text's width in pixels, which must be smaller than the box's
    // width.
    QVERIFY(localFolder->width() > localFolder->fontMetrics().horizontalAdvance(localFolder->text()));
    // A valid hint has a non-negative width and height, so the window's layout can state a
    // smallest size.
    QVERIFY(rig->window().minimumSizeHint().isValid());
}

void TestMainWindow::textBoxesBindBothWays()
{
    ShellRig rig;
    // Each text box index from 0 to TextFieldCount - 1 starts with the matching text from the
    // settings.
    for (int index = 0; index < TextFieldCount; ++index)
        QCOMPARE(rig->window().FtpTB(index)->text(), rig->settings().text(index));

    QLineEdit* server = rig->window().FtpTB(ServerName);
    // Typing key by key, rather than calling setText, checks that user edits reach the settings.
    server->clear();
    QTest::keyClicks(server, QStringLiteral("ftp.example.org"));
    QCOMPARE(rig->settings().serverName(), QStringLiteral("ftp.example.org"));

    // The binding works the other way too: a change made in the settings shows in the box with no
    // further call.
    rig->settings().setText(RemoteDir, QStringLiteral("/htdocs"));
    QCOMPARE(rig->window().FtpTB(RemoteDir)->text(), QStringLiteral("/htdocs"));
}

void TestMainWindow::checkBoxesBindBothWays()
{
    ShellRig rig;
    auto* passive = rig->window().findChild<QCheckBox*>(QStringLiteral("PassivFtpChk"));
    // A click toggles the box from its starting state, and the settings must then report passive
    // FTP as on.
    passive->click();
    QVERIFY(rig->settings().passive());
    // Setting switches in the settings checks and unchecks the boxes, including one the user had
    // clicked.
    rig->settings().setSwitch(Switch::IgnoreErrors, true);
    QVERIFY(rig->window().findChild<QCheckBox*>(QStringLiteral("IgnoreErrorsChk"))->isChecked());
    rig->settings().setSwitch(Switch::Passiv, false);
    QVERIFY(!passive->isChecked());
}

void TestMainWindow::listsBindBothWays()
{
    ShellRig rig;
    rig->start({});
    auto* intervals = rig->window().findChild<QComboBox*>(QStringLiteral("IntervallList"));
    // Index 4 is "1 Minute", and the settings store the list index, not the minutes.
    intervals->setCurrentIndex(4);
    QCOMPARE(rig->settings().interval(), 4);
    rig->settings().setUlCase(2);
    QCOMPARE(rig->window().findChild<QComboBox*>(QStringLiteral("ULcaseList"))->currentIndex(), 2);
}

void TestMainWindow::statusShowsInWindowIconAndTray()
{
    ShellRig rig;
    rig->start({});
    const QString caption = QStringLiteral("FTP-Ladewart - [Unbenannte FTP-Einstellung]");
    // An untitled definition gives the window title "FTP-Ladewart - [Unbenannte FTP-Einstellung]",
    // and while stopped the tray tip adds " - gestoppt".
    QCOMPARE(ShownTitle(rig->window()), caption);
    QCOMPARE(rig->tray().tip(), caption + QStringLiteral(" - gestoppt"));
    // Icons are compared as their 32 by 32 images, since two QIcon objects cannot be compared by
    // value.
    const auto image = [](const QIcon& icon) { return icon.pixmap(QSize(32, 32)).toImage(); };
    QCOMPARE(image(rig->window().windowIcon()), image(StatusPicture(WatchStatus::Stopped)));

    // showStatus sets the window icon and the tray icon to the same picture, and replaces the tray
    // tip with the given text.
    rig->window().showStatus(StatusPicture(WatchStatus::AccessingServer), QStringLiteral("Tipp"));
    QCOMPARE(image(rig->window().windowIcon()), image(StatusPicture(WatchStatus::AccessingServer)));
    QCOMPARE(image(rig->tray().icon()), image(StatusPicture(WatchStatus::AccessingServer)));
    QCOMPARE(rig->tray().tip(), QStringLiteral("Tipp"));
    // The pictures for active and stopped differ, so the icon comparisons above can tell states
    // apart.
    QVERIFY(image(StatusPicture(WatchStatus::Active)) != image(StatusPicture(WatchStatus::Stopped)));
}

void TestMainWindow::statusBarShowsTheText()
{
    ShellRig rig;
    // The call goes through the UserInterface reference, so the main window must answer the
    // engine's interface as well as its own methods.
    UserInterface& ui = rig->window();
    ui.setStatusBarText(QStringLiteral("Starte Upload von a.htm"));
    QCOMPARE(rig->window().statusBarText(), QStringLiteral("Starte Upload von a.htm"));
}

void TestMainWindow::watchControlsDisabledAndEnabled()
{
    ShellRig rig;
    auto* watch = rig->window().findChild<QCheckBox*>(QStringLiteral("LadewartActiveChk"));
    auto* noSubDir = rig->window().findChild<QCheckBox*>(QStringLiteral("NoSubDirChk"));
    // Disabling turns off only the watch-related boxes, here the monitoring and subfolder ones,
    // and leaves PassivFtpChk enabled.
    rig->window().setWatchControlsEnabled(false);
    QVERIFY(!watch->isEnabled());
    QVERIFY(!noSubDir->isEnabled());
    QVERIFY(rig->window().findChild<QCheckBox*>(QStringLiteral("PassivFtpChk"))->isEnabled());
    rig->window().setWatchControlsEnabled(true);
    QVERIFY(watch->isEnabled());
    QVERIFY(noSubDir->isEnabled());
}

void TestMainWindow::pictureClickOpensMakerSite()
{
    ShellRig rig;
    rig->start({});
    QVERIFY(QTest::qWaitForWindowExposed(&rig->window()));
    QTest::mouseClick(rig->window().findChild<QLabel*>(QStringLiteral("Image3")), Qt::LeftButton);
    QTest::mouseClick(rig->window().findChild<QLabel*>(QStringLiteral("Image1")), Qt::LeftButton);
    // rig.opened records each URL handed out, in order: one per picture clicked, both the maker's
    // site.
    QCOMPARE(rig.opened.size(), 2);
    QCOMPARE(rig.opened.at(0), QUrl(HelpLinks::MakerSite()));
    QCOMPARE(rig.opened.at(1), QUrl(HelpLinks::MakerSite()));
}

// main replaces QTEST_MAIN so the tests run on a screen of the given size, which the layout and
// cut-text checks measure against.
int main(int argc, char* argv[])
{
    // An ordinary desktop screen.
    return RunOnScreen<TestMainWindow>(argc, argv, QSize(1920, 1080), "1");
}
#include "test_main_window.moc"
