// The system's file dialog for choosing a file to open or to save into. Tests switch to automatic
// answers: nothing is shown, queued names come back in order, and every request is recorded.
#pragma once

#include <QList>
#include <QString>

class QWidget;

namespace ladewart {

class FileDialogs
{
public:
    enum class Kind
    {
        Open,
        Save
    };

    struct Request
    {
        Kind kind = Kind::Open;
        QString title;
        QString presetFile;    // full path shown as the chosen file
        QString folder;        // initial folder
        QString filter;        // "Description (*.ext)"
        QString defaultSuffix; // added to a name typed without extension
    };

    // The chosen full native path, or the empty text on cancel. Open admits existing files only;
    // Save asks nothing before overwriting.
    static QString choose(QWidget* parent, const Request& request);

    // Test seam. An empty queued name is a cancel, and so is an empty queue.
    static void setAnsweringAutomatically(bool on);
    static void enqueueFileName(const QString& path);
    static QList<Request> takeRequests();
};

} // namespace ladewart
