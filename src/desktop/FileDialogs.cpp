/*
 * Shows Qt's file dialog for opening or saving. While automatic answering is on, it instead
 * records each request in one static store and returns queued names in place of a dialog.
 */
#include "desktop/FileDialogs.h"

#include <QDir>
#include <QFileDialog>
#include <QQueue>

#include <utility>

namespace ladewart {

namespace {

struct AutomaticAnswers
{
    bool on = false;
    QQueue<QString> queued;
    QList<FileDialogs::Request> requests;
};

AutomaticAnswers& Automatic()
{
    static AutomaticAnswers answers;
    return answers;
}

} // namespace

QString FileDialogs::choose(QWidget* parent, const Request& request)
{
    AutomaticAnswers& automatic = Automatic();
    if (automatic.on) {
        automatic.requests.append(request);
        // Requests are recorded even when no name is queued; the empty result then reads as a
        // cancel.
        return automatic.queued.isEmpty() ? QString() : automatic.queued.dequeue();
    }
    const bool open = request.kind == Kind::Open;
    QFileDialog dialog(parent, request.title, request.folder, request.filter);
    dialog.setAcceptMode(open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    dialog.setFileMode(open ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    dialog.setDefaultSuffix(request.defaultSuffix);
    dialog.selectFile(request.presetFile);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return QDir::toNativeSeparators(dialog.selectedFiles().constFirst());
}

void FileDialogs::setAnsweringAutomatically(bool on)
{
    Automatic().on = on;
}

void FileDialogs::enqueueFileName(const QString& path)
{
    Automatic().queued.enqueue(path);
}

QList<FileDialogs::Request> FileDialogs::takeRequests()
{
    // Hands the recorded requests to the caller and leaves the list empty, so each call returns
    // only the requests made since the previous call.
    return std::exchange(Automatic().requests, {});
}

} // namespace ladewart
