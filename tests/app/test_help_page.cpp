// The shipped help page against the program: the labels and buttons it names are those of the
// window, the texts it quotes are those the program shows, and its links lead somewhere.
#include "app/MainWindow.h"
#include "desktop/TrayIcon.h"
#include "engine/StatusDisplay.h"
#include "engine/UserInterface.h"
#include "log/ActivityLog.h"
#include "settings/ChoiceLists.h"
#include "settings/DefinitionFiles.h"
#include "settings/WatchSettings.h"

#include <QAction>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QRegularExpression>
#include <QTest>
#include <QToolBar>

using namespace ladewart;

// Each test function searches the one string read in initTestCase; nothing parses the HTML, so
// every check is a plain substring match and needs the page to spell its markup exactly as built
// here.
class TestHelpPage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void namesEveryLabelOfTheWindow();
    void namesEveryToolbarButton();
    void quotesTheProgramsTexts_data();
    void quotesTheProgramsTexts();
    void internalLinksHaveTargets();

private:
    // The whole help page, with each run of whitespace around a line break folded into one space
    // so that a phrase wrapped across lines in the HTML still matches.
    QString m_page;
};

void TestHelpPage::initTestCase()
{
    // QFINDTESTDATA gives an empty string when the file cannot be found, and the check turns that
    // into a failure before any test runs.
    const QString path = QFINDTESTDATA("../../data/hilfe/index.htm");
    QVERIFY(!path.isEmpty());
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    m_page = QString::fromUtf8(file.readAll());
    // Line breaks inside a sentence are only layout.
    m_page.replace(QRegularExpression(QStringLiteral("\\s*\\n\\s*")), QStringLiteral(" "));
}

void TestHelpPage::namesEveryLabelOfTheWindow()
{
    WatchSettings settings;
    TrayIcon tray([] { return false; });
    MainWindow window(settings, tray);
    const QList<QLabel*> labels =
        window.findChild<QGroupBox*>(QStringLiteral("Frame1"))->findChildren<QLabel*>();
    // The label count is pinned, so adding or removing a label in the frame fails here until this
    // number and the help page are both updated.
    QCOMPARE(labels.size(), TextFieldCount + 13);

    for (const QLabel* label : labels) {
        // The mnemonic ampersand is dropped and the ends trimmed, e.g. a label "&Name" must appear
        // in the page as <span class="label">Name</span>.
        const QString shown = QStringLiteral("<span class=\"label\">") +
                              label->text().remove(QLatin1Char('&')).trimmed() + QStringLiteral("</span>");
        QVERIFY2(m_page.contains(shown), qPrintable(label->text()));
    }
}

void TestHelpPage::namesEveryToolbarButton()
{
    WatchSettings settings;
    TrayIcon tray([] { return false; });
    MainWindow window(settings, tray);
    int buttons = 0;
    for (const QAction* action : window.findChild<QToolBar*>(QStringLiteral("Toolbar1"))->actions()) {
        // Separators are not buttons and need no row in the page.
        if (action->isSeparator())
            continue;
        ++buttons;
        const QString row = QStringLiteral("<tr><td>") + action->text() + QStringLiteral("</td>");
        QVERIFY2(m_page.contains(row), qPrintable(action->text()));
        // The keys as a German keyboard names them.
        if (!action->shortcut().isEmpty()) {
            // Only "Ctrl" is renamed, so Ctrl+S must appear as <kbd>Strg+S</kbd>, while F1 is
            // looked up unchanged.
            const QString keys =
                action->shortcut().toString().replace(QStringLiteral("Ctrl"), QStringLiteral("Strg"));
            QVERIFY2(m_page.contains(QStringLiteral("<kbd>") + keys + QStringLiteral("</kbd>")),
                     qPrintable(keys));
        }
    }
    // Nine buttons without separators; a new tool bar button fails here until it is documented and
    // counted.
    QCOMPARE(buttons, 9);
}

void TestHelpPage::quotesTheProgramsTexts_data()
{
    QTest::addColumn<QString>("text");

    // Each entry of the case list becomes its own data row, quoted with the German marks „ and “
    // as the page writes them.
    for (const QString& choice : CaseTexts())
        QTest::addRow("case list: %s", qPrintable(choice))
            << QStringLiteral("„") + choice + QStringLiteral("“");
    // Only the first and the last interval texts must be quoted, not those in between.
    QTest::newRow("first interval") << QStringLiteral("„") + IntervalTexts().constFirst() +
                                           QStringLiteral("“");
    QTest::newRow("last interval") << QStringLiteral("„") + IntervalTexts().constLast() + QStringLiteral("“");
    for (WatchStatus mode : {WatchStatus::AccessingServer, WatchStatus::Active, WatchStatus::Stopped}) {
        const QString status = StatusDisplay::StatusText(mode).mid(2); // without the leading "- "
        QTest::addRow("status %d", int(mode)) << QStringLiteral("„") + status + QStringLiteral("“");
    }
    QTest::newRow("log file") << QStringLiteral("<code>") + ActivityLog::DefaultLogFileName(QString()) +
                                     QStringLiteral("</code>");
    QTest::newRow("untitled definition") << QStringLiteral("<code>") +
                                                DefinitionFiles::DefaultDefinitionFileName(QString()) +
                                                QStringLiteral("</code>");
    QTest::newRow("default text types")
        << QStringLiteral("<code>") + WatchSettings::defaultText(TextTypes) + QStringLiteral("</code>");
    QTest::newRow("default binary types")
        << QStringLiteral("<code>") + WatchSettings::defaultText(BinaryTypes) + QStringLiteral("</code>");
    QTest::newRow("default ignore patterns")
        << QStringLiteral("<code>") + WatchSettings::defaultText(IgnorePatterns) + QStringLiteral("</code>");
}

void TestHelpPage::quotesTheProgramsTexts()
{
    QFETCH(QString, text);
    QVERIFY2(m_page.contains(text), qPrintable(text));
}

void TestHelpPage::internalLinksHaveTargets()
{
    // Only same-page links of the form href="#name" are captured; a target counts as present when
    // the page contains id="name" exactly.
    static const QRegularExpression link(QStringLiteral("href=\"#([^\"]+)\""));
    int links = 0;
    for (const QRegularExpressionMatch& match : link.globalMatch(m_page)) {
        ++links;
        QVERIFY2(m_page.contains(QStringLiteral("id=\"") + match.captured(1) + QLatin1Char('"')),
                 qPrintable(match.captured(1)));
    }
    // The lower bound keeps the loop from passing with nothing to check, e.g. if the page changed
    // its quoting and the pattern stopped matching.
    QVERIFY(links >= 12);
}

QTEST_MAIN(TestHelpPage)
#include "test_help_page.moc"
