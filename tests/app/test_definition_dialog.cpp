// Loading and saving definition files through the file dialog, and the new-settings command.
#include "ShellRig.h"

#include "settings/WatchSettings.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QTest>

using namespace ladewart;
using namespace ladewart::test;

// Each test drives the load, save and new commands by toolbar position. File names are supplied
// with enqueueFileName, and every dialog request is read back with takeRequests.
class TestDefinitionDialog : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void dialogIsSetUpForLoading();
    void dialogIsSetUpForSaving();
    void dialogStartsBesideTheCurrentFile_data();
    void dialogStartsBesideTheCurrentFile();
    void statusBarStartsFreshForAnotherDefinition_data();
    void statusBarStartsFreshForAnotherDefinition();
    void loadMakesTheFileCurrent();
    void upperCaseExtensionIsAccepted();
    void wrongExtensionAsksAgainWithTheNameJustChosen();
    void cancelChangesNothing_data();
    void cancelChangesNothing();
    void saveWritesTheChosenFileAndKeepsOtherSections();
    void newSettingsReturnToTheDefaultFile();

private:
    TempTree m_settingsFolder;
};

void TestDefinitionDialog::initTestCase()
{
    PrepareWindowTests(m_settingsFolder.root());
}

void TestDefinitionDialog::init()
{
    ResetWindowTestState();
}

void TestDefinitionDialog::dialogIsSetUpForLoading()
{
    ShellRig rig;
    rig->start({});
    // Position 2 is the load command.
    rig->window().toolbarButton(2)->trigger();
    const QList<FileDialogs::Request> requests = FileDialogs::takeRequests();
    QCOMPARE(requests.size(), 1);
    QCOMPARE(requests[0].kind, FileDialogs::Kind::Open);
    QCOMPARE(requests[0].title, QStringLiteral("FTP-Ladewart: FTP-Einstellungen laden"));
    QCOMPARE(requests[0].filter, QStringLiteral("FTP-Ladewart-Dateien (*.ftplw)"));
    // The dialog itself appends the suffix when the user types a name without one.
    QCOMPARE(requests[0].defaultSuffix, QStringLiteral("ftplw"));
}

void TestDefinitionDialog::dialogIsSetUpForSaving()
{
    ShellRig rig;
    rig->start({});
    // Position 3 is the save command.
    rig->window().toolbarButton(3)->trigger();
    const QList<FileDialogs::Request> requests = FileDialogs::takeRequests();
    QCOMPARE(requests.size(), 1);
    QCOMPARE(requests[0].kind, FileDialogs::Kind::Save);
    QCOMPARE(requests[0].title, QStringLiteral("FTP-Ladewart: FTP-Einstellungen speichern"));
}

void TestDefinitionDialog::dialogStartsBesideTheCurrentFile_data()
{
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("current"); // "" for the untitled definition
    QTest::addColumn<bool>("deleted");
    QTest::addColumn<QString>("folder"); // relative to the data folder
    QTest::addColumn<QString>("preset"); // relative to the data folder; "" for none
    // An untitled definition opens in the documents folder with nothing preset. A named one opens
    // in its own folder with the file preset. After the file is deleted, loading drops the preset
    // but saving keeps it.
    QTest::newRow("untitled, load") << 2 << "" << false << "Dokumente"
                                    << "";
    QTest::newRow("untitled, save") << 3 << "" << false << "Dokumente"
                                    << "";
    QTest::newRow("named, load") << 2 << "Kunden/A.ftplw" << false << "Kunden"
                                 << "Kunden/A.ftplw";
    QTest::newRow("named, save") << 3 << "Kunden/A.ftplw" << false << "Kunden"
                                 << "Kunden/A.ftplw";
    QTest::newRow("named and deleted, load") << 2 << "Kunden/A.ftplw" << true << "Kunden"
                                             << "";
    QTest::newRow("named and deleted, save") << 3 << "Kunden/A.ftplw" << true << "Kunden"
                                             << "Kunden/A.ftplw";
}

void TestDefinitionDialog::dialogStartsBesideTheCurrentFile()
{
    QFETCH(int, position);
    QFETCH(QString, current);
    QFETCH(bool, deleted);
    QFETCH(QString, folder);
    QFETCH(QString, preset);
    ShellRig rig;
    QString arguments;
    // Only the named rows write a definition file and pass it as the start argument.
    if (!current.isEmpty()) {
        rig.data.folder(QStringLiteral("Kunden"));
        arguments = rig.data.path(current);
        WriteDefinitionFile(arguments, QStringLiteral("ftp.example.org"), rig.data.root());
    }
    rig->start(arguments.isEmpty() ? QStringList() : QStringList(arguments));
    // Removed after start, so the shell has already made it current.
    if (deleted)
        QVERIFY(QFile::remove(arguments));
    rig->window().toolbarButton(position)->trigger();
    const QList<FileDialogs::Request> requests = FileDialogs::takeRequests();
    QCOMPARE(requests.size(), 1);
    QCOMPARE(requests[0].folder, rig.data.path(folder));
    QCOMPARE(requests[0].presetFile, preset.isEmpty() ? QString() : rig.data.path(preset));
}

