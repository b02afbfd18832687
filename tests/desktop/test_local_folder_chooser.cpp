// The folder button: monitoring paused while the dialog is open, the chosen folder written with
// one trailing separator, cancel changing nothing, and a click during a poll cycle carried out
// after it.
#include "desktop/DialogFolderPicker.h"
#include "desktop/LocalFolderChooser.h"
#include "settings/WatchSettings.h"
#include "support/EngineRig.h"
#include "support/TempTree.h"

#include <QDir>
#include <QFileDialog>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>

#include <deque>

using namespace ladewart;
using ladewart::test::EngineRig;
using ladewart::test::TempTree;

namespace {

// Answers like a person would, and notes what the program looked like while the dialog was open.
class ScriptedPicker final : public FolderPicker
{
public:
    explicit ScriptedPicker(const WatchSettings& settings) : m_settings(settings) {}

    QString PickFolder(QWidget* owner, const QString& prompt, const QString& startFolder) override
    {
        calls += {owner,
                  prompt,
                  startFolder,
                  m_settings.watchActive(),
                  m_settings.localDir(),
                  pollBusy && pollBusy()};
        if (whileOpen)
            whileOpen();
        return answer;
    }

    struct Call
    {
        QWidget* owner;
        QString prompt;
        QString startFolder;
        bool watchingWhileOpen;
        QString localDirWhileOpen;
        bool pollBusyWhileOpen;
    };
    QString answer;
    QList<Call> calls;
    std::function<bool()> pollBusy;
    std::function<void()> whileOpen;

private:
    const WatchSettings& m_settings;
};

// Stands in for the engine's runWhenIdle: runs at once unless a poll cycle is "running".
class FakeCycle
{
public:
    LocalFolderChooser::IdleRunner runner()
    {
        return [this](std::function<void()> fn) {
            if (busy)
                waiting.push_back(std::move(fn));
            else
                fn();
        };
    }

    void finish()
    {
        busy = false;
        while (!waiting.empty()) {
            auto fn = std::move(waiting.front());
            waiting.pop_front();
            fn();
        }
    }

    bool busy = false;
    std::deque<std::function<void()>> waiting;
};

// A folder button over its own settings: the old folder "/alt/", monitoring on or off.
struct ChooserRig
{
    explicit ChooserRig(bool watching)
    {
        settings.setText(LocalDir, QStringLiteral("/alt/"));
        settings.setSwitch(Switch::Watch, watching);
    }

    WatchSettings settings;
    ScriptedPicker picker{settings};
    FakeCycle cycle;
    LocalFolderChooser chooser{settings, picker, cycle.runner()};
};

QList<bool> SwitchHistory(const QSignalSpy& spy)
{
    QList<bool> history;
    for (const QList<QVariant>& args : spy)
        if (args[0].value<Switch>() == Switch::Watch)
            history += args[1].toBool();
    return history;
}

} // namespace

class TestLocalFolderChooser : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void choosingWritesTheFolderWithOneSeparator_data();
    void choosingWritesTheFolderWithOneSeparator();
    void cancelLeavesTheFolderAndRestoresMonitoring_data();
    void cancelLeavesTheFolderAndRestoresMonitoring();
    void clickDuringAPollCycleWaitsForItsEnd();
    void clickDuringARealPollCycle();
    void repeatedClicksOpenOneDialog();
    void dialogPickerNormalisesTheAnswer_data();
    void dialogPickerNormalisesTheAnswer();
    void realPickerBehindTheFolderButton();
    void dialogOpensAtTheCurrentFolder_data();
    void dialogOpensAtTheCurrentFolder();
};

void TestLocalFolderChooser::initTestCase()
{
    qRegisterMetaType<Switch>();
}

