/*
 * Tests ActivityLog, which appends one timestamped line per entry to a text file. Each test points
 * a log at a path inside a TempTree and writes entries through WriteLog, WriteStarted or
 * WriteEnded. It then reads the raw bytes back with ReadAll and splits them on '\n' to check every
 * line. Expected bytes are built with LineEnd, so the same checks hold for CRLF and LF platforms.
 * On Unix a file size limit cuts writes short the way a full disk would: the log must then leave
 * only whole lines and later report how many were lost.
 */
#include "log/ActivityLog.h"
#include "support/TempTree.h"
#include "util/AppLocations.h"
#include "util/PathHelpers.h"
#include "util/TimeText.h"

#include <QFile>
#include <QRegularExpression>
#include <QTest>

#include <csignal>
#ifdef Q_OS_UNIX
#include <sys/resource.h>
#endif

using namespace ladewart;
using ladewart::test::TempTree;

namespace {

// Returns an empty array when the file cannot be opened, so a file that was never created compares
// like an empty one.
QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

#ifdef Q_OS_WIN
// Windows line end; the tests build every expected line with it instead of a bare '\n'.
const QByteArray LineEnd = "\r\n";
#else
const QByteArray LineEnd = "\n";
#endif

} // namespace

class TestActivityLog : public QObject
{
    Q_OBJECT

private slots:
    void firstEntryCreatesTheFile();
    void entriesKeepTheirOrderAndText();
    void startAndEndLines();
    void failuresAreSwallowed();
    void defaultLocationFollowsTheDataFolder();
    void controlCharactersCannotForgeALine();
    void fullDiskLeavesWholeLinesAndCountsTheLost_data();
    void fullDiskLeavesWholeLinesAndCountsTheLost();
};

void TestActivityLog::firstEntryCreatesTheFile()
{
    TempTree tree;
    const QString path = tree.path("FTP-Ladewart-Protokoll.txt");
    ActivityLog log(path);
    QCOMPARE(log.LogFileName(), path);

    // The clock is read just before and just after the write, and the seconds may tick over in
    // between, so the content must match one of the two timestamps.
    const QString before = DateTimeText(QDateTime::currentDateTime());
    log.WriteLog("FTP-Ladewart aktiviert.");
    const QString after = DateTimeText(QDateTime::currentDateTime());

    const QString content = QString::fromLocal8Bit(ReadAll(path));
    QVERIFY2(content == before + " FTP-Ladewart aktiviert." + LineEnd ||
                 content == after + " FTP-Ladewart aktiviert." + LineEnd,
             qPrintable(content));
    // Date first, then the time with seconds.
    QVERIFY(QRegularExpression("^\\S+ \\d{1,2}:\\d{2}:\\d{2} FTP").match(content).hasMatch());
}

void TestActivityLog::entriesKeepTheirOrderAndText()
{
    TempTree tree;
    const QString path = tree.file("log.txt", "alte Zeile" + LineEnd);
    ActivityLog log(path);
    const QString withUmlauts = "Lösche Datei ftp://srv/a b/[x].gif (Mode: Binär/Passiv)";
    log.WriteLog(withUmlauts);
    log.WriteLog("zweite");

    // Splitting on '\n' alone leaves the '\r' of a CRLF end inside each element, which is why the
    // checks below trim or use chopped(1).
    const QList<QByteArray> lines = ReadAll(path).split('\n');
    QCOMPARE(lines.size(), 4); // three lines and the empty rest after the last line end
    // chopped(1) drops the '\n' of LineEnd, leaving "\r" on Windows and nothing elsewhere, which
    // is exactly what split leaves at the end of the first element.
    QCOMPARE(lines[0], QByteArray("alte Zeile") + QByteArray(LineEnd).chopped(1));
    QVERIFY(QString::fromLocal8Bit(lines[1]).trimmed().endsWith(" " + withUmlauts));
    QVERIFY(lines[2].trimmed().endsWith(" zweite"));
    QVERIFY(lines[3].isEmpty());
}

void TestActivityLog::startAndEndLines()
{
    TempTree tree;
    const QString path = tree.path("log.txt");
    ActivityLog log(path);
    log.WriteStarted("/daten/Seite.ftplw");
    log.WriteEnded();

    const QList<QByteArray> lines = ReadAll(path).split('\n');
    QCOMPARE(lines.size(), 3);
    QVERIFY2(QString::fromLocal8Bit(lines[0]).trimmed().endsWith(
                 " FTP-Ladewart gestartet und verwendet Einstellungen aus /daten/Seite.ftplw."),
             lines[0].constData());
    QVERIFY2(lines[1].trimmed().endsWith(" FTP-Ladewart beendet."), lines[1].constData());
}

