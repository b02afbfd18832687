/*
 * Tests DefinitionFiles, which loads and saves a WatchSettings record as an ini-style definition
 * file with a [Common] section, and keeps an autostart entry and the window caption in step with
 * it. Each test builds a Fixture (temporary folder, settings, fake autostart store, and a
 * DefinitionFiles bound to them with the untitled default path), writes a file's raw bytes, then
 * calls setCurrentDefinitionFile and load and checks the settings. A save only writes once
 * setSettingsReady(true) has been called. The eight text fields are stored TAB-joined under key
 * FTP, passed through ScrambleText, and helpers here undo that for checks. On Unix, FileSizeLimit
 * and RootRightsSuspended make writes fail on purpose.
 */
#include "settings/AutostartStore.h"
#include "settings/DefinitionFiles.h"
#include "settings/IniFile.h"
#include "settings/Scrambler.h"
#include "settings/WatchSettings.h"

#include "support/RootRightsSuspended.h"
#include "support/TempTree.h"
#include "util/AppLocations.h"
#include "util/VersionText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTest>

#ifdef Q_OS_UNIX
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

using namespace ladewart;
using test::RootRightsSuspended;
using test::TempTree;

namespace {

// Records the entries instead of touching the system's autostart.
class FakeAutostartStore final : public AutostartStore
{
public:
    // Stores by name, so adding an existing name replaces its command; adds and removes count
    // calls so tests can tell whether a load or save touched the store at all.
    void AddAutostartEntry(const QString& name, const QString& command) override
    {
        entries.insert(name, command);
        ++adds;
    }
    void RemoveAutostartEntry(const QString& name) override
    {
        entries.remove(name);
        ++removes;
    }
    bool HasAutostartEntry(const QString& name) const override { return entries.contains(name); }

    QMap<QString, QString> entries;
    int adds = 0;
    int removes = 0;
};

#ifdef Q_OS_UNIX
// While it lives, no file of this process may grow beyond the limit: a write fails halfway as on a
// full disk. It binds root too.
class FileSizeLimit
{
    Q_DISABLE_COPY_MOVE(FileSizeLimit)

public:
    // SIGXFSZ is ignored before the limit is set, so a write past the limit fails with an error
    // instead of ending the process; the destructor puts the handler back even if the limit was
    // never set.
    explicit FileSizeLimit(rlim_t bytes) : m_oldHandler(std::signal(SIGXFSZ, SIG_IGN))
    {
        // If the current limit cannot be read, m_active stays false; tests check isActive() before
        // relying on the limit.
        if (getrlimit(RLIMIT_FSIZE, &m_old) != 0)
            return;
        rlimit limited = m_old;
        limited.rlim_cur = bytes;
        m_active = setrlimit(RLIMIT_FSIZE, &limited) == 0;
    }
    ~FileSizeLimit()
    {
        // The old limit is only restored if this object changed it.
        if (m_active)
            setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldHandler);
    }
    bool isActive() const { return m_active; }

private:
    rlimit m_old{};
    void (*m_oldHandler)(int);
    bool m_active = false;
};
#endif

// A settings record with its definition files in a temporary folder.
struct Fixture
{
    TempTree tree;
    WatchSettings settings;
    FakeAutostartStore autostart;
    // The default definition file lies inside the temporary folder, so no test reaches the real
    // data folder.
    DefinitionFiles files{settings, autostart, tree.path("Unbenannte FTP-Einstellung.ftplw")};

    // The path must be set before load, because load reads from the current definition file.
    void loadFrom(const QString& path)
    {
        files.setCurrentDefinitionFile(path);
        files.load();
    }
};

QByteArray Content(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray StoredTexts(const QString& plain)
{
    // Builds the FTP line as a save writes it: the text scrambled with ScrambleText(…, true), as
    // Latin-1, ending in CRLF.
    return "FTP=" + ScrambleText(plain, true).toLatin1() + "\r\n";
}

QString StoredPlainTexts(const QString& path)
{
    IniFile ini;
    // Reads the FTP value from [Common] and unscrambles it with ScrambleText(…, false), giving the
    // TAB-joined plain texts.
    return ScrambleText(ini.ReadIniValue("Common", "FTP", QString(), path), false);
}

QStringList Texts(const WatchSettings& settings)
{
    QStringList texts;
    for (int i = 0; i < TextFieldCount; ++i)
        texts.append(settings.text(i));
    return texts;
}

QStringList DefaultTexts()
{
    QStringList texts;
    for (int i = 0; i < TextFieldCount; ++i)
        texts.append(WatchSettings::defaultText(i));
    return texts;
}

// The settings shown after a load: texts, lists and the five switches a load reads.
struct Loaded
{
    // The index into the interval list, not seconds.
    int interval;
    int ulCase;
    QList<bool> switches; // ConfDel, Sound, Passiv, NoSubDir, IgnoreErrors
};

Loaded Shown(const WatchSettings& s)
{
    // The switch order matches the list in Loaded::switches.
    return {s.interval(),
            s.ulCase(),
            {s.confirmDelete(), s.playSounds(), s.passive(), s.noSubDir(), s.ignoreErrors()}};
}

void SetEverything(WatchSettings& s, bool on)
{
    // Watch is included although a load never reads it, so tests can see that a load leaves
    // monitoring alone.
    for (const Switch which : {Switch::ConfDel, Switch::Sound, Switch::Passiv, Switch::NoSubDir,
                               Switch::IgnoreErrors, Switch::Watch})
        s.setSwitch(which, on);
}

} // namespace

