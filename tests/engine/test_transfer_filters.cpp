// Which paths pass the file-type and ignore tests, and in which transfer mode they travel.
#include "engine/TransferFilters.h"
#include "settings/WatchSettings.h"

#include <QTest>

using namespace ladewart;

class TestTransferFilters : public QObject
{
    Q_OBJECT

private slots:
    void isKnownFileType_data();
    void isKnownFileType();
    void ignorePatterns_data();
    void ignorePatterns();
    void settingsAreReadAtEachCall();
};

namespace {

// A row holding exactly this text gets WatchSettings::defaultText for its field instead of the
// literal text.
const QString Defaults = QStringLiteral("<defaults>");

using Mode = std::optional<TransferMode>;
const Mode Ascii = TransferMode::Ascii;
const Mode Binary = TransferMode::Binary;
// nullopt marks a path whose ending is in neither list.
const Mode Unknown = std::nullopt;

// Default settings unless the row names its own text.
QString SettingOr(const QString& row, int field)
{
    return row == Defaults ? WatchSettings::defaultText(field) : row;
}

} // namespace

void TestTransferFilters::isKnownFileType_data()
{
    QTest::addColumn<QString>("textTypes");
    QTest::addColumn<QString>("binaryTypes");
    QTest::addColumn<QString>("path");
    QTest::addColumn<Mode>("mode");

    QTest::newRow("text type") << Defaults << Defaults << "/web/index.htm" << Ascii;
    QTest::newRow("binary type") << Defaults << Defaults << "/web/bild.gif" << Binary;
    QTest::newRow("upper-case ending") << Defaults << Defaults << "/web/a.HTM" << Ascii;
    // Items are matched against the end of the path: .htm does not end a.htmx, so the path stays
    // unknown.
    QTest::newRow("longer ending is not the item") << Defaults << Defaults << "/web/a.htmx" << Unknown;
    // Since .htm cannot end a.html, the Ascii result shows that the default text list carries
    // .html as an item of its own.
    QTest::newRow(".html is its own item") << Defaults << Defaults << "/web/a.html" << Ascii;
    QTest::newRow("css in neither list") << Defaults << Defaults << "/web/style.css" << Unknown;
    QTest::newRow("js in neither list") << Defaults << Defaults << "/web/app.js" << Unknown;
    QTest::newRow("jpeg in neither list") << Defaults << Defaults << "/web/foto.jpeg" << Unknown;
    // .dat is in both lists and the result is Ascii, so the text list wins.
    QTest::newRow("item in both lists travels as text") << ".htm .dat"
                                                        << ".dat .gif"
                                                        << "/w/x.dat" << Ascii;
    // An item without a dot is still a plain ending: htm ends a.xhtm.
    QTest::newRow("item without dot matches inside a name") << "htm"
                                                            << ""
                                                            << "/w/a.xhtm" << Ascii;
    // An item longer than the whole path simply yields no match.
    QTest::newRow("item longer than the path") << ".verylongending"
                                               << ""
                                               << "a.b" << Unknown;
    // Only blanks separate items, and leading, trailing or repeated blanks add no empty item that
    // could match every path.
    QTest::newRow("extra blanks around and between") << "  .txt   .htm  "
                                                     << "   .gif "
                                                     << "/w/b.gif" << Binary;
    // A tab does not split, so the single item .txt<tab>.htm ends no path here. The comma row
    // below works the same way.
    QTest::newRow("tab is part of the item") << ".txt\t.htm"
                                             << ""
                                             << "/w/b.htm" << Unknown;
    QTest::newRow("comma is part of the item") << ".txt,.htm"
                                               << ""
                                               << "/w/b.htm" << Unknown;
    QTest::newRow("empty lists know nothing") << ""
                                              << ""
                                              << "/w/a.htm" << Unknown;
    QTest::newRow("blank lists know nothing") << "   "
                                              << " "
                                              << "/w/a.htm" << Unknown;
    // Letter case is ignored beyond ASCII: .ärger matches DATEI.ÄRGER, while ä and a still count
    // as different letters.
    QTest::newRow("umlaut ending ignores case") << ".ärger"
                                                << ""
                                                << "/w/DATEI.ÄRGER" << Ascii;
    QTest::newRow("upper-case umlaut item") << ""
                                            << ".ÖL"
                                            << "/w/datei.öl" << Binary;
    QTest::newRow("umlaut differs from plain letter") << ".ärger"
                                                      << ""
                                                      << "/w/datei.arger" << Unknown;
}

void TestTransferFilters::isKnownFileType()
{
    QFETCH(QString, textTypes);
    QFETCH(QString, binaryTypes);
    QFETCH(QString, path);
    QFETCH(Mode, mode);

    // A fresh settings object per row. Both type fields are set, so a Defaults row tests the
    // shipped lists.
    WatchSettings settings;
    settings.setText(TextTypes, SettingOr(textTypes, TextTypes));
    settings.setText(BinaryTypes, SettingOr(binaryTypes, BinaryTypes));
    QCOMPARE(IsKnownFileType(settings, path), mode);
}

