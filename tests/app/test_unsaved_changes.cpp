// Nothing typed is lost: unsaved edits are marked in the caption and asked about before "Neu" and
// "Laden" replace them, a trusted server key is saved at once, "Sichern unter" asks before it
// overwrites another definition file, and typing after the start goes into the first field.
#include "ShellRig.h"

#include "settings/IniFile.h"
#include "settings/WatchSettings.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QTest>

#include <functional>

using namespace ladewart;
using namespace ladewart::test;

using Edit = std::function<void(WatchSettings&)>;
Q_DECLARE_METATYPE(Edit)

class TestUnsavedChanges : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    // Runs before each test function and before each data row, resetting the shared window test
    // state so queued answers and recorded boxes start empty.
    void init();
    void editsAreMarkedInTheCaption_data();
    void editsAreMarkedInTheCaption();
    void typingMarksTheCaption();
    void replacingAsksAboutEdits_data();
    void replacingAsksAboutEdits();
    void withoutEditsNothingIsAsked_data();
    void withoutEditsNothingIsAsked();
    void failedSaveKeepsTheEdits();
    void trustedKeyIsSavedAtOnce();
    void saveAsAsksBeforeOverwriting_data();
    void saveAsAsksBeforeOverwriting();
    void typingAfterTheStartGoesIntoTheFirstField();

private:
    // A started program whose current definition is "Kunde A" (server ftp.kunde-a.example), unedited.
    static QString startWithKundeA(ShellRig& rig);
    // Reads the file through its own WatchSettings and DefinitionFiles, apart from the running
    // window, so the result shows what is on disk and the window's state stays untouched.
    static QString storedServer(const QString& file);
    // Returns the raw bytes, or an empty array when the file cannot be opened, so byte comparisons
    // before and after catch any rewrite.
    static QByteArray content(const QString& file);
    // Temporary folder handed to PrepareWindowTests; as a member it lives as long as the test
    // object, across all rows.
    TempTree m_settingsFolder;
};

void TestUnsavedChanges::initTestCase()
{
    PrepareWindowTests(m_settingsFolder.root());
}

void TestUnsavedChanges::init()
{
    ResetWindowTestState();
}

// Writes the definition file first, starts the program, then loads the file through toolbar button
// 2 with its name queued for the file dialog.
QString TestUnsavedChanges::startWithKundeA(ShellRig& rig)
{
    const QString kundeA = rig.data.path(QStringLiteral("Kunde A.ftplw"));
    WriteDefinitionFile(kundeA, QStringLiteral("ftp.kunde-a.example"), rig.data.root());
    rig->start({});
    // The file dialog answers from this queue, so the name must be queued before the button is
    // triggered.
    FileDialogs::enqueueFileName(kundeA);
    rig->window().toolbarButton(2)->trigger();
    // Drops the recorded dialog request of this load, so a test that counts requests counts only
    // its own.
    FileDialogs::takeRequests();
    return kundeA;
}

QString TestUnsavedChanges::storedServer(const QString& file)
{
    WatchSettings stored;
    NoAutostartStore none;
    DefinitionFiles files(stored, none, file);
    files.load();
    return stored.serverName();
}

QByteArray TestUnsavedChanges::content(const QString& file)
{
    QFile opened(file);
    return opened.open(QIODevice::ReadOnly) ? opened.readAll() : QByteArray();
}

void TestUnsavedChanges::editsAreMarkedInTheCaption_data()
{
    QTest::addColumn<Edit>("edit");
    // True where the edit puts the asterisk into the caption and leaves a pending change.
    QTest::addColumn<bool>("marked");
    QTest::newRow("text") << Edit([](WatchSettings& s) { s.setText(UserName, QStringLiteral("anna")); })
                          << true;
    QTest::newRow("interval") << Edit([](WatchSettings& s) { s.setInterval(3); }) << true;
    QTest::newRow("name case") << Edit([](WatchSettings& s) { s.setUlCase(2); }) << true;
    QTest::newRow("encryption") << Edit([](WatchSettings& s) { s.setTlsMode(2); }) << true;
    QTest::newRow("passive switch") << Edit([](WatchSettings& s) { s.setSwitch(Switch::Passiv, true); })
                                    << true;
    // Not read from the file: monitoring is switched by hand, the autostart entry is made at once.
    QTest::newRow("monitoring switch")
        << Edit([](WatchSettings& s) { s.setSwitch(Switch::Watch, true); }) << false;
    QTest::newRow("autostart switch")
        << Edit([](WatchSettings& s) { s.setSwitch(Switch::AutoStart, true); }) << false;
}

