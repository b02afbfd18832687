// The XDG autostart store against a temporary autostart folder, and its entries started for real.
#include "desktop/DesktopEntryText.h"
#include "desktop/PlatformAutostartStore.h"
#include "desktop/XdgAutostartStore.h"
#include "support/TempTree.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

using namespace ladewart;
using ladewart::test::TempTree;

namespace {

// The Exec value of a desktop entry split into its arguments by the Desktop Entry rules:
// string escapes first, then quoting, with "%%" as the only field code allowed.
QStringList ParseExecValue(const QString& raw, bool* ok)
{
    QString value;
    for (qsizetype i = 0; i < raw.size(); ++i) {
        // First pass resolves the string escapes of a desktop entry value; a backslash that ends
        // the raw text is kept as a plain character, e.g. raw "a\sb" becomes "a b".
        if (raw.at(i) != QLatin1Char('\\') || i + 1 == raw.size()) {
            value += raw.at(i);
            continue;
        }
        // The pre-increment consumes the escape letter, so the loop resumes after the
        // two-character escape.
        const char next = raw.at(++i).toLatin1();
        value += next == 's'    ? QChar(' ')
                 : next == 'n'  ? QChar('\n')
                 : next == 't'  ? QChar('\t')
                 : next == 'r'  ? QChar('\r')
                 : next == '\\' ? QChar('\\')
                                : QChar(); // undefined escape
        // An undefined escape appends a NUL, which this check turns into a failure; parsing still
        // goes on, so the caller receives the arguments as well as the flag.
        if (value.endsWith(QChar()))
            *ok = false;
    }
    // Second pass splits the unescaped text. inArgument is tracked apart from current so that an
    // empty quoted pair still yields an argument: the text "" a gives the two arguments "" and
    // "a".
    QStringList arguments;
    QString current;
    bool inArgument = false;
    bool quoted = false;
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        // "%%" adds one percent sign and skips the second, so "100%%" reads as "100%"; any other
        // percent sign sets the failure flag but is still copied.
        if (c == QLatin1Char('%')) {
            // Only the literal percent sign may appear; any other field code is unexpected here.
            if (i + 1 == value.size() || value.at(i + 1) != QLatin1Char('%'))
                *ok = false;
            current += c;
            ++i;
            inArgument = true;
        } else if (quoted) {
            // Inside quotes a backslash takes the next character literally only when it is one of
            // the four listed, so \"B\" reads as "B".
            if (c == QLatin1Char('"')) {
                quoted = false;
            } else if (c == QLatin1Char('\\') && i + 1 < value.size() &&
                       QStringLiteral("\"`$\\").contains(value.at(i + 1))) {
                current += value.at(++i);
            } else if (c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\')) {
                *ok = false; // must be escaped inside quotes
            } else {
                current += c;
            }
        } else if (c == QLatin1Char(' ')) {
            // A blank outside quotes closes the argument; runs of blanks add nothing because
            // inArgument is already false.
            if (inArgument)
                arguments += current;
            current.clear();
            inArgument = false;
        } else if (c == QLatin1Char('"')) {
            // Opening a quote marks the argument as started, which is what keeps an empty "" from
            // being dropped.
            quoted = true;
            inArgument = true;
        } else if (QStringLiteral("\t\n'\\><~|&;$*?#()`").contains(c)) {
            *ok = false; // reserved outside quotes
        } else {
            current += c;
            inArgument = true;
        }
    }
    // A quote still open at the end of the text is a failure.
    if (quoted)
        *ok = false;
    if (inArgument)
        arguments += current;
    return arguments;
}

// Returns the text after "key=" on the first line that starts with it, still escaped; an
// unreadable file or a missing key gives an empty string. Lines are split on line feeds only and
// groups are ignored.
QString RawValue(const QString& file, const QString& key)
{
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        return {};
    const QString prefix = key + QLatin1Char('=');
    for (const QByteArray& bytes : in.readAll().split('\n')) {
        const QString line = QString::fromUtf8(bytes);
        if (line.startsWith(prefix))
            return line.mid(prefix.size());
    }
    return {};
}

} // namespace

