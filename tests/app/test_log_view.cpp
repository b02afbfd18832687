// The log view (Ctrl+L): the activity log newest first, the filter, the highlighted error lines,
// following the file while shown, and the log's lines read piece by piece.
#include "ShellRig.h"

#include "app/LogLinesModel.h"
#include "app/LogView.h"

#include <QAbstractItemModel>
#include <QAction>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTest>

using namespace ladewart;
using namespace ladewart::test;

// Each slot builds its own ShellRig, while m_settingsFolder lives for the whole test case, so
// every slot's window shares one settings folder.
class TestLogView : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before the first slot and points the window tests at the temporary settings folder
    // held in m_settingsFolder.
    void initTestCase();
    // Runs before every slot, so each slot starts from the same reset state, whatever the previous
    // slot left behind.
    void init();
    void showsTheLogNewestFirst();
    void filterShowsMatchingLines_data();
    void filterShowsMatchingLines();
    void errorLinesAreHighlighted_data();
    void errorLinesAreHighlighted();
    void followsTheLogWhileShown();
    void openInFileHandsTheLogToTheViewer();
    void lineIsShownOnceItsEndIsWritten();
    void longLogIsShownFromALineStartNearItsEnd();

private:
    static void append(const QString& file, const QByteArray& bytes);
    TempTree m_settingsFolder;
};

void TestLogView::initTestCase()
{
    PrepareWindowTests(m_settingsFolder.root());
}

void TestLogView::init()
{
    ResetWindowTestState();
}

// Append mode creates the file when it does not exist yet. QFile closes on leaving the helper, so
// the bytes are in the file before the caller's next refresh reads it.
void TestLogView::append(const QString& file, const QByteArray& bytes)
{
    QFile log(file);
    QVERIFY(log.open(QIODevice::Append));
    // A short write would leave a different file than the test expects, so the count must equal
    // the whole array.
    QCOMPARE(log.write(bytes), bytes.size());
}

// The view shows three lines: the start line the program writes itself, plus the two written here.
// It lists them in reverse order of writing.
void TestLogView::showsTheLogNewestFirst()
{
    ShellRig rig;
    rig->start({});
    rig->log().WriteLog(QStringLiteral("Starte Upload von a.htm"));
    rig->log().WriteLog(QStringLiteral("[OK]"));
    // Tool bar position 5 is the show-log command, as listed in the main window's tool bar test.
    rig->window().toolbarButton(5)->trigger();
    QVERIFY(rig->logView().isVisible());
    QVERIFY(!rig->logView().isModal());
    // Each shown line begins with its date and time, which is why the checks below match the event
    // text after a leading space.
    const QStringList shown = rig->logView().shownLines();
    QCOMPARE(shown.size(), 3);
    QVERIFY(shown[0].endsWith(QStringLiteral(" [OK]")));
    QVERIFY(shown[1].endsWith(QStringLiteral(" Starte Upload von a.htm")));
    QVERIFY(shown[2].contains(QStringLiteral("FTP-Ladewart gestartet")));
    // isVisibleTo asks relative to the log view, so the check holds whether or not the view is on
    // screen.
    QVERIFY(!rig->logView().findChild<QLabel*>(QStringLiteral("LogEmpty"))->isVisibleTo(&rig->logView()));
    // Nothing goes to an outside viewer any more.
    QVERIFY(rig.opened.isEmpty());
    QVERIFY(MessageBoxes::takeShown().isEmpty());
}

// Each row gives the typed filter and the event texts expected to remain, newest first and without
// their date and time.
void TestLogView::filterShowsMatchingLines_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QStringList>("events");
    QTest::newRow("nothing typed") << ""
                                   << QStringList{"ABBRUCH WEGEN FTP-FEHLER - LADEWART DEAKTIVIERT",
                                                  "[FEHLER: 530 Login incorrect.]", "[OK]",
                                                  "Starte Upload von index.htm"};
    // "fehler" matches the upper-case FEHLER in both error lines, so the filter ignores case.
    QTest::newRow("any case") << "fehler"
                              << QStringList{"ABBRUCH WEGEN FTP-FEHLER - LADEWART DEAKTIVIERT",
                                             "[FEHLER: 530 Login incorrect.]"};
    QTest::newRow("a file name") << "index.htm" << QStringList{"Starte Upload von index.htm"};
    QTest::newRow("no match") << "nirgends" << QStringList{};
}

void TestLogView::filterShowsMatchingLines()
{
    QFETCH(QString, filter);
    QFETCH(QStringList, events);
    ShellRig rig;
    rig->start({});
    // Deleting the file after start drops the program's own start line, so only the four events
    // below are shown, and the "nothing typed" row lists exactly those four.
    QVERIFY(QFile::remove(rig.logFile()));
    for (const char* event : {"Starte Upload von index.htm", "[OK]", "[FEHLER: 530 Login incorrect.]",
                              "ABBRUCH WEGEN FTP-FEHLER - LADEWART DEAKTIVIERT"})
        rig->log().WriteLog(QString::fromUtf8(event));
    rig->showLog();
    // The comparison follows with no wait, so setting the text must filter the shown lines at
    // once.
    rig->logView().findChild<QLineEdit*>(QStringLiteral("LogFilter"))->setText(filter);
    QStringList shown;
    for (const QString& line : rig->logView().shownLines())
        shown.append(line.section(QLatin1Char(' '), 2));
    QCOMPARE(shown, events);
}

void TestLogView::errorLinesAreHighlighted_data()
{
    QTest::addColumn<QString>("event");
    QTest::addColumn<bool>("highlighted");
    // Error rows expect both a background and a foreground role; success and cancellation expect
    // neither.
    QTest::newRow("error") << "[FEHLER: 550 Permission denied.]" << true;
    QTest::newRow("stop after an error") << "ABBRUCH WEGEN FTP-FEHLER - LADEWART DEAKTIVIERT" << true;
    QTest::newRow("success") << "[OK]" << false;
    QTest::newRow("cancelled") << "[ABGEBROCHEN: Abbruch durch Anwender]" << false;
}