class TestDefinitionFiles : public QObject
{
    Q_OBJECT

private slots:
    void startsWithTheDefaultFile();
    void firstStartWithoutAnyFile();
    void firstSaveWritesTheKeysInOrder();
    void transportKeysMissingOrNew_data();
    void transportKeysMissingOrNew();
    void unusableTransportValues_data();
    void unusableTransportValues();
    void definitionThatIsNoRegularFileIsNotWaitedFor();
    void saveAndLoadRoundTrip();
    void storedTextsAreTrimmedAndTabsBecomeBlanks();
    void textParts_data();
    void textParts();
    void numbers_data();
    void numbers();
    void damagedFiles_data();
    void damagedFiles();
    void saveWhileNotReadyWritesNothing();
    void newKeepsListsAndSwitchesOfTheFile_data();
    void newKeepsListsAndSwitchesOfTheFile();
    void loadFollowsTheAutostartEntry();
    void saveAndSwitchMakeTheEntryFollow();
    void saveKeepsOtherSectionsAndKeys();
    void longTextsSurvive();
    void saveIntoMissingFolderIsReported();
    void byteOrderMarkIsRecognised();
    void resumeIsOnForNewFilesOnly();
    void foldersAreTidiedOnLoad();
    void saveWhereNoFileCanBeMadeRewritesInPlace();
    void saveByRootKeepsOwnerAndGroup();
    void saveThatCannotFinishLeavesTheFileAsItWas();
    void definitionNameAndCaption_data();
    void definitionNameAndCaption();
    void migrateIniFile_data();
    void migrateIniFile();
};

void TestDefinitionFiles::startsWithTheDefaultFile()
{
    Fixture f;
    QCOMPARE(f.files.CurrentDefinitionFile(), f.files.DefaultDefinitionFile());
    QCOMPARE(f.files.Caption(), QString("FTP-Ladewart"));
    QVERIFY(!f.files.SettingsReady());
    QCOMPARE(DefinitionFiles::DefaultDefinitionFileName(DataFolder()),
             DataFolder() + "Unbenannte FTP-Einstellung.ftplw");
}

void TestDefinitionFiles::firstStartWithoutAnyFile()
{
    Fixture f;
    f.settings.setSwitch(Switch::AutoStart, true);
    // Turning AutoStart on already adds an entry through the fake store; resetting the count
    // leaves only what the load itself does.
    f.autostart.adds = 0;
    SetEverything(f.settings, true);
    QSignalSpy captions(&f.files, &DefinitionFiles::captionUpdated);

    // No file exists at the default path yet, so the load falls back to default texts, list index
    // 0 and switches off.
    f.files.load();

    QCOMPARE(Texts(f.settings), DefaultTexts());
    const Loaded shown = Shown(f.settings);
    QCOMPARE(shown.interval, 0);
    QCOMPARE(shown.ulCase, 0);
    QCOMPARE(shown.switches, QList<bool>(5, false));
    QVERIFY(f.settings.watchActive()); // a load never switches monitoring
    QVERIFY(f.settings.autoStart());   // no texts came from a file: the switch keeps its state
    QCOMPARE(f.autostart.adds + f.autostart.removes, 0);
    QCOMPARE(f.files.Caption(), QString("FTP-Ladewart - [Unbenannte FTP-Einstellung]"));
    // A load emits exactly one caption update, carrying the new caption.
    QCOMPARE(captions.size(), 1);
    QCOMPARE(captions.at(0).at(0).toString(), f.files.Caption());
    QVERIFY(!QFileInfo::exists(f.files.CurrentDefinitionFile()));
}

void TestDefinitionFiles::firstSaveWritesTheKeysInOrder()
{
    Fixture f;
    f.files.load();
    f.files.setSettingsReady(true);
    f.files.save();

    const QString path = f.files.CurrentDefinitionFile();
    const QList<QByteArray> lines = Content(path).split('\n');
    // With CRLF line ends, split('\n') leaves '\r' on every line plus one empty element after the
    // last.
    QCOMPARE(lines.size(), 17); // header, sixteen keys, nothing after the last line end
    QCOMPARE(lines[0], QByteArray("[Common]\r"));
    const QList<QByteArray> keys{"V",      "FTP",    "Intervall", "ULcase",     "ConfDel",
                                 "Sound",  "Passiv", "Watch",     "NoSubDir",   "IgnoreErrors",
                                 "Resume", "TLS",    "TLSPin",    "TempUpload", "MkDirs"};
    for (qsizetype i = 0; i < keys.size(); ++i) {
        QVERIFY2(lines[i + 1].startsWith(keys[i] + '='), lines[i + 1].constData());
        QVERIFY(lines[i + 1].endsWith('\r'));
    }
    QCOMPARE(lines[1], "V=" + VersionText(257).toLatin1() + '\r');
    QCOMPARE(lines[3], QByteArray("Intervall=0\r"));
    QCOMPARE(lines[10], QByteArray("IgnoreErrors=0\r"));
    // A definition file made now compares with the state of the last run, and is encrypted, uploads
    // safely and makes missing subfolders.
    QCOMPARE(lines[11], QByteArray("Resume=1\r"));
    QCOMPARE(lines[12], QByteArray("TLS=1\r"));
    QCOMPARE(lines[13], QByteArray("TLSPin=\r"));
    QCOMPARE(lines[14], QByteArray("TempUpload=1\r"));
    QCOMPARE(lines[15], QByteArray("MkDirs=1\r"));
    QCOMPARE(lines[16], QByteArray());
    // Each default text is followed by a TAB, the last one included.
    QCOMPARE(StoredPlainTexts(path), DefaultTexts().join('\t') + '\t');

    // Only the owner may read or write the new file: every group and other read/write bit must be
    // clear.
    const QFileDevice::Permissions others =
        QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther | QFileDevice::WriteOther;
    QCOMPARE(QFileInfo(path).permissions() & others, QFileDevice::Permissions());
}

void TestDefinitionFiles::transportKeysMissingOrNew_data()
{
    QTest::addColumn<QByteArray>("content"); // of the file loaded; empty: no file
    QTest::addColumn<bool>("untitled");      // loaded as the untitled default definition
    QTest::addColumn<int>("tls");
    QTest::addColumn<QString>("pin");
    QTest::addColumn<bool>("tempUpload");
    QTest::addColumn<bool>("makeFolders");
    // An older file: it has a [Common] section but none of the TLS, TLSPin, TempUpload or MkDirs
    // keys.
    const QByteArray older = "[Common]\r\nIntervall=3\r\n";
    QTest::newRow("older named file") << older << false << 0 << QString() << false << true;
    // The untitled default file gets TLS 1 and temporary uploads even without the keys, while a
    // named older file gets TLS 0 and direct uploads; MkDirs defaults to on in both.
    QTest::newRow("untitled default without the keys") << older << true << 1 << QString() << true << true;
    QTest::newRow("no file at all") << QByteArray() << true << 1 << QString() << true << true;
    QTest::newRow("stored values")
        << QByteArray("[Common]\r\nTLS=2\r\nTLSPin=sha256//abc=\r\nTempUpload=1\r\nMkDirs=0\r\n") << false
        << 2 << "sha256//abc=" << true << false;
    // Whatever was meant, it was not "no encryption".
    QTest::newRow("mode out of range")
        << QByteArray("[Common]\r\nTLS=7\r\n") << false << 1 << QString() << false << true;
}

