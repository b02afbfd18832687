#include "desktop/LocalFolderChooser.h"

#include "desktop/FolderPicker.h"
#include "settings/WatchSettings.h"
#include "util/PathHelpers.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QWidget>

#include <utility>

namespace ladewart {

LocalFolderChooser::LocalFolderChooser(WatchSettings& settings, FolderPicker& picker, IdleRunner runWhenIdle)
    : m_settings(settings), m_picker(picker), m_runWhenIdle(std::move(runWhenIdle))
{
}

QString LocalFolderChooser::Prompt()
{
    return QStringLiteral(
        "Bitte geben Sie hier den Ordner an, der fortan auf Änderungen hin überwacht werden soll.");
}

QString LocalFolderChooser::StartFolder() const
{
    // A folder since renamed or removed: the nearest one above it that is still there.
    QString folder = QDir::cleanPath(QDir::fromNativeSeparators(m_settings.localDir()));
    while (!folder.isEmpty() && !FolderExists(QDir::toNativeSeparators(folder))) {
        const QString above = QFileInfo(folder).path();
        folder = above == folder ? QString() : above;
    }
    return QDir::toNativeSeparators(folder);
}

void LocalFolderChooser::ChooseLocalFolder(QWidget* owner)
{
    // A click the cycle held back shows no dialog yet, so the user is apt to click again.
    if (m_requested)
        return;
    m_requested = true;
    // The owner may be gone by the time a deferred command runs.
    const QPointer<QWidget> guardedOwner(owner);
    m_runWhenIdle([this, guardedOwner] {
        chooseNow(guardedOwner.data());
        m_requested = false;
    });
}

void LocalFolderChooser::chooseNow(QWidget* owner)
{
    const bool wasWatching = m_settings.watchActive();
    m_settings.setSwitch(Switch::Watch, false);
    const QString folder = m_picker.PickFolder(owner, Prompt(), StartFolder());
    // Goes through the live store like typing, so the window marks the field as changed.
    if (!folder.isEmpty())
        m_settings.setText(LocalDir, withTrailingSeparator(folder));
    // Switching back on primes a fresh snapshot of the (possibly new) folder.
    m_settings.setSwitch(Switch::Watch, wasWatching);
}

} // namespace ladewart
