// The live settings store: its defaults, and change signals that fire on a real change only.
#include "settings/WatchSettings.h"

#include <QDir>
#include <QSignalSpy>
#include <QTest>

using namespace ladewart;

// Tests WatchSettings alone: each setter emits its signal only when the stored value differs, and
// getters read fields by index and by name.
class TestWatchSettings : public QObject
{
    Q_OBJECT

private slots:
    void startsWithTheDefaults();
    void textChangeSignalsOnceAndNotForAnEqualText();
    void textsOutsideTheEightFieldsAreIgnored();
    void listChangesSignalOnceAndNotForAnEqualIndex();
    void switchChangesSignalOnceAndNotForAnEqualState();
    void namedGettersReadTheirOwnField();
    void watchedFolderEndsWithOneSeparator_data();
    void watchedFolderEndsWithOneSeparator();
};

void TestWatchSettings::startsWithTheDefaults()
{
    // A new store holds, field by field, what a definition file without texts brings back.
    WatchSettings settings;
    for (int i = 0; i < TextFieldCount; ++i)
        QCOMPARE(settings.text(i), WatchSettings::defaultText(i));

    // The examples show a new user how each field is filled: every one holds something, the remote
    // folder is a path from the server's root, the local one an absolute folder in the home folder.
    for (int i = 0; i < TextFieldCount; ++i)
        QVERIFY2(!settings.text(i).trimmed().isEmpty(), qPrintable(QString::number(i)));
    QVERIFY(settings.remoteDir().startsWith(QLatin1Char('/')));
    QVERIFY(!settings.hasRelativeLocalDir());
    // The watched folder comes back in native separators, so the home path is compared in native
    // form too.
    QVERIFY(settings.watchedFolder().startsWith(QDir::toNativeSeparators(QDir::homePath())));

    // Type lists of endings that never name one type as both text and binary; ignore patterns
    // that each begin at a separator, so that they catch a folder or a name from its start.
    const QStringList text = settings.textTypes().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    const QStringList binary = settings.binaryTypes().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    QVERIFY(!text.isEmpty() && !binary.isEmpty());
    // Every ending begins with a dot.
    for (const QString& type : text + binary)
        QVERIFY2(type.startsWith(QLatin1Char('.')), qPrintable(type));
    // Compared without regard to case, so .HTM in one list and .htm in the other would fail.
    for (const QString& type : text)
        QVERIFY2(!binary.contains(type, Qt::CaseInsensitive), qPrintable(type));
    const QStringList ignored = settings.ignorePatterns().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    QVERIFY(!ignored.isEmpty());
    for (const QString& pattern : ignored)
        QVERIFY2(pattern.startsWith(QLatin1Char('\\')), qPrintable(pattern));
}

void TestWatchSettings::textChangeSignalsOnceAndNotForAnEqualText()
{
    WatchSettings settings;
    // Each textChanged carries the field index and the new text.
    QSignalSpy changes(&settings, &WatchSettings::textChanged);

    settings.setText(ServerName, QStringLiteral("ftp.example.org"));
    QCOMPARE(changes.size(), 1);
    QCOMPARE(changes.at(0).at(0).toInt(), int(ServerName));
    QCOMPARE(changes.at(0).at(1).toString(), QStringLiteral("ftp.example.org"));
    QCOMPARE(settings.serverName(), QStringLiteral("ftp.example.org"));

    settings.setText(ServerName, QStringLiteral("ftp.example.org"));
    // A new store already holds the defaults, so writing UserName's default back emits nothing
    // either.
    settings.setText(UserName, WatchSettings::defaultText(UserName));
    QCOMPARE(changes.size(), 1);

    // Blanks count: the store keeps what was typed, the tidying happens elsewhere.
    settings.setText(ServerName, QStringLiteral("ftp.example.org "));
    QCOMPARE(changes.size(), 2);
}