void TestDefinitionFiles::transportKeysMissingOrNew()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, untitled);
    Fixture f;
    // With empty content no file is written at all, so the load sees a missing file.
    const QString path = untitled ? f.files.DefaultDefinitionFile() : f.tree.path("alt.ftplw");
    if (!content.isEmpty())
        f.tree.file(untitled ? "Unbenannte FTP-Einstellung.ftplw" : "alt.ftplw", content);
    f.loadFrom(path);
    QTEST(f.settings.tlsMode(), "tls");
    QTEST(f.settings.tlsPin(), "pin");
    QTEST(f.settings.tempUpload(), "tempUpload");
    QTEST(f.settings.makeFolders(), "makeFolders");
}

void TestDefinitionFiles::unusableTransportValues_data()
{
    QTest::addColumn<QByteArray>("lines"); // below [Common]; "PFAD" stands for a file of the test
    QTest::addColumn<int>("tls");
    QTest::addColumn<QString>("pin");  // "PFAD" as above
    QTest::addColumn<QString>("said"); // the one text of unusableValue after "<file>: ", or nothing
    const QString encrypted =
        QStringLiteral(" Die Verbindung wird mit FTPS explizit (AUTH TLS) verschlüsselt.");
    const QString notUsed = QStringLiteral(" Er ist weder ein Schlüssel (sha256//...) noch eine gewöhnliche "
                                           "Datei und wird nicht verwendet; das Zertifikat des Servers wird "
                                           "geprüft.");
    QTest::newRow("TLS 7") << QByteArray("TLS=7") << 1 << QString() << "TLS=7." + encrypted;
    QTest::newRow("TLS -1") << QByteArray("TLS=-1") << 1 << QString() << "TLS=-1." + encrypted;
    QTest::newRow("TLS 1x") << QByteArray("TLS=1x") << 1 << QString() << "TLS=1x." + encrypted;
    QTest::newRow("TLS empty") << QByteArray("TLS=") << 1 << QString() << "TLS=." + encrypted;
    // Blanks around a number are accepted and raise no signal, unlike "1x" or an empty value.
    QTest::newRow("TLS 0 with blanks") << QByteArray("TLS= 0 ") << 0 << QString() << QString();
    QTest::newRow("TLS 2") << QByteArray("TLS=2") << 2 << QString() << QString();
    QTest::newRow("pin of a key") << QByteArray("TLS=1\r\nTLSPin=sha256//abc=") << 1
                                  << "sha256//abc=" << QString();
    // libcurl reads any other pin as a key file.
    QTest::newRow("pin naming a key file") << QByteArray("TLS=1\r\nTLSPin=PFAD") << 1 << "PFAD" << QString();
    // The FIFO exists but is no regular file, so the pin is dropped and the server certificate is
    // checked instead.
    QTest::newRow("pin naming a FIFO")
        << QByteArray("TLS=1\r\nTLSPin=FIFO") << 1 << QString() << "TLSPin=FIFO." + notUsed;
    QTest::newRow("pin naming a device")
        << QByteArray("TLS=1\r\nTLSPin=/dev/zero") << 1 << QString() << "TLSPin=/dev/zero." + notUsed;
    QTest::newRow("pin naming nothing") << QByteArray("TLS=1\r\nTLSPin=/fehlt/schluessel.pem") << 1
                                        << QString() << "TLSPin=/fehlt/schluessel.pem." + notUsed;
}

void TestDefinitionFiles::unusableTransportValues()
{
    QFETCH(QByteArray, lines);
    QFETCH(QString, pin);
    QFETCH(QString, said);
    Fixture f;
    const QString keyFile = f.tree.file("schluessel.pem", "-----BEGIN PUBLIC KEY-----\n");
    const QString fifo = f.tree.path("fifo");
    // mkfifo gives a path that exists but is no regular file.
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const auto filled = [&](QString text) {
        return text.replace(QStringLiteral("PFAD"), keyFile).replace(QStringLiteral("FIFO"), fifo);
    };
    // PFAD and FIFO are replaced with real paths both in the file's lines and in the expected pin
    // and message, so all of them name the same files.
    const QString path =
        f.tree.file("kunde.ftplw", "[Common]\r\n" + filled(QString::fromLatin1(lines)).toUtf8() + "\r\n");
    QSignalSpy spy(&f.files, &DefinitionFiles::unusableValue);
    f.loadFrom(path);
    QTEST(f.settings.tlsMode(), "tls");
    QCOMPARE(f.settings.tlsPin(), filled(pin));
    // No unusableValue signal is expected when said is empty; otherwise exactly one, prefixed with
    // the file's path.
    const QStringList texts = said.isEmpty() ? QStringList()
                                             : QStringList(QStringLiteral("Unbrauchbarer Wert in ") + path +
                                                           QStringLiteral(": ") + filled(said));
    QStringList got;
    for (const QList<QVariant>& signal : std::as_const(spy))
        got.append(signal.at(0).toString());
    QCOMPARE(got, texts);
}

void TestDefinitionFiles::definitionThatIsNoRegularFileIsNotWaitedFor()
{
    // Opened the usual way, a FIFO would wait for a writer for good, and /dev/zero never ends.
    Fixture f;
    const QString fifo = f.tree.path("fifo.ftplw");
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // Loading either path must return with default texts instead of blocking on the FIFO or
    // reading /dev/zero without end, and the save that follows must report exactly one failure.
    for (const QString& path : {fifo, QStringLiteral("/dev/zero")}) {
        // A value that differs from the default shows whether the load really replaced the texts.
        f.settings.setText(ServerName, QStringLiteral("vorher"));
        f.loadFrom(path);
        QCOMPARE(f.settings.serverName(), WatchSettings::defaultText(ServerName));
        QSignalSpy failed(&f.files, &DefinitionFiles::saveFailed);
        f.files.setSettingsReady(true);
        f.files.save();
        // Readiness is turned off again, so the next loop round loads in the same state as the
        // first.
        f.files.setSettingsReady(false);
        QCOMPARE(failed.size(), 1);
    }
}

