/*
 * Exercises IniFile's reading and writing of sectioned key=value files, with each test building
 * its files inside a TempTree. Reading must match section and key names without regard to case,
 * take the first match, decode Windows-1252, and fall back to the caller's default whenever
 * nothing matches or the file cannot be read. Writing must change only the lines of the keys being
 * written and keep every other line's bytes and line end. On success it replaces the file's
 * content; on failure it reports false and leaves the old file untouched. In both cases no extra
 * file may remain in the folder. Many write tests then read the value back to check that the two
 * directions agree.
 */
#include "settings/IniFile.h"

#include "support/TempTree.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTest>

#ifdef Q_OS_UNIX
#include <csignal>
#include <sys/resource.h>
#include <unistd.h>
#endif

using namespace ladewart;
using test::TempTree;

namespace {

// Returns an empty array when the file cannot be opened, so here a missing file and an empty file
// compare the same.
QByteArray Content(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestIniFile : public QObject
{
    Q_OBJECT

private slots:
    void read_data();
    void read();
    void readMissingFileGivesTheDefault();
    void write_data();
    void write();
    void writingTheSameKeyAgainReplacesIt();
    void severalKeysAtOnceActLikeSingleWrites();
    void noFileNameReadsNothingAndWritesNothing();
    void longValueReadsBackWhole();
    void randomBytesSurviveAWrite();
    void newFileIsReadableByItsOwnerOnly();
    void existingFileKeepsItsPermissions();
    void failedWriteLeavesTheOldFileWhole();
    void writeIntoMissingFolderFailsQuietly();
    void readOnlyFileIsNotReplaced();
};

// Every row reads from section "Common" with "DEF" as the default, so an expected "DEF" means no
// match was found. Names are trimmed of spaces and tabs on both sides. The value is split at the
// first equals sign, so "K=a=b" gives "a=b".
void TestIniFile::read_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expected");
    QTest::newRow("plain") << QByteArray("[Common]\r\nV=2.0\r\n") << "V"
                           << "2.0";
    QTest::newRow("names without regard to case") << QByteArray("[common]\r\nintervall=4\r\n") << "Intervall"
                                                  << "4";
    QTest::newRow("blanks and tabs around names and value")
        << QByteArray("  [ Common ]  \r\n\t Sound \t= \t1 \r\n") << "Sound"
        << "1";
    QTest::newRow("LF line ends") << QByteArray("[Common]\nV=2.0\nX=1\n") << "X"
                                  << "1";
    QTest::newRow("CR line ends") << QByteArray("[Common]\rV=2.0\rX=1\r") << "X"
                                  << "1";
    QTest::newRow("last line without line end") << QByteArray("[Common]\r\nV=2.0") << "V"
                                                << "2.0";
    QTest::newRow("value holding an equals sign") << QByteArray("[Common]\r\nK=a=b\r\n") << "K"
                                                  << "a=b";
    QTest::newRow("enclosing quotes removed") << QByteArray("[Common]\r\nK=\"x y\"\r\n") << "K"
                                              << "x y";
    QTest::newRow("enclosing single quotes removed") << QByteArray("[Common]\r\nK='x'\r\n") << "K"
                                                     << "x";
    // A pair of quotes is removed only when it encloses the whole value; a lone opening quote
    // stays as part of the text.
    QTest::newRow("a lone quote stays") << QByteArray("[Common]\r\nK=\"x\r\n") << "K"
                                        << "\"x";
    QTest::newRow("empty value") << QByteArray("[Common]\r\nK=\r\n") << "K"
                                 << "";
    QTest::newRow("Windows-1252 value") << QByteArray("[Common]\r\nK=Gr\xF6\xDF"
                                                      "e \x80\r\n")
                                        << "K" << QString::fromUtf8("Größe €");
    QTest::newRow("key of another section") << QByteArray("[Other]\r\nK=1\r\n[Common]\r\nJ=2\r\n") << "K"
                                            << "DEF";
    QTest::newRow("key before any section") << QByteArray("K=1\r\n[Common]\r\n") << "K"
                                            << "DEF";
    QTest::newRow("line without equals sign is no key") << QByteArray("[Common]\r\nK\r\n") << "K"
                                                        << "DEF";
    QTest::newRow("header without closing bracket") << QByteArray("[Common\r\nK=1\r\n") << "K"
                                                    << "DEF";
    // Duplicates resolve to the first. Of two equal keys the first value wins. Of two sections
    // that differ only in case, only the first is searched, which is why J in the second section
    // is not found.
    QTest::newRow("first of two equal keys") << QByteArray("[Common]\r\nK=1\r\nk=2\r\n") << "K"
                                             << "1";
    QTest::newRow("first of two equal sections")
        << QByteArray("[Common]\r\nK=1\r\n[COMMON]\r\nK=2\r\nJ=3\r\n") << "J"
        << "DEF";
    // Reading recognizes no comment syntax: ";K=1" is read as a key named ";K", so the plain K
    // below it is the one found.
    QTest::newRow("comment line is another key") << QByteArray("[Common]\r\n;K=1\r\nK=2\r\n") << "K"
                                                 << "2";
    // QByteArrayLiteral keeps the embedded NUL byte in the content, and the value must come back
    // with the NUL inside it.
    QTest::newRow("NUL bytes") << QByteArrayLiteral("[Common]\r\nK=a\0b\r\n") << "K"
                               << (QStringLiteral("a") + QChar(0) + QStringLiteral("b"));
}

void TestIniFile::read()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, key);
    QFETCH(QString, expected);
    TempTree tree;
    IniFile ini;
    QCOMPARE(ini.ReadIniValue("Common", key, "DEF", tree.file("a.ftplw", content)), expected);
}