void TestWatchSettings::textsOutsideTheEightFieldsAreIgnored()
{
    WatchSettings settings;
    QSignalSpy changes(&settings, &WatchSettings::textChanged);
    // Indexes below 0 and from TextFieldCount up are dropped without a signal and read back as
    // empty.
    settings.setText(-1, QStringLiteral("x"));
    settings.setText(TextFieldCount, QStringLiteral("x"));
    QCOMPARE(changes.size(), 0);
    QCOMPARE(settings.text(-1), QString());
    QCOMPARE(settings.text(TextFieldCount), QString());
    QCOMPARE(WatchSettings::defaultText(TextFieldCount), QString());
}

void TestWatchSettings::listChangesSignalOnceAndNotForAnEqualIndex()
{
    WatchSettings settings;
    // Nothing is selected before the first load.
    QCOMPARE(settings.interval(), -1);
    QCOMPARE(settings.ulCase(), -1);
    QSignalSpy intervals(&settings, &WatchSettings::intervalChanged);
    QSignalSpy cases(&settings, &WatchSettings::ulCaseChanged);

    settings.setInterval(4);
    settings.setInterval(4);
    settings.setUlCase(2);
    settings.setUlCase(2);
    // Two equal calls in a row give one signal, carrying the new index.
    QCOMPARE(intervals.size(), 1);
    QCOMPARE(intervals.at(0).at(0).toInt(), 4);
    QCOMPARE(cases.size(), 1);
    QCOMPARE(cases.at(0).at(0).toInt(), 2);
    QCOMPARE(settings.interval(), 4);
    QCOMPARE(settings.ulCase(), 2);

    // The connection's encryption and trusted key follow the same rule.
    QSignalSpy modes(&settings, &WatchSettings::tlsModeChanged);
    QSignalSpy pins(&settings, &WatchSettings::tlsPinChanged);
    // Writing back the current value emits nothing, whatever that value is.
    settings.setTlsMode(settings.tlsMode());
    settings.setTlsPin(settings.tlsPin());
    QCOMPARE(modes.size(), 0);
    QCOMPARE(pins.size(), 0);
    settings.setTlsMode(2);
    settings.setTlsMode(2);
    settings.setTlsPin(QStringLiteral("sha256//neu"));
    settings.setTlsPin(QStringLiteral("sha256//neu"));
    QCOMPARE(modes.size(), 1);
    QCOMPARE(modes.at(0).at(0).toInt(), 2);
    QCOMPARE(pins.size(), 1);
    QCOMPARE(pins.at(0).at(0).toString(), QStringLiteral("sha256//neu"));
    QCOMPARE(settings.tlsMode(), 2);
    QCOMPARE(settings.tlsPin(), QStringLiteral("sha256//neu"));
}

void TestWatchSettings::switchChangesSignalOnceAndNotForAnEqualState()
{
    WatchSettings settings;
    // switchChanged carries the Switch and its new state.
    QSignalSpy changes(&settings, &WatchSettings::switchChanged);
    for (int i = 0; i < SwitchCount; ++i)
        QVERIFY(!settings.isOn(Switch(i)));

    // Setting the state the switch already has, off, emits nothing.
    settings.setSwitch(Switch::NoSubDir, false);
    QCOMPARE(changes.size(), 0);
    settings.setSwitch(Switch::NoSubDir, true);
    settings.setSwitch(Switch::NoSubDir, true);
    QCOMPARE(changes.size(), 1);
    QCOMPARE(changes.at(0).at(0).value<Switch>(), Switch::NoSubDir);
    QCOMPARE(changes.at(0).at(1).toBool(), true);
    // Only the switch that was set changed.
    for (int i = 0; i < SwitchCount; ++i)
        QCOMPARE(settings.isOn(Switch(i)), Switch(i) == Switch::NoSubDir);

    settings.setSwitch(Switch::NoSubDir, false);
    QCOMPARE(changes.size(), 2);
    QCOMPARE(changes.at(1).at(1).toBool(), false);
}