void TestDefinitionFiles::saveAndLoadRoundTrip()
{
    Fixture f;
    f.files.setSettingsReady(true);
    // Umlauts, non-Latin-1 symbols and an emoji check that the scrambled form carries any Unicode
    // text.
    const QStringList texts{"ftp.example.org", "/htdocs/web", "Jörg",       QString::fromUtf8("Pa ß€Ω😀"),
                            "/srv/www/",       ".htm  .txt",  "/temp /tmp", ".jpg"};
    for (int i = 0; i < TextFieldCount; ++i)
        f.settings.setText(i, texts[i]);
    f.settings.setInterval(18);
    f.settings.setUlCase(2);
    SetEverything(f.settings, true);
    f.files.save();

    WatchSettings other;
    FakeAutostartStore autostart;
    // A separate settings record and loader read the saved file, so nothing can come from the
    // first record's memory.
    DefinitionFiles loader(other, autostart, f.files.DefaultDefinitionFile());
    loader.load();
    QCOMPARE(Texts(other), texts);
    const Loaded shown = Shown(other);
    QCOMPARE(shown.interval, 18);
    QCOMPARE(shown.ulCase, 2);
    QCOMPARE(shown.switches, QList<bool>(5, true));
    QVERIFY(!other.watchActive()); // "Watch" is written but never read
}

void TestDefinitionFiles::storedTextsAreTrimmedAndTabsBecomeBlanks()
{
    Fixture f;
    f.files.setSettingsReady(true);
    // The surrounding blanks should vanish from the stored form only.
    f.settings.setText(ServerName, "  a b  ");
    // A TAB inside a text becomes a blank when stored, since TAB separates the fields.
    f.settings.setText(RemoteDir, "\tx\ty ");
    f.files.save();
    QCOMPARE(f.settings.text(ServerName), QString("  a b  ")); // the live value keeps its blanks

    const QStringList stored = StoredPlainTexts(f.files.CurrentDefinitionFile()).split('\t');
    // Eight fields, each followed by a TAB, split into nine parts, the last one empty.
    QCOMPARE(stored.size(), TextFieldCount + 1);
    QCOMPARE(stored[0], QString("a b"));
    QCOMPARE(stored[1], QString("x y"));
    QCOMPARE(stored[2], WatchSettings::defaultText(UserName));

    f.files.load();
    QCOMPARE(f.settings.text(ServerName), QString("a b"));
    QCOMPARE(f.settings.text(RemoteDir), QString("x y"));
    QCOMPARE(f.settings.text(BinaryTypes), WatchSettings::defaultText(BinaryTypes));
}

void TestDefinitionFiles::textParts_data()
{
    QTest::addColumn<QString>("plain");
    QTest::addColumn<QStringList>("expected"); // empty entries mean the field's default
    QTest::newRow("two parts without final TAB") << "a\tb" << QStringList{"a", "b"};
    QTest::newRow("eight empty parts") << "\t\t\t\t\t\t\t\t" << QStringList(8, "");
    // The local folder (part 4) is tidied on loading.
    QTest::newRow("parts beyond the eighth are ignored")
        << "0\t1\t2\t3\t4\t5\t6\t7\t8\t9" << QStringList{"0", "1", "2", "3", "4/", "5", "6", "7"};
    QTest::newRow("one part") << "nur" << QStringList{"nur"};
}

void TestDefinitionFiles::textParts()
{
    QFETCH(QString, plain);
    QFETCH(QStringList, expected);
    Fixture f;
    f.loadFrom(f.tree.file("t.ftplw", "[Common]\r\n" + StoredTexts(plain)));
    QStringList wanted = expected;
    // Fields the expected list does not cover must hold their defaults. For example, "nur" fills
    // field 0, and fields 1 to 7 keep their defaults.
    for (qsizetype i = wanted.size(); i < TextFieldCount; ++i)
        wanted.append(WatchSettings::defaultText(int(i)));
    QCOMPARE(Texts(f.settings), wanted);
}

void TestDefinitionFiles::numbers_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<int>("expected"); // list index, or 1/0 for a switch
    QTest::newRow("ULcase in range") << "ULcase" << QByteArray("2") << 2;
    // A value outside the list, such as 3 for ULcase, falls back to 0 instead of keeping the
    // previous 1.
    QTest::newRow("ULcase 3") << "ULcase" << QByteArray("3") << 0;
    QTest::newRow("ULcase -1") << "ULcase" << QByteArray("-1") << 0;
    QTest::newRow("ULcase empty") << "ULcase" << QByteArray("") << 0;
    QTest::newRow("ULcase letters") << "ULcase" << QByteArray("zwei") << 0;
    QTest::newRow("ULcase with blanks") << "ULcase" << QByteArray(" 1 ") << 1;
    QTest::newRow("Intervall 4") << "Intervall" << QByteArray("4") << 4;
    QTest::newRow("Intervall 18") << "Intervall" << QByteArray("18") << 18;
    QTest::newRow("Intervall 19") << "Intervall" << QByteArray("19") << 0;
    QTest::newRow("Intervall huge") << "Intervall" << QByteArray("99999999999999999999") << 0;
    QTest::newRow("Intervall digits then letters") << "Intervall" << QByteArray("4x") << 0;
    QTest::newRow("Intervall fraction") << "Intervall" << QByteArray("4.5") << 0;
    QTest::newRow("Sound 1") << "Sound" << QByteArray("1") << 1;
    // Switches are read by odd or even: 3 and -1 give on, 2 gives off; a number too large to
    // parse, as in "Sound huge odd", gives off.
    QTest::newRow("Sound 3 is odd") << "Sound" << QByteArray("3") << 1;
    QTest::newRow("Sound 2 is even") << "Sound" << QByteArray("2") << 0;
    QTest::newRow("Sound -1 is odd") << "Sound" << QByteArray("-1") << 1;
    QTest::newRow("Sound empty") << "Sound" << QByteArray("") << 0;
    QTest::newRow("Sound huge odd") << "Sound" << QByteArray("12345678901234567891") << 0;
    QTest::newRow("Passiv letters") << "Passiv" << QByteArray("ja") << 0;
    QTest::newRow("IgnoreErrors 5") << "IgnoreErrors" << QByteArray("5") << 1;
}

