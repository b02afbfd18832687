// The help command and the web links: candidate order of the local help pages, both messages,
// and the addresses handed to the desktop.
#include "desktop/HelpLinks.h"
#include "desktop/MessageBoxes.h"
#include "support/TempTree.h"
#include "util/PathHelpers.h"

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QTest>

using namespace ladewart;
using ladewart::test::TempTree;

namespace {

// major.minor.patch of the running kernel, read where the kernel itself says it; empty without /proc.
QString KernelReleaseNumbers()
{
    QFile release(QStringLiteral("/proc/sys/kernel/osrelease"));
    if (!release.open(QIODevice::ReadOnly))
        return {};
    // Splitting on every non-digit turns "6.5.0-21-generic" into "6", "5", "0", "21", and so on,
    // so the first three parts are major, minor and patch. In "6.5-rc1" the third part is empty,
    // and toInt makes it 0.
    const QStringList numbers =
        QString::fromLatin1(release.readAll()).split(QRegularExpression(QStringLiteral("[^0-9]")));
    // Fewer than three parts gives an empty result, and both callers skip their checks on empty.
    if (numbers.size() < 3)
        return {};
    return QStringLiteral("%1.%2.%3").arg(numbers[0].toInt()).arg(numbers[1].toInt()).arg(numbers[2].toInt());
}

} // namespace

// Test class for the help command, the fixed web addresses and the opening of files and addresses
// through an injected opener.
class TestHelpLinks : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void findsTheFirstHelpPage_data();
    void findsTheFirstHelpPage();
    void showHelpOpensTheGivenPage();
    void showHelpFallsBackToTheLocalPage();
    void showHelpNotifiesWhenAsked();
    void showHelpOffersTheOnlineManual_data();
    void showHelpOffersTheOnlineManual();
    void webAddresses();
    void updateSearchIsLowerCaseWithValuesAsTheyAre();
    void shellOpenTellsFilesFromAddresses();
    void openFailureNamesThePathAndOffersToCopyIt_data();
    void openFailureNamesThePathAndOffersToCopyIt();
    void systemVersionIsMajorMinorBuild();

private:
    // Each call builds a fresh HelpLinks over the recording opener, with the temporary tree's root
    // as the folder searched for help pages, so no browser is ever started.
    HelpLinks links() { return HelpLinks(nullptr, m_opener, m_tree->root()); }

    std::unique_ptr<TempTree> m_tree;
    QList<QUrl> m_opened;
    // Set in init to record each URL it is given and to report success.
    HelpLinks::UrlOpener m_opener;
};

namespace {

// The order in which candidates must win: top-level names before the subfolder, index before
// hilfe, and .htm before .html of the same name.
const QStringList Candidates = {
    QStringLiteral("index.htm"),       QStringLiteral("index.html"),       QStringLiteral("hilfe.htm"),
    QStringLiteral("hilfe.html"),      QStringLiteral("hilfe/index.htm"),  QStringLiteral("hilfe/index.html"),
    QStringLiteral("hilfe/hilfe.htm"), QStringLiteral("hilfe/hilfe.html"),
};

// The exact text of the online offer, including both carriage returns; it is compared whole.
const QString OnlineQuestion =
    QStringLiteral("Die aktuelle Anleitung zu ''FTP-Ladewart'' ist online bei www.norvado.de verfügbar.\r\r"
                   "Klicken Sie bitte ''OK'', um diese Seite jetzt anzeigen zu lassen ...");

} // namespace

// Runs before each test function. It gives a fresh tree and an empty record, answers boxes
// automatically so none waits for a person, and uses takeShown to drop boxes left over from
// earlier tests.
void TestHelpLinks::init()
{
    m_tree = std::make_unique<TempTree>();
    QVERIFY(m_tree->isValid());
    m_opened.clear();
    m_opener = [this](const QUrl& url) {
        m_opened += url;
        return true;
    };
    MessageBoxes::setAnsweringAutomatically(true);
    MessageBoxes::takeShown();
}

void TestHelpLinks::cleanup()
{
    // Turns automatic answering off again after each test function.
    MessageBoxes::setAnsweringAutomatically(false);
}

void TestHelpLinks::findsTheFirstHelpPage_data()
{
    QTest::addColumn<QStringList>("present");
    QTest::addColumn<QString>("expected");

    // With no page present the search must give an empty string, not a path.
    QTest::newRow("none") << QStringList() << QString();
    for (int i = 0; i < Candidates.size(); ++i) {
        // Each candidate alone, and each before all that come after it.
        QTest::addRow("only %s", qPrintable(Candidates[i])) << QStringList{Candidates[i]} << Candidates[i];
        // Candidates.mid(i) holds candidate i and every later one. For i = 2 it creates hilfe.htm
        // through hilfe/hilfe.html, and hilfe.htm must win.
        QTest::addRow("from %s on", qPrintable(Candidates[i])) << Candidates.mid(i) << Candidates[i];
    }
    // hilfe/index.htm is created first, yet index.html wins, so the result follows the candidate
    // order and not the order of creation.
    QTest::newRow("index.html before hilfe/index.htm")
        << QStringList{QStringLiteral("hilfe/index.htm"), QStringLiteral("index.html")}
        << QStringLiteral("index.html");
}