// init gives every test a fresh TempTree and only names config/autostart inside it. The folder is
// not created there, which nothingToRemoveIsFine relies on when it checks that the folder still
// does not exist.
class TestXdgAutostartStore : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void entryPerDefinitionFile();
    void secondFileKeepsTheFirstEntry();
    void uncheckingRemovesOnlyItsOwnEntry();
    void nothingToRemoveIsFine();
    void productTitleNamesItsOwnFile();
    void findsOnlyTheRecordedName();
    void unwritableFolderIsSilent();
    void defaultFolderFollowsXdgConfigHome();
    void platformStoreIsTheXdgStore();

    void execLineStartsTheProgramWithTheFile_data();
    void execLineStartsTheProgramWithTheFile();
    // The launcher and validator tests run over the same definition names as the Exec test.
    void desktopLauncherStartsTheProgramWithTheFile_data() { execLineStartsTheProgramWithTheFile_data(); }
    void desktopLauncherStartsTheProgramWithTheFile();
    void entryPassesTheDesktopFileValidator_data() { execLineStartsTheProgramWithTheFile_data(); }
    void entryPassesTheDesktopFileValidator();

private:
    // A stand-in for the program, in a folder whose name needs quoting too; it writes its
    // arguments, each ended by a NUL, to argv.bin beside itself (renamed into place when complete).
    QString standInProgram();
    // Returns the content of argv.bin read as UTF-8, or an empty string while that file does not
    // exist.
    QString standInArguments() const;

    // Replaced in each init call; the unique_ptr deletes the previous test's tree at that point.
    std::unique_ptr<TempTree> m_tree;
    QString m_folder;
};

void TestXdgAutostartStore::init()
{
    m_tree = std::make_unique<TempTree>();
    QVERIFY(m_tree->isValid());
    // Two levels below the tree, so the store has to create the folder on its first write.
    m_folder = m_tree->path(QStringLiteral("config/autostart"));
}

void TestXdgAutostartStore::entryPerDefinitionFile()
{
    XdgAutostartStore store(m_folder, QStringLiteral("/usr/bin/ftp-ladewart"));
    // file() creates the definition file on disk, while path() only builds a name; here the
    // definition really exists.
    const QString a = m_tree->file(QStringLiteral("defs/a.ftplw"));

    store.AddAutostartEntry(a, a);

    QVERIFY(store.HasAutostartEntry(a));
    QVERIFY(QFile::exists(store.EntryFile(a)));
    // Exactly one file shows that an entry is a single .desktop file per definition.
    QCOMPARE(QDir(m_folder).entryList(QDir::Files).size(), 1);
    QVERIFY(store.EntryFile(a).endsWith(QStringLiteral(".desktop")));
    // A definition that was never added has no entry.
    QVERIFY(!store.HasAutostartEntry(m_tree->path(QStringLiteral("defs/b.ftplw"))));

    // Adding again replaces the entry instead of adding a second one.
    store.AddAutostartEntry(a, a);
    // Still one file after the second add.
    QCOMPARE(QDir(m_folder).entryList(QDir::Files).size(), 1);
}

void TestXdgAutostartStore::secondFileKeepsTheFirstEntry()
{
    XdgAutostartStore store(m_folder, QStringLiteral("/usr/bin/ftp-ladewart"));
    const QString a = m_tree->path(QStringLiteral("a.ftplw"));
    // The blank and the capital letters in this name must still map to an entry file of its own.
    const QString b = m_tree->path(QStringLiteral("Kunde B.ftplw"));

    store.AddAutostartEntry(a, a);
    store.AddAutostartEntry(b, b);

    QVERIFY(store.HasAutostartEntry(a));
    QVERIFY(store.HasAutostartEntry(b));
    // Each definition gets a distinct file, so the two entries can coexist.
    QVERIFY(store.EntryFile(a) != store.EntryFile(b));
    QCOMPARE(QDir(m_folder).entryList(QDir::Files).size(), 2);
}

