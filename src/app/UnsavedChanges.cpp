#include "app/UnsavedChanges.h"

#include "desktop/MessageBoxes.h"
#include "settings/DefinitionFiles.h"
#include "settings/WatchSettings.h"

#include <QWidget>

#include <utility>

namespace ladewart {

UnsavedChanges::UnsavedChanges(WatchSettings& settings, DefinitionFiles& definitions, QWidget& window,
                               QObject* parent)
    : QObject(parent), m_settings(settings), m_definitions(definitions), m_window(window)
{
    connect(&m_settings, &WatchSettings::textChanged, this, &UnsavedChanges::markEdited);
    connect(&m_settings, &WatchSettings::intervalChanged, this, &UnsavedChanges::markEdited);
    connect(&m_settings, &WatchSettings::ulCaseChanged, this, &UnsavedChanges::markEdited);
    connect(&m_settings, &WatchSettings::tlsModeChanged, this, &UnsavedChanges::markEdited);
    // Monitoring is not loaded from the file, and the autostart entry follows its switch at once.
    connect(&m_settings, &WatchSettings::switchChanged, this, [this](Switch which) {
        if (which != Switch::Watch && which != Switch::AutoStart)
            markEdited();
    });
    // A load sets the key too, so the save waits until the change has returned: a load has
    // refreshed the caption by then, which cancels the save.
    connect(&m_settings, &WatchSettings::tlsPinChanged, this, [this] {
        if (!m_definitions.SettingsReady())
            return;
        markEdited();
        m_keyToSave = true;
        QMetaObject::invokeMethod(this, &UnsavedChanges::saveTrustedKey, Qt::QueuedConnection);
    });
    connect(&m_definitions, &DefinitionFiles::saveFailed, this, [this] { m_saveFailed = true; });
    // Every load, save and reset ends with the caption; only a failed save leaves the edits unsaved.
    connect(&m_definitions, &DefinitionFiles::captionUpdated, this, [this] {
        m_keyToSave = false;
        if (!std::exchange(m_saveFailed, false))
            setPending(false);
    });
}

bool UnsavedChanges::mayReplace()
{
    if (!m_pending)
        return true;
    const QString question =
        QStringLiteral("Änderungen an „") + m_definitions.DefinitionName() + QStringLiteral("“ speichern?");
    switch (MessageBoxes::show(&m_window, MessageIcon::Question, question,
                               MessageBoxes::Buttons::SaveDiscardCancel, MessageBoxes::Answer::Save)) {
    case MessageBoxes::Answer::Save:
        m_definitions.save();
        return !m_pending;
    case MessageBoxes::Answer::Discard:
        return true;
    default:
        return false;
    }
}

void UnsavedChanges::markEdited()
{
    // The texts set while starting up are no edits of the user.
    if (m_definitions.SettingsReady())
        setPending(true);
}

void UnsavedChanges::setPending(bool pending)
{
    m_pending = pending;
    m_window.setWindowModified(pending);
}

void UnsavedChanges::saveTrustedKey()
{
    if (std::exchange(m_keyToSave, false))
        m_definitions.save();
}

} // namespace ladewart