void TestDefinitionDialog::statusBarStartsFreshForAnotherDefinition_data()
{
    QTest::addColumn<int>("position");
    QTest::newRow("new") << 1;
    QTest::newRow("load") << 2;
}

void TestDefinitionDialog::statusBarStartsFreshForAnotherDefinition()
{
    QFETCH(int, position);
    ShellRig rig;
    const QString other = rig.data.path(QStringLiteral("Kunde.ftplw"));
    WriteDefinitionFile(other, QStringLiteral("ftp.kunde.example"), rig.data.root());
    rig->start({});
    // The error text stands in the status bar first; both new and load must clear it.
    rig->window().setStatusBarText(QStringLiteral("ABBRUCH WEGEN FTP-FEHLER - LADEWART DEAKTIVIERT"));
    // Only loading asks for a file, so only that row queues a name.
    if (position == 2)
        FileDialogs::enqueueFileName(other);
    rig->window().toolbarButton(position)->trigger();
    QCOMPARE(rig->window().statusBarText(), QString());
}

void TestDefinitionDialog::loadMakesTheFileCurrent()
{
    ShellRig rig;
    const QString chosen = rig.data.path(QStringLiteral("Kunde B.ftplw"));
    WriteDefinitionFile(chosen, QStringLiteral("ftp.kunde-b.example"), rig.data.root());
    rig->start({});
    // Answers the next file dialog with this path.
    FileDialogs::enqueueFileName(chosen);
    rig->window().toolbarButton(2)->trigger();
    QCOMPARE(rig->definitions().CurrentDefinitionFile(), chosen);
    QCOMPARE(rig->settings().serverName(), QStringLiteral("ftp.kunde-b.example"));
    QCOMPARE(rig->window().FtpTB(ServerName)->text(), QStringLiteral("ftp.kunde-b.example"));
    // The caption shows the base name without the extension.
    QCOMPARE(ShownTitle(rig->window()), QStringLiteral("FTP-Ladewart - [Kunde B]"));
    QCOMPARE(rig->tray().tip(), QStringLiteral("FTP-Ladewart - [Kunde B] - gestoppt"));
    QVERIFY(MessageBoxes::takeShown().isEmpty());
}

void TestDefinitionDialog::upperCaseExtensionIsAccepted()
{
    ShellRig rig;
    const QString chosen = rig.data.path(QStringLiteral("GROSS.FTPLW"));
    WriteDefinitionFile(chosen, QStringLiteral("ftp.gross.example"), rig.data.root());
    rig->start({});
    FileDialogs::enqueueFileName(chosen);
    rig->window().toolbarButton(2)->trigger();
    QCOMPARE(rig->definitions().CurrentDefinitionFile(), chosen);
    QCOMPARE(rig->settings().serverName(), QStringLiteral("ftp.gross.example"));
    // One request only: the upper-case extension is not refused and asked again.
    QCOMPARE(FileDialogs::takeRequests().size(), 1);
}

void TestDefinitionDialog::wrongExtensionAsksAgainWithTheNameJustChosen()
{
    ShellRig rig;
    const QString wrong = rig.data.file(QStringLiteral("notiz.txt"));
    const QString right = rig.data.path(QStringLiteral("Kunde.ftplw"));
    WriteDefinitionFile(right, QStringLiteral("ftp.kunde.example"), rig.data.root());
    rig->start({});
    // Queued in order. The first answer is refused, and the second dialog, preset to that name,
    // gets the right file.
    FileDialogs::enqueueFileName(wrong);
    FileDialogs::enqueueFileName(right);
    rig->window().toolbarButton(2)->trigger();

    const QList<MessageBoxes::Shown> shown = MessageBoxes::takeShown();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0].icon, MessageIcon::Information);
    QCOMPARE(shown[0].text,
             QStringLiteral("Es sind nur FTP-Ladewart-Dateien mit der Endung .ftplw zugelassen."));
    const QList<FileDialogs::Request> requests = FileDialogs::takeRequests();
    QCOMPARE(requests.size(), 2);
    QCOMPARE(requests[1].presetFile, wrong);
    QCOMPARE(requests[1].kind, FileDialogs::Kind::Open);
    QCOMPARE(rig->definitions().CurrentDefinitionFile(), right);
    QCOMPARE(rig->settings().serverName(), QStringLiteral("ftp.kunde.example"));
}

void TestDefinitionDialog::cancelChangesNothing_data()
{
    QTest::addColumn<int>("position");
    QTest::addColumn<bool>("afterWrongName");
    QTest::newRow("load") << 2 << false;
    QTest::newRow("save") << 3 << false;
    QTest::newRow("save after a wrong name") << 3 << true;
}

