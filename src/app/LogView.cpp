/*
 * Shows the log's lines through a case-insensitive filter proxy over LogLinesModel, with a label
 * in place of lines while the model is empty. While the dialog is shown, a file watcher follows
 * both the log file and its folder, and every change calls refresh(). refresh() makes the model
 * read what was added and updates the label. showEvent starts watching before the first read, and
 * hideEvent stops it, so a hidden dialog never rereads the file.
 */
#include "app/LogView.h"

#include "app/LogLinesModel.h"
#include "util/ProductInfo.h"

#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFontDatabase>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QVBoxLayout>

#include <utility>

namespace ladewart {

LogView::LogView(const QString& logFileName, std::function<void()> openInFile, QWidget* parent)
    : QDialog(parent), m_logFileName(logFileName), m_model(new LogLinesModel(logFileName, this)),
      m_filtered(new QSortFilterProxyModel(this)), m_filter(new QLineEdit), m_list(new QListView),
      m_empty(new QLabel(QStringLiteral("Zur Zeit liegen noch keine Protokolldaten vor.")))
{
    setObjectName(QStringLiteral("LogView"));
    setWindowTitle(ProductTitle() + QStringLiteral(" - Protokoll"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    m_filtered->setSourceModel(m_model);
    m_filtered->setFilterCaseSensitivity(Qt::CaseInsensitive);
    m_filter->setObjectName(QStringLiteral("LogFilter"));
    m_filter->setPlaceholderText(QStringLiteral("Zeilen filtern"));
    m_filter->setClearButtonEnabled(true);
    // The filter text is matched as a fixed string, so characters such as "*" or "." match only
    // themselves.
    connect(m_filter, &QLineEdit::textChanged, m_filtered, &QSortFilterProxyModel::setFilterFixedString);
    auto* filterLabel = new QLabel(QStringLiteral("&Filter:"));
    filterLabel->setBuddy(m_filter);

    m_list->setObjectName(QStringLiteral("LogLines"));
    m_list->setModel(m_filtered);
    m_list->setUniformItemSizes(true);
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_list->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    m_empty->setObjectName(QStringLiteral("LogEmpty"));

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close);
    QPushButton* openButton =
        buttons->addButton(QStringLiteral("In &Datei öffnen"), QDialogButtonBox::ActionRole);
    openButton->setObjectName(QStringLiteral("LogOpenFile"));
    openButton->setAutoDefault(false);
    // The callable is moved into the lambda and kept for as long as the connection lasts.
    connect(openButton, &QPushButton::clicked, this, [openInFile = std::move(openInFile)] { openInFile(); });
    buttons->button(QDialogButtonBox::Close)->setText(QStringLiteral("Schließen"));
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* filterRow = new QHBoxLayout;
    filterRow->addWidget(filterLabel);
    filterRow->addWidget(m_filter, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(filterRow);
    layout->addWidget(m_empty);
    layout->addWidget(m_list, 1);
    layout->addWidget(buttons);
    // The starting size is 110 'x' widths by 30 line heights; with an 8 px 'x' and 16 px lines
    // that is 880 by 480.
    resize(fontMetrics().horizontalAdvance(QLatin1Char('x')) * 110, fontMetrics().height() * 30);

    connect(&m_watcher, &QFileSystemWatcher::fileChanged, this, &LogView::refresh);
    // A log deleted and written anew is a new file, seen in its folder.
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this, [this] {
        // The file path is added again only when it is not already watched and the file exists
        // again.
        if (!m_watcher.files().contains(m_logFileName) && QFileInfo::exists(m_logFileName))
            m_watcher.addPath(m_logFileName);
        refresh();
    });
}

LogView::~LogView() = default;

void LogView::showLog()
{
    show();
    raise();
    activateWindow();
}

void LogView::refresh()
{
    m_model->refresh();
    // This counts the model's rows, not the filtered ones, so a filter that matches nothing leaves
    // an empty list without the label.
    m_empty->setVisible(m_model->rowCount() == 0);
}

QStringList LogView::shownLines() const
{
    QStringList lines;
    // The rows are read in the proxy's order, which is the order the list shows.
    for (int row = 0; row < m_filtered->rowCount(); ++row)
        lines.append(m_filtered->index(row, 0).data().toString());
    return lines;
}

void LogView::showEvent(QShowEvent* event)
{
    // Watching starts before the read, so a change made just after reading still triggers another
    // refresh.
    watch(true);
    refresh();
    QDialog::showEvent(event);
}

void LogView::hideEvent(QHideEvent* event)
{
    watch(false);
    QDialog::hideEvent(event);
}

void LogView::watch(bool on)
{
    // Each list is removed only when it is non-empty, because QFileSystemWatcher warns about an
    // empty path list.
    if (!m_watcher.files().isEmpty())
        m_watcher.removePaths(m_watcher.files());
    if (!m_watcher.directories().isEmpty())
        m_watcher.removePaths(m_watcher.directories());
    if (!on)
        return;
    // The folder is always watched, so a log created later is noticed; the file is added only if
    // it exists.
    m_watcher.addPath(QFileInfo(m_logFileName).absolutePath());
    if (QFileInfo::exists(m_logFileName))
        m_watcher.addPath(m_logFileName);
}

} // namespace ladewart
