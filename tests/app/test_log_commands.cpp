// "In Datei öffnen" of the log view and "Protokoll löschen" from the tool bar.
#include "ShellRig.h"

#include "app/LogView.h"

#include <QPushButton>

#include <QFile>
#include <QTest>

#include <optional>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

using namespace ladewart;
using namespace ladewart::test;

// The commands are reached through toolbarButton positions: 5 shows the log, 6 deletes it and 10
// ends the program, which writes a closing log line.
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
    rig->start({});
    // Starting the rig leaves a log file; removing it makes the case of no log data yet.
    QVERIFY(QFile::remove(rig.logFile()));
    rig->window().toolbarButton(position)->trigger();
    // The log view comes up empty; its button says what the tool bar's said before.
    if (position == 5)
        rig->logView().findChild<QPushButton*>(QStringLiteral("LogOpenFile"))->click();
    const QList<MessageBoxes::Shown> shown = MessageBoxes::takeShown();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0].icon, MessageIcon::Information);
    QCOMPARE(shown[0].buttons, MessageBoxes::Buttons::Ok);
    QCOMPARE(shown[0].text, QStringLiteral("Zur Zeit liegen noch keine Protokolldaten vor."));
    // rig.opened records each URL handed to the viewer, so staying empty means nothing was opened.
    QVERIFY(rig.opened.isEmpty());
}

void TestLogCommands::showOpensTheLogInTheViewer()
{
    ShellRig rig;
    rig->start({});
    rig->window().toolbarButton(5)->trigger();
    QVERIFY(rig.opened.isEmpty());
    rig->logView().findChild<QPushButton*>(QStringLiteral("LogOpenFile"))->click();
    // Exactly one URL, the log file as a local-file URL, and no message box on the way.
    QCOMPARE(rig.opened, QList<QUrl>{QUrl::fromLocalFile(rig.logFile())});
    QVERIFY(MessageBoxes::takeShown().isEmpty());
}

void TestLogCommands::deleteAsksFirstAndNoKeepsTheLog()
{
    ShellRig rig;
    rig->start({});
    // The answer is queued before triggering because the question comes up during the trigger
    // call, as the following takeShown shows.
    MessageBoxes::enqueueAnswer(MessageBoxes::Answer::No);
    rig->window().toolbarButton(6)->trigger();
    const QList<MessageBoxes::Shown> shown = MessageBoxes::takeShown();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0].icon, MessageIcon::Question);
    QCOMPARE(shown[0].buttons, MessageBoxes::Buttons::YesNo);
    QCOMPARE(shown[0].text, QStringLiteral("Soll die Protokolldatei wirklich gelöscht werden?"));
    // Return alone keeps the log.
    QCOMPARE(shown[0].defaultAnswer, MessageBoxes::Answer::No);
    QVERIFY(QFile::exists(rig.logFile()));
}

void TestLogCommands::deleteRemovesAReadOnlyLog()
{
    ShellRig rig;
    rig->start({});
    // The file keeps only read permission for its owner, yet deleting it must still succeed.
    QVERIFY(QFile::setPermissions(rig.logFile(), QFile::ReadOwner));
    MessageBoxes::enqueueAnswer(MessageBoxes::Answer::Yes);
    rig->window().toolbarButton(6)->trigger();
    QVERIFY(!QFile::exists(rig.logFile()));
    // Only the confirmation question is shown; a successful deletion adds no message.
    QCOMPARE(MessageBoxes::takeShown().size(), 1);
    // The next entry starts a new log.
    rig->window().toolbarButton(10)->trigger();
    // After the deletion the log holds the one line written on exit and nothing older.
    QCOMPARE(rig.logLines().size(), 1);
    QVERIFY(rig.logged(QStringLiteral("FTP-Ladewart beendet.")));
}

namespace {

// The super-user deletes files in folders nobody may write to, but not a file marked immutable.
class ImmutableFile
{
    // Without copy or move exactly one object owns the flag, so it is cleared at most once.
    Q_DISABLE_COPY_MOVE(ImmutableFile)

public:
    // The path is kept in the file system's encoding for the POSIX calls; the flag is set at once
    // and m_set records whether that worked.
    explicit ImmutableFile(const QString& path) : m_path(QFile::encodeName(path)) { m_set = change(true); }
    ~ImmutableFile()
    {
        // Only a flag this object set is cleared again.
        if (m_set)
            change(false);
    }
    bool isSet() const { return m_set; }

private:
    // Reads the current inode flags and writes them back with only FS_IMMUTABLE_FL changed, so
    // other flags stay; false when the file cannot be opened or either ioctl fails.
    bool change(bool on)
    {
        const int fd = ::open(m_path.constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return false;
        int flags = 0;
        bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        ok = ok && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        ::close(fd);
        return ok;
    }

    QByteArray m_path;
    bool m_set = false;
};

} // namespace

void TestLogCommands::deleteFailureIsReported()
{
    ShellRig rig;
    rig->start({});
    const QFile::Permissions folderPermissions = QFile::permissions(rig.data.root());
    std::optional<ImmutableFile> immutable;
    // The super-user ignores permissions, so only the immutable flag can make the deletion fail;
    // an ordinary user is stopped by a folder without write permission instead.
    if (::geteuid() == 0) {
        immutable.emplace(rig.logFile());
        if (!immutable->isSet())
            QSKIP("The file system here cannot mark a file immutable, and the super-user deletes any other.");
    } else {
        // Read and search only: without write permission on the folder an ordinary user cannot
        // remove any entry in it.
        QVERIFY(QFile::setPermissions(rig.data.root(), QFile::ReadOwner | QFile::ExeOwner));
    }
    MessageBoxes::enqueueAnswer(MessageBoxes::Answer::Yes);
    rig->window().toolbarButton(6)->trigger();
    // Permissions and the flag are restored before any check, because a failing QCOMPARE returns
    // at once and would leave the temporary tree impossible to delete.
    QVERIFY(QFile::setPermissions(rig.data.root(), folderPermissions));
    immutable.reset();
    const QList<MessageBoxes::Shown> shown = MessageBoxes::takeShown();
    // Two boxes: the Yes/No question first, then the error.
    QCOMPARE(shown.size(), 2);
    QCOMPARE(shown[1].icon, MessageIcon::Error);
    // The message names the full log path between » and «.
    QCOMPARE(shown[1].text, QStringLiteral("Die Datei »") + rig.logFile() +
                                QStringLiteral("« konnte nicht gelöscht werden."));
    QVERIFY(QFile::exists(rig.logFile()));
}

QTEST_MAIN(TestLogCommands)
#include "test_log_commands.moc"
