// Lets the user choose a folder; the program uses DialogFolderPicker, tests answer themselves.
#pragma once

#include <QString>

class QWidget;

namespace ladewart {

class FolderPicker
{
public:
    virtual ~FolderPicker() = default;

    // The chosen folder's native path without trailing separator (a root keeps its own);
    // "" when the user cancels. The dialog opens at startFolder (empty: where the system likes).
    virtual QString PickFolder(QWidget* owner, const QString& prompt, const QString& startFolder) = 0;
};

} // namespace ladewart