// Each edit goes straight into the settings rather than through a widget, so the mark is shown to
// follow the settings themselves.
void TestUnsavedChanges::editsAreMarkedInTheCaption()
{
    QFETCH(Edit, edit);
    QFETCH(bool, marked);
    ShellRig rig;
    const QString kundeA = startWithKundeA(rig);
    QCOMPARE(ShownTitle(rig->window()), QStringLiteral("FTP-Ladewart - [Kunde A]"));
    edit(rig->settings());
    QCOMPARE(ShownTitle(rig->window()), marked ? QStringLiteral("FTP-Ladewart - [Kunde A*]")
                                               : QStringLiteral("FTP-Ladewart - [Kunde A]"));
    // The pending flag agrees with the caption mark in every row.
    QCOMPARE(rig->unsavedChanges().pending(), marked);

    // Saved, the mark goes.
    FileDialogs::enqueueFileName(kundeA);
    rig->window().toolbarButton(3)->trigger();
    QCOMPARE(ShownTitle(rig->window()), QStringLiteral("FTP-Ladewart - [Kunde A]"));
    QVERIFY(!rig->unsavedChanges().pending());
}

void TestUnsavedChanges::typingMarksTheCaption()
{
    ShellRig rig;
    rig->start({});
    // The texts of the start-up are no edits.
    QVERIFY(!rig->window().isWindowModified());
    // Typing into the server field marks an unsaved definition as well; without a file the caption
    // shows the untitled name.
    QTest::keyClicks(rig->window().FtpTB(ServerName), QStringLiteral("ftp.example.org"));
    QCOMPARE(ShownTitle(rig->window()), QStringLiteral("FTP-Ladewart - [Unbenannte FTP-Einstellung*]"));
}

void TestUnsavedChanges::replacingAsksAboutEdits_data()
{
    // 1 is the "Neu" button and 2 the "Laden" button, both used as toolbar positions.
    QTest::addColumn<int>("position");
    // Stored as int and turned back with MessageBoxes::Answer(answer) where needed.
    QTest::addColumn<int>("answer");
    using A = MessageBoxes::Answer;
    QTest::newRow("new, save") << 1 << int(A::Save);
    QTest::newRow("new, discard") << 1 << int(A::Discard);
    QTest::newRow("new, cancel") << 1 << int(A::Cancel);
    QTest::newRow("load, save") << 2 << int(A::Save);
    QTest::newRow("load, discard") << 2 << int(A::Discard);
    QTest::newRow("load, cancel") << 2 << int(A::Cancel);
}

void TestUnsavedChanges::replacingAsksAboutEdits()
{
    QFETCH(int, position);
    QFETCH(int, answer);
    ShellRig rig;
    const QString kundeB = rig.data.path(QStringLiteral("Kunde B.ftplw"));
    // Kunde B exists before the program starts, so it can be loaded in the load rows.
    WriteDefinitionFile(kundeB, QStringLiteral("ftp.kunde-b.example"), rig.data.root());
    const QString kundeA = startWithKundeA(rig);
    const QString edited = QStringLiteral("ftp.bearbeitet.example");
    rig->settings().setText(ServerName, edited);

    // Only "Laden" opens a file dialog, so a name is queued only for it.
    if (position == 2)
        FileDialogs::enqueueFileName(kundeB);
    MessageBoxes::enqueueAnswer(MessageBoxes::Answer(answer));
    rig->window().toolbarButton(position)->trigger();

    const QList<MessageBoxes::Shown> shown = MessageBoxes::takeShown();
    QCOMPARE(shown.size(), 1);
    // The question names the current definition, taken from its file name.
    QCOMPARE(shown[0].text, QStringLiteral("Änderungen an „Kunde A“ speichern?"));
    QCOMPARE(shown[0].icon, MessageIcon::Question);
    QCOMPARE(shown[0].buttons, MessageBoxes::Buttons::SaveDiscardCancel);
    QCOMPARE(shown[0].defaultAnswer, MessageBoxes::Answer::Save);

    // Save writes the edit into Kunde A and then replaces it; Discard replaces it without writing;
    // Cancel keeps Kunde A current with the edit still shown and marked. For "load, discard",
    // Kunde A keeps ftp.kunde-a.example, Kunde B becomes current with ftp.kunde-b.example, and the
    // caption is unmarked.
    const bool cancelled = MessageBoxes::Answer(answer) == MessageBoxes::Answer::Cancel;
    const bool saved = MessageBoxes::Answer(answer) == MessageBoxes::Answer::Save;
    QCOMPARE(storedServer(kundeA), saved ? edited : QStringLiteral("ftp.kunde-a.example"));
    // "Neu" switches to the rig's default definition file and the default server text.
    const QString next = position == 1 ? rig.defaultDefinitionFile() : kundeB;
    QCOMPARE(rig->definitions().CurrentDefinitionFile(), cancelled ? kundeA : next);
    const QString nextServer =
        position == 1 ? WatchSettings::defaultText(ServerName) : QStringLiteral("ftp.kunde-b.example");
    QCOMPARE(rig->settings().serverName(), cancelled ? edited : nextServer);
    QCOMPARE(rig->window().isWindowModified(), cancelled);
}