void TestLocalFolderChooser::choosingWritesTheFolderWithOneSeparator_data()
{
    QTest::addColumn<bool>("watching");
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("written");
    QTest::addColumn<QList<bool>>("switches");

    const QList<bool> offAndOn{false, true};
    QTest::newRow("monitoring on") << true << QStringLiteral("/srv/Daten") << QStringLiteral("/srv/Daten/")
                                   << offAndOn;
    QTest::newRow("monitoring off stays off")
        << false << QStringLiteral("/srv/Daten") << QStringLiteral("/srv/Daten/") << QList<bool>();
    QTest::newRow("root") << true << QStringLiteral("/") << QStringLiteral("/") << offAndOn;
    QTest::newRow("blanks and umlauts") << true << QStringLiteral("/home/a/Eigene Webs/Größe")
                                        << QStringLiteral("/home/a/Eigene Webs/Größe/") << offAndOn;
}

void TestLocalFolderChooser::choosingWritesTheFolderWithOneSeparator()
{
    QFETCH(bool, watching);
    QFETCH(QString, chosen);
    QFETCH(QString, written);
    QFETCH(QList<bool>, switches);
    ChooserRig rig(watching);
    auto& [settings, picker, cycle, chooser] = rig;
    picker.answer = chosen;
    QWidget window;
    QSignalSpy texts(&settings, &WatchSettings::textChanged);
    QSignalSpy switched(&settings, &WatchSettings::switchChanged);

    chooser.ChooseLocalFolder(&window);

    QCOMPARE(picker.calls.size(), 1);
    QCOMPARE(picker.calls[0].owner, &window);
    QCOMPARE(picker.calls[0].prompt,
             QStringLiteral(
                 "Bitte geben Sie hier den Ordner an, der fortan auf Änderungen hin überwacht werden soll."));
    QCOMPARE(picker.calls[0].watchingWhileOpen, false);
    QCOMPARE(settings.localDir(), written);
    // One change of the field, as typing would make it (the window marks it as changed).
    QCOMPARE(texts.size(), 1);
    QCOMPARE(texts[0][0].toInt(), int(LocalDir));
    QCOMPARE(settings.watchActive(), watching);
    // Switching back on is what primes a fresh snapshot of the new folder.
    QCOMPARE(SwitchHistory(switched), switches);
}

void TestLocalFolderChooser::cancelLeavesTheFolderAndRestoresMonitoring_data()
{
    QTest::addColumn<bool>("watching");
    QTest::addColumn<QList<bool>>("switches");

    QTest::newRow("monitoring on") << true << QList<bool>{false, true};
    QTest::newRow("monitoring off") << false << QList<bool>();
}

void TestLocalFolderChooser::cancelLeavesTheFolderAndRestoresMonitoring()
{
    QFETCH(bool, watching);
    QFETCH(QList<bool>, switches);
    ChooserRig rig(watching);
    auto& [settings, picker, cycle, chooser] = rig;
    QSignalSpy texts(&settings, &WatchSettings::textChanged);
    QSignalSpy switched(&settings, &WatchSettings::switchChanged);

    chooser.ChooseLocalFolder(nullptr);

    QCOMPARE(picker.calls.size(), 1);
    QCOMPARE(settings.localDir(), QStringLiteral("/alt/"));
    QCOMPARE(texts.size(), 0);
    QCOMPARE(settings.watchActive(), watching);
    QCOMPARE(SwitchHistory(switched), switches);
}

void TestLocalFolderChooser::clickDuringAPollCycleWaitsForItsEnd()
{
    ChooserRig rig(true);
    auto& [settings, picker, cycle, chooser] = rig;
    picker.answer = QStringLiteral("/neu");
    cycle.busy = true;
    auto window = std::make_unique<QWidget>();
    QSignalSpy switched(&settings, &WatchSettings::switchChanged);

    chooser.ChooseLocalFolder(window.get());

    // Under the running cycle nothing moves: no dialog, same folder, monitoring untouched.
    QVERIFY(picker.calls.isEmpty());
    QCOMPARE(settings.localDir(), QStringLiteral("/alt/"));
    QCOMPARE(switched.size(), 0);

    // The window may even be gone before the cycle ends; the dialog then has no owner.
    window.reset();
    cycle.finish();

    QCOMPARE(picker.calls.size(), 1);
    QCOMPARE(picker.calls[0].owner, nullptr);
    QCOMPARE(picker.calls[0].localDirWhileOpen, QStringLiteral("/alt/"));
    QCOMPARE(settings.localDir(), QStringLiteral("/neu/"));
    QCOMPARE(SwitchHistory(switched), QList<bool>({false, true}));
}