void TestXdgAutostartStore::uncheckingRemovesOnlyItsOwnEntry()
{
    XdgAutostartStore store(m_folder, QStringLiteral("/usr/bin/ftp-ladewart"));
    const QString a = m_tree->path(QStringLiteral("a.ftplw"));
    const QString b = m_tree->path(QStringLiteral("b.ftplw"));
    store.AddAutostartEntry(a, a);
    store.AddAutostartEntry(b, b);
    // A file written by another program sits in the same folder and must survive the removal of a.
    const QString foreign = m_tree->file(QStringLiteral("config/autostart/other-program.desktop"),
                                         "[Desktop Entry]\nType=Application\nExec=other\n");

    store.RemoveAutostartEntry(a);

    QVERIFY(!store.HasAutostartEntry(a));
    QVERIFY(!QFile::exists(store.EntryFile(a)));
    QVERIFY(store.HasAutostartEntry(b));
    // Removal deletes only the file that belongs to the given definition.
    QVERIFY(QFile::exists(foreign));
}

void TestXdgAutostartStore::nothingToRemoveIsFine()
{
    XdgAutostartStore store(m_folder, QStringLiteral("/usr/bin/ftp-ladewart"));
    const QString a = m_tree->path(QStringLiteral("a.ftplw"));

    // No autostart folder at all: nothing happens, and nothing is created.
    store.RemoveAutostartEntry(a);
    // Removing from a folder that does not exist leaves it absent rather than creating it.
    QVERIFY(!QFileInfo::exists(m_folder));
    QVERIFY(!store.HasAutostartEntry(a));

    // A folder with other entries only.
    const QString b = m_tree->path(QStringLiteral("b.ftplw"));
    // Adding creates the folder, so the second removal runs against a real folder that holds only
    // b's entry.
    store.AddAutostartEntry(b, b);
    store.RemoveAutostartEntry(a);
    QVERIFY(store.HasAutostartEntry(b));
}

void TestXdgAutostartStore::productTitleNamesItsOwnFile()
{
    XdgAutostartStore store(m_folder, QStringLiteral("/usr/bin/ftp-ladewart"));
    // A bare title maps to that title plus ".desktop" directly in the folder.
    QCOMPARE(store.EntryFile(QStringLiteral("FTP-Ladewart")),
             m_folder + QStringLiteral("/FTP-Ladewart.desktop"));

    // An entry of that name put there by someone else (it starts the program with "/AUTOSTART").
    const QString byHand = m_tree->file(QStringLiteral("config/autostart/FTP-Ladewart.desktop"),
                                        "[Desktop Entry]\nType=Application\nExec=ftp-ladewart /AUTOSTART\n");
    const QString a = m_tree->path(QStringLiteral("a.ftplw"));
    store.AddAutostartEntry(a, a);

    // Removing by title deletes a file of that name even though the store did not write it, and
    // leaves a's entry alone.
    store.RemoveAutostartEntry(QStringLiteral("FTP-Ladewart"));

    QVERIFY(!QFile::exists(byHand));
    QVERIFY(store.HasAutostartEntry(a));
}

void TestXdgAutostartStore::findsOnlyTheRecordedName()
{
    XdgAutostartStore store(m_folder, QStringLiteral("/usr/bin/ftp-ladewart"));
    const QString a = m_tree->path(QStringLiteral("a.ftplw"));
    store.AddAutostartEntry(a, a);

    // The same file name recording another definition does not count as the entry of a.
    QFile entry(store.EntryFile(a));
    QVERIFY(entry.open(QIODevice::ReadOnly));
    QByteArray text = entry.readAll();
    entry.close();
    // Swaps the escaped definition path at the end of its line for another path, so the file stays
    // in place but records a different definition.
    text.replace(EscapeDesktopValue(a).toUtf8() + '\n', "/elsewhere/x.ftplw\n");
    QVERIFY(entry.open(QIODevice::WriteOnly | QIODevice::Truncate));
    entry.write(text);
    entry.close();

    // HasAutostartEntry reads the recorded name; the existence of the file alone is not enough.
    QVERIFY(!store.HasAutostartEntry(a));
}