void TestHelpLinks::findsTheFirstHelpPage()
{
    QFETCH(QStringList, present);
    QFETCH(QString, expected);
    for (const QString& page : present)
        m_tree->file(page, "<html></html>");
    // A folder with a candidate's name is no page.
    if (!present.contains(QStringLiteral("index.htm")))
        m_tree->folder(QStringLiteral("index.htm"));

    // The expected path is made absolute through the tree, so it can be compared with what the
    // search returns.
    QCOMPARE(links().FindLocalHelpFile(), expected.isEmpty() ? QString() : m_tree->path(expected));
}

void TestHelpLinks::showHelpOpensTheGivenPage()
{
    m_tree->file(QStringLiteral("index.htm"));
    const QString page = m_tree->file(QStringLiteral("anderswo/seite.htm"));

    // The given page exists, so it is opened directly although index.htm is present too, and no
    // box appears.
    links().ShowHelp(page, false);

    QCOMPARE(m_opened, QList<QUrl>{QUrl::fromLocalFile(page)});
    QVERIFY(MessageBoxes::takeShown().isEmpty());
}

void TestHelpLinks::showHelpFallsBackToTheLocalPage()
{
    const QString local = m_tree->file(QStringLiteral("hilfe/index.htm"));

    links().ShowHelp(QString(), false);
    // A given page that does not exist falls back just like an empty one, so both calls open the
    // same local page.
    links().ShowHelp(m_tree->path(QStringLiteral("fehlt.htm")), false);

    QCOMPARE(m_opened, QList<QUrl>({QUrl::fromLocalFile(local), QUrl::fromLocalFile(local)}));
    QVERIFY(MessageBoxes::takeShown().isEmpty());
}

void TestHelpLinks::showHelpNotifiesWhenAsked()
{
    const QString local = m_tree->file(QStringLiteral("index.html"));

    // With notify set, one information box follows the opened page.
    links().ShowHelp(QString(), true);

    QCOMPARE(m_opened, QList<QUrl>{QUrl::fromLocalFile(local)});
    const QList<MessageBoxes::Shown> shown = MessageBoxes::takeShown();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0].icon, MessageIcon::Information);
    QCOMPARE(shown[0].buttons, MessageBoxes::Buttons::Ok);
    QCOMPARE(shown[0].text, QStringLiteral("HTML-Hilfetext wurde an den Standard-Browser geschickt ..."));
}

void TestHelpLinks::showHelpOffersTheOnlineManual_data()
{
    QTest::addColumn<MessageBoxes::Answer>("answer");
    QTest::addColumn<bool>("notify");
    QTest::addColumn<QList<QUrl>>("opened");

    const QList<QUrl> product{QUrl(QStringLiteral("https://www.norvado.de/?go=ftp-ladewart"))};
    QTest::newRow("OK") << MessageBoxes::Answer::Ok << false << product;
    // With no local help page, notify adds no second box: exactly one box, the online offer, is
    // shown either way.
    QTest::newRow("OK, notify plays no part") << MessageBoxes::Answer::Ok << true << product;
    QTest::newRow("Cancel") << MessageBoxes::Answer::Cancel << false << QList<QUrl>();
}

void TestHelpLinks::showHelpOffersTheOnlineManual()
{
    QFETCH(MessageBoxes::Answer, answer);
    QFETCH(bool, notify);
    QFETCH(QList<QUrl>, opened);
    // The queued answer goes to the single box that ShowHelp shows, because the tree holds no help
    // page.
    MessageBoxes::enqueueAnswer(answer);

    links().ShowHelp(QString(), notify);

    QCOMPARE(m_opened, opened);
    const QList<MessageBoxes::Shown> shown = MessageBoxes::takeShown();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0].icon, MessageIcon::Information);
    QCOMPARE(shown[0].buttons, MessageBoxes::Buttons::OkCancel);
    QCOMPARE(shown[0].text, OnlineQuestion);
}

void TestHelpLinks::webAddresses()
{
    QCOMPARE(HelpLinks::MakerSite(), QStringLiteral("https://www.norvado.de"));
    QCOMPARE(HelpLinks::ProductPageAddress(), QStringLiteral("https://www.norvado.de/?go=ftp-ladewart"));

    // Both helpers hand their fixed addresses to the opener, in the order they are called.
    links().OpenMakerSite();
    links().OpenProductPage();

    QCOMPARE(m_opened.size(), 2);
    QCOMPARE(m_opened[0].toString(), QStringLiteral("https://www.norvado.de"));
    QCOMPARE(m_opened[1].toString(), QStringLiteral("https://www.norvado.de/?go=ftp-ladewart"));
}

