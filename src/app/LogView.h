// The activity log inside the program (Ctrl+L): newest lines first, a filter box, errors
// highlighted, and "In Datei öffnen" for the system's text viewer. While it is shown, it follows
// the log file as it grows, is deleted or begins anew.
#pragma once

#include <QDialog>
#include <QFileSystemWatcher>

#include <functional>

class QLabel;
class QLineEdit;
class QListView;
class QSortFilterProxyModel;

namespace ladewart {

class LogLinesModel;

class LogView : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LogView)

public:
    // openInFile: the tool bar's former "Protokoll anzeigen", the log in the system's viewer.
    LogView(const QString& logFileName, std::function<void()> openInFile, QWidget* parent = nullptr);
    ~LogView() override;

    // Shows the view (or brings it forward) with the log as it is now.
    void showLog();
    // Reads what the log has gained; the watcher calls it while the view is shown.
    void refresh();

    // The lines as shown: filtered, newest first.
    QStringList shownLines() const;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void watch(bool on);

    QString m_logFileName;
    LogLinesModel* m_model;
    QSortFilterProxyModel* m_filtered;
    QLineEdit* m_filter;
    QListView* m_list;
    QLabel* m_empty;
    QFileSystemWatcher m_watcher;
};

} // namespace ladewart