void TestUnsavedChanges::withoutEditsNothingIsAsked_data()
{
    QTest::addColumn<int>("position");
    QTest::newRow("new") << 1;
    QTest::newRow("load") << 2;
}

void TestUnsavedChanges::withoutEditsNothingIsAsked()
{
    QFETCH(int, position);
    ShellRig rig;
    const QString kundeA = startWithKundeA(rig);
    // Loading the same file again with nothing edited asks nothing and keeps it current.
    if (position == 2)
        FileDialogs::enqueueFileName(kundeA);
    rig->window().toolbarButton(position)->trigger();
    QVERIFY(MessageBoxes::takeShown().isEmpty());
    QCOMPARE(rig->definitions().CurrentDefinitionFile(),
             position == 1 ? rig.defaultDefinitionFile() : kundeA);
}

void TestUnsavedChanges::failedSaveKeepsTheEdits()
{
    ShellRig rig;
    rig->start({});
    // A path inside a subfolder the test never creates, so saving there fails.
    const QString unreachable = rig.data.path(QStringLiteral("fehlt/Kunde.ftplw"));
    rig->definitions().setCurrentDefinitionFile(unreachable);
    rig->settings().setText(ServerName, QStringLiteral("ftp.bearbeitet.example"));
    MessageBoxes::enqueueAnswer(MessageBoxes::Answer::Save);
    rig->window().toolbarButton(1)->trigger();
    // Exactly one box is shown for the whole "Neu" with Save answered.
    QCOMPARE(MessageBoxes::takeShown().size(), 1);
    // After the failed save, the file, the edit and the mark all stay, so "Neu" did not go ahead.
    QCOMPARE(rig->definitions().CurrentDefinitionFile(), unreachable);
    QCOMPARE(rig->settings().serverName(), QStringLiteral("ftp.bearbeitet.example"));
    QVERIFY(rig->window().isWindowModified());
}

void TestUnsavedChanges::trustedKeyIsSavedAtOnce()
{
    ShellRig rig;
    const QString kundeA = startWithKundeA(rig);
    // As the transfer does when the user trusts the server's key.
    rig->settings().setTlsPin(QStringLiteral("sha256//vertraut"));
    // Lets queued handling run before the file is read back through separate objects.
    QCoreApplication::processEvents();
    WatchSettings stored;
    NoAutostartStore none;
    DefinitionFiles files(stored, none, kundeA);
    files.load();
    QCOMPARE(stored.tlsPin(), QStringLiteral("sha256//vertraut"));
    // The saved key leaves no mark, so "Neu" afterwards asks nothing.
    QVERIFY(!rig->window().isWindowModified());
    // Nothing left to ask about.
    rig->window().toolbarButton(1)->trigger();
    QVERIFY(MessageBoxes::takeShown().isEmpty());

    // A key that a load brings is not written back: a file with nothing but a key would get all the
    // other settings from a save.
    const QString keyOnly = rig.data.path(QStringLiteral("Schlüssel.ftplw"));
    IniFile ini;
    // A file holding nothing but the TLSPin entry in its Common section.
    QVERIFY(ini.WriteIniValues(QStringLiteral("Common"),
                               {{QStringLiteral("TLSPin"), QStringLiteral("sha256//alt")}}, keyOnly));
    const QByteArray before = content(keyOnly);
    FileDialogs::enqueueFileName(keyOnly);
    rig->window().toolbarButton(2)->trigger();
    QCOMPARE(rig->settings().tlsPin(), QStringLiteral("sha256//alt"));
    // Queued handling runs before the bytes are compared, so a delayed write-back would show up
    // here.
    QCoreApplication::processEvents();
    QCOMPARE(content(keyOnly), before);
    QVERIFY(!rig->window().isWindowModified());
}