void TestIniFile::readMissingFileGivesTheDefault()
{
    TempTree tree;
    IniFile ini;
    QCOMPARE(ini.ReadIniValue("Common", "V", "DEF", tree.path("missing.ftplw")), QString("DEF"));
    // The tree's root is a folder, not a readable file, and must also yield the default. The last
    // check makes sure that reading never creates the file.
    QCOMPARE(ini.ReadIniValue("Common", "V", "DEF", tree.root()), QString("DEF")); // a folder
    QVERIFY(!QFileInfo::exists(tree.path("missing.ftplw")));
}

// The exists column decides whether the file is created beforehand with before as its content. The
// after column is the exact byte image expected once K is written into Common.
void TestIniFile::write_data()
{
    QTest::addColumn<bool>("exists");
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QByteArray>("after");
    QTest::newRow("creates the file") << false << QByteArray() << "3" << QByteArray("[Common]\r\nK=3\r\n");
    QTest::newRow("empty file") << true << QByteArray() << "3" << QByteArray("[Common]\r\nK=3\r\n");
    // An existing key is rewritten in place as "key=value", with the key and section spelled as
    // they already appear in the file and the spaces around the key dropped. Comment lines and
    // other keys stay as they were.
    QTest::newRow("in place, in the file's spelling")
        << true << QByteArray("[common]\r\n; Notiz\r\n  k  = 1\r\nX=1\r\n") << "3"
        << QByteArray("[common]\r\n; Notiz\r\nk=3\r\nX=1\r\n");
    // A new key goes right after the last non-blank line of its section, so the blank separator
    // line stays between it and the next section.
    QTest::newRow("end of its section, before blank lines and the next section")
        << true << QByteArray("[Common]\r\nA=1\r\n\r\n[Other]\r\nB=2\r\n") << "3"
        << QByteArray("[Common]\r\nA=1\r\nK=3\r\n\r\n[Other]\r\nB=2\r\n");
    // A last line with no line end gets CRLF before the new key line is appended.
    QTest::newRow("section ending the file without line end")
        << true << QByteArray("[Common]\r\nA=1") << "3" << QByteArray("[Common]\r\nA=1\r\nK=3\r\n");
    // When the section is missing, it is appended at the end after one blank line and spelled as
    // the caller gave it.
    QTest::newRow("new section after other content")
        << true << QByteArray("x\r\n[Other]\r\nB=2\r\n") << "3"
        << QByteArray("x\r\n[Other]\r\nB=2\r\n\r\n[Common]\r\nK=3\r\n");
    // The rewritten K line keeps its own "\n" ending, and the CR-only header line stays CR-only;
    // only lines that are added use CRLF.
    QTest::newRow("other lines keep their own line ends")
        << true << QByteArray("[Other]\nB=2\n[Common]\rK=1\n") << "3"
        << QByteArray("[Other]\nB=2\n[Common]\rK=3\n");
    // A bare "K" line is not a key, so it is kept and a new K=3 line is added after it.
    QTest::newRow("line without equals sign stays, key added")
        << true << QByteArray("[Common]\r\nK\r\n") << "3" << QByteArray("[Common]\r\nK\r\nK=3\r\n");
    QTest::newRow("value written in Windows-1252") << false << QByteArray() << QString::fromUtf8("Größe €")
                                                   << QByteArray("[Common]\r\nK=Gr\xF6\xDF"
                                                                 "e \x80\r\n");
    QTest::newRow("bytes of other lines untouched")
        << true << QByteArray("[Common]\r\nZ=\x81\x8D\x9D\xFF\r\nK=1\r\n") << "3"
        << QByteArray("[Common]\r\nZ=\x81\x8D\x9D\xFF\r\nK=3\r\n");
}