void TestXdgAutostartStore::unwritableFolderIsSilent()
{
    // A file where the folder should be: no entry can be written, and nothing is reported.
    const QString blocked = m_tree->file(QStringLiteral("blocked"));
    // The folder would lie below a regular file, so it can never be created.
    XdgAutostartStore store(blocked + QStringLiteral("/autostart"), QStringLiteral("/usr/bin/ftp-ladewart"));
    const QString a = m_tree->path(QStringLiteral("a.ftplw"));

    store.AddAutostartEntry(a, a);
    store.RemoveAutostartEntry(a);

    QVERIFY(!store.HasAutostartEntry(a));
    // The failed add and remove must not replace or delete the blocking file.
    QVERIFY(QFileInfo(blocked).isFile());
}

void TestXdgAutostartStore::defaultFolderFollowsXdgConfigHome()
{
    // isNull tells an unset variable apart from one set to empty, so the variable is restored only
    // when it was set.
    const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
    const QString config = m_tree->folder(QStringLiteral("xdg-config"));

    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config));
    const QString chosen = XdgAutostartStore::DefaultFolder();
    qunsetenv("XDG_CONFIG_HOME");
    // With the variable unset, the folder falls back to .config/autostart in the home folder.
    const QString fallback = XdgAutostartStore::DefaultFolder();
    if (!saved.isNull())
        qputenv("XDG_CONFIG_HOME", saved);

    QCOMPARE(chosen, config + QStringLiteral("/autostart"));
    QCOMPARE(fallback, QDir::homePath() + QStringLiteral("/.config/autostart"));
}

void TestXdgAutostartStore::platformStoreIsTheXdgStore()
{
    const std::unique_ptr<AutostartStore> store = PlatformAutostartStore();
    // On this platform the factory has to return the XDG store.
    QVERIFY(dynamic_cast<XdgAutostartStore*>(store.get()) != nullptr);
}

void TestXdgAutostartStore::execLineStartsTheProgramWithTheFile_data()
{
    // The rows cover each layer of quoting: string escapes, Exec quoting, reserved shell
    // characters, the percent sign, a leading blank and non-ASCII letters.
    QTest::addColumn<QString>("definition");

    QTest::newRow("plain") << QStringLiteral("a.ftplw");
    QTest::newRow("blanks") << QStringLiteral("Eigene Dateien/Kunde A.ftplw");
    QTest::newRow("name starting with a blank") << QStringLiteral(" vorn.ftplw");
    QTest::newRow("double quote") << QStringLiteral("Kunde \"B\".ftplw");
    QTest::newRow("single quote") << QStringLiteral("Kunde's.ftplw");
    QTest::newRow("dollar") << QStringLiteral("$HOME und ${X}.ftplw");
    QTest::newRow("percent") << QStringLiteral("100% %f %%u.ftplw");
    QTest::newRow("backtick") << QStringLiteral("`date`.ftplw");
    QTest::newRow("backslash") << QStringLiteral("a\\b\\\\c\\n.ftplw");
    QTest::newRow("shell characters") << QStringLiteral("a;b|c&d<e>f*g?h#i(j)~k.ftplw");
    QTest::newRow("umlauts") << QStringLiteral("Überwachung Größe.ftplw");
    QTest::newRow("tab and line feed") << QStringLiteral("a\tb\nc.ftplw");
}