void TestWatchSettings::namedGettersReadTheirOwnField()
{
    WatchSettings settings;
    // Each field gets a distinct text, so a getter that reads the wrong index shows up.
    for (int i = 0; i < TextFieldCount; ++i)
        settings.setText(i, QStringLiteral("feld %1").arg(i));
    // The list follows field indexes 0 to 7, so place i must hold "feld i".
    const QStringList named{settings.serverName(),     settings.remoteDir(),  settings.userName(),
                            settings.password(),       settings.localDir(),   settings.textTypes(),
                            settings.ignorePatterns(), settings.binaryTypes()};
    for (int i = 0; i < TextFieldCount; ++i)
        QCOMPARE(named.at(i), QStringLiteral("feld %1").arg(i));

    // Pairs each switch with its named getter, called through a member pointer.
    const QList<std::pair<Switch, bool (WatchSettings::*)() const>> switches{
        {Switch::ConfDel, &WatchSettings::confirmDelete},
        {Switch::Sound, &WatchSettings::playSounds},
        {Switch::Passiv, &WatchSettings::passive},
        {Switch::NoSubDir, &WatchSettings::noSubDir},
        {Switch::IgnoreErrors, &WatchSettings::ignoreErrors},
        {Switch::Watch, &WatchSettings::watchActive},
        {Switch::AutoStart, &WatchSettings::autoStart}};
    // Turning each switch off again keeps the others off, so a getter that reads a different
    // switch sees false right after the set and fails.
    for (const auto& [which, getter] : switches) {
        settings.setSwitch(which, true);
        QVERIFY((settings.*getter)());
        settings.setSwitch(which, false);
        QVERIFY(!(settings.*getter)());
    }
}

void TestWatchSettings::watchedFolderEndsWithOneSeparator_data()
{
    // Trailing separators collapse to one and a missing one is added, while doubled separators
    // inside the path stay.
    QTest::addColumn<QString>("localDir");
    QTest::addColumn<QString>("watched");
    QTest::addColumn<bool>("relative");
    // Written with "/" and turned native, so the rows hold on every platform.
    QTest::newRow("with its separator") << "/srv/web/"
                                        << "/srv/web/" << false;
    QTest::newRow("separator still missing") << "/srv/web"
                                             << "/srv/web/" << false;
    QTest::newRow("separators doubled") << "/srv/web///"
                                        << "/srv/web/" << false;
    QTest::newRow("doubled inside stay") << "/srv//web"
                                         << "/srv//web/" << false;
    QTest::newRow("the root") << "/"
                              << "/" << false;
    QTest::newRow("the root doubled") << "//"
                                      << "/" << false;
    // An empty field watches nothing, yet it does not count as relative.
    QTest::newRow("nothing entered") << ""
                                     << "" << false;
    // A relative folder would be wherever the program was started: none is watched.
    QTest::newRow("the current folder") << "."
                                        << "" << true;
    QTest::newRow("the current folder tidied") << "./"
                                               << "" << true;
    QTest::newRow("a folder below the current one") << "web/sub/"
                                                    << "" << true;
    QTest::newRow("the parent folder") << "../web"
                                       << "" << true;
    QTest::newRow("a tilde, which no shell expands here") << "~/web/"
                                                          << "" << true;
}

void TestWatchSettings::watchedFolderEndsWithOneSeparator()
{
    QFETCH(QString, localDir);
    QFETCH(QString, watched);
    WatchSettings settings;
    // Only the field is set; watchedFolder and hasRelativeLocalDir are derived from it.
    settings.setText(LocalDir, QDir::toNativeSeparators(localDir));
    QCOMPARE(settings.watchedFolder(), QDir::toNativeSeparators(watched));
    // QTEST fetches the relative column itself and compares it.
    QTEST(settings.hasRelativeLocalDir(), "relative");
    // The field keeps what was typed.
    QCOMPARE(settings.localDir(), QDir::toNativeSeparators(localDir));
}

QTEST_GUILESS_MAIN(TestWatchSettings)
#include "test_watch_settings.moc"
