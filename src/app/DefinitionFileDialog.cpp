#include "app/DefinitionFileDialog.h"

#include "desktop/FileDialogs.h"
#include "engine/UserInterface.h"
#include "settings/DefinitionFiles.h"
#include "util/ProductInfo.h"

#include <utility>

namespace ladewart {

DefinitionFileDialog::DefinitionFileDialog(DefinitionFiles& definitions, UserInterface& ui, QWidget* owner,
                                           QString programFolder)
    : m_definitions(definitions), m_ui(ui), m_owner(owner), m_programFolder(std::move(programFolder))
{
}

void DefinitionFileDialog::SaveLoadFtpDefsViaDialog(int mode)
{
    const bool load = mode == Load;
    FileDialogs::Request request;
    request.kind = load ? FileDialogs::Kind::Open : FileDialogs::Kind::Save;
    request.title = QStringLiteral("FTP-Ladewart: FTP-Einstellungen ") +
                    (load ? QStringLiteral("laden") : QStringLiteral("speichern"));
    request.presetFile = m_definitions.CurrentDefinitionFile();
    request.folder = m_programFolder;
    request.filter = QStringLiteral("FTP-Ladewart-Dateien (*") + DefinitionExtension() + QLatin1Char(')');
    request.defaultSuffix = DefinitionExtension().mid(1);

    QString chosen;
    for (;;) {
        chosen = FileDialogs::choose(m_owner, request);
        if (chosen.isEmpty())
            return;
        if (chosen.endsWith(DefinitionExtension(), Qt::CaseInsensitive))
            break;
        m_ui.showMessage(MessageIcon::Information,
                         QStringLiteral("Es sind nur FTP-Ladewart-Dateien mit der Endung ") +
                             DefinitionExtension() + QStringLiteral(" zugelassen."));
        // The dialog opens again with the name just chosen.
        request.presetFile = chosen;
    }
    m_definitions.setCurrentDefinitionFile(chosen);
    m_definitions.SaveLoadSettings(mode);
}

} // namespace ladewart
