/*
 * Builds the program's web addresses from one site constant, the product word and version numbers,
 * and opens them or local help pages through the injected opener. ShellOpen is the single path to
 * the desktop: the Open methods and ShowHelp all go through it, and when the opener refuses, it
 * offers to copy the target to the clipboard. ShowHelp falls back from the given file to a search
 * of the help folder, and from there to the online product page after an OK/Cancel question.
 */
#include "desktop/HelpLinks.h"

#include "desktop/MessageBoxes.h"
#include "util/PathHelpers.h"
#include "util/ProductInfo.h"
#include "util/TextHelpers.h"
#include "util/VersionText.h"

#include <QClipboard>
#include <QFileInfo>
#include <QGuiApplication>
#include <QOperatingSystemVersion>
#include <QRegularExpression>
#include <QSysInfo>

#include <utility>

namespace ladewart {

namespace {

// The one place that names the maker's web site.
const QString MakerSiteAddress = QStringLiteral("https://www.norvado.de");

// Both query addresses carry this word, so a change to the product title changes the addresses
// built from it.
QString ProductWord()
{
    return NthField(ProductTitle(), 1, QString(), CompareMode::Binary);
}

} // namespace

HelpLinks::HelpLinks(QWidget* owner, UrlOpener opener, const QString& folder)
    : m_owner(owner), m_opener(std::move(opener)), m_folder(folder)
{
}

QString HelpLinks::MakerSite()
{
    return MakerSiteAddress;
}

QString HelpLinks::ProductPageAddress()
{
    // The whole address is lowered, the site part as well as the product word.
    return (MakerSiteAddress + QStringLiteral("/?go=") + ProductWord()).toLower();
}

QString HelpLinks::UpdateSearchAddress()
{
    // FormatMessageText fills %1 to %3 in order, and the finished address is lowered, so any
    // letters in the version texts end up in lower case too.
    return FormatMessageText(MakerSiteAddress + QStringLiteral("/?find_update&app=%1&ver=%2&win=%3"),
                             ProductWord(), VersionText(1), systemVersionText())
        .toLower();
}

QString HelpLinks::systemVersionText()
{
#ifdef Q_OS_WIN
    // On Windows the three numbers come straight from the running system, for example
    // "10.0.19045".
    const QOperatingSystemVersion os = QOperatingSystemVersion::current();
    return QStringLiteral("%1.%2.%3").arg(os.majorVersion()).arg(os.minorVersion()).arg(os.microVersion());
#else
    // The kernel release ("6.1.0-18-amd64") is what identifies the running system here.
    static const QRegularExpression numbers(QStringLiteral("^(\\d+)(?:\\.(\\d+))?(?:\\.(\\d+))?"));
    // Up to three leading dotted numbers are taken. A missing group captures "", which toInt turns
    // into 0, so "5.15" gives "5.15.0". A kernel release that does not start with a digit gives
    // "0.0.0".
    const QRegularExpressionMatch match = numbers.match(QSysInfo::kernelVersion());
    const auto part = [&match](int n) { return QString::number(match.captured(n).toInt()); };
    return part(1) + QLatin1Char('.') + part(2) + QLatin1Char('.') + part(3);
#endif
}

bool HelpLinks::ShellOpen(const QString& target) const
{
    // Only an absolute path is taken as a file and sent as a file URL. A relative path is parsed
    // as an address.
    const bool file = QFileInfo(target).isAbsolute();
    const QUrl url = file ? QUrl::fromLocalFile(target) : QUrl(target, QUrl::TolerantMode);
    if (m_opener(url))
        return true;
    // Without a registered opener the desktop only complains on stderr, which nobody reads.
    const QString question =
        (file ? QStringLiteral("Für diese Datei ist auf dem System kein Programm zum Öffnen eingerichtet:")
              : QStringLiteral(
                    "Für diese Adresse ist auf dem System kein Programm zum Öffnen eingerichtet:")) +
        QStringLiteral("\n\n") + target + QStringLiteral("\n\nSoll ") +
        (file ? QStringLiteral("der Pfad") : QStringLiteral("die Adresse")) +
        QStringLiteral(" in die Zwischenablage kopiert werden?");
    // Only Yes copies the target. The result stays false either way, because nothing was opened.
    if (MessageBoxes::show(m_owner, MessageIcon::Information, question, MessageBoxes::Buttons::YesNo,
                           MessageBoxes::Answer::Yes) == MessageBoxes::Answer::Yes)
        QGuiApplication::clipboard()->setText(target);
    return false;
}

void HelpLinks::OpenMakerSite() const
{
    ShellOpen(MakerSiteAddress);
}

void HelpLinks::OpenProductPage() const
{
    ShellOpen(ProductPageAddress());
}

void HelpLinks::OpenUpdateSearch() const
{
    ShellOpen(UpdateSearchAddress());
}

QString HelpLinks::FindLocalHelpFile() const
{
    // Search order: the resource folder itself before its hilfe subfolder, index before hilfe,
    // .htm before .html. m_folder is prefixed as it stands, so it needs its trailing separator.
    for (const QString& folder : {QString(), QStringLiteral("hilfe") + NativeSeparator()}) {
        for (const QString& base : {QStringLiteral("index"), QStringLiteral("hilfe")}) {
            for (const QString& extension : {QStringLiteral(".htm"), QStringLiteral(".html")}) {
                const QString candidate = m_folder + folder + base + extension;
                if (FileExists(candidate))
                    return candidate;
            }
        }
    }
    return {};
}

void HelpLinks::ShowHelp(const QString& helpFile, bool notify) const
{
    QString path = helpFile;
    // An empty or non-existent helpFile falls back to the search.
    if (path.isEmpty() || !FileExists(path))
        path = FindLocalHelpFile();
    if (!path.isEmpty()) {
        // The notice appears only when the opener accepted. On refusal ShellOpen has already
        // offered the clipboard, and the online manual is not offered.
        if (ShellOpen(path) && notify)
            MessageBoxes::information(
                m_owner, QStringLiteral("HTML-Hilfetext wurde an den Standard-Browser geschickt ..."));
        return;
    }
    // The question names only the host part of the site address, not the full address.
    const QString question = FormatMessageText(
        QStringLiteral("Die aktuelle Anleitung zu ''%1'' ist online bei ") + QUrl(MakerSiteAddress).host() +
            QStringLiteral(
                " verfügbar.\\n\\nKlicken Sie bitte ''OK'', um diese Seite jetzt anzeigen zu lassen ..."),
        ProductTitle());
    // Only OK opens the product page; Cancel or closing the box does nothing.
    if (MessageBoxes::askOkCancel(m_owner, question))
        OpenProductPage();
}

} // namespace ladewart