void TestIniFile::write()
{
    QFETCH(bool, exists);
    QFETCH(QByteArray, before);
    QFETCH(QString, value);
    QFETCH(QByteArray, after);
    TempTree tree;
    const QString path = exists ? tree.file("a.ftplw", before) : tree.path("a.ftplw");
    IniFile ini;
    QVERIFY(ini.WriteIniValues("Common", {{"K", value}}, path));
    QCOMPARE(Content(path), after);
    QCOMPARE(ini.ReadIniValue("Common", "K", "DEF", path), value);
}

// The third write uses a different case for both section and key, yet it updates the first line in
// place instead of adding one, and the file keeps its "Common" spelling. The folder listing,
// hidden files included, shows that no temporary or backup file is left behind.
void TestIniFile::writingTheSameKeyAgainReplacesIt()
{
    TempTree tree;
    const QString path = tree.path("a.ftplw");
    IniFile ini;
    QVERIFY(ini.WriteIniValues("Common", {{"V", "1.0"}}, path));
    QVERIFY(ini.WriteIniValues("Common", {{"FTP", "ABCD"}}, path));
    QVERIFY(ini.WriteIniValues("COMMON", {{"v", "2.0"}}, path));
    QCOMPARE(Content(path), QByteArray("[Common]\r\nV=2.0\r\nFTP=ABCD\r\n"));
    QCOMPARE(QDir(tree.root()).entryList(QDir::Files | QDir::Hidden), QStringList{"a.ftplw"});
}

// Four pairs written in one call must give the same bytes as four single calls. Traced: B replaces
// "b=alt" as "b=2", A=1 is appended and then "a"=4 overwrites it in place, keeping the spelling
// "A", and C is appended. In a fresh file the section takes the caller's spelling and keys keep
// the order in which they first appear.
void TestIniFile::severalKeysAtOnceActLikeSingleWrites()
{
    const QByteArray before("; Notiz\r\n[common]\r\nb=alt\r\n\r\n[Andere]\r\nA=1\r\n");
    const QList<std::pair<QString, QString>> values{{"A", "1"}, {"B", "2"}, {"C", "3"}, {"a", "4"}};
    TempTree tree;
    const QString one = tree.file("einzeln.ftplw", before);
    const QString all = tree.file("zusammen.ftplw", before);
    IniFile ini;
    for (const auto& [key, value] : values)
        QVERIFY(ini.WriteIniValues("Common", {{key, value}}, one));
    QVERIFY(ini.WriteIniValues("Common", values, all));
    QCOMPARE(Content(all), Content(one));
    QCOMPARE(Content(all), QByteArray("; Notiz\r\n[common]\r\nb=2\r\nA=4\r\nC=3\r\n\r\n[Andere]\r\nA=1\r\n"));

    const QString fresh = tree.path("neu.ftplw");
    QVERIFY(ini.WriteIniValues("Common", values, fresh));
    QCOMPARE(Content(fresh), QByteArray("[Common]\r\nA=4\r\nB=2\r\nC=3\r\n"));
}

// An empty path must give the default on read and false on write, even right after another file
// was read. It must not touch that earlier file or create anything.
void TestIniFile::noFileNameReadsNothingAndWritesNothing()
{
    TempTree tree;
    const QString first = tree.file("first.ftplw", "[Common]\r\nK=eins\r\n");
    IniFile ini;
    // A file used before is not taken for a missing name.
    QCOMPARE(ini.ReadIniValue("Common", "K", "DEF", first), QString("eins"));
    QCOMPARE(ini.ReadIniValue("Common", "K", "DEF", QString()), QString("DEF"));
    QVERIFY(!ini.WriteIniValues("Common", {{"K", "x"}}, QString()));
    QCOMPARE(Content(first), QByteArray("[Common]\r\nK=eins\r\n"));
    QCOMPARE(QDir(tree.root()).entryList(QDir::Files | QDir::Hidden), QStringList{"first.ftplw"});
}

// A value of 100000 characters checks that no line length limit cuts it short. The second write
// checks that rewriting the file around such a line keeps it whole.
void TestIniFile::longValueReadsBackWhole()
{
    TempTree tree;
    const QString path = tree.path("a.ftplw");
    QString value;
    for (int i = 0; i < 100000; ++i)
        value += QLatin1Char("0123456789ABCDEF"[i % 16]);
    IniFile ini;
    QVERIFY(ini.WriteIniValues("Common", {{"FTP", value}}, path));
    QVERIFY(ini.WriteIniValues("Common", {{"Intervall", "4"}}, path));
    QCOMPARE(ini.ReadIniValue("Common", "FTP", QString(), path), value);
    QCOMPARE(ini.ReadIniValue("Common", "Intervall", QString(), path), QString("4"));
}