void TestDefinitionFiles::numbers()
{
    QFETCH(QString, key);
    QFETCH(QByteArray, value);
    QFETCH(int, expected);
    Fixture f;
    // Start from values that differ from every default, so a fallback shows.
    f.settings.setInterval(7);
    f.settings.setUlCase(1);
    SetEverything(f.settings, true);
    // The file holds only [Common] and the one key under test.
    f.loadFrom(f.tree.file("n.ftplw", "[Common]\r\n" + key.toLatin1() + '=' + value + "\r\n"));
    const QMap<QString, int> shown{
        {"ULcase", f.settings.ulCase()},
        {"Intervall", f.settings.interval()},
        {"Sound", f.settings.playSounds()},
        {"Passiv", f.settings.passive()},
        {"IgnoreErrors", f.settings.ignoreErrors()},
    };
    QCOMPARE(shown.value(key), expected);
}

void TestDefinitionFiles::damagedFiles_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("interval");
    QTest::addColumn<int>("ulCase");
    QTest::addColumn<bool>("sound");
    QTest::addColumn<bool>("defaultTexts");

    // A fixed seed gives the same noise on every run.
    QRandomGenerator random(99);
    QByteArray noise(4096, Qt::Uninitialized);
    for (char& byte : noise)
        byte = char(random.bounded(256));
    QTest::newRow("random bytes") << noise << 0 << 0 << false << true;
    QTest::newRow("lines without equals sign")
        << QByteArray("[Common]\r\nIntervall 4\r\nSound\r\nULcase=2\r\n") << 0 << 2 << false << true;
    QTest::newRow("no Common section")
        << QByteArray("[Andere]\r\nIntervall=4\r\nSound=1\r\n") << 0 << 0 << false << true;
    QTest::newRow("FTP value that is no hex")
        << QByteArray("[Common]\r\nFTP=Hallo Welt!\r\nIntervall=4\r\n") << 4 << 0 << false << false;
    // An empty FTP value keeps the default texts, but the other keys are still read: Sound=3 is
    // odd and turns sound on.
    QTest::newRow("empty FTP value") << QByteArray("[Common]\r\nFTP=\r\nSound=3\r\n") << 0 << 0 << true
                                     << true;
    // Sound=1 under the broken "[Common\0]" header is not taken, and ULcase reads 1 from the
    // digits before the NUL.
    QTest::newRow("NUL bytes: key under a broken header, number ending at NUL")
        << QByteArrayLiteral("\0\0[Common\0]\r\nSound=1\r\n[Common]\r\nULcase=1\0x\r\n") << 0 << 1 << false
        << true;
    // Section and key names match regardless of case, and LF-only line ends are read as well.
    QTest::newRow("LF only, upper-case names")
        << QByteArray("[COMMON]\nINTERVALL=16\nsound=1\n") << 16 << 0 << true << true;
}

void TestDefinitionFiles::damagedFiles()
{
    QFETCH(QByteArray, content);
    QFETCH(int, interval);
    QFETCH(int, ulCase);
    QFETCH(bool, sound);
    QFETCH(bool, defaultTexts);
    Fixture f;
    const QString path = f.tree.file("kaputt.ftplw", content);
    f.loadFrom(path);
    QCOMPARE(f.settings.interval(), interval);
    QCOMPARE(f.settings.ulCase(), ulCase);
    QCOMPARE(f.settings.playSounds(), sound);
    QCOMPARE(f.settings.text(BinaryTypes), WatchSettings::defaultText(BinaryTypes));
    if (defaultTexts)
        QCOMPARE(Texts(f.settings), DefaultTexts());

    // What the program does not know survives the next save, and the save reads back.
    f.files.setSettingsReady(true);
    f.settings.setText(ServerName, "neu.example.org");
    f.files.save();
    const QByteArray saved = Content(path);
    // A save rewrites lines with these keys; every other line of the damaged file must appear
    // unchanged in the saved bytes.
    const QList<QByteArray> known{"ftp=", "intervall=", "ulcase=", "sound="};
    for (const QByteArray& line : content.split('\n')) {
        // Lower-casing the line lets "INTERVALL=" and "sound=" from the upper-case row count as
        // known keys too.
        const bool replaced = std::any_of(known.begin(), known.end(),
                                          [&](const QByteArray& k) { return line.toLower().startsWith(k); });
        if (!replaced)
            QVERIFY2(saved.contains(line), line.toHex().constData());
    }
    WatchSettings reloaded;
    FakeAutostartStore autostart;
    DefinitionFiles loader(reloaded, autostart, path);
    loader.load();
    QCOMPARE(Texts(reloaded), Texts(f.settings));
    QCOMPARE(reloaded.interval(), interval);
    QCOMPARE(reloaded.playSounds(), sound);
}

void TestDefinitionFiles::saveWhileNotReadyWritesNothing()
{
    Fixture f;
    f.settings.setSwitch(Switch::AutoStart, true);
    // The entry that setSwitch added is cleared, so only what the save does is counted.
    f.autostart.entries.clear();
    f.autostart.adds = f.autostart.removes = 0;
    QSignalSpy captions(&f.files, &DefinitionFiles::captionUpdated);
    f.files.save();
    QVERIFY(!QFileInfo::exists(f.files.CurrentDefinitionFile()));
    QCOMPARE(f.autostart.adds + f.autostart.removes, 0);
    // A save while not ready still emits one caption update, but it writes no file and touches no
    // autostart entry.
    QCOMPARE(captions.size(), 1);
    QCOMPARE(f.files.Caption(), QString("FTP-Ladewart - [Unbenannte FTP-Einstellung]"));
}

void TestDefinitionFiles::newKeepsListsAndSwitchesOfTheFile_data()
{
    QTest::addColumn<QByteArray>("passiv");
    QTest::addColumn<bool>("expected");
    QTest::newRow("default file has passive FTP") << QByteArray("1") << true;
    QTest::newRow("default file without passive FTP") << QByteArray("0") << false;
}