void TestLocalFolderChooser::clickDuringARealPollCycle()
{
    // The real engine: the click lands while a poll cycle lets events run.
    EngineRig rig;
    rig.settings.setText(ServerName, QStringLiteral("127.0.0.1:1"));
    rig.watchedFile(QStringLiteral("a.htm"));
    const QString newFolder = rig.tree.folder(QStringLiteral("neu"));
    rig.tree.file(QStringLiteral("neu/schon-da.htm"));
    QVERIFY(rig.activate());
    // A change gives the cycle a folder to list (a type that is never sent).
    rig.watchedFile(QStringLiteral("notiz.css"));
    ScriptedPicker picker(rig.settings);
    picker.answer = newFolder;
    picker.pollBusy = [&rig] { return rig.engine.PollBusy(); };
    LocalFolderChooser chooser(rig.settings, picker,
                               [&rig](std::function<void()> fn) { rig.engine.runWhenIdle(std::move(fn)); });
    bool clicked = false;
    bool busyAtClick = false;
    int dialogsDuringCycle = -1;
    rig.pump.onProcessEvents = [&] {
        if (clicked)
            return;
        clicked = true;
        busyAtClick = rig.engine.PollBusy();
        chooser.ChooseLocalFolder(nullptr);
        dialogsDuringCycle = int(picker.calls.size());
    };
    const int startsBefore = rig.ticker.starts;

    // "sofort": the third tick runs a cycle; it lets events run after listing the changed folder.
    for (int i = 0; i < 3; ++i)
        QVERIFY(rig.ticker.tick());

    QVERIFY(clicked);
    QVERIFY(busyAtClick);
    QCOMPARE(dialogsDuringCycle, 0);
    QCOMPARE(picker.calls.size(), 1);
    QCOMPARE(picker.calls[0].pollBusyWhileOpen, false);
    QCOMPARE(picker.calls[0].watchingWhileOpen, false);
    QCOMPARE(rig.settings.localDir(), newFolder + QDir::separator());
    QVERIFY(rig.settings.watchActive());
    QCOMPARE(rig.ticker.starts, startsBefore + 1);

    // The new folder was primed afresh: what it already held is not uploaded.
    rig.pump.onProcessEvents = nullptr;
    for (int i = 0; i < 3; ++i)
        QVERIFY(rig.ticker.tick());
    QVERIFY(rig.startLines().isEmpty());
}

void TestLocalFolderChooser::repeatedClicksOpenOneDialog()
{
    ChooserRig rig(true);
    auto& [settings, picker, cycle, chooser] = rig;
    picker.answer = QStringLiteral("/neu");
    cycle.busy = true;

    // Held back by the cycle, the button seems dead and gets clicked again.
    chooser.ChooseLocalFolder(nullptr);
    chooser.ChooseLocalFolder(nullptr);
    chooser.ChooseLocalFolder(nullptr);
    QCOMPARE(cycle.waiting.size(), size_t(1));
    // A click that reaches the program while the dialog is open adds nothing either.
    picker.whileOpen = [&rig] { rig.chooser.ChooseLocalFolder(nullptr); };
    cycle.finish();

    QCOMPARE(picker.calls.size(), 1);
    QVERIFY(cycle.waiting.empty());
    QCOMPARE(settings.localDir(), QStringLiteral("/neu/"));
    QVERIFY(settings.watchActive());

    // Once the dialog is closed, the next click opens it again.
    picker.whileOpen = nullptr;
    picker.answer = QStringLiteral("/danach");
    chooser.ChooseLocalFolder(nullptr);
    QCOMPARE(picker.calls.size(), 2);
    QCOMPARE(settings.localDir(), QStringLiteral("/danach/"));
}

