// The system's folder dialog, with a "next answer" that takes the place of one dialog.
#pragma once

#include "desktop/FolderPicker.h"

#include <memory>
#include <optional>

class QFileDialog;

namespace ladewart {

class DialogFolderPicker final : public FolderPicker
{
public:
    QString PickFolder(QWidget* owner, const QString& prompt, const QString& startFolder) override;

    // The folder dialog with the prompt inside it, open at startFolder, not shown yet.
    static std::unique_ptr<QFileDialog> MakeDialog(QWidget* owner, const QString& prompt,
                                                   const QString& startFolder);

    // The next PickFolder returns this answer ("" for Cancel) without showing a dialog.
    void setNextAnswer(const QString& folder) { m_nextAnswer = folder; }

private:
    std::optional<QString> m_nextAnswer;
};

} // namespace ladewart
