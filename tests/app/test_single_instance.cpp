// One definition file, one running program: the lock in process, then the real programs, two on
// one file and two on two files, the headless watcher refused, and a crashed holder's lock taken over.
#include "ShellRig.h"

#include "desktop/SingleInstance.h"

#include <QProcess>
#include <QSignalSpy>
#include <QTest>

using namespace ladewart;
using namespace ladewart::test;

namespace {

constexpr int WaitMs = 60000;

// A program run for the test; killed if the test leaves it running.
class Program
{
public:
    Program(const QString& binary, const QStringList& arguments, const QProcessEnvironment& environment)
    {
        m_process.setProcessEnvironment(environment);
        m_process.start(binary, arguments);
    }
    ~Program()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(WaitMs);
        }
    }
    QProcess& process() { return m_process; }
    // Standard output has shown the text, or the program has ended or fallen silent without it.
    bool waitForOutput(const QString& text)
    {
        for (;;) {
            m_out += QString::fromUtf8(m_process.readAllStandardOutput());
            if (m_out.contains(text))
                return true;
            if (!m_process.waitForReadyRead(WaitMs))
                return false;
        }
    }
    bool running() const { return m_process.state() == QProcess::Running; }
    // Ended by itself (or by the signal sent), with this exit code.
    bool endsWith(int code)
    {
        return m_process.waitForFinished(WaitMs) && m_process.exitStatus() == QProcess::NormalExit &&
               m_process.exitCode() == code;
    }

private:
    QProcess m_process;
    QString m_out;
};

} // namespace

class TestSingleInstance : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void secondClaimOnTheSameFileAsksTheHolder_data();
    void secondClaimOnTheSameFileAsksTheHolder();
    void realPrograms();
    void switchingToAHeldFileIsRefused_data();
    void switchingToAHeldFileIsRefused();

private:
    // The log lines of the desktop programs that name this definition file as started.
    int startLines(const QString& definitionFile) const
    {
        QFile log(m_tree.path(QStringLiteral("bin/FTP-Ladewart-Protokoll.txt")));
        if (!log.open(QIODevice::ReadOnly))
            return 0;
        return int(QString::fromLocal8Bit(log.readAll())
                       .count(QStringLiteral(" gestartet und verwendet Einstellungen aus ") + definitionFile +
                              QLatin1Char('.')));
    }

    TempTree m_tree;
    QProcessEnvironment m_environment;
    QString m_desktop;
};