void TestTransferFilters::ignorePatterns_data()
{
    QTest::addColumn<QString>("patterns");
    QTest::addColumn<QString>("watched");
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("ignored");

    const QString web = QStringLiteral("/home/u/web/");
    // Together these rows show that the default patterns catch temp, tmp and backups at the start
    // of a folder or file name after a separator, in any letter case.
    QTest::newRow("plain path passes") << Defaults << web << "/home/u/web/index.htm" << false;
    QTest::newRow("temp folder") << Defaults << web << "/home/u/web/temp/x.htm" << true;
    QTest::newRow("name starting with temp") << Defaults << web << "/home/u/web/template.htm" << true;
    QTest::newRow("folder starting with Temp") << Defaults << web << "/home/u/web/Temporary/y.gif" << true;
    QTest::newRow("tmp folder") << Defaults << web << "/home/u/web/TMP/a.htm" << true;
    QTest::newRow("backups folder") << Defaults << web << "/home/u/web/backups/a.htm" << true;
    // No separator stands before temp, so mytemp.htm passes.
    QTest::newRow("temp without separator before") << Defaults << web << "/home/u/web/mytemp.htm" << false;
    // Only the part below the watched folder is tested, so the /temp above it does not count.
    QTest::newRow("watched folder below a temp folder") << Defaults << "/temp/web/"
                                                        << "/temp/web/sub/index.htm" << false;
    // The watched folder is recognised without its final separator and with it doubled; in both
    // rows the tail tested is index.htm.
    QTest::newRow("watched folder below /tmp") << Defaults << "/tmp/w"
                                               << "/tmp/w/index.htm" << false;
    QTest::newRow("watched folder below /tmp with its separator doubled") << Defaults << "/tmp/w//"
                                                                          << "/tmp/w/index.htm" << false;
    // A tmp folder inside the watched folder still counts, even though the watched folder itself
    // lies below /tmp.
    QTest::newRow("tmp folder inside a watched folder below /tmp") << Defaults << "/tmp/w/"
                                                                   << "/tmp/w/tmp/a.htm" << true;
    QTest::newRow("watched folder is itself named temp") << Defaults << "/home/u/temp/"
                                                         << "/home/u/temp/a.htm" << false;
    // web/sub spans the watched folder's end, but the tail tested is only sub/a.htm, so the path
    // passes.
    QTest::newRow("pattern across the watched folder's end") << "web/sub"
                                                             << "/srv/web/"
                                                             << "/srv/web/sub/a.htm" << false;
    // A path that does not start with the watched folder is tested whole, and its /tmp/ matches.
    QTest::newRow("path outside the watched folder counts whole")
        << Defaults << web << "/srv/tmp/a.htm" << true;
    QTest::newRow("Windows path with default pattern") << Defaults << ""
                                                       << "c:\\web\\temp\\x.htm" << true;
    // A forward slash in a pattern matches a backslash in the path, with letter case ignored.
    QTest::newRow("forward-slash pattern on a Windows path") << "/entwurf"
                                                             << ""
                                                             << "c:\\web\\Entwurf\\a.htm" << true;
    // With no patterns nothing is ignored, not even a temp folder.
    QTest::newRow("empty list passes everything") << "" << web << "/home/u/web/temp/x.htm" << false;
    QTest::newRow("blank list passes everything") << "    " << web << "/home/u/web/temp/x.htm" << false;
    // Backslash patterns match the forward slashes of this path, and the extra blanks add no empty
    // pattern.
    QTest::newRow("extra blanks between patterns") << "  \\alt    \\tmp  "
                                                   << "/w/"
                                                   << "/w/tmp/x.htm" << true;
    QTest::newRow("umlaut pattern ignores case") << "\\ÄLTER"
                                                 << "/w/"
                                                 << "/w/älter/x.htm" << true;
}

void TestTransferFilters::ignorePatterns()
{
    QFETCH(QString, patterns);
    QFETCH(QString, watched);
    QFETCH(QString, path);
    QFETCH(bool, ignored);

    WatchSettings settings;
    settings.setText(IgnorePatterns, SettingOr(patterns, IgnorePatterns));
    // LocalDir decides which leading part of the path is cut off before the patterns are tried.
    settings.setText(LocalDir, watched);
    QCOMPARE(isIgnored(settings, path), ignored);
}

// Nothing is cached between calls: each call reads the settings as they are at that moment.
void TestTransferFilters::settingsAreReadAtEachCall()
{
    WatchSettings settings;
    const QString path = QStringLiteral("/w/style.css");
    QCOMPARE(IsKnownFileType(settings, path), Unknown);
    settings.setText(BinaryTypes, QStringLiteral(".css"));
    QCOMPARE(IsKnownFileType(settings, path), Binary);

    QVERIFY(!isIgnored(settings, path));
    // A pattern without a separator matches inside a name, here style.css, with case ignored.
    settings.setText(IgnorePatterns, QStringLiteral("STYLE"));
    QVERIFY(isIgnored(settings, path));
}

QTEST_GUILESS_MAIN(TestTransferFilters)
#include "test_transfer_filters.moc"