void TestActivityLog::failuresAreSwallowed()
{
    TempTree tree;
    ActivityLog missingFolder(tree.path("gone/log.txt"));
    missingFolder.WriteLog("verloren"); // must neither crash nor create the folder
    QVERIFY(!QFile::exists(tree.path("gone")));

    const QString readOnly = tree.file("ro.txt", "fest" + LineEnd);
    QFile::setPermissions(readOnly, QFileDevice::ReadOwner);
    ActivityLog log(readOnly);
    log.WriteLog("verloren");
    // If the file is still writable after its mode was set to owner-read only, the process ignores
    // file modes, and the byte comparison below could not hold.
    if (QFileInfo(readOnly).isWritable())
        QSKIP("running with rights that ignore a read-only file (root)");
    QCOMPARE(ReadAll(readOnly), "fest" + LineEnd);
}

void TestActivityLog::defaultLocationFollowsTheDataFolder()
{
    // The file name is appended to the folder text as it stands, with no separator added between
    // them.
    QCOMPARE(ActivityLog::DefaultLogFileName(DataFolder()), DataFolder() + "FTP-Ladewart-Protokoll.txt");
    // In a build tree the program's own folder is the data folder.
    QVERIFY(!IsInstalled());
    QCOMPARE(DataFolder(), AppFolder());
}

void TestActivityLog::controlCharactersCannotForgeALine()
{
    TempTree tree;
    const QString path = tree.path("log.txt");
    ActivityLog log(path);
    // The embedded \n and \r must come out as the two-character escapes "\\n" and "\\r", so the
    // text after them cannot pass for a separate timestamped line.
    log.WriteLog(QStringLiteral("Starte Upload von /w/a\n2026-01-01 00:00:00 [OK]\r.htm"));
    const QList<QByteArray> lines = ReadAll(path).split('\n');
    QCOMPARE(lines.size(), 2); // one line and the empty rest after its end
    QVERIFY(lines.at(0).endsWith("Starte Upload von /w/a\\n2026-01-01 00:00:00 [OK]\\r.htm"));
}

void TestActivityLog::fullDiskLeavesWholeLinesAndCountsTheLost_data()
{
    QTest::addColumn<int>("room"); // bytes that still fit
    QTest::addColumn<int>("lost");
    QTest::addColumn<QString>("named");
    // With 10 bytes of room, a single write starts but cannot finish, so one line is lost; with 0
    // bytes of room, all three writes fail.
    QTest::newRow("part of one line fits")
        << 10 << 1 << QStringLiteral("[1 Protokollzeile konnte nicht geschrieben werden]");
    QTest::newRow("nothing fits") << 0 << 3
                                  << QStringLiteral("[3 Protokollzeilen konnten nicht geschrieben werden]");
}

void TestActivityLog::fullDiskLeavesWholeLinesAndCountsTheLost()
{
#ifdef Q_OS_UNIX
    QFETCH(int, room);
    QFETCH(int, lost);
    QFETCH(QString, named);
    TempTree tree;
    const QByteArray before = "2026-01-01 00:00:00 alt" + LineEnd;
    const QString path = tree.file("log.txt", before);
    ActivityLog log(path);
    // A file size limit cuts the write short, like a full disk; it applies to root too, and the
    // soft limit can be raised again without rights.
    rlimit old{};
    QCOMPARE(getrlimit(RLIMIT_FSIZE, &old), 0);
    rlimit limited = old;
    // The soft limit is the old content's size plus room. For example, with room 10 the first new
    // line gets 10 bytes through and then fails, and the log must not leave those 10 bytes behind.
    limited.rlim_cur = rlim_t(before.size() + room);
    // SIGXFSZ is ignored so that writing past the limit makes the write fail instead of ending the
    // test process; the old handler is put back afterwards.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &limited), 0);
    for (int i = 0; i < lost; ++i)
        log.WriteLog(QStringLiteral("eine Zeile, die nicht mehr ganz hineinpasst"));
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
    // Every failed write must leave the file byte for byte as it was, with no part of a line.
    QCOMPARE(ReadAll(path), before);

    log.WriteLog(QStringLiteral("wieder Platz"));
    log.WriteLog(QStringLiteral("und noch eine"));
    const QList<QByteArray> lines = ReadAll(path).split('\n');
    // The split gives five parts: the old line, the lost-count notice, the two new lines and the
    // empty rest after the last line end.
    QCOMPARE(lines.size(), 5);
    // The notice is written before the first line that gets through again; its wording is singular
    // or plural by the count, as the data rows show.
    QVERIFY2(QString::fromLocal8Bit(lines.at(1)).trimmed().endsWith(QLatin1Char(' ') + named),
             lines.at(1).constData());
    QVERIFY(lines.at(2).trimmed().endsWith(" wieder Platz"));
    // Named once: the count starts again after a line got through.
    QVERIFY(lines.at(3).trimmed().endsWith(" und noch eine"));
#else
    QSKIP("needs a file size limit");
#endif
}

QTEST_GUILESS_MAIN(TestActivityLog)
#include "test_activity_log.moc"