void TestUnsavedChanges::saveAsAsksBeforeOverwriting_data()
{
    QTest::addColumn<QString>("target"); // "other": an existing file, "current", "new"
    QTest::addColumn<bool>("yes");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<bool>("written");
    // Only an existing other file is asked about; it is written only after Yes, while the current
    // file and a new file are written at once.
    QTest::newRow("other file, yes") << "other" << true << true << true;
    QTest::newRow("other file, no") << "other" << false << true << false;
    QTest::newRow("the current file") << "current" << false << false << true;
    QTest::newRow("a new file") << "new" << false << false << true;
}

void TestUnsavedChanges::saveAsAsksBeforeOverwriting()
{
    QFETCH(QString, target);
    QFETCH(bool, yes);
    QFETCH(bool, asked);
    QFETCH(bool, written);
    ShellRig rig;
    const QString kundeA = startWithKundeA(rig);
    const QString other = rig.data.path(QStringLiteral("Kunde B.ftplw"));
    WriteDefinitionFile(other, QStringLiteral("ftp.kunde-b.example"), rig.data.root());
    const QMap<QString, QString> files{{QStringLiteral("other"), other},
                                       {QStringLiteral("current"), kundeA},
                                       {QStringLiteral("new"), rig.data.path(QStringLiteral("Neu.ftplw"))}};
    const QString chosen = files.value(target);
    rig->settings().setText(ServerName, QStringLiteral("ftp.bearbeitet.example"));

    FileDialogs::enqueueFileName(chosen);
    // An answer is queued only where a box is expected, so no unused answer is left in the queue.
    if (asked)
        MessageBoxes::enqueueAnswer(yes ? MessageBoxes::Answer::Yes : MessageBoxes::Answer::No);
    rig->window().toolbarButton(3)->trigger();

    const QList<MessageBoxes::Shown> shown = MessageBoxes::takeShown();
    QCOMPARE(shown.size(), asked ? 1 : 0);
    if (asked) {
        QCOMPARE(shown[0].text, QStringLiteral("Die Definitionsdatei\n\n") + other +
                                    QStringLiteral("\n\ngibt es bereits. Soll sie überschrieben werden?"));
        QCOMPARE(shown[0].buttons, MessageBoxes::Buttons::YesNo);
        QCOMPARE(shown[0].defaultAnswer, MessageBoxes::Answer::No);
    }
    // For "other file, no" the file keeps ftp.kunde-b.example, so the comparison is false, as
    // expected.
    QCOMPARE(storedServer(chosen) == QStringLiteral("ftp.bearbeitet.example"), written);
    // After "Nein" the dialog comes again with the same name; its cancel keeps everything.
    const QList<FileDialogs::Request> requests = FileDialogs::takeRequests();
    QCOMPARE(requests.size(), written ? 1 : 2);
    if (!written) {
        // The second dialog opens preset with the refused name, and Kunde A stays current.
        QCOMPARE(requests[1].presetFile, other);
        QCOMPARE(rig->definitions().CurrentDefinitionFile(), kundeA);
    }
}

void TestUnsavedChanges::typingAfterTheStartGoesIntoTheFirstField()
{
    ShellRig rig;
    // Written before the start, so the start loads it and the local folder is filled in.
    WriteDefinitionFile(rig.defaultDefinitionFile(), QStringLiteral("ftp.example.org"), rig.data.root());
    rig->start({});
    // The window must be active for the focus widget to be the one the user would type into.
    rig->window().activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&rig->window()));
    QLineEdit* server = rig->window().FtpTB(ServerName);
    const QString localDir = rig->settings().localDir();
    QVERIFY(!localDir.isEmpty());
    QCOMPARE(QApplication::focusWidget(), server);
    // The space lands in the server field, where trimming takes it away again; the local folder,
    // the message boxes and the file dialogs stay untouched by the key.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    QCOMPARE(server->text().trimmed(), QStringLiteral("ftp.example.org"));
    QCOMPARE(rig->settings().localDir(), localDir);
    QVERIFY(MessageBoxes::takeShown().isEmpty());
    QVERIFY(FileDialogs::takeRequests().isEmpty());
}

QTEST_MAIN(TestUnsavedChanges)
#include "test_unsaved_changes.moc"
