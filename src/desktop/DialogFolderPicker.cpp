#include "desktop/DialogFolderPicker.h"

#include <QDir>
#include <QFileDialog>

#include <utility>

namespace ladewart {

QString DialogFolderPicker::PickFolder(QWidget* owner, const QString& prompt)
{
    const QString chosen = m_nextAnswer ? *std::exchange(m_nextAnswer, std::nullopt)
                                        : QFileDialog::getExistingDirectory(owner, prompt);
    if (chosen.isEmpty())
        return {};
    // cleanPath drops a trailing separator but keeps the one of a root ("/", "C:/").
    return QDir::toNativeSeparators(QDir::cleanPath(chosen));
}

} // namespace ladewart