void TestSingleInstance::initTestCase()
{
    // The locks of this test live in a runtime folder of its own (private, as the system's is).
    const QString runtime = m_tree.folder(QStringLiteral("run"));
    QVERIFY(QFile::setPermissions(runtime,
                                  QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    qputenv("XDG_RUNTIME_DIR", runtime.toLocal8Bit());
    PrepareWindowTests(m_tree.folder(QStringLiteral("settings")));

    // A copy of the program keeps its data folder (log, untitled definition) beside it, in the tree.
    m_desktop = m_tree.folder(QStringLiteral("bin")) + QStringLiteral("/ftp-ladewart");
    QVERIFY(QFile::copy(QStringLiteral(LADEWART_DESKTOP_BINARY), m_desktop));
    m_environment = QProcessEnvironment::systemEnvironment();
    m_environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    m_environment.insert(QStringLiteral("HOME"), m_tree.folder(QStringLiteral("home")));
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
        m_environment.remove(QString::fromLatin1(name));
    const QString watched = m_tree.folder(QStringLiteral("web"));
    for (const char* name : {"a.ftplw", "b.ftplw"})
        WriteDefinitionFile(m_tree.path(QString::fromLatin1(name)), QStringLiteral("ftp.example.org"),
                            watched);
}

void TestSingleInstance::secondClaimOnTheSameFileAsksTheHolder_data()
{
    QTest::addColumn<QString>("secondName"); // how the second start names a.ftplw, or b.ftplw
    QTest::addColumn<bool>("sameFile");
    QTest::newRow("same path") << "a.ftplw" << true;
    QTest::newRow("through a detour") << "web/../a.ftplw" << true;
    QTest::newRow("another file") << "b.ftplw" << false;
}

void TestSingleInstance::secondClaimOnTheSameFileAsksTheHolder()
{
    QFETCH(QString, secondName);
    QFETCH(bool, sameFile);
    SingleInstance first(m_tree.path(QStringLiteral("a.ftplw")));
    QSignalSpy shows(&first, &SingleInstance::showRequested);
    QVERIFY(first.claim());
    {
        SingleInstance second(m_tree.root() + secondName);
        QCOMPARE(second.claim(), !sameFile);
        if (sameFile) {
            QVERIFY(second.askHolderToShow());
            QVERIFY(shows.wait(WaitMs));
            QCOMPARE(shows.size(), 1);
        }
    }
    // Once the holder is gone, the file is free again.
    SingleInstance later(m_tree.root() + secondName);
    QCOMPARE(later.claim(), !sameFile);
}

void TestSingleInstance::realPrograms()
{
    const QString a = m_tree.path(QStringLiteral("a.ftplw"));
    const QString b = m_tree.path(QStringLiteral("b.ftplw"));
    const QString watcher = QStringLiteral(LADEWART_WATCH_BINARY);
    const QStringList watcherLog = {QStringLiteral("--log"), m_tree.path(QStringLiteral("watch.txt"))};

    Program first(m_desktop, {a}, m_environment);
    QTRY_COMPARE_WITH_TIMEOUT(startLines(a), 1, WaitMs);

    // A second start on the same file hands over to the first and ends without starting.
    Program second(m_desktop, {a}, m_environment);
    QVERIFY(second.endsWith(0));
    QCOMPARE(startLines(a), 1);
    QVERIFY(first.running());

    // Another file runs side by side.
    Program other(m_desktop, {b}, m_environment);
    QTRY_COMPARE_WITH_TIMEOUT(startLines(b), 1, WaitMs);
    QVERIFY(first.running());

    // The headless watcher does not run on a file the desktop program holds.
    Program refused(watcher, watcherLog + QStringList(a), m_environment);
    QVERIFY(refused.endsWith(2));
    QVERIFY(QString::fromLocal8Bit(refused.process().readAllStandardError())
                .contains(QStringLiteral("wird bereits von einem anderen laufenden FTP-Ladewart verwendet")));

    // A lock left by a process that crashed is taken over.
    first.process().kill();
    QVERIFY(first.process().waitForFinished(WaitMs));
    Program successor(watcher, watcherLog + QStringList(a), m_environment);
    QVERIFY(successor.waitForOutput(QStringLiteral("eingeschaltet")));
    successor.process().terminate();
    QVERIFY(successor.endsWith(0));
    other.process().terminate();
    QVERIFY(other.endsWith(0));
}

void TestSingleInstance::switchingToAHeldFileIsRefused_data()
{
    QTest::addColumn<int>("position"); // of the tool bar command
    QTest::newRow("load") << 2;
    QTest::newRow("save as") << 3;
    QTest::newRow("new") << 1;
}

void TestSingleInstance::switchingToAHeldFileIsRefused()
{
    QFETCH(int, position);
    ShellRig rig;
    const QString free = rig.data.path(QStringLiteral("frei.ftplw"));
    WriteDefinitionFile(free, QStringLiteral("ftp.example.org"), rig.data.root());
    rig->start({free});
    const QString held =
        position == 1 ? rig.defaultDefinitionFile() : rig.data.path(QStringLiteral("Kunde.ftplw"));
    SingleInstance holder(held);
    QVERIFY(holder.claim());
    MessageBoxes::takeShown();

    if (position != 1)
        FileDialogs::enqueueFileName(held);
    rig->window().toolbarButton(position)->trigger();

    const QList<MessageBoxes::Shown> shown = MessageBoxes::takeShown();
    QCOMPARE(shown.size(), 1);
    QVERIFY(shown[0].text.endsWith(
        QStringLiteral("wird bereits von einem anderen laufenden FTP-Ladewart verwendet.")));
    QCOMPARE(rig->definitions().CurrentDefinitionFile(), free);
}

QTEST_MAIN(TestSingleInstance)
#include "test_single_instance.moc"