void TestIniFile::randomBytesSurviveAWrite()
{
    // The fixed seed makes the noise identical on every run, so any failure can be reproduced.
    QRandomGenerator random(1234);
    QByteArray noise(8192, Qt::Uninitialized);
    for (char& byte : noise)
        byte = char(random.bounded(256));
    noise.replace('[', '('); // no accidental section headers
    TempTree tree;
    const QString path = tree.file("noise.ftplw", noise);
    IniFile ini;
    QCOMPARE(ini.ReadIniValue("Common", "K", "DEF", path), QString("DEF"));
    QVERIFY(ini.WriteIniValues("Common", {{"K", "1"}}, path));
    // The new section is preceded by CRLF only when the noise does not already end in CR or LF,
    // then by one blank line, matching the "new section after other content" row. All 8192 noise
    // bytes must stay exactly as they were.
    const bool ended = noise.endsWith('\n') || noise.endsWith('\r');
    QCOMPARE(Content(path), noise + (ended ? "" : "\r\n") + "\r\n[Common]\r\nK=1\r\n");
    QCOMPARE(ini.ReadIniValue("Common", "K", "DEF", path), QString("1"));
}

void TestIniFile::newFileIsReadableByItsOwnerOnly()
{
    TempTree tree;
    const QString path = tree.path("a.ftplw");
    IniFile ini;
    QVERIFY(ini.WriteIniValues("Common", {{"FTP", "ABCD"}}, path));
    // Group and others must get neither read nor write permission on a newly created file, while
    // the owner gets both.
    const QFileDevice::Permissions others =
        QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther | QFileDevice::WriteOther;
    const QFileDevice::Permissions permissions = QFileInfo(path).permissions();
    QVERIFY(permissions & QFileDevice::ReadOwner);
    QVERIFY(permissions & QFileDevice::WriteOwner);
    QCOMPARE(permissions & others, QFileDevice::Permissions());
}

// The existing file is readable by group and others. That mode must come back unchanged after the
// write, however the new content is put in place.
void TestIniFile::existingFileKeepsItsPermissions()
{
    TempTree tree;
    const QString path = tree.file("a.ftplw", "[Common]\r\n");
    const QFileDevice::Permissions shared = QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                            QFileDevice::ReadUser | QFileDevice::WriteUser |
                                            QFileDevice::ReadGroup | QFileDevice::ReadOther;
    QVERIFY(QFile::setPermissions(path, shared));
    IniFile ini;
    QVERIFY(ini.WriteIniValues("Common", {{"K", "1"}}, path));
    QCOMPARE(QFileInfo(path).permissions(), shared);
}

void TestIniFile::failedWriteLeavesTheOldFileWhole()
{
#ifdef Q_OS_UNIX
    TempTree tree;
    const QByteArray before("[Common]\r\nV=2.0\r\nFTP=ABCD\r\n[Andere]\r\nX=1\r\n");
    const QString path = tree.file("a.ftplw", before);
    // A file size limit makes the write fail halfway, like a full disk; it applies to root too.
    rlimit old{};
    QCOMPARE(getrlimit(RLIMIT_FSIZE, &old), 0);
    rlimit limited = old;
    limited.rlim_cur = 16 * 1024;
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &limited), 0);
    IniFile ini;
    const bool written = ini.WriteIniValues("Common", {{"FTP", QString(100000, QLatin1Char('A'))}}, path);
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);

    // The failure must be reported, the original bytes kept, and no partial or temporary file left
    // beside the original.
    QVERIFY(!written);
    QCOMPARE(Content(path), before);
    QCOMPARE(QDir(tree.root()).entryList(QDir::Files | QDir::Hidden), QStringList{"a.ftplw"});
#else
    QSKIP("needs a file size limit");
#endif
}

// A path inside a subfolder that does not exist must give false without creating the file.
void TestIniFile::writeIntoMissingFolderFailsQuietly()
{
    TempTree tree;
    const QString path = tree.path("fehlt/a.ftplw");
    IniFile ini;
    QVERIFY(!ini.WriteIniValues("Common", {{"K", "1"}}, path));
    QVERIFY(!QFileInfo::exists(path));
}

void TestIniFile::readOnlyFileIsNotReplaced()
{
#ifdef Q_OS_UNIX
    // Root bypasses file permission checks, so the write would succeed and the test could not show
    // anything there.
    if (geteuid() == 0)
        QSKIP("root may write any file");
#endif
    TempTree tree;
    const QByteArray before("[Common]\r\nK=1\r\n");
    const QString path = tree.file("a.ftplw", before);
    QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ReadUser));
    IniFile ini;
    QVERIFY(!ini.WriteIniValues("Common", {{"K", "2"}}, path));
    QCOMPARE(Content(path), before);
    // Gives write permission back to the owner before the tree is removed.
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

// The .moc include is needed because this .cpp file declares the Q_OBJECT test class.
QTEST_GUILESS_MAIN(TestIniFile)
#include "test_ini_file.moc"
