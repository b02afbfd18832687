// The about dialog: product title with version, what the program does, the maker's picture (a link
// to the web site) and the update search.
#pragma once

#include <QDialog>

#include <functional>

namespace ladewart {

class AboutDialog : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AboutDialog)

public:
    AboutDialog(std::function<void()> openMakerSite, std::function<void()> openUpdateSearch,
                QWidget* parent = nullptr);

    // "Hält einen Ordner ...": the one-line description.
    static QString Description();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<void()> m_openMakerSite;
};

} // namespace ladewart
