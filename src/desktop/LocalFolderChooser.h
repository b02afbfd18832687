// The folder button beside the local folder: monitoring paused, the folder dialog at the current
// folder, the chosen folder written into the settings, monitoring put back.
#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace ladewart {

class FolderPicker;
class WatchSettings;

class LocalFolderChooser
{
    Q_DISABLE_COPY_MOVE(LocalFolderChooser)

public:
    // Runs the function at once, or right after a running poll cycle has returned
    // (WatchEngine::runWhenIdle in the program).
    using IdleRunner = std::function<void(std::function<void()>)>;

    LocalFolderChooser(WatchSettings& settings, FolderPicker& picker, IdleRunner runWhenIdle);

    static QString Prompt();
    // Where the dialog opens: the local folder, or the nearest folder above it that exists.
    QString StartFolder() const;

    // The click on the folder button. The folder must not change under a running poll cycle,
    // and waiting for it here could never end (the cycle resumes only after this returns), so
    // the whole command is handed to the idle runner. Clicks while one is waiting for the cycle
    // or its dialog is open add nothing: one click, one dialog.
    void ChooseLocalFolder(QWidget* owner);

private:
    void chooseNow(QWidget* owner);

    WatchSettings& m_settings;
    FolderPicker& m_picker;
    IdleRunner m_runWhenIdle;
    bool m_requested = false;
};

} // namespace ladewart
