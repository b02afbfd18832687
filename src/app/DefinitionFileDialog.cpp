/*
 * Runs the open or save file dialog for definition files and makes the chosen file the current
 * one. Both load and saveAs go through choose, which seeds the dialog from the current file,
 * repeats it until a name is accepted or the dialog is cancelled, then asks about unsaved edits
 * and checks the file lock. Only after those checks does DefinitionFiles get the new name,
 * followed by its load or save.
 */
#include "app/DefinitionFileDialog.h"

#include "app/UnsavedChanges.h"
#include "desktop/FileDialogs.h"
#include "engine/UserInterface.h"
#include "settings/DefinitionFiles.h"
#include "util/PathHelpers.h"
#include "util/ProductInfo.h"

#include <QFileInfo>

#include <utility>

namespace ladewart {

DefinitionFileDialog::DefinitionFileDialog(DefinitionFiles& definitions, UnsavedChanges& unsaved,
                                           UserInterface& ui, QWidget* owner, QString documentsFolder,
                                           FileGuard mayUse)
    : m_definitions(definitions), m_unsaved(unsaved), m_ui(ui), m_owner(owner),
      m_documentsFolder(std::move(documentsFolder)), m_mayUse(std::move(mayUse))
{
}

bool DefinitionFileDialog::load()
{
    return choose(FileDialogs::Kind::Open);
}

void DefinitionFileDialog::saveAs()
{
    choose(FileDialogs::Kind::Save);
}

bool DefinitionFileDialog::choose(FileDialogs::Kind kind)
{
    const bool load = kind == FileDialogs::Kind::Open;
    FileDialogs::Request request;
    request.kind = kind;
    request.title = QStringLiteral("FTP-Ladewart: FTP-Einstellungen ") +
                    (load ? QStringLiteral("laden") : QStringLiteral("speichern"));
    // The untitled definition lives in the program's data folder, where the user keeps no files.
    const QString current = m_definitions.CurrentDefinitionFile();
    // named is false for the untitled definition, so the dialog starts in the documents folder; it
    // also does so when a named file's folder no longer exists.
    const bool named = current != m_definitions.DefaultDefinitionFile();
    const QString currentFolder = QFileInfo(current).absolutePath();
    request.folder = named && FolderExists(currentFolder) ? currentFolder : m_documentsFolder;
    // On Open, a named file that has gone missing is not preset; on Save, the current name is
    // always preset.
    request.presetFile = named && (!load || FileExists(current)) ? current : QString();
    request.filter = QStringLiteral("FTP-Ladewart-Dateien (*") + DefinitionExtension() + QLatin1Char(')');
    // Drops the extension's first character, the dot: ".ftplw" becomes "ftplw".
    request.defaultSuffix = DefinitionExtension().mid(1);

    QString chosen;
    // A wrong extension shows a notice, and refusing to overwrite an existing other file reopens
    // the dialog; either way the loop comes back with the rejected name preset.
    for (;;) {
        chosen = FileDialogs::choose(m_owner, request);
        if (chosen.isEmpty())
            return false;
        if (!chosen.endsWith(DefinitionExtension(), Qt::CaseInsensitive))
            m_ui.showMessage(MessageIcon::Information,
                             QStringLiteral("Es sind nur FTP-Ladewart-Dateien mit der Endung ") +
                                 DefinitionExtension() + QStringLiteral(" zugelassen."));
        else if (load || !FileExists(chosen) || chosen == current ||
                 m_ui.askYesNo(QStringLiteral("Die Definitionsdatei\n\n") + chosen +
                                   QStringLiteral("\n\ngibt es bereits. Soll sie überschrieben werden?"),
                               false))
            break;
        // The dialog opens again with the name just chosen.
        request.presetFile = chosen;
    }
    // Asked before the lock moves to the chosen file, so that Abbrechen leaves everything as it was.
    if ((load && !m_unsaved.mayReplace()) || !m_mayUse(chosen))
        return false;
    m_definitions.setCurrentDefinitionFile(chosen);
    if (load)
        m_definitions.load();
    else
        m_definitions.save();
    return true;
}

} // namespace ladewart
