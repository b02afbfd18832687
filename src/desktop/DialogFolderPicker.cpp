#include "desktop/DialogFolderPicker.h"

#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>

#include <utility>

namespace ladewart {

std::unique_ptr<QFileDialog> DialogFolderPicker::MakeDialog(QWidget* owner, const QString& prompt,
                                                            const QString& startFolder)
{
    auto dialog = std::make_unique<QFileDialog>(owner, prompt, startFolder);
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly);
    // Qt's own dialog, so that the prompt can stand in it: window managers cut long titles.
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    if (auto* grid = qobject_cast<QGridLayout*>(dialog->layout())) {
        auto* text = new QLabel(prompt);
        text->setObjectName(QStringLiteral("FolderPrompt"));
        text->setWordWrap(true);
        grid->addWidget(text, grid->rowCount(), 0, 1, grid->columnCount());
    }
    return dialog;
}

QString DialogFolderPicker::PickFolder(QWidget* owner, const QString& prompt, const QString& startFolder)
{
    QString chosen;
    if (m_nextAnswer) {
        chosen = *std::exchange(m_nextAnswer, std::nullopt);
    } else {
        const std::unique_ptr<QFileDialog> dialog = MakeDialog(owner, prompt, startFolder);
        if (dialog->exec() == QDialog::Accepted && !dialog->selectedFiles().isEmpty())
            chosen = dialog->selectedFiles().constFirst();
    }
    if (chosen.isEmpty())
        return {};
    // cleanPath drops a trailing separator but keeps the one of a root ("/", "C:/").
    return QDir::toNativeSeparators(QDir::cleanPath(chosen));
}

} // namespace ladewart