void TestDefinitionFiles::newKeepsListsAndSwitchesOfTheFile()
{
    QFETCH(QByteArray, passiv);
    QFETCH(bool, expected);
    Fixture f;
    // The default file on disk holds texts, Intervall 5 and the row's Passiv value.
    f.tree.file("Unbenannte FTP-Einstellung.ftplw", "[Common]\r\n" + StoredTexts("gespeichert\tx\t") +
                                                        "Intervall=5\r\nPassiv=" + passiv + "\r\n");
    // The loaded file has the opposite Passiv value, so the result shows which file
    // resetToDefaults took it from.
    f.loadFrom(f.tree.file("andere.ftplw", "[Common]\r\n" + StoredTexts("andere\t") +
                                               "Passiv=" + (expected ? "0" : "1") + "\r\n"));
    QVERIFY(!f.settings.autoStart());
    // An entry for the default file is planted; autoStart staying false below shows that
    // resetToDefaults did not look the file up in the store.
    f.autostart.entries.insert(f.files.DefaultDefinitionFile(), "x"); // New must not look it up

    f.files.setCurrentDefinitionFile(f.files.DefaultDefinitionFile());
    f.files.resetToDefaults();
    // Texts go back to their defaults, while passive and interval come from the default file on
    // disk.
    QCOMPARE(Texts(f.settings), DefaultTexts());
    QCOMPARE(f.settings.passive(), expected);
    QCOMPARE(f.settings.interval(), 5);
    QVERIFY(!f.settings.autoStart());
    QCOMPARE(f.files.Caption(), QString("FTP-Ladewart - [Unbenannte FTP-Einstellung]"));
}

void TestDefinitionFiles::loadFollowsTheAutostartEntry()
{
    Fixture f;
    const QString registered = f.tree.file("mit.ftplw", "[Common]\r\n" + StoredTexts("a\t"));
    const QString plain = f.tree.file("ohne.ftplw", "[Common]\r\n" + StoredTexts("b\t"));
    const QString noTexts = f.tree.file("leer.ftplw", "[Common]\r\nSound=1\r\n");
    // A path that is registered for autostart is stored as both the entry's name and its command.
    f.autostart.entries.insert(registered, registered);

    f.loadFrom(registered);
    QVERIFY(f.settings.autoStart());
    QCOMPARE(f.autostart.entries.value(registered), registered); // re-written, not removed

    f.loadFrom(plain);
    QVERIFY(!f.settings.autoStart());
    // Loading a file without an entry turns the switch off but leaves the first file's entry in
    // place.
    QCOMPARE(f.autostart.entries.keys(), QStringList{registered}); // nothing of the other file removed

    f.settings.setSwitch(Switch::AutoStart, true);
    f.loadFrom(noTexts);
    QVERIFY(f.settings.autoStart()); // no texts from that file: the switch keeps its state
}

void TestDefinitionFiles::saveAndSwitchMakeTheEntryFollow()
{
    Fixture f;
    f.files.setSettingsReady(true);
    const QString first = f.files.CurrentDefinitionFile();
    f.settings.setSwitch(Switch::AutoStart, true);
    // Turning AutoStart on registers the current file at once, without any save.
    QCOMPARE(f.autostart.entries, (QMap<QString, QString>{{first, first}}));

    const QString second = f.tree.path("zweite.ftplw");
    f.files.setCurrentDefinitionFile(second);
    // The save registers the new current path and keeps the first file's entry.
    f.files.save();
    QCOMPARE(f.autostart.entries, (QMap<QString, QString>{{first, first}, {second, second}}));

    f.settings.setSwitch(Switch::AutoStart, false);
    // Turning the switch off removes only the current file's entry.
    QCOMPARE(f.autostart.entries, (QMap<QString, QString>{{first, first}}));

    f.autostart.entries.insert(second, second); // changed behind our back: a save puts it right
    f.files.save();
    QCOMPARE(f.autostart.entries, (QMap<QString, QString>{{first, first}}));
}

void TestDefinitionFiles::saveKeepsOtherSectionsAndKeys()
{
    Fixture f;
    // Comment lines, another section holding the same key name, blank lines and a section after
    // [Common] must all survive the save.
    const QByteArray before =
        "; Meine Notiz\r\n[Andere]\r\nIntervall=9\r\n\r\n[Common]\r\nEigenerSchluessel=x\r\n"
        "Intervall=3\r\nWatch=1\r\n\r\n[Letzte]\r\nA=1\r\n";
    const QString path = f.tree.file("bestehend.ftplw", before);
    f.loadFrom(path);
    QCOMPARE(f.settings.interval(), 3);
    // Watch=1 in the file does not turn monitoring on.
    QVERIFY(!f.settings.watchActive());
    f.files.setSettingsReady(true);
    f.settings.setInterval(11);
    f.files.save();

    const QByteArray after = Content(path);
    // Known keys are rewritten in place with the live values (Intervall 11, Watch 0), and the
    // file's own key keeps its place before them.
    QVERIFY(
        after.startsWith("; Meine Notiz\r\n[Andere]\r\nIntervall=9\r\n\r\n[Common]\r\nEigenerSchluessel=x\r\n"
                         "Intervall=11\r\nWatch=0\r\n"));
    // A file from before the newer keys keeps plain FTP and direct uploads.
    QVERIFY(after.endsWith("IgnoreErrors=0\r\nResume=0\r\nTLS=0\r\nTLSPin=\r\nTempUpload=0\r\nMkDirs="
                           "1\r\n\r\n[Letzte]\r\nA=1\r\n"));
    IniFile ini;
    QCOMPARE(ini.ReadIniValue("Andere", "Intervall", QString(), path), QString("9"));
}

void TestDefinitionFiles::longTextsSurvive()
{
    Fixture f;
    f.files.setSettingsReady(true);
    QString patterns;
    // Builds a pattern text of at least 12000 characters, made of numbered parts so each one
    // differs.
    while (patterns.size() < 12000)
        patterns += QStringLiteral("/muster") + QString::number(patterns.size()) + QLatin1Char(' ');
    patterns = patterns.trimmed();
    f.settings.setText(IgnorePatterns, patterns);
    f.settings.setText(BinaryTypes, ".ende");
    f.files.save();
    // Both texts are cleared, so only the load can bring them back.
    f.settings.setText(IgnorePatterns, QString());
    f.settings.setText(BinaryTypes, QString());
    f.files.load();
    QCOMPARE(f.settings.text(IgnorePatterns), patterns);
    QCOMPARE(f.settings.text(BinaryTypes), QString(".ende"));
}