void TestDefinitionDialog::cancelChangesNothing()
{
    QFETCH(int, position);
    QFETCH(bool, afterWrongName);
    ShellRig rig;
    rig->start({});
    // An edit made before the command must survive the cancel. The caption is captured with its
    // unsaved marker.
    rig->settings().setText(ServerName, QStringLiteral("ftp.edited.example"));
    const QString caption = ShownTitle(rig->window());
    // The wrong name makes the save dialog ask again; with nothing more queued, that second dialog
    // is the one cancelled.
    if (afterWrongName)
        FileDialogs::enqueueFileName(rig.data.path(QStringLiteral("falsch.ini")));
    rig->window().toolbarButton(position)->trigger();
    QCOMPARE(FileDialogs::takeRequests().size(), afterWrongName ? 2 : 1);
    QCOMPARE(rig->definitions().CurrentDefinitionFile(), rig.defaultDefinitionFile());
    QCOMPARE(ShownTitle(rig->window()), caption);
    QCOMPARE(rig->settings().serverName(), QStringLiteral("ftp.edited.example"));
    // Only the log file lies in the data folder, so no definition file was written.
    QCOMPARE(QDir(rig.data.root()).entryList(QDir::Files), QStringList{"FTP-Ladewart-Protokoll.txt"});
}

void TestDefinitionDialog::saveWritesTheChosenFileAndKeepsOtherSections()
{
    ShellRig rig;
    // The file already holds a section of its own, which the save must keep.
    const QString chosen = rig.data.file(QStringLiteral("Kunde C.ftplw"), "[Eigenes]\r\nNotiz=bleibt\r\n");
    rig->start({});
    rig->settings().setText(ServerName, QStringLiteral("ftp.kunde-c.example"));
    rig->settings().setSwitch(Switch::AutoStart, true);
    FileDialogs::enqueueFileName(chosen);
    // The file exists: overwriting it is asked first.
    MessageBoxes::enqueueAnswer(MessageBoxes::Answer::Yes);
    rig->window().toolbarButton(3)->trigger();
    QCOMPARE(MessageBoxes::takeShown().size(), 1);
    QCOMPARE(rig->definitions().CurrentDefinitionFile(), chosen);
    QCOMPARE(ShownTitle(rig->window()), QStringLiteral("FTP-Ladewart - [Kunde C]"));
    QFile file(chosen);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray content = file.readAll();
    // The foreign section stays at the start, and the program's own section follows it.
    QVERIFY(content.startsWith("[Eigenes]\r\nNotiz=bleibt\r\n"));
    QVERIFY(content.contains("[Common]"));
    // Saving brings the autostart entry of the chosen file in line with the switch.
    QVERIFY(rig.autostart.entries.contains(chosen));

    // Reads the file back through fresh settings, so the value comes from disk and not from the
    // running shell.
    WatchSettings reloaded;
    NoAutostartStore none;
    DefinitionFiles files(reloaded, none, chosen);
    files.load();
    QCOMPARE(reloaded.serverName(), QStringLiteral("ftp.kunde-c.example"));
}

void TestDefinitionDialog::newSettingsReturnToTheDefaultFile()
{
    ShellRig rig;
    const QString named = rig.data.path(QStringLiteral("Kunde.ftplw"));
    WriteDefinitionFile(named, QStringLiteral("ftp.kunde.example"), rig.data.root());
    rig->start({});
    FileDialogs::enqueueFileName(named);
    rig->window().toolbarButton(2)->trigger();
    // Changing a switch marks the definition as unsaved, which shows as "*" after the name.
    rig->settings().setSwitch(Switch::Passiv, true);
    QCOMPARE(ShownTitle(rig->window()), QStringLiteral("FTP-Ladewart - [Kunde*]"));

    // Answers the question about unsaved changes by discarding them.
    MessageBoxes::enqueueAnswer(MessageBoxes::Answer::Discard);
    rig->window().toolbarButton(1)->trigger();
    QCOMPARE(rig->definitions().CurrentDefinitionFile(), rig.defaultDefinitionFile());
    QCOMPARE(ShownTitle(rig->window()), QStringLiteral("FTP-Ladewart - [Unbenannte FTP-Einstellung]"));
    // Every text field returns to its default.
    for (int index = 0; index < TextFieldCount; ++index)
        QCOMPARE(rig->settings().text(index), WatchSettings::defaultText(index));
    // The switches come from the default file, which does not exist yet: all cleared.
    QVERIFY(!rig->settings().passive());

    // The next save writes the default file, not the named one.
    const QByteArray namedBefore = [&] {
        // Reads the named file as it stands before the save; if the read fails, the comparison is
        // against an empty array.
        QFile file(named);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    // Position 10 saves to the current file without asking for a name.
    rig->window().toolbarButton(10)->trigger();
    QVERIFY(QFile::exists(rig.defaultDefinitionFile()));
    QFile file(named);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The named file is byte for byte unchanged.
    QCOMPARE(file.readAll(), namedBefore);
}

QTEST_MAIN(TestDefinitionDialog)
#include "test_definition_dialog.moc"