void TestXdgAutostartStore::execLineStartsTheProgramWithTheFile()
{
    QFETCH(QString, definition);

    // The program lies in "bin dir $x", so its own path needs quoting in Exec as well.
    const QString program = standInProgram();
    XdgAutostartStore store(m_folder, program);
    const QString path = m_tree->path(definition);

    store.AddAutostartEntry(path, path);
    QVERIFY(store.HasAutostartEntry(path));

    bool ok = true;
    // The Exec value is read with ParseExecValue; when ok is false, the raw value becomes the
    // failure text.
    const QStringList arguments =
        ParseExecValue(RawValue(store.EntryFile(path), QStringLiteral("Exec")), &ok);
    QVERIFY2(ok, qPrintable(RawValue(store.EntryFile(path), QStringLiteral("Exec"))));
    // Exactly two arguments: the program and the full definition path.
    QCOMPARE(arguments, QStringList({program, path}));

    // QProcess starts the program without a shell, so only the quoting in Exec decides what the
    // program receives.
    QCOMPARE(QProcess::execute(arguments.first(), arguments.mid(1)), 0);
    // The script ends each argument with a NUL, so a single argument reads back as the path
    // followed by one NUL.
    QCOMPARE(standInArguments(), path + QChar());

    // The recorded name reads back exactly, and removing it leaves nothing behind.
    store.RemoveAutostartEntry(path);
    QVERIFY(!store.HasAutostartEntry(path));
    // After removal the folder must be empty, with no temporary files left behind.
    QVERIFY(QDir(m_folder).isEmpty());
}

void TestXdgAutostartStore::desktopLauncherStartsTheProgramWithTheFile()
{
    QFETCH(QString, definition);
    // GLib's launcher reads the entry the way GNOME and most other desktops do.
    const QString gio = QStandardPaths::findExecutable(QStringLiteral("gio"));
    if (gio.isEmpty())
        QSKIP("gio (libglib2.0-bin) is not installed");
    XdgAutostartStore store(m_folder, standInProgram());
    const QString path = m_tree->path(definition);
    store.AddAutostartEntry(path, path);

    // gio reads the entry and starts its Exec line; an exit code of 0 only means the launch was
    // accepted.
    QCOMPARE(QProcess::execute(gio, {QStringLiteral("launch"), store.EntryFile(path)}), 0);

    // The launcher does not wait for the program it started.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(m_tree->path(QStringLiteral("bin dir $x/argv.bin"))), 30000);
    QCOMPARE(standInArguments(), path + QChar());
}

void TestXdgAutostartStore::entryPassesTheDesktopFileValidator()
{
    QFETCH(QString, definition);
    const QString validator = QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate"));
    if (validator.isEmpty())
        QSKIP("desktop-file-validate (desktop-file-utils) is not installed");
    XdgAutostartStore store(m_folder, standInProgram());
    const QString path = m_tree->path(definition);
    store.AddAutostartEntry(path, path);

    QProcess validate;
    validate.start(validator, {store.EntryFile(path)});
    // Waits up to 60 seconds for the validator to finish.
    QVERIFY(validate.waitForFinished(60000));
    const QByteArray report = validate.readAllStandardOutput() + validate.readAllStandardError();
    // Any output at all fails the test, warnings included, not just a nonzero exit code.
    QVERIFY2(validate.exitCode() == 0 && report.isEmpty(), report.constData());
}

QString TestXdgAutostartStore::standInProgram()
{
    // The script builds argv from its own folder and prints every argument followed by a NUL to
    // argv.tmp, then renames that to argv.bin.
    const QString program =
        m_tree->file(QStringLiteral("bin dir $x/ftp-ladewart"),
                     "#!/bin/sh\n"
                     "out=\"$(dirname \"$0\")/argv\"\n"
                     "printf '%s\\0' \"$@\" > \"$out.tmp\" && mv \"$out.tmp\" \"$out.bin\"\n");
    // The owner must be able to execute the file, or both the direct start and the launcher fail.
    QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return program;
}

QString TestXdgAutostartStore::standInArguments() const
{
    QFile written(m_tree->path(QStringLiteral("bin dir $x/argv.bin")));
    // An unopenable file reads as empty, which differs from any expected value because those
    // always end in a NUL.
    return written.open(QIODevice::ReadOnly) ? QString::fromUtf8(written.readAll()) : QString();
}

QTEST_GUILESS_MAIN(TestXdgAutostartStore)
#include "test_xdg_autostart_store.moc"