void TestLocalFolderChooser::dialogPickerNormalisesTheAnswer_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("expected");

    QTest::newRow("cancel") << QString() << QString();
    QTest::newRow("folder") << QStringLiteral("/srv/Daten") << QStringLiteral("/srv/Daten");
    QTest::newRow("trailing separator") << QStringLiteral("/srv/Daten/") << QStringLiteral("/srv/Daten");
    QTest::newRow("root keeps its separator") << QStringLiteral("/") << QStringLiteral("/");
    QTest::newRow("doubled separators") << QStringLiteral("/srv//Daten//") << QStringLiteral("/srv/Daten");
}

void TestLocalFolderChooser::dialogPickerNormalisesTheAnswer()
{
    QFETCH(QString, answer);
    QFETCH(QString, expected);
    DialogFolderPicker picker;
    picker.setNextAnswer(answer);

    QCOMPARE(picker.PickFolder(nullptr, QStringLiteral("Ordner"), QString()), expected);
}

void TestLocalFolderChooser::realPickerBehindTheFolderButton()
{
    // The real picker behind the folder button, end to end with a real folder.
    TempTree tree;
    const QString folder = tree.folder(QStringLiteral("Meine Webs"));
    WatchSettings settings;
    DialogFolderPicker picker;
    FakeCycle cycle;
    LocalFolderChooser chooser(settings, picker, cycle.runner());

    picker.setNextAnswer(folder + QLatin1Char('/'));
    chooser.ChooseLocalFolder(nullptr);
    QCOMPARE(settings.localDir(), folder + QLatin1Char('/'));

    // Cancel the next time.
    picker.setNextAnswer(QString());
    chooser.ChooseLocalFolder(nullptr);
    QCOMPARE(settings.localDir(), folder + QLatin1Char('/'));
}

void TestLocalFolderChooser::dialogOpensAtTheCurrentFolder_data()
{
    QTest::addColumn<QString>("localDir"); // below the test's folder; "" for an empty field
    QTest::addColumn<QString>("start");    // the same
    QTest::newRow("existing folder") << "Web/Kunde/"
                                     << "Web/Kunde";
    QTest::newRow("removed folder: the one above") << "Web/weg/tiefer/"
                                                   << "Web";
    QTest::newRow("empty field") << ""
                                 << "";
}

void TestLocalFolderChooser::dialogOpensAtTheCurrentFolder()
{
    QFETCH(QString, localDir);
    QFETCH(QString, start);
    TempTree tree;
    tree.folder(QStringLiteral("Web/Kunde"));
    const auto below = [&tree](const QString& relative) {
        return relative.isEmpty() ? QString() : tree.path(relative);
    };
    ChooserRig rig(false);
    auto& [settings, picker, cycle, chooser] = rig;
    settings.setText(LocalDir, below(localDir));
    chooser.ChooseLocalFolder(nullptr);
    QCOMPARE(picker.calls.size(), 1);
    QCOMPARE(QDir::cleanPath(picker.calls[0].startFolder), QDir::cleanPath(below(start)));

    // The real dialog opens there too.
    const std::unique_ptr<QFileDialog> dialog =
        DialogFolderPicker::MakeDialog(nullptr, LocalFolderChooser::Prompt(), chooser.StartFolder());
    if (!start.isEmpty())
        QCOMPARE(QDir::cleanPath(dialog->directory().absolutePath()), QDir::cleanPath(below(start)));
}

QTEST_MAIN(TestLocalFolderChooser)
#include "test_local_folder_chooser.moc"
