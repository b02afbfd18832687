// Edits of the settings that are not yet in the definition file: marked in the window's caption
// ("[Kunde A*]") and asked about before "Neu" or "Laden" would replace them. A server key the user
// chose to trust is saved at once, so that no later answer can lose it.
#pragma once

#include <QObject>

class QWidget;

namespace ladewart {

class DefinitionFiles;
class WatchSettings;

class UnsavedChanges : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(UnsavedChanges)

public:
    // window shows the mark and is the owner of the question.
    UnsavedChanges(WatchSettings& settings, DefinitionFiles& definitions, QWidget& window,
                   QObject* parent = nullptr);

    bool pending() const { return m_pending; }

    // Before the settings are replaced: with edits pending, "Änderungen an „Name“ speichern?" with
    // Speichern, Verwerfen and Abbrechen. True when they may be replaced now; false after
    // Abbrechen, and after Speichern when the file could not be written.
    [[nodiscard]] bool mayReplace();

private:
    void markEdited();
    void setPending(bool pending);
    void saveTrustedKey();

    WatchSettings& m_settings;
    DefinitionFiles& m_definitions;
    QWidget& m_window;
    bool m_pending = false;
    bool m_saveFailed = false;
    bool m_keyToSave = false;
};

} // namespace ladewart