void TestLogView::errorLinesAreHighlighted()
{
    QFETCH(QString, event);
    QFETCH(bool, highlighted);
    ShellRig rig;
    rig->start({});
    rig->log().WriteLog(event);
    rig->showLog();
    const QAbstractItemModel* model =
        rig->logView().findChild<QListView*>(QStringLiteral("LogLines"))->model();
    // Row 0 is the newest line, the event just written; row 1 is the start line.
    const QModelIndex newest = model->index(0, 0);
    QVERIFY(newest.data().toString().endsWith(event));
    QCOMPARE(newest.data(Qt::BackgroundRole).isValid(), highlighted);
    QCOMPARE(newest.data(Qt::ForegroundRole).isValid(), highlighted);
    // The start line below it is plain.
    QVERIFY(!model->index(1, 0).data(Qt::BackgroundRole).isValid());
}

// The view catches up with the file only later, so the checks use QTRY_, which retries until its
// timeout.
void TestLogView::followsTheLogWhileShown()
{
    ShellRig rig;
    rig->start({});
    rig->showLog();
    rig->log().WriteLog(QStringLiteral("Starte Upload von neu.htm"));
    QTRY_VERIFY(rig->logView().shownLines().value(0).endsWith(QStringLiteral(" Starte Upload von neu.htm")));

    // Deleted from the tool bar: the view empties and says so.
    MessageBoxes::enqueueAnswer(MessageBoxes::Answer::Yes);
    // Tool bar position 6 deletes the log; the Yes queued above answers its confirmation.
    rig->window().toolbarButton(6)->trigger();
    QTRY_VERIFY(rig->logView().shownLines().isEmpty());
    QTRY_VERIFY(rig->logView().findChild<QLabel*>(QStringLiteral("LogEmpty"))->isVisible());

    // The log begun anew is followed too.
    rig->log().WriteLog(QStringLiteral("FTP-Ladewart aktiviert."));
    // Only the new line counts here, because the start line went with the deleted file.
    QTRY_COMPARE(rig->logView().shownLines().size(), 1);
}

void TestLogView::openInFileHandsTheLogToTheViewer()
{
    ShellRig rig;
    rig->start({});
    rig->showLog();
    // The button hands the log file's URL to the rig's opener, recorded in rig.opened, instead of
    // showing anything itself.
    rig->logView().findChild<QPushButton*>(QStringLiteral("LogOpenFile"))->click();
    QCOMPARE(rig.opened, QList<QUrl>{QUrl::fromLocalFile(rig.logFile())});
}

void TestLogView::lineIsShownOnceItsEndIsWritten()
{
    TempTree folder;
    const QString file = folder.path(QStringLiteral("Protokoll.txt"));
    // The model is used on its own here, over a file that does not exist yet, so the first refresh
    // finds no rows.
    LogLinesModel model(file);
    model.refresh();
    QCOMPARE(model.rowCount(), 0);
    // The text has no line end yet, so the partial line is held back and the count stays 0.
    append(file, "01.02.2024 10:00:00 Starte ");
    model.refresh();
    QCOMPARE(model.rowCount(), 0);
    // This completes the first line with CRLF and adds a second. Both appear without their CR,
    // newest first.
    append(file, "Upload\r\n01.02.2024 10:00:01 [OK]\r\n");
    model.refresh();
    QCOMPARE(model.rowCount(), 2);
    QCOMPARE(model.index(0, 0).data().toString(), QStringLiteral("01.02.2024 10:00:01 [OK]"));
    QCOMPARE(model.index(1, 0).data().toString(), QStringLiteral("01.02.2024 10:00:00 Starte Upload"));
    // A shorter file is a new log.
    QVERIFY(QFile::remove(file));
    // The new file is 4 bytes, shorter than the one before, so refresh starts reading again from
    // byte 0 instead of its old position and shows only "neu".
    append(file, "neu\n");
    model.refresh();
    QCOMPARE(model.rowCount(), 1);
    QCOMPARE(model.index(0, 0).data().toString(), QStringLiteral("neu"));
}

void TestLogView::longLogIsShownFromALineStartNearItsEnd()
{
    TempTree folder;
    const QString file = folder.path(QStringLiteral("Protokoll.txt"));
    // Lines of 100 bytes, numbered, a little more than the part that is read.
    const int lines = int(LogLinesModel::TailBytes / 100) + 50;
    QByteArray content;
    for (int line = 0; line < lines; ++line)
        content += QByteArray::number(line).rightJustified(99, '.') + '\n';
    append(file, content);
    LogLinesModel model(file);
    model.refresh();
    // A tail of TailBytes bytes holds at most TailBytes/100 whole 100-byte lines, and MaxLines can
    // cap that further.
    QCOMPARE(model.rowCount(), std::min<int>(int(LogLinesModel::TailBytes / 100), LogLinesModel::MaxLines));
    // The newest row is the last line written, number lines - 1.
    QCOMPARE(model.index(0, 0).data().toString(),
             QString::number(lines - 1).rightJustified(99, QLatin1Char('.')));
    // The line cut by the start of the part read is left out; the oldest shown is whole.
    QCOMPARE(model.index(model.rowCount() - 1, 0).data().toString(),
             QString::number(lines - model.rowCount()).rightJustified(99, QLatin1Char('.')));
}

// QTEST_MAIN creates the application object and runs every private slot in declaration order.
QTEST_MAIN(TestLogView)
#include "test_log_view.moc"
