// The help command and the web links: local help pages, the maker's web site, its product page
// and the update search, all opened through the desktop.
#pragma once

#include <QPointer>
#include <QString>
#include <QUrl>
#include <QWidget>

#include <functional>

namespace ladewart {

class HelpLinks
{
    Q_DISABLE_COPY_MOVE(HelpLinks)

public:
    // Hands a file or an address to the desktop; true when it was accepted.
    using UrlOpener = std::function<bool(const QUrl&)>;

    // owner: the window of the message boxes; opener: QDesktopServices::openUrl in the program;
    // folder: where the local help pages are looked for (the resource folder), with a trailing separator.
    HelpLinks(QWidget* owner, UrlOpener opener, const QString& folder);

    // The maker's web site: scheme and host, no path.
    static QString MakerSite();
    // The site address with "/?go=" and the product word, in lower case.
    static QString ProductPageAddress();
    // The site address with the update query (program, its version, the system's version), in lower case.
    static QString UpdateSearchAddress();
    // major.minor.build of the running system, in decimal: Windows' own version there, the kernel
    // release elsewhere.
    static QString systemVersionText();

    // Opens a file (absolute path) or an address with the desktop's default program.
    bool ShellOpen(const QString& target) const;
    void OpenMakerSite() const;
    void OpenProductPage() const;
    void OpenUpdateSearch() const;

    // The first existing page of index.htm, index.html, hilfe.htm, hilfe.html, then the same
    // four in the folder hilfe; "" when there is none.
    QString FindLocalHelpFile() const;

    // Opens helpFile, or the local help page when it does not exist (notify: tell that it went
    // to the browser); without any local page, offers the online manual.
    void ShowHelp(const QString& helpFile, bool notify) const;

private:
    QPointer<QWidget> m_owner;
    UrlOpener m_opener;
    QString m_folder;
};

} // namespace ladewart