void TestDefinitionFiles::saveIntoMissingFolderIsReported()
{
    Fixture f;
    f.files.setSettingsReady(true);
    f.settings.setSwitch(Switch::AutoStart, true);
    // The folder "fehlt" does not exist.
    const QString path = f.tree.path("fehlt/weg.ftplw");
    f.files.setCurrentDefinitionFile(path);
    f.settings.setText(ServerName, "bleibt");
    QSignalSpy failed(&f.files, &DefinitionFiles::saveFailed);
    f.files.save();
    // The save creates no folder and reports the path once, while the live text, the autostart
    // entry and a caption with the new name all remain.
    QVERIFY(!QFileInfo::exists(path));
    QCOMPARE(failed.size(), 1);
    QCOMPARE(failed.at(0).at(0).toString(), path);
    QCOMPARE(f.settings.text(ServerName), QString("bleibt"));
    QVERIFY(f.autostart.entries.contains(path));
    QCOMPARE(f.files.Caption(), QString("FTP-Ladewart - [weg]"));
}

void TestDefinitionFiles::byteOrderMarkIsRecognised()
{
    Fixture f;
    // As an editor leaves it: UTF-8 with a mark, the scrambled text's upper codes as UTF-8.
    const QString plain = QStringLiteral("ftp.müller.example\t/\tich\tgeheim\t/srv/w/\t.htm\t\t.gif\t");
    // The scrambled text is stored as UTF-8 rather than Latin-1, as an editor leaves it when
    // saving with a byte order mark.
    const QByteArray body = "[Common]\r\nFTP=" + ScrambleText(plain, true).toUtf8() + "\r\nIntervall=4\r\n";
    const QString path = f.tree.file("mit-marke.ftplw", "\xEF\xBB\xBF" + body);
    f.loadFrom(path);
    QCOMPARE(f.settings.serverName(), QStringLiteral("ftp.müller.example"));
    QCOMPARE(f.settings.interval(), 4);

    f.files.setSettingsReady(true);
    f.settings.setText(Password, QStringLiteral("neu"));
    f.files.save();
    const QByteArray after = Content(path);
    // The save keeps the byte order mark at the start and adds no second [Common] section.
    QVERIFY(after.startsWith("\xEF\xBB\xBF[Common]\r\n"));
    QCOMPARE(after.count("[Common]"), 1);
    WatchSettings reloaded;
    FakeAutostartStore autostart;
    DefinitionFiles loader(reloaded, autostart, path);
    loader.load();
    QCOMPARE(reloaded.password(), QStringLiteral("neu"));
    QCOMPARE(reloaded.serverName(), QStringLiteral("ftp.müller.example"));
}

void TestDefinitionFiles::resumeIsOnForNewFilesOnly()
{
    Fixture f;
    // A file from before the key existed keeps behaving as it did.
    const QString old = f.tree.file("alt.ftplw", "[Common]\r\nIntervall=2\r\n");
    f.loadFrom(old);
    QVERIFY(!f.settings.resume());
    // A file that does not exist yet starts with it on, and a save keeps what was chosen.
    const QString fresh = f.tree.path("neu.ftplw");
    f.loadFrom(fresh);
    QVERIFY(f.settings.resume());
    f.files.setSettingsReady(true);
    f.files.save();
    QVERIFY(Content(fresh).contains("Resume=1\r\n"));
    f.settings.setSwitch(Switch::Resume, false);
    f.files.save();
    f.settings.setSwitch(Switch::Resume, true);
    f.loadFrom(fresh);
    QVERIFY(!f.settings.resume());
}

void TestDefinitionFiles::foldersAreTidiedOnLoad()
{
    Fixture f;
    // As a hand-edited or a Windows-made file may hold them.
    const QString plain = QStringLiteral("ftp.example.org\t\\web\\\tich\tgeheim\t/srv/web\t.htm\t\t.gif\t");
    const QString path = f.tree.file("hand.ftplw", "[Common]\r\n" + StoredTexts(plain));
    f.loadFrom(path);
    QCOMPARE(f.settings.localDir(), QStringLiteral("/srv/web/"));
    QCOMPARE(f.settings.remoteDir(), QStringLiteral("/web"));
}

void TestDefinitionFiles::saveWhereNoFileCanBeMadeRewritesInPlace()
{
    Fixture f;
    f.files.setSettingsReady(true);
    const QString folder = f.tree.folder("nur-lesen");
    const QString path = folder + QStringLiteral("/fest.ftplw");
    f.files.setCurrentDefinitionFile(path);
    f.files.save();
    QVERIFY(QFileInfo::exists(path));
    // The folder is read-only from here on, so no new file can be made beside the definition file,
    // and the save must write into the existing file.
    QVERIFY(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    QSignalSpy failed(&f.files, &DefinitionFiles::saveFailed);
    f.settings.setText(ServerName, QStringLiteral("ftp.neu.example"));
    {
        // RootRightsSuspended makes the folder's mode apply even when the test runs as root;
        // active() confirms it took effect.
        const RootRightsSuspended rights;
        QVERIFY(rights.active());
        f.files.save();
    }
    // Write access is restored, so the folder's contents can be read and removed again.
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QVERIFY(failed.isEmpty());
    QCOMPARE(StoredPlainTexts(path).section(QLatin1Char('\t'), 0, 0), QStringLiteral("ftp.neu.example"));
    // No extra file, hidden ones included, is left in the folder.
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{"fest.ftplw"});

    // The file itself read-only as well: nothing can be written, and that is reported.
    QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner));
    QVERIFY(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    f.settings.setText(ServerName, QStringLiteral("ftp.nicht.example"));
    {
        const RootRightsSuspended rights;
        f.files.save();
    }
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // Only the second save failed; the file still holds the text of the first save.
    QCOMPARE(failed.size(), 1);
    QCOMPARE(StoredPlainTexts(path).section(QLatin1Char('\t'), 0, 0), QStringLiteral("ftp.neu.example"));
}