void TestHelpLinks::updateSearchIsLowerCaseWithValuesAsTheyAre()
{
    const QString kernel = KernelReleaseNumbers();
    if (kernel.isEmpty())
        QSKIP("no /proc/sys/kernel/osrelease");
    // The version as the build declares it, the system's as the kernel reports it.
    const QString expected = QStringLiteral("https://www.norvado.de/?find_update&app=ftp-ladewart&ver=") +
                             QStringLiteral(LADEWART_PROJECT_VERSION) + QStringLiteral("&win=") + kernel;

    // Both the returned address and the URL handed to the opener must match, with the version and
    // kernel numbers inserted as they are.
    links().OpenUpdateSearch();

    QCOMPARE(HelpLinks::UpdateSearchAddress(), expected);
    QCOMPARE(m_opened.size(), 1);
    // The URL is compared in fully encoded form, so the check is on the address as it is sent.
    QCOMPARE(m_opened[0].toString(QUrl::FullyEncoded), expected);
}

void TestHelpLinks::shellOpenTellsFilesFromAddresses()
{
    // A name with a blank, an ampersand and an umlaut must arrive as a local-file URL whose
    // toLocalFile gives the path back unchanged.
    const QString page = m_tree->file(QStringLiteral("Mit Blank & Umlaut ü.htm"));

    QVERIFY(links().ShellOpen(page));
    // A string with a scheme passes through as a web address, with its query kept whole.
    QVERIFY(links().ShellOpen(QStringLiteral("https://example.org/a?b=c&d")));
    // An opener that returns false stands for a desktop that refuses; ShellOpen must then return
    // false.
    HelpLinks refusing(
        nullptr, [](const QUrl&) { return false; }, m_tree->root());
    QVERIFY(!refusing.ShellOpen(page));

    // Only the two calls on the recording opener appear; the refusing one records nothing.
    QCOMPARE(m_opened.size(), 2);
    QVERIFY(m_opened[0].isLocalFile());
    QCOMPARE(m_opened[0].toLocalFile(), page);
    QCOMPARE(m_opened[1].toString(), QStringLiteral("https://example.org/a?b=c&d"));
}

void TestHelpLinks::openFailureNamesThePathAndOffersToCopyIt_data()
{
    QTest::addColumn<bool>("file");
    QTest::addColumn<bool>("copy");
    QTest::addColumn<QString>("what");
    // "what" is the noun in the closing question: "der Pfad" for a file and "die Adresse" for a
    // web address.
    QTest::newRow("file, copied") << true << true << "der Pfad";
    QTest::newRow("file, not copied") << true << false << "der Pfad";
    QTest::newRow("address, copied") << false << true << "die Adresse";
}

void TestHelpLinks::openFailureNamesThePathAndOffersToCopyIt()
{
    QFETCH(bool, file);
    QFETCH(bool, copy);
    QFETCH(QString, what);
    const QString target =
        file ? m_tree->file(QStringLiteral("Protokoll.txt")) : QStringLiteral("https://example.org/hilfe");
    // The clipboard is filled first, so an answer of No can be told apart from a copy.
    QGuiApplication::clipboard()->setText(QStringLiteral("vorher"));
    HelpLinks refusing(
        nullptr, [](const QUrl&) { return false; }, m_tree->root());
    // Answers the Yes/No box that a failed open shows.
    MessageBoxes::enqueueAnswer(copy ? MessageBoxes::Answer::Yes : MessageBoxes::Answer::No);

    QVERIFY(!refusing.ShellOpen(target));

    const QList<MessageBoxes::Shown> shown = MessageBoxes::takeShown();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0].buttons, MessageBoxes::Buttons::YesNo);
    // The target must stand on its own between blank lines, so it can be read and selected whole.
    QVERIFY2(shown[0].text.contains(QStringLiteral("\n\n") + target + QStringLiteral("\n\n")),
             qPrintable(shown[0].text));
    QVERIFY(shown[0].text.endsWith(QStringLiteral("Soll ") + what +
                                   QStringLiteral(" in die Zwischenablage kopiert werden?")));
    // Yes replaces the clipboard text with the target; No leaves "vorher" in place.
    QCOMPARE(QGuiApplication::clipboard()->text(), copy ? target : QStringLiteral("vorher"));
}

void TestHelpLinks::systemVersionIsMajorMinorBuild()
{
    // The text must be exactly three dot-separated numbers with nothing around them.
    const QString text = HelpLinks::systemVersionText();
    QVERIFY2(QRegularExpression(QStringLiteral("^\\d+\\.\\d+\\.\\d+$")).match(text).hasMatch(),
             qPrintable(text));

    // On Linux the numbers are those of the running kernel's release.
    const QString kernel = KernelReleaseNumbers();
    if (kernel.isEmpty())
        QSKIP("no /proc/sys/kernel/osrelease");
    // On Linux it must equal the kernel's major.minor.patch as read above.
    QCOMPARE(text, kernel);
}

QTEST_MAIN(TestHelpLinks)
#include "test_help_links.moc"