void TestDefinitionFiles::saveByRootKeepsOwnerAndGroup()
{
#ifdef Q_OS_UNIX
    if (::geteuid() != 0)
        QSKIP("only root can give a file to someone else");
    Fixture f;
    f.files.setSettingsReady(true);
    f.files.save();
    const QString path = f.files.CurrentDefinitionFile();
    // 65534 is used here only as an owner and group that differ from the test's own.
    constexpr uid_t nobody = 65534;
    QCOMPARE(::chown(QFile::encodeName(path).constData(), nobody, nobody), 0);
    f.settings.setText(ServerName, QStringLiteral("ftp.root.example"));
    f.files.save();
    struct stat info;
    QCOMPARE(::stat(QFile::encodeName(path).constData(), &info), 0);
    // A save by root must give the rewritten file back to the owner and group it had before.
    QCOMPARE(info.st_uid, nobody);
    QCOMPARE(info.st_gid, gid_t(nobody));
    QCOMPARE(StoredPlainTexts(path).section(QLatin1Char('\t'), 0, 0), QStringLiteral("ftp.root.example"));
#else
    QSKIP("owners are a POSIX matter");
#endif
}

void TestDefinitionFiles::saveThatCannotFinishLeavesTheFileAsItWas()
{
#ifdef Q_OS_UNIX
    Fixture f;
    f.files.setSettingsReady(true);
    f.settings.setInterval(3);
    f.files.save();
    const QString path = f.files.CurrentDefinitionFile();
    const QByteArray before = Content(path);

    // The new record holds a text whose stored form cannot fit, and small keys that would.
    f.settings.setInterval(11);
    f.settings.setSwitch(Switch::Sound, true);
    f.settings.setText(IgnorePatterns, QString(20000, QLatin1Char('x')));
    {
        // With a 16 KiB limit, the stored form of the 20000-character text cannot fit.
        FileSizeLimit limit(16 * 1024);
        QVERIFY(limit.isActive());
        f.files.save();
    }
    // The file is unchanged byte for byte, and no other file is left beside it.
    QCOMPARE(Content(path), before);
    QCOMPARE(QDir(f.tree.root()).entryList(QDir::Files | QDir::Hidden),
             QStringList{QFileInfo(path).fileName()});

    // With room again the same save goes through whole.
    f.files.save();
    WatchSettings reloaded;
    FakeAutostartStore autostart;
    DefinitionFiles loader(reloaded, autostart, path);
    loader.load();
    QCOMPARE(reloaded.interval(), 11);
    QVERIFY(reloaded.playSounds());
    QCOMPARE(reloaded.text(IgnorePatterns), f.settings.text(IgnorePatterns));
#else
    QSKIP("needs a file size limit");
#endif
}

void TestDefinitionFiles::definitionNameAndCaption_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("name");
    QTest::newRow("plain") << "Meine.ftplw"
                           << "Meine";
    QTest::newRow("upper-case extension") << "Meine.FTPLW"
                                          << "Meine";
    // Every occurrence of the extension is removed, in any case.
    QTest::newRow("every occurrence") << "x.ftplw.FtpLw"
                                      << "x";
    // The extension is also removed from the middle of the name, so "a.ftplw.bak" becomes "a.bak".
    QTest::newRow("inside the name") << "a.ftplw.bak"
                                     << "a.bak";
    QTest::newRow("no extension") << "ohne"
                                  << "ohne";
}

void TestDefinitionFiles::definitionNameAndCaption()
{
    QFETCH(QString, file);
    QFETCH(QString, name);
    Fixture f;
    f.files.setCurrentDefinitionFile(f.tree.path(file));
    QCOMPARE(f.files.DefinitionName(), name);
    QSignalSpy captions(&f.files, &DefinitionFiles::captionUpdated);
    f.files.save(); // before SettingsReady a save only refreshes the caption
    QCOMPARE(f.files.Caption(), "FTP-Ladewart - [" + name + "]");
    QCOMPARE(captions.size(), 1);
    // The path named by the test never comes into being.
    QVERIFY(!QFileInfo::exists(f.tree.path(file)));
}

void TestDefinitionFiles::migrateIniFile_data()
{
    QTest::addColumn<QStringList>("existing");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("result");
    QTest::addColumn<QStringList>("after");
    QTest::newRow("old settings file") << QStringList{"FTP-Ladewart.INI"} << "FTP-Ladewart.INI"
                                       << "FTP-Ladewart.ftplw" << QStringList{"FTP-Ladewart.ftplw"};
    // The extension ".ini" matches in any case and becomes ".ftplw", while the base name keeps its
    // case.
    QTest::newRow("any case") << QStringList{"Web.iNi"} << "Web.iNi"
                              << "Web.ftplw" << QStringList{"Web.ftplw"};
    // If the new name already exists, neither file is renamed and the path stays as it was.
    QTest::newRow("new name exists already")
        << QStringList{"FTP-Ladewart.INI", "FTP-Ladewart.ftplw"} << "FTP-Ladewart.INI"
        << "FTP-Ladewart.INI" << QStringList{"FTP-Ladewart.INI", "FTP-Ladewart.ftplw"};
    QTest::newRow("no such file") << QStringList{} << "FTP-Ladewart.INI"
                                  << "FTP-Ladewart.INI" << QStringList{};
    QTest::newRow("other extension") << QStringList{"a.txt"} << "a.txt"
                                     << "a.txt" << QStringList{"a.txt"};
    // Only ".ini" with its dot counts, so "aINI" is left alone.
    QTest::newRow("INI without dot") << QStringList{"aINI"} << "aINI"
                                     << "aINI" << QStringList{"aINI"};
}

void TestDefinitionFiles::migrateIniFile()
{
    QFETCH(QStringList, existing);
    QFETCH(QString, path);
    QFETCH(QString, result);
    QFETCH(QStringList, after);
    TempTree tree;
    for (const QString& name : existing)
        tree.file(name, name.toUtf8());
    QString migrated = tree.path(path);
    // The path is passed in and out: after the call it names the renamed file, or stays as it was.
    DefinitionFiles::MigrateIniFile(migrated);
    QCOMPARE(migrated, tree.path(result));
    QStringList found = QDir(tree.root()).entryList(QDir::Files);
    found.sort();
    after.sort();
    QCOMPARE(found, after);
    for (const QString& name : existing)
        if (after.contains(name))
            QCOMPARE(Content(tree.path(name)), name.toUtf8()); // untouched
}

QTEST_GUILESS_MAIN(TestDefinitionFiles)
#include "test_definition_files.moc"
